// MessageBoxW: the display's answer when it gives one, else a modal window of the layer's own.
#include "ui/platform/window/manager.h"

#include <algorithm>

namespace uiplatform::wm {

namespace {

// `rect` is in client coordinates and is filled in by the layout in `MessageBoxW`.
struct BoxButton {
    int id;
    const wchar_t* label;
    RECT rect;
};

// `result` 0 means no answer yet; the modal loop runs until it changes. `pressed` is the button
// under a held mouse press, or -1. `defaultIndex` also moves with Tab and the arrow keys, acting
// as keyboard focus.
struct BoxData {
    std::wstring text;
    std::vector<BoxButton> buttons;
    int defaultIndex = 0;
    int cancelId = 0; // 0: the box cannot be cancelled
    int result = 0;
    int pressed = -1;
    RECT textRect{};
};

// Maps each live box window to its data, under the manager's mutex. The map is allocated once and
// never destroyed.
std::map<HWND, BoxData*>& boxes() {
    static auto* boxes = new std::map<HWND, BoxData*>();
    return *boxes;
}

// `cancelId` is what Escape and closing answer. Abort/Retry/Ignore and Yes/No have none, so they
// cannot be dismissed that way. Any other type becomes a single OK that also serves as cancel.
std::vector<BoxButton> buttonsOf(UINT type, int* cancelId) {
    *cancelId = 0;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        *cancelId = IDCANCEL;
        return {{IDOK, L"OK", {}}, {IDCANCEL, L"Cancel", {}}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, L"Abort", {}}, {IDRETRY, L"Retry", {}}, {IDIGNORE, L"Ignore", {}}};
    case MB_YESNOCANCEL:
        *cancelId = IDCANCEL;
        return {{IDYES, L"Yes", {}}, {IDNO, L"No", {}}, {IDCANCEL, L"Cancel", {}}};
    case MB_YESNO:
        return {{IDYES, L"Yes", {}}, {IDNO, L"No", {}}};
    case MB_RETRYCANCEL:
        *cancelId = IDCANCEL;
        return {{IDRETRY, L"Retry", {}}, {IDCANCEL, L"Cancel", {}}};
    default:
        *cancelId = IDOK;
        return {{IDOK, L"OK", {}}};
    }
}

// `MB_DEFBUTTON3` is tested first, so `MB_DEFBUTTON4`, whose bits include it, also maps to index
// 2. The index is clamped to the last button, so Yes/No with `MB_DEFBUTTON3` selects No. The count
// is at least 1.
int defaultIndex(UINT type, size_t count) {
    size_t index = (type & MB_DEFBUTTON3) ? 2 : (type & MB_DEFBUTTON2) ? 1 : 0;
    return static_cast<int>(std::min(index, count - 1));
}

HFONT boxFont() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The lock covers only the lookup. The data stays valid until `MessageBoxW` erases it after
// destroying the window.
BoxData* boxOf(HWND hwnd) {
    Lock lock(manager().mutex);
    auto it = boxes().find(hwnd);
    return it == boxes().end() ? nullptr : it->second;
}

