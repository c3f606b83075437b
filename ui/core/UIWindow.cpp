// The window classes: native window association, modal loop, centring, the skinned borderless
// window's non-client behaviour and the frame window's buttons, forms and activation.
#include "ui/core/UIWindow.h"

#include <cwchar>

#include "ui/controls/UIControl.h"
#include "ui/core/UIApplication.h"

namespace {

const wchar_t kControlProp[] = L"WndX";

} // namespace

// ---- CWindowWnd ----

CWindowWnd::CWindowWnd() : m_hWnd(nullptr), m_OldWndProc(::DefWindowProcW), m_bSubclassed(false) {}

// Each frame on the chain belongs to a Dispatch call that is still running for this object, from
// the innermost to the outermost.
CWindowWnd::~CWindowWnd() {
    // Deleted while handling a message (by its owner, not through its final message): the frames
    // still on the stack must not touch it again.
    for (DispatchFrame* frame = m_pDispatch; frame != nullptr; frame = frame->outer)
        frame->objectGone = true;
}

// Each message handled for this object pushes a stack frame onto m_pDispatch, so messages sent
// from inside a handler nest. If the window is destroyed inside a handler, Finish only records the
// handle, and the outermost Dispatch calls OnFinalMessage after its HandleMessage returns. For
// example, a WM_CLOSE handler calls DestroyWindow, WM_NCDESTROY arrives nested, Finish stores the
// handle, and only the WM_CLOSE frame runs OnFinalMessage.
LRESULT CWindowWnd::Dispatch(CWindowWnd* pThis, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    DispatchFrame frame{pThis->m_pDispatch, false};
    pThis->m_pDispatch = &frame;
    const LRESULT lRes = pThis->HandleMessage(uMsg, wParam, lParam);
    // The destructor ran during HandleMessage and set objectGone, so pThis is dangling and no
    // member may be read or written.
    if (frame.objectGone) return lRes;
    pThis->m_pDispatch = frame.outer;
    // Inner frames never run the deferred final message; only the frame whose outer is null does.
    if (frame.outer == nullptr && pThis->m_hWndFinal != nullptr) {
        const HWND hWnd = pThis->m_hWndFinal;
        // The handle is cleared before the call, so the final message runs once even if
        // OnFinalMessage sends further messages.
        pThis->m_hWndFinal = nullptr;
        pThis->OnFinalMessage(hWnd); // may delete the object
    }
    return lRes;
}

// Called by both window procedures on WM_NCDESTROY after m_hWnd has been cleared; hWnd is the
// handle being destroyed.
void CWindowWnd::Finish(HWND hWnd) {
    if (m_pDispatch != nullptr)
        m_hWndFinal = hWnd; // still inside one of its messages: after the outermost returns
    else
        OnFinalMessage(hWnd);
}

HWND CWindowWnd::GetHWND() const {
    return m_hWnd;
}

CWindowWnd::operator HWND() const {
    return m_hWnd;
}

LPCTSTR CWindowWnd::GetSuperClassName() const {
    return nullptr;
}

UINT CWindowWnd::GetClassStyle() const {
    return 0;
}

// Registering an already existing class counts as success, so every object using the same class
// name can call this. The class procedure is __WndProc, which binds the object on WM_NCCREATE.
bool CWindowWnd::RegisterWindowClass() {
    WNDCLASSW wc = {};
    wc.style = GetClassStyle();
    wc.lpfnWndProc = CWindowWnd::__WndProc;
    wc.hInstance = CPaintManagerUI::GetInstance();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = GetWindowClassName();
    ATOM ret = ::RegisterClassW(&wc);
    return ret != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Looks for the base class among system classes first and then in this module. It copies the base
// class settings under this object's class name, keeps the base procedure in m_OldWndProc for
// HandleMessage to forward to, and routes messages through __ControlProc.
bool CWindowWnd::RegisterSuperclass() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(WNDCLASSEXW);
    if (!::GetClassInfoExW(nullptr, GetSuperClassName(), &wc)) {
        if (!::GetClassInfoExW(CPaintManagerUI::GetInstance(), GetSuperClassName(), &wc)) return false;
    }
    m_OldWndProc = wc.lpfnWndProc;
    wc.lpfnWndProc = CWindowWnd::__ControlProc;
    wc.hInstance = CPaintManagerUI::GetInstance();
    wc.lpszClassName = GetWindowClassName();
    ATOM ret = ::RegisterClassExW(&wc);
    return ret != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT rc,
                        HMENU hMenu) {
    // Converts the rectangle to origin and size; for example {10,20,110,70} becomes x 10, y 20,
    // width 100, height 50.
    return Create(hwndParent, pstrName, dwStyle, dwExStyle, rc.left, rc.top, rc.right - rc.left,
                  rc.bottom - rc.top, hMenu);
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y,
                        int cx, int cy, HMENU hMenu) {
    // A non-null superclass name picks superclass registration; otherwise a plain class with
    // __WndProc is registered.
    if (GetSuperClassName() != nullptr && !RegisterSuperclass()) return nullptr;
    if (GetSuperClassName() == nullptr && !RegisterWindowClass()) return nullptr;
    // Passing this as the creation parameter lets the window procedure bind the object on
    // WM_NCCREATE, before CreateWindowExW returns. On failure m_hWnd becomes null.
    m_hWnd = ::CreateWindowExW(dwExStyle, GetWindowClassName(), pstrName, dwStyle, x, y, cx, cy, hwndParent,
                               hMenu, CPaintManagerUI::GetInstance(), this);
    return m_hWnd;
}

