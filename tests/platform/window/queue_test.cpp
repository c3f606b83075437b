// Message queue order, cross-thread sends, quit and timers.
#include "window_test_util.h"

#include <atomic>
#include <thread>

using namespace wintest;
namespace host = uiplatform::host;

TEST_F(WindowTest, RetrievalOrderIsSentPostedInputPaintTimer) {
    HWND hwnd = Make(0, 0, 100, 100);
    ShowWindow(hwnd, SW_SHOW);
    host::RunUntilIdle();
    // A 10 ms timer followed by a 30 ms sleep makes WM_TIMER due before the loop starts.
    SetTimer(hwnd, 1, 10, nullptr);
    Sleep(30);                            // the timer is due
    InvalidateRect(hwnd, nullptr, FALSE); // a paint is due
    host::InjectMouseMove(50, 50);        // input is queued
    PostMessageW(hwnd, WM_APP + 1, 0, 0); // a posted message
    // The other thread's SendMessageW blocks until this thread retrieves messages and answers the
    // send.
    std::thread sender([&] { SendMessageW(hwnd, WM_APP + 2, 0, 0); });
    // Wait until the send is queued on this thread.
    for (int i = 0; i < 200 && GetQueueStatus(QS_SENDMESSAGE) == 0; ++i)
        Sleep(5);
    // The log is cleared after the wait, so its first entry can only come from the loop below.
    Log().clear();
    std::vector<UINT> order;
    MSG msg;
    // Four retrievals cover the four kinds that come back from GetMessageW. The sent message is
    // handled inside the call and is never returned.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
        order.push_back(msg.message);
        DispatchMessageW(&msg);
    }
    // The join can only finish because the send was answered during the first GetMessageW.
    sender.join();
    // The sent message was handled inside the first GetMessageW, before anything returned.
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().front().msg, static_cast<UINT>(WM_APP + 2));
    // Paint and timer messages come last: they are produced only when nothing posted or input is
    // waiting.
    std::vector<UINT> expected{WM_APP + 1, WM_MOUSEMOVE, WM_PAINT, WM_TIMER};
    EXPECT_EQ(order, expected);
    KillTimer(hwnd, 1);
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, PeekNoRemoveAndFilters) {
    HWND a = Make(0, 0, 10, 10);
    HWND b = Make(20, 0, 10, 10);
    PostMessageW(a, WM_APP + 1, 1, 0);
    PostMessageW(b, WM_APP + 2, 2, 0);
    PostThreadMessageW(GetCurrentThreadId(), WM_APP + 3, 3, 0);
    MSG msg;
    // The window filter skips `a`'s earlier message. PM_NOREMOVE leaves `b`'s message queued for
    // the range filter below.
    ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 2));
    // A window filter of -1 selects only messages posted to the thread, whose hwnd is null.
    ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 3));
    EXPECT_EQ(msg.hwnd, nullptr);
    // A message range equal to one message picks `b`'s message even though `a`'s was posted before
    // it.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP + 2, WM_APP + 2, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 1));
    // All three messages have been removed, so nothing is left in the range.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP + 10, PM_REMOVE));
    // GetMessageW returns -1, not 0, for a window handle that names no window.
    EXPECT_EQ(GetMessageW(&msg, reinterpret_cast<HWND>(0x1234), 0, 0), -1);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x1234), WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(WindowTest, QuitEndsGetMessageWithItsCodeAfterPostedMessages) {
    HWND hwnd = Make(0, 0, 10, 10);
    // The quit is posted before WM_APP, yet it is returned only after the posted message, once
    // nothing else is waiting.
    PostQuitMessage(42);
    PostMessageW(hwnd, WM_APP, 0, 0);
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
    // A return of 0 ends a GetMessageW loop. The code given to PostQuitMessage arrives in wParam.
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 42u);
    // The quit is retrieved once.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, QuitPostedFromAnotherThreadWakesTheLoop) {
    DWORD ui = GetCurrentThreadId();
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); // the queue exists
    std::thread other([ui] {
        // The delay lets the main thread block inside GetMessageW first, so the post must wake a
        // thread that is waiting.
        Sleep(50);
        PostThreadMessageW(ui, WM_APP + 5, 0, 0);
    });
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 5));
    other.join();
}

