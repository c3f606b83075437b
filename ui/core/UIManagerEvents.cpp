// The paint manager's input half: window binding, message routing into control events, focus,
// capture, hover, timers, notifications (synchronous and queued), filters and control searches.
#include "ui/controls/UIControl.h"
#include "ui/controls/UIRichEdit.h"
#include "ui/core/UIManager.h"
#include "ui/render/UIRender.h"

#include <climits>
#include <cwchar>

namespace {

// The queue-drain message; reserved by the framework.
const UINT kMsgDrain = WM_APP + 1;
// Reflected child-control messages (OCM_BASE + message).
const UINT kOcmBase = WM_USER + 0x1c00;
const WORD kMkAlt = 0x20;

// Returns the modifier and mouse-button bits for wKeyState. GetKeyState reports a key as down
// through a negative value, so each test is "< 0". Holding Ctrl and Shift together gives
// MK_CONTROL | MK_SHIFT.
WORD ComputeKeyState() {
    WORD state = 0;
    if (::GetKeyState(VK_CONTROL) < 0) state |= MK_CONTROL;
    if (::GetKeyState(VK_LBUTTON) < 0) state |= MK_LBUTTON;
    if (::GetKeyState(VK_RBUTTON) < 0) state |= MK_RBUTTON;
    if (::GetKeyState(VK_SHIFT) < 0) state |= MK_SHIFT;
    if (::GetKeyState(VK_MENU) < 0) state |= kMkAlt;
    return state;
}

// Zero-fills the event before setting fields, so chKey and any field not set here stay 0. The key
// state is read from the keyboard; the mouse-button handlers then overwrite wKeyState with their
// message's wParam.
TEventUI MakeEvent(int type, CControlUI* sender, POINT pt, WPARAM wParam = 0, LPARAM lParam = 0) {
    TEventUI event = {};
    event.Type = type;
    event.pSender = sender;
    event.dwTimestamp = ::GetTickCount();
    event.ptMouse = pt;
    event.wKeyState = ComputeKeyState();
    event.wParam = wParam;
    event.lParam = lParam;
    return event;
}

// GET_X_LPARAM and GET_Y_LPARAM sign-extend each 16-bit half. A captured drag left of the client
// area therefore gives x = -5, not 65531.
POINT PointOf(LPARAM lParam) {
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

// The rectangle is half-open: right and bottom are outside. For rc {0,0,100,20}, x = 99 hits and x
// = 100 misses, so two controls that share an edge never both contain a point.
bool ContainsPoint(const RECT& rc, POINT pt) {
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

// Carries a class search through FindControl's LPVOID: the class name to match ("*" matches every
// class) and the array that collects the matches.
struct ClassSearch {
    LPCTSTR pstrClass;
    CStdPtrArray* pFound;
};

// Walks from the end so that removing index i never shifts an element that has not been checked
// yet. Every copy of p is removed, and the result is true if at least one was.
bool RemovePointer(CStdPtrArray& array, LPVOID p) {
    bool removed = false;
    for (int i = array.GetSize() - 1; i >= 0; --i) {
        if (array.GetAt(i) == p) {
            array.Remove(i);
            removed = true;
        }
    }
    return removed;
}

// Calls fn for each listener in order. A listener may take itself (or another) off the list
// while it is told: the walk goes over a copy and skips those that have left, so no listener
// loses its turn and none that left is called. fn returns true to stop the walk.
template <typename T, typename Fn> bool ForEachListener(const CStdPtrArray& live, Fn fn) {
    // The copy is taken before any call. A listener added during the walk is therefore first told
    // on the next walk.
    CStdPtrArray listeners(live);
    for (int i = 0; i < listeners.GetSize(); i++) {
        T* p = static_cast<T*>(listeners[i]);
        if (live.Find(p) < 0) continue;
        if (fn(p)) return true;
    }
    return false;
}

} // namespace

// Links a control's own timer id (nLocalID) to the Win32 timer id (uWinTimer) set on hWnd. bKilled
// marks a timer that is stopped but still listed, so SetTimer can restart it under the same Win32
// id.
struct CPaintManagerUI::TimerInfo {
    CControlUI* pSender;
    UINT nLocalID;
    HWND hWnd;
    UINT uWinTimer;
    bool bKilled;
};

// Walk state for __FindControlFromTab. pFocus is where the walk turns (nullptr picks the first tab
// stop), pLast is the latest tab stop passed, and bNextIsIt is set once pFocus has been passed
// going forward.
struct CPaintManagerUI::FindTabInfo {
    CControlUI* pFocus;
    CControlUI* pLast;
    bool bForward;
    bool bNextIsIt;
};

// ch holds the upper-cased key. bPickNext turns on at the first visible control whose shortcut
// matches, and stays on for the rest of the walk.
struct CPaintManagerUI::FindShortCut {
    TCHAR ch;
    bool bPickNext;
};

// One list for the process, holding every manager bound to a window through Init. TranslateMessage
// routes queued messages through it and GetPaintManager searches it by name, so a manager stays in
// it until ReleaseWindowState.
CStdPtrArray CPaintManagerUI::m_aPreMessages;

// ---- window binding and the tree ----

void CPaintManagerUI::Init(HWND hWnd, LPCTSTR pstrName) {
    // Calling Init again also empties the font, image, attribute, option-group, timer and style
    // tables below, so a manager always restarts from empty tables.
    m_mNameHash.Resize(83);
    RemoveAllFonts();
    RemoveAllImages();
    RemoveAllDefaultAttributeList();
    RemoveAllWindowCustomAttribute();
    RemoveAllOptionGroups();
    RemoveAllTimers();
    RemoveAllStyle();
    // A null name is stored as empty. GetPaintManager never matches an empty name, so such a
    // manager cannot be looked up.
    m_sName = pstrName != nullptr ? pstrName : L"";
    if (m_hWndPaint != hWnd) {
        // A manager moved to another window lets go of the first window's DC.
        if (m_hDcPaint != nullptr) ::ReleaseDC(m_hWndPaint, m_hDcPaint);
        DeleteOffscreen();
        m_hWndPaint = hWnd;
        // The DC is held for as long as the window is bound. It is released when the manager is
        // rebound here or in ReleaseWindowState.
        m_hDcPaint = hWnd != nullptr ? ::GetDC(hWnd) : nullptr;
        // The Find check keeps one entry per manager even when it is rebound many times.
        if (m_aPreMessages.Find(this) < 0) m_aPreMessages.Add(this);
    }
}

LPCTSTR CPaintManagerUI::GetName() const {
    return m_sName;
}

CControlUI* CPaintManagerUI::GetRoot() const {
    return m_pRoot;
}

// Focus and the tracked key, hover and click controls are cleared before the root changes, so no
// event is routed into the old tree once it is queued for deletion.
bool CPaintManagerUI::AttachDialog(CControlUI* pControl) {
    m_shadow.Create(this);
    SetFocus(nullptr);
    m_pEventKey = nullptr;
    m_pEventHover = nullptr;
    m_pEventClick = nullptr;
    // The same root attached again stays: handing it to the clean-up would free the live tree.
    if (m_pRoot != nullptr && m_pRoot != pControl) {
        // The post-paint list can point into the old tree, and that tree is freed later when the
        // drain message is handled, not here.
        m_aPostPaintControls.Empty();
        AddDelayedCleanup(m_pRoot);
    }
    m_pRoot = pControl;
    // The new tree starts out needing an update, a first layout and a focus choice. m_bFocusNeeded
    // is also set by SetFocusNeeded and cleared by SetNextTabControl.
    m_bUpdateNeeded = true;
    m_bFirstLayout = true;
    m_bFocusNeeded = true;
    // InitControls fails only for a null control, so attaching a null root returns false but still
    // leaves m_pRoot null.
    return InitControls(pControl, nullptr);
}

// Uses the given parent, or else the one the control already has. The walk then visits the whole
// subtree with UIFIND_ALL; the callback never returns a control, so no node stops it. When two
// controls share a name, the one visited later owns the hash entry.
bool CPaintManagerUI::InitControls(CControlUI* pControl, CControlUI* pParent) {
    if (pControl == nullptr) return false;
    pControl->SetManager(this, pParent != nullptr ? pParent : pControl->GetParent(), true);
    pControl->FindControl(__FindControlFromNameHash, this, UIFIND_ALL);
    return true;
}

// Drops the references this manager holds to pControl: tracked event controls, focus pointers,
// mouse-leave, post-paint and found lists, native windows, option groups, its timers, its name
// entry and queued notifications.
void CPaintManagerUI::ReapObjects(CControlUI* pControl) {
    if (pControl == nullptr) return;
    if (pControl == m_pEventKey) m_pEventKey = nullptr;
    if (pControl == m_pEventHover) m_pEventHover = nullptr;
    if (pControl == m_pEventClick) {
        m_pEventClick = nullptr;
        // The capture was taken for the press on this control; with the control gone no
        // button-up would give it back, and a kept capture stops hover tracking.
        if (m_bMouseCapture) ReleaseCapture();
    }
    if (pControl == m_pFocus) m_pFocus = nullptr;
    // The lists below would otherwise keep pointers to a control that is about to be freed.
    if (pControl == m_pLastFocus) m_pLastFocus = nullptr;
    if (pControl == m_pFocusLeaving) m_pFocusLeaving = nullptr;
    RemovePointer(m_aMouseLeaveNeeded, pControl);
    RemovePointer(m_aPostPaintControls, pControl);
    RemovePointer(m_aFoundControls, pControl);
    // m_aNativeWindowControl and m_aNativeWindow are parallel arrays, so index i is removed from
    // both together. The walk runs backward so the indices stay in step.
    for (int i = m_aNativeWindowControl.GetSize() - 1; i >= 0; --i) {
        if (m_aNativeWindowControl.GetAt(i) == pControl) {
            m_aNativeWindowControl.Remove(i);
            m_aNativeWindow.Remove(i);
        }
    }
    // Empty slots in the option-group map yield a null key and are skipped. Every group loses the
    // control, but a group left empty stays in the map here, unlike in RemoveOptionGroup.
    for (int i = 0; i < m_mOptionGroup.GetSize(); i++) {
        LPCTSTR key = m_mOptionGroup.GetAt(i);
        if (key == nullptr) continue;
        CStdPtrArray* group = static_cast<CStdPtrArray*>(m_mOptionGroup.Find(key, false));
        if (group != nullptr) RemovePointer(*group, pControl);
    }
    // This overload deletes the control's timer records outright. It does not just mark them
    // killed.
    KillTimer(pControl);
    CUIString sName = pControl->GetName();
    // The name entry is removed only while it still points at this control. If another control
    // with the same name took the entry later, that control stays findable.
    if (!sName.IsEmpty() && m_mNameHash.Find(sName) == pControl) m_mNameHash.Remove(sName);
    ::EnterCriticalSection(&m_lockAsync.cs);
    // Queued notifications are kept but lose their sender, so FireNotify skips the OnNotify call
    // and the notifiers see pSender == nullptr. The same lock guards SendNotify's queue and
    // DrainQueue.
    for (int i = 0; i < m_aAsyncNotify.GetSize(); i++) {
        TNotifyUI* pMsg = static_cast<TNotifyUI*>(m_aAsyncNotify[i]);
        if (pMsg->pSender == pControl) pMsg->pSender = nullptr;
    }
    ::LeaveCriticalSection(&m_lockAsync.cs);
}

// Acts only if the old name still maps to this control. For example, renaming "ok" to "okBtn"
// moves the entry; if the new name is empty, the control ends up unregistered.
void CPaintManagerUI::RenameControl(CControlUI* pControl, LPCTSTR pstrOldName) {
    if (pControl == nullptr || pstrOldName == nullptr || pstrOldName[0] == L'\0') return;
    if (m_mNameHash.Find(pstrOldName) != pControl) return;
    m_mNameHash.Remove(pstrOldName);
    CUIString sName = pControl->GetName();
    if (!sName.IsEmpty()) m_mNameHash.Set(sName, pControl);
}

// Queued notifications are freed without being delivered, and the name hash is emptied before the
// tree is deleted.
void CPaintManagerUI::ReleaseWindowState() {
    // Undelivered notifications go with the window.
    ::EnterCriticalSection(&m_lockAsync.cs);
    for (int i = 0; i < m_aAsyncNotify.GetSize(); i++)
        delete static_cast<TNotifyUI*>(m_aAsyncNotify[i]);
    m_aAsyncNotify.Empty();
    ::LeaveCriticalSection(&m_lockAsync.cs);
    m_mNameHash.RemoveAll();
    // m_pRoot is cleared before the delete, so code run while the tree is being destroyed sees no
    // root to walk.
    CControlUI* pRoot = m_pRoot;
    m_pRoot = nullptr;
    delete pRoot;
    RemoveAllTimers();
    RemoveAllOptionGroups();
    if (m_hwndTooltip != nullptr) {
        ::DestroyWindow(m_hwndTooltip);
        m_hwndTooltip = nullptr;
    }
    // After this, TranslateMessage no longer routes messages to this manager and GetPaintManager
    // no longer finds it.
    int index = m_aPreMessages.Find(this);
    if (index >= 0) m_aPreMessages.Remove(index);
    DeleteOffscreen();
    if (m_hDcPaint != nullptr) ::ReleaseDC(m_hWndPaint, m_hDcPaint);
    m_hDcPaint = nullptr;
    delete m_pLayeredImage;
    m_pLayeredImage = nullptr;
}

// ---- message loop ----

void CPaintManagerUI::MessageLoop() {
    MSG msg = {};
    // GetMessageW returns 0 for WM_QUIT, which ends the loop. A message the managers claim skips
    // both the native translation and the dispatch.
    while (::GetMessageW(&msg, nullptr, 0, 0)) {
        if (!CPaintManagerUI::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

// Decides whether a queued message is consumed before dispatch. For a child window, accelerators
// and pre-handlers of the managers painting an ancestor run, but false comes back, so the child
// still gets the message. For a top-level window, the first manager that owns it decides.
bool CPaintManagerUI::TranslateMessage(const LPMSG pMsg) {
    if (pMsg == nullptr) return false;
    // The style decides the path: WS_CHILD windows are matched against their ancestors, others
    // only against their own handle.
    LONG style = ::GetWindowLongW(pMsg->hwnd, GWL_STYLE);
    LRESULT lRes = 0;
    if ((style & WS_CHILD) != 0) {
        // Keys typed into a native child still reach it after the pre-handlers saw them.
        HWND hWndParent = ::GetParent(pMsg->hwnd);
        for (int i = 0; i < m_aPreMessages.GetSize(); i++) {
            CPaintManagerUI* pT = static_cast<CPaintManagerUI*>(m_aPreMessages[i]);
            for (HWND hTemp = hWndParent; hTemp != nullptr; hTemp = ::GetParent(hTemp)) {
                if (pT->GetPaintWindow() == pMsg->hwnd || pT->GetPaintWindow() == hTemp) {
                    if (pT->TranslateAcceleratorW(pMsg)) return true;
                    pT->PreMessageHandler(pMsg->message, pMsg->wParam, pMsg->lParam, lRes);
                }
            }
        }
        return false;
    }
    for (int i = 0; i < m_aPreMessages.GetSize(); i++) {
        CPaintManagerUI* pT = static_cast<CPaintManagerUI*>(m_aPreMessages[i]);
        if (pMsg->hwnd == pT->GetPaintWindow()) {
            if (pT->TranslateAcceleratorW(pMsg)) return true;
            return pT->PreMessageHandler(pMsg->message, pMsg->wParam, pMsg->lParam, lRes);
        }
    }
    return false;
}

// Stops at the first translator that answers S_OK. Later translators never see that message.
bool CPaintManagerUI::TranslateAcceleratorW(LPMSG pMsg) {
    return ForEachListener<ITranslateAccelerator>(m_aTranslateAccelerator, [pMsg](ITranslateAccelerator* p) {
        return p->TranslateAcceleratorW(pMsg) == S_OK;
    });
}

// A linear, case-sensitive search. If two managers share a name, the one registered first wins. A
// null or empty name returns nullptr right away.
CPaintManagerUI* CPaintManagerUI::GetPaintManager(LPCTSTR pstrName) {
    if (pstrName == nullptr || pstrName[0] == L'\0') return nullptr;
    for (int i = 0; i < m_aPreMessages.GetSize(); i++) {
        CPaintManagerUI* pManager = static_cast<CPaintManagerUI*>(m_aPreMessages[i]);
        if (pManager != nullptr && wcscmp(pManager->GetName(), pstrName) == 0) return pManager;
    }
    return nullptr;
}

CStdPtrArray* CPaintManagerUI::GetPaintManagers() {
    return &m_aPreMessages;
}

// The pre-filters run first, and any one that sets bHandled consumes the message with its result.
// Then Tab moves the focus, Alt+character looks for a shortcut, and system keys reach the focused
// control.
bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    if (ForEachListener<IMessageFilterUI>(m_aPreMessageFilters, [&](IMessageFilterUI* p) {
            bool bHandled = false;
            LRESULT lResult = p->MessageHandler(uMsg, wParam, lParam, bHandled);
            if (bHandled) lRes = lResult;
            return bHandled;
        }))
        return true;
    switch (uMsg) {
    case WM_KEYDOWN: {
        // Only Tab is taken. Because true is returned, the message is not translated, so no Tab
        // WM_CHAR follows.
        if (wParam != VK_TAB) return false;
        if (m_pFocus != nullptr && m_pFocus->IsVisible() && m_pFocus->IsEnabled()) {
            LPCTSTR cls = m_pFocus->GetClass();
            // A rich edit that takes Tab characters gets the key instead of losing the focus.
            if (wcsstr(cls, L"RichEditUI") != nullptr) {
                auto* pEdit = static_cast<CRichEditUI*>(m_pFocus->GetInterface(L"RichEdit"));
                if (pEdit != nullptr && pEdit->IsWantTab()) return false;
            }
            if (wcsstr(cls, L"WkeWebkitUI") != nullptr) return false;
        }
        // Holding Shift makes GetKeyState negative, so Shift+Tab passes false and moves backward.
        SetNextTabControl(::GetKeyState(VK_SHIFT) >= 0);
        return true;
    }
    case WM_SYSCHAR: {
        if (m_pRoot == nullptr) return false;
        FindShortCut fs = {};
        // Upper-cased on both sides of the match, so Alt+a and Alt+A find the same shortcut.
        fs.ch = towupper(static_cast<wint_t>(wParam));
        // Only enabled controls are offered, each before its children and the top ones first. The
        // callback returns the control that follows a matching label.
        CControlUI* pControl = m_pRoot->FindControl(__FindControlFromShortcut, &fs,
                                                    UIFIND_ENABLED | UIFIND_ME_FIRST | UIFIND_TOP_FIRST);
        if (pControl != nullptr) {
            pControl->SetFocus();
            pControl->Activate();
            return true;
        }
        return false;
    }
    case WM_SYSKEYDOWN: {
        if (m_pFocus != nullptr) {
            // The event has no sender; the focused control is its only target. False is returned,
            // so the message is still translated and dispatched for the system to handle.
            TEventUI event = MakeEvent(UIEVENT_SYSKEY, nullptr, m_ptLastMousePos);
            event.chKey = static_cast<WORD>(wParam);
            m_pFocus->Event(event);
        }
        return false;
    }
    default:
        return false;
    }
}

// ---- routing ----

CControlUI* CPaintManagerUI::ControlAtPoint(POINT pt, bool& bForeign) const {
    // A hit on a control owned by another manager counts as no hit here, and bForeign reports it.
    // OnMouseMove uses bForeign to leave hover untouched.
    CControlUI* pControl = FindControl(pt);
    bForeign = pControl != nullptr && pControl->GetManager() != this;
    return bForeign ? nullptr : pControl;
}

void CPaintManagerUI::FocusWindow() {
    // With m_bNoActivate set, clicks deliver events without moving keyboard focus to the window.
    if (!m_bNoActivate) ::SetFocus(m_hWndPaint);
}

void CPaintManagerUI::HideTooltip() {
    // Hides the tracking tooltip. m_ToolTip must still describe the tool that OnMouseHover added.
    if (m_hwndTooltip != nullptr)
        ::SendMessageW(m_hwndTooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&m_ToolTip));
}

// Returns true when the message is handled and lRes holds its result; false lets the window
// procedure go on. The order is: filters, then the layered-window frame cases, then the
// per-message routing.
bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    if (m_hWndPaint == nullptr) return false;

    bool bFiltered = ForEachListener<IMessageFilterUI>(m_aMessageFilters, [&](IMessageFilterUI* p) {
        bool bHandled = false;
        LRESULT lResult = p->MessageHandler(uMsg, wParam, lParam, bHandled);
        if (bHandled) lRes = lResult;
        return bHandled;
    });
    // A filter that claims a mouse message still updates m_ptLastMousePos, so later events and
    // notifications carry the current point. Wheel and context-menu points arrive in screen
    // coordinates and are converted first.
    if (bFiltered) {
        switch (uMsg) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
            m_ptLastMousePos = PointOf(lParam);
            break;
        case WM_CONTEXTMENU:
        case WM_MOUSEWHEEL: {
            POINT pt = PointOf(lParam);
            ::ScreenToClient(m_hWndPaint, &pt);
            m_ptLastMousePos = pt;
            break;
        }
        default:
            break;
        }
        return true;
    }

    // A layered window has no frame. A zero WM_NCCALCSIZE result makes the client cover the whole
    // window, and frame painting is skipped.
    if (m_bLayered) {
        switch (uMsg) {
        case WM_NCCALCSIZE:
        case WM_NCPAINT:
            lRes = 0;
            return true;
        case WM_NCACTIVATE:
            if (::IsIconic(m_hWndPaint)) return false;
            // For a deactivating WM_NCACTIVATE (wParam 0), TRUE lets the change go ahead without
            // drawing a frame. A minimized window gets default handling.
            lRes = wParam == 0 ? TRUE : FALSE;
            return true;
        default:
            break;
        }
    }

    switch (uMsg) {
    // Queued clean-ups and notifications are handled. False lets the window procedure see the
    // message as well.
    case kMsgDrain:
        DrainQueue();
        return false;
    // Before closing, the hovered control gets a synthetic leave and the pressed control a
    // synthetic button-up, so neither stays hot or pressed. Keyboard focus goes back to the owner
    // window if this one is active. False lets the default close continue.
    case WM_CLOSE: {
        TEventUI event = MakeEvent(0, nullptr, m_ptLastMousePos);
        if (m_pEventHover != nullptr) {
            event.Type = UIEVENT_MOUSELEAVE;
            event.pSender = m_pEventHover;
            m_pEventHover->Event(event);
        }
        if (m_pEventClick != nullptr) {
            event.Type = UIEVENT_BUTTONUP;
            event.pSender = m_pEventClick;
            m_pEventClick->Event(event);
        }
        SetFocus(nullptr);
        if (::GetActiveWindow() == m_hWndPaint) {
            HWND hwndParent = ::GetWindow(m_hWndPaint, GW_OWNER);
            if (hwndParent != nullptr) ::SetFocus(hwndParent);
        }
        if (m_hwndTooltip != nullptr) {
            ::DestroyWindow(m_hwndTooltip);
            m_hwndTooltip = nullptr;
        }
        return false;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased, so the default handler does not fill it before
        // WM_PAINT.
        lRes = 1;
        return true;
    case WM_PAINT:
        return OnPaint();
    case WM_PRINTCLIENT:
        OnPrintClient(reinterpret_cast<HDC>(wParam), lParam);
        return false;
    // The focused control hears of the resize first, then the whole tree is marked for layout.
    // True with lRes 0 ends the message here.
    case WM_SIZE: {
        if (m_pFocus != nullptr) {
            TEventUI event = {};
            event.Type = UIEVENT_WINDOWSIZE;
            event.pSender = m_pFocus;
            event.dwTimestamp = ::GetTickCount();
            m_pFocus->Event(event);
        }
        if (m_pRoot != nullptr) m_pRoot->NeedUpdate();
        return true;
    }
    // The window got keyboard focus back. The control that already held the manager's focus gets a
    // SETFOCUS event carrying the message's wParam and lParam, but no notification is sent.
    case WM_SETFOCUS: {
        if (m_pFocus != nullptr) {
            TEventUI event = {};
            event.Type = UIEVENT_SETFOCUS;
            event.pSender = m_pFocus;
            event.wParam = wParam;
            event.lParam = lParam;
            event.dwTimestamp = ::GetTickCount();
            m_pFocus->Event(event);
        }
        return false;
    }
    case WM_KILLFOCUS:
        // Losing keyboard focus ends any mouse capture taken for a press.
        if (m_bMouseCapture) ReleaseCapture();
        return false;
    // Maps the Win32 id back to its record. The control receives its own local id in wParam.
    // Killed records are skipped, and only the first live match is told.
    case WM_TIMER: {
        for (int i = 0; i < m_aTimers.GetSize(); i++) {
            const TimerInfo* pTimer = static_cast<TimerInfo*>(m_aTimers[i]);
            if (pTimer->hWnd == m_hWndPaint && pTimer->uWinTimer == LOWORD(wParam) && !pTimer->bKilled) {
                TEventUI event =
                    MakeEvent(UIEVENT_TIMER, pTimer->pSender, m_ptLastMousePos, pTimer->nLocalID, lParam);
                pTimer->pSender->Event(event);
                break;
            }
        }
        return false;
    }
    case WM_MOUSEMOVE:
        return OnMouseMove(wParam, lParam);
    case WM_MOUSEHOVER:
        return OnMouseHover(wParam, lParam, lRes);
    case WM_MOUSELEAVE:
        OnMouseLeave();
        return false;
    // The capture makes sure the button-up returns to this window even when it is released
    // outside. The click target is recorded and focused before its BUTTONDOWN, so the event sees
    // the control focused. Nothing happens when no control of this manager is hit.
    case WM_LBUTTONDOWN: {
        FocusWindow();
        if (m_pRoot == nullptr) return false;
        POINT pt = PointOf(lParam);
        m_ptLastMousePos = pt;
        bool bForeign = false;
        CControlUI* pControl = ControlAtPoint(pt, bForeign);
        if (pControl == nullptr) return false;
        SetCapture();
        m_pEventClick = pControl;
        pControl->SetFocus();
        TEventUI event = MakeEvent(UIEVENT_BUTTONDOWN, pControl, pt, wParam, lParam);
        // wParam's MK_ flags describe the buttons at the moment of the click, so they replace the
        // keyboard-derived state.
        event.wKeyState = static_cast<WORD>(wParam);
        pControl->Event(event);
        return false;
    }
    case WM_LBUTTONDBLCLK: {
        FocusWindow();
        if (m_pRoot == nullptr) return false;
        POINT pt = PointOf(lParam);
        m_ptLastMousePos = pt;
        bool bForeign = false;
        CControlUI* pControl = ControlAtPoint(pt, bForeign);
        if (pControl == nullptr) return false;
        SetCapture();
        TEventUI event = MakeEvent(UIEVENT_DBLCLICK, pControl, pt, wParam, lParam);
        event.wKeyState = static_cast<WORD>(wParam);
        pControl->Event(event);
        // Recorded after the event, so the following button-up and mouse moves go to the
        // double-clicked control.
        m_pEventClick = pControl;
        return false;
    }
    case WM_LBUTTONUP: {
        POINT pt = PointOf(lParam);
        m_ptLastMousePos = pt;
        // Without a recorded press (for example, one started outside the window), nothing is sent.
        if (m_pEventClick == nullptr) return false;
        ReleaseCapture();
        CControlUI* pClick = m_pEventClick;
        // Cleared before the event, so a handler that starts a new press or re-enters sees no
        // stale click target.
        m_pEventClick = nullptr;
        TEventUI event = MakeEvent(UIEVENT_BUTTONUP, pClick, pt, wParam, lParam);
        event.wKeyState = static_cast<WORD>(wParam);
        pClick->Event(event);
        return false;
    }
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        FocusWindow();
        if (m_pRoot == nullptr) return false;
        POINT pt = PointOf(lParam);
        m_ptLastMousePos = pt;
        bool bForeign = false;
        CControlUI* pControl = ControlAtPoint(pt, bForeign);
        if (pControl == nullptr) return false;
        pControl->SetFocus();
        // Unlike the left button, focus moves before capture, and the click target is recorded
        // after the event.
        SetCapture();
        TEventUI event = MakeEvent(uMsg == WM_RBUTTONDOWN ? UIEVENT_RBUTTONDOWN : UIEVENT_MBUTTONDOWN,
                                   pControl, pt, wParam, lParam);
        event.wKeyState = static_cast<WORD>(wParam);
        pControl->Event(event);
        m_pEventClick = pControl;
        return false;
    }
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        // The target is hit-tested again at the release point instead of taking the pressed
        // control. A release over empty space leaves m_pEventClick null, so no context-menu event
        // follows.
        if (m_bMouseCapture) ReleaseCapture();
        POINT pt = PointOf(lParam);
        m_ptLastMousePos = pt;
        // Kept so that the context menu that follows finds the control.
        m_pEventClick = FindControl(pt);
        if (m_pEventClick == nullptr) return false;
        TEventUI event = MakeEvent(uMsg == WM_RBUTTONUP ? UIEVENT_RBUTTONUP : UIEVENT_MBUTTONUP,
                                   m_pEventClick, pt, wParam, lParam);
        event.wKeyState = static_cast<WORD>(wParam);
        m_pEventClick->Event(event);
        return false;
    }
    // The context-menu event goes to the control recorded by the right-button release. It carries
    // that control's pointer in lParam instead of the screen point. The recorded control is
    // cleared after the event.
    case WM_CONTEXTMENU: {
        if (m_pRoot == nullptr) return false;
        POINT pt = PointOf(lParam);
        ::ScreenToClient(m_hWndPaint, &pt);
        m_ptLastMousePos = pt;
        if (m_pEventClick == nullptr) return false;
        ReleaseCapture();
        CControlUI* pClick = m_pEventClick;
        TEventUI event = MakeEvent(UIEVENT_CONTEXTMENU, pClick, pt, wParam, reinterpret_cast<LPARAM>(pClick));
        event.wKeyState = static_cast<WORD>(wParam);
        pClick->Event(event);
        m_pEventClick = nullptr;
        return false;
    }
    case WM_MOUSEWHEEL: {
        if (m_pRoot == nullptr) return false;
        POINT pt = PointOf(lParam);
        ::ScreenToClient(m_hWndPaint, &pt);
        m_ptLastMousePos = pt;
        bool bForeign = false;
        CControlUI* pControl = ControlAtPoint(pt, bForeign);
        if (pControl == nullptr) return false;
        int zDelta = GET_WHEEL_DELTA_WPARAM(wParam);
        // The new wParam carries the direction code in its low word and keeps the raw delta in its
        // high word. A delta of -120 gives SB_LINEDOWN; +120 gives SB_LINEUP. The key state comes
        // from the keyboard.
        WPARAM wheel = MAKEWPARAM(zDelta < 0 ? SB_LINEDOWN : SB_LINEUP, HIWORD(wParam));
        TEventUI event = MakeEvent(UIEVENT_SCROLLWHEEL, pControl, pt, wheel, lParam);
        pControl->Event(event);
        // The hover follows the scrolled content.
        ::SendMessageW(m_hWndPaint, WM_MOUSEMOVE, 0, MAKELPARAM(m_ptLastMousePos.x, m_ptLastMousePos.y));
        return false;
    }
    case WM_SETCURSOR: {
        // Only the client area is handled. During capture, TRUE is returned without setting a
        // cursor, so the cursor set for the press stays.
        if (m_pRoot == nullptr || LOWORD(lParam) != HTCLIENT) return false;
        if (m_bMouseCapture) {
            lRes = TRUE;
            return true;
        }
        POINT pt = {};
        ::GetCursorPos(&pt);
        ::ScreenToClient(m_hWndPaint, &pt);
        CControlUI* pControl = FindControl(pt);
        // A control without UIFLAG_SETCURSOR is left to the default handling, which shows the
        // class cursor.
        if (pControl == nullptr || (pControl->GetControlFlags() & UIFLAG_SETCURSOR) == 0) return false;
        TEventUI event = MakeEvent(UIEVENT_SETCURSOR, pControl, pt, wParam, lParam);
        pControl->Event(event);
        lRes = TRUE;
        return true;
    }
    case WM_KEYDOWN:
    case WM_CHAR: {
        if (m_pRoot == nullptr || m_pFocus == nullptr) return false;
        TEventUI event = MakeEvent(uMsg == WM_KEYDOWN ? UIEVENT_KEYDOWN : UIEVENT_CHAR, m_pFocus,
                                   m_ptLastMousePos, wParam, lParam);
        event.chKey = static_cast<WORD>(wParam);
        // The control that got the key-down is remembered, so the matching key-up reaches it even
        // if focus moved in between.
        if (uMsg == WM_KEYDOWN) m_pEventKey = m_pFocus;
        m_pFocus->Event(event);
        return false;
    }
    case WM_KEYUP: {
        // A key-up with no recorded key-down, such as one whose key-down went to another window,
        // is dropped.
        if (m_pRoot == nullptr || m_pEventKey == nullptr) return false;
        CControlUI* pKey = m_pEventKey;
        TEventUI event = MakeEvent(UIEVENT_KEYUP, pKey, m_ptLastMousePos, wParam, lParam);
        event.chKey = static_cast<WORD>(wParam);
        pKey->Event(event);
        m_pEventKey = nullptr;
        return false;
    }
    case WM_NOTIFY: {
        if (lParam == 0) return false;
        const NMHDR* lpNMHDR = reinterpret_cast<const NMHDR*>(lParam);
        // The notification is reflected back to the child that sent it, at kOcmBase plus the
        // message. The child's reply becomes the result, and the message always counts as handled.
        lRes = ::SendMessageW(lpNMHDR->hwndFrom, kOcmBase + uMsg, wParam, lParam);
        return true;
    }
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        // Menu and accelerator commands carry lParam 0 and are left to the window procedure. A
        // zero reply from the child also counts as unhandled.
        if (lParam == 0) return false;
        HWND hWndChild = reinterpret_cast<HWND>(lParam);
        lRes = ::SendMessageW(hWndChild, kOcmBase + uMsg, wParam, lParam);
        return lRes != 0;
    }
    case WM_GETMINMAXINFO: {
        MINMAXINFO* lpMMI = reinterpret_cast<MINMAXINFO*>(lParam);
        if (lpMMI == nullptr) return false;
        // Only positive sizes override the system's values. For example, m_szMaxWindow {800, 0}
        // caps the width at 800, both when dragging and when maximized, and leaves the height
        // alone.
        if (m_szMinWindow.cx > 0) lpMMI->ptMinTrackSize.x = m_szMinWindow.cx;
        if (m_szMinWindow.cy > 0) lpMMI->ptMinTrackSize.y = m_szMinWindow.cy;
        if (m_szMaxWindow.cx > 0) {
            lpMMI->ptMaxTrackSize.x = m_szMaxWindow.cx;
            lpMMI->ptMaxSize.x = m_szMaxWindow.cx;
        }
        if (m_szMaxWindow.cy > 0) {
            lpMMI->ptMaxTrackSize.y = m_szMaxWindow.cy;
            lpMMI->ptMaxSize.y = m_szMaxWindow.cy;
        }
        return false;
    }
    default:
        return false;
    }
}

