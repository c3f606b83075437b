// Shared by the installer window tests: the real windows on the headless display against the
// demo service, with the skin embedded into the test program as the installer embeds it.
#pragma once

#include "installer/App.h"
#include "installer/MainFrame.h"
#include "installer/MsgWnd.h"
#include "tests/installer/installer_test_support.h"
#include "ui/controls/UIControl.h"
#include "ui/core/UIManager.h"
#include "ui/markup/UILanguage.h"

#include <functional>
#include <string>
#include <vector>

namespace apptest {

namespace host = uiplatform::host;

// Pumps this thread's messages like the real loop for at least `ms`. False when WM_QUIT arrived.
inline bool Pump(DWORD ms = 0) {
    const DWORD end = ::GetTickCount() + ms;
    for (int handled = 0;;) {
        MSG msg = {};
        while (handled++ < 100000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return false;
            if (!CPaintManagerUI::TranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        if (static_cast<int>(::GetTickCount() - end) >= 0) return true;
        ::Sleep(2);
    }
}

class TestApp : public CApp {
public:
    explicit TestApp(MainFrameSettings settings) : settings_(std::move(settings)) {}
    CMainFrame* Frame() const { return static_cast<CMainFrame*>(GetMainWnd()); }

protected:
    CMainFrame* NewMainFrame() override { return new CMainFrame(settings_); }

private:
    MainFrameSettings settings_;
};

// How the exit question is answered when it comes.
enum class Answer { Confirm, Cancel, CloseImage, SystemClose };

// Answers the next exit question from inside its modal loop (a thread timer fires there).
class QuestionAnswerer {
public:
    static void Arm(Answer answer) {
        state().answer = answer;
        state().asked = 0;
        state().timer = ::SetTimer(nullptr, 0, 20, &QuestionAnswerer::onTimer);
    }
    static void Disarm() {
        if (state().timer != 0) ::KillTimer(nullptr, state().timer);
        state().timer = 0;
    }
    // Questions seen since Arm.
    static int Asked() { return state().asked; }

private:
    struct State {
        Answer answer = Answer::Cancel;
        int asked = 0;
        UINT_PTR timer = 0;
        HWND answered = nullptr;
    };
    static State& state() {
        static State s;
        return s;
    }
    static void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) {
        HWND question = ::FindWindowW(L"MsgWnd", nullptr);
        if (question == nullptr || question == state().answered || !::IsWindowVisible(question)) return;
        auto* window = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(question, GWLP_USERDATA));
        auto* msgWnd = dynamic_cast<CMsgWnd*>(window);
        if (msgWnd == nullptr) return;
        state().answered = question;
        state().asked++;
        LPCTSTR button = nullptr;
        switch (state().answer) {
        case Answer::Confirm:
            button = L"btn_confirm";
            break;
        case Answer::Cancel:
            button = L"btn_cancel";
            break;
        case Answer::CloseImage:
            button = L"btn_Close";
            break;
        case Answer::SystemClose:
            ::PostMessageW(question, WM_SYSCOMMAND, SC_CLOSE, 0);
            return;
        }
        CControlUI* control = msgWnd->m_pm.FindControl(button);
        if (control == nullptr) return;
        RECT window_rc = {};
        ::GetWindowRect(question, &window_rc);
        const RECT& rc = control->GetPos();
        host::InjectClick(window_rc.left + (rc.left + rc.right) / 2,
                          window_rc.top + (rc.top + rc.bottom) / 2);
    }
};

class AppTest : public installertest::InstallerTest {
protected:
    void SetUp() override {
        InstallerTest::SetUp();
        // One runtime folder for the whole process: the platform layer opens its message socket
        // there once, with the first window, and keeps it.
        static const std::string runtime = [] {
            char pattern[] = "/tmp/app-test-run.XXXXXX";
            const char* made = mkdtemp(pattern);
            return std::string(made != nullptr ? made : "/tmp");
        }();
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        host::SelectBackend(host::Backend::Headless);
        host::ClearFolderChooserAnswer();
    }

