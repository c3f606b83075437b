// The rich edit box: attributes, text operations over the engine, layout with vertical
// centring and text padding, painting with hint text and the layered-window caret, events,
// the message filter with the Enter rule, and the context menu.
#include "ui/controls/UIRichEdit.h"

#include <cwchar>
#include <vector>

#include "ui/controls/UIAttributeValue.h"
#include "ui/controls/UIScrollBar.h"
#include "ui/controls/UITxtWinHost.h"
#include "ui/core/UIManager.h"
#include "ui/markup/UILanguage.h"
#include "ui/render/UIRender.h"

namespace {

// Bits of m_uButtonState as this control uses them in DoEvent and the paint methods.
constexpr UINT kStateFocused = 0x01;
constexpr UINT kStateDisabled = 0x04;
constexpr UINT kStateHot = 0x08;
// The timer id that blinks the drawn caret in layered windows. DoEvent sends every other timer id
// to the engine.
constexpr UINT kCaretTimer = 20;
// The starting window style in m_lTwhStyle. The setters and attributes add and clear bits on top
// of it.
constexpr LONG kDefaultStyle = 0x400000;

bool Contains(LPCTSTR value, LPCTSTR word) {
    // A substring test, so an alignment value may match several words. The checks are made in
    // order and the last match wins: "center right" ends as right.
    return value != nullptr && wcsstr(value, word) != nullptr;
}

} // namespace

// The engine host is created later, in DoInit. Until then the setters change only the members, and
// text is capped at 32767 characters.
CRichEditUI::CRichEditUI()
    : m_pTwh(nullptr), m_bWantTab(true), m_bWantReturn(false), m_bWantCtrlReturn(false), m_bTransparent(true),
      m_bRich(false), m_bReadOnly(false), m_bWordWrap(false), m_dwTextColor(0), m_iFont(-1),
      m_iLimitText(32767), m_lTwhStyle(kDefaultStyle), m_bDrawCaret(true), m_bInited(false),
      m_uVAlign(DT_TOP), m_rcTextPadding{}, m_uButtonState(0), m_dwTipValueColor(0xFFBAC0C5),
      m_uTipValueAlign(DT_SINGLELINE), m_bParagraphIndent(false), m_rcEngine{} {}

CRichEditUI::~CRichEditUI() {
    // The host is deactivated before it is released. Then the message filter is removed and every
    // timer of this control is killed.
    if (m_pTwh != nullptr) {
        m_pTwh->SetActive(false);
        m_pTwh->Release();
        m_pTwh = nullptr;
    }
    if (m_pManager != nullptr) {
        m_pManager->RemoveMessageFilter(this);
        m_pManager->KillTimer(this);
    }
}

LPCTSTR CRichEditUI::GetClass() const {
    return L"RichEditUI";
}

LPVOID CRichEditUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName != nullptr && wcscmp(pstrName, L"RichEdit") == 0) return static_cast<CRichEditUI*>(this);
    return CContainerUI::GetInterface(pstrName);
}

UINT CRichEditUI::GetControlFlags() const {
    // A disabled box takes the base flags. An enabled one asks for the cursor and is a tab stop.
    if (!IsEnabled()) return CControlUI::GetControlFlags();
    return UIFLAG_SETCURSOR | UIFLAG_TABSTOP;
}

// ---- flags and formats ----

bool CRichEditUI::IsMultiLine() {
    return (m_lTwhStyle & ES_MULTILINE) != 0;
}

void CRichEditUI::SetMultiLine(bool bMultiLine) {
    // Only the stored style changes and nothing is sent to the engine, so the setting reaches the
    // engine through the style that DoInit passes to Init.
    if (bMultiLine)
        m_lTwhStyle |= ES_MULTILINE;
    else
        m_lTwhStyle &= ~static_cast<LONG>(ES_MULTILINE);
}

bool CRichEditUI::IsWantTab() {
    return m_bWantTab;
}
void CRichEditUI::SetWantTab(bool bWantTab) {
    m_bWantTab = bWantTab;
}
bool CRichEditUI::IsWantReturn() {
    return m_bWantReturn;
}
void CRichEditUI::SetWantReturn(bool bWantReturn) {
    m_bWantReturn = bWantReturn;
}
bool CRichEditUI::IsWantCtrlReturn() {
    return m_bWantCtrlReturn;
}
void CRichEditUI::SetWantCtrlReturn(bool bWantCtrlReturn) {
    m_bWantCtrlReturn = bWantCtrlReturn;
}

bool CRichEditUI::IsTransparent() {
    return m_bTransparent;
}

void CRichEditUI::SetTransparent(bool bTransparent) {
    m_bTransparent = bTransparent;
    // This and the setters below store the value and forward it only once the host exists.
    if (m_pTwh != nullptr) m_pTwh->SetTransparent(bTransparent);
}

bool CRichEditUI::IsRich() {
    return m_bRich;
}

void CRichEditUI::SetRich(bool bRich) {
    m_bRich = bRich;
    if (m_pTwh != nullptr) m_pTwh->SetRichTextFlag(bRich);
}

bool CRichEditUI::IsReadOnly() {
    return m_bReadOnly;
}

void CRichEditUI::SetReadOnly(bool bReadOnly) {
    m_bReadOnly = bReadOnly;
    if (bReadOnly)
        m_lTwhStyle |= ES_READONLY;
    else
        m_lTwhStyle &= ~static_cast<LONG>(ES_READONLY);
    if (m_pTwh != nullptr) m_pTwh->SetReadOnly(bReadOnly);
}

bool CRichEditUI::IsWordWrap() {
    return m_bWordWrap;
}

void CRichEditUI::SetWordWrap(bool bWordWrap) {
    m_bWordWrap = bWordWrap;
    if (m_pTwh != nullptr) m_pTwh->SetWordWrap(bWordWrap);
}

int CRichEditUI::GetFont() {
    return m_iFont;
}

void CRichEditUI::SetFont(int index) {
    m_iFont = index;
    // A negative index means the manager's default font.
    if (m_pTwh != nullptr && m_pManager != nullptr)
        m_pTwh->SetFont(index >= 0 ? m_pManager->GetFont(index) : m_pManager->GetDefaultFontInfo()->hFont);
}

void CRichEditUI::SetFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic) {
    if (m_pManager == nullptr) return;
    // A font that is not registered yet is added and then looked up again to get its index.
    int index = m_pManager->GetFontIndex(pStrFontName, nSize, bBold, bUnderline, bItalic);
    if (index < 0) {
        m_pManager->AddFont(-1, pStrFontName, nSize, bBold, bUnderline, bItalic);
        index = m_pManager->GetFontIndex(pStrFontName, nSize, bBold, bUnderline, bItalic);
    }
    SetFont(index);
}

