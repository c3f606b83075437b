// Popup menus: menu handles with their items, and TrackPopupMenu as the display's answer or a
// modal popup window of the layer's own that closes on a choice, a click outside or Escape.
#include "ui/platform/base/handle_table.h"
#include "ui/platform/window/manager.h"

#include <algorithm>

namespace uiplatform::wm {

namespace {

// `mutex` guards `items` and `tracking`; the object is shared through the handle table.
struct MenuObject {
    std::mutex mutex;
    std::vector<PopupMenuItem> items;
    bool tracking = false;
};

HandleTable<MenuObject>& menuTable() {
    // Menus are handed out as shared pointers, so a menu removed from the table stays alive while
    // a call still holds it.
    static auto* table = new HandleTable<MenuObject>(kMenuHandleTag); // windows may outlive statics
    return *table;
}

std::shared_ptr<MenuObject> menuOf(HMENU h) {
    auto menu = menuTable().find(reinterpret_cast<uintptr_t>(h));
    if (!menu) SetLastError(ERROR_INVALID_MENU_HANDLE);
    return menu;
}

// The item an id or a position names; null when there is none.
PopupMenuItem* itemOf(MenuObject& m, UINT id, UINT flags) {
    // By position, separators count; by id, separators are skipped and the first item with a
    // matching id wins.
    if (flags & MF_BYPOSITION) return id < m.items.size() ? &m.items[id] : nullptr;
    for (auto& item : m.items)
        if (!item.separator && item.id == id) return &item;
    return nullptr;
}

// Layout sizes are in pixels: the row height of an item, the row height of a separator, and the
// left margin kept for the check mark.
constexpr int kItemHeight = 24;
constexpr int kSeparatorHeight = 9;
constexpr int kTextIndent = 28;

// State of one displayed own-drawn menu. `items` is a snapshot taken when tracking started, and
// `rects` runs parallel to it. `hot` is −1 for no highlighted item. `result` and `done` are set by
// finishMenu.
struct OpenMenu {
    std::vector<PopupMenuItem> items;
    std::vector<RECT> rects; // client coordinates
    int hot = -1;
    bool armed = false; // a button release chooses only after the pointer moved or a press inside
    // The cursor position in menu client coordinates when the menu appeared, used to tell real
    // movement from the first move message.
    POINT shownAt{};
    UINT result = 0;
    bool done = false;
};

// Maps each open menu window to its state and is guarded by the manager mutex. popupMenuProc uses
// it to find the state of its window.
std::map<HWND, OpenMenu*>& openMenus() {
    static auto* menus = new std::map<HWND, OpenMenu*>();
    return *menus;
}

OpenMenu* openMenuOf(HWND hwnd) {
    Lock lock(manager().mutex);
    auto it = openMenus().find(hwnd);
    return it == openMenus().end() ? nullptr : it->second;
}

HFONT menuFont() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

int itemAt(const OpenMenu* d, POINT pt) {
    for (size_t i = 0; i < d->rects.size(); ++i)
        if (PtInRect(&d->rects[i], pt)) return static_cast<int>(i);
    return -1;
}

bool choosable(const OpenMenu* d, int i) {
    return i >= 0 && static_cast<size_t>(i) < d->items.size() &&
           !d->items[static_cast<size_t>(i)].separator && !d->items[static_cast<size_t>(i)].grayed;
}

// The whole menu is invalidated only when the highlight actually changes.
void setHot(HWND hwnd, OpenMenu* d, int hot) {
    if (d->hot == hot) return;
    d->hot = hot;
    InvalidateRect(hwnd, nullptr, FALSE);
}

void moveHot(HWND hwnd, OpenMenu* d, int step) {
    int n = static_cast<int>(d->items.size());
    int i = d->hot;
    // At most n tries, so a menu of only separators, or an empty one, leaves the highlight alone.
    for (int tries = 0; tries < n; ++tries) {
        // The highlight wraps around; from no highlight it starts at the first item going down or
        // the last going up. For example, with 4 items and `hot` 3, a step of 1 gives 0.
        // Separators are skipped, but grayed items are not.
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (!d->items[static_cast<size_t>(i)].separator) {
            setHot(hwnd, d, i);
            return;
        }
    }
}

void paintMenu(HWND hwnd, OpenMenu* d) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH border = CreateSolidBrush(RGB(160, 160, 160));
    HBRUSH face = CreateSolidBrush(RGB(249, 249, 249));
    HBRUSH hot = CreateSolidBrush(RGB(0, 120, 215));
    HBRUSH line = CreateSolidBrush(RGB(215, 215, 215));
    // The border brush fills everything, then the face brush fills everything except a 1-pixel
    // edge.
    FillRect(dc, &rc, border);
    RECT inner = rc;
    InflateRect(&inner, -1, -1);
    FillRect(dc, &inner, face);
    HGDIOBJ oldFont = SelectObject(dc, menuFont());
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < d->items.size(); ++i) {
        const PopupMenuItem& item = d->items[i];
        RECT r = d->rects[i];
        if (item.separator) {
            // A separator is a 1-pixel line across the middle of its row, starting at the text
            // column.
            RECT sep{r.left + kTextIndent, (r.top + r.bottom) / 2, r.right - 4, (r.top + r.bottom) / 2 + 1};
            FillRect(dc, &sep, line);
            continue;
        }
        // Grayed items are never drawn highlighted, even when `hot` points at them.
        bool isHot = static_cast<int>(i) == d->hot && !item.grayed;
        if (isHot) FillRect(dc, &r, hot);
        SetTextColor(dc, item.grayed ? RGB(160, 160, 160) : isHot ? RGB(255, 255, 255) : RGB(0, 0, 0));
        if (item.checked) {
            RECT mark{r.left + 4, r.top, r.left + kTextIndent, r.bottom};
            DrawTextW(dc, L"\u2713", 1, &mark, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        RECT tr{r.left + kTextIndent, r.top, r.right - 12, r.bottom};
        DrawTextW(dc, item.text.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, oldFont);
    // The brushes are created for each paint and deleted here, after the stock font is put back.
    for (HBRUSH b : {border, face, hot, line})
        DeleteObject(b);
    EndPaint(hwnd, &ps);
}

// The character after a single "&", lower-cased; 0 for none.
wchar_t mnemonicOf(const std::wstring& text) {
    // "&&" stands for a literal ampersand and is skipped as a pair. For example, "Save &As" gives
    // 'a', and "R&&D" gives 0.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != L'&') continue;
        if (text[i + 1] == L'&') {
            ++i;
            continue;
        }
        return static_cast<wchar_t>(towlower(static_cast<wint_t>(text[i + 1])));
    }
    return 0;
}

// Only marks the menu as finished; the loop in runOwnMenu notices `done` and closes the window.
void finishMenu(OpenMenu* d, UINT result) {
    d->result = result;
    d->done = true;
}

// Keys reach the menu whichever window has the focus, as with a menu's own message loop.
bool menuKey(HWND hwnd, OpenMenu* d, const MSG& msg) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
        switch (msg.wParam) {
        case VK_ESCAPE:
        case VK_MENU:
            // Escape and Alt close the menu with no choice.
            finishMenu(d, 0);
            break;
        case VK_UP:
            moveHot(hwnd, d, -1);
            break;
        case VK_DOWN:
            moveHot(hwnd, d, 1);
            break;
        case VK_RETURN:
        case VK_SPACE:
            if (choosable(d, d->hot)) finishMenu(d, d->items[static_cast<size_t>(d->hot)].id);
            break;
        default:
            break;
        }
        // Translation makes the matching WM_CHAR arrive, which the mnemonic branch below handles.
        TranslateMessage(&msg);
        // Keyboard messages are consumed by the menu and never reach the focused window.
        return true;
    }
    if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
        auto ch = static_cast<wchar_t>(towlower(static_cast<wint_t>(msg.wParam)));
        // A typed character chooses the first enabled item whose mnemonic matches it.
        for (size_t i = 0; i < d->items.size(); ++i)
            if (choosable(d, static_cast<int>(i)) && ch && mnemonicOf(d->items[i].text) == ch) {
                finishMenu(d, d->items[i].id);
                break;
            }
        return true;
    }
    return msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
}

