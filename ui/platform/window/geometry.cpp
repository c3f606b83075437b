// Position, size, showing, z-order, activation, focus, monitors and metrics.
#include "ui/platform/window/manager.h"

#include <algorithm>

namespace uiplatform::wm {

// These are declared here so that setWindowPosInternal and activateWindow can reorder the
// top-level z-order.
void bringToFront(HWND hwnd);
void placeAfter(HWND hwnd, HWND after);

// Applies a move, size, z-order or visibility change in three phases. Under the lock it reads the
// window, normalises the flags and clamps the request. With the lock released it sends
// WM_WINDOWPOSCHANGING and WM_NCCALCSIZE so the window procedure can alter the request. Under the
// lock again it stores the result, updates the backend surface and invalidates what must repaint.
// It returns FALSE if the window is gone in either locked phase. stateChanged keeps
// SWP_NOCLIENTSIZE off even when the client size is unchanged.
BOOL setWindowPosInternal(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags,
                          bool stateChanged) {
    WINDOWPOS wp{};
    RECT oldRect, oldClient;
    bool wasVisible, isTop;
    {
        Lock lock(manager().mutex);
        Window* w = findWindowOrFail(hwnd);
        if (!w) return FALSE;
        oldRect = w->rect;
        oldClient = w->client;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        isTop = w->parent == nullptr;
        // A show request on a visible window, or a hide request on a hidden one, is dropped. This
        // keeps the show and hide branches below from running again, for example from invalidating
        // the whole window once more.
        if (wasVisible)
            flags &= ~SWP_SHOWWINDOW;
        else
            flags &= ~SWP_HIDEWINDOW;
        // NOMOVE and NOSIZE are replaced by the current values, so the clamping and the
        // comparisons below always work on a complete rectangle.
        if (flags & SWP_NOMOVE) {
            x = oldRect.left;
            y = oldRect.top;
        }
        if (flags & SWP_NOSIZE) {
            cx = oldRect.right - oldRect.left;
            cy = oldRect.bottom - oldRect.top;
        }
        RECT asked = clampedRect(x, y, cx, cy);
        x = asked.left;
        y = asked.top;
        cx = asked.right - asked.left;
        cy = asked.bottom - asked.top;
        // A request that lands on the current position or size is marked NOMOVE or NOSIZE, so
        // setGeometry on the backend is skipped.
        if (x == oldRect.left && y == oldRect.top) flags |= SWP_NOMOVE;
        if (cx == oldRect.right - oldRect.left && cy == oldRect.bottom - oldRect.top) flags |= SWP_NOSIZE;
        // Only top-level windows are activated by a position change.
        if (!isTop) flags |= SWP_NOACTIVATE;
        wp = WINDOWPOS{hwnd, after, x, y, cx, cy, flags};
    }
    // The procedure is called outside the lock. The handler may rewrite every field of wp,
    // including its flags, which are read back next.
    if (!(flags & SWP_NOSENDCHANGING))
        callProcedure(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    flags = wp.flags;
    // The handler of WM_WINDOWPOSCHANGING may have asked for anything.
    RECT newRect = clampedRect(wp.x, wp.y, wp.cx, wp.cy);
    // NOMOVE and NOSIZE are applied again after the handler, because the handler may have changed
    // either the coordinates or the flags.
    if (flags & SWP_NOMOVE) newRect = clampedRect(oldRect.left, oldRect.top, wp.cx, wp.cy);
    if (flags & SWP_NOSIZE)
        newRect = clampedRect(newRect.left, newRect.top, oldRect.right - oldRect.left,
                              oldRect.bottom - oldRect.top);
    bool sized = newRect.right - newRect.left != oldRect.right - oldRect.left ||
                 newRect.bottom - newRect.top != oldRect.bottom - oldRect.top;
    RECT newClient = oldClient;
    // WM_NCCALCSIZE receives the new window rectangle, the old window rectangle and the old client
    // rectangle in parent coordinates, and returns the new client area in rgrc[0]. That area is
    // turned back into window-relative form. For example, with newRect {100,100,500,400} left
    // unchanged by the handler, newClient becomes {0,0,400,300}.
    if (sized || (flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS params{};
        params.rgrc[0] = newRect;
        params.rgrc[1] = oldRect;
        params.rgrc[2] = RECT{oldRect.left + oldClient.left, oldRect.top + oldClient.top,
                              oldRect.left + oldClient.right, oldRect.top + oldClient.bottom};
        params.lppos = &wp;
        callProcedure(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        RECT c = params.rgrc[0];
        newClient =
            RECT{c.left - newRect.left, c.top - newRect.top, c.right - newRect.left, c.bottom - newRect.top};
        // A handler that returns an inverted client area gets an empty one instead of a negative
        // size.
        if (newClient.right < newClient.left) newClient.right = newClient.left;
        if (newClient.bottom < newClient.top) newClient.bottom = newClient.top;
    }
    bool activate = false;
    {
        Lock lock(manager().mutex);
        // findWindow, not findWindowOrFail, is used because the window may have been destroyed
        // during the messages above.
        Window* w = findWindow(hwnd);
        if (!w) return FALSE;
        // The client origin is compared in parent coordinates, so a frame change that shifts the
        // client area counts as a client move even when the window rectangle stays put.
        bool clientMoved = newRect.left + newClient.left != oldRect.left + oldClient.left ||
                           newRect.top + newClient.top != oldRect.top + oldClient.top;
        bool clientSized = newClient.right - newClient.left != oldClient.right - oldClient.left ||
                           newClient.bottom - newClient.top != oldClient.bottom - oldClient.top;
        if (!clientMoved) flags |= SWP_NOCLIENTMOVE;
        if (!clientSized && !stateChanged) flags |= SWP_NOCLIENTSIZE;
        w->rect = newRect;
        w->client = newClient;
        if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
        if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
        // Top-level windows are reordered by placeAfter, and HWND_TOPMOST or HWND_NOTOPMOST also
        // sets or clears WS_EX_TOPMOST. A child is moved within its parent's children list.
        // HWND_BOTTOM puts it at the end. Otherwise it goes right after hwndInsertAfter, or at the
        // start when that handle is not in the list, which is the case for HWND_TOP and
        // HWND_TOPMOST.
        if (!(flags & SWP_NOZORDER)) {
            if (isTop) {
                if (wp.hwndInsertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
                if (wp.hwndInsertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
                placeAfter(hwnd, wp.hwndInsertAfter);
            } else if (Window* p = findWindow(w->parent)) {
                auto& c = p->children;
                c.erase(std::remove(c.begin(), c.end(), hwnd), c.end());
                if (wp.hwndInsertAfter == HWND_BOTTOM)
                    c.push_back(hwnd);
                else {
                    auto it = std::find(c.begin(), c.end(), wp.hwndInsertAfter);
                    c.insert(it == c.end() ? c.begin() : it + 1, hwnd);
                }
            }
        }
        // The backing store is resized when either the outer or the client size changed.
        if (sized || clientSized) resizeStore(w);
        Backend* b = manager().backend.get();
        if (w->surface && b) {
            if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) b->setGeometry(w->surface, newRect);
            if (sized) applyShape(w);
            if (!(flags & SWP_NOZORDER)) restackBackend();
        }
        // The stacking order is pushed to the backend before the surface is shown, so the surface
        // appears at its new place in the order. Windows with a layered image are presented from
        // that image instead of being invalidated.
        if (flags & SWP_SHOWWINDOW) {
            if (w->surface && b) {
                restackBackend();
                b->show(w->surface, true, !(flags & SWP_NOACTIVATE));
            }
            if (!w->usesLayeredImage)
                invalidateInternal(w, nullptr, true);
            else
                presentWindow(w, nullptr);
            // Activation is only recorded here and carried out after the lock is released, because
            // activateWindow sends messages.
            activate = isTop && !(flags & SWP_NOACTIVATE) && !(w->exStyle & WS_EX_NOACTIVATE);
        } else if (flags & SWP_HIDEWINDOW) {
            if (w->surface && b) b->show(w->surface, false, false);
            // When a child is hidden, the area it covered is invalidated in the parent.
            if (w->parent) {
                if (Window* p = findWindow(w->parent)) {
                    RECT r = w->rect;
                    invalidateInternal(p, &r, true);
                }
            }
        } else if (sized && !(flags & SWP_NOREDRAW) && (w->style & WS_VISIBLE) && !w->usesLayeredImage) {
            // With CS_HREDRAW or CS_VREDRAW the whole client area repaints. Otherwise only the
            // part outside the old client size repaints. For example, going from 100x50 to 150x80
            // leaves the strip right of x=100 and the strip below y=50 to paint.
            if (w->cls->wc.style & (CS_HREDRAW | CS_VREDRAW))
                invalidateInternal(w, nullptr, true);
            else {
                // Only the newly uncovered part needs painting; the store kept the rest.
                cairo_rectangle_int_t all{0, 0, newClient.right - newClient.left,
                                          newClient.bottom - newClient.top};
                cairo_rectangle_int_t kept{0, 0, oldClient.right - oldClient.left,
                                           oldClient.bottom - oldClient.top};
                cairo_region_t* r = cairo_region_create_rectangle(&all);
                cairo_region_subtract_rectangle(r, &kept);
                int n = cairo_region_num_rectangles(r);
                for (int i = 0; i < n; ++i) {
                    cairo_rectangle_int_t c;
                    cairo_region_get_rectangle(r, i, &c);
                    RECT rr{c.x, c.y, c.x + c.width, c.y + c.height};
                    invalidateInternal(w, &rr, true);
                }
                cairo_region_destroy(r);
                presentWindow(w, nullptr);
            }
        } else if (!w->surface && !(flags & SWP_NOREDRAW) && (w->style & WS_VISIBLE) &&
                   (!(flags & SWP_NOMOVE) || sized)) {
            // A child moved: both places need painting in the parent.
            if (Window* p = findWindow(w->parent)) {
                invalidateInternal(p, &oldRect, true);
                invalidateInternal(p, &newRect, true);
            }
            invalidateInternal(w, nullptr, true);
        }
    }
    if (activate) activateWindow(hwnd, WA_ACTIVE);
    // WM_WINDOWPOSCHANGED reports the final flags and the rectangle that was actually applied, not
    // the one asked for.
    wp.flags = flags;
    wp.x = newRect.left;
    wp.y = newRect.top;
    wp.cx = newRect.right - newRect.left;
    wp.cy = newRect.bottom - newRect.top;
    callProcedure(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    // Hiding the active window hands activation to another window of the thread.
    if ((flags & SWP_HIDEWINDOW) && GetActiveWindow() == hwnd) activateOtherThan(hwnd);
    // When the focus is on the hidden window or one of its descendants, the focus is cleared only
    // if it still points there, and WM_KILLFOCUS is sent outside the lock.
    if ((flags & SWP_HIDEWINDOW)) {
        HWND focus = GetFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus))) {
            Lock lock(manager().mutex);
            if (manager().focus == focus) manager().focus = nullptr;
            lock.unlock();
            callProcedure(focus, WM_KILLFOCUS, 0, 0);
        }
    }
    return TRUE;
}

// Reads manager().active without locking. Its caller in activateWindow already holds
// manager().mutex.
static bool appHasActiveWindow() {
    return manager().active != nullptr;
}

// The windows of the calling thread are collected in z-order under the lock, and WM_ACTIVATEAPP is
// then sent to each one without it. thread is passed as lParam.
static void sendActivateApp(bool active, DWORD thread) {
    std::vector<HWND> tops;
    {
        Lock lock(manager().mutex);
        for (HWND h : manager().zorder) {
            Window* w = findWindow(h);
            if (w && w->thread == GetCurrentThreadId()) tops.push_back(h);
        }
    }
    for (HWND h : tops)
        callProcedure(h, WM_ACTIVATEAPP, active ? TRUE : FALSE, thread);
}

// Moves activation to hwnd, or deactivates the application when hwnd is null. It returns early if
// hwnd does not exist or is already active. Otherwise the old window gets WM_NCACTIVATE FALSE and
// WM_ACTIVATE WA_INACTIVE. Then the new window is recorded, raised and activated on the backend.
// The thread's windows get WM_ACTIVATEAPP when the app was not active before. The new window gets
// WM_NCACTIVATE TRUE and WM_ACTIVATE with how. Finally, a focus outside the new top-level window
// is dropped.
void activateWindow(HWND hwnd, int how) {
    HWND old;
    bool appWasActive;
    {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        if (hwnd && !w) return;
        old = manager().active;
        if (old == hwnd) return;
        // The application state is captured before the change, because it decides below whether
        // WM_ACTIVATEAPP is sent for activating or for deactivating.
        appWasActive = appHasActiveWindow();
    }
    if (old && IsWindow(old)) {
        if (callProcedure(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(hwnd)) == 0 &&
            hwnd == nullptr) {
            // Deactivation refused: the window stays active.
        }
        callProcedure(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0),
                      reinterpret_cast<LPARAM>(hwnd));
    }
    HWND oldFocus;
    {
        Lock lock(manager().mutex);
        // The window is looked up again because the old window's handlers may have destroyed hwnd.
        // In that case nothing becomes active.
        manager().active = findWindow(hwnd) ? hwnd : nullptr;
        oldFocus = manager().focus;
        if (manager().active) {
            bringToFront(hwnd);
            restackBackend();
            Window* w = findWindow(hwnd);
            if (w->surface && manager().backend && (w->style & WS_VISIBLE))
                manager().backend->activate(w->surface);
        }
    }
    // Deactivating with null tells the thread's windows that the app lost activation and takes the
    // focus away.
    if (!hwnd) {
        if (appWasActive) sendActivateApp(false, 0);
        if (oldFocus) {
            {
                Lock lock(manager().mutex);
                manager().focus = nullptr;
            }
            callProcedure(oldFocus, WM_KILLFOCUS, 0, 0);
        }
        return;
    }
    if (!appWasActive) sendActivateApp(true, GetCurrentThreadId());
    // WM_ACTIVATEAPP handlers may destroy hwnd, and in that case the remaining activation messages
    // are skipped.
    if (!IsWindow(hwnd)) return;
    callProcedure(hwnd, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
    callProcedure(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
    // The focus may not stay in a window that is no longer active.
    HWND focus;
    {
        Lock lock(manager().mutex);
        focus = manager().focus;
        // The focus is kept only when its top-level window is the newly active one. Otherwise it
        // is cleared here and WM_KILLFOCUS is sent after the lock is released.
        if (focus && topLevelOf(focus) != manager().active)
            manager().focus = nullptr;
        else
            focus = nullptr;
    }
    if (focus) callProcedure(focus, WM_KILLFOCUS, 0, 0);
}

// The window that takes over when hwnd stops being active: its owner, else the front-most
// other visible and enabled window of the thread.
void activateOtherThan(HWND hwnd) {
    HWND next = nullptr;
    {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        // A candidate must be another visible, enabled, non-minimised window of the calling thread
        // that is not being destroyed. It must also not be WS_EX_NOACTIVATE and not be of the
        // tooltips_class32 class.
        auto usable = [&](HWND h) {
            Window* o = findWindow(h);
            return o && h != hwnd && !o->destroying && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED) &&
                   !(o->style & WS_MINIMIZE) && !(o->exStyle & WS_EX_NOACTIVATE) &&
                   o->thread == GetCurrentThreadId() && (!o->cls || o->cls->name != L"tooltips_class32");
        };
        if (w && w->owner && usable(w->owner)) next = w->owner;
        if (!next) {
            // manager().zorder is searched from its start, and the first usable window wins.
            for (HWND h : manager().zorder) {
                if (usable(h)) {
                    next = h;
                    break;
                }
            }
        }
    }
    // When no candidate is found, next stays null and the application is deactivated.
    activateWindow(next, WA_ACTIVE);
}

// Takes default limits from fillMinMaxInfo and lets the procedure adjust them through
// WM_GETMINMAXINFO, then places the window at ptMaxPosition with size ptMaxSize.
static void maximizeWindow(HWND hwnd, int cmd) {
    MINMAXINFO info;
    fillMinMaxInfo(hwnd, info);
    callProcedure(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        if (!w) return;
        // restoreRect is saved only from the normal state, so a later restore returns to the
        // normal rectangle rather than to a maximised or minimised one.
        if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) w->restoreRect = w->rect;
        w->style &= ~WS_MINIMIZE;
        w->style |= WS_MAXIMIZE;
    }
    // The window is shown only for SW_SHOWMAXIMIZED and SW_MAXIMIZE. stateChanged=true makes the
    // size change get reported even when the size stays the same.
    UINT flags = SWP_FRAMECHANGED | (cmd == SW_SHOWMAXIMIZED || cmd == SW_MAXIMIZE ? SWP_SHOWWINDOW : 0);
    setWindowPosInternal(hwnd, HWND_TOP, info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxSize.x,
                         info.ptMaxSize.y, flags, true);
}

static void minimizeWindow(HWND hwnd, bool activateNext) {
    {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        if (!w) return;
        if (!(w->style & (WS_MAXIMIZE | WS_MINIMIZE))) w->restoreRect = w->rect;
        // restoreMaximized records whether a later restore should go back to maximised.
        w->restoreMaximized = (w->style & WS_MAXIMIZE) != 0;
        w->style &= ~WS_MAXIMIZE;
        w->style |= WS_MINIMIZE;
        if (w->surface && manager().backend) manager().backend->minimize(w->surface);
    }
    // NOMOVE and NOSIZE leave the rectangle as it was, so only the frame and visibility are
    // updated.
    setWindowPosInternal(
        hwnd, nullptr, 0, 0, 0, 0,
        SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_SHOWWINDOW, true);
    if (activateNext && GetActiveWindow() == hwnd) activateOtherThan(hwnd);
}

// A minimised window that was maximised goes back to maximised. A maximised window returns to
// restoreRect. A minimised normal window keeps its current rectangle, which minimising left
// unchanged.
static void restoreWindow(HWND hwnd, bool activate) {
    bool toMax = false;
    RECT r{};
    {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        if (!w) return;
        if (w->style & WS_MINIMIZE) {
            toMax = w->restoreMaximized;
            w->restoreMaximized = false;
        }
        w->style &= ~WS_MINIMIZE;
        if (toMax) w->style |= WS_MAXIMIZE; // keeps the rectangle to restore to
        if (!toMax) {
            bool wasMax = (w->style & WS_MAXIMIZE) != 0;
            w->style &= ~WS_MAXIMIZE;
            r = wasMax ? w->restoreRect : w->rect;
        }
    }
    // maximizeWindow sees WS_MAXIMIZE already set and so leaves restoreRect as it was.
    if (toMax) {
        maximizeWindow(hwnd, SW_SHOWMAXIMIZED);
        return;
    }
    setWindowPosInternal(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_FRAMECHANGED | SWP_SHOWWINDOW | (activate ? 0 : SWP_NOACTIVATE), true);
}

} // namespace uiplatform::wm

using namespace uiplatform::wm;

BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
    {
        Lock lock(manager().mutex);
        Window* w = findWindowOrFail(hwnd);
        if (!w) return FALSE;
        if (w->thread != GetCurrentThreadId()) {
            // Done by the window's thread, as Windows does for another thread's window.
            DWORD t = w->thread;
            // TRUE is returned before the posted task runs, so the result reflects only that the
            // handle exists.
            postTask(t, [=] { setWindowPosInternal(hwnd, after, x, y, cx, cy, flags, false); });
            return TRUE;
        }
    }
    return setWindowPosInternal(hwnd, after, x, y, cx, cy, flags, false);
}

