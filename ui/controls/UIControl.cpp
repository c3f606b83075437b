// The control base: attributes, geometry, state, texts, tooltips and event sources.
#include "ui/controls/UIControl.h"

#include <climits>
#include <cwchar>

#include "ui/controls/UIAttributeValue.h"
#include "ui/core/UIManager.h"
#include "ui/markup/UILanguage.h"

using uiattr::EqualsNoCase;

namespace {

// Nested style application deeper than this is a style that refers to itself.
const int kMaxApplyDepth = 16;

// right - left of markup numbers, which may be anything an int holds.
int SaturatingDiff(int right, int left) {
    // The subtraction runs in 64 bits, so no operand pair can overflow. For example, right =
    // INT_MAX and left = -1 gives INT_MAX + 1, which clamps to INT_MAX instead of wrapping to a
    // negative width.
    long long d = static_cast<long long>(right) - left;
    return d > INT_MAX ? INT_MAX : d < INT_MIN ? INT_MIN : static_cast<int>(d);
}

// A rectangle with zero or negative width or height counts as empty. For example, {10, 10, 10, 20}
// is empty because right equals left.
bool IsRectEmptyRect(const RECT& rc) {
    return rc.right <= rc.left || rc.bottom <= rc.top;
}

// This is safe to call with dst aliasing a or b, as SetPos and Invalidate do, because each field
// of a and b is read only in the statement that writes the same field of dst. An empty overlap is
// stored as an all-zero rectangle and reported as false.
bool IntersectRects(RECT& dst, const RECT& a, const RECT& b) {
    dst.left = a.left > b.left ? a.left : b.left;
    dst.top = a.top > b.top ? a.top : b.top;
    dst.right = a.right < b.right ? a.right : b.right;
    dst.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    if (IsRectEmptyRect(dst)) {
        dst = RECT{0, 0, 0, 0};
        return false;
    }
    return true;
}

// An empty operand is ignored rather than stretching the result to include its corners. For
// example, a = {0,0,10,10} and b = {5,5,20,8} give {0,0,20,10}, while an empty a gives b
// unchanged. Aliasing dst with a or b is safe for the same per-field reason as in IntersectRects.
void UnionRects(RECT& dst, const RECT& a, const RECT& b) {
    if (IsRectEmptyRect(a)) {
        dst = b;
        return;
    }
    if (IsRectEmptyRect(b)) {
        dst = a;
        return;
    }
    dst.left = a.left < b.left ? a.left : b.left;
    dst.top = a.top < b.top ? a.top : b.top;
    dst.right = a.right > b.right ? a.right : b.right;
    dst.bottom = a.bottom > b.bottom ? a.bottom : b.bottom;
}

// This pairs a case-insensitive "cursor" attribute word with the id that SetAttribute passes to
// SetCursor.
struct CursorName {
    const wchar_t* name;
    WORD id;
};

// Each entry is tried in order. A value that matches no name leaves the current cursor unchanged.
const CursorName kCursors[] = {
    {L"arrow", 32512},  {L"ibeam", 32513},   {L"wait", 32514},     {L"cross", 32515},    {L"uparrow", 32516},
    {L"size", 32640},   {L"icon", 32641},    {L"sizenwse", 32642}, {L"sizenesw", 32643}, {L"sizewe", 32644},
    {L"sizens", 32645}, {L"sizeall", 32646}, {L"no", 32648},       {L"hand", 32649},
};

// An attribute whose name matches one of these exactly, case included, is swallowed by
// SetAttribute's fallback and never becomes a custom attribute.
const wchar_t* const kScriptHooks[] = {
    L"OnInit",           L"OnEvent",        L"OnNotify",       L"OnDestroy",          L"OnSize",
    L"OnPaint",          L"OnPaintBkColor", L"OnPaintBkImage", L"OnPaintStatusImage", L"OnPaintForeColor",
    L"OnPaintForeImage", L"OnPaintText",    L"OnPaintBorder",
};

// Splits the next word of a "floatalign" value at commas or blanks.
LPCTSTR NextWord(LPCTSTR p, CUIString& word) {
    // Leading commas and blanks are skipped first, so runs of separators such as ", " count as
    // one. For example, "left, top" yields "left" with p left on the comma, then "top" with p on
    // the terminator. Only separators remaining yields an empty word, which ends the caller's
    // loop.
    word.Empty();
    while (*p == L',' || *p == L' ')
        p++;
    LPCTSTR start = p;
    while (*p != L'\0' && *p != L',' && *p != L' ')
        p++;
    word.Assign(start, static_cast<int>(p - start));
    return p;
}

} // namespace

// These are the defaults. Maximum sizes start at 9999 in markup units, the tooltip width starts at
// 300, and the reference count starts at 1, so the creator holds the first reference and
// __ReleaseRef balances it. Animation starts at 24 frames with a delay of 5, and the custom
// attribute map is constructed with 83.
CControlUI::CControlUI()
    : m_pManager(nullptr), m_pParent(nullptr), m_bUpdateNeeded(true),
      m_bMenuUsed(false), m_rcItem{0, 0, 0, 0}, m_rcPadding{0, 0, 0, 0}, m_cXY{0, 0}, m_cxyFixed{0, 0},
      m_cxyFixedPercent{0, 0}, m_cxyMin{0, 0}, m_cxyMax{9999, 9999}, m_bVisible(true), m_bInternVisible(true),
      m_bPaneVisible(true), m_bEnabled(true), m_bMouseEnabled(true), m_bKeyboardEnabled(true),
      m_bFocused(false), m_bFloat(false), m_bHot(false), m_piFloatPercent{0.0, 0.0, 0.0, 0.0},
      m_uFloatAlign(0), m_ptFloatPosition{0, 0}, m_bSetPos(false), m_bAutoCalcWidth(false),
      m_bAutoCalcHeight(false), m_bDragEnabled(false), m_bDropEnabled(false), m_bResourceText(false),
      m_iResourceID(0), m_chShortcut(L'\0'), m_pTag(0), m_dwBackColor(0), m_dwBackColor2(0),
      m_dwBackColor3(0), m_dwHotBkColor(0), m_dwFocusBkColor(0), m_dwForeColor(0), m_dwBorderColor(0),
      m_dwFocusBorderColor(0), m_dwHotBorderColor(0), m_bColorHSL(false), m_nBorderSize(0), m_nBorderStyle(0),
      m_nTooltipWidth(300),
      m_wCursor(0), m_cxyBorderRound{0, 0}, m_rcPaint{0, 0, 0, 0}, m_rcBorderSize{0, 0, 0, 0},
      m_instance(nullptr), m_mCustomAttrHash(83), m_nAnimation(0), m_nFrameCount(24),
      m_nFrameDelay(5), m_szAnimationFull{0, 0}, m_szAnimationCurrent{0, 0}, m_nRefCount(1),
      m_pExtraParent(nullptr), m_nApplyDepth(0) {}