bool CPaintManagerUI::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    // One TrackMouseEvent request covers a whole hover period. The flag is cleared by the hover
    // and leave handlers, so the next move asks again. If a tooltip exists, its initial delay sets
    // the hover time.
    if (!m_bMouseTracking) {
        TRACKMOUSEEVENT tme = {};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_HOVER | TME_LEAVE;
        tme.hwndTrack = m_hWndPaint;
        tme.dwHoverTime =
            m_hwndTooltip == nullptr
                ? static_cast<DWORD>(m_iHoverTime)
                : static_cast<DWORD>(::SendMessageW(m_hwndTooltip, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
        ::_TrackMouseEvent(&tme);
        m_bMouseTracking = true;
    }
    POINT pt = PointOf(lParam);
    m_ptLastMousePos = pt;
    bool bForeign = false;
    CControlUI* pNewHover = ControlAtPoint(pt, bForeign);
    // A point over another manager's control leaves hover, leave and move events untouched.
    if (bForeign) return false;
    if (m_pRoot == nullptr) return false;

    TEventUI event = MakeEvent(0, nullptr, pt, wParam, lParam);
    // While the mouse is captured, hover does not change: the pressed control keeps receiving
    // moves without leave or enter events.
    if (!m_bMouseCapture) {
        // On a change of hover, the registered leave listeners are told first, then the control
        // that was hovered, and the tooltip is hidden. Only then does the new control get
        // MOUSEENTER.
        if (pNewHover != m_pEventHover && m_pEventHover != nullptr) {
            event.Type = UIEVENT_MOUSELEAVE;
            // A copy: a listener may unregister itself while it is told.
            CStdPtrArray listeners(m_aMouseLeaveNeeded);
            for (int i = 0; i < listeners.GetSize(); i++) {
                CControlUI* pListener = static_cast<CControlUI*>(listeners[i]);
                if (m_aMouseLeaveNeeded.Find(pListener) < 0) continue;
                event.pSender = pListener;
                pListener->Event(event);
            }
            if (m_pEventHover != nullptr) {
                event.pSender = m_pEventHover;
                m_pEventHover->Event(event);
            }
            m_pEventHover = nullptr;
            HideTooltip();
        }
        if (pNewHover != m_pEventHover && pNewHover != nullptr) {
            event.Type = UIEVENT_MOUSEENTER;
            event.pSender = pNewHover;
            pNewHover->Event(event);
            m_pEventHover = pNewHover;
        }
    }
    // The pressed control takes the move even when the cursor has left it, so drags keep reaching
    // it.
    CControlUI* pTarget = m_pEventClick != nullptr ? m_pEventClick : pNewHover;
    if (pTarget != nullptr) {
        event.Type = UIEVENT_MOUSEMOVE;
        event.pSender = pTarget;
        pTarget->Event(event);
    }
    return false;
}

bool CPaintManagerUI::OnMouseHover(WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    // Hovering ends the tracking request; the next mouse move asks for another.
    m_bMouseTracking = false;
    POINT pt = PointOf(lParam);
    CControlUI* pHover = FindControl(pt);
    if (pHover == nullptr) return false;
    if (m_pEventHover != nullptr) {
        // The hover event goes to the tracked hover control. The tooltip text comes from the
        // control hit at the hover point.
        TEventUI event = MakeEvent(UIEVENT_MOUSEHOVER, m_pEventHover, pt, wParam, lParam);
        m_pEventHover->Event(event);
    }
    // The text is kept in a member because the tool's lpszText points into it and is read by the
    // tooltip window after this returns.
    m_sToolTipText = pHover->GetToolTip();
    if (m_sToolTipText.IsEmpty()) return true;
    m_ToolTip = {};
    m_ToolTip.cbSize = sizeof(TOOLINFOW);
    m_ToolTip.uFlags = TTF_IDISHWND;
    m_ToolTip.hwnd = m_hWndPaint;
    m_ToolTip.uId = reinterpret_cast<UINT_PTR>(m_hWndPaint);
    m_ToolTip.hinst = GetInstance();
    m_ToolTip.lpszText = const_cast<LPWSTR>(m_sToolTipText.GetData());
    m_ToolTip.rect = pHover->GetPos();
    // The tooltip window is created once and gets its one tool, keyed to the paint window. Its
    // maximum width is taken from the control hovered at creation; later hovers only update the
    // tool info.
    if (m_hwndTooltip == nullptr) {
        m_hwndTooltip = ::CreateWindowExW(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                          m_hWndPaint, nullptr, GetInstance(), nullptr);
        if (m_hwndTooltip == nullptr) return true;
        ::SendMessageW(m_hwndTooltip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&m_ToolTip));
        ::SendMessageW(m_hwndTooltip, TTM_SETMAXTIPWIDTH, 0, pHover->GetToolTipWidth());
    }
    // The tool is updated and shown only while hidden, so a tooltip already showing keeps its
    // text.
    if (!::IsWindowVisible(m_hwndTooltip)) {
        ::SendMessageW(m_hwndTooltip, TTM_SETTOOLINFO, 0, reinterpret_cast<LPARAM>(&m_ToolTip));
        ::SendMessageW(m_hwndTooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&m_ToolTip));
    }
    lRes = 0;
    return true;
}