// repaint=FALSE maps to SWP_NOREDRAW.
BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Returns the visibility before the call, except for SW_HIDE and unknown commands. For a window of
// another thread the command is posted, and the current visibility is returned at once.
// WM_SHOWWINDOW is sent before the change only when visibility actually flips.
BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
    bool wasVisible, isChild;
    DWORD style;
    {
        Lock lock(manager().mutex);
        Window* w = findWindowOrFail(hwnd);
        if (!w) return FALSE;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        isChild = w->parent != nullptr;
        style = w->style;
        if (w->thread != GetCurrentThreadId()) {
            postTask(w->thread, [=] { ShowWindow(hwnd, cmd); });
            return wasVisible;
        }
    }
    switch (cmd) {
    case SW_HIDE:
        // Hiding a hidden window returns FALSE without sending any message.
        if (!wasVisible) return FALSE;
        callProcedure(hwnd, WM_SHOWWINDOW, FALSE, 0);
        setWindowPosInternal(hwnd, nullptr, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE, false);
        return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        if (!wasVisible) callProcedure(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!(style & WS_MINIMIZE)) minimizeWindow(hwnd, true);
        return wasVisible;
    case SW_MAXIMIZE:
        if (!wasVisible) callProcedure(hwnd, WM_SHOWWINDOW, TRUE, 0);
        // The window is maximised when it is not yet maximised or is currently minimised. An
        // already maximised top-level window is just activated.
        if (!(style & WS_MAXIMIZE) || (style & WS_MINIMIZE))
            maximizeWindow(hwnd, cmd);
        else if (!isChild)
            activateWindow(hwnd, WA_ACTIVE);
        return wasVisible;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE:
        if (!wasVisible) callProcedure(hwnd, WM_SHOWWINDOW, TRUE, 0);
        // Minimised or maximised windows go through restoreWindow, and SW_SHOWNOACTIVATE passes
        // activate=false.
        if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
            restoreWindow(hwnd, cmd != SW_SHOWNOACTIVATE);
            return wasVisible;
        }
        // SW_SHOWNOACTIVATE also keeps the z-order. The other commands raise the window with
        // HWND_TOP.
        setWindowPosInternal(hwnd, HWND_TOP, 0, 0, 0, 0,
                             SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE |
                                 (cmd == SW_SHOWNOACTIVATE ? SWP_NOACTIVATE | SWP_NOZORDER : 0),
                             false);
        return wasVisible;
    case SW_SHOW:
    case SW_SHOWNA:
        if (!wasVisible) callProcedure(hwnd, WM_SHOWWINDOW, TRUE, 0);
        setWindowPosInternal(hwnd, HWND_TOP, 0, 0, 0, 0,
                             SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE |
                                 (cmd == SW_SHOWNA ? SWP_NOACTIVATE | SWP_NOZORDER : 0),
                             false);
        return wasVisible;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    if (!rect) return FALSE;
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return FALSE;
    *rect = screenRect(w);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    if (!rect) return FALSE;
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return FALSE;
    *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT pt) {
    if (!pt) return FALSE;
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return FALSE;
    POINT o = clientOrigin(w);
    // The origin is negated as long long, so negating the most negative LONG cannot overflow
    // before wrapAdd.
    pt->x = wrapAdd(pt->x, -static_cast<long long>(o.x));
    pt->y = wrapAdd(pt->y, -static_cast<long long>(o.y));
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT pt) {
    if (!pt) return FALSE;
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return FALSE;
    POINT o = clientOrigin(w);
    pt->x = wrapAdd(pt->x, o.x);
    pt->y = wrapAdd(pt->y, o.y);
    return TRUE;
}