// OnDestroy runs first, while every field is still intact. Custom attribute strings owned by the
// map are freed next. The manager is told to reap its references to this control last, and only if
// one is attached.
CControlUI::~CControlUI() {
    if (OnDestroy) OnDestroy(this);
    RemoveAllCustomAttribute();
    if (m_pManager != nullptr) m_pManager->ReapObjects(this);
}

CControlUI* CControlUI::CreateControl() {
    return new CControlUI();
}

CUIString CControlUI::GetName() const {
    return m_sName;
}

// The old name is kept so an attached manager can re-key its lookup from the old name to the new
// one. That happens only when the name actually changes.
void CControlUI::SetName(LPCTSTR pstrName) {
    CUIString sOld = m_sName;
    m_sName = pstrName;
    if (m_pManager != nullptr && sOld != m_sName.GetData()) m_pManager->RenameControl(this, sOld);
}

LPCTSTR CControlUI::GetClass() const {
    return L"ControlUI";
}

// Only "Control" (any case) is answered at this level; every other interface name gives null.
LPVOID CControlUI::GetInterface(LPCTSTR pstrName) {
    if (EqualsNoCase(pstrName, L"Control")) return this;
    return nullptr;
}

UINT CControlUI::GetControlFlags() const {
    return 0;
}

// Activation succeeds only for a control that is both visible, counting internal visibility, and
// enabled.
bool CControlUI::Activate() {
    return IsVisible() && IsEnabled();
}

CPaintManagerUI* CControlUI::GetManager() const {
    return m_pManager;
}

// Init runs only when bInit is set and a parent is given. A control attached with a null parent
// gets its manager but is not initialized here.
void CControlUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
    m_pManager = pManager;
    m_pParent = pParent;
    if (bInit && m_pParent != nullptr) Init();
}

CControlUI* CControlUI::GetParent() const {
    return m_pParent;
}

// The stored text, resource id, resource flag and skin file are handed to UIResolveControlText.
// GetToolTip passes the same id and flag, differing only in the stored string and the UILangText
// kind.
CUIString CControlUI::GetText() const {
    return UIResolveControlText(m_pManager, m_sSkinFile, m_iResourceID, m_bResourceText, m_sText,
                                UILangText::Text);
}

// Null becomes the empty string. The equality check compares the raw argument against the stored
// form, in which "{\n}" has already become a newline, so re-setting a text containing "{\n}" never
// matches and still invalidates.
void CControlUI::SetText(LPCTSTR pstrText) {
    if (pstrText == nullptr) pstrText = L"";
    if (m_sText == pstrText) return;
    m_sText = pstrText;
    m_sText.Replace(L"{\\n}", L"\n");
    Invalidate();
}

// The number is parsed from the resolved text, so a resource-backed control yields the number of
// its looked-up string, not of m_sText.
int CControlUI::GetTextN() const {
    return uiattr::ReadInt(GetText());
}

void CControlUI::SetTextN(int n) {
    CUIString s;
    s.Format(L"%d", n);
    SetText(s);
}

// A null format leaves the text unchanged.
void CControlUI::SetTextV(LPCTSTR lpszFormat, ...) {
    if (lpszFormat == nullptr) return;
    va_list args;
    va_start(args, lpszFormat);
    va_list measure;
    // Measuring consumes a va_list, so the length is taken from a copy and args stays unread for
    // the real formatting call.
    va_copy(measure, args);
    // The count excludes the terminator; a negative count signals a bad format, and the text is
    // then left unchanged.
    int n = _vscwprintf(lpszFormat, measure);
    va_end(measure);
    if (n < 0) {
        va_end(args);
        return;
    }
    // The buffer holds n characters plus the terminator, which is written explicitly. For example,
    // "%d" with 42 measures 2 and allocates 3.
    wchar_t* buffer = new wchar_t[n + 1];
    _vsnwprintf(buffer, n + 1, lpszFormat, args);
    buffer[n] = L'\0';
    va_end(args);
    SetText(buffer);
    delete[] buffer;
}

bool CControlUI::IsResourceText() const {
    return m_bResourceText;
}

void CControlUI::SetResourceText(bool bResource) {
    if (m_bResourceText == bResource) return;
    m_bResourceText = bResource;
    Invalidate();
}

int CControlUI::GetResourceID() const {
    return m_iResourceID;
}

void CControlUI::SetResourceID(int iResourceID) {
    if (m_iResourceID == iResourceID) return;
    m_iResourceID = iResourceID;
    Invalidate();
}

CLangPackageUI* CControlUI::GetLangPackage() const {
    return UIGetLangPackage(m_pManager, m_sSkinFile);
}

void CControlUI::SetSkinFile(LPCTSTR pstrSkinFile) {
    m_sSkinFile = pstrSkinFile;
}

CUIString CControlUI::GetSkinFile() const {
    return m_sSkinFile;
}

bool CControlUI::IsDragEnabled() const {
    return m_bDragEnabled;
}

void CControlUI::SetDragEnable(bool bDrag) {
    m_bDragEnabled = bDrag;
}

bool CControlUI::IsDropEnabled() const {
    return m_bDropEnabled;
}

void CControlUI::SetDropEnable(bool bDrop) {
    m_bDropEnabled = bDrop;
}

// The gradient string is only stored and repainted here; how it is drawn is up to the painting
// code.
void CControlUI::SetGradient(LPCTSTR pStrImage) {
    if (m_sGradient == pStrImage) return;
    m_sGradient = pStrImage;
    Invalidate();
}

void CControlUI::SetBkImage(LPCTSTR pStrImage) {
    // The manager is asked to remove the image named by the new value before the equality check,
    // so this happens even when the value equals the current image.
    if (m_pManager != nullptr) m_pManager->RemoveImage(pStrImage);
    if (m_sBkImage == pStrImage) return;
    m_sBkImage = pStrImage;
    Invalidate();
}

// This gives the item rectangle shifted by the parent's top-left corner. For example, an item at
// {110,60,210,90} inside a parent at {100,50,...} gives {10,10,110,40}. Without a parent the
// result is all zero.
RECT CControlUI::GetRelativePos() const {
    if (m_pParent == nullptr) return RECT{0, 0, 0, 0};
    RECT rcParent = m_pParent->GetPos();
    RECT rc = m_rcItem;
    rc.left -= rcParent.left;
    rc.right -= rcParent.left;
    rc.top -= rcParent.top;
    rc.bottom -= rcParent.top;
    return rc;
}

RECT CControlUI::GetClientPos() const {
    return m_rcItem;
}

const RECT& CControlUI::GetPos() const {
    return m_rcItem;
}