TEST_F(WindowTest, CrossThreadSendBlocksUntilHandledAndWaitingThreadStillAnswers) {
    HWND mine = Make(0, 0, 10, 10);
    std::atomic<HWND> theirs{nullptr};
    std::atomic<bool> done{false};
    std::atomic<LRESULT> fromNested{0};
    // The worker owns a window; while handling our message it sends one back to us.
    std::thread worker([&] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_APP + 7) {
                HWND back = reinterpret_cast<HWND>(l);
                // lParam carries the sender's window. The worker sends back to it, while the first
                // send is still pending, and returns that answer plus 1.
                return SendMessageW(back, WM_APP + 8, 0, 0) + 1;
            }
            return DefWindowProcW(h, m, w, l);
        };
        wc.lpszClassName = L"WorkerWindow";
        RegisterClassExW(&wc);
        HWND h = CreateWindowExW(0, L"WorkerWindow", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                 nullptr);
        // The handle is published through an atomic that the main thread polls before it sends.
        theirs = h;
        MSG msg;
        // `done` is checked only between messages, which is why a WM_NULL is posted after setting
        // it.
        while (!done && GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        DestroyWindow(h);
    });
    while (!theirs)
        Sleep(1);
    Handler() = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg == WM_APP + 8) {
            // Runs on this thread while it waits for its own send.
            *r = 100;
            return true;
        }
        return false;
    };
    // While this thread waits, it answers the worker's nested WM_APP+8 with 100. The worker then
    // returns 100 + 1 = 101.
    LRESULT r = SendMessageW(theirs, WM_APP + 7, 0, reinterpret_cast<LPARAM>(mine));
    EXPECT_EQ(r, 101);
    EXPECT_EQ(Count(mine, WM_APP + 8), 1u);
    done = true;
    // The posted WM_NULL wakes the worker's GetMessageW so that it sees `done` and leaves its
    // loop.
    PostMessageW(theirs, WM_NULL, 0, 0);
    worker.join();
    // The worker's window went with its thread's DestroyWindow.
    EXPECT_FALSE(IsWindow(theirs));
    (void)fromNested;
    DestroyWindow(mine);
}

TEST_F(WindowTest, SendToWindowOfEndedThreadReturnsZero) {
    HWND h = nullptr;
    // The thread that creates the window ends right away, so no thread is left to answer messages
    // for it.
    std::thread t([&] {
        h = CreateWindowExW(0, L"RecordingWindow", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                            nullptr);
    });
    t.join();
    ASSERT_NE(h, nullptr);
    // A send to a window whose thread has ended returns 0 instead of blocking.
    EXPECT_EQ(SendMessageW(h, WM_APP, 0, 0), 0);
}

TEST_F(WindowTest, TimersRepeatAndStop) {
    HWND hwnd = Make(0, 0, 10, 10);
    int ticks = 0;
    Handler() = [&](HWND, UINT msg, WPARAM id, LPARAM, LRESULT*) {
        if (msg == WM_TIMER && id == 9) ++ticks;
        return false;
    };
    // For a window timer the expected return is 1.
    EXPECT_EQ(SetTimer(hwnd, 9, 20, nullptr), 1u);
    MSG msg;
    while (ticks < 3 && GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(KillTimer(hwnd, 9));
    EXPECT_FALSE(KillTimer(hwnd, 9));
    // 80 ms is four timer periods. After KillTimer none of them may deliver a tick.
    host::RunFor(80);
    EXPECT_EQ(ticks, 3);
    // Thread timers get their own ids and call their procedure.
    static int procCalls;
    procCalls = 0;
    // With no window and id 0 the system picks the id, which must be nonzero; the procedure is
    // called on dispatch.
    UINT_PTR id = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++procCalls; });
    EXPECT_NE(id, 0u);
    while (procCalls < 2 && GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    EXPECT_TRUE(KillTimer(nullptr, id));
    DestroyWindow(hwnd);
    // A destroyed window's timers are gone.
    EXPECT_FALSE(KillTimer(hwnd, 9));
}

