// Window creation, destruction, data, tree and state.
#include "ui/platform/window/manager.h"

#include <algorithm>
#include <cstring>

namespace uiplatform::wm {

WindowClass* findClass(LPCWSTR name);
void ensureSystemClasses();
void freeTimersOf(HWND hwnd);
void destroyCaretOf(HWND hwnd);
void ensureBroadcastListener();

namespace {

// Tooltips and menus are recognised by class name, click-through layered windows are treated as
// tooltips, owned windows as dialogs, and everything else as normal.
SurfaceKind surfaceKindOf(const Window* w) {
    if (w->cls && w->cls->name == L"tooltips_class32") return SurfaceKind::Tooltip;
    if (w->cls && w->cls->name == L"#32768") return SurfaceKind::Menu;
    // Click-through layered windows (drop shadows) are never managed or focused by the desktop.
    if ((w->exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT))
        return SurfaceKind::Tooltip;
    return w->owner ? SurfaceKind::Dialog : SurfaceKind::Normal;
}

// Builds the backend surface from the window's current rect, styles and text, records the
// surface-to-window mapping so backend events can find the window, then sizes its store and shape;
// the caller holds the lock.
void createSurfaceFor(Window* w) {
    Backend* b = currentBackend();
    SurfaceDesc d;
    d.rect = w->rect;
    d.argb = (w->exStyle & WS_EX_LAYERED) != 0;
    d.decorated = (w->style & WS_CAPTION) == WS_CAPTION;
    d.kind = surfaceKindOf(w);
    // The owner's surface, when it has one, is passed so the backend can keep this window above
    // it.
    if (Window* o = findWindow(w->owner)) d.transientFor = o->surface;
    d.title = w->text;
    w->surface = b->createSurface(d);
    if (w->surface) manager().bySurface[w->surface] = w->hwnd;
    resizeStore(w);
    applyShape(w);
}

// Removes every occurrence, so a later insert never leaves a handle in the list twice.
void removeFromZOrder(HWND hwnd) {
    auto& z = manager().zorder;
    z.erase(std::remove(z.begin(), z.end(), hwnd), z.end());
}

bool isTopmost(HWND h) {
    Window* w = findWindow(h);
    return w && (w->exStyle & WS_EX_TOPMOST);
}

} // namespace

// Places a top-level window at the front of its band, with its owned windows in front of it.
void bringToFront(HWND hwnd) {
    // Topmost windows fill the start of zorder: a topmost window goes to index 0, any other right
    // after the last topmost one. With [T1, T2, A, B] and B not topmost, pos stops at 2, giving
    // [T1, T2, B, A].
    auto& z = manager().zorder;
    removeFromZOrder(hwnd);
    size_t pos = 0;
    if (!isTopmost(hwnd)) {
        while (pos < z.size() && isTopmost(z[pos]))
            ++pos;
    }
    z.insert(z.begin() + static_cast<std::ptrdiff_t>(pos), hwnd);
    // Owned windows stay above their owner.
    std::vector<HWND> owned;
    for (HWND h : z) {
        Window* o = findWindow(h);
        if (o && o->owner == hwnd) owned.push_back(h);
    }
    // Each directly owned window is moved to just before its owner, which is searched for again
    // after every insert because insertion invalidates iterators; [B, A, O1, O2] becomes [O2, O1,
    // B, A].
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        removeFromZOrder(*it);
        auto at = std::find(z.begin(), z.end(), hwnd);
        z.insert(at, *it);
    }
}

// HWND_BOTTOM puts the window last, the three front markers all go through bringToFront, an
// unknown after puts it first, and otherwise it goes right behind after.
void placeAfter(HWND hwnd, HWND after) {
    auto& z = manager().zorder;
    if (after == HWND_BOTTOM) {
        removeFromZOrder(hwnd);
        z.push_back(hwnd);
        return;
    }
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        bringToFront(hwnd);
        return;
    }
    // Placing a window after itself leaves zorder unchanged; removing it first would make the find
    // below fail.
    if (after == hwnd) return;
    removeFromZOrder(hwnd);
    auto it = std::find(z.begin(), z.end(), after);
    if (it == z.end())
        z.insert(z.begin(), hwnd);
    else
        z.insert(it + 1, hwnd);
}

