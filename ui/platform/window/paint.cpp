// Painting: update regions, BeginPaint/EndPaint, window DCs on the backing store,
// presenting pixels to the backend, window shapes and layered windows.
#include "ui/platform/gdi/surface.h"
#include "ui/platform/window/manager.h"

#include <algorithm>
#include <cstring>

namespace uiplatform::wm {

namespace {

// The map is allocated once and never destroyed, so DC lookups made during process exit still find
// it. Each entry links a DC handed out by this file to its window, or to null for the screen DC
// and for DCs whose window was freed.
std::map<HDC, HWND>& windowDCs() {
    static auto* map = new std::map<HDC, HWND>();
    return *map;
}

// Where a window's client area lies in its top-level window's backing store.
POINT storeOffset(Window* w) {
    Window* top = findWindow(topLevelOf(w->hwnd));
    POINT o = clientOrigin(w);
    return POINT{o.x - top->rect.left, o.y - top->rect.top};
}

cairo_rectangle_int_t toCairo(const RECT& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The part of the store a window may draw into: its client area, inside its ancestors'
// client areas and inside the window shapes; store coordinates.
cairo_region_t* visibleRegion(Window* w) {
    // The region starts as the window's own client rectangle, so the loop below skips the client
    // intersection for `w` itself.
    POINT off = storeOffset(w);
    cairo_rectangle_int_t c{off.x, off.y, w->client.right - w->client.left, w->client.bottom - w->client.top};
    cairo_region_t* r = cairo_region_create_rectangle(&c);
    // Walks from the window up through each parent. The result shrinks by every ancestor's client
    // area and by every shape on the way, so a child never draws outside a clipped parent.
    for (Window* a = w; a; a = findWindow(a->parent)) {
        Window* top = findWindow(topLevelOf(a->hwnd));
        RECT sr = screenRect(a);
        // Shapes are relative to the window rectangle, not the client area, so they are moved by
        // the window's screen position within the top-level window.
        int ox = sr.left - top->rect.left, oy = sr.top - top->rect.top;
        if (a != w) {
            POINT ao = storeOffset(a);
            cairo_rectangle_int_t ac{ao.x, ao.y, a->client.right - a->client.left,
                                     a->client.bottom - a->client.top};
            cairo_region_intersect_rectangle(r, &ac);
        }
        if (a->shape) {
            cairo_region_t* s = cairo_region_copy(a->shape);
            cairo_region_translate(s, ox, oy);
            cairo_region_intersect(r, s);
            cairo_region_destroy(s);
        }
    }
    // The caller owns the returned region and must destroy it.
    return r;
}

// `clientClip` is in client coordinates. It is moved into store coordinates and intersected with
// the visible region. An empty clip gives a DC through which nothing is drawn.
HDC makeWindowDC(Window* w, const cairo_region_t* clientClip) {
    Window* top = findWindow(topLevelOf(w->hwnd));
    // There is no DC for a window whose top-level window has no backing store yet.
    if (!top || !top->store) return nullptr;
    HDC dc = createSurfaceDC(top->store);
    if (!dc) return nullptr;
    POINT off = storeOffset(w);
    // With the viewport origin at the client offset, callers draw in client coordinates while the
    // pixels land at the right place in the shared store.
    SetViewportOrgEx(dc, off.x, off.y, nullptr);
    cairo_region_t* clip = visibleRegion(w);
    if (clientClip) {
        cairo_region_t* c = cairo_region_copy(clientClip);
        cairo_region_translate(c, off.x, off.y);
        cairo_region_intersect(clip, c);
        cairo_region_destroy(c);
    }
    setDCSystemClip(dc, clip);
    cairo_region_destroy(clip);
    // The DC is recorded and `openDCs` is incremented here. EndPaint and ReleaseDC undo both, so
    // every DC from this function must go back through one of them.
    windowDCs()[dc] = w->hwnd;
    w->openDCs++;
    return dc;
}

// Lazily created 1×1 surface behind the DC that GetDC(nullptr) returns.
cairo_surface_t* screenSurface = nullptr;

// A copy of the store with the caret drawn in, when the caret shows in this window.
cairo_surface_t* withCaret(Window* top, RECT* dirty) {
    Caret& c = manager().caret;
    if (!c.hwnd || c.hideCount != 0 || topLevelOf(c.hwnd) != top->hwnd) return nullptr;
    Window* cw = findWindow(c.hwnd);
    if (!cw) return nullptr;
    POINT off = storeOffset(cw);
    int w = cairo_image_surface_get_width(top->store), h = cairo_image_surface_get_height(top->store);
    // The caret is drawn into a copy, so the store keeps only what the application painted.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, top->store, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy);
    unsigned char* data = cairo_image_surface_get_data(copy);
    int stride = cairo_image_surface_get_stride(copy);
    RECT cr2{off.x + c.pos.x, off.y + c.pos.y, off.x + c.pos.x + c.width, off.y + c.pos.y + c.height};
    // The caret rectangle is clipped to the part of the store that is inside the window, so the
    // pixel loop never leaves the surface.
    RECT bounds{0, 0, std::min<LONG>(top->rect.right - top->rect.left, w),
                std::min<LONG>(top->rect.bottom - top->rect.top, h)};
    IntersectRect(&cr2, &cr2, &bounds);
    for (int y = cr2.top; y < cr2.bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        // Inverts the colour channels and makes the pixel opaque. For example, 0x00102030 becomes
        // 0xffefdfcf, so the caret shows on any background.
        for (int x = cr2.left; x < cr2.right; ++x)
            row[x] = 0xff000000u | (~row[x] & 0x00ffffffu);
    }
    cairo_surface_mark_dirty(copy);
    // The presented area grows to cover the caret even when the caller's dirty rectangle did not
    // include it.
    UnionRect(dirty, dirty, &cr2);
    return copy;
}

} // namespace

void resizeStore(Window* w) {
    // Only top-level windows own a store; children draw into their top-level window's store.
    if (w->parent) return;
    int width = std::clamp<LONG>(w->rect.right - w->rect.left, 1, kMaxSurfaceSide),
        height = std::clamp<LONG>(w->rect.bottom - w->rect.top, 1, kMaxSurfaceSide);
    // The store never shrinks. A resize that still fits in the current surface keeps it as it is.
    if (w->store && cairo_image_surface_get_width(w->store) >= width &&
        cairo_image_surface_get_height(w->store) >= height)
        return;
    // Room for the whole screen up front, so that DCs kept across a resize stay valid.
    int capW = std::min(std::max(width, GetSystemMetrics(SM_CXVIRTUALSCREEN)), kMaxSurfaceSide);
    int capH = std::min(std::max(height, GetSystemMetrics(SM_CYVIRTUALSCREEN)), kMaxSurfaceSide);
    if (w->store) {
        capW = std::max(capW, cairo_image_surface_get_width(w->store));
        capH = std::max(capH, cairo_image_surface_get_height(w->store));
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, capW, capH);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) { // out of memory: keep what there is
        cairo_surface_destroy(s);
        return;
    }
    // Old pixels are copied across, so what was painted survives until the next repaint.
    if (w->store) {
        cairo_t* cr = cairo_create(s);
        cairo_set_source_surface(cr, w->store, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(w->store);
    }
    w->store = s;
}

void freeWindowPaint(Window* w) {
    if (w->update) cairo_region_destroy(w->update);
    w->update = nullptr;
    if (w->shape) cairo_region_destroy(w->shape);
    w->shape = nullptr;
    if (w->shapeHandle) DeleteObject(w->shapeHandle);
    w->shapeHandle = nullptr;
    // Entries are detached instead of erased, so a later ReleaseDC still finds and deletes the DC.
    // It then finds no window to decrement or present.
    for (auto& [dc, hwnd] : windowDCs()) {
        if (hwnd == w->hwnd) hwnd = nullptr; // the DC stays usable until released
    }
    if (w->store) cairo_surface_destroy(w->store);
    w->store = nullptr;
}

void applyShape(Window* w) {
    if (!w->surface || !manager().backend) return;
    // The shape lets clicks through only when both WS_EX_LAYERED and WS_EX_TRANSPARENT are set.
    bool through = (w->exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT);
    manager().backend->setShape(w->surface, w->shape, through);
}

// `rect` is in client coordinates and is clipped to the client area; null means the whole client
// area. An area that ends up empty adds nothing and does not wake the window's thread.
void invalidateInternal(Window* w, const RECT* rect, bool erase) {
    cairo_rectangle_int_t all{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    cairo_region_t* add = cairo_region_create_rectangle(&all);
    if (rect) {
        cairo_rectangle_int_t r = toCairo(*rect);
        cairo_region_intersect_rectangle(add, &r);
    }
    if (!cairo_region_is_empty(add)) {
        if (!w->update) w->update = cairo_region_create();
        cairo_region_union(w->update, add);
        if (erase) w->eraseNeeded = true;
        // Waking the owning thread's queue lets its message loop notice the pending paint.
        if (ThreadQueue* q = queueOf(w->thread)) notifyQueue(q);
    }
    // Children in the area are painted again over their parent.
    for (HWND c : w->children) {
        Window* cw = findWindow(c);
        if (!cw || !(cw->style & WS_VISIBLE)) continue;
        RECT cr = cw->rect, x;
        if (rect && !IntersectRect(&x, &cr, rect)) continue;
        RECT local = rect ? x : cr;
        // Converts from the parent's client coordinates to the child's client coordinates. For
        // example, child rect (10,10,110,60) with client offset (2,2) and invalid rect (0,0,50,50)
        // gives (−2,−2,38,38). The recursive call then clips this to (0,0,38,38).
        OffsetRect(&local, -cr.left - cw->client.left, -cr.top - cw->client.top);
        invalidateInternal(cw, &local, erase);
    }
    cairo_region_destroy(add);
}

// `dirty` is in store coordinates; null presents the whole window. Nothing is sent without a
// surface, a store or a backend.
void presentWindow(Window* w, const RECT* dirty) {
    Window* top = findWindow(topLevelOf(w->hwnd));
    if (!top || !top->surface || !top->store || !manager().backend) return;
    bool layered = (top->exStyle & WS_EX_LAYERED) != 0;
    // A layered window shows nothing until it has had either UpdateLayeredWindow or
    // SetLayeredWindowAttributes. The high bit of `lwaFlags` is set only by the latter.
    if (layered && !top->usesLayeredImage && !(top->lwaFlags & 0x80000000u)) return;
    // Only what the store holds exists; nothing beyond it reaches the backend.
    RECT bounds{0, 0,
                std::min<LONG>(top->rect.right - top->rect.left, cairo_image_surface_get_width(top->store)),
                std::min<LONG>(top->rect.bottom - top->rect.top, cairo_image_surface_get_height(top->store))};
    RECT d = bounds;
    if (dirty && !IntersectRect(&d, dirty, &bounds)) return;
    cairo_surface_flush(top->store);
    PresentMode mode;
    // Pixels from UpdateLayeredWindow carry their own alpha; painted pixels are presented as
    // opaque unless the colour key below applies.
    mode.perPixelAlpha = top->usesLayeredImage;
    cairo_surface_t* pixels = top->store;
    // The caret copy, when there is one, also serves as the scratch surface for colour keying, so
    // the store itself is never altered.
    cairo_surface_t* temp = withCaret(top, &d);
    if (temp) pixels = temp;
    if (!top->usesLayeredImage && (top->lwaFlags & LWA_COLORKEY)) {
        // Colour-keyed pixels become transparent; everything else is opaque.
        if (!temp) {
            int cw = cairo_image_surface_get_width(top->store),
                ch = cairo_image_surface_get_height(top->store);
            temp = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cw, ch);
            cairo_t* cr = cairo_create(temp);
            cairo_set_source_surface(cr, top->store, 0, 0);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_destroy(cr);
            pixels = temp;
        }
        cairo_surface_flush(temp);
        unsigned char* data = cairo_image_surface_get_data(temp);
        int stride = cairo_image_surface_get_stride(temp);
        // Built in 0xRRGGBB order to match the low 24 bits of an ARGB32 pixel. For example,
        // RGB(255,0,255) gives 0xff00ff.
        uint32_t key =
            (GetRValue(top->lwaKey) << 16) | (GetGValue(top->lwaKey) << 8) | GetBValue(top->lwaKey);
        // Only the part of the surface that is inside the window is rewritten.
        const int keyWidth = std::min<LONG>(bounds.right, cairo_image_surface_get_width(temp));
        const int keyHeight = std::min<LONG>(bounds.bottom, cairo_image_surface_get_height(temp));
        for (int y = 0; y < keyHeight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
            for (int x = 0; x < keyWidth; ++x)
                row[x] = (row[x] & 0xffffffu) == key ? 0 : (row[x] | 0xff000000u);
        }
        cairo_surface_mark_dirty(temp);
        mode.perPixelAlpha = true;
    }
    // Constant alpha applies only when LWA_ALPHA was set; otherwise `mode` keeps its default.
    if (top->lwaFlags & LWA_ALPHA) mode.constantAlpha = top->lwaAlpha;
    manager().backend->present(top->surface, pixels, d, mode);
    // The temporary surface is released right after `present` returns.
    if (temp) cairo_surface_destroy(temp);
}

} // namespace uiplatform::wm

using namespace uiplatform::wm;
using uiplatform::copyRegionOf;
using uiplatform::createSurfaceDC;
using uiplatform::referenceSurfaceOfDC;
using uiplatform::setDCSystemClip;

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    Lock lock(manager().mutex);
    if (!hwnd) {
        // The whole screen: every window.
        for (auto& [h, w] : manager().windows)
            if (!w->parent) invalidateInternal(w, nullptr, erase);
        return TRUE;
    }
    Window* w = findWindowOrFail(hwnd);
    if (!w) return FALSE;
    invalidateInternal(w, rect, erase);
    return TRUE;
}

