// The text host of a rich edit box: answers the text engine's questions from the control and
// its paint manager (device context, invalidation, caret, timers, capture, formats).
#pragma once

#include "ui/platform/textserv.h"

#include <atomic>

class CRichEditUI;
class CScrollBarUI;

// A reference-counted host that answers the text engine's callbacks from one rich edit box and its
// paint manager. It is created with a count of 1 and deleted by the last Release.
class CTxtWinHost final : public ITextHost {
public:
    CTxtWinHost();
    // Creates the engine with the control's style bits and text; false leaves no engine.
    bool Init(CRichEditUI* re, LONG lStyle, LPCTSTR pstrText);

    ULONG AddRef() override;
    ULONG Release() override;

    HDC TxGetDC() override;
    INT TxReleaseDC(HDC hdc) override;
    BOOL TxShowScrollBar(INT fnBar, BOOL fShow) override;
    BOOL TxSetScrollRange(INT fnBar, LONG nMinPos, INT nMaxPos, BOOL fRedraw) override;
    BOOL TxSetScrollPos(INT fnBar, INT nPos, BOOL fRedraw) override;
    void TxInvalidateRect(LPCRECT prc, BOOL fMode) override;
    void TxViewChange(BOOL fUpdate) override;
    BOOL TxCreateCaret(HBITMAP hbmp, INT xWidth, INT yHeight) override;
    BOOL TxShowCaret(BOOL fShow) override;
    BOOL TxSetCaretPos(INT x, INT y) override;
    BOOL TxSetTimer(UINT idTimer, UINT uTimeout) override;
    void TxKillTimer(UINT idTimer) override;
    void TxSetCapture(BOOL fCapture) override;
    void TxSetFocus() override;
    void TxSetCursor(HCURSOR hcur, BOOL fText) override;
    BOOL TxScreenToClient(LPPOINT lppt) override;
    BOOL TxClientToScreen(LPPOINT lppt) override;
    HRESULT TxGetClientRect(LPRECT prc) override;
    HRESULT TxGetViewInset(LPRECT prc) override;
    HRESULT TxGetCharFormat(const CHARFORMAT2W** ppCF) override;
    HRESULT TxGetParaFormat(const PARAFORMAT** ppPF) override;
    COLORREF TxGetSysColor(int nIndex) override;
    HRESULT TxGetBackStyle(TXTBACKSTYLE* pstyle) override;
    HRESULT TxGetMaxLength(DWORD* plength) override;
    HRESULT TxGetScrollBars(DWORD* pdwScrollBar) override;
    HRESULT TxGetPasswordChar(WCHAR* pch) override;
    HRESULT TxGetPropertyBits(DWORD dwMask, DWORD* pdwBits) override;
    HRESULT TxNotify(DWORD iNotify, void* pv) override;

    // The engine is null until Init succeeds; the returned pointer gets no added reference.
    ITextServices* GetTextServices() const { return m_pserv; }
    void SetClientRect(const RECT* prc);
    const RECT& GetClientRect() const { return m_rcClient; }
    // The client size in HIMETRIC, as last computed by SetClientRect.
    SIZE GetExtent() const { return m_sizelExtent; }
    void SetWordWrap(bool bWordWrap);
    bool IsWordWrap() const { return m_fWordWrap; }
    void SetReadOnly(bool bReadOnly);
    bool IsReadOnly() const { return (m_dwStyle & ES_READONLY) != 0; }
    void SetFont(HFONT hFont);
    void SetColor(DWORD dwColor);
    void SetMaxLength(LONG lMaxLength);
    void SetRichTextFlag(bool bRich);
    void SetTransparent(bool bTransparent);
    void SetParaAlignment(LONG lStyle);
    void SetStyle(LONG lStyle);
    // Only stores the flag; the engine is not notified.
    void SetActive(bool bActive) { m_fInplaceActive = bActive; }
    bool IsActive() const { return m_fInplaceActive; }
    bool IsCaptured() const { return m_fCaptured; }
    // These caret values are recorded by the caret callbacks for the box to draw its own caret in
    // a layered window.
    bool IsCaretShown() const { return m_bCaretShown; }
    POINT GetCaretPos() const { return m_ptCaret; }
    int GetCaretWidth() const { return m_iCaretWidth; }
    int GetCaretHeight() const { return m_iCaretHeight; }

private:
    // The destructor is private, so only Release can destroy the host.
    ~CTxtWinHost();
    bool UsesOwnCaret() const;
    CScrollBarUI* Bar(INT fnBar) const;

    // The box the host serves, set by Init and not owned.
    CRichEditUI* m_re;
    std::atomic<ULONG> m_cRefs;
    // The engine, holding one reference that the destructor releases.
    ITextServices* m_pserv;
    RECT m_rcClient;
    SIZE m_sizelExtent; // HIMETRIC
    CHARFORMAT2W m_cf;
    PARAFORMAT m_pf;
    DWORD m_dwStyle;
    LONG m_lMaxLength;
    WCHAR m_chPasswordChar;
    bool m_fWordWrap;
    bool m_fRich;
    bool m_fTransparent;
    bool m_fCaptured;
    bool m_fInplaceActive;
    bool m_bCaretShown;
    POINT m_ptCaret;
    int m_iCaretWidth;
    int m_iCaretHeight;
    // The window given the system caret; it stays null until TxCreateCaret takes the system path.
    HWND m_hwndCaret;
};