HWND CWindowWnd::CreateUIWindow(HWND hwndParent, LPCTSTR pstrWindowName, DWORD dwStyle, DWORD dwExStyle) {
    // Creates the window at the origin with zero size; the caller is expected to position or
    // resize it afterwards.
    return Create(hwndParent, pstrWindowName, dwStyle, dwExStyle, 0, 0, 0, 0, nullptr);
}

HWND CWindowWnd::Subclass(HWND hWnd) {
    if (!::IsWindow(hWnd)) return nullptr;
    // The previous procedure is returned by the swap; zero means the swap failed, and the object
    // is then left unchanged.
    LONG_PTR old = ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(__WndProc));
    if (old == 0) return nullptr;
    m_OldWndProc = reinterpret_cast<WNDPROC>(old);
    m_bSubclassed = true;
    m_hWnd = hWnd;
    ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return m_hWnd;
}

void CWindowWnd::Unsubclass() {
    // Only a window this object subclassed is restored. Afterwards the default procedure is
    // DefWindowProcW again.
    if (!::IsWindow(m_hWnd) || !m_bSubclassed) return;
    ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_OldWndProc));
    m_OldWndProc = ::DefWindowProcW;
    m_bSubclassed = false;
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
    if (!::IsWindow(m_hWnd)) return;
    ::ShowWindow(m_hWnd, bShow ? (bTakeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

// Runs its own message loop until the window no longer exists or WM_QUIT arrives, with the owner
// disabled meanwhile. The return value is the wParam of the last WM_CLOSE seen for this window.
// For example, Close(2) posts WM_CLOSE with wParam 2, so the loop returns 2.
UINT CWindowWnd::ShowModal() {
    // A window object may delete itself in OnFinalMessage: once the loop has dispatched anything,
    // only the handle (which fails cleanly when stale) is used, never a member.
    const HWND hWnd = m_hWnd;
    HWND hWndParent = ::GetWindow(hWnd, GW_OWNER);
    ::ShowWindow(hWnd, SW_SHOWNORMAL);
    if (hWndParent != nullptr) ::EnableWindow(hWndParent, FALSE);
    UINT nRet = 0;
    MSG msg = {};
    // GetMessageW returns zero for WM_QUIT, which ends the loop with msg holding the quit code
    // used below.
    while (::IsWindow(hWnd) && ::GetMessageW(&msg, nullptr, 0, 0)) {
        if (msg.message == WM_CLOSE && msg.hwnd == hWnd) {
            nRet = static_cast<UINT>(msg.wParam);
            // The owner is active again before this window disappears.
            if (hWndParent != nullptr) {
                ::EnableWindow(hWndParent, TRUE);
                ::SetFocus(hWndParent);
            }
        }
        // The paint manager gets the first look at each message; only messages it does not consume
        // are translated and dispatched normally.
        if (!CPaintManagerUI::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (msg.message == WM_QUIT) break;
    }
    // Re-enables the owner a second time for a window destroyed without WM_CLOSE, or for a loop
    // left through WM_QUIT.
    if (hWndParent != nullptr) {
        ::EnableWindow(hWndParent, TRUE);
        ::SetFocus(hWndParent);
    }
    // The outer loop must end too.
    if (msg.message == WM_QUIT) ::PostQuitMessage(static_cast<int>(msg.wParam));
    return nRet;
}

void CWindowWnd::Close(UINT nRet) {
    if (!::IsWindow(m_hWnd)) return;
    PostMessage(WM_CLOSE, static_cast<WPARAM>(nRet), 0);
}

// Centres the window on its owner's window rectangle, or on the work area when there is no owner,
// then clamps it into the work area of the relevant monitor. Example: work area 0..1920, owner
// 1500..1900, dialog 600 wide gives xLeft 1700 − 300 = 1400; 1400 + 600 exceeds 1920, so xLeft
// becomes 1320.
void CWindowWnd::CenterWindow() {
    if (!::IsWindow(m_hWnd)) return;
    RECT rcDlg = {};
    ::GetWindowRect(m_hWnd, &rcDlg);
    HWND hWndCenter = ::GetWindow(m_hWnd, GW_OWNER);
    MONITORINFO oMonitor = {};
    oMonitor.cbSize = sizeof(oMonitor);
    ::GetMonitorInfoW(
        ::MonitorFromWindow(hWndCenter != nullptr ? hWndCenter : m_hWnd, MONITOR_DEFAULTTONEAREST),
        &oMonitor);
    const RECT rcArea = oMonitor.rcWork;
    RECT rcCenter = rcArea;
    if (hWndCenter != nullptr) ::GetWindowRect(hWndCenter, &rcCenter);

    const int dlgWidth = rcDlg.right - rcDlg.left;
    const int dlgHeight = rcDlg.bottom - rcDlg.top;
    int xLeft = (rcCenter.left + rcCenter.right) / 2 - dlgWidth / 2;
    int yTop = (rcCenter.top + rcCenter.bottom) / 2 - dlgHeight / 2;
    // The left edge is tested first, so a dialog wider than the area centred on it is pinned to
    // the area's left edge.
    if (xLeft < rcArea.left)
        xLeft = rcArea.left;
    else if (xLeft + dlgWidth > rcArea.right)
        xLeft = rcArea.right - dlgWidth;
    if (yTop < rcArea.top)
        yTop = rcArea.top;
    else if (yTop + dlgHeight > rcArea.bottom)
        yTop = rcArea.bottom - dlgHeight;
    ::SetWindowPos(m_hWnd, nullptr, xLeft, yTop, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT nRes) {
    int cx = ::GetSystemMetrics(SM_CXICON);
    int cy = ::GetSystemMetrics(SM_CYICON);
    // Rounds each icon dimension up to a multiple of 16, for example 32 stays 32 and 33 becomes
    // 48.
    cx = (cx + 15) / 16 * 16;
    cy = (cy + 15) / 16 * 16;
    HICON hIcon = static_cast<HICON>(::LoadImageW(CPaintManagerUI::GetInstance(), MAKEINTRESOURCEW(nRes),
                                                  IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hIcon));
    hIcon = static_cast<HICON>(::LoadImageW(CPaintManagerUI::GetInstance(), MAKEINTRESOURCEW(nRes),
                                            IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(hIcon));
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(m_hWnd, uMsg, wParam, lParam);
}

// Passing -1 keeps the current client width or height. The client rectangle starts at 0,0, so
// right and bottom are the client size; AdjustWindowRectEx then grows it to the window size for
// the current styles.
void CWindowWnd::ResizeClient(int cx, int cy) {
    RECT rc = {};
    if (!::GetClientRect(m_hWnd, &rc)) return;
    if (cx != -1) rc.right = cx;
    if (cy != -1) rc.bottom = cy;
    const DWORD style = static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE));
    // A menu bar is counted only for non-child windows that actually have one, matching what
    // AdjustWindowRectEx expects.
    const BOOL bMenu = (style & WS_CHILD) == 0 && ::GetMenu(m_hWnd) != nullptr;
    if (!::AdjustWindowRectEx(&rc, style, bMenu, exStyle)) return;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

// Default handling forwards to m_OldWndProc: DefWindowProcW for a plain class, or the base or
// previous procedure for a superclassed or subclassed window.
LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::CallWindowProcW(m_OldWndProc, m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND /*hWnd*/) {}

// The object pointer lives in GWLP_USERDATA from WM_NCCREATE onward; any message arriving before
// that, or after it is cleared, goes to DefWindowProcW.
LRESULT CALLBACK CWindowWnd::__WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* pThis = nullptr;
    if (uMsg == WM_NCCREATE) {
        const CREATESTRUCTW* lpcs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        pThis = static_cast<CWindowWnd*>(lpcs->lpCreateParams);
        if (pThis != nullptr) {
            pThis->m_hWnd = hWnd;
            ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pThis));
        }
    } else {
        pThis = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        if (uMsg == WM_NCDESTROY && pThis != nullptr) {
            // WM_NCDESTROY bypasses HandleMessage: the previous procedure handles it first, then
            // the object is unbound, unsubclassed and given a null m_hWnd before Finish runs the
            // final message.
            LRESULT lRes = ::CallWindowProcW(pThis->m_OldWndProc, hWnd, uMsg, wParam, lParam);
            ::SetWindowLongPtrW(pThis->m_hWnd, GWLP_USERDATA, 0);
            if (pThis->m_bSubclassed) pThis->Unsubclass();
            pThis->m_hWnd = nullptr;
            pThis->Finish(hWnd);
            return lRes;
        }
    }
    if (pThis != nullptr) return Dispatch(pThis, uMsg, wParam, lParam);
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Same binding scheme as __WndProc, but the object pointer is kept in the window property named by
// kControlProp and removed again on WM_NCDESTROY.
LRESULT CALLBACK CWindowWnd::__ControlProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* pThis = nullptr;
    if (uMsg == WM_NCCREATE) {
        const CREATESTRUCTW* lpcs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        pThis = static_cast<CWindowWnd*>(lpcs->lpCreateParams);
        if (pThis != nullptr) {
            ::SetPropW(hWnd, kControlProp, static_cast<HANDLE>(pThis));
            pThis->m_hWnd = hWnd;
        }
    } else {
        pThis = static_cast<CWindowWnd*>(::GetPropW(hWnd, kControlProp));
        if (uMsg == WM_NCDESTROY && pThis != nullptr) {
            LRESULT lRes = ::CallWindowProcW(pThis->m_OldWndProc, hWnd, uMsg, wParam, lParam);
            if (pThis->m_bSubclassed) pThis->Unsubclass();
            ::SetPropW(hWnd, kControlProp, nullptr);
            pThis->m_hWnd = nullptr;
            pThis->Finish(hWnd);
            return lRes;
        }
    }
    if (pThis != nullptr) return Dispatch(pThis, uMsg, wParam, lParam);
    return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// ---- WindowImplBase ----

LPCTSTR WindowImplBase::GetSuperClassName() const {
    return nullptr;
}

UINT WindowImplBase::GetClassStyle() const {
    return CS_DBLCLKS;
}

CUIString WindowImplBase::GetSkinType() {
    return CUIString();
}

LPCTSTR WindowImplBase::GetManagerName() {
    return nullptr;
}

// Returning 1 leaves Enter and Escape to normal handling in MessageHandler; an override that
// returns 0 swallows them.
LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM /*wParam*/) {
    return 1;
}

CControlUI* WindowImplBase::CreateControl(LPCTSTR /*pstrClass*/) {
    return nullptr;
}

LPCTSTR WindowImplBase::QueryControlText(LPCTSTR /*lpstrId*/, LPCTSTR /*lpstrType*/) {
    return nullptr;
}

void WindowImplBase::Notify(TNotifyUI& msg) {
    CNotifyPump::NotifyPump(msg);
}

// The current window style with the caption bits masked out.
LONG WindowImplBase::GetStyle() {
    LONG styleValue = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    return styleValue & ~WS_CAPTION;
}

// Returns TRUE only when the control and every ancestor belong to one of the listed layout or text
// classes, compared case-insensitively: "LabelUI" lowers to "labelui". A single other class in the
// chain, such as a button, returns FALSE, so that point keeps normal client behaviour. A null
// control returns FALSE.
BOOL WindowImplBase::IsInStaticControl(CControlUI* pControl) {
    static const wchar_t* const kStaticClasses[] = {
        L"controlui",        L"textui",      L"labelui",       L"containerui",    L"horizontallayoutui",
        L"verticallayoutui", L"tablayoutui", L"childlayoutui", L"dialoglayoutui", L"progresscontainerui",
    };
    if (pControl == nullptr) return FALSE;
    for (CControlUI* p = pControl; p != nullptr; p = p->GetParent()) {
        CUIString sClass = p->GetClass();
        sClass.MakeLower();
        bool isStatic = false;
        for (const wchar_t* name : kStaticClasses) {
            if (sClass == name) {
                isStatic = true;
                break;
            }
        }
        if (!isStatic) return FALSE;
    }
    return TRUE;
}

// Defines default handlers that report the message as unhandled, so HandleMessage passes it on to
// the paint manager and then the previous procedure.
#define UI_NOT_HANDLED(name)                                                                                 \
    LRESULT WindowImplBase::name(UINT, WPARAM, LPARAM, BOOL& bHandled) {                                     \
        bHandled = FALSE;                                                                                    \
        return 0;                                                                                            \
    }
UI_NOT_HANDLED(OnClose)
UI_NOT_HANDLED(OnDestroy)
UI_NOT_HANDLED(OnMouseWheel)
UI_NOT_HANDLED(OnMouseHover)
UI_NOT_HANDLED(OnChar)
UI_NOT_HANDLED(OnKeyDown)
UI_NOT_HANDLED(OnKillFocus)
UI_NOT_HANDLED(OnSetFocus)
UI_NOT_HANDLED(OnLButtonDown)
UI_NOT_HANDLED(OnLButtonUp)
UI_NOT_HANDLED(OnMouseMove)
UI_NOT_HANDLED(HandleCustomMessage)
#undef UI_NOT_HANDLED

LRESULT WindowImplBase::OnNcActivate(UINT /*uMsg*/, WPARAM wParam, LPARAM /*lParam*/, BOOL& bHandled) {
    // Unless the window is minimized the message counts as handled, so default non-client drawing
    // is skipped. The result is TRUE when deactivating (wParam 0) and FALSE when activating.
    if (::IsIconic(m_hWnd)) bHandled = FALSE;
    return wParam == 0 ? TRUE : FALSE;
}

// Returning 0 as handled leaves the proposed rectangle unchanged, so the whole window becomes
// client area and the standard frame disappears.
LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM, LPARAM, BOOL& /*bHandled*/) {
    return 0;
}

