// The button: state word, mouse and keyboard activation, state images and colours.
#include "ui/controls/UIButton.h"

#include "ui/controls/UIAttributeValue.h"
#include "ui/core/UIManager.h"
#include "ui/render/UIRender.h"

using uiattr::EqualsNoCase;

// The fonts start at -1, which PaintText treats as keeping the label's font, and m_iBindTabIndex
// starts at -1 for no bound index. Text is centred on a single line by default.
CButtonUI::CButtonUI()
    : m_uButtonState(0), m_iHotFont(-1), m_iPushedFont(-1), m_iFocusedFont(-1), m_dwPushedBkColor(0),
      m_dwDisabledBkColor(0), m_dwHotTextColor(0), m_dwPushedTextColor(0), m_dwFocusedTextColor(0),
      m_nStateCount(0), m_dwPushedBorderColor(0), m_dwDisabledBorderColor(0), m_iBindTabIndex(-1) {
    m_uTextStyle = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
}

CControlUI* CButtonUI::CreateControl() {
    return new CButtonUI();
}

LPCTSTR CButtonUI::GetClass() const {
    return L"ButtonUI";
}

// Answers "Button" case-insensitively and hands every other name to the label, so a button also
// answers the label's interfaces.
LPVOID CButtonUI::GetInterface(LPCTSTR pstrName) {
    if (EqualsNoCase(pstrName, L"Button")) return static_cast<CButtonUI*>(this);
    return CLabelUI::GetInterface(pstrName);
}

// A tab stop only when keyboard input is on; the cursor flag only while the button is enabled.
UINT CButtonUI::GetControlFlags() const {
    return (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0) | (IsEnabled() ? UIFLAG_SETCURSOR : 0);
}

// The click notification goes out first, then tab binding and pane switching run. Without a
// manager none of these happen, but true is still returned once the base has agreed.
bool CButtonUI::Activate() {
    if (!CControlUI::Activate()) return false;
    if (m_pManager != nullptr) {
        m_pManager->SendNotify(this, UI_MSGTYPE_CLICK);
        BindTriggerTabSel();
        SwitchPaneVisible();
    }
    return true;
}

// Every state bit is cleared once the button ends up disabled, so no hot, pushed or captured bit
// survives to the next time it is enabled.
void CButtonUI::SetEnabled(bool bEnable) {
    CControlUI::SetEnabled(bEnable);
    if (!IsEnabled()) m_uButtonState = 0;
}

// A half-open test: for an item at 0,0,100,30, the point 99,29 is inside and 100,29 is not.
bool CButtonUI::PointInItem(POINT pt) const {
    return pt.x >= m_rcItem.left && pt.x < m_rcItem.right && pt.y >= m_rcItem.top && pt.y < m_rcItem.bottom;
}

void CButtonUI::DoEvent(TEventUI& event) {
    // Mouse events on a button whose mouse input is off go to the parent, so the surrounding
    // container still sees them. Only event types strictly between the two marker values count as
    // mouse events.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent != nullptr)
            m_pParent->DoEvent(event);
        else
            CLabelUI::DoEvent(event);
        return;
    }
    if (event.Type == UIEVENT_SETFOCUS || event.Type == UIEVENT_KILLFOCUS) Invalidate();
    // Space or Return activate the button only with keyboard input enabled; other keys fall
    // through to the label.
    if (event.Type == UIEVENT_KEYDOWN) {
        if (IsKeyboardEnabled() && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
            Activate();
            return;
        }
    }
    // A press inside an enabled button captures it. The event is consumed either way, so the label
    // never sees button-downs or double clicks.
    if (event.Type == UIEVENT_BUTTONDOWN || event.Type == UIEVENT_DBLCLICK) {
        if (PointInItem(event.ptMouse) && IsEnabled()) {
            m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
            Invalidate();
        }
        return;
    }
    // While the button is captured, moving off it drops the pushed look and moving back restores
    // it.
    if (event.Type == UIEVENT_MOUSEMOVE) {
        if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
            if (PointInItem(event.ptMouse))
                m_uButtonState |= UISTATE_PUSHED;
            else
                m_uButtonState &= ~UISTATE_PUSHED;
            Invalidate();
        }
        return;
    }
    if (event.Type == UIEVENT_BUTTONUP) {
        if ((m_uButtonState & UISTATE_CAPTURED) != 0) {
            m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
            Invalidate();
            // Releasing outside the button cancels the click: the capture ends, but Activate is
            // not called.
            if (PointInItem(event.ptMouse)) Activate();
        }
        return;
    }
    // A menu notification is sent only when the control uses context menus and has a manager.
    if (event.Type == UIEVENT_CONTEXTMENU) {
        if (IsContextMenuUsed() && m_pManager != nullptr)
            m_pManager->SendNotify(this, UI_MSGTYPE_MENU, event.wParam, event.lParam);
        return;
    }
    // Enter and leave update the hot bit and then continue to the label's handling below.
    if (event.Type == UIEVENT_MOUSEENTER) {
        if (IsEnabled()) {
            m_uButtonState |= UISTATE_HOT;
            Invalidate();
        }
    }
    if (event.Type == UIEVENT_MOUSELEAVE) {
        if (IsEnabled()) {
            m_uButtonState &= ~UISTATE_HOT;
            Invalidate();
        }
    }
    CLabelUI::DoEvent(event);
}