// A null handle stands for the screen, whose origin is 0,0. For example, mapping from a client
// origin of (100,50) to one of (30,20) gives dx=70 and dy=30, shifts every point by that amount
// and returns MAKELONG(70,30). SetLastError(0) lets a caller tell a zero offset apart from a
// failure that returned 0.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    Lock lock(manager().mutex);
    POINT a{0, 0}, b{0, 0};
    if (from) {
        Window* w = findWindowOrFail(from);
        if (!w) return 0;
        a = clientOrigin(w);
    }
    if (to) {
        Window* w = findWindowOrFail(to);
        if (!w) return 0;
        b = clientOrigin(w);
    }
    LONG dx = a.x - b.x, dy = a.y - b.y; // both within the coordinate limit
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x = wrapAdd(points[i].x, dx);
        points[i].y = wrapAdd(points[i].y, dy);
    }
    SetLastError(0);
    return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}

// Frames are drawn by the desktop outside the window rectangle, so windows have no
// non-client area of their own and the rectangle stays as it is.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD, BOOL, DWORD) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// Forwards with an extended style of 0.
BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

// ---- activation and focus ----

HWND WINAPI GetActiveWindow() {
    // Only a window that belongs to the calling thread is reported, while GetForegroundWindow
    // returns manager().active for any thread.
    Lock lock(manager().mutex);
    Window* w = findWindow(manager().active);
    return w && w->thread == GetCurrentThreadId() ? manager().active : nullptr;
}

