// The scroll bar: layout of arrows, track and thumb; arrow, page, drag and wheel scrolling with
// repeat while held; skin images per part and state with plain default colours.
#include "ui/controls/UIScrollBar.h"

#include <climits>
#include <cwchar>
#include <cwctype>

#include "ui/controls/UIAttributeValue.h"
#include "ui/controls/UIContainer.h"
#include "ui/core/UIManager.h"
#include "ui/render/UIRender.h"

using uiattr::EqualsNoCase;

namespace {

// The id that DoEvent passes to SetTimer while an arrow or the track is held; UIEVENT_TIMER events
// with this id drive RepeatHeldAction. kRepeatDelay is the interval passed with it.
const UINT kRepeatTimer = 10;
const UINT kRepeatDelay = 50;

typedef long long Wide;

// Clamps a 64-bit result into int range. Layout sums such as left + button are done in Wide, so a
// bar near INT_MAX clamps instead of wrapping.
int ToInt(Wide v) {
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// The rectangle is half-open, so a point on rc.right or rc.bottom is outside. An empty rectangle
// such as a hidden arrow's {0,0,0,0} contains no point.
bool InRect(const RECT& rc, POINT pt) {
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

// Only the prefix's length is compared. A text shorter than the prefix fails at its terminator, so
// "thumbhotimage" matches "thumb" and leaves "hotimage" for the caller.
bool StartsWithNoCase(LPCTSTR text, LPCTSTR prefix) {
    for (; *prefix != L'\0'; ++text, ++prefix)
        if (*text == L'\0' || towlower(*text) != towlower(*prefix)) return false;
    return true;
}

// Zero or negative width or height counts as empty, which covers the zeroed rectangles of hidden
// arrows and of a thumb that has no range.
bool IsEmptyRect(const RECT& rc) {
    return rc.right <= rc.left || rc.bottom <= rc.top;
}

// Plain colours of a bar without images.
const DWORD kTrackColor = 0xFFF0F0F0;
// Indexed 0, 1, 2 by the plain lambda in DoPaint: pushed wins over hot.
const DWORD kButtonColor[3] = {0xFFE2E2E2, 0xFFCFCFCF, 0xFFB5B5B5}; // normal, hot, pushed
const DWORD kThumbColor[3] = {0xFFC2C2C2, 0xFFA6A6A6, 0xFF8A8A8A};
const DWORD kArrowColor = 0xFF5F5F5F;
const DWORD kArrowDisabledColor = 0xFFB4B4B4;

// The order must match the Part enum, because SetAttribute casts the loop index to Part. The state
// names follow the image state index: normal 0, hot 1, pushed 2, disabled 3.
const wchar_t* const kPartNames[] = {L"button1", L"button2", L"thumb", L"rail", L"bk"};
const wchar_t* const kStateNames[] = {L"normalimage", L"hotimage", L"pushedimage", L"disabledimage"};

} // namespace

CScrollBarUI::CScrollBarUI()
    : m_pOwner(nullptr), m_bHorizontal(false), m_nRange(100), m_nScrollPos(0), m_nLineSize(8),
      m_bShowButton1(true), m_bShowButton2(true), m_rcButton1{}, m_rcButton2{}, m_rcThumb{},
      m_uButton1State(0), m_uButton2State(0), m_uThumbState(0), m_nTrackHeld(0), m_ptLastMouse{0, 0},
      m_nLastScrollPos(0), m_bTimerRunning(false) {
    // A new bar is vertical, so the default thickness goes into the fixed width; SetHorizontal
    // moves it to the height.
    m_cxyFixed.cx = kDefaultSize;
    m_ptLastMouse = POINT{0, 0};
}

CControlUI* CScrollBarUI::CreateControl() {
    return new CScrollBarUI();
}

LPCTSTR CScrollBarUI::GetClass() const {
    return L"ScrollBarUI";
}

LPVOID CScrollBarUI::GetInterface(LPCTSTR pstrName) {
    if (EqualsNoCase(pstrName, L"ScrollBar")) return static_cast<CScrollBarUI*>(this);
    return CControlUI::GetInterface(pstrName);
}

CContainerUI* CScrollBarUI::GetOwner() const {
    return m_pOwner;
}

void CScrollBarUI::SetOwner(CContainerUI* pOwner) {
    m_pOwner = pOwner;
}

void CScrollBarUI::SetVisible(bool bVisible) {
    // Returning on no change avoids needless repaints and keeps StopHolding from cutting a press
    // short.
    if (m_bVisible == bVisible) return;
    if (!bVisible) StopHolding();
    // A bar of its own is laid out by its parent like any control: hiding it gives its room back.
    if (m_pOwner == nullptr) {
        CControlUI::SetVisible(bVisible);
        return;
    }
    // Effective visibility is compared before and after, so changing m_bVisible without changing
    // IsVisible() does not repaint.
    const bool wasVisible = IsVisible();
    m_bVisible = bVisible;
    if (m_bFocused) m_bFocused = false;
    // The owner lays the bar out; it must not ask its own parent for a new layout.
    if (IsVisible() != wasVisible) Invalidate();
}

void CScrollBarUI::SetEnabled(bool bEnable) {
    CControlUI::SetEnabled(bEnable);
    // A disabled bar drops hot, pushed and captured flags so it paints in its plain state, and any
    // repeat is stopped.
    if (!IsEnabled()) {
        m_uButton1State = m_uButton2State = m_uThumbState = 0;
        StopHolding();
    }
}

void CScrollBarUI::StopHolding() {
    // A held arrow or track must not go on stepping a bar that is gone from view or disabled.
    m_uButton1State &= ~(kPushed | kCaptured);
    m_uButton2State &= ~(kPushed | kCaptured);
    m_uThumbState &= ~(kPushed | kCaptured);
    m_nTrackHeld = 0;
    // The timer is killed only if it was started, and the flag is reset so the next press can
    // start it again.
    if (m_bTimerRunning) {
        KillTimer(kRepeatTimer);
        m_bTimerRunning = false;
    }
}

void CScrollBarUI::SetFocus() {
    // A bar takes no focus of its own: its owner gets it.
    if (m_pOwner != nullptr)
        m_pOwner->SetFocus();
    else
        CControlUI::SetFocus();
}

bool CScrollBarUI::IsHorizontal() const {
    return m_bHorizontal;
}

void CScrollBarUI::SetHorizontal(bool bHorizontal) {
    if (m_bHorizontal == bHorizontal) return;
    m_bHorizontal = bHorizontal;
    if (m_bHorizontal) {
        // Thickness moves across only when the new cross dimension is 0. For example, cx=16, cy=0
        // becomes cx=0, cy=16, while a bar with both sizes set keeps them.
        if (m_cxyFixed.cy == 0) {
            m_cxyFixed.cy = m_cxyFixed.cx;
            m_cxyFixed.cx = 0;
        }
    } else if (m_cxyFixed.cx == 0) {
        m_cxyFixed.cx = m_cxyFixed.cy;
        m_cxyFixed.cy = 0;
    }
    // Orientation changes the layout, so the owner or the parent is asked to lay out again.
    if (m_pOwner != nullptr)
        m_pOwner->NeedUpdate();
    else
        NeedParentUpdate();
}

int CScrollBarUI::GetScrollRange() const {
    return m_nRange;
}

void CScrollBarUI::SetScrollRange(int nRange) {
    // For example, with range 100 and position 80, setting range 50 pulls the position to 50
    // before SetPos lays out the thumb again.
    if (nRange < 0) nRange = 0;
    if (m_nRange == nRange) return;
    m_nRange = nRange;
    if (m_nScrollPos > m_nRange) m_nScrollPos = m_nRange;
    SetPos(m_rcItem, true);
}

int CScrollBarUI::GetScrollPos() const {
    return m_nScrollPos;
}

void CScrollBarUI::SetScrollPos(int nPos) {
    // Clamped into 0..range, so -5 becomes 0. No notification is sent here; ScrollTo sends it.
    if (nPos < 0) nPos = 0;
    if (nPos > m_nRange) nPos = m_nRange;
    if (m_nScrollPos == nPos) return;
    m_nScrollPos = nPos;
    SetPos(m_rcItem, true);
}

int CScrollBarUI::GetLineSize() const {
    return m_nLineSize;
}

void CScrollBarUI::SetLineSize(int nSize) {
    // Zero or negative sizes are ignored and the previous step is kept.
    if (nSize > 0) m_nLineSize = nSize;
}

bool CScrollBarUI::GetShowButton1() const {
    return m_bShowButton1;
}

void CScrollBarUI::SetShowButton1(bool bShow) {
    m_bShowButton1 = bShow;
    // SetPos on the current rectangle rebuilds the arrow, track and thumb rectangles for the new
    // arrow setting.
    SetPos(m_rcItem, true);
}

bool CScrollBarUI::GetShowButton2() const {
    return m_bShowButton2;
}

void CScrollBarUI::SetShowButton2(bool bShow) {
    m_bShowButton2 = bShow;
    SetPos(m_rcItem, true);
}

LPCTSTR CScrollBarUI::GetPartImage(Part part, int state) const {
    // An out-of-range part or a state outside 0..3 reads as an empty string and is ignored by
    // SetPartImage.
    if (part < 0 || part >= PartCount || state < 0 || state > 3) return L"";
    return m_sImages[part][state];
}

void CScrollBarUI::SetPartImage(Part part, int state, LPCTSTR pStrImage) {
    if (part < 0 || part >= PartCount || state < 0 || state > 3) return;
    m_sImages[part][state] = pStrImage != nullptr ? pStrImage : L"";
    Invalidate();
}

// The track is the span between the arrows, with a bar edge standing in for a hidden arrow. For
// example, a vertical bar 0..200 with 16-pixel arrows gives 16..184, which is 168. Arrows that
// overlap give 0.
int CScrollBarUI::TrackLength() const {
    const RECT& a = m_rcButton1;
    const RECT& b = m_rcButton2;
    if (m_bHorizontal) {
        const Wide start = IsEmptyRect(a) ? m_rcItem.left : a.right;
        const Wide end = IsEmptyRect(b) ? m_rcItem.right : b.left;
        return ToInt(end > start ? end - start : 0);
    }
    const Wide start = IsEmptyRect(a) ? m_rcItem.top : a.bottom;
    const Wide end = IsEmptyRect(b) ? m_rcItem.bottom : b.top;
    return ToInt(end > start ? end - start : 0);
}

int CScrollBarUI::ThumbLength() const {
    const Wide track = TrackLength();
    // The page the bar shows is about as long as the bar: the thumb is that share of the track.
    const Wide page =
        m_bHorizontal ? Wide(m_rcItem.right) - m_rcItem.left : Wide(m_rcItem.bottom) - m_rcItem.top;
    const Wide thickness =
        m_bHorizontal ? Wide(m_rcItem.bottom) - m_rcItem.top : Wide(m_rcItem.right) - m_rcItem.left;
    if (track <= 0 || page <= 0) return 0;
    // For example, track 168, page 200 and range 100 give 168*200/300 = 112. With range 0 the
    // thumb fills the track.
    Wide len = track * page / (page + m_nRange);
    // The thumb is at least as long as the bar is thick, and at least 8. The cap to the track
    // comes after, so a track shorter than that minimum gives a thumb of track length.
    const Wide minLen = thickness > 8 ? thickness : 8;
    if (len < minLen) len = minLen;
    if (len > track) len = track;
    return ToInt(len);
}

void CScrollBarUI::SetPos(RECT rc, bool bNeedInvalidate) {
    // The base class sets m_rcItem first; everything below is derived from it.
    CControlUI::SetPos(rc, bNeedInvalidate);
    const Wide left = m_rcItem.left, top = m_rcItem.top, right = m_rcItem.right, bottom = m_rcItem.bottom;
    const Wide length = m_bHorizontal ? right - left : bottom - top;
    const Wide thickness = m_bHorizontal ? bottom - top : right - left;
    // Arrows are square; when the bar is shorter than both, they share it.
    Wide button = thickness;
    // For example, a bar 20 long and 16 thick with both arrows shown gets 10-pixel arrows. With
    // one arrow and length 10, the next line makes the arrow 10.
    if (m_bShowButton1 && m_bShowButton2 && button * 2 > length) button = length / 2;
    if (button * 1 > length) button = length;
    if (button < 0) button = 0;

    // Parts are zeroed first, so a hidden arrow, or a thumb skipped by the returns below, stays
    // empty and is neither hit nor painted.
    m_rcButton1 = m_rcButton2 = m_rcThumb = RECT{0, 0, 0, 0};
    if (m_bHorizontal) {
        if (m_bShowButton1) m_rcButton1 = RECT{ToInt(left), ToInt(top), ToInt(left + button), ToInt(bottom)};
        if (m_bShowButton2)
            m_rcButton2 = RECT{ToInt(right - button), ToInt(top), ToInt(right), ToInt(bottom)};
    } else {
        if (m_bShowButton1) m_rcButton1 = RECT{ToInt(left), ToInt(top), ToInt(right), ToInt(top + button)};
        if (m_bShowButton2)
            m_rcButton2 = RECT{ToInt(left), ToInt(bottom - button), ToInt(right), ToInt(bottom)};
    }
    // With range 0 there is no thumb, so there is nothing to drag and presses on the track do not
    // page.
    if (m_nRange <= 0) return;
    const Wide track = TrackLength();
    const Wide thumb = ThumbLength();
    if (thumb <= 0) return;
    const Wide start = m_bHorizontal ? (IsEmptyRect(m_rcButton1) ? left : m_rcButton1.right)
                                     : (IsEmptyRect(m_rcButton1) ? top : m_rcButton1.bottom);
    // Wide keeps the product from overflowing. For example, (168-112)*50/100 = 28, so a thumb
    // starting at 16 spans 44..156.
    const Wide offset = (track - thumb) * m_nScrollPos / m_nRange;
    if (m_bHorizontal)
        m_rcThumb = RECT{ToInt(start + offset), ToInt(top), ToInt(start + offset + thumb), ToInt(bottom)};
    else
        m_rcThumb = RECT{ToInt(left), ToInt(start + offset), ToInt(right), ToInt(start + offset + thumb)};
}

void CScrollBarUI::ScrollTo(int nPos) {
    // Only this bar's axis of the owner's position is replaced; the owner then applies it.
    if (m_pOwner != nullptr) {
        SIZE sz = m_pOwner->GetScrollPos();
        if (m_bHorizontal)
            sz.cx = nPos;
        else
            sz.cy = nPos;
        m_pOwner->SetScrollPos(sz);
        return;
    }
    const int old = m_nScrollPos;
    SetScrollPos(nPos);
    // SetScrollPos clamps first, so a step past either end notifies only if the position actually
    // moved.
    if (m_nScrollPos != old && m_pManager != nullptr) m_pManager->SendNotify(this, UI_MSGTYPE_SCROLL);
}

void CScrollBarUI::LineStep(bool bForward) {
    if (m_pOwner != nullptr) {
        if (m_bHorizontal) {
            if (bForward)
                m_pOwner->LineRight();
            else
                m_pOwner->LineLeft();
        } else if (bForward) {
            m_pOwner->LineDown();
        } else {
            m_pOwner->LineUp();
        }
        return;
    }
    // For example, position 5 with line size 8 stepping backward gives -3, which SetScrollPos
    // clamps to 0.
    ScrollTo(ToInt(Wide(m_nScrollPos) + (bForward ? m_nLineSize : -m_nLineSize)));
}

void CScrollBarUI::PageStep(bool bForward) {
    if (m_pOwner != nullptr) {
        if (m_bHorizontal) {
            if (bForward)
                m_pOwner->PageRight();
            else
                m_pOwner->PageLeft();
        } else if (bForward) {
            m_pOwner->PageDown();
        } else {
            m_pOwner->PageUp();
        }
        return;
    }
    // Without an owner a page is the track length in pixels, taken as scroll units, or 1 when
    // there is no track.
    const int page = TrackLength() > 0 ? TrackLength() : 1;
    ScrollTo(ToInt(Wide(m_nScrollPos) + (bForward ? page : -page)));
}

void CScrollBarUI::RepeatHeldAction() {
    // One action per tick, tested in the order first arrow, second arrow, then track.
    if ((m_uButton1State & kPushed) != 0) {
        LineStep(false);
    } else if ((m_uButton2State & kPushed) != 0) {
        LineStep(true);
    } else if (m_nTrackHeld != 0) {
        // Paging stops once the thumb has reached the pointer.
        const POINT pt = m_pManager != nullptr ? m_pManager->GetMousePos() : m_ptLastMouse;
        const Wide at = m_bHorizontal ? pt.x : pt.y;
        const Wide thumbStart = m_bHorizontal ? m_rcThumb.left : m_rcThumb.top;
        const Wide thumbEnd = m_bHorizontal ? m_rcThumb.right : m_rcThumb.bottom;
        if (m_nTrackHeld < 0 && at < thumbStart) PageStep(false);
        // For example, with a thumb at 44..156 and the track held at y=170, each tick pages
        // forward until the thumb's end passes 170.
        if (m_nTrackHeld > 0 && at >= thumbEnd) PageStep(true);
    }
}

void CScrollBarUI::DoEvent(TEventUI& event) {
    // With mouse input off, mouse events go to the owner, so the container still receives wheel
    // and clicks.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pOwner != nullptr)
            m_pOwner->DoEvent(event);
        else
            CControlUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
        return;
    case UIEVENT_BUTTONDOWN:
    // A double click counts as one more press, so rapid clicks on an arrow step every time.
    case UIEVENT_DBLCLICK: {
        if (!IsEnabled()) return;
        // The press point is the origin that thumb dragging measures from.
        m_ptLastMouse = event.ptMouse;
        m_nTrackHeld = 0;
        bool repeat = true;
        // Arrows are tested before the thumb and the track.
        if (InRect(m_rcButton1, event.ptMouse)) {
            m_uButton1State |= kPushed | kCaptured;
            LineStep(false);
        } else if (InRect(m_rcButton2, event.ptMouse)) {
            m_uButton2State |= kPushed | kCaptured;
            LineStep(true);
        } else if (InRect(m_rcThumb, event.ptMouse)) {
            m_uThumbState |= kPushed | kCaptured;
            // Dragging is measured from this position and the press point, not step by step, so
            // rounding does not build up.
            m_nLastScrollPos = m_nScrollPos;
            repeat = false;
        } else if (!IsEmptyRect(m_rcThumb)) {
            const Wide at = m_bHorizontal ? event.ptMouse.x : event.ptMouse.y;
            const bool before = at < (m_bHorizontal ? m_rcThumb.left : m_rcThumb.top);
            m_nTrackHeld = before ? -1 : 1;
            PageStep(!before);
        } else {
            repeat = false;
        }
        // SetTimer's result is kept, so StopHolding kills only a timer that was started. A thumb
        // press starts no repeat.
        if (repeat && !m_bTimerRunning) m_bTimerRunning = SetTimer(kRepeatTimer, kRepeatDelay);
        Invalidate();
        return;
    }
    case UIEVENT_BUTTONUP:
        // A release anywhere ends every hold and the repeat.
        StopHolding();
        Invalidate();
        return;
    case UIEVENT_MOUSEMOVE: {
        if ((m_uThumbState & kCaptured) != 0) {
            const Wide delta = m_bHorizontal ? Wide(event.ptMouse.x) - m_ptLastMouse.x
                                             : Wide(event.ptMouse.y) - m_ptLastMouse.y;
            // When the thumb fills the track, travel is 0 and dragging does nothing, which also
            // avoids dividing by 0.
            const Wide travel = Wide(TrackLength()) - ThumbLength();
            // For example, travel 56 and range 100: dragging 14 pixels adds 14*100/56 = 25 to the
            // start position.
            if (travel > 0) ScrollTo(ToInt(m_nLastScrollPos + delta * m_nRange / travel));
            return;
        }
        // Hover highlight of the part under the pointer.
        auto hover = [&](UINT& state, const RECT& rc) {
            const UINT old = state;
            if (IsEnabled() && InRect(rc, event.ptMouse))
                state |= kHot;
            else
                state &= ~kHot;
            return old != state;
        };
        bool changed = hover(m_uButton1State, m_rcButton1);
        // Each hover call comes before || changed, so every part's flag is updated and none is
        // skipped by short-circuiting.
        changed = hover(m_uButton2State, m_rcButton2) || changed;
        changed = hover(m_uThumbState, m_rcThumb) || changed;
        if (changed) Invalidate();
        return;
    }
    case UIEVENT_TIMER:
        // Only the repeat timer is handled here; other timer ids fall through to the owner or the
        // base class.
        if (event.wParam == kRepeatTimer) {
            RepeatHeldAction();
            return;
        }
        break;
    case UIEVENT_SCROLLWHEEL:
        if (m_pOwner != nullptr) {
            m_pOwner->DoEvent(event);
            return;
        }
        // SB_LINEDOWN steps forward; any other code steps backward.
        LineStep(LOWORD(event.wParam) == SB_LINEDOWN);
        return;
    case UIEVENT_MOUSELEAVE:
        // Leaving clears only the hot flags; a held press stays pushed until the button comes up.
        m_uButton1State &= ~kHot;
        m_uButton2State &= ~kHot;
        m_uThumbState &= ~kHot;
        Invalidate();
        return;
    case UIEVENT_MOUSEENTER:
        return;
    default:
        break;
    }
    if (m_pOwner != nullptr)
        m_pOwner->DoEvent(event);
    else
        CControlUI::DoEvent(event);
}

// Image attributes are part name plus state name, matched case-insensitively. For example,
// "thumbhotimage" sets PartThumb state 1 and "bkNormalImage" sets PartBk state 0.
void CScrollBarUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (pstrName == nullptr) return;
    if (pstrValue == nullptr) pstrValue = L"";
    for (int part = 0; part < PartCount; part++) {
        const size_t prefix = wcslen(kPartNames[part]);
        if (!StartsWithNoCase(pstrName, kPartNames[part])) continue;
        for (int state = 0; state < 4; state++) {
            if (EqualsNoCase(pstrName + prefix, kStateNames[state])) {
                SetPartImage(static_cast<Part>(part), state, pstrValue);
                return;
            }
        }
    }
    // The remaining attributes are read through ReadInt and ReadBool, and their setters apply
    // their own limits. Unknown names go to the base control.
    if (EqualsNoCase(pstrName, L"hor")) {
        // A container's bar has the orientation of its side: a style that turned the vertical
        // bar horizontal would leave it zero pixels wide and scrolling the wrong axis.
        if (m_pOwner == nullptr) SetHorizontal(uiattr::ReadBool(pstrValue));
    } else if (EqualsNoCase(pstrName, L"linesize"))
        SetLineSize(uiattr::ReadInt(pstrValue));
    else if (EqualsNoCase(pstrName, L"range"))
        SetScrollRange(uiattr::ReadInt(pstrValue));
    else if (EqualsNoCase(pstrName, L"value"))
        SetScrollPos(uiattr::ReadInt(pstrValue));
    else if (EqualsNoCase(pstrName, L"showbutton1"))
        SetShowButton1(uiattr::ReadBool(pstrValue));
    else if (EqualsNoCase(pstrName, L"showbutton2"))
        SetShowButton2(uiattr::ReadBool(pstrValue));
    else
        CControlUI::SetAttribute(pstrName, pstrValue);
}

