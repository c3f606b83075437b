// The control base's live half: events, focus, timers, the paint steps and the pane animation.
#include "ui/controls/UIControl.h"

#include <optional>

#include "ui/core/UIManager.h"
#include "ui/render/UIRender.h"

namespace {

const int kPaneShow = 9990;
const int kPaneHide = 9991;

// Stores the overlap of a and b in dst and reports whether it is non-empty; an empty overlap
// leaves dst all zeros. Example: a {0,0,100,50} and b {80,40,200,90} give {80,40,100,50}.
bool IntersectInto(RECT& dst, const RECT& a, const RECT& b) {
    dst.left = a.left > b.left ? a.left : b.left;
    dst.top = a.top > b.top ? a.top : b.top;
    dst.right = a.right < b.right ? a.right : b.right;
    dst.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    if (dst.right <= dst.left || dst.bottom <= dst.top) {
        dst = RECT{0, 0, 0, 0};
        return false;
    }
    return true;
}

} // namespace

void CControlUI::SetFocus() {
    if (m_pManager != nullptr) m_pManager->SetFocus(this);
}

bool CControlUI::SetTimer(UINT nTimerID, UINT nElapse) {
    if (m_pManager == nullptr) return false;
    return m_pManager->SetTimer(this, nTimerID, nElapse);
}

void CControlUI::KillTimer(UINT nTimerID) {
    if (m_pManager != nullptr) m_pManager->KillTimer(this, nTimerID);
}

// ---- events ----

void CControlUI::Event(TEventUI& event) {
    if (OnEvent(&event)) DoEvent(event);
}

void CControlUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
    case UIEVENT_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(m_wCursor != 0 ? m_wCursor : 32512)));
        return;
    case UIEVENT_SETFOCUS:
        m_bFocused = true;
        Invalidate();
        return;
    case UIEVENT_KILLFOCUS:
        m_bFocused = false;
        Invalidate();
        return;
    case UIEVENT_TIMER:
        // The pane animation uses its own id as the timer id, so only that timer steps it; the
        // timer notification still goes out for every timer, this one included.
        if (m_nPaneAnimation != 0 && event.wParam == static_cast<WPARAM>(m_nPaneAnimation))
            OnPaneAnimationStep();
        if (m_pManager != nullptr) m_pManager->SendNotify(this, UI_MSGTYPE_TIMER, event.wParam, event.lParam);
        return;
    case UIEVENT_CONTEXTMENU:
        // With the menu unused the event is not ended here and falls through to the parent below.
        if (IsContextMenuUsed()) {
            if (m_pManager != nullptr)
                m_pManager->SendNotify(this, UI_MSGTYPE_MENU, event.wParam, event.lParam);
            return;
        }
        break;
    default:
        break;
    }
    // Bubbling calls the parent's DoEvent directly, so the parent's OnEvent listeners are skipped;
    // at the root, with no parent, the event simply ends.
    if (m_pParent != nullptr) m_pParent->DoEvent(event);
}

bool CControlUI::OnEnableResponseDefaultKeyEvent(WPARAM /*wParam*/) {
    return true;
}

// ---- painting ----

bool CControlUI::Paint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
    // Reaching the stop control ends the whole paint, hence false; a control that does not touch
    // the paint rectangle returns true so painting goes on with the rest.
    if (pStopControl == this) return false;
    if (!IntersectInto(m_rcPaint, rcPaint, m_rcItem)) return true;
    // A listener refusing the paint skips this control's drawing but not the rest of the paint.
    if (OnPaint && !OnPaint(hDC)) return true;
    return DoPaint(hDC, m_rcPaint, pStopControl);
}

bool CControlUI::DoPaint(HDC hDC, const RECT& /*rcPaint*/, CControlUI* /*pStopControl*/) {
    const SIZE round = GetBorderRound();
    // The clip object is kept in the optional until DoPaint returns, spanning every paint step
    // below.
    std::optional<CRenderClip> roundClip;
    if (round.cx > 0 || round.cy > 0) {
        roundClip.emplace();
        CRenderClip::GenerateRoundClip(hDC, m_rcPaint, m_rcItem, round.cx, round.cy, *roundClip);
    }
    PaintBkColor(hDC);
    PaintBkImage(hDC);
    PaintStatusImage(hDC);
    PaintForeColor(hDC);
    PaintForeImage(hDC);
    PaintText(hDC);
    PaintBorder(hDC);
    return true;
}

DWORD CControlUI::GetAdjustColor(DWORD dwColor) const {
    if (!m_bColorHSL) return dwColor;
    // No process-wide hue, saturation and lightness are set yet: the neutral values.
    return CRenderEngine::AdjustColor(dwColor, 180, 100, 100);
}

