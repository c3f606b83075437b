// Resident memory of quorvel-setup idle on its home page: the program is started, left alone for a
// moment, and its resident set (VmRSS) and peak (VmHWM) are read from /proc. Reports only.
//   bench_idle_memory [--x11] [--settle <milliseconds>]
// Without --x11 the program runs on the headless display; with it, on $DISPLAY.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

int removeEntry(const char* path, const struct stat*, int, FTW*) {
    return ::remove(path);
}

// Kilobytes of a /proc/<pid>/status line ("VmRSS:", "VmHWM:"), -1 when absent.
long statusKb(pid_t pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    bool x11 = false;
    long settleMs = 3000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--x11") == 0) {
            x11 = true;
        } else if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc) {
            settleMs = std::atol(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--x11] [--settle <milliseconds>]\n", argv[0]);
            return 2;
        }
    }
    char pattern[] = "/tmp/bench-idle.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string root = pattern;
    mkdir((root + "/prefix").c_str(), 0755);
    mkdir((root + "/run").c_str(), 0700);

    const pid_t child = fork();
    if (child == 0) {
        setenv("UIPLATFORM_PREFIX", (root + "/prefix").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv("TMPDIR", root.c_str(), 1);
        if (!x11) setenv("UIPLATFORM_BACKEND", "headless", 1);
        execl(QUORVEL_SETUP, QUORVEL_SETUP, nullptr);
        _exit(127);
    }
    if (child < 0) return 1;
    long samples = 0, sum = 0, low = -1, high = -1;
    const auto start = std::chrono::steady_clock::now();
    // The address query and the start report settle first; then the program only waits for input.
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    for (int i = 0; i < 10; ++i) {
        const long rss = statusKb(child, "VmRSS:");
        if (rss < 0) break;
        samples++;
        sum += rss;
        low = low < 0 ? rss : std::min(low, rss);
        high = std::max(high, rss);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const long peak = statusKb(child, "VmHWM:");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    if (samples == 0) {
        std::fprintf(stderr, "quorvel-setup ended before it could be measured\n");
        return 1;
    }
    std::printf("quorvel-setup idle on the home page (%s display, after %.1f s)\n", x11 ? "X11" : "headless",
                seconds);
    std::printf("  resident memory: %.1f MB (min %.1f, max %.1f over %ld samples)\n", sum / 1024.0 / samples,
                low / 1024.0, high / 1024.0, samples);
    std::printf("  peak resident memory: %.1f MB\n", peak / 1024.0);
    return 0;
}