void CPaintManagerUI::OnMouseLeave() {
    HideTooltip();
    // Sends a synthetic move, so hover is recomputed even when no real move follows. The flag is
    // still set during that send, so the move does not ask for tracking; it is cleared just after,
    // so the next real move asks again.
    if (m_bMouseTracking) {
        POINT pt = {};
        RECT rcWnd = {};
        ::GetCursorPos(&pt);
        ::GetWindowRect(m_hWndPaint, &rcWnd);
        // If the cursor is still over the client area of the active, non-minimized window, the
        // move uses that client point and hover stays where the cursor is.
        if (!::IsIconic(m_hWndPaint) && ::GetActiveWindow() == m_hWndPaint && ContainsPoint(rcWnd, pt) &&
            ::SendMessageW(m_hWndPaint, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)) == HTCLIENT) {
            ::ScreenToClient(m_hWndPaint, &pt);
        } else {
            // Otherwise the point lies left of and above the client, so the hit test at best finds
            // nothing and the hovered control gets its leave.
            pt = POINT{-1, -1};
        }
        ::SendMessageW(m_hWndPaint, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    }
    m_bMouseTracking = false;
}

// ---- focus and capture ----

CControlUI* CPaintManagerUI::GetFocus() const {
    return m_pFocus;
}

void CPaintManagerUI::SetFocus(CControlUI* pControl) {
    HWND hFocusWnd = ::GetFocus();
    // The window takes keyboard focus back only when the focus is really changing. Setting the
    // same control again leaves the window focus as it is.
    if (hFocusWnd != m_hWndPaint && pControl != m_pFocus && m_hWndPaint != nullptr) ::SetFocus(m_hWndPaint);
    if (pControl == m_pFocus) return;
    // A kill-focus handler may move the focus itself. The control already leaving is not killed
    // again (that recursed without end), and one that a handler focused meanwhile loses the
    // focus in turn, so that exactly one control ends up focused.
    while (m_pFocus != nullptr && m_pFocus != m_pFocusLeaving) {
        CControlUI* pOld = m_pFocus;
        CControlUI* pOuterLeaving = m_pFocusLeaving;
        m_pFocusLeaving = pOld;
        // The kill-focus event names the incoming control as its sender.
        TEventUI event = MakeEvent(UIEVENT_KILLFOCUS, pControl, m_ptLastMousePos);
        pOld->Event(event);
        SendNotify(pOld, UI_MSGTYPE_KILLFOCUS);
        m_pFocusLeaving = pOuterLeaving;
        m_pLastFocus = pOld;
        // If the handler did not move the focus, it is cleared and the loop ends. If the handler
        // focused pControl itself, there is nothing more to do. Otherwise the loop kills the
        // control that the handler chose.
        if (m_pFocus == pOld) {
            m_pFocus = nullptr;
            break;
        }
        if (m_pFocus == pControl) return;
    }
    if (pControl == nullptr) return;
    // A control of another manager, or one hidden or disabled, is refused after the old focus is
    // gone, and the focus is left empty. SetFocus(nullptr) takes the same path.
    if (pControl->GetManager() != this || !pControl->IsVisible() || !pControl->IsEnabled()) return;
    m_pFocus = pControl;
    TEventUI event = MakeEvent(UIEVENT_SETFOCUS, pControl, m_ptLastMousePos);
    pControl->Event(event);
    SendNotify(pControl, UI_MSGTYPE_SETFOCUS);
}

