// The container control: children, ownership, inset and padding, finding and visibility.
#include "ui/controls/UIContainer.h"

#include <climits>
#include <cmath>
#include <cwchar>

#include "ui/controls/UIAttributeValue.h"
#include "ui/controls/UIScrollBar.h"
#include "ui/core/UIManager.h"
#include "ui/render/UIRender.h"

using uiattr::EqualsNoCase;

namespace {

// Half-open test: the right and bottom edges are outside. With {0,0,10,10}, (9,9) is inside and
// (10,5) is not.
bool PointInRect(const RECT& rc, const POINT& pt) {
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

// The low bound is applied before the high one, so when lo exceeds hi the result is hi. With v=50,
// lo=80, hi=60, v becomes 80 and then 60.
int Clamp(long long v, int lo, int hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return static_cast<int>(v);
}

// Saturates rather than wraps. 3000000000 becomes INT_MAX and -3000000000 becomes INT_MIN.
int ToInt(long long v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// dst is always written, even when the rectangles do not overlap. Rectangles that only touch count
// as no overlap: {0,0,10,10} and {10,0,20,10} give left=right=10 and return false.
bool Intersect(RECT& dst, const RECT& a, const RECT& b) {
    dst.left = a.left > b.left ? a.left : b.left;
    dst.top = a.top > b.top ? a.top : b.top;
    dst.right = a.right < b.right ? a.right : b.right;
    dst.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    return dst.right > dst.left && dst.bottom > dst.top;
}

// floor(extent * percent) as a pixel offset. The percentage comes from markup and may be
// anything a double holds; the conversion to an integer must stay defined.
LONG PercentOffset(int extent, double percent) {
    // The limit is 1<<28 pixels either way, and NaN or infinity gives 0. With extent 200 and
    // percent 0.25 the offset is 50; with extent 200 and percent -0.01 it is floor(-2.0) = -2.
    double v = std::floor(extent * percent);
    const double limit = 1 << 28;
    if (!std::isfinite(v)) return 0;
    return static_cast<LONG>(v < -limit ? -limit : v > limit ? limit : v);
}

} // namespace

// Children are owned and destroyed through the manager's delayed cleanup by default. No scroll
// bars exist until EnableScrollBar creates them.
CContainerUI::CContainerUI()
    : m_rcInset{0, 0, 0, 0}, m_iChildPadding(0), m_iChildAlign(0), m_iChildVAlign(0), m_bAutoDestroy(true),
      m_bDelayedDestroy(true), m_bMouseChildEnabled(true), m_nScrollStepSize(0),
      m_pVerticalScrollBar(nullptr), m_pHorizontalScrollBar(nullptr), m_nScrollLayoutDepth(0) {}

CContainerUI::~CContainerUI() {
    // Clearing delayed destroy first makes DestroyChild delete each child now, instead of queueing
    // it with the manager after this container is gone.
    m_bDelayedDestroy = false;
    RemoveAll();
    delete m_pVerticalScrollBar;
    m_pVerticalScrollBar = nullptr;
    delete m_pHorizontalScrollBar;
    m_pHorizontalScrollBar = nullptr;
}

LPCTSTR CContainerUI::GetClass() const {
    return L"ContainerUI";
}

LPVOID CContainerUI::GetInterface(LPCTSTR pstrName) {
    if (EqualsNoCase(pstrName, L"IContainer")) return static_cast<IContainerUI*>(this);
    if (EqualsNoCase(pstrName, L"Container")) return static_cast<CContainerUI*>(this);
    return CControlUI::GetInterface(pstrName);
}

// Out-of-range indexes, negatives included, give null instead of touching the array.
CControlUI* CContainerUI::GetItemAt(int iIndex) const {
    if (iIndex < 0 || iIndex >= m_items.GetSize()) return nullptr;
    return static_cast<CControlUI*>(m_items.GetAt(iIndex));
}

// Linear search by pointer identity; the first match wins, and -1 means the control is not a
// direct child.
int CContainerUI::GetItemIndex(CControlUI* pControl) const {
    for (int it = 0; it < m_items.GetSize(); it++) {
        if (static_cast<CControlUI*>(m_items.GetAt(it)) == pControl) return it;
    }
    return -1;
}

// iNewIndex is checked against the size before removal, so the last slot stays reachable. Moving
// item 0 of 3 to index 2 removes it and leaves 2 items, and InsertAt(2) then appends it.
bool CContainerUI::SetItemIndex(CControlUI* pControl, int iNewIndex) {
    int iOld = GetItemIndex(pControl);
    if (iOld < 0) return false;
    if (iNewIndex < 0 || iNewIndex >= m_items.GetSize()) return false;
    NeedUpdate();
    m_items.Remove(iOld);
    return m_items.InsertAt(iNewIndex, pControl);
}

int CContainerUI::GetCount() const {
    return m_items.GetSize();
}

// The child is initialised with this container as parent before it is listed. Under a hidden
// container it is marked internally invisible instead of requesting a layout.
bool CContainerUI::Add(CControlUI* pControl) {
    if (pControl == nullptr) return false;
    if (m_pManager != nullptr) m_pManager->InitControls(pControl, this);
    if (IsVisible())
        NeedUpdate();
    else
        pControl->SetInternVisible(false);
    return m_items.Add(pControl);
}

// iIndex may equal the current count, which appends.
bool CContainerUI::AddAt(CControlUI* pControl, int iIndex) {
    if (pControl == nullptr) return false;
    if (iIndex < 0 || iIndex > m_items.GetSize()) return false;
    if (m_pManager != nullptr) m_pManager->InitControls(pControl, this);
    if (IsVisible())
        NeedUpdate();
    else
        pControl->SetInternVisible(false);
    return m_items.InsertAt(iIndex, pControl);
}

// Inserts at pIndexControl's current slot, which puts the new control just before it. A reference
// that is not a child gives false.
bool CContainerUI::AddAt(CControlUI* pControl, CControlUI* pIndexControl) {
    if (pControl == nullptr) return false;
    int iIndex = GetItemIndex(pIndexControl);
    if (iIndex < 0) return false;
    return AddAt(pControl, iIndex);
}

// Queues the child with the manager when delayed destroy is on and a manager exists; otherwise
// deletes it now.
void CContainerUI::DestroyChild(CControlUI* pControl) {
    if (m_bDelayedDestroy && m_pManager != nullptr)
        m_pManager->AddDelayedCleanup(pControl);
    else
        delete pControl;
}

// Returns false when the control is not a child. With bDoNotDestroy set or auto-destroy off, the
// child is only unlisted and the caller owns it.
bool CContainerUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
    if (pControl == nullptr) return false;
    int it = GetItemIndex(pControl);
    if (it < 0) return false;
    NeedUpdate();
    // Take it out of the list first so that its destructor never sees itself listed.
    m_items.Remove(it);
    if (!bDoNotDestroy && m_bAutoDestroy) DestroyChild(pControl);
    return true;
}

bool CContainerUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
    CControlUI* pControl = GetItemAt(iIndex);
    if (pControl == nullptr) return false;
    return Remove(pControl, false);
}

