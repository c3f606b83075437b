// The GDI handle table, selection counts, stock objects and the DC's clip helpers.
#include "ui/platform/gdi/objects.h"
#include "ui/platform/base/handle_table.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace uiplatform::gdi {

namespace {

// The table is allocated once and never freed, so static destruction at exit cannot tear it down
// while late deletions still reach it.
HandleTable<Object>& handleTable() {
    static auto* table = new HandleTable<Object>(kGdiHandleTag); // DCs may still be deleted during exit
    return *table;
}

} // namespace

// The id returned by the table's insert becomes the object's handle, and it is stored on the
// object so destroyObject can find the table entry again.
HGDIOBJ registerObject(const std::shared_ptr<Object>& o) {
    o->handle = reinterpret_cast<HGDIOBJ>(handleTable().insert(o));
    return o->handle;
}

// A null handle returns null without touching the table; otherwise the table's find returns a
// shared_ptr that keeps the object alive while the caller holds it.
std::shared_ptr<Object> findObject(const void* handle) {
    if (!handle) return nullptr;
    return handleTable().find(reinterpret_cast<uintptr_t>(handle));
}

void destroyObject(Object* o) {
    {
        // A lookup made before the removal may still try to select it.
        std::lock_guard<std::recursive_mutex> lock(selectionMutex());
        // Set under the selection lock, the same lock release reads it under, so release sees a
        // consistent count and flag.
        o->deletePending = true;
    }
    // Released here, outside the table's lock; references found earlier keep it alive.
    std::shared_ptr<Object> last = handleTable().remove(reinterpret_cast<uintptr_t>(o->handle));
}

std::recursive_mutex& selectionMutex() {
    static auto* m = new std::recursive_mutex; // DCs may still be deleted during exit
    return *m;
}

void retain(Object* o) {
    if (!o) return;
    std::lock_guard<std::recursive_mutex> lock(selectionMutex());
    ++o->refs;
}

// The destroy decision is made under the lock, but destroyObject runs after the lock scope ends.
// An object is destroyed only when its last slot goes, a deletion was requested, and it is not
// stock.
void release(Object* o) {
    if (!o) return;
    bool destroy;
    {
        std::lock_guard<std::recursive_mutex> lock(selectionMutex());
        --o->refs;
        // Once no slot holds a bitmap, it is no longer selected into any DC.
        if (o->kind == Kind::Bitmap && o->refs == 0) static_cast<Bitmap*>(o)->owner = nullptr;
        destroy = o->refs == 0 && o->deletePending && !o->stock;
    }
    if (destroy) destroyObject(o);
}

Bitmap::~Bitmap() {
    if (surface) cairo_surface_destroy(surface);
    std::free(memory);
}

Font::~Font() {
    if (desc) pango_font_description_free(desc);
}

Region::~Region() {
    if (region) cairo_region_destroy(region);
}

// Each current or saved slot took a reference through retain, so each one is released here; the
// clip regions are owned by their slots and destroyed with them.
Dc::~Dc() {
    release(state.bitmap);
    release(state.brush);
    release(state.pen);
    release(state.font);
    if (state.clip) cairo_region_destroy(state.clip);
    for (DcState& s : saved) {
        release(s.bitmap);
        release(s.brush);
        release(s.pen);
        release(s.font);
        if (s.clip) cairo_region_destroy(s.clip);
    }
    if (external) cairo_surface_destroy(external);
    if (systemClip) cairo_region_destroy(systemClip);
}

// Starts from the whole target surface and narrows it. For a 100x50 surface with a system clip of
// (10,10)-(200,200), the result is (10,10)-(100,50).
cairo_region_t* Dc::effectiveClip() const {
    cairo_rectangle_int_t bounds{0, 0, width(), height()};
    cairo_region_t* r = cairo_region_create_rectangle(&bounds);
    if (systemClip) cairo_region_intersect(r, systemClip);
    if (state.clip) cairo_region_intersect(r, state.clip);
    return r;
}

