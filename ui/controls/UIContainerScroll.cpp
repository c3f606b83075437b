// The container's scrolling: its scroll bars, their styles, positions, ranges and steps.
#include <climits>

#include "ui/controls/UIContainer.h"
#include "ui/controls/UIScrollBar.h"
#include "ui/core/UIManager.h"

namespace {

// Saturates a 64-bit result into the int range, so sums and differences done wide never wrap:
// INT_MAX + 5 comes back as INT_MAX, INT_MIN - 1 as INT_MIN.
int ToInt(long long v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

} // namespace

// A missing or hidden bar reports 0 on its axis, so callers can add steps to the result without
// checking which bars exist.
SIZE CContainerUI::GetScrollPos() const {
    SIZE sz = {0, 0};
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible())
        sz.cx = m_pHorizontalScrollBar->GetScrollPos();
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible())
        sz.cy = m_pVerticalScrollBar->GetScrollPos();
    return sz;
}

SIZE CContainerUI::GetScrollRange() const {
    SIZE sz = {0, 0};
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible())
        sz.cx = m_pHorizontalScrollBar->GetScrollRange();
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible())
        sz.cy = m_pVerticalScrollBar->GetScrollRange();
    return sz;
}

// The vertical bar is set before the horizontal one, and each axis's shift is read back from the
// bar after setting. Whatever position the bar kept, not the requested one, decides how far the
// children move.
void CContainerUI::SetScrollPos(SIZE szPos, bool bMsg) {
    long long cx = 0;
    long long cy = 0;
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) {
        const int old = m_pVerticalScrollBar->GetScrollPos();
        m_pVerticalScrollBar->SetScrollPos(szPos.cy);
        cy = static_cast<long long>(m_pVerticalScrollBar->GetScrollPos()) - old;
    }
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible()) {
        const int old = m_pHorizontalScrollBar->GetScrollPos();
        m_pHorizontalScrollBar->SetScrollPos(szPos.cx);
        cx = static_cast<long long>(m_pHorizontalScrollBar->GetScrollPos()) - old;
    }
    // Nothing moved, so there is no child shift, no repaint and no notification.
    if (cx == 0 && cy == 0) return;

    // Visible, non-floating children move against the scroll: scrolling down by 30 moves each
    // child's rectangle up by 30. Floating children keep their place.
    for (int it = 0; it < m_items.GetSize(); it++) {
        CControlUI* pControl = static_cast<CControlUI*>(m_items.GetAt(it));
        if (!pControl->IsVisible() || pControl->IsFloat()) continue;
        RECT rc = pControl->GetPos();
        rc.left = ToInt(rc.left - cx);
        rc.right = ToInt(rc.right - cx);
        rc.top = ToInt(rc.top - cy);
        rc.bottom = ToInt(rc.bottom - cy);
        pControl->SetPos(rc, true);
    }
    Invalidate();

    // The notification carries a one-based line index computed from the vertical position. With
    // position 45 and line size 20 it is (45 + 20) / 20 = 3. A line size of zero or less counts as
    // 1, so the division cannot be by zero.
    if (m_pVerticalScrollBar != nullptr && m_pManager != nullptr && bMsg) {
        const long long line =
            m_pVerticalScrollBar->GetLineSize() > 0 ? m_pVerticalScrollBar->GetLineSize() : 1;
        const long long page = (m_pVerticalScrollBar->GetScrollPos() + line) / line;
        m_pManager->SendNotify(this, UI_MSGTYPE_SCROLL, static_cast<WPARAM>(page));
    }
}

// Zero and negative sizes are ignored, so the stored step keeps its previous value.
void CContainerUI::SetScrollStepSize(int nSize) {
    if (nSize > 0) m_nScrollStepSize = nSize;
}

// The stored step is unscaled; it goes through ScaleValue on every read.
int CContainerUI::GetScrollStepSize() const {
    return ScaleValue(m_nScrollStepSize);
}

