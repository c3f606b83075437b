// Part of win32.h; include that header, not this one.
// The window system: classes, windows, messages, input, timers, painting, layered
// windows, monitors, cursors and icons, caret, message boxes, tooltips, the folder
// chooser and cross-process registered messages.
#pragma once

#include "ui/platform/win32_base.h"
#include "ui/platform/win32_gdi.h"

// ---- procedures and basic records ----
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Receives what a WM_TIMER would carry: the window, the message number, the timer id that SetTimer
// returned or was given, and a tick time in milliseconds.
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// Class template for RegisterClassW. lpfnWndProc receives every message of the class's windows
// until a window replaces it through GWLP_WNDPROC.
typedef struct tagWNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    // Extra bytes kept per class (cbClsExtra) and per window (cbWndExtra) beyond the fixed fields;
    // 0 reserves none.
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
} WNDCLASSW, *PWNDCLASSW, *LPWNDCLASSW;

// The fields of WNDCLASSW with cbSize added in front and hIconSm added at the end. By Win32
// convention the caller sets cbSize to sizeof(WNDCLASSEXW) before calling RegisterClassExW or
// GetClassInfoExW.
typedef struct tagWNDCLASSEXW {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    // The small icon, read back through GCL_HICONSM; GCL_HICON reads the large hIcon.
    HICON hIconSm;
} WNDCLASSEXW, *PWNDCLASSEXW, *LPWNDCLASSEXW;

// One message as GetMessageW or PeekMessageW fill it. time and pt record when and where the input
// happened; GetMessageTime and GetMessagePos report these for the message retrieved last.
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

// The CreateWindowExW arguments as WM_NCCREATE and WM_CREATE see them through lParam;
// lpCreateParams is that call's lpParam. The geometry fields run in reverse order: cy, cx, y, x
// rather than X, Y, nWidth, nHeight.
typedef struct tagCREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

// BeginPaint fills this and EndPaint takes it back. rcPaint bounds the invalid area in client
// coordinates, and fErase tells whether the background still needs erasing.
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

// Passed by pointer in the lParam of WM_GETMINMAXINFO. A handler overwrites only the limits it
// wants to change.
typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;

// The move, size and z-order request carried by WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED.
// flags holds SWP_* bits.
typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

// WM_NCCALCSIZE passes this when wParam is TRUE. rgrc[0] comes in as the proposed window
// rectangle, and the handler shrinks it to the client rectangle. lppos points at the WINDOWPOS of
// the move.
typedef struct tagNCCALCSIZE_PARAMS {
    RECT rgrc[3];
    PWINDOWPOS lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

// The lParam of WM_STYLECHANGING and WM_STYLECHANGED. Their wParam says whether GWL_STYLE or
// GWL_EXSTYLE is changing.
typedef struct tagSTYLESTRUCT {
    DWORD styleOld;
    DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

// Every WM_NOTIFY payload begins with this header. lParam is cast to it first, and code then
// selects the larger notification type.
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;

// rcMonitor is the whole display and rcWork is the part left after taskbars and docks. dwFlags
// carries MONITORINFOF_PRIMARY for the primary display.
typedef struct tagMONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
} MONITORINFO, *LPMONITORINFO;

// Asks for WM_MOUSELEAVE or WM_MOUSEHOVER on hwndTrack. dwHoverTime is in milliseconds, or
// HOVER_DEFAULT.
typedef struct tagTRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
} TRACKMOUSEEVENT, *LPTRACKMOUSEEVENT;

// ---- window styles ----
#define WS_OVERLAPPED 0x00000000L
// WS_POPUP and WS_CHILD choose the kind of window. WS_OVERLAPPED is 0, so an overlapped window is
// one that has neither bit.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Equals WS_BORDER | WS_DLGFRAME (0x00800000 | 0x00400000 = 0x00C00000). style & WS_BORDER is
// therefore also true for any window with a caption; test (style & WS_CAPTION) == WS_CAPTION to
// detect a caption.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// WS_GROUP and WS_TABSTOP use the same bits as WS_MINIMIZEBOX and WS_MAXIMIZEBOX below. A style
// value alone cannot tell which of the two was meant.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
#define WS_CHILDWINDOW WS_CHILD
// Combines to 0x00C00000 | 0x00080000 | 0x00040000 | 0x00020000 | 0x00010000 = 0x00CF0000: a
// sizable, captioned frame with a system menu and both boxes.
#define WS_OVERLAPPEDWINDOW                                                                                  \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
// Combines to 0x80000000 | 0x00800000 | 0x00080000 = 0x80880000.
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
#define WS_EX_LEFT 0x00000000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
// Combines to 0x100 | 0x200 = 0x300.
#define WS_EX_OVERLAPPEDWINDOW (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE)
// UpdateLayeredWindow and SetLayeredWindowAttributes act only on windows that have this extended
// style.
#define WS_EX_LAYERED 0x00080000L
#define WS_EX_NOACTIVATE 0x08000000L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000
// Lies far above the other class styles at 0x00020000; the UINT style field still holds it.
#define CS_DROPSHADOW 0x00020000

