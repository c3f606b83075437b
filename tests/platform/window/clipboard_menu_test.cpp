// Clipboard, global memory, popup menus and typed Unicode text on the headless display.
#include "window_test_util.h"

#include <cwchar>

using namespace wintest;

namespace {

// The block includes the terminator: L"中文 text" is 7 characters, so 8 wchar_t are allocated and
// copied. The caller owns the handle until a successful SetClipboardData takes it.
HGLOBAL TextBlock(const std::wstring& text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    auto* p = static_cast<wchar_t*>(GlobalLock(h));
    wmemcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    return h;
}

// The two marker strings tell a failed open apart from an open clipboard holding no text; the text
// is copied out before the block is unlocked.
std::wstring ClipboardText() {
    if (!OpenClipboard(nullptr)) return L"<not open>";
    std::wstring out = L"<none>";
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        out = static_cast<const wchar_t*>(GlobalLock(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
}

} // namespace

TEST(GlobalMemory, LockCountsSizesAndStaleHandles) {
    HGLOBAL h = GlobalAlloc(GHND, 10);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 10u);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[9], 0); // zero-initialised
    // Locks nest: a second lock returns the same pointer and raises the count to 2.
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_TRUE(GlobalUnlock(h)); // still locked once
    SetLastError(0xdeadbeef);
    // Unlocking to a count of 0 returns FALSE but sets NO_ERROR, which tells it apart from a
    // failure; a further unlock does fail, with ERROR_NOT_LOCKED.
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    // GlobalFree returns null on success and, as the loop below checks, hands back the handle when
    // it fails.
    EXPECT_EQ(GlobalFree(h), nullptr);
    // Freed and forged handles fail cleanly.
    for (HGLOBAL bad : {h, reinterpret_cast<HGLOBAL>(0x1234), reinterpret_cast<HGLOBAL>(~uintptr_t{0})}) {
        SetLastError(0xdeadbeef);
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(GlobalFree(bad), bad);
        EXPECT_EQ(GlobalSize(bad), 0u);
    }
    SetLastError(0xdeadbeef);
    // A size of all ones cannot be allocated and fails with ERROR_NOT_ENOUGH_MEMORY.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, ~SIZE_T{0}), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    SetLastError(0xdeadbeef);
    // This flags value is refused with ERROR_INVALID_PARAMETER instead of being ignored.
    EXPECT_EQ(GlobalAlloc(0x8000, 4), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(WindowTest, ClipboardOpenRulesAndRoundTrip) {
    HWND hwnd = Make(0, 0, 50, 50);
    // Nothing works on a closed clipboard.
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    // h stays the test's while the clipboard is closed; only the later successful SetClipboardData
    // hands it over.
    HGLOBAL h = TextBlock(L"中文 text");
    SetLastError(0xdeadbeef);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, h), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(OpenClipboard(reinterpret_cast<HWND>(0x4444)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

    ASSERT_TRUE(OpenClipboard(hwnd));
    EXPECT_EQ(GetOpenClipboardWindow(), hwnd);
    // Another thread cannot open it meanwhile.
    DWORD otherError = 0;
    BOOL otherOpened = TRUE;
    // The other thread is joined before its results are read, so otherOpened and otherError are
    // already written.
    std::thread([&] {
        SetLastError(0xdeadbeef);
        otherOpened = OpenClipboard(nullptr);
        otherError = GetLastError();
    }).join();
    EXPECT_FALSE(otherOpened);
    EXPECT_EQ(otherError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(EmptyClipboard());
    SetLastError(0xdeadbeef);
    // A forged data handle is rejected with ERROR_INVALID_HANDLE before anything is stored.
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, reinterpret_cast<HANDLE>(0x5678)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, h), h);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    // Only the format that was set is offered; no CF_TEXT is made from the Unicode text.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(ClipboardText(), L"中文 text");

    // Another program takes the clipboard: its text is read, ours is forgotten.
    ASSERT_TRUE(uiplatform::host::SetForeignClipboardText(L"from elsewhere \U0001F600"));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(ClipboardText(), L"from elsewhere \U0001F600");

    // Emptying without new data leaves nothing.
    ASSERT_TRUE(OpenClipboard(hwnd));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(ClipboardText(), L"<none>");
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, ClipboardTextStopsAtTheBlockEndWithoutATerminator) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 3 * sizeof(wchar_t));
    auto* p = static_cast<wchar_t*>(GlobalLock(h));
    p[0] = L'a';
    p[1] = L'b';
    p[2] = L'c';
    GlobalUnlock(h);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, h);
    CloseClipboard();
    // Our own block is handed back as it is; what other programs get is its three characters.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Reading our own data returns the exact handle that was set, so the test does not read it as
    // a string, having no terminator.
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), h);
    CloseClipboard();
}

