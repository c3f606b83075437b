// The option: selection, groups kept by the paint manager, and the selected looks.
#include "ui/controls/UIOption.h"

#include "ui/controls/UIAttributeValue.h"
#include "ui/core/UIManager.h"
#include "ui/render/UIRender.h"

using uiattr::EqualsNoCase;

// Starts unselected and outside any group. A selected font of -1 and zero colours mean "not set":
// PaintText then uses the button's font and colours, and PaintBkColor and PaintBorder hand the
// work to the button whenever their selected colour is 0.
COptionUI::COptionUI()
    : m_bSelected(false), m_iSelectedFont(-1), m_dwSelectedBkColor(0), m_dwSelectedTextColor(0),
      m_nSelectedStateCount(0), m_dwSelectedBorderColor(0) {}

COptionUI::~COptionUI() {
    // The manager's group registry holds a pointer to this option, so the option takes itself out
    // before it goes. Without a group name or a manager there is no entry to remove.
    if (!m_sGroupName.IsEmpty() && m_pManager != nullptr) m_pManager->RemoveOptionGroup(m_sGroupName, this);
}

CControlUI* COptionUI::CreateControl() {
    return new COptionUI();
}

LPCTSTR COptionUI::GetClass() const {
    return L"OptionUI";
}

LPVOID COptionUI::GetInterface(LPCTSTR pstrName) {
    // Matched without regard to case. DeselectOthers relies on this lookup to tell options apart
    // from other controls in a group and to reach their COptionUI part.
    if (EqualsNoCase(pstrName, L"Option")) return static_cast<COptionUI*>(this);
    return CButtonUI::GetInterface(pstrName);
}

void COptionUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
    // Leaving a manager leaves its group too: the builder attaches a manager only while it
    // applies attributes (when "group" registers the option), and an option destroyed after
    // that must not stay behind in the group.
    if (!m_sGroupName.IsEmpty() && m_pManager != nullptr && m_pManager != pManager)
        m_pManager->RemoveOptionGroup(m_sGroupName, this);
    // The base attaches the new manager first, because JoinGroup reads m_pManager and must
    // register in the new manager's registry, not the old one.
    CButtonUI::SetManager(pManager, pParent, bInit);
    // Only an initialising attach joins the group, so an attach with bInit false leaves the
    // registry as it is.
    if (bInit) JoinGroup();
}

void COptionUI::JoinGroup() {
    // Without a name or a manager there is no registry to join.
    if (m_sGroupName.IsEmpty() || m_pManager == nullptr) return;
    if (!m_pManager->AddOptionGroup(m_sGroupName, this)) return; // a member already
    // Selected before it had this group ("selected" written before "group", or a regrouped
    // option): it is the group's newest selection, so a group never shows two.
    if (IsSelected()) DeselectOthers(true);
}

void COptionUI::DeselectOthers(bool bSwitchPanes) {
    // An option with no manager or no group has no members to deselect.
    if (m_pManager == nullptr || m_sGroupName.IsEmpty()) return;
    // Copy the group first: a deselected member's handler may change the registry.
    CStdPtrArray members;
    if (CStdPtrArray* group = m_pManager->GetOptionGroup(m_sGroupName)) {
        for (int i = 0; i < group->GetSize(); i++)
            members.Add(group->GetAt(i));
    }
    // Works on the snapshot, skipping this option itself and re-checking each member against the
    // live group, because an earlier member's handling may have removed it.
    for (int i = 0; i < members.GetSize(); i++) {
        CControlUI* pMember = static_cast<CControlUI*>(members.GetAt(i));
        if (pMember == this) continue;
        // Still registered? A handler may have removed it meanwhile.
        CStdPtrArray* group = m_pManager->GetOptionGroup(m_sGroupName);
        if (group == nullptr || group->Find(pMember) < 0) continue;
        // Members that do not answer "Option" are left untouched.
        auto* pOption = static_cast<COptionUI*>(pMember->GetInterface(L"Option"));
        if (pOption == nullptr) continue;
        // For a plain COptionUI, passing true does not notify here: Selected returns on the
        // deselect path of a grouped option before it sends anything, so only the newly selected
        // option reports a change.
        pOption->Selected(false, true);
        // SwitchPaneVisible reads the m_bSelected that was just stored as false, so the member's
        // pane is hidden.
        if (bSwitchPanes) pOption->SwitchPaneVisible();
    }
}

LPCTSTR COptionUI::GetGroup() const {
    return m_sGroupName;
}

