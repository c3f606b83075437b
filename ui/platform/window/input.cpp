// Input: routing native events to threads, turning them into mouse and keyboard
// messages, capture, hover and leave tracking, key state, cursors and the caret.
#include "ui/platform/window/manager.h"

#include <cstdlib>

namespace uiplatform::wm {

namespace {

// A window without a shape region hit-tests as its whole rectangle. windowPt is relative to the
// window's top-left.
bool shapeContains(const Window* w, POINT windowPt) {
    if (!w->shape) return true;
    return cairo_region_contains_point(w->shape, windowPt.x, windowPt.y);
}

// Only windows drawn from a layered image can be click-through per pixel. A point outside the
// store, or on a pixel whose top byte is 0, counts as transparent. The flush makes pending drawing
// visible in the data read here.
bool layeredPixelTransparent(const Window* w, POINT windowPt) {
    if (!w->usesLayeredImage || !w->store) return false;
    cairo_surface_flush(w->store);
    int width = cairo_image_surface_get_width(w->store), height = cairo_image_surface_get_height(w->store);
    if (windowPt.x < 0 || windowPt.y < 0 || windowPt.x >= width || windowPt.y >= height) return true;
    const unsigned char* data = cairo_image_surface_get_data(w->store);
    int stride = cairo_image_surface_get_stride(w->store);
    uint32_t px = *reinterpret_cast<const uint32_t*>(data + windowPt.y * stride + windowPt.x * 4);
    return (px >> 24) == 0;
}

// Descends depth-first through the children in list order. The first visible child that contains
// the point, holds it inside its shape and is not WS_EX_TRANSPARENT is searched in turn. w itself
// is returned when no child qualifies. Disabled children are still returned; cookInput drops input
// for them through isDisabled.
HWND childFromPoint(Window* w, POINT screen) {
    for (HWND c : w->children) {
        Window* cw = findWindow(c);
        if (!cw || !(cw->style & WS_VISIBLE)) continue;
        RECT r = screenRect(cw);
        if (!PtInRect(&r, screen)) continue;
        if (!shapeContains(cw, POINT{screen.x - r.left, screen.y - r.top})) continue;
        if ((cw->exStyle & WS_EX_TRANSPARENT)) continue;
        return childFromPoint(cw, screen);
    }
    return w->hwnd;
}

// Walks manager().zorder in order and returns the deepest child of the first top-level window that
// accepts the point. skip excludes one top-level, which is how cookInput finds the window below
// one that answered HTTRANSPARENT. Hidden, minimized and dying windows never match.
HWND topFromPoint(POINT screen, HWND skip) {
    for (HWND h : manager().zorder) {
        if (h == skip) continue;
        Window* w = findWindow(h);
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE) || w->destroying) continue;
        // Layered click-through windows never receive the pointer.
        if ((w->exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT))
            continue;
        RECT r = w->rect;
        if (!PtInRect(&r, screen)) continue;
        POINT local{screen.x - r.left, screen.y - r.top};
        if (!shapeContains(w, local) || layeredPixelTransparent(w, local)) continue;
        return childFromPoint(w, screen);
    }
    return nullptr;
}

// A window counts as disabled when it or any ancestor has WS_DISABLED. A window that cannot be
// found is not disabled.
bool isDisabled(HWND h) {
    for (Window* w = findWindow(h); w; w = findWindow(w->parent)) {
        if (w->style & WS_DISABLED) return true;
    }
    return false;
}

// Builds the MK_ flags of mouse messages from the down bit 0x80 of the shared key table.
WPARAM mouseKeys() {
    auto& k = manager().keys;
    WPARAM mk = 0;
    if (k[VK_LBUTTON] & 0x80) mk |= MK_LBUTTON;
    if (k[VK_RBUTTON] & 0x80) mk |= MK_RBUTTON;
    if (k[VK_MBUTTON] & 0x80) mk |= MK_MBUTTON;
    if (k[VK_SHIFT] & 0x80) mk |= MK_SHIFT;
    if (k[VK_CONTROL] & 0x80) mk |= MK_CONTROL;
    return mk;
}

