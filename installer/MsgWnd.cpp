// The exit question: creation from "MsgWnd.xml", the answers, the modal run and self-deletion.
#include "installer/MsgWnd.h"

#include "installer/SkinnedWindow.h"
#include "ui/controls/UIControl.h"
#include "ui/markup/UILanguage.h"

#include <atomic>

namespace {
std::atomic<int> g_liveMsgWnds{0};
} // namespace

// No entries, and the plain pump's map below: notifications passed on reach no handler.
UI_BEGIN_MESSAGE_MAP(CMsgWnd, CNotifyPump)
UI_END_MESSAGE_MAP()

CMsgWnd::CMsgWnd() {
    ++g_liveMsgWnds;
}

CMsgWnd::~CMsgWnd() {
    delete[] m_pArchive;
    m_pArchive = nullptr;
    --g_liveMsgWnds;
}

int CMsgWnd::LiveCount() {
    return g_liveMsgWnds.load();
}

UINT CMsgWnd::ConfirmExit(HWND owner, LPCTSTR title, LPCTSTR text) {
    CMsgWnd* pWnd = new CMsgWnd();
    if (pWnd->Create(owner, L"msgwnd", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, CW_USEDEFAULT,
                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT) == nullptr) {
        // Nothing confirmed. The object is not freed here: a creation that failed after the window
        // existed already gave it its final message, which deleted it.
        return 0;
    }
    pWnd->CenterWindow();
    pWnd->SetMessageTitle(title);
    pWnd->SetMessageText(text);
    // The object deletes itself when its window goes; it is not touched after this.
    const HWND question = pWnd->GetHWND();
    const UINT answer = pWnd->ShowModal();
    // The modal loop also ends on the quit message, with the question still there: it goes now
    // instead of staying open over a program that is ending.
    if (::IsWindow(question)) ::DestroyWindow(question);
    return answer;
}

void CMsgWnd::SetMessageTitle(LPCTSTR text) {
    if (text == nullptr || *text == 0) return;
    if (CControlUI* control = m_pm.FindControl(L"MessageTitle")) control->SetText(text);
}

void CMsgWnd::SetMessageText(LPCTSTR text) {
    if (text == nullptr || *text == 0) return;
    if (CControlUI* control = m_pm.FindControl(L"MessageText")) control->SetText(text);
}

LRESULT CMsgWnd::OnCreate(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/, BOOL& bHandled) {
    const SkinSource skin{GetSkinFolder(), GetSkinResourceType(), GetSkinResourceID(), GetSkinFile()};
    if (!PrepareSkinnedWindow(m_hWnd, m_pm, this, skin, m_pArchive)) return 0;
    CControlUI* pRoot = BuildSkinTree(m_pm, this, skin);
    if (pRoot == nullptr) ::ExitProcess(1);
    m_pm.AttachDialog(pRoot);
    m_pm.AddNotifier(this);
    __InitWindow();
    bHandled = TRUE;
    return 0;
}

void CMsgWnd::InitWindow() {
    CLangManagerUI::SetLanguage(L"Lang\\ChineseSimplified", L"chs");
    if (CLangManagerUI* lang = m_pm.GetLangManager()) lang->ReloadLanguage();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CMsgWnd::Notify(TNotifyUI& msg) {
    if (msg.sType == UI_MSGTYPE_CLICK && msg.pSender != nullptr) {
        const CUIString name = msg.pSender->GetName();
        if (name == L"btn_Close") {
            Close(0);
            return;
        }
        if (::lstrcmpiW(name, L"btn_confirm") == 0)
            Close(1);
        else if (::lstrcmpiW(name, L"btn_cancel") == 0)
            Close(0);
    }
    WindowImplBase::Notify(msg);
}

LRESULT CMsgWnd::OnSysCommand(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT CMsgWnd::HandleCustomMessage(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

void CMsgWnd::OnFinalMessage(HWND hWnd) {
    CUIFrameWnd::OnFinalMessage(hWnd);
    delete this;
}