// The region is in client coordinates. A null region invalidates the whole window through
// InvalidateRect, which takes the lock itself.
BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    if (!rgn) return InvalidateRect(hwnd, nullptr, erase);
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return FALSE;
    cairo_region_t* r = copyRegionOf(rgn);
    if (!r) return FALSE;
    int n = cairo_region_num_rectangles(r);
    // Each rectangle is invalidated separately, so the update region matches the region's exact
    // shape and not its bounding box.
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t c;
        cairo_region_get_rectangle(r, i, &c);
        RECT rr{c.x, c.y, c.x + c.width, c.y + c.height};
        invalidateInternal(w, &rr, erase);
    }
    cairo_region_destroy(r);
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return FALSE;
    // A window with nothing pending succeeds without change.
    if (!w->update) return TRUE;
    if (!rect) {
        cairo_region_destroy(w->update);
        w->update = nullptr;
        w->eraseNeeded = false;
        return TRUE;
    }
    cairo_rectangle_int_t r{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
    // Subtracting only part of the region leaves `eraseNeeded` as it was. It is cleared only when
    // nothing is left to paint.
    cairo_region_subtract_rectangle(w->update, &r);
    if (cairo_region_is_empty(w->update)) {
        cairo_region_destroy(w->update);
        w->update = nullptr;
        w->eraseNeeded = false;
    }
    return TRUE;
}

