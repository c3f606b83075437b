// A multi-line label whose html links can be clicked.
#pragma once

#include "ui/controls/UILabel.h"

class CTextUI : public CLabelUI {
public:
    static constexpr int kMaxLinks = 8;

    CTextUI();

    static CControlUI* CreateControl();

    LPCTSTR GetClass() const override;
    LPVOID GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;
    void DoEvent(TEventUI& event) override;
    SIZE EstimateSize(SIZE szAvailable) override;
    void PaintText(HDC hDC) override;

    // The text of link index, or null outside the links laid out by the last paint.
    CUIString* GetLinkContent(int iIndex);

    int GetLinkCount() const { return m_nLinks; }
    // Where link index was drawn; empty outside the links of the last paint.
    RECT GetLinkRect(int iIndex) const;
    int GetHoverLink() const { return m_nHoverLink; }

protected:
    // The link under the point, or -1.
    int LinkAt(POINT pt) const;

    int m_nLinks;
    RECT m_rcLinks[kMaxLinks];
    CUIString m_sLinks[kMaxLinks];
    int m_nHoverLink;
};