// The non-client area is never painted; all drawing happens in the client area.
LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, BOOL& /*bHandled*/) {
    return 0;
}

// Turns a cursor position into a hit-test code. Resize edges are checked first (skipped while
// maximized), then the caption band, where only static controls make the window draggable, and
// everything else is client. Example: size box {4,4,4,4} on an 800×600 client gives HTTOPLEFT at
// (2,2), HTTOP at (400,2) and HTRIGHT at (798,300).
LRESULT WindowImplBase::OnNcHitTest(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM lParam, BOOL& /*bHandled*/) {
    POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(m_hWnd, &pt);
    RECT rcClient = {};
    ::GetClientRect(m_hWnd, &rcClient);

    // Edges are compared in 64 bits: size box and caption values come from markup and may be
    // anything an int holds.
    typedef long long Wide;
    const Wide x = pt.x, y = pt.y;
    if (!::IsZoomed(m_hWnd)) {
        const RECT rcSizeBox = m_pm.GetSizeBox();
        const Wide left = static_cast<Wide>(rcClient.left) + rcSizeBox.left;
        const Wide right = static_cast<Wide>(rcClient.right) - rcSizeBox.right;
        if (y < static_cast<Wide>(rcClient.top) + rcSizeBox.top) {
            if (x < left) return HTTOPLEFT;
            if (x > right) return HTTOPRIGHT;
            return HTTOP;
        }
        if (y > static_cast<Wide>(rcClient.bottom) - rcSizeBox.bottom) {
            if (x < left) return HTBOTTOMLEFT;
            if (x > right) return HTBOTTOMRIGHT;
            return HTBOTTOM;
        }
        if (x < left) return HTLEFT;
        if (x > right) return HTRIGHT;
    }

    RECT rcCaption = m_pm.GetCaptionRect();
    m_pm.GetDPIObj()->Scale(&rcCaption);
    // A caption bottom of -1 makes the caption band reach the bottom of the client area.
    const Wide captionBottom = rcCaption.bottom == -1 ? rcClient.bottom : rcCaption.bottom;
    // Caption left and right are insets from the client edges, while top and bottom are absolute
    // client coordinates after DPI scaling.
    if (x >= static_cast<Wide>(rcClient.left) + rcCaption.left &&
        x < static_cast<Wide>(rcClient.right) - rcCaption.right && y >= rcCaption.top && y < captionBottom) {
        CControlUI* pControl = m_pm.FindControl(pt);
        if (IsInStaticControl(pControl)) return HTCAPTION;
    }
    return HTCLIENT;
}