void CControlUI::PaintBkColor(HDC hDC) {
    if (m_dwBackColor == 0) return;
    // Any gradient text other than "hor", compared without case, gives a vertical gradient; an
    // empty one included.
    const bool bVertical = m_sGradient.CompareNoCase(L"hor") != 0;
    // One colour is a plain fill; two make a single gradient across the whole item.
    if (m_dwBackColor2 == 0) {
        const DWORD color = GetAdjustColor(m_dwBackColor);
        // A translucent colour covers the whole item, so each paint blends the same way.
        CRenderEngine::DrawColor(hDC, (m_dwBackColor >> 24) < 0xFF ? m_rcItem : m_rcPaint, color);
        return;
    }
    // Three colours split the item at its midpoint: top 10 and bottom 50 give the first gradient
    // over 10 to 30 and the second over 30 to 50.
    if (m_dwBackColor3 == 0) {
        CRenderEngine::DrawGradient(hDC, m_rcItem, GetAdjustColor(m_dwBackColor),
                                    GetAdjustColor(m_dwBackColor2), bVertical, 16);
        return;
    }
    RECT rc = m_rcItem;
    rc.bottom = (m_rcItem.bottom + m_rcItem.top) / 2;
    CRenderEngine::DrawGradient(hDC, rc, GetAdjustColor(m_dwBackColor), GetAdjustColor(m_dwBackColor2),
                                bVertical, 8);
    rc.top = rc.bottom;
    rc.bottom = m_rcItem.bottom;
    CRenderEngine::DrawGradient(hDC, rc, GetAdjustColor(m_dwBackColor2), GetAdjustColor(m_dwBackColor3),
                                bVertical, 8);
}

void CControlUI::PaintBkImage(HDC hDC) {
    if (m_sBkImage.IsEmpty()) return;
    DrawImage(hDC, m_sBkImage);
}

void CControlUI::PaintStatusImage(HDC /*hDC*/) {}

void CControlUI::PaintForeColor(HDC hDC) {
    CRenderEngine::DrawColor(hDC, m_rcItem, GetAdjustColor(m_dwForeColor));
}

void CControlUI::PaintForeImage(HDC hDC) {
    if (m_sForeImage.IsEmpty()) return;
    DrawImage(hDC, m_sForeImage);
}

void CControlUI::PaintText(HDC /*hDC*/) {}

void CControlUI::PaintBorder(HDC hDC) {
    // All three colours zero means no border at all.
    if (m_dwBorderColor == 0 && m_dwFocusBorderColor == 0 && m_dwHotBorderColor == 0) return;
    const int nBorderSize = GetBorderSize();
    const SIZE cxyBorderRound = GetBorderRound();
    const RECT rcBorderSize = GetBorderRectSize();
    // A rounded border takes precedence over the rest and picks the focus, then hot, then normal
    // colour.
    if (nBorderSize >= 1 && (cxyBorderRound.cx > 0 || cxyBorderRound.cy > 0)) {
        DWORD color = m_dwBorderColor;
        if (IsFocused() && m_dwFocusBorderColor != 0)
            color = m_dwFocusBorderColor;
        else if (IsHot() && m_dwHotBorderColor != 0)
            color = m_dwHotBorderColor;
        CRenderEngine::DrawRoundRect(hDC, m_rcItem, nBorderSize, cxyBorderRound.cx, cxyBorderRound.cy,
                                     GetAdjustColor(color), m_nBorderStyle);
        return;
    }
    // Without rounding, a focus colour beats a hot one; both need a border size of at least 1.
    if (nBorderSize >= 1 && IsFocused() && m_dwFocusBorderColor != 0) {
        CRenderEngine::DrawRect(hDC, m_rcItem, nBorderSize, GetAdjustColor(m_dwFocusBorderColor),
                                m_nBorderStyle);
        return;
    }
    if (nBorderSize >= 1 && IsHot() && m_dwHotBorderColor != 0) {
        CRenderEngine::DrawRect(hDC, m_rcItem, nBorderSize, GetAdjustColor(m_dwHotBorderColor),
                                m_nBorderStyle);
        return;
    }
    // Per-side lines use only the normal border colour.
    if (rcBorderSize.left > 0 || rcBorderSize.top > 0 || rcBorderSize.right > 0 || rcBorderSize.bottom > 0) {
        const DWORD color = GetAdjustColor(m_dwBorderColor);
        if (rcBorderSize.left > 0) {
            RECT rc = {m_rcItem.left, m_rcItem.top, m_rcItem.left, m_rcItem.bottom};
            CRenderEngine::DrawLine(hDC, rc, rcBorderSize.left, color, m_nBorderStyle);
        }
        if (rcBorderSize.top > 0) {
            RECT rc = {m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.top};
            CRenderEngine::DrawLine(hDC, rc, rcBorderSize.top, color, m_nBorderStyle);
        }
        if (rcBorderSize.right > 0) {
            // RECT right and bottom edges are exclusive, so the right and bottom lines sit one
            // pixel inside them.
            RECT rc = {m_rcItem.right - 1, m_rcItem.top, m_rcItem.right - 1, m_rcItem.bottom};
            CRenderEngine::DrawLine(hDC, rc, rcBorderSize.right, color, m_nBorderStyle);
        }
        if (rcBorderSize.bottom > 0) {
            RECT rc = {m_rcItem.left, m_rcItem.bottom - 1, m_rcItem.right, m_rcItem.bottom - 1};
            CRenderEngine::DrawLine(hDC, rc, rcBorderSize.bottom, color, m_nBorderStyle);
        }
        return;
    }
    if (nBorderSize >= 1)
        CRenderEngine::DrawRect(hDC, m_rcItem, nBorderSize, GetAdjustColor(m_dwBorderColor), m_nBorderStyle);
}