// (int)0x80000000 is INT_MIN, -2147483648, a value no real coordinate takes. It can therefore mark
// X or nWidth as left to the system.
#define CW_USEDEFAULT ((int)0x80000000)

// ---- window data ----
#define GWL_WNDPROC (-4)
// Negative indexes select the built-in window fields. Each GWLP_* index has the same value as its
// GWL_* twin; for example, GWL_USERDATA and GWLP_USERDATA are both -21.
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_ID (-12)
// Use these with GetWindowLongPtrW and SetWindowLongPtrW when storing a pointer or a WNDPROC,
// because those take LONG_PTR rather than LONG.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)

// Class-field indexes for the large and small icons, also negative.
#define GCL_HICON (-14)
#define GCL_HICONSM (-34)

// The uCmd values of GetWindow. FIRST, LAST, NEXT and PREV walk the sibling z-order; OWNER steps
// up to the owner and CHILD steps down to the top child.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6

// The gaFlags values of GetAncestor. GA_PARENT stops at the parent, GA_ROOT climbs parents up to
// the top-level window, and GA_ROOTOWNER also follows owners.
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// ---- ShowWindow ----
#define SW_HIDE 0
// SW_NORMAL and SW_SHOWNORMAL are both 1, and SW_MAXIMIZE and SW_SHOWMAXIMIZED are both 3.
// SW_MINIMIZE (6) is not SW_SHOWMINIMIZED (2).
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

// ---- SetWindowPos ----
#define SWP_NOSIZE 0x0001
// SWP_NOSIZE and SWP_NOMOVE make SetWindowPos ignore cx and cy, or X and Y. SWP_NOZORDER makes it
// ignore hWndInsertAfter.
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
// Makes WM_NCCALCSIZE go out even when the size does not change, so the frame is recomputed after
// a GWL_STYLE change. SWP_DRAWFRAME is the same bit.
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED
// An alias of SWP_NOOWNERZORDER (0x0200).
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000
#define SWP_NOCLIENTSIZE 0x0800
#define SWP_NOCLIENTMOVE 0x1000

// HWND_TOP and HWND_DESKTOP are both 0. As hWndInsertAfter, 0 means the top of the z-order; as a
// parent, it means the desktop.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
// HWND_TOPMOST (-1), HWND_NOTOPMOST (-2) and HWND_MESSAGE (-3) are marker handles, not real
// windows.
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define HWND_BROADCAST ((HWND)0xffff)
// Passed as hWndParent to CreateWindowExW, this creates a message-only window, which is never
// shown.
#define HWND_MESSAGE ((HWND)-3)
#define HWND_DESKTOP ((HWND)0)

// ---- messages ----
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
// Posted by PostQuitMessage, with the exit code in wParam. GetMessageW returns 0 when it retrieves
// this message, which ends a standard message loop.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
// Arrives before WM_CREATE. WM_NCDESTROY comes after WM_DESTROY and is the last message a window
// gets, so data tied to the HWND is freed there.
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
// Answered with one of the HT* codes below. Returning HTCAPTION for a client point lets the user
// drag a window that has no frame.
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
#define WM_NCMOUSEHOVER 0x02A0
#define WM_NCMOUSELEAVE 0x02A2
// WM_KEYFIRST..WM_KEYLAST (0x0100..0x0109) and WM_MOUSEFIRST..WM_MOUSELAST (0x0200..0x020E) serve
// as filter ranges for GetMessageW and PeekMessageW.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0109
#define WM_IME_STARTCOMPOSITION 0x010D
#define WM_IME_ENDCOMPOSITION 0x010E
#define WM_IME_COMPOSITION 0x010F
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
// The scroll bar selectors, placed next to the scroll messages they go with.
#define SB_HORZ 0
#define SB_VERT 1
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSEHWHEEL 0x020E
// Equals WM_MOUSEHWHEEL, so the mouse range takes in the horizontal wheel.
#define WM_MOUSELAST 0x020E
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_DROPFILES 0x0233
#define WM_IME_SETCONTEXT 0x0281
#define WM_IME_NOTIFY 0x0282
#define WM_MOUSEHOVER 0x02A1
#define WM_MOUSELEAVE 0x02A3
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318
#define WM_DWMCOMPOSITIONCHANGED 0x031E
// Private messages of a window class start at WM_USER (0x0400). The tooltip TTM_* messages lie in
// this range, so such a number means something only to the class that defines it. WM_APP (0x8000)
// starts messages meant for the whole application.
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_ACTIVATE
#define WA_INACTIVE 0
// The low word of the wParam of WM_ACTIVATE. WA_INACTIVE (0) means the window is losing
// activation.
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_SIZE
#define SIZE_RESTORED 0
// The wParam of WM_SIZE. lParam carries the new client width in its low word and the height in its
// high word.
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4