namespace {

// A line of the default font plus some air: the vertical step without a step size.
int DefaultLineStep(CPaintManagerUI* pManager) {
    // Without a manager or default font, the step is the 8 pixels of air alone.
    if (pManager == nullptr) return 8;
    TFontInfo* pFont = pManager->GetDefaultFontInfo();
    if (pFont == nullptr) return 8;
    // Text metrics are measured lazily. When the cached height is zero, the font is selected into
    // the paint DC, measured into the shared font info, and the DC's previous object is restored.
    if (pFont->tm.tmHeight == 0 && pFont->hFont != nullptr && pManager->GetPaintDC() != nullptr) {
        HGDIOBJ old = ::SelectObject(pManager->GetPaintDC(), pFont->hFont);
        ::GetTextMetricsW(pManager->GetPaintDC(), &pFont->tm);
        ::SelectObject(pManager->GetPaintDC(), old);
    }
    // Falls back to the font's size when the metrics are still empty. Heights outside 1..9999
    // count as 0: a 16-pixel font gives a step of 24, while a bad height gives 8.
    const int height = pFont->tm.tmHeight > 0 ? pFont->tm.tmHeight : pFont->iSize;
    return (height > 0 && height < 10000 ? height : 0) + 8;
}

} // namespace

void CContainerUI::LineUp() {
    // The stored step, scaled, is used only when one was set; otherwise one line of the default
    // font is used.
    const int step = m_nScrollStepSize > 0 ? GetScrollStepSize() : DefaultLineStep(m_pManager);
    SIZE sz = GetScrollPos();
    sz.cy = ToInt(static_cast<long long>(sz.cy) - step);
    SetScrollPos(sz);
}

void CContainerUI::LineDown() {
    const int step = m_nScrollStepSize > 0 ? GetScrollStepSize() : DefaultLineStep(m_pManager);
    SIZE sz = GetScrollPos();
    sz.cy = ToInt(static_cast<long long>(sz.cy) + step);
    SetScrollPos(sz);
}

void CContainerUI::PageUp() {
    SIZE sz = GetScrollPos();
    // A page is the item's height less the top and bottom inset, and less the horizontal bar when
    // that bar shows. For example, an item 300 tall with insets of 10 and 10 and a 17-pixel bar
    // gives a page of 263. The sum is done in 64 bits and saturated.
    long long page =
        static_cast<long long>(m_rcItem.bottom) - m_rcItem.top - m_rcInset.top - m_rcInset.bottom;
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible())
        page -= m_pHorizontalScrollBar->GetFixedHeight();
    sz.cy = ToInt(sz.cy - page);
    SetScrollPos(sz);
}

void CContainerUI::PageDown() {
    SIZE sz = GetScrollPos();
    long long page =
        static_cast<long long>(m_rcItem.bottom) - m_rcItem.top - m_rcInset.top - m_rcInset.bottom;
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible())
        page -= m_pHorizontalScrollBar->GetFixedHeight();
    sz.cy = ToInt(sz.cy + page);
    SetScrollPos(sz);
}

void CContainerUI::HomeUp() {
    SIZE sz = GetScrollPos();
    // Sets only the vertical axis; the horizontal position passes through unchanged.
    sz.cy = 0;
    SetScrollPos(sz);
}

void CContainerUI::EndDown() {
    SIZE sz = GetScrollPos();
    // The far end is the bar's range, which is 0 when the vertical bar is hidden or absent.
    sz.cy = GetScrollRange().cy;
    SetScrollPos(sz);
}

void CContainerUI::LineLeft() {
    // Horizontal steps without a step size are a flat 8 pixels, with no font lookup.
    const int step = m_nScrollStepSize > 0 ? GetScrollStepSize() : 8;
    SIZE sz = GetScrollPos();
    sz.cx = ToInt(static_cast<long long>(sz.cx) - step);
    SetScrollPos(sz);
}

void CContainerUI::LineRight() {
    const int step = m_nScrollStepSize > 0 ? GetScrollStepSize() : 8;
    SIZE sz = GetScrollPos();
    sz.cx = ToInt(static_cast<long long>(sz.cx) + step);
    SetScrollPos(sz);
}

void CContainerUI::PageLeft() {
    SIZE sz = GetScrollPos();
    // The horizontal page is the item's width less the left and right inset, and less the vertical
    // bar's fixed width when that bar shows.
    long long page =
        static_cast<long long>(m_rcItem.right) - m_rcItem.left - m_rcInset.left - m_rcInset.right;
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible())
        page -= m_pVerticalScrollBar->GetFixedWidth();
    sz.cx = ToInt(sz.cx - page);
    SetScrollPos(sz);
}

