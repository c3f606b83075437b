// Mouse and keyboard input on the headless display.
#include "window_test_util.h"

using namespace wintest;
namespace host = uiplatform::host;

namespace {
// Returns copies of the logged entries for hwnd whose message is in msgs, in log order. If nothing
// matches, the result is empty.
std::vector<Logged> Only(HWND hwnd, std::initializer_list<UINT> msgs) {
    std::vector<Logged> out;
    for (auto& l : Log())
        if (l.hwnd == hwnd && std::find(msgs.begin(), msgs.end(), l.msg) != msgs.end()) out.push_back(l);
    return out;
}
} // namespace

TEST_F(WindowTest, MouseMessagesCarryClientCoordinatesAndKeyState) {
    // The window's origin is at 100,100, so the screen point 150,130 is client point 50,30.
    HWND hwnd = Make(100, 100, 200, 100);
    ShowWindow(hwnd, SW_SHOW);
    // Messages from showing the window are flushed before the log is cleared, so only the injected
    // input is checked.
    host::RunUntilIdle();
    Log().clear();
    host::InjectMouseMove(150, 130);
    host::InjectMouseButton(1, true);
    host::InjectMouseButton(1, false);
    // Shift is held only around the right click. The right-down therefore carries MK_SHIFT, while
    // the left-up carries 0 because no button or key is held then.
    host::InjectKey(VK_SHIFT, true);
    host::InjectMouseButton(3, true);
    host::InjectMouseButton(3, false);
    host::InjectKey(VK_SHIFT, false);
    host::RunUntilIdle();
    // The filter leaves out WM_NCHITTEST and WM_SETCURSOR, leaving six messages: a move, two left,
    // two right and the context menu.
    auto got = Only(
        hwnd, {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU});
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].msg, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(got[0].lParam, MAKELPARAM(50, 30));
    EXPECT_EQ(got[1].msg, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(got[1].wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(got[2].msg, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(got[2].wParam, 0u);
    EXPECT_EQ(got[3].msg, static_cast<UINT>(WM_RBUTTONDOWN));
    EXPECT_EQ(got[3].wParam, static_cast<WPARAM>(MK_RBUTTON | MK_SHIFT));
    EXPECT_EQ(got[4].msg, static_cast<UINT>(WM_RBUTTONUP));
    // DefWindowProcW turns the right button release into a context menu request (screen point).
    EXPECT_EQ(got[5].msg, static_cast<UINT>(WM_CONTEXTMENU));
    // WM_CONTEXTMENU carries the screen point 150,130, not the client point 50,30.
    EXPECT_EQ(got[5].lParam, MAKELPARAM(150, 130));
    // Hit test (screen point) and cursor (the hit and the mouse message) come before each
    // mouse message (client point and key state).
    EXPECT_TRUE(SequenceIs(
        hwnd, {{WM_NCHITTEST, 0, MAKELPARAM(150, 130)},
               {WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)},
               {WM_MOUSEMOVE, 0, MAKELPARAM(50, 30)},
               {WM_NCHITTEST, 0, MAKELPARAM(150, 130)},
               {WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)},
               {WM_NCHITTEST, 0, MAKELPARAM(150, 130)},
               {WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_LBUTTONUP)},
               {WM_NCHITTEST, 0, MAKELPARAM(150, 130)},
               {WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_RBUTTONDOWN)},
               {WM_NCHITTEST, 0, MAKELPARAM(150, 130)},
               {WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_RBUTTONUP)}}));
    // The cursor stays where the last move put it. Shift reads as up because its release was
    // injected.
    POINT pt;
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 150);
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
    DestroyWindow(hwnd);
}

// The window from Make must turn the second click into WM_LBUTTONDBLCLK. PlainWindow is registered
// from a zeroed WNDCLASSEXW, so it has no class style, and its second click stays a
// WM_LBUTTONDOWN.
TEST_F(WindowTest, DoubleClicksOnlyForDblClkClasses) {
    HWND dbl = Make(0, 0, 100, 100);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = L"PlainWindow";
    RegisterClassExW(&wc);
    // The plain window starts at x 200, so the click at 250,50 is client point 50,50, the same
    // lParam as the click on dbl.
    HWND plain = CreateWindowExW(0, L"PlainWindow", L"", WS_POPUP, 200, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    ShowWindow(dbl, SW_SHOW);
    ShowWindow(plain, SW_SHOW);
    host::RunUntilIdle();
    Log().clear();
    for (int i = 0; i < 2; ++i)
        host::InjectClick(50, 50);
    for (int i = 0; i < 2; ++i)
        host::InjectClick(250, 50);
    host::RunUntilIdle();
    const LPARAM at = MAKELPARAM(50, 50);
    EXPECT_TRUE(SequenceIs(dbl, {{WM_LBUTTONDOWN, MK_LBUTTON, at},
                                 {WM_LBUTTONUP, 0, at},
                                 {WM_LBUTTONDBLCLK, MK_LBUTTON, at},
                                 {WM_LBUTTONUP, 0, at}}));
    EXPECT_TRUE(SequenceIs(plain, {{WM_LBUTTONDOWN, MK_LBUTTON, at},
                                   {WM_LBUTTONUP, 0, at},
                                   {WM_LBUTTONDOWN, MK_LBUTTON, at},
                                   {WM_LBUTTONUP, 0, at}}));
    // A click after the double-click time is a plain click again.
    Log().clear();
    // Waiting 50 ms beyond the double-click time makes the next click a first click again.
    Sleep(GetDoubleClickTime() + 50);
    host::InjectClick(50, 50);
    host::RunUntilIdle();
    EXPECT_EQ(MessagesOf(dbl, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}), (std::vector<UINT>{WM_LBUTTONDOWN}));
    DestroyWindow(dbl);
    DestroyWindow(plain);
}

