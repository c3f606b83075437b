// Device contexts: creation, selected objects, saved states, modes and origins.
#include "ui/platform/gdi/objects.h"
#include "ui/platform/gdi/surface.h"

#include <cstring>

using namespace uiplatform::gdi;

namespace {

// Builds a memory or surface DC whose state starts with the default bitmap, the white stock brush,
// the black stock pen and the system font. Each of the four slots holds one retain of its object,
// and later swaps, saves and restores keep that count balanced. A null handle from registration is
// reported as out of memory.
HDC newDc(cairo_surface_t* external) {
    auto dc = std::make_shared<Dc>();
    if (external) {
        // The DC takes its own reference on the external surface, so the caller may destroy its
        // pointer after the call.
        dc->external = cairo_surface_reference(external);
    }
    dc->state.bitmap = defaultBitmap();
    dc->state.brush = stockBrush(WHITE_BRUSH);
    dc->state.pen = stockPen(BLACK_PEN);
    dc->state.font = stockFont(SYSTEM_FONT);
    retain(dc->state.bitmap);
    retain(dc->state.brush);
    retain(dc->state.pen);
    retain(dc->state.font);
    HDC handle = static_cast<HDC>(registerObject(dc));
    if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
}

// A null region stays null; otherwise the result is a separate copy that its holder must destroy.
cairo_region_t* copyRegion(const cairo_region_t* r) {
    return r ? cairo_region_copy(r) : nullptr;
}

// Puts next into a selection slot and returns the handle of what was there. next is retained
// before prev is released, so reselecting the object already in the slot (prev == next) never lets
// its count reach zero in between. The handle is read before the release because the release may
// free prev. The slot must hold an object on entry.
template <class T> HGDIOBJ swapSelected(T*& slot, T* next) {
    T* prev = slot;
    retain(next);
    slot = next;
    HGDIOBJ result = prev->handle;
    release(prev); // may destroy a deleted object; the handle is then only a value
    return result;
}

} // namespace

namespace uiplatform {

// Only ARGB32 image surfaces are accepted. A DC made here is external, so SelectObject refuses to
// put bitmaps into it.
HDC createSurfaceDC(cairo_surface_t* surface) {
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return newDc(surface);
}

// The caller receives a new reference to the DC's target surface and must destroy it; a handle
// that is not a DC gives null.
cairo_surface_t* referenceSurfaceOfDC(HDC hdc) {
    auto dc = asDc(hdc);
    return dc ? cairo_surface_reference(dc->target()) : nullptr;
}

cairo_surface_t* referenceSurfaceOfBitmap(HBITMAP bitmap) {
    auto b = asBitmap(bitmap);
    return b ? cairo_surface_reference(b->surface) : nullptr;
}

// Stores a copy, so the caller keeps ownership of the region it passed; null clears the system
// clip.
void setDCSystemClip(HDC hdc, const cairo_region_t* regionOrNull) {
    auto dc = asDc(hdc);
    if (!dc) return;
    if (dc->systemClip) cairo_region_destroy(dc->systemClip);
    dc->systemClip = copyRegion(regionOrNull);
}

cairo_region_t* copyRegionOf(HRGN region) {
    auto r = asRegion(region);
    return r ? cairo_region_copy(r->region) : nullptr;
}

} // namespace uiplatform

