// The vertical layout: a container that places its children top to bottom.
#include "ui/controls/UIVerticalLayout.h"

#include <cwchar>

#include "ui/controls/UIAttributeValue.h"
#include "ui/core/UIManager.h"
#include "ui/render/UIRender.h"

namespace {

// State bit of a separator drag in progress.
const UINT kStateCaptured = 0x40;

} // namespace

CVerticalLayoutUI::CVerticalLayoutUI()
    : m_iSepHeight(0), m_uButtonState(0), m_ptLastMouse{0, 0}, m_rcNewPos{0, 0, 0, 0}, m_bImmMode(false) {}

LPCTSTR CVerticalLayoutUI::GetClass() const {
    return L"VerticalLayoutUI";
}

LPVOID CVerticalLayoutUI::GetInterface(LPCTSTR pstrName) {
    if (uiattr::EqualsNoCase(pstrName, L"VerticalLayout")) return static_cast<CVerticalLayoutUI*>(this);
    return CContainerUI::GetInterface(pstrName);
}

// Cursor messages are requested only when the layout is enabled and has a separator.
UINT CVerticalLayoutUI::GetControlFlags() const {
    if (IsEnabled() && m_iSepHeight != 0) return UIFLAG_SETCURSOR;
    return 0;
}

void CVerticalLayoutUI::SetSepHeight(int iHeight) {
    m_iSepHeight = iHeight;
}

// The stored height is unscaled; the getter applies ScaleValue, and the thumb and drag code use
// the scaled value.
int CVerticalLayoutUI::GetSepHeight() const {
    return ScaleValue(m_iSepHeight);
}

// The preview post-paint is removed only during a drag in non-immediate mode. The check reads the
// old mode, so it must come before m_bImmMode changes.
void CVerticalLayoutUI::SetSepImmMode(bool bImmediately) {
    if (m_bImmMode == bImmediately) return;
    // A drag in progress stops drawing its preview thumb.
    if ((m_uButtonState & kStateCaptured) != 0 && !m_bImmMode && m_pManager != nullptr)
        m_pManager->RemovePostPaint(this);
    m_bImmMode = bImmediately;
}

bool CVerticalLayoutUI::IsSepImmMode() const {
    return m_bImmMode;
}

void CVerticalLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (pstrName == nullptr) return;
    if (uiattr::EqualsNoCase(pstrName, L"sepheight"))
        SetSepHeight(uiattr::ReadInt(pstrValue));
    else if (uiattr::EqualsNoCase(pstrName, L"sepimm"))
        SetSepImmMode(uiattr::ReadBool(pstrValue));
    else
        CContainerUI::SetAttribute(pstrName, pstrValue);
}

RECT CVerticalLayoutUI::GetThumbRect(bool bUseNew) const {
    // During a drag, bUseNew selects the proposed position instead of the current one.
    const RECT& rc = ((m_uButtonState & kStateCaptured) != 0 && bUseNew) ? m_rcNewPos : m_rcItem;
    const int sep = GetSepHeight();
    // Example: for an item spanning top 0 to bottom 100, a separator of 4 gives a band from 96 to
    // 100, and -4 gives a band from 0 to 4. Zero gives an empty rectangle.
    if (sep > 0) return RECT{rc.left, rc.bottom - sep, rc.right, rc.bottom};
    if (sep < 0) return RECT{rc.left, rc.top, rc.right, rc.top - sep};
    return RECT{0, 0, 0, 0};
}

// The layout's own rectangle is set first, then its children are laid out inside it.
void CVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    LinearLayout(true, nullptr, nullptr);
}

bool CVerticalLayoutUI::CalcPos(CControlUI* pChildControl, RECT& rc) {
    if (pChildControl == nullptr) return false;
    // The same layout pass fills rc for the one child; a null child returns false.
    return LinearLayout(true, pChildControl, &rc);
}

void CVerticalLayoutUI::DoEvent(TEventUI& event) {
    // The separator gets the event first; when it consumes the event, the container never sees it.
    if (m_iSepHeight != 0 &&
        SeparatorEvent(true, event, GetSepHeight(), m_uButtonState, m_ptLastMouse, m_rcNewPos, m_bImmMode))
        return;
    CContainerUI::DoEvent(event);
}

void CVerticalLayoutUI::DoPostPaint(HDC hDC, const RECT& rcPaint) {
    // Only a drag in non-immediate mode draws the preview band, in translucent black at the
    // proposed position.
    if ((m_uButtonState & kStateCaptured) != 0 && !m_bImmMode) {
        RECT rcSeparator = GetThumbRect(true);
        CRenderEngine::DrawColor(hDC, rcSeparator, 0xAA000000);
    }
}