// The maximized size is the work area of the window's monitor. The maximum tracking size comes
// from the paint manager or, when a value there is 0, from the work area. The minimum tracking
// size is copied as is.
LRESULT WindowImplBase::OnGetMinMaxInfo(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM lParam, BOOL& bHandled) {
    bHandled = TRUE;
    MINMAXINFO* lpMMI = reinterpret_cast<MINMAXINFO*>(lParam);
    if (lpMMI == nullptr) return 0;
    MONITORINFO oMonitor = {};
    oMonitor.cbSize = sizeof(oMonitor);
    ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &oMonitor);
    RECT rcWork = oMonitor.rcWork;
    // On a non-primary monitor the work area is moved to start at 0,0 while keeping its size.
    if (oMonitor.dwFlags != MONITORINFOF_PRIMARY) ::OffsetRect(&rcWork, -rcWork.left, -rcWork.top);

    lpMMI->ptMaxPosition.x = rcWork.left;
    lpMMI->ptMaxPosition.y = rcWork.top;
    lpMMI->ptMaxSize.x = rcWork.right - rcWork.left;
    lpMMI->ptMaxSize.y = rcWork.bottom - rcWork.top;
    const SIZE maxInfo = m_pm.GetMaxInfo();
    const SIZE minInfo = m_pm.GetMinInfo();
    lpMMI->ptMaxTrackSize.x = maxInfo.cx == 0 ? rcWork.right - rcWork.left : maxInfo.cx;
    lpMMI->ptMaxTrackSize.y = maxInfo.cy == 0 ? rcWork.bottom - rcWork.top : maxInfo.cy;
    lpMMI->ptMinTrackSize.x = minInfo.cx;
    lpMMI->ptMinTrackSize.y = minInfo.cy;
    return 0;
}