// Each key-state byte keeps bit 0x80 for down and bit 1 for the toggle. The toggle flips only on
// an up-to-down transition, so auto-repeated downs leave it alone. Example: two separate Caps Lock
// presses set bit 1 and then clear it.
void pressKey(UINT vk, bool down) {
    if (vk > 255) return;
    BYTE& s = manager().keys[vk];
    if (down) {
        if (!(s & 0x80)) s ^= 1; // toggle state flips on each press
        s |= 0x80;
    } else {
        s &= static_cast<BYTE>(~0x80);
    }
    // The generic Shift, Control and Alt entries stay down while either side key is down. Pressing
    // the generic key itself does not touch the side entries.
    auto side = [&](UINT generic, UINT left, UINT right) {
        if (vk == left || vk == right) {
            bool any = (manager().keys[left] & 0x80) || (manager().keys[right] & 0x80);
            if (any)
                manager().keys[generic] |= 0x80;
            else
                manager().keys[generic] &= static_cast<BYTE>(~0x80);
        }
    };
    side(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    side(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    side(VK_MENU, VK_LMENU, VK_RMENU);
}

// Appends to the owning thread's posted queue, stamped with the current tick and cursor, then
// wakes that queue. A vanished window or thread drops the message.
void postTo(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = findWindow(hwnd);
    if (!w) return;
    ThreadQueue* q = queueOf(w->thread);
    if (!q) return;
    q->posted.push_back(MSG{hwnd, msg, wp, lp, GetTickCount(), manager().cursor});
    notifyQueue(q);
}

// Posts the leave only if TME_LEAVE was asked, but always clears the tracking, so a pending hover
// is dropped as well.
void endLeaveTracking(ThreadQueue* q) {
    if (q->tracking.hwnd && (q->tracking.flags & TME_LEAVE)) {
        postTo(q->tracking.hwnd, (q->tracking.flags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    }
    q->tracking = Tracking{};
}

// Relies on each button's down, up and double-click messages being consecutive. The nonclient
// messages keep the same order and spacing, so one offset moves any of them.
UINT buttonMessage(int button, bool down, bool client, bool dbl) {
    UINT base;
    switch (button) {
    case 2:
        base = WM_MBUTTONDOWN;
        break;
    case 3:
        base = WM_RBUTTONDOWN;
        break;
    default:
        base = WM_LBUTTONDOWN;
        break;
    }
    // Example: button 3 released gives WM_RBUTTONDOWN + 1, which is WM_RBUTTONUP. A double click
    // adds 2.
    UINT m = base + (down ? (dbl ? 2 : 0) : 1);
    if (!client) m = m - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN;
    return m;
}

// The same numbering as InjectMouseButton: anything other than 2 or 3 is the left button.
UINT buttonVk(int button) {
    switch (button) {
    case 2:
        return VK_MBUTTON;
    case 3:
        return VK_RBUTTON;
    default:
        return VK_LBUTTON;
    }
}

// Turns one input event for a window of this thread into a message. False: dropped.
bool cookInput(Lock& lock, ThreadQueue* q, RawInput& in, MSG* out) {
    HWND target = in.target;
    bool mouse = in.kind == RawKind::MouseMove || in.kind == RawKind::ButtonDown ||
                 in.kind == RawKind::ButtonUp || in.kind == RawKind::Wheel;
    if (mouse) {
        // Button state is recorded before any procedure runs, so WM_NCHITTEST and WM_SETCURSOR
        // handlers and mouseKeys already see the press or release.
        if (in.kind == RawKind::ButtonDown) pressKey(buttonVk(in.button), true);
        if (in.kind == RawKind::ButtonUp) pressKey(buttonVk(in.button), false);
        bool captured = manager().capture == target;
        // A captured target skips hit testing, so hit stays HTCLIENT and every captured message is
        // a client message.
        LRESULT hit = HTCLIENT;
        UINT rawMsg = in.kind == RawKind::MouseMove ? WM_MOUSEMOVE
                      : in.kind == RawKind::Wheel
                          ? WM_MOUSEWHEEL
                          : buttonMessage(in.button, in.kind == RawKind::ButtonDown, true, false);
        if (!captured) {
            // Window procedures run with the manager mutex released, and each relock is followed
            // by findWindow checks because the window may be gone by then. HTTRANSPARENT passes
            // the event to the window below the target's top-level, for at most eight steps. If
            // that window belongs to another thread, it gets the event on its own input queue and
            // this thread drops it.
            for (int tries = 0; tries < 8; ++tries) {
                lock.unlock();
                hit = callProcedure(target, WM_NCHITTEST, 0, MAKELPARAM(in.pt.x, in.pt.y));
                lock.lock();
                if (hit != HTTRANSPARENT) break;
                HWND below = topFromPoint(in.pt, topLevelOf(target));
                if (!below) return false;
                Window* bw = findWindow(below);
                if (!bw) return false;
                if (bw->thread != q->thread) {
                    in.target = below;
                    if (ThreadQueue* other = queueOf(bw->thread)) {
                        other->input.push_back(in);
                        notifyQueue(other);
                    }
                    return false;
                }
                target = below;
            }
            if (!findWindow(target)) return false;
            // A disabled window, or an HTERROR or HTNOWHERE answer, swallows the event and ends
            // this thread's leave tracking.
            if (isDisabled(target) || hit == HTERROR || hit == HTNOWHERE) {
                if (q->tracking.hwnd) endLeaveTracking(q);
                return false;
            }
        }
        // SetCursor uses this window to choose which surface gets the cursor shape.
        manager().lastPointerWindow = target;
        // Leave and hover tracking.
        if (q->tracking.hwnd) {
            bool nonclient = (q->tracking.flags & TME_NONCLIENT) != 0;
            // Inside means the same window and a hit of the tracked kind. Client tracking leaves
            // when the pointer moves onto HTCAPTION, and nonclient tracking leaves on HTCLIENT.
            // Capture keeps the tracking alive.
            bool inside = q->tracking.hwnd == target && ((hit == HTCLIENT) != nonclient);
            if (!inside && !captured) {
                endLeaveTracking(q);
            } else if (q->tracking.flags & TME_HOVER) {
                // A move farther than half the double-click rectangle plus 2 pixels restarts the
                // hover timer from the new point. If SM_CXDOUBLECLK were 4, a 5-pixel move would
                // restart it and a 4-pixel move would not.
                int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2 + 2,
                    cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2 + 2;
                if (std::abs(in.pt.x - q->tracking.hoverPoint.x) > cx ||
                    std::abs(in.pt.y - q->tracking.hoverPoint.y) > cy) {
                    q->tracking.hoverPoint = in.pt;
                    q->tracking.hoverStart = GetTickCount64();
                }
            }
        }
        // A click on an inactive top-level that allows activation first sends WM_MOUSEACTIVATE.
        // MA_ACTIVATE, MA_ACTIVATEANDEAT and 0 activate the window. Either EAT answer then drops
        // the click.
        if (in.kind == RawKind::ButtonDown && !captured) {
            HWND top = topLevelOf(target);
            Window* tw = findWindow(top);
            if (tw && manager().active != top && !(tw->exStyle & WS_EX_NOACTIVATE)) {
                lock.unlock();
                LRESULT r = callProcedure(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                          MAKELPARAM(hit, rawMsg));
                if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT || r == 0) activateWindow(top, WA_CLICKACTIVE);
                lock.lock();
                if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return false;
                if (!findWindow(target)) return false;
            }
        }
        // Every non-captured move and button event lets the target choose its cursor before the
        // message is queued. Wheel events do not.
        if (!captured && in.kind != RawKind::Wheel) {
            lock.unlock();
            callProcedure(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, rawMsg));
            lock.lock();
            if (!findWindow(target)) return false;
        }
        Window* w = findWindow(target);
        POINT origin = clientOrigin(w);
        POINT client{in.pt.x - origin.x, in.pt.y - origin.y};
        // Client messages carry client coordinates and MK_ flags. Nonclient messages carry screen
        // coordinates and the hit code.
        bool isClient = hit == HTCLIENT;
        WPARAM mk = mouseKeys();
        *out = MSG{target, 0, 0, 0, in.time, in.pt};
        switch (in.kind) {
        case RawKind::MouseMove:
            out->message = isClient ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
            out->wParam = isClient ? mk : static_cast<WPARAM>(hit);
            out->lParam = isClient ? MAKELPARAM(client.x, client.y) : MAKELPARAM(in.pt.x, in.pt.y);
            break;
        case RawKind::Wheel: {
            // The wheel goes to the focus window when it belongs to this thread, and otherwise
            // stays with the window under the pointer. The delta travels as a signed 16-bit high
            // word, so -120 becomes 0xFF88.
            HWND focus = manager().focus;
            Window* fw = findWindow(focus);
            if (fw && fw->thread == q->thread) out->hwnd = focus;
            out->message = WM_MOUSEWHEEL;
            out->wParam = MAKEWPARAM(mk, static_cast<WORD>(static_cast<SHORT>(in.wheel)));
            out->lParam = MAKELPARAM(in.pt.x, in.pt.y);
            break;
        }
        case RawKind::ButtonDown: {
            bool dbl = false;
            // Double clicks are always possible in the nonclient area, but in the client area only
            // for CS_DBLCLKS classes. The second down must hit the same window with the same
            // button, within GetDoubleClickTime and half the double-click rectangle. It then
            // clears clickHwnd, so a third click starts a new pair. Example: downs at 1000, 1400
            // and 1600 ms give down, double click, down.
            bool allowed = !isClient || (w->cls->wc.style & CS_DBLCLKS);
            int dx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, dy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
            if (allowed && q->clickHwnd == target && q->clickButton == in.button &&
                in.time - q->clickTime <= GetDoubleClickTime() && std::abs(in.pt.x - q->clickPt.x) <= dx &&
                std::abs(in.pt.y - q->clickPt.y) <= dy) {
                dbl = true;
                q->clickHwnd = nullptr;
            } else {
                q->clickHwnd = target;
                q->clickButton = in.button;
                q->clickTime = in.time;
                q->clickPt = in.pt;
            }
            out->message = buttonMessage(in.button, true, isClient, dbl);
            out->wParam = isClient ? mk : static_cast<WPARAM>(hit);
            out->lParam = isClient ? MAKELPARAM(client.x, client.y) : MAKELPARAM(in.pt.x, in.pt.y);
            break;
        }
        case RawKind::ButtonUp:
            out->message = buttonMessage(in.button, false, isClient, false);
            out->wParam = isClient ? mk : static_cast<WPARAM>(hit);
            out->lParam = isClient ? MAKELPARAM(client.x, client.y) : MAKELPARAM(in.pt.x, in.pt.y);
            break;
        default:
            return false;
        }
        return true;
    }
    // Keyboard.
    bool down = in.kind == RawKind::KeyDown;
    // Read before pressKey updates the table, so a held key's repeat sets bit 30.
    bool wasDown = in.vk < 256 && (manager().keys[in.vk] & 0x80);
    pressKey(in.vk, down);
    if (isDisabled(target)) return false;
    // Alt still counts while its own key-up is cooked, although pressKey has already cleared it.
    // Alt without Ctrl, F10, or having no focus window turns the key into a WM_SYS message.
    bool alt = (manager().keys[VK_MENU] & 0x80) || (!down && in.vk == VK_MENU);
    bool ctrl = (manager().keys[VK_CONTROL] & 0x80) != 0;
    bool sys = (alt && !ctrl) || in.vk == VK_F10 || manager().focus == nullptr;
    // The repeat count is 1. Bits 16 to 23 hold the virtual key's low byte, bit 29 is Alt, bit 30
    // a repeat, and bits 30 and 31 are set on release. Example: releasing 'A' gives 0xC0410001.
    LPARAM lp = 1 | (static_cast<LPARAM>(in.vk & 0xff) << 16);
    if (alt) lp |= 1 << 29;
    if (down && wasDown) lp |= 1 << 30;
    if (!down) lp |= static_cast<LPARAM>(3u << 30);
    // Keeps the value within 32 bits where LPARAM is wider.
    lp &= 0xffffffff;
    *out = MSG{target,
               static_cast<UINT>(down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP)),
               in.vk,
               lp,
               in.time,
               manager().cursor};
    // TranslateMessage matches its message against these by virtual key and time, so it can reuse
    // injected text.
    q->lastKeyVk = in.vk;
    q->lastKeyText = in.text;
    q->lastKeyTime = in.time;
    return true;
}

} // namespace