void CContainerUI::RemoveAll() {
    // Detach the list before destroying, so a child's destructor that reaches back
    // into this container finds it already empty.
    CStdPtrArray items;
    for (int it = 0; it < m_items.GetSize(); it++)
        items.Add(m_items.GetAt(it));
    m_items.Empty();
    // With auto-destroy off, the children are only dropped from the list and stay alive.
    if (m_bAutoDestroy) {
        for (int it = 0; it < items.GetSize(); it++)
            DestroyChild(static_cast<CControlUI*>(items.GetAt(it)));
    }
    NeedUpdate();
}

// Children and both bars receive the manager with this container as their parent, before the
// container itself.
void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
    for (int it = 0; it < m_items.GetSize(); it++)
        static_cast<CControlUI*>(m_items.GetAt(it))->SetManager(pManager, this, bInit);
    if (m_pVerticalScrollBar != nullptr) m_pVerticalScrollBar->SetManager(pManager, this, bInit);
    if (m_pHorizontalScrollBar != nullptr) m_pHorizontalScrollBar->SetManager(pManager, this, bInit);
    CControlUI::SetManager(pManager, pParent, bInit);
}

// Gives the scrolled virtual area. The inset rect loses the bar's width, is shifted by the scroll
// position and is extended by the scroll range. With top 0, bottom 100, vertical position 30 and
// range 200, top becomes -30 and bottom 100-30+200 = 270.
RECT CContainerUI::GetClientPos() const {
    RECT rc = InsetRect();
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) {
        rc.right = ToInt(static_cast<long long>(rc.right) - m_pVerticalScrollBar->GetFixedWidth());
        rc.top = ToInt(static_cast<long long>(rc.top) - m_pVerticalScrollBar->GetScrollPos());
        rc.bottom = ToInt(static_cast<long long>(rc.bottom) - m_pVerticalScrollBar->GetScrollPos() +
                          m_pVerticalScrollBar->GetScrollRange());
    }
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible()) {
        rc.bottom = ToInt(static_cast<long long>(rc.bottom) - m_pHorizontalScrollBar->GetFixedHeight());
        rc.left = ToInt(static_cast<long long>(rc.left) - m_pHorizontalScrollBar->GetScrollPos());
        rc.right = ToInt(static_cast<long long>(rc.right) - m_pHorizontalScrollBar->GetScrollPos() +
                         m_pHorizontalScrollBar->GetScrollRange());
    }
    return rc;
}

