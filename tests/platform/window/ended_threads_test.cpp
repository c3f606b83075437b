// Thread ids that are forged or belong to threads that have ended, and what such threads leave.
#include "window_test_util.h"

#include <atomic>
#include <cwchar>
#include <iterator>
#include <thread>

using namespace wintest;

namespace {

// The id of a thread that had a message queue and has ended.
DWORD EndedThreadWithQueue() {
    DWORD id = 0;
    std::thread t([&] {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        id = GetCurrentThreadId();
    });
    t.join();
    return id;
}

TEST_F(WindowTest, PostThreadMessageToNoSuchThreadFails) {
    // A live thread that never asked for a queue has none to post to, as on Windows.
    std::atomic<DWORD> noQueue{0};
    std::atomic<bool> release{false};
    std::thread idle([&] {
        noQueue = GetCurrentThreadId();
        while (!release)
            Sleep(1);
    });
    while (!noQueue)
        Sleep(1);

    struct Case {
        const char* what;
        DWORD id;
    } cases[] = {
        {"zero", 0},
        {"forged", 0x7ffffff0u},
        {"all ones", 0xffffffffu},
        {"ended", EndedThreadWithQueue()},
        {"without a queue", noQueue},
    };
    for (const auto& c : cases) {
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(PostThreadMessageW(c.id, WM_APP, 1, 2)) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID)) << c.what;
    }
    release = true;
    idle.join();

    // The own thread always has a queue.
    SetLastError(0xdeadbeef);
    EXPECT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, 1, 2));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_EQ(msg.lParam, 2);
}

TEST_F(WindowTest, ClipboardLeftOpenByAnEndedThreadIsClosed) {
    HANDLE staleBlock = nullptr;
    std::thread opener([&] {
        ASSERT_TRUE(OpenClipboard(nullptr));
        ASSERT_TRUE(EmptyClipboard());
        const wchar_t text[] = L"left behind";
        staleBlock = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
        ASSERT_NE(staleBlock, nullptr);
        wmemcpy(static_cast<wchar_t*>(GlobalLock(staleBlock)), text, std::size(text));
        GlobalUnlock(staleBlock);
        ASSERT_EQ(SetClipboardData(CF_UNICODETEXT, staleBlock), staleBlock);
        // Ends without CloseClipboard.
    });
    opener.join();

    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // What the thread put there stays readable, as on Windows.
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(h)), L"left behind");
    GlobalUnlock(h);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(CloseClipboard());

    // Another thread can open it as well.
    std::thread other([] {
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(CloseClipboard());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
        EXPECT_TRUE(OpenClipboard(nullptr));
        EXPECT_TRUE(CloseClipboard());
    });
    other.join();
}

TEST_F(WindowTest, WindowsOfAnEndedThreadGoWithIt) {
    // A class of its own: the recording class logs into one list without a lock.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"EndingThreadWindow";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND mine = Make(300, 300, 50, 50, WS_POPUP | WS_VISIBLE);
    HWND top = nullptr, child = nullptr, inMine = nullptr;
    std::atomic<bool> ended{false};
    std::thread t([&] {
        top = CreateWindowExW(0, L"EndingThreadWindow", L"", WS_POPUP, 10, 10, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
        ShowWindow(top, SW_SHOWNOACTIVATE);
        child = CreateWindowExW(0, L"EndingThreadWindow", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top,
                                nullptr, nullptr, nullptr);
        // A child of another thread's window belongs to the thread that made it.
        inMine = CreateWindowExW(0, L"EndingThreadWindow", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, mine,
                                 nullptr, nullptr, nullptr);
        SetTimer(top, 1, 10, nullptr);
        SetCapture(top);
        ended = true; // and ends without DestroyWindow
    });
    // This thread answers what the other one sends it (its child's WM_PARENTNOTIFY) meanwhile.
    while (!ended)
        uiplatform::host::RunFor(5);
    t.join();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(inMine, nullptr);

    for (HWND h : {top, child, inMine}) {
        EXPECT_FALSE(IsWindow(h));
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(PostMessageW(h, WM_APP, 0, 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    }
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetWindow(mine, GW_CHILD), nullptr);
    EXPECT_NE(WindowFromPoint(POINT{20, 20}), top);
    EXPECT_EQ(WindowFromPoint(POINT{301, 301}), mine);
    // No window keeps the class.
    EXPECT_TRUE(UnregisterClassW(L"EndingThreadWindow", nullptr));
    uiplatform::host::RunUntilIdle();
    EXPECT_TRUE(IsWindow(mine));
    DestroyWindow(mine);
}

} // namespace