// Kills the current focus. It then sets m_pFocus directly to the tab stop met just before pControl
// in the walk (nullptr if none comes before it), without a SETFOCUS event, and asks for an update.
void CPaintManagerUI::SetFocusNeeded(CControlUI* pControl) {
    if (m_hWndPaint != nullptr) ::SetFocus(m_hWndPaint);
    if (pControl == nullptr) return;
    if (m_pFocus != nullptr && m_pFocus != m_pFocusLeaving) {
        CControlUI* pOld = m_pFocus;
        CControlUI* pOuterLeaving = m_pFocusLeaving;
        m_pFocusLeaving = pOld;
        TEventUI event = MakeEvent(UIEVENT_KILLFOCUS, pControl, m_ptLastMousePos);
        pOld->Event(event);
        SendNotify(pOld, UI_MSGTYPE_KILLFOCUS);
        m_pFocusLeaving = pOuterLeaving;
        m_pFocus = nullptr;
    }
    // With bForward false, the walk stops at pControl and returns the previous tab stop. With tab
    // stops A, B, C and pControl = B, the result is A.
    FindTabInfo info = {pControl, nullptr, false, false};
    if (m_pRoot != nullptr)
        m_pFocus = m_pRoot->FindControl(__FindControlFromTab, &info,
                                        UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
    m_bFocusNeeded = true;
    if (m_pRoot != nullptr) m_pRoot->NeedUpdate();
}

bool CPaintManagerUI::SetNextTabControl(bool bForward) {
    // While a layout is pending, forward tabbing is deferred: the focus is chosen after the
    // repaint because positions and visibility may still change.
    if (m_bUpdateNeeded && bForward) {
        m_bFocusNeeded = true;
        if (m_hWndPaint != nullptr) ::InvalidateRect(m_hWndPaint, nullptr, FALSE);
        return true;
    }
    if (m_pRoot == nullptr) return true;
    const UINT flags = UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST;
    FindTabInfo info1 = {m_pFocus, nullptr, bForward, false};
    // Forward finds the first tab stop after the focus. Backward returns the one before it, and
    // with no focus the first stop.
    CControlUI* pControl = m_pRoot->FindControl(__FindControlFromTab, &info1, flags);
    // With no result, forward wraps around to the first tab stop. Backward takes pLast, which by
    // then is the last tab stop in the tree. With stops A, B, C and focus on A, Shift+Tab walks
    // past B and C and focuses C.
    if (pControl == nullptr) {
        if (bForward) {
            FindTabInfo info2 = {nullptr, nullptr, bForward, false};
            pControl = m_pRoot->FindControl(__FindControlFromTab, &info2, flags);
            if (pControl != nullptr) SetFocus(pControl);
        } else if (info1.pLast != nullptr) {
            SetFocus(info1.pLast);
        }
    } else {
        SetFocus(pControl);
    }
    m_bFocusNeeded = false;
    return true;
}

CControlUI* CPaintManagerUI::GetLastFocus() const {
    // The last focused control is offered only while it could take the focus again.
    if (m_pLastFocus != nullptr && m_pLastFocus->IsEnabled() && m_pLastFocus->IsVisible())
        return m_pLastFocus;
    return nullptr;
}

// The flag lets routing know that button-up, move and cursor messages belong to the pressed
// control.
void CPaintManagerUI::SetCapture() {
    ::SetCapture(m_hWndPaint);
    m_bMouseCapture = true;
}

void CPaintManagerUI::ReleaseCapture() {
    // Cleared first: the native release may send messages that look at the flag.
    m_bMouseCapture = false;
    // Ending capture also ends drag mode.
    m_bDragMode = false;
    ::ReleaseCapture();
}

bool CPaintManagerUI::IsCaptured() const {
    return m_bMouseCapture;
}

int CPaintManagerUI::GetHoverTime() const {
    return m_iHoverTime;
}

void CPaintManagerUI::SetHoverTime(int iTime) {
    m_iHoverTime = iTime;
}

bool CPaintManagerUI::IsNoActivate() const {
    return m_bNoActivate;
}

void CPaintManagerUI::SetNoActivate(bool bNoActivate) {
    m_bNoActivate = bNoActivate;
}

bool CPaintManagerUI::AddMouseLeaveNeeded(CControlUI* pControl) {
    if (pControl == nullptr) return false;
    // A control already listed counts as success, so it is told once per leave.
    if (m_aMouseLeaveNeeded.Find(pControl) >= 0) return true;
    return m_aMouseLeaveNeeded.Add(pControl);
}

bool CPaintManagerUI::RemoveMouseLeaveNeeded(CControlUI* pControl) {
    int index = m_aMouseLeaveNeeded.Find(pControl);
    if (index < 0) return false;
    return m_aMouseLeaveNeeded.Remove(index);
}

HWND CPaintManagerUI::GetTooltipWindow() const {
    return m_hwndTooltip;
}

// ---- timers ----

bool CPaintManagerUI::SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse) {
    if (pControl == nullptr) return false;
    for (int i = 0; i < m_aTimers.GetSize(); i++) {
        TimerInfo* pTimer = static_cast<TimerInfo*>(m_aTimers[i]);
        // A record for this control and local id is reused. If live, it is left as is and false is
        // returned, keeping its old interval. If killed, it is restarted under its old Win32 id.
        if (pTimer->pSender == pControl && pTimer->hWnd == m_hWndPaint && pTimer->nLocalID == nTimerID) {
            if (!pTimer->bKilled) return false;
            if (::SetTimer(m_hWndPaint, pTimer->uWinTimer, uElapse, nullptr) == 0) return false;
            pTimer->bKilled = false;
            return true;
        }
    }
    // New timers take Win32 ids from a counter that cycles through 240 values: 238 is followed by
    // 239, then 0.
    m_uTimerID = (m_uTimerID + 1) % 240;
    if (::SetTimer(m_hWndPaint, m_uTimerID, uElapse, nullptr) == 0) return false;
    TimerInfo* pTimer = new TimerInfo{pControl, nTimerID, m_hWndPaint, m_uTimerID, false};
    // If the record cannot be stored, the Win32 timer is stopped again, so no timer fires without
    // a record.
    if (!m_aTimers.Add(pTimer)) {
        ::KillTimer(m_hWndPaint, pTimer->uWinTimer);
        delete pTimer;
        return false;
    }
    return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* pControl, UINT nTimerID) {
    for (int i = 0; i < m_aTimers.GetSize(); i++) {
        TimerInfo* pTimer = static_cast<TimerInfo*>(m_aTimers[i]);
        if (pTimer->pSender == pControl && pTimer->hWnd == m_hWndPaint && pTimer->nLocalID == nTimerID &&
            !pTimer->bKilled) {
            // The record stays, marked killed, so SetTimer can restart it. The IsWindow check lets
            // this run after the window is gone.
            if (::IsWindow(m_hWndPaint)) ::KillTimer(pTimer->hWnd, pTimer->uWinTimer);
            pTimer->bKilled = true;
            return true;
        }
    }
    return false;
}