// Same inset-minus-bars rectangle as GetClientPos but without the scroll shift: the visible part
// that hit tests check against.
RECT CContainerUI::ChildArea() const {
    RECT rc = InsetRect();
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible())
        rc.right = ToInt(static_cast<long long>(rc.right) - m_pVerticalScrollBar->GetFixedWidth());
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible())
        rc.bottom = ToInt(static_cast<long long>(rc.bottom) - m_pHorizontalScrollBar->GetFixedHeight());
    return rc;
}

// The base SetPos runs first so m_rcItem is current when GetClientPos reads it. Floating children
// are placed relative to the whole item rect. Every other visible child gets the same client rect
// clamped to its limits, so they all share one origin.
void CContainerUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    if (m_items.IsEmpty()) return;

    rc = GetClientPos();

    for (int it = 0; it < m_items.GetSize(); it++) {
        CControlUI* pControl = static_cast<CControlUI*>(m_items.GetAt(it));
        if (!pControl->IsVisible()) continue;
        if (pControl->IsFloat()) {
            SetFloatPos(it);
        } else {
            RECT rcCtrl = CalcPosRect(pControl, rc);
            pControl->SetPos(rcCtrl, false);
        }
    }
}

// Uses m_rcInset exactly as stored, with 64-bit sums so extreme insets saturate instead of
// overflowing.
RECT CContainerUI::InsetRect() const {
    return RECT{ToInt(static_cast<long long>(m_rcItem.left) + m_rcInset.left),
                ToInt(static_cast<long long>(m_rcItem.top) + m_rcInset.top),
                ToInt(static_cast<long long>(m_rcItem.right) - m_rcInset.right),
                ToInt(static_cast<long long>(m_rcItem.bottom) - m_rcInset.bottom)};
}

// Keeps the top-left corner and clamps the size to the child's min and max. A 300-wide area with
// max width 200 gives {left, top, left+200, ...}.
RECT CContainerUI::CalcPosRect(CControlUI* pControl, const RECT& rc) const {
    int w =
        Clamp(static_cast<long long>(rc.right) - rc.left, pControl->GetMinWidth(), pControl->GetMaxWidth());
    int h =
        Clamp(static_cast<long long>(rc.bottom) - rc.top, pControl->GetMinHeight(), pControl->GetMaxHeight());
    return RECT{rc.left, rc.top, ToInt(static_cast<long long>(rc.left) + w),
                ToInt(static_cast<long long>(rc.top) + h)};
}

// False for a control that is not a direct child; otherwise the rect a non-floating child would
// get from SetPos.
bool CContainerUI::CalcPos(CControlUI* pChildControl, RECT& rcChild) {
    if (GetItemIndex(pChildControl) < 0) return false;
    rcChild = CalcPosRect(pChildControl, GetClientPos());
    return true;
}

// Bars and visible children move by the same offset with no invalidation of their own; hidden
// children keep their old positions.
void CContainerUI::Move(SIZE szOffset, bool bNeedInvalidate) {
    CControlUI::Move(szOffset, bNeedInvalidate);
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible())
        m_pVerticalScrollBar->Move(szOffset, false);
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible())
        m_pHorizontalScrollBar->Move(szOffset, false);
    for (int it = 0; it < m_items.GetSize(); it++) {
        CControlUI* pControl = static_cast<CControlUI*>(m_items.GetAt(it));
        if (pControl != nullptr && pControl->IsVisible()) pControl->Move(szOffset, false);
    }
}

// Children receive the container's resulting visibility through SetInternVisible, which leaves
// each child's own visible setting as it was.
void CContainerUI::SetVisible(bool bVisible) {
    if (m_bVisible == bVisible) return;
    CControlUI::SetVisible(bVisible);
    for (int it = 0; it < m_items.GetSize(); it++)
        static_cast<CControlUI*>(m_items.GetAt(it))->SetInternVisible(IsVisible());
}

// Unlike SetVisible there is no early return, so the state is pushed down on every call.
void CContainerUI::SetInternVisible(bool bVisible) {
    CControlUI::SetInternVisible(bVisible);
    for (int it = 0; it < m_items.GetSize(); it++)
        static_cast<CControlUI*>(m_items.GetAt(it))->SetInternVisible(IsVisible());
}

// Writes each child's own enabled flag, so enabling the container also enables children that had
// been disabled individually.
void CContainerUI::SetEnabled(bool bEnabled) {
    if (m_bEnabled == bEnabled) return;
    m_bEnabled = bEnabled;
    for (int it = 0; it < m_items.GetSize(); it++)
        static_cast<CControlUI*>(m_items.GetAt(it))->SetEnabled(bEnabled);
    Invalidate();
}

// Both bars follow the container's mouse setting.
void CContainerUI::SetMouseEnabled(bool bEnabled) {
    if (m_pVerticalScrollBar != nullptr) m_pVerticalScrollBar->SetMouseEnabled(bEnabled);
    if (m_pHorizontalScrollBar != nullptr) m_pHorizontalScrollBar->SetMouseEnabled(bEnabled);
    CControlUI::SetMouseEnabled(bEnabled);
}

