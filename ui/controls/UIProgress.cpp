// The progress bar: range, value, the filled share by colour or by a clipped or stretched image.
#include "ui/controls/UIProgress.h"

#include <climits>

#include "ui/controls/UIAttributeValue.h"
#include "ui/core/UIManager.h"
#include "ui/render/UIRender.h"

using uiattr::EqualsNoCase;

namespace {

int ClampInt(long long v) {
    // Saturates rather than wrapping. For example, 3,000,000,000 becomes INT_MAX.
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// a * b / c truncated toward zero. The product of a bar width and a value span can each be
// near 2^32, which overflows even 64 bits; the quotient is bounded so that adding an edge to it
// stays in 64 bits.
long long MulDivWide(long long a, long long b, long long c) {
    // A zero divisor gives 0. The callers run RepairRange first, so their range is at least 1.
    if (c == 0) return 0;
    // The 128-bit product holds, for example, 2^32 * 2^32 = 2^64 without overflow before it is
    // divided.
    const __int128 q = static_cast<__int128>(a) * b / c;
    // The quotient is limited to ±2^40, so adding an int edge to it stays well within 64 bits
    // before ClampInt.
    const long long limit = 1LL << 40;
    return q > limit ? limit : q < -limit ? -limit : static_cast<long long>(q);
}

// number * 100 / scale, rounded to the nearest integer.
int Unscale(int number, int scale) {
    const long long product = static_cast<long long>(number) * 100;
    // Adding or subtracting half the scale rounds half away from zero. With a scale of 150, 151
    // gives (15100 + 75) / 150 = 101, and -151 gives -101. A scale of 100 returns the number
    // unchanged.
    const long long half = scale / 2;
    return ClampInt(product >= 0 ? (product + half) / scale : (product - half) / scale);
}

} // namespace

// Range 0 to 100 with the value at 0, horizontal, with the fore image stretched and no text.
CProgressUI::CProgressUI()
    : m_bShowText(false), m_bHorizontal(true), m_bStretchForeImage(true), m_nMax(100), m_nMin(0),
      m_nValue(0) {
    // The percentage text, once shown, is centred on a single line in a bar 12 pixels high.
    m_uTextStyle = DT_SINGLELINE | DT_CENTER;
    SetFixedHeight(12);
}

CControlUI* CProgressUI::CreateControl() {
    return new CProgressUI();
}

LPCTSTR CProgressUI::GetClass() const {
    return L"ProgressUI";
}

LPVOID CProgressUI::GetInterface(LPCTSTR pstrName) {
    if (EqualsNoCase(pstrName, L"Progress")) return static_cast<CProgressUI*>(this);
    return CLabelUI::GetInterface(pstrName);
}

bool CProgressUI::IsHorizontal() const {
    return m_bHorizontal;
}

void CProgressUI::SetHorizontal(bool bHorizontal) {
    if (m_bHorizontal == bHorizontal) return;
    m_bHorizontal = bHorizontal;
    Invalidate();
}

int CProgressUI::GetMinValue() const {
    return m_nMin;
}

void CProgressUI::SetMinValue(int nMin) {
    // Neither bound moves the value or checks the other bound. RepairRange repairs the pair at
    // paint time.
    m_nMin = nMin;
    Invalidate();
}

int CProgressUI::GetMaxValue() const {
    return m_nMax;
}

void CProgressUI::SetMaxValue(int nMax) {
    m_nMax = nMax;
    Invalidate();
}

int CProgressUI::GetValue() const {
    return m_nValue;
}

void CProgressUI::SetValue(int nValue) {
    // Values outside the current range are dropped, not clamped. With the default maximum of 100,
    // writing a "value" of 150 before a "max" of 200 leaves the value at 0.
    if (nValue == m_nValue || nValue < m_nMin || nValue > m_nMax) return;
    m_nValue = nValue;
    Invalidate();
    UpdateText();
}

bool CProgressUI::IsStretchForeImage() const {
    return m_bStretchForeImage;
}

void CProgressUI::SetStretchForeImage(bool bStretchForeImage) {
    if (m_bStretchForeImage == bStretchForeImage) return;
    m_bStretchForeImage = bStretchForeImage;
    Invalidate();
}

bool CProgressUI::IsShowText() const {
    return m_bShowText;
}

void CProgressUI::SetShowText(bool bShowText) {
    if (m_bShowText == bShowText) return;
    m_bShowText = bShowText;
    // Hiding clears the label. Showing it again writes no text until the next SetValue.
    if (!m_bShowText) SetText(L"");
}

void CProgressUI::UpdateText() {
    if (!m_bShowText) return;
    // The range may be empty or reversed before the first paint repairs it; the text then shows
    // what the bar will show (a full or empty bar) instead of dividing by zero.
    const long long range = static_cast<long long>(m_nMax) - m_nMin;
    float percent = 0.0f;
    // For example, a range of 0 to 200 with a value of 50 gives 25.0, printed as "25%".
    if (range > 0) percent = static_cast<float>(static_cast<long long>(m_nValue) - m_nMin) * 100.0f / range;
    CUIString text;
    text.Format(L"%.0f%%", static_cast<double>(percent));
    SetText(text);
}

void CProgressUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (pstrName == nullptr) return;
    if (pstrValue == nullptr) pstrValue = L"";
    if (EqualsNoCase(pstrName, L"hor"))
        SetHorizontal(uiattr::ReadBool(pstrValue));
    else if (EqualsNoCase(pstrName, L"min"))
        SetMinValue(uiattr::ReadInt(pstrValue));
    else if (EqualsNoCase(pstrName, L"max"))
        SetMaxValue(uiattr::ReadInt(pstrValue));
    else if (EqualsNoCase(pstrName, L"value"))
        SetValue(uiattr::ReadInt(pstrValue));
    else if (EqualsNoCase(pstrName, L"isstretchfore"))
        SetStretchForeImage(uiattr::ReadBool(pstrValue));
    else
        CLabelUI::SetAttribute(pstrName, pstrValue);
}