void COptionUI::SetGroup(LPCTSTR pStrGroupName) {
    // Null means "no group". It becomes the empty string unless the option is already ungrouped,
    // in which case there is nothing to do.
    if (pStrGroupName == nullptr) {
        if (m_sGroupName.IsEmpty()) return;
        pStrGroupName = L"";
    }
    // Setting the same name again is a no-op, so it does not re-run JoinGroup's deselection of the
    // other members.
    if (m_sGroupName == pStrGroupName) return;
    // The old group is left first, because the registry is keyed by the old name, which is
    // overwritten on the next line.
    if (!m_sGroupName.IsEmpty() && m_pManager != nullptr) m_pManager->RemoveOptionGroup(m_sGroupName, this);
    m_sGroupName = pStrGroupName;
    // With a manager, a non-empty name registers at once through JoinGroup, which deselects the
    // other members if this option is already selected. Without a manager the name is only stored
    // until SetManager runs with bInit.
    if (m_pManager != nullptr) {
        if (!m_sGroupName.IsEmpty())
            JoinGroup();
        else
            m_pManager->RemoveOptionGroup(m_sGroupName, this);
    }
}

bool COptionUI::IsSelected() const {
    // When a switch control is named and can be found, its visibility is the selection. For
    // example, a visible named pane makes this return true even while m_bSelected is false.
    // Otherwise the stored flag is used.
    if (!m_sSwitchControlVisible.IsEmpty() && m_pManager != nullptr) {
        CControlUI* pControl = m_pManager->FindControl(m_sSwitchControlVisible);
        if (pControl != nullptr) return pControl->IsVisible();
    }
    return m_bSelected;
}

void COptionUI::StoreSelected(bool bSelected) {
    // The flag and the UISTATE_SELECTED bit change together: PaintText tests the bit, while the
    // other paint methods call IsSelected.
    m_bSelected = bSelected;
    if (bSelected)
        m_uButtonState |= UISTATE_SELECTED;
    else
        m_uButtonState &= ~UISTATE_SELECTED;
}

void COptionUI::Selected(bool bSelected, bool bSendNotify) {
    // Compared against IsSelected, which may follow a pane's visibility, so a request that matches
    // the current state does nothing and sends nothing.
    if (bSelected == IsSelected()) return;
    StoreSelected(bSelected);
    // Without a manager the state is stored and repainted, with no group handling and no
    // notification.
    if (m_pManager != nullptr) {
        if (!m_sGroupName.IsEmpty()) {
            // Deselecting a grouped option only repaints. The notification comes from the member
            // being selected, so each group change produces a single select-changed message.
            if (!bSelected) {
                Invalidate();
                return;
            }
            // The others are deselected and their panes switched before the notification, so a
            // handler already sees exactly one selected member.
            DeselectOthers(true);
        }
        if (bSendNotify) m_pManager->SendNotify(this, UI_MSGTYPE_SELECTCHANGED, 0, 0);
    }
    Invalidate();
}

bool COptionUI::Activate() {
    // If the base refuses activation, the selection stays as it is and no click is sent.
    if (!CControlUI::Activate()) return false;
    // An ungrouped option toggles. A grouped one can only be selected, so clicking the selected
    // member changes nothing, because Selected returns early on an unchanged state.
    if (m_sGroupName.IsEmpty())
        Selected(!IsSelected(), true);
    else
        Selected(true, true);
    if (m_pManager != nullptr) {
        // The click is sent after the select-changed notification, and then the tab binding and
        // this option's own pane follow the new state.
        m_pManager->SendNotify(this, UI_MSGTYPE_CLICK);
        BindTriggerTabSel();
        SwitchPaneVisible();
    }
    return true;
}

void COptionUI::SwitchPaneVisible() {
    if (m_sSwitchControlVisible.IsEmpty() || m_pManager == nullptr) return;
    CControlUI* pControl = m_pManager->FindControl(m_sSwitchControlVisible);
    if (pControl == nullptr) return;
    // Uses m_bSelected rather than IsSelected, because IsSelected would read this very pane's
    // visibility back. The pane is touched only when it differs.
    if (pControl->IsPaneVisible() != m_bSelected) pControl->SetPaneVisible(m_bSelected);
}

void COptionUI::SetEnabled(bool bEnable) {
    CButtonUI::SetEnabled(bEnable);
    // A disabled option keeps at most the selected bit and drops hot and pushed, so a selected
    // option still paints its selected text while disabled.
    if (!IsEnabled()) m_uButtonState = IsSelected() ? static_cast<UINT>(UISTATE_SELECTED) : 0u;
}

