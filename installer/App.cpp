// The installer's start-up: settings of the application object, the main window and the message loop.
#include "installer/App.h"

#include "installer/MainFrame.h"
#include "ui/markup/UILanguage.h"

#include <new>

namespace {
constexpr const wchar_t kInstanceName[] = L"velmio Quorvel";
constexpr const wchar_t kLanguageFolder[] = L"Lang\\ChineseSimplified";
constexpr const wchar_t kLanguageCode[] = L"chs";
constexpr DWORD kMainWindowStyle = 0x10CF0000;
} // namespace

bool CApp::InitInstance(HINSTANCE hInstance) {
    if (!CUIApplication::InitInstance(hInstance)) return false;
    CLangManagerUI::SetLanguage(kLanguageFolder, kLanguageCode);
    CMainFrame* frame = NewMainFrame();
    if (frame == nullptr) return false;
    m_pMainWnd = frame;
    // Shown only once centred: a desktop's window manager places a window when it maps, and a move
    // right after the map can lose against its placement.
    frame->Create(nullptr, GetAppName(), kMainWindowStyle & ~WS_VISIBLE, 0, 0, 0, 0, 0);
    frame->CenterWindow();
    ::ShowWindow(frame->GetHWND(), SW_SHOWNORMAL);
    return true;
}

CMainFrame* CApp::NewMainFrame() {
    return new (std::nothrow) CMainFrame();
}

int CApp::ExitInstance() {
    return CUIApplication::ExitInstance();
}

int RunInstaller(CApp& app, HINSTANCE instance) {
    app.SetSingleApplication(true, kInstanceName);
    app.SetResType_ZipResource(L"skin", L"", 130, L"ZIPRES");
    if (!app.InitInstance(instance)) return 0;
    CLangManagerUI::SetLanguage(kLanguageFolder, kLanguageCode);
    CUIFrameWnd* main = app.GetMainWnd();
    if (CPaintManagerUI* pm = main->GetManager()) {
        if (CLangManagerUI* lang = pm->GetLangManager()) lang->ReloadLanguage();
    }
    ::InvalidateRect(main->GetHWND(), nullptr, TRUE);
    app.Run();
    app.ExitInstance();
    return 0;
}
