// The main window's flows as an impatient user or a hostile environment drives them: repeated
// clicks and close requests, attempts that overlap, folder texts that never came from the chooser.
#include "installer/SkinControls.h"
#include "tests/app/app_test_support.h"

#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace apptest {
namespace {

TEST_F(AppTest, CloseRequestsWhileTheQuestionIsOpenAskNoSecondQuestion) {
    struct Case {
        bool closeButton; // the first request: the home page's close image, else the system close
        Answer answer;
    };
    for (const Case& c : {Case{false, Answer::Cancel}, Case{false, Answer::Confirm},
                          Case{true, Answer::Cancel}, Case{true, Answer::Confirm}}) {
        SCOPED_TRACE(testing::Message() << c.closeButton << " " << static_cast<int>(c.answer));
        Open();
        ASSERT_TRUE(service_->WaitForReports(1, std::chrono::seconds(10)));
        static int most = 0;
        most = 0;
        const UINT_PTR watch = ::SetTimer(
            nullptr, 0, 5, [](HWND, UINT, UINT_PTR, DWORD) { most = std::max(most, CMsgWnd::LiveCount()); });
        QuestionAnswerer::Arm(c.answer);
        // A second close request waits in the queue; the question's modal loop dispatches it.
        bool running = true;
        if (c.closeButton) {
            ::PostMessageW(Hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
            running = Click(L"btn_Close");
        } else {
            ::PostMessageW(Hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
            ::PostMessageW(Hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        running = running && Pump(300);
        QuestionAnswerer::Disarm();
        ::KillTimer(nullptr, watch);
        EXPECT_EQ(most, 1) << "question windows open at once";
        EXPECT_EQ(QuestionAnswerer::Asked(), 1);
        EXPECT_EQ(CMsgWnd::LiveCount(), 0);
        if (c.answer == Answer::Confirm) {
            EXPECT_FALSE(running);
            expectedReports_ = 2;
            ASSERT_TRUE(service_->WaitForReports(2, std::chrono::seconds(10)));
            EXPECT_EQ(ReportsWith("INSTALL_USERABORT").size(), 1u);
        } else {
            EXPECT_TRUE(running);
            EXPECT_TRUE(::IsWindowEnabled(Hwnd()));
            EXPECT_EQ(Page(), L"page_home");
        }
        TearDown();
        SetUp();
    }
}

TEST_F(AppTest, ACloseAfterTheInstallationFinishedUnderTheQuestionTakesTheQuestionAlong) {
    Open();
    static HWND frame = nullptr;
    static bool posted = false;
    frame = Hwnd();
    posted = false;
    // While the question is open the worker's last messages arrive, then another close request:
    // the finished installation ends the program at once.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
        if (posted || ::FindWindowW(L"MsgWnd", nullptr) == nullptr) return;
        posted = true;
        ::PostMessageW(frame, WM_INSTALL_PAGE, static_cast<WPARAM>(InstallPage::Finished), 0);
        ::PostMessageW(frame, WM_INSTALL_EVENT, INSTALL, 0);
        ::PostMessageW(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    ::PostMessageW(Hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    const bool running = Pump(1000);
    ::KillTimer(nullptr, timer);
    EXPECT_TRUE(posted);
    EXPECT_FALSE(running) << "the message loop must end";
    EXPECT_EQ(CMsgWnd::LiveCount(), 0) << "the question outlived the loop";
    EXPECT_EQ(::FindWindowW(L"MsgWnd", nullptr), nullptr);
    EXPECT_TRUE(ReportsWith("INSTALL_USERABORT").empty());
}

TEST_F(AppTest, AnAttemptStartedOverARunningOneStillInstalls) {
    Open();
    // The first worker is mid-transfer when the second attempt starts over it.
    service_->SetSlowDelay(std::chrono::milliseconds(0));
    service_->SetSlowRate(64 * 1024);
    ASSERT_TRUE(service_->SetFault(demo::Fault::Slow, true));
    ASSERT_TRUE(Click(L"btn_Install"));
    ASSERT_TRUE(Pump(300));
    const auto first = Frame()->Job();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(service_->SetFault(demo::Fault::Slow, false));
    Frame()->StartInstall(true);
    // The earlier worker has ended before the new one starts on the same package file.
    EXPECT_TRUE(first->Wait(std::chrono::milliseconds(0)));
    ASSERT_TRUE(PumpUntil([&] { return Page() != L"page_install"; }, 30000)) << logText();
    EXPECT_EQ(Page(), L"page_finished") << logText();
    // The worker shows the finished page before it posts its last event.
    EXPECT_TRUE(PumpUntil([&] { return Frame()->LastEvent() == INSTALL; }, 10000)) << logText();
    expectedReports_ = 2;
    ASSERT_TRUE(service_->WaitForReports(2, std::chrono::seconds(10)));
    EXPECT_EQ(ReportsWith("INSTALL").size(), 1u);
}

// Clicks queued before the first is handled: the later ones land on the page the first one showed.
TEST_F(AppTest, RepeatedClicksOnInstallOrRetryStartOneWorker) {
    for (const wchar_t* button : {L"btn_Install", L"btn_Reinstall"}) {
        SCOPED_TRACE(std::string(button, button + wcslen(button)));
        Open();
        if (std::wstring(button) == L"btn_Reinstall") {
            ASSERT_TRUE(service_->SetFault(demo::Fault::Package404, true));
            ASSERT_TRUE(Click(L"btn_Install"));
            ASSERT_TRUE(PumpUntil([&] { return Page() == L"page_fail"; })) << logText();
            ASSERT_TRUE(service_->SetFault(demo::Fault::Package404, false));
            expectedReports_ = 2;
        }
        Trickle();
        const auto workers = [&] {
            const std::string log = logText();
            size_t count = 0;
            for (size_t at = log.find("worker  package"); at != std::string::npos;
                 at = log.find("worker  package", at + 1))
                ++count;
            return count;
        };
        const size_t before = workers();
        RECT window = {};
        ::GetWindowRect(Hwnd(), &window);
        const RECT rc = Find(button)->GetPos();
        const int x = window.left + (rc.left + rc.right) / 2, y = window.top + (rc.top + rc.bottom) / 2;
        for (int i = 0; i < 3; ++i)
            host::InjectClick(x, y);
        ASSERT_TRUE(Pump(300));
        EXPECT_EQ(Page(), L"page_install");
        EXPECT_EQ(workers(), before + 1);
        TearDown();
        SetUp();
    }
}

// A folder text that did not come from the chooser (another layout's editable field, a text set
// before the window shows): what the click on "btn_Install" does with it.
TEST_F(AppTest, AFolderTextThatIsNoFolderIsRefusedWhenTheInstallationStarts) {
    struct Case {
        std::wstring text;
        const wchar_t* why; // what the refusal says
    };
    const Case cases[] = {
        {L"", L"盘符"},
        {L"Apps", L"盘符"},
        {L"\\Apps", L"盘符"},
        {L"D:Apps", L"盘符"},
        {L"..\\..\\x", L"盘符"},
        {L"C:\\a:b", L"字符"},
        {L"C:\\" + std::wstring(300, L'a'), L"太长"},
        {L"C:\\a|b", L"字符"},
        {L"C:\\a\"b", L"字符"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        Open();
        Find(L"edit_Installdir")->SetText(c.text.c_str());
        const size_t boxes = host::MessageBoxLog().size();
        ASSERT_TRUE(Click(L"btn_Install"));
        EXPECT_EQ(Page(), L"page_home");
        EXPECT_EQ(Frame()->Job(), nullptr);
        const auto log = host::MessageBoxLog();
        ASSERT_EQ(log.size(), boxes + 1);
        EXPECT_NE(log.back().text.find(c.why), std::wstring::npos);
        EXPECT_TRUE(Find(L"btn_Install")->IsEnabled());
        TearDown();
        SetUp();
    }
}

TEST_F(AppTest, AFolderTextClimbingAboveItsDriveStaysOnTheDrive) {
    Open();
    Find(L"edit_Installdir")->SetText(L"C:\\..\\..\\x");
    ASSERT_TRUE(Click(L"btn_Install"));
    ASSERT_TRUE(PumpUntil([&] { return Page() == L"page_finished"; }, 30000)) << logText();
    EXPECT_TRUE(installertest::exists(prefix_ + "/drive_c/x/Quorvel/QuorvelStudio.exe"));
    expectedReports_ = 2;
}

TEST_F(AppTest, AFolderOnADriveThatDoesNotExistLeadsToTheFailurePage) {
    Open();
    Find(L"edit_Installdir")->SetText(L"Q:\\Apps");
    ASSERT_TRUE(Click(L"btn_Install"));
    ASSERT_TRUE(PumpUntil([&] { return Page() == L"page_fail"; }, 30000)) << logText();
    EXPECT_EQ(Frame()->LastEvent(), INSTALL_DOWNLOADSUC);
    expectedReports_ = 2;
}

TEST_F(AppTest, RunClickedTwiceStartsTheProductOnce) {
    Open();
    host::SetFolderChooserAnswer(L"C:\\Apps");
    ASSERT_TRUE(Click(L"btn_Alter"));
    ASSERT_TRUE(Click(L"btn_Install"));
    ASSERT_TRUE(PumpUntil([&] { return Frame()->LastEvent() == INSTALL; }, 30000)) << logText();
    expectedReports_ = 2;
    // The installed product replaced by one that counts its starts.
    const std::string marker = root_ + "/starts";
    const std::string product = prefix_ + "/drive_c/Apps/Quorvel/QuorvelStudio.exe";
    ASSERT_TRUE(installertest::exists(product));
    {
        std::ofstream script(product, std::ios::trunc);
        script << "#!/bin/sh\necho x >> '" << marker << "'\n";
    }
    CControlUI* run = Find(L"btn_Run");
    RECT window = {};
    ::GetWindowRect(Hwnd(), &window);
    const RECT rc = run->GetPos();
    const int x = window.left + (rc.left + rc.right) / 2, y = window.top + (rc.top + rc.bottom) / 2;
    host::InjectClick(x, y);
    host::InjectClick(x, y);
    EXPECT_FALSE(Pump(100)) << "the window closes";
    for (int i = 0; i < 100 && !installertest::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(installertest::readFile(marker), "x\n");
}

TEST_F(AppTest, TheLicenceOptionClearedByKeyboardGatesInstallToo) {
    Open();
    Trickle();
    CControlUI* option = Find(L"opt_User");
    Frame()->m_pm.SetFocus(option);
    ASSERT_TRUE(Pump());
    host::InjectKey(VK_SPACE, true, L' ');
    host::InjectKey(VK_SPACE, false);
    ASSERT_TRUE(Pump());
    ASSERT_FALSE(OptionSelected(option));
    EXPECT_FALSE(Find(L"btn_Install")->IsEnabled());
    EXPECT_FALSE(Find(L"btn_Alter")->IsEnabled());
    // Neither a click nor the keyboard starts an installation now.
    ASSERT_TRUE(Click(L"btn_Install"));
    Frame()->m_pm.SetFocus(Find(L"btn_Install"));
    host::InjectKey(VK_RETURN, true, L'\r');
    host::InjectKey(VK_RETURN, false);
    ASSERT_TRUE(Pump(100));
    EXPECT_EQ(Page(), L"page_home");
    EXPECT_EQ(Frame()->Job(), nullptr);
}

TEST_F(AppTest, TheWindowGoneWhileTheWorkerPostsLeavesNoWorkerBehind) {
    Open();
    service_->SetSlowDelay(std::chrono::milliseconds(0));
    service_->SetSlowRate(256 * 1024);
    ASSERT_TRUE(service_->SetFault(demo::Fault::Slow, true));
    ASSERT_TRUE(Click(L"btn_Install"));
    ASSERT_TRUE(PumpUntil([&] { return TextOf(L"lb_Percent") != L"0%"; })) << "no progress";
    const auto job = Frame()->Job();
    ASSERT_NE(job, nullptr);
    // The window goes first (another program's DestroyWindow, a close of the desktop); the
    // worker goes on posting to a handle that is no window any more.
    const HWND hwnd = Hwnd();
    ::DestroyWindow(hwnd);
    EXPECT_FALSE(::IsWindow(hwnd));
    Pump(300);
    EXPECT_FALSE(job->Wait(std::chrono::milliseconds(0))) << "the transfer was meant to be running";
    // The window object's end stops the worker before anything it shares is released.
    app_->ExitInstance();
    app_.reset();
    EXPECT_TRUE(job->Wait(std::chrono::milliseconds(0)));
    EXPECT_TRUE(job->Outcome().abandoned);
    ASSERT_TRUE(service_->SetFault(demo::Fault::Slow, false));
}

// The worker shows the finished page, then writes the install path, then sets the last event: a
// close in between is a close on the finished page.
TEST_F(AppTest, ACloseOnTheFinishedPageBeforeTheLastEventAsksNothing) {
    Open();
    Trickle();
    ASSERT_TRUE(Click(L"btn_Install"));
    ::PostMessageW(Hwnd(), WM_INSTALL_PAGE, static_cast<WPARAM>(InstallPage::Finished), 0);
    ASSERT_TRUE(Pump());
    ASSERT_EQ(Page(), L"page_finished");
    ASSERT_NE(Frame()->LastEvent(), INSTALL);
    ASSERT_TRUE(service_->WaitForReports(1, std::chrono::seconds(10)));

    QuestionAnswerer::Arm(Answer::Confirm);
    EXPECT_FALSE(SystemClose()) << "the message loop must end";
    EXPECT_EQ(QuestionAnswerer::Asked(), 0);
    Pump(200);
    EXPECT_TRUE(ReportsWith("INSTALL_USERABORT").empty());
    EXPECT_NE(Frame()->LastEvent(), INSTALL_USERABORT);
}

// The folder field is read-only: typing, deleting, pasting and cutting leave the folder as chosen
// (what a typed text would do is refused above).
TEST_F(AppTest, TheFolderFieldTakesNoTypingOrPaste) {
    Open();
    const std::wstring before = TextOf(L"edit_Installdir");
    ASSERT_TRUE(Click(L"edit_Installdir"));
    host::InjectText(L"zz");
    host::InjectKey(VK_BACK, true, L'\b');
    host::InjectKey(VK_BACK, false);
    host::InjectKey(VK_DELETE, true);
    host::InjectKey(VK_DELETE, false);
    host::SetForeignClipboardText(L"Q:\\pasted");
    host::InjectKey(VK_CONTROL, true);
    host::InjectKey('V', true, 0x16);
    host::InjectKey('V', false);
    host::InjectKey(VK_CONTROL, false);
    host::InjectKey(VK_CONTROL, true);
    host::InjectKey('X', true, 0x18);
    host::InjectKey('X', false);
    host::InjectKey(VK_CONTROL, false);
    ASSERT_TRUE(Pump(100));
    EXPECT_EQ(TextOf(L"edit_Installdir"), before);
}

// The main window destroyed from outside while its question is open: the question goes with its
// owner, and the answer is no.
TEST_F(AppTest, TheWindowDestroyedUnderItsQuestionEndsTheQuestionToo) {
    for (bool closeButton : {false, true}) {
        SCOPED_TRACE(closeButton);
        Open();
        static HWND frame = nullptr;
        static bool destroyed = false;
        frame = Hwnd();
        destroyed = false;
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR, DWORD) {
            if (destroyed || ::FindWindowW(L"MsgWnd", nullptr) == nullptr) return;
            destroyed = true;
            ::DestroyWindow(frame);
        });
        bool running = closeButton ? Click(L"btn_Close") : SystemClose();
        running = running && Pump(300);
        ::KillTimer(nullptr, timer);
        EXPECT_TRUE(destroyed);
        EXPECT_FALSE(running) << "the window's end ends the loop";
        EXPECT_FALSE(::IsWindow(frame));
        EXPECT_EQ(CMsgWnd::LiveCount(), 0);
        EXPECT_TRUE(ReportsWith("INSTALL_USERABORT").empty());
        TearDown();
        SetUp();
    }
}

// The offline links hand the shell the service's https address and nothing else: the opener, not
// a program named by the answer, gets it.
TEST_F(AppTest, TheOfflineLinksOpenOnlyTheHttpsAddress) {
    Open();
    const std::string opened = root_ + "/opened";
    const std::string opener = root_ + "/opener.sh";
    {
        std::ofstream script(opener);
        script << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << opened << "'\n";
    }
    ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
    uiplatform::SetShellOpener(opener);
    const std::wstring address = Frame()->Addresses().offlineUrl;
    ASSERT_EQ(address.rfind(L"https://", 0), 0u);
    const std::string expected = "1|" + std::string(address.begin(), address.end()) + "\n";

    const auto openedLines = [&] { return installertest::readFile(opened).size() / expected.size(); };
    // The failure page's link, then the installing page's link on a retry.
    ASSERT_TRUE(service_->SetFault(demo::Fault::Package404, true));
    ASSERT_TRUE(Click(L"btn_Install"));
    ASSERT_TRUE(PumpUntil([&] { return Page() == L"page_fail"; })) << logText();
    expectedReports_ = 2;
    ASSERT_TRUE(Click(L"btn_OfflinePatch"));
    ASSERT_TRUE(PumpUntil([&] { return openedLines() >= 1; }, 5000)) << installertest::readFile(opened);
    ASSERT_TRUE(service_->SetFault(demo::Fault::Package404, false));
    Trickle();
    ASSERT_TRUE(Click(L"btn_Reinstall"));
    ASSERT_EQ(Page(), L"page_install");
    ASSERT_TRUE(Click(L"btn_Offline"));
    ASSERT_TRUE(PumpUntil([&] { return openedLines() >= 2; }, 5000)) << installertest::readFile(opened);
    uiplatform::SetShellOpener("");
    EXPECT_EQ(installertest::readFile(opened), expected + expected);
}

} // namespace
} // namespace apptest
