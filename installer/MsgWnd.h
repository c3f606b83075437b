// The exit question: a small skinned modal window that asks whether the user really leaves.
#pragma once

#include "ui/core/UIWindow.h"

class CMsgWnd : public CUIFrameWnd {
public:
    // Shows the question modally over `owner`: 1 when the user confirmed, 0 otherwise. The window
    // object deletes itself when its window is destroyed.
    static UINT ConfirmExit(HWND owner, LPCTSTR title, LPCTSTR text);

    LPCTSTR GetWindowClassName() const override { return L"MsgWnd"; }
    void OnFinalMessage(HWND hWnd) override;
    ~CMsgWnd() override;
    CUIString GetSkinFile() override { return L"MsgWnd.xml"; }
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    void InitWindow() override;
    virtual CUIString GetSkinFolder() { return CUIString(); }
    virtual UINT GetSkinResourceID() { return 130; }
    virtual UINT GetSkinResourceType() { return 4; }

    void Notify(TNotifyUI& msg) override;

    void SetMessageTitle(LPCTSTR text);
    void SetMessageText(LPCTSTR text);

    // How many question windows exist right now (each deletes itself).
    static int LiveCount();

protected:
    UI_DECLARE_MESSAGE_MAP()

private:
    CMsgWnd();
    BYTE* m_pArchive = nullptr;
};