void CContainerUI::PageRight() {
    SIZE sz = GetScrollPos();
    long long page =
        static_cast<long long>(m_rcItem.right) - m_rcItem.left - m_rcInset.left - m_rcInset.right;
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible())
        page -= m_pVerticalScrollBar->GetFixedWidth();
    sz.cx = ToInt(sz.cx + page);
    SetScrollPos(sz);
}

void CContainerUI::HomeLeft() {
    SIZE sz = GetScrollPos();
    sz.cx = 0;
    SetScrollPos(sz);
}

void CContainerUI::EndRight() {
    SIZE sz = GetScrollPos();
    sz.cx = GetScrollRange().cx;
    SetScrollPos(sz);
}

void CContainerUI::EnableScrollBar(bool bEnableVertical, bool bEnableHorizontal) {
    // An existing bar is kept as it is, so calling this again neither resets its state nor
    // reapplies its defaults.
    if (bEnableVertical && m_pVerticalScrollBar == nullptr) {
        m_pVerticalScrollBar = new CScrollBarUI();
        m_pVerticalScrollBar->SetOwner(this);
        // The bar is given the manager but no parent, and is not initialised through that call.
        m_pVerticalScrollBar->SetManager(m_pManager, nullptr, false);
        // Hidden until the content overflows; the layout shows it.
        m_pVerticalScrollBar->SetVisible(false);
        if (m_pManager != nullptr) {
            // The manager's default attribute list for vertical bars, when it has one, is applied
            // on top of the new bar.
            LPCTSTR pDefault = m_pManager->GetDefaultAttributeList(L"VScrollBar");
            if (pDefault != nullptr) m_pVerticalScrollBar->ApplyAttributeList(pDefault);
        }
    } else if (!bEnableVertical && m_pVerticalScrollBar != nullptr) {
        DeleteBar(m_pVerticalScrollBar);
    }
    if (bEnableHorizontal && m_pHorizontalScrollBar == nullptr) {
        m_pHorizontalScrollBar = new CScrollBarUI();
        m_pHorizontalScrollBar->SetHorizontal(true);
        m_pHorizontalScrollBar->SetOwner(this);
        m_pHorizontalScrollBar->SetManager(m_pManager, nullptr, false);
        m_pHorizontalScrollBar->SetVisible(false);
        if (m_pManager != nullptr) {
            LPCTSTR pDefault = m_pManager->GetDefaultAttributeList(L"HScrollBar");
            if (pDefault != nullptr) m_pHorizontalScrollBar->ApplyAttributeList(pDefault);
        }
    } else if (!bEnableHorizontal && m_pHorizontalScrollBar != nullptr) {
        DeleteBar(m_pHorizontalScrollBar);
    }
    // Asks for a layout pass, because adding or removing a bar changes the client area.
    NeedUpdate();
}

void CContainerUI::DeleteBar(CScrollBarUI*& pBar) {
    // The caller's member is cleared before the bar is reaped and deleted, so the container never
    // keeps a pointer to the deleted bar.
    CScrollBarUI* pGone = pBar;
    pBar = nullptr;
    // The manager forgets the bar (hover, capture, focus, timers) before it goes.
    if (m_pManager != nullptr) m_pManager->ReapObjects(pGone);
    delete pGone;
}

CScrollBarUI* CContainerUI::GetVerticalScrollBar() const {
    return m_pVerticalScrollBar;
}

CScrollBarUI* CContainerUI::GetHorizontalScrollBar() const {
    return m_pHorizontalScrollBar;
}

void CContainerUI::ApplyBarStyle(CScrollBarUI* pBar, LPCTSTR pstrStyle) {
    if (pBar == nullptr || pstrStyle == nullptr) return;
    // The value is first looked up as a named style of the manager. When there is no manager or no
    // such style, the text itself is applied as the attribute list.
    LPCTSTR pStyle = m_pManager != nullptr ? m_pManager->GetStyle(pstrStyle) : nullptr;
    pBar->ApplyAttributeList(pStyle != nullptr ? pStyle : pstrStyle);
}

