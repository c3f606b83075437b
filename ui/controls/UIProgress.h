// A label that keeps a value between a minimum and a maximum and paints the filled share with
// a fore colour or a fore image.
#pragma once

#include "ui/controls/UILabel.h"

class CProgressUI : public CLabelUI {
public:
    CProgressUI();

    static CControlUI* CreateControl();

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintForeColor(HDC hDC) override;
    void PaintForeImage(HDC hDC) override;

    virtual void UpdateText();

    bool IsHorizontal() const;
    void SetHorizontal(bool bHorizontal = true);
    int GetMinValue() const;
    void SetMinValue(int nMin);
    int GetMaxValue() const;
    void SetMaxValue(int nMax);
    int GetValue() const;
    void SetValue(int nValue);
    bool IsStretchForeImage() const;
    void SetStretchForeImage(bool bStretchForeImage = true);
    bool IsShowText() const;
    void SetShowText(bool bShowText = true);

protected:
    // Makes minimum < maximum and puts the value inside the range, in the members.
    void RepairRange();

    bool m_bShowText;
    bool m_bHorizontal;
    bool m_bStretchForeImage;
    int m_nMax;
    int m_nMin;
    int m_nValue;
    CUIString m_sForeImageModify;
};