LPCTSTR COptionUI::GetSelectedStateImage() {
    return m_sSelectedStateImage;
}
void COptionUI::SetSelectedStateImage(LPCTSTR pStrImage) {
    // Null is stored as empty. The same holds for the other image setters below.
    m_sSelectedStateImage = pStrImage != nullptr ? pStrImage : L"";
    Invalidate();
}
LPCTSTR COptionUI::GetSelectedImage() {
    return m_sSelectedImage;
}
void COptionUI::SetSelectedImage(LPCTSTR pStrImage) {
    m_sSelectedImage = pStrImage != nullptr ? pStrImage : L"";
    Invalidate();
}
LPCTSTR COptionUI::GetSelectedHotImage() {
    return m_sSelectedHotImage;
}
void COptionUI::SetSelectedHotImage(LPCTSTR pStrImage) {
    m_sSelectedHotImage = pStrImage != nullptr ? pStrImage : L"";
    Invalidate();
}
LPCTSTR COptionUI::GetSelectedPushedImage() {
    return m_sSelectedPushedImage;
}
void COptionUI::SetSelectedPushedImage(LPCTSTR pStrImage) {
    m_sSelectedPushedImage = pStrImage != nullptr ? pStrImage : L"";
    Invalidate();
}
LPCTSTR COptionUI::GetSelectedForedImage() {
    return m_sSelectedForeImage;
}
void COptionUI::SetSelectedForedImage(LPCTSTR pStrImage) {
    m_sSelectedForeImage = pStrImage != nullptr ? pStrImage : L"";
    Invalidate();
}
int COptionUI::GetSelectedStateCount() const {
    return m_nSelectedStateCount;
}
void COptionUI::SetSelectedStateCount(int nCount) {
    // The number of cells the selected state image is cut into. PaintStatusImage reads it.
    m_nSelectedStateCount = nCount;
    Invalidate();
}
DWORD COptionUI::GetSelectBkColor() const {
    return m_dwSelectedBkColor;
}
void COptionUI::SetSelectedBkColor(DWORD dwBkColor) {
    m_dwSelectedBkColor = dwBkColor;
}
DWORD COptionUI::GetSelectedTextColor() {
    // A zero colour is filled from the manager's default font colour and stored, so later calls
    // return that stored value.
    if (m_dwSelectedTextColor == 0 && m_pManager != nullptr)
        m_dwSelectedTextColor = m_pManager->GetDefaultFontColor();
    return m_dwSelectedTextColor;
}
void COptionUI::SetSelectedTextColor(DWORD dwTextColor) {
    m_dwSelectedTextColor = dwTextColor;
}
int COptionUI::GetSelectedFont() const {
    return m_iSelectedFont;
}
void COptionUI::SetSelectedFont(int index) {
    m_iSelectedFont = index;
    Invalidate();
}
DWORD COptionUI::GetSelectedBorderColor() const {
    return m_dwSelectedBorderColor;
}
void COptionUI::SetSelectedBorderColor(DWORD dwColor) {
    m_dwSelectedBorderColor = dwColor;
}

void COptionUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    // A null name is ignored and a null value reads as empty. Writing "selected" before "group" is
    // handled by JoinGroup, which deselects the other members when the group is set.
    if (pstrName == nullptr) return;
    if (pstrValue == nullptr) pstrValue = L"";
    if (EqualsNoCase(pstrName, L"group"))
        SetGroup(pstrValue);
    else if (EqualsNoCase(pstrName, L"selected"))
        Selected(uiattr::ReadBool(pstrValue), true);
    else if (EqualsNoCase(pstrName, L"selectedimage"))
        SetSelectedImage(pstrValue);
    else if (EqualsNoCase(pstrName, L"selectedhotimage"))
        SetSelectedHotImage(pstrValue);
    else if (EqualsNoCase(pstrName, L"selectedpushedimage"))
        SetSelectedPushedImage(pstrValue);
    else if (EqualsNoCase(pstrName, L"selectedforeimage"))
        SetSelectedForedImage(pstrValue);
    else if (EqualsNoCase(pstrName, L"selectedstateimage"))
        SetSelectedStateImage(pstrValue);
    else if (EqualsNoCase(pstrName, L"selectedstatecount"))
        SetSelectedStateCount(uiattr::ReadInt(pstrValue));
    else if (EqualsNoCase(pstrName, L"selectedbkcolor"))
        SetSelectedBkColor(uiattr::ReadColor(pstrValue, false));
    else if (EqualsNoCase(pstrName, L"selectedtextcolor"))
        SetSelectedTextColor(uiattr::ReadColor(pstrValue, false));
    else if (EqualsNoCase(pstrName, L"selectedfont"))
        SetSelectedFont(uiattr::ReadInt(pstrValue));
    else if (EqualsNoCase(pstrName, L"selectedbordercolor"))
        SetSelectedBorderColor(uiattr::ReadColor(pstrValue, false));
    else
        CButtonUI::SetAttribute(pstrName, pstrValue);
}

