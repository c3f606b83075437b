// Image drawing: descriptions placed in an item rectangle, and the nine-slice blit with tiling,
// hole and fade.
#include "ui/render/UIRender.h"
#include "ui/render/UIRenderPrivate.h"

#include <algorithm>

namespace {

bool isZero(const RECT& rc) {
    return rc.left == 0 && rc.top == 0 && rc.right == 0 && rc.bottom == 0;
}

// Draws the pieces of one DrawImage call: AlphaBlend on the translucent path, StretchBlt and
// BitBlt on the opaque one. A piece is drawn only when its destination meets the paint
// rectangle and its source is not empty. An unstretched side of a piece (a corner, an edge's
// thickness) larger than the destination is cut to it with its source, so that corners
// bigger than the image's place never draw outside it.
class PieceBlitter {
public:
    PieceBlitter(HDC target, HDC source, const RECT& bounds, const RECT& paint, bool translucent, BYTE fade)
        : target_(target), source_(source), bounds_(bounds), paint_(paint),
          translucent_(translucent), blend_{AC_SRC_OVER, 0, fade, AC_SRC_ALPHA},
          alphaBlend_(uirender::msimg32().alphaBlend) {}

    // The source part (x, y, w, h) stretched over the destination.
    void stretch(const RECT& destIn, int sx, int sy, int sw, int sh) const {
        RECT dest = destIn;
        if (dest.right - dest.left == sw) {
            cut(dest.left, dest.right, sx, bounds_.left, bounds_.right);
            sw = dest.right - dest.left;
        }
        if (dest.bottom - dest.top == sh) {
            cut(dest.top, dest.bottom, sy, bounds_.top, bounds_.bottom);
            sh = dest.bottom - dest.top;
        }
        const int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
        if (sw <= 0 || sh <= 0 || !uirender::rectsMeet(dest, paint_)) return;
        if (translucent_)
            alphaBlend_(target_, dest.left, dest.top, dw, dh, source_, sx, sy, sw, sh, blend_);
        else
            StretchBlt(target_, dest.left, dest.top, dw, dh, source_, sx, sy, sw, sh, SRCCOPY);
    }

    // An unstretched copy of the source part at the destination's size.
    void copy(const RECT& dest, int sx, int sy) const {
        const int dw = dest.right - dest.left, dh = dest.bottom - dest.top;
        if (dw <= 0 || dh <= 0 || !uirender::rectsMeet(dest, paint_)) return;
        if (translucent_)
            alphaBlend_(target_, dest.left, dest.top, dw, dh, source_, sx, sy, dw, dh, blend_);
        else
            BitBlt(target_, dest.left, dest.top, dw, dh, source_, sx, sy, SRCCOPY);
    }

    const RECT& paint() const { return paint_; }

private:
    // Cuts [from, to) to [low, high), moving the source origin along with the start.
    static void cut(LONG& from, LONG& to, int& sourceOrigin, LONG low, LONG high) {
        if (from < low) {
            sourceOrigin += low - from;
            from = low;
        }
        to = std::min(to, high);
    }

    HDC target_;
    HDC source_;
    RECT bounds_;
    RECT paint_;
    bool translucent_;
    BLENDFUNCTION blend_;
    uirender::AlphaBlendFn alphaBlend_;
};

// Index of the first tile of size `step` from `origin` that reaches past `from`.
long long firstTile(long long origin, long long from, long long step) {
    return from > origin ? (from - origin) / step : 0;
}

// The middle piece: stretched, or tiled along one or both axes. Only tiles that can meet the
// paint rectangle are visited, so a tiny tile over a large area stays cheap.
void drawMiddle(const PieceBlitter& blit, const RECT& mid, int sx, int sy, int sw, int sh, bool xtiled,
                bool ytiled) {
    if (sw <= 0 || sh <= 0 || !uirender::rectsMeet(mid, blit.paint())) return;
    const RECT& paint = blit.paint();
    if (!xtiled && !ytiled) {
        blit.stretch(mid, sx, sy, sw, sh);
        return;
    }
    const long long xEnd = std::min<long long>(mid.right, paint.right);
    const long long yEnd = std::min<long long>(mid.bottom, paint.bottom);
    if (xtiled && ytiled) {
        for (long long j = firstTile(mid.top, paint.top, sh);; ++j) {
            const long long y = mid.top + j * sh;
            if (y >= yEnd) break;
            const int h = static_cast<int>(std::min<long long>(sh, mid.bottom - y));
            for (long long i = firstTile(mid.left, paint.left, sw);; ++i) {
                const long long x = mid.left + i * sw;
                if (x >= xEnd) break;
                const int w = static_cast<int>(std::min<long long>(sw, mid.right - x));
                blit.copy(RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + w),
                               static_cast<LONG>(y + h)},
                          sx, sy);
            }
        }
    } else if (xtiled) {
        for (long long i = firstTile(mid.left, paint.left, sw);; ++i) {
            const long long x = mid.left + i * sw;
            if (x >= xEnd) break;
            const int w = static_cast<int>(std::min<long long>(sw, mid.right - x));
            blit.stretch(RECT{static_cast<LONG>(x), mid.top, static_cast<LONG>(x + w), mid.bottom}, sx, sy, w,
                         sh);
        }
    } else {
        for (long long j = firstTile(mid.top, paint.top, sh);; ++j) {
            const long long y = mid.top + j * sh;
            if (y >= yEnd) break;
            const int h = static_cast<int>(std::min<long long>(sh, mid.bottom - y));
            blit.stretch(RECT{mid.left, static_cast<LONG>(y), mid.right, static_cast<LONG>(y + h)}, sx, sy,
                         sw, h);
        }
    }
}

} // namespace

