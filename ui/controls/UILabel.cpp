// The label: text attributes, automatic size from the measured text, and text painting.
#include "ui/controls/UILabel.h"

#include <climits>
#include <cwchar>

#include "ui/controls/UIAttributeValue.h"
#include "ui/core/UIManager.h"
#include "ui/render/UIRender.h"

using uiattr::EqualsNoCase;

namespace {

// Saturates a 64-bit value into the int range instead of wrapping.
int ClampInt(long long v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// number * 100 / scale rounded to the nearest integer, like MulDiv.
int UnscaleRound(long long number, int scale) {
    // Halves round away from zero for either sign, since division truncates toward zero. Example:
    // 151 at scale 150 gives (15100 + 75) / 150 = 101, and -151 gives -101. The scale must not be
    // 0; ScalePercent never returns 0.
    const long long product = number * 100;
    const long long half = scale / 2;
    return ClampInt(product >= 0 ? (product + half) / scale : (product - half) / scale);
}

} // namespace

// A colour of 0 means unset and is replaced in ResolveDefaultColors; font -1 is the index used
// when none is chosen; the default style is one line, vertically centred.
CLabelUI::CLabelUI()
    : m_dwTextColor(0), m_dwDisabledTextColor(0), m_iFont(-1),
      m_uTextStyle(DT_VCENTER | DT_SINGLELINE), m_rcTextPadding{0, 0, 0, 0}, m_bShowHtml(false) {}

CControlUI* CLabelUI::CreateControl() {
    return new CLabelUI();
}

LPCTSTR CLabelUI::GetClass() const {
    return L"LabelUI";
}

LPVOID CLabelUI::GetInterface(LPCTSTR pstrName) {
    if (EqualsNoCase(pstrName, L"Label")) return static_cast<CLabelUI*>(this);
    return CControlUI::GetInterface(pstrName);
}

UINT CLabelUI::GetControlFlags() const {
    return IsEnabled() ? UIFLAG_SETCURSOR : 0;
}

void CLabelUI::SetText(LPCTSTR pstrText) {
    CControlUI::SetText(pstrText);
    // Without any automatic size there is nothing to remeasure.
    if (!m_bAutoCalcWidth && !m_bAutoCalcHeight) return;
    // The size measured for the old text must not bound the new one: a layout gives a control no
    // more room than its fixed size, so wrapped text was measured in the old text's width, and
    // a wrapped label with an automatic height never grew.
    if (m_bAutoCalcWidth) m_cxyFixed.cx = 0;
    if (m_bAutoCalcHeight) m_cxyFixed.cy = 0;
    // The parent's next layout calls EstimateSize, which measures the new text with the cleared
    // fixed sizes.
    NeedParentUpdate();
}

void CLabelUI::DoEvent(TEventUI& event) {
    // Focus events only update the flag and are not passed on to CControlUI::DoEvent.
    if (event.Type == UIEVENT_SETFOCUS) {
        m_bFocused = true;
        return;
    }
    if (event.Type == UIEVENT_KILLFOCUS) {
        m_bFocused = false;
        return;
    }
    CControlUI::DoEvent(event);
}

void CLabelUI::SetTextStyle(UINT uStyle) {
    m_uTextStyle = uStyle;
    Invalidate();
}

UINT CLabelUI::GetTextStyle() const {
    return m_uTextStyle;
}

void CLabelUI::SetTextColor(DWORD dwTextColor) {
    m_dwTextColor = dwTextColor;
    Invalidate();
}

DWORD CLabelUI::GetTextColor() const {
    return m_dwTextColor;
}

void CLabelUI::SetDisabledTextColor(DWORD dwTextColor) {
    m_dwDisabledTextColor = dwTextColor;
    Invalidate();
}

DWORD CLabelUI::GetDisabledTextColor() const {
    return m_dwDisabledTextColor;
}

void CLabelUI::SetFont(int index) {
    m_iFont = index;
    Invalidate();
}

int CLabelUI::GetFont() const {
    return m_iFont;
}

void CLabelUI::SetTextPadding(RECT rc) {
    m_rcTextPadding = rc;
    Invalidate();
}

RECT CLabelUI::GetTextPadding() const {
    return m_rcTextPadding;
}

void CLabelUI::SetShowHtml(bool bShowHtml) {
    if (m_bShowHtml == bShowHtml) return;
    m_bShowHtml = bShowHtml;
    Invalidate();
}

bool CLabelUI::IsShowHtml() const {
    return m_bShowHtml;
}

void CLabelUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (pstrName == nullptr) return;
    if (pstrValue == nullptr) pstrValue = L"";
    // The words are found by substring match, case-sensitive. Example: "left right" first clears
    // DT_CENTER and DT_RIGHT, then sets DT_RIGHT.
    if (EqualsNoCase(pstrName, L"align")) {
        // Each word found applies, in this order; a later word overrides an earlier one.
        if (wcsstr(pstrValue, L"left") != nullptr) m_uTextStyle &= ~(DT_CENTER | DT_RIGHT);
        if (wcsstr(pstrValue, L"center") != nullptr) {
            m_uTextStyle &= ~DT_RIGHT;
            m_uTextStyle |= DT_CENTER;
        }
        if (wcsstr(pstrValue, L"right") != nullptr) {
            m_uTextStyle &= ~DT_CENTER;
            m_uTextStyle |= DT_RIGHT;
        }
    } else if (EqualsNoCase(pstrName, L"valign")) {
        // Only the first word found applies, checked in the order top, vcenter, bottom; each
        // choice also forces DT_SINGLELINE and clears DT_WORDBREAK, so a valign after a wordbreak
        // attribute undoes the wrapping.
        const UINT clear = ~(DT_VCENTER | DT_BOTTOM | DT_WORDBREAK | DT_SINGLELINE);
        if (wcsstr(pstrValue, L"top") != nullptr)
            m_uTextStyle = (m_uTextStyle & clear) | DT_SINGLELINE;
        else if (wcsstr(pstrValue, L"vcenter") != nullptr)
            m_uTextStyle = (m_uTextStyle & clear) | DT_SINGLELINE | DT_VCENTER;
        else if (wcsstr(pstrValue, L"bottom") != nullptr)
            m_uTextStyle = (m_uTextStyle & clear) | DT_SINGLELINE | DT_BOTTOM;
    } else if (EqualsNoCase(pstrName, L"endellipsis")) {
        if (uiattr::ReadBool(pstrValue))
            m_uTextStyle |= DT_END_ELLIPSIS;
        else
            m_uTextStyle &= ~DT_END_ELLIPSIS;
    } else if (EqualsNoCase(pstrName, L"wordbreak")) {
        // Wrapping and DT_SINGLELINE exclude each other, so each branch sets one and clears the
        // other.
        if (uiattr::ReadBool(pstrValue)) {
            m_uTextStyle &= ~DT_SINGLELINE;
            m_uTextStyle |= DT_WORDBREAK | DT_EDITCONTROL;
        } else {
            m_uTextStyle &= ~(DT_WORDBREAK | DT_EDITCONTROL);
            m_uTextStyle |= DT_SINGLELINE;
        }
    } else if (EqualsNoCase(pstrName, L"noprefix")) {
        if (uiattr::ReadBool(pstrValue))
            m_uTextStyle |= DT_NOPREFIX;
        else
            m_uTextStyle &= ~DT_NOPREFIX;
    } else if (EqualsNoCase(pstrName, L"font")) {
        SetFont(uiattr::ReadInt(pstrValue));
    } else if (EqualsNoCase(pstrName, L"textcolor")) {
        SetTextColor(uiattr::ReadColor(pstrValue, false));
    } else if (EqualsNoCase(pstrName, L"disabledtextcolor")) {
        SetDisabledTextColor(uiattr::ReadColor(pstrValue, false));
    } else if (EqualsNoCase(pstrName, L"textpadding")) {
        int v[4];
        uiattr::ReadInts(pstrValue, v, 4);
        SetTextPadding(RECT{v[0], v[1], v[2], v[3]});
    } else if (EqualsNoCase(pstrName, L"showhtml")) {
        SetShowHtml(uiattr::ReadBool(pstrValue));
    } else {
        CControlUI::SetAttribute(pstrName, pstrValue);
    }
}