void paintBox(HWND hwnd, BoxData* d) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &rc, white);
    // The grey button bar starts 12 px above the button row and runs to the bottom.
    RECT bar{0, d->buttons.front().rect.top - 12, rc.right, rc.bottom};
    FillRect(dc, &bar, face);
    HGDIOBJ oldFont = SelectObject(dc, boxFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT tr = d->textRect;
    DrawTextW(dc, d->text.c_str(), -1, &tr, DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    HBRUSH border = CreateSolidBrush(RGB(173, 173, 173));
    HBRUSH focus = CreateSolidBrush(RGB(0, 120, 215));
    HBRUSH button = CreateSolidBrush(RGB(225, 225, 225));
    HBRUSH down = CreateSolidBrush(RGB(204, 228, 247));
    // Each button is a 1-px frame, blue for the default and grey otherwise, around a fill that is
    // light blue while pressed.
    for (size_t i = 0; i < d->buttons.size(); ++i) {
        RECT b = d->buttons[i].rect;
        FillRect(dc, &b, static_cast<int>(i) == d->defaultIndex ? focus : border);
        InflateRect(&b, -1, -1);
        FillRect(dc, &b, static_cast<int>(i) == d->pressed ? down : button);
        DrawTextW(dc, d->buttons[i].label, -1, &b, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, oldFont);
    // Brushes are created for each paint and all deleted here; the stock font is deselected first.
    for (HBRUSH b : {white, face, border, focus, button, down})
        DeleteObject(b);
    EndPaint(hwnd, &ps);
}

int buttonAt(BoxData* d, POINT pt) {
    for (size_t i = 0; i < d->buttons.size(); ++i)
        if (PtInRect(&d->buttons[i].rect, pt)) return static_cast<int>(i);
    return -1;
}

} // namespace

// Messages arriving before the window is registered in `boxes()`, such as those during creation,
// go to `DefWindowProcW`. Handlers only set `result`, which the modal loop checks after each
// dispatched message.
LRESULT CALLBACK messageBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    BoxData* d = boxOf(hwnd);
    if (!d) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT:
        paintBox(hwnd, d);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN: {
        d->pressed = buttonAt(d, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // Capture makes the button-up reach the box even when released outside it.
        if (d->pressed >= 0) {
            SetCapture(hwnd);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        int at = buttonAt(d, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (GetCapture() == hwnd) ReleaseCapture();
        // A click counts only when released over the same button it was pressed on.
        if (at >= 0 && at == d->pressed) d->result = d->buttons[static_cast<size_t>(at)].id;
        d->pressed = -1;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_SPACE)
            d->result = d->buttons[static_cast<size_t>(d->defaultIndex)].id;
        else if (wParam == VK_ESCAPE && d->cancelId)
            d->result = d->cancelId;
        else if (wParam == VK_TAB || wParam == VK_LEFT || wParam == VK_RIGHT) {
            int n = static_cast<int>(d->buttons.size());
            bool back = wParam == VK_LEFT || (wParam == VK_TAB && GetKeyState(VK_SHIFT) < 0);
            // Left or Shift+Tab steps back with wraparound. For example, with 3 buttons at index
            // 0, Left gives `(0 + 2) % 3 = 2`.
            d->defaultIndex = (d->defaultIndex + (back ? n - 1 : 1)) % n;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    // Not passed to `DefWindowProcW`, so the window stays alive; a box without a cancel answer
    // ignores closing.
    case WM_CLOSE:
        if (d->cancelId) d->result = d->cancelId;
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace uiplatform::wm

using namespace uiplatform::wm;

// The backend may answer the box itself. Otherwise the box measures the text wrapped at 420 px and
// sizes the window around it. For example, two buttons give a row width of `2*88-8 = 168`, and
// 300x45 text gives width 340 and height 135.
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    int cancelId;
    auto buttons = buttonsOf(type, &cancelId);
    int defIndex = defaultIndex(type, buttons.size());
    std::wstring body = text ? text : L"";
    std::wstring title = caption ? caption : L"Error";
    Backend* backend;
    {
        Lock lock(manager().mutex);
        backend = currentBackend();
    }
    // The backend receives the id of the default button along with the text, caption and type.
    int answer = 0;
    if (backend->answerMessageBox(
            MessageBoxRequest{owner, body, title, type, buttons[static_cast<size_t>(defIndex)].id}, &answer))
        return answer;
    HWND top = nullptr;
    if (owner) {
        Lock lock(manager().mutex);
        top = topLevelOf(owner);
    }
    // Layout: wrapped text above a row of buttons.
    HDC screen = GetDC(nullptr);
    HGDIOBJ oldFont = SelectObject(screen, boxFont());
    RECT tr{0, 0, 420, 0};
    DrawTextW(screen, body.c_str(), -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    SelectObject(screen, oldFont);
    ReleaseDC(nullptr, screen);
    const int bw = 80, bh = 26, gap = 8, margin = 20;
    int buttonsWidth = static_cast<int>(buttons.size()) * (bw + gap) - gap;
    // The width is never below 260 px, and the buttons sit right-aligned under the text. In the
    // example they start at x = 340-20-168 = 152 and y = 135-12-26 = 97.
    int width = std::max<int>(std::max<int>(tr.right - tr.left, buttonsWidth) + 2 * margin, 260);
    int height = margin + (tr.bottom - tr.top) + margin + 12 + bh + 12;
    auto* d = new BoxData();
    d->text = body;
    d->textRect = RECT{margin, margin, width - margin, margin + (tr.bottom - tr.top)};
    d->cancelId = cancelId;
    d->defaultIndex = defIndex;
    int x = width - margin - buttonsWidth, y = height - 12 - bh;
    for (auto& b : buttons) {
        b.rect = RECT{x, y, x + bw, y + bh};
        x += bw + gap;
    }
    d->buttons = buttons;
    RECT center;
    // The box is centred over the owner's top-level window, or over the primary monitor's work
    // area without an owner.
    if (top)
        GetWindowRect(top, &center);
    else {
        MONITORINFO mi{};
        mi.cbSize = sizeof(mi);
        GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
        center = mi.rcWork;
    }
    int bx = (center.left + center.right - width) / 2, by = (center.top + center.bottom - height) / 2;
    HWND box =
        CreateWindowExW(WS_EX_DLGMODALFRAME | ((type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0),
                        L"#32770", title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, bx, by, width, height,
                        top, nullptr, nullptr, nullptr);
    if (!box) {
        delete d;
        return 0;
    }
    {
        Lock lock(manager().mutex);
        // Registered only after creation, so earlier messages fall through to the default
        // procedure.
        boxes()[box] = d;
    }
    // The owner is disabled while the box is up and re-enabled only if it was enabled before.
    bool reenable = top && IsWindowEnabled(top);
    if (reenable) EnableWindow(top, FALSE);
    ShowWindow(box, SW_SHOWNORMAL);
    SetForegroundWindow(box);
    MSG msg;
    bool quit = false;
    // The loop ends on an answer, on the box being destroyed elsewhere, or on `WM_QUIT`.
    while (d->result == 0 && IsWindow(box)) {
        if (!GetMessageW(&msg, nullptr, 0, 0)) {
            quit = true;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // With no answer, the cancel id is used, else the default button's id.
    int result = d->result ? d->result : (cancelId ? cancelId : buttons[static_cast<size_t>(defIndex)].id);
    if (reenable) EnableWindow(top, TRUE);
    if (IsWindow(box)) DestroyWindow(box);
    if (top && IsWindow(top)) SetActiveWindow(top);
    {
        Lock lock(manager().mutex);
        boxes().erase(box);
    }
    delete d;
    // `msg` still holds the retrieved `WM_QUIT`; it is posted again after cleanup so the caller's
    // own loop also ends.
    if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
    return result;
}