void CControlUI::SetPos(RECT rc, bool bNeedInvalidate) {
    // An inverted rectangle collapses to zero width or height at its left or top edge rather than
    // being swapped.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;

    // The area to repaint starts from the old rectangle, so the place the control leaves is
    // cleared too. A never-placed control, whose old rectangle is empty, starts from the new one.
    RECT invalidateRc = IsRectEmptyRect(m_rcItem) ? rc : m_rcItem;
    m_rcItem = rc;
    // Without a manager the position is only stored: no OnSize callback, no update flag change and
    // no repaint.
    if (m_pManager == nullptr) return;

    // m_bSetPos stops a handler that calls SetPos from within OnSize from firing OnSize again
    // recursively.
    if (!m_bSetPos) {
        m_bSetPos = true;
        if (OnSize) OnSize(this);
        m_bSetPos = false;
    }

    m_bUpdateNeeded = false;

    if (bNeedInvalidate && IsVisible()) {
        // The old and new rectangles are merged, then clipped by each ancestor in turn. For
        // example, old {0,0,50,20}, new {40,0,100,20} and parent {0,0,80,300} give {0,0,80,20}. A
        // hidden ancestor or an empty overlap stops the repaint entirely.
        UnionRects(invalidateRc, invalidateRc, m_rcItem);
        for (CControlUI* pParent = GetParent(); pParent != nullptr; pParent = pParent->GetParent()) {
            if (!pParent->IsVisible()) return;
            if (!IntersectRects(invalidateRc, invalidateRc, pParent->GetPos())) return;
        }
        m_pManager->Invalidate(invalidateRc);
    }
}

// Only the stored fixed offset shifts, followed by a parent relayout request. m_rcItem changes
// when layout next calls SetPos.
void CControlUI::Move(SIZE szOffset, bool bNeedInvalidate) {
    m_cXY.cx += szOffset.cx;
    m_cXY.cy += szOffset.cy;
    NeedParentUpdate();
}

// The base control positions no children, so it always reports false and leaves rc untouched.
bool CControlUI::CalcPos(CControlUI* pChildControl, RECT& rc) {
    return false;
}

int CControlUI::GetWidth() const {
    return m_rcItem.right - m_rcItem.left;
}

int CControlUI::GetHeight() const {
    return m_rcItem.bottom - m_rcItem.top;
}

int CControlUI::GetX() const {
    return m_rcItem.left;
}

int CControlUI::GetY() const {
    return m_rcItem.top;
}

// The DPI scale is a percentage with 100 as identity. Rounding goes half away from zero: 15 at
// scale 150 is 2250, (2250 + 50) / 100 = 23, and -15 gives -23. Without a manager the value is
// returned unscaled.
int CControlUI::ScaleValue(int value) const {
    if (m_pManager == nullptr) return value;
    // Rounded like the DPI object's Scale, which answers -1 when the result leaves the int range
    // (a huge markup width or step would turn into -1): the result saturates instead.
    const long long product = static_cast<long long>(value) * m_pManager->GetDPIObj()->GetScale();
    const long long scaled = product >= 0 ? (product + 50) / 100 : -((-product + 50) / 100);
    if (scaled > INT_MAX) return INT_MAX;
    if (scaled < INT_MIN) return INT_MIN;
    return static_cast<int>(scaled);
}

// Unlike ScaleValue, this uses the DPI object's own Scale on the whole rectangle, so none of
// ScaleValue's saturation is applied here.
RECT CControlUI::ScaleRect(RECT rc) const {
    if (m_pManager == nullptr) return rc;
    m_pManager->GetDPIObj()->Scale(&rc);
    return rc;
}

RECT CControlUI::GetPadding() const {
    // Padding is four independent widths, not a rectangle: scale each one.
    return RECT{ScaleValue(m_rcPadding.left), ScaleValue(m_rcPadding.top), ScaleValue(m_rcPadding.right),
                ScaleValue(m_rcPadding.bottom)};
}

void CControlUI::SetPadding(RECT rcPadding) {
    m_rcPadding = rcPadding;
    NeedParentUpdate();
}

// The offset is stored in markup units and scaled on each read, so a DPI change takes effect
// without resetting it.
SIZE CControlUI::GetFixedXY() const {
    return SIZE{ScaleValue(m_cXY.cx), ScaleValue(m_cXY.cy)};
}

void CControlUI::SetFixedXY(SIZE szXY) {
    m_cXY = szXY;
    NeedParentUpdate();
}

int CControlUI::GetFixedWidth() const {
    return ScaleValue(m_cxyFixed.cx);
}

// Negative widths are rejected and the old value kept. The stored value is unscaled, and
// GetFixedWidth scales it on each read.
void CControlUI::SetFixedWidth(int cx) {
    if (cx < 0) return;
    m_cxyFixed.cx = cx;
    NeedParentUpdate();
}

int CControlUI::GetFixedHeight() const {
    return ScaleValue(m_cxyFixed.cy);
}

void CControlUI::SetFixedHeight(int cy) {
    if (cy < 0) return;
    m_cxyFixed.cy = cy;
    NeedParentUpdate();
}

int CControlUI::GetFixedWidthPercent() const {
    return m_cxyFixedPercent.cx;
}

// Only 0 through 100 are accepted; anything else leaves the previous percentage.
void CControlUI::SetFixedWidthPercent(int iPercent) {
    if (iPercent < 0 || iPercent > 100) return;
    m_cxyFixedPercent.cx = iPercent;
    NeedParentUpdate();
}

int CControlUI::GetFixedHeightPercent() const {
    return m_cxyFixedPercent.cy;
}

void CControlUI::SetFixedHeightPercent(int iPercent) {
    if (iPercent < 0 || iPercent > 100) return;
    m_cxyFixedPercent.cy = iPercent;
    NeedParentUpdate();
}

int CControlUI::GetMinWidth() const {
    return ScaleValue(m_cxyMin.cx);
}

// Repeating the current value or passing a negative one returns early, so neither triggers a
// relayout.
void CControlUI::SetMinWidth(int cx) {
    if (m_cxyMin.cx == cx || cx < 0) return;
    m_cxyMin.cx = cx;
    NeedParentUpdate();
}

int CControlUI::GetMaxWidth() const {
    return ScaleValue(m_cxyMax.cx);
}

void CControlUI::SetMaxWidth(int cx) {
    if (m_cxyMax.cx == cx || cx < 0) return;
    m_cxyMax.cx = cx;
    NeedParentUpdate();
}

int CControlUI::GetMinHeight() const {
    return ScaleValue(m_cxyMin.cy);
}

void CControlUI::SetMinHeight(int cy) {
    if (m_cxyMin.cy == cy || cy < 0) return;
    m_cxyMin.cy = cy;
    NeedParentUpdate();
}

int CControlUI::GetMaxHeight() const {
    return ScaleValue(m_cxyMax.cy);
}

void CControlUI::SetMaxHeight(int cy) {
    if (m_cxyMax.cy == cy || cy < 0) return;
    m_cxyMax.cy = cy;
    NeedParentUpdate();
}

TPercentInfo CControlUI::GetFloatPercent() const {
    return m_piFloatPercent;
}