// For example, min = max = 5 becomes max 6. min = INT_MAX becomes INT_MAX - 1 to INT_MAX. The
// value is then clamped into the repaired range.
void CProgressUI::RepairRange() {
    // INT_MAX as the minimum has no larger maximum: the minimum steps down instead.
    if (m_nMax <= m_nMin) {
        if (m_nMin == INT_MAX) m_nMin = INT_MAX - 1;
        m_nMax = m_nMin + 1;
    }
    if (m_nValue > m_nMax) m_nValue = m_nMax;
    if (m_nValue < m_nMin) m_nValue = m_nMin;
}

void CProgressUI::PaintForeColor(HDC hDC) {
    // A zero fore colour paints nothing and leaves the range unrepaired.
    if (m_dwForeColor == 0) return;
    RepairRange();
    const long long range = static_cast<long long>(m_nMax) - m_nMin;
    RECT rc = m_rcItem;
    if (m_bHorizontal) {
        // The coloured part grows from the left. A width of 200 with a value of 30 in 0 to 100
        // gives right = left + 60.
        rc.right = ClampInt(rc.left + MulDivWide(static_cast<long long>(m_rcItem.right) - m_rcItem.left,
                                                 static_cast<long long>(m_nValue) - m_nMin, range));
    } else {
        // Vertically, the coloured rectangle runs from the top down by the share above the value.
        // A height of 100 with a value of 30 in 0 to 100 gives bottom = top + 70.
        rc.bottom = ClampInt(rc.top + MulDivWide(static_cast<long long>(m_rcItem.bottom) - m_rcItem.top,
                                                 static_cast<long long>(m_nMax) - m_nValue, range));
    }
    CRenderEngine::DrawColor(hDC, rc, GetAdjustColor(m_dwForeColor));
}

void CProgressUI::PaintForeImage(HDC hDC) {
    // The range is repaired even when no image follows, so the members are normalised here as
    // well.
    RepairRange();
    const long long range = static_cast<long long>(m_nMax) - m_nMin;
    const long long w = static_cast<long long>(m_rcItem.right) - m_rcItem.left;
    const long long h = static_cast<long long>(m_rcItem.bottom) - m_rcItem.top;
    int fill = 0;
    int offset = 0;
    if (m_bHorizontal) {
        // Horizontal: the filled width from the control's own left edge, with no offset.
        fill = ClampInt(MulDivWide(static_cast<long long>(m_nValue) - m_nMin, w, range));
    } else {
        // Vertical: the offset is the height above the value, and the image covers the full width
        // from the offset to the bottom.
        offset = ClampInt(MulDivWide(static_cast<long long>(m_nMax) - m_nValue, h, range));
        fill = ClampInt(w);
    }
    if (m_sForeImage.IsEmpty()) return;

    // A missing manager or a non-positive scale counts as 100. Unscale then turns pixel amounts
    // into units at scale 100; for example, a fill of 150 pixels at scale 150 becomes 100.
    const int scale = m_pManager != nullptr && m_pManager->GetDPIObj()->GetScale() > 0
                          ? m_pManager->GetDPIObj()->GetScale()
                          : 100;
    const int a = Unscale(fill, scale);
    const int b = Unscale(ClampInt(h - offset), scale);
    const int c = Unscale(0, scale);
    const int d = Unscale(offset, scale);
    m_sForeImageModify.Empty();
    // Stretched: only a destination is given, so the whole image fits the filled rectangle.
    // Otherwise the source equals the destination, so the image is cut to that same rectangle. A
    // width of 200 at half value and scale 100 gives dest='0,0,100,h'.
    if (m_bStretchForeImage)
        m_sForeImageModify.Format(L"dest='%d,%d,%d,%d'", c, d, ClampInt(static_cast<long long>(c) + a),
                                  ClampInt(static_cast<long long>(d) + b));
    else
        m_sForeImageModify.Format(
            L"dest='%d,%d,%d,%d' source='%d,%d,%d,%d'", c, d, ClampInt(static_cast<long long>(c) + a),
            ClampInt(static_cast<long long>(d) + b), c, d, ClampInt(static_cast<long long>(c) + a),
            ClampInt(static_cast<long long>(d) + b));
    DrawImage(hDC, m_sForeImage, m_sForeImageModify);
}
