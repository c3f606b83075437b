// The rich edit box's text host: the engine's device context, invalidation, caret, timers,
// capture and default formats come from the control and its paint manager.
#include "ui/controls/UITxtWinHost.h"

#include <algorithm>
#include <climits>
#include <cwchar>

#include "ui/controls/UIRichEdit.h"
#include "ui/controls/UIScrollBar.h"
#include "ui/core/UIManager.h"

namespace {

constexpr LONG kHimetricPerInch = 2540;

// Rounds to the nearest unit by adding half the divisor before dividing. The product is taken in
// 64 bits so that a large pixel count times 2540 cannot overflow LONG. Example: 100 pixels at 96
// per inch gives (254000 + 48) / 96 = 2646.
LONG PixelsToHimetric(LONG pixels, int perInch) {
    return static_cast<LONG>((static_cast<long long>(pixels) * kHimetricPerInch + perInch / 2) / perInch);
}

} // namespace

// The reference count starts at 1, which is the creator's reference. The length limit of 32767
// matches the default that SetMaxLength uses, and the host starts transparent with a
// one-pixel-wide caret.
CTxtWinHost::CTxtWinHost()
    : m_re(nullptr), m_cRefs(1), m_pserv(nullptr), m_rcClient{}, m_sizelExtent{}, m_cf{}, m_pf{},
      m_dwStyle(0), m_lMaxLength(32767), m_chPasswordChar(L'*'), m_fWordWrap(false), m_fRich(false),
      m_fTransparent(true), m_fCaptured(false), m_fInplaceActive(false), m_bCaretShown(false), m_ptCaret{},
      m_iCaretWidth(1), m_iCaretHeight(0), m_hwndCaret(nullptr) {}

// The destructor runs only through Release when the count reaches zero. It deactivates the engine
// in place before dropping the host's one reference to it.
CTxtWinHost::~CTxtWinHost() {
    if (m_pserv != nullptr) {
        m_pserv->OnTxInPlaceDeactivate();
        m_pserv->Release();
    }
}

// The formats, font, colour and limit are filled in before the engine exists, so their setters
// only store values and notify nothing. CreateTextServices then receives this host and reads those
// values back through TxGetCharFormat, TxGetParaFormat and the other getters.
bool CTxtWinHost::Init(CRichEditUI* re, LONG lStyle, LPCTSTR pstrText) {
    m_re = re;
    m_dwStyle = static_cast<DWORD>(lStyle);
    // Lines wrap unless the box scrolls sideways.
    m_fWordWrap = !(lStyle & (ES_AUTOHSCROLL | WS_HSCROLL));
    // The cbSize fields tell the engine which version of each format structure it is reading, so
    // they must be set before the engine asks for the formats.
    m_cf.cbSize = sizeof(m_cf);
    m_pf.cbSize = sizeof(m_pf);
    m_pf.dwMask = PFM_ALIGNMENT | PFM_TABSTOPS;
    m_pf.cTabCount = 1;
    // One default tab stop at 720 twips, which is half an inch.
    m_pf.rgxTabs[0] = 720;
    SetParaAlignment(lStyle);
    // With no paint manager the font stays null and SetFont falls back to its built-in face and
    // height. A negative font index on the control selects the manager's default font.
    CPaintManagerUI* pm = re->GetManager();
    HFONT font = nullptr;
    if (pm != nullptr)
        font = re->GetFont() >= 0 ? pm->GetFont(re->GetFont()) : pm->GetDefaultFontInfo()->hFont;
    SetFont(font);
    SetColor(re->GetTextColor());
    SetMaxLength(re->GetLimitText());
    // The engine comes from the system's rich edit module, as on Windows.
    HMODULE module = ::LoadLibraryW(L"Riched20.dll");
    // When the first module is absent the second is tried. If neither loads, Init fails and
    // m_pserv stays null.
    if (module == nullptr) module = ::LoadLibraryW(L"Msftedit.dll");
    if (module == nullptr) return false;
    // The conversion passes through a plain function pointer type so that casting the
    // GetProcAddress result to the creation function's type is a pointer-to-function conversion on
    // both steps.
    auto create = reinterpret_cast<PCreateTextServices>(
        reinterpret_cast<void (*)()>(::GetProcAddress(module, "CreateTextServices")));
    // A failed creation clears m_pserv, so the destructor and every setter skip an engine that was
    // never made.
    if (create == nullptr || FAILED(create(nullptr, this, &m_pserv)) || m_pserv == nullptr) {
        m_pserv = nullptr;
        return false;
    }
    // A null text is given to the engine as the empty string.
    m_pserv->TxSetText(pstrText != nullptr ? pstrText : L"");
    return true;
}