void CScrollBarUI::PaintPart(HDC hDC, Part part, const RECT& rc, UINT uState, DWORD dwPlain) {
    if (IsEmptyRect(rc)) return;
    // Disabled wins over pushed, which wins over hot. For example, a pushed and hot thumb uses
    // state 2.
    int state = 0;
    if (!IsEnabled())
        state = 3;
    else if ((uState & kPushed) != 0)
        state = 2;
    else if ((uState & kHot) != 0)
        state = 1;
    CUIString modify;
    // The destination is relative to the bar's top-left. For example, a bar at (100,50) with a
    // thumb at (100,94,116,206) gives dest='0,44,16,156'.
    modify.Format(L"dest='%d,%d,%d,%d'", rc.left - m_rcItem.left, rc.top - m_rcItem.top,
                  rc.right - m_rcItem.left, rc.bottom - m_rcItem.top);
    // The state's image, else the normal one, else the plain colour.
    if (!m_sImages[part][state].IsEmpty() && DrawImage(hDC, m_sImages[part][state], modify)) return;
    if (state != 0 && !m_sImages[part][0].IsEmpty() && DrawImage(hDC, m_sImages[part][0], modify)) return;
    // A plain colour of 0 draws nothing, which is how the rail, and the background of a styled
    // bar, stay image-only.
    if (dwPlain != 0) CRenderEngine::DrawColor(hDC, rc, dwPlain);
}

