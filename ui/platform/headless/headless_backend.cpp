// The headless display: surfaces composed onto an in-memory screen, input injected by tests.
#include "ui/platform/headless/headless_backend.h"

#include <algorithm>
#include <chrono>

namespace uiplatform::wm {

namespace {
// The screen size used for the next backend created. setHeadlessSize changes it, while a backend
// that already exists keeps the size it was built with.
int headlessWidth = 1280, headlessHeight = 800;
}

// Accepts sides from 1 to 16384 inclusive; anything else is refused and the previous size is kept.
bool setHeadlessSize(int width, int height) {
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
    headlessWidth = width;
    headlessHeight = height;
    return true;
}

std::unique_ptr<Backend> createHeadlessBackend() {
    return std::make_unique<HeadlessBackend>(headlessWidth, headlessHeight);
}

HeadlessBackend::HeadlessBackend(int width, int height) : width_(width), height_(height) {}

// Each surface owns its pixel image and shape region, so both are released here for every
// remaining surface.
HeadlessBackend::~HeadlessBackend() {
    for (auto& [id, s] : surfaces_) {
        if (s.pixels) cairo_surface_destroy(s.pixels);
        if (s.shape) cairo_region_destroy(s.shape);
    }
}

// Each side is clamped to 1..kMaxSurfaceSide, so a zero or negative rectangle still gets a 1x1
// image. The image is replaced only when its size changes. The old contents are copied to the
// top-left corner with SOURCE, new area starts transparent, and pixels beyond a smaller size are
// lost. Callers hold mutex_.
void HeadlessBackend::resize(Surface& s) {
    int w = std::clamp<LONG>(s.rect.right - s.rect.left, 1, kMaxSurfaceSide),
        h = std::clamp<LONG>(s.rect.bottom - s.rect.top, 1, kMaxSurfaceSide);
    if (s.pixels && cairo_image_surface_get_width(s.pixels) == w &&
        cairo_image_surface_get_height(s.pixels) == h)
        return;
    cairo_surface_t* p = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (s.pixels) {
        cairo_t* cr = cairo_create(p);
        cairo_set_source_surface(cr, s.pixels, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(s.pixels);
    }
    s.pixels = p;
}

// Ids count up from 1 and are not reused by this instance. The new surface goes to the front of
// order_, so it is topmost until restacked, and it starts hidden.
SurfaceId HeadlessBackend::createSurface(const SurfaceDesc& desc) {
    std::lock_guard<std::mutex> lock(mutex_);
    SurfaceId id = next_++;
    Surface& s = surfaces_[id];
    s.rect = desc.rect;
    s.title = desc.title;
    s.owner = desc.transientFor;
    s.mode.perPixelAlpha = desc.argb; // nothing shows before the first pixels arrive
    resize(s);
    order_.insert(order_.begin(), id);
    return id;
}

// Unknown ids are ignored. The id is also removed from order_, so composeScreen never looks it up
// again.
void HeadlessBackend::destroySurface(SurfaceId id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = surfaces_.find(id);
    if (it == surfaces_.end()) return;
    if (it->second.pixels) cairo_surface_destroy(it->second.pixels);
    if (it->second.shape) cairo_region_destroy(it->second.shape);
    surfaces_.erase(it);
    order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
}

void HeadlessBackend::show(SurfaceId id, bool show, bool) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.visible = show;
}

void HeadlessBackend::setGeometry(SurfaceId id, const RECT& rect) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = surfaces_.find(id);
    if (it == surfaces_.end()) return;
    it->second.rect = rect;
    resize(it->second);
}

// The shape is copied, so the caller keeps ownership of its region; null removes the shape and
// lets every pixel show. The region is in surface-relative coordinates, which is how composeScreen
// tests it.
void HeadlessBackend::setShape(SurfaceId id, const cairo_region_t* shape, bool) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = surfaces_.find(id);
    if (it == surfaces_.end()) return;
    if (it->second.shape) cairo_region_destroy(it->second.shape);
    it->second.shape = shape ? cairo_region_copy(shape) : nullptr;
}

// Only the dirty rectangle is replaced, using SOURCE so that the presented alpha overwrites rather
// than blends; both surfaces are addressed at the same coordinates. The mode from the latest
// present governs composition.
void HeadlessBackend::present(SurfaceId id, cairo_surface_t* pixels, const RECT& dirty, PresentMode mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = surfaces_.find(id);
    if (it == surfaces_.end()) return;
    Surface& s = it->second;
    s.mode = mode;
    cairo_t* cr = cairo_create(s.pixels);
    cairo_rectangle(cr, dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top);
    cairo_clip(cr);
    cairo_set_source_surface(cr, pixels, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s.pixels);
}

void HeadlessBackend::setCursor(SurfaceId id, Cursor cursor) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.cursor = cursor;
}

void HeadlessBackend::setTitle(SurfaceId id, const std::wstring& title) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.title = title;
}

void HeadlessBackend::setIcon(SurfaceId, int, int, const uint32_t*) {}

void HeadlessBackend::setTransientFor(SurfaceId id, SurfaceId owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = surfaces_.find(id);
    if (it != surfaces_.end()) it->second.owner = owner;
}

// Known ids from frontToBack come first, in the given order, and unknown ones are dropped;
// surfaces not listed keep their previous relative order behind them. Example: with order 3,2,1,
// restack({1,9}) gives 1,3,2.
void HeadlessBackend::restack(const std::vector<SurfaceId>& frontToBack) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SurfaceId> order;
    for (SurfaceId id : frontToBack)
        if (surfaces_.count(id)) order.push_back(id);
    for (SurfaceId id : order_)
        if (std::find(order.begin(), order.end(), id) == order.end()) order.push_back(id);
    order_ = order;
}