    void TearDown() override {
        QuestionAnswerer::Disarm();
        if (app_) {
            if (CMainFrame* frame = app_->Frame(); frame != nullptr && ::IsWindow(frame->GetHWND()))
                ::DestroyWindow(frame->GetHWND());
            Pump();
            app_->ExitInstance();
            app_.reset();
        }
        // A quit message the window's end posted after the loop ended stays with this test.
        Pump();
        // Report threads end before the fixture changes the environment.
        if (service_ != nullptr) service_->WaitForReports(expectedReports_, std::chrono::seconds(10));
        service_ = nullptr;
        InstallerTest::TearDown();
    }

    // The service, the application and the main window on its home page.
    void Open(const std::string& package = DEMO_SETUP) {
        service_ = &startService(package);
        MainFrameSettings settings;
        settings.endpoints = endpointsFor(*service_);
        settings.logPath = root_ + "/quorvel-setup.log";
        app_ = std::make_unique<TestApp>(settings);
        app_->SetSingleApplication(true, L"velmio Quorvel");
        app_->SetResType_ZipResource(L"skin", L"", 130, L"ZIPRES");
        ASSERT_TRUE(app_->InitInstance(::GetModuleHandleW(nullptr)));
        CLangManagerUI::SetLanguage(L"Lang\\ChineseSimplified", L"chs");
        Frame()->m_pm.GetLangManager()->ReloadLanguage();
        Frame()->m_pApplication = app_.get();
        ::SetForegroundWindow(Frame()->GetHWND());
        expectedReports_ = 1; // INSTALL_START
        ASSERT_TRUE(Pump());
    }

    // The package comes a few bytes a second: the download stays at 0 % for the whole test.
    void Trickle() {
        service_->SetSlowDelay(std::chrono::milliseconds(0));
        service_->SetSlowRate(16);
        ASSERT_TRUE(service_->SetFault(demo::Fault::Slow, true));
    }

    CMainFrame* Frame() const { return app_->Frame(); }
    HWND Hwnd() const { return Frame()->GetHWND(); }
    CControlUI* Find(LPCTSTR name) const { return Frame()->m_pm.FindControl(name); }
    std::wstring TextOf(LPCTSTR name) const {
        CControlUI* control = Find(name);
        return control != nullptr ? std::wstring(static_cast<LPCTSTR>(control->GetText())) : L"<missing>";
    }
    bool Visible(LPCTSTR name) const {
        CControlUI* control = Find(name);
        return control != nullptr && control->IsVisible();
    }
    // The page shown, "" when none or several are.
    std::wstring Page() const {
        std::wstring shown;
        for (LPCTSTR page : {L"page_home", L"page_install", L"page_finished", L"page_fail"}) {
            if (!Visible(page)) continue;
            if (!shown.empty()) return L"";
            shown = page;
        }
        return shown;
    }

    // A left click in the middle of a control. Returns what Pump returned.
    bool Click(LPCTSTR name) {
        CControlUI* control = Find(name);
        EXPECT_NE(control, nullptr) << "no control";
        if (control == nullptr) return true;
        RECT window = {};
        ::GetWindowRect(Hwnd(), &window);
        const RECT& rc = control->GetPos();
        host::InjectClick(window.left + (rc.left + rc.right) / 2, window.top + (rc.top + rc.bottom) / 2);
        return Pump();
    }
    bool SystemClose() {
        ::PostMessageW(Hwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
        return Pump();
    }

    // Pumps until the condition holds or the time is up.
    bool PumpUntil(const std::function<bool()>& condition, DWORD ms = 15000) {
        const DWORD end = ::GetTickCount() + ms;
        while (!condition()) {
            if (!Pump(10)) return condition();
            if (static_cast<int>(::GetTickCount() - end) >= 0) return false;
        }
        return true;
    }

    std::vector<std::string> ReportsWith(const std::string& operateType) const {
        std::vector<std::string> out;
        for (const auto& report : service_->Reports())
            if (report.find("\"operateType\":\"" + operateType + "\"") != std::string::npos)
                out.push_back(report);
        return out;
    }

    std::unique_ptr<TestApp> app_;
    demo::DemoService* service_ = nullptr;
    size_t expectedReports_ = 0;
};

} // namespace apptest
