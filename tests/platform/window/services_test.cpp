// Message boxes, the folder chooser, tooltips, icons, the run-time User32 lookup, the caret.
#include "window_test_util.h"

#include <cstring>

using namespace wintest;
namespace host = uiplatform::host;

TEST_F(WindowTest, MessageBoxIsRecordedAndAnsweredOnTheHeadlessDisplay) {
    HWND owner = Make(0, 0, 100, 100);
    // No answer is queued, so the box returns the default button. MB_DEFBUTTON2 of Yes/No is No.
    EXPECT_EQ(MessageBoxW(owner, L"Leave?", L"Question", MB_YESNO | MB_DEFBUTTON2), IDNO); // default button
    // The queued answer is taken by the next message box.
    host::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(MessageBoxW(nullptr, L"Loading resource failed :x.xml", L"Error", MB_ICONERROR), IDYES);
    // The log holds one entry per box shown. The failing call below comes after this copy is
    // taken.
    auto log = host::MessageBoxLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].owner, owner);
    EXPECT_EQ(log[0].text, L"Leave?");
    EXPECT_EQ(log[1].caption, L"Error");
    EXPECT_EQ(log[1].type, static_cast<UINT>(MB_ICONERROR));
    // An owner handle that names no window makes the call return 0.
    EXPECT_EQ(MessageBoxW(reinterpret_cast<HWND>(0x999), L"", L"", MB_OK), 0);
    DestroyWindow(owner);
}

TEST_F(WindowTest, FolderChooserAnswersWhatTheTestSet) {
    wchar_t display[MAX_PATH];
    BROWSEINFOW bi{};
    bi.pszDisplayName = display;
    bi.lpszTitle = L"Choose";
    bi.ulFlags = BIF_RETURNFSANCESTORS;
    SetLastError(0xdeadbeef);
    // With no answer set, the chooser returns null and sets ERROR_NOT_SUPPORTED.
    EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr); // no answer: a clear failure
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    host::SetFolderChooserAnswer(L"C:\\Program Files\\Quorvel");
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
    ASSERT_NE(pidl, nullptr);
    // The display buffer receives only the last path component, while the returned ID list holds
    // the full path.
    EXPECT_STREQ(display, L"Quorvel");
    wchar_t path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDListW(pidl, path));
    EXPECT_STREQ(path, L"C:\\Program Files\\Quorvel");
    // The ID list belongs to the caller, who frees it with CoTaskMemFree.
    CoTaskMemFree(pidl);
    // An empty answer means cancel, which returns null with no ID list to free.
    host::SetFolderChooserAnswer(L""); // the user cancelled
    EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
    EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
    // Clearing the answer keeps it from leaking into later tests.
    host::ClearFolderChooserAnswer();
}

TEST_F(WindowTest, TooltipShowsTheToolTextNearThePointer) {
    HWND owner = Make(0, 0, 300, 200);
    ShowWindow(owner, SW_SHOW);
    // The pointer position is set before the tip exists. The position checks below expect the tip
    // to be placed from it.
    host::InjectMouseMove(100, 100);
    host::RunUntilIdle();
    HWND tip = CreateWindowExW(0, L"tooltips_class32", nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
    TOOLINFOW ti{};
    ti.cbSize = 48;
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = owner;
    ti.uId = reinterpret_cast<UINT_PTR>(owner);
    wchar_t text[] = L"Install folder";
    ti.lpszText = text;
    EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    // The return value is the previous maximum width, and -1 means there was no limit.
    EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 200), -1);
    SendMessageW(tip, TTM_SETTOOLINFO, 0, reinterpret_cast<LPARAM>(&ti));
    // Tracking activation shows the tip without waiting for the initial delay read above.
    SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    host::RunUntilIdle();
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(GetActiveWindow(), owner); // a tip never takes the activation
    RECT r;
    GetWindowRect(tip, &r);
    // The tip's left edge sits at the pointer's x and its top lies below the pointer.
    EXPECT_EQ(r.left, 100);
    EXPECT_GT(r.top, 100);
    EXPECT_GT(r.right - r.left, 30);
    // The tip lets the pointer through to the window below it.
    POINT inside{r.left + 2, r.top + 2};
    // The move lands inside the tip, yet the owner below must still receive it.
    host::InjectMouseMove(inside.x, inside.y);
    Log().clear();
    host::RunUntilIdle();
    EXPECT_EQ(Count(owner, WM_MOUSEMOVE), 1u);
    // It drew text: some pixel differs from the background.
    bool ink = false;
    for (int x = 0; x < r.right - r.left && !ink; ++x)
        for (int y = 0; y < r.bottom - r.top && !ink; ++y)
            if ((host::WindowPixel(tip, x, y) & 0xffffff) == 0) ink = true;
    EXPECT_TRUE(ink);
    SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    EXPECT_FALSE(IsWindowVisible(tip));
    // The tip was created with `owner` as its parent, so it is destroyed along with the owner.
    DestroyWindow(owner); // owns the tip
    EXPECT_FALSE(IsWindow(tip));
}

