// PNG snapshots of bitmaps for tests and tools.
#include "ui/platform/gdi/objects.h"
#include "ui/platform/gdi/surface.h"
#include "ui/platform/host.h"

namespace uiplatform {

namespace {
bool writeSurface(cairo_surface_t* s, const char* path) {
    if (!s || !path) return false;
    // Flushing makes sure pending drawing reaches the surface memory before it is encoded. A null
    // surface or path returns false.
    cairo_surface_flush(s);
    return cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
}
// Writes a surface the caller holds a reference to, and lets go of it.
bool writeReferenced(cairo_surface_t* s, const char* path) {
    // A null surface still returns false through writeSurface, and it is not destroyed.
    bool ok = writeSurface(s, path);
    if (s) cairo_surface_destroy(s);
    return ok;
}
} // namespace

bool WriteDCToPng(HDC hdc, const char* utf8Path) {
    return writeReferenced(referenceSurfaceOfDC(hdc), utf8Path);
}

bool WriteBitmapToPng(HBITMAP bitmap, const char* utf8Path) {
    return writeReferenced(referenceSurfaceOfBitmap(bitmap), utf8Path);
}

bool WriteImageToPng(const void* firstRow, int width, int height, int stride, const char* utf8Path) {
    // The stride's absolute value must cover a full row; for width 10 that means at least 40
    // bytes. A negative stride is accepted.
    if (!firstRow || width <= 0 || height <= 0 || (stride >= 0 ? stride : -stride) < width * 4) return false;
    // The surface wraps the caller's pixels without copying them; destroying it below frees only
    // the cairo wrapper.
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(const_cast<void*>(firstRow)), CAIRO_FORMAT_ARGB32, width, height, stride);
    bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && writeSurface(s, utf8Path);
    cairo_surface_destroy(s);
    return ok;
}

} // namespace uiplatform
