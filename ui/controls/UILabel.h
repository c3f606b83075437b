// A control that draws one text with a font, colours, alignment flags and inner padding, and
// that can size itself to its text.
#pragma once

#include "ui/controls/UIControl.h"

class CLabelUI : public CControlUI {
public:
    CLabelUI();

    static CControlUI* CreateControl();

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;
    void SetText(LPCTSTR pstrText) override;
    void DoEvent(TEventUI& event) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    SIZE EstimateSize(SIZE szAvailable) override;
    void PaintText(HDC hDC) override;

    void SetTextStyle(UINT uStyle);
    UINT GetTextStyle() const;
    void SetTextColor(DWORD dwTextColor);
    DWORD GetTextColor() const;
    void SetDisabledTextColor(DWORD dwTextColor);
    DWORD GetDisabledTextColor() const;
    void SetFont(int index);
    int GetFont() const;
    void SetTextPadding(RECT rc);
    RECT GetTextPadding() const;
    void SetShowHtml(bool bShowHtml = true);
    bool IsShowHtml() const;

protected:
    // Fills text colours of 0 with the window's defaults, once and for good.
    void ResolveDefaultColors();
    // Measures a text on the window's paint DC with the label's style plus DT_CALCRECT.
    RECT MeasureText(const CUIString& text, RECT rc) const;
    // The item rectangle less the text padding (scaled, or as stored), summed in 64 bits so
    // that extreme paddings from markup cannot overflow.
    RECT TextRect(bool bScaled) const;
    // The DPI scale in percent (100 without a manager).
    int ScalePercent() const;

    DWORD m_dwTextColor;
    DWORD m_dwDisabledTextColor;
    int m_iFont;
    UINT m_uTextStyle;
    RECT m_rcTextPadding;
    bool m_bShowHtml;
};
