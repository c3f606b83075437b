// The installer's main window: pages, clicks, the folder chooser, the close paths and the worker's messages.
#include "installer/MainFrame.h"

#include "installer/DiagnosticLog.h"
#include "installer/HttpTransfer.h"
#include "installer/MsgWnd.h"
#include "installer/SkinControls.h"
#include "installer/SkinnedWindow.h"
#include "installer/UsageReport.h"
#include "ui/controls/UIControl.h"
#include "ui/markup/UILanguage.h"

#include <chrono>

namespace {

// How long the window's end waits for a stopped worker before the program goes on ending.
constexpr auto kWorkerStopWait = std::chrono::milliseconds(3000);

// The worker's side of the window: every call becomes a message posted to the UI thread. A window
// that is gone makes the post fail cleanly (window handles carry a generation).
class PostingSink : public InstallSink {
public:
    explicit PostingSink(HWND window) : window_(window) {}
    void OnProgress(int percent) override {
        ::PostMessageW(window_, WM_INSTALL_PROGRESS, static_cast<WPARAM>(percent), 0);
    }
    void OnEvent(InstallEvent event) override {
        ::PostMessageW(window_, WM_INSTALL_EVENT, static_cast<WPARAM>(event), 0);
    }
    void OnPage(InstallPage page) override {
        ::PostMessageW(window_, WM_INSTALL_PAGE, static_cast<WPARAM>(page), 0);
    }

private:
    const HWND window_;
};

} // namespace

MainFrameSettings DeployedMainFrameSettings() {
    MainFrameSettings settings;
    settings.endpoints = EndpointsFor(DeployedValues());
    return settings;
}

CMainFrame::CMainFrame() : CMainFrame(DeployedMainFrameSettings()) {}

CMainFrame::CMainFrame(const MainFrameSettings& settings) : m_settings(settings) {
    HttpGlobalInit();
    m_log = std::make_shared<DiagnosticLog>(m_settings.logPath.empty()
                                                ? DiagnosticLog::DefaultPath()
                                                : std::filesystem::path(m_settings.logPath));
    QueryPackageAddresses(m_settings.endpoints, m_addresses, m_log.get(), m_settings.addressQueryTimeoutMs);
}

CMainFrame::~CMainFrame() {
    // The system close ends the loop with the window still there: it goes now, while this object
    // can still answer its last messages, instead of later through a pointer to freed memory.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    StopWorker();
    delete[] m_pArchive;
    m_pArchive = nullptr;
    HttpGlobalCleanup();
}

void CMainFrame::StopWorker() {
    if (!m_job) return;
    // The worker owns its transfer and file; after Abandon it posts nothing more. Waiting a little
    // lets it end the setup child and close its file before the process goes.
    m_job->Abandon();
    m_job->Wait(kWorkerStopWait);
}

LRESULT CMainFrame::OnCreate(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/, BOOL& bHandled) {
    const SkinSource skin{GetSkinFolder(), GetSkinResourceType(), GetSkinResourceID(), GetSkinFile()};
    if (!PrepareSkinnedWindow(m_hWnd, m_pm, this, skin, m_pArchive)) return 0;
    CControlUI* pRoot = BuildSkinTree(m_pm, this, skin);
    if (pRoot == nullptr) {
        ::MessageBoxW(nullptr, L"加载资源文件失败", L"Error", MB_ICONERROR);
        ::ExitProcess(1);
    }
    m_pm.AttachDialog(pRoot);
    m_pm.AddNotifier(this);
    __InitWindow();
    bHandled = TRUE;
    return 0;
}

void CMainFrame::InitWindow() {
    SetIcon(131);
    SetProgressValue(m_pm.FindControl(L"pro_Percent"), 0);
    m_lastEvent = INSTALL_START;
    ::StartReport(INSTALL_START, ReportSettingsFor(m_settings.endpoints), m_log);
}

void CMainFrame::ShowProgress(int percent) {
    if (CControlUI* bar = m_pm.FindControl(L"pro_Percent")) SetProgressValue(bar, percent);
    if (CControlUI* label = m_pm.FindControl(L"lb_Percent")) {
        CUIString text;
        text.Format(L"%d%%", percent);
        label->SetText(text);
    }
}

