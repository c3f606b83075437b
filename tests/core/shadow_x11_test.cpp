// The window shadow on a real X server of its own (Xvfb), without and then with a compositing
// manager (xcompmgr): unmapped without one, mapped with a soft rim under one, and following the
// compositor as it comes and goes.
#include "tests/core/frame_test_util.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

extern char** environ;

using namespace frametest;

namespace {

// A child process that is ended (SIGTERM, then waited for) when the object goes.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { Stop(); }
    bool Start(std::vector<std::string> args, int extraFd = -1) {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
        int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) pid_ = -1;
        return rc == 0;
    }
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// Waits (pumping this thread's messages) until the condition holds or five seconds pass.
bool PumpUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        Pump(20);
    }
    return condition();
}

// The 32-bit windows on the server as another client sees them: how many are mapped, and
// whether one of them is mapped with the given rectangle.
struct ArgbWindows {
    int mapped = 0;
    bool mappedAt = false;
};
ArgbWindows MappedArgbWindows(Display* dpy, const RECT& rc) {
    ArgbWindows out;
    ::Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, root, &root, &parent, &children, &count)) return out;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes wa;
        if (!XGetWindowAttributes(dpy, children[i], &wa) || wa.depth != 32 || wa.map_state != IsViewable)
            continue;
        ++out.mapped;
        if (wa.x == rc.left && wa.y == rc.top && wa.width == rc.right - rc.left &&
            wa.height == rc.bottom - rc.top)
            out.mappedAt = true;
    }
    if (children) XFree(children);
    return out;
}

// What the screen shows at a point (0xRRGGBB), read from the root window.
uint32_t ScreenRgb(Display* dpy, int x, int y) {
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x, y, 1, 1, AllPlanes, ZPixmap);
    if (img == nullptr) return 0xDEADBEEF;
    uint32_t v = static_cast<uint32_t>(XGetPixel(img, 0, 0)) & 0xFFFFFF;
    XDestroyImage(img);
    return v;
}

bool CompositorRuns(Display* dpy) {
    Atom cm = XInternAtom(dpy, "_NET_WM_CM_S0", False);
    return XGetSelectionOwner(dpy, cm) != None;
}

} // namespace

TEST(ShadowX11, ShownWithASoftRimOnlyWhileACompositorRuns) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (DISPLAY)";
    // A display of our own, so that the compositor started here changes no other test's screen.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Child xvfb;
    ASSERT_TRUE(
        xvfb.Start({"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, fds[1]));
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    const std::string display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    Display* dpy = XOpenDisplay(display.c_str());
    ASSERT_NE(dpy, nullptr);

    ASSERT_TRUE(host::SelectBackend(host::Backend::X11));
    ASSERT_STREQ(host::BackendName(), "x11");
    BOOL enabled = TRUE;
    ASSERT_EQ(::DwmIsCompositionEnabled(&enabled), S_OK);
    EXPECT_FALSE(enabled);

    auto* frame = new TestFrame(LR"(<Window size="300,120" roundcorner="5,5" showshadow="true" shadowsize="5"
        shadowcolor="0x000000" shadowsharpness="150" shadowdarkness="200">
        <VerticalLayout bkcolor="#FF3070B0"/></Window>)");
    HWND hwnd = frame->Create(nullptr, L"shadow", WS_POPUP | WS_VISIBLE, 0, 100, 100, 10, 10);
    ASSERT_NE(hwnd, nullptr);
    ::ShowWindow(hwnd, SW_SHOW);
    Pump(300);
    HWND shadow = frame->m_pm.GetShadow()->GetShadowWindow();
    ASSERT_NE(shadow, nullptr);
    const RECT expected = {95, 95, 405, 225};

    // Without a compositor, per-pixel alpha would show black: the shadow stays unmapped.
    EXPECT_FALSE(::IsWindowVisible(shadow));
    EXPECT_EQ(MappedArgbWindows(dpy, expected).mapped, 0);
    const uint32_t desktop = ScreenRgb(dpy, 50, 50);
    EXPECT_EQ(ScreenRgb(dpy, 98, 150), desktop);

    // A compositor starts: the shadow appears, and its rim fades with the distance from the window.
    Child compositor;
    ASSERT_TRUE(compositor.Start({"xcompmgr"}));
    ASSERT_TRUE(PumpUntil([&] { return CompositorRuns(dpy); })) << "xcompmgr did not start";
    EXPECT_TRUE(PumpUntil([&] { return ::IsWindowVisible(shadow) != FALSE; }));
    EXPECT_TRUE(PumpUntil([&] { return MappedArgbWindows(dpy, expected).mappedAt; }));
    ASSERT_EQ(::DwmIsCompositionEnabled(&enabled), S_OK);
    EXPECT_TRUE(enabled);
    // The compositor paints the screen a moment later.
    uint32_t rim[6] = {};
    PumpUntil([&] {
        for (int e = 1; e <= 5; ++e)
            rim[e] = ScreenRgb(dpy, 100 - e, 160) & 0xFF;
        return rim[1] != rim[5];
    });
    const uint32_t background = ScreenRgb(dpy, 50, 50) & 0xFF;
    for (int e = 1; e < 5; ++e)
        EXPECT_LT(rim[e], rim[e + 1]) << "the rim darkens towards the window, distance " << e;
    EXPECT_LT(rim[5], background);
    EXPECT_EQ(ScreenRgb(dpy, 250, 160), 0x3070B0u) << "the window itself shows above its shadow";

    // The compositor goes: the shadow goes with it.
    compositor.Stop();
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindowVisible(shadow); }));
    EXPECT_TRUE(PumpUntil([&] { return MappedArgbWindows(dpy, expected).mapped == 0; }));

    ::DestroyWindow(hwnd);
    Pump();
    delete frame;
    XCloseDisplay(dpy);
}