void CPaintManagerUI::KillTimer(CControlUI* pControl) {
    for (int i = m_aTimers.GetSize() - 1; i >= 0; --i) {
        TimerInfo* pTimer = static_cast<TimerInfo*>(m_aTimers[i]);
        // Only records for the current window are deleted, backward so removal keeps the remaining
        // indices valid.
        if (pTimer->pSender == pControl && pTimer->hWnd == m_hWndPaint) {
            if (!pTimer->bKilled) ::KillTimer(pTimer->hWnd, pTimer->uWinTimer);
            delete pTimer;
            m_aTimers.Remove(i);
        }
    }
}

void CPaintManagerUI::RemoveAllTimers() {
    for (int i = 0; i < m_aTimers.GetSize(); i++) {
        TimerInfo* pTimer = static_cast<TimerInfo*>(m_aTimers[i]);
        // Covers records for any window, and skips the native kill where that window no longer
        // exists.
        if (!pTimer->bKilled && ::IsWindow(pTimer->hWnd)) ::KillTimer(pTimer->hWnd, pTimer->uWinTimer);
        delete pTimer;
    }
    m_aTimers.Empty();
}

// ---- notifications ----

bool CPaintManagerUI::AddNotifier(INotifyUI* pNotifier) {
    // No check for duplicates: a notifier added twice is told twice. RemoveNotifier removes only
    // the first copy.
    return pNotifier != nullptr && m_aNotifiers.Add(pNotifier);
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* pNotifier) {
    int index = m_aNotifiers.Find(pNotifier);
    if (index < 0) return false;
    return m_aNotifiers.Remove(index);
}

