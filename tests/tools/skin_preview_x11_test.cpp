// The skin preview tool's live mode opens the window on the X display and closes it again.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

TEST(SkinPreviewLive, OpensTheDialogOnTheDisplayAndEndsAfterTheGivenTime) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs an X server";
    const std::string command = std::string("'") + SKIN_PREVIEW + "' '" + UI_SKIN_DIR +
                                "' MsgWnd.xml --lang Lang/English --live --exit-after 300 >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Pointer interaction belongs to the headless display.
    const std::string refused = std::string("'") + SKIN_PREVIEW + "' '" + UI_SKIN_DIR +
                                "' --live --hover btn_Install >/dev/null 2>&1";
    const int refusedStatus = std::system(refused.c_str());
    ASSERT_TRUE(WIFEXITED(refusedStatus));
    EXPECT_EQ(WEXITSTATUS(refusedStatus), 2);
}