// Returns the stored inset passed through ScaleValue; SetInset stores its argument as given.
RECT CContainerUI::GetInset() const {
    return RECT{ScaleValue(m_rcInset.left), ScaleValue(m_rcInset.top), ScaleValue(m_rcInset.right),
                ScaleValue(m_rcInset.bottom)};
}

// Changing the inset requests a new layout.
void CContainerUI::SetInset(RECT rcInset) {
    m_rcInset = rcInset;
    NeedUpdate();
}

int CContainerUI::GetChildPadding() const {
    return ScaleValue(m_iChildPadding);
}

// Stored as given; GetChildPadding returns it scaled.
void CContainerUI::SetChildPadding(int iPadding) {
    m_iChildPadding = iPadding;
    NeedUpdate();
}

UINT CContainerUI::GetChildAlign() const {
    return m_iChildAlign;
}

void CContainerUI::SetChildAlign(UINT iAlign) {
    m_iChildAlign = iAlign;
    NeedUpdate();
}

UINT CContainerUI::GetChildVAlign() const {
    return m_iChildVAlign;
}

void CContainerUI::SetChildVAlign(UINT iVAlign) {
    m_iChildVAlign = iVAlign;
    NeedUpdate();
}

bool CContainerUI::IsAutoDestroy() const {
    return m_bAutoDestroy;
}

// Affects only removals made after the call.
void CContainerUI::SetAutoDestroy(bool bAuto) {
    m_bAutoDestroy = bAuto;
}

bool CContainerUI::IsDelayedDestroy() const {
    return m_bDelayedDestroy;
}

void CContainerUI::SetDelayedDestroy(bool bDelayed) {
    m_bDelayedDestroy = bDelayed;
}

bool CContainerUI::IsMouseChildEnabled() const {
    return m_bMouseChildEnabled;
}

void CContainerUI::SetMouseChildEnabled(bool bEnable) {
    m_bMouseChildEnabled = bEnable;
}

// The start index is clamped into range. Forward search returns the first visible, enabled child
// answering "ListItem", or -1. Backward search falls back to a forward search from 0. With 5 items
// where only item 3 qualifies, a backward search from 1 finds nothing and then returns 3.
int CContainerUI::FindSelectable(int iIndex, bool bForward) const {
    if (GetCount() == 0) return -1;
    if (iIndex >= GetCount()) iIndex = GetCount() - 1;
    if (iIndex < 0) iIndex = 0;
    if (bForward) {
        for (int i = iIndex; i < GetCount(); i++) {
            CControlUI* p = GetItemAt(i);
            if (p->GetInterface(L"ListItem") != nullptr && p->IsVisible() && p->IsEnabled()) return i;
        }
        return -1;
    }
    for (int i = iIndex; i >= 0; --i) {
        CControlUI* p = GetItemAt(i);
        if (p->GetInterface(L"ListItem") != nullptr && p->IsVisible() && p->IsEnabled()) return i;
    }
    return FindSelectable(0, true);
}

// A null name is ignored and a null value is read as empty. The inset value is read as left, top,
// right and bottom.
void CContainerUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (pstrName == nullptr) return;
    if (pstrValue == nullptr) pstrValue = L"";
    if (EqualsNoCase(pstrName, L"inset")) {
        int v[4];
        uiattr::ReadInts(pstrValue, v, 4);
        SetInset(RECT{v[0], v[1], v[2], v[3]});
    } else if (EqualsNoCase(pstrName, L"mousechild")) {
        SetMouseChildEnabled(uiattr::ReadBool(pstrValue));
    } else if (EqualsNoCase(pstrName, L"vscrollbar")) {
        // The other bar keeps its current state: it stays enabled only if it already exists.
        EnableScrollBar(uiattr::ReadBool(pstrValue), m_pHorizontalScrollBar != nullptr);
    } else if (EqualsNoCase(pstrName, L"vscrollbarstyle")) {
        // The bar is enabled before the style is applied, so the style has a bar to act on.
        m_sVerticalScrollBarStyle = pstrValue;
        EnableScrollBar(true, m_pHorizontalScrollBar != nullptr);
        ApplyBarStyle(m_pVerticalScrollBar, pstrValue);
    } else if (EqualsNoCase(pstrName, L"hscrollbar")) {
        EnableScrollBar(m_pVerticalScrollBar != nullptr, uiattr::ReadBool(pstrValue));
    } else if (EqualsNoCase(pstrName, L"hscrollbarstyle")) {
        m_sHorizontalScrollBarStyle = pstrValue;
        EnableScrollBar(m_pVerticalScrollBar != nullptr, true);
        ApplyBarStyle(m_pHorizontalScrollBar, pstrValue);
    } else if (EqualsNoCase(pstrName, L"scrollstepsize")) {
        SetScrollStepSize(uiattr::ReadInt(pstrValue));
    } else if (EqualsNoCase(pstrName, L"childpadding")) {
        SetChildPadding(uiattr::ReadInt(pstrValue));
    } else if (wcscmp(pstrName, L"childalign") == 0) {
        // Stored without a layout request, like the original markup handling.
        if (wcscmp(pstrValue, L"left") == 0)
            m_iChildAlign = UIALIGN_LEFT;
        else if (wcscmp(pstrValue, L"center") == 0)
            m_iChildAlign = UIALIGN_CENTER;
        else if (wcscmp(pstrValue, L"right") == 0)
            m_iChildAlign = UIALIGN_RIGHT;
    } else if (wcscmp(pstrName, L"childvalign") == 0) {
        if (wcscmp(pstrValue, L"top") == 0)
            m_iChildVAlign = UIALIGN_TOP;
        else if (wcscmp(pstrValue, L"vcenter") == 0)
            m_iChildVAlign = UIALIGN_VCENTER;
        else if (wcscmp(pstrValue, L"bottom") == 0)
            m_iChildVAlign = UIALIGN_BOTTOM;
    } else {
        CControlUI::SetAttribute(pstrName, pstrValue);
    }
}