TEST_F(WindowTest, CaptureKeepsMouseMessagesAfterThePointerLeaves) {
    HWND hwnd = Make(0, 0, 100, 100);
    HWND other = Make(300, 0, 100, 100);
    ShowWindow(other, SW_SHOW);
    ShowWindow(hwnd, SW_SHOW);
    // The handler sets the capture on the button press and releases it on the button release. It
    // returns false in every case.
    Handler() = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
        if (h == hwnd && msg == WM_LBUTTONDOWN) SetCapture(hwnd);
        if (h == hwnd && msg == WM_LBUTTONUP) ReleaseCapture();
        return false;
    };
    host::RunUntilIdle();
    Log().clear();
    host::InjectMouseMove(50, 50);
    host::InjectMouseButton(1, true);
    host::InjectMouseMove(350, 50);  // over the other window
    host::RunUntilIdle();            // moves in a row would merge into one
    host::InjectMouseMove(600, 500); // over nothing
    host::InjectMouseButton(1, false);
    host::InjectMouseMove(350, 60); // no capture any more
    host::RunUntilIdle();
    // The five entries for hwnd are three moves (50,50 then 350,50 then 600,500), the button-up
    // and WM_CAPTURECHANGED. The final move to 350,60 comes after the release, so it goes to
    // other. hwnd is at 0,0, so its client points equal the screen points.
    auto moves = Only(hwnd, {WM_MOUSEMOVE, WM_LBUTTONUP, WM_CAPTURECHANGED});
    ASSERT_EQ(moves.size(), 5u);
    EXPECT_EQ(moves[1].msg, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(moves[1].lParam, MAKELPARAM(350, 50));
    EXPECT_EQ(moves[2].lParam, MAKELPARAM(600, 500));
    EXPECT_EQ(moves[3].msg, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(moves[4].msg, static_cast<UINT>(WM_CAPTURECHANGED));
    EXPECT_EQ(moves[4].lParam, 0) << "released: no window takes the capture";
    // other receives only the move made after the capture is released. The move to 350,50 went to
    // hwnd while it held the capture.
    EXPECT_EQ(Count(other, WM_MOUSEMOVE), 1u);
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(hwnd);
    DestroyWindow(other);
}

// Every WM_MOUSEMOVE re-arms hover and leave tracking with a 60 ms hover time.
TEST_F(WindowTest, HoverAndLeaveTracking) {
    HWND hwnd = Make(0, 0, 100, 100);
    ShowWindow(hwnd, SW_SHOW);
    Handler() = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
        if (msg == WM_MOUSEMOVE) {
            TRACKMOUSEEVENT tme{sizeof(tme), TME_HOVER | TME_LEAVE, h, 60};
            _TrackMouseEvent(&tme);
        }
        return false;
    };
    host::RunUntilIdle();
    Log().clear();
    host::InjectMouseMove(40, 40);
    host::RunUntilIdle();
    // Right after the move, 60 ms have not yet passed. RunFor(150) lets the hover fire once, with
    // the client point 40,40.
    EXPECT_EQ(Count(hwnd, WM_MOUSEHOVER), 0u);
    host::RunFor(150);
    auto hover = Only(hwnd, {WM_MOUSEHOVER});
    ASSERT_EQ(hover.size(), 1u);
    EXPECT_EQ(hover[0].lParam, MAKELPARAM(40, 40));
    EXPECT_EQ(Count(hwnd, WM_MOUSELEAVE), 0u);
    // Moving to 500,500 takes the pointer outside the 100x100 window, which ends tracking with one
    // WM_MOUSELEAVE.
    host::InjectMouseMove(500, 500);
    host::RunUntilIdle();
    EXPECT_EQ(Count(hwnd, WM_MOUSELEAVE), 1u);
    // Tracking asked for while the pointer is elsewhere reports the leave at once.
    Log().clear();
    // A hover time of 0 is fine here because only TME_LEAVE is requested.
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
    EXPECT_TRUE(_TrackMouseEvent(&tme));
    host::RunUntilIdle();
    EXPECT_EQ(Count(hwnd, WM_MOUSELEAVE), 1u);
    DestroyWindow(hwnd);
}