void CPaintManagerUI::FireNotify(TNotifyUI& msg) {
    // The sender's own OnNotify runs first, then each notifier in order. None of them can stop the
    // walk.
    if (msg.pSender != nullptr && msg.pSender->OnNotify) msg.pSender->OnNotify(&msg);
    ForEachListener<INotifyUI>(m_aNotifiers, [&msg](INotifyUI* p) {
        p->Notify(msg);
        return false;
    });
}

void CPaintManagerUI::SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam, LPARAM lParam,
                                 bool bAsync) {
    TNotifyUI msg;
    msg.pSender = pControl;
    msg.sType = pstrMessage;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg, bAsync);
}

// Stamps the message with the last mouse point and the tick count at send time, not at delivery
// time.
void CPaintManagerUI::SendNotify(TNotifyUI& Msg, bool bAsync) {
    Msg.ptMouse = m_ptLastMousePos;
    Msg.dwTimestamp = ::GetTickCount();
    if (m_bUsedVirtualWnd && Msg.pSender != nullptr) Msg.sVirtualWnd = Msg.pSender->GetVirtualWnd();
    if (!bAsync) {
        FireNotify(Msg);
        return;
    }
    ::EnterCriticalSection(&m_lockAsync.cs);
    TNotifyUI* pMsg = new TNotifyUI;
    pMsg->pSender = Msg.pSender;
    pMsg->sType = Msg.sType;
    pMsg->wParam = Msg.wParam;
    pMsg->lParam = Msg.lParam;
    pMsg->ptMouse = Msg.ptMouse;
    pMsg->dwTimestamp = Msg.dwTimestamp;
    if (!m_aAsyncNotify.Add(pMsg)) delete pMsg;
    PostAsyncNotify();
    ::LeaveCriticalSection(&m_lockAsync.cs);
}