LONG CRichEditUI::GetWinStyle() {
    return m_lTwhStyle;
}

void CRichEditUI::SetWinStyle(LONG lStyle) {
    m_lTwhStyle = lStyle;
    if (m_pTwh != nullptr) m_pTwh->SetStyle(lStyle);
}

DWORD CRichEditUI::GetTextColor() {
    return m_dwTextColor;
}

void CRichEditUI::SetTextColor(DWORD dwTextColor) {
    m_dwTextColor = dwTextColor;
    if (m_pTwh != nullptr) m_pTwh->SetColor(dwTextColor);
}

int CRichEditUI::GetLimitText() {
    return m_iLimitText;
}

void CRichEditUI::SetLimitText(int iChars) {
    m_iLimitText = iChars;
    if (m_pTwh != nullptr) m_pTwh->SetMaxLength(iChars);
}

// ---- text operations ----

HRESULT CRichEditUI::TxSendMessage(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* plresult) const {
    // Without a host or engine, every wrapper gets a result of 0 and S_FALSE, so the queries give
    // 0, false or empty.
    if (m_pTwh == nullptr || m_pTwh->GetTextServices() == nullptr) {
        if (plresult != nullptr) *plresult = 0;
        return S_FALSE;
    }
    if (msg == WM_KEYDOWN && wparam == VK_RETURN) {
        // Enter goes to the engine only when the box takes it; otherwise it is the "return" notification.
        if (!m_bWantReturn || (::GetKeyState(VK_CONTROL) < 0 && !m_bWantCtrlReturn)) {
            if (m_pManager != nullptr)
                m_pManager->SendNotify(const_cast<CRichEditUI*>(this), UI_MSGTYPE_RETURN);
            if (plresult != nullptr) *plresult = 0;
            return S_OK;
        }
    }
    return m_pTwh->GetTextServices()->TxSendMessage(msg, wparam, lparam, plresult);
}

ITextServices* CRichEditUI::GetTextServices() const {
    return m_pTwh != nullptr ? m_pTwh->GetTextServices() : nullptr;
}

long CRichEditUI::GetTextLength(DWORD dwFlags) const {
    // Code page 1200 asks for the length in UTF-16 units.
    GETTEXTLENGTHEX gl{dwFlags, 1200};
    LRESULT r = 0;
    TxSendMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0, &r);
    return static_cast<long>(r);
}

CUIString CRichEditUI::GetText() const {
    // Without an engine, the text stored by SetText is returned. The buffer has one extra zeroed
    // unit so the result is always terminated.
    if (GetTextServices() == nullptr) return m_sText;
    long n = GetTextLength(GTL_DEFAULT);
    std::vector<wchar_t> buffer(static_cast<size_t>(n) + 1, 0);
    GETTEXTEX gt{static_cast<DWORD>((n + 1) * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr, nullptr};
    TxSendMessage(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt), reinterpret_cast<LPARAM>(buffer.data()),
                  nullptr);
    return CUIString(buffer.data());
}

void CRichEditUI::SetText(LPCTSTR pstrText) {
    // The text is always stored, so a box without an engine still returns it. With an engine, all
    // text is replaced with no undo step.
    m_sText = pstrText != nullptr ? pstrText : L"";
    if (GetTextServices() == nullptr) return;
    SetSel(0, -1);
    ReplaceSel(m_sText, false);
}

bool CRichEditUI::IsModify() const {
    LRESULT r = 0;
    TxSendMessage(EM_GETMODIFY, 0, 0, &r);
    return r != 0;
}

void CRichEditUI::SetModify(bool bModified) const {
    TxSendMessage(EM_SETMODIFY, bModified, 0, nullptr);
}

void CRichEditUI::GetSel(CHARRANGE& cr) const {
    cr = CHARRANGE{};
    TxSendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr), nullptr);
}

void CRichEditUI::GetSel(long& nStartChar, long& nEndChar) const {
    CHARRANGE cr{};
    GetSel(cr);
    nStartChar = cr.cpMin;
    nEndChar = cr.cpMax;
}

int CRichEditUI::SetSel(CHARRANGE& cr) {
    LRESULT r = 0;
    TxSendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr), &r);
    return static_cast<int>(r);
}

int CRichEditUI::SetSel(long nStartChar, long nEndChar) {
    // Following the engine's convention, (0, -1) selects everything and (-1, 0) removes the
    // selection.
    CHARRANGE cr{static_cast<LONG>(nStartChar), static_cast<LONG>(nEndChar)};
    return SetSel(cr);
}

void CRichEditUI::ReplaceSel(LPCTSTR lpszNewText, bool bCanUndo) {
    TxSendMessage(EM_REPLACESEL, bCanUndo,
                  reinterpret_cast<LPARAM>(lpszNewText != nullptr ? lpszNewText : L""), nullptr);
}

CUIString CRichEditUI::GetSelText() const {
    CHARRANGE cr{};
    GetSel(cr);
    // An empty or reversed selection returns empty without asking the engine.
    if (GetTextServices() == nullptr || cr.cpMax <= cr.cpMin) return CUIString();
    std::vector<wchar_t> buffer(static_cast<size_t>(cr.cpMax - cr.cpMin) + 1, 0);
    TxSendMessage(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer.data()), nullptr);
    return CUIString(buffer.data());
}

int CRichEditUI::SetSelAll() {
    return SetSel(0, -1);
}

int CRichEditUI::SetSelNone() {
    return SetSel(-1, 0);
}

WORD CRichEditUI::GetSelectionType() const {
    LRESULT r = 0;
    TxSendMessage(EM_SELECTIONTYPE, 0, 0, &r);
    return static_cast<WORD>(r);
}

bool CRichEditUI::SetZoomOff() {
    // The engine draws at one zoom level only.
    return GetTextServices() != nullptr;
}

bool CRichEditUI::GetAutoURLDetect() const {
    return false; // links are not detected in plain text
}

DWORD CRichEditUI::GetEventMask() const {
    LRESULT r = 0;
    TxSendMessage(EM_GETEVENTMASK, 0, 0, &r);
    return static_cast<DWORD>(r);
}

DWORD CRichEditUI::SetEventMask(DWORD dwEventMask) {
    LRESULT r = 0;
    TxSendMessage(EM_SETEVENTMASK, 0, static_cast<LPARAM>(dwEventMask), &r);
    return static_cast<DWORD>(r);
}