void CControlUI::SetFloatPercent(TPercentInfo piFloatPercent) {
    m_piFloatPercent = piFloatPercent;
    NeedParentUpdate();
}

void CControlUI::SetFloatAlign(UINT uAlign) {
    m_uFloatAlign = uAlign;
    NeedParentUpdate();
}

UINT CControlUI::GetFloatAlign() const {
    return m_uFloatAlign;
}

void CControlUI::SetFloatPosition(POINT ptPosition) {
    m_ptFloatPosition = ptPosition;
    NeedParentUpdate();
}

POINT CControlUI::GetFloatPosition() const {
    return m_ptFloatPosition;
}

bool CControlUI::IsAutoCalcWidth() const {
    return m_bAutoCalcWidth;
}

void CControlUI::SetAutoCalcWidth(bool bAutoCalcWidth) {
    m_bAutoCalcWidth = bAutoCalcWidth;
}

bool CControlUI::IsAutoCalcHeight() const {
    return m_bAutoCalcHeight;
}

void CControlUI::SetAutoCalcHeight(bool bAutoCalcHeight) {
    m_bAutoCalcHeight = bAutoCalcHeight;
}

CUIString CControlUI::GetToolTip() const {
    return UIResolveControlText(m_pManager, m_sSkinFile, m_iResourceID, m_bResourceText, m_sToolTip,
                                UILangText::ToolTip);
}

// "<n>" in a tooltip becomes a CRLF line break. This is a different marker from the "{\n}" that
// SetText replaces. Null is treated as empty.
void CControlUI::SetToolTip(LPCTSTR pstrText) {
    CUIString strTemp(pstrText != nullptr ? pstrText : L"");
    strTemp.Replace(L"<n>", L"\r\n");
    m_sToolTip = strTemp;
}

void CControlUI::SetToolTipWidth(int nWidth) {
    m_nTooltipWidth = nWidth;
}

// The width is stored unscaled; the 300 default is scaled like any markup width.
int CControlUI::GetToolTipWidth() const {
    return ScaleValue(m_nTooltipWidth);
}

WORD CControlUI::GetCursor() const {
    return m_wCursor;
}

void CControlUI::SetCursor(WORD wCursor) {
    m_wCursor = wCursor;
    Invalidate();
}

TCHAR CControlUI::GetShortcut() const {
    return m_chShortcut;
}

void CControlUI::SetShortcut(TCHAR ch) {
    m_chShortcut = ch;
}

bool CControlUI::IsContextMenuUsed() const {
    return m_bMenuUsed;
}

void CControlUI::SetContextMenuUsed(bool bMenuUsed) {
    m_bMenuUsed = bMenuUsed;
}

const CUIString& CControlUI::GetUserData() const {
    return m_sUserData;
}

void CControlUI::SetUserData(LPCTSTR pstrText) {
    m_sUserData = pstrText;
}

UINT_PTR CControlUI::GetTag() const {
    return m_pTag;
}

void CControlUI::SetTag(UINT_PTR pTag) {
    m_pTag = pTag;
}

// The control counts as visible only while both its own flag and the internal flag set by
// containers are true.
bool CControlUI::IsVisible() const {
    return m_bVisible && m_bInternVisible;
}

