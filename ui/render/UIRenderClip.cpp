// CRenderClip: narrows a DC's clip for one scope and puts the previous clip back.
#include "ui/render/UIRender.h"
#include "ui/render/UIRenderPrivate.h"

namespace {

// Frees what a guard holds, restoring the clip it replaced.
void releaseGuard(CRenderClip& clip) {
    if (clip.hDC != nullptr) SelectClipRgn(clip.hDC, clip.hOldRgn);
    if (clip.hOldRgn != nullptr) DeleteObject(clip.hOldRgn);
    if (clip.hRgn != nullptr) DeleteObject(clip.hRgn);
    clip.hDC = nullptr;
    clip.hOldRgn = nullptr;
    clip.hRgn = nullptr;
}

// Intersects the DC's clip with `region` and keeps the resulting clip in the guard, so that
// UseOldClipEnd can select exactly this clip again.
void installGuard(HDC hDC, const RECT& rc, HRGN region, CRenderClip& clip) {
    clip.hDC = hDC;
    clip.rcItem = rc;
    clip.hRgn = region;
    ExtSelectClipRgn(hDC, region, RGN_AND);
    GetClipRgn(hDC, region);
}

} // namespace

CRenderClip::CRenderClip() : rcItem{0, 0, 0, 0}, hDC(nullptr), hRgn(nullptr), hOldRgn(nullptr) {}

CRenderClip::~CRenderClip() {
    releaseGuard(*this);
}

void CRenderClip::GenerateClip(HDC hDC, RECT rc, CRenderClip& clip) {
    releaseGuard(clip);
    if (hDC == nullptr) return;
    rc = uirender::clampRect(rc);
    HRGN region = CreateRectRgnIndirect(&rc);
    if (region == nullptr) return;
    clip.hOldRgn = uirender::saveClip(hDC);
    installGuard(hDC, rc, region, clip);
}

void CRenderClip::GenerateRoundClip(HDC hDC, RECT rc, RECT rcItem, int width, int height, CRenderClip& clip) {
    releaseGuard(clip);
    if (hDC == nullptr) return;
    rc = uirender::clampRect(rc);
    rcItem = uirender::clampRect(rcItem);
    HRGN region = CreateRectRgnIndirect(&rc);
    // The rounded region leaves out its right column and bottom row, hence one pixel more.
    HRGN round =
        CreateRoundRectRgn(rcItem.left, rcItem.top, rcItem.right + 1, rcItem.bottom + 1, width, height);
    if (region == nullptr || round == nullptr) {
        if (region != nullptr) DeleteObject(region);
        if (round != nullptr) DeleteObject(round);
        return;
    }
    CombineRgn(region, region, round, RGN_AND);
    DeleteObject(round);
    clip.hOldRgn = uirender::saveClip(hDC);
    installGuard(hDC, rc, region, clip);
}

void CRenderClip::UseOldClipBegin(HDC hDC, CRenderClip& clip) {
    // A guard that installed nothing has nothing to restore.
    if (hDC != nullptr && clip.hDC != nullptr) SelectClipRgn(hDC, clip.hOldRgn);
}

void CRenderClip::UseOldClipEnd(HDC hDC, CRenderClip& clip) {
    if (hDC != nullptr && clip.hDC != nullptr) SelectClipRgn(hDC, clip.hRgn);
}