ULONG CTxtWinHost::AddRef() {
    return ++m_cRefs;
}

// The decremented count is read once into n, so nothing touches the object after it deletes
// itself.
ULONG CTxtWinHost::Release() {
    ULONG n = --m_cRefs;
    if (n == 0) delete this;
    return n;
}

// The engine draws on the paint manager's current paint DC. With no control or no manager it gets
// null.
HDC CTxtWinHost::TxGetDC() {
    CPaintManagerUI* pm = m_re != nullptr ? m_re->GetManager() : nullptr;
    return pm != nullptr ? pm->GetPaintDC() : nullptr;
}

// The DC belongs to the paint manager, so there is nothing to release and success is reported.
INT CTxtWinHost::TxReleaseDC(HDC) {
    return 1;
}

// The engine's scroll bars are the box's own ("vscrollbar", "hscrollbar"); without one the engine
// scrolls with nothing to show.
CScrollBarUI* CTxtWinHost::Bar(INT fnBar) const {
    // With no box there are no bars. Any bar code other than SB_VERT or SB_HORZ also gives null,
    // which makes the three scroll calls below return FALSE.
    if (m_re == nullptr) return nullptr;
    if (fnBar == SB_VERT) return m_re->GetVerticalScrollBar();
    if (fnBar == SB_HORZ) return m_re->GetHorizontalScrollBar();
    return nullptr;
}

// The bar changes only when its visibility differs, so repeated requests with the same value do
// not schedule another layout.
BOOL CTxtWinHost::TxShowScrollBar(INT fnBar, BOOL fShow) {
    CScrollBarUI* bar = Bar(fnBar);
    if (bar == nullptr) return FALSE;
    const bool show = fShow != FALSE;
    if (bar->IsVisible() != show) {
        bar->SetVisible(show);
        // The text area changes with the bar. The engine may be in the middle of its own layout
        // here, so the box is laid out again on the next pass, not from inside this call.
        m_re->NeedUpdate();
    }
    return TRUE;
}

// The span is computed in 64 bits and clamped to 0..INT_MAX, so an inverted or huge range cannot
// wrap. Example: min 0 and max 500 gives 500 with the bar enabled. Min 10 and max 5 gives 0 and a
// disabled bar.
BOOL CTxtWinHost::TxSetScrollRange(INT fnBar, LONG nMinPos, INT nMaxPos, BOOL) {
    CScrollBarUI* bar = Bar(fnBar);
    if (bar == nullptr) return FALSE;
    const long long range = static_cast<long long>(nMaxPos) - nMinPos;
    bar->SetScrollRange(static_cast<int>(std::clamp<long long>(range, 0, INT_MAX)));
    // A bar kept on screen with nothing to scroll is shown disabled.
    bar->SetEnabled(range > 0 && m_re->IsEnabled());
    return TRUE;
}

// The position goes straight to the bar; the redraw flag is not used.
BOOL CTxtWinHost::TxSetScrollPos(INT fnBar, INT nPos, BOOL) {
    CScrollBarUI* bar = Bar(fnBar);
    if (bar == nullptr) return FALSE;
    bar->SetScrollPos(nPos);
    return TRUE;
}