void CControlUI::SetVisible(bool bVisible) {
    if (m_bVisible == bVisible) return;
    // The combined visibility is captured before the change. A relayout is requested only when it
    // actually flips, so toggling m_bVisible on an internally hidden control changes no layout.
    bool v = IsVisible();
    m_bVisible = bVisible;
    // The focus flag is cleared on every change, and the manager drops focus only when this
    // control held it and is being hidden.
    m_bFocused = false;
    if (!bVisible && m_pManager != nullptr && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
    if (IsVisible() != v) NeedParentUpdate();
}

// This has no equality check and requests no relayout; only focus is dropped when hiding.
void CControlUI::SetInternVisible(bool bVisible) {
    m_bInternVisible = bVisible;
    if (!bVisible && m_pManager != nullptr && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
}

bool CControlUI::IsEnabled() const {
    return m_bEnabled;
}

void CControlUI::SetEnabled(bool bEnabled) {
    if (m_bEnabled == bEnabled) return;
    m_bEnabled = bEnabled;
    Invalidate();
}

bool CControlUI::IsMouseEnabled() const {
    return m_bMouseEnabled;
}

void CControlUI::SetMouseEnabled(bool bEnabled) {
    m_bMouseEnabled = bEnabled;
}

bool CControlUI::IsKeyboardEnabled() const {
    return m_bKeyboardEnabled;
}

void CControlUI::SetKeyboardEnabled(bool bEnabled) {
    m_bKeyboardEnabled = bEnabled;
}

bool CControlUI::IsFocused() const {
    return m_bFocused;
}

bool CControlUI::IsFloat() const {
    return m_bFloat;
}

void CControlUI::SetFloat(bool bFloat) {
    if (m_bFloat == bFloat) return;
    m_bFloat = bFloat;
    NeedParentUpdate();
}

bool CControlUI::IsHot() const {
    return m_bHot;
}

void CControlUI::SetHot(bool bHot) {
    m_bHot = bHot;
}

CControlUI* CControlUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
    // Each requested filter rejects the control before Proc is called. Proc decides the final
    // result for a control that passes.
    if ((uFlags & UIFIND_VISIBLE) != 0 && !IsVisible()) return nullptr;
    if ((uFlags & UIFIND_ENABLED) != 0 && !IsEnabled()) return nullptr;
    if ((uFlags & UIFIND_HITTEST) != 0) {
        // For a hit test, pData must point to a POINT. The rectangle is half-open, so a point on
        // the right or bottom edge misses. For example, (10,5) misses {0,0,10,10}.
        if (!m_bMouseEnabled || pData == nullptr) return nullptr;
        const POINT& pt = *static_cast<const POINT*>(pData);
        if (pt.x < m_rcItem.left || pt.x >= m_rcItem.right || pt.y < m_rcItem.top || pt.y >= m_rcItem.bottom)
            return nullptr;
    }
    return Proc(this, pData);
}

void CControlUI::Init() {
    // The class-specific DoInit runs before the user's OnInit callback, so the callback sees a
    // fully initialized control.
    DoInit();
    if (OnInit) OnInit(this);
}

void CControlUI::DoInit() {}

SIZE CControlUI::EstimateSize(SIZE szAvailable) {
    // While a pane animation runs, or the pane is hidden, layout gets the current animated size.
    // Otherwise it gets the scaled fixed size, which is 0 when no fixed size was set.
    if (m_nPaneAnimation != 0 || !m_bPaneVisible) return m_szAnimationCurrent;
    return SIZE{GetFixedWidth(), GetFixedHeight()};
}

bool CControlUI::IsPaneVisible() const {
    return m_bPaneVisible;
}

void CControlUI::SetAnimation(int nAnimation) {
    m_nAnimation = nAnimation;
}

int CControlUI::GetAnimation() const {
    return m_nAnimation;
}

void CControlUI::SetFrameCount(int nFrameCount) {
    m_nFrameCount = nFrameCount;
}

int CControlUI::GetFrameCount() const {
    return m_nFrameCount;
}

void CControlUI::SetFrameDelay(int nDelay) {
    m_nFrameDelay = nDelay;
}

int CControlUI::GetFrameDelay() const {
    return m_nFrameDelay;
}

void CControlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (pstrName == nullptr) return;
    if (pstrValue == nullptr) pstrValue = L"";

    // A value that names a style applies that style, whatever the attribute is.
    if (m_pManager != nullptr) {
        LPCTSTR pStyle = m_pManager->GetStyle(pstrValue);
        if (pStyle != nullptr) {
            ApplyAttributeList(pStyle);
            return;
        }
    }

    if (EqualsNoCase(pstrName, L"pos")) {
        int v[4];
        uiattr::ReadInts(pstrValue, v, 4);
        // "x1,y1,x2,y2" sets the offset and size. For example, "10,20,110,50" gives offset
        // (10,20), width 100 and height 30. A negative left or top falls back to the right or
        // bottom number. A negative difference is dropped by SetFixedWidth or SetFixedHeight.
        SetFixedXY(SIZE{v[0] >= 0 ? v[0] : v[2], v[1] >= 0 ? v[1] : v[3]});
        SetFixedWidth(SaturatingDiff(v[2], v[0]));
        SetFixedHeight(SaturatingDiff(v[3], v[1]));
    } else if (EqualsNoCase(pstrName, L"float")) {
        // Without a comma the value is a plain boolean. With commas, the four reals become the
        // float percentages and floating is switched on.
        if (wcschr(pstrValue, L',') == nullptr) {
            SetFloat(uiattr::ReadBool(pstrValue));
        } else {
            double v[4];
            uiattr::ReadReals(pstrValue, v, 4);
            SetFloatPercent(TPercentInfo{v[0], v[1], v[2], v[3]});
            SetFloat(true);
        }
    } else if (EqualsNoCase(pstrName, L"floatpercent")) {
        int v[4];
        uiattr::ReadInts(pstrValue, v, 4);
        // These are integer percentages scaled to fractions. For example, "50,0,100,100" gives
        // 0.5, 0, 1 and 1.
        SetFloatPercent(TPercentInfo{v[0] / 100.0, v[1] / 100.0, v[2] / 100.0, v[3] / 100.0});
    } else if (EqualsNoCase(pstrName, L"floatalign")) {
        // Words adjust the current alignment rather than replacing it. Each horizontal word clears
        // the other horizontal bits and each vertical word the other vertical bits, so later words
        // win. "null" clears everything and unknown words are ignored.
        UINT uAlign = GetFloatAlign();
        CUIString word;
        LPCTSTR p = pstrValue;
        while (*p != L'\0') {
            p = NextWord(p, word);
            if (word.IsEmpty()) break;
            if (word.CompareNoCase(L"null") == 0) {
                uAlign = 0;
            } else if (word.CompareNoCase(L"left") == 0) {
                uAlign &= ~(UIALIGN_CENTER | UIALIGN_RIGHT);
            } else if (word.CompareNoCase(L"center") == 0) {
                uAlign &= ~UIALIGN_RIGHT;
                uAlign |= UIALIGN_CENTER;
            } else if (word.CompareNoCase(L"right") == 0) {
                uAlign &= ~UIALIGN_CENTER;
                uAlign |= UIALIGN_RIGHT;
            } else if (word.CompareNoCase(L"top") == 0) {
                uAlign &= ~(UIALIGN_VCENTER | UIALIGN_BOTTOM);
            } else if (word.CompareNoCase(L"vcenter") == 0) {
                uAlign &= ~UIALIGN_BOTTOM;
                uAlign |= UIALIGN_VCENTER;
            } else if (word.CompareNoCase(L"bottom") == 0) {
                uAlign &= ~UIALIGN_VCENTER;
                uAlign |= UIALIGN_BOTTOM;
            }
        }
        SetFloatAlign(uAlign);
    } else if (EqualsNoCase(pstrName, L"floatvalign")) {
        // The vertical bits are cleared up front but written back only on a case-sensitive
        // substring match, tried in the order top, vcenter, bottom. A value matching none leaves
        // the alignment unchanged.
        UINT uAlign = GetFloatAlign() & ~(UIALIGN_VCENTER | UIALIGN_BOTTOM);
        if (wcsstr(pstrValue, L"top") != nullptr) {
            SetFloatAlign(uAlign);
        } else if (wcsstr(pstrValue, L"vcenter") != nullptr) {
            SetFloatAlign(uAlign | UIALIGN_VCENTER);
        } else if (wcsstr(pstrValue, L"bottom") != nullptr) {
            SetFloatAlign(uAlign | UIALIGN_BOTTOM);
        }
    } else if (EqualsNoCase(pstrName, L"floatposition")) {
        int v[2];
        uiattr::ReadInts(pstrValue, v, 2);
        SetFloatPosition(POINT{v[0], v[1]});
    } else if (EqualsNoCase(pstrName, L"padding")) {
        int v[4];
        uiattr::ReadInts(pstrValue, v, 4);
        SetPadding(RECT{v[0], v[1], v[2], v[3]});
    } else if (EqualsNoCase(pstrName, L"gradient")) {
        SetGradient(pstrValue);
    } else if (EqualsNoCase(pstrName, L"bkcolor") || EqualsNoCase(pstrName, L"bkcolor1")) {
        SetBkColor(uiattr::ReadColor(pstrValue, true));
    } else if (EqualsNoCase(pstrName, L"bkcolor2")) {
        SetBkColor2(uiattr::ReadColor(pstrValue, true));
    } else if (EqualsNoCase(pstrName, L"bkcolor3")) {
        SetBkColor3(uiattr::ReadColor(pstrValue, true));
    } else if (EqualsNoCase(pstrName, L"hotbkcolor")) {
        SetHotBkColor(uiattr::ReadColor(pstrValue, false));
    } else if (EqualsNoCase(pstrName, L"focusbkcolor")) {
        SetFocusBkColor(uiattr::ReadColor(pstrValue, false));
    } else if (EqualsNoCase(pstrName, L"forecolor")) {
        SetForeColor(uiattr::ReadColor(pstrValue, true));
    } else if (EqualsNoCase(pstrName, L"bordercolor")) {
        SetBorderColor(uiattr::ReadColor(pstrValue, false));
    } else if (EqualsNoCase(pstrName, L"focusbordercolor")) {
        SetFocusBorderColor(uiattr::ReadColor(pstrValue, false));
    } else if (EqualsNoCase(pstrName, L"hotbordercolor")) {
        SetHotBorderColor(uiattr::ReadColor(pstrValue, false));
    } else if (EqualsNoCase(pstrName, L"colorhsl")) {
        SetColorHSL(uiattr::ReadBool(pstrValue));
    } else if (EqualsNoCase(pstrName, L"bordersize")) {
        // One number sets the uniform size and zeroes the per-side sizes. A comma list sets only
        // the per-side sizes and keeps the uniform one.
        if (wcschr(pstrValue, L',') == nullptr) {
            SetBorderSize(uiattr::ReadInt(pstrValue));
            SetBorderSize(RECT{0, 0, 0, 0});
        } else {
            int v[4];
            uiattr::ReadInts(pstrValue, v, 4);
            SetBorderSize(RECT{v[0], v[1], v[2], v[3]});
        }
    } else if (EqualsNoCase(pstrName, L"leftbordersize")) {
        SetLeftBorderSize(uiattr::ReadInt(pstrValue));
    } else if (EqualsNoCase(pstrName, L"topbordersize")) {
        SetTopBorderSize(uiattr::ReadInt(pstrValue));
    } else if (EqualsNoCase(pstrName, L"rightbordersize")) {
        SetRightBorderSize(uiattr::ReadInt(pstrValue));
    } else if (EqualsNoCase(pstrName, L"bottombordersize")) {
        SetBottomBorderSize(uiattr::ReadInt(pstrValue));
    } else if (EqualsNoCase(pstrName, L"borderstyle")) {
        SetBorderStyle(uiattr::ReadInt(pstrValue));
    } else if (EqualsNoCase(pstrName, L"borderround")) {
        int v[2];
        uiattr::ReadInts(pstrValue, v, 2);
        SetBorderRound(SIZE{v[0], v[1]});
    } else if (EqualsNoCase(pstrName, L"bkimage")) {
        SetBkImage(pstrValue);
    } else if (EqualsNoCase(pstrName, L"foreimage")) {
        SetForeImage(pstrValue);
    } else if (EqualsNoCase(pstrName, L"width")) {
        SetFixedWidth(uiattr::ReadInt(pstrValue));
    } else if (EqualsNoCase(pstrName, L"height")) {
        SetFixedHeight(uiattr::ReadInt(pstrValue));
    } else if (EqualsNoCase(pstrName, L"widthpercent")) {
        SetFixedWidthPercent(uiattr::ReadInt(pstrValue));
    } else if (EqualsNoCase(pstrName, L"heightpercent")) {
        SetFixedHeightPercent(uiattr::ReadInt(pstrValue));
    } else if (EqualsNoCase(pstrName, L"minwidth")) {
        SetMinWidth(uiattr::ReadInt(pstrValue));
    } else if (EqualsNoCase(pstrName, L"minheight")) {
        SetMinHeight(uiattr::ReadInt(pstrValue));
    } else if (EqualsNoCase(pstrName, L"maxwidth")) {
        SetMaxWidth(uiattr::ReadInt(pstrValue));
    } else if (EqualsNoCase(pstrName, L"maxheight")) {
        SetMaxHeight(uiattr::ReadInt(pstrValue));
    } else if (EqualsNoCase(pstrName, L"name")) {
        SetName(pstrValue);
    } else if (EqualsNoCase(pstrName, L"drag")) {
        SetDragEnable(uiattr::ReadBool(pstrValue));
    } else if (EqualsNoCase(pstrName, L"drop")) {
        SetDropEnable(uiattr::ReadBool(pstrValue));
    } else if (EqualsNoCase(pstrName, L"resourcetext")) {
        SetResourceText(uiattr::ReadBool(pstrValue));
    } else if (EqualsNoCase(pstrName, L"resourceid")) {
        SetResourceID(uiattr::ReadInt(pstrValue));
    } else if (EqualsNoCase(pstrName, L"text")) {
        SetText(pstrValue);
    } else if (EqualsNoCase(pstrName, L"tooltip")) {
        SetToolTip(pstrValue);
    } else if (EqualsNoCase(pstrName, L"userdata")) {
        SetUserData(pstrValue);
    } else if (EqualsNoCase(pstrName, L"enabled")) {
        SetEnabled(uiattr::ReadBool(pstrValue));
    } else if (EqualsNoCase(pstrName, L"mouse")) {
        SetMouseEnabled(uiattr::ReadBool(pstrValue));
    } else if (EqualsNoCase(pstrName, L"keyboard")) {
        SetKeyboardEnabled(uiattr::ReadBool(pstrValue));
    } else if (EqualsNoCase(pstrName, L"visible")) {
        SetVisible(uiattr::ReadBool(pstrValue));
    } else if (EqualsNoCase(pstrName, L"shortcut")) {
        // Only the first character is used; an empty value stores the null character.
        SetShortcut(pstrValue[0]);
    } else if (EqualsNoCase(pstrName, L"menu")) {
        SetContextMenuUsed(uiattr::ReadBool(pstrValue));
    } else if (EqualsNoCase(pstrName, L"cursor")) {
        for (const CursorName& c : kCursors) {
            if (EqualsNoCase(pstrValue, c.name)) {
                SetCursor(c.id);
                break;
            }
        }
    } else if (EqualsNoCase(pstrName, L"virtualwnd")) {
        SetVirtualWnd(pstrValue);
    } else if (EqualsNoCase(pstrName, L"innerstyle")) {
        // This is a stricter form of ApplyAttributeList's parser. Values end at the first double
        // quote with no nested quoting, entries are split by exactly one blank or comma, and the
        // first malformed pair stops the whole list. Each nested value is a strict substring of
        // the outer one, so the recursion through SetAttribute ends.
        CUIString sList(pstrValue);
        sList.Replace(L"&quot;", L"\"");
        LPCTSTR p = sList;
        // Simple pairs: name="value" where a value runs to the next double quote.
        while (*p != L'\0') {
            LPCTSTR nameStart = p;
            while (*p != L'\0' && *p != L'=')
                p++;
            if (*p != L'=') break;
            CUIString sName;
            sName.Assign(nameStart, static_cast<int>(p - nameStart));
            p++;
            if (*p != L'"') break;
            p++;
            LPCTSTR valueStart = p;
            while (*p != L'\0' && *p != L'"')
                p++;
            if (*p != L'"') break;
            CUIString sValue;
            sValue.Assign(valueStart, static_cast<int>(p - valueStart));
            p++;
            SetAttribute(sName, sValue);
            if (*p != L' ' && *p != L',') break;
            p++;
        }
    } else if (EqualsNoCase(pstrName, L"autocalcwidth")) {
        SetAutoCalcWidth(uiattr::ReadBool(pstrValue));
    } else if (EqualsNoCase(pstrName, L"autocalcheight")) {
        SetAutoCalcHeight(uiattr::ReadBool(pstrValue));
    } else if (EqualsNoCase(pstrName, L"animation")) {
        static const wchar_t* const kAnimations[] = {L"null",          L"vertical",        L"horizontal",
                                                     L"scalevertical", L"scalehorizontal", L"scalesize",
                                                     L"alpha"};
        // The matching word's position in the table becomes the stored animation number, from 0
        // for "null" to 6 for "alpha". An unknown word leaves it unchanged.
        for (int i = 0; i < 7; i++) {
            if (EqualsNoCase(pstrValue, kAnimations[i])) {
                SetAnimation(i);
                break;
            }
        }
    } else if (EqualsNoCase(pstrName, L"framecount")) {
        SetFrameCount(uiattr::ReadInt(pstrValue));
    } else if (EqualsNoCase(pstrName, L"framedelay")) {
        SetFrameDelay(uiattr::ReadInt(pstrValue));
    } else {
        // Script hooks bind to the script engine's functions; without a script engine
        // every binding is empty, so the attribute is consumed and changes nothing.
        for (const wchar_t* hook : kScriptHooks) {
            if (wcscmp(pstrName, hook) == 0) return;
        }
        // Any other name is kept as a custom attribute. If the name is already present, the
        // earlier value stays.
        AddCustomAttribute(pstrName, pstrValue);
    }
}

