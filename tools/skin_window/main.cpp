// skin_window: opens one window layout of a skin folder on the display and runs its message
// loop. Control classes this build does not have yet are shown as plain controls or containers.
//   skin_window <skin folder> [layout file, default MainFrame.xml] [--exit-after <ms>]
//               [--snapshot <png>] [--log]
// Escape closes the window; "--log" prints every notification.
#include "ui/controls/UIContainer.h"
#include "ui/core/UIApplication.h"
#include "ui/core/UIWindow.h"
#include "ui/platform/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The same two-pass UTF-8 to UTF-16 conversion as in skin_preview, taking a C string. The counted
// terminator is cut off, and a failed conversion gives an empty string.
std::wstring Widen(const char* s) {
    std::wstring out;
    int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, s, -1, out.data(), n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::string Narrow(LPCTSTR s) {
    std::string out;
    int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return out;
    out.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// The window for one layout. It stands in for control classes through CreateControl and always
// ends the message loop when it is destroyed.
class SkinWindow : public CUIFrameWnd {
public:
    SkinWindow(std::wstring file, bool log) : m_file(std::move(file)), m_log(log) {}
    LPCTSTR GetWindowClassName() const override { return L"SkinWindowSample"; }
    CUIString GetSkinFile() override { return CUIString(m_file.c_str()); }
    CControlUI* CreateControl(LPCTSTR pstrClass) override {
        // Layout-like classes keep their children; everything else is a plain control.
        if (wcsstr(pstrClass, L"Layout") != nullptr || wcscmp(pstrClass, L"Button") == 0 ||
            wcscmp(pstrClass, L"Option") == 0 || wcscmp(pstrClass, L"Progress") == 0)
            return new CContainerUI();
        // Any class name containing Layout matches by substring, e.g. HorizontalLayout, while
        // Button, Option and Progress must match exactly.
        return new CControlUI();
    }
    void Notify(TNotifyUI& msg) override {
        if (m_log) {
            std::printf("notify %s from %s\n", Narrow(msg.sType).c_str(),
                        msg.pSender != nullptr ? Narrow(msg.pSender->GetName()).c_str() : "-");
            std::fflush(stdout);
        }
        CUIFrameWnd::Notify(msg);
    }
    LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override {
        if (wParam == VK_ESCAPE) Close(IDCANCEL);
        return 1;
    }
    // Posting WM_QUIT here ends the GetMessage loop in main however the window was closed: Escape,
    // the timer or the window manager.
    void OnFinalMessage(HWND hWnd) override {
        CUIFrameWnd::OnFinalMessage(hWnd);
        ::PostQuitMessage(0);
    }

private:
    std::wstring m_file;
    bool m_log;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s <skin folder> [layout.xml] [--exit-after ms] [--snapshot png] [--log]\n",
                     argv[0]);
        return 2;
    }
    std::wstring folder = Widen(argv[1]);
    std::wstring layout = L"MainFrame.xml";
    int exitAfter = 0;
    const char* snapshot = nullptr;
    bool log = false;
    // Parsing is loose. Any argument that is not a recognised option becomes the layout, with the
    // last one winning, and --exit-after or --snapshot without a value is taken as a layout name.
    // A non-numeric time reads as 0 and sets no timer.
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--exit-after") == 0 && i + 1 < argc)
            exitAfter = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--snapshot") == 0 && i + 1 < argc)
            snapshot = argv[++i];
        else if (std::strcmp(argv[i], "--log") == 0)
            log = true;
        else
            layout = Widen(argv[i]);
    }

    // A host folder is reached through drive Z:.
    std::wstring skinPath = uiplatform::WindowsPathFromHost(argv[1]);
    // If the host path cannot be mapped, the argument is used as given.
    if (skinPath.empty()) skinPath = folder;
    CPaintManagerUI::SetInstance(GetModuleHandleW(nullptr));
    CPaintManagerUI::SetResourceType(ResFile);
    CPaintManagerUI::SetResourcePath(skinPath.c_str());

    SkinWindow* window = new SkinWindow(layout, log);
    if (window->Create(nullptr, L"skin_window", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0) == nullptr) {
        std::fprintf(stderr, "skin_window: the window could not be created\n");
        return 1;
    }
    window->CenterWindow();
    window->ShowWindow();
    // A thread timer with no window; the loop below recognises it by its null hwnd.
    if (exitAfter > 0) ::SetTimer(nullptr, 0, static_cast<UINT>(exitAfter), nullptr);

    MSG msg = {};
    bool snapped = false;
    while (::GetMessageW(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr) {
            if (::IsWindow(window->GetHWND())) ::DestroyWindow(window->GetHWND());
            continue;
        }
        if (!CPaintManagerUI::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        // A snapshot is attempted after each dispatched WM_PAINT until one succeeds, so the
        // picture follows a real paint.
        if (msg.message == WM_PAINT && snapshot != nullptr && !snapped && ::IsWindow(window->GetHWND())) {
            snapped = uiplatform::host::SnapshotWindow(window->GetHWND(), snapshot);
        }
    }
    // The loop ends only on the WM_QUIT from OnFinalMessage, so the window is already destroyed
    // when the object is deleted. The status is 0 however the run ended.
    delete window;
    CPaintManagerUI::Term();
    return 0;
}
