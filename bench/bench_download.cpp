// Download of a 1 GiB package from the demo service (a separate process that generates the bytes)
// by the installer's worker, with its progress posted to a window whose message loop runs, against
// the curl command line on the same address in the same run. Prints both times, the throughput
// ratio (goal: at least 0.95) and the worker's peak resident memory growth (goal: under 10 MB).
//   bench_download [--size <bytes>] [--rounds <n>]
#include "installer/Deployment.h"
#include "installer/HttpTransfer.h"
#include "installer/InstallWorker.h"
#include "ui/platform/host.h"
#include "ui/platform/win32.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ftw.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Declared so that posix_spawn and posix_spawnp can hand both children the current environment. By
// then it carries the UIPLATFORM_PREFIX that main sets before it starts them.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Private messages above WM_APP, posted by PostingSink and handled by windowProc. The progress
// message carries the percent in wParam, and the done message ends the timed message loop.
constexpr UINT kProgressMessage = WM_APP + 1;
constexpr UINT kDoneMessage = WM_APP + 2;

// Callback for nftw. Because main walks with FTW_DEPTH, each directory is reached after its
// contents, so remove finds it empty. A non-zero return stops the walk.
int removeEntry(const char* path, const struct stat*, int, FTW*) {
    return ::remove(path);
}

// Kilobytes from a /proc/self/status line ("VmRSS:", "VmHWM:").
long statusKb(const char* key) {
    // Each line is tested for the key as a prefix, and strtol skips the padding after the key and
    // stops at " kB". For example, "VmRSS:   51200 kB" gives 51200. If no line matches or the file
    // cannot be read, the result is -1.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    return -1;
}

// What the main window will do: post each change to the UI thread.
class PostingSink : public InstallSink {
public:
    explicit PostingSink(HWND window) : window_(window) {}
    // PostMessageW only queues the message, so the worker never waits for the window to handle it.
    void OnProgress(int percent) override {
        PostMessageW(window_, kProgressMessage, static_cast<WPARAM>(percent), 0);
    }
    // Every event is posted as the done message, whatever its value, so the loop in
    // installerSeconds ends at the first event the worker reports.
    void OnEvent(InstallEvent event) override {
        PostMessageW(window_, kDoneMessage, static_cast<WPARAM>(event), 0);
    }
    void OnPage(InstallPage) override {}

private:
    // Not owned: main creates and destroys the window.
    HWND window_;
};

// Lives on the stack of installerSeconds and is reached through GWLP_USERDATA only while a run is
// in progress.
struct WindowState {
    int progressMessages = 0;
    int lastPercent = -1;
};

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The pointer is null outside a run, and a progress message arriving then falls through to
    // DefWindowProcW.
    auto* state = reinterpret_cast<WindowState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == kProgressMessage && state) {
        state->progressMessages++;
        state->lastPercent = static_cast<int>(wParam);
        return 0;
    }
    if (message == kDoneMessage) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A pid of 0 and an empty hostAndPort mean the start failed; main checks only hostAndPort.
struct Service {
    pid_t pid = 0;
    std::string hostAndPort;
};

Service startService(unsigned long long size) {
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string sizeText = std::to_string(size);
    std::vector<std::string> args = {DEMO_SERVICE, "--certs", DEMO_CERT_DIR, "--generated", sizeText};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Service service;
    if (posix_spawn(&service.pid, DEMO_SERVICE, &actions, nullptr, argv.data(), environ) != 0)
        service.pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that fgets sees end of file, instead of blocking, if the
    // child exits without printing.
    close(out[1]);
    FILE* output = fdopen(out[0], "r");
    char line[256] = {};
    if (service.pid && output && fgets(line, sizeof line, output)) {
        std::string text(line);
        const std::string head = "service https://";
        if (text.rfind(head, 0) == 0)
            service.hostAndPort = text.substr(head.size(), text.find('\n') - head.size());
    }
    if (output) fclose(output);
    return service;
}