void CScrollBarUI::PaintArrow(HDC hDC, const RECT& rc, bool bForward, DWORD dwColor) {
    const Wide cx = (Wide(rc.left) + rc.right) / 2;
    const Wide cy = (Wide(rc.top) + rc.bottom) / 2;
    const Wide extent = (m_bHorizontal ? Wide(rc.bottom) - rc.top : Wide(rc.right) - rc.left) / 4;
    // Rows are a quarter of the thickness, kept within 2..6. For example, a 16-pixel arrow gets 4
    // one-pixel rows.
    const int rows = extent < 2 ? 2 : extent > 6 ? 6 : static_cast<int>(extent);
    // A triangle whose apex points to the start (up or left) or to the end (down or right).
    for (int i = 0; i < rows; i++) {
        // The row's half-width grows from 0 at the apex. Backward arrows start at 0, so the apex
        // is the first row; forward arrows reverse this.
        const Wide half = bForward ? rows - 1 - i : i;
        // Rows are centred along the bar's axis. For example, rows 4 and centre 100 put rows at
        // 98..101.
        const Wide at = (m_bHorizontal ? cx : cy) - rows / 2 + i;
        const RECT line = m_bHorizontal
                              ? RECT{ToInt(at), ToInt(cy - half), ToInt(at + 1), ToInt(cy + half + 1)}
                              : RECT{ToInt(cx - half), ToInt(at), ToInt(cx + half + 1), ToInt(at + 1)};
        CRenderEngine::DrawColor(hDC, line, dwColor);
    }
}