void CContainerUI::ProcessScrollBar(RECT rc, int cxRequired, int cyRequired) {
    // Each change of a bar's visibility changes the client area and lays out again; the depth
    // bound keeps content that never settles from recursing without end.
    if (m_nScrollLayoutDepth > 4) return;
    // Set whenever a bar's visibility or position changed, since the children then need placing
    // again.
    bool relayout = false;

    if (m_pHorizontalScrollBar != nullptr) {
        // The overflow on this axis. For example, content 500 wide in a 400-wide area gives a
        // range of 100; zero or less means everything fits.
        const long long range =
            static_cast<long long>(cxRequired) - (static_cast<long long>(rc.right) - rc.left);
        // A newly needed bar starts at position 0 and only becomes visible here. It gets its
        // rectangle on the layout pass that follows.
        if (range > 0 && !m_pHorizontalScrollBar->IsVisible()) {
            m_pHorizontalScrollBar->SetScrollRange(ToInt(range));
            m_pHorizontalScrollBar->SetScrollPos(0);
            m_pHorizontalScrollBar->SetVisible(true);
            relayout = true;
        } else if (range > 0) {
            // The bar sits directly below rc, which already excludes the bars, and is as tall as
            // its fixed height.
            const RECT rcBar = {
                rc.left, rc.bottom, rc.right,
                ToInt(static_cast<long long>(rc.bottom) + m_pHorizontalScrollBar->GetFixedHeight())};
            m_pHorizontalScrollBar->SetPos(rcBar, true);
            if (m_pHorizontalScrollBar->GetScrollRange() != range) {
                const int old = m_pHorizontalScrollBar->GetScrollPos();
                m_pHorizontalScrollBar->SetScrollRange(ToInt(range));
                // A new range only forces a relayout when the bar's position changed with it,
                // because the children's offsets depend on that position.
                if (m_pHorizontalScrollBar->GetScrollPos() != old) relayout = true;
            }
        } else if (m_pHorizontalScrollBar->IsVisible()) {
            m_pHorizontalScrollBar->SetVisible(false);
            m_pHorizontalScrollBar->SetScrollPos(0);
            m_pHorizontalScrollBar->SetScrollRange(0);
            relayout = true;
        }
    }

    // The vertical bar is handled after the horizontal one, using the same three cases. Its
    // rectangle lies to the right of rc.
    if (m_pVerticalScrollBar != nullptr) {
        const long long range =
            static_cast<long long>(cyRequired) - (static_cast<long long>(rc.bottom) - rc.top);
        if (range > 0 && !m_pVerticalScrollBar->IsVisible()) {
            m_pVerticalScrollBar->SetScrollRange(ToInt(range));
            m_pVerticalScrollBar->SetScrollPos(0);
            m_pVerticalScrollBar->SetVisible(true);
            relayout = true;
        } else if (range > 0) {
            const RECT rcBar = {
                rc.right, rc.top,
                ToInt(static_cast<long long>(rc.right) + m_pVerticalScrollBar->GetFixedWidth()), rc.bottom};
            m_pVerticalScrollBar->SetPos(rcBar, true);
            if (m_pVerticalScrollBar->GetScrollRange() != range) {
                const int old = m_pVerticalScrollBar->GetScrollPos();
                m_pVerticalScrollBar->SetScrollRange(ToInt(range));
                if (m_pVerticalScrollBar->GetScrollPos() != old) relayout = true;
            }
        } else if (m_pVerticalScrollBar->IsVisible()) {
            m_pVerticalScrollBar->SetVisible(false);
            m_pVerticalScrollBar->SetScrollPos(0);
            m_pVerticalScrollBar->SetScrollRange(0);
            relayout = true;
        }
    }

    if (relayout) {
        m_nScrollLayoutDepth++;
        // The layout is redone over the unchanged item rectangle, with the depth raised so that
        // nested calls count toward the bound. Painting is skipped during the pass, and the single
        // Invalidate afterwards repaints the whole result once.
        SetPos(m_rcItem, false);
        m_nScrollLayoutDepth--;
        Invalidate();
    }
}