bool menuMouse(HWND hwnd, OpenMenu* d, const MSG& msg) {
    if (msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST) return false;
    // Mouse messages meant for other windows are swallowed, so nothing under the menu reacts while
    // it is open.
    if (msg.hwnd != hwnd) {
        // Without the capture (it was taken away) a press elsewhere still ends the menu.
        if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN)
            finishMenu(d, 0);
        return true;
    }
    POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    RECT client;
    GetClientRect(hwnd, &client);
    bool inside = PtInRect(&client, pt) != FALSE;
    int at = inside ? itemAt(d, pt) : -1;
    switch (msg.message) {
    case WM_MOUSEMOVE:
        // Any real move away from where the pointer was when the menu appeared arms the menu. This
        // stops the release of the button that opened the menu from choosing an item at once.
        if (pt.x != d->shownAt.x || pt.y != d->shownAt.y) d->armed = true;
        setHot(hwnd, d, choosable(d, at) ? at : -1);
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        if (!inside)
            finishMenu(d, 0); // a click outside dismisses; the click itself is eaten
        else
            d->armed = true;
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // A middle-button release never chooses an item.
        if (d->armed && choosable(d, at)) finishMenu(d, d->items[static_cast<size_t>(at)].id);
        break;
    default:
        break;
    }
    return true;
}