CControlUI* CControlUI::ApplyAttributeList(LPCTSTR pstrValue) {
    if (pstrValue == nullptr) return this;
    // Styles whose values name styles recurse through SetAttribute and this method, and both share
    // m_nApplyDepth. A self-referring style therefore stops after 16 levels, and the guard
    // decrements on every return path.
    if (m_nApplyDepth >= kMaxApplyDepth) return this;
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { depth++; }
        ~DepthGuard() { depth--; }
    } guard(m_nApplyDepth);

    if (m_pManager != nullptr) {
        LPCTSTR pStyle = m_pManager->GetStyle(pstrValue);
        // A whole value that names a style is replaced by that style's attribute list.
        if (pStyle != nullptr) return ApplyAttributeList(pStyle);
    }

    CUIString sList(pstrValue);
    sList.Replace(L"&quot;", L"\"");
    LPCTSTR p = sList;
    while (*p != L'\0') {
        // The name is everything up to "=", blanks included.
        LPCTSTR nameStart = p;
        while (*p != L'\0' && *p != L'=')
            p++;
        if (*p == L'\0') break;
        CUIString sName;
        sName.Assign(nameStart, static_cast<int>(p - nameStart));
        p++;
        if (*p != L'"') break;
        p++;

        // The value ends at a quote, except for quotes that pair up after an inner
        // "=", so image descriptions keep their single-quoted parts.
        CUIString sValue;
        // The value is given as, for example, file='a.png' corner='1,2,3,4'. Each quote after an
        // inner "=" opens a nested part, and the next quote closes it. The closing double quote,
        // seen with no pending "=", ends the value, and the single quotes stay in the value.
        bool seenEquals = false;
        bool inNested = false;
        while (*p != L'\0') {
            wchar_t c = *p;
            if (c == L'"' || c == L'\'') {
                if (inNested) {
                    inNested = false;
                    seenEquals = false;
                } else if (seenEquals) {
                    inNested = true;
                } else {
                    break;
                }
            } else if (c == L'=' && !inNested) {
                seenEquals = true;
            }
            sValue += c;
            p++;
        }
        // A bare single quote that ends the value, or running out of input, drops the pair and
        // stops the list.
        if (*p == L'\0' || *p == L'\'') break;
        p++;
        SetAttribute(sName, sValue);
        // A pair must be followed by one blank or comma, or parsing stops; trailing text after the
        // last value is ignored.
        if (*p != L' ' && *p != L',') break;
        p++;
    }
    return this;
}