// Showing the window gives it the focus, and this is asserted before any key is injected.
TEST_F(WindowTest, KeyboardGoesToTheFocusAndTranslatesToChar) {
    HWND hwnd = Make(0, 0, 100, 100);
    ShowWindow(hwnd, SW_SHOW);
    host::RunUntilIdle();
    ASSERT_EQ(GetFocus(), hwnd);
    Log().clear();
    // The third argument is the character the key produces. Only 'A' and 'X' are given one.
    host::InjectKey('A', true, L'a');
    host::InjectKey('A', false);
    host::InjectKey(VK_MENU, true);
    host::InjectKey('X', true, L'x');
    host::InjectKey('X', false);
    host::InjectKey(VK_MENU, false);
    host::RunUntilIdle();
    auto keys = MessagesOf(hwnd, {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR});
    // While Alt is held, the keys become system messages. The Alt press and the X press are both
    // WM_SYSKEYDOWN, x arrives as WM_SYSCHAR, and both releases are WM_SYSKEYUP. Only 'a' yields a
    // WM_CHAR.
    std::vector<UINT> expected{WM_KEYDOWN,    WM_CHAR,    WM_KEYUP,    WM_SYSKEYDOWN,
                               WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, WM_SYSKEYUP};
    EXPECT_EQ(keys, expected);
    auto chars = Only(hwnd, {WM_CHAR});
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(L'a'));
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, DisabledOwnerGetsNoInputWhileItsDialogRuns) {
    HWND owner = Make(0, 0, 400, 300);
    ShowWindow(owner, SW_SHOW);
    host::RunUntilIdle();
    HWND dialog = Make(100, 100, 100, 100, WS_POPUP, 0, owner);
    // A modal loop as dialogs run it: disable the owner, pump until the dialog closes.
    int ownerClicksDuringModal = -1;
    // Releasing the button on the dialog posts WM_CLOSE, which ends the pump loop below once the
    // dialog is gone.
    Handler() = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
        if (h == dialog && msg == WM_LBUTTONUP) PostMessageW(dialog, WM_CLOSE, 0, 0);
        return false;
    };
    // The owner is disabled before the dialog is shown, the same order a modal dialog uses.
    EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOWNORMAL);
    EXPECT_EQ(GetActiveWindow(), dialog);
    Log().clear();
    // The dialog covers 100..200, so 20,20 hits only the disabled owner.
    host::InjectClick(20, 20); // on the disabled owner
    // The key goes to the active dialog, which is why Count(dialog, WM_KEYDOWN) is 1.
    host::InjectKey('K', true, L'k');
    host::InjectKey('K', false);
    host::InjectClick(150, 150); // on the dialog: closes it
    MSG msg;
    // The pump stops when the dialog is destroyed, or when GetMessageW returns 0 or -1.
    while (IsWindow(dialog) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // Any input message reaching the owner makes this sum non-zero, mouse moves included.
    ownerClicksDuringModal = static_cast<int>(Count(owner, WM_LBUTTONDOWN) + Count(owner, WM_KEYDOWN) +
                                              Count(owner, WM_MOUSEMOVE) + Count(owner, WM_CHAR));
    EXPECT_EQ(ownerClicksDuringModal, 0);
    EXPECT_EQ(Count(dialog, WM_KEYDOWN), 1u);
    EXPECT_FALSE(IsWindow(dialog));
    // Once the owner is enabled again, the same click reaches it and activates it.
    EnableWindow(owner, TRUE);
    Log().clear();
    host::InjectClick(20, 20);
    host::RunUntilIdle();
    EXPECT_EQ(Count(owner, WM_LBUTTONDOWN), 1u);
    EXPECT_EQ(GetActiveWindow(), owner);
    DestroyWindow(owner);
}

TEST_F(WindowTest, CaptionPressMovesTheWindowWithThePointer) {
    HWND hwnd = Make(100, 100, 200, 100);
    // Every hit test answers HTCAPTION, so a press anywhere on the window starts a move.
    Handler() = [](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg == WM_NCHITTEST) {
            *r = HTCAPTION;
            return true;
        }
        return false;
    };
    ShowWindow(hwnd, SW_SHOW);
    host::RunUntilIdle();
    Log().clear();
    // The pointer travels from 150,120 to 250,220, a shift of 100,100. The window moves from
    // 100,100 to 200,200 and keeps its width of 200.
    host::InjectMouseMove(150, 120);
    host::InjectMouseButton(1, true);
    host::InjectMouseMove(170, 150);
    host::InjectMouseMove(250, 220);
    host::InjectMouseButton(1, false);
    host::RunUntilIdle();
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(r.right - r.left, 200);
    auto seq = MessagesOf(hwnd, {WM_NCLBUTTONDOWN, WM_SYSCOMMAND, WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE});
    EXPECT_EQ(seq, (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_SYSCOMMAND, WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
    // The press lands in the non-client area, so the client never sees WM_LBUTTONDOWN.
    EXPECT_EQ(Count(hwnd, WM_LBUTTONDOWN), 0u);
    DestroyWindow(hwnd);
}