SIZE CContainerUI::EstimateSize(SIZE szAvailable) {
    // While a pane animates or is hidden, the animation's current size wins over any measurement.
    if (m_nPaneAnimation != 0 || !m_bPaneVisible) return m_szAnimationCurrent;
    if (!m_bAutoCalcWidth && !m_bAutoCalcHeight) return CControlUI::EstimateSize(szAvailable);

    // Summed in 64 bits: extreme paddings, insets and gaps from markup must not overflow.
    long long cx = 0;
    long long cy = 0;
    // Sums each visible child's estimated size plus its padding on every auto-sized axis.
    for (int it = 0; it < m_items.GetSize(); it++) {
        CControlUI* pControl = static_cast<CControlUI*>(m_items.GetAt(it));
        if (!pControl->IsVisible()) continue;
        SIZE szChild = pControl->EstimateSize(szAvailable);
        RECT rcPadding = pControl->GetPadding();
        if (m_bAutoCalcWidth) cx += static_cast<long long>(rcPadding.left) + szChild.cx + rcPadding.right;
        if (m_bAutoCalcHeight) cy += static_cast<long long>(rcPadding.top) + szChild.cy + rcPadding.bottom;
    }
    // The gap count comes from every listed child. Two 50 and 70 wide children with no padding,
    // insets 5 and 5 and child padding 10 give 50+70+10+10 = 140.
    const long long count = m_items.GetSize();
    if (m_bAutoCalcWidth) {
        cx += static_cast<long long>(m_rcInset.left) + m_rcInset.right;
        if (count > 1) cx += static_cast<long long>(m_iChildPadding) * (count - 1);
    } else {
        // An axis that is not auto-sized reports 0.
        cx = 0;
    }
    if (m_bAutoCalcHeight) {
        cy += static_cast<long long>(m_rcInset.top) + m_rcInset.bottom;
        if (count > 1) cy += static_cast<long long>(m_iChildPadding) * (count - 1);
    } else {
        cy = 0;
    }
    return SIZE{ToInt(cx), ToInt(cy)};
}

CControlUI* CContainerUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
    // Under a hit test the point must be inside m_rcItem before anything else is tried.
    if ((uFlags & UIFIND_VISIBLE) != 0 && !IsVisible()) return nullptr;
    if ((uFlags & UIFIND_ENABLED) != 0 && !IsEnabled()) return nullptr;
    const bool hitTest = (uFlags & UIFIND_HITTEST) != 0;
    if (hitTest) {
        if (pData == nullptr || !PointInRect(m_rcItem, *static_cast<const POINT*>(pData))) return nullptr;
    }
    // For an update test, a match on the container itself ends the search with null, skipping its
    // subtree.
    if ((uFlags & UIFIND_UPDATETEST) != 0 && Proc(this, pData) != nullptr) return nullptr;

    CControlUI* pResult = nullptr;
    if ((uFlags & UIFIND_ME_FIRST) != 0) {
        if (!hitTest || IsMouseEnabled()) pResult = Proc(this, pData);
    }
    if (pResult != nullptr) return pResult;

    // Scroll bars are searched before children, so they win hits over content beneath them.
    if (!hitTest || IsMouseEnabled()) {
        if (m_pVerticalScrollBar != nullptr) pResult = m_pVerticalScrollBar->FindControl(Proc, pData, uFlags);
        if (pResult == nullptr && m_pHorizontalScrollBar != nullptr)
            pResult = m_pHorizontalScrollBar->FindControl(Proc, pData, uFlags);
        if (pResult != nullptr) return pResult;
    }

    if (!(hitTest && !m_bMouseChildEnabled)) {
        RECT rc = ChildArea();
        const int count = m_items.GetSize();
        for (int i = 0; i < count; i++) {
            // Top-first walks from the last child, which paints last and so lies on top.
            int it = (uFlags & UIFIND_TOP_FIRST) != 0 ? count - 1 - i : i;
            CControlUI* pControl = static_cast<CControlUI*>(m_items.GetAt(it));
            pResult = pControl->FindControl(Proc, pData, uFlags);
            if (pResult == nullptr) continue;
            if (!hitTest) return pResult;
            // A non-floating child's hit counts only when the point is in the visible child area.
            // A point under the inset or a bar goes on to the remaining children.
            if (pResult->IsFloat() || PointInRect(rc, *static_cast<const POINT*>(pData))) return pResult;
        }
    }

    // The container itself is offered last, unless it was already tried first or ignores the
    // mouse.
    if ((uFlags & UIFIND_ME_FIRST) != 0 || (hitTest && !IsMouseEnabled())) return nullptr;
    return Proc(this, pData);
}