// Reports the bounding box of the update region in client coordinates. It returns FALSE with an
// empty rectangle when nothing is pending.
BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    bool needErase = false;
    {
        Lock lock(manager().mutex);
        Window* w = findWindowOrFail(hwnd);
        if (!w) return FALSE;
        if (!w->update) {
            if (rect) *rect = RECT{};
            return FALSE;
        }
        cairo_rectangle_int_t e;
        cairo_region_get_extents(w->update, &e);
        if (rect) *rect = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
        needErase = erase && w->eraseNeeded;
        // The erase request is consumed here, so a following BeginPaint does not erase a second
        // time.
        if (needErase) w->eraseNeeded = false;
    }
    // The lock is released before this point: GetDC takes the manager mutex itself, and the
    // WM_ERASEBKGND handler runs application code.
    if (needErase) {
        HDC dc = GetDC(hwnd);
        if (dc) {
            SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
            ReleaseDC(hwnd, dc);
        }
    }
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
    bool needs;
    {
        Lock lock(manager().mutex);
        Window* w = findWindowOrFail(hwnd);
        if (!w) return FALSE;
        // A pending internal-paint flag alone does not cause a WM_PAINT here; only an update
        // region does.
        needs = w->update != nullptr && IsWindowVisible(hwnd);
    }
    // Sent rather than posted, so the window has painted before UpdateWindow returns.
    if (needs) SendMessageW(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
    // A null window invalidates and erases every top-level window, whatever the flags say.
    if (!hwnd) return InvalidateRect(nullptr, nullptr, TRUE);
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The steps run in a fixed order: invalidate, mark internal paint, validate, then paint now.
    // RDW_UPDATENOW therefore sees the region left by the earlier steps.
    if (flags & RDW_INVALIDATE) {
        if (rgn)
            InvalidateRgn(hwnd, rgn, (flags & RDW_ERASE) != 0);
        else
            InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0);
    }
    if (flags & RDW_INTERNALPAINT) {
        Lock lock(manager().mutex);
        if (Window* w = findWindow(hwnd)) w->internalPaint = true;
    }
    if (flags & RDW_VALIDATE) ValidateRect(hwnd, rgn ? nullptr : rect);
    if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
    return TRUE;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *ps = PAINTSTRUCT{};
    bool erase;
    HDC dc;
    {
        Lock lock(manager().mutex);
        Window* w = findWindowOrFail(hwnd);
        if (!w) return nullptr;
        // BeginPaint takes the update region out of the window, so any invalidation made while
        // painting starts a fresh region and causes another paint. With nothing pending, an empty
        // region is used and the DC draws nothing.
        cairo_region_t* region = w->update ? w->update : cairo_region_create();
        w->update = nullptr;
        w->internalPaint = false;
        erase = w->eraseNeeded;
        w->eraseNeeded = false;
        dc = makeWindowDC(w, region);
        cairo_rectangle_int_t e;
        cairo_region_get_extents(region, &e);
        cairo_region_destroy(region);
        // rcPaint is the bounding box in client coordinates; an empty region gives an empty
        // rectangle.
        ps->rcPaint = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
        if (!dc) return nullptr;
    }
    ps->hdc = dc;
    ps->fErase = TRUE;
    // A nonzero return from WM_ERASEBKGND means the background was erased, so fErase tells the
    // application it need not erase.
    if (erase) ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    Lock lock(manager().mutex);
    Window* w = findWindow(hwnd);
    if (w) {
        // Only the painted rectangle is presented, moved into store coordinates.
        POINT off = storeOffset(w);
        RECT d = ps->rcPaint;
        OffsetRect(&d, off.x, off.y);
        if (!IsRectEmpty(&d)) presentWindow(w, &d);
    }
    // The DC is released after presenting; DCs not made by this file are left alone.
    auto it = windowDCs().find(ps->hdc);
    if (it != windowDCs().end()) {
        if (Window* o = findWindow(it->second)) o->openDCs--;
        windowDCs().erase(it);
        DeleteDC(ps->hdc);
    }
    return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
    Lock lock(manager().mutex);
    if (!hwnd) {
        // Screen DCs all draw into one 1×1 surface and are recorded against a null window.
        if (!screenSurface) screenSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        HDC dc = createSurfaceDC(screenSurface);
        if (dc) windowDCs()[dc] = nullptr;
        return dc;
    }
    Window* w = findWindowOrFail(hwnd);
    if (!w) return nullptr;
    return makeWindowDC(w, nullptr);
}