bool CScrollBarUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
    // Background colours, images and border set on the bar itself come first.
    CControlUI::DoPaint(hDC, rcPaint, pStopControl);
    // The default track colour is used only when the bar has neither a back colour nor a
    // background image.
    const bool plainTrack = m_dwBackColor == 0 && m_sBkImage.IsEmpty();
    PaintPart(hDC, PartBk, m_rcItem, 0, plainTrack ? kTrackColor : 0);

    const auto plain = [](const DWORD* colors, UINT state) {
        return (state & kPushed) != 0 ? colors[2] : (state & kHot) != 0 ? colors[1] : colors[0];
    };
    // The drawn arrow glyph appears only when a button has no normal image. An image set for
    // another state alone still gets the glyph.
    const bool images1 = !m_sImages[PartButton1][0].IsEmpty();
    const bool images2 = !m_sImages[PartButton2][0].IsEmpty();
    PaintPart(hDC, PartButton1, m_rcButton1, m_uButton1State, plain(kButtonColor, m_uButton1State));
    if (!images1 && !IsEmptyRect(m_rcButton1))
        PaintArrow(hDC, m_rcButton1, false, IsEnabled() ? kArrowColor : kArrowDisabledColor);
    PaintPart(hDC, PartButton2, m_rcButton2, m_uButton2State, plain(kButtonColor, m_uButton2State));
    if (!images2 && !IsEmptyRect(m_rcButton2))
        PaintArrow(hDC, m_rcButton2, true, IsEnabled() ? kArrowColor : kArrowDisabledColor);

    // An empty thumb (range 0) paints neither thumb nor rail.
    if (!IsEmptyRect(m_rcThumb)) {
        // The plain thumb keeps a margin of 2 pixels across the bar.
        RECT rcThumb = m_rcThumb;
        const bool thumbImages = !m_sImages[PartThumb][0].IsEmpty();
        if (!thumbImages) {
            if (m_bHorizontal) {
                rcThumb.top += 2;
                rcThumb.bottom -= 2;
            } else {
                rcThumb.left += 2;
                rcThumb.right -= 2;
            }
        }
        PaintPart(hDC, PartThumb, rcThumb, m_uThumbState, plain(kThumbColor, m_uThumbState));
        // The rail is drawn over the thumb's full rectangle with no plain colour, so it shows only
        // when a rail image is set.
        PaintPart(hDC, PartRail, m_rcThumb, m_uThumbState, 0);
    }
    return true;
}
