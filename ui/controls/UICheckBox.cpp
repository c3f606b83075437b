// The check box: an option read as checked or not, with optional toggling on press.
#include "ui/controls/UIAttributeValue.h"
#include "ui/controls/UIOption.h"
#include "ui/core/UIManager.h"

using uiattr::EqualsNoCase;

// Auto-check starts off, so by default presses pass through to COptionUI::DoEvent untouched.
CCheckBoxUI::CCheckBoxUI() : m_bAutoCheck(false) {}

CControlUI* CCheckBoxUI::CreateControl() {
    return new CCheckBoxUI();
}

LPCTSTR CCheckBoxUI::GetClass() const {
    return L"CheckBoxUI";
}

LPVOID CCheckBoxUI::GetInterface(LPCTSTR pstrName) {
    if (EqualsNoCase(pstrName, L"CheckBox")) return static_cast<CCheckBoxUI*>(this);
    return COptionUI::GetInterface(pstrName);
}

// Goes through Selected with notification on, so setting the check from code also sends the
// select-changed notification when the value actually changes.
void CCheckBoxUI::SetCheck(bool bCheck) {
    Selected(bCheck, true);
}

bool CCheckBoxUI::GetCheck() const {
    return IsSelected();
}

void CCheckBoxUI::SetAutoCheck(bool bEnable) {
    m_bAutoCheck = bEnable;
}

bool CCheckBoxUI::GetAutoCheck() const {
    return m_bAutoCheck;
}

// A null name is ignored and a null value is read as empty. EnableAutoCheck is handled here and
// then still passed on to COptionUI::SetAttribute.
void CCheckBoxUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (pstrName == nullptr) return;
    if (pstrValue == nullptr) pstrValue = L"";
    if (EqualsNoCase(pstrName, L"EnableAutoCheck")) SetAutoCheck(uiattr::ReadBool(pstrValue));
    COptionUI::SetAttribute(pstrName, pstrValue);
}

void CCheckBoxUI::DoEvent(TEventUI& event) {
    // While the mouse is disabled, mouse events go to the parent, or to the option's own handling
    // when there is no parent.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent != nullptr)
            m_pParent->DoEvent(event);
        else
            COptionUI::DoEvent(event);
        return;
    }
    // With auto-check on, a press or double-click is consumed here even when it misses the item or
    // the box is disabled, so the option's press handling never sees it. A double-click after a
    // press toggles a second time.
    if (m_bAutoCheck && (event.Type == UIEVENT_BUTTONDOWN || event.Type == UIEVENT_DBLCLICK)) {
        if (PointInItem(event.ptMouse) && IsEnabled()) {
            SetCheck(!GetCheck());
            if (m_pManager != nullptr) m_pManager->SendNotify(this, L"checkclick");
            Invalidate();
        }
        return;
    }
    COptionUI::DoEvent(event);
}

// Returns early on an unchanged value, so repeated calls send no duplicate notification. Group
// members are deselected only when this box becomes selected and a manager is attached. The
// notification carries 1 for checked and 0 for unchecked.
void CCheckBoxUI::Selected(bool bSelected, bool bSendNotify) {
    if (m_bSelected == bSelected) return;
    StoreSelected(bSelected);
    if (m_pManager != nullptr) {
        // Check boxes do not switch the panes of the members they deselect.
        if (!m_sGroupName.IsEmpty() && bSelected) DeselectOthers(false);
        if (bSendNotify) m_pManager->SendNotify(this, UI_MSGTYPE_SELECTCHANGED, IsSelected() ? 1 : 0, 0);
    }
    Invalidate();
}