// The window's client area; windows have no non-client area of their own.
HDC WINAPI GetWindowDC(HWND hwnd) {
    return GetDC(hwnd);
}

int WINAPI ReleaseDC(HWND hwnd, HDC dc) {
    Lock lock(manager().mutex);
    auto it = windowDCs().find(dc);
    if (it == windowDCs().end()) return 0;
    // A null `hwnd` releases any recorded DC; a non-null one must match the DC's window.
    if (it->second != hwnd && hwnd) return 0;
    if (Window* w = findWindow(it->second)) {
        w->openDCs--;
        // What was drawn through the DC becomes visible now.
        presentWindow(w, nullptr);
    }
    windowDCs().erase(it);
    DeleteDC(dc);
    return 1;
}

HWND WINAPI WindowFromDC(HDC dc) {
    Lock lock(manager().mutex);
    auto it = windowDCs().find(dc);
    return it == windowDCs().end() ? nullptr : it->second;
}

// The window takes over `rgn`. The previous handle is deleted unless it is the same one, and the
// window keeps its own region copy for painting and for the backend.
int WINAPI SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return 0;
    // The copy is made before anything changes, so an invalid region leaves the old shape in
    // place.
    cairo_region_t* r = rgn ? copyRegionOf(rgn) : nullptr;
    if (rgn && !r) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (w->shapeHandle && w->shapeHandle != rgn) DeleteObject(w->shapeHandle);
    if (w->shape) cairo_region_destroy(w->shape);
    w->shape = r;
    w->shapeHandle = rgn;
    applyShape(w);
    if (redraw && (w->style & WS_VISIBLE)) {
        if (w->parent) {
            // The parent repaints the area under the window, because pixels that fell outside the
            // new shape must now show the parent.
            if (Window* p = findWindow(w->parent)) invalidateInternal(p, &w->rect, true);
        }
        // A window fed by UpdateLayeredWindow is not invalidated, because its pixels are not
        // painted.
        if (!w->usesLayeredImage) invalidateInternal(w, nullptr, true);
        presentWindow(w, nullptr);
    }
    return 1;
}