// A null hdc is accepted, and a non-null one only has to be a live DC. Nothing is taken from it:
// the new DC always starts as a memory DC with no external surface.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
    if (hdc && !asDc(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return newDc(nullptr);
}

BOOL WINAPI DeleteDC(HDC hdc) {
    auto dc = asDc(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    destroyObject(dc);
    return TRUE;
}

// The saved copy shares the state's objects, so each gets one more retain, while the clip is
// copied so that the live state and the saved one each destroy their own region. The result is the
// new depth: 1 after the first save, 2 after the next; 0 means an invalid DC.
int WINAPI SaveDC(HDC hdc) {
    auto dc = asDc(hdc);
    if (!dc) return 0;
    DcState copy = dc->state;
    copy.clip = copyRegion(dc->state.clip);
    retain(copy.bitmap);
    retain(copy.brush);
    retain(copy.pen);
    retain(copy.font);
    dc->saved.push_back(copy);
    return static_cast<int>(dc->saved.size());
}

// A negative nSavedDC counts back from the newest save: with three saves, -1 picks level 3 and -3
// picks level 1, while 0, -4 or 4 fail with nothing changed. Positive values name a level
// directly.
BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC) {
    auto dc = asDc(hdc);
    if (!dc) return FALSE;
    int count = static_cast<int>(dc->saved.size());
    int level = nSavedDC < 0 ? count + 1 + nSavedDC : nSavedDC;
    if (level < 1 || level > count) return FALSE;
    // Held from the ownership check through the owner update at the end, so no other DC can take
    // the bitmap between the two.
    std::lock_guard<std::recursive_mutex> lock(selectionMutex());
    // A bitmap of the restored state may meanwhile be selected into another DC.
    Bitmap* b = dc->saved[level - 1].bitmap;
    // A restore that would bring back a non-stock bitmap while another DC owns it fails before any
    // state changes.
    if (!dc->external && b->owner && b->owner != dc && !b->stock) return FALSE;
    DcState old = dc->state;
    // The live state now holds the saved slot's retains and its clip; clearing the slot's clip
    // pointer leaves exactly one holder of that region.
    dc->state = dc->saved[level - 1];
    dc->saved[level - 1].clip = nullptr;
    // The restored state takes over the references of the saved slot; drop the others.
    for (int i = count - 1; i >= level; --i) {
        DcState& s = dc->saved[i];
        release(s.bitmap);
        release(s.brush);
        release(s.pen);
        release(s.font);
        if (s.clip) cairo_region_destroy(s.clip);
    }
    // Removes the restored slot and everything above it: restoring level 2 of three saves leaves
    // one saved state.
    dc->saved.resize(level - 1);
    // The replaced state is released only after the new one is installed, so an object held by
    // both keeps a nonzero count throughout.
    release(old.bitmap);
    release(old.brush);
    release(old.pen);
    release(old.font);
    if (old.clip) cairo_region_destroy(old.clip);
    // In a memory DC the restored non-stock bitmap is marked as owned by this DC again.
    if (!dc->external && !dc->state.bitmap->stock) dc->state.bitmap->owner = dc;
    return TRUE;
}

// Returns the handle previously in the slot for bitmaps, brushes, pens and fonts, the clip type
// cast to a handle for regions, and null on failure. An object already marked for deletion cannot
// be selected.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    auto dc = asDc(hdc);
    auto o = lookup(h);
    if (!dc || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The checks and the swap are one step: another thread may select or delete the same object.
    std::lock_guard<std::recursive_mutex> lock(selectionMutex());
    if (o->deletePending) return nullptr;
    switch (o->kind) {
    case Kind::Bitmap: {
        auto* b = static_cast<Bitmap*>(o.get());
        // Only memory DCs hold bitmaps, and a bitmap lives in one DC at a time.
        if (dc->external || (b->owner && b->owner != dc && !b->stock)) return nullptr;
        HGDIOBJ prev = swapSelected(dc->state.bitmap, b);
        // Stock bitmaps never get an owner, so one may be selected into several DCs at once.
        if (!b->stock) b->owner = dc;
        return prev;
    }
    case Kind::Brush:
        return swapSelected(dc->state.brush, static_cast<Brush*>(o.get()));
    case Kind::Pen:
        return swapSelected(dc->state.pen, static_cast<Pen*>(o.get()));
    case Kind::Font:
        return swapSelected(dc->state.font, static_cast<Font*>(o.get()));
    case Kind::Region: {
        // Regions are not kept in a slot: the call goes to SelectClipRgn and its int result
        // travels back through the handle type.
        int type = SelectClipRgn(hdc, static_cast<HRGN>(h));
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(type));
    }
    // A DC cannot be selected into another DC, so it falls through to the invalid-handle error.
    case Kind::Dc:
        break;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// Stock objects report success and stay. refs above zero means some DC state or saved state still
// retains the object; a bitmap in that case cannot be deleted, while other kinds are only marked.
// An object with no retains is marked and destroyed at once.
BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    auto o = lookup(ho);
    if (!o || o->kind == Kind::Dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (o->stock) return TRUE;
    {
        std::lock_guard<std::recursive_mutex> lock(selectionMutex());
        if (o->refs > 0) {
            // A bitmap selected into a DC cannot be deleted; a selected pen, brush or font
            // goes when its DC lets go of it.
            if (o->kind == Kind::Bitmap) return FALSE;
            o->deletePending = true;
            return TRUE;
        }
        if (o->deletePending) { // another thread deleted it a moment ago
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The mark is set under the lock before the object is destroyed outside it, so a
        // SelectObject racing with this call sees deletePending and refuses the object.
        o->deletePending = true;
    }
    destroyObject(o);
    return TRUE;
}

// Follows the GetObject size protocol: a null pv asks for the structure's size, a smaller buffer
// receives only its first c bytes, and a c of zero or less copies nothing and returns 0.
int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
    auto o = lookup(h);
    if (!o || o->kind == Kind::Dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    auto put = [&](const void* data, int size) -> int {
        if (!pv) return size;
        if (c < size) {
            if (c <= 0) return 0;
            size = c;
        }
        std::memcpy(pv, data, static_cast<size_t>(size));
        return size;
    };
    switch (o->kind) {
    case Kind::Bitmap: {
        auto* b = static_cast<Bitmap*>(o.get());
        DIBSECTION ds{};
        ds.dsBm.bmType = 0;
        ds.dsBm.bmWidth = b->width;
        ds.dsBm.bmHeight = b->height;
        // Rows are counted at four bytes a pixel with no further padding: a width of 10 gives 40.
        ds.dsBm.bmWidthBytes = b->width * 4;
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = 32;
        // Only a DIB section exposes its pixel memory through bmBits.
        ds.dsBm.bmBits = b->dib ? b->memory : nullptr;
        // The full DIBSECTION is filled when the bitmap is a DIB and the caller either asks for
        // the size or gives room for all of it; otherwise only the BITMAP part is returned.
        if (b->dib && (!pv || c >= static_cast<int>(sizeof(DIBSECTION)))) {
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = b->width;
            // A negative height marks rows stored top-down: a top-down bitmap 20 rows high reports
            // -20.
            ds.dsBmih.biHeight = b->bottomUp ? b->height : -b->height;
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = 32;
            ds.dsBmih.biCompression = BI_RGB;
            // A 10 by 20 bitmap reports 800 bytes.
            ds.dsBmih.biSizeImage = static_cast<DWORD>(b->width) * 4 * static_cast<DWORD>(b->height);
            return put(&ds, sizeof(DIBSECTION));
        }
        // Unlike the other kinds, a buffer too small for a BITMAP yields 0 instead of a partial
        // copy.
        if (pv && c < static_cast<int>(sizeof(BITMAP))) return 0;
        return put(&ds.dsBm, sizeof(BITMAP));
    }
    case Kind::Brush: {
        auto* b = static_cast<Brush*>(o.get());
        // Hollow brushes report BS_NULL, all others a solid brush of their colour with no hatch.
        LOGBRUSH lb{b->hollow ? static_cast<UINT>(BS_NULL) : static_cast<UINT>(BS_SOLID), b->color, 0};
        return put(&lb, sizeof(LOGBRUSH));
    }
    case Kind::Pen: {
        auto* p = static_cast<Pen*>(o.get());
        // The pen width goes into the x of the POINT; y stays 0.
        LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
        return put(&lp, sizeof(LOGPEN));
    }
    case Kind::Font:
        return put(&static_cast<Font*>(o.get())->logfont, sizeof(LOGFONTW));
    // Regions and DCs have no data to return and end in the invalid-handle error.
    case Kind::Region:
    case Kind::Dc:
        break;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

// Returns the handle in the matching slot without adding a retain; any other type gives null with
// ERROR_INVALID_PARAMETER.
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    auto dc = asDc(hdc);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_PEN:
        return dc->state.pen->handle;
    case OBJ_BRUSH:
        return dc->state.brush->handle;
    case OBJ_FONT:
        return dc->state.font->handle;
    case OBJ_BITMAP:
        return dc->state.bitmap->handle;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// Tries the brush, pen and font tables in turn; the first that knows the index wins, and an index
// none of them knows gives null.
HGDIOBJ WINAPI GetStockObject(int i) {
    if (Brush* b = stockBrush(i)) return b->handle;
    if (Pen* p = stockPen(i)) return p->handle;
    if (Font* f = stockFont(i)) return f->handle;
    return nullptr;
}

// Every valid DC reports the same fixed device: 32 bits per pixel, one plane and 96 dots per inch
// both ways; any other index, or an invalid DC, gives 0.
int WINAPI GetDeviceCaps(HDC hdc, int index) {
    if (!asDc(hdc)) return 0;
    switch (index) {
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}

namespace {
// field picks which POINT of the state is set, so one body serves both origins. The old value is
// written out before it is replaced, and old may be null.
BOOL setPoint(HDC hdc, POINT DcState::*field, int x, int y, LPPOINT old) {
    auto dc = asDc(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->state.*field;
    dc->state.*field = POINT{x, y};
    return TRUE;
}
// Unlike setPoint, the output pointer is required here.
BOOL getPoint(HDC hdc, POINT DcState::*field, LPPOINT out) {
    auto dc = asDc(hdc);
    if (!dc || !out) return FALSE;
    *out = dc->state.*field;
    return TRUE;
}
} // namespace

// The origins live in the DC state, so SaveDC and RestoreDC carry them along with the selected
// objects.
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return setPoint(hdc, &DcState::windowOrg, x, y, lppt);
}
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint) {
    return getPoint(hdc, &DcState::windowOrg, lppoint);
}
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return setPoint(hdc, &DcState::viewportOrg, x, y, lppt);
}
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint) {
    return getPoint(hdc, &DcState::viewportOrg, lppoint);
}

// The previous mode is returned; 0 reports an error, since neither accepted mode is 0.
int WINAPI SetBkMode(HDC hdc, int mode) {
    auto dc = asDc(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int old = dc->state.bkMode;
    dc->state.bkMode = mode;
    return old;
}

int WINAPI GetBkMode(HDC hdc) {
    auto dc = asDc(hdc);
    return dc ? dc->state.bkMode : 0;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    auto dc = asDc(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->state.bkColor;
    // The high byte is dropped so only the RGB part is stored: 0x01FF0000 becomes 0x00FF0000.
    // CLR_INVALID reports an invalid DC.
    dc->state.bkColor = color & 0xFFFFFF;
    return old;
}

COLORREF WINAPI GetBkColor(HDC hdc) {
    auto dc = asDc(hdc);
    return dc ? dc->state.bkColor : CLR_INVALID;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    auto dc = asDc(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->state.textColor;
    dc->state.textColor = color & 0xFFFFFF;
    return old;
}

COLORREF WINAPI GetTextColor(HDC hdc) {
    auto dc = asDc(hdc);
    return dc ? dc->state.textColor : CLR_INVALID;
}

int WINAPI SetStretchBltMode(HDC hdc, int mode) {
    auto dc = asDc(hdc);
    // The check treats the stretch modes from BLACKONWHITE to HALFTONE as one contiguous run; the
    // previous mode is returned.
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int old = dc->state.stretchMode;
    dc->state.stretchMode = mode;
    return old;
}

int WINAPI GetStretchBltMode(HDC hdc) {
    auto dc = asDc(hdc);
    return dc ? dc->state.stretchMode : 0;
}