// ---- images and colours ----

LPCTSTR CButtonUI::GetNormalImage() {
    return m_sNormalImage;
}
void CButtonUI::SetNormalImage(LPCTSTR pStrImage) {
    m_sNormalImage = pStrImage != nullptr ? pStrImage : L"";
    Invalidate();
}
LPCTSTR CButtonUI::GetHotImage() {
    return m_sHotImage;
}
void CButtonUI::SetHotImage(LPCTSTR pStrImage) {
    m_sHotImage = pStrImage != nullptr ? pStrImage : L"";
    Invalidate();
}
LPCTSTR CButtonUI::GetPushedImage() {
    return m_sPushedImage;
}
void CButtonUI::SetPushedImage(LPCTSTR pStrImage) {
    m_sPushedImage = pStrImage != nullptr ? pStrImage : L"";
    Invalidate();
}
LPCTSTR CButtonUI::GetFocusedImage() {
    return m_sFocusedImage;
}
void CButtonUI::SetFocusedImage(LPCTSTR pStrImage) {
    m_sFocusedImage = pStrImage != nullptr ? pStrImage : L"";
    Invalidate();
}
LPCTSTR CButtonUI::GetDisabledImage() {
    return m_sDisabledImage;
}
void CButtonUI::SetDisabledImage(LPCTSTR pStrImage) {
    m_sDisabledImage = pStrImage != nullptr ? pStrImage : L"";
    Invalidate();
}
LPCTSTR CButtonUI::GetHotForeImage() {
    return m_sHotForeImage;
}
void CButtonUI::SetHotForeImage(LPCTSTR pStrImage) {
    m_sHotForeImage = pStrImage != nullptr ? pStrImage : L"";
    Invalidate();
}
LPCTSTR CButtonUI::GetStateImage() {
    return m_sStateImage;
}
// Clearing the normal image is what lets PaintStatusImage slice the strip on the next paint.
// Slicing sets the normal image again, so the strip is cut once per SetStateImage call.
void CButtonUI::SetStateImage(LPCTSTR pStrImage) {
    m_sNormalImage.Empty();
    m_sStateImage = pStrImage != nullptr ? pStrImage : L"";
    Invalidate();
}