void CContainerUI::SetFloatPos(int iIndex) {
    CControlUI* pControl = GetItemAt(iIndex);
    if (pControl == nullptr || !pControl->IsVisible() || !pControl->IsFloat()) return;

    // Three modes, chosen in this order: alignment flags, float percentages, then fixed offsets.
    // The arithmetic runs in 64 bits and is saturated at the end.
    typedef long long Wide;
    const Wide W = static_cast<Wide>(m_rcItem.right) - m_rcItem.left;
    const Wide H = static_cast<Wide>(m_rcItem.bottom) - m_rcItem.top;
    const SIZE szXY = pControl->GetFixedXY();
    const Wide cx = pControl->GetFixedWidth();
    const Wide cy = pControl->GetFixedHeight();
    const TPercentInfo rcPercent = pControl->GetFloatPercent();
    const UINT uAlign = pControl->GetFloatAlign();

    Wide left = 0;
    Wide top = 0;
    Wide right = 0;
    Wide bottom = 0;
    if (uAlign != 0) {
        // Center is tested before right. With W=200 and cx=50, centering gives dx=75 and right
        // alignment gives 150.
        Wide dx = (uAlign & UIALIGN_CENTER) != 0  ? (W - cx) / 2
                  : (uAlign & UIALIGN_RIGHT) != 0 ? W - cx
                                                  : szXY.cx;
        Wide dy = (uAlign & UIALIGN_VCENTER) != 0  ? (H - cy) / 2
                  : (uAlign & UIALIGN_BOTTOM) != 0 ? H - cy
                                                   : szXY.cy;
        left = m_rcItem.left + dx;
        top = m_rcItem.top + dy;
        right = left + cx;
        bottom = top + cy;
    } else if (rcPercent.left != 0 || rcPercent.top != 0 || rcPercent.right != 0 || rcPercent.bottom != 0) {
        // Each edge is a percentage of the container size plus the fixed offset, and the right and
        // bottom edges also add the fixed size. With W=200, left 0.1, right 0.5, cx 0 and szXY 0,
        // the edges fall at +20 and +100.
        left = m_rcItem.left + static_cast<Wide>(PercentOffset(ToInt(W), rcPercent.left)) + szXY.cx;
        top = m_rcItem.top + static_cast<Wide>(PercentOffset(ToInt(H), rcPercent.top)) + szXY.cy;
        right = m_rcItem.left + static_cast<Wide>(PercentOffset(ToInt(W), rcPercent.right)) + cx + szXY.cx;
        bottom = m_rcItem.top + static_cast<Wide>(PercentOffset(ToInt(H), rcPercent.bottom)) + cy + szXY.cy;
    } else {
        left = static_cast<Wide>(m_rcItem.left) + szXY.cx;
        top = static_cast<Wide>(m_rcItem.top) + szXY.cy;
        right = left + cx;
        bottom = top + cy;
        POINT ptPos = pControl->GetFloatPosition();
        // A float position in percent applies only when the matching fixed offset is 0. ptPos.x=25
        // with W=400 puts left at +100.
        if (ptPos.x != 0 && szXY.cx == 0) {
            left = m_rcItem.left + static_cast<Wide>(ptPos.x) * W / 100;
            right = left + cx;
        }
        if (ptPos.y != 0 && szXY.cy == 0) {
            top = m_rcItem.top + static_cast<Wide>(ptPos.y) * H / 100;
            bottom = top + cy;
        }
        // A width percentage applies only when no fixed width is set; 50 percent of W=300 gives a
        // width of 150.
        if (pControl->GetFixedWidthPercent() != 0 && cx == 0)
            right = left + static_cast<Wide>(pControl->GetFixedWidthPercent()) * W / 100;
        if (pControl->GetFixedHeightPercent() != 0 && cy == 0)
            bottom = top + static_cast<Wide>(pControl->GetFixedHeightPercent()) * H / 100;
    }
    pControl->SetPos(RECT{ToInt(left), ToInt(top), ToInt(right), ToInt(bottom)}, false);
}