// Shows the menu as a window of its own and runs a nested message loop until a choice or a cancel.
// It returns the chosen id, or 0.
UINT runOwnMenu(const PopupMenuRequest& request, UINT flags, HWND owner) {
    auto* d = new OpenMenu();
    d->items = request.items;
    // Layout: one column of items as wide as the widest text.
    HDC screen = GetDC(nullptr);
    HGDIOBJ oldFont = SelectObject(screen, menuFont());
    // The width is at least 120 pixels, otherwise the widest text plus the indent and 40 pixels,
    // capped at 800. Rows start 3 pixels down.
    int width = 120, y = 3;
    for (const auto& item : d->items) {
        int h = item.separator ? kSeparatorHeight : kItemHeight;
        if (!item.separator) {
            RECT tr{0, 0, 0, 0};
            DrawTextW(screen, item.text.c_str(), -1, &tr, DT_CALCRECT | DT_SINGLELINE);
            width = std::max<int>(width, tr.right - tr.left + kTextIndent + 40);
        }
        d->rects.push_back(RECT{3, y, 0, y + h});
        y += h;
    }
    SelectObject(screen, oldFont);
    ReleaseDC(nullptr, screen);
    width = std::min(width, 800);
    for (auto& r : d->rects)
        r.right = width - 3;
    // For example, two items and a separator give row tops 3, 27 and 51, so y ends at 60 and the
    // height is 63.
    int height = y + 3;
    // Placement: at the point as the flags align it, kept on the monitor (flipped when needed).
    POINT pt = request.pt;
    int x = (flags & TPM_RIGHTALIGN) ? pt.x - width : (flags & TPM_CENTERALIGN) ? pt.x - width / 2 : pt.x;
    int top = (flags & TPM_BOTTOMALIGN)    ? pt.y - height
              : (flags & TPM_VCENTERALIGN) ? pt.y - height / 2
                                           : pt.y;
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromPoint(pt, MONITOR_DEFAULTTONEAREST), &mi);
    RECT work = mi.rcWork;
    // A menu that would leave the work area on the right opens to the left of the point instead.
    // For example, x 1900 with width 200 and a work area ending at 1920 gives 1700. Bottom
    // overflow is handled the same way upwards.
    if (x + width > work.right) x = std::max<int>(work.left, pt.x - width);
    if (top + height > work.bottom) top = std::max<int>(work.top, pt.y - height);
    x = std::max<int>(x, work.left);
    top = std::max<int>(top, work.top);
    HWND top_ = nullptr;
    {
        Lock lock(manager().mutex);
        top_ = topLevelOf(owner);
    }
    // The owner's top-level window parents the popup, and WS_EX_NOACTIVATE leaves the focus with
    // the application.
    HWND menu = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"#32768", L"", WS_POPUP,
                                x, top, width, height, top_, nullptr, nullptr, nullptr);
    if (!menu) {
        delete d;
        return 0;
    }
    {
        Lock lock(manager().mutex);
        openMenus()[menu] = d;
        // Recorded before the window shows, so the first mouse move can be compared against it.
        d->shownAt = manager().cursor;
        d->shownAt.x -= x;
        d->shownAt.y -= top;
    }
    ShowWindow(menu, SW_SHOWNOACTIVATE);
    UpdateWindow(menu);
    // Capture sends all mouse input to the menu window, so a click anywhere can be judged as
    // inside or outside.
    SetCapture(menu);
    MSG msg;
    bool quit = false;
    while (!d->done && IsWindow(menu) && IsWindow(owner)) {
        // A WM_QUIT ends the menu and is posted again after cleanup, so the caller's own loop
        // still sees it.
        if (!GetMessageW(&msg, nullptr, 0, 0)) {
            quit = true;
            break;
        }
        if (menuKey(menu, d, msg) || menuMouse(menu, d, msg)) continue;
        if (msg.message == WM_CAPTURECHANGED && msg.hwnd == menu) break;
        DispatchMessageW(&msg);
        // Losing the capture during dispatch cancels the menu.
        if (GetCapture() != menu && !d->done) break; // someone else took the pointer
    }
    UINT result = d->done ? d->result : 0;
    if (GetCapture() == menu) ReleaseCapture();
    if (IsWindow(menu)) DestroyWindow(menu);
    {
        Lock lock(manager().mutex);
        // The state is removed from the map only after the window is destroyed, so popupMenuProc
        // can still find it during destruction and never sees it once it is deleted.
        openMenus().erase(menu);
    }
    delete d;
    if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
    return result;
}

} // namespace

