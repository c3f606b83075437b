// A registered message broadcast by another process reaches this process's windows.
#include "window_test_util.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

using namespace wintest;
namespace host = uiplatform::host;

// A fresh runtime directory is set in the environment before any registration or fork, so the
// child inherits it and both processes meet there and nowhere else.
TEST_F(WindowTest, RegisteredMessageBroadcastByASecondProcessReachesTheFirst) {
    char dirTemplate[] = "/tmp/uiplatform-bcast-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    setenv("XDG_RUNTIME_DIR", dirTemplate, 1);
    // Another registration first, so that this process's number differs from the child's.
    UINT unrelated = RegisterWindowMessageW(L"some other message");
    UINT msg = RegisterWindowMessageW(L"VELMIO test instance"); // names ignore case
    EXPECT_NE(unrelated, msg);
    EXPECT_EQ(RegisterWindowMessageW(L"velmio Test Instance"), msg);
    // Registered message numbers start at 0xC000, above the fixed message range.
    EXPECT_GE(msg, 0xC000u);
    HWND hwnd = Make(0, 0, 10, 10);
    ShowWindow(hwnd, SW_SHOW);

    pid_t child = fork();
    if (child == 0) {
        // The child is given the name in a different case; its broadcast must arrive here as this
        // process's own number msg.
        execl(BROADCAST_SENDER, BROADCAST_SENDER, "velmio Test Instance", nullptr);
        _exit(127);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Polls for at most 100 * 20 ms = 2 seconds, since the broadcast comes in through the event
    // loop rather than during waitpid.
    for (int i = 0; i < 100 && Count(hwnd, msg) == 0; ++i)
        host::RunFor(20);
    ASSERT_EQ(Count(hwnd, msg), 1u);
    for (auto& l : Log()) {
        if (l.msg == msg) {
            EXPECT_EQ(l.wParam, 5u);
            EXPECT_EQ(l.lParam, 6);
        }
    }
    DestroyWindow(hwnd);
    std::filesystem::remove_all(dirTemplate);
}