TEST_F(WindowTest, IconsFromEmbeddedResourcesAndSystemCursors) {
    // A 2x2 32-bit .ico file.
    static const unsigned char ico[] = {
        0,   0, 1,   0,   1,   0,                                      // header: one image
        2,   2, 0,   0,   1,   0, 32,  0,   56, 0, 0, 0, 22, 0, 0,  0, // entry: 2x2, 56 bytes at 22
        40,  0, 0,   0,   2,   0, 0,   0,   4,  0, 0, 0, 1,  0, 32, 0, 0, 0, 0, 0,
        0,   0, 0,   0,   0,   0, 0,   0,   0,  0, 0, 0, 0,  0, 0,  0, 0, 0, 0, 0, // BITMAPINFOHEADER
        0,   0, 255, 255, 0,   0, 255, 255,                                        // bottom row: red
        255, 0, 0,   255, 255, 0, 0,   255,                                        // top row: blue
    };
    // The bytes are registered under id 131 as an RT_GROUP_ICON resource for LoadImageW to find.
    uiplatform::RegisterResource(RT_GROUP_ICON, MAKEINTRESOURCEW(131), ico, sizeof ico);
    // Asking for 32x32 from a 2x2 image must still return an icon.
    HICON big = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(131), IMAGE_ICON, 32, 32, 0));
    ASSERT_NE(big, nullptr);
    SetLastError(0xdeadbeef);
    // Nothing is registered under id 132, so the load fails with ERROR_RESOURCE_NAME_NOT_FOUND.
    EXPECT_EQ(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(132), IMAGE_ICON, 32, 32, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    HWND hwnd = Make(0, 0, 10, 10);
    // WM_SETICON returns the previous icon, 0 here, and WM_GETICON then returns the handle that
    // was stored.
    EXPECT_EQ(SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
    EXPECT_EQ(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(big));
    DestroyWindow(hwnd);
    EXPECT_TRUE(DestroyIcon(big));
    EXPECT_NE(LoadIconW(nullptr, IDI_APPLICATION), nullptr);
    EXPECT_NE(LoadCursorW(nullptr, IDC_HAND), nullptr);
    // System cursors are shared, so each load returns the same handle.
    EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), LoadCursorW(nullptr, IDC_HAND));
    // Id 1 is not a system cursor, so the load gives null.
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
}

TEST_F(WindowTest, LayeredFunctionsAreFoundAtRunTimeInUser32) {
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    ASSERT_NE(user32, nullptr);
    // The address found at run time must be the same function the test links against directly.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(user32, "UpdateLayeredWindow")),
              reinterpret_cast<void*>(&UpdateLayeredWindow));
    EXPECT_NE(GetProcAddress(user32, "SetLayeredWindowAttributes"), nullptr);
    FreeLibrary(user32);
}

