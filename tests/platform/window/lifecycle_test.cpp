// Creation, showing and destruction: which messages arrive, in which order.
#include "window_test_util.h"

#include <climits>

using namespace wintest;

TEST_F(WindowTest, CreationSendsMessagesInWin32Order) {
    int marker = 7;
    std::vector<CREATESTRUCTW> seen;
    // The CREATESTRUCTW is copied by value so its fields can still be checked after creation
    // returns.
    Handler() = [&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT*) {
        if (msg == WM_NCCREATE || msg == WM_CREATE) seen.push_back(*reinterpret_cast<CREATESTRUCTW*>(lParam));
        return false;
    };
    // marker is passed as lpCreateParams so the test can check that both creation messages receive
    // its address.
    HWND hwnd = Make(10, 20, 300, 200, WS_OVERLAPPED, 0, nullptr, &marker);
    ASSERT_NE(hwnd, nullptr);
    // WS_OVERLAPPED starts with WM_GETMINMAXINFO. The WS_POPUP test below shows that this query is
    // missing without a thick frame.
    std::vector<UINT> expected{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
    EXPECT_EQ(MessagesOf(hwnd), expected);
    EXPECT_TRUE(SequenceIs(hwnd, {{WM_GETMINMAXINFO, 0},
                                  {WM_NCCREATE, 0},
                                  {WM_NCCALCSIZE, FALSE},
                                  {WM_CREATE, 0},
                                  {WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200)},
                                  {WM_MOVE, 0, MAKELPARAM(10, 20)}}));
    // lpCreateParams reaches both creation messages.
    ASSERT_EQ(seen.size(), 2u);
    // Both WM_NCCREATE and WM_CREATE must see the same create parameter and size.
    for (auto& cs : seen) {
        EXPECT_EQ(cs.lpCreateParams, &marker);
        EXPECT_EQ(cs.cx, 300);
        EXPECT_EQ(cs.cy, 200);
    }
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, PopupWithoutThickFrameGetsNoMinMaxQuery) {
    HWND hwnd = Make(0, 0, 50, 50, WS_POPUP);
    std::vector<UINT> expected{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
    EXPECT_EQ(MessagesOf(hwnd), expected);
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, RefusedCreationFailsAndCleansUp) {
    // Answering -1 to WM_CREATE makes creation fail. Make then returns null, but the window has
    // already existed.
    Handler() = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg == WM_CREATE) {
            *r = -1;
            return true;
        }
        return false;
    };
    HWND hwnd = Make(0, 0, 50, 50);
    EXPECT_EQ(hwnd, nullptr);
    ASSERT_FALSE(Log().empty());
    // The handle of the failed window is taken from the last log entry, because Make returned
    // null. That window must have received WM_DESTROY once, ended with WM_NCDESTROY, and no longer
    // be valid.
    EXPECT_EQ(Log().back().msg, static_cast<UINT>(WM_NCDESTROY));
    EXPECT_EQ(Count(Log().back().hwnd, WM_DESTROY), 1u);
    EXPECT_FALSE(IsWindow(Log().back().hwnd));
}

