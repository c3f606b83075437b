// The installer's main window and exit question on the headless display, against the demo service.
#include "tests/app/app_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

namespace apptest {
namespace {

TEST_F(AppTest, StartsOnTheHomePageAndReportsTheStart) {
    Open();
    EXPECT_EQ(Page(), L"page_home");
    EXPECT_EQ(Frame()->LastEvent(), INSTALL_START);
    ASSERT_TRUE(service_->WaitForReports(1, std::chrono::seconds(10)));
    EXPECT_EQ(ReportsWith("INSTALL_START").size(), 1u);
    // The main window has no title, and the texts come from the Chinese tables.
    wchar_t title[16] = L"x";
    EXPECT_EQ(::GetWindowTextW(Hwnd(), title, 16), 0);
    EXPECT_EQ(TextOf(L"btn_Install"), L"立即安装");
    EXPECT_EQ(TextOf(L"edit_Installdir"), L"C:\\Program Files (x86)\\velmio\\Quorvel");
}

TEST_F(AppTest, TheLicenceOptionGatesInstallAndFolderButtons) {
    Open();
    ASSERT_TRUE(Find(L"btn_Install")->IsEnabled());
    ASSERT_TRUE(Find(L"btn_Alter")->IsEnabled());

    ASSERT_TRUE(Click(L"opt_User"));
    EXPECT_FALSE(Find(L"btn_Install")->IsEnabled());
    EXPECT_FALSE(Find(L"btn_Alter")->IsEnabled());
    // A disabled install button starts nothing.
    ASSERT_TRUE(Click(L"btn_Install"));
    EXPECT_EQ(Page(), L"page_home");
    EXPECT_EQ(Frame()->Job(), nullptr);

    ASSERT_TRUE(Click(L"opt_User"));
    EXPECT_TRUE(Find(L"btn_Install")->IsEnabled());
    EXPECT_TRUE(Find(L"btn_Alter")->IsEnabled());
}

TEST_F(AppTest, ThePercentLabelShowsZeroUntilTheFirstProgress) {
    Open();
    Trickle();
    ASSERT_TRUE(Click(L"btn_Install"));
    EXPECT_EQ(Page(), L"page_install");
    EXPECT_EQ(TextOf(L"lb_Percent"), L"0%");
    ASSERT_TRUE(Pump(300));
    EXPECT_EQ(TextOf(L"lb_Percent"), L"0%");
    // The worker's progress arrives as posted messages.
    ::PostMessageW(Hwnd(), WM_INSTALL_PROGRESS, 37, 0);
    ASSERT_TRUE(Pump());
    EXPECT_EQ(TextOf(L"lb_Percent"), L"37%");
    // Out of range for a message: ignored, the label keeps its text.
    ::PostMessageW(Hwnd(), WM_INSTALL_PROGRESS, 1000, 0);
    ASSERT_TRUE(Pump());
    EXPECT_EQ(TextOf(L"lb_Percent"), L"37%");
}

TEST_F(AppTest, TheFolderFieldShowsTheChosenFolderExactly) {
    Open();
    struct Case {
        std::wstring answer; // "" = the user cancelled
        std::wstring shown;
        const wchar_t* why; // what the refusal's message says; nullptr: accepted, no message
    };
    const std::wstring longFolder = L"D:\\" + std::wstring(240, L'a');
    const Case cases[] = {
        {L"D:\\Apps", L"D:\\Apps", nullptr},
        {L"E:\\软件 目录\\Quorvel Tools", L"E:\\软件 目录\\Quorvel Tools", nullptr},
        {L"", L"E:\\软件 目录\\Quorvel Tools", nullptr},
        // Too long for the install folder's field once the product folder is added: refused.
        {longFolder, L"E:\\软件 目录\\Quorvel Tools", L"太长"},
        // A name no Windows folder has (another desktop's chooser may offer one): refused for that.
        {L"Z:\\home\\user\\what?", L"E:\\软件 目录\\Quorvel Tools", L"字符"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer.begin(), c.answer.end()));
        const size_t boxes = host::MessageBoxLog().size();
        host::SetFolderChooserAnswer(c.answer);
        ASSERT_TRUE(Click(L"btn_Alter"));
        EXPECT_EQ(TextOf(L"edit_Installdir"), c.shown);
        const auto log = host::MessageBoxLog();
        ASSERT_EQ(log.size(), boxes + (c.why != nullptr ? 1 : 0));
        if (c.why != nullptr) {
            EXPECT_NE(log.back().text.find(c.why), std::wstring::npos);
        }
    }
    EXPECT_EQ(Page(), L"page_home");
}

TEST_F(AppTest, TheChosenFolderIsWhereTheInstallationGoes) {
    Open();
    host::SetFolderChooserAnswer(L"C:\\Apps");
    ASSERT_TRUE(Click(L"btn_Alter"));
    ASSERT_TRUE(Click(L"btn_Install"));
    ASSERT_TRUE(PumpUntil([&] { return Page() == L"page_finished"; }, 30000)) << logText();
    EXPECT_STREQ(Frame()->InstallFolder(), L"C:\\Apps\\Quorvel\\");
    EXPECT_TRUE(installertest::exists(prefix_ + "/drive_c/Apps/Quorvel/QuorvelStudio.exe"));
    // The worker shows the finished page before it posts its last event.
    EXPECT_TRUE(PumpUntil([&] { return Frame()->LastEvent() == INSTALL; }, 10000)) << logText();
    EXPECT_EQ(TextOf(L"lb_Percent"), L"90%");
    expectedReports_ = 2;
    ASSERT_TRUE(service_->WaitForReports(2, std::chrono::seconds(10)));
    EXPECT_EQ(ReportsWith("INSTALL").size(), 1u);

    // On the finished page the system close ends at once: no question, no report.
    QuestionAnswerer::Arm(Answer::Confirm);
    EXPECT_FALSE(SystemClose());
    EXPECT_EQ(QuestionAnswerer::Asked(), 0);
    EXPECT_TRUE(::IsWindow(Hwnd()));
    EXPECT_TRUE(ReportsWith("INSTALL_USERABORT").empty());
}

TEST_F(AppTest, DecliningTheQuestionChangesNothingOnAnyPage) {
    struct Case {
        const char* page;
        bool closeButton; // the home page's close image, else the system close
        Answer answer;
    };
    const Case cases[] = {
        {"home", true, Answer::Cancel},       {"home", true, Answer::CloseImage},
        {"home", false, Answer::SystemClose}, {"install", false, Answer::Cancel},
        {"fail", false, Answer::CloseImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        Open(std::string(c.page) == "fail" ? DEMO_SETUP_FAIL : DEMO_SETUP);
        if (std::string(c.page) == "install") {
            Trickle();
            ASSERT_TRUE(Click(L"btn_Install"));
        } else if (std::string(c.page) == "fail") {
            ASSERT_TRUE(Click(L"btn_Install"));
            ASSERT_TRUE(PumpUntil([&] { return Page() == L"page_fail"; }, 30000)) << logText();
            expectedReports_ = 2;
        }
        ASSERT_TRUE(service_->WaitForReports(expectedReports_, std::chrono::seconds(10)));
        const std::wstring page = Page(), folder = TextOf(L"edit_Installdir"),
                           percent = TextOf(L"lb_Percent");
        const InstallEvent event = Frame()->LastEvent();
        const size_t reports = service_->Reports().size();

        QuestionAnswerer::Arm(c.answer);
        const bool running = c.closeButton ? Click(L"btn_Close") : SystemClose();
        QuestionAnswerer::Disarm();
        EXPECT_TRUE(running) << "the program must not end";
        EXPECT_EQ(QuestionAnswerer::Asked(), 1);
        ASSERT_TRUE(::IsWindow(Hwnd()));
        EXPECT_TRUE(::IsWindowEnabled(Hwnd()));
        EXPECT_EQ(Page(), page);
        EXPECT_EQ(TextOf(L"edit_Installdir"), folder);
        EXPECT_EQ(TextOf(L"lb_Percent"), percent);
        EXPECT_EQ(Frame()->LastEvent(), event);
        EXPECT_EQ(CMsgWnd::LiveCount(), 0);
        ASSERT_TRUE(Pump(100));
        EXPECT_EQ(service_->Reports().size(), reports);
        TearDown();
        SetUp();
    }
}

TEST_F(AppTest, ConfirmingWhileInstallingSendsExactlyOneUserAbortReport) {
    Open();
    ASSERT_TRUE(service_->SetFault(demo::Fault::Stall, true));
    ASSERT_TRUE(Click(L"btn_Install"));
    ASSERT_TRUE(PumpUntil([&] { return TextOf(L"lb_Percent") != L"0%"; })) << "no progress";
    ASSERT_TRUE(service_->WaitForReports(1, std::chrono::seconds(10)));

    QuestionAnswerer::Arm(Answer::Confirm);
    EXPECT_FALSE(SystemClose()) << "the message loop must end";
    EXPECT_EQ(QuestionAnswerer::Asked(), 1);
    EXPECT_EQ(Frame()->LastEvent(), INSTALL_USERABORT);
    // Sent from the UI thread before the loop ended: already at the service.
    EXPECT_EQ(ReportsWith("INSTALL_USERABORT").size(), 1u);
    const std::string report = ReportsWith("INSTALL_USERABORT").front();
    EXPECT_NE(report.find("\"ip\":"), std::string::npos);
    // The worker was stopped: nothing else follows, no other page, no failure report.
    ASSERT_NE(Frame()->Job(), nullptr);
    EXPECT_TRUE(Frame()->Job()->Wait(std::chrono::seconds(5)));
    EXPECT_TRUE(Frame()->Job()->Outcome().abandoned);
    Pump(200);
    EXPECT_EQ(Page(), L"page_install");
    EXPECT_EQ(service_->Reports().size(), 2u);
    expectedReports_ = 2;

    // The system close leaves the window to the tear-down, which ends it with the object.
    const HWND hwnd = Hwnd();
    ASSERT_TRUE(::IsWindow(hwnd));
    app_->ExitInstance();
    app_.reset();
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_FALSE(Pump()) << "ending the window posts the quit message";
}

TEST_F(AppTest, TheHomeCloseButtonConfirmedDestroysTheWindowAndEndsTheLoop) {
    Open();
    ASSERT_TRUE(service_->WaitForReports(1, std::chrono::seconds(10)));
    HWND hwnd = Hwnd();
    QuestionAnswerer::Arm(Answer::Confirm);
    EXPECT_FALSE(Click(L"btn_Close"));
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(ReportsWith("INSTALL_USERABORT").size(), 1u);
    expectedReports_ = 2;
}

TEST_F(AppTest, RetryFromTheFailurePageInstallsAgain) {
    Open();
    ASSERT_TRUE(service_->SetFault(demo::Fault::Package404, true));
    ASSERT_TRUE(Click(L"btn_Install"));
    ASSERT_TRUE(PumpUntil([&] { return Page() == L"page_fail"; })) << logText();
    EXPECT_EQ(Frame()->LastEvent(), INSTALL_DOWNLOADFAIL);
    ASSERT_TRUE(service_->SetFault(demo::Fault::Package404, false));
    ASSERT_TRUE(Click(L"btn_Reinstall"));
    EXPECT_EQ(Page(), L"page_install");
    ASSERT_TRUE(PumpUntil([&] { return Page() == L"page_finished"; }, 30000)) << logText();
    // The worker shows the finished page before it posts its last event.
    EXPECT_TRUE(PumpUntil([&] { return Frame()->LastEvent() == INSTALL; }, 10000)) << logText();
    expectedReports_ = 3;
    ASSERT_TRUE(service_->WaitForReports(3, std::chrono::seconds(10)));
    EXPECT_EQ(ReportsWith("INSTALL_DOWNLOADFAIL").size(), 1u);
    EXPECT_EQ(ReportsWith("INSTALL").size(), 1u);
}

TEST_F(AppTest, WorkerMessagesAreAppliedInTheirOrder) {
    Open();
    // Progress, then the event, then the page: what the worker says after a failed download.
    ::PostMessageW(Hwnd(), WM_INSTALL_PROGRESS, 12, 0);
    ::PostMessageW(Hwnd(), WM_INSTALL_EVENT, INSTALL_DOWNLOADFAIL, 0);
    ::PostMessageW(Hwnd(), WM_INSTALL_PAGE, static_cast<WPARAM>(InstallPage::Fail), 0);
    // Hostile values change nothing.
    ::PostMessageW(Hwnd(), WM_INSTALL_EVENT, 77, 0);
    ::PostMessageW(Hwnd(), WM_INSTALL_PAGE, 9, 0);
    ASSERT_TRUE(Pump());
    EXPECT_EQ(TextOf(L"lb_Percent"), L"12%");
    EXPECT_EQ(Frame()->LastEvent(), INSTALL_DOWNLOADFAIL);
    // The home page is not the install page: the worker hides "page_install" only.
    EXPECT_TRUE(Visible(L"page_fail"));
}

TEST_F(AppTest, TheQuestionAnswersAndDeletesItself) {
    Open();
    struct Case {
        Answer answer;
        UINT result;
    };
    for (const Case& c : {Case{Answer::Confirm, 1u}, Case{Answer::Cancel, 0u}, Case{Answer::CloseImage, 0u},
                          Case{Answer::SystemClose, 0u}}) {
        QuestionAnswerer::Arm(c.answer);
        EXPECT_EQ(CMsgWnd::ConfirmExit(Hwnd(), L"", L""), c.result);
        QuestionAnswerer::Disarm();
        EXPECT_EQ(QuestionAnswerer::Asked(), 1);
        EXPECT_EQ(CMsgWnd::LiveCount(), 0);
        EXPECT_TRUE(::IsWindowEnabled(Hwnd())) << "the owner is usable again";
    }
}

TEST_F(AppTest, TheOwnerCannotBeUsedWhileTheQuestionIsOpen) {
    Open();
    static bool ownerEnabled = true;
    static int questions = 0;
    ownerEnabled = true;
    questions = 0;
    // Looks at the owner from inside the modal loop, then answers.
    UINT_PTR timer = ::SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND question = ::FindWindowW(L"MsgWnd", nullptr);
        if (question == nullptr || questions > 0) return;
        questions++;
        ownerEnabled = ::IsWindowEnabled(::GetWindow(question, GW_OWNER)) != FALSE;
        ::PostMessageW(question, WM_CLOSE, 1, 0);
    });
    EXPECT_EQ(Frame()->ConfirmExit(L"", L""), 1u);
    ::KillTimer(nullptr, timer);
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(::IsWindowEnabled(Hwnd()));
}