CUIString CRichEditUI::GetTextRange(long nStartChar, long nEndChar) const {
    long length = GetTextLength(GTL_DEFAULT);
    // A negative start becomes 0, and a negative or too-large end becomes the length. With 10
    // characters, (3, -1) returns characters 3 to 10.
    if (nStartChar < 0) nStartChar = 0;
    if (nEndChar < 0 || nEndChar > length) nEndChar = length;
    if (GetTextServices() == nullptr || nEndChar <= nStartChar) return CUIString();
    std::vector<wchar_t> buffer(static_cast<size_t>(nEndChar - nStartChar) + 1, 0);
    TEXTRANGEW tr{{static_cast<LONG>(nStartChar), static_cast<LONG>(nEndChar)}, buffer.data()};
    TxSendMessage(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr), nullptr);
    return CUIString(buffer.data());
}

void CRichEditUI::HideSelection(bool bHide, bool bChangeStyle) {
    TxSendMessage(EM_HIDESELECTION, bHide, bChangeStyle, nullptr);
}

void CRichEditUI::ScrollCaret() {
    TxSendMessage(EM_SCROLLCARET, 0, 0, nullptr);
}

int CRichEditUI::InsertText(long nInsertAfterChar, LPCTSTR lpstrText, bool bCanUndo) {
    // The selection collapses at the given position, so the replace inserts there. The SetSel
    // result is returned.
    int pos = SetSel(nInsertAfterChar, nInsertAfterChar);
    ReplaceSel(lpstrText, bCanUndo);
    return pos;
}

int CRichEditUI::AppendText(LPCTSTR lpstrText, bool bCanUndo) {
    // The position returned is the result of selecting at the text's length, or 0 when the first
    // selection call returns 0. The text replaces whatever selection results.
    int pos = SetSel(-1, -1) ? SetSel(GetTextLength(), GetTextLength()) : 0;
    ReplaceSel(lpstrText, bCanUndo);
    return pos;
}

bool CRichEditUI::Redo() {
    LRESULT r = 0;
    TxSendMessage(EM_REDO, 0, 0, &r);
    return r != 0;
}

bool CRichEditUI::Undo() {
    LRESULT r = 0;
    TxSendMessage(EM_UNDO, 0, 0, &r);
    return r != 0;
}

void CRichEditUI::Clear() {
    TxSendMessage(WM_CLEAR, 0, 0, nullptr);
}

void CRichEditUI::Copy() {
    TxSendMessage(WM_COPY, 0, 0, nullptr);
}

void CRichEditUI::Cut() {
    TxSendMessage(WM_CUT, 0, 0, nullptr);
}

void CRichEditUI::Paste() {
    TxSendMessage(WM_PASTE, 0, 0, nullptr);
}

bool CRichEditUI::CanUndo() {
    LRESULT r = 0;
    TxSendMessage(EM_CANUNDO, 0, 0, &r);
    return r != 0;
}

bool CRichEditUI::CanRedo() {
    LRESULT r = 0;
    TxSendMessage(EM_CANREDO, 0, 0, &r);
    return r != 0;
}

bool CRichEditUI::CanPaste() {
    LRESULT r = 0;
    TxSendMessage(EM_CANPASTE, 0, 0, &r);
    return r != 0;
}

void CRichEditUI::EmptyUndoBuffer() {
    TxSendMessage(EM_EMPTYUNDOBUFFER, 0, 0, nullptr);
}

int CRichEditUI::GetLineCount() const {
    LRESULT r = 0;
    TxSendMessage(EM_GETLINECOUNT, 0, 0, &r);
    return static_cast<int>(r);
}

CUIString CRichEditUI::GetLine(int nIndex, int nMaxLength) const {
    if (nMaxLength <= 0 || GetTextServices() == nullptr) return CUIString();
    // The engine reads the buffer size from the buffer's first word, so it must fit in 16 bits.
    // For example, 100000 is cut to 65535.
    nMaxLength = nMaxLength > 0xFFFF ? 0xFFFF : nMaxLength;
    std::vector<wchar_t> buffer(static_cast<size_t>(nMaxLength) + 1, 0);
    buffer[0] = static_cast<wchar_t>(nMaxLength);
    LRESULT n = 0;
    TxSendMessage(EM_GETLINE, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buffer.data()), &n);
    // The engine does not terminate the copied line, so the count it returns places the
    // terminator. A count out of range gives an empty line.
    if (n < 0 || n > nMaxLength) n = 0;
    buffer[static_cast<size_t>(n)] = 0;
    return CUIString(buffer.data());
}

int CRichEditUI::LineIndex(int nLine) const {
    LRESULT r = 0;
    TxSendMessage(EM_LINEINDEX, static_cast<WPARAM>(nLine), 0, &r);
    return static_cast<int>(r);
}

int CRichEditUI::LineLength(int nLine) const {
    LRESULT r = 0;
    TxSendMessage(EM_LINELENGTH, static_cast<WPARAM>(nLine), 0, &r);
    return static_cast<int>(r);
}

bool CRichEditUI::LineScroll(int nLines, int nChars) {
    LRESULT r = 0;
    // The engine takes characters in wParam and lines in lParam, the reverse of this method's
    // parameter order.
    TxSendMessage(EM_LINESCROLL, static_cast<WPARAM>(nChars), nLines, &r);
    return r != 0;
}

long CRichEditUI::LineFromChar(long nIndex) const {
    LRESULT r = 0;
    TxSendMessage(EM_EXLINEFROMCHAR, 0, nIndex, &r);
    return static_cast<long>(r);
}

CUIPoint CRichEditUI::PosFromChar(UINT nChar) const {
    POINT pt{};
    TxSendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&pt), static_cast<LPARAM>(nChar), nullptr);
    return CUIPoint(pt);
}

int CRichEditUI::CharFromPos(CUIPoint pt) const {
    POINT p{pt.x, pt.y};
    LRESULT r = 0;
    TxSendMessage(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&p), &r);
    return static_cast<int>(r);
}

// ---- appearance ----

RECT CRichEditUI::GetTextPadding() const {
    return m_rcTextPadding;
}

void CRichEditUI::SetTextPadding(RECT rc) {
    m_rcTextPadding = rc;
    Invalidate();
}

LPCTSTR CRichEditUI::GetNormalImage() {
    return m_sNormalImage;
}
void CRichEditUI::SetNormalImage(LPCTSTR pStrImage) {
    m_sNormalImage = pStrImage;
    Invalidate();
}
LPCTSTR CRichEditUI::GetHotImage() {
    return m_sHotImage;
}
void CRichEditUI::SetHotImage(LPCTSTR pStrImage) {
    m_sHotImage = pStrImage;
    Invalidate();
}
LPCTSTR CRichEditUI::GetFocusedImage() {
    return m_sFocusedImage;
}
void CRichEditUI::SetFocusedImage(LPCTSTR pStrImage) {
    m_sFocusedImage = pStrImage;
    Invalidate();
}
LPCTSTR CRichEditUI::GetDisabledImage() {
    return m_sDisabledImage;
}
void CRichEditUI::SetDisabledImage(LPCTSTR pStrImage) {
    m_sDisabledImage = pStrImage;
    Invalidate();
}