void CContainerUI::DoEvent(TEventUI& event) {
    // While the mouse is disabled, mouse events go to the parent, or to the base handler when
    // there is no parent.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent != nullptr)
            m_pParent->DoEvent(event);
        else
            CControlUI::DoEvent(event);
        return;
    }
    // Focus changes only set the flag and are not passed to the base handler.
    if (event.Type == UIEVENT_SETFOCUS) {
        m_bFocused = true;
        return;
    }
    if (event.Type == UIEVENT_KILLFOCUS) {
        m_bFocused = false;
        return;
    }
    // Keys and the wheel scroll vertically only while the vertical bar is visible and enabled.
    // Unlisted keys fall through to the horizontal check.
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible() &&
        m_pVerticalScrollBar->IsEnabled()) {
        if (event.Type == UIEVENT_KEYDOWN) {
            switch (event.chKey) {
            case VK_DOWN:
                LineDown();
                return;
            case VK_UP:
                LineUp();
                return;
            case VK_NEXT:
                PageDown();
                return;
            case VK_PRIOR:
                PageUp();
                return;
            case VK_HOME:
                HomeUp();
                return;
            case VK_END:
                EndDown();
                return;
            default:
                break;
            }
        } else if (event.Type == UIEVENT_SCROLLWHEEL) {
            // The wheel is consumed here whatever its code, so the horizontal bar sees wheel
            // events only when there is no active vertical bar.
            if (LOWORD(event.wParam) == SB_LINEUP)
                LineUp();
            else if (LOWORD(event.wParam) == SB_LINEDOWN)
                LineDown();
            return;
        }
    }
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible() &&
        m_pHorizontalScrollBar->IsEnabled()) {
        if (event.Type == UIEVENT_KEYDOWN) {
            // The same up, down, page, home and end keys scroll horizontally here.
            switch (event.chKey) {
            case VK_DOWN:
                LineRight();
                return;
            case VK_UP:
                LineLeft();
                return;
            case VK_NEXT:
                PageRight();
                return;
            case VK_PRIOR:
                PageLeft();
                return;
            case VK_HOME:
                HomeLeft();
                return;
            case VK_END:
                EndRight();
                return;
            default:
                break;
            }
        } else if (event.Type == UIEVENT_SCROLLWHEEL) {
            if (LOWORD(event.wParam) == SB_LINEUP)
                LineLeft();
            else if (LOWORD(event.wParam) == SB_LINEDOWN)
                LineRight();
            return;
        }
    }
    CControlUI::DoEvent(event);
}

bool CContainerUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
    RECT rcTemp = {};
    // Returning true when the paint rect misses the container lets the caller go on painting
    // siblings.
    if (!Intersect(rcTemp, rcPaint, m_rcItem)) return true;

    // Clips drawing to the visible part of the container for its own background and its children.
    CRenderClip clip;
    CRenderClip::GenerateClip(hDC, rcTemp, clip);
    CControlUI::DoPaint(hDC, rcPaint, pStopControl);
    // false means the stop control was reached, and it ends the whole paint pass.
    if (!PaintChildren(hDC, rcPaint, pStopControl)) return false;

    // The bars come last, over the children.
    for (CScrollBarUI* pBar : {m_pVerticalScrollBar, m_pHorizontalScrollBar}) {
        if (pBar == nullptr || !pBar->IsVisible()) continue;
        // Reaching the stop control stops painting before that bar is drawn.
        if (pBar == pStopControl) return false;
        if (!Intersect(rcTemp, rcPaint, pBar->GetPos())) continue;
        if (!pBar->Paint(hDC, rcPaint, pStopControl)) return false;
    }
    return true;
}

