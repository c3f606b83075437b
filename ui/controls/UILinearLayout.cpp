// The layout pass of the two linear layouts, written once along a main axis (the column of a
// vertical layout, the row of a horizontal one). Sums are 64-bit and clamped when stored, so
// int-extreme sizes, insets and paddings from markup cannot overflow.
#include "ui/controls/UIContainer.h"
#include "ui/controls/UIScrollBar.h"
#include "ui/core/UIManager.h"

#include <climits>

namespace {

// All layout arithmetic is done in this 64-bit type and narrowed only by ToInt.
typedef long long Wide;

int ToInt(Wide v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// The lower bound is applied first, so when lo exceeds hi the result is hi. Example: v 10, lo 50,
// hi 30 gives 30.
Wide ClampWide(Wide v, Wide lo, Wide hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

// A size or rectangle seen along the layout's main axis and the cross axis.
struct Axis {
    // True maps the main axis to y (top, bottom, height) and the cross axis to x; false swaps
    // them.
    bool vertical;

    Wide Main(SIZE s) const { return vertical ? s.cy : s.cx; }
    Wide Cross(SIZE s) const { return vertical ? s.cx : s.cy; }
    Wide MainBefore(const RECT& r) const { return vertical ? r.top : r.left; }
    Wide MainAfter(const RECT& r) const { return vertical ? r.bottom : r.right; }
    Wide CrossBefore(const RECT& r) const { return vertical ? r.left : r.top; }
    Wide CrossAfter(const RECT& r) const { return vertical ? r.right : r.bottom; }

    Wide FixedMain(const CControlUI* c) const { return vertical ? c->GetFixedHeight() : c->GetFixedWidth(); }
    Wide FixedCross(const CControlUI* c) const { return vertical ? c->GetFixedWidth() : c->GetFixedHeight(); }
    Wide PercentMain(const CControlUI* c) const {
        return vertical ? c->GetFixedHeightPercent() : c->GetFixedWidthPercent();
    }
    Wide PercentCross(const CControlUI* c) const {
        return vertical ? c->GetFixedWidthPercent() : c->GetFixedHeightPercent();
    }
    Wide MinMain(const CControlUI* c) const { return vertical ? c->GetMinHeight() : c->GetMinWidth(); }
    Wide MaxMain(const CControlUI* c) const { return vertical ? c->GetMaxHeight() : c->GetMaxWidth(); }
    Wide MinCross(const CControlUI* c) const { return vertical ? c->GetMinWidth() : c->GetMinHeight(); }
    Wide MaxCross(const CControlUI* c) const { return vertical ? c->GetMaxWidth() : c->GetMaxHeight(); }

    // Puts the axis values back into x/y order, saturating each one into int.
    SIZE MakeSize(Wide main, Wide cross) const {
        return vertical ? SIZE{ToInt(cross), ToInt(main)} : SIZE{ToInt(main), ToInt(cross)};
    }
    RECT MakeRect(Wide mainBefore, Wide crossBefore, Wide mainAfter, Wide crossAfter) const {
        return vertical ? RECT{ToInt(crossBefore), ToInt(mainBefore), ToInt(crossAfter), ToInt(mainAfter)}
                        : RECT{ToInt(mainBefore), ToInt(crossBefore), ToInt(mainAfter), ToInt(crossAfter)};
    }
};

} // namespace

// With pTarget null every visible child is positioned, floating children get SetFloatPos and the
// scroll bars are updated. With a target, children are only computed until that child is reached,
// its rectangle goes to pOut and true is returned; nothing is moved. Returns false when the target
// is not a visible, non-floating child.
bool CContainerUI::LinearLayout(bool bVertical, CControlUI* pTarget, RECT* pOut) {
    const Axis ax{bVertical};
    const RECT rcInset = GetInset();
    // The client rectangle, 64-bit: an extreme inset must not wrap around.
    const Wide rcLeft = static_cast<Wide>(m_rcItem.left) + rcInset.left;
    const Wide rcTop = static_cast<Wide>(m_rcItem.top) + rcInset.top;
    Wide rcRight = static_cast<Wide>(m_rcItem.right) - rcInset.right;
    Wide rcBottom = static_cast<Wide>(m_rcItem.bottom) - rcInset.bottom;
    // Visible bars take their thickness from the client area; their ranges extend the space
    // the children are laid out in, and their positions shift the children.
    const CScrollBarUI* vbar =
        m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible() ? m_pVerticalScrollBar : nullptr;
    const CScrollBarUI* hbar = m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible()
                                   ? m_pHorizontalScrollBar
                                   : nullptr;
    // A visible bar's thickness is taken from the right or bottom of the client area.
    if (vbar != nullptr) rcRight -= vbar->GetFixedWidth();
    if (hbar != nullptr) rcBottom -= hbar->GetFixedHeight();
    const RECT rcClient = {ToInt(rcLeft), ToInt(rcTop), ToInt(rcRight), ToInt(rcBottom)};
    if (m_items.IsEmpty()) {
        // With no children the scroll bars are processed for empty content.
        if (pTarget == nullptr) ProcessScrollBar(rcClient, 0, 0);
        return false;
    }
    const CScrollBarUI* mainBar = bVertical ? vbar : hbar;
    const CScrollBarUI* crossBar = bVertical ? hbar : vbar;
    const Wide mainPos = mainBar != nullptr ? mainBar->GetScrollPos() : 0;
    const Wide crossPos = crossBar != nullptr ? crossBar->GetScrollPos() : 0;
    const Wide crossRange = crossBar != nullptr ? crossBar->GetScrollRange() : 0;

    const Wide mainStart = bVertical ? rcTop : rcLeft;
    const Wide crossStart = bVertical ? rcLeft : rcTop;
    const Wide crossEnd = bVertical ? rcRight : rcBottom;
    // Only the vertical bar's range adds to the space: the column's height or the row's height.
    const Wide availMain = (bVertical ? rcBottom - rcTop : rcRight - rcLeft) +
                           (bVertical && vbar != nullptr ? vbar->GetScrollRange() : 0);
    // The range of the bar that scrolls across the main axis widens the cross space: the
    // horizontal bar for a column, the vertical bar for a row.
    const Wide availCross = (bVertical ? rcRight - rcLeft : rcBottom - rcTop) +
                            (bVertical && hbar != nullptr ? hbar->GetScrollRange() : 0) +
                            (!bVertical && vbar != nullptr ? vbar->GetScrollRange() : 0);
    const Wide gap = m_iChildPadding;
    // Main-axis alignment of a row without adjustable children, and cross-axis placement.
    const UINT mainAlign = bVertical ? m_iChildVAlign : m_iChildAlign;
    const UINT crossAlign = bVertical ? m_iChildAlign : m_iChildVAlign;
    const UINT mainCenter = bVertical ? UIALIGN_VCENTER : UIALIGN_CENTER;
    const UINT mainEnd = bVertical ? UIALIGN_BOTTOM : UIALIGN_RIGHT;
    const UINT crossCenter = bVertical ? UIALIGN_CENTER : UIALIGN_VCENTER;
    const UINT crossEnd_ = bVertical ? UIALIGN_RIGHT : UIALIGN_BOTTOM;

    // Measuring pass: the fixed extent and the number of children that share the rest.
    Wide nAdjustables = 0;
    Wide fixedSum = 0;
    Wide nEstimateNum = 0;
    Wide neededCross = 0;
    Wide neededMain = 0;
    // The measuring pass skips hidden and floating children, as the placing pass does for its
    // sizes.
    for (int it = 0; it < m_items.GetSize(); it++) {
        CControlUI* pControl = static_cast<CControlUI*>(m_items.GetAt(it));
        if (!pControl->IsVisible() || pControl->IsFloat()) continue;
        const RECT pad = pControl->GetPadding();
        // A fixed size caps the estimate instead of the maximum.
        const Wide maxMain = ax.FixedMain(pControl) > 0 ? ax.FixedMain(pControl) : ax.MaxMain(pControl);
        const Wide maxCross = ax.FixedCross(pControl) > 0 ? ax.FixedCross(pControl) : ax.MaxCross(pControl);
        Wide limitMain = availMain;
        Wide limitCross = availCross - ax.CrossBefore(pad) - ax.CrossAfter(pad);
        if (limitMain > maxMain) limitMain = maxMain;
        if (limitCross > maxCross) limitCross = maxCross;
        SIZE sz = pControl->EstimateSize(ax.MakeSize(limitMain, limitCross));
        Wide szMain = ax.Main(sz);
        // A percentage applies to the whole main space. Example: 25 percent of 400 gives 100.
        if (szMain == 0 && ax.PercentMain(pControl) > 0) szMain = ax.PercentMain(pControl) * availMain / 100;
        // A child still at 0 shares the leftover space; only its padding counts toward the fixed
        // sum.
        if (szMain == 0)
            nAdjustables++;
        else
            szMain = ClampWide(szMain, ax.MinMain(pControl), ax.MaxMain(pControl));
        fixedSum += ax.MainBefore(pad) + szMain + ax.MainAfter(pad);
        Wide szCross = ax.Cross(sz);
        if (szCross < 0) szCross = 0;
        szCross = ClampWide(szCross, ax.MinCross(pControl), ax.MaxCross(pControl));
        const Wide crossNeed = ax.CrossBefore(pad) + szCross + ax.CrossAfter(pad);
        if (crossNeed > neededCross) neededCross = crossNeed;
        nEstimateNum++;
    }
    // Counted children have one gap fewer than their number.
    fixedSum += (nEstimateNum - 1) * gap;

    Wide expand = 0;
    if (nAdjustables > 0) {
        // Example: 400 available, fixed children of 100 and 50 with two adjustables and gaps of 10
        // give a sum of 180 and a share of (400 - 180) / 2 = 110 each. Overfull rows give
        // adjustables 0.
        expand = (availMain - fixedSum) / nAdjustables;
        if (expand < 0) expand = 0;
    }

    // A scrolled main axis shifts by the scroll position; alignment applies only when there is
    // neither a main-axis bar nor an adjustable child. Example: centring 180 of content in 400
    // starts 110 further on.
    Wide pos = mainStart;
    if (mainBar != nullptr) {
        pos -= mainPos;
    } else if (nAdjustables == 0) {
        if (mainAlign == mainCenter)
            pos += (availMain - fixedSum) / 2;
        else if (mainAlign == mainEnd)
            pos += availMain - fixedSum;
    }

    // Placing pass: the last adjustable child absorbs the division remainder.
    Wide iEstimate = 0;
    Wide iAdjustable = 0;
    // The fixed extent still ahead (sizes, paddings and gaps), reduced child by child, so the last
    // adjustable child knows what it must leave free.
    Wide fixedRemaining = fixedSum;
    Wide remaining = availMain;
    for (int it = 0; it < m_items.GetSize(); it++) {
        CControlUI* pControl = static_cast<CControlUI*>(m_items.GetAt(it));
        if (!pControl->IsVisible()) continue;
        if (pControl->IsFloat()) {
            if (pTarget == nullptr) SetFloatPos(it);
            continue;
        }
        iEstimate++;
        const RECT pad = pControl->GetPadding();
        const Wide padMainBefore = ax.MainBefore(pad);
        const Wide padMainAfter = ax.MainAfter(pad);
        const Wide padCrossBefore = ax.CrossBefore(pad);
        const Wide padCrossAfter = ax.CrossAfter(pad);
        remaining -= padMainBefore;
        const Wide maxMain = ax.FixedMain(pControl) > 0 ? ax.FixedMain(pControl) : ax.MaxMain(pControl);
        const Wide maxCross = ax.FixedCross(pControl) > 0 ? ax.FixedCross(pControl) : ax.MaxCross(pControl);
        // Later children are offered only the space still remaining, not the whole main space as
        // in the measuring pass.
        Wide limitMain = remaining;
        Wide limitCross = availCross - padCrossBefore - padCrossAfter;
        if (limitMain > maxMain) limitMain = maxMain;
        if (limitCross > maxCross) limitCross = maxCross;
        fixedRemaining -= padMainBefore + padMainAfter;
        // The first child has no gap before it.
        if (iEstimate > 1) fixedRemaining -= gap;

        SIZE sz = pControl->EstimateSize(ax.MakeSize(limitMain, limitCross));
        Wide szMain = ax.Main(sz);
        Wide szCross = ax.Cross(sz);
        if (szMain == 0 && ax.PercentMain(pControl) > 0) szMain = ax.PercentMain(pControl) * availMain / 100;
        if (szMain == 0) {
            iAdjustable++;
            szMain = expand;
            // Example: 401 available, children adjustable, fixed 100, adjustable, fixed 50, gaps
            // of 10: the share is 110, and the second adjustable gets 171 - 60 = 111, filling all
            // 401.
            if (iAdjustable == nAdjustables) {
                szMain = remaining - padMainAfter - fixedRemaining;
                if (szMain < 0) szMain = 0;
            }
            // What the clamp removes or adds to an adjustable child is not passed on to the
            // others.
            szMain = ClampWide(szMain, ax.MinMain(pControl), ax.MaxMain(pControl));
        } else {
            szMain = ClampWide(szMain, ax.MinMain(pControl), ax.MaxMain(pControl));
            fixedRemaining -= szMain;
        }

        // The column makes a negative estimate 0 before filling; the row only after.
        if (bVertical && szCross < 0) szCross = 0;
        // A percentage across the axis applies only to a child without a fixed cross size.
        if (szCross == 0 && ax.FixedCross(pControl) == 0 && ax.PercentCross(pControl) > 0)
            szCross = ax.PercentCross(pControl) * availCross / 100;
        // A zero cross size stretches across the available space less the padding.
        if (szCross == 0) szCross = availCross - padCrossBefore - padCrossAfter;
        if (!bVertical && szCross < 0) szCross = 0;
        if (szCross > limitCross) szCross = limitCross;
        // The minimum is applied after the limit, so it wins when the two conflict.
        if (szCross < ax.MinCross(pControl)) szCross = ax.MinCross(pControl);

        Wide crossBefore = 0;
        Wide crossAfter = 0;
        if (crossAlign == crossCenter) {
            // Centring uses the client's middle, shifted by half the cross scroll range and back
            // by the scroll position; padding does not take part.
            const Wide center = (crossEnd + crossStart) / 2 + crossRange / 2 - crossPos;
            crossBefore = center - szCross / 2;
            crossAfter = crossBefore + szCross;
        } else if (crossAlign == crossEnd_) {
            // The far edge includes the scroll range, and the child keeps its after-padding from
            // that edge.
            const Wide edge = crossEnd + crossRange - crossPos;
            crossBefore = edge - szCross - padCrossAfter;
            crossAfter = edge - padCrossAfter;
        } else {
            // Default placement: from the near edge, after the before-padding.
            crossBefore = crossStart - crossPos + padCrossBefore;
            crossAfter = crossBefore + szCross;
        }
        const Wide mainBefore = pos + padMainBefore;
        RECT rcCtrl = ax.MakeRect(mainBefore, crossBefore, mainBefore + szMain, crossAfter);

        if (pTarget == nullptr) {
            // Positions are set without invalidating.
            pControl->SetPos(rcCtrl, false);
        } else if (pTarget == pControl) {
            *pOut = rcCtrl;
            return true;
        }

        // The position advances past the child, its padding and one gap.
        pos += padMainBefore + szMain + padMainAfter + gap;
        neededMain += padMainBefore + szMain + padMainAfter;
        remaining -= szMain + padMainAfter + gap;
    }
    if (pTarget == nullptr) {
        // The content size for the bars is given width first: cross then main for a column, main
        // then cross for a row.
        const Wide gaps = nEstimateNum > 1 ? gap * (nEstimateNum - 1) : 0;
        if (bVertical)
            ProcessScrollBar(rcClient, ToInt(neededCross), ToInt(neededMain + gaps));
        else
            ProcessScrollBar(rcClient, ToInt(neededMain + gaps), ToInt(neededCross));
    }
    return false;
}

namespace {

// The same bit the layouts test in their own state, since they read the state this function
// writes.
const UINT kSeparatorCaptured = 0x40;

// The separator strip of a layout rectangle: |sep| pixels at the far edge (sep > 0) or the near
// edge (sep < 0) of the main axis.
RECT SeparatorRect(bool bVertical, int sep, const RECT& rc) {
    // Example: a horizontal rectangle with right edge 200 and sep 4 gives x 196..200; sep -4 with
    // left edge 10 gives x 10..14.
    if (bVertical) {
        if (sep > 0) return RECT{rc.left, rc.bottom - sep, rc.right, rc.bottom};
        if (sep < 0) return RECT{rc.left, rc.top, rc.right, rc.top - sep};
    } else {
        if (sep > 0) return RECT{rc.right - sep, rc.top, rc.right, rc.bottom};
        if (sep < 0) return RECT{rc.left, rc.top, rc.left - sep, rc.bottom};
    }
    return RECT{0, 0, 0, 0};
}

// The right and bottom edges are excluded.
bool InRect(const RECT& rc, POINT pt) {
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

// The smallest rectangle holding both.
RECT JoinRects(const RECT& a, const RECT& b) {
    return RECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

} // namespace

// Returns true when the event is consumed. The drag lives in the caller's fields: button-down on
// the strip sets the captured bit, records the mouse and copies m_rcItem to rcNew; moves resize
// rcNew; button-up commits it. Preview mode registers a post-paint callback while captured.
bool CContainerUI::SeparatorEvent(bool bVertical, TEventUI& event, int iSep, UINT& uState, POINT& ptLast,
                                  RECT& rcNew, bool bImmMode) {
    const bool captured = (uState & kSeparatorCaptured) != 0;
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN: {
        if (!IsEnabled() || !InRect(SeparatorRect(bVertical, iSep, m_rcItem), event.ptMouse)) return false;
        uState |= kSeparatorCaptured;
        ptLast = event.ptMouse;
        rcNew = m_rcItem;
        if (!bImmMode && m_pManager != nullptr) m_pManager->AddPostPaint(this);
        return true;
    }
    case UIEVENT_BUTTONUP: {
        if (!captured) return false;
        uState &= ~kSeparatorCaptured;
        // The committed rectangle is followed by a parent layout pass that uses the fixed size
        // stored during the moves.
        m_rcItem = rcNew;
        if (!bImmMode && m_pManager != nullptr) m_pManager->RemovePostPaint(this);
        NeedParentUpdate();
        return true;
    }
    case UIEVENT_MOUSEMOVE: {
        if (!captured) return false;
        // Only the movement along the main axis counts.
        const Wide mouse = bVertical ? event.ptMouse.y : event.ptMouse.x;
        const Wide delta = mouse - (bVertical ? ptLast.y : ptLast.x);
        ptLast = event.ptMouse;
        RECT rc = rcNew;
        LONG& nearEdge = bVertical ? rc.top : rc.left;
        LONG& farEdge = bVertical ? rc.bottom : rc.right;
        const Wide oldNear = bVertical ? rcNew.top : rcNew.left;
        const Wide oldFar = bVertical ? rcNew.bottom : rcNew.right;
        const Wide minSize = bVertical ? GetMinHeight() : GetMinWidth();
        const Wide maxSize = bVertical ? GetMaxHeight() : GetMaxWidth();
        const Wide oldSize = oldFar - oldNear;
        if (iSep >= 0) {
            // Growing waits until the pointer is beyond the far edge plus the strip width, and
            // shrinking waits until it is back at or inside the far edge.
            if (delta > 0 && mouse < oldFar + iSep) return true;
            if (delta < 0 && mouse > oldFar) return true;
            farEdge = ToInt(farEdge + delta);
            // Reaching the minimum snaps the edge to it, unless the size was already at the
            // minimum, in which case the move is ignored. Example: near 0, far 100, minimum 80,
            // delta -40 gives 60, which snaps to 80.
            if (static_cast<Wide>(farEdge) - nearEdge <= minSize) {
                if (oldSize <= minSize) return true;
                farEdge = ToInt(nearEdge + minSize);
            }
            if (static_cast<Wide>(farEdge) - nearEdge >= maxSize) {
                if (oldSize >= maxSize) return true;
                farEdge = ToInt(nearEdge + maxSize);
            }
        } else {
            // The same rules for a separator at the near edge, with the near edge moving.
            if (delta > 0 && mouse < oldNear) return true;
            if (delta < 0 && mouse > oldNear + iSep) return true;
            nearEdge = ToInt(nearEdge + delta);
            if (static_cast<Wide>(farEdge) - nearEdge <= minSize) {
                if (oldSize <= minSize) return true;
                nearEdge = ToInt(farEdge - minSize);
            }
            if (static_cast<Wide>(farEdge) - nearEdge >= maxSize) {
                if (oldSize >= maxSize) return true;
                nearEdge = ToInt(farEdge - maxSize);
            }
        }
        // The old strip is taken before rcNew changes so that its area is repainted.
        RECT rcInvalidate = SeparatorRect(bVertical, iSep, rcNew);
        rcNew = rc;
        // The new size along the main axis becomes the fixed size the parent uses for its next
        // layout.
        const int size = ToInt(static_cast<Wide>(farEdge) - nearEdge);
        const int scaled = m_pManager != nullptr ? m_pManager->GetDPIObj()->Scale(size) : size;
        if (bVertical)
            m_cxyFixed.cy = scaled;
        else
            m_cxyFixed.cx = scaled;
        // Immediate mode resizes the control on each move; preview mode repaints the old thumb,
        // the new thumb and the strip at the committed rectangle.
        if (bImmMode) {
            m_rcItem = rcNew;
            NeedParentUpdate();
        } else {
            rcInvalidate = JoinRects(rcInvalidate, SeparatorRect(bVertical, iSep, rcNew));
            rcInvalidate = JoinRects(rcInvalidate, SeparatorRect(bVertical, iSep, m_rcItem));
            if (m_pManager != nullptr) m_pManager->Invalidate(rcInvalidate);
        }
        return true;
    }
    case UIEVENT_SETCURSOR: {
        // Over an enabled strip, a system resize cursor matching the axis is shown.
        if (!IsEnabled() || !InRect(SeparatorRect(bVertical, iSep, m_rcItem), event.ptMouse)) return false;
        ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(bVertical ? 32645 : 32644)));
        return true;
    }
    default:
        return false;
    }
}