void CRichEditUI::SetTipValue(LPCTSTR pStrTipValue) {
    m_sTipValue = pStrTipValue;
    Invalidate();
}

CUIString CRichEditUI::GetTipValue() {
    return UIResolveControlText(m_pManager, m_sSkinFile, m_iResourceID, m_bResourceText, m_sTipValue,
                                UILangText::TipValue);
}

void CRichEditUI::SetTipValueColor(LPCTSTR pStrColor) {
    m_dwTipValueColor = uiattr::ReadColor(pStrColor, false);
    Invalidate();
}

DWORD CRichEditUI::GetTipValueColor() {
    return m_dwTipValueColor;
}

void CRichEditUI::SetTipValueAlign(UINT uAlign) {
    m_uTipValueAlign = uAlign;
    Invalidate();
}

UINT CRichEditUI::GetTipValueAlign() {
    return m_uTipValueAlign;
}

UINT CRichEditUI::GetVAlign() const {
    return m_uVAlign;
}

// ---- life cycle ----

void CRichEditUI::DoInit() {
    if (m_bInited) return;
    // Set before Init, so a failed Init is not retried. The box then stays without an engine, and
    // TxSendMessage answers S_FALSE.
    m_bInited = true;
    auto* host = new CTxtWinHost();
    if (!host->Init(this, m_lTwhStyle, m_sText)) {
        host->Release();
        return;
    }
    m_pTwh = host;
    if (m_bTransparent) m_pTwh->SetTransparent(true);
    TxSendMessage(EM_SETLANGOPTIONS, 0, 0, nullptr);
    // Change, drop and link events are what OnTxNotify relays.
    TxSendMessage(EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_DROPFILES | ENM_LINK, nullptr);
    m_pTwh->SetActive(true);
    m_pTwh->GetTextServices()->OnTxInPlaceActivate(nullptr);
    if (m_pManager != nullptr) {
        // The filter lets MessageHandler see raw window messages before the UI's events. A layered
        // window also gets the caret blink timer at the system blink rate.
        m_pManager->AddMessageFilter(this);
        if (m_pManager->IsLayered()) m_pManager->SetTimer(this, kCaretTimer, ::GetCaretBlinkTime());
    }
    // A box disabled before init shows the manager's disabled colour from the start.
    if (!IsEnabled()) UpdateDisabledColor();
}

void CRichEditUI::UpdateDisabledColor() {
    if (m_pTwh == nullptr || m_pManager == nullptr) return;
    m_pTwh->SetColor(IsEnabled() ? m_dwTextColor : m_pManager->GetDefaultDisabledColor());
}

void CRichEditUI::SetEnabled(bool bEnabled) {
    CContainerUI::SetEnabled(bEnabled);
    UpdateDisabledColor();
}

bool CRichEditUI::OnEnableResponseDefaultKeyEvent(WPARAM wParam) {
    // A focused box that takes Enter keeps it from the window's default button.
    if (wParam == VK_RETURN && IsFocused() && (m_bWantReturn || m_bWantCtrlReturn)) return false;
    return true;
}

SIZE CRichEditUI::EstimateSize(SIZE szAvailable) {
    if ((m_bAutoCalcWidth || m_bAutoCalcHeight) && GetTextServices() != nullptr) {
        LONG width = 0, height = 0;
        GetTextServices()->TxGetNaturalSize(m_pManager != nullptr ? m_pManager->GetPaintDC() : nullptr,
                                            &width, &height);
        SIZE sz = CContainerUI::EstimateSize(szAvailable);
        if (m_bAutoCalcWidth)
            sz.cx =
                width + m_rcTextPadding.left + m_rcTextPadding.right + m_rcInset.left + m_rcInset.right + 1;
        if (m_bAutoCalcHeight)
            sz.cy = height + m_rcTextPadding.top + m_rcTextPadding.bottom + m_rcInset.top + m_rcInset.bottom;
        return sz;
    }
    return CContainerUI::EstimateSize(szAvailable);
}

RECT CRichEditUI::TextArea() const {
    RECT rc = m_rcItem;
    // Only a single-line box aligned to centre or bottom is narrowed to one line. An item from 0
    // to 30 with a line height of 16 becomes 7 to 23 when centred, or 14 to 30 at the bottom.
    if (!(m_lTwhStyle & ES_MULTILINE) && m_pManager != nullptr && (m_uVAlign & (DT_VCENTER | DT_BOTTOM))) {
        // The line's height is that of an "A" in the box's font.
        SIZE sz = CRenderEngine::GetTextSize(m_pManager->GetPaintDC(), m_pManager, L"A", m_iFont,
                                             DT_CALCRECT | DT_SINGLELINE);
        LONG h = sz.cy;
        if (m_uVAlign & DT_VCENTER) {
            rc.top += (rc.bottom - h - rc.top) / 2;
            rc.bottom -= (rc.bottom - h - rc.top) / 2;
        } else {
            rc.top = rc.bottom - h;
        }
    }
    RECT inset = GetInset();
    rc.left += inset.left;
    rc.top += inset.top;
    rc.right -= inset.right;
    rc.bottom -= inset.bottom;
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible())
        rc.right -= m_pVerticalScrollBar->GetFixedWidth();
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible())
        rc.bottom -= m_pHorizontalScrollBar->GetFixedHeight();
    rc.left += m_rcTextPadding.left;
    rc.top += m_rcTextPadding.top;
    rc.right -= m_rcTextPadding.right;
    rc.bottom -= m_rcTextPadding.bottom;
    // Large padding collapses the area to zero width or height instead of turning it inside out.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

void CRichEditUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    // The engine's rectangle is recomputed on each move, and DoEvent, DoPaint and the mouse filter
    // use it.
    m_rcEngine = TextArea();
    if (m_pTwh != nullptr) m_pTwh->SetClientRect(&m_rcEngine);
    // The bars stand along the right and bottom edges inside the inset, as a container's do.
    RECT client = InsetRect();
    const bool vbar = m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible();
    const bool hbar = m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible();
    const int barWidth = vbar ? m_pVerticalScrollBar->GetFixedWidth() : 0;
    const int barHeight = hbar ? m_pHorizontalScrollBar->GetFixedHeight() : 0;
    // The vertical bar stops above the horizontal one, and the horizontal bar stops short of the
    // vertical one, so the two never overlap.
    if (vbar)
        m_pVerticalScrollBar->SetPos(
            RECT{client.right - barWidth, client.top, client.right, client.bottom - barHeight}, false);
    if (hbar)
        m_pHorizontalScrollBar->SetPos(
            RECT{client.left, client.bottom - barHeight, client.right - barWidth, client.bottom}, false);
    client.right -= barWidth;
    client.bottom -= barHeight;
    // Children (none in the installer) are placed like a container's.
    for (int i = 0; i < m_items.GetSize(); ++i) {
        auto* child = static_cast<CControlUI*>(m_items[i]);
        if (!child->IsVisible()) continue;
        if (child->IsFloat())
            SetFloatPos(i);
        else
            child->SetPos(CalcPosRect(child, client), false);
    }
}

// Scrolling goes through the engine, which moves its text and then sets the bars.
void CRichEditUI::SetScrollPos(SIZE szPos, bool) {
    // Each axis whose bar is hidden keeps the engine's current position, so only the shown bars
    // move the text.
    if (GetTextServices() == nullptr) return;
    POINT pt = {};
    TxSendMessage(EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&pt), nullptr);
    if (m_pHorizontalScrollBar != nullptr && m_pHorizontalScrollBar->IsVisible()) pt.x = szPos.cx;
    if (m_pVerticalScrollBar != nullptr && m_pVerticalScrollBar->IsVisible()) pt.y = szPos.cy;
    TxSendMessage(EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&pt), nullptr);
}

void CRichEditUI::LineUp() {
    TxSendMessage(WM_VSCROLL, SB_LINEUP, 0, nullptr);
}

void CRichEditUI::LineDown() {
    TxSendMessage(WM_VSCROLL, SB_LINEDOWN, 0, nullptr);
}

void CRichEditUI::PageUp() {
    TxSendMessage(WM_VSCROLL, SB_PAGEUP, 0, nullptr);
}

void CRichEditUI::PageDown() {
    TxSendMessage(WM_VSCROLL, SB_PAGEDOWN, 0, nullptr);
}

void CRichEditUI::HomeUp() {
    TxSendMessage(WM_VSCROLL, SB_TOP, 0, nullptr);
}

void CRichEditUI::EndDown() {
    TxSendMessage(WM_VSCROLL, SB_BOTTOM, 0, nullptr);
}

void CRichEditUI::LineLeft() {
    TxSendMessage(WM_HSCROLL, SB_LINELEFT, 0, nullptr);
}

void CRichEditUI::LineRight() {
    TxSendMessage(WM_HSCROLL, SB_LINERIGHT, 0, nullptr);
}

void CRichEditUI::PageLeft() {
    // SB_PAGELEFT, SB_PAGERIGHT, SB_LEFT and SB_RIGHT share the values of the vertical codes used
    // here.
    TxSendMessage(WM_HSCROLL, SB_PAGEUP, 0, nullptr);
}

void CRichEditUI::PageRight() {
    TxSendMessage(WM_HSCROLL, SB_PAGEDOWN, 0, nullptr);
}

void CRichEditUI::HomeLeft() {
    TxSendMessage(WM_HSCROLL, SB_TOP, 0, nullptr);
}

void CRichEditUI::EndRight() {
    TxSendMessage(WM_HSCROLL, SB_BOTTOM, 0, nullptr);
}

void CRichEditUI::Move(SIZE szOffset, bool bNeedInvalidate) {
    CContainerUI::Move(szOffset, bNeedInvalidate);
    // The engine's rectangle follows the move in the same way as in SetPos.
    m_rcEngine = TextArea();
    if (m_pTwh != nullptr) m_pTwh->SetClientRect(&m_rcEngine);
}

// ---- events ----

void CRichEditUI::DoEvent(TEventUI& event) {
    // With the mouse disabled, mouse events go to the parent, or to the base when there is no
    // parent.
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent != nullptr)
            m_pParent->DoEvent(event);
        else
            CControlUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_SETCURSOR:
        // When the engine sets the cursor (the I-beam) the event ends here. Otherwise the
        // container handles it.
        if (m_pTwh != nullptr && GetTextServices() != nullptr &&
            GetTextServices()->OnTxSetCursor(&m_rcEngine, event.ptMouse.x, event.ptMouse.y) == S_OK)
            return;
        break;
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
        if (GetTextServices() != nullptr) {
            // Both focus changes activate the engine before forwarding, so a box regaining focus
            // shows its caret and selection again.
            GetTextServices()->OnTxInPlaceActivate(nullptr);
            m_pTwh->SetActive(true);
            GetTextServices()->TxSendMessage(event.Type == UIEVENT_SETFOCUS ? WM_SETFOCUS : WM_KILLFOCUS, 0,
                                             0, nullptr);
        }
        m_bFocused = event.Type == UIEVENT_SETFOCUS;
        if (m_bFocused)
            m_uButtonState |= kStateFocused;
        else
            m_uButtonState &= ~kStateFocused;
        Invalidate();
        return;
    case UIEVENT_WINDOWSIZE:
        // The caret follows the next layout.
        m_bDrawCaret = true;
        break;
    case UIEVENT_TIMER:
        // Each tick toggles the drawn caret and invalidates only its rectangle. This happens only
        // while the box and the window both have focus in a layered window.
        if (event.wParam == kCaretTimer) {
            if (m_pManager != nullptr && m_pManager->IsLayered() && IsFocused() &&
                ::GetFocus() == m_pManager->GetPaintWindow()) {
                m_bDrawCaret = !m_bDrawCaret;
                RECT caret = CaretRect();
                // Only when the caret can be seen through every ancestor.
                bool visible = !::IsRectEmpty(&caret);
                // The caret is repainted only if it intersects this box and each ancestor's
                // position in turn. An empty caret or a miss against any of them skips the
                // repaint.
                for (CControlUI* p = this; p != nullptr && visible; p = p->GetParent()) {
                    RECT r = p->GetPos();
                    RECT both;
                    visible = ::IntersectRect(&both, &caret, &r) != FALSE;
                }
                if (visible) m_pManager->Invalidate(caret);
            }
            return;
        }
        if (GetTextServices() != nullptr) {
            GetTextServices()->TxSendMessage(WM_TIMER, event.wParam, event.lParam, nullptr);
            return;
        }
        break;
    case UIEVENT_MOUSEMOVE:
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_BUTTONUP:
    case UIEVENT_RBUTTONDOWN:
    case UIEVENT_RBUTTONUP:
    case UIEVENT_DBLCLICK:
    case UIEVENT_KEYDOWN:
    case UIEVENT_KEYUP:
    case UIEVENT_CHAR:
        return; // the message filter gave these to the engine
    case UIEVENT_SCROLLWHEEL:
        // Ctrl+wheel is given to the engine by the message filter, so the container does not
        // scroll for it. A plain wheel scrolls through the container.
        if (::GetKeyState(VK_CONTROL) < 0) return;
        break;
    default:
        break;
    }
    CContainerUI::DoEvent(event);
}