void COptionUI::PaintBkColor(HDC hDC) {
    // A selected option with a selected colour fills the paint rectangle with it. Otherwise the
    // button paints its own background.
    if (IsSelected() && m_dwSelectedBkColor != 0) {
        CRenderEngine::DrawColor(hDC, m_rcPaint, GetAdjustColor(m_dwSelectedBkColor));
        return;
    }
    CButtonUI::PaintBkColor(hDC);
}

void COptionUI::PaintStatusImage(HDC hDC) {
    if (!IsSelected()) {
        CButtonUI::PaintStatusImage(hDC);
        return;
    }
    // The slicing runs once: it fills m_sSelectedImage, and the empty check then fails on later
    // paints. With a count of 2, the hot and pushed images both take cell 1. With a count of 3,
    // pushed takes cell 2. Any count above 3 still uses only the first three cells.
    if (!m_sSelectedStateImage.IsEmpty() && m_nSelectedStateCount > 0 && m_sSelectedImage.IsEmpty()) {
        CUIString cells[3];
        const int nCells = m_nSelectedStateCount < 3 ? m_nSelectedStateCount : 3;
        if (SliceStateImage(m_sSelectedStateImage, m_nSelectedStateCount, cells, nCells)) {
            m_sSelectedImage = cells[0];
            if (m_nSelectedStateCount >= 2) {
                m_sSelectedHotImage = cells[1];
                m_sSelectedPushedImage = cells[1];
            }
            if (m_nSelectedStateCount >= 3) m_sSelectedPushedImage = cells[2];
        }
    }
    // Pushed takes priority over hot. If the state image fails to draw, the plain selected image
    // is drawn instead.
    if ((m_uButtonState & UISTATE_PUSHED) != 0 && !m_sSelectedPushedImage.IsEmpty()) {
        if (DrawImage(hDC, m_sSelectedPushedImage)) return;
    } else if ((m_uButtonState & UISTATE_HOT) != 0 && !m_sSelectedHotImage.IsEmpty()) {
        if (DrawImage(hDC, m_sSelectedHotImage)) return;
    }
    // A selected option without a selected image draws no status image; it does not fall back to
    // the button's images.
    if (!m_sSelectedImage.IsEmpty()) DrawImage(hDC, m_sSelectedImage);
}

void COptionUI::PaintForeImage(HDC hDC) {
    // The button's fore image is used when the option is not selected, has no selected fore image,
    // or fails to draw it.
    if (IsSelected() && !m_sSelectedForeImage.IsEmpty() && DrawImage(hDC, m_sSelectedForeImage)) return;
    CButtonUI::PaintForeImage(hDC);
}

void COptionUI::PaintText(HDC hDC) {
    // Tests the stored selected bit rather than IsSelected. An option shown as selected only
    // through its pane's visibility, with the bit clear, paints the button's text.
    if ((m_uButtonState & UISTATE_SELECTED) == 0) {
        CButtonUI::PaintText(hDC);
        return;
    }
    ResolveDefaultColors();
    // The colour is chosen in order: selected text colour, then text colour, then the manager's
    // default font colour.
    DWORD color = m_dwSelectedTextColor != 0 ? m_dwSelectedTextColor : m_dwTextColor;
    if (color == 0 && m_pManager != nullptr) color = m_pManager->GetDefaultFontColor();
    const int iFont = m_iSelectedFont != -1 ? m_iSelectedFont : m_iFont;
    // A disabled option uses the disabled text colour even while selected.
    DrawLabelText(hDC, IsEnabled() ? color : m_dwDisabledTextColor, iFont);
}

void COptionUI::PaintBorder(HDC hDC) {
    if (IsSelected() && m_dwSelectedBorderColor != 0) {
        // Chosen like the background: a zero selected border colour leaves the border to the
        // button.
        PaintBorderInColor(hDC, m_dwSelectedBorderColor);
        return;
    }
    CButtonUI::PaintBorder(hDC);
}