TEST_F(WindowTest, ShowActivatesAndFocusesInOrder) {
    HWND hwnd = Make(0, 0, 100, 100);
    Log().clear();
    // ShowWindow returns the previous visibility, so it returns FALSE for a window that was
    // hidden.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWNORMAL));
    std::vector<UINT> expected{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP,     WM_NCACTIVATE,
                               WM_ACTIVATE,   WM_SETFOCUS,          WM_WINDOWPOSCHANGED};
    EXPECT_EQ(MessagesOf(hwnd), expected);
    // Shown (not by its parent), the application becomes active on this thread, nothing was
    // active or focused before.
    EXPECT_TRUE(SequenceIs(hwnd, {{WM_SHOWWINDOW, TRUE, 0},
                                  {WM_WINDOWPOSCHANGING, 0},
                                  {WM_ACTIVATEAPP, TRUE, static_cast<LPARAM>(GetCurrentThreadId())},
                                  {WM_NCACTIVATE, TRUE, 0},
                                  {WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0},
                                  {WM_SETFOCUS, 0, 0},
                                  {WM_WINDOWPOSCHANGED, 0}}));
    EXPECT_EQ(GetActiveWindow(), hwnd);
    EXPECT_EQ(GetFocus(), hwnd);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    Log().clear();
    // It returns TRUE here because the window was visible before the call.
    EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
    auto hidden = MessagesOf(hwnd, {WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_NCACTIVATE,
                                    WM_ACTIVATE, WM_KILLFOCUS});
    // The first three filtered messages must be in this order. SequenceIs then checks the
    // parameters of the deactivation and focus-loss messages.
    ASSERT_GE(hidden.size(), 3u);
    EXPECT_EQ(hidden[0], static_cast<UINT>(WM_SHOWWINDOW));
    EXPECT_EQ(hidden[1], static_cast<UINT>(WM_WINDOWPOSCHANGING));
    EXPECT_EQ(hidden[2], static_cast<UINT>(WM_WINDOWPOSCHANGED));
    EXPECT_TRUE(SequenceIs(hwnd, {{WM_SHOWWINDOW, FALSE, 0},
                                  {WM_NCACTIVATE, FALSE, 0},
                                  {WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0},
                                  {WM_KILLFOCUS, 0, 0}}));
    // Hiding the only active window leaves nothing active.
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, ShowNoActivateLeavesActivationAlone) {
    HWND main = Make(0, 0, 100, 100);
    ShowWindow(main, SW_SHOW);
    HWND other = Make(200, 0, 100, 100, WS_POPUP, 0, main);
    Log().clear();
    // SW_SHOWNOACTIVATE makes other visible, but it gets no WM_ACTIVATE and main stays active.
    ShowWindow(other, SW_SHOWNOACTIVATE);
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(Count(other, WM_ACTIVATE), 0u);
    EXPECT_TRUE(IsWindowVisible(other));
    // Only main is destroyed. The destroy test below shows that owned windows go with their owner.
    DestroyWindow(main);
}

// In the expected order, the owned popup is destroyed completely first. The owner then gets
// WM_DESTROY, its child gets both messages, and the owner's WM_NCDESTROY comes last.
TEST_F(WindowTest, DestroyDestroysOwnedWindowsFirstAndEndsWithNcDestroy) {
    HWND owner = Make(0, 0, 100, 100);
    HWND owned = Make(10, 10, 50, 50, WS_POPUP, 0, owner);
    HWND child = Make(0, 0, 20, 20, WS_CHILD | WS_VISIBLE, 0, owner);
    ASSERT_EQ(GetWindow(owned, GW_OWNER), owner);
    ASSERT_EQ(GetParent(child), owner);
    Log().clear();
    EXPECT_TRUE(DestroyWindow(owner));
    std::vector<std::pair<HWND, UINT>> seq;
    for (auto& l : Log())
        if (l.msg == WM_DESTROY || l.msg == WM_NCDESTROY) seq.push_back({l.hwnd, l.msg});
    std::vector<std::pair<HWND, UINT>> expected{{owned, WM_DESTROY},   {owned, WM_NCDESTROY},
                                                {owner, WM_DESTROY},   {child, WM_DESTROY},
                                                {child, WM_NCDESTROY}, {owner, WM_NCDESTROY}};
    EXPECT_EQ(seq, expected);
    EXPECT_EQ(Log().back().msg, static_cast<UINT>(WM_NCDESTROY));
    EXPECT_EQ(Log().back().hwnd, owner);
    EXPECT_FALSE(IsWindow(owner));
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowTest, CloseDestroysByDefault) {
    HWND hwnd = Make(0, 0, 100, 100);
    // SC_CLOSE leads to WM_CLOSE, and default handling of WM_CLOSE destroys the window. The handle
    // is invalid when SendMessageW returns.
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(SequenceIs(
        hwnd, {{WM_SYSCOMMAND, SC_CLOSE, 0}, {WM_CLOSE, 0, 0}, {WM_DESTROY, 0, 0}, {WM_NCDESTROY, 0, 0}}));
}