// The clock runs from before the spawn until the process has been reaped, so process start-up is
// counted. The result is -1 if the spawn fails, if curl exits non-zero or if a signal ends it.
double curlSeconds(const std::string& address, const std::string& target) {
    std::vector<std::string> args = {"curl", "-sS",  "--cacert", std::string(DEMO_CERT_DIR) + "/ca.crt",
                                     "-o",   target, address};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::remove(target.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// A value of -1 means "not measured".
struct InstallerRun {
    double seconds = -1;
    long growthKb = -1;
    int progressMessages = 0;
    int lastPercent = -1;
};

// The run proceeds in this order: attach the state to the window, build the job, reset the peak,
// start the job, pump messages until the done message arrives, then read the time and memory.
InstallerRun installerSeconds(const Endpoints& endpoints, const std::string& address, HWND window) {
    WindowState state;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    PackageAddresses addresses;
    Utf8ToWide(addresses.onlineUrl, address.c_str(), kAddressField);
    InstallJobConfig config = MakeInstallJobConfig(addresses, endpoints, nullptr);

    // The peak is measured from here: /proc/self/clear_refs with 5 resets VmHWM to the current size.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    // Growth is the peak during the run minus the resident size at its start. For example, a VmHWM
    // of 47000 kB over a VmRSS of 40000 kB gives 7000 kB, about 6.8 MB.
    const long before = statusKb("VmRSS:");
    const auto start = Clock::now();
    auto job = InstallJob::Start(config, std::make_shared<PostingSink>(window));
    MSG message;
    // The loop stops on WM_QUIT (0) and on error (-1). There is no TranslateMessage because no
    // keyboard input arrives.
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    InstallerRun run;
    // Both the time and the peak are read before the Wait calls, so the job's shutdown and its
    // report are not counted.
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.growthKb = statusKb("VmHWM:") - before;
    // The worker and its report each get up to 60 s to finish, so nothing from this run overlaps
    // the curl round that follows.
    job->Wait(std::chrono::seconds(60));
    if (job->Outcome().report) job->Outcome().report->Wait(std::chrono::seconds(60));
    run.progressMessages = state.progressMessages;
    run.lastPercent = state.lastPercent;
    // The generated bytes are no program: the worker reports that after the download, which is the end.
    ::remove(uiplatform::HostPathFromWindows(L"C:\\velmio\\quorvel_online.exe").c_str());
    // The pointer is cleared before the state goes out of scope, so windowProc never reaches a
    // dead WindowState.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return run;
}

// The vector is taken by value, so sorting leaves the caller's order intact. For example, {3,1,2}
// gives 2 and {4,1,3,2} gives 2.5. Rounds is at least 1, so the vector is never empty here.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    unsigned long long size = 1ull << 30;
    int rounds = 2;
    // Arguments are read in pairs: an unknown flag skips its value and a lone trailing flag is
    // ignored. "--rounds 0" or a non-numeric count becomes 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0) size = std::strtoull(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    // mkdtemp rewrites the XXXXXX in place, so pattern then holds the directory name.
    char pattern[] = "/tmp/bench-download.XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string root = pattern;
    setenv("UIPLATFORM_PREFIX", (root + "/prefix").c_str(), 1);
    uiplatform::SetPrefix(root + "/prefix");
    uiplatform::host::SelectBackend(uiplatform::host::Backend::Headless);

    Service service = startService(size);
    // An empty address covers every way the start can fail: pipe, spawn, no output, or an
    // unexpected first line.
    if (service.hostAndPort.empty()) {
        std::fprintf(stderr, "bench_download: the demo service did not start (%s)\n", DEMO_SERVICE);
        return 1;
    }
    const std::string address = "https://" + service.hostAndPort + "/velmio/package/quorvel_online.exe";
    const std::string host = service.hostAndPort;
    const Endpoints endpoints =
        EndpointsFor(Deployment{host, host, host, host, "", std::string(DEMO_CERT_DIR) + "/ca.crt"});

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.lpszClassName = L"BenchProgress";
    RegisterClassExW(&wc);
    // The size matches the installer's window. Without WS_VISIBLE the window only serves as the
    // target for posted messages.
    HWND window = CreateWindowExW(0, L"BenchProgress", L"", WS_POPUP, 0, 0, 650, 416, nullptr, nullptr,
                                  nullptr, nullptr);

    std::printf("download of %llu bytes from the demo service, %d rounds each, alternating\n", size, rounds);
    std::vector<double> installer, curl;
    long growthKb = 0;
    // The tools alternate so that changes in machine load fall on both alike.
    for (int round = 0; round < rounds; ++round) {
        const InstallerRun run = installerSeconds(endpoints, address, window);
        installer.push_back(run.seconds);
        // The largest growth over all rounds is kept.
        growthKb = std::max(growthKb, run.growthKb);
        std::printf(
            "  installer: %.2f s (%.0f MB/s), peak growth %.1f MB, %d progress messages, last %d %%\n",
            run.seconds, size / run.seconds / 1e6, run.growthKb / 1024.0, run.progressMessages,
            run.lastPercent);
        const double seconds = curlSeconds(address, root + "/curl.bin");
        curl.push_back(seconds);
        std::printf("  curl:      %.2f s (%.0f MB/s)\n", seconds, size / seconds / 1e6);
    }
    // The machine is shared: the best run of each is the least disturbed one; the medians show the spread.
    const double bestInstaller = *std::min_element(installer.begin(), installer.end());
    // The ratio is of times, so curl's time over the installer's equals the installer's throughput
    // over curl's. For example, 2.0 s over 2.1 s gives 0.952, which meets the goal.
    const double bestCurl = *std::min_element(curl.begin(), curl.end());
    std::printf("best installer %.2f s, best curl %.2f s: throughput ratio %.3f (goal >= 0.95)\n",
                bestInstaller, bestCurl, bestCurl / bestInstaller);
    std::printf("median installer %.2f s, median curl %.2f s: ratio %.3f\n", median(installer), median(curl),
                median(curl) / median(installer));
    std::printf("peak resident memory growth during a download: %.1f MB (goal < 10 MB)\n", growthKb / 1024.0);

    DestroyWindow(window);
    // The service is stopped and reaped before its temporary tree is removed.
    kill(service.pid, SIGTERM);
    waitpid(service.pid, nullptr, 0);
    // With FTW_PHYS, symbolic links are removed themselves rather than followed. The 16 caps the
    // descriptors nftw keeps open.
    nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return 0;
}