void CPaintManagerUI::UsedVirtualWnd(bool bUsed) {
    m_bUsedVirtualWnd = bUsed;
}

void CPaintManagerUI::PostAsyncNotify() {
    // At most one drain message is outstanding. If PostMessageW fails, the flag stays clear, so
    // the next queued item tries to post again.
    if (m_bAsyncNotifyPosted) return;
    if (m_hWndPaint != nullptr && ::PostMessageW(m_hWndPaint, kMsgDrain, 0, 0)) m_bAsyncNotifyPosted = true;
}

bool CPaintManagerUI::AddDelayedCleanup(CControlUI* pControl) {
    if (pControl == nullptr) return false;
    // The control is detached from the tree's parent before it waits in the queue. It is deleted
    // on the drain message.
    pControl->SetManager(this, nullptr, false);
    if (!m_aDelayedCleanup.Add(pControl)) return false;
    PostAsyncNotify();
    return true;
}

void CPaintManagerUI::DrainQueue() {
    // Taken out of the list first: deleting a control may queue further clean-up.
    while (!m_aDelayedCleanup.IsEmpty()) {
        CStdPtrArray pending(m_aDelayedCleanup);
        m_aDelayedCleanup.Empty();
        for (int i = 0; i < pending.GetSize(); i++)
            delete static_cast<CControlUI*>(pending[i]);
    }
    ::EnterCriticalSection(&m_lockAsync.cs);
    // The flag is cleared before delivery, so a notification queued by a notifier during the drain
    // posts a fresh drain message. The loop also picks it up right away.
    m_bAsyncNotifyPosted = false;
    while (!m_aAsyncNotify.IsEmpty()) {
        // Each message leaves the queue before it is fired, so a nested drain never fires it
        // twice. Other threads queuing notifications wait until the whole drain ends.
        TNotifyUI* pMsg = static_cast<TNotifyUI*>(m_aAsyncNotify[0]);
        m_aAsyncNotify.Remove(0);
        FireNotify(*pMsg);
        delete pMsg;
    }
    ::LeaveCriticalSection(&m_lockAsync.cs);
}

// ---- filters and translators ----

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* pFilter) {
    // No check for duplicates; a filter added twice is asked twice per message.
    return m_aPreMessageFilters.Add(pFilter);
}

bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* pFilter) {
    int index = m_aPreMessageFilters.Find(pFilter);
    if (index < 0) return false;
    return m_aPreMessageFilters.Remove(index);
}

bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* pFilter) {
    return m_aMessageFilters.Add(pFilter);
}

bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* pFilter) {
    int index = m_aMessageFilters.Find(pFilter);
    if (index < 0) return false;
    return m_aMessageFilters.Remove(index);
}

bool CPaintManagerUI::AddTranslateAccelerator(ITranslateAccelerator* pTranslateAccelerator) {
    return m_aTranslateAccelerator.Add(pTranslateAccelerator);
}

bool CPaintManagerUI::RemoveTranslateAccelerator(ITranslateAccelerator* pTranslateAccelerator) {
    int index = m_aTranslateAccelerator.Find(pTranslateAccelerator);
    if (index < 0) return false;
    return m_aTranslateAccelerator.Remove(index);
}

// ---- option groups ----

bool CPaintManagerUI::AddOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl) {
    if (pStrGroupName == nullptr) return false;
    CStdPtrArray* aOptionGroup = static_cast<CStdPtrArray*>(m_mOptionGroup.Find(pStrGroupName));
    if (aOptionGroup != nullptr) {
        // A control already in the group gives false. A new group is created only once its first
        // member is stored and the group is in the map; otherwise it is freed.
        if (aOptionGroup->Find(pControl) >= 0) return false;
        return aOptionGroup->Add(pControl);
    }
    aOptionGroup = new CStdPtrArray(6);
    if (!aOptionGroup->Add(pControl) || !m_mOptionGroup.Insert(pStrGroupName, aOptionGroup)) {
        delete aOptionGroup;
        return false;
    }
    return true;
}

CStdPtrArray* CPaintManagerUI::GetOptionGroup(LPCTSTR pStrGroupName) {
    if (pStrGroupName == nullptr) return nullptr;
    return static_cast<CStdPtrArray*>(m_mOptionGroup.Find(pStrGroupName));
}

// Removes every copy of the control. A group left empty is deleted and its name dropped from the
// map.
void CPaintManagerUI::RemoveOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl) {
    CStdPtrArray* aOptionGroup = GetOptionGroup(pStrGroupName);
    if (aOptionGroup == nullptr) return;
    RemovePointer(*aOptionGroup, pControl);
    if (aOptionGroup->IsEmpty()) {
        delete aOptionGroup;
        m_mOptionGroup.Remove(pStrGroupName);
    }
}

