// Kernel objects used from several threads at once.
#include "kernel_test_support.h"

#include <atomic>
#include <thread>
#include <vector>

using kerneltest::KernelTest;

namespace {

// Tests kernel objects shared between std::threads. In the first test, a named mutex opened by
// name in each worker serializes a plain counter. In the second, processes are created, waited on
// and killed from separate threads. In the third, thread handles are closed while their threads
// may still be running. Workers record problems in shared atomic counters, and the main thread
// checks those only after joining every worker.
class Concurrency : public KernelTest {};

TEST_F(Concurrency, NamedMutexOpenedFromSeveralThreadsExcludesThemAll) {
    constexpr int kThreads = 4, kRounds = 50;
    int counter = 0; // guarded only by the named mutex
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&] {
            // Every worker opens the mutex under the same name, so all of them share one object,
            // and none asks to own it on creation.
            HANDLE m = CreateMutexW(nullptr, FALSE, L"Local\\concurrency-test");
            if (!m) {
                ++failures;
                return;
            }
            for (int i = 0; i < kRounds; ++i) {
                DWORD r = WaitForSingleObject(m, INFINITE);
                if (r != WAIT_OBJECT_0) ++failures;
                ++counter;
                if (!ReleaseMutex(m)) ++failures;
            }
            CloseHandle(m);
        });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(failures, 0);
    // With 4 threads of 50 rounds the count must be exactly 200; a lost increment would mean two
    // threads held the mutex at the same time.
    EXPECT_EQ(counter, kThreads * kRounds);
}

TEST_F(Concurrency, ProcessesStartedWaitedAndEndedFromSeveralThreads) {
    constexpr int kThreads = 3;
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop keeps changing it; everything else is taken by reference,
        // which holds because every worker is joined before the test returns.
        workers.emplace_back([&, t] {
            STARTUPINFOW si{};
            si.cb = sizeof si;
            PROCESS_INFORMATION pi{};
            // Thread 0 runs "sleep 30", which has to be killed; the other threads run a program
            // expected to exit with 0.
            std::wstring cmd = t == 0 ? L"Z:\\bin\\sleep 30" : L"Z:\\bin\\true";
            if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                nullptr, &si, &pi)) {
                ++failures;
                return;
            }
            // Another thread ends the long one while this one waits for it.
            std::thread killer;
            if (t == 0)
                killer = std::thread([&] {
                    Sleep(20);
                    TerminateProcess(pi.hProcess, 9);
                });
            // The 10-second limit is shorter than sleep 30, so thread 0 passes only if the killer
            // thread ends its process.
            if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) ++failures;
            if (killer.joinable()) killer.join();
            // Preset so that a call which writes nothing fails the comparison below.
            DWORD code = 1234;
            GetExitCodeProcess(pi.hProcess, &code);
            // A terminated process reports the code given to TerminateProcess, 9; a normal exit
            // reports 0.
            if (code != (t == 0 ? 9u : 0u)) ++failures;
            // Zero timeout: the main thread of a process that has ended must already be signaled.
            if (WaitForSingleObject(pi.hThread, 0) != WAIT_OBJECT_0) ++failures;
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(failures, 0);
}

TEST_F(Concurrency, ThreadHandlesClosedWhileTheThreadsFinish) {
    std::vector<HANDLE> handles;
    std::atomic<int> ran{0};
    for (int i = 0; i < 8; ++i) {
        HANDLE h = CreateThread(
            nullptr, 0,
            [](LPVOID p) -> DWORD {
                ++*static_cast<std::atomic<int>*>(p);
                // The exit code 3 is not checked; only the increment of ran matters.
                return 3;
            },
            &ran, 0, nullptr);
        ASSERT_NE(h, nullptr);
        handles.push_back(h);
    }
    // Half are closed at once, as the installer does; the rest are waited for.
    for (size_t i = 0; i < handles.size(); i += 2)
        EXPECT_TRUE(CloseHandle(handles[i]));
    for (size_t i = 1; i < handles.size(); i += 2) {
        EXPECT_EQ(WaitForSingleObject(handles[i], 10000), static_cast<DWORD>(WAIT_OBJECT_0));
        CloseHandle(handles[i]);
    }
    // Threads whose handles were closed cannot be waited on, so this polls up to 1000 times 5 ms,
    // about 5 seconds, until all 8 have run.
    for (int i = 0; i < 1000 && ran < 8; ++i)
        Sleep(5);
    EXPECT_EQ(ran, 8);
}

} // namespace
