// The horizontal layout: a container that places its children left to right.
#include "ui/controls/UIHorizontalLayout.h"

#include <cwchar>

#include "ui/controls/UIAttributeValue.h"
#include "ui/core/UIManager.h"
#include "ui/render/UIRender.h"

namespace {

// State bit of a separator drag in progress.
const UINT kStateCaptured = 0x40;

} // namespace

// The separator starts at width 0, so a new layout has no draggable strip; the drag state is
// cleared, and m_bImmMode false selects the preview mode, where a drag draws a thumb in post-paint
// and only resizes the layout on button-up.
CHorizontalLayoutUI::CHorizontalLayoutUI()
    : m_iSepWidth(0), m_uButtonState(0), m_ptLastMouse{0, 0}, m_rcNewPos{0, 0, 0, 0}, m_bImmMode(false) {}

LPCTSTR CHorizontalLayoutUI::GetClass() const {
    return L"HorizontalLayoutUI";
}

LPVOID CHorizontalLayoutUI::GetInterface(LPCTSTR pstrName) {
    if (uiattr::EqualsNoCase(pstrName, L"HorizontalLayout")) return static_cast<CHorizontalLayoutUI*>(this);
    return CContainerUI::GetInterface(pstrName);
}

// Cursor messages are requested only while a separator exists and the control is enabled;
// SeparatorEvent then shows the resize cursor over the strip.
UINT CHorizontalLayoutUI::GetControlFlags() const {
    if (IsEnabled() && m_iSepWidth != 0) return UIFLAG_SETCURSOR;
    return 0;
}

void CHorizontalLayoutUI::SetSepWidth(int iHeight) {
    m_iSepWidth = iHeight;
}

// The width is stored as set and scaled at each read; its sign picks the edge, positive for the
// right one and negative for the left one.
int CHorizontalLayoutUI::GetSepWidth() const {
    return ScaleValue(m_iSepWidth);
}

void CHorizontalLayoutUI::SetSepImmMode(bool bImmediately) {
    if (m_bImmMode == bImmediately) return;
    // A drag in progress stops drawing its preview thumb.
    if ((m_uButtonState & kStateCaptured) != 0 && !m_bImmMode && m_pManager != nullptr)
        m_pManager->RemovePostPaint(this);
    m_bImmMode = bImmediately;
}

bool CHorizontalLayoutUI::IsSepImmMode() const {
    return m_bImmMode;
}

void CHorizontalLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (pstrName == nullptr) return;
    if (uiattr::EqualsNoCase(pstrName, L"sepwidth"))
        SetSepWidth(uiattr::ReadInt(pstrValue));
    else if (uiattr::EqualsNoCase(pstrName, L"sepimm"))
        SetSepImmMode(uiattr::ReadBool(pstrValue));
    else
        CContainerUI::SetAttribute(pstrName, pstrValue);
}

// During a drag with bUseNew the dragged rectangle is used instead of m_rcItem. Example: a scaled
// width of 4 and a right edge of 200 give the strip 196..200; a width of -4 and a left edge of 10
// give 10..14.
RECT CHorizontalLayoutUI::GetThumbRect(bool bUseNew) const {
    const RECT& rc = ((m_uButtonState & kStateCaptured) != 0 && bUseNew) ? m_rcNewPos : m_rcItem;
    const int sep = GetSepWidth();
    if (sep > 0) return RECT{rc.right - sep, rc.top, rc.right, rc.bottom};
    if (sep < 0) return RECT{rc.left, rc.top, rc.left - sep, rc.bottom};
    return RECT{0, 0, 0, 0};
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    // The children are placed along the row inside the new rectangle.
    LinearLayout(false, nullptr, nullptr);
}

bool CHorizontalLayoutUI::CalcPos(CControlUI* pChildControl, RECT& rc) {
    if (pChildControl == nullptr) return false;
    // Runs the layout in query mode: nothing moves, and false comes back when the child is not
    // laid out here.
    return LinearLayout(false, pChildControl, &rc);
}

void CHorizontalLayoutUI::DoEvent(TEventUI& event) {
    // The stored width decides whether separator handling applies at all; SeparatorEvent gets the
    // scaled width and the layout's own drag fields, and a consumed event stops here.
    if (m_iSepWidth != 0 &&
        SeparatorEvent(false, event, GetSepWidth(), m_uButtonState, m_ptLastMouse, m_rcNewPos, m_bImmMode))
        return;
    CContainerUI::DoEvent(event);
}

void CHorizontalLayoutUI::DoPostPaint(HDC hDC, const RECT& rcPaint) {
    // The dark translucent thumb is drawn at the dragged position, only while a preview drag is
    // captured.
    if ((m_uButtonState & kStateCaptured) != 0 && !m_bImmMode) {
        RECT rcSeparator = GetThumbRect(true);
        CRenderEngine::DrawColor(hDC, rcSeparator, 0xAA000000);
    }
}