void CRenderEngine::DrawImage(HDC hDC, HBITMAP hBitmap, const RECT& rcIn, const RECT& rcPaintIn,
                              const RECT& rcBmpPartIn, const RECT& rcCornersIn, bool bAlpha, BYTE uFade,
                              bool hole, bool xtiled, bool ytiled) {
    if (hDC == nullptr || hBitmap == nullptr) return;
    // Half of GDI's range, so that the width of any piece is still a size GDI accepts.
    auto clampHalf = [](const RECT& r) {
        auto c = [](LONG v) {
            return std::clamp<LONG>(v, -uirender::kCoordLimit / 2, uirender::kCoordLimit / 2);
        };
        return RECT{c(r.left), c(r.top), c(r.right), c(r.bottom)};
    };
    const RECT rc = clampHalf(rcIn);
    const RECT src = clampHalf(rcBmpPartIn);
    // Negative corners would push the middle out of the destination.
    RECT c = clampHalf(rcCornersIn);
    c = RECT{std::max<LONG>(c.left, 0), std::max<LONG>(c.top, 0), std::max<LONG>(c.right, 0),
             std::max<LONG>(c.bottom, 0)};
    // Only what the clip box lets through can show: tiles and pieces beyond it are never
    // visited, however large the destination and the paint rectangle are.
    RECT paint = clampHalf(rcPaintIn);
    RECT box{};
    const int clip = GetClipBox(hDC, &box);
    if (clip == NULLREGION) return;
    if (clip != ERROR) {
        const RECT wanted = paint;
        if (!IntersectRect(&paint, &wanted, &box)) return;
    }

    HDC cloneDC = CreateCompatibleDC(hDC);
    if (cloneDC == nullptr) return;
    HGDIOBJ oldBitmap = SelectObject(cloneDC, hBitmap);
    if (oldBitmap == nullptr) { // not a bitmap, or one selected elsewhere
        DeleteDC(cloneDC);
        return;
    }
    SetStretchBltMode(hDC, HALFTONE);

    const bool translucent = bAlpha || uFade < 255;
    const int srcWidth = src.right - src.left, srcHeight = src.bottom - src.top;
    const PieceBlitter blit(hDC, cloneDC, rc, paint, translucent, uFade);

    if (!translucent && srcWidth == rc.right - rc.left && srcHeight == rc.bottom - rc.top && isZero(c)) {
        // One copy of the visible part; nothing to stretch, tile or leave out.
        RECT part{};
        if (IntersectRect(&part, &rc, &paint))
            BitBlt(hDC, part.left, part.top, part.right - part.left, part.bottom - part.top, cloneDC,
                   src.left + part.left - rc.left, src.top + part.top - rc.top, SRCCOPY);
    } else {
        if (!hole)
            drawMiddle(blit, RECT{rc.left + c.left, rc.top + c.top, rc.right - c.right, rc.bottom - c.bottom},
                       src.left + c.left, src.top + c.top, srcWidth - c.left - c.right,
                       srcHeight - c.top - c.bottom, xtiled, ytiled);
        if (c.left > 0 && c.top > 0)
            blit.stretch(RECT{rc.left, rc.top, rc.left + c.left, rc.top + c.top}, src.left, src.top, c.left,
                         c.top);
        if (c.top > 0)
            blit.stretch(RECT{rc.left + c.left, rc.top, rc.right - c.right, rc.top + c.top},
                         src.left + c.left, src.top, srcWidth - c.left - c.right, c.top);
        if (c.right > 0 && c.top > 0)
            blit.stretch(RECT{rc.right - c.right, rc.top, rc.right, rc.top + c.top}, src.right - c.right,
                         src.top, c.right, c.top);
        if (c.left > 0)
            blit.stretch(RECT{rc.left, rc.top + c.top, rc.left + c.left, rc.bottom - c.bottom}, src.left,
                         src.top + c.top, c.left, srcHeight - c.top - c.bottom);
        if (c.right > 0)
            blit.stretch(RECT{rc.right - c.right, rc.top + c.top, rc.right, rc.bottom - c.bottom},
                         src.right - c.right, src.top + c.top, c.right, srcHeight - c.top - c.bottom);
        if (c.left > 0 && c.bottom > 0)
            blit.stretch(RECT{rc.left, rc.bottom - c.bottom, rc.left + c.left, rc.bottom}, src.left,
                         src.bottom - c.bottom, c.left, c.bottom);
        if (c.bottom > 0)
            blit.stretch(RECT{rc.left + c.left, rc.bottom - c.bottom, rc.right - c.right, rc.bottom},
                         src.left + c.left, src.bottom - c.bottom, srcWidth - c.left - c.right, c.bottom);
        if (c.right > 0 && c.bottom > 0)
            blit.stretch(RECT{rc.right - c.right, rc.bottom - c.bottom, rc.right, rc.bottom},
                         src.right - c.right, src.bottom - c.bottom, c.right, c.bottom);
    }

    SelectObject(cloneDC, oldBitmap);
    DeleteDC(cloneDC);
}

