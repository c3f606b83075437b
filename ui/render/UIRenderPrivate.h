// Helpers shared by the render engine's source files; not part of its interface.
#pragma once

#include "ui/platform/win32.h"

#include <algorithm>

namespace uirender {

// ---- msimg32 ----

using AlphaBlendFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
using GradientFillFn = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

struct Msimg32 {
    AlphaBlendFn alphaBlend = nullptr;     // never null: the software blend stands in
    GradientFillFn gradientFill = nullptr; // null when the platform has none
};

// The functions of "msimg32.dll", resolved once per process.
const Msimg32& msimg32();

// Tests replace what was resolved to reach the fall-backs a platform without msimg32 takes;
// null restores the resolved functions. UI thread only, like all drawing.
void overrideMsimg32ForTesting(const Msimg32* replacement);

// AlphaBlend for a platform without one: premultiplied source over destination with the
// constant alpha, through two temporary bitmaps.
BOOL WINAPI softwareAlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                               int ySrc, int wSrc, int hSrc, BLENDFUNCTION ftn);

// ---- geometry ----

// Coordinates beyond GDI's own range (2^27) are clamped on entry, so that the sums and
// differences of a few of them stay inside int.
constexpr int kCoordLimit = 1 << 27;

inline int clampCoord(long long v) {
    return static_cast<int>(std::clamp<long long>(v, -kCoordLimit, kCoordLimit));
}

inline RECT clampRect(const RECT& rc) {
    return RECT{clampCoord(rc.left), clampCoord(rc.top), clampCoord(rc.right), clampCoord(rc.bottom)};
}

// GDI+ draws through cairo, whose fixed-point coordinates end near 2^23; a rectangle edge
// beyond 2^22 is off every surface, so it may move there without changing what shows.
constexpr int kPlusCoordLimit = 1 << 22;

inline RECT plusRect(const RECT& rc) {
    auto c = [](LONG v) { return std::clamp<LONG>(v, -kPlusCoordLimit, kPlusCoordLimit); };
    return RECT{c(rc.left), c(rc.top), c(rc.right), c(rc.bottom)};
}

// Pens wider than this cover any surface already.
inline int clampPenSize(int size) {
    return std::clamp(size, 0, 1 << 16);
}

inline bool rectsMeet(const RECT& a, const RECT& b) {
    RECT unused;
    return ::IntersectRect(&unused, &a, &b) != FALSE;
}

// ---- colours ----

// 0xAARRGGBB to the platform's 0x00BBGGRR.
inline COLORREF toColorRef(DWORD argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// ---- clipping ----

// A copy of the clip region selected into the DC; null when none is (SelectClipRgn with a
// null region restores that). Region coordinates are device ones, so origins do not matter.
HRGN saveClip(HDC hDC);

} // namespace uirender