// A scale that is not positive falls back to 100, because the result is a divisor in UnscaleRound.
int CLabelUI::ScalePercent() const {
    if (m_pManager == nullptr) return 100;
    const int scale = m_pManager->GetDPIObj()->GetScale();
    return scale > 0 ? scale : 100;
}

// With DT_CALCRECT the render call writes the bounds the text needs into rc instead of painting;
// without a manager or paint DC the result is an empty rectangle.
RECT CLabelUI::MeasureText(const CUIString& text, RECT rc) const {
    if (m_pManager == nullptr) return RECT{0, 0, 0, 0};
    HDC hDC = m_pManager->GetPaintDC();
    if (hDC == nullptr) return RECT{0, 0, 0, 0};
    if (m_bShowHtml) {
        int nLinks = 0;
        CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, text, m_dwTextColor, nullptr, nullptr, nLinks,
                                    m_iFont, m_uTextStyle | DT_CALCRECT);
    } else {
        CRenderEngine::DrawText(hDC, m_pManager, rc, text, m_dwTextColor, m_iFont,
                                m_uTextStyle | DT_CALCRECT);
    }
    return rc;
}

SIZE CLabelUI::EstimateSize(SIZE szAvailable) {
    if (!m_bAutoCalcWidth && !m_bAutoCalcHeight) return CControlUI::EstimateSize(szAvailable);
    if (m_pManager == nullptr) return CControlUI::EstimateSize(szAvailable);

    // The text is measured in the space the layout offers, which bounds wrapped text.
    const RECT rcMeasured = MeasureText(GetText(), RECT{0, 0, szAvailable.cx, szAvailable.cy});
    // Padding is scaled to match the measured pixels before they are added together.
    const RECT rcPadding = ScaleRect(m_rcTextPadding);
    const int scale = ScalePercent();
    if (m_bAutoCalcWidth) {
        const long long width =
            static_cast<long long>(rcMeasured.right) - rcMeasured.left + rcPadding.left + rcPadding.right;
        // The fixed size is stored in unscaled units, so the pixel sum is divided by the scale.
        // Example: 150 pixels at 150 percent are stored as 100.
        const int fixed = UnscaleRound(width, scale);
        // A negative sum from negative paddings becomes 0.
        m_cxyFixed.cx = fixed > 0 ? fixed : 0;
    }
    if (m_bAutoCalcHeight) {
        const long long height =
            static_cast<long long>(rcMeasured.bottom) - rcMeasured.top + rcPadding.top + rcPadding.bottom;
        const int fixed = UnscaleRound(height, scale);
        m_cxyFixed.cy = fixed > 0 ? fixed : 0;
    }
    return SIZE{GetFixedWidth(), GetFixedHeight()};
}

