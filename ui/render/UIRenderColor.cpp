// Colour helpers and the engine's fills, gradients, lines and outlines.
#include "ui/render/UIRender.h"
#include "ui/render/UIRenderPrivate.h"

#include <cmath>

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// ---- hue, saturation, lightness ----

struct Hsl {
    // Kept in these ranges by rgbToHsl and re-established by AdjustColor after each shift or
    // scale.
    double h; // degrees, 0 <= h < 360
    double s; // 0..1
    double l; // 0..1
};

// Takes channels in 0..1. Lightness is the midpoint of the largest and smallest channel; a zero
// spread is a grey, returned with hue and saturation 0. For pure red (1, 0, 0): l = 0.5, delta =
// 1, s = 1 / 1 = 1, h = 0.
Hsl rgbToHsl(double r, double g, double b) {
    double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    Hsl out{0.0, 0.0, (hi + lo) / 2.0};
    double delta = hi - lo;
    if (delta <= 0.0) return out;
    // Saturation divides the spread by a denominator that depends on which side of mid-lightness
    // the colour lies, so that it stays within 0..1.
    out.s = out.l <= 0.5 ? delta / (hi + lo) : delta / (2.0 - hi - lo);
    // The largest channel picks the hue sector. Adding 6 before fmod keeps the red sector
    // non-negative: for (1, 0, 0.5), (0 - 0.5) / 1 + 6 = 5.5, giving 330 degrees.
    if (hi == r)
        out.h = 60.0 * std::fmod((g - b) / delta + 6.0, 6.0);
    else if (hi == g)
        out.h = 60.0 * ((b - r) / delta + 2.0);
    else
        out.h = 60.0 * ((r - g) / delta + 4.0);
    return out;
}