void CMainFrame::StartInstall(bool resume) {
    SetProgressValue(m_pm.FindControl(L"pro_Percent"), 0);
    // The worker stops reading the window here: it gets copies of the addresses and the folder.
    // An earlier worker still running (a retry pressed while it ends, a second start) ends first:
    // both would write the same package file, and the earlier one removes what it leaves.
    if (m_job) {
        m_job->Abandon();
        if (!m_job->Wait(kWorkerStopWait)) {
            if (m_log) m_log->Write("window", "the earlier worker did not end: no new attempt");
            ShowPage(L"page_install", L"page_fail");
            return;
        }
    }
    InstallJobConfig config = MakeInstallJobConfig(m_addresses, m_settings.endpoints, m_log);
    CControlUI* folderField = m_pm.FindControl(L"edit_Installdir");
    wchar_t drive = DesktopDrive();
    DefaultInstallFolder(drive, m_installFolder);
    if (folderField != nullptr) {
        config.hasFolderField = true;
        config.folderField = static_cast<LPCTSTR>(folderField->GetText());
        InstallFolderFromText(config.folderField.c_str(), m_installFolder);
    }
    config.resume = resume;
    m_attempted = true;
    m_job = InstallJob::Start(std::move(config), std::make_shared<PostingSink>(m_hWnd));
}

void CMainFrame::ShowPage(LPCTSTR hide, LPCTSTR show) {
    if (CControlUI* page = m_pm.FindControl(hide)) page->SetVisible(false);
    if (CControlUI* page = m_pm.FindControl(show)) page->SetVisible(true);
}

LRESULT CMainFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    switch (uMsg) {
    case WM_INSTALL_PROGRESS:
        bHandled = TRUE;
        if (wParam <= 100) ShowProgress(static_cast<int>(wParam));
        return 0;
    case WM_INSTALL_EVENT:
        bHandled = TRUE;
        if (wParam <= INSTALL) m_lastEvent = static_cast<InstallEvent>(wParam);
        return 0;
    case WM_INSTALL_PAGE:
        bHandled = TRUE;
        if (wParam == static_cast<WPARAM>(InstallPage::Finished)) {
            ShowPage(L"page_install", L"page_finished");
            m_finished = true;
        } else if (wParam == static_cast<WPARAM>(InstallPage::Fail)) {
            ShowPage(L"page_install", L"page_fail");
        }
        return 0;
    default:
        return CUIFrameWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    }
}

UINT CMainFrame::ConfirmExit(LPCTSTR title, LPCTSTR text) {
    // A close request that arrives while the question is open (its modal loop dispatches the owner's
    // posted messages) asks nothing more: a second question over the first left one of them open
    // when the other ended the program.
    if (m_asking) return 0;
    m_asking = true;
    const UINT answer = CMsgWnd::ConfirmExit(m_hWnd, title, text);
    m_asking = false;
    return answer;
}

void CMainFrame::Abort() {
    m_lastEvent = INSTALL_USERABORT;
    // Stopped first, so that no page or event of the worker follows the user's decision.
    if (m_job) m_job->Abandon();
    ::SendReport(INSTALL_USERABORT,
                 ReportSettingsFor(m_settings.endpoints, m_settings.userAbortReportTimeoutMs), m_log.get());
}

void CMainFrame::Notify(TNotifyUI& msg) {
    CUIFrameWnd::Notify(msg);
}