CUIString CControlUI::GetVirtualWnd() const {
    // An unset virtual window is inherited from the nearest ancestor that sets one, or empty at
    // the root.
    if (!m_sVirtualWnd.IsEmpty()) return m_sVirtualWnd;
    if (m_pParent != nullptr) return m_pParent->GetVirtualWnd();
    return CUIString();
}

void CControlUI::SetVirtualWnd(LPCTSTR pstrValue) {
    m_sVirtualWnd = pstrValue;
}

bool CControlUI::IsUpdateNeeded() const {
    return m_bUpdateNeeded;
}

void CControlUI::NeedUpdate() {
    // A hidden control neither flags itself nor repaints, so its update is picked up only after it
    // becomes visible.
    if (!IsVisible()) return;
    m_bUpdateNeeded = true;
    Invalidate();
    if (m_pManager != nullptr) m_pManager->NeedUpdate();
}

void CControlUI::NeedParentUpdate() {
    // The parent relays out and repaints its whole area. A root control falls back to its own
    // update. The manager is told in both branches, even when NeedUpdate already told it.
    if (GetParent() != nullptr) {
        GetParent()->NeedUpdate();
        GetParent()->Invalidate();
    } else {
        NeedUpdate();
    }
    if (m_pManager != nullptr) m_pManager->NeedUpdate();
}

void CControlUI::Invalidate() {
    // This repaints the item rectangle clipped by every ancestor. Unlike SetPos, it checks only
    // this control's own visibility, not that of the ancestors.
    if (!IsVisible()) return;
    RECT invalidateRc = m_rcItem;
    for (CControlUI* pParent = GetParent(); pParent != nullptr; pParent = pParent->GetParent()) {
        if (!IntersectRects(invalidateRc, invalidateRc, pParent->GetPos())) return;
    }
    if (m_pManager != nullptr) m_pManager->Invalidate(invalidateRc);
}

DWORD CControlUI::GetBkColor() const {
    return m_dwBackColor;
}

void CControlUI::SetBkColor(DWORD dwBackColor) {
    if (m_dwBackColor == dwBackColor) return;
    m_dwBackColor = dwBackColor;
    Invalidate();
}

DWORD CControlUI::GetBkColor2() const {
    return m_dwBackColor2;
}

void CControlUI::SetBkColor2(DWORD dwBackColor) {
    if (m_dwBackColor2 == dwBackColor) return;
    m_dwBackColor2 = dwBackColor;
    Invalidate();
}

DWORD CControlUI::GetBkColor3() const {
    return m_dwBackColor3;
}

void CControlUI::SetBkColor3(DWORD dwBackColor) {
    if (m_dwBackColor3 == dwBackColor) return;
    m_dwBackColor3 = dwBackColor;
    Invalidate();
}

DWORD CControlUI::GetHotBkColor() const {
    return m_dwHotBkColor;
}

void CControlUI::SetHotBkColor(DWORD dwColor) {
    m_dwHotBkColor = dwColor;
    Invalidate();
}

DWORD CControlUI::GetFocusBkColor() const {
    return m_dwFocusBkColor;
}

void CControlUI::SetFocusBkColor(DWORD dwColor) {
    m_dwFocusBkColor = dwColor;
    Invalidate();
}

DWORD CControlUI::GetForeColor() const {
    return m_dwForeColor;
}

void CControlUI::SetForeColor(DWORD dwForeColor) {
    if (m_dwForeColor == dwForeColor) return;
    m_dwForeColor = dwForeColor;
    Invalidate();
}