// WM_MOUSEACTIVATE
#define MA_ACTIVATE 1
// Return values for WM_MOUSEACTIVATE. The ...EAT variants discard the click that caused the
// activation.
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// WM_PRINT
#define PRF_CHECKVISIBLE 0x00000001L
// The lParam bits of WM_PRINT and WM_PRINTCLIENT, which choose what is drawn into the DC they pass
// in wParam.
#define PRF_NONCLIENT 0x00000002L
#define PRF_CLIENT 0x00000004L
#define PRF_ERASEBKGND 0x00000008L
#define PRF_CHILDREN 0x00000010L
#define PRF_OWNED 0x00000020L

// WM_SETICON
#define ICON_SMALL 0
// The wParam of WM_SETICON and WM_GETICON.
#define ICON_BIG 1
#define ICON_SMALL2 2

// WM_NCHITTEST
#define HTERROR (-2)
// HTERROR (-2) and HTTRANSPARENT (-1) are negative, so they are returned as a signed LRESULT.
// HTTRANSPARENT passes the hit on to the window beneath.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
// The resize edges and corners, 10 to 17. For example, returning HTTOPLEFT (13) makes a drag there
// resize from the top-left corner.
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
// Aliases of HTMINBUTTON (8) and HTMAXBUTTON (9).
#define HTREDUCE HTMINBUTTON
#define HTZOOM HTMAXBUTTON
#define HTCLOSE 20
#define HTHELP 21

// WM_SYSCOMMAND
#define SC_SIZE 0xF000
// The wParam of WM_SYSCOMMAND. Its low four bits are used internally, so compare (wParam & 0xFFF0)
// with these codes.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
// SC_ICON and SC_ZOOM are aliases of SC_MINIMIZE and SC_MAXIMIZE.
#define SC_ICON SC_MINIMIZE
#define SC_ZOOM SC_MAXIMIZE

// mouse key state
#define MK_LBUTTON 0x0001
// Bits in the key-state word of mouse messages, which GET_KEYSTATE_WPARAM extracts.
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define MK_XBUTTON1 0x0020
#define MK_XBUTTON2 0x0040
// One wheel notch is 120. Fine-grained wheels send smaller steps, so callers add deltas up until
// they reach a whole notch.
#define WHEEL_DELTA 120
// Example: for wParam 0xFF880009, the high word 0xFF88 cast to short is -120, one notch toward the
// user; the low word 9 is MK_LBUTTON | MK_CONTROL.
#define GET_WHEEL_DELTA_WPARAM(wParam) ((short)HIWORD(wParam))
#define GET_KEYSTATE_WPARAM(wParam) (LOWORD(wParam))

// scroll codes
#define SB_LINEUP 0
// The horizontal and vertical names share their values. They arrive in the low word of the wParam
// of WM_HSCROLL and WM_VSCROLL.
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
// With these two codes, the high word of wParam holds the thumb position, so that position is
// limited to 16 bits.
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8

// ---- virtual keys ----
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
// VK_MENU is the Alt key. VK_SHIFT, VK_CONTROL and VK_MENU stand for either side, while
// VK_LSHIFT..VK_RMENU (0xA0..0xA5) name one side each.
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_PACKET 0xE7
// The keypad digits are contiguous, so digit n is VK_NUMPAD0 + n; for example, 7 gives 0x67.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
// The function keys are contiguous, so Fn is VK_F1 + n - 1; for example, F12 gives 0x70 + 11 =
// 0x7B.
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
// Punctuation keys whose character depends on the keyboard layout. Only PLUS, COMMA, MINUS and
// PERIOD have fixed meanings.
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_PROCESSKEY 0xE5

// ---- PeekMessage ----
#define PM_NOREMOVE 0x0000
// With PM_NOREMOVE (0), PeekMessageW leaves the message in the queue; with PM_REMOVE it takes the
// message out.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// ---- system metrics ----
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CXDRAG 68
#define SM_CYDRAG 69
// The virtual screen spans all monitors, so its origin can be negative when a display lies left of
// or above the primary one. SM_CXSCREEN and SM_CYSCREEN cover only the primary display.
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_SWAPBUTTON 23
#define SM_CXPADDEDBORDER 92

int WINAPI GetSystemMetrics(int nIndex);