// A negative timeout waits for an event or a wake, zero only polls, and a positive value waits at
// most that many milliseconds. A wake is consumed by the call that sees it, and the call still
// returns false when the queue is empty.
bool HeadlessBackend::nextEvent(NativeEvent& event, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [&] { return !events_.empty() || woken_; };
    if (timeoutMs < 0)
        cv_.wait(lock, ready);
    else if (timeoutMs > 0)
        cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    woken_ = false;
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    return true;
}

void HeadlessBackend::wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
    cv_.notify_all();
}

// Example: a 1280x800 screen gives a work area of 1280x760; the max keeps a screen of 40 pixels or
// less at a work height of 1.
std::vector<MonitorDesc> HeadlessBackend::monitors() {
    // A task bar of 40 pixels at the bottom keeps the work area distinct from the screen.
    return {MonitorDesc{RECT{0, 0, width_, height_}, RECT{0, 0, width_, std::max(1, height_ - 40)}, true}};
}

// Mouse moves update the tracked pointer. Every other event, keys included, is stamped with the
// current pointer position, so a test sets positions only through moves.
void HeadlessBackend::inject(const NativeEvent& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    NativeEvent e = event;
    if (e.kind == EventKind::MouseMove)
        pointer_ = e.pt;
    else if (e.kind != EventKind::KeyDown && e.kind != EventKind::KeyUp)
        e.pt = pointer_;
    else
        e.pt = pointer_;
    events_.push_back(e);
    cv_.notify_all();
}

bool HeadlessBackend::compositing() {
    std::lock_guard<std::mutex> lock(mutex_);
    return compositing_;
}

// Setting the same value again queues nothing, so each CompositingChanged event marks a real
// change.
void HeadlessBackend::setCompositing(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (compositing_ == on) return;
    compositing_ = on;
    NativeEvent e;
    e.kind = EventKind::CompositingChanged;
    events_.push_back(e);
    cv_.notify_all();
}

POINT HeadlessBackend::pointer() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pointer_;
}

void HeadlessBackend::setDesktopColor(uint32_t argb) {
    std::lock_guard<std::mutex> lock(mutex_);
    desktop_ = argb;
}

// Fills the screen with the desktop colour, then draws visible surfaces from back to front (order_
// reversed). Each is placed at its rect's top-left and clipped to the screen and to its shape. The
// caller owns the returned surface.
cairo_surface_t* HeadlessBackend::composeScreen() {
    std::lock_guard<std::mutex> lock(mutex_);
    cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    // The flush comes before writing through the raw data pointer, and mark_dirty below tells
    // cairo the pixels changed.
    cairo_surface_flush(screen);
    unsigned char* data = cairo_image_surface_get_data(screen);
    int stride = cairo_image_surface_get_stride(screen);
    for (int y = 0; y < height_; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        std::fill(row, row + width_, desktop_);
    }
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        Surface& s = surfaces_[*it];
        if (!s.visible || !s.pixels) continue;
        const unsigned char* src = cairo_image_surface_get_data(s.pixels);
        int sstride = cairo_image_surface_get_stride(s.pixels);
        int sw = cairo_image_surface_get_width(s.pixels), sh = cairo_image_surface_get_height(s.pixels);
        // constantAlpha scales all four premultiplied channels, alpha included. With k 128, a
        // channel of 200 becomes (200*128+127)/255 = 100.
        unsigned k = s.mode.constantAlpha;
        for (int y = 0; y < sh; ++y) {
            int sy = s.rect.top + y;
            if (sy < 0 || sy >= height_) continue;
            auto* drow = reinterpret_cast<uint32_t*>(data + sy * stride);
            auto* srow = reinterpret_cast<const uint32_t*>(src + y * sstride);
            for (int x = 0; x < sw; ++x) {
                int sx = s.rect.left + x;
                if (sx < 0 || sx >= width_) continue;
                if (s.shape && !cairo_region_contains_point(s.shape, x, y)) continue;
                uint32_t p = srow[x];
                // Surfaces without per-pixel alpha are treated as opaque, whatever their alpha
                // byte holds.
                if (!s.mode.perPixelAlpha) p |= 0xff000000u;
                if (k != 255) {
                    uint32_t a = ((p >> 24) * k + 127) / 255, r = (((p >> 16) & 0xff) * k + 127) / 255,
                             g = (((p >> 8) & 0xff) * k + 127) / 255, b = ((p & 0xff) * k + 127) / 255;
                    p = (a << 24) | (r << 16) | (g << 8) | b;
                }
                // Premultiplied source-over: opaque pixels are copied directly, and the others add
                // the destination scaled by 255-a, capped at 255. Example: with a 128, a source of
                // 100 over 255 gives 100 + (255*127+127)/255 = 227.
                uint32_t a = p >> 24;
                if (a == 255) {
                    drow[sx] = p;
                    continue;
                }
                uint32_t d = drow[sx];
                auto ch = [&](int shift) {
                    uint32_t sc = (p >> shift) & 0xff, dc = (d >> shift) & 0xff;
                    return std::min<uint32_t>(255, sc + (dc * (255 - a) + 127) / 255);
                };
                drow[sx] = (ch(24) << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
            }
        }
    }
    cairo_surface_mark_dirty(screen);
    return screen;
}

// Returns a new reference to the surface's own image, or null for an unknown id; the caller's
// destroy releases only that reference.
cairo_surface_t* HeadlessBackend::surfacePixels(SurfaceId id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = surfaces_.find(id);
    if (it == surfaces_.end() || !it->second.pixels) return nullptr;
    return cairo_surface_reference(it->second.pixels);
}

} // namespace uiplatform::wm
