// The scroll bar of containers: two arrow buttons, a track and a draggable thumb, drawn from
// skin images or, without them, in plain default colours.
#pragma once

#include "ui/controls/UIControl.h"

class CContainerUI;

class CScrollBarUI : public CControlUI {
public:
    // The default thickness of a bar (its fixed width, or height when horizontal).
    static constexpr int kDefaultSize = 16;

    CScrollBarUI();

    static CControlUI* CreateControl();

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetVisible(bool bVisible = true) override;
    void SetEnabled(bool bEnable = true) override;
    void SetFocus() override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) override;

    CContainerUI* GetOwner() const;
    void SetOwner(CContainerUI* pOwner);
    bool IsHorizontal() const;
    // Also swaps the thickness over to the other axis.
    void SetHorizontal(bool bHorizontal = true);
    int GetScrollRange() const;
    // Negative ranges are 0; the position is kept inside the new range.
    void SetScrollRange(int nRange);
    int GetScrollPos() const;
    // Kept inside 0..range.
    void SetScrollPos(int nPos);
    int GetLineSize() const;
    void SetLineSize(int nSize);
    bool GetShowButton1() const;
    void SetShowButton1(bool bShow);
    bool GetShowButton2() const;
    void SetShowButton2(bool bShow);

    // The parts, laid out by SetPos (empty when a part is not shown).
    RECT GetButton1Rect() const { return m_rcButton1; }
    RECT GetButton2Rect() const { return m_rcButton2; }
    RECT GetThumbRect() const { return m_rcThumb; }

    // The images of one part for its four states, in the order normal, hot, pushed, disabled.
    enum Part { PartButton1, PartButton2, PartThumb, PartRail, PartBk, PartCount };
    LPCTSTR GetPartImage(Part part, int state) const;
    void SetPartImage(Part part, int state, LPCTSTR pStrImage);

protected:
    enum : UINT { kHot = 0x08, kPushed = 0x10, kCaptured = 0x40 };

    // Scrolls through the owner when there is one, else moves the bar itself.
    void ScrollTo(int nPos);
    void LineStep(bool bForward);
    void PageStep(bool bForward);
    // The action of the part the pointer holds, repeated while it stays held.
    void RepeatHeldAction();
    // Lets go of a held arrow, track or thumb and stops the repeat.
    void StopHolding();
    int TrackLength() const;
    int ThumbLength() const;
    void PaintPart(HDC hDC, Part part, const RECT& rc, UINT uState, DWORD dwPlain);
    void PaintArrow(HDC hDC, const RECT& rc, bool bForward, DWORD dwColor);

    CContainerUI* m_pOwner;
    bool m_bHorizontal;
    int m_nRange;
    int m_nScrollPos;
    int m_nLineSize;
    bool m_bShowButton1;
    bool m_bShowButton2;
    RECT m_rcButton1;
    RECT m_rcButton2;
    RECT m_rcThumb;
    UINT m_uButton1State;
    UINT m_uButton2State;
    UINT m_uThumbState;
    // A press on the track pages while it is held: -1 towards the start, 1 towards the end.
    int m_nTrackHeld;
    POINT m_ptLastMouse;
    int m_nLastScrollPos;
    bool m_bTimerRunning;
    CUIString m_sImages[PartCount][4];
};