bool CContainerUI::PaintChildren(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
    if (m_items.IsEmpty()) return true;
    RECT rcTemp = {};
    // This area uses the scaled inset from GetInset, minus the width and height of any visible
    // bar.
    const RECT rcInset = GetInset();
    RECT rc = {ToInt(static_cast<long long>(m_rcItem.left) + rcInset.left),
               ToInt(static_cast<long long>(m_rcItem.top) + rcInset.top),
               ToInt(static_cast<long long>(m_rcItem.right) - rcInset.right),
               ToInt(static_cast<long long>(m_rcItem.bottom) - rcInset.bottom)};
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible())
        rc.right = ToInt(static_cast<long long>(rc.right) - m_pVerticalScrollBar->GetFixedWidth());
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible())
        rc.bottom = ToInt(static_cast<long long>(rc.bottom) - m_pHorizontalScrollBar->GetFixedHeight());

    // When the paint rect misses the child area, only floating children overlapping both the paint
    // rect and the container are painted.
    if (!Intersect(rcTemp, rcPaint, rc)) {
        // Only floating children can reach into the inset.
        for (int it = 0; it < m_items.GetSize(); it++) {
            CControlUI* pControl = static_cast<CControlUI*>(m_items[it]);
            // The stop control ends the pass even when it is hidden, since this check comes first.
            if (pControl == pStopControl) return false;
            if (!pControl->IsVisible()) continue;
            if (!Intersect(rcTemp, rcPaint, pControl->GetPos())) continue;
            if (!pControl->IsFloat()) continue;
            if (!Intersect(rcTemp, m_rcItem, pControl->GetPos())) continue;
            if (!pControl->Paint(hDC, rcPaint, pStopControl)) return false;
        }
        return true;
    }

    // Non-floating children are clipped to the part of the child area that needs painting.
    CRenderClip childClip;
    CRenderClip::GenerateClip(hDC, rcTemp, childClip);
    for (int it = 0; it < m_items.GetSize(); it++) {
        CControlUI* pControl = static_cast<CControlUI*>(m_items[it]);
        if (pControl == pStopControl) return false;
        if (!pControl->IsVisible()) continue;
        if (!Intersect(rcTemp, rcPaint, pControl->GetPos())) continue;
        if (pControl->IsFloat()) {
            if (!Intersect(rcTemp, m_rcItem, pControl->GetPos())) continue;
            // Floating children are painted under the outer clip, so they may extend into the
            // inset anywhere inside the container.
            CRenderClip::UseOldClipBegin(hDC, childClip);
            const bool bContinue = pControl->Paint(hDC, rcPaint, pStopControl);
            CRenderClip::UseOldClipEnd(hDC, childClip);
            if (!bContinue) return false;
        } else {
            // A non-floating child outside the child area is skipped.
            if (!Intersect(rcTemp, rc, pControl->GetPos())) continue;
            if (!pControl->Paint(hDC, rcPaint, pStopControl)) return false;
        }
    }
    return true;
}

// Resolves the name through the manager under this container; null when no manager is attached.
CControlUI* CContainerUI::FindSubControl(LPCTSTR pstrSubControlName) {
    if (m_pManager == nullptr) return nullptr;
    return m_pManager->FindSubControlByName(this, pstrSubControlName);
}

CUIString CContainerUI::GetSubControlText(LPCTSTR pstrSubControlName) {
    CControlUI* pSubControl = FindSubControl(pstrSubControlName);
    return pSubControl != nullptr ? pSubControl->GetText() : CUIString();
}

bool CContainerUI::SetSubControlText(LPCTSTR pstrSubControlName, LPCTSTR pstrText) {
    CControlUI* pSubControl = FindSubControl(pstrSubControlName);
    if (pSubControl == nullptr) return false;
    pSubControl->SetText(pstrText);
    return true;
}

CUIString CContainerUI::GetSubControlUserData(LPCTSTR pstrSubControlName) {
    CControlUI* pSubControl = FindSubControl(pstrSubControlName);
    return pSubControl != nullptr ? pSubControl->GetUserData() : CUIString();
}

bool CContainerUI::SetSubControlUserData(LPCTSTR pstrSubControlName, LPCTSTR pstrText) {
    CControlUI* pSubControl = FindSubControl(pstrSubControlName);
    if (pSubControl == nullptr) return false;
    pSubControl->SetUserData(pstrText);
    return true;
}

// -1 means no such sub-control, which sets it apart from a real height of 0.
int CContainerUI::GetSubControlFixedHeight(LPCTSTR pstrSubControlName) {
    CControlUI* pSubControl = FindSubControl(pstrSubControlName);
    return pSubControl != nullptr ? pSubControl->GetFixedHeight() : -1;
}

bool CContainerUI::SetSubControlFixedHeight(LPCTSTR pstrSubControlName, int cy) {
    CControlUI* pSubControl = FindSubControl(pstrSubControlName);
    if (pSubControl == nullptr) return false;
    pSubControl->SetFixedHeight(cy);
    return true;
}

// -1 means no such sub-control, which sets it apart from a real width of 0.
int CContainerUI::GetSubControlFixedWdith(LPCTSTR pstrSubControlName) {
    CControlUI* pSubControl = FindSubControl(pstrSubControlName);
    return pSubControl != nullptr ? pSubControl->GetFixedWidth() : -1;
}

bool CContainerUI::SetSubControlFixedWdith(LPCTSTR pstrSubControlName, int cx) {
    CControlUI* pSubControl = FindSubControl(pstrSubControlName);
    if (pSubControl == nullptr) return false;
    pSubControl->SetFixedWidth(cx);
    return true;
}