// Callers pass t plus or minus one third with t in [0, 1), so a single wrap brings t into [0, 1].
// The channel rises from p to q over the first sixth, holds q until one half, falls back until two
// thirds, then stays at p.
double hueToChannel(double p, double q, double t) {
    if (t < 0.0) t += 1.0;
    if (t > 1.0) t -= 1.0;
    if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

// Clamping before scaling keeps out-of-range results from wrapping the byte; 0.5 becomes 127.5,
// which lround makes 128.
BYTE toByte(double v) {
    return static_cast<BYTE>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

// ---- gradients ----

// Solid bands from the second colour (bottom or right) to the first, for a platform
// without GradientFill. Coordinates are the target's.
void drawGradientBands(HDC hDC, const RECT& rc, DWORD dwFirst, DWORD dwSecond, bool bVertical, int nSteps) {
    // Bands is the largest power of two not above nSteps, between 2 and 64, and shift is its log2,
    // so that ">> shift" divides by the band count. For example, nSteps = 20 gives 16 bands and
    // shift 4.
    int bands = 2, shift = 1;
    if (nSteps >= 64) {
        bands = 64, shift = 6;
    } else if (nSteps >= 32) {
        bands = 32, shift = 5;
    } else if (nSteps >= 16) {
        bands = 16, shift = 4;
    } else if (nSteps >= 8) {
        bands = 8, shift = 3;
    } else if (nSteps >= 4) {
        bands = 4, shift = 2;
    }
    const long long extent = bVertical ? rc.bottom - rc.top : rc.right - rc.left;
    const int end = bVertical ? rc.bottom : rc.right;
    for (int i = 0; i < bands; ++i) {
        auto channel = [&](int bit) {
            uint32_t first = (dwFirst >> bit) & 0xFF, second = (dwSecond >> bit) & 0xFF;
            // Band 0 is exactly the second colour, and each later band moves one step toward the
            // first without reaching it. With 4 bands, band 3 is (first * 3 + second) / 4.
            return static_cast<BYTE>((first * i + second * (bands - i)) >> shift);
        };
        // Bands are laid from the end backwards, with edges from the same formula, so neighbours
        // share an edge without gaps. With extent 100 and 4 bands, band 0 covers end - 25 to end.
        // The long long extent keeps the product from overflowing.
        long long from = end - ((extent * (i + 1)) >> shift);
        long long to = end - ((extent * i) >> shift);
        // When the extent is smaller than the band count, some bands get no width and are skipped.
        if (to - from < 1) continue;
        RECT band = bVertical ? RECT{rc.left, static_cast<LONG>(from), rc.right, static_cast<LONG>(to)}
                              : RECT{static_cast<LONG>(from), rc.top, static_cast<LONG>(to), rc.bottom};
        HBRUSH brush = CreateSolidBrush(RGB(channel(16), channel(8), channel(0)));
        FillRect(hDC, &band, brush);
        DeleteObject(brush);
    }
}

} // namespace

DWORD CRenderEngine::AdjustColor(DWORD dwColor, short H, short S, short L) {
    // Neutral values return the input untouched, avoiding any rounding through doubles.
    if (H == 180 && S == 100 && L == 100) return dwColor;
    Hsl hsl =
        rgbToHsl(((dwColor >> 16) & 0xFF) / 255.0, ((dwColor >> 8) & 0xFF) / 255.0, (dwColor & 0xFF) / 255.0);
    // H = 90 moves a 30 degree hue to -60; fmod keeps the sign, so 360 is added, giving 300.
    hsl.h = std::fmod(hsl.h + (H - 180), 360.0);
    if (hsl.h < 0.0) hsl.h += 360.0;
    // S and L scale proportionally, so 200 doubles saturation, which is then clamped to 1.
    hsl.s = std::clamp(hsl.s * S / 100.0, 0.0, 1.0);
    hsl.l = std::clamp(hsl.l * L / 100.0, 0.0, 1.0);
    // With no saturation left, each channel equals the lightness, so the result is a grey.
    double r = hsl.l, g = hsl.l, b = hsl.l;
    if (hsl.s > 0.0) {
        double q = hsl.l < 0.5 ? hsl.l * (1.0 + hsl.s) : hsl.l + hsl.s - hsl.l * hsl.s;
        double p = 2.0 * hsl.l - q;
        double t = hsl.h / 360.0;
        r = hueToChannel(p, q, t + 1.0 / 3.0);
        g = hueToChannel(p, q, t);
        b = hueToChannel(p, q, t - 1.0 / 3.0);
    }
    // The alpha byte of the input is carried over unchanged.
    return (dwColor & 0xFF000000) | (static_cast<DWORD>(toByte(r)) << 16) |
           (static_cast<DWORD>(toByte(g)) << 8) | toByte(b);
}

void CRenderEngine::CheckAlphaColor(DWORD& dwColor) {
    // Pure black would read as "no colour" where black pixels mark transparency.
    if ((dwColor & 0x00FFFFFF) == 0) dwColor = (dwColor & 0xFF000000) | 0x000001;
}

void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, DWORD color) {
    // A zero alpha byte means a fully transparent fill, so nothing is drawn; any other alpha goes
    // to GDI+ as given.
    if (hDC == nullptr || (color & 0xFF000000) == 0) return;
    // Only the part inside the clip can change, and it keeps any rectangle in reach of GDI+.
    RECT box{}, r{};
    if (GetClipBox(hDC, &box) == ERROR) return;
    RECT wanted = uirender::clampRect(rc);
    if (!IntersectRect(&r, &wanted, &box)) return;
    GpGraphics* graphics = nullptr;
    // The graphics object is deleted whether or not the brush could be created.
    if (GdipCreateFromHDC(hDC, &graphics) != Ok) return;
    GpSolidFill* brush = nullptr;
    if (GdipCreateSolidFill(color, &brush) == Ok) {
        GdipFillRectangleI(graphics, brush, r.left, r.top, r.right - r.left, r.bottom - r.top);
        GdipDeleteBrush(brush);
    }
    GdipDeleteGraphics(graphics);
}

