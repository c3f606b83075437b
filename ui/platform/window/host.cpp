// The window section of host.h: backend choice, injected input, running the queue,
// snapshots and the answers of dialogs in tests.
#include "ui/platform/headless/headless_backend.h"
#include "ui/platform/window/manager.h"

#include <algorithm>

namespace uiplatform::wm {

bool setHeadlessSize(int width, int height);
bool dispatchUntilIdle(int maxMessages, bool* quit);

// Returns null when the current backend is not the headless one, so the test hooks below fail or
// do nothing on a real display. Callers in this file hold the manager mutex when they call it.
HeadlessBackend* activeHeadless() {
    return dynamic_cast<HeadlessBackend*>(currentBackend());
}

namespace {

// Only the backend lookup happens under the manager mutex. The event is handed to the backend
// after the lock is released. False means no headless backend is active.
bool inject(NativeEvent ev) {
    HeadlessBackend* h;
    {
        Lock lock(manager().mutex);
        h = activeHeadless();
    }
    if (!h) return false;
    h->inject(ev);
    return true;
}

// Forces opaque alpha where the surface is not per-pixel alpha.
cairo_surface_t* windowImage(HWND hwnd) {
    // Copies the top-level window's backing store into a new ARGB32 image, which the caller must
    // destroy. hwnd may be a child, since the lookup goes through topLevelOf. Returns null when
    // the window or its store is missing.
    Lock lock(manager().mutex);
    Window* w = findWindow(topLevelOf(hwnd));
    if (!w || !w->store) return nullptr;
    // As much of the window as its backing store holds.
    int width = std::clamp<LONG>(w->rect.right - w->rect.left, 1, cairo_image_surface_get_width(w->store)),
        height = std::clamp<LONG>(w->rect.bottom - w->rect.top, 1, cairo_image_surface_get_height(w->store));
    // The clamp keeps each side between 1 and the store's size. A 300-pixel-wide rect over a
    // 256-pixel store gives 256, and an empty rect gives 1.
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(img);
    cairo_set_source_surface(cr, w->store, 0, 0);
    // SOURCE replaces the destination pixels, alpha included, instead of blending over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(img);
    // Only the alpha byte is raised to 0xff; the colour bytes stay as stored. mark_dirty is needed
    // because the pixels were written through the data pointer, behind cairo's back.
    if (!w->usesLayeredImage) {
        unsigned char* data = cairo_image_surface_get_data(img);
        int stride = cairo_image_surface_get_stride(img);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
            for (int x = 0; x < width; ++x)
                row[x] |= 0xff000000u;
        }
        cairo_surface_mark_dirty(img);
    }
    return img;
}

} // namespace
} // namespace uiplatform::wm

using namespace uiplatform::wm;

