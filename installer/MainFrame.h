// The installer's main window: four pages (home, installing, finished, failed), the licence option,
// the folder field, the exit question, and the installation worker's messages.
#pragma once

#include "installer/Deployment.h"
#include "installer/InstallWorker.h"
#include "installer/PackageAddresses.h"
#include "installer/SilentInstall.h"
#include "ui/core/UIWindow.h"

#include <memory>

class DiagnosticLog;

// Messages the worker posts to the main window (the paint manager keeps WM_APP + 1 for itself).
// Each is applied on the UI thread in the order the worker sent it.
constexpr UINT WM_INSTALL_PROGRESS = WM_APP + 0x20; // wParam: percent 0 to 90
constexpr UINT WM_INSTALL_EVENT = WM_APP + 0x21;    // wParam: InstallEvent, the new last event
constexpr UINT WM_INSTALL_PAGE = WM_APP + 0x22;     // wParam: InstallPage, shown instead of "page_install"

// Everything the window takes from outside; the program uses the build's deployment values.
struct MainFrameSettings {
    Endpoints endpoints;
    long addressQueryTimeoutMs = 10000;
    long userAbortReportTimeoutMs = kUserAbortReportTimeoutMs;
    // Where the run's diagnostic log goes; empty: DiagnosticLog::DefaultPath().
    std::string logPath;
};

MainFrameSettings DeployedMainFrameSettings();

class CMainFrame : public CUIFrameWnd {
public:
    // Starts the transfer library and asks the download-address service where the package lives
    // (blocking, bounded by the settings' time).
    CMainFrame();
    explicit CMainFrame(const MainFrameSettings& settings);
    ~CMainFrame() override;

    LPCTSTR GetWindowClassName() const override { return L"MainFrame"; }
    void OnFinalMessage(HWND hWnd) override;
    CUIString GetSkinFile() override { return L"MainFrame.xml"; }
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    void InitWindow() override;
    virtual CUIString GetSkinFolder() { return CUIString(); }
    virtual UINT GetSkinResourceID() { return 130; }
    virtual UINT GetSkinResourceType() { return 4; }

    void Notify(TNotifyUI& msg) override;
    void OnNotifyClick(TNotifyUI& msg) override;
    bool OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override { return false; }
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

    // The bar and the percent label; a value outside the bar's range leaves the bar as it is.
    void ShowProgress(int percent);
    // The bar at 0 and a new worker. `resume`: continue what an earlier attempt left.
    void StartInstall(bool resume = false);
    // The exit question over this window: 1 when the user confirmed.
    UINT ConfirmExit(LPCTSTR title, LPCTSTR text);

    InstallEvent LastEvent() const { return m_lastEvent; }
    const PackageAddresses& Addresses() const { return m_addresses; }
    const wchar_t* InstallFolder() const { return m_installFolder; }
    const MainFrameSettings& Settings() const { return m_settings; }
    // The worker of the last attempt, or null.
    std::shared_ptr<InstallJob> Job() const { return m_job; }

private:
    void ShowPage(LPCTSTR hide, LPCTSTR show);
    void ChooseFolder();
    // Shows why a folder is refused; false (nothing shown) when there is no problem.
    bool RefuseFolder(FolderProblem problem);
    // The folder field's text checked before an installation starts; false: refused, with a message.
    bool AcceptFolderField();
    // The user leaves: the worker is stopped and the user-abort report sent (bounded) from here.
    void Abort();
    void StopWorker();

    MainFrameSettings m_settings;
    BYTE* m_pArchive = nullptr; // copy of the skin archive made in OnCreate
    PackageAddresses m_addresses;
    wchar_t m_installFolder[kPathField] = {};
    InstallEvent m_lastEvent = INSTALL_START;
    std::shared_ptr<DiagnosticLog> m_log;
    std::shared_ptr<InstallJob> m_job;
    bool m_attempted = false;
    bool m_asking = false;   // the exit question is open
    bool m_finished = false; // the worker showed the finished page
};
