// A container that places its visible children in one column.
#pragma once

#include "ui/controls/UIContainer.h"

class CVerticalLayoutUI : public CContainerUI {
public:
    CVerticalLayoutUI();

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;

    // A positive height puts the separator at the bottom edge and a negative one at the top; zero
    // means none.
    void SetSepHeight(int iHeight);
    int GetSepHeight() const;
    void SetSepImmMode(bool bImmediately);
    bool IsSepImmMode() const;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    bool CalcPos(CControlUI* pChildControl, RECT& rc) override;

    void DoEvent(TEventUI& event) override;
    void DoPostPaint(HDC hDC, const RECT& rcPaint) override;

    RECT GetThumbRect(bool bUseNew = false) const;

protected:
    int m_iSepHeight;
    // Drag state bits; 0x40 marks a separator drag in progress.
    UINT m_uButtonState;
    POINT m_ptLastMouse;
    // The position proposed by a separator drag in progress.
    RECT m_rcNewPos;
    bool m_bImmMode;
};
