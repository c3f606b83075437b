// Thread ids that are forged or belong to threads that have ended, and what such threads leave.
#include "window_test_util.h"

#include <atomic>
#include <cwchar>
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

} // namespace