LRESULT CALLBACK popupMenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    OpenMenu* d = openMenuOf(hwnd);
    // Windows of this class without an open menu state behave as plain windows.
    if (!d) return DefWindowProcW(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT:
        paintMenu(hwnd, d);
        return 0;
    case WM_ERASEBKGND:
        // paintMenu fills the whole client area itself, so no separate erase is needed.
        return 1;
    case WM_MOUSEACTIVATE:
        // Clicking the menu does not activate it, so the owner keeps the focus.
        return MA_NOACTIVATE;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace uiplatform::wm

using namespace uiplatform::wm;

HMENU WINAPI CreatePopupMenu() {
    uintptr_t h = menuTable().insert(std::make_shared<MenuObject>());
    // A zero handle means the table could not store the menu.
    if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return reinterpret_cast<HMENU>(h);
}

BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    auto menu = menuOf(hMenu);
    if (!menu) return FALSE;
    constexpr UINT known = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR;
    // Ids above 0xFFFF are refused, because WM_COMMAND carries the id in a 16-bit word. Only
    // grayed, disabled, checked and separator flags are accepted.
    if ((uFlags & ~known) || (!(uFlags & MF_SEPARATOR) && !lpNewItem) || uIDNewItem > 0xFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    PopupMenuItem item;
    item.separator = (uFlags & MF_SEPARATOR) != 0;
    item.id = item.separator ? 0 : static_cast<UINT>(uIDNewItem);
    // Item text is cut to at most 1024 characters.
    if (!item.separator) item.text.assign(lpNewItem, std::min<size_t>(wcslen(lpNewItem), 1024));
    // MF_DISABLED and MF_GRAYED both mark an item as grayed.
    item.grayed = (uFlags & (MF_GRAYED | MF_DISABLED)) != 0;
    item.checked = (uFlags & MF_CHECKED) != 0;
    std::lock_guard<std::mutex> lock(menu->mutex);
    // A menu holds at most 4096 items.
    if (menu->items.size() >= 4096) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    menu->items.push_back(std::move(item));
    return TRUE;
}

int WINAPI GetMenuItemCount(HMENU hMenu) {
    auto menu = menuOf(hMenu);
    if (!menu) return -1;
    std::lock_guard<std::mutex> lock(menu->mutex);
    return static_cast<int>(menu->items.size());
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    auto menu = menuOf(hMenu);
    if (!menu) return static_cast<UINT>(-1);
    std::lock_guard<std::mutex> lock(menu->mutex);
    PopupMenuItem* item = itemOf(*menu, uId, uFlags);
    if (!item) return static_cast<UINT>(-1);
    if (item->separator) return MF_SEPARATOR;
    return (item->grayed ? MF_GRAYED : 0) | (item->checked ? MF_CHECKED : 0);
}

BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    auto menu = menuOf(hMenu);
    if (!menu) return -1;
    std::lock_guard<std::mutex> lock(menu->mutex);
    PopupMenuItem* item = itemOf(*menu, uIDEnableItem, uEnable);
    if (!item) return -1;
    // Returns the item's state from before the change.
    BOOL previous = item->grayed ? MF_GRAYED : MF_ENABLED;
    item->grayed = (uEnable & (MF_GRAYED | MF_DISABLED)) != 0;
    return previous;
}

