// The whole installer end to end: its own Xvfb with openbox and xcompmgr, real clicks through
// xdotool, the demo service at the deployed address, a real setup child, files and registry after.
#include "tools/demo_service/DemoService.h"
#include "ui/platform/host.h"
#include "ui/platform/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <ftw.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Where the layouts put the controls, in window coordinates (650 x 416 main window, 400 x 195 question).
struct Spot {
    // Pixels from the window's top-left corner, the form that xdotool mousemove --window takes.
    int x, y;
};
constexpr Spot kInstall{325, 231};   // home: "btn_Install"
constexpr Spot kLicence{185, 292};   // home: "btn_User", right of the option's text
constexpr Spot kBody{120, 90};       // home: page background, drags the window
constexpr Spot kReinstall{325, 220}; // fail: "btn_Reinstall"
constexpr Spot kRun{325, 370};       // finished: "btn_Run"
constexpr Spot kConfirm{175, 165};   // question: "btn_confirm"

// Reads the whole file as raw bytes. A missing or unreadable file gives an empty string rather
// than an error, which the failure dump in TearDown relies on.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Uses stat, so it follows symbolic links and answers false for a dangling one. It checks files,
// the X lock file and the X socket alike.
bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// This is the nftw callback. With FTW_DEPTH each folder comes after its contents, so remove
// empties a folder before deleting it. A nonzero return stops the walk.
int removeEntry(const char* path, const struct stat*, int, FTW*) {
    return ::remove(path);
}