RECT CRichEditUI::CaretRect() const {
    if (m_pTwh == nullptr) return RECT{};
    POINT pt = m_pTwh->GetCaretPos();
    // The caret is at least one pixel wide even when the engine reports a width of 0.
    return RECT{pt.x, pt.y, pt.x + (m_pTwh->GetCaretWidth() > 0 ? m_pTwh->GetCaretWidth() : 1),
                pt.y + m_pTwh->GetCaretHeight()};
}

// ---- painting ----

void CRichEditUI::PaintBkColor(HDC hDC) {
    DWORD color = m_dwBackColor;
    // Focus colour beats hot colour. With neither, the base paints as usual.
    if (IsFocused() && m_dwFocusBkColor != 0)
        color = m_dwFocusBkColor;
    else if ((m_uButtonState & kStateHot) && m_dwHotBkColor != 0)
        color = m_dwHotBkColor;
    if (color == m_dwBackColor) {
        CControlUI::PaintBkColor(hDC);
        return;
    }
    // A colour that is not fully opaque fills the whole item. For example, 0x80FFFFFF has an alpha
    // of 0x80, below 0xFF. An opaque colour fills only the paint rectangle.
    CRenderEngine::DrawColor(hDC, (color >> 24) < 0xFF ? m_rcItem : m_rcPaint, GetAdjustColor(color));
}

void CRichEditUI::PaintStatusImage(HDC hDC) {
    // The focus and disabled bits are refreshed from the live state before choosing an image.
    if (IsFocused())
        m_uButtonState |= kStateFocused;
    else
        m_uButtonState &= ~kStateFocused;
    if (!IsEnabled())
        m_uButtonState |= kStateDisabled;
    else
        m_uButtonState &= ~kStateDisabled;
    // Priority goes disabled, then focused, then hot. A state image that fails to draw falls back
    // to the normal image.
    if ((m_uButtonState & kStateDisabled) && !m_sDisabledImage.IsEmpty()) {
        if (DrawImage(hDC, m_sDisabledImage)) return;
    } else if ((m_uButtonState & kStateFocused) && !m_sFocusedImage.IsEmpty()) {
        if (DrawImage(hDC, m_sFocusedImage)) return;
    } else if ((m_uButtonState & kStateHot) && !m_sHotImage.IsEmpty()) {
        if (DrawImage(hDC, m_sHotImage)) return;
    }
    if (!m_sNormalImage.IsEmpty()) DrawImage(hDC, m_sNormalImage);
}

bool CRichEditUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
    RECT rcTemp;
    if (!::IntersectRect(&rcTemp, &rcPaint, &m_rcItem)) return true;
    CRenderClip clip;
    // Clipped to the part of the paint rectangle inside the item. The base paints first, then
    // engine text, caret, children, scroll bars and the hint, in that order.
    CRenderClip::GenerateClip(hDC, rcTemp, clip);
    CControlUI::DoPaint(hDC, rcPaint, pStopControl);
    if (GetTextServices() != nullptr) {
        RECT rc = m_rcEngine;
        GetTextServices()->TxDraw(hDC, &rc, &rcPaint, TXTVIEW_ACTIVE);
        // Layered windows show no system caret: the box draws it.
        if (m_pManager != nullptr && m_pManager->IsLayered() && IsFocused() && m_bDrawCaret &&
            m_pTwh->IsCaretShown()) {
            RECT caret = CaretRect();
            RECT inside;
            if (::IntersectRect(&inside, &caret, &m_rcItem)) {
                // The caret uses the text colour, or black when none is set, and is forced opaque.
                DWORD color = m_dwTextColor != 0 ? m_dwTextColor : 0xFF000000;
                CRenderEngine::DrawColor(hDC, inside, color | 0xFF000000);
            }
        }
    }
    for (int i = 0; i < m_items.GetSize(); ++i) {
        auto* child = static_cast<CControlUI*>(m_items[i]);
        if (child == pStopControl) return false;
        if (!child->IsVisible()) continue;
        // A stop control or a failed child paint ends the paint with false, as a container's paint
        // does.
        if (!child->Paint(hDC, rcPaint, pStopControl)) return false;
    }
    for (CScrollBarUI* bar : {m_pVerticalScrollBar, m_pHorizontalScrollBar}) {
        if (bar == nullptr || !bar->IsVisible()) continue;
        if (bar == pStopControl) return false;
        if (!bar->Paint(hDC, rcPaint, pStopControl)) return false;
    }
    // The hint shows while the box is empty and not focused.
    if (!IsFocused() && GetTextServices() != nullptr && GetTextLength() == 0) {
        CUIString tip = GetTipValue();
        if (!tip.IsEmpty()) {
            RECT rc = m_rcItem;
            rc.left += m_rcTextPadding.left;
            rc.top += m_rcTextPadding.top;
            rc.right -= m_rcTextPadding.right;
            rc.bottom -= m_rcTextPadding.bottom;
            UINT style = m_uTipValueAlign;
            // In a single-line box the hint is centred vertically on one line. In a multi-line box
            // only the tip alignment applies.
            if (!(m_lTwhStyle & ES_MULTILINE)) style |= DT_SINGLELINE | DT_VCENTER;
            CRenderEngine::DrawText(hDC, m_pManager, rc, tip, m_dwTipValueColor, m_iFont, style);
        }
    }
    return true;
}

// ---- attributes ----

void CRichEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (pstrName == nullptr) return;
    if (pstrValue == nullptr) pstrValue = L"";
    // Only the exact lowercase "true" counts, so "True" or "1" reads as false. Names tested with
    // wcscmp are case-sensitive, while multiline, maxchar, the images, textpadding and the tip
    // names are not.
    const bool isTrue = wcscmp(pstrValue, L"true") == 0;
    if (wcscmp(pstrName, L"vscrollbar") == 0) {
        // These only add style bits: a "false" leaves the style unchanged.
        if (isTrue) m_lTwhStyle |= ES_DISABLENOSCROLL | WS_VSCROLL;
    } else if (wcscmp(pstrName, L"autovscroll") == 0) {
        if (isTrue) m_lTwhStyle |= ES_AUTOVSCROLL;
    } else if (wcscmp(pstrName, L"hscrollbar") == 0) {
        if (isTrue) m_lTwhStyle |= ES_DISABLENOSCROLL | WS_HSCROLL;
    } else if (wcscmp(pstrName, L"autohscroll") == 0) {
        if (isTrue) m_lTwhStyle |= ES_AUTOHSCROLL;
        return;
    } else if (uiattr::EqualsNoCase(pstrName, L"multiline")) {
        SetMultiLine(isTrue);
        return;
    } else if (wcscmp(pstrName, L"wanttab") == 0) {
        SetWantTab(isTrue);
        return;
    } else if (wcscmp(pstrName, L"wantreturn") == 0) {
        SetWantReturn(isTrue);
        return;
    } else if (wcscmp(pstrName, L"wantctrlreturn") == 0) {
        SetWantCtrlReturn(isTrue);
        return;
    } else if (wcscmp(pstrName, L"transparent") == 0) {
        SetTransparent(isTrue);
        return;
    } else if (wcscmp(pstrName, L"rich") == 0) {
        SetRich(isTrue);
        return;
    } else if (wcscmp(pstrName, L"paragraphindent") == 0) {
        m_bParagraphIndent = isTrue;
        return;
    } else if (wcscmp(pstrName, L"readonly") == 0) {
        // Only turns read-only on. A "false" value leaves the current state; password likewise
        // only adds its bit.
        if (isTrue) SetReadOnly(true);
        return;
    } else if (wcscmp(pstrName, L"password") == 0) {
        if (isTrue) m_lTwhStyle |= ES_PASSWORD;
        return;
    } else if (wcscmp(pstrName, L"align") == 0) {
        if (Contains(pstrValue, L"left")) m_lTwhStyle &= ~static_cast<LONG>(ES_CENTER | ES_RIGHT);
        if (Contains(pstrValue, L"center")) {
            m_lTwhStyle &= ~static_cast<LONG>(ES_LEFT | ES_RIGHT);
            m_lTwhStyle |= ES_CENTER;
        }
        if (Contains(pstrValue, L"right")) {
            m_lTwhStyle &= ~static_cast<LONG>(ES_LEFT | ES_CENTER);
            m_lTwhStyle |= ES_RIGHT;
        }
        return;
    } else if (wcscmp(pstrName, L"valign") == 0) {
        // The last matching word wins. A value with none of the words leaves the alignment
        // unchanged.
        if (Contains(pstrValue, L"top")) m_uVAlign = DT_TOP;
        if (Contains(pstrValue, L"center")) m_uVAlign = DT_VCENTER;
        if (Contains(pstrValue, L"bottom")) m_uVAlign = DT_BOTTOM;
        return;
    } else if (wcscmp(pstrName, L"font") == 0) {
        SetFont(uiattr::ReadInt(pstrValue));
        return;
    } else if (wcscmp(pstrName, L"textcolor") == 0) {
        SetTextColor(uiattr::ReadColor(pstrValue, true));
        return;
    } else if (uiattr::EqualsNoCase(pstrName, L"maxchar")) {
        SetLimitText(uiattr::ReadInt(pstrValue));
        return;
    } else if (uiattr::EqualsNoCase(pstrName, L"normalimage")) {
        SetNormalImage(pstrValue);
        return;
    } else if (uiattr::EqualsNoCase(pstrName, L"hotimage")) {
        SetHotImage(pstrValue);
        return;
    } else if (uiattr::EqualsNoCase(pstrName, L"focusedimage")) {
        SetFocusedImage(pstrValue);
        return;
    } else if (uiattr::EqualsNoCase(pstrName, L"disabledimage")) {
        SetDisabledImage(pstrValue);
        return;
    } else if (uiattr::EqualsNoCase(pstrName, L"textpadding")) {
        // Left, top, right and bottom. Entries missing from the value stay 0.
        int v[4] = {};
        uiattr::ReadInts(pstrValue, v, 4);
        SetTextPadding(RECT{v[0], v[1], v[2], v[3]});
        return;
    } else if (uiattr::EqualsNoCase(pstrName, L"tipvalue")) {
        SetTipValue(pstrValue);
        return;
    } else if (uiattr::EqualsNoCase(pstrName, L"tipvaluecolor")) {
        SetTipValueColor(pstrValue);
        return;
    } else if (uiattr::EqualsNoCase(pstrName, L"tipvaluealign")) {
        // A value without any of the words keeps the current tip alignment.
        if (Contains(pstrValue, L"left")) m_uTipValueAlign = DT_SINGLELINE | DT_LEFT;
        if (Contains(pstrValue, L"center")) m_uTipValueAlign = DT_SINGLELINE | DT_CENTER;
        if (Contains(pstrValue, L"right")) m_uTipValueAlign = DT_SINGLELINE | DT_RIGHT;
        return;
    }
    // The scroll bar names also reach the container; everything else is the container's.
    CContainerUI::SetAttribute(pstrName, pstrValue);
}

// ---- message filter ----

void CRichEditUI::ShowContextMenu(POINT ptScreen) {
    HMENU menu = ::CreatePopupMenu();
    if (menu == nullptr) return;
    CHARRANGE cr{};
    GetSel(cr);
    // Cut needs a selection in an editable box, and Copy needs only a selection. Paste and Clear
    // need an editable box, and Select All is always enabled.
    const bool selected = cr.cpMax > cr.cpMin;
    const bool readOnly = IsReadOnly();
    auto flags = [](bool enabled) { return static_cast<UINT>(MF_STRING | (enabled ? 0 : MF_GRAYED)); };
    ::AppendMenuW(menu, flags(CanUndo()), kMenuUndo, L"撤销(&U)");
    ::AppendMenuW(menu, flags(CanRedo()), kMenuRedo, L"重做(&R)");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, flags(selected && !readOnly), kMenuCut, L"剪切(&X)");
    ::AppendMenuW(menu, flags(selected), kMenuCopy, L"复制(&C)");
    ::AppendMenuW(menu, flags(!readOnly), kMenuPaste, L"粘帖(&V)");
    ::AppendMenuW(menu, flags(!readOnly), kMenuClear, L"清空(&L)");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, kMenuSelectAll, L"全选(&A)");
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, ptScreen.x, ptScreen.y, 0, m_pManager->GetPaintWindow(), nullptr);
    ::DestroyMenu(menu);
}