// ---- system colours (COLOR_WINDOW + 1 and so on may stand in for a class brush) ----
#define COLOR_SCROLLBAR 0
// (HBRUSH)(COLOR_x + 1) is used as a class brush. The + 1 keeps COLOR_SCROLLBAR (0) from turning
// into a null brush; COLOR_WINDOW gives 6.
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30
// Takes the COLOR_* index as it is, without the + 1 used for class brushes.
DWORD WINAPI GetSysColor(int nIndex);

// ---- classes ----
ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass);
// Returns the class atom, or 0 on failure. UnregisterClassW and GetClassInfoExW find the class by
// the same name and hInstance.
ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpwcx);
BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
BOOL WINAPI GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, LPWNDCLASSEXW lpwcx);
// nMaxCount counts characters, including the terminating null.
int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);

// ---- windows ----
HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X,
                            int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam);
// Expands to CreateWindowExW with an extended style of 0; the other arguments pass through
// unchanged.
#define CreateWindowW(lpClassName, lpWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent, hMenu,          \
                      hInstance, lpParam)                                                                    \
    CreateWindowExW(0L, lpClassName, lpWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent, hMenu,        \
                    hInstance, lpParam)
// Sends WM_DESTROY and then WM_NCDESTROY. The HWND must not be used after the call.
BOOL WINAPI DestroyWindow(HWND hWnd);
LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// When subclassing, call the WNDPROC saved from GWLP_WNDPROC through this function rather than
// directly.
LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex);
LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);
LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex);
LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
// Named values stored per window. RemovePropW returns the stored handle so the caller can free it,
// and properties should be removed before the window is destroyed.
BOOL WINAPI SetPropW(HWND hWnd, LPCWSTR lpString, HANDLE hData);
HANDLE WINAPI GetPropW(HWND hWnd, LPCWSTR lpString);
HANDLE WINAPI RemovePropW(HWND hWnd, LPCWSTR lpString);
BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
// Returns the number of characters copied, not counting the null. GetWindowTextLengthW + 1 gives
// the buffer size needed.
int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
int WINAPI GetWindowTextLengthW(HWND hWnd);
DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);

// Returns whether the window was visible before the call, not whether the call succeeded.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
BOOL WINAPI IsWindow(HWND hWnd);
BOOL WINAPI IsWindowVisible(HWND hWnd);
BOOL WINAPI IsWindowEnabled(HWND hWnd);
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
BOOL WINAPI IsZoomed(HWND hWnd);
BOOL WINAPI IsIconic(HWND hWnd);
BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
// GetWindowRect gives screen coordinates including the frame. GetClientRect always has left and
// top of 0, so its right and bottom are the width and height.
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint);
BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint);
// NULL for either window means screen coordinates. The result packs the horizontal offset into its
// low word and the vertical offset into its high word.
int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
// Turns a wanted client rectangle into the window rectangle for the given styles by growing it
// outward. For example, a client area of {0,0,640,480} comes back with negative left and top.
BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);
BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu);
HMENU WINAPI GetMenu(HWND hWnd);
HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
// For a popup window this returns the owner, not only a parent. GetAncestor with GA_PARENT returns
// the parent alone.
HWND WINAPI GetParent(HWND hWnd);
HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags);
HWND WINAPI GetDesktopWindow();
// NULL for either argument matches any value of that field.
HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);
// Takes the point in screen coordinates.
HWND WINAPI WindowFromPoint(POINT Point);
BOOL WINAPI BringWindowToTop(HWND hWnd);
// The window's visible and clickable shape; the window takes ownership of hRgn.
int WINAPI SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw);
// Copies the window's shape into hRgn; ERROR (0) when the window has none.
int WINAPI GetWindowRgn(HWND hWnd, HRGN hRgn);

// ---- monitors ----
#define MONITOR_DEFAULTTONULL 0x00000000
// With MONITOR_DEFAULTTONULL the MonitorFrom* functions return NULL when nothing matches; the
// other two flags always return a monitor.
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define MONITORINFOF_PRIMARY 0x00000001
HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags);
HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD dwFlags);
HMONITOR WINAPI MonitorFromRect(LPCRECT lprc, DWORD dwFlags);
BOOL WINAPI GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi);
// pvParam points to a RECT that receives the work area of the primary display.
#define SPI_GETWORKAREA 0x0030
BOOL WINAPI SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);