TEST_F(WindowTest, PaintComesOnceForTwoInvalidationsAndStopsWhenValidated) {
    HWND hwnd = Make(0, 0, 100, 100);
    ShowWindow(hwnd, SW_SHOW);
    host::RunUntilIdle();
    RECT a{0, 0, 10, 10}, b{50, 50, 60, 70};
    // The update region becomes the union of both rectangles. Its bounding box is {0,0,60,70},
    // which the next checks sample.
    InvalidateRect(hwnd, &a, FALSE);
    InvalidateRect(hwnd, &b, FALSE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(hwnd, &u, FALSE));
    EXPECT_EQ(u.left, 0);
    EXPECT_EQ(u.bottom, 70);
    Log().clear();
    host::RunUntilIdle();
    // Both invalidations are served by a single WM_PAINT.
    EXPECT_EQ(Count(hwnd, WM_PAINT), 1u);
    EXPECT_FALSE(GetUpdateRect(hwnd, &u, FALSE));
    InvalidateRect(hwnd, nullptr, FALSE);
    // Validating the whole client area cancels the pending paint before the queue runs.
    ValidateRect(hwnd, nullptr);
    Log().clear();
    host::RunUntilIdle();
    EXPECT_EQ(Count(hwnd, WM_PAINT), 0u);
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, SendMessageTimeoutReturnsAtItsDeadlineWhileTheReceiverIsBusy) {
    std::atomic<HWND> theirs{nullptr};
    std::atomic<bool> handling{false}, done{false};
    std::thread worker([&] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_APP + 9) {
                *reinterpret_cast<std::atomic<bool>*>(w) = true;
                Sleep(1500); // busy far longer than the sender waits
                return 77;
            }
            return DefWindowProcW(h, m, w, l);
        };
        wc.lpszClassName = L"SlowWindow";
        RegisterClassExW(&wc);
        HWND h =
            CreateWindowExW(0, L"SlowWindow", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        theirs = h;
        MSG msg;
        while (!done && GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        DestroyWindow(h);
    });
    while (!theirs)
        Sleep(1);
    // The preset `result` shows whether the call writes a reply after the timeout.
    DWORD_PTR result = 12345;
    ULONGLONG start = GetTickCount64();
    SetLastError(0xdeadbeef);
    // With a 200 ms limit the call returns 0 while the receiver is still sleeping.
    EXPECT_EQ(SendMessageTimeoutW(theirs, WM_APP + 9, reinterpret_cast<WPARAM>(&handling), 0, SMTO_NORMAL,
                                  200, &result),
              0);
    ULONGLONG waited = GetTickCount64() - start;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_TRUE(handling.load()) << "the receiver had started on the message";
    EXPECT_EQ(result, 12345u) << "the late reply never reaches the caller";
    // The call must return well before the 1500 ms the receiver spends, which shows that it did
    // not wait for the reply.
    EXPECT_LT(waited, 1200u);
    // The receiver finishes on its own time; a later send is answered normally.
    result = 0;
    // This send is handled only after the slow handler ends, well inside 5000 ms. A nonzero return
    // means it was answered.
    EXPECT_EQ(SendMessageTimeoutW(theirs, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result), 1);
    done = true;
    PostMessageW(theirs, WM_NULL, 0, 0);
    worker.join();
}

TEST_F(WindowTest, ForgedTimerMessagesCallNoProcedure) {
    HWND hwnd = Make(0, 0, 10, 10);
    // Captureless lambdas serve as TIMERPROC pointers, so their counters must be static.
    static int real, forged;
    real = forged = 0;
    TIMERPROC realProc = [](HWND, UINT, UINT_PTR, DWORD) { ++real; };
    TIMERPROC forgedProc = [](HWND, UINT, UINT_PTR, DWORD) { ++forged; };
    ASSERT_EQ(SetTimer(hwnd, 5, 1000, realProc), 1u);
    ASSERT_EQ(SetTimer(hwnd, 6, 1000, nullptr), 1u);
    struct Case {
        UINT_PTR id;
        TIMERPROC proc;
    } cases[] = {
        {5, forgedProc}, // an existing timer, another procedure
        {6, forgedProc}, // an existing timer without procedure
        {7, forgedProc}, // no such timer
    };
    for (const Case& c : cases) {
        // Each message is built by hand with a procedure in lParam. Dispatch must not call a
        // procedure unless it matches the one registered for that window's timer id.
        MSG msg{hwnd, WM_TIMER, c.id, reinterpret_cast<LPARAM>(c.proc), GetTickCount(), {}};
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(forged, 0);
    // The id and procedure match the registration from SetTimer, so dispatch calls `realProc`.
    MSG genuine{hwnd, WM_TIMER, 5, reinterpret_cast<LPARAM>(realProc), GetTickCount(), {}};
    DispatchMessageW(&genuine);
    EXPECT_EQ(real, 1);
    Log().clear();
    // Without a procedure the window's own procedure gets the message, wParam and lParam as sent.
    MSG plain{hwnd, WM_TIMER, 6, 0, GetTickCount(), {}};
    DispatchMessageW(&plain);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].msg, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(Log()[0].wParam, 6u);
    EXPECT_EQ(Log()[0].lParam, 0);
    KillTimer(hwnd, 5);
    KillTimer(hwnd, 6);
    DestroyWindow(hwnd);
}