bool CRichEditUI::RunMenuCommand(UINT id) {
    switch (id) {
    case kMenuUndo:
        Undo();
        return true;
    case kMenuRedo:
        Redo();
        return true;
    case kMenuCut:
        Cut();
        return true;
    case kMenuCopy:
        Copy();
        return true;
    case kMenuPaste:
        Paste();
        return true;
    case kMenuClear:
        // Clear selects everything first, so it empties the whole text, not just the selection.
        SetSelAll();
        Clear();
        return true;
    case kMenuSelectAll:
        SetSelAll();
        return true;
    default:
        return false;
    }
}

LRESULT CRichEditUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // A hidden or disabled box, or one without a manager or engine, handles nothing.
    if (!IsVisible() || !IsEnabled() || m_pManager == nullptr || GetTextServices() == nullptr) return 0;
    if (!IsMouseEnabled() && uMsg >= WM_MOUSEFIRST && uMsg <= WM_MOUSELAST) return 0;
    // A plain wheel is left to the UI, whose scroll-wheel event scrolls the container. Ctrl+wheel
    // reaches the engine.
    if (uMsg == WM_MOUSEWHEEL && (LOWORD(wParam) & MK_CONTROL) == 0) return 0;
    // The input method is not steered by this box on this platform (no composition window).
    if (uMsg == WM_CONTEXTMENU) {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // (-1, -1) marks a menu request from the keyboard.
        if (pt.x == -1 && pt.y == -1) {
            // From the keyboard (menu key, Shift+F10): the focused box, at its caret.
            if (!IsFocused()) return 0;
            pt = m_pTwh->GetCaretPos();
            ::ClientToScreen(m_pManager->GetPaintWindow(), &pt);
        } else {
            POINT client = pt;
            ::ScreenToClient(m_pManager->GetPaintWindow(), &client);
            // A mouse request shows this box's menu only when the point is over this box.
            if (m_pManager->FindControl(client) != this) return 0;
        }
        ShowContextMenu(pt);
        bHandled = true;
        return 0;
    }
    if (uMsg == WM_COMMAND) {
        // A high word of 0 marks a menu command. Only the focused box runs it, and ids it does not
        // know leave bHandled false.
        if (!IsFocused() || HIWORD(wParam) != 0) return 0;
        bHandled = RunMenuCommand(LOWORD(wParam));
        return 0;
    }
    bool mouse = (uMsg >= WM_MOUSEFIRST && uMsg <= WM_MOUSELAST) || uMsg == WM_SETCURSOR;
    bool keyboard = uMsg >= WM_KEYFIRST && uMsg <= WM_KEYLAST;
    if (!mouse && !keyboard) return 0;
    if (mouse && uMsg != WM_MOUSEWHEEL) {
        if (uMsg == WM_SETCURSOR) return 0; // the set-cursor event places the I-beam
        // While the engine holds the capture (for example, during a drag selection), every mouse
        // message goes to it. Otherwise only button messages over the engine's text area get
        // through, and only when this is the control under the point and the manager holds no
        // capture.
        if (!m_pTwh->IsCaptured()) {
            bool button = uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONUP || uMsg == WM_LBUTTONDBLCLK ||
                          uMsg == WM_RBUTTONDOWN || uMsg == WM_RBUTTONUP || uMsg == WM_RBUTTONDBLCLK;
            if (!button) return 0;
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (m_pManager->FindControl(pt) != this || !::PtInRect(&m_rcEngine, pt) ||
                m_pManager->IsCaptured())
                return 0;
        }
        if (uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONDBLCLK || uMsg == WM_RBUTTONDOWN ||
            uMsg == WM_RBUTTONDBLCLK) {
            // The window takes focus unless the manager is set not to activate. Then this box
            // takes focus before the engine sees the button.
            if (!m_pManager->IsNoActivate()) ::SetFocus(m_pManager->GetPaintWindow());
            SetFocus();
        }
        if (uMsg == WM_LBUTTONUP) {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Released inside the text area counts as a click.
            if (::PtInRect(&m_rcEngine, pt)) m_pManager->SendNotify(this, UI_MSGTYPE_CLICK);
        }
    }
    if (keyboard) {
        if (!IsFocused()) return 0;
        // An unwanted Tab is left to the window so that focus can move to the next control.
        if ((uMsg == WM_KEYDOWN || uMsg == WM_CHAR) && wParam == VK_TAB && !m_bWantTab) return 0;
    }
    LRESULT lResult = 0;
    HRESULT hr = TxSendMessage(uMsg, wParam, lParam, &lResult);
    // The menu key's release goes on to the window, which turns it into WM_CONTEXTMENU; so do
    // the system keys the engine leaves alone (Alt+F4 closes the window with the box focused).
    bool menuKey = (uMsg == WM_KEYUP || uMsg == WM_SYSKEYUP) &&
                   (wParam == VK_APPS || (wParam == VK_F10 && ::GetKeyState(VK_SHIFT) < 0));
    bool systemKey =
        uMsg == WM_SYSKEYDOWN || uMsg == WM_SYSKEYUP || uMsg == WM_SYSCHAR || uMsg == WM_SYSDEADCHAR;
    if (keyboard)
        bHandled = !menuKey && !(systemKey && hr != S_OK);
    else
        bHandled = hr == S_OK || m_pTwh->IsCaptured();
    return lResult;
}

// ---- engine notifications ----

void CRichEditUI::OnTxNotify(DWORD iNotify, void* pv) {
    switch (iNotify) {
    case EN_CHANGE:
        if (m_pManager != nullptr) m_pManager->SendNotify(this, UI_MSGTYPE_TEXTCHANGED);
        // An auto-sized box asks its parent to lay out again whenever the text changes.
        if ((m_bAutoCalcWidth || m_bAutoCalcHeight) && m_pParent != nullptr) m_pParent->NeedUpdate();
        break;
    case EN_MSGFILTER:
    case EN_SELCHANGE:
    case EN_DROPFILES:
    case EN_PROTECTED:
    case EN_STOPNOUNDO:
    case EN_SAVECLIPBOARD:
    case EN_OLEOPFAILED:
    case EN_OBJECTPOSITIONS:
    case EN_LINK:
    case EN_DRAGDROPDONE: {
        if (m_pManager == nullptr || pv == nullptr) break;
        HWND hwnd = m_pManager->GetPaintWindow();
        auto* hdr = static_cast<NMHDR*>(pv);
        // The engine's header is filled in with the paint window and its id before it is sent on
        // as WM_NOTIFY to that window.
        hdr->hwndFrom = hwnd;
        hdr->idFrom = static_cast<UINT_PTR>(::GetWindowLongPtrW(hwnd, GWLP_ID));
        hdr->code = iNotify;
        ::SendMessageW(hwnd, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(pv));
        break;
    }
    default:
        break;
    }
}