// ---- messages ----
BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// Returns at once, nonzero when a message was found. GetMessageW, by contrast, blocks and returns
// 0 on WM_QUIT and -1 on error, so loops test for a result greater than 0.
BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// PostMessageW queues the message and returns. SendMessageW calls the procedure, waits for it and
// returns its LRESULT.
BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
// Returns 0 on timeout or failure. The procedure's result is stored in *lpdwResult.
LRESULT WINAPI SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                   UINT uTimeout, DWORD_PTR* lpdwResult);
// The message arrives with a NULL hwnd, so DispatchMessageW has no window to send it to and the
// loop must handle it.
BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int nExitCode);
// Creates WM_CHAR messages from key messages. It must run before DispatchMessageW in the loop for
// character input to arrive.
BOOL WINAPI TranslateMessage(const MSG* lpMsg);
LRESULT WINAPI DispatchMessageW(const MSG* lpMsg);
BOOL WINAPI WaitMessage();
BOOL WINAPI InSendMessage();
DWORD WINAPI GetMessageTime();
// Example: 0x00C80064 gives x = (short)LOWORD = 100 and y = (short)HIWORD = 200. The cast to short
// keeps negative coordinates on displays left of or above the primary.
LONG WINAPI GetMessagePos();
// QS_INPUT is 0x0007 and QS_ALLEVENTS is 0x003F. QS_ALLINPUT is 0x007F, which is QS_ALLEVENTS plus
// QS_SENDMESSAGE.
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_SENDMESSAGE)
// The high word of the result lists the kinds of message now in the queue. The low word lists
// those added since the last call.
DWORD WINAPI GetQueueStatus(UINT flags);

// The same string yields the same number in every participating process. Compare the result by
// value, because it is not a compile-time constant.
UINT WINAPI RegisterWindowMessageW(LPCWSTR lpString);
#define BSF_QUERY 0x00000001
#define BSF_IGNORECURRENTTASK 0x00000002
#define BSF_FLUSHDISK 0x00000004
#define BSF_NOHANG 0x00000008
#define BSF_POSTMESSAGE 0x00000010
#define BSF_FORCEIFHUNG 0x00000020
#define BSF_NOTIMEOUTIFNOTHUNG 0x00000040
// Recipient bits for *lpInfo in BroadcastSystemMessageW; the BSF_* values above are its flags.
#define BSM_ALLCOMPONENTS 0x00000000
#define BSM_VXDS 0x00000001
#define BSM_NETDRIVER 0x00000002
#define BSM_INSTALLABLEDRIVERS 0x00000004
#define BSM_APPLICATIONS 0x00000008
#define BSM_ALLDESKTOPS 0x00000010
// Reaches the top-level windows of this process and of the other processes of the
// session that use this layer. Only registered messages (0xC000-0xFFFF) and WM_NULL
// travel between processes, as pointer-free values.
LONG WINAPI BroadcastSystemMessageW(DWORD flags, LPDWORD lpInfo, UINT Msg, WPARAM wParam, LPARAM lParam);

// ---- input ----
SHORT WINAPI GetKeyState(int nVirtKey);
// GetKeyState reflects the keyboard as of the message being handled, while GetAsyncKeyState
// reflects it now. A negative result means the key is down.
SHORT WINAPI GetAsyncKeyState(int vKey);
BOOL WINAPI GetCursorPos(LPPOINT lpPoint);
// Returns the window that held capture before. Capture lasts until ReleaseCapture is called or
// another window takes it, and the window losing it receives WM_CAPTURECHANGED.
HWND WINAPI SetCapture(HWND hWnd);
BOOL WINAPI ReleaseCapture();
HWND WINAPI GetCapture();
// Returns the window that had focus before, which gets WM_KILLFOCUS.
HWND WINAPI SetFocus(HWND hWnd);
HWND WINAPI GetFocus();
HWND WINAPI GetActiveWindow();
HWND WINAPI SetActiveWindow(HWND hWnd);
HWND WINAPI GetForegroundWindow();
BOOL WINAPI SetForegroundWindow(HWND hWnd);
UINT WINAPI GetDoubleClickTime();

// Tracking is one-shot: after WM_MOUSELEAVE or WM_MOUSEHOVER it has to be requested again, usually
// on the next WM_MOUSEMOVE. TME_NONCLIENT switches to the WM_NCMOUSE* variants.
#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_NONCLIENT 0x00000010
#define TME_QUERY 0x40000000
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF
BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack);
// Has the same signature as TrackMouseEvent.
BOOL WINAPI _TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack);

// ---- cursors and icons ----
#define IDC_ARROW MAKEINTRESOURCEW(32512)
// The IDC_* and IDI_* ids overlap; for example, IDC_ARROW and IDI_APPLICATION are both 32512. The
// function called, or the type passed to LoadImageW, decides which one is meant.
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_ERROR MAKEINTRESOURCEW(32513)
#define IDI_HAND IDI_ERROR
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_WARNING MAKEINTRESOURCEW(32515)
#define IDI_EXCLAMATION IDI_WARNING
#define IDI_INFORMATION MAKEINTRESOURCEW(32516)
#define IDI_ASTERISK IDI_INFORMATION

