// A label that reacts to mouse and keyboard: hot, pushed, focused and disabled looks, and the
// "click" notification on activation.
#pragma once

#include "ui/controls/UILabel.h"

// Bits of a button's state word.
enum : UINT {
    UISTATE_FOCUSED = 0x01,
    UISTATE_SELECTED = 0x02,
    UISTATE_DISABLED = 0x04,
    UISTATE_HOT = 0x08,
    UISTATE_PUSHED = 0x10,
    UISTATE_CAPTURED = 0x40,
};

class CButtonUI : public CLabelUI {
public:
    CButtonUI();

    static CControlUI* CreateControl();

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;
    bool Activate() override;
    void SetEnabled(bool bEnable = true) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintBkColor(HDC hDC) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintForeImage(HDC hDC) override;
    void PaintText(HDC hDC) override;
    void PaintBorder(HDC hDC) override;

    virtual LPCTSTR GetNormalImage();
    virtual void SetNormalImage(LPCTSTR pStrImage);
    virtual LPCTSTR GetHotImage();
    virtual void SetHotImage(LPCTSTR pStrImage);
    virtual LPCTSTR GetPushedImage();
    virtual void SetPushedImage(LPCTSTR pStrImage);
    virtual LPCTSTR GetFocusedImage();
    virtual void SetFocusedImage(LPCTSTR pStrImage);
    virtual LPCTSTR GetDisabledImage();
    virtual void SetDisabledImage(LPCTSTR pStrImage);
    virtual LPCTSTR GetHotForeImage();
    virtual void SetHotForeImage(LPCTSTR pStrImage);
    virtual LPCTSTR GetStateImage();
    virtual void SetStateImage(LPCTSTR pStrImage);
    virtual void SwitchPaneVisible();
    virtual void SetSwitchPaneVisible(LPCTSTR pstrControlName);
    virtual void BindTabIndex(int _BindTabIndex);
    virtual void BindTabIndexName(LPCTSTR _TabIndexName);
    virtual void BindTabLayoutName(LPCTSTR _TabLayoutName);
    virtual void BindTriggerTabSel(int _SetSelectIndex = -1);
    virtual void RemoveBindTabIndex();
    virtual int GetBindTabLayoutIndex();
    virtual LPCTSTR GetBindTabLayoutIndexName();
    virtual LPCTSTR GetBindTabLayoutName();

    DWORD GetHotBkColor() const;
    void SetHotBkColor(DWORD dwColor);
    DWORD GetPushedBkColor() const;
    void SetPushedBkColor(DWORD dwColor);
    DWORD GetDisabledBkColor() const;
    void SetDisabledBkColor(DWORD dwColor);
    DWORD GetHotTextColor() const;
    void SetHotTextColor(DWORD dwColor);
    DWORD GetPushedTextColor() const;
    void SetPushedTextColor(DWORD dwColor);
    DWORD GetFocusedTextColor() const;
    void SetFocusedTextColor(DWORD dwColor);
    int GetHotFont() const;
    void SetHotFont(int index);
    int GetPushedFont() const;
    void SetPushedFont(int index);
    int GetFocusedFont() const;
    void SetFocusedFont(int index);
    int GetStateCount() const;
    void SetStateCount(int nCount);
    DWORD GetPushedBorderColor() const;
    void SetPushedBorderColor(DWORD dwColor);
    DWORD GetDisableBorderColor() const;
    void SetDisableBorderColor(DWORD dwColor);

    // The state word (UISTATE_ bits); read by tests and by derived controls.
    UINT GetButtonState() const { return m_uButtonState; }

protected:
    // The focused and disabled bits from the control, all but disabled cleared while the
    // window itself is disabled.
    void RefreshStateBits();
    // Splits a horizontal strip of state frames into per-state descriptions. Returns false when
    // the strip is missing or unusable. cells[i] receives frame i's description.
    bool SliceStateImage(const CUIString& sImage, int nCount, CUIString* cells, int nCells);
    // Draws the border like the base but always in one colour.
    void PaintBorderInColor(HDC hDC, DWORD dwColor);
    void DrawLabelText(HDC hDC, DWORD dwColor, int iFont);
    bool PointInItem(POINT pt) const;

    UINT m_uButtonState;
    int m_iHotFont;
    int m_iPushedFont;
    int m_iFocusedFont;
    DWORD m_dwPushedBkColor;
    DWORD m_dwDisabledBkColor;
    DWORD m_dwHotTextColor;
    DWORD m_dwPushedTextColor;
    DWORD m_dwFocusedTextColor;
    CUIString m_sNormalImage;
    CUIString m_sHotImage;
    CUIString m_sHotForeImage;
    CUIString m_sPushedImage;
    CUIString m_sPushedForeImage;
    CUIString m_sFocusedImage;
    CUIString m_sDisabledImage;
    int m_nStateCount;
    CUIString m_sStateImage;
    DWORD m_dwPushedBorderColor;
    DWORD m_dwDisabledBorderColor;
    CUIString m_sSwitchControlVisible;
    int m_iBindTabIndex;
    CUIString m_sBindTabIndexName;
    CUIString m_sBindTabLayoutName;
};