int WINAPI GetWindowRgn(HWND hwnd, HRGN rgn) {
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w || !rgn || !w->shape) return ERROR;
    // From the window's own copy: the handle it was given may have been deleted since (as on
    // Windows, the window's region outlives what the caller does with its handle).
    if (!SetRectRgn(rgn, 0, 0, 0, 0)) return ERROR;
    // NULLREGION is returned when the shape has no rectangles. Otherwise the result is the type
    // reported by the last combine.
    int type = NULLREGION;
    const int count = cairo_region_num_rectangles(w->shape);
    for (int i = 0; i < count; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(w->shape, i, &r);
        HRGN part = CreateRectRgn(r.x, r.y, r.x + r.width, r.y + r.height);
        if (!part) return ERROR;
        type = CombineRgn(rgn, rgn, part, RGN_OR);
        DeleteObject(part);
        if (type == ERROR) return ERROR;
    }
    return type;
}

BOOL WINAPI UpdateLayeredWindow(HWND hwnd, HDC, POINT* dst, SIZE* size, HDC src, POINT* srcPt, COLORREF key,
                                BLENDFUNCTION* blend, DWORD flags) {
    {
        Lock lock(manager().mutex);
        Window* w = findWindowOrFail(hwnd);
        if (!w) return FALSE;
        // Validation comes before any change. The window must be a top-level layered window that
        // has not switched to SetLayeredWindowAttributes, the flags must be known, the size must
        // not be negative, and ULW_ALPHA needs a blend function.
        if (!(w->exStyle & WS_EX_LAYERED) || w->parent || (w->lwaFlags & 0x80000000u) ||
            (flags & ~(ULW_ALPHA | ULW_COLORKEY | ULW_OPAQUE)) || (size && (size->cx < 0 || size->cy < 0)) ||
            ((flags & ULW_ALPHA) && !blend)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    // The source stays alive while it is read, whatever another thread does with the DC.
    cairo_surface_t* s = src ? referenceSurfaceOfDC(src) : nullptr;
    if (src && !s) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The source rectangle must lie inside the source, checked before anything changes;
    // 64 bits, so that no position near the int limits can wrap into range.
    if (s) {
        long long width, height;
        {
            Lock lock(manager().mutex);
            Window* w = findWindow(hwnd);
            if (!w) {
                cairo_surface_destroy(s);
                return FALSE;
            }
            // Without a size, the window's current size is the area read from the source.
            width = size ? size->cx : w->rect.right - w->rect.left;
            height = size ? size->cy : w->rect.bottom - w->rect.top;
        }
        long long sx = srcPt ? srcPt->x : 0, sy = srcPt ? srcPt->y : 0;
        if (sx < 0 || sy < 0 || sx + width > cairo_image_surface_get_width(s) ||
            sy + height > cairo_image_surface_get_height(s)) {
            cairo_surface_destroy(s);
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    // The move runs without the lock, because setWindowPosInternal may send messages whose
    // handlers change the window.
    if (dst || size) {
        RECT r;
        GetWindowRect(hwnd, &r);
        int x = dst ? dst->x : r.left, y = dst ? dst->y : r.top;
        int cx = size ? size->cx : r.right - r.left, cy = size ? size->cy : r.bottom - r.top;
        setWindowPosInternal(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW,
                             false);
    }
    // Without a source, only the new position or size takes effect and the current store is shown
    // again.
    if (!s) {
        Lock lock(manager().mutex);
        if (Window* w = findWindow(hwnd)) presentWindow(w, nullptr);
        return TRUE;
    }
    Lock lock(manager().mutex);
    Window* w = findWindow(hwnd);
    // The window is looked up again, because it may have been destroyed while the lock was free.
    if (!w || !w->store) {
        cairo_surface_destroy(s);
        return FALSE;
    }
    cairo_surface_flush(s);
    // The window's size after the move (a WM_WINDOWPOSCHANGING handler may have changed it),
    // as much of it as the backing store holds.
    int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    int storeWidth = std::min(width, cairo_image_surface_get_width(w->store));
    int storeHeight = std::min(height, cairo_image_surface_get_height(w->store));
    long long sx = srcPt ? srcPt->x : 0, sy = srcPt ? srcPt->y : 0;
    int sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
    // Checked again with the size after the move, which can differ from the size checked earlier.
    if (sx + width > sw || sy + height > sh) {
        cairo_surface_destroy(s);
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const unsigned char* in = cairo_image_surface_get_data(s);
    ptrdiff_t inStride = cairo_image_surface_get_stride(s); // negative for bottom-up bitmaps
    cairo_surface_flush(w->store);
    unsigned char* out = cairo_image_surface_get_data(w->store);
    ptrdiff_t outStride = cairo_image_surface_get_stride(w->store);
    // Without ULW_ALPHA the constant is 255, which leaves pixels unscaled.
    unsigned constant = (flags & ULW_ALPHA) ? blend->SourceConstantAlpha : 255;
    bool perPixel = (flags & ULW_ALPHA) && blend && (blend->AlphaFormat & AC_SRC_ALPHA);
    uint32_t keyRgb = (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key);
    // Copies only the overlap of the window and the store, reading from (sx, sy) in the source.
    for (int y = 0; y < storeHeight; ++y) {
        auto* srow = reinterpret_cast<const uint32_t*>(in + (sy + y) * inStride) + sx;
        auto* drow = reinterpret_cast<uint32_t*>(out + y * outStride);
        for (int x = 0; x < storeWidth; ++x) {
            uint32_t p = srow[x];
            // Colour-keyed pixels become fully transparent, with no alpha scaling.
            if ((flags & ULW_COLORKEY) && (p & 0xffffff) == keyRgb) {
                drow[x] = 0;
                continue;
            }
            // Without per-pixel alpha the source's alpha byte is ignored and the pixel is opaque.
            if (!perPixel) p |= 0xff000000u;
            if (constant != 255) {
                // All four channels are scaled, so the premultiplied ARGB32 pixel stays
                // premultiplied. For example, alpha 255 with constant 128 gives (255·128+127)/255
                // = 128.
                uint32_t a = ((p >> 24) * constant + 127) / 255,
                         r = (((p >> 16) & 0xff) * constant + 127) / 255,
                         g = (((p >> 8) & 0xff) * constant + 127) / 255,
                         b = ((p & 0xff) * constant + 127) / 255;
                p = (a << 24) | (r << 16) | (g << 8) | b;
            }
            drow[x] = p;
        }
    }
    cairo_surface_destroy(s);
    cairo_surface_mark_dirty(w->store);
    // From here on presentWindow uses per-pixel alpha, and SetWindowRgn leaves the window
    // unpainted.
    w->usesLayeredImage = true;
    if (w->update) {
        // A layered window's pixels come from here, not from painting.
        cairo_region_destroy(w->update);
        w->update = nullptr;
    }
    presentWindow(w, nullptr);
    return TRUE;
}

BOOL WINAPI SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return FALSE;
    if (!(w->exStyle & WS_EX_LAYERED) || w->parent || (flags & ~(LWA_ALPHA | LWA_COLORKEY))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    w->lwaKey = key;
    w->lwaAlpha = alpha;
    // The high bit marks that attributes were set. It makes presentWindow show the window and
    // makes UpdateLayeredWindow refuse it, even when `flags` is 0.
    w->lwaFlags = flags | 0x80000000u; // remembered even with no flag: the window now paints
    bool wasImage = w->usesLayeredImage;
    w->usesLayeredImage = false;
    // Switching back from an image forces a full repaint. A window with no pending update is also
    // invalidated in full; an existing update region is kept as it is.
    if (wasImage || !w->update) invalidateInternal(w, nullptr, true);
    presentWindow(w, nullptr);
    return TRUE;
}

BOOL WINAPI GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w) return FALSE;
    if (!(w->exStyle & WS_EX_LAYERED) || !(w->lwaFlags & 0x80000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (key) *key = w->lwaKey;
    if (alpha) *alpha = w->lwaAlpha;
    // The internal marker bit is stripped before the flags go back to the caller.
    if (flags) *flags = w->lwaFlags & (LWA_ALPHA | LWA_COLORKEY);
    return TRUE;
}

// The framework looks these up at run time in "User32.dll".
#include "ui/platform/kernel/modules.h"
namespace {
// Runs during static initialization; the stored value only makes the lambda run once.
const bool user32Registered = [] {
    uiplatform::registerModuleExport(
        L"User32.dll", "UpdateLayeredWindow",
        reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&UpdateLayeredWindow)));
    uiplatform::registerModuleExport(
        L"User32.dll", "SetLayeredWindowAttributes",
        reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&SetLayeredWindowAttributes)));
    return true;
}();
} // namespace
