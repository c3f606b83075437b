// The windowless text services: the host interface a control implements and the text engine
// it drives (the shape of Win32's textserv.h, without COM: reference counts but no interface
// queries). The engine is reached as "CreateTextServices" in the module "Riched20.dll" (or
// "Msftedit.dll") through LoadLibraryW/GetProcAddress, or directly.
#pragma once

#include "ui/platform/richedit.h"

#include <string>

// Property bits (TxGetPropertyBits, OnTxPropertyBitsChange).
#define TXTBIT_RICHTEXT 0x1
#define TXTBIT_MULTILINE 0x2
#define TXTBIT_READONLY 0x4
#define TXTBIT_USEPASSWORD 0x10
#define TXTBIT_HIDESELECTION 0x20
#define TXTBIT_AUTOWORDSEL 0x80
#define TXTBIT_WORDWRAP 0x400
#define TXTBIT_BACKSTYLECHANGE 0x4000
#define TXTBIT_MAXLENGTHCHANGE 0x8000
#define TXTBIT_SCROLLBARCHANGE 0x10000
#define TXTBIT_CHARFORMATCHANGE 0x20000
#define TXTBIT_PARAFORMATCHANGE 0x40000
#define TXTBIT_CLIENTRECTCHANGE 0x100000

enum TXTBACKSTYLE { TXTBACK_TRANSPARENT = 0, TXTBACK_OPAQUE = 1 };

#define TXTVIEW_ACTIVE 0
#define TXTVIEW_INACTIVE (-1)

class ITextHost {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

    virtual HDC TxGetDC() = 0;
    virtual INT TxReleaseDC(HDC hdc) = 0;
    virtual BOOL TxShowScrollBar(INT fnBar, BOOL fShow) = 0;
    virtual BOOL TxSetScrollRange(INT fnBar, LONG nMinPos, INT nMaxPos, BOOL fRedraw) = 0;
    virtual BOOL TxSetScrollPos(INT fnBar, INT nPos, BOOL fRedraw) = 0;
    virtual void TxInvalidateRect(LPCRECT prc, BOOL fMode) = 0;
    virtual void TxViewChange(BOOL fUpdate) = 0;
    virtual BOOL TxCreateCaret(HBITMAP hbmp, INT xWidth, INT yHeight) = 0;
    virtual BOOL TxShowCaret(BOOL fShow) = 0;
    virtual BOOL TxSetCaretPos(INT x, INT y) = 0;
    virtual BOOL TxSetTimer(UINT idTimer, UINT uTimeout) = 0;
    virtual void TxKillTimer(UINT idTimer) = 0;
    virtual void TxSetCapture(BOOL fCapture) = 0;
    virtual void TxSetFocus() = 0;
    virtual void TxSetCursor(HCURSOR hcur, BOOL fText) = 0;
    virtual BOOL TxScreenToClient(LPPOINT lppt) = 0;
    virtual BOOL TxClientToScreen(LPPOINT lppt) = 0;
    virtual HRESULT TxGetClientRect(LPRECT prc) = 0;
    virtual HRESULT TxGetViewInset(LPRECT prc) = 0;
    virtual HRESULT TxGetCharFormat(const CHARFORMAT2W** ppCF) = 0;
    virtual HRESULT TxGetParaFormat(const PARAFORMAT** ppPF) = 0;
    virtual COLORREF TxGetSysColor(int nIndex) = 0;
    virtual HRESULT TxGetBackStyle(TXTBACKSTYLE* pstyle) = 0;
    virtual HRESULT TxGetMaxLength(DWORD* plength) = 0;
    virtual HRESULT TxGetScrollBars(DWORD* pdwScrollBar) = 0;
    virtual HRESULT TxGetPasswordChar(WCHAR* pch) = 0;
    virtual HRESULT TxGetPropertyBits(DWORD dwMask, DWORD* pdwBits) = 0;
    // iNotify: an EN_ code; pv: its record (SELCHANGE, REQRESIZE, ...) or null.
    virtual HRESULT TxNotify(DWORD iNotify, void* pv) = 0;

protected:
    ~ITextHost() = default;
};

class ITextServices {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

    // S_OK when the engine handled the message (its answer in *plresult), S_FALSE when not.
    virtual HRESULT TxSendMessage(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* plresult) = 0;
    // Draws the text into hdcDraw inside lprcBounds (the client rectangle when null), only what
    // meets lprcUpdate when given.
    virtual HRESULT TxDraw(HDC hdcDraw, LPCRECT lprcBounds, LPCRECT lprcUpdate, LONG lViewId) = 0;
    virtual HRESULT TxGetHScroll(LONG* plMin, LONG* plMax, LONG* plPos, LONG* plPage, BOOL* pfEnabled) = 0;
    virtual HRESULT TxGetVScroll(LONG* plMin, LONG* plMax, LONG* plPos, LONG* plPage, BOOL* pfEnabled) = 0;
    // Sets the I-beam over the text; S_FALSE when the point is outside it.
    virtual HRESULT OnTxSetCursor(LPCRECT lprcClient, INT x, INT y) = 0;
    virtual HRESULT OnTxInPlaceActivate(LPCRECT prcClient) = 0;
    virtual HRESULT OnTxInPlaceDeactivate() = 0;
    virtual HRESULT OnTxUIActivate() = 0;
    virtual HRESULT OnTxUIDeactivate() = 0;
    virtual HRESULT TxGetText(std::wstring* pText) = 0;
    virtual HRESULT TxSetText(LPCWSTR pszText) = 0;
    // The size the text needs at the given width (its whole height; its widest line).
    virtual HRESULT TxGetNaturalSize(HDC hdcDraw, LONG* pwidth, LONG* pheight) = 0;
    virtual HRESULT OnTxPropertyBitsChange(DWORD dwMask, DWORD dwBits) = 0;

protected:
    ~ITextServices() = default;
};

typedef HRESULT(WINAPI* PCreateTextServices)(void* punkOuter, ITextHost* pITextHost,
                                             ITextServices** ppServices);
// punkOuter must be null (no aggregation). The host must outlive the engine; the engine takes no
// reference on it.
HRESULT WINAPI CreateTextServices(void* punkOuter, ITextHost* pITextHost, ITextServices** ppServices);