TEST_F(AppTest, ASecondInstanceExitsZeroAndTheFirstWindowComesBack) {
    Open();
    ::ShowWindow(Hwnd(), SW_MINIMIZE);
    ASSERT_TRUE(Pump());
    ASSERT_TRUE(::IsIconic(Hwnd()));

    pid_t child = fork();
    if (child == 0) {
        setenv("UIPLATFORM_BACKEND", "headless", 1);
        execl(QUORVEL_SETUP, QUORVEL_SETUP, nullptr);
        _exit(127);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // The first instance keeps running its loop while the second one asks it to show itself.
    ASSERT_TRUE(PumpUntil([&] { return waitpid(child, &status, WNOHANG) == child; }, 20000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(PumpUntil([&] { return !::IsIconic(Hwnd()); }, 5000));
    EXPECT_EQ(::GetForegroundWindow(), Hwnd());
}

// A main window whose layout cannot be built.
class BrokenFrame : public CMainFrame {
public:
    using CMainFrame::CMainFrame;
    CUIString GetSkinFile() override { return L"NoSuchLayout.xml"; }
};

TEST_F(AppTest, AnUnbuildableLayoutShowsTheMessageAndExitsWithOne) {
    // The child starts afresh instead of forking a process with running threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Open();
    const MainFrameSettings settings = Frame()->Settings();
    EXPECT_EXIT(
        {
            auto* broken = new BrokenFrame(settings);
            broken->Create(nullptr, L"", 0x10CF0000, 0, 0, 0, 0, 0);
            // Not reached: creation ends the process.
            for (const auto& box : host::MessageBoxLog())
                fprintf(stderr, "box %ls\n", box.text.c_str());
            _exit(3);
        },
        ::testing::ExitedWithCode(1), "");
}

} // namespace
} // namespace apptest