cairo_region_t* Dc::drawClip() const {
    // A memory DC still holding the shared default bitmap gets an empty region, so nothing is
    // drawn into it.
    if (!external && state.bitmap == defaultBitmap()) return cairo_region_create();
    return effectiveClip();
}

cairo_t* createContext(const Dc* dc) {
    cairo_t* cr = cairo_create(dc->target());
    cairo_region_t* clip = dc->drawClip();
    int n = cairo_region_num_rectangles(clip);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(clip, i, &r);
        // One path box per clip rectangle; together they form the clip applied below.
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_region_destroy(clip);
    // Pixel-aligned boxes make an exact clip; an empty path clips everything.
    cairo_clip(cr);
    return cr;
}

std::shared_ptr<Bitmap> newBitmap(int width, int height, bool dib, bool bottomUp) {
    // Non-positive sizes, or sizes above 32767, return null before any memory is allocated.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
    size_t stride = static_cast<size_t>(width) * 4;
    auto* memory = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(height), stride));
    if (!memory) return nullptr;
    // For bottom-up bitmaps, cairo is given the last row and a negative stride, so cairo's row 0
    // is the last row in memory. For width 2 and height 3, the stride is 8, first is memory+16 and
    // cairoStride is -8.
    unsigned char* first = bottomUp ? memory + (static_cast<size_t>(height) - 1) * stride : memory;
    int cairoStride = bottomUp ? -static_cast<int>(stride) : static_cast<int>(stride);
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(first, CAIRO_FORMAT_ARGB32, width, height, cairoStride);
    // On failure, the surface and the buffer are both released here; on success, the Bitmap owns
    // them and frees them in its destructor.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        std::free(memory);
        return nullptr;
    }
    auto b = std::make_shared<Bitmap>();
    b->surface = s;
    b->memory = memory;
    b->width = width;
    b->height = height;
    b->dib = dib;
    b->bottomUp = bottomUp;
    return b;
}

Bitmap* defaultBitmap() {
    // The static initializer runs once, even with concurrent first calls; the returned raw pointer
    // stays valid because the table keeps its reference.
    static Bitmap* b = [] {
        auto d = newBitmap(1, 1, false, false);
        d->stock = true;
        registerObject(d); // the table keeps it for the whole process
        return d.get();
    }();
    return b;
}

Brush* stockBrush(int index) {
    static Brush* brushes[6] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        const COLORREF colors[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                    RGB(64, 64, 64), RGB(0, 0, 0)};
        for (int i = 0; i < 6; ++i) {
            auto b = std::make_shared<Brush>();
            b->stock = true;
            b->hollow = (i == NULL_BRUSH);
            // Indices 0 to 4 get white, light gray, gray, dark gray and black; index 5 is colour
            // 0.
            b->color = i < 5 ? colors[i] : 0;
            registerObject(b); // the table keeps it for the whole process
            brushes[i] = b.get();
        }
    });
    // Out-of-range indices return null instead of reading past the array.
    return (index >= 0 && index < 6) ? brushes[index] : nullptr;
}

Pen* stockPen(int index) {
    static Pen* pens[3] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 3; ++i) {
            auto p = std::make_shared<Pen>();
            p->stock = true;
            p->style = i == 2 ? 5 /* PS_NULL */ : 0 /* PS_SOLID */;
            // The first pen is white and the other two are black; only the third has the null
            // style.
            p->color = i == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0);
            registerObject(p); // the table keeps it for the whole process
            pens[i] = p.get();
        }
    });
    // Pen indices start at WHITE_PEN, so the index is shifted to 0 to 2 before use.
    int i = index - WHITE_PEN;
    return (i >= 0 && i < 3) ? pens[i] : nullptr;
}

int regionType(const cairo_region_t* r) {
    int n = cairo_region_num_rectangles(r);
    // A region with zero rectangles is NULLREGION, one is SIMPLEREGION, and more is COMPLEXREGION.
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace uiplatform::gdi