// Same as WindowFromPoint, for callers that already hold the manager mutex.
HWND windowFromPointInternal(POINT pt) {
    return topFromPoint(pt, nullptr);
}

void routeNativeEvent(Lock& lock, const NativeEvent& ev) {
    // Pointer and key events are not given a window here. They join one shared raw queue and every
    // thread queue is woken. takeInput later resolves each item to a window, and so to the thread
    // that handles it. Other events act on the window of the surface they came from.
    auto& m = manager();
    RawInput in;
    in.time = GetTickCount();
    in.pt = ev.pt;
    auto pushInput = [&](RawKind kind) {
        // Only a move directly after a queued move is merged. A move, a click and another move
        // keep all three in order, while a burst of moves keeps only the last position.
        in.kind = kind;
        if (kind == RawKind::MouseMove && !m.rawInput.empty() &&
            m.rawInput.back().kind == RawKind::MouseMove) {
            m.rawInput.back() = in; // moves coalesce
        } else {
            m.rawInput.push_back(in);
        }
        for (auto& [tid, q] : m.queues)
            notifyQueue(q);
    };
    switch (ev.kind) {
    case EventKind::MouseMove:
        m.cursor = ev.pt;
        pushInput(RawKind::MouseMove);
        break;
    case EventKind::ButtonDown:
    case EventKind::ButtonUp:
        m.cursor = ev.pt;
        in.button = ev.button;
        pushInput(ev.kind == EventKind::ButtonDown ? RawKind::ButtonDown : RawKind::ButtonUp);
        break;
    case EventKind::Wheel:
        m.cursor = ev.pt;
        in.wheel = ev.wheel;
        pushInput(RawKind::Wheel);
        break;
    case EventKind::KeyDown:
    case EventKind::KeyUp: {
        // Keys carry the current pointer position and the window of the surface that received
        // them. takeInput uses that window only when no focus or active window exists.
        in.vk = ev.vk;
        in.text = ev.text;
        in.pt = m.cursor;
        // The surface the display delivered the key to, for when no window of ours is active.
        auto it = m.bySurface.find(ev.surface);
        in.target = it == m.bySurface.end() ? nullptr : it->second;
        pushInput(ev.kind == EventKind::KeyDown ? RawKind::KeyDown : RawKind::KeyUp);
        break;
    }
    case EventKind::PointerLeft:
        m.cursor = ev.pt;
        pushInput(RawKind::Leave);
        break;
    case EventKind::Exposed: {
        auto it = m.bySurface.find(ev.surface);
        if (it == m.bySurface.end()) break;
        // Exposure is presented right here, not on the owner's thread.
        if (Window* w = findWindow(it->second)) presentWindow(w, &ev.rect);
        break;
    }
    case EventKind::Configure: {
        auto it = m.bySurface.find(ev.surface);
        if (it == m.bySurface.end()) break;
        Window* w = findWindow(it->second);
        // A configure matching the stored rect is ignored. Otherwise the owner thread applies the
        // new rect without changing z-order or activation.
        if (!w || EqualRect(&w->rect, &ev.rect)) break;
        HWND h = w->hwnd;
        RECT r = ev.rect;
        postTask(w->thread, [=] {
            setWindowPosInternal(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                 SWP_NOZORDER | SWP_NOACTIVATE, false);
        });
        break;
    }
    case EventKind::CloseRequest: {
        auto it = m.bySurface.find(ev.surface);
        if (it == m.bySurface.end()) break;
        Window* w = findWindow(it->second);
        if (!w) break;
        HWND h = w->hwnd;
        // Whether the window is enabled is checked when the task runs on the owner thread, not
        // when the request arrives.
        postTask(w->thread, [=] {
            if (IsWindowEnabled(h)) callProcedure(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
        break;
    }
    case EventKind::FocusGained:
    case EventKind::FocusLost: {
        auto it = m.bySurface.find(ev.surface);
        if (it == m.bySurface.end()) break;
        Window* w = findWindow(it->second);
        if (!w) break;
        HWND h = w->hwnd;
        bool gained = ev.kind == EventKind::FocusGained;
        // The task checks again under its own lock, since the window or the activation may change
        // before it runs. activateWindow is called with that lock released.
        postTask(w->thread, [=] {
            Lock l(manager().mutex);
            Window* x = findWindow(h);
            if (!x) return;
            if (gained && manager().active != h && !(x->style & WS_DISABLED) &&
                !(x->exStyle & WS_EX_NOACTIVATE)) {
                l.unlock();
                activateWindow(h, WA_ACTIVE);
            } else if (!gained && manager().active == h) {
                // Focus went to another program only when no window of ours took it.
                l.unlock();
                activateWindow(nullptr, WA_INACTIVE);
            }
        });
        break;
    }
    case EventKind::CompositingChanged:
        // Sent to every top-level window on its own thread, as the desktop does.
        for (HWND h : m.zorder) {
            Window* w = findWindow(h);
            if (!w) continue;
            postTask(w->thread, [h] { callProcedure(h, WM_DWMCOMPOSITIONCHANGED, 0, 0); });
        }
        break;
    }
    (void)lock;
}

bool takeInput(Lock& lock, ThreadQueue* q, HWND filter, UINT minMsg, UINT maxMsg, UINT flags, MSG* out) {
    // Returns the first cooked message that matches the window filter and range, removing it only
    // with PM_REMOVE. Cooked messages stay queued until removed, so a PM_NOREMOVE peek followed by
    // GetMessage sees the same message, and raw input is converted only once. When nothing
    // matches, input forwarded to this thread is cooked first, then the front of the shared raw
    // queue. This goes on until something matches or both queues are empty.
    for (;;) {
        for (auto it = q->cooked.begin(); it != q->cooked.end(); ++it) {
            if (!windowMatches(it->hwnd, filter) || !messageMatches(it->message, minMsg, maxMsg)) continue;
            *out = *it;
            if (flags & PM_REMOVE) q->cooked.erase(it);
            return true;
        }
        RawInput in;
        // Input forwarded by another thread already has its target. It is dropped if that window
        // has gone.
        if (!q->input.empty()) {
            in = q->input.front();
            q->input.pop_front();
            if (!findWindow(in.target)) continue;
        } else if (!manager().rawInput.empty()) {
            in = manager().rawInput.front();
            // The shared item stays at the front until its target is known, so the activation
            // retry below sees it again.
            bool mouse = in.kind != RawKind::KeyDown && in.kind != RawKind::KeyUp;
            HWND target;
            // A pointer leave has no target. It takes the no-window path below, which ends every
            // thread's leave tracking.
            if (in.kind == RawKind::Leave) {
                target = nullptr;
            } else if (mouse) {
                target = manager().capture ? manager().capture : topFromPoint(in.pt, nullptr);
            } else {
                target = manager().focus ? manager().focus : manager().active;
                HWND delivered = in.target;
                if (!target && findWindow(delivered) && !isDisabled(delivered)) {
                    // The display gave the key to one of our windows while we thought none
                    // was active: that window becomes active, as a click would make it.
                    HWND top = topLevelOf(delivered);
                    Window* tw = findWindow(top);
                    if (tw && tw->thread == q->thread && !(tw->exStyle & WS_EX_NOACTIVATE)) {
                        lock.unlock();
                        activateWindow(top, WA_ACTIVE);
                        lock.lock();
                        // On the next pass, the target resolves to the newly active window or its
                        // focus.
                        continue;
                    }
                    target = delivered;
                }
            }
            Window* tw = findWindow(target);
            // Input that no window takes still updates the key table, so GetKeyState stays right
            // for keys and buttons pressed there.
            if (!tw) {
                manager().rawInput.pop_front();
                if (mouse) {
                    manager().lastPointerWindow = nullptr;
                    if (in.kind == RawKind::ButtonDown) pressKey(buttonVk(in.button), true);
                    if (in.kind == RawKind::ButtonUp) pressKey(buttonVk(in.button), false);
                    for (auto& [tid, other] : manager().queues) {
                        if (other->tracking.hwnd) endLeaveTracking(other);
                    }
                } else {
                    pressKey(in.vk, in.kind == RawKind::KeyDown);
                }
                continue;
            }
            in.target = target;
            manager().rawInput.pop_front();
            // Another thread's window gets the item on that thread's input queue, and this thread
            // moves on to the next item.
            if (tw->thread != q->thread) {
                if (ThreadQueue* other = queueOf(tw->thread)) {
                    other->input.push_back(in);
                    notifyQueue(other);
                }
                // The pointer moved to another thread's window: leave this thread's.
                if (mouse && q->tracking.hwnd) endLeaveTracking(q);
                continue;
            }
        } else {
            return false;
        }
        MSG msg;
        // A dropped event is skipped and the loop goes on to the next input.
        if (!cookInput(lock, q, in, &msg)) continue;
        q->cooked.push_back(msg);
    }
}

// Fires once the hover time has passed since the last restart. WM_MOUSEHOVER carries MK_ flags and
// client coordinates; WM_NCMOUSEHOVER carries HTCLIENT and screen coordinates. Hover fires only
// once, and the tracking ends entirely unless a leave is still wanted.
void checkHover(ThreadQueue* q) {
    Tracking& t = q->tracking;
    if (!t.hwnd || !(t.flags & TME_HOVER)) return;
    if (GetTickCount64() - t.hoverStart < t.hoverTime) return;
    Window* w = findWindow(t.hwnd);
    if (!w) {
        t = Tracking{};
        return;
    }
    POINT o = clientOrigin(w);
    if (t.flags & TME_NONCLIENT)
        postTo(t.hwnd, WM_NCMOUSEHOVER, HTCLIENT, MAKELPARAM(manager().cursor.x, manager().cursor.y));
    else
        postTo(t.hwnd, WM_MOUSEHOVER, mouseKeys(),
               MAKELPARAM(manager().cursor.x - o.x, manager().cursor.y - o.y));
    t.flags &= ~TME_HOVER;
    if (!(t.flags & TME_LEAVE)) t = Tracking{};
}

// Milliseconds until the hover is due, 0 when overdue, -1 when none is pending. Example: started
// at 1000 with 400 ms and asked at 1250, it gives 150.
int hoverTimeout(ThreadQueue* q) {
    Tracking& t = q->tracking;
    if (!t.hwnd || !(t.flags & TME_HOVER)) return -1;
    ULONGLONG now = GetTickCount64(), due = t.hoverStart + t.hoverTime;
    return due > now ? static_cast<int>(due - now) : 0;
}

// Drops a destroyed window's cooked messages, forwarded input, tracking and double-click memory in
// every thread. The shared raw queue is left alone, since its items are given targets only when
// taken.
void forgetWindowInput(HWND hwnd) {
    for (auto& [tid, q] : manager().queues) {
        auto& c = q->cooked;
        for (auto it = c.begin(); it != c.end();)
            it = it->hwnd == hwnd ? c.erase(it) : it + 1;
        auto& in = q->input;
        for (auto it = in.begin(); it != in.end();)
            it = it->target == hwnd ? in.erase(it) : it + 1;
        if (q->tracking.hwnd == hwnd) q->tracking = Tracking{};
        if (q->clickHwnd == hwnd) q->clickHwnd = nullptr;
    }
}

} // namespace uiplatform::wm

using namespace uiplatform::wm;

HWND WINAPI WindowFromPoint(POINT pt) {
    Lock lock(manager().mutex);
    return topFromPoint(pt, nullptr);
}

// High bit 0x8000 when down and low bit 1 for the toggle, from one key table shared by all
// threads. Keys outside 0..255 read as 0.
SHORT WINAPI GetKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    Lock lock(manager().mutex);
    BYTE s = manager().keys[vk];
    return static_cast<SHORT>(((s & 0x80) ? 0x8000 : 0) | (s & 1));
}

// Reports only the down state, from the same table as GetKeyState.
SHORT WINAPI GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    Lock lock(manager().mutex);
    return static_cast<SHORT>((manager().keys[vk] & 0x80) ? 0x8000 : 0);
}