// A null rectangle stands for the whole client area, and the mode flag is not used. Nothing is
// drawn here: the paint manager only marks the area for the next paint.
void CTxtWinHost::TxInvalidateRect(LPCRECT prc, BOOL) {
    CPaintManagerUI* pm = m_re != nullptr ? m_re->GetManager() : nullptr;
    if (pm == nullptr) return;
    RECT rc = prc != nullptr ? *prc : m_rcClient;
    pm->Invalidate(rc);
}

// Only a change that asks for an update invalidates the box. Other view changes are dropped.
void CTxtWinHost::TxViewChange(BOOL fUpdate) {
    if (fUpdate) TxInvalidateRect(nullptr, FALSE);
}

// In a layered paint window the host only records the caret state, and the control draws the caret
// itself.
bool CTxtWinHost::UsesOwnCaret() const {
    CPaintManagerUI* pm = m_re != nullptr ? m_re->GetManager() : nullptr;
    return pm != nullptr && pm->IsLayered();
}

// Width and height are stored before any check, so a caret drawn by the control has its size even
// though no system caret is made. m_hwndCaret is set only on the system-caret path, so TxShowCaret
// fails until that path has run.
BOOL CTxtWinHost::TxCreateCaret(HBITMAP hbmp, INT xWidth, INT yHeight) {
    m_iCaretWidth = xWidth;
    m_iCaretHeight = yHeight;
    CPaintManagerUI* pm = m_re != nullptr ? m_re->GetManager() : nullptr;
    if (pm == nullptr) return FALSE;
    // Layered windows get no system caret: the control draws its own.
    if (UsesOwnCaret()) return TRUE;
    m_hwndCaret = pm->GetPaintWindow();
    return ::CreateCaret(m_hwndCaret, hbmp, xWidth, yHeight);
}

// The shown flag is recorded on both paths. For the control's own caret the whole box is
// invalidated so the next paint reflects the new state.
BOOL CTxtWinHost::TxShowCaret(BOOL fShow) {
    m_bCaretShown = fShow != FALSE;
    if (UsesOwnCaret()) {
        if (m_re != nullptr) m_re->Invalidate();
        return TRUE;
    }
    if (m_hwndCaret == nullptr) return FALSE;
    return fShow ? ::ShowCaret(m_hwndCaret) : ::HideCaret(m_hwndCaret);
}

// The position is recorded on both paths, so GetCaretPos stays current for the control-drawn
// caret.
BOOL CTxtWinHost::TxSetCaretPos(INT x, INT y) {
    m_ptCaret = POINT{x, y};
    if (UsesOwnCaret()) return TRUE;
    return ::SetCaretPos(x, y);
}

// Timers are registered with the paint manager under the box control, not under this host. Without
// a manager the timer is refused.
BOOL CTxtWinHost::TxSetTimer(UINT idTimer, UINT uTimeout) {
    CPaintManagerUI* pm = m_re != nullptr ? m_re->GetManager() : nullptr;
    return pm != nullptr && pm->SetTimer(m_re, idTimer, uTimeout);
}

void CTxtWinHost::TxKillTimer(UINT idTimer) {
    CPaintManagerUI* pm = m_re != nullptr ? m_re->GetManager() : nullptr;
    if (pm != nullptr) pm->KillTimer(m_re, idTimer);
}

// m_fCaptured changes only after the manager is reached. With no manager the flag keeps its
// previous value.
void CTxtWinHost::TxSetCapture(BOOL fCapture) {
    CPaintManagerUI* pm = m_re != nullptr ? m_re->GetManager() : nullptr;
    if (pm == nullptr) return;
    if (fCapture)
        pm->SetCapture();
    else
        pm->ReleaseCapture();
    m_fCaptured = fCapture != FALSE;
}

