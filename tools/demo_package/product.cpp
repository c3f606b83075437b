// QuorvelStudio.exe, the demo product: one window through the platform layer that says the
// product is installed and where.
//   QuorvelStudio.exe [--exit-after <milliseconds>]
#include "ui/platform/win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Used both as the window size passed at creation and as the extents of the background and text.
const int kWidth = 480, kHeight = 280;
// Set once by main before the window exists and read on every paint.
wchar_t installedAt[MAX_PATH] = L"";

void fill(HDC dc, const RECT& r, COLORREF color) {
    // Created and deleted on each call, so no brush outlives a paint.
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    fill(dc, RECT{0, 0, kWidth, kHeight}, RGB(246, 248, 252));
    fill(dc, RECT{0, 0, kWidth, 64}, RGB(29, 79, 145));
    SetBkMode(dc, TRANSPARENT);
    // A negative height asks GDI for a character height of that many pixels.
    HFONT title =
        CreateFontW(-24, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Microsoft YaHei");
    HFONT body =
        CreateFontW(-15, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Microsoft YaHei");
    // The original font is put back before both fonts are deleted, since a font still selected
    // into a DC must not be deleted.
    HGDIOBJ old = SelectObject(dc, title);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT header{24, 0, kWidth - 24, 64};
    DrawTextW(dc, L"Quorvel Studio", -1, &header, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    SelectObject(dc, body);
    SetTextColor(dc, RGB(34, 40, 52));
    RECT text{24, 92, kWidth - 24, 150};
    DrawTextW(dc, L"Quorvel Studio 已安装，可以开始使用了。\nQuorvel Studio is installed and ready.", -1,
              &text, DT_WORDBREAK | DT_LEFT);
    SetTextColor(dc, RGB(96, 104, 120));
    RECT where{24, 170, kWidth - 24, kHeight - 24};
    std::wstring line = std::wstring(L"安装位置 / Installed in:\n") + installedAt;
    // DT_EDITCONTROL lays the path out as a multiline edit control would and hides a last line
    // only partly inside `where`.
    DrawTextW(dc, line.c_str(), -1, &where, DT_WORDBREAK | DT_EDITCONTROL | DT_LEFT);
    SelectObject(dc, old);
    DeleteObject(title);
    DeleteObject(body);
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
    // The only timer is the --exit-after one, so any WM_TIMER ends the program.
    case WM_TIMER:
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace

int main(int argc, char** argv) {
    UINT exitAfter = 0;
    for (int i = 1; i < argc; ++i) {
        // A value that is not a number gives 0 and so no timer; any other argument, or
        // --exit-after without a value, prints the usage and exits 2.
        if (std::strcmp(argv[i], "--exit-after") == 0 && i + 1 < argc) {
            exitAfter = static_cast<UINT>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: %s [--exit-after <milliseconds>]\n", argv[0]);
            return 2;
        }
    }
    // The folder this program runs from is where the setup put it.
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self);
    // Cuts at the last backslash, so C:\A\B\QuorvelStudio.exe leaves C:\A\B; with no backslash
    // erase(0) leaves it empty.
    folder.erase(folder.find_last_of(L'\\') == std::wstring::npos ? 0 : folder.find_last_of(L'\\'));
    lstrcpynW(installedAt, folder.c_str(), MAX_PATH);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"QuorvelStudio";
    if (!RegisterClassExW(&wc)) return 1;
    HWND hwnd = CreateWindowExW(0, L"QuorvelStudio", L"Quorvel Studio", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd) return 1;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    if (exitAfter) SetTimer(hwnd, 1, exitAfter, nullptr);
    MSG msg;
    // GetMessageW returns 0 on WM_QUIT and -1 on error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    std::printf("Quorvel Studio closed\n");
    // WM_QUIT carries the code of PostQuitMessage(0), so a normal close returns 0.
    return static_cast<int>(msg.wParam);
}