TEST_F(WindowTest, ClassRegistrationAndWindowData) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = L"recordingwindow";
    SetLastError(0xdeadbeef);
    // The fixture has already registered this class, so a second registration fails with
    // ERROR_CLASS_ALREADY_EXISTS.
    EXPECT_EQ(RegisterClassExW(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    WNDCLASSEXW info{};
    // Class lookup ignores case: the upper-case name finds the class registered in lower case.
    EXPECT_TRUE(GetClassInfoExW(nullptr, L"RECORDINGWINDOW", &info));
    EXPECT_EQ(info.lpfnWndProc, &RecordingProc);
    // tooltips_class32 is not registered by this test, yet GetClassInfoExW must find it.
    EXPECT_TRUE(GetClassInfoExW(nullptr, L"tooltips_class32", &info));
    EXPECT_FALSE(GetClassInfoExW(nullptr, L"NoSuchClass", &info));
    SetLastError(0xdeadbeef);
    EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));

    HWND hwnd = Make(0, 0, 100, 100);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 1234);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 1234);
    LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    // The new style is stored as given, so reading it back shows WS_CLIPCHILDREN.
    SetWindowLongW(hwnd, GWL_STYLE, (style & ~WS_CAPTION) | WS_CLIPCHILDREN);
    EXPECT_TRUE(GetWindowLongW(hwnd, GWL_STYLE) & WS_CLIPCHILDREN);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&RecordingProc));
    SetLastError(0xdeadbeef);
    // An offset of 4000 is not a valid index, so the read returns 0 and sets ERROR_INVALID_INDEX.
    EXPECT_EQ(GetWindowLongW(hwnd, 4000), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    int value = 5;
    EXPECT_TRUE(SetPropW(hwnd, L"WndX", &value));
    EXPECT_EQ(GetPropW(hwnd, L"WndX"), &value);
    EXPECT_EQ(RemovePropW(hwnd, L"WndX"), &value);
    EXPECT_EQ(GetPropW(hwnd, L"WndX"), nullptr);
    SetWindowTextW(hwnd, L"Title");
    wchar_t text[3];
    // A buffer of 3 holds two characters and the terminator, so "Title" comes back as "Ti" with a
    // length of 2.
    EXPECT_EQ(GetWindowTextW(hwnd, text, 3), 2);
    EXPECT_STREQ(text, L"Ti");
    DestroyWindow(hwnd);
    SetLastError(0xdeadbeef);
    // Once the window is destroyed, reading from its handle fails with
    // ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowTest, GeometryAndCoordinateMapping) {
    // The window spans 100,50 to 400,250. Its client right is 300, so the screen point 110,60
    // becomes client point 10,10 and maps back to 110,60.
    HWND hwnd = Make(100, 50, 300, 200);
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, 250);
    GetClientRect(hwnd, &r);
    EXPECT_EQ(r.right, 300);
    POINT p{110, 60};
    ScreenToClient(hwnd, &p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 10);
    ClientToScreen(hwnd, &p);
    EXPECT_EQ(p.x, 110);
    Log().clear();
    EXPECT_TRUE(MoveWindow(hwnd, 10, 20, 400, 300, TRUE));
    // MoveWindow must send the change messages before WM_MOVE, and WM_MOVE before WM_SIZE.
    auto seq = MessagesOf(hwnd, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE});
    std::vector<UINT> expected{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE};
    EXPECT_EQ(seq, expected);
    HWND child = Make(5, 6, 20, 20, WS_CHILD | WS_VISIBLE, 0, hwnd);
    POINT c{0, 0};
    // The child's client origin maps to 5,6 in the parent's client area, the position the child
    // was created at.
    MapWindowPoints(child, hwnd, &c, 1);
    EXPECT_EQ(c.x, 5);
    EXPECT_EQ(c.y, 6);
    EXPECT_EQ(GetWindow(hwnd, GW_CHILD), child);
    Log().clear();
    // The flags leave nothing to change, so neither WM_MOVE nor WM_SIZE may arrive.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    auto none = MessagesOf(hwnd, {WM_MOVE, WM_SIZE});
    EXPECT_TRUE(none.empty());
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, MaximizeMinimizeRestore) {
    HWND hwnd = Make(100, 100, 300, 200, WS_OVERLAPPED);
    ShowWindow(hwnd, SW_SHOW);
    Log().clear();
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(hwnd));
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &mi));
    RECT r;
    GetWindowRect(hwnd, &r);
    // When maximized, the window fills the primary monitor's work area exactly.
    EXPECT_TRUE(EqualRect(&r, &mi.rcWork));
    bool sawMax = false;
    for (auto& l : Log())
        if (l.msg == WM_SIZE && l.wParam == SIZE_MAXIMIZED) sawMax = true;
    EXPECT_TRUE(sawMax);
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_FALSE(IsZoomed(hwnd));
    // Restoring from minimized goes back to the maximized state. A second restore returns to
    // 100..400.
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(IsZoomed(hwnd));
    SendMessageW(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsZoomed(hwnd));
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 400);
    DestroyWindow(hwnd);
}