DWORD CButtonUI::GetHotBkColor() const {
    return m_dwHotBkColor;
}
void CButtonUI::SetHotBkColor(DWORD dwColor) {
    m_dwHotBkColor = dwColor;
}
DWORD CButtonUI::GetPushedBkColor() const {
    return m_dwPushedBkColor;
}
void CButtonUI::SetPushedBkColor(DWORD dwColor) {
    m_dwPushedBkColor = dwColor;
    Invalidate();
}
DWORD CButtonUI::GetDisabledBkColor() const {
    return m_dwDisabledBkColor;
}
void CButtonUI::SetDisabledBkColor(DWORD dwColor) {
    m_dwDisabledBkColor = dwColor;
    Invalidate();
}
DWORD CButtonUI::GetHotTextColor() const {
    return m_dwHotTextColor;
}
void CButtonUI::SetHotTextColor(DWORD dwColor) {
    m_dwHotTextColor = dwColor;
}
DWORD CButtonUI::GetPushedTextColor() const {
    return m_dwPushedTextColor;
}
void CButtonUI::SetPushedTextColor(DWORD dwColor) {
    m_dwPushedTextColor = dwColor;
}
DWORD CButtonUI::GetFocusedTextColor() const {
    return m_dwFocusedTextColor;
}
void CButtonUI::SetFocusedTextColor(DWORD dwColor) {
    m_dwFocusedTextColor = dwColor;
}
int CButtonUI::GetHotFont() const {
    return m_iHotFont;
}
void CButtonUI::SetHotFont(int index) {
    m_iHotFont = index;
    Invalidate();
}
int CButtonUI::GetPushedFont() const {
    return m_iPushedFont;
}
void CButtonUI::SetPushedFont(int index) {
    m_iPushedFont = index;
    Invalidate();
}
int CButtonUI::GetFocusedFont() const {
    return m_iFocusedFont;
}
void CButtonUI::SetFocusedFont(int index) {
    m_iFocusedFont = index;
    Invalidate();
}
int CButtonUI::GetStateCount() const {
    return m_nStateCount;
}
void CButtonUI::SetStateCount(int nCount) {
    m_nStateCount = nCount;
    Invalidate();
}
DWORD CButtonUI::GetPushedBorderColor() const {
    return m_dwPushedBorderColor;
}
void CButtonUI::SetPushedBorderColor(DWORD dwColor) {
    m_dwPushedBorderColor = dwColor;
}
DWORD CButtonUI::GetDisableBorderColor() const {
    return m_dwDisabledBorderColor;
}
void CButtonUI::SetDisableBorderColor(DWORD dwColor) {
    m_dwDisabledBorderColor = dwColor;
}

// ---- pane switching and tab binding ----

void CButtonUI::SetSwitchPaneVisible(LPCTSTR pstrControlName) {
    m_sSwitchControlVisible = pstrControlName != nullptr ? pstrControlName : L"";
}

// Toggles the pane visibility of the control named by switchpanevisible; an empty or unknown name
// does nothing.
void CButtonUI::SwitchPaneVisible() {
    if (m_sSwitchControlVisible.IsEmpty() || m_pManager == nullptr) return;
    CControlUI* pControl = m_pManager->FindControl(m_sSwitchControlVisible);
    if (pControl == nullptr) return;
    pControl->SetPaneVisible(!pControl->IsPaneVisible());
}

// Negative indexes are ignored, so bindtabindex="-1" keeps whatever index was set before.
void CButtonUI::BindTabIndex(int _BindTabIndex) {
    if (_BindTabIndex >= 0) m_iBindTabIndex = _BindTabIndex;
}

void CButtonUI::BindTabIndexName(LPCTSTR _TabIndexName) {
    m_sBindTabIndexName = _TabIndexName != nullptr ? _TabIndexName : L"";
}

void CButtonUI::BindTabLayoutName(LPCTSTR _TabLayoutName) {
    m_sBindTabLayoutName = _TabLayoutName != nullptr ? _TabLayoutName : L"";
}

void CButtonUI::BindTriggerTabSel(int _SetSelectIndex) {
    // Selecting a page belongs to the tab layout, which this build does not have: no control
    // answers "TabLayout", so a bound layout name (the installer's "maintab") changes nothing.
    (void)_SetSelectIndex;
}

// Clears the index and the layout name; the index name set through BindTabIndexName stays.
void CButtonUI::RemoveBindTabIndex() {
    m_iBindTabIndex = -1;
    m_sBindTabLayoutName.Empty();
}

int CButtonUI::GetBindTabLayoutIndex() {
    return m_iBindTabIndex;
}

LPCTSTR CButtonUI::GetBindTabLayoutIndexName() {
    return m_sBindTabIndexName;
}

LPCTSTR CButtonUI::GetBindTabLayoutName() {
    return m_sBindTabLayoutName;
}

// ---- attributes ----

void CButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    // A null name is ignored and a null value is read as empty. Names match case-insensitively,
    // and anything not listed goes to the label. Colours here are read without skipping leading
    // blanks.
    if (pstrName == nullptr) return;
    if (pstrValue == nullptr) pstrValue = L"";
    if (EqualsNoCase(pstrName, L"normalimage"))
        SetNormalImage(pstrValue);
    else if (EqualsNoCase(pstrName, L"hotimage"))
        SetHotImage(pstrValue);
    else if (EqualsNoCase(pstrName, L"pushedimage"))
        SetPushedImage(pstrValue);
    else if (EqualsNoCase(pstrName, L"focusedimage"))
        SetFocusedImage(pstrValue);
    else if (EqualsNoCase(pstrName, L"disabledimage"))
        SetDisabledImage(pstrValue);
    else if (EqualsNoCase(pstrName, L"hotforeimage"))
        SetHotForeImage(pstrValue);
    else if (EqualsNoCase(pstrName, L"stateimage"))
        SetStateImage(pstrValue);
    else if (EqualsNoCase(pstrName, L"statecount"))
        SetStateCount(uiattr::ReadInt(pstrValue));
    else if (EqualsNoCase(pstrName, L"switchpanevisible"))
        SetSwitchPaneVisible(pstrValue);
    else if (EqualsNoCase(pstrName, L"bindtabindex"))
        BindTabIndex(uiattr::ReadInt(pstrValue));
    else if (EqualsNoCase(pstrName, L"bindtabindexname"))
        BindTabIndexName(pstrValue);
    else if (EqualsNoCase(pstrName, L"bindtablayoutname"))
        BindTabLayoutName(pstrValue);
    else if (EqualsNoCase(pstrName, L"hotbkcolor"))
        SetHotBkColor(uiattr::ReadColor(pstrValue, false));
    else if (EqualsNoCase(pstrName, L"pushedbkcolor"))
        SetPushedBkColor(uiattr::ReadColor(pstrValue, false));
    else if (EqualsNoCase(pstrName, L"disabledbkcolor"))
        SetDisabledBkColor(uiattr::ReadColor(pstrValue, false));
    else if (EqualsNoCase(pstrName, L"hottextcolor"))
        SetHotTextColor(uiattr::ReadColor(pstrValue, false));
    else if (EqualsNoCase(pstrName, L"pushedtextcolor"))
        SetPushedTextColor(uiattr::ReadColor(pstrValue, false));
    else if (EqualsNoCase(pstrName, L"focusedtextcolor"))
        SetFocusedTextColor(uiattr::ReadColor(pstrValue, false));
    else if (EqualsNoCase(pstrName, L"hotfont"))
        SetHotFont(uiattr::ReadInt(pstrValue));
    else if (EqualsNoCase(pstrName, L"pushedfont"))
        SetPushedFont(uiattr::ReadInt(pstrValue));
    else if (EqualsNoCase(pstrName, L"focuedfont")) // spelled so in the markup vocabulary
        SetFocusedFont(uiattr::ReadInt(pstrValue));
    else if (EqualsNoCase(pstrName, L"pushedbordercolor"))
        SetPushedBorderColor(uiattr::ReadColor(pstrValue, false));
    else if (EqualsNoCase(pstrName, L"disablebordercolor"))
        SetDisableBorderColor(uiattr::ReadColor(pstrValue, false));
    else
        CLabelUI::SetAttribute(pstrName, pstrValue);
}

// ---- painting ----

void CButtonUI::RefreshStateBits() {
    // The focus and disabled bits are derived from the control before each paint, not kept by the
    // event handlers.
    if (IsFocused())
        m_uButtonState |= UISTATE_FOCUSED;
    else
        m_uButtonState &= ~UISTATE_FOCUSED;
    if (!IsEnabled())
        m_uButtonState |= UISTATE_DISABLED;
    else
        m_uButtonState &= ~UISTATE_DISABLED;
    if (m_pManager != nullptr && m_pManager->GetPaintWindow() != nullptr &&
        !::IsWindowEnabled(m_pManager->GetPaintWindow()))
        m_uButtonState &= UISTATE_DISABLED;
}

// Cuts a horizontal strip into nCount equal cells. A 400x30 image with nCount 4 gives cells 100
// wide, with cell i taking source i*100,0,(i+1)*100,30, and each cell keeps the original dest
// rectangle. Fails without a manager, on an empty name or a non-positive count, when the image
// cannot be loaded, or when cells would be under one pixel wide, e.g. a 3-pixel image cut 4 ways.
bool CButtonUI::SliceStateImage(const CUIString& sImage, int nCount, CUIString* cells, int nCells) {
    if (m_pManager == nullptr || sImage.IsEmpty() || nCount <= 0) return false;
    const TDrawInfo* pInfo = m_pManager->GetDrawInfo(sImage, nullptr);
    if (pInfo == nullptr || pInfo->sImageName.IsEmpty()) return false;
    const TImageInfo* pImage = m_pManager->GetImageEx(
        pInfo->sImageName, pInfo->sResType.IsEmpty() ? nullptr : pInfo->sResType.GetData(), pInfo->dwMask,
        pInfo->width, pInfo->height, pInfo->dwFillColor, pInfo->bHSL, m_instance);
    if (pImage == nullptr) return false;
    const int w = pImage->nX / nCount;
    const int h = pImage->nY;
    if (w <= 0 || h <= 0) return false;
    const RECT& d = pInfo->rcDest;
    for (int i = 0; i < nCells; i++) {
        cells[i].Format(L"res='%s' restype='%s' dest='%d,%d,%d,%d' source='%d,%d,%d,%d'",
                        pInfo->sImageName.GetData(), pInfo->sResType.GetData(), d.left, d.top, d.right,
                        d.bottom, w * i, 0, w * (i + 1), h);
    }
    return true;
}