// System cursors only (hInstance NULL); other cursors fail with ERROR_RESOURCE_NAME_NOT_FOUND.
HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
// Returns the previous cursor. The cursor is usually set while handling WM_SETCURSOR.
HCURSOR WINAPI SetCursor(HCURSOR hCursor);
HCURSOR WINAPI GetCursor();
// Moves a display counter up or down and returns its new value; the cursor shows while the counter
// is 0 or more.
int WINAPI ShowCursor(BOOL bShow);

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
// The type argument of LoadImageW.
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_LOADFROMFILE 0x00000010
#define LR_DEFAULTSIZE 0x00000040
#define LR_SHARED 0x00008000
// IMAGE_ICON from a module's icon resource (RT_GROUP_ICON: an .ico file, a PNG, or a
// group directory over RT_ICON entries), from a file with LR_LOADFROMFILE, or a system
// icon (hInst NULL, IDI_*); IMAGE_CURSOR for system cursors. IMAGE_BITMAP fails with
// ERROR_NOT_SUPPORTED. cx, cy of 0 mean the image's own size (LR_DEFAULTSIZE: SM_CXICON).
HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);
HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
BOOL WINAPI DestroyIcon(HICON hIcon);

// ---- timers ----
#define USER_TIMER_MINIMUM 0x0000000A
// The range for uElapse, in milliseconds: 10 ms up to 0x7FFFFFFF = 2147483647 ms, about 24.8 days.
#define USER_TIMER_MAXIMUM 0x7FFFFFFF
// Returns the timer id. With a window, nIDEvent is the id, and reusing an id replaces that timer.
// KillTimer needs the same window and id.
UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// ---- painting ----
#define RDW_INVALIDATE 0x0001
// Flags for RedrawWindow. Most come in opposing pairs: INVALIDATE and VALIDATE, ERASE and NOERASE,
// ALLCHILDREN and NOCHILDREN, FRAME and NOFRAME.
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800
// A NULL lpRect invalidates the whole client area. bErase asks for WM_ERASEBKGND before the next
// paint.
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect);
BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
// Sends WM_PAINT at once if the update region is not empty, instead of waiting for the queue.
BOOL WINAPI UpdateWindow(HWND hWnd);
BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);
// Call only while handling WM_PAINT and always pair it with EndPaint. It validates the update
// region, and without it WM_PAINT keeps arriving.
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
// A DC on the window's client area in its backing store; GetDC(NULL) is a DC on a
// small screen-compatible surface.
HDC WINAPI GetDC(HWND hWnd);
HDC WINAPI GetWindowDC(HWND hWnd);
// Each GetDC or GetWindowDC is matched by a ReleaseDC on the same window.
int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
HWND WINAPI WindowFromDC(HDC hDC);

// ---- rectangles ----
BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
// Rectangles exclude their right and bottom edges, so IsRectEmpty is true when right <= left or
// bottom <= top.
BOOL WINAPI SetRectEmpty(LPRECT lprc);
BOOL WINAPI CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
BOOL WINAPI IsRectEmpty(const RECT* lprc);
// Because right and bottom are excluded, the point (10,5) is not inside {0,0,10,10}.
BOOL WINAPI PtInRect(const RECT* lprc, POINT pt);
BOOL WINAPI EqualRect(const RECT* lprc1, const RECT* lprc2);
BOOL WINAPI OffsetRect(LPRECT lprc, int dx, int dy);
BOOL WINAPI InflateRect(LPRECT lprc, int dx, int dy);
// Returns FALSE and empties lprcDst when the two rectangles do not overlap.
BOOL WINAPI IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
BOOL WINAPI UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// Shrinks only when the second rectangle covers a whole side. For example, {0,0,10,10} minus
// {0,0,10,4} gives {0,4,10,10}, while a hole in the middle leaves the first rectangle unchanged.
BOOL WINAPI SubtractRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);

// ---- layered windows ----
#define LWA_COLORKEY 0x00000001
// The flags of SetLayeredWindowAttributes: LWA_ALPHA applies bAlpha (0..255) to the whole window,
// and LWA_COLORKEY makes crKey transparent.
#define LWA_ALPHA 0x00000002
#define ULW_COLORKEY 0x00000001
#define ULW_ALPHA 0x00000002
#define ULW_OPAQUE 0x00000004
// Gives a WS_EX_LAYERED window its pixels (and optionally a new position and size).
// ULW_ALPHA takes the source's premultiplied per-pixel alpha, scaled by the blend's
// SourceConstantAlpha; ULW_OPAQUE ignores the source alpha; ULW_COLORKEY makes pixels of
// crKey transparent. hdcDst is not used.
BOOL WINAPI UpdateLayeredWindow(HWND hWnd, HDC hdcDst, POINT* pptDst, SIZE* psize, HDC hdcSrc, POINT* pptSrc,
                                COLORREF crKey, BLENDFUNCTION* pblend, DWORD dwFlags);