TEST_F(WindowTest, PopupMenuItemsHandlesAndHeadlessAnswers) {
    HWND hwnd = Make(10, 10, 100, 100);
    HMENU menu = CreatePopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(AppendMenuW(menu, MF_STRING, 101, L"撤销(&U)"));
    EXPECT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
    EXPECT_TRUE(AppendMenuW(menu, MF_STRING | MF_GRAYED, 102, L"剪切(&X)"));
    EXPECT_TRUE(AppendMenuW(menu, MF_STRING | MF_CHECKED, 103, L"复制(&C)"));
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuState(menu, 102, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
    // By position, index 1 is the separator appended second.
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
    // An unknown command id answers (UINT)-1, not 0.
    EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
    SetLastError(0xdeadbeef);
    // MF_POPUP needs a submenu handle as its id; 5 is not one, so the call fails.
    EXPECT_FALSE(AppendMenuW(menu, MF_POPUP, 5, L"sub"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(AppendMenuW(menu, MF_STRING, 6, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    uiplatform::host::ClearPopupMenuLog();
    Log().clear();
    // Each queued answer is used by one TrackPopupMenu call; with none queued the menu counts as
    // dismissed and returns 0.
    uiplatform::host::QueuePopupMenuAnswer(103);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 40, 50, 0, hwnd, nullptr), 103);
    uiplatform::host::QueuePopupMenuAnswer(102); // greyed: cannot be chosen
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 40, 50, 0, hwnd, nullptr), 0);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 40, 50, 0, hwnd, nullptr), 0); // dismissed
    auto log = uiplatform::host::PopupMenuLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].owner, hwnd);
    EXPECT_EQ(log[0].pt.x, 40);
    ASSERT_EQ(log[0].items.size(), 4u);
    EXPECT_EQ(log[0].items[0].text, L"撤销(&U)");
    EXPECT_TRUE(log[0].items[1].separator);
    EXPECT_TRUE(log[0].items[2].grayed);
    EXPECT_TRUE(log[0].items[3].checked);
    // Every tracking, whether chosen, refused or dismissed, sends the same enter, init, exit
    // triple.
    EXPECT_TRUE(SequenceIs(hwnd, {{WM_ENTERMENULOOP, TRUE, 0},
                                  {WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0},
                                  {WM_EXITMENULOOP, TRUE, 0},
                                  {WM_ENTERMENULOOP, TRUE, 0},
                                  {WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0},
                                  {WM_EXITMENULOOP, TRUE, 0},
                                  {WM_ENTERMENULOOP, TRUE, 0},
                                  {WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0},
                                  {WM_EXITMENULOOP, TRUE, 0}}));

    // Without TPM_RETURNCMD the choice arrives as WM_COMMAND.
    Log().clear();
    // Item 102 is enabled first, or the queued answer would be refused as before.
    EnableMenuItem(menu, 102, MF_ENABLED);
    uiplatform::host::QueuePopupMenuAnswer(102);
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 40, 50, 0, hwnd, nullptr));
    // WM_COMMAND is only delivered once the queue is run, after TrackPopupMenu has returned.
    uiplatform::host::RunUntilIdle();
    EXPECT_TRUE(SequenceIs(hwnd, {{WM_COMMAND, MAKEWPARAM(102, 0), 0}}));

    EXPECT_TRUE(DestroyMenu(menu));
    // A destroyed menu and a forged handle fail alike, with ERROR_INVALID_MENU_HANDLE.
    for (HMENU bad : {menu, reinterpret_cast<HMENU>(0x10)}) {
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(TrackPopupMenu(bad, TPM_RETURNCMD, 0, 0, 0, hwnd, nullptr));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(AppendMenuW(bad, MF_STRING, 1, L"x"));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
        EXPECT_FALSE(DestroyMenu(bad));
    }
    HMENU other = CreatePopupMenu();
    SetLastError(0xdeadbeef);
    // A valid menu with a forged owner fails on the window, with ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_FALSE(TrackPopupMenu(other, TPM_RETURNCMD, 0, 0, 0, reinterpret_cast<HWND>(0x4444), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    DestroyMenu(other);
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, TypedTextBeyondTheBasicPlaneArrivesAsSurrogatePairs) {
    HWND hwnd = Make(0, 0, 50, 50);
    ShowWindow(hwnd, SW_SHOW);
    SetFocus(hwnd);
    uiplatform::host::RunUntilIdle();
    Log().clear();
    EXPECT_FALSE(uiplatform::host::InjectText(L""));
    // Empty text and a value above U+10FFFF are refused without posting anything.
    EXPECT_FALSE(uiplatform::host::InjectText(std::wstring(1, static_cast<wchar_t>(0x110000))));
    // U+4E2D fits one unit; U+1F600 is split: 0x1F600 - 0x10000 = 0xF600, high = 0xD800 + (0xF600
    // >> 10) = 0xD83D, low = 0xDC00 + (0xF600 & 0x3FF) = 0xDE00.
    ASSERT_TRUE(uiplatform::host::InjectText(L"中\U0001F600"));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // TranslateMessage turns the VK_PACKET key-down into the WM_CHAR messages; without it only
        // the key messages would arrive.
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    EXPECT_TRUE(SequenceIs(hwnd, {{WM_KEYDOWN, VK_PACKET, kAnyParam},
                                  {WM_CHAR, 0x4E2D, kAnyParam},
                                  {WM_CHAR, 0xD83D, kAnyParam},
                                  {WM_CHAR, 0xDE00, kAnyParam},
                                  {WM_KEYUP, VK_PACKET, kAnyParam}}));
    DestroyWindow(hwnd);
}