HWND WINAPI GetForegroundWindow() {
    Lock lock(manager().mutex);
    return manager().active;
}

// The previous active window is read before any check. Child windows and windows of other threads
// are rejected with ERROR_INVALID_PARAMETER, and null deactivates.
HWND WINAPI SetActiveWindow(HWND hwnd) {
    HWND old = GetActiveWindow();
    {
        Lock lock(manager().mutex);
        Window* w = hwnd ? findWindowOrFail(hwnd) : nullptr;
        if (hwnd && !w) return nullptr;
        if (w && (w->parent || w->thread != GetCurrentThreadId())) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    activateWindow(hwnd, WA_ACTIVE);
    return old;
}

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
    HWND top;
    DWORD thread;
    {
        Lock lock(manager().mutex);
        Window* w = findWindowOrFail(hwnd);
        if (!w) return FALSE;
        // The top-level window that contains hwnd is activated, on the owning thread when that is
        // not the calling one.
        top = topLevelOf(hwnd);
        thread = w->thread;
        if (thread != GetCurrentThreadId()) {
            postTask(thread, [=] { activateWindow(top, WA_ACTIVE); });
            return TRUE;
        }
    }
    activateWindow(top, WA_ACTIVE);
    return TRUE;
}

HWND WINAPI GetFocus() {
    Lock lock(manager().mutex);
    Window* w = findWindow(manager().focus);
    // As with GetActiveWindow, a focus held by another thread's window is reported as null.
    return w && w->thread == GetCurrentThreadId() ? manager().focus : nullptr;
}