BOOL WINAPI DestroyMenu(HMENU hMenu) {
    // Removing the handle does not end a TrackPopupMenu that already holds the menu, because it
    // keeps its own shared pointer.
    if (!menuTable().remove(reinterpret_cast<uintptr_t>(hMenu))) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
    auto menu = menuOf(hMenu);
    if (!menu) return FALSE;
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard<std::mutex> lock(menu->mutex);
        // The flag is set under the menu lock, so a second TrackPopupMenu on the same menu fails
        // while the first is still showing.
        if (menu->tracking) {
            SetLastError(ERROR_INVALID_PARAMETER); // one popup at a time per menu
            return FALSE;
        }
        menu->tracking = true;
    }
    bool notify = !(uFlags & TPM_NONOTIFY);
    // The messages are sent without the menu lock, so handlers such as WM_INITMENUPOPUP can still
    // change the menu with AppendMenuW.
    if (notify) {
        SendMessageW(hWnd, WM_ENTERMENULOOP, TRUE, 0);
        SendMessageW(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
    }
    PopupMenuRequest request;
    request.owner = hWnd;
    request.pt = POINT{x, y};
    {
        std::lock_guard<std::mutex> lock(menu->mutex);
        // The items are copied after WM_INITMENUPOPUP, so changes made there show, while changes
        // made during tracking do not.
        request.items = menu->items;
    }
    UINT command = 0;
    // An empty menu shows nothing and gives command 0.
    if (!request.items.empty()) {
        Backend* backend;
        {
            Lock lock(manager().mutex);
            backend = currentBackend();
        }
        // The backend gets the first chance to show the menu; the own-drawn window is used only
        // when it declines.
        if (!backend->answerPopupMenu(request, &command)) command = runOwnMenu(request, uFlags, hWnd);
    }
    {
        std::lock_guard<std::mutex> lock(menu->mutex);
        menu->tracking = false;
    }
    if (notify && IsWindow(hWnd)) SendMessageW(hWnd, WM_EXITMENULOOP, TRUE, 0);
    // With TPM_RETURNCMD the chosen id is returned directly, and 0 means no choice.
    if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(command);
    // Otherwise a choice is posted as WM_COMMAND, and TRUE is returned even when the menu was
    // cancelled.
    if (command && notify && IsWindow(hWnd)) PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return TRUE;
}