bool CRenderEngine::DrawImageInfo(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItemIn,
                                  const RECT& rcPaintIn, const TDrawInfo* pDrawInfo, HINSTANCE instance) {
    if (pManager == nullptr || hDC == nullptr || pDrawInfo == nullptr) return false;
    const RECT item = uirender::clampRect(rcItemIn);
    const RECT paint = uirender::clampRect(rcPaintIn);
    const RECT d = uirender::clampRect(pDrawInfo->rcDest);
    const RECT pad = uirender::clampRect(pDrawInfo->rcPadding);

    RECT dest = item;
    if (!isZero(d)) {
        dest.left = item.left + d.left;
        dest.top = item.top + d.top;
        dest.right = std::min<LONG>(item.right, item.left + d.right);
        dest.bottom = std::min<LONG>(item.bottom, item.top + d.bottom);
    }
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    const UINT align = pDrawInfo->uAlign;
    if (align & DT_RIGHT) {
        dest.right = item.right;
        dest.left = item.right - dw;
    } else if (align & DT_CENTER) {
        dest.left = item.left + (item.right - item.left - dw) / 2;
        dest.right = dest.left + dw;
    }
    if (align & DT_BOTTOM) {
        dest.bottom = item.bottom;
        dest.top = item.bottom - dh;
    } else if (align & DT_VCENTER) {
        dest.top = item.top + (item.bottom - item.top - dh) / 2;
        dest.bottom = dest.top + dh;
    }
    OffsetRect(&dest, pad.left - pad.right, pad.top - pad.bottom);
    dest.right = std::min(dest.right, item.right);
    dest.bottom = std::min(dest.bottom, item.bottom);

    if (pDrawInfo->sImageName.IsEmpty()) return false;
    const TImageInfo* data = pManager->GetImageEx(
        pDrawInfo->sImageName, pDrawInfo->sResType.IsEmpty() ? nullptr : pDrawInfo->sResType.GetData(),
        pDrawInfo->dwMask, pDrawInfo->width, pDrawInfo->height, pDrawInfo->dwFillColor, pDrawInfo->bHSL,
        instance);
    if (data == nullptr) return false;

    RECT source = uirender::clampRect(pDrawInfo->rcSource);
    if (isZero(source)) source = RECT{0, 0, data->nX, data->nY};
    source.right = std::min<LONG>(source.right, data->nX);
    source.bottom = std::min<LONG>(source.bottom, data->nY);

    if (!uirender::rectsMeet(dest, item)) return true;
    if (uirender::rectsMeet(dest, paint))
        DrawImage(hDC, data->hBitmap, dest, paint, source, pDrawInfo->rcCorner,
                  pManager->IsLayered() || data->bAlpha, pDrawInfo->uFade, pDrawInfo->bHole,
                  pDrawInfo->bTiledX, pDrawInfo->bTiledY);
    return true;
}

bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem,
                                    const RECT& rcPaint, LPCTSTR pStrImage, LPCTSTR pStrModify,
                                    HINSTANCE instance) {
    if (pManager == nullptr || hDC == nullptr) return false;
    return DrawImageInfo(hDC, pManager, rcItem, rcPaint, pManager->GetDrawInfo(pStrImage, pStrModify),
                         instance);
}