// Refuses windows of other threads and windows with a disabled or minimised ancestor. It first
// activates the target's top-level window, then reads the focus again because activation may have
// cleared it. It returns early when hwnd already has the focus. Otherwise the old window gets
// WM_KILLFOCUS with the new handle, the focus is stored, and the new window gets WM_SETFOCUS with
// the old one. A null hwnd just clears the focus.
HWND WINAPI SetFocus(HWND hwnd) {
    HWND old;
    {
        Lock lock(manager().mutex);
        old = manager().focus;
        if (hwnd) {
            Window* w = findWindowOrFail(hwnd);
            if (!w) return nullptr;
            if (w->thread != GetCurrentThreadId()) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            // Neither a minimised nor a disabled window takes the focus.
            for (Window* a = w; a; a = findWindow(a->parent)) {
                if (a->style & (WS_DISABLED | WS_MINIMIZE)) return nullptr;
            }
        }
    }
    if (hwnd) {
        HWND top;
        {
            Lock lock(manager().mutex);
            top = topLevelOf(hwnd);
        }
        if (GetActiveWindow() != top) activateWindow(top, WA_ACTIVE);
        // Activation sends messages that may destroy hwnd.
        if (!IsWindow(hwnd)) return nullptr;
        {
            Lock lock(manager().mutex);
            old = manager().focus;
        }
        if (old == hwnd) return old;
    }
    if (old && IsWindow(old)) callProcedure(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    {
        Lock lock(manager().mutex);
        manager().focus = hwnd && findWindow(hwnd) ? hwnd : nullptr;
    }
    if (hwnd && IsWindow(hwnd)) callProcedure(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

// ---- monitors and metrics ----

namespace {
// When the backend reports no monitors, a single primary 1280x800 monitor is used so that callers
// always get one.
std::vector<MonitorDesc> monitorList() {
    auto list = currentBackend()->monitors();
    if (list.empty()) list.push_back(MonitorDesc{RECT{0, 0, 1280, 800}, RECT{0, 0, 1280, 800}, true});
    return list;
}
// A handle encodes the list index as 0x7000 + i, and GetMonitorInfoW subtracts the same base.
HMONITOR monitorHandle(size_t i) {
    return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x7000 + i));
}

// Picks the monitor with the largest overlap with r, and on equal areas the earlier monitor is
// kept. With no overlap, MONITOR_DEFAULTTONULL gives null. MONITOR_DEFAULTTONEAREST picks the
// smallest squared gap. Any other flag picks the last monitor marked primary, or index 0 when none
// is marked.
HMONITOR monitorForRect(const RECT& r, DWORD flags) {
    auto list = monitorList();
    LONG best = 0;
    size_t bestIndex = 0;
    bool found = false;
    for (size_t i = 0; i < list.size(); ++i) {
        RECT x;
        if (IntersectRect(&x, &list[i].area, &r)) {
            LONG a = (x.right - x.left) * (x.bottom - x.top);
            if (!found || a > best) {
                best = a;
                bestIndex = i;
                found = true;
            }
        }
    }
    if (!found) {
        if (flags == MONITOR_DEFAULTTONULL) return nullptr;
        size_t primary = 0;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].primary) primary = i;
        if (flags == MONITOR_DEFAULTTONEAREST) {
            long long bestDist = -1;
            for (size_t i = 0; i < list.size(); ++i) {
                const RECT& a = list[i].area;
                // The gap is zero on an axis where the ranges overlap. For example, r
                // {1300,0,1301,1} against {0,0,1280,800} gives dx=20, dy=0 and d=400.
                long long dx =
                    r.right <= a.left ? a.left - r.right : (r.left >= a.right ? r.left - a.right : 0);
                long long dy =
                    r.bottom <= a.top ? a.top - r.bottom : (r.top >= a.bottom ? r.top - a.bottom : 0);
                long long d = dx * dx + dy * dy;
                if (bestDist < 0 || d < bestDist) {
                    bestDist = d;
                    primary = i;
                }
            }
        }
        bestIndex = primary;
    }
    return monitorHandle(bestIndex);
}
} // namespace