void CControlUI::DoPostPaint(HDC /*hDC*/, const RECT& /*rcPaint*/) {}

bool CControlUI::DrawImage(HDC hDC, LPCTSTR pStrImage, LPCTSTR pStrModify) {
    if (m_pManager == nullptr) return false;
    return CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcPaint, pStrImage, pStrModify,
                                          m_instance);
}

// ---- pane animation ----

bool CControlUI::IsAnimationRunning(int nAnimationID) const {
    // Zero never counts as running, even when asked about id 0.
    return m_nPaneAnimation != 0 && m_nPaneAnimation == nAnimationID;
}

void CControlUI::SetPaneVisible(bool bVisible) {
    // Asking for the state already targeted, or a non-scale animation kind, changes nothing.
    if (bVisible == m_bPaneVisible) return;
    if (m_nAnimation < 3 || m_nAnimation > 5) return;
    // A running animation is stopped first, so a reversal restarts from the full or minimal size
    // rather than from the current frame.
    if (m_nPaneAnimation != 0) KillTimer(static_cast<UINT>(m_nPaneAnimation));

    // The full size is measured with the pane counted as shown and still.
    m_bPaneVisible = true;
    m_nPaneAnimation = 0;
    SIZE full = {GetFixedWidth(), GetFixedHeight()};
    RECT rc = {0, 0, 0, 0};
    // Only a side with no fixed size is taken from the parent, and only if CalcPos succeeds;
    // otherwise it stays zero.
    if ((full.cx == 0 || full.cy == 0) && m_pParent != nullptr && m_pParent->CalcPos(this, rc)) {
        if (full.cx == 0) full.cx = rc.right - rc.left;
        if (full.cy == 0) full.cy = rc.bottom - rc.top;
    }
    m_szAnimationFull = full;
    m_bPaneVisible = bVisible;
    m_nPaneFrame = 0;
    m_nPaneAnimation = bVisible ? kPaneShow : kPaneHide;
    // The scale animations grow along their own axes only.
    m_szAnimationCurrent = full;
    if (bVisible) {
        // A show starts at size 1 on each scaled axis; a hide starts at the full size.
        if (m_nAnimation != 4) m_szAnimationCurrent.cy = 1;
        if (m_nAnimation != 3) m_szAnimationCurrent.cx = 1;
        if (!m_bVisible) SetVisible(true);
    }
    if (m_nFrameCount <= 0 ||
        !SetTimer(static_cast<UINT>(m_nPaneAnimation), static_cast<UINT>(m_nFrameDelay))) {
        // Nothing to animate with: go to the end at once.
        m_nPaneFrame = m_nFrameCount > 0 ? m_nFrameCount - 1 : 0;
        OnPaneAnimationStep();
        return;
    }
    NeedParentUpdate();
}

void CControlUI::OnPaneAnimationStep() {
    if (m_nPaneAnimation == 0) return;
    m_nPaneFrame++;
    const bool bShow = m_nPaneAnimation == kPaneShow;
    // A count of zero or less is treated as 1, so one step always finishes.
    const int count = m_nFrameCount > 0 ? m_nFrameCount : 1;
    const int frame = m_nPaneFrame < count ? m_nPaneFrame : count;
    // Sizes move linearly between 1 and full: with full 101 and 10 frames, frame 5 moves 50,
    // giving 51 either way; frame 10 gives 101 when showing and 1 when hiding. The 64-bit product
    // keeps span times frame from overflowing.
    auto step = [&](LONG full) -> LONG {
        const long long span = static_cast<long long>(full) - 1;
        const long long moved = span * frame / count;
        return static_cast<LONG>(bShow ? 1 + moved : full - moved);
    };
    if (m_nAnimation != 4) m_szAnimationCurrent.cy = step(m_szAnimationFull.cy);
    if (m_nAnimation != 3) m_szAnimationCurrent.cx = step(m_szAnimationFull.cx);
    if (frame >= count) {
        KillTimer(static_cast<UINT>(m_nPaneAnimation));
        m_nPaneAnimation = 0;
        if (!bShow) SetVisible(false);
    }
    NeedParentUpdate();
}