// Focus is given to the box control inside the framework rather than to a window.
void CTxtWinHost::TxSetFocus() {
    if (m_re != nullptr) m_re->SetFocus();
}

// The text flag is ignored; the cursor is set for the whole process.
void CTxtWinHost::TxSetCursor(HCURSOR hcur, BOOL) {
    ::SetCursor(hcur);
}

// Both coordinate conversions use the paint manager's window and fail when there is no manager.
BOOL CTxtWinHost::TxScreenToClient(LPPOINT lppt) {
    CPaintManagerUI* pm = m_re != nullptr ? m_re->GetManager() : nullptr;
    return pm != nullptr && ::ScreenToClient(pm->GetPaintWindow(), lppt);
}

BOOL CTxtWinHost::TxClientToScreen(LPPOINT lppt) {
    CPaintManagerUI* pm = m_re != nullptr ? m_re->GetManager() : nullptr;
    return pm != nullptr && ::ClientToScreen(pm->GetPaintWindow(), lppt);
}

// The client area is whatever SetClientRect last set, or what a resize request in TxNotify
// produced.
HRESULT CTxtWinHost::TxGetClientRect(LPRECT prc) {
    *prc = m_rcClient;
    return S_OK;
}

// Zero insets mean the text fills the whole client rectangle.
HRESULT CTxtWinHost::TxGetViewInset(LPRECT prc) {
    *prc = RECT{};
    return S_OK;
}