// Clips a window that is not minimized to a rounded rectangle using the paint manager's corner
// size. bHandled is FALSE, so WM_SIZE still reaches the paint manager and default handling.
LRESULT WindowImplBase::OnSize(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/, BOOL& bHandled) {
    const SIZE szRoundCorner = m_pm.GetRoundCorner();
    if (!::IsIconic(m_hWnd)) {
        RECT rcWnd = {};
        ::GetWindowRect(m_hWnd, &rcWnd);
        ::OffsetRect(&rcWnd, -rcWnd.left, -rcWnd.top);
        // The region is grown by one pixel because CreateRoundRectRgn leaves out the right and
        // bottom edges; an 800×600 window gives a region of 0,0,801,601.
        rcWnd.right++;
        rcWnd.bottom++;
        HRGN hRgn = ::CreateRoundRectRgn(rcWnd.left, rcWnd.top, rcWnd.right, rcWnd.bottom, szRoundCorner.cx,
                                         szRoundCorner.cy);
        ::SetWindowRgn(m_hWnd, hRgn, TRUE);
        ::DeleteObject(hRgn);
    }
    bHandled = FALSE;
    return 0;
}

// SC_CLOSE becomes a sent WM_CLOSE, so closing goes through OnClose. Other commands run default
// handling; when the maximized state changes, the maximize and restore buttons named by the caller
// swap visibility.
LRESULT WindowImplBase::SysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled, LPCTSTR pstrMax,
                                   LPCTSTR pstrRestore) {
    if (wParam == SC_CLOSE) {
        bHandled = TRUE;
        SendMessage(WM_CLOSE);
        return 0;
    }
    const BOOL bZoomed = ::IsZoomed(m_hWnd);
    // Calls the previous procedure directly, bypassing the paint manager, so the zoom state can be
    // compared right after the command runs.
    LRESULT lRes = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    if (::IsZoomed(m_hWnd) != bZoomed) {
        CControlUI* pMax = m_pm.FindControl(pstrMax);
        // bZoomed is the state before the command: a window that was maximized and now is not
        // shows the maximize button and hides restore.
        if (pMax != nullptr) pMax->SetVisible(bZoomed != FALSE);
        CControlUI* pRestore = m_pm.FindControl(pstrRestore);
        if (pRestore != nullptr) pRestore->SetVisible(bZoomed == FALSE);
    }
    bHandled = TRUE;
    return lRes;
}

