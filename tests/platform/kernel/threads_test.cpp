// Threads, mutexes across threads and processes, and the private runtime folder.
#include "kernel_test_support.h"

#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>

using kerneltest::KernelTest;

namespace {

class Threads : public KernelTest {};

// State handed to thread functions through their one pointer parameter. step is atomic because one
// thread polls it while another sets it.
struct Shared {
    std::atomic<int> step{0};
    HANDLE mutex = nullptr;
    DWORD threadId = 0;
    DWORD waitResult = 0;
};

TEST_F(Threads, ThreadHandlesAreWaitable) {
    Shared shared;
    DWORD id = 0;
    // The capture-less lambda converts to the plain function pointer that CreateThread expects.
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* s = static_cast<Shared*>(p);
            s->threadId = GetCurrentThreadId();
            // Spins until the main thread sets step, so the timed wait below must find the thread
            // still running.
            while (s->step.load() == 0)
                Sleep(1);
            return 7;
        },
        &shared, 0, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, GetCurrentThreadId());
    // A 20 ms wait on a thread that is still running times out.
    EXPECT_EQ(WaitForSingleObject(t, 20), static_cast<DWORD>(WAIT_TIMEOUT));
    shared.step = 1;
    // Once step is set the thread returns, and its handle becomes signalled.
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    // The id the thread saw for itself matches the id CreateThread reported.
    EXPECT_EQ(shared.threadId, id);
    EXPECT_EQ(WaitForSingleObject(t, 0), static_cast<DWORD>(WAIT_OBJECT_0)); // stays signalled
    EXPECT_TRUE(CloseHandle(t));

    SetLastError(0xdeadbeef);
    // After CloseHandle the old handle value is invalid, so the wait fails and sets
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0xdeadbeef);
    // A null start routine is rejected and no thread is created.
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Threads, MutexOwnershipRecursionAndAbandonment) {
    // This thread owns the mutex from creation, so the wait below re-enters it and raises the
    // count to two.
    HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(m, nullptr);
    // The owner re-enters; another thread waits until every level is released.
    EXPECT_EQ(WaitForSingleObject(m, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    Shared shared;
    shared.mutex = m;
    auto tryTake = [](LPVOID p) -> DWORD {
        auto* s = static_cast<Shared*>(p);
        s->waitResult = WaitForSingleObject(s->mutex, 0);
        // Releases only what was taken, so the probing thread never ends up owning the mutex and
        // never abandons it.
        if (s->waitResult == WAIT_OBJECT_0 || s->waitResult == WAIT_ABANDONED) ReleaseMutex(s->mutex);
        return 0;
    };
    HANDLE t = CreateThread(nullptr, 0, tryTake, &shared, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    // While this thread owns the mutex, another thread's zero-timeout wait times out.
    EXPECT_EQ(shared.waitResult, static_cast<DWORD>(WAIT_TIMEOUT));
    // Two releases match the initial ownership and the re-entry; a third release then fails with
    // ERROR_NOT_OWNER.
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

    // A thread that ends while holding the mutex abandons it: the next owner learns so, once.
    t = CreateThread(
        nullptr, 0, [](LPVOID p) -> DWORD { return WaitForSingleObject(static_cast<Shared*>(p)->mutex, 0); },
        &shared, 0, nullptr);
    // The thread takes the free mutex and exits still holding it. Its exit code is that wait's
    // result, WAIT_OBJECT_0.
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(t);
    // The next wait does acquire the mutex but reports WAIT_ABANDONED. This thread now owns it and
    // must release it.
    EXPECT_EQ(WaitForSingleObject(m, 1000), static_cast<DWORD>(WAIT_ABANDONED));
    EXPECT_TRUE(ReleaseMutex(m));
    // Abandonment is reported only once, so the next acquire is an ordinary WAIT_OBJECT_0.
    EXPECT_EQ(WaitForSingleObject(m, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(CloseHandle(m));
}

TEST_F(Threads, NamedMutexInOneProcess) {
    SetLastError(0xdeadbeef);
    // The first creation of a name leaves the last error at 0.
    HANDLE a = CreateMutexW(nullptr, FALSE, L"kernel-test-one");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), 0u);
    SetLastError(0xdeadbeef);
    // Creating the same name again opens the existing object and sets ERROR_ALREADY_EXISTS. The
    // initial-ownership request is ignored, so a release through b fails.
    HANDLE b = CreateMutexW(nullptr, TRUE, L"kernel-test-one"); // opens it; does not take it
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(ReleaseMutex(b));
    // Both handles name one object.
    EXPECT_EQ(WaitForSingleObject(a, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(ReleaseMutex(b));
    CloseHandle(a);
    CloseHandle(b);
    // With every handle closed the name is free again.
    SetLastError(0xdeadbeef);
    HANDLE c = CreateMutexW(nullptr, FALSE, L"Local\\kernel-test-one");
    EXPECT_EQ(GetLastError(), 0u);
    CloseHandle(c);
}

TEST_F(Threads, CriticalSectionsAreRecursiveAndExclusive) {
    CRITICAL_SECTION cs;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
    EnterCriticalSection(&cs);
    // The owner may enter again, so the section is now held twice.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    struct Probe {
        CRITICAL_SECTION* cs;
        BOOL entered;
        int counter;
    } probe{&cs, TRUE, 0};
    auto tryEnter = [](LPVOID p) -> DWORD {
        auto* pr = static_cast<Probe*>(p);
        pr->entered = TryEnterCriticalSection(pr->cs);
        if (pr->entered) LeaveCriticalSection(pr->cs);
        return 0;
    };
    HANDLE t = CreateThread(nullptr, 0, tryEnter, &probe, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    // Another thread's try-enter fails while this thread holds the section.
    EXPECT_FALSE(probe.entered);
    // Two leaves match the Enter and the TryEnter; only after both can the probe thread enter.
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    t = CreateThread(nullptr, 0, tryEnter, &probe, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_TRUE(probe.entered);

    // Two threads incrementing under the section lose nothing.
    auto add = [](LPVOID p) -> DWORD {
        auto* pr = static_cast<Probe*>(p);
        // Each thread adds 10000 under the section. The total of 20000 is reached only if no two
        // increments overlap.
        for (int i = 0; i < 10000; ++i) {
            EnterCriticalSection(pr->cs);
            ++pr->counter;
            LeaveCriticalSection(pr->cs);
        }
        return 0;
    };
    HANDLE t1 = CreateThread(nullptr, 0, add, &probe, 0, nullptr);
    HANDLE t2 = CreateThread(nullptr, 0, add, &probe, 0, nullptr);
    WaitForSingleObject(t1, INFINITE);
    WaitForSingleObject(t2, INFINITE);
    CloseHandle(t1);
    CloseHandle(t2);
    EXPECT_EQ(probe.counter, 20000);
    DeleteCriticalSection(&cs);
}

TEST_F(Threads, ComStartUpIsCountedPerThread) {
    // The first start returns S_OK and a repeat returns S_FALSE. Each success has to be matched by
    // an uninitialize.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    // Asking for the multithreaded model while the apartment model is active fails with
    // RPC_E_CHANGED_MODE and does not add to the count.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    // OLE start-up is counted the same way on this already initialised thread: S_OK, then S_FALSE.
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    // The two OLE and two COM uninitialize calls release all four successful starts.
    OleUninitialize();
    OleUninitialize();
    CoUninitialize();
    CoUninitialize();
    // Fully released: the thread may choose another model now.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // OLE needs the apartment model, so it fails now that the thread is multithreaded.
    EXPECT_EQ(OleInitialize(nullptr), RPC_E_CHANGED_MODE);

    // Another thread has its own count.
    HRESULT other = E_FAIL;
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            *static_cast<HRESULT*>(p) = CoInitialize(nullptr);
            // Balances the thread's own CoInitialize; its count is separate from the main
            // thread's.
            CoUninitialize();
            return 0;
        },
        &other, 0, nullptr);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(other, S_OK);
    // Balances the CoInitializeEx above.
    CoUninitialize();
}

} // namespace

namespace {

// Fixture that points TMPDIR at a new folder under root_ and restores the old value in TearDown,
// so the fallback private folder is created where the tests can inspect it.
class RuntimeFolder : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        const char* old = getenv("TMPDIR");
        // An unset variable is recorded as empty, and TearDown then unsets TMPDIR rather than
        // setting it to an empty string.
        oldTmp_ = old ? old : "";
        tmp_ = root_ + "/tmp";
        ASSERT_EQ(mkdir(tmp_.c_str(), 0755), 0);
        setenv("TMPDIR", tmp_.c_str(), 1);
    }
    void TearDown() override {
        if (oldTmp_.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", oldTmp_.c_str(), 1);
        KernelTest::TearDown();
    }
    // Path of the fallback folder: uiplatform-<uid> under the test's TMPDIR.
    std::string privateFolder() const { return tmp_ + "/uiplatform-" + std::to_string(getuid()); }
    // Counts names that do not start with '.', which leaves out "." and "..". A folder that cannot
    // be opened counts as 0.
    static size_t entries(const std::string& folder) {
        size_t n = 0;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d))
                n += e->d_name[0] != '.';
            closedir(d);
        }
        return n;
    }
    std::string tmp_, oldTmp_;
};

