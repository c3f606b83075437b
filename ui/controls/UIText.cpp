// The text control: multi-line html text with clickable links.
#include "ui/controls/UIText.h"

#include <climits>

#include "ui/controls/UIAttributeValue.h"
#include "ui/core/UIManager.h"
#include "ui/render/UIRender.h"

using uiattr::EqualsNoCase;

namespace {

// Clamps a 64-bit width into int range for text rectangles.
int ClampInt(long long v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

} // namespace

CTextUI::CTextUI() : m_nLinks(0), m_rcLinks{}, m_nHoverLink(-1) {
    // The label's text is padded by 2 pixels left and right.
    m_rcTextPadding = RECT{2, 0, 2, 0};
    m_uTextStyle = DT_VCENTER | DT_SINGLELINE | DT_WORDBREAK;
}

CControlUI* CTextUI::CreateControl() {
    return new CTextUI();
}

LPCTSTR CTextUI::GetClass() const {
    return L"Text";
}

LPVOID CTextUI::GetInterface(LPCTSTR pstrName) {
    if (EqualsNoCase(pstrName, L"Text")) return static_cast<CTextUI*>(this);
    return CLabelUI::GetInterface(pstrName);
}

UINT CTextUI::GetControlFlags() const {
    // Asks for cursor events only while enabled and links exist, so the label handles the cursor
    // otherwise.
    return IsEnabled() && m_nLinks > 0 ? UIFLAG_SETCURSOR : 0;
}

CUIString* CTextUI::GetLinkContent(int iIndex) {
    // The index is checked against the link count from the last paint.
    if (iIndex < 0 || iIndex >= m_nLinks) return nullptr;
    return &m_sLinks[iIndex];
}

RECT CTextUI::GetLinkRect(int iIndex) const {
    if (iIndex < 0 || iIndex >= m_nLinks) return RECT{0, 0, 0, 0};
    return m_rcLinks[iIndex];
}

int CTextUI::LinkAt(POINT pt) const {
    // Uses link rectangles from the last paint. The first match wins, and PtInRect excludes right
    // and bottom edges.
    for (int i = 0; i < m_nLinks; i++)
        if (::PtInRect(&m_rcLinks[i], pt)) return i;
    return -1;
}

void CTextUI::DoEvent(TEventUI& event) {
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent != nullptr)
            m_pParent->DoEvent(event);
        else
            CLabelUI::DoEvent(event);
        return;
    }
    // Hit testing is done once for all cases below, from the last painted link rectangles.
    const int link = LinkAt(event.ptMouse);
    switch (event.Type) {
    case UIEVENT_SETCURSOR:
        if (link >= 0) {
            ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));
            return;
        }
        break;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
        // A press on a link only repaints and is consumed; the link fires on release.
        if (link >= 0 && (event.Type == UIEVENT_BUTTONDOWN || IsEnabled())) {
            Invalidate();
            return;
        }
        break;
    case UIEVENT_BUTTONUP:
        if (IsEnabled() && link >= 0) {
            // The link's index goes out as wParam.
            if (m_pManager != nullptr)
                m_pManager->SendNotify(this, UI_MSGTYPE_LINK, static_cast<WPARAM>(link));
            return;
        }
        break;
    case UIEVENT_CONTEXTMENU:
        return;
    case UIEVENT_MOUSEMOVE:
        // Without links, moves fall to the label; with links, only a change of hovered link
        // repaints.
        if (IsEnabled() && m_nLinks > 0) {
            if (link != m_nHoverLink) {
                m_nHoverLink = link;
                Invalidate();
            }
            return;
        }
        break;
    case UIEVENT_MOUSELEAVE:
        if (m_nHoverLink != -1) {
            m_nHoverLink = -1;
            Invalidate();
        }
        return;
    default:
        break;
    }
    CLabelUI::DoEvent(event);
}

SIZE CTextUI::EstimateSize(SIZE szAvailable) {
    if (m_pManager == nullptr || m_pManager->GetPaintDC() == nullptr)
        return CControlUI::EstimateSize(szAvailable);
    const RECT rcPadding = ScaleRect(m_rcTextPadding);
    // With auto width the text is measured in an effectively unbounded width of 9999, else in the
    // fixed width less padding.
    const int width = m_bAutoCalcWidth ? 9999 : GetFixedWidth();
    RECT rc = {rcPadding.left, 0, ClampInt(static_cast<long long>(width) - rcPadding.right), 9999};
    rc = MeasureText(GetText(), rc);
    if (m_bAutoCalcWidth) {
        const long long measured = static_cast<long long>(rc.right) - rc.left +
                                   static_cast<long long>(m_rcTextPadding.left) + m_rcTextPadding.right;
        const int scale = ScalePercent();
        // The measured width is turned back into unscaled units, rounded. For example, 150 pixels
        // at scale 150 gives (15000+75)/150 = 100.
        const long long unscaled = (measured * 100 + scale / 2) / scale;
        m_cxyFixed.cx = ClampInt(unscaled > 0 ? unscaled : 0);
    }
    return CControlUI::EstimateSize(szAvailable);
}

void CTextUI::PaintText(HDC hDC) {
    const CUIString text = GetText();
    // Empty text clears the links, so no stale rectangle stays clickable.
    if (text.IsEmpty()) {
        m_nLinks = 0;
        return;
    }
    if (m_pManager == nullptr) return;
    ResolveDefaultColors();
    // m_nLinks goes in as the capacity of m_rcLinks and m_sLinks. The lines after the draw keep
    // whatever it holds within 0..kMaxLinks.
    m_nLinks = kMaxLinks;
    RECT rc = TextRect(false);
    const DWORD color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
    if (m_bShowHtml) {
        CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, text, color, m_rcLinks, m_sLinks, m_nLinks, m_iFont,
                                    m_uTextStyle);
    } else {
        // Plain text has no links, so none stay from an earlier html paint.
        m_nLinks = 0;
        CRenderEngine::DrawText(hDC, m_pManager, rc, text, color, m_iFont, m_uTextStyle);
    }
    if (m_nLinks < 0) m_nLinks = 0;
    if (m_nLinks > kMaxLinks) m_nLinks = kMaxLinks;
}