TEST_F(WindowTest, CaretIsDrawnOverTheWindowWhileShown) {
    HWND hwnd = Make(0, 0, 50, 50);
    ShowWindow(hwnd, SW_SHOW);
    HDC dc = GetDC(hwnd);
    RECT rc{0, 0, 50, 50};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    // The client area is painted white so that the caret's black pixels stand out.
    FillRect(dc, &rc, white);
    DeleteObject(white);
    ReleaseDC(hwnd, dc);
    // A null bitmap gives a solid caret, 2x10. At (5, 5) it covers columns 5..6 and rows 5..14,
    // which includes (5, 6).
    ASSERT_TRUE(CreateCaret(hwnd, nullptr, 2, 10));
    SetCaretPos(5, 5);
    EXPECT_EQ(host::ScreenPixel(5, 6) & 0xffffff, 0xffffffu); // created hidden
    ShowCaret(hwnd);
    // While shown, the caret pixel over the white fill reads black.
    EXPECT_EQ(host::ScreenPixel(5, 6) & 0xffffff, 0u);
    POINT p;
    GetCaretPos(&p);
    EXPECT_EQ(p.x, 5);
    HideCaret(hwnd);
    EXPECT_EQ(host::ScreenPixel(5, 6) & 0xffffff, 0xffffffu);
    EXPECT_TRUE(DestroyCaret());
    // Only one caret existed, so a second destroy fails.
    EXPECT_FALSE(DestroyCaret());
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, ForgedAndStaleIconAndCursorHandlesFailCleanly) {
    // A 1x1 32-bit .ico file.
    static const unsigned char ico[] = {
        0,  0, 1, 0, 1, 0,                                               // header: one image
        1,  1, 0, 0, 1, 0, 32, 0, 48, 0, 0, 0, 22, 0, 0,  0,             // entry: 1x1, 48 bytes at 22
        40, 0, 0, 0, 1, 0, 0,  0, 2,  0, 0, 0, 1,  0, 32, 0, 0, 0, 0, 0, // BITMAPINFOHEADER
        0,  0, 0, 0, 0, 0, 0,  0, 0,  0, 0, 0, 0,  0, 0,  0, 0, 0, 0, 0, 0, 0, 255, 255, // the pixel: red
        0,  0, 0, 0};
    // Registered under id 140. Size 0,0 in the load below takes the image's own size.
    uiplatform::RegisterResource(RT_GROUP_ICON, MAKEINTRESOURCEW(140), ico, sizeof ico);
    HICON icon =
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(140), IMAGE_ICON, 0, 0, 0));
    ASSERT_NE(icon, nullptr);
    HWND hwnd = Make(0, 0, 10, 10);
    // The handles tested are: an arbitrary value, a window handle, a pointer to the icon bytes,
    // and an all-ones value with the low two bits cleared.
    const HICON forged[] = {reinterpret_cast<HICON>(0x1234), reinterpret_cast<HICON>(hwnd),
                            reinterpret_cast<HICON>(const_cast<unsigned char*>(ico)),
                            reinterpret_cast<HICON>(~uintptr_t{0} & ~uintptr_t{3})};
    for (HICON h : forged) {
        SCOPED_TRACE(testing::Message() << h);
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(DestroyIcon(h));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
        // The cursor is read first, so a refused SetCursor can be shown to leave it unchanged.
        HCURSOR before = GetCursor();
        SetLastError(0xdeadbeef);
        EXPECT_EQ(SetCursor(reinterpret_cast<HCURSOR>(h)), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
        EXPECT_EQ(GetCursor(), before);
        // The window keeps whatever it is given, as Windows does, and shows none of it.
        SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(h));
        EXPECT_EQ(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(h));
        // Showing and hiding makes the window use whatever handle it holds, and the loop expects
        // that to complete.
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        ShowWindow(hwnd, SW_HIDE);
    }
    // A destroyed icon is a stale handle: a second destruction and a later use both fail.
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    EXPECT_TRUE(DestroyIcon(icon));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
    HICON again =
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(140), IMAGE_ICON, 0, 0, 0));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, icon) << "a new icon never takes the value of a destroyed one";
    // The big icon is cleared, so showing the window now meets only the destroyed handle in the
    // small slot.
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, 0);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_TRUE(DestroyIcon(again));
    // Shared icons and system cursors are not the caller's to destroy.
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(arrow)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
    SetCursor(arrow);
    EXPECT_EQ(GetCursor(), arrow);
    DestroyWindow(hwnd);
}

// In a fresh process (the death-test child re-runs this program) an X11 display that cannot be
// opened leaves the program running on the headless display instead of without any.
TEST(BackendChoice, AnX11DisplayThatCannotOpenFallsBackToHeadless) {
    // The threadsafe style starts the child as a fresh run of this program, so the backend choice
    // begins from scratch there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child sends DISPLAY to a display that it then fails to open. It exits with 0 only if a
    // window exists, the screen has a width and the headless backend was chosen. Its stderr must
    // contain the message about the X display.
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":4242", 1);
            uiplatform::host::SelectBackend(uiplatform::host::Backend::X11);
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = L"FallbackTest";
            RegisterClassExW(&wc);
            HWND hwnd = CreateWindowExW(0, L"FallbackTest", L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                        nullptr, nullptr, nullptr);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            const bool ok = hwnd != nullptr && GetSystemMetrics(SM_CXSCREEN) > 0 &&
                            strcmp(uiplatform::host::BackendName(), "headless") == 0;
            DestroyWindow(hwnd);
            exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "cannot open the X display");
}
