// The tooltip window class ("tooltips_class32"): a small top-most window that shows a
// tool's text near the pointer while tracking is active.
#include "ui/platform/window/manager.h"

#include <algorithm>

namespace uiplatform::wm {

namespace {

// One registered tool, identified by the pair of owner window and id that findTool matches on; its
// text is empty when the caller passed a callback marker or a resource id instead of a string.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE instance = nullptr;
    std::wstring text;
    LPARAM lParam = 0;
};

// Per-window tooltip state, created on WM_NCCREATE and erased on WM_NCDESTROY; current indexes
// tools, and every reader checks it against tools.size() before use.
struct TooltipData {
    std::vector<Tool> tools;
    // Zero or below means a single line with no wrapping; a positive width makes both showTip and
    // paintTooltip word-wrap to it.
    int maxWidth = -1;
    // TTM_GETDELAYTIME and TTM_SETDELAYTIME index this array directly by wParam, so the order must
    // follow the TTDT constants.
    int delays[4] = {500, 100, 5000, 500}; // automatic, reshow, autopop, initial
    bool tracking = false;
    // Stays false until the first TTM_TRACKPOSITION; until then a tracking tip is placed under the
    // pointer instead.
    bool trackPositionSet = false;
    POINT trackPosition{};
    size_t current = 0;
    bool active = true;
};

// The map is allocated once and never deleted, so no static destructor ever runs on it; all access
// happens under manager().mutex.
std::map<HWND, TooltipData>& tooltips() {
    static auto* data = new std::map<HWND, TooltipData>();
    return *data;
}

// Null for a window not created with this class or already destroyed; the pointer is into the map,
// so callers must hold the lock while using it.
TooltipData* dataOf(HWND hwnd) {
    auto it = tooltips().find(hwnd);
    return it == tooltips().end() ? nullptr : &it->second;
}

// Every field of the caller's structure is copied; text is kept only for a real string pointer, so
// a callback marker or resource id leaves the text empty, which showTip treats as nothing to show.
void copyTool(Tool& tool, const TTTOOLINFOW* info) {
    tool.flags = info->uFlags;
    tool.hwnd = info->hwnd;
    tool.id = info->uId;
    tool.rect = info->rect;
    tool.instance = info->hinst;
    tool.lParam = info->lParam;
    if (info->lpszText && info->lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(info->lpszText))
        tool.text = info->lpszText;
    else
        tool.text.clear();
}

// Linear search by hwnd and uId that returns the first match, so a later duplicate with the same
// pair is never found; the pointer is into tools and stays valid only until the vector changes.
Tool* findTool(TooltipData* d, const TTTOOLINFOW* info) {
    if (!d || !info) return nullptr;
    for (auto& t : d->tools) {
        if (t.hwnd == info->hwnd && t.id == info->uId) return &t;
    }
    return nullptr;
}

// Measuring and painting both select this font, so the computed size matches the drawn text.
HFONT tipFont() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Inner margins around the text; window sizes also add 2 for the one-pixel border painted on each
// side.
const int kPadX = 4, kPadY = 2;

// Sizes and places the window for the current tool, then shows it.
void showTip(HWND hwnd) {
    // Values are copied out under the lock so that the GDI and window calls below run without
    // holding it.
    std::wstring text;
    int maxWidth;
    POINT at;
    {
        Lock lock(manager().mutex);
        TooltipData* d = dataOf(hwnd);
        if (!d || d->current >= d->tools.size()) return;
        text = d->tools[d->current].text;
        maxWidth = d->maxWidth;
        // An explicit track position applies only to TTF_TRACK tools; any other tool is placed 20
        // pixels below the pointer.
        if (d->trackPositionSet && (d->tools[d->current].flags & TTF_TRACK))
            at = d->trackPosition;
        else
            at = POINT{manager().cursor.x, manager().cursor.y + 20};
    }
    // Empty text, including text left empty by a callback marker, hides the window instead of
    // showing an empty box.
    if (text.empty()) {
        ShowWindow(hwnd, SW_HIDE);
        return;
    }
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, tipFont());
    // With no max width the rectangle is wide enough that DT_SINGLELINE never has to wrap;
    // DT_CALCRECT shrinks r.right and sets r.bottom to fit the text.
    RECT r{0, 0, maxWidth > 0 ? maxWidth : 10000, 0};
    UINT flags = DT_CALCRECT | DT_NOPREFIX | (maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    DrawTextW(dc, text.c_str(), -1, &r, flags);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // For text measuring 100 by 13 pixels: width is 100 + 8 + 2 = 110 and height is 13 + 4 + 2 =
    // 19.
    int width = r.right - r.left + 2 * kPadX + 2, height = r.bottom - r.top + 2 * kPadY + 2;
    // Keep the tip on the monitor.
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &mi);
    // Overflow on the right shifts the tip left; overflow at the bottom flips it above the point,
    // a further 24 pixels up so it clears the pointer; the last two checks keep it inside the top
    // and left edges.
    if (at.x + width > mi.rcWork.right) at.x = mi.rcWork.right - width;
    if (at.y + height > mi.rcWork.bottom) at.y = at.y - height - 24;
    if (at.x < mi.rcWork.left) at.x = mi.rcWork.left;
    if (at.y < mi.rcWork.top) at.y = mi.rcWork.top;
    // SWP_NOACTIVATE leaves activation where it is; the invalidate forces a repaint because the
    // text may change while the size stays the same.
    SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Fills the whole client area with a grey frame, fills the inside with the info background colour,
// then draws the current tool's text inside the padding using the same wrap rule as showTip.
void paintTooltip(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    std::wstring text;
    int maxWidth = -1;
    {
        Lock lock(manager().mutex);
        TooltipData* d = dataOf(hwnd);
        if (d && d->current < d->tools.size()) text = d->tools[d->current].text;
        if (d) maxWidth = d->maxWidth;
    }
    RECT rc;
    GetClientRect(hwnd, &rc);
    // Brushes are created for each paint and deleted as soon as the fills are done.
    HBRUSH border = CreateSolidBrush(RGB(118, 118, 118));
    HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
    FillRect(dc, &rc, border);
    RECT inner = rc;
    InflateRect(&inner, -1, -1);
    FillRect(dc, &inner, back);
    DeleteObject(border);
    DeleteObject(back);
    HGDIOBJ old = SelectObject(dc, tipFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    InflateRect(&inner, -kPadX, -kPadY);
    DrawTextW(dc, text.c_str(), -1, &inner, DT_NOPREFIX | (maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    EndPaint(hwnd, &ps);
}

} // namespace

// Every message that touches TooltipData takes manager().mutex, and calls that can send messages
// (showTip, ShowWindow) are made only after the lock is released.
LRESULT CALLBACK tooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        Lock lock(manager().mutex);
        tooltips()[hwnd] = TooltipData{};
        // The window is made top-most, kept off the taskbar and never activated, before anything
        // else happens to it.
        if (Window* w = findWindow(hwnd)) w->exStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
        return TRUE;
    }
    case WM_NCDESTROY: {
        Lock lock(manager().mutex);
        tooltips().erase(hwnd);
        return 0;
    }
    // HTTRANSPARENT passes pointer input to the window below, so the tip never takes clicks.
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_PAINT:
        paintTooltip(hwnd);
        return 0;
    // Returning 1 skips default erasing, since paintTooltip fills the whole client area itself.
    case WM_ERASEBKGND:
        return 1;
    case TTM_ADDTOOLW: {
        auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
        // Structures smaller than this are rejected; adding does not check for an existing tool
        // with the same hwnd and id.
        if (!info || info->cbSize < 44) return FALSE;
        Lock lock(manager().mutex);
        TooltipData* d = dataOf(hwnd);
        if (!d) return FALSE;
        Tool tool;
        copyTool(tool, info);
        d->tools.push_back(tool);
        return TRUE;
    }
    case TTM_DELTOOLW: {
        auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
        bool hide = false;
        {
            Lock lock(manager().mutex);
            TooltipData* d = dataOf(hwnd);
            Tool* t = findTool(d, info);
            if (!t) return 0;
            // The index is taken before the erase; removing the current tool stops tracking and
            // hides the tip, and a current index after the removed one shifts down by one so it
            // still names the same tool.
            size_t index = static_cast<size_t>(t - d->tools.data());
            d->tools.erase(d->tools.begin() + static_cast<std::ptrdiff_t>(index));
            if (index == d->current) {
                d->tracking = false;
                hide = true;
            }
            if (d->current > index) d->current--;
        }
        if (hide) ShowWindow(hwnd, SW_HIDE);
        return 0;
    }
    case TTM_SETTOOLINFOW:
    // TTM_SETTOOLINFOW replaces the whole tool, while TTM_UPDATETIPTEXTW changes only the text and
    // only when a real string is given.
    case TTM_UPDATETIPTEXTW: {
        auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
        bool refresh;
        {
            Lock lock(manager().mutex);
            TooltipData* d = dataOf(hwnd);
            Tool* t = findTool(d, info);
            if (!t) return 0;
            if (msg == TTM_SETTOOLINFOW) {
                copyTool(*t, info);
            } else if (info->lpszText && info->lpszText != LPSTR_TEXTCALLBACKW &&
                       !IS_INTRESOURCE(info->lpszText)) {
                t->text = info->lpszText;
            }
            // A tracking tip that shows this very tool is resized and redrawn at once.
            refresh = d->tracking && &d->tools[d->current] == t;
        }
        if (refresh) showTip(hwnd);
        return 0;
    }
    case TTM_GETTOOLINFOW: {
        auto* info = reinterpret_cast<TTTOOLINFOW*>(lParam);
        Lock lock(manager().mutex);
        Tool* t = findTool(dataOf(hwnd), info);
        if (!t) return FALSE;
        info->uFlags = t->flags;
        info->rect = t->rect;
        info->hinst = t->instance;
        info->lParam = t->lParam;
        // The text pointer is left alone: the caller's buffer size is unknown.
        return TRUE;
    }
    case TTM_GETTOOLCOUNT: {
        Lock lock(manager().mutex);
        TooltipData* d = dataOf(hwnd);
        return d ? static_cast<LRESULT>(d->tools.size()) : 0;
    }
    // Returns the previous width; lParam is stored as given, so -1 turns wrapping off again.
    case TTM_SETMAXTIPWIDTH: {
        Lock lock(manager().mutex);
        TooltipData* d = dataOf(hwnd);
        if (!d) return -1;
        int old = d->maxWidth;
        d->maxWidth = static_cast<int>(lParam);
        return old;
    }
    case TTM_GETMAXTIPWIDTH: {
        Lock lock(manager().mutex);
        TooltipData* d = dataOf(hwnd);
        return d ? d->maxWidth : -1;
    }
    case TTM_GETDELAYTIME: {
        Lock lock(manager().mutex);
        TooltipData* d = dataOf(hwnd);
        // wParam indexes delays directly, and TTDT_INITIAL is the highest valid index.
        if (!d || wParam > TTDT_INITIAL) return 0;
        return d->delays[wParam];
    }
    case TTM_SETDELAYTIME: {
        Lock lock(manager().mutex);
        TooltipData* d = dataOf(hwnd);
        if (!d || wParam > TTDT_INITIAL) return 0;
        // Only the signed low word counts; a negative value restores the default for that delay.
        int value = static_cast<SHORT>(LOWORD(lParam));
        // With 400 this sets initial 400, reshow 80, autopop 4000 and automatic 400; with a
        // negative value the double-click time is used as the base instead.
        if (wParam == TTDT_AUTOMATIC) {
            int initial = value < 0 ? static_cast<int>(GetDoubleClickTime()) : value;
            d->delays[TTDT_INITIAL] = initial;
            d->delays[TTDT_RESHOW] = initial / 5;
            d->delays[TTDT_AUTOPOP] = initial * 10;
            d->delays[TTDT_AUTOMATIC] = initial;
        } else {
            static const int defaults[4] = {500, 100, 5000, 500};
            d->delays[wParam] = value < 0 ? defaults[wParam] : value;
        }
        return 0;
    }
    case TTM_TRACKPOSITION: {
        bool refresh;
        {
            Lock lock(manager().mutex);
            TooltipData* d = dataOf(hwnd);
            if (!d) return 0;
            // Screen coordinates packed into lParam; GET_X_LPARAM and GET_Y_LPARAM keep their sign
            // for monitors left of or above the primary one.
            d->trackPosition = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            d->trackPositionSet = true;
            refresh = d->tracking;
        }
        if (refresh) showTip(hwnd);
        return 0;
    }
    case TTM_TRACKACTIVATE: {
        auto* info = reinterpret_cast<const TTTOOLINFOW*>(lParam);
        bool show;
        {
            Lock lock(manager().mutex);
            TooltipData* d = dataOf(hwnd);
            if (!d) return 0;
            // Activation makes the tool current; it is refused when the tool is unknown or the
            // tooltip was deactivated by TTM_ACTIVATE.
            if (wParam) {
                Tool* t = findTool(d, info);
                if (!t || !d->active) return 0;
                d->current = static_cast<size_t>(t - d->tools.data());
                d->tracking = true;
            } else {
                d->tracking = false;
            }
            show = d->tracking;
        }
        if (show)
            showTip(hwnd);
        else
            ShowWindow(hwnd, SW_HIDE);
        return 0;
    }
    // Only hides the window; tracking stays on, so a later TTM_TRACKPOSITION shows the tip again.
    case TTM_POP:
        ShowWindow(hwnd, SW_HIDE);
        return 0;
    case TTM_ACTIVATE: {
        {
            Lock lock(manager().mutex);
            TooltipData* d = dataOf(hwnd);
            if (!d) return 0;
            d->active = wParam != 0;
            // Deactivating also ends tracking, so a later TTM_TRACKPOSITION does not reshow the
            // tip.
            if (!d->active) d->tracking = false;
        }
        if (!wParam) ShowWindow(hwnd, SW_HIDE);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace uiplatform::wm

// Window classes of the common controls are always registered here.
void WINAPI InitCommonControls() {}
// Succeeds only when the size field matches; the requested classes are not looked at.
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX);
}