namespace uiplatform::host {

const char* BackendName() {
    Lock lock(manager().mutex);
    return currentBackend()->name();
}

// Works only before a backend is set. Once manager().backend is non-null, the call returns false
// and changes nothing.
bool SetHeadlessScreenSize(int width, int height) {
    Lock lock(manager().mutex);
    if (manager().backend) return false;
    return setHeadlessSize(width, height);
}

// Silently ignored when the headless backend is not active, unlike SetHeadlessCompositing, which
// reports that case.
void SetHeadlessDesktopColor(uint32_t argb) {
    Lock lock(manager().mutex);
    if (HeadlessBackend* h = activeHeadless()) h->setDesktopColor(argb);
}

bool SetHeadlessCompositing(bool on) {
    Lock lock(manager().mutex);
    HeadlessBackend* h = activeHeadless();
    if (!h) return false;
    h->setCompositing(on);
    return true;
}

bool InjectMouseMove(int x, int y) {
    NativeEvent ev;
    ev.kind = EventKind::MouseMove;
    ev.pt = POINT{x, y};
    return inject(ev);
}

// Button numbers follow buttonVk in input.cpp: 1 is left, 2 middle and 3 right. Anything outside
// 1..3 is refused before injecting.
bool InjectMouseButton(int button, bool down) {
    if (button < 1 || button > 3) return false;
    NativeEvent ev;
    ev.kind = down ? EventKind::ButtonDown : EventKind::ButtonUp;
    ev.button = button;
    return inject(ev);
}

bool InjectClick(int x, int y, int button) {
    // Stops at the first injection that fails, so a failed move sends no button events.
    return InjectMouseMove(x, y) && InjectMouseButton(button, true) && InjectMouseButton(button, false);
}

bool InjectWheel(int delta) {
    NativeEvent ev;
    ev.kind = EventKind::Wheel;
    ev.wheel = delta;
    return inject(ev);
}

// vk must be 1..255, the range of the key-state table. ch is attached only to a key-down and only
// when nonzero. TranslateMessage then posts it instead of using its own key-to-character mapping.
bool InjectKey(UINT vk, bool down, wchar_t ch) {
    if (vk == 0 || vk > 255) return false;
    NativeEvent ev;
    ev.kind = down ? EventKind::KeyDown : EventKind::KeyUp;
    ev.vk = vk;
    if (down && ch) ev.text.assign(1, ch);
    return inject(ev);
}

// Sends the whole string as one VK_PACKET key-down carrying the text, then a key-up with no text.
// TranslateMessage turns the text into WM_CHAR messages, splitting characters above U+FFFF into
// surrogate pairs. Empty text, or a zero or out-of-range character, sends nothing.
bool InjectText(const std::wstring& text) {
    if (text.empty()) return false;
    for (wchar_t c : text)
        if (c == 0 || static_cast<uint32_t>(c) > 0x10FFFF) return false;
    NativeEvent ev;
    ev.kind = EventKind::KeyDown;
    ev.vk = VK_PACKET;
    ev.text = text;
    if (!inject(ev)) return false;
    ev.kind = EventKind::KeyUp;
    ev.text.clear();
    return inject(ev);
}

// Returns false when dispatching met a quit request, otherwise true.
bool RunUntilIdle(int maxMessages) {
    bool quit = false;
    dispatchUntilIdle(maxMessages, &quit);
    return !quit;
}

// Alternates between draining the queue and sleeping. Returns false at once on a quit, and true
// once the deadline has passed. Example: with 250 ms asked and the first drain ending 40 ms in, a
// 210 ms thread timer is set.
bool RunFor(DWORD milliseconds) {
    ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;) {
        bool quit = false;
        dispatchUntilIdle(100000, &quit);
        if (quit) return false;
        ULONGLONG now = GetTickCount64();
        if (now >= end) return true;
        // Sleep until something arrives or the time is up.
        UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(end - now), nullptr);
        MSG msg;
        // The timer makes WaitMessage wake by the deadline even with no input. PM_NOREMOVE only
        // checks for pending messages, so the next dispatch still sees them.
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) == FALSE) WaitMessage();
        KillTimer(nullptr, id);
    }
}

// Composes a fresh screen image on each call. Returns 0 both for an out-of-range point and when no
// headless backend is active, and a transparent black pixel also reads as 0.
uint32_t ScreenPixel(int x, int y) {
    Lock lock(manager().mutex);
    HeadlessBackend* h = activeHeadless();
    if (!h) return 0;
    cairo_surface_t* s = h->composeScreen();
    uint32_t v = 0;
    if (x >= 0 && y >= 0 && x < cairo_image_surface_get_width(s) && y < cairo_image_surface_get_height(s)) {
        v = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                              y * cairo_image_surface_get_stride(s))[x];
    }
    cairo_surface_destroy(s);
    return v;
}

bool SnapshotScreen(const char* path) {
    if (!path) return false;
    Lock lock(manager().mutex);
    HeadlessBackend* h = activeHeadless();
    if (!h) return false;
    cairo_surface_t* s = h->composeScreen();
    bool ok = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// The image comes from windowImage, so a window without a layered image is always saved opaque.
bool SnapshotWindow(HWND hwnd, const char* path) {
    if (!path) return false;
    cairo_surface_t* s = windowImage(hwnd);
    if (!s) return false;
    bool ok = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// Coordinates are relative to the window's backing store. A window without a layered image always
// reads back with alpha 0xff.
uint32_t WindowPixel(HWND hwnd, int x, int y) {
    cairo_surface_t* s = windowImage(hwnd);
    if (!s) return 0;
    uint32_t v = 0;
    if (x >= 0 && y >= 0 && x < cairo_image_surface_get_width(s) && y < cairo_image_surface_get_height(s)) {
        v = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                              y * cairo_image_surface_get_stride(s))[x];
    }
    cairo_surface_destroy(s);
    return v;
}

} // namespace uiplatform::host