TEST_F(RuntimeFolder, WithoutARuntimeDirectoryAPrivateFolderIsMadeForTheUser) {
    // With no XDG_RUNTIME_DIR, creating a named mutex has to make the fallback folder.
    unsetenv("XDG_RUNTIME_DIR");
    HANDLE m = CreateMutexW(nullptr, FALSE, L"private-folder-test");
    ASSERT_NE(m, nullptr);
    struct stat st {};
    // lstat does not follow links, so this checks the folder itself.
    ASSERT_EQ(lstat(privateFolder().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_GT(entries(privateFolder()), 0u) << "the lock files live there";
    CloseHandle(m);
}

TEST_F(RuntimeFolder, FoldersOthersCouldWriteOrOwnAreRefused) {
    // A runtime directory anyone may write to is not used; nor is a fallback folder that is
    // open to others, a link, or not a folder.
    std::string shared = root_ + "/shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    // chmod follows mkdir because mkdir's mode is reduced by the umask; 0777 makes the folder
    // writable by anyone.
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
    std::string elsewhere = root_ + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"open to others",
         [&] {
             // Same two steps as above, so the folder really ends up open to others.
             mkdir(privateFolder().c_str(), 0700);
             chmod(privateFolder().c_str(), 0777);
         }},
        {"a link", [&] { (void)symlink(elsewhere.c_str(), privateFolder().c_str()); }},
        {"a file", [&] { writeText(privateFolder(), ""); }},
        {"owned by another user",
         [&] {
             mkdir(privateFolder().c_str(), 0700);
             // As root the folder can be given to another uid; without root, group write is the
             // closest case the test can build.
             if (getuid() == 0)
                 (void)chown(privateFolder().c_str(), 65534, 65534);
             else
                 chmod(privateFolder().c_str(), 0770); // without root: at least not private
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds one bad fallback, and both a mutex and a registry key must then be
        // refused with ERROR_ACCESS_DENIED.
        c.make();
        SetLastError(0xdeadbeef);
        EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"refused"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\T", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_ACCESS_DENIED);
        // Neither the refused runtime directory nor the link's target received any file.
        EXPECT_EQ(entries(shared), 0u) << "nothing was put into the shared folder";
        EXPECT_EQ(entries(elsewhere), 0u);
        // unlink removes a file or link and rmdir removes a folder. Whichever does not apply fails
        // and changes nothing, which clears the way for the next case.
        unlink(privateFolder().c_str());
        rmdir(privateFolder().c_str());
    }
}

TEST_F(RuntimeFolder, AHeldGuardLockTimesOutInsteadOfBlockingForever) {
    // The first create brings the runtime folder and its guard lock file into being, so they can
    // be found below.
    HANDLE first = CreateMutexW(nullptr, FALSE, L"guarded");
    ASSERT_NE(first, nullptr);
    CloseHandle(first);
    // Another holder of the guard lock that never lets go.
    std::string folder = getenv("XDG_RUNTIME_DIR");
    std::string guard;
    DIR* d = opendir((folder + "/uiplatform").c_str());
    ASSERT_NE(d, nullptr);
    while (dirent* e = readdir(d))
        if (strstr(e->d_name, "mutex-guard")) guard = folder + "/uiplatform/" + e->d_name;
    closedir(d);
    ASSERT_FALSE(guard.empty());
    int fd = open(guard.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // An exclusive flock held on a separate descriptor makes the library's own attempt to take the
    // guard wait.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    ULONGLONG start = GetTickCount64();
    SetLastError(0xdeadbeef);
    // Creation gives up with ERROR_TIMEOUT instead of blocking; 30000 ms is the longest this test
    // accepts.
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"blocked"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    EXPECT_LT(GetTickCount64() - start, 30000u);
    // Closing the descriptor drops the flock, so the next create succeeds.
    close(fd);
    HANDLE later = CreateMutexW(nullptr, FALSE, L"blocked");
    EXPECT_NE(later, nullptr);
    CloseHandle(later);
}

} // namespace