RECT CLabelUI::TextRect(bool bScaled) const {
    const RECT pad = bScaled ? ScaleRect(m_rcTextPadding) : m_rcTextPadding;
    return RECT{ClampInt(static_cast<long long>(m_rcItem.left) + pad.left),
                ClampInt(static_cast<long long>(m_rcItem.top) + pad.top),
                ClampInt(static_cast<long long>(m_rcItem.right) - pad.right),
                ClampInt(static_cast<long long>(m_rcItem.bottom) - pad.bottom)};
}

// Because the defaults are written into the fields, a later change of the window's defaults no
// longer reaches this label, and a colour explicitly set to 0 is treated as unset.
void CLabelUI::ResolveDefaultColors() {
    if (m_pManager == nullptr) return;
    if (m_dwTextColor == 0) m_dwTextColor = m_pManager->GetDefaultFontColor();
    if (m_dwDisabledTextColor == 0) m_dwDisabledTextColor = m_pManager->GetDefaultDisabledColor();
}

void CLabelUI::PaintText(HDC hDC) {
    if (m_pManager == nullptr) return;
    // Colours are resolved before the empty-text check, so they are filled even when nothing is
    // drawn.
    ResolveDefaultColors();
    RECT rc = TextRect(true);

    const CUIString text = GetText();
    // An empty text paints nothing.
    if (text.IsEmpty()) return;
    // A disabled label draws in the disabled colour.
    const DWORD color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
    if (m_bShowHtml) {
        int nLinks = 0;
        CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, text, color, nullptr, nullptr, nLinks, m_iFont,
                                    m_uTextStyle);
    } else {
        CRenderEngine::DrawText(hDC, m_pManager, rc, text, color, m_iFont, m_uTextStyle);
    }
}