void CPaintManagerUI::RemoveAllOptionGroups() {
    for (int i = 0; i < m_mOptionGroup.GetSize(); i++) {
        LPCTSTR key = m_mOptionGroup.GetAt(i);
        if (key != nullptr) delete static_cast<CStdPtrArray*>(m_mOptionGroup.Find(key, false));
    }
    m_mOptionGroup.RemoveAll();
}

// ---- finding ----

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
    // Returns the topmost visible, hit-testable control whose rectangle contains pt, in client
    // coordinates.
    if (m_pRoot == nullptr) return nullptr;
    return m_pRoot->FindControl(__FindControlFromPoint, &pt,
                                UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

// An exact lookup in the name hash built by InitControls, unlike FindSubControlByName, which walks
// the tree and ignores case. Without a root it returns nullptr even if entries remain.
CControlUI* CPaintManagerUI::FindControl(LPCTSTR pstrName) const {
    if (m_pRoot == nullptr || pstrName == nullptr) return nullptr;
    return static_cast<CControlUI*>(m_mNameHash.Find(pstrName));
}

CControlUI* CPaintManagerUI::FindSubControlByPoint(CControlUI* pParent, POINT pt) const {
    if (pParent == nullptr) pParent = GetRoot();
    if (pParent == nullptr) return nullptr;
    return pParent->FindControl(__FindControlFromPoint, &pt,
                                UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const {
    if (pParent == nullptr) pParent = GetRoot();
    if (pParent == nullptr || pstrName == nullptr) return nullptr;
    return pParent->FindControl(__FindControlFromName, const_cast<LPTSTR>(pstrName), UIFIND_ALL);
}

CControlUI* CPaintManagerUI::FindSubControlByClass(CControlUI* pParent, LPCTSTR pstrClass, int iIndex) {
    if (pParent == nullptr) pParent = GetRoot();
    // INT_MAX is refused because iIndex + 1 would overflow.
    if (pParent == nullptr || pstrClass == nullptr || iIndex < 0 || iIndex == INT_MAX) return nullptr;
    // Creates iIndex + 1 slots that the callback fills in walk order. The control that fills the
    // last slot is returned, so iIndex 2 returns the third match. The size check catches a failed
    // resize.
    m_aFoundControls.Resize(iIndex + 1);
    if (m_aFoundControls.GetSize() != iIndex + 1) return nullptr;
    ClassSearch search = {pstrClass, &m_aFoundControls};
    return pParent->FindControl(__FindControlFromClass, &search, UIFIND_ALL);
}

// Every match in walk order ends up in the shared found array. The next search through either
// class method replaces its contents.
CStdPtrArray* CPaintManagerUI::FindSubControlsByClass(CControlUI* pParent, LPCTSTR pstrClass) {
    m_aFoundControls.Empty();
    if (pParent == nullptr) pParent = GetRoot();
    if (pParent == nullptr || pstrClass == nullptr) return &m_aFoundControls;
    ClassSearch search = {pstrClass, &m_aFoundControls};
    pParent->FindControl(__FindControlsFromClass, &search, UIFIND_ALL);
    return &m_aFoundControls;
}

CStdPtrArray* CPaintManagerUI::GetFoundControls() {
    return &m_aFoundControls;
}

// Always returns nullptr, so the walk visits every node and registers every named one.
CControlUI* CALLBACK CPaintManagerUI::__FindControlFromNameHash(CControlUI* pThis, LPVOID pData) {
    CPaintManagerUI* pManager = static_cast<CPaintManagerUI*>(pData);
    CUIString sName = pThis->GetName();
    if (sName.IsEmpty()) return nullptr;
    pManager->m_mNameHash.Set(sName, pThis);
    return nullptr;
}

CControlUI* CALLBACK CPaintManagerUI::__FindControlFromCount(CControlUI* /*pThis*/, LPVOID pData) {
    int* pnCount = static_cast<int*>(pData);
    (*pnCount)++;
    return nullptr;
}

// Uses the half-open test, so a point on a control's right or bottom edge belongs to its
// neighbour.
CControlUI* CALLBACK CPaintManagerUI::__FindControlFromPoint(CControlUI* pThis, LPVOID pData) {
    const POINT* pPoint = static_cast<const POINT*>(pData);
    return ContainsPoint(pThis->GetPos(), *pPoint) ? pThis : nullptr;
}

CControlUI* CALLBACK CPaintManagerUI::__FindControlFromTab(CControlUI* pThis, LPVOID pData) {
    FindTabInfo* pInfo = static_cast<FindTabInfo*>(pData);
    // On reaching the focused control, a forward walk only notes that the next tab stop wins. A
    // backward walk returns the tab stop seen just before, or continues if there is none.
    if (pInfo->pFocus == pThis) {
        if (pInfo->bForward) pInfo->bNextIsIt = true;
        return pInfo->bForward ? nullptr : pInfo->pLast;
    }
    // Controls without UIFLAG_TABSTOP are passed over and never become pLast.
    if ((pThis->GetControlFlags() & UIFLAG_TABSTOP) == 0) return nullptr;
    pInfo->pLast = pThis;
    if (pInfo->bNextIsIt) return pThis;
    // With no focus to start from, the first tab stop met is the answer.
    if (pInfo->pFocus == nullptr) return pThis;
    return nullptr;
}

CControlUI* CALLBACK CPaintManagerUI::__FindControlFromShortcut(CControlUI* pThis, LPVOID pData) {
    if (!pThis->IsVisible()) return nullptr;
    FindShortCut* pFS = static_cast<FindShortCut*>(pData);
    // Once a visible control's shortcut matches, every later visible control can be picked. A
    // label is never returned itself, so a label with shortcut N followed by an edit sends Alt+N
    // to the edit.
    if (pFS->ch == static_cast<TCHAR>(towupper(static_cast<wint_t>(pThis->GetShortcut()))))
        pFS->bPickNext = true;
    if (wcsstr(pThis->GetClass(), L"LabelUI") != nullptr) return nullptr;
    return pFS->bPickNext ? pThis : nullptr;
}

CControlUI* CALLBACK CPaintManagerUI::__FindControlFromName(CControlUI* pThis, LPVOID pData) {
    LPCTSTR pstrName = static_cast<LPCTSTR>(pData);
    CUIString sName = pThis->GetName();
    if (sName.IsEmpty()) return nullptr;
    // Compares names ignoring case, so "OkButton" finds "okbutton". Unnamed controls never match.
    return lstrcmpiW(sName, pstrName) == 0 ? pThis : nullptr;
}

CControlUI* CALLBACK CPaintManagerUI::__FindControlFromClass(CControlUI* pThis, LPVOID pData) {
    ClassSearch* pSearch = static_cast<ClassSearch*>(pData);
    if (wcscmp(pSearch->pstrClass, L"*") != 0 && wcscmp(pThis->GetClass(), pSearch->pstrClass) != 0)
        return nullptr;
    CStdPtrArray* pFound = pSearch->pFound;
    int iIndex = 0;
    // Finds the first empty slot. Each match fills one slot, and the walk stops when the last slot
    // fills.
    while (iIndex < pFound->GetSize() && pFound->GetAt(iIndex) != nullptr)
        iIndex++;
    if (iIndex >= pFound->GetSize()) return nullptr;
    pFound->SetAt(iIndex, pThis);
    return iIndex == pFound->GetSize() - 1 ? pThis : nullptr;
}

CControlUI* CALLBACK CPaintManagerUI::__FindControlsFromClass(CControlUI* pThis, LPVOID pData) {
    ClassSearch* pSearch = static_cast<ClassSearch*>(pData);
    // Never returns a control, so every match in the subtree is collected.
    if (wcscmp(pSearch->pstrClass, L"*") == 0 || wcscmp(pThis->GetClass(), pSearch->pstrClass) == 0)
        pSearch->pFound->Add(pThis);
    return nullptr;
}

CControlUI* CALLBACK CPaintManagerUI::__FindControlsFromUpdate(CControlUI* pThis, LPVOID pData) {
    // Adds the control that needs an update and returns it. A walk that stops on a returned
    // control therefore collects only the first one.
    if (pThis->IsUpdateNeeded()) {
        static_cast<CStdPtrArray*>(pData)->Add(pThis);
        return pThis;
    }
    return nullptr;
}