void CRenderEngine::DrawGradient(HDC hDC, const RECT& rcIn, DWORD dwFirst, DWORD dwSecond, bool bVertical,
                                 int nSteps) {
    if (hDC == nullptr) return;
    const uirender::Msimg32& msimg32 = uirender::msimg32();
    // One constant alpha serves the whole gradient: the average of both alpha bytes, so 0xFF and
    // 0x80 give (255 + 128) >> 1 = 191.
    const BYTE alpha = static_cast<BYTE>(((dwFirst >> 24) + (dwSecond >> 24)) >> 1);
    if (alpha == 0) return;
    const RECT rc = uirender::clampRect(rcIn);
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;

    // A translucent gradient is drawn off-screen first, then blended with the constant alpha.
    // Only the part the clip lets through needs the off-screen bitmap; the gradient keeps
    // its geometry by being drawn at the rectangle's offset from that part.
    HDC target = hDC;
    RECT area = rc;
    RECT visible = rc;
    HDC memDC = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    if (alpha < 255) {
        RECT clipBox{};
        // On the translucent path, a failed clip query or a clip that misses the rectangle draws
        // nothing.
        if (GetClipBox(hDC, &clipBox) == ERROR || !IntersectRect(&visible, &rc, &clipBox)) return;
        const int cx = visible.right - visible.left, cy = visible.bottom - visible.top;
        BYTE* bits = nullptr;
        bitmap = CreateARGB32Bitmap(hDC, cx, cy, &bits);
        memDC = bitmap != nullptr ? CreateCompatibleDC(hDC) : nullptr;
        if (memDC == nullptr) {
            if (bitmap != nullptr) DeleteObject(bitmap);
            return;
        }
        oldBitmap = SelectObject(memDC, bitmap);
        target = memDC;
        // For rc.left 10 and visible.left 40, area.left is -30, so the part inside the bitmap gets
        // the same colours it would get on screen.
        area = RECT{rc.left - visible.left, rc.top - visible.top, rc.right - visible.left,
                    rc.bottom - visible.top};
    }

    if (msimg32.gradientFill != nullptr) {
        auto vertex = [](LONG x, LONG y, DWORD c) {
            // TRIVERTEX channels are 16-bit, so each byte is shifted into the high byte.
            return TRIVERTEX{x,
                             y,
                             static_cast<COLOR16>(((c >> 16) & 0xFF) << 8),
                             static_cast<COLOR16>(((c >> 8) & 0xFF) << 8),
                             static_cast<COLOR16>((c & 0xFF) << 8),
                             0xFF00};
        };
        TRIVERTEX vertices[2] = {vertex(area.left, area.top, dwFirst),
                                 vertex(area.right, area.bottom, dwSecond)};
        // Vertex 0 is the upper-left corner and vertex 1 is the lower-right corner of the one
        // rectangle.
        GRADIENT_RECT mesh{0, 1};
        msimg32.gradientFill(target, vertices, 2, &mesh, 1,
                             bVertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
    } else {
        drawGradientBands(target, area, dwFirst, dwSecond, bVertical, nSteps);
    }

    if (memDC != nullptr) {
        BLENDFUNCTION bf{AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
        const int cx = visible.right - visible.left, cy = visible.bottom - visible.top;
        msimg32.alphaBlend(hDC, visible.left, visible.top, cx, cy, memDC, 0, 0, cx, cy, bf);
        // The bitmap is deselected before it and the DC are deleted.
        SelectObject(memDC, oldBitmap);
        DeleteDC(memDC);
        DeleteObject(bitmap);
    }
}

// The rectangle's corners serve as the two end points. Afterwards the DC's current position is
// moved back, so callers relying on it see no change.
void CRenderEngine::DrawLine(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor, int nStyle) {
    if (hDC == nullptr) return;
    RECT r = uirender::clampRect(rc);
    HPEN pen = CreatePen(nStyle, uirender::clampPenSize(nSize), uirender::toColorRef(dwPenColor));
    if (pen == nullptr) return;
    HGDIOBJ oldPen = SelectObject(hDC, pen);
    POINT previous{};
    MoveToEx(hDC, r.left, r.top, &previous);
    LineTo(hDC, r.right, r.bottom);
    MoveToEx(hDC, previous.x, previous.y, nullptr);
    SelectObject(hDC, oldPen);
    DeleteObject(pen);
}

void CRenderEngine::DrawRect(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor, int nStyle) {
    if (hDC == nullptr) return;
    RECT r = uirender::plusRect(rc);
    GpGraphics* graphics = nullptr;
    if (GdipCreateFromHDC(hDC, &graphics) != Ok) return;
    GpPen* pen = nullptr;
    if (GdipCreatePen1(dwPenColor, static_cast<REAL>(uirender::clampPenSize(nSize)), UnitWorld, &pen) == Ok) {
        GdipSetPenMode(pen, PenAlignmentInset);
        // The inset pen keeps the stroke inside the rectangle. A GDI+ rectangle outline covers
        // width + 1 pixels, hence the minus one, so the outline stays within rc's exclusive right
        // and bottom.
        GdipDrawRectangleI(graphics, pen, r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1);
        GdipDeletePen(pen);
    }
    GdipDeleteGraphics(graphics);
}

void CRenderEngine::DrawRoundRect(HDC hDC, const RECT& rc, int nSize, int width, int height, DWORD dwPenColor,
                                  int nStyle) {
    if (hDC == nullptr) return;
    RECT r = uirender::clampRect(rc);
    HPEN pen = CreatePen(nStyle, uirender::clampPenSize(nSize), uirender::toColorRef(dwPenColor));
    if (pen == nullptr) return;
    HGDIOBJ oldPen = SelectObject(hDC, pen);
    // The hollow brush makes RoundRect draw only the outline, leaving the inside as it was. The
    // old pen is selected back before the new pen is deleted.
    HGDIOBJ oldBrush = SelectObject(hDC, GetStockObject(HOLLOW_BRUSH));
    RoundRect(hDC, r.left, r.top, r.right, r.bottom, width, height);
    SelectObject(hDC, oldBrush);
    SelectObject(hDC, oldPen);
    DeleteObject(pen);
}
