// A button with a selected state, optionally grouped through the paint manager so that
// selecting one option deselects the others of its group; and the check box built on it.
#pragma once

#include "ui/controls/UIButton.h"

class COptionUI : public CButtonUI {
public:
    COptionUI();
    ~COptionUI() override;

    static CControlUI* CreateControl();

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    bool Activate() override;
    void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
    void SetEnabled(bool bEnable = true) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintBkColor(HDC hDC) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintForeImage(HDC hDC) override;
    void PaintText(HDC hDC) override;
    void PaintBorder(HDC hDC) override;
    void SwitchPaneVisible() override;

    virtual LPCTSTR GetSelectedStateImage();
    virtual void SetSelectedStateImage(LPCTSTR pStrImage);
    virtual bool IsSelected() const;
    virtual void Selected(bool bSelected, bool bSendNotify = true);

    LPCTSTR GetGroup() const;
    void SetGroup(LPCTSTR pStrGroupName = nullptr);
    LPCTSTR GetSelectedImage();
    void SetSelectedImage(LPCTSTR pStrImage);
    LPCTSTR GetSelectedHotImage();
    void SetSelectedHotImage(LPCTSTR pStrImage);
    LPCTSTR GetSelectedPushedImage();
    void SetSelectedPushedImage(LPCTSTR pStrImage);
    LPCTSTR GetSelectedForedImage();
    void SetSelectedForedImage(LPCTSTR pStrImage);
    int GetSelectedStateCount() const;
    void SetSelectedStateCount(int nCount);
    DWORD GetSelectBkColor() const;
    void SetSelectedBkColor(DWORD dwBkColor);
    DWORD GetSelectedTextColor();
    void SetSelectedTextColor(DWORD dwTextColor);
    int GetSelectedFont() const;
    void SetSelectedFont(int index);
    DWORD GetSelectedBorderColor() const;
    void SetSelectedBorderColor(DWORD dwColor);

protected:
    // The selected flag and the state bit together, without any notification.
    void StoreSelected(bool bSelected);
    // Registers the option in its group; a selected newcomer deselects the members it finds.
    void JoinGroup();
    // Deselects every other registered member of the group (they are not notified).
    void DeselectOthers(bool bSwitchPanes);

    bool m_bSelected;
    CUIString m_sGroupName;
    int m_iSelectedFont;
    DWORD m_dwSelectedBkColor;
    DWORD m_dwSelectedTextColor;
    CUIString m_sSelectedImage;
    CUIString m_sSelectedHotImage;
    CUIString m_sSelectedPushedImage;
    CUIString m_sSelectedForeImage;
    int m_nSelectedStateCount;
    CUIString m_sSelectedStateImage;
    DWORD m_dwSelectedBorderColor;
};

class CCheckBoxUI : public COptionUI {
public:
    CCheckBoxUI();

    static CControlUI* CreateControl();

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void Selected(bool bSelected, bool bSendNotify = true) override;

    virtual void SetCheck(bool bCheck);
    virtual bool GetCheck() const;

    void SetAutoCheck(bool bEnable);
    bool GetAutoCheck() const;

protected:
    bool m_bAutoCheck;
};