BOOL WINAPI SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
BOOL WINAPI GetLayeredWindowAttributes(HWND hwnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags);

// ---- desktop composition ----
// Whether the desktop blends per-pixel alpha windows with what lies below them. A change is
// sent to every top-level window as WM_DWMCOMPOSITIONCHANGED. E_INVALIDARG for a null pointer.
HRESULT WINAPI DwmIsCompositionEnabled(BOOL* pfEnabled);

// ---- caret ----
BOOL WINAPI CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
BOOL WINAPI DestroyCaret();
// A new caret starts hidden. ShowCaret and HideCaret nest, so each HideCaret needs a matching
// ShowCaret.
BOOL WINAPI ShowCaret(HWND hWnd);
BOOL WINAPI HideCaret(HWND hWnd);
// Takes client coordinates of the window that owns the caret.
BOOL WINAPI SetCaretPos(int X, int Y);
BOOL WINAPI GetCaretPos(LPPOINT lpPoint);
UINT WINAPI GetCaretBlinkTime();

// ---- clipboard ----
#define CF_TEXT 1
// CF_UNICODETEXT (13) is the wide-text format; CF_TEXT (1) is the narrow-text one.
#define CF_UNICODETEXT 13
// CF_UNICODETEXT holds a null-terminated wchar_t string; other programs see it as text.
BOOL WINAPI OpenClipboard(HWND hWndNewOwner);
BOOL WINAPI CloseClipboard();
BOOL WINAPI EmptyClipboard();
HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem);
// The returned handle belongs to the clipboard. Read it through GlobalLock, do not free it, and
// stop using it after CloseClipboard.
HANDLE WINAPI GetClipboardData(UINT uFormat);
BOOL WINAPI IsClipboardFormatAvailable(UINT format);
HWND WINAPI GetOpenClipboardWindow();

// ---- popup menus ----
#define MF_STRING 0x00000000L
// MF_STRING, MF_ENABLED and MF_BYCOMMAND are 0, so a test like flags & MF_ENABLED is always false.
// An item is enabled when neither MF_GRAYED nor MF_DISABLED is set.
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_CHECKED 0x00000008L
#define MF_POPUP 0x00000010L
#define MF_SEPARATOR 0x00000800L
#define MF_BYCOMMAND 0x00000000L
// Makes uId a zero-based item index instead of a command id.
#define MF_BYPOSITION 0x00000400L
// TPM_LEFTBUTTON, TPM_LEFTALIGN and TPM_TOPALIGN are 0 and act as the defaults.
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
// Makes TrackPopupMenu return the chosen id, or 0 when the menu is dismissed, instead of posting
// WM_COMMAND to hWnd.
#define TPM_RETURNCMD 0x0100L
HMENU WINAPI CreatePopupMenu();
// Strings, separators, greyed, disabled and checked items; submenus (MF_POPUP) are refused.
BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
int WINAPI GetMenuItemCount(HMENU hMenu);
// Returns the item's MF_* flags, or (UINT)-1 when no such item exists.
UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
// Returns the item's previous state.
BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
BOOL WINAPI DestroyMenu(HMENU hMenu);
// Modal: returns when an item is chosen or the menu is dismissed (a click outside it, Escape).
BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                           const RECT* prcRect);