LRESULT WindowImplBase::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    return SysCommand(uMsg, wParam, lParam, bHandled, L"maxbtn", L"restorebtn");
}

// Changes the window style, initialises the paint manager and registers this object as its
// pre-message filter and notifier. It then builds the control tree from the skin. An empty skin
// type means the skin file is a path; otherwise the file string is read as a decimal resource id
// of that type.
LRESULT WindowImplBase::OnCreate(UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/, BOOL& bHandled) {
    LONG styleValue = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    styleValue = (styleValue & static_cast<LONG>(0xFF3FFFFF)) | 0x06000000;
    ::SetWindowLongW(m_hWnd, GWL_STYLE, styleValue);

    m_pm.Init(m_hWnd, GetManagerName());
    m_pm.AddPreMessageFilter(this);

    CDialogBuilder builder;
    CUIString sSkinType = GetSkinType();
    CUIString sSkinFile = GetSkinFile();
    CControlUI* pRoot = nullptr;
    if (sSkinType.IsEmpty()) {
        pRoot = builder.Create(STRINGorID(static_cast<LPCTSTR>(sSkinFile)), nullptr, this, &m_pm);
    } else {
        // The skin file is parsed as a decimal number, for example "101" gives 101; text that is
        // not a number gives 0.
        UINT id = static_cast<UINT>(wcstoul(sSkinFile, nullptr, 10));
        pRoot = builder.Create(STRINGorID(id), sSkinType, this, &m_pm);
    }
    // A skin that cannot be loaded shows an error box and ends the process, so the window is never
    // left without a root control.
    if (pRoot == nullptr) {
        CUIString sError = L"Loading resource failed :";
        sError += sSkinFile;
        ::MessageBoxW(nullptr, sError, L"Error", MB_OK | MB_ICONERROR);
        ::ExitProcess(1);
        return 0;
    }
    m_pm.AttachDialog(pRoot);
    m_pm.AddNotifier(this);
    // Runs only after the root is attached and notifications are connected, so initialisation code
    // can find controls.
    __InitWindow();
    bHandled = TRUE;
    return 0;
}

// Used as the paint manager's pre-message filter. It consumes Enter or Escape key presses only
// when ResponseDefaultKeyEvent returns 0; every other message returns 1 with bHandled untouched.
LRESULT WindowImplBase::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM /*lParam*/, bool& bHandled) {
    if (uMsg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        if (ResponseDefaultKeyEvent(wParam) == 0) {
            bHandled = true;
            return 0;
        }
        return 1;
    }
    return 1;
}

// Unhooks this object from the paint manager before the root's objects are reaped.
void WindowImplBase::OnFinalMessage(HWND /*hWnd*/) {
    m_pm.RemovePreMessageFilter(this);
    m_pm.RemoveNotifier(this);
    m_pm.ReapObjects(m_pm.GetRoot());
}