CUIString CControlUI::GetGradient() const {
    return m_sGradient;
}

CUIString CControlUI::GetBkImage() const {
    return m_sBkImage;
}

CUIString CControlUI::GetForeImage() const {
    return m_sForeImage;
}

void CControlUI::SetForeImage(LPCTSTR pStrImage) {
    if (m_sForeImage == pStrImage) return;
    m_sForeImage = pStrImage;
    Invalidate();
}

DWORD CControlUI::GetBorderColor() const {
    return m_dwBorderColor;
}

void CControlUI::SetBorderColor(DWORD dwBorderColor) {
    if (m_dwBorderColor == dwBorderColor) return;
    m_dwBorderColor = dwBorderColor;
    Invalidate();
}

DWORD CControlUI::GetFocusBorderColor() const {
    return m_dwFocusBorderColor;
}

void CControlUI::SetFocusBorderColor(DWORD dwBorderColor) {
    if (m_dwFocusBorderColor == dwBorderColor) return;
    m_dwFocusBorderColor = dwBorderColor;
    Invalidate();
}

DWORD CControlUI::GetHotBorderColor() const {
    return m_dwHotBorderColor;
}

void CControlUI::SetHotBorderColor(DWORD dwColor) {
    if (m_dwHotBorderColor == dwColor) return;
    m_dwHotBorderColor = dwColor;
    Invalidate();
}

bool CControlUI::IsColorHSL() const {
    return m_bColorHSL;
}

void CControlUI::SetColorHSL(bool bColorHSL) {
    if (m_bColorHSL == bColorHSL) return;
    m_bColorHSL = bColorHSL;
    Invalidate();
}

int CControlUI::GetBorderSize() const {
    return ScaleValue(m_nBorderSize);
}

void CControlUI::SetBorderSize(int nSize) {
    // The uniform size is stored unscaled, and GetBorderSize scales it on read. An unchanged value
    // skips the repaint.
    if (m_nBorderSize == nSize) return;
    m_nBorderSize = nSize;
    Invalidate();
}

// The per-side sizes are set independently of the uniform size, with no equality check.
void CControlUI::SetBorderSize(RECT rc) {
    m_rcBorderSize = rc;
    Invalidate();
}

RECT CControlUI::GetBorderRectSize() const {
    // Each side is scaled on its own like padding, not as a rectangle.
    return RECT{ScaleValue(m_rcBorderSize.left), ScaleValue(m_rcBorderSize.top),
                ScaleValue(m_rcBorderSize.right), ScaleValue(m_rcBorderSize.bottom)};
}

int CControlUI::GetLeftBorderSize() const {
    return ScaleValue(m_rcBorderSize.left);
}

void CControlUI::SetLeftBorderSize(int nSize) {
    m_rcBorderSize.left = nSize;
    Invalidate();
}

int CControlUI::GetTopBorderSize() const {
    return ScaleValue(m_rcBorderSize.top);
}

void CControlUI::SetTopBorderSize(int nSize) {
    m_rcBorderSize.top = nSize;
    Invalidate();
}

int CControlUI::GetRightBorderSize() const {
    return ScaleValue(m_rcBorderSize.right);
}

void CControlUI::SetRightBorderSize(int nSize) {
    m_rcBorderSize.right = nSize;
    Invalidate();
}

int CControlUI::GetBottomBorderSize() const {
    return ScaleValue(m_rcBorderSize.bottom);
}

void CControlUI::SetBottomBorderSize(int nSize) {
    m_rcBorderSize.bottom = nSize;
    Invalidate();
}

int CControlUI::GetBorderStyle() const {
    return m_nBorderStyle;
}

void CControlUI::SetBorderStyle(int nStyle) {
    m_nBorderStyle = nStyle;
    Invalidate();
}

SIZE CControlUI::GetBorderRound() const {
    return SIZE{ScaleValue(m_cxyBorderRound.cx), ScaleValue(m_cxyBorderRound.cy)};
}

void CControlUI::SetBorderRound(SIZE cxyRound) {
    m_cxyBorderRound = cxyRound;
    Invalidate();
}

void CControlUI::setInstance(HINSTANCE instance) {
    m_instance = instance;
}

HINSTANCE CControlUI::getInstance() const {
    return m_instance;
}

void CControlUI::AddCustomAttribute(LPCTSTR pstrName, LPCTSTR pstrAttr) {
    // Empty or null names and values are ignored, and a name already present keeps its first
    // value. The map owns each heap string, and one the map refuses is freed at once.
    if (pstrName == nullptr || pstrName[0] == L'\0' || pstrAttr == nullptr || pstrAttr[0] == L'\0') return;
    if (m_mCustomAttrHash.Find(pstrName) != nullptr) return;
    CUIString* pCostomAttr = new CUIString(pstrAttr);
    if (!m_mCustomAttrHash.Insert(pstrName, pCostomAttr)) delete pCostomAttr;
}

LPCTSTR CControlUI::GetCustomAttribute(LPCTSTR pstrName) const {
    if (pstrName == nullptr || pstrName[0] == L'\0') return nullptr;
    // The map's Find is not const, hence the cast. The pointer returned stays valid until the
    // attribute is removed or the control is destroyed.
    CUIString* pCostomAttr =
        static_cast<CUIString*>(const_cast<CStdStringPtrMap&>(m_mCustomAttrHash).Find(pstrName));
    return pCostomAttr != nullptr ? static_cast<LPCTSTR>(*pCostomAttr) : nullptr;
}

bool CControlUI::RemoveCustomAttribute(LPCTSTR pstrName) {
    if (pstrName == nullptr || pstrName[0] == L'\0') return false;
    CUIString* pCostomAttr = static_cast<CUIString*>(m_mCustomAttrHash.Find(pstrName));
    if (pCostomAttr == nullptr) return false;
    // The owned string is freed before its key is removed, so the map never hands out a dangling
    // value.
    delete pCostomAttr;
    return m_mCustomAttrHash.Remove(pstrName);
}

void CControlUI::RemoveAllCustomAttribute() {
    // Every owned string is freed by walking the keys. Resize is then called with the same 83 the
    // constructor used.
    for (int i = 0; i < m_mCustomAttrHash.GetSize(); i++) {
        LPCTSTR key = m_mCustomAttrHash.GetAt(i);
        if (key != nullptr) delete static_cast<CUIString*>(m_mCustomAttrHash.Find(key, false));
    }
    m_mCustomAttrHash.Resize(83);
}

CControlUI* CControlUI::GetExtraParent() const {
    return m_pExtraParent;
}

void CControlUI::SetExtraParent(CControlUI* pParent) {
    m_pExtraParent = pParent;
}

void CControlUI::__AddRef() {
    // The count starts at 1 from the constructor.
    m_nRefCount++;
}

void CControlUI::__ReleaseRef() {
    // Dropping to zero or below deletes the control, so the caller must not touch it afterwards.
    if (--m_nRefCount <= 0) delete this;
}
