// The seam between GDI and the window system: window backing stores are cairo image
// surfaces owned by the window layer, drawn through ordinary DCs.
#pragma once

#include "ui/platform/win32.h"

#include <cairo.h>

namespace uiplatform {

// A DC that draws into a caller-owned ARGB32 image surface (it keeps a reference).
// Release it with DeleteDC.
HDC createSurfaceDC(cairo_surface_t* surface);

// The premultiplied ARGB32 surface a DC draws into, or a bitmap's pixels, with a reference
// the caller gives back with cairo_surface_destroy; null for a bad handle.
cairo_surface_t* referenceSurfaceOfDC(HDC hdc);
cairo_surface_t* referenceSurfaceOfBitmap(HBITMAP bitmap);

// The window system's clip (device coordinates), intersected with whatever the
// application selects; null removes it. The region is copied.
void setDCSystemClip(HDC hdc, const cairo_region_t* regionOrNull);

// A copy of the region behind a region handle (device coordinates), which the caller
// destroys; null for a bad handle.
cairo_region_t* copyRegionOf(HRGN region);

} // namespace uiplatform
