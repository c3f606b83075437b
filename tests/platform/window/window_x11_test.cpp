// On a real X server (Xvfb under the test script): a window is mapped, painted, clicked
// with xdotool, and the click and the pixels are read back; a window framed by a (test) window
// manager keeps its place.
#include "ui/platform/host.h"
#include "ui/platform/win32.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <atomic>
#include <thread>
#include <string>
#include <vector>

// Last: its macros (None, Bool) would break the test framework's headers.
#include <X11/Xlib.h>

namespace {

std::vector<MSG> g_clicks;

LRESULT CALLBACK PaintRedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        HBRUSH red = CreateSolidBrush(RGB(220, 20, 30));
        FillRect(dc, &rc, red);
        DeleteObject(red);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        g_clicks.push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

uint32_t ScreenPixelViaImport(int x, int y, const std::string& dir) {
    std::string png = dir + "/screen.png";
    std::string cmd = "import -window root " + png + " 2>/dev/null";
    if (system(cmd.c_str()) != 0) return 0;
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    uint32_t v = 0;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && x < cairo_image_surface_get_width(s) &&
        y < cairo_image_surface_get_height(s)) {
        cairo_surface_flush(s);
        v = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                              y * cairo_image_surface_get_stride(s))[x];
    }
    cairo_surface_destroy(s);
    return v & 0xffffff;
}

} // namespace

TEST(X11Window, MappedPaintedAndClickedWithXdotool) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (DISPLAY)";
    ASSERT_TRUE(uiplatform::host::SelectBackend(uiplatform::host::Backend::X11));
    ASSERT_STREQ(uiplatform::host::BackendName(), "x11");
    char dir[] = "/tmp/uiplatform-x11-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PaintRedProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"X11TestWindow";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND hwnd = CreateWindowExW(0, L"X11TestWindow", L"x11 test", WS_POPUP, 100, 120, 200, 150, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    uiplatform::host::RunFor(500);
    EXPECT_EQ(ScreenPixelViaImport(150, 170, dir), 0xdc141eu);

    ASSERT_EQ(system("xdotool mousemove 150 180 click 1"), 0);
    for (int i = 0; i < 100 && g_clicks.size() < 2; ++i)
        uiplatform::host::RunFor(30);
    ASSERT_EQ(g_clicks.size(), 2u);
    EXPECT_EQ(g_clicks[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(g_clicks[0].lParam, MAKELPARAM(50, 60));
    EXPECT_EQ(g_clicks[1].message, static_cast<UINT>(WM_LBUTTONUP));
    POINT pt;
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 150);
    EXPECT_EQ(pt.y, 180);
    DestroyWindow(hwnd);
    std::string cleanup = std::string("rm -rf ") + dir;
    EXPECT_EQ(system(cleanup.c_str()), 0);
}

// Kept away from the other test's window: both may run at once on the same display.
TEST(X11Window, MessageBoxIsARealModalWindowAnsweredFromTheKeyboard) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (DISPLAY)";
    ASSERT_TRUE(uiplatform::host::SelectBackend(uiplatform::host::Backend::X11));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PaintRedProc;
    wc.lpszClassName = L"X11OwnerWindow";
    RegisterClassExW(&wc);
    HWND owner = CreateWindowExW(0, L"X11OwnerWindow", L"owner", WS_POPUP, 800, 450, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    ShowWindow(owner, SW_SHOW);
    uiplatform::host::RunFor(200);
    // Escape answers Cancel; it arrives while the box's own loop runs. The key goes to the
    // box by its title, so another program's window with the focus does not matter.
    std::atomic<bool> answered{false};
    std::thread keys([&] {
        Sleep(800);
        while (!answered) {
            if (system("xdotool search --name '^Question$' key --window %1 Escape >/dev/null 2>&1") != 0)
                Sleep(100);
            Sleep(400);
        }
    });
    bool ownerDisabledDuring = false;
    SetTimer(owner, 5, 300, [](HWND h, UINT, UINT_PTR, DWORD) {
        KillTimer(h, 5);
        if (!IsWindowEnabled(h)) SetPropW(h, L"disabled", reinterpret_cast<HANDLE>(1));
    });
    int answer = MessageBoxW(owner, L"Leave the installation?", L"Question", MB_OKCANCEL | MB_ICONQUESTION);
    answered = true;
    keys.join();
    ownerDisabledDuring = GetPropW(owner, L"disabled") != nullptr;
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_TRUE(ownerDisabledDuring);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

namespace {

// The top-level X window with this title, seen from a connection of our own.
::Window FindByTitle(Display* dpy, const char* title) {
    ::Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(dpy, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(dpy, children[i], &name) && name) {
            if (std::string(name) == title) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

} // namespace

// The test plays a window manager that frames the window: a real configure notice from inside the
// frame, taken while the frame is still at the corner, must not move the window there; the
// manager's own (synthetic) notice says where the window is.
TEST(X11Window, AFramedWindowKeepsItsPlaceUntilTheManagerSaysWhereItIs) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (DISPLAY)";
    ASSERT_TRUE(uiplatform::host::SelectBackend(uiplatform::host::Backend::X11));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PaintRedProc;
    wc.lpszClassName = L"X11FramedWindow";
    RegisterClassExW(&wc);
    const std::string title = "framed " + std::to_string(getpid());
    HWND hwnd = CreateWindowExW(0, L"X11FramedWindow", std::wstring(title.begin(), title.end()).c_str(),
                                WS_POPUP, 300, 200, 200, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    uiplatform::host::RunFor(300);

    Display* wm = XOpenDisplay(nullptr);
    ASSERT_NE(wm, nullptr);
    ::Window client = FindByTitle(wm, title.c_str());
    ASSERT_NE(client, 0u);
    ::Window frame = XCreateSimpleWindow(wm, DefaultRootWindow(wm), 0, 0, 220, 170, 0, 0, 0);
    XMapWindow(wm, frame);
    XReparentWindow(wm, client, frame, 0, 0);
    XResizeWindow(wm, client, 210, 150);
    XSync(wm, False);
    uiplatform::host::RunFor(300);
    RECT rc{};
    GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.left, 300);
    EXPECT_EQ(rc.top, 200);
    EXPECT_EQ(rc.right - rc.left, 210);
    EXPECT_EQ(rc.bottom - rc.top, 150);

    XMoveWindow(wm, frame, 500, 320);
    XEvent notice{};
    notice.xconfigure.type = ConfigureNotify;
    notice.xconfigure.event = client;
    notice.xconfigure.window = client;
    notice.xconfigure.x = 500;
    notice.xconfigure.y = 320;
    notice.xconfigure.width = 210;
    notice.xconfigure.height = 150;
    XSendEvent(wm, client, False, StructureNotifyMask, &notice);
    XSync(wm, False);
    uiplatform::host::RunFor(300);
    GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.left, 500);
    EXPECT_EQ(rc.top, 320);

    // Back on the root before the frame goes, or the window would go with it.
    XReparentWindow(wm, client, DefaultRootWindow(wm), 500, 320);
    XDestroyWindow(wm, frame);
    XCloseDisplay(wm);
    DestroyWindow(hwnd);
}