// ---- message boxes ----
#define MB_OK 0x00000000L
// The button sets occupy the low nibble of uType.
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
// The icons occupy the second nibble of uType.
#define MB_ICONHAND 0x00000010L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONINFORMATION MB_ICONASTERISK
// Choose which button is the default when the box opens.
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L
// Example: MB_YESNO | MB_ICONQUESTION is 0x24; & MB_TYPEMASK gives 4 (yes and no) and &
// MB_ICONMASK gives 0x20 (question).
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
// The values MessageBoxW returns, naming the button that closed the box.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// ---- common controls: tooltips and mouse tracking ----
#define TOOLTIPS_CLASSW L"tooltips_class32"
// The class name to pass to CreateWindowExW for a tooltip window.
#define TOOLTIPS_CLASS TOOLTIPS_CLASSW
// Window styles for the tooltip window, combined with its other style bits.
#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTS_NOANIMATE 0x10
#define TTS_NOFADE 0x20
#define TTS_BALLOON 0x40
// Bits of TOOLINFOW.uFlags. With TTF_IDISHWND, uId is itself an HWND whose whole area is the tool,
// and rect is not used. TTF_SUBCLASS makes the tooltip watch the tool's mouse messages itself.
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
#define TTF_SUBCLASS 0x0010
// A TTF_TRACK tool is shown and moved by the caller through TTM_TRACKACTIVATE and
// TTM_TRACKPOSITION. TTF_ABSOLUTE places it exactly at the given point.
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100
// The wParam of TTM_SETDELAYTIME; the delay goes in lParam in milliseconds. TTDT_AUTOMATIC derives
// all three delays from one value.
#define TTDT_AUTOMATIC 0
#define TTDT_RESHOW 1
#define TTDT_AUTOPOP 2
#define TTDT_INITIAL 3
// The tooltip messages are WM_USER-based; for example, TTM_ADDTOOLW is 0x0400 + 50 = 0x0432. Most
// take a TOOLINFOW pointer in lParam.
#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_SETDELAYTIME (WM_USER + 3)
// TTM_TRACKACTIVATE takes TRUE or FALSE in wParam and the tool in lParam. TTM_TRACKPOSITION takes
// a point in screen coordinates, packed into lParam.
#define TTM_TRACKACTIVATE (WM_USER + 17)
#define TTM_TRACKPOSITION (WM_USER + 18)
#define TTM_GETDELAYTIME (WM_USER + 21)
// A width set in lParam, in pixels, makes the tooltip wrap long text onto several lines.
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)
#define TTM_GETMAXTIPWIDTH (WM_USER + 25)
#define TTM_POP (WM_USER + 28)
#define TTM_ADDTOOLW (WM_USER + 50)
#define TTM_DELTOOLW (WM_USER + 51)
#define TTM_GETTOOLINFOW (WM_USER + 53)
#define TTM_SETTOOLINFOW (WM_USER + 54)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_UPDATETIPTEXTW (WM_USER + 57)
#define TTM_ADDTOOL TTM_ADDTOOLW
#define TTM_DELTOOL TTM_DELTOOLW
#define TTM_GETTOOLINFO TTM_GETTOOLINFOW
#define TTM_SETTOOLINFO TTM_SETTOOLINFOW
#define TTM_UPDATETIPTEXT TTM_UPDATETIPTEXTW

// A tool is identified by the pair hwnd and uId, and cbSize holds sizeof(TOOLINFOW). The TOOLINFOW
// and TOOLINFO names below are the same type.
typedef struct tagTOOLINFOW {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPWSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
} TTTOOLINFOW, *PTOOLINFOW, *LPTTTOOLINFOW;
typedef TTTOOLINFOW TOOLINFOW;
typedef TTTOOLINFOW TOOLINFO;
// A marker pointer with value -1. It is compared with lpszText and never read as a string; it
// means the text is supplied when asked for.
#define LPSTR_TEXTCALLBACKW ((LPWSTR)-1L)

// ICC_WIN95_CLASSES (0xFF) already includes ICC_BAR_CLASSES (0x04) and ICC_TAB_CLASSES (0x08).
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
// dwSize holds sizeof(INITCOMMONCONTROLSEX), and dwICC holds the ICC_* bits.
typedef struct tagINITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;
void WINAPI InitCommonControls();
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);

// ---- shell folder chooser ----
typedef struct _ITEMIDLIST ITEMIDLIST;
// ITEMIDLIST is declared but never defined, so it is handled only through pointers: passed to
// SHGetPathFromIDListW and freed with CoTaskMemFree.
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
// All the PIDLIST names are the same pointer type, so values pass between them without casts.
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCUIDLIST_ABSOLUTE;
typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);
// ulFlags takes the BIF_* bits below. pszDisplayName, when not NULL, is a buffer the caller
// provides.
typedef struct _browseinfoW {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot;
    LPWSTR pszDisplayName;
    LPCWSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
} BROWSEINFOW, *PBROWSEINFOW, *LPBROWSEINFOW;
#define BIF_RETURNONLYFSDIRS 0x00000001
#define BIF_DONTGOBELOWDOMAIN 0x00000002
#define BIF_STATUSTEXT 0x00000004
#define BIF_RETURNFSANCESTORS 0x00000008
#define BIF_EDITBOX 0x00000010
#define BIF_VALIDATE 0x00000020
#define BIF_NEWDIALOGSTYLE 0x00000040
// Combines to 0x40 | 0x10 = 0x50.
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)
// Shows the desktop's folder chooser (zenity or kdialog). Without one it fails:
// NULL, with GetLastError() == ERROR_NOT_SUPPORTED. Free the result with CoTaskMemFree.
PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW lpbi);
// pszPath receives the folder as a Windows path; it must hold MAX_PATH characters.
BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath);
// Frees the list that SHBrowseForFolderW returns. Call it after SHGetPathFromIDListW has copied
// the path out.
void WINAPI CoTaskMemFree(LPVOID pv);
