// The control factory: markup class names to control creators.
#include "ui/markup/UIControlFactory.h"

#include <mutex>

#include "ui/controls/UIContainer.h"
#include "ui/controls/UIControl.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIHorizontalLayout.h"
#include "ui/controls/UILabel.h"
#include "ui/controls/UIOption.h"
#include "ui/controls/UIProgress.h"
#include "ui/controls/UIScrollBar.h"
#include "ui/controls/UIText.h"
#include "ui/controls/UIRichEdit.h"
#include "ui/controls/UIVerticalLayout.h"

namespace {

// Guards creation and release of the single factory; g_factory stays null until the first
// GetInstance and becomes null again after Release.
std::mutex g_factoryLock;
CControlFactory* g_factory = nullptr;

CControlUI* CreateContainer() {
    return new CContainerUI();
}
CControlUI* CreateVerticalLayout() {
    return new CVerticalLayoutUI();
}
CControlUI* CreateHorizontalLayout() {
    return new CHorizontalLayoutUI();
}
CControlUI* CreateRichEdit() {
    return new CRichEditUI();
}

} // namespace

// Every name passes through Key, so registration and lookup ignore case: "cbuttonui" and
// "CButtonUI" find the same creator.
CControlFactory::CControlFactory() {
    // Only the classes this build implements are registered; markup naming any other
    // class takes the builder's unknown-class path.
    RegistControl(L"CControlUI", &CControlUI::CreateControl);
    RegistControl(L"CContainerUI", &CreateContainer);
    RegistControl(L"CVerticalLayoutUI", &CreateVerticalLayout);
    RegistControl(L"CHorizontalLayoutUI", &CreateHorizontalLayout);
    RegistControl(L"CLabelUI", &CLabelUI::CreateControl);
    RegistControl(L"CButtonUI", &CButtonUI::CreateControl);
    RegistControl(L"COptionUI", &COptionUI::CreateControl);
    RegistControl(L"CCheckBoxUI", &CCheckBoxUI::CreateControl);
    RegistControl(L"CProgressUI", &CProgressUI::CreateControl);
    RegistControl(L"CTextUI", &CTextUI::CreateControl);
    RegistControl(L"CScrollBarUI", &CScrollBarUI::CreateControl);
    RegistControl(L"CRichEditUI", &CreateRichEdit);
}

// Lowercases a copy in place, for example "CLabelUI" to "clabelui"; a null name gives the empty
// key, which RegistControl refuses and CreateControl never finds.
std::wstring CControlFactory::Key(LPCTSTR pstrClassName) {
    std::wstring key(pstrClassName != nullptr ? pstrClassName : L"");
    if (!key.empty()) CharLowerW(key.data());
    return key;
}

// Returns null for a name that was never registered; otherwise a new control from its creator,
// which the caller then owns.
CControlUI* CControlFactory::CreateControl(LPCTSTR pstrClassName) {
    auto it = m_mapControl.find(Key(pstrClassName));
    if (it == m_mapControl.end() || it->second == nullptr) return nullptr;
    return it->second();
}

void CControlFactory::RegistControl(LPCTSTR pstrClassName, CreateClass pFunc) {
    std::wstring key = Key(pstrClassName);
    if (key.empty() || pFunc == nullptr) return;
    // emplace keeps the first creator for a key, so a later registration of the same name in any
    // case is ignored.
    m_mapControl.emplace(key, pFunc);
}

// Lazily builds the factory under the lock; the pointer stays valid only until Release.
CControlFactory* CControlFactory::GetInstance() {
    std::lock_guard<std::mutex> lock(g_factoryLock);
    if (g_factory == nullptr) g_factory = new CControlFactory();
    return g_factory;
}

// Pointers taken from GetInstance before this call dangle afterwards; the next GetInstance builds
// a fresh factory with only the built-in registrations.
void CControlFactory::Release() {
    std::lock_guard<std::mutex> lock(g_factoryLock);
    delete g_factory;
    g_factory = nullptr;
}