// The engine receives a pointer to the host's own structure. The setters change it in place and
// then tell the engine to read it again.
HRESULT CTxtWinHost::TxGetCharFormat(const CHARFORMAT2W** ppCF) {
    *ppCF = &m_cf;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetParaFormat(const PARAFORMAT** ppPF) {
    *ppPF = &m_pf;
    return S_OK;
}

COLORREF CTxtWinHost::TxGetSysColor(int nIndex) {
    return ::GetSysColor(nIndex);
}

HRESULT CTxtWinHost::TxGetBackStyle(TXTBACKSTYLE* pstyle) {
    *pstyle = m_fTransparent ? TXTBACK_TRANSPARENT : TXTBACK_OPAQUE;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetMaxLength(DWORD* plength) {
    *plength = static_cast<DWORD>(m_lMaxLength);
    return S_OK;
}

// Only the scroll-related style bits are passed on; every other style bit is masked out.
HRESULT CTxtWinHost::TxGetScrollBars(DWORD* pdwScrollBar) {
    *pdwScrollBar =
        m_dwStyle & (WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_DISABLENOSCROLL);
    return S_OK;
}

HRESULT CTxtWinHost::TxGetPasswordChar(WCHAR* pch) {
    *pch = m_chPasswordChar;
    return S_OK;
}

// Automatic word selection is always on, and the other bits follow the style and flags. Selection
// hiding is on unless ES_NOHIDESEL is set. Example: ES_MULTILINE | ES_READONLY with word wrap and
// a full mask gives AUTOWORDSEL, MULTILINE, READONLY, HIDESELECTION and WORDWRAP.
HRESULT CTxtWinHost::TxGetPropertyBits(DWORD dwMask, DWORD* pdwBits) {
    DWORD bits = TXTBIT_AUTOWORDSEL;
    if (m_fRich) bits |= TXTBIT_RICHTEXT;
    if (m_dwStyle & ES_MULTILINE) bits |= TXTBIT_MULTILINE;
    if (m_dwStyle & ES_READONLY) bits |= TXTBIT_READONLY;
    if (m_dwStyle & ES_PASSWORD) bits |= TXTBIT_USEPASSWORD;
    if (!(m_dwStyle & ES_NOHIDESEL)) bits |= TXTBIT_HIDESELECTION;
    if (m_fWordWrap) bits |= TXTBIT_WORDWRAP;
    *pdwBits = bits & dwMask;
    return S_OK;
}

// A resize request keeps the top-left corner and takes the requested width and height. Every
// notification, including this one, is then passed to the box.
HRESULT CTxtWinHost::TxNotify(DWORD iNotify, void* pv) {
    if (iNotify == EN_REQUESTRESIZE && pv != nullptr) {
        const RECT& want = static_cast<REQRESIZE*>(pv)->rc;
        m_rcClient.right = m_rcClient.left + (want.right - want.left);
        m_rcClient.bottom = m_rcClient.top + (want.bottom - want.top);
    }
    if (m_re != nullptr) m_re->OnTxNotify(iNotify, pv);
    return S_OK;
}

// The HIMETRIC extent uses the DC's logical pixels per inch, or 96 when there is no DC or the
// value is not positive. Example: a 200 by 50 pixel rectangle at 96 per inch gives 5292 by 1323.
void CTxtWinHost::SetClientRect(const RECT* prc) {
    m_rcClient = *prc;
    HDC dc = TxGetDC();
    int xPerInch = dc != nullptr ? ::GetDeviceCaps(dc, LOGPIXELSX) : 96;
    int yPerInch = dc != nullptr ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (xPerInch <= 0) xPerInch = 96;
    if (yPerInch <= 0) yPerInch = 96;
    m_sizelExtent.cx = PixelsToHimetric(m_rcClient.right - m_rcClient.left, xPerInch);
    m_sizelExtent.cy = PixelsToHimetric(m_rcClient.bottom - m_rcClient.top, yPerInch);
    if (m_pserv != nullptr) m_pserv->OnTxPropertyBitsChange(TXTBIT_CLIENTRECTCHANGE, TRUE);
}

// The engine receives the changed bit and its new value, which is zero when the bit is cleared.
void CTxtWinHost::SetWordWrap(bool bWordWrap) {
    m_fWordWrap = bWordWrap;
    if (m_pserv != nullptr) m_pserv->OnTxPropertyBitsChange(TXTBIT_WORDWRAP, bWordWrap ? TXTBIT_WORDWRAP : 0);
}

// The read-only state lives in the style bits, so IsReadOnly and TxGetPropertyBits both read it
// from there.
void CTxtWinHost::SetReadOnly(bool bReadOnly) {
    if (bReadOnly)
        m_dwStyle |= ES_READONLY;
    else
        m_dwStyle &= ~static_cast<DWORD>(ES_READONLY);
    if (m_pserv != nullptr) m_pserv->OnTxPropertyBitsChange(TXTBIT_READONLY, bReadOnly ? TXTBIT_READONLY : 0);
}

// With no font, or one whose LOGFONT cannot be read, a fallback face with a 12-pixel height is
// used.
void CTxtWinHost::SetFont(HFONT hFont) {
    LOGFONTW lf{};
    if (hFont == nullptr || ::GetObjectW(hFont, sizeof(lf), &lf) == 0) {
        lf.lfHeight = -12;
        wcscpy(lf.lfFaceName, L"Microsoft YaHei");
    }
    HDC dc = TxGetDC();
    int yPerInch = dc != nullptr ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (yPerInch <= 0) yPerInch = 96;
    // Negative and positive heights are both taken as a magnitude here.
    LONG height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    m_cf.dwMask |= CFM_SIZE | CFM_FACE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_CHARSET;
    // Pixels become twips at 1440 per inch. Example: 12 pixels at 96 per inch gives 180 twips.
    m_cf.yHeight = static_cast<LONG>(static_cast<long long>(height) * 1440 / yPerInch);
    // The old bold, italic and underline effects are cleared first, so switching from a bold font
    // to a regular one removes the bold.
    m_cf.dwEffects &= ~static_cast<DWORD>(CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE);
    if (lf.lfWeight >= FW_BOLD) m_cf.dwEffects |= CFE_BOLD;
    if (lf.lfItalic) m_cf.dwEffects |= CFE_ITALIC;
    if (lf.lfUnderline) m_cf.dwEffects |= CFE_UNDERLINE;
    m_cf.bCharSet = lf.lfCharSet;
    m_cf.bPitchAndFamily = lf.lfPitchAndFamily;
    // At most LF_FACESIZE - 1 characters are copied, and the name is terminated explicitly because
    // wcsncpy adds no terminator when the source fills the count.
    wcsncpy(m_cf.szFaceName, lf.lfFaceName, LF_FACESIZE - 1);
    m_cf.szFaceName[LF_FACESIZE - 1] = 0;
    if (m_pserv != nullptr) m_pserv->OnTxPropertyBitsChange(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void CTxtWinHost::SetColor(DWORD dwColor) {
    // The framework's 0xAARRGGBB as a Windows colour.
    m_cf.dwMask |= CFM_COLOR;
    m_cf.dwEffects &= ~static_cast<DWORD>(CFE_AUTOCOLOR);
    m_cf.crTextColor = RGB((dwColor >> 16) & 0xFF, (dwColor >> 8) & 0xFF, dwColor & 0xFF);
    if (m_pserv != nullptr) m_pserv->OnTxPropertyBitsChange(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
}

void CTxtWinHost::SetMaxLength(LONG lMaxLength) {
    // A zero or negative limit falls back to 32767.
    m_lMaxLength = lMaxLength <= 0 ? 32767 : lMaxLength;
    if (m_pserv != nullptr) m_pserv->OnTxPropertyBitsChange(TXTBIT_MAXLENGTHCHANGE, TXTBIT_MAXLENGTHCHANGE);
}

void CTxtWinHost::SetRichTextFlag(bool bRich) {
    m_fRich = bRich;
    if (m_pserv != nullptr) m_pserv->OnTxPropertyBitsChange(TXTBIT_RICHTEXT, bRich ? TXTBIT_RICHTEXT : 0);
}

void CTxtWinHost::SetTransparent(bool bTransparent) {
    m_fTransparent = bTransparent;
    // The back-style change carries no bits; the engine reads the new style through
    // TxGetBackStyle.
    if (m_pserv != nullptr) m_pserv->OnTxPropertyBitsChange(TXTBIT_BACKSTYLECHANGE, 0);
}

void CTxtWinHost::SetParaAlignment(LONG lStyle) {
    // ES_CENTER wins when both centre and right are set; with neither, text aligns left.
    m_pf.wAlignment = (lStyle & ES_CENTER) ? PFA_CENTER : (lStyle & ES_RIGHT) ? PFA_RIGHT : PFA_LEFT;
    if (m_pserv != nullptr) m_pserv->OnTxPropertyBitsChange(TXTBIT_PARAFORMATCHANGE, TXTBIT_PARAFORMATCHANGE);
}

void CTxtWinHost::SetStyle(LONG lStyle) {
    // XOR keeps only the style bits that differ from the previous style. Example: turning on
    // ES_READONLY alone yields a mask of TXTBIT_READONLY.
    DWORD changed = m_dwStyle ^ static_cast<DWORD>(lStyle);
    m_dwStyle = static_cast<DWORD>(lStyle);
    SetParaAlignment(lStyle);
    if (m_pserv == nullptr) return;
    DWORD bits = 0;
    // The bits are read after m_dwStyle is replaced, so the values sent describe the new style.
    // Alignment is re-sent whether or not it changed.
    TxGetPropertyBits(~0u, &bits);
    DWORD mask = 0;
    if (changed & ES_MULTILINE) mask |= TXTBIT_MULTILINE;
    if (changed & ES_READONLY) mask |= TXTBIT_READONLY;
    if (changed & ES_PASSWORD) mask |= TXTBIT_USEPASSWORD;
    if (changed & ES_NOHIDESEL) mask |= TXTBIT_HIDESELECTION;
    if (changed & (WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL)) mask |= TXTBIT_SCROLLBARCHANGE;
    if (mask) m_pserv->OnTxPropertyBitsChange(mask, bits);
}
