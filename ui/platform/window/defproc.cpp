// DefWindowProcW: what a window does with the messages it leaves alone.
#include "ui/platform/window/manager.h"

#include <algorithm>

namespace uiplatform::wm {

void applyIcon(Window* w);

namespace {

// Maps the low four bits of an SC_SIZE command to a hit code. For example, SC_SIZE + 4 gives k =
// 4, which is HTTOPLEFT. Zero and anything above 8 give HTNOWHERE.
int hitFromSizeCommand(WPARAM cmd) {
    // SC_SIZE + WMSZ_LEFT(1) .. WMSZ_BOTTOMRIGHT(8), in the order of the HT codes.
    static const int map[] = {HTNOWHERE,  HTLEFT,   HTRIGHT,      HTTOP,        HTTOPLEFT,
                              HTTOPRIGHT, HTBOTTOM, HTBOTTOMLEFT, HTBOTTOMRIGHT};
    int k = static_cast<int>(cmd & 0xF);
    return k >= 1 && k <= 8 ? map[k] : HTNOWHERE;
}

// The inverse of hitFromSizeCommand for the eight border codes. Any other hit gives 0, which makes
// the caller send nothing.
WPARAM sizeCommandFromHit(int hit) {
    switch (hit) {
    case HTLEFT:
        return SC_SIZE + 1;
    case HTRIGHT:
        return SC_SIZE + 2;
    case HTTOP:
        return SC_SIZE + 3;
    case HTTOPLEFT:
        return SC_SIZE + 4;
    case HTTOPRIGHT:
        return SC_SIZE + 5;
    case HTBOTTOM:
        return SC_SIZE + 6;
    case HTBOTTOMLEFT:
        return SC_SIZE + 7;
    case HTBOTTOMRIGHT:
        return SC_SIZE + 8;
    default:
        return 0;
    }
}

// Follows the pointer until the button is released: the window moves (HTCAPTION) or
// one of its edges follows (border codes). The desktop does it when it can.
void moveSizeLoop(HWND hwnd, int hit) {
    // The manager's lock is held only for the checks below. The message calls in the loop run
    // without it.
    HWND top;
    {
        Lock lock(manager().mutex);
        top = topLevelOf(hwnd);
        Window* w = findWindow(top);
        if (!w || (w->style & WS_MAXIMIZE) || (w->style & WS_MINIMIZE)) return;
        // The drag starts only while the left button's down bit (0x80) is set in the key state.
        if (!(manager().keys[VK_LBUTTON] & 0x80)) return;
        // When the desktop takes over the move or resize, the down bit is cleared here, and this
        // loop does not run.
        if (w->surface && manager().backend &&
            manager().backend->beginDesktopMoveResize(w->surface, manager().cursor, hit)) {
            manager().keys[VK_LBUTTON] &= static_cast<BYTE>(~0x80);
            return;
        }
    }
    // Measured from where the press happened, not from where the pointer is now.
    LONG pos = GetMessagePos();
    POINT start{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
    RECT orig;
    GetWindowRect(top, &orig);
    // The track limits are gathered once before the loop, with the procedure allowed to adjust
    // them through WM_GETMINMAXINFO.
    MINMAXINFO info;
    fillMinMaxInfo(top, info);
    callProcedure(top, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // Capture sends all mouse input to the top-level window. Losing capture, for example to
    // WM_CANCELMODE, ends the loop.
    SendMessageW(top, WM_ENTERSIZEMOVE, 0, 0);
    SetCapture(top);
    MSG msg;
    bool quit = false;
    while (IsWindow(top) && GetCapture() == top) {
        // On WM_QUIT the loop stops, and the quit is posted again afterwards so the caller's own
        // message loop also sees it.
        if (!GetMessageW(&msg, nullptr, 0, 0)) {
            quit = true;
            break;
        }
        if (msg.hwnd == top && msg.message == WM_MOUSEMOVE) {
            LONG dx = msg.pt.x - start.x, dy = msg.pt.y - start.y;
            RECT r = orig;
            if (hit == HTCAPTION) {
                OffsetRect(&r, dx, dy);
            } else {
                // Only the dragged edges move. Example: HTLEFT with left 100, right 400 and dx 50
                // gives left 150 and right 400.
                if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT) r.left += dx;
                if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT) r.right += dx;
                if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) r.top += dy;
                if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT) r.bottom += dy;
                LONG w = std::clamp(r.right - r.left, info.ptMinTrackSize.x,
                                    std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
                LONG h = std::clamp(r.bottom - r.top, info.ptMinTrackSize.y,
                                    std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
                // The edge that moved is recomputed from the fixed edge. Example: left 100, right
                // 400, dx 250 and a minimum width of 100 give left = 400 - 100 = 300, keeping the
                // right edge in place.
                if (r.left != orig.left)
                    r.left = r.right - w;
                else
                    r.right = r.left + w;
                if (r.top != orig.top)
                    r.top = r.bottom - h;
                else
                    r.bottom = r.top + h;
            }
            // WM_MOVING receives r by address, so the procedure can change the rectangle before it
            // is applied.
            SendMessageW(top, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
            SetWindowPos(top, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            continue;
        }
        if (msg.hwnd == top && msg.message == WM_LBUTTONUP) break;
        // Escape puts the window back at the rectangle it had when the drag began.
        if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE) {
            SetWindowPos(top, nullptr, orig.left, orig.top, orig.right - orig.left, orig.bottom - orig.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        // Other mouse messages to the dragged window are dropped rather than dispatched. Messages
        // to other windows still dispatch, so they keep working.
        if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.hwnd == top) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (GetCapture() == top) ReleaseCapture();
    if (IsWindow(top)) SendMessageW(top, WM_EXITSIZEMOVE, 0, 0);
    if (quit) PostQuitMessage(static_cast<int>(msg.wParam));
}

// Two-headed arrows for the edges and corners; every other hit code gets the plain arrow.
HCURSOR cursorForHit(int hit) {
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        return LoadCursorW(nullptr, IDC_SIZEWE);
    case HTTOP:
    case HTBOTTOM:
        return LoadCursorW(nullptr, IDC_SIZENS);
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return LoadCursorW(nullptr, IDC_SIZENWSE);
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return LoadCursorW(nullptr, IDC_SIZENESW);
    default:
        return LoadCursorW(nullptr, IDC_ARROW);
    }
}

LRESULT eraseBackground(HWND hwnd, HDC dc) {
    HBRUSH brush;
    {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        // Returns 0 (not erased) when the class has no background brush.
        if (!w || !w->cls->wc.hbrBackground) return 0;
        brush = w->cls->wc.hbrBackground;
    }
    RECT rc;
    GetClientRect(hwnd, &rc);
    uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    // A class brush from 1 to COLOR_MENUBAR + 1 is a colour index plus one. For example,
    // COLOR_WINDOW + 1 is filled with a temporary solid brush of GetSysColor(COLOR_WINDOW), which
    // is deleted again.
    if (value >= 1 && value <= COLOR_MENUBAR + 1) {
        // A system colour index plus one stands for that colour's brush.
        HBRUSH solid = CreateSolidBrush(GetSysColor(static_cast<int>(value - 1)));
        FillRect(dc, &rc, solid);
        DeleteObject(solid);
    } else {
        FillRect(dc, &rc, brush);
    }
    return 1;
}

} // namespace
} // namespace uiplatform::wm

using namespace uiplatform::wm;

LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        Lock lock(manager().mutex);
        // Stores the window text from the create parameters. TRUE lets creation go on.
        if (Window* w = findWindow(hwnd); w && cs && cs->lpszName) w->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE:
        // Returning 0 keeps the proposed rectangle as the client area.
        return 0;
    // Returns HTNOWHERE outside the window rectangle, HTCLIENT inside the client rectangle, and
    // HTBORDER anywhere else. It never returns HTCAPTION or a sizing code, so a move or resize
    // starts only when a procedure returns those codes itself.
    case WM_NCHITTEST: {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        if (!w) return HTNOWHERE;
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT r = screenRect(w);
        if (!PtInRect(&r, pt)) return HTNOWHERE;
        POINT o = clientOrigin(w);
        RECT c{o.x, o.y, o.x + w->client.right - w->client.left, o.y + w->client.bottom - w->client.top};
        return PtInRect(&c, pt) ? HTCLIENT : HTBORDER;
    }
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCAPTION) {
            SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
        } else if (WPARAM cmd = sizeCommandFromHit(static_cast<int>(wParam))) {
            SendMessageW(hwnd, WM_SYSCOMMAND, cmd, lParam);
        }
        return 0;
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTCAPTION && (GetWindowLongW(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX))
            SendMessageW(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits carry extra data, such as the edge in SC_SIZE + n, so they are masked
        // off before the command is compared.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            return 0;
        case SC_MOVE:
            moveSizeLoop(hwnd, HTCAPTION);
            return 0;
        case SC_SIZE:
            moveSizeLoop(hwnd, hitFromSizeCommand(wParam));
            return 0;
        default:
            return 0;
        }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETCURSOR: {
        HWND parent = nullptr;
        HCURSOR classCursor = nullptr;
        {
            Lock lock(manager().mutex);
            Window* w = findWindow(hwnd);
            if (!w) return FALSE;
            // A child first offers the message to its parent. A TRUE answer from the parent ends
            // the handling.
            if (w->style & WS_CHILD) parent = w->parent;
            classCursor = w->cls->wc.hCursor;
        }
        if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        // The hit code is read as a signed 16-bit value, so negative codes such as HTERROR stay
        // negative and get the plain arrow.
        int hit = static_cast<SHORT>(LOWORD(lParam));
        if (hit == HTCLIENT) {
            // In the client area, a class without a cursor returns FALSE and leaves the current
            // cursor as it is.
            if (!classCursor) return FALSE;
            SetCursor(classCursor);
            return TRUE;
        }
        SetCursor(cursorForHit(hit));
        return TRUE;
    }
    case WM_MOUSEACTIVATE: {
        HWND parent = nullptr;
        {
            Lock lock(manager().mutex);
            Window* w = findWindow(hwnd);
            if (w && (w->style & WS_CHILD)) parent = w->parent;
        }
        if (parent) {
            LRESULT r = SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam);
            // A non-zero answer from the parent is used as the result; otherwise the window
            // activates.
            if (r) return r;
        }
        return MA_ACTIVATE;
    }
    case WM_NCACTIVATE:
        return TRUE;
    case WM_ACTIVATE:
        // Activation moves the keyboard focus to the window unless it is minimized.
        if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd)) SetFocus(hwnd);
        return 0;
    case WM_WINDOWPOSCHANGING: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
        // Size limits apply only when the size changes, and only to windows that have a sizing
        // frame or are neither popups nor children. They never apply to minimized windows.
        if (wp && !(wp->flags & SWP_NOSIZE) &&
            ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) && !(style & WS_MINIMIZE)) {
            MINMAXINFO info;
            fillMinMaxInfo(hwnd, info);
            SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
            if (!(style & WS_MAXIMIZE)) {
                // The lower bound is min(minimum, maximum), so std::clamp never gets a lower bound
                // above its upper bound. A maximized window keeps the size it was given.
                wp->cx = std::clamp(wp->cx,
                                    static_cast<int>(std::min(info.ptMinTrackSize.x, info.ptMaxTrackSize.x)),
                                    static_cast<int>(info.ptMaxTrackSize.x));
                wp->cy = std::clamp(wp->cy,
                                    static_cast<int>(std::min(info.ptMinTrackSize.y, info.ptMaxTrackSize.y)),
                                    static_cast<int>(info.ptMaxTrackSize.y));
            }
        }
        return 0;
    }
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!wp) return 0;
        RECT client;
        POINT origin;
        DWORD style;
        {
            Lock lock(manager().mutex);
            Window* w = findWindow(hwnd);
            if (!w) return 0;
            client = w->client;
            // WM_MOVE reports the client origin, which is the window's position plus the client
            // offset. For example, a window at (10, 20) with its client area at (4, 30) reports
            // (14, 50).
            origin = POINT{w->rect.left + w->client.left, w->rect.top + w->client.top};
            style = w->style;
        }
        if (!(wp->flags & SWP_NOCLIENTMOVE)) SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        if (!(wp->flags & SWP_NOCLIENTSIZE)) {
            WPARAM type = (style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                          : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                  : SIZE_RESTORED;
            // A minimized window reports a zero size; otherwise the client width and height are
            // reported.
            LPARAM size = type == SIZE_MINIMIZED
                              ? 0
                              : MAKELPARAM(client.right - client.left, client.bottom - client.top);
            SendMessageW(hwnd, WM_SIZE, type, size);
        }
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return eraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_PRINT: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        if ((lParam & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd)) return 0;
        if (lParam & PRF_ERASEBKGND) SendMessageW(hwnd, WM_ERASEBKGND, wParam, 0);
        if (lParam & PRF_CLIENT) SendMessageW(hwnd, WM_PRINTCLIENT, wParam, lParam);
        if (lParam & PRF_CHILDREN) {
            // Children print themselves at their place in this window's client area.
            std::vector<std::pair<HWND, POINT>> children;
            {
                Lock lock(manager().mutex);
                Window* w = findWindow(hwnd);
                if (!w) return 0;
                // Children are copied out under the lock in reverse list order, and only visible
                // ones are kept. The WM_PRINT sends run after the lock is released.
                for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
                    Window* c = findWindow(*it);
                    if (c && (c->style & WS_VISIBLE))
                        children.push_back(
                            {*it, POINT{c->rect.left + c->client.left, c->rect.top + c->client.top}});
                }
            }
            for (auto& [child, at] : children) {
                POINT old;
                int saved = SaveDC(dc);
                GetViewportOrgEx(dc, &old);
                // The viewport origin is shifted by the child's client origin. RestoreDC then
                // undoes the shift before the next child.
                SetViewportOrgEx(dc, old.x + at.x, old.y + at.y, nullptr);
                // PRF_CHECKVISIBLE is dropped for the children, because only visible children are
                // collected.
                SendMessageW(child, WM_PRINT, wParam, lParam & ~PRF_CHECKVISIBLE);
                RestoreDC(dc, saved);
            }
        }
        return 0;
    }
    case WM_SETTEXT: {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        if (!w) return FALSE;
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        w->text = text ? text : L"";
        // The new title is also passed to the desktop when the window has a surface.
        if (w->surface && manager().backend) manager().backend->setTitle(w->surface, w->text);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        int max = static_cast<int>(wParam);
        // Returns 0 for a null buffer or a non-positive size. Otherwise the text is cut to max - 1
        // characters and the copied length is returned.
        if (!buffer || max <= 0) return 0;
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        if (!w) return 0;
        lstrcpynW(buffer, w->text.c_str(), max);
        return lstrlenW(buffer);
    }
    case WM_GETTEXTLENGTH: {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_SETICON: {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        if (!w) return 0;
        HICON old;
        // Any wParam other than ICON_BIG sets the small icon. The icon that was replaced is
        // returned.
        if (wParam == ICON_BIG) {
            old = w->iconBig;
            w->iconBig = reinterpret_cast<HICON>(lParam);
        } else {
            old = w->iconSmall;
            w->iconSmall = reinterpret_cast<HICON>(lParam);
        }
        applyIcon(w);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        if (!w) return 0;
        return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    }
    case WM_RBUTTONUP: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The client coordinates of the click are turned into screen coordinates, which is what
        // WM_CONTEXTMENU carries.
        ClientToScreen(hwnd, &pt);
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    case WM_NCRBUTTONUP:
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam);
        return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL: {
        HWND parent = nullptr;
        {
            Lock lock(manager().mutex);
            Window* w = findWindow(hwnd);
            if (w && (w->style & WS_CHILD)) parent = w->parent;
        }
        // Context menus and wheel input bubble up from a child to its parent. A top-level window
        // returns 0.
        if (parent) return SendMessageW(parent, msg, wParam, lParam);
        return 0;
    }
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam is the Alt flag, so Alt+F4 sends SC_CLOSE to the top-level window, even
        // when a child has the focus.
        if (wParam == VK_F4 && (lParam & (1 << 29))) {
            HWND top;
            {
                Lock lock(manager().mutex);
                top = topLevelOf(hwnd);
            }
            SendMessageW(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // The menu key or Shift+F10 asks for a context menu at (0xFFFF, 0xFFFF), the marker for a
        // keyboard request. GetKeyState is negative while Shift is down.
        if (wParam == VK_APPS || (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0))
            SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(0xFFFF, 0xFFFF));
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    default:
        return 0;
    }
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null procedure yields 0; otherwise the call passes straight through.
    if (!proc) return 0;
    return proc(hwnd, msg, wParam, lParam);
}