// Disabled beats pushed, which beats hot. A colour of 0 counts as unset and falls back to the
// label's background.
void CButtonUI::PaintBkColor(HDC hDC) {
    DWORD color = 0;
    if ((m_uButtonState & UISTATE_DISABLED) != 0)
        color = m_dwDisabledBkColor;
    else if ((m_uButtonState & UISTATE_PUSHED) != 0)
        color = m_dwPushedBkColor;
    else if ((m_uButtonState & UISTATE_HOT) != 0)
        color = m_dwHotBkColor;
    if (color != 0) {
        CRenderEngine::DrawColor(hDC, m_rcPaint, GetAdjustColor(color));
        return;
    }
    CLabelUI::PaintBkColor(hDC);
}

void CButtonUI::PaintStatusImage(HDC hDC) {
    // Cells map by count: 1 fills only normal; 2 gives hot and pushed the second cell; 3 moves
    // pushed to the third cell; 4 adds disabled. With more than 4 cells the width is still divided
    // by the full count, but only the first four are used.
    if (!m_sStateImage.IsEmpty() && m_nStateCount > 0 && m_sNormalImage.IsEmpty()) {
        CUIString cells[4];
        const int nCells = m_nStateCount < 4 ? m_nStateCount : 4;
        if (SliceStateImage(m_sStateImage, m_nStateCount, cells, nCells)) {
            m_sNormalImage = cells[0];
            if (m_nStateCount >= 2) {
                m_sHotImage = cells[1];
                m_sPushedImage = cells[1];
            }
            if (m_nStateCount >= 3) m_sPushedImage = cells[2];
            if (m_nStateCount >= 4) m_sDisabledImage = cells[3];
        }
    }

    // Runs after slicing and before the image is chosen, so focus and enablement changed since the
    // last paint show at once.
    RefreshStateBits();

    const CUIString* pState = nullptr;
    // Disabled beats pushed, hot and focused. An empty state image, or one that fails to draw,
    // falls back to the normal image.
    if ((m_uButtonState & UISTATE_DISABLED) != 0)
        pState = &m_sDisabledImage;
    else if ((m_uButtonState & UISTATE_PUSHED) != 0)
        pState = &m_sPushedImage;
    else if ((m_uButtonState & UISTATE_HOT) != 0)
        pState = &m_sHotImage;
    else if ((m_uButtonState & UISTATE_FOCUSED) != 0)
        pState = &m_sFocusedImage;
    if (pState != nullptr && !pState->IsEmpty() && DrawImage(hDC, *pState)) return;
    if (!m_sNormalImage.IsEmpty()) DrawImage(hDC, m_sNormalImage);
}

// The pushed and hot fore images take over only when set and drawn; otherwise the label's fore
// image is painted.
void CButtonUI::PaintForeImage(HDC hDC) {
    const CUIString* pFore = nullptr;
    if ((m_uButtonState & UISTATE_PUSHED) != 0)
        pFore = &m_sPushedForeImage;
    else if ((m_uButtonState & UISTATE_HOT) != 0)
        pFore = &m_sHotForeImage;
    if (pFore != nullptr && !pFore->IsEmpty() && DrawImage(hDC, *pFore)) return;
    CLabelUI::PaintForeImage(hDC);
}