HMONITOR WINAPI MonitorFromRect(LPCRECT rect, DWORD flags) {
    if (!rect) return nullptr;
    Lock lock(manager().mutex);
    RECT r = *rect;
    // An empty or inverted rectangle is widened to one pixel so it can still intersect a monitor.
    if (r.right <= r.left) r.right = r.left + 1;
    if (r.bottom <= r.top) r.bottom = r.top + 1;
    return monitorForRect(r, flags);
}

HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD flags) {
    RECT r{pt.x, pt.y, pt.x + 1, pt.y + 1};
    return MonitorFromRect(&r, flags);
}

HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT r;
    {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        // A missing window gives null for MONITOR_DEFAULTTONULL and the primary monitor for any
        // other flag.
        if (!w)
            return flags == MONITOR_DEFAULTTONULL
                       ? nullptr
                       : monitorForRect(RECT{0, 0, 1, 1}, MONITOR_DEFAULTTOPRIMARY);
        r = screenRect(w);
        // A minimised window is matched by its restore rectangle when that one is not empty.
        if ((w->style & WS_MINIMIZE) && w->restoreRect.right > w->restoreRect.left) r = w->restoreRect;
    }
    return MonitorFromRect(&r, flags);
}

BOOL WINAPI GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) {
    if (!info || info->cbSize < sizeof(MONITORINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock lock(manager().mutex);
    auto list = monitorList();
    uintptr_t index = reinterpret_cast<uintptr_t>(monitor) - 0x7000;
    // The handle is checked against the base before the wrapped subtraction above is trusted as an
    // index.
    if (reinterpret_cast<uintptr_t>(monitor) < 0x7000 || index >= list.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->rcMonitor = list[index].area;
    info->rcWork = list[index].work;
    info->dwFlags = list[index].primary ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

BOOL WINAPI SystemParametersInfoW(UINT action, UINT, PVOID param, UINT) {
    // Only SPI_GETWORKAREA is answered, with the primary monitor's work area. Every other action
    // fails with ERROR_INVALID_PARAMETER.
    if (action == SPI_GETWORKAREA && param) {
        MONITORINFO mi{};
        mi.cbSize = sizeof(mi);
        GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
        *static_cast<RECT*>(param) = mi.rcWork;
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

int WINAPI GetSystemMetrics(int index) {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    auto primary = [&] { GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi); };
    switch (index) {
    case SM_CXSCREEN:
        primary();
        return mi.rcMonitor.right - mi.rcMonitor.left;
    case SM_CYSCREEN:
        primary();
        return mi.rcMonitor.bottom - mi.rcMonitor.top;
    case SM_CXFULLSCREEN:
        primary();
        return mi.rcWork.right - mi.rcWork.left;
    case SM_CYFULLSCREEN:
        primary();
        // The 23 subtracted here equals the value returned for SM_CYCAPTION.
        return mi.rcWork.bottom - mi.rcWork.top - 23;
    case SM_CXMAXIMIZED:
        primary();
        return mi.rcWork.right - mi.rcWork.left;
    case SM_CYMAXIMIZED:
        primary();
        return mi.rcWork.bottom - mi.rcWork.top;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CXMAXTRACK:
    case SM_CYMAXTRACK: {
        Lock lock(manager().mutex);
        // all starts empty, and UnionRect ignores an empty operand, so the first monitor sets the
        // origin rather than 0,0. SM_CXMAXTRACK and SM_CYMAXTRACK report the size of this union.
        RECT all{};
        for (auto& m : monitorList())
            UnionRect(&all, &all, &m.area);
        if (index == SM_XVIRTUALSCREEN) return all.left;
        if (index == SM_YVIRTUALSCREEN) return all.top;
        if (index == SM_CXVIRTUALSCREEN || index == SM_CXMAXTRACK) return all.right - all.left;
        return all.bottom - all.top;
    }
    case SM_CMONITORS: {
        Lock lock(manager().mutex);
        return static_cast<int>(monitorList().size());
    }
    // The remaining metrics are fixed values, and indices not listed return 0.
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 17;
    case SM_CYCAPTION:
        return 23;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU:
        return 20;
    case SM_MOUSEPRESENT:
        return 1;
    case SM_SWAPBUTTON:
        return 0;
    case SM_CXMIN:
        return 136;
    case SM_CYMIN:
        return 39;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 22;
    case SM_CXMINTRACK:
        return 136;
    case SM_CYMINTRACK:
        return 39;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXPADDEDBORDER:
        return 0;
    default:
        return 0;
    }
}

DWORD WINAPI GetSysColor(int index) {
    static const COLORREF colors[] = {
        RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
        RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
        RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
        RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
        RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
        RGB(240, 240, 240)};
    // Indices outside the table return 0.
    if (index < 0 || index >= static_cast<int>(sizeof colors / sizeof colors[0])) return 0;
    return colors[index];
}

// ---- rectangles ----

BOOL WINAPI SetRect(LPRECT r, int l, int t, int rr, int b) {
    if (!r) return FALSE;
    *r = RECT{l, t, rr, b};
    return TRUE;
}
BOOL WINAPI SetRectEmpty(LPRECT r) {
    if (!r) return FALSE;
    *r = RECT{};
    return TRUE;
}
BOOL WINAPI CopyRect(LPRECT d, const RECT* s) {
    if (!d || !s) return FALSE;
    *d = *s;
    return TRUE;
}
// A null rectangle counts as empty, as does one with zero or negative width or height.
BOOL WINAPI IsRectEmpty(const RECT* r) {
    return !r || r->right <= r->left || r->bottom <= r->top;
}
BOOL WINAPI PtInRect(const RECT* r, POINT p) {
    // The right and bottom edges are exclusive, so {0,0,10,10} contains (9,9) but not (10,0).
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
// Each edge goes through wrapAdd, so large offsets cannot overflow the LONG fields.
BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left = wrapAdd(r->left, dx);
    r->right = wrapAdd(r->right, dx);
    r->top = wrapAdd(r->top, dy);
    r->bottom = wrapAdd(r->bottom, dy);
    return TRUE;
}
BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    // A negative dx or dy shrinks the rectangle, and the negation is done in long long.
    r->left = wrapAdd(r->left, -static_cast<long long>(dx));
    r->right = wrapAdd(r->right, dx);
    r->top = wrapAdd(r->top, -static_cast<long long>(dy));
    r->bottom = wrapAdd(r->bottom, dy);
    return TRUE;
}
BOOL WINAPI IntersectRect(LPRECT d, const RECT* a, const RECT* b) {
    if (!d || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // For example, {0,0,10,10} and {5,5,20,20} give {5,5,10,10}. An empty input or an empty
    // overlap zeroes d and returns FALSE.
    if (IsRectEmpty(a) || IsRectEmpty(b) || r.left >= r.right || r.top >= r.bottom) {
        *d = RECT{};
        return FALSE;
    }
    *d = r;
    return TRUE;
}
BOOL WINAPI UnionRect(LPRECT d, const RECT* a, const RECT* b) {
    if (!d || !a || !b) return FALSE;
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        *d = RECT{};
        return FALSE;
    }
    // An empty input is ignored rather than stretching the union toward it.
    if (ea)
        *d = *b;
    else if (eb)
        *d = *a;
    else
        *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                  std::max(a->bottom, b->bottom)};
    return TRUE;
}
// Shrinks a only when b covers a full strip along one of its sides. For example, a {0,0,10,10}
// minus b {0,0,4,10} gives {4,0,10,10}, while b {3,3,6,6} leaves a as it was. When b covers all of
// a the result is empty and FALSE is returned.
BOOL WINAPI SubtractRect(LPRECT d, const RECT* a, const RECT* b) {
    if (!d || !a || !b) return FALSE;
    RECT x;
    RECT r = *a;
    if (IntersectRect(&x, a, b)) {
        if (x.top == a->top && x.bottom == a->bottom) {
            if (x.left == a->left)
                r.left = x.right;
            else if (x.right == a->right)
                r.right = x.left;
        } else if (x.left == a->left && x.right == a->right) {
            if (x.top == a->top)
                r.top = x.bottom;
            else if (x.bottom == a->bottom)
                r.bottom = x.top;
        }
    }
    *d = r;
    return !IsRectEmpty(&r);
}