// Starts from zero, then takes the maximized size and position from the work area of the window's
// monitor and the tracking limits from system metrics, as input for WM_GETMINMAXINFO.
void fillMinMaxInfo(HWND hwnd, MINMAXINFO& info) {
    info = MINMAXINFO{};
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &mi);
    info.ptMaxSize = POINT{mi.rcWork.right - mi.rcWork.left, mi.rcWork.bottom - mi.rcWork.top};
    info.ptMaxPosition = POINT{mi.rcWork.left, mi.rcWork.top};
    info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
}

// Overlapped and resizable windows are asked for limits; fixed-size popups and children keep their
// requested size.
static bool wantsMinMax(DWORD style) {
    return (style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD));
}

static void destroyTree(HWND hwnd);

} // namespace uiplatform::wm

using namespace uiplatform::wm;

// Under the lock the Window is built and registered; then, with the lock released around each
// call, WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE and
// WM_PARENTNOTIFY are sent. Any procedure may destroy the window, so each later step looks the
// handle up again and returns null when it is gone.
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                            int cx, int cy, HWND parentArg, HMENU menu, HINSTANCE instance, LPVOID param) {
    HWND hwnd;
    CREATESTRUCTW cs{};
    {
        Lock lock(manager().mutex);
        ensureSystemClasses();
        WindowClass* cls = findClass(className);
        if (!cls) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // A message-only parent turns the window into a top-level window with no owner.
        if (parentArg == HWND_MESSAGE) parentArg = nullptr;
        Window* parent = nullptr;
        if (parentArg) {
            parent = findWindow(parentArg);
            if (!parent) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
        } else if (style & WS_CHILD) {
            SetLastError(1406); // ERROR_TLW_WITH_WSCHILD
            return nullptr;
        }
        currentBackend();
        auto* w = new Window();
        // Handles are issued from a counter that grows by 4 for each window.
        hwnd = reinterpret_cast<HWND>(manager().nextHandle);
        manager().nextHandle += 4;
        w->hwnd = hwnd;
        w->cls = cls;
        cls->windowCount++;
        w->proc = cls->wc.lpfnWndProc;
        // WS_VISIBLE is held back until creation is complete; the ShowWindow at the end sets it,
        // so no creation message sees the window as visible.
        w->style = style & ~WS_VISIBLE;
        if (!(style & WS_CHILD)) w->style |= WS_CLIPSIBLINGS;
        w->exStyle = exStyle;
        w->instance = instance;
        w->thread = GetCurrentThreadId();
        w->extra.assign(static_cast<size_t>(cls->wc.cbWndExtra), 0);
        currentQueue();
        if (style & WS_CHILD) {
            w->parent = parentArg;
            w->id = reinterpret_cast<LONG_PTR>(menu);
            // New children go to the front of the parent's list, which GetWindow treats as the top
            // of the sibling order.
            parent->children.insert(parent->children.begin(), hwnd);
        } else {
            w->menu = menu;
            // For a non-child the parent argument names its owner, and the owner recorded is
            // always the top-level window of that handle.
            if (parentArg) w->owner = topLevelOf(parentArg);
        }
        // Default position and size: only overlapped windows get the system's choice.
        bool overlapped = !(style & (WS_POPUP | WS_CHILD));
        MONITORINFO mi{};
        mi.cbSize = sizeof(mi);
        GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
        // Only x is tested, and y is replaced along with it whatever its value. A work area from
        // (0,0) to (1920,1040) gives an overlapped window at (26,26) sized 1440 by 780.
        if (x == CW_USEDEFAULT) {
            if (overlapped) {
                x = mi.rcWork.left + 26;
                y = mi.rcWork.top + 26;
            } else {
                x = 0;
                y = 0;
            }
        }
        if (cx == CW_USEDEFAULT) {
            if (overlapped) {
                cx = (mi.rcWork.right - mi.rcWork.left) * 3 / 4;
                cy = (mi.rcWork.bottom - mi.rcWork.top) * 3 / 4;
            } else {
                cx = 0;
                cy = 0;
            }
        }
        w->rect = clampedRect(x, y, cx, cy);
        // The client area starts as the whole window until WM_NCCALCSIZE narrows it.
        w->client = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
        if (windowName) w->text = windowName;
        manager().windows[reinterpret_cast<uintptr_t>(hwnd)] = w;
        // A new top-level window is inserted at the very front of zorder.
        if (!w->parent) manager().zorder.insert(manager().zorder.begin(), hwnd);
        // cs is filled while the lock is held, except for its position and size, which are set
        // once the min/max clamping has run.
        cs.lpCreateParams = param;
        cs.hInstance = instance;
        cs.hMenu = menu;
        cs.hwndParent = parentArg;
        cs.style = static_cast<LONG>(style);
        cs.lpszName = windowName;
        cs.lpszClass = className;
        cs.dwExStyle = exStyle;
    }

    // The procedure may edit info; the size is then clamped between the tracking limits, with the
    // minimum capped at the maximum so std::clamp never gets a lower bound above the upper.
    if (wantsMinMax(style)) {
        MINMAXINFO info;
        fillMinMaxInfo(hwnd, info);
        callProcedure(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        Lock lock(manager().mutex);
        if (Window* w = findWindow(hwnd)) {
            LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
            width = std::clamp(width, std::min(info.ptMinTrackSize.x, info.ptMaxTrackSize.x),
                               info.ptMaxTrackSize.x);
            height = std::clamp(height, std::min(info.ptMinTrackSize.y, info.ptMaxTrackSize.y),
                                info.ptMaxTrackSize.y);
            w->rect = clampedRect(w->rect.left, w->rect.top, width, height);
        }
    }
    {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        if (!w) return nullptr;
        cs.x = w->rect.left;
        cs.y = w->rect.top;
        cs.cx = w->rect.right - w->rect.left;
        cs.cy = w->rect.bottom - w->rect.top;
    }
    // A FALSE from WM_NCCREATE undoes creation with no WM_CREATE; destroyTree still sends
    // WM_DESTROY and WM_NCDESTROY.
    if (!callProcedure(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        destroyTree(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RECT rc;
    {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        if (!w) return nullptr;
        rc = w->rect;
    }
    // rc goes in as the window rectangle and comes back as the client area, which is stored as
    // offsets from the window's top-left: window (100,100,500,400) with result (104,130,496,396)
    // gives client (4,30,396,296).
    callProcedure(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rc));
    {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        if (!w) return nullptr;
        w->client = RECT{rc.left - w->rect.left, rc.top - w->rect.top, rc.right - w->rect.left,
                         rc.bottom - w->rect.top};
        // An inverted rectangle from the procedure yields an empty client area instead of a
        // negative size.
        if (w->client.right < w->client.left) w->client.right = w->client.left;
        if (w->client.bottom < w->client.top) w->client.bottom = w->client.top;
        // Only top-level windows get a backend surface; a child only has its store resized.
        if (!w->parent) {
            createSurfaceFor(w);
            ensureBroadcastListener();
        } else {
            resizeStore(w);
        }
    }
    // -1 from WM_CREATE destroys the window through DestroyWindow, so parent notification, owned
    // windows and capture are handled as for any other destruction.
    if (callProcedure(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RECT client;
    POINT origin;
    HWND parentHwnd;
    bool noNotify;
    LONG_PTR id;
    {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        if (!w) return nullptr;
        // created is set before WM_SIZE and WM_MOVE are sent.
        w->created = true;
        client = w->client;
        origin = POINT{w->rect.left + w->client.left, w->rect.top + w->client.top};
        parentHwnd = w->parent;
        noNotify = (w->exStyle & WS_EX_NOPARENTNOTIFY) != 0;
        id = w->id;
    }
    callProcedure(hwnd, WM_SIZE, SIZE_RESTORED,
                  MAKELPARAM(client.right - client.left, client.bottom - client.top));
    callProcedure(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    // The parent gets WM_CREATE in the low word and the child's id in the high word of wParam.
    if (parentHwnd && !noNotify)
        callProcedure(parentHwnd, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, id), reinterpret_cast<LPARAM>(hwnd));
    if (!IsWindow(hwnd)) return nullptr;
    // The style passed in decides how the window is first shown; WS_MAXIMIZE wins over
    // WS_MINIMIZE.
    if (style & WS_VISIBLE) {
        if (style & WS_MAXIMIZE)
            ShowWindow(hwnd, SW_SHOWMAXIMIZED);
        else if (style & WS_MINIMIZE)
            ShowWindow(hwnd, SW_SHOWMINIMIZED);
        else
            ShowWindow(hwnd, SW_SHOW);
    }
    // A window destroyed while being shown makes the create return null.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace uiplatform::wm {

// The window's children at this moment, taken under the lock so that window procedures
// may run (and destroy windows) while the caller walks them; false when the window is gone.
static bool snapshotChildren(HWND hwnd, std::vector<HWND>& children) {
    Lock lock(manager().mutex);
    Window* w = findWindow(hwnd);
    if (!w) return false;
    children = w->children;
    return true;
}

// WM_DESTROY reaches the parent before its children; the child list is taken only after the
// parent's handler has run, so children it destroyed are skipped.
static void sendDestroy(HWND hwnd) {
    callProcedure(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    if (!snapshotChildren(hwnd, children)) return;
    for (HWND c : children)
        sendDestroy(c);
}

// notify: the window's procedure hears WM_NCDESTROY first; a window whose thread has ended
// goes without a word, since no code of that thread may run any more.
static void freeWindow(HWND hwnd, bool notify = true) {
    // Children are freed first, bottom up, so every WM_NCDESTROY arrives while its parent still
    // exists.
    std::vector<HWND> children;
    if (!snapshotChildren(hwnd, children)) return;
    for (HWND c : children)
        freeWindow(c, notify);
    if (notify) callProcedure(hwnd, WM_NCDESTROY, 0, 0);
    Lock lock(manager().mutex);
    Window* w = findWindow(hwnd);
    if (!w) return;
    auto& m = manager();
    if (m.capture == hwnd) {
        m.capture = nullptr;
        // Only on the silent path is the backend pointer grab dropped here; DestroyWindow drops it
        // itself before it gets this far.
        if (!notify && m.backend) m.backend->ungrabPointer();
    }
    if (m.focus == hwnd) m.focus = nullptr;
    if (m.active == hwnd) m.active = nullptr;
    if (m.lastPointerWindow == hwnd) m.lastPointerWindow = nullptr;
    freeTimersOf(hwnd);
    destroyCaretOf(hwnd);
    forgetWindowInput(hwnd);
    if (Window* p = findWindow(w->parent)) {
        p->children.erase(std::remove(p->children.begin(), p->children.end(), hwnd), p->children.end());
    }
    removeFromZOrder(hwnd);
    if (w->surface) {
        m.bySurface.erase(w->surface);
        if (m.backend) m.backend->destroySurface(w->surface);
        w->surface = 0;
    }
    freeWindowPaint(w);
    // Keeps the class's count of live windows, which CreateWindowExW raised.
    w->cls->windowCount--;
    // Owned windows that outlived their owner lose it.
    for (auto& [handle, other] : m.windows) {
        if (other->owner == hwnd) other->owner = nullptr;
    }
    // Posted messages for the window stay queued; DispatchMessageW drops them.
    m.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
    delete w;
}

static void destroyTree(HWND hwnd) {
    sendDestroy(hwnd);
    freeWindow(hwnd);
}

// As on Windows, a thread's windows end with it: otherwise they would stay on screen, take
// input nobody reads, and keep their class registered.
void freeWindowsOfEndedThread(DWORD thread) {
    // Each pass finds one window of the thread, climbs to its outermost ancestor on the same
    // thread, frees that subtree and scans again, because freeing changes m.windows under the
    // loop.
    auto& m = manager();
    for (;;) {
        HWND next = nullptr;
        for (auto& [handle, w] : m.windows) {
            if (w->thread != thread) continue;
            // The outermost window of the thread first: its children go with it.
            Window* outer = w;
            while (Window* p = findWindow(outer->parent)) {
                if (p->thread != thread) break;
                outer = p;
            }
            next = outer->hwnd;
            break;
        }
        if (!next) return;
        Window* w = findWindow(next);
        // destroying makes a DestroyWindow call on this window during the teardown return at once
        // instead of starting a second destruction.
        w->destroying = true;
        if (m.active == next) m.active = nullptr;
        // Focus held anywhere inside the subtree is dropped, not only focus on the window itself.
        if (m.focus == next || (m.focus && IsChild(next, m.focus))) m.focus = nullptr;
        freeWindow(next, false);
    }
}

} // namespace uiplatform::wm

// Order of steps: notify the parent, hide, destroy owned windows, pass activation on, release
// capture, drop focus, then send WM_DESTROY top down and free bottom up. Only the owning thread
// may destroy, and a second call during destruction returns TRUE at once.
BOOL WINAPI DestroyWindow(HWND hwnd) {
    bool wasVisible, isChild, wasActive;
    std::vector<HWND> owned;
    {
        Lock lock(manager().mutex);
        Window* w = findWindowOrFail(hwnd);
        if (!w) return FALSE;
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (w->destroying) return TRUE;
        w->destroying = true;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        isChild = w->parent != nullptr;
        wasActive = manager().active == hwnd;
        // Owned windows are gathered in z-order first, then any owned window not in zorder is
        // appended, so windows nearer the front are destroyed first.
        for (HWND h : manager().zorder) {
            Window* o = findWindow(h);
            if (o && o->owner == hwnd) owned.push_back(h);
        }
        for (auto& [handle, other] : manager().windows) {
            if (other->owner == hwnd && std::find(owned.begin(), owned.end(), other->hwnd) == owned.end())
                owned.push_back(other->hwnd);
        }
    }
    if (isChild) {
        Lock lock(manager().mutex);
        Window* w = findWindow(hwnd);
        if (w && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->parent) {
            HWND p = w->parent;
            LONG_PTR id = w->id;
            lock.unlock();
            callProcedure(p, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, id), reinterpret_cast<LPARAM>(hwnd));
        }
    }
    // Hiding happens before owned windows go and before anything is freed, so the window and its
    // tree still exist while it is hidden.
    if (wasVisible) {
        setWindowPosInternal(hwnd, nullptr, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE, false);
    }
    for (HWND o : owned)
        DestroyWindow(o);
    // Activation is checked again through GetActiveWindow since destroying owned windows may have
    // changed it.
    if (wasActive || GetActiveWindow() == hwnd) activateOtherThan(hwnd);
    {
        Lock lock(manager().mutex);
        auto& m = manager();
        if (m.capture == hwnd || (m.capture && IsChild(hwnd, m.capture))) {
            HWND old = m.capture;
            m.capture = nullptr;
            if (m.backend) m.backend->ungrabPointer();
            lock.unlock();
            // WM_CAPTURECHANGED goes to whichever window had capture, possibly a child of hwnd,
            // after the lock is released.
            callProcedure(old, WM_CAPTURECHANGED, 0, 0);
        }
    }
    {
        Lock lock(manager().mutex);
        auto& m = manager();
        if (m.focus == hwnd || (m.focus && IsChild(hwnd, m.focus))) m.focus = nullptr;
    }
    destroyTree(hwnd);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) {
    Lock lock(manager().mutex);
    return findWindow(hwnd) != nullptr;
}

// Visible only if the window and every ancestor have WS_VISIBLE; a missing window or a broken
// parent link gives FALSE.
BOOL WINAPI IsWindowVisible(HWND hwnd) {
    Lock lock(manager().mutex);
    Window* w = findWindow(hwnd);
    while (w) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        if (!w->parent) return TRUE;
        w = findWindow(w->parent);
    }
    return FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    Lock lock(manager().mutex);
    Window* w = findWindow(hwnd);
    return w && !(w->style & WS_DISABLED);
}

// Returns whether the window was disabled before; when the state does not change, no message is
// sent.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled;
    {
        Lock lock(manager().mutex);
        Window* w = findWindowOrFail(hwnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (enable && wasDisabled) {
            w->style &= ~WS_DISABLED;
        } else if (!enable && !wasDisabled) {
            w->style |= WS_DISABLED;
        } else {
            return wasDisabled;
        }
    }
    if (!enable) {
        // A disabled window keeps neither the focus nor the capture.
        HWND focus = GetFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
        if (GetCapture() == hwnd) ReleaseCapture();
    }
    callProcedure(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL WINAPI IsZoomed(HWND hwnd) {
    Lock lock(manager().mutex);
    Window* w = findWindow(hwnd);
    return w && (w->style & WS_MAXIMIZE);
}

BOOL WINAPI IsIconic(HWND hwnd) {
    Lock lock(manager().mutex);
    Window* w = findWindow(hwnd);
    return w && (w->style & WS_MINIMIZE);
}

// Walks parent links only, not owners, and a window is never its own child.
BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
    Lock lock(manager().mutex);
    Window* w = findWindow(hwnd);
    while (w && w->parent) {
        if (w->parent == parent) return TRUE;
        w = findWindow(w->parent);
    }
    return FALSE;
}

// Every window belongs to this process, so the current process id is reported.
DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD pid) {
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return 0;
    if (pid) *pid = GetCurrentProcessId();
    return w->thread;
}

// ---- window data ----

static LONG_PTR getLongInternal(HWND hwnd, int index, bool narrow) {
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWL_STYLE:
        // Styles go through LONG, so a set high bit comes back sign-extended in the LONG_PTR.
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWL_USERDATA:
        return w->userData;
    case GWL_ID:
        return w->id;
    default:
        break;
    }
    size_t size = narrow ? sizeof(LONG) : sizeof(LONG_PTR);
    if (index < 0 || static_cast<size_t>(index) + size > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    if (narrow) {
        LONG v;
        // memcpy is used because the byte offset need not be aligned for the type.
        memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    LONG_PTR v;
    memcpy(&v, w->extra.data() + index, sizeof v);
    return v;
}

// Returns the previous value and sets the last error to 0 on success, so callers can tell a stored
// zero from a failure.
static LONG_PTR setLongInternal(HWND hwnd, int index, LONG_PTR value, bool narrow) {
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWL_WNDPROC:
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        SetLastError(0);
        return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        DWORD oldStyle = w->style, oldEx = w->exStyle;
        STYLESTRUCT ss{index == GWL_STYLE ? oldStyle : oldEx, static_cast<DWORD>(value)};
        // The lock is dropped around WM_STYLECHANGING so the procedure can call back into this
        // layer; it may edit ss.styleNew, and the window is looked up again afterwards in case it
        // is gone.
        lock.unlock();
        callProcedure(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        lock.lock();
        w = findWindow(hwnd);
        if (!w) return 0;
        if (index == GWL_STYLE) {
            // Visibility changes only through ShowWindow and SetWindowPos.
            w->style = (ss.styleNew & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
            // A caption change only toggles decorations on the existing surface.
            if (w->surface && ((oldStyle ^ w->style) & WS_CAPTION) && manager().backend)
                manager().backend->setDecorated(w->surface, (w->style & WS_CAPTION) == WS_CAPTION);
        } else {
            w->exStyle = ss.styleNew;
            bool wasLayered = (oldEx & WS_EX_LAYERED) != 0, isLayered = (w->exStyle & WS_EX_LAYERED) != 0;
            // Switching WS_EX_LAYERED changes whether the surface has alpha, so it is replaced;
            // restackBackend puts the new surface back in order, and a visible window is shown and
            // redrawn at once.
            if (wasLayered != isLayered && w->surface && manager().backend) {
                // The surface's visual changes: make a new one.
                bool visible = (w->style & WS_VISIBLE) != 0;
                manager().bySurface.erase(w->surface);
                manager().backend->destroySurface(w->surface);
                w->surface = 0;
                w->usesLayeredImage = false;
                // Leaving layered mode also resets the layered attributes to fully opaque with no
                // flags.
                if (!isLayered) {
                    w->lwaFlags = 0;
                    w->lwaAlpha = 255;
                }
                createSurfaceFor(w);
                restackBackend();
                if (visible) {
                    manager().backend->show(w->surface, true, false);
                    presentWindow(w, nullptr);
                }
            } else if (((oldEx ^ w->exStyle) & WS_EX_TRANSPARENT) && w->surface) {
                // Toggling WS_EX_TRANSPARENT only refreshes the input shape.
                applyShape(w);
            }
        }
        STYLESTRUCT done{index == GWL_STYLE ? oldStyle : oldEx, index == GWL_STYLE ? w->style : w->exStyle};
        lock.unlock();
        callProcedure(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&done));
        SetLastError(0);
        // The value returned is the one before the change, not the one the procedure may have
        // edited.
        return static_cast<LONG>(index == GWL_STYLE ? oldStyle : oldEx);
    }
    case GWL_USERDATA:
        old = w->userData;
        w->userData = value;
        SetLastError(0);
        return old;
    case GWL_ID:
        old = w->id;
        w->id = value;
        SetLastError(0);
        return old;
    case GWL_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        SetLastError(0);
        return old;
    case GWL_HWNDPARENT:
        // A child has a parent, not an owner, so its owner cannot be set.
        if (w->parent) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        {
            // An owner that this window already owns, directly or not, would make a loop that every
            // walk up the owner chain (GA_ROOTOWNER, activation) follows forever.
            HWND newOwner = topLevelOf(reinterpret_cast<HWND>(value));
            // If A owns B and A's owner is set to B, the walk visits B then A, finds A and fails.
            for (Window* o = findWindow(newOwner); o; o = findWindow(o->owner)) {
                if (o == w) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return 0;
                }
            }
            old = reinterpret_cast<LONG_PTR>(w->owner);
            w->owner = newOwner;
        }
        // Passing 0 clears the transient link when the new owner is null or has no surface.
        if (w->surface && manager().backend) {
            Window* o = findWindow(w->owner);
            manager().backend->setTransientFor(w->surface, o ? o->surface : 0);
        }
        SetLastError(0);
        return old;
    default:
        break;
    }
    size_t size = narrow ? sizeof(LONG) : sizeof(LONG_PTR);
    if (index < 0 || static_cast<size_t>(index) + size > w->extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    if (narrow) {
        LONG o, v = static_cast<LONG>(value);
        memcpy(&o, w->extra.data() + index, sizeof o);
        memcpy(w->extra.data() + index, &v, sizeof v);
        old = o;
    } else {
        memcpy(&old, w->extra.data() + index, sizeof old);
        memcpy(w->extra.data() + index, &value, sizeof value);
    }
    SetLastError(0);
    return old;
}

LONG WINAPI GetWindowLongW(HWND hwnd, int index) {
    return static_cast<LONG>(getLongInternal(hwnd, index, true));
}
LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) {
    // A 32-bit value cannot hold a procedure or a pointer on this platform.
    if (index == GWL_WNDPROC || index == GWL_HWNDPARENT || index == GWL_HINSTANCE) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return static_cast<LONG>(setLongInternal(hwnd, index, value, true));
}
LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) {
    return getLongInternal(hwnd, index, false);
}
LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    return setLongInternal(hwnd, index, value, false);
}

// ---- properties ----

static std::wstring propKey(LPCWSTR name) {
    // An integer atom becomes a key such as "#5", so atom 5 and the string "#5" share the same
    // property.
    if (IS_INTRESOURCE(name)) return L"#" + std::to_wstring(reinterpret_cast<uintptr_t>(name));
    return name;
}

// Setting a name that already exists replaces its value.
BOOL WINAPI SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return FALSE;
    w->props[propKey(name)] = data;
    return TRUE;
}