namespace {
// g_previous holds the procedure that SubclassProc replaced, and g_subclassSeen records each
// message SubclassProc handles.
WNDPROC g_previous;
std::vector<UINT> g_subclassSeen;
LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_subclassSeen.push_back(msg);
    // Adding 10 for WM_APP makes the result show that both procedures ran: 5 from the handler plus
    // 10 gives 15.
    return CallWindowProcW(g_previous, hwnd, msg, wParam, lParam) + (msg == WM_APP ? 10 : 0);
}
} // namespace

TEST_F(WindowTest, SubclassingChainsThroughCallWindowProc) {
    HWND hwnd = Make(0, 0, 10, 10);
    Handler() = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg != WM_APP) return false;
        *r = 5;
        return true;
    };
    g_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
    EXPECT_EQ(g_previous, &RecordingProc);
    Log().clear();
    EXPECT_EQ(SendMessageW(hwnd, WM_APP, 0, 0), 15);
    // RecordingProc logs WM_APP once, when it is reached through the chain.
    EXPECT_EQ(Count(hwnd, WM_APP), 1u);
    // Removing the subclass restores the original procedure.
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_previous));
    g_subclassSeen.clear();
    // With the old procedure back, only the handler's 5 comes back and SubclassProc is not called.
    EXPECT_EQ(SendMessageW(hwnd, WM_APP, 0, 0), 5);
    EXPECT_TRUE(g_subclassSeen.empty());
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, FocusMovesWithKillFocusBeforeSetFocus) {
    HWND top = Make(0, 0, 100, 100);
    HWND a = Make(0, 0, 10, 10, WS_CHILD | WS_VISIBLE, 0, top);
    HWND b = Make(20, 0, 10, 10, WS_CHILD | WS_VISIBLE, 0, top);
    ShowWindow(top, SW_SHOW);
    SetFocus(a);
    Log().clear();
    EXPECT_EQ(SetFocus(b), a);
    std::vector<Logged> seq;
    for (auto& l : Log())
        if (l.msg == WM_KILLFOCUS || l.msg == WM_SETFOCUS) seq.push_back(l);
    ASSERT_EQ(seq.size(), 2u);
    EXPECT_EQ(seq[0].hwnd, a);
    EXPECT_EQ(seq[0].msg, static_cast<UINT>(WM_KILLFOCUS));
    // WM_KILLFOCUS carries the window gaining focus (b), and WM_SETFOCUS carries the one losing it
    // (a).
    EXPECT_EQ(seq[0].wParam, reinterpret_cast<WPARAM>(b));
    EXPECT_EQ(seq[1].hwnd, b);
    EXPECT_EQ(seq[1].wParam, reinterpret_cast<WPARAM>(a));
    EXPECT_EQ(GetFocus(), b);
    // A disabled window loses the focus and cannot take it.
    EnableWindow(b, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(SetFocus(b), nullptr);
    DestroyWindow(top);
}

TEST_F(WindowTest, ExtremeCoordinatesAreClampedInsteadOfOverflowing) {
    // The expectations below imply that positions are clamped to plus or minus limit and extents
    // to limit. For example, y INT_MIN+5 becomes -limit, and with cy INT_MAX clamped to limit the
    // bottom is 0.
    const int limit = 1 << 27; // the coordinate space of GDI
    HWND hwnd = Make(INT_MAX - 10, INT_MIN + 5, 100, INT_MAX);
    ASSERT_NE(hwnd, nullptr);
    RECT r;
    ASSERT_TRUE(GetWindowRect(hwnd, &r));
    EXPECT_EQ(r.left, limit);
    EXPECT_EQ(r.top, -limit);
    EXPECT_EQ(r.right, limit + 100);
    EXPECT_EQ(r.bottom, 0);
    struct Case {
        int x, y, cx, cy;
        RECT expected;
    } cases[] = {
        {INT_MAX - 10, 0, 100, 10, {limit, 0, limit + 100, 10}},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {-limit, -limit, 0, 0}},
        {0, 0, INT_MAX, INT_MAX, {0, 0, limit, limit}},
        {limit - 1, 0, limit, 1, {limit - 1, 0, 2 * limit - 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.cx << "x" << c.cy);
        ASSERT_TRUE(SetWindowPos(hwnd, nullptr, c.x, c.y, c.cx, c.cy, SWP_NOZORDER | SWP_NOACTIVATE));
        GetWindowRect(hwnd, &r);
        EXPECT_TRUE(EqualRect(&r, &c.expected))
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // A window far larger than any backing store can be shown, painted and read back.
    ASSERT_TRUE(SetWindowPos(hwnd, nullptr, -10, -10, INT_MAX, 60, SWP_NOZORDER | SWP_NOACTIVATE));
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    uiplatform::host::RunUntilIdle();
    HDC dc = GetDC(hwnd);
    ASSERT_NE(dc, nullptr);
    RECT corner{0, 0, 40, 40};
    FillRect(dc, &corner, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(uiplatform::host::WindowPixel(hwnd, 20, 20), 0xff808080u);
    EXPECT_EQ(uiplatform::host::ScreenPixel(20, 20), 0xff808080u) << "the window starts at -10,-10";
    // A child far out in a parent far out: screen coordinates stay defined.
    HWND child = Make(INT_MAX, INT_MAX, INT_MAX, INT_MAX, WS_CHILD | WS_VISIBLE, 0, hwnd);
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_GE(r.right, r.left);
    POINT p{INT_MAX, INT_MIN};
    EXPECT_TRUE(ClientToScreen(child, &p));
    // The rectangle helpers wrap the way Windows' 32-bit arithmetic does, without undefined behaviour.
    RECT w{INT_MAX - 1, 0, INT_MAX, 1};
    // Left INT_MAX-1 plus 2 wraps to INT_MIN, and the right edge INT_MAX plus 2 wraps to
    // INT_MIN+1.
    EXPECT_TRUE(OffsetRect(&w, 2, 0));
    EXPECT_EQ(w.left, INT_MIN);
    EXPECT_TRUE(InflateRect(&w, INT_MAX, 0));
    DestroyWindow(hwnd);
}