BOOL WINAPI GetCursorPos(LPPOINT pt) {
    if (!pt) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock lock(manager().mutex);
    *pt = manager().cursor;
    return TRUE;
}

// Fixed at 500 ms. cookInput compares the gap between clicks against it.
UINT WINAPI GetDoubleClickTime() {
    return 500;
}

// The previous capture is returned, and sent WM_CAPTURECHANGED, only when it belongs to the
// calling thread. Capturing the window that already has capture returns early without a message.
// The message is sent after the mutex is released, with lParam naming the new capture.
HWND WINAPI SetCapture(HWND hwnd) {
    HWND old;
    {
        Lock lock(manager().mutex);
        Window* w = findWindowOrFail(hwnd);
        if (!w) return nullptr;
        old = manager().capture;
        Window* ow = findWindow(old);
        if (ow && ow->thread != GetCurrentThreadId()) old = nullptr;
        if (manager().capture == hwnd) return old;
        manager().capture = hwnd;
        Window* top = findWindow(topLevelOf(hwnd));
        if (top && top->surface && manager().backend) manager().backend->grabPointer(top->surface);
    }
    if (old) callProcedure(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

// Succeeds even with no capture, and clears capture held by any thread. The former holder gets
// WM_CAPTURECHANGED with lParam 0 after the mutex is released.
BOOL WINAPI ReleaseCapture() {
    HWND old;
    {
        Lock lock(manager().mutex);
        old = manager().capture;
        if (!old) return TRUE;
        manager().capture = nullptr;
        if (manager().backend) manager().backend->ungrabPointer();
    }
    callProcedure(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

// Capture held by another thread's window reads as none.
HWND WINAPI GetCapture() {
    Lock lock(manager().mutex);
    Window* w = findWindow(manager().capture);
    return w && w->thread == GetCurrentThreadId() ? manager().capture : nullptr;
}

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
    if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock lock(manager().mutex);
    ThreadQueue* q = currentQueue();
    // A query reports the calling thread's tracking, whatever window the structure names.
    if (tme->dwFlags & TME_QUERY) {
        tme->dwFlags = q->tracking.flags;
        tme->hwndTrack = q->tracking.hwnd;
        tme->dwHoverTime = q->tracking.hoverTime;
        return TRUE;
    }
    Window* w = findWindowOrFail(tme->hwndTrack);
    if (!w) return FALSE;
    if (w->thread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD wanted = tme->dwFlags & (TME_HOVER | TME_LEAVE | TME_NONCLIENT);
    if (tme->dwFlags & TME_CANCEL) {
        if (q->tracking.hwnd == tme->hwndTrack) {
            q->tracking.flags &= ~(wanted & (TME_HOVER | TME_LEAVE));
            if (!(q->tracking.flags & (TME_HOVER | TME_LEAVE))) q->tracking = Tracking{};
        }
        return TRUE;
    }
    // The pointer is not over the window: the leave is reported at once.
    HWND under = manager().capture ? manager().capture : topFromPoint(manager().cursor, nullptr);
    // Capture counts as being over the captured window. Since topFromPoint returns the deepest
    // child, tracking a parent while the pointer is over its child reports the leave at once. If
    // only the leave was asked for, nothing is tracked.
    if ((wanted & TME_LEAVE) && under != tme->hwndTrack) {
        postTo(tme->hwndTrack, (wanted & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
        wanted &= ~TME_LEAVE;
        if (!(wanted & TME_HOVER)) return TRUE;
    }
    Tracking& t = q->tracking;
    // Tracking covers one window per thread. Asking for another window drops the old tracking
    // without a leave message.
    if (t.hwnd != tme->hwndTrack) t = Tracking{};
    t.hwnd = tme->hwndTrack;
    if (wanted & TME_HOVER) {
        // HOVER_DEFAULT means 400 ms here.
        t.hoverTime = tme->dwHoverTime == HOVER_DEFAULT ? 400 : tme->dwHoverTime;
        t.hoverPoint = manager().cursor;
        t.hoverStart = GetTickCount64();
    }
    t.flags |= wanted;
    notifyQueue(q);
    return TRUE;
}

BOOL WINAPI _TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
    return TrackMouseEvent(tme);
}

// ---- TranslateMessage ----

static wchar_t charOfKey(UINT vk) {
    // The character TranslateMessage posts when the key carried no text; 0 means no character.
    // With Ctrl, letters give control codes, so 'C' gives 3. Otherwise Shift and Caps Lock cancel
    // each other, so Shift with Caps Lock on gives a lowercase letter. Shifted digits and unlisted
    // keys give 0.
    auto& k = manager().keys;
    bool shift = (k[VK_SHIFT] & 0x80) != 0, caps = (k[VK_CAPITAL] & 1) != 0,
         ctrl = (k[VK_CONTROL] & 0x80) != 0;
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return static_cast<wchar_t>(vk - 'A' + 1);
        return static_cast<wchar_t>((shift != caps) ? vk : vk + 32);
    }
    if (vk >= '0' && vk <= '9' && !shift) return static_cast<wchar_t>(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<wchar_t>('0' + vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE:
        return L' ';
    case VK_RETURN:
        return L'\r';
    case VK_BACK:
        return 8;
    case VK_TAB:
        return 9;
    case VK_ESCAPE:
        return 27;
    default:
        return 0;
    }
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    UINT m = msg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_KEYUP && m != WM_SYSKEYUP) return FALSE;
    if (m == WM_KEYUP || m == WM_SYSKEYUP) return TRUE;
    Lock lock(manager().mutex);
    ThreadQueue* q = currentQueue();
    std::wstring text;
    // Text attached to the key event is reused only when both the virtual key and the time match
    // the last cooked key. Otherwise charOfKey decides.
    if (q->lastKeyVk == msg->wParam && q->lastKeyTime == msg->time)
        text = q->lastKeyText;
    else if (wchar_t ch = charOfKey(static_cast<UINT>(msg->wParam)))
        text.assign(1, ch);
    // WM_CHAR carries UTF-16 code units as on Windows: a character beyond the basic plane
    // arrives as two messages, the high surrogate first.
    UINT charMsg = m == WM_KEYDOWN ? static_cast<UINT>(WM_CHAR) : static_cast<UINT>(WM_SYSCHAR);
    auto post = [&](unsigned unit) {
        q->posted.push_back(
            MSG{msg->hwnd, charMsg, static_cast<WPARAM>(unit), msg->lParam, msg->time, msg->pt});
    };
    for (wchar_t c : text) {
        auto cp = static_cast<uint32_t>(c);
        // Zero, values past U+10FFFF and lone surrogate values are skipped. Example: U+1F600 posts
        // 0xD83D and then 0xDE00.
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
        if (cp >= 0x10000) {
            post(0xD800 + ((cp - 0x10000) >> 10));
            post(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            post(cp);
        }
    }
    return TRUE;
}

// ---- cursors ----

namespace {
struct systemCursor {
    int id;
    Cursor shape;
};
const systemCursor kCursors[] = {
    {32512, Cursor::Arrow},       {32513, Cursor::IBeam},   {32514, Cursor::Wait},
    {32515, Cursor::Cross},       {32516, Cursor::UpArrow}, {32642, Cursor::SizeNWSE},
    {32643, Cursor::SizeNESW},    {32644, Cursor::SizeWE},  {32645, Cursor::SizeNS},
    {32646, Cursor::SizeAll},     {32648, Cursor::No},      {32649, Cursor::Hand},
    {32650, Cursor::AppStarting}, {32651, Cursor::Help},
};
// Made once and kept for the whole process, like the system's own cursors.
HCURSOR systemCursor(size_t index) {
    // One handle per table entry, created on first use. LoadCursorW calls this under the manager
    // mutex, so two threads never both create one. The shared flag makes DestroyIcon refuse these
    // handles.
    static HCURSOR handles[sizeof kCursors / sizeof kCursors[0]] = {};
    if (!handles[index]) {
        auto cursor = std::make_shared<IconObject>();
        cursor->isCursor = true;
        cursor->shared = true;
        cursor->shape = kCursors[index].shape;
        handles[index] = registerIcon(std::move(cursor));
    }
    return handles[index];
}
} // namespace

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    Lock lock(manager().mutex);
    // Only system cursor ids with a null instance exist. Every other request fails with
    // ERROR_RESOURCE_NAME_NOT_FOUND.
    if (!instance && IS_INTRESOURCE(name)) {
        int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
        for (size_t i = 0; i < sizeof kCursors / sizeof kCursors[0]; ++i) {
            if (kCursors[i].id == id) return systemCursor(i);
        }
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    // A null cursor is accepted and recorded, but changes no shape on screen. The shape goes to
    // the backend only for a cursor object different from the current one, on the surface of the
    // top-level window last under the pointer.
    std::shared_ptr<IconObject> o = iconFromHandle(cursor);
    if (cursor && !o) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return nullptr;
    }
    Lock lock(manager().mutex);
    HCURSOR old = manager().cursorHandle;
    manager().cursorHandle = cursor;
    Window* w = findWindow(topLevelOf(manager().lastPointerWindow));
    if (w && w->surface && manager().backend && o && o->isCursor && old != cursor)
        manager().backend->setCursor(w->surface, o->shape);
    return old;
}

HCURSOR WINAPI GetCursor() {
    Lock lock(manager().mutex);
    return manager().cursorHandle;
}

int WINAPI ShowCursor(BOOL show) {
    Lock lock(manager().mutex);
    // Only the count is kept, and the new count is returned. Starting from 0, two calls with FALSE
    // return -1 and then -2.
    manager().cursorShowCount += show ? 1 : -1;
    return manager().cursorShowCount;
}

// ---- caret ----

namespace uiplatform::wm {
void destroyCaretOf(HWND hwnd) {
    if (manager().caret.hwnd == hwnd) manager().caret = Caret{};
}
} // namespace uiplatform::wm

static void repaintCaret() {
    // Presents the whole top-level window that holds the caret owner. Callers hold the manager
    // mutex.
    Window* w = findWindow(manager().caret.hwnd);
    if (!w) return;
    Window* top = findWindow(topLevelOf(w->hwnd));
    if (top) presentWindow(top, nullptr);
}

BOOL WINAPI CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
    // Only the owner thread may create a caret for a window. A size that is not positive becomes 1
    // wide or 16 high. Any other window's caret is replaced.
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return FALSE;
    if (w->thread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    repaintCaret();
    manager().caret = Caret{hwnd, width > 0 ? width : 1, height > 0 ? height : 16, POINT{0, 0}, 1};
    return TRUE;
}

BOOL WINAPI DestroyCaret() {
    Lock lock(manager().mutex);
    if (!manager().caret.hwnd) return FALSE;
    // The hide count is forced to 1 before presenting, so the last repaint draws the window
    // without the caret. The state is cleared afterwards.
    bool shown = manager().caret.hideCount == 0;
    HWND h = manager().caret.hwnd;
    manager().caret.hideCount = 1;
    if (shown) {
        Window* top = findWindow(topLevelOf(h));
        if (top) presentWindow(top, nullptr);
    }
    manager().caret = Caret{};
    return TRUE;
}

BOOL WINAPI ShowCaret(HWND hwnd) {
    Lock lock(manager().mutex);
    Caret& c = manager().caret;
    if (!c.hwnd || (hwnd && hwnd != c.hwnd)) return FALSE;
    // Hides nest: each HideCaret needs a ShowCaret, extra shows stop at 0, and only reaching 0
    // repaints. A null hwnd matches whichever window owns the caret.
    if (c.hideCount > 0) c.hideCount--;
    if (c.hideCount == 0) repaintCaret();
    return TRUE;
}

BOOL WINAPI HideCaret(HWND hwnd) {
    Lock lock(manager().mutex);
    Caret& c = manager().caret;
    if (!c.hwnd || (hwnd && hwnd != c.hwnd)) return FALSE;
    // Only the first hide repaints; deeper hides just count.
    bool wasShown = c.hideCount == 0;
    c.hideCount++;
    if (wasShown) repaintCaret();
    return TRUE;
}

BOOL WINAPI SetCaretPos(int x, int y) {
    Lock lock(manager().mutex);
    Caret& c = manager().caret;
    if (!c.hwnd) return FALSE;
    // The position is stored either way, but a repaint happens only while the caret is shown.
    c.pos = POINT{x, y};
    if (c.hideCount == 0) repaintCaret();
    return TRUE;
}

BOOL WINAPI GetCaretPos(LPPOINT pt) {
    if (!pt) return FALSE;
    Lock lock(manager().mutex);
    if (!manager().caret.hwnd) return FALSE;
    *pt = manager().caret.pos;
    return TRUE;
}

UINT WINAPI GetCaretBlinkTime() {
    return 530;
}