// Forks, then execs args[0] through PATH with stdout appended to output. In the parent it returns
// the child's pid, or -1 if fork failed, and never waits for the child.
pid_t spawn(const std::vector<std::string>& args, const std::string& output = "/dev/null") {
    pid_t pid = fork();
    if (pid == 0) {
        FILE* out = freopen(output.c_str(), "a", stdout);
        // stderr follows stdout only when the redirect worked; otherwise both stay on the test's
        // own streams.
        if (out != nullptr) dup2(fileno(stdout), 2);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execvp returns only on failure. _exit(127), the shell's code for a command that cannot
        // be run, ends the copy without running the parent's exit handlers.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// A command's standard output (trimmed), run by the shell.
std::string run(const std::string& command) {
    std::string out;
    // If popen fails, out stays empty, which callers read as "nothing found".
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        pclose(p);
    }
    // Only trailing newlines and spaces are dropped, so a multi-line answer such as several window
    // ids keeps its inner newlines.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Polls every 50 ms. A condition that is already true costs no wait. With a zero limit the
// condition is tried once, plus once more after 50 ms if the clock has not yet passed the end.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// Exit code of a child, or -1 when it did not end within the time (it is then killed).
int waitExit(pid_t pid, std::chrono::milliseconds limit = 20s) {
    int status = 0;
    // WNOHANG reaps the child as soon as it has ended, and the lambda captures status so the exit
    // code comes from that same call.
    if (!waitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit)) {
        kill(pid, SIGKILL);
        // Reaps the killed child so no zombie is left behind.
        waitpid(pid, &status, 0);
        return -1;
    }
    // -2 marks an end by signal, which tells a crash apart from a timeout (-1) and from any real
    // exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// Parses xdotool's --shell lines such as WIDTH=650. Unknown keys and lines without '=' are
// ignored, and a vanished window leaves all four fields at 0, which never matches a size in
// windowOf.
Geometry geometryOf(const std::string& window) {
    Geometry g;
    std::istringstream lines(run("xdotool getwindowgeometry --shell " + window));
    std::string line;
    while (std::getline(lines, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") g.x = value;
        if (key == "Y") g.y = value;
        if (key == "WIDTH") g.width = value;
        if (key == "HEIGHT") g.height = value;
    }
    return g;
}

// The X display is shared by the whole suite. Each test gets its own temp root holding the
// installer's prefix, runtime folder, PATH override and log, plus an in-process demo service and
// the list of started pids that TearDown kills.
class EndToEnd : public ::testing::Test {
public:
    // One X server with a window manager and a compositor for the whole program.
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/quorvel-e2e-x.XXXXXX";
        // Returning early leaves display_ empty, so every test then fails its assertion in SetUp
        // instead of the suite crashing.
        if (mkdtemp(pattern) == nullptr) return;
        suiteDir_ = pattern;
        // A display number of its own, far from the low numbers other X servers on the machine take.
        for (int attempt = 0; attempt < 20 && display_.empty(); ++attempt) {
            // Candidates lie in 200..899. For pid 1234, attempt 0 gives 200 + 1234 % 700 = 734,
            // and attempt 1 gives 200 + 9153 % 700 = 253.
            const int number = 200 + static_cast<int>((getpid() + attempt * 7919) % 700);
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            // An existing lock file means another server holds that number, so the attempt moves
            // on without starting Xvfb.
            if (exists(lock)) continue;
            const std::string name = ":" + std::to_string(number);
            xvfb_ = spawn({"Xvfb", name, "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                          suiteDir_ + "/xvfb.log");
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            // Waits until the socket appears or Xvfb exits early. kill(pid, 0) then confirms the
            // server is still alive, because the waitpid inside the wait may already have reaped
            // it.
            if (waitFor([&] { return exists(socket) || waitpid(xvfb_, nullptr, WNOHANG) == xvfb_; }, 5s) &&
                kill(xvfb_, 0) == 0 && exists(socket)) {
                display_ = name;
            } else {
                // A failed attempt's server is stopped and reaped before the next number is tried.
                kill(xvfb_, SIGTERM);
                waitpid(xvfb_, nullptr, 0);
                xvfb_ = -1;
            }
        }
        if (display_.empty()) return;
        // DISPLAY is set for the whole test process, so openbox, xcompmgr, xdotool, import and
        // every installer started later all use this server.
        setenv("DISPLAY", display_.c_str(), 1);
        windowManager_ = spawn({"openbox", "--sm-disable"}, suiteDir_ + "/openbox.log");
        compositor_ = spawn({"xcompmgr"}, suiteDir_ + "/xcompmgr.log");
        // The window manager owns the screen before the first window maps.
        std::this_thread::sleep_for(800ms);
        // SCREENSHOT_DIR outlives the suite folder. mkdir failing because the folder already
        // exists is ignored.
        mkdir(SCREENSHOT_DIR, 0755);
    }

    static void TearDownTestSuite() {
        // The compositor and window manager stop before the X server they are clients of.
        for (pid_t pid : {compositor_, windowManager_, xvfb_}) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
        // FTW_PHYS removes symbolic links themselves instead of walking into what they point at.
        if (!suiteDir_.empty()) nftw(suiteDir_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
        suiteDir_.clear();
        display_.clear();
        // Resetting the statics lets a later run of the suite in the same binary start from
        // scratch.
        xvfb_ = windowManager_ = compositor_ = -1;
    }

protected:
    void SetUp() override {
        ASSERT_FALSE(display_.empty()) << "no X server";
        const std::string deployed = DEPLOYED_WEB_HOST;
        if (deployed.rfind("127.0.0.1:", 0) != 0) GTEST_SKIP() << "the build points at " << deployed;
        port_ = std::atoi(deployed.c_str() + 10);
        char pattern[] = "/tmp/quorvel-e2e.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        prefix_ = root_ + "/prefix";
        mkdir(prefix_.c_str(), 0755);
        mkdir((root_ + "/run").c_str(), 0700);
        mkdir((root_ + "/bin").c_str(), 0755);
        // Environment set here is inherited by every installer spawned later in the test. TearDown
        // looks for the installer's log directly under root_, the folder TMPDIR names.
        setenv("UIPLATFORM_PREFIX", prefix_.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
        setenv("TMPDIR", root_.c_str(), 1);
        // The browser: a stand-in that notes what it was asked to open.
        const std::string opener = root_ + "/bin/xdg-open";
        // The script appends each address it receives to root_/opened, the file the licence check
        // reads.
        std::ofstream(opener) << "#!/bin/sh\necho \"$1\" >> " << root_ << "/opened\n";
        chmod(opener.c_str(), 0755);
        // root_/bin goes first, so this xdg-open shadows any installed one.
        setenv("PATH", (root_ + "/bin:" + getenv("PATH")).c_str(), 1);
        // uiplatform calls in this process, such as the registry reads in registryPath, use the
        // same prefix as the installer.
        uiplatform::SetPrefix(prefix_);
    }

    void TearDown() override {
        for (pid_t pid : programs_) {
            // kill(pid, 0) also succeeds for a child that has ended but not been reaped, so such a
            // child is still killed and reaped here.
            if (kill(pid, 0) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        // The service stops only after the programs talking to it are gone.
        if (service_) service_->Stop();
        service_.reset();
        // On failure, the installer's log and captured output are printed before root_ and
        // everything in it is deleted.
        if (HasFailure())
            std::fprintf(stderr, "--- installer log ---\n%s\n--- installer output ---\n%s\n",
                         readFile(root_ + "/quorvel-setup.log").c_str(),
                         readFile(root_ + "/installer.out").c_str());
        uiplatform::SetPrefix("");
        if (!root_.empty()) nftw(root_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    // Builds the demo service on the deployed port from the test certificates and the given
    // package, then switches on the given faults. The slow delay starts at 0 ms. A failed Start is
    // recorded as a test failure, but the reference is still returned.
    demo::DemoService& startService(const std::string& package = DEMO_SETUP,
                                    std::initializer_list<demo::Fault> faults = {}) {
        demo::ServiceOptions options;
        options.certDir = DEMO_CERT_DIR;
        options.packageFile = package;
        options.port = port_;
        service_ = std::make_unique<demo::DemoService>(options);
        for (demo::Fault f : faults)
            service_->SetFault(f, true);
        service_->SetSlowDelay(0ms);
        std::string error;
        EXPECT_TRUE(service_->Start(&error)) << error;
        return *service_;
    }

    // Each started pid is remembered for TearDown. All instances share root_/installer.out, which
    // spawn opens in append mode.
    pid_t startInstaller(const char* program = QUORVEL_SETUP) {
        pid_t pid = spawn({program}, root_ + "/installer.out");
        programs_.push_back(pid);
        return pid;
    }

    // The visible window of a process with the given size ("" when none within the time).
    std::string windowOf(pid_t pid, int width, int height, std::chrono::milliseconds limit = 20s,
                         bool quiet = false) {
        std::string found;
        waitFor(
            [&] {
                std::istringstream ids(
                    run("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
                std::string id;
                while (ids >> id) {
                    const Geometry g = geometryOf(id);
                    // The match is by exact size, because one process can show both the 650 x 416
                    // main window and the 400 x 195 question.
                    if (g.width == width && g.height == height) {
                        found = id;
                        return true;
                    }
                }
                return false;
            },
            limit);
        // quiet skips the diagnostic dump, for callers that expect no window, such as the minimise
        // check.
        if (found.empty() && !quiet) {
            std::fprintf(stderr, "windows on the screen:\n%s\nprocess %d: %s\n",
                         run("xwininfo -root -tree | grep -E '[0-9]+x[0-9]+'").c_str(), static_cast<int>(pid),
                         run("cat /proc/" + std::to_string(pid) + "/status | grep State").c_str());
            // What there is instead, for the failure message.
            std::istringstream ids(run("xdotool search --pid " + std::to_string(pid) + " 2>/dev/null"));
            std::string id;
            while (ids >> id)
                std::fprintf(
                    stderr, "window %s of %d: %s\n", id.c_str(), static_cast<int>(pid),
                    run("xwininfo -id " + id + " | grep -E 'Width|Height|Map State|Absolute' | tr '\\n' ' '")
                        .c_str());
        }
        return found;
    }
    std::string mainWindow(pid_t pid, std::chrono::milliseconds limit = 20s, bool quiet = false) {
        return windowOf(pid, 650, 416, limit, quiet);
    }
    std::string question(pid_t pid) { return windowOf(pid, 400, 195); }

    // Moves the pointer to the spot relative to the window, waits 0.1 s, then presses and releases
    // button 1 there.
    static void click(const std::string& window, Spot spot) {
        run("xdotool mousemove --window " + window + " " + std::to_string(spot.x) + " " +
            std::to_string(spot.y) + " sleep 0.1 click 1");
    }
    // Captures the whole root window with ImageMagick's import, so the window manager's frame and
    // the window's position show as well.
    void screenshot(const std::string& name) {
        std::this_thread::sleep_for(300ms); // the frame after the last change is on screen
        const std::string file = std::string(SCREENSHOT_DIR) + "/" + name + ".png";
        run("import -window root '" + file + "' 2>/dev/null");
        EXPECT_TRUE(exists(file)) << file;
    }

    // Matches the exact JSON text "operateType":"TYPE". Because the closing quote must follow the
    // type, INSTALL never matches an INSTALL_START report.
    std::vector<std::string> reportsWith(const std::string& type) const {
        std::vector<std::string> out;
        for (const auto& r : service_->Reports())
            if (r.find("\"operateType\":\"" + type + "\"") != std::string::npos) out.push_back(r);
        return out;
    }
    bool waitForReport(const std::string& type, std::chrono::milliseconds limit = 30s) {
        return waitFor([&] { return !reportsWith(type).empty(); }, limit);
    }

    // The prefix's drive_c folder holds the same location as the registry value checked in the
    // happy path.
    std::string productPath() const {
        return prefix_ + "/drive_c/Program Files (x86)/velmio/Quorvel/QuorvelStudio.exe";
    }

    std::wstring registryPath() const {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\velmio\\Quorvel", 0, KEY_READ, &key) !=
            ERROR_SUCCESS)
            return L"<no key>";
        wchar_t data[300] = {};
        // One wchar_t is held back from the size, so data stays null-terminated even when the
        // value fills the buffer.
        DWORD size = sizeof data - sizeof(wchar_t), type = 0;
        const LONG result =
            RegQueryValueExW(key, L"Path", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(key);
        // Errors come back as <no key> or <no value>, text no real path has, so a failing
        // EXPECT_EQ shows which step went wrong.
        return result == ERROR_SUCCESS && type == REG_SZ ? std::wstring(data) : L"<no value>";
    }

    // The static members live for the whole suite; the members below are per test.
    static inline std::string suiteDir_, display_;
    static inline pid_t xvfb_ = -1, windowManager_ = -1, compositor_ = -1;
    int port_ = 0;
    std::string root_, prefix_;
    std::unique_ptr<demo::DemoService> service_;
    std::vector<pid_t> programs_;
};

TEST_F(EndToEnd, HappyPathInstallsTheProductAndStartsIt) {
    demo::DemoService& service = startService();
    const pid_t installer = startInstaller();
    const std::string window = mainWindow(installer);
    ASSERT_FALSE(window.empty()) << "no main window";
    // Centred on the 1280 x 800 screen (the window manager places it just after it maps).
    waitFor([&] { return geometryOf(window).x != 0; }, 3s);
    const Geometry g = geometryOf(window);
    // The expected corner is (1280 - 650) / 2 = 315 and (800 - 416) / 2 = 192, with more slack
    // allowed on y than on x.
    EXPECT_NEAR(g.x, (1280 - 650) / 2, 12);
    EXPECT_NEAR(g.y, (800 - 416) / 2, 40);
    screenshot("1-home");

    // The licence link goes to the opener.
    click(window, kLicence);
    ASSERT_TRUE(waitFor([&] { return exists(root_ + "/opened"); }, 10s));
    EXPECT_NE(readFile(root_ + "/opened").find("/cn/license-agreement.html"), std::string::npos);

    // Dragged by its body.
    run("xdotool mousemove --window " + window + " " + std::to_string(kBody.x) + " " +
        std::to_string(kBody.y) +
        " mousedown 1 sleep 0.2 mousemove_relative 40 30 sleep 0.2 mousemove_relative 20 10 sleep 0.2 "
        "mouseup 1");
    // The drag moves 40 + 20 = 60 pixels right and 30 + 10 = 40 down, each checked to within 6
    // pixels.
    ASSERT_TRUE(waitFor([&] { return geometryOf(window).x != g.x; }, 5s)) << "the window did not move";
    const Geometry moved = geometryOf(window);
    EXPECT_NEAR(moved.x - g.x, 60, 6);
    EXPECT_NEAR(moved.y - g.y, 40, 6);

    // Slow enough to see the installing page.
    service.SetSlowRate(service.PackageSize() / 2 + 1);
    ASSERT_TRUE(service.SetFault(demo::Fault::Slow, true));
    click(window, kInstall);
    std::this_thread::sleep_for(700ms);
    screenshot("2-installing");
    ASSERT_TRUE(waitForReport("INSTALL")) << "no INSTALL report";
    screenshot("3-finished");

    EXPECT_TRUE(exists(productPath()));
    const std::string settings = readFile(prefix_ + "/drive_c/velmio/Quorvel/Configures.ini");
    EXPECT_NE(settings.find("LanguageType=1"), std::string::npos) << settings;
    EXPECT_EQ(registryPath(), L"C:\\Program Files (x86)\\velmio\\Quorvel\\");
    // Exactly one INSTALL_START report is allowed for one install.
    ASSERT_EQ(reportsWith("INSTALL_START").size(), 1u);
    for (const auto& report : {reportsWith("INSTALL_START")[0], reportsWith("INSTALL")[0]})
        EXPECT_TRUE(std::regex_search(report, std::regex(R"("ip":\s*"127\.0\.0\.1"\})"))) << report;

    // Clicking Run must end the installer with code 0 and start the product, which is found by its
    // exact window title.
    click(window, kRun);
    EXPECT_EQ(waitExit(installer), 0);
    std::string product;
    ASSERT_TRUE(waitFor([&] {
        return !(product = run("xdotool search --onlyvisible --name '^Quorvel Studio$' 2>/dev/null")).empty();
    })) << "the product did not start";
    screenshot("4-product");
    // When several windows match, only the first line of the search result is used. The product's
    // pid joins programs_ so TearDown ends it.
    const pid_t productPid =
        std::atoi(run("xdotool getwindowpid " + product.substr(0, product.find('\n'))).c_str());
    if (productPid > 0) programs_.push_back(productPid);
}

// A fault of the service: the page and the report events that follow, then a retry without it.
struct FaultCase {
    const char* name;
    const char* package;
    std::vector<demo::Fault> faults;
    const char* failure; // the failure report, "" when the install succeeds
    bool retryResumes;   // the retry asks for the rest with a range request
};

// gtest prints a parameter through PrintTo, so failure messages name the case instead of dumping
// its bytes.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class FaultPaths : public EndToEnd, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultPaths, LeadToTheirPageAndReports) {
    const FaultCase& c = GetParam();
    demo::DemoService& service = startService(c.package);
    for (demo::Fault f : c.faults)
        ASSERT_TRUE(service.SetFault(f, true));
    const pid_t installer = startInstaller();
    const std::string window = mainWindow(installer);
    ASSERT_FALSE(window.empty());
    click(window, kInstall);
    // An empty failure string means the install is expected to succeed despite the fault.
    if (*c.failure == 0) {
        ASSERT_TRUE(waitForReport("INSTALL")) << "no INSTALL report";
        EXPECT_TRUE(exists(productPath()));
        // The fallback package address when the service's answer was refused.
        bool fallback = false;
        // A single request to the fallback target is enough; other requests may come before or
        // after it.
        for (const auto& r : service.Requests())
            fallback = fallback || r.target == "/down/down?path=quorvel_online.exe";
        EXPECT_TRUE(fallback);
        screenshot(std::string("fault-") + c.name + "-finished");
        return;
    }
    ASSERT_TRUE(waitForReport(c.failure)) << "no " << c.failure << " report";
    EXPECT_TRUE(reportsWith("INSTALL").empty());
    EXPECT_FALSE(exists(productPath()));
    screenshot(std::string("fault-") + c.name + "-failed");
    // The retry runs only with the normal package; the other package stays in place after
    // ClearFaults.
    if (std::string(c.package) != DEMO_SETUP) return;

    // The failure page's retry, with the fault gone.
    service.ClearFaults();
    service.ClearRecords();
    click(window, kReinstall);
    ASSERT_TRUE(waitForReport("INSTALL")) << "the retry did not install";
    EXPECT_TRUE(exists(productPath()));
    bool ranged = false;
    for (const auto& r : service.Requests())
        ranged = ranged || (r.target.find("quorvel_online.exe") != std::string::npos && !r.range.empty());
    // Per the table, only the cut download is expected to resume with a Range header; the 404 case
    // starts over.
    EXPECT_EQ(ranged, c.retryResumes);
}

// The last argument names each instance after its case, for example
// Faults/FaultPaths.LeadToTheirPageAndReports/cut.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultPaths,
    ::testing::Values(
        FaultCase{"package404", DEMO_SETUP, {demo::Fault::Package404}, "INSTALL_DOWNLOADFAIL", false},
        FaultCase{"cut", DEMO_SETUP, {demo::Fault::Cut}, "INSTALL_DOWNLOADFAIL", true},
        FaultCase{"setupfails", DEMO_SETUP_FAIL, {}, "INSTALL_DOWNLOADSUC", false},
        FaultCase{"state1", DEMO_SETUP, {demo::Fault::State1}, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndToEnd, ClosingDuringTheDownloadAsksAndConfirmingReportsTheAbort) {
    demo::DemoService& service = startService();
    // Stall holds the download for 60 s, far longer than the test takes, so the close arrives
    // while the download is still running.
    service.SetStallHold(60000ms);
    ASSERT_TRUE(service.SetFault(demo::Fault::Stall, true));
    const pid_t installer = startInstaller();
    const std::string window = mainWindow(installer);
    ASSERT_FALSE(window.empty());
    click(window, kInstall);
    ASSERT_TRUE(waitForReport("INSTALL_START"));
    std::this_thread::sleep_for(500ms);
    // The window manager's close (Alt+F4 in openbox).
    run("xdotool windowactivate --sync " + window + " key --clearmodifiers alt+F4");
    const std::string ask = question(installer);
    ASSERT_FALSE(ask.empty()) << "no question";
    screenshot("5-question");
    // Confirming must end the installer with code 0 and exactly one abort report, and no download
    // failure report.
    click(ask, kConfirm);
    EXPECT_EQ(waitExit(installer), 0);
    EXPECT_EQ(reportsWith("INSTALL_USERABORT").size(), 1u);
    EXPECT_TRUE(reportsWith("INSTALL_DOWNLOADFAIL").empty());
    EXPECT_FALSE(exists(productPath()));
}

TEST_F(EndToEnd, ASecondStartActivatesTheFirstWindow) {
    startService();
    const pid_t first = startInstaller();
    const std::string window = mainWindow(first);
    ASSERT_FALSE(window.empty());
    run("xdotool windowminimize --sync " + window);
    // A minimised window drops out of --onlyvisible. A 0 ms limit with quiet set makes each poll
    // one silent look.
    ASSERT_TRUE(waitFor([&] { return mainWindow(first, 0ms, true).empty(); }, 5s)) << "not minimised";
    const pid_t second = startInstaller();
    EXPECT_EQ(waitExit(second), 0);
    // The second instance exits 0, and the first instance's main window must be visible again.
    EXPECT_FALSE(mainWindow(first).empty()) << "the first window did not come back";
    // With a zero limit, waitExit kills the first instance if it is still running and returns -1.
    // Because it is reaped here, it is taken out of programs_.
    EXPECT_EQ(waitExit(first, 0ms), -1) << "the first instance keeps running";
    programs_.erase(std::remove(programs_.begin(), programs_.end(), first), programs_.end());
}

TEST_F(EndToEnd, AnUnreadableLayoutShowsTheMessageAndExitsWithOne) {
    startService();
    const pid_t installer = startInstaller(QUORVEL_SETUP_BROKEN);
    std::string box;
    ASSERT_TRUE(waitFor([&] {
        return !(box = run("xdotool search --onlyvisible --name '^Error$' 2>/dev/null")).empty();
    })) << "no message";
    screenshot("6-markup-failure");
    // Pressing Return on the message closes it; the installer must then exit with 1.
    run("xdotool windowactivate --sync " + box + " key Return");
    EXPECT_EQ(waitExit(installer), 1);
}

// Started where no display opens, the installer says so and ends instead of running unseen.
TEST(InstallerWithoutADisplay, SaysSoAndEndsWithOne) {
    char root[] = "/tmp/quorvel-nodisplay.XXXXXX";
    ASSERT_NE(mkdtemp(root), nullptr);
    // env -u removes DISPLAY and UIPLATFORM_BACKEND from the child only, so the fixture's X server
    // is not used. 2>&1 merges stderr so the message can be searched.
    const std::string command = std::string("env -u DISPLAY -u UIPLATFORM_BACKEND UIPLATFORM_PREFIX=") +
                                root + "/prefix XDG_RUNTIME_DIR=" + root + " " + QUORVEL_SETUP + " 2>&1";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, out))
        text.append(buffer, n);
    // pclose returns the wait status of the shell that popen started.
    const int status = pclose(out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(text.find("no display"), std::string::npos) << text;
    // remove_all also clears whatever the installer wrote under the prefix.
    std::filesystem::remove_all(root);
}

} // namespace
