// Window base classes: CWindowWnd wraps one native window; WindowImplBase is a skinned,
// borderless window that owns a paint manager and builds its control tree from markup;
// CUIFrameWnd adds the standard window buttons, instance activation and the frame hooks.
#pragma once

#include "ui/core/UIFrmBase.h"
#include "ui/core/UIManager.h"
#include "ui/markup/UIDlgBuilder.h"
#include "ui/markup/UIResourceManager.h"
#include "ui/platform/win32.h"

#include <list>

class CUIApplication;

class CWindowWnd {
public:
    CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const;
    operator HWND() const;

    bool RegisterWindowClass();
    bool RegisterSuperclass();

    HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT rc,
                HMENU hMenu = nullptr);
    HWND Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x = CW_USEDEFAULT,
                int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT, HMENU hMenu = nullptr);
    HWND CreateUIWindow(HWND hwndParent, LPCTSTR pstrWindowName, DWORD dwStyle = 0, DWORD dwExStyle = 0);
    // Takes over a window this object did not create; null when its procedure cannot be replaced.
    HWND Subclass(HWND hWnd);
    void Unsubclass();
    void ShowWindow(bool bShow = true, bool bTakeFocus = true);
    // Runs its own message loop with the owner disabled; returns the code given to Close.
    UINT ShowModal();
    void Close(UINT nRet = IDOK);
    void CenterWindow();
    void SetIcon(UINT nRes);

    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    // -1 keeps the current width or height.
    void ResizeClient(int cx = -1, int cy = -1);

protected:
    virtual LPCTSTR GetWindowClassName() const = 0;
    virtual LPCTSTR GetSuperClassName() const;
    virtual UINT GetClassStyle() const;
    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // The last call the object gets for its window; an object that owns itself may delete itself here.
    virtual void OnFinalMessage(HWND hWnd);

public:
    virtual ~CWindowWnd();

protected:
    static LRESULT CALLBACK __WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK __ControlProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd;
    WNDPROC m_OldWndProc;
    bool m_bSubclassed;

private:
    // One per message this object is handling, innermost first: a window destroyed from inside one
    // of its own messages (a click handler calling DestroyWindow) gets its final message only when
    // the outermost of them has returned, so no frame above returns into a deleted object.
    struct DispatchFrame {
        DispatchFrame* outer;
        bool objectGone;
    };
    static LRESULT Dispatch(CWindowWnd* pThis, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void Finish(HWND hWnd);

    DispatchFrame* m_pDispatch = nullptr;
    HWND m_hWndFinal = nullptr;
};

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback,
                       public IQueryControlText {
public:
    WindowImplBase() = default;

    LPCTSTR GetSuperClassName() const override;
    UINT GetClassStyle() const override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;
    ~WindowImplBase() override = default;

    virtual void InitResource() {}
    virtual void __InitWindow() {}
    // A point over this control may drag the window: the control and all its ancestors show
    // only static content.
    virtual BOOL IsInStaticControl(CControlUI* pControl);
    virtual CUIString GetSkinType();
    virtual CUIString GetSkinFile() = 0;
    virtual LPCTSTR GetManagerName();
    // 0 swallows Return or Escape before any control sees it.
    virtual LRESULT ResponseDefaultKeyEvent(WPARAM wParam);
    virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnNcActivate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnNcCalcSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnNcPaint(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnMouseWheel(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnMouseHover(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnChar(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnSetFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LONG GetStyle();

    void Notify(TNotifyUI& msg) override;
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    CControlUI* CreateControl(LPCTSTR pstrClass) override;
    LPCTSTR QueryControlText(LPCTSTR lpstrId, LPCTSTR lpstrType) override;

    CPaintManagerUI m_pm;

protected:
    // The table of HandleMessage: the slot for a message, or false when it has none.
    bool DispatchSlot(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled, LRESULT& lRes);
    // Shows "maxbtn"/"restorebtn" (or the given names) after the maximised state changed.
    LRESULT SysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled, LPCTSTR pstrMax,
                       LPCTSTR pstrRestore);
};

// A part of a frame window with its own notification handling (virtual forms); the frame
// needs only these hooks of it.
class CUIForm {
public:
    virtual ~CUIForm() = default;
    virtual void SetFrameWnd(class CUIFrameWnd* pFrame) = 0;
    // Whether the form owns the control of that name.
    virtual bool IsForm(LPCTSTR pstrName) = 0;
    virtual void OnActiveForm() = 0;
    virtual void OnHideForm() = 0;
    virtual void InitWindow() = 0;
    virtual void Notify(TNotifyUI& msg) = 0;
    virtual bool OnCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) = 0;
    virtual bool OnMenuCommand(const MenuCmd* cmd) = 0;
    virtual bool OnMenuUpdateCommandUI(CMenuCmdUI* cmdUI) = 0;
};

class CUIFrameWnd : public WindowImplBase, public CUIFrmBase {
public:
    CUIFrameWnd() = default;
    ~CUIFrameWnd() override = default;

    CPaintManagerUI* GetManager() const override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;
    void __InitWindow() override;
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;
    void Notify(TNotifyUI& msg) override;

    virtual void InitWindow() {}
    virtual LRESULT HandleMenuCommandMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnRButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    virtual LRESULT OnRButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    void ShowFullScreen();
    void AttachVirtualForm(CUIForm* pForm);
    void DetachVirtualForm(CUIForm* pForm);

    // Set by the application when its message loop starts; the window then answers the
    // activation broadcast of a second instance.
    CUIApplication* m_pApplication = nullptr;

protected:
    std::list<CUIForm*> m_listForm;
};