// Unlike SetPropW, a bad window here sets no error.
HANDLE WINAPI GetPropW(HWND hwnd, LPCWSTR name) {
    if (!name) return nullptr;
    Lock lock(manager().mutex);
    Window* w = findWindow(hwnd);
    if (!w) return nullptr;
    auto it = w->props.find(propKey(name));
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE WINAPI RemovePropW(HWND hwnd, LPCWSTR name) {
    if (!name) return nullptr;
    Lock lock(manager().mutex);
    Window* w = findWindow(hwnd);
    if (!w) return nullptr;
    auto it = w->props.find(propKey(name));
    if (it == w->props.end()) return nullptr;
    HANDLE h = it->second;
    w->props.erase(it);
    return h;
}

// ---- text ----

BOOL WINAPI SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Goes through WM_SETTEXT so the window procedure decides how the text is stored.
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int WINAPI GetWindowTextW(HWND hwnd, LPWSTR buffer, int max) {
    // buffer[0] is cleared first so that any failure still leaves an empty string.
    if (!buffer || max <= 0) return 0;
    buffer[0] = 0;
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(
        SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthW(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- tree ----

HWND WINAPI GetParent(HWND hwnd) {
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return nullptr;
    // Children report their parent, popups their owner, and overlapped windows nothing.
    if (w->style & WS_CHILD) return w->parent;
    if (w->style & WS_POPUP) return w->owner;
    return nullptr;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return nullptr;
    switch (flags) {
    case GA_PARENT:
        // A top-level window reports the desktop handle as its parent.
        return w->parent ? w->parent : GetDesktopWindow();
    case GA_ROOT:
        return topLevelOf(hwnd);
    case GA_ROOTOWNER: {
        // GA_ROOTOWNER climbs parents first, then owners, to the window that has no owner.
        HWND h = topLevelOf(hwnd);
        for (Window* t = findWindow(h); t && t->owner; t = findWindow(t->owner))
            h = t->owner;
        return h;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// The desktop is not a window of this layer; its handle only stands for "no parent".
HWND WINAPI GetDesktopWindow() {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010));
}

HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return nullptr;
    // Top-level windows use zorder as their sibling list; a child whose parent is gone has none.
    const std::vector<HWND>* siblings = nullptr;
    if (w->parent) {
        if (Window* p = findWindow(w->parent)) siblings = &p->children;
    } else {
        siblings = &manager().zorder;
    }
    switch (cmd) {
    case GW_OWNER:
        return w->owner;
    case GW_CHILD:
        return w->children.empty() ? nullptr : w->children.front();
    case GW_HWNDFIRST:
        return siblings && !siblings->empty() ? siblings->front() : nullptr;
    case GW_HWNDLAST:
        return siblings && !siblings->empty() ? siblings->back() : nullptr;
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
        if (!siblings) return nullptr;
        auto it = std::find(siblings->begin(), siblings->end(), hwnd);
        if (it == siblings->end()) return nullptr;
        // GW_HWNDNEXT moves toward the back of the order, GW_HWNDPREV toward the front; either
        // returns null at the end.
        if (cmd == GW_HWNDNEXT) return (it + 1) == siblings->end() ? nullptr : *(it + 1);
        return it == siblings->begin() ? nullptr : *(it - 1);
    }
    case GW_ENABLEDPOPUP:
        // Returns the frontmost visible, enabled window owned directly by hwnd.
        for (HWND h : manager().zorder) {
            Window* o = findWindow(h);
            if (o && o->owner == hwnd && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return h;
        }
        return nullptr;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HMENU WINAPI GetMenu(HWND hwnd) {
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w || (w->style & WS_CHILD)) return nullptr;
    return w->menu;
}

// The class name is first resolved to the registered class so the comparison uses its stored name,
// and an unknown class finds nothing; the search runs front to back over zorder, so only top-level
// windows match and the frontmost match wins.
HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    Lock lock(manager().mutex);
    std::wstring key;
    if (className) {
        WindowClass* c = findClass(className);
        if (!c) return nullptr;
        key = c->name;
    }
    for (HWND h : manager().zorder) {
        Window* w = findWindow(h);
        if (!w) continue;
        if (className && w->cls->name != key) continue;
        if (windowName && w->text != windowName) continue;
        return h;
    }
    return nullptr;
}