// With m_bShowHtml the text goes through the HTML renderer, whose link count is ignored here;
// otherwise it is drawn as plain text. Nothing is drawn without text or a manager.
void CButtonUI::DrawLabelText(HDC hDC, DWORD dwColor, int iFont) {
    const CUIString text = GetText();
    if (text.IsEmpty() || m_pManager == nullptr) return;
    RECT rc = TextRect(true);
    if (m_bShowHtml) {
        int nLinks = 0;
        CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, text, dwColor, nullptr, nullptr, nLinks, iFont,
                                    m_uTextStyle);
    } else {
        CRenderEngine::DrawText(hDC, m_pManager, rc, text, dwColor, iFont, m_uTextStyle);
    }
}

void CButtonUI::PaintText(HDC hDC) {
    RefreshStateBits();
    ResolveDefaultColors();
    // Each state colour or font replaces the base only when set (a non-zero colour, a font other
    // than -1), checked in the order pushed, hot, focused. Colour and font are chosen
    // independently, so a hot colour can pair with a pushed font when no pushed colour is set.
    DWORD color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
    int iFont = m_iFont;
    if ((m_uButtonState & UISTATE_PUSHED) != 0 && m_dwPushedTextColor != 0)
        color = m_dwPushedTextColor;
    else if ((m_uButtonState & UISTATE_HOT) != 0 && m_dwHotTextColor != 0)
        color = m_dwHotTextColor;
    else if ((m_uButtonState & UISTATE_FOCUSED) != 0 && m_dwFocusedTextColor != 0)
        color = m_dwFocusedTextColor;
    if ((m_uButtonState & UISTATE_PUSHED) != 0 && m_iPushedFont != -1)
        iFont = m_iPushedFont;
    else if ((m_uButtonState & UISTATE_HOT) != 0 && m_iHotFont != -1)
        iFont = m_iHotFont;
    else if ((m_uButtonState & UISTATE_FOCUSED) != 0 && m_iFocusedFont != -1)
        iFont = m_iFocusedFont;
    DrawLabelText(hDC, color, iFont);
}

void CButtonUI::PaintBorderInColor(HDC hDC, DWORD dwColor) {
    const int nBorderSize = GetBorderSize();
    const SIZE round = GetBorderRound();
    const RECT rcBorder = GetBorderRectSize();
    const DWORD color = GetAdjustColor(dwColor);
    // A round border needs a size of at least 1 and some rounding, and a plain size draws a
    // rectangle. Only with size 0 are the four sides drawn separately, using the border rect's
    // widths.
    if (nBorderSize >= 1 && (round.cx > 0 || round.cy > 0)) {
        CRenderEngine::DrawRoundRect(hDC, m_rcItem, nBorderSize, round.cx, round.cy, color, m_nBorderStyle);
        return;
    }
    if (nBorderSize >= 1) {
        CRenderEngine::DrawRect(hDC, m_rcItem, nBorderSize, color, m_nBorderStyle);
        return;
    }
    if (rcBorder.left > 0) {
        RECT rc = {m_rcItem.left, m_rcItem.top, m_rcItem.left, m_rcItem.bottom};
        CRenderEngine::DrawLine(hDC, rc, rcBorder.left, color, m_nBorderStyle);
    }
    if (rcBorder.top > 0) {
        RECT rc = {m_rcItem.left, m_rcItem.top, m_rcItem.right, m_rcItem.top};
        CRenderEngine::DrawLine(hDC, rc, rcBorder.top, color, m_nBorderStyle);
    }
    if (rcBorder.right > 0) {
        // The right and bottom lines sit one pixel inside because m_rcItem's right and bottom
        // edges are exclusive: for 0,0,100,30 the right line is at x 99.
        RECT rc = {m_rcItem.right - 1, m_rcItem.top, m_rcItem.right - 1, m_rcItem.bottom};
        CRenderEngine::DrawLine(hDC, rc, rcBorder.right, color, m_nBorderStyle);
    }
    if (rcBorder.bottom > 0) {
        RECT rc = {m_rcItem.left, m_rcItem.bottom - 1, m_rcItem.right, m_rcItem.bottom - 1};
        CRenderEngine::DrawLine(hDC, rc, rcBorder.bottom, color, m_nBorderStyle);
    }
}

void CButtonUI::PaintBorder(HDC hDC) {
    // The pushed border colour is used only while pushed and only when non-zero; otherwise the
    // label paints its usual border.
    if ((m_uButtonState & UISTATE_PUSHED) != 0 && m_dwPushedBorderColor != 0) {
        PaintBorderInColor(hDC, m_dwPushedBorderColor);
        return;
    }
    CLabelUI::PaintBorder(hDC);
}