// Maps each listed message to its virtual handler, with bHandled preset to TRUE. The return value
// is true for every listed message even when its handler declines, so callers decide from
// bHandled. Unlisted messages return false with bHandled FALSE.
bool WindowImplBase::DispatchSlot(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled, LRESULT& lRes) {
    bHandled = TRUE;
    switch (uMsg) {
    case WM_CREATE:
        lRes = OnCreate(uMsg, wParam, lParam, bHandled);
        break;
    case WM_DESTROY:
        lRes = OnDestroy(uMsg, wParam, lParam, bHandled);
        break;
    case WM_SIZE:
        lRes = OnSize(uMsg, wParam, lParam, bHandled);
        break;
    case WM_SETFOCUS:
        lRes = OnSetFocus(uMsg, wParam, lParam, bHandled);
        break;
    case WM_KILLFOCUS:
        lRes = OnKillFocus(uMsg, wParam, lParam, bHandled);
        break;
    case WM_CLOSE:
        lRes = OnClose(uMsg, wParam, lParam, bHandled);
        break;
    case WM_GETMINMAXINFO:
        lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled);
        break;
    case WM_NCCALCSIZE:
        lRes = OnNcCalcSize(uMsg, wParam, lParam, bHandled);
        break;
    case WM_NCHITTEST:
        lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled);
        break;
    case WM_NCPAINT:
        lRes = OnNcPaint(uMsg, wParam, lParam, bHandled);
        break;
    case WM_NCACTIVATE:
        lRes = OnNcActivate(uMsg, wParam, lParam, bHandled);
        break;
    case WM_KEYDOWN:
        lRes = OnKeyDown(uMsg, wParam, lParam, bHandled);
        break;
    case WM_CHAR:
        lRes = OnChar(uMsg, wParam, lParam, bHandled);
        break;
    case WM_SYSCOMMAND:
        lRes = OnSysCommand(uMsg, wParam, lParam, bHandled);
        break;
    case WM_MOUSEMOVE:
        lRes = OnMouseMove(uMsg, wParam, lParam, bHandled);
        break;
    case WM_LBUTTONDOWN:
        lRes = OnLButtonDown(uMsg, wParam, lParam, bHandled);
        break;
    case WM_LBUTTONUP:
        lRes = OnLButtonUp(uMsg, wParam, lParam, bHandled);
        break;
    case WM_MOUSEWHEEL:
        lRes = OnMouseWheel(uMsg, wParam, lParam, bHandled);
        break;
    case WM_MOUSEHOVER:
        lRes = OnMouseHover(uMsg, wParam, lParam, bHandled);
        break;
    default:
        bHandled = FALSE;
        return false;
    }
    return true;
}

// Each stage gets the message only if the one before left it unhandled: the fixed slots, then
// HandleCustomMessage, then the paint manager, then the previous procedure.
LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT lRes = 0;
    BOOL bHandled = TRUE;
    DispatchSlot(uMsg, wParam, lParam, bHandled, lRes);
    if (bHandled) return lRes;
    lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    if (bHandled) return lRes;
    if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

// ---- CUIFrameWnd ----

CPaintManagerUI* CUIFrameWnd::GetManager() const {
    return const_cast<CPaintManagerUI*>(&m_pm);
}

// Right button messages go to their own handlers and bypass the slot table. Unhandled messages
// then pass through the application's activation message, custom handling, menu commands, the
// paint manager and the previous procedure, in that order.
LRESULT CUIFrameWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT lRes = 0;
    BOOL bHandled = TRUE;
    if (uMsg == WM_RBUTTONDOWN) {
        lRes = OnRButtonDown(uMsg, wParam, lParam, bHandled);
    } else if (uMsg == WM_RBUTTONUP) {
        lRes = OnRButtonUp(uMsg, wParam, lParam, bHandled);
    } else {
        DispatchSlot(uMsg, wParam, lParam, bHandled, lRes);
    }
    if (bHandled) return lRes;

    // The check against 0 stops a zero activation message from matching WM_NULL. The activation
    // message shows, restores and foregrounds the window.
    if (m_pApplication != nullptr && uMsg != 0 && uMsg == m_pApplication->GetActivateMessage()) {
        ::ShowWindow(m_hWnd, SW_SHOW);
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
        ::SetForegroundWindow(m_hWnd);
        return 1;
    }

    lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    if (bHandled) return lRes;
    // Menu handling starts from FALSE because HandleCustomMessage leaves bHandled unchanged when
    // nobody consumes the message.
    bHandled = FALSE;
    lRes = HandleMenuCommandMessage(uMsg, wParam, lParam, bHandled);
    if (bHandled) return lRes;
    if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

// Attached forms are owned by the frame and deleted here before the base class releases the paint
// manager's objects.
void CUIFrameWnd::OnFinalMessage(HWND hWnd) {
    for (CUIForm* pForm : m_listForm)
        delete pForm;
    m_listForm.clear();
    WindowImplBase::OnFinalMessage(hWnd);
}

// Called from OnCreate after the skin is attached: forms initialise first, in attach order, then
// the frame's own InitWindow.
void CUIFrameWnd::__InitWindow() {
    for (CUIForm* pForm : m_listForm)
        pForm->InitWindow();
    InitWindow();
}