void CMainFrame::OnNotifyClick(TNotifyUI& msg) {
    if (msg.pSender == nullptr) return;
    const CUIString name = msg.pSender->GetName();
    if (name == L"btn_Close") {
        if (ConfirmExit(L"", L"") == 1) {
            Abort();
            ::DestroyWindow(m_hWnd);
        }
    } else if (name == L"btn_Install") {
        if (!AcceptFolderField()) return;
        ShowPage(L"page_home", L"page_install");
        if (m_pm.FindControl(L"page_install") == nullptr) return;
        SetProgressValue(m_pm.FindControl(L"pro_Percent"), 0);
        StartInstall();
    } else if (name == L"opt_User") {
        const bool selected = OptionSelected(m_pm.FindControl(L"opt_User"));
        if (CControlUI* install = m_pm.FindControl(L"btn_Install")) install->SetEnabled(selected);
        if (CControlUI* alter = m_pm.FindControl(L"btn_Alter")) alter->SetEnabled(selected);
    } else if (name == L"btn_User") {
        std::wstring page(m_settings.endpoints.licencePage.size() + 1, L'\0');
        Utf8ToWide(page.data(), m_settings.endpoints.licencePage.c_str(), page.size());
        ::ShellExecuteW(nullptr, L"open", page.c_str(), nullptr, nullptr, SW_SHOW);
    } else if (name == L"btn_Alter") {
        ChooseFolder();
    } else if (name == L"btn_Reinstall") {
        if (CControlUI* fail = m_pm.FindControl(L"page_fail")) fail->SetVisible(false);
        CControlUI* install = m_pm.FindControl(L"page_install");
        if (install == nullptr) return;
        install->SetVisible(true);
        StartInstall(true);
    } else if (name == L"btn_OfflinePatch" || name == L"btn_Offline") {
        ::ShellExecuteW(nullptr, L"open", m_addresses.offlineUrl, nullptr, nullptr, SW_SHOW);
    } else if (name == L"btn_Run") {
        LaunchProduct(m_installFolder);
        Close(1);
    } else {
        CUIFrameWnd::OnNotifyClick(msg);
    }
}

void CMainFrame::ChooseFolder() {
    wchar_t displayName[MAX_PATH] = {};
    BROWSEINFOW info = {};
    info.hwndOwner = nullptr;
    info.pidlRoot = nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = CLangManagerUI::GetString(1, L"从下面选文件夹目录:");
    info.ulFlags = BIF_RETURNFSANCESTORS;
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
    if (chosen == nullptr) return;
    wchar_t path[MAX_PATH] = {};
    const BOOL ok = ::SHGetPathFromIDListW(chosen, path);
    ::CoTaskMemFree(chosen);
    if (!ok) return;
    if (!RefuseFolder(InstallFolderProblem(path)))
        if (CControlUI* field = m_pm.FindControl(L"edit_Installdir")) field->SetText(path);
}

bool CMainFrame::RefuseFolder(FolderProblem problem) {
    LPCTSTR why = nullptr;
    switch (problem) {
    case FolderProblem::None:
        return false;
    case FolderProblem::TooLong:
        // Refused instead of cut: a shortened folder would install somewhere the user never chose.
        why = CLangManagerUI::GetString(2);
        if (why == nullptr || *why == 0) why = L"所选文件夹的路径太长，请选择路径较短的文件夹。";
        break;
    case FolderProblem::BadCharacter:
        // Another desktop's chooser can offer names a Windows folder cannot have; a quote would
        // also split the setup's command line.
        why = L"所选文件夹的名称含有文件夹名称不能使用的字符，请选择其他文件夹。";
        break;
    case FolderProblem::NotOnADrive:
        // A relative or rooted text would install wherever the setup happens to run.
        why = L"安装文件夹必须是以盘符开头的完整路径，例如 D:\\Apps，请选择其他文件夹。";
        break;
    }
    ::MessageBoxW(m_hWnd, why, L"Quorvel", MB_OK | MB_ICONWARNING);
    return true;
}

bool CMainFrame::AcceptFolderField() {
    // The field's text is checked as the chooser checks a folder: a text that never came from the
    // chooser (a layout whose field can be edited) is refused before anything is downloaded.
    CControlUI* field = m_pm.FindControl(L"edit_Installdir");
    if (field == nullptr) return true;
    const CUIString text = field->GetText();
    return !RefuseFolder(InstallFolderProblem(static_cast<LPCTSTR>(text)));
}

LRESULT CMainFrame::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    if (wParam != SC_CLOSE) return CUIFrameWnd::OnSysCommand(uMsg, wParam, lParam, bHandled);
    // The worker shows the finished page before it sets the last event: a close in between is a
    // close on the finished page, not a user who abandons an installation that has finished.
    const auto finished = [this] { return m_lastEvent == INSTALL || m_finished; };
    if (finished()) {
        ::PostQuitMessage(0);
        bHandled = TRUE;
        return 0;
    }
    if (ConfirmExit(L"", L"") == 1 && !finished()) {
        Abort();
        ::PostQuitMessage(0);
        bHandled = TRUE;
        return 0;
    }
    bHandled = TRUE;
    return 0;
}

void CMainFrame::OnFinalMessage(HWND hWnd) {
    CUIFrameWnd::OnFinalMessage(hWnd);
    ::PostQuitMessage(0);
}