LRESULT CUIFrameWnd::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    return SysCommand(uMsg, wParam, lParam, bHandled, L"windowmaxbtn", L"windowrestorebtn");
}

// The frame base class gets the message first, then each form in attach order; the first one to
// accept stops the search. The result is always 0.
LRESULT CUIFrameWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    if (CUIFrmBase::OnCustomMessage(uMsg, wParam, lParam)) {
        bHandled = TRUE;
        return 0;
    }
    for (CUIForm* pForm : m_listForm) {
        if (pForm->OnCustomMessage(uMsg, wParam, lParam)) {
            bHandled = TRUE;
            return 0;
        }
    }
    return 0;
}

// WM_USER + 4 carries a MenuCmd pointer that this frame deletes after dispatch, whether or not
// anyone handled it, so the sender must not use it afterwards. WM_USER + 5 carries a CMenuCmdUI
// that is only queried: the result is 1 if the frame base class or any form handled it, and the
// pointer is not deleted.
LRESULT CUIFrameWnd::HandleMenuCommandMessage(UINT uMsg, WPARAM wParam, LPARAM /*lParam*/, BOOL& bHandled) {
    if (uMsg == WM_USER + 4) {
        bHandled = TRUE;
        MenuCmd* pCmd = reinterpret_cast<MenuCmd*>(wParam);
        if (pCmd != nullptr) {
            if (!CUIFrmBase::OnMenuCommand(pCmd)) {
                for (CUIForm* pForm : m_listForm)
                    if (pForm->OnMenuCommand(pCmd)) break;
            }
            delete pCmd;
        }
        return 0;
    }
    if (uMsg == WM_USER + 5) {
        bHandled = TRUE;
        CMenuCmdUI* pCmdUI = reinterpret_cast<CMenuCmdUI*>(wParam);
        if (pCmdUI == nullptr) return 0;
        if (CUIFrmBase::OnMenuUpdateCommandUI(pCmdUI)) return 1;
        for (CUIForm* pForm : m_listForm)
            if (pForm->OnMenuUpdateCommandUI(pCmdUI)) return 1;
        return 0;
    }
    return 0;
}

LRESULT CUIFrameWnd::OnRButtonDown(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT CUIFrameWnd::OnRButtonUp(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

// Clicks on the window buttons become commands; the close button closes with code 2, which
// ShowModal then returns. Window init syncs the maximize and restore buttons to the current state.
// A tab activation message goes only to the first form whose name matches the sender and is not
// broadcast. If no form matches, and for all other messages, every form is notified and then the
// frame base class.
void CUIFrameWnd::Notify(TNotifyUI& msg) {
    if (msg.sType == UI_MSGTYPE_CLICK) {
        CUIString sName = msg.pSender != nullptr ? msg.pSender->GetName() : CUIString();
        if (sName == L"windowclosebtn")
            Close(2);
        else if (sName == L"windowminbtn")
            SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
        else if (sName == L"windowmaxbtn")
            SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        else if (sName == L"windowrestorebtn")
            SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    } else if (msg.sType == UI_MSGTYPE_WINDOWINIT) {
        const bool bZoomed = ::IsZoomed(m_hWnd) != FALSE;
        CControlUI* pMax = m_pm.FindControl(L"windowmaxbtn");
        if (pMax != nullptr) pMax->SetVisible(!bZoomed);
        CControlUI* pRestore = m_pm.FindControl(L"windowrestorebtn");
        if (pRestore != nullptr) pRestore->SetVisible(bZoomed);
    } else if (msg.sType == L"tabactiveform" || msg.sType == L"tabnoactiveform") {
        // With no forms attached, tab activation messages reach only the frame base class.
        if (m_listForm.empty()) {
            CUIFrmBase::Notify(msg);
            return;
        }
        CUIString sName = msg.pSender != nullptr ? msg.pSender->GetName() : CUIString();
        for (CUIForm* pForm : m_listForm) {
            if (pForm->IsForm(sName)) {
                if (msg.sType == L"tabactiveform")
                    pForm->OnActiveForm();
                else
                    pForm->OnHideForm();
                return;
            }
        }
    }
    for (CUIForm* pForm : m_listForm)
        pForm->Notify(msg);
    CUIFrmBase::Notify(msg);
}

// Covers the primary screen from its origin, without changing the window style.
void CUIFrameWnd::ShowFullScreen() {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                   SWP_NOZORDER);
}

// Null and already attached forms are ignored. The frame takes ownership, and attach order sets
// the order used to dispatch messages and notifications.
void CUIFrameWnd::AttachVirtualForm(CUIForm* pForm) {
    if (pForm == nullptr) return;
    for (CUIForm* p : m_listForm)
        if (p == pForm) return;
    pForm->SetFrameWnd(this);
    m_listForm.push_back(pForm);
}

void CUIFrameWnd::DetachVirtualForm(CUIForm* pForm) {
    // Removes every matching entry without deleting the form, so ownership returns to the caller.
    m_listForm.remove(pForm);
}
