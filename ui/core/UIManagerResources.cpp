// The paint manager's resource registries (fonts, default attribute lists,
// styles, window attributes, default colours), the DPI helper and the window
// settings that markup gives.
#include "ui/core/UIManager.h"

#include "ui/controls/UIControl.h"
#include "ui/markup/UISkinFile.h"

#include <algorithm>
#include <climits>
#include <cwchar>

namespace {

// MulDiv's rounding: the exact quotient rounded half away from zero; -1 when the
// divisor is 0 or the result does not fit.
int MulDivRound(int number, int numerator, int denominator) {
    // Example: MulDivRound(150, 96, 100) gives (14400+50)/100 = 144. MulDivRound(-1, 1, 2) gives
    // -1, because rounding is done on the magnitudes and the sign is put back afterwards.
    if (denominator == 0) return -1;
    // In 64 bits, any two int factors and the negation of INT_MIN fit.
    long long product = static_cast<long long>(number) * numerator;
    long long half = (denominator < 0 ? -static_cast<long long>(denominator) : denominator) / 2;
    bool negative = (product < 0) != (denominator < 0);
    long long absProduct = product < 0 ? -product : product;
    long long absDen = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
    long long q = (absProduct + half) / absDen;
    if (negative) q = -q;
    // Results outside int fall back to -1.
    if (q > 0x7FFFFFFFLL || q < -0x7FFFFFFFLL - 1) return -1;
    return static_cast<int>(q);
}

// The decimal id is the map key: id 12 becomes "12".
CUIString FontKey(int id) {
    CUIString key;
    key.SmallFormat(L"%d", id);
    return key;
}

// Deletes the GDI font before the record that owns it.
void DeleteFontInfo(TFontInfo* p) {
    if (p == nullptr) return;
    if (p->hFont != nullptr) DeleteObject(p->hFont);
    delete p;
}

bool FontMatches(const TFontInfo* p, LPCTSTR name, int size, bool bold, bool underline, bool italic) {
    return p != nullptr && p->sFontName == name && p->iSize == size && p->bBold == bold &&
           p->bUnderline == underline && p->bItalic == italic;
}

} // namespace

// Shared by every manager in the process.
TResInfo CPaintManagerUI::m_SharedResInfo;
CStdPtrArray CPaintManagerUI::m_aPlugins;

// ---- CDPI ----

CDPI::CDPI() : m_nScaleFactor(100), m_nScaleFactorSDA(0), m_Awareness(2) {
    // 96 DPI gives a factor of 100. This first call also fills m_nScaleFactorSDA, because it is
    // still 0.
    SetScale(96);
}

int CDPI::GetDPIAwareness() const {
    return m_Awareness;
}

void CDPI::SetDPIAwareness(int awareness) {
    m_Awareness = awareness;
}

// Derived back from the scale: a factor of 150 gives 150*96/100 = 144.
int CDPI::GetDPI() const {
    if (m_Awareness == 0) return 96;
    return MulDivRound(GetScale(), 96, 100);
}

// Awareness 0 is fixed at 100, and 1 uses m_nScaleFactorSDA. Any other value uses the current
// factor.
int CDPI::GetScale() const {
    if (m_Awareness == 0) return 100;
    if (m_Awareness == 1) return m_nScaleFactorSDA;
    return m_nScaleFactor;
}

void CDPI::SetScale(UINT uDPI) {
    // 144 DPI gives 144*100/96 = 150. m_nScaleFactorSDA is filled only while it is 0, so here that
    // is the constructor's call.
    m_nScaleFactor = MulDivRound(static_cast<int>(uDPI), 100, 96);
    if (m_nScaleFactorSDA == 0) m_nScaleFactorSDA = m_nScaleFactor;
}

int CDPI::Scale(int iValue) const {
    if (m_Awareness == 0) return iValue;
    // At 150, 10 becomes 15; at 125, 3 becomes (375+50)/100 = 4.
    return MulDivRound(iValue, GetScale(), 100);
}

int CDPI::ScaleBack(int iValue) const {
    if (m_Awareness == 0) return iValue;
    // At 150, 15 becomes 10. A scale of 0 makes MulDivRound return -1.
    return MulDivRound(iValue, 100, GetScale());
}

// Left and top are scaled as positions, while width and height are scaled separately and added. At
// 150, {1,1,4,4} has width 3, which becomes 5, and left 1 becomes 2, so right is 7; right is not
// scaled on its own.
void CDPI::Scale(RECT* pRect) const {
    // Sizes and edges are summed in 64 bits and kept in range, so extreme rectangles from markup
    // cannot overflow.
    auto clamp = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
    auto scale = [this, clamp](long long v) {
        if (m_Awareness == 0) return v;
        return static_cast<long long>(MulDivRound(clamp(v), GetScale(), 100));
    };
    // In 64 bits, because right minus left of extreme edges may not fit in int.
    const long long width = static_cast<long long>(pRect->right) - pRect->left;
    const long long height = static_cast<long long>(pRect->bottom) - pRect->top;
    const long long left = scale(pRect->left);
    const long long top = scale(pRect->top);
    pRect->left = clamp(left);
    pRect->top = clamp(top);
    pRect->right = clamp(left + scale(width));
    pRect->bottom = clamp(top + scale(height));
}

void CDPI::Scale(POINT* pPoint) const {
    pPoint->x = Scale(pPoint->x);
    pPoint->y = Scale(pPoint->y);
}

void CDPI::Scale(SIZE* pSize) const {
    pSize->cx = Scale(pSize->cx);
    pSize->cy = Scale(pSize->cy);
}

// ---- manager ----

CPaintManagerUI::CPaintManagerUI()
    : m_pDPI(nullptr), m_bForceUseSharedRes(false), m_szInitWindowSize{0, 0}, m_szMinWindow{0, 0},
      m_szMaxWindow{0, 0}, m_rcSizeBox{0, 0, 0, 0}, m_rcCaption{0, 0, 0, 0}, m_szRoundCorner{0, 0},
      m_bShowUpdateRect(false), m_bUseGdiplusText(false), m_trh(0), m_bInitWindowParameter(false),
      m_hWndPaint(nullptr), m_bUpdateNeeded(false), m_rcLayeredUpdate{0, 0, 0, 0},
      m_bLayered(false), m_ptLastMousePos{-1, -1} {
    // A window starts with the process-wide default colours and an empty default
    // font, which means "use the shared one".
    m_ResInfo.m_dwDefaultDisabledColor = m_SharedResInfo.m_dwDefaultDisabledColor;
    // A window starts with the process-wide colours. Later shared changes reach it only while its
    // value still equals the old shared one.
    m_ResInfo.m_dwDefaultFontColor = m_SharedResInfo.m_dwDefaultFontColor;
    m_ResInfo.m_dwDefaultLinkFontColor = m_SharedResInfo.m_dwDefaultLinkFontColor;
    m_ResInfo.m_dwDefaultLinkHoverFontColor = m_SharedResInfo.m_dwDefaultLinkHoverFontColor;
    m_ResInfo.m_dwDefaultSelectedBkColor = m_SharedResInfo.m_dwDefaultSelectedBkColor;
    // Only the first manager creates the shared default font, because the call returns early once
    // a handle exists.
    InitSharedDefaultFont();
    CShadowUI::Initialize(m_hInstance);
}

CPaintManagerUI::~CPaintManagerUI() {
    // Window state is released before the delayed-cleanup controls are deleted. Only this window's
    // fonts, images and strings are freed; the shared set stays.
    ReleaseWindowState();
    for (int i = 0; i < m_aDelayedCleanup.GetSize(); i++)
        delete static_cast<CControlUI*>(m_aDelayedCleanup[i]);
    m_aDelayedCleanup.Empty();
    FreeFonts(m_ResInfo);
    // The window's own default font is not in m_CustomFonts, so it is deleted separately.
    if (m_ResInfo.m_DefaultFontInfo.hFont != nullptr) DeleteObject(m_ResInfo.m_DefaultFontInfo.hFont);
    FreeImages(m_ResInfo);
    FreeStrings(m_ResInfo.m_AttrHash);
    FreeStrings(m_ResInfo.m_StyleHash);
    FreeStrings(m_mWindowCustomAttrHash);
    for (int i = 0; i < m_aFonts.GetSize(); i++)
        RemoveFontMemResourceEx(m_aFonts[i]);
    m_aFonts.Empty();
    delete m_pDPI;
}

CDPI* CPaintManagerUI::GetDPIObj() {
    // Created on first use; the destructor deletes it.
    if (m_pDPI == nullptr) m_pDPI = new CDPI();
    return m_pDPI;
}

TResInfo& CPaintManagerUI::TargetRes(bool bShared) {
    // With the force flag, every write that takes a bShared flag goes to the shared set, even when
    // bShared is false.
    return (bShared || m_bForceUseSharedRes) ? m_SharedResInfo : m_ResInfo;
}

void CPaintManagerUI::FreeFonts(TResInfo& res) {
    for (int i = 0; i < res.m_CustomFonts.GetSize(); i++) {
        LPCTSTR key = res.m_CustomFonts.GetAt(i);
        // Each record and its GDI font are freed before the map is emptied, because RemoveAll only
        // drops the pointers.
        if (key != nullptr) DeleteFontInfo(static_cast<TFontInfo*>(res.m_CustomFonts.Find(key, false)));
    }
    res.m_CustomFonts.RemoveAll();
}

void CPaintManagerUI::FreeStrings(CStdStringPtrMap& map) {
    for (int i = 0; i < map.GetSize(); i++) {
        LPCTSTR key = map.GetAt(i);
        if (key != nullptr) delete static_cast<CUIString*>(map.Find(key, false));
    }
    map.RemoveAll();
}

void CPaintManagerUI::RemoveAllSharedResources() {
    FreeFonts(m_SharedResInfo);
    FreeImages(m_SharedResInfo);
    FreeStrings(m_SharedResInfo.m_AttrHash);
    FreeStrings(m_SharedResInfo.m_StyleHash);
    if (m_SharedResInfo.m_DefaultFontInfo.hFont != nullptr)
        DeleteObject(m_SharedResInfo.m_DefaultFontInfo.hFont);
    // Reset to an empty record, so the next manager constructed makes the shared default font
    // again.
    m_SharedResInfo.m_DefaultFontInfo = TFontInfo();
}

// ---- fonts ----

namespace {

// A LOGFONT for a markup font: the system GUI font with the given face, height and style.
HFONT CreateMarkupFont(LPCTSTR pStrFontName, int height, bool bBold, bool bUnderline, bool bItalic,
                       BYTE quality) {
    // Starts from the stock GUI font's LOGFONT, so any field not set here follows it. Style flags
    // are only switched on; false keeps the stock setting. A quality of 0 keeps the stock quality.
    LOGFONTW lf = {};
    HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
    if (stock != nullptr) GetObjectW(stock, sizeof(LOGFONTW), &lf);
    if (pStrFontName != nullptr && pStrFontName[0] != L'\0')
        lstrcpynW(lf.lfFaceName, pStrFontName, LF_FACESIZE);
    lf.lfCharSet = DEFAULT_CHARSET;
    // A negative height asks GDI for the character height rather than the cell height.
    lf.lfHeight = -height;
    if (bBold) lf.lfWeight = FW_BOLD;
    if (bUnderline) lf.lfUnderline = TRUE;
    if (bItalic) lf.lfItalic = TRUE;
    if (quality != 0) lf.lfQuality = quality;
    return CreateFontIndirectW(&lf);
}

} // namespace

void CPaintManagerUI::InitSharedDefaultFont() {
    if (m_SharedResInfo.m_DefaultFontInfo.hFont != nullptr) return;
    LOGFONTW lf = {};
    HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
    if (stock == nullptr || GetObjectW(stock, sizeof(LOGFONTW), &lf) == 0) return;
    lf.lfCharSet = DEFAULT_CHARSET;
    HFONT hFont = CreateFontIndirectW(&lf);
    if (hFont == nullptr) return;
    TFontInfo& info = m_SharedResInfo.m_DefaultFontInfo;
    info = TFontInfo();
    // id -1 marks the default record, which is not keyed in any font map.
    info.id = -1;
    info.hFont = hFont;
    info.sFontName = lf.lfFaceName;
    info.iSize = -lf.lfHeight;
    // Counts as bold from FW_BOLD (700) upward.
    info.bBold = lf.lfWeight >= FW_BOLD;
    info.bUnderline = lf.lfUnderline != 0;
    info.bItalic = lf.lfItalic != 0;
}

HFONT CPaintManagerUI::AddFont(int id, LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline,
                               bool bItalic, bool bShared) {
    // The GDI height is DPI-scaled, but iSize keeps the markup size, so RebuildFont can scale
    // again.
    HFONT hFont = CreateMarkupFont(pStrFontName, GetDPIObj()->Scale(nSize), bBold, bUnderline, bItalic, 0);
    if (hFont == nullptr) return nullptr;
    TFontInfo* pFontInfo = new TFontInfo();
    pFontInfo->id = id;
    pFontInfo->hFont = hFont;
    pFontInfo->sFontName = pStrFontName != nullptr ? pStrFontName : L"";
    pFontInfo->iSize = nSize;
    pFontInfo->bBold = bBold;
    pFontInfo->bUnderline = bUnderline;
    pFontInfo->bItalic = bItalic;

    TResInfo& res = TargetRes(bShared);
    CUIString key = FontKey(id);
    TFontInfo* pOld = static_cast<TFontInfo*>(res.m_CustomFonts.Find(key));
    // An existing font with the same id is replaced, and its handle is deleted first.
    if (pOld != nullptr) {
        DeleteFontInfo(pOld);
        res.m_CustomFonts.Remove(key);
    }
    // If the insert fails, the new font is freed and nullptr is returned. A returned handle is
    // owned by the map.
    if (!res.m_CustomFonts.Insert(key, pFontInfo)) {
        DeleteFontInfo(pFontInfo);
        return nullptr;
    }
    return hFont;
}

void CPaintManagerUI::SetDefaultFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline,
                                     bool bItalic, bool bShared) {
    HFONT hFont = CreateMarkupFont(pStrFontName, GetDPIObj()->Scale(nSize), bBold, bUnderline, bItalic, 0);
    // On failure the previous default stays.
    if (hFont == nullptr) return;
    TFontInfo& info = TargetRes(bShared).m_DefaultFontInfo;
    if (info.hFont != nullptr) DeleteObject(info.hFont);
    info = TFontInfo();
    info.id = -1;
    info.hFont = hFont;
    info.sFontName = pStrFontName != nullptr ? pStrFontName : L"";
    info.iSize = nSize;
    info.bBold = bBold;
    info.bUnderline = bUnderline;
    info.bItalic = bItalic;
}

TFontInfo* CPaintManagerUI::GetDefaultFontInfo() {
    // The window's default wins only while it has a face name. A default set with a null or empty
    // name stores an empty name, so the shared default is used instead.
    if (!m_ResInfo.m_DefaultFontInfo.sFontName.IsEmpty()) return &m_ResInfo.m_DefaultFontInfo;
    return &m_SharedResInfo.m_DefaultFontInfo;
}

HFONT CPaintManagerUI::GetFont(int id) {
    // A negative id goes straight to the default. Otherwise the window's fonts are searched, then
    // the shared fonts, then the default is used.
    if (id >= 0) {
        CUIString key = FontKey(id);
        TFontInfo* pFontInfo = static_cast<TFontInfo*>(m_ResInfo.m_CustomFonts.Find(key));
        if (pFontInfo == nullptr)
            pFontInfo = static_cast<TFontInfo*>(m_SharedResInfo.m_CustomFonts.Find(key));
        if (pFontInfo != nullptr) return pFontInfo->hFont;
    }
    return GetDefaultFontInfo()->hFont;
}

TFontInfo* CPaintManagerUI::FindFont(CStdStringPtrMap& fonts, HFONT hFont) {
    // A linear scan comparing handles; the first match wins.
    for (int i = 0; i < fonts.GetSize(); i++) {
        LPCTSTR key = fonts.GetAt(i);
        if (key == nullptr) continue;
        TFontInfo* pFontInfo = static_cast<TFontInfo*>(fonts.Find(key, false));
        if (pFontInfo != nullptr && pFontInfo->hFont == hFont) return pFontInfo;
    }
    return nullptr;
}

TFontInfo* CPaintManagerUI::FindFont(CStdStringPtrMap& fonts, LPCTSTR pStrFontName, int nSize, bool bBold,
                                     bool bUnderline, bool bItalic) {
    for (int i = 0; i < fonts.GetSize(); i++) {
        LPCTSTR key = fonts.GetAt(i);
        if (key == nullptr) continue;
        TFontInfo* pFontInfo = static_cast<TFontInfo*>(fonts.Find(key, false));
        if (FontMatches(pFontInfo, pStrFontName, nSize, bBold, bUnderline, bItalic)) return pFontInfo;
    }
    return nullptr;
}

// Searches the window's fonts, then the shared ones, and falls back to nullptr instead of the
// default.
HFONT CPaintManagerUI::GetFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic) {
    TFontInfo* p = FindFont(m_ResInfo.m_CustomFonts, pStrFontName, nSize, bBold, bUnderline, bItalic);
    if (p == nullptr)
        p = FindFont(m_SharedResInfo.m_CustomFonts, pStrFontName, nSize, bBold, bUnderline, bItalic);
    return p != nullptr ? p->hFont : nullptr;
}

int CPaintManagerUI::GetFontIndex(HFONT hFont, bool bShared) {
    // Searches only the chosen set, with no fallback; -1 when the font is absent.
    TFontInfo* p = FindFont(bShared ? m_SharedResInfo.m_CustomFonts : m_ResInfo.m_CustomFonts, hFont);
    return p != nullptr ? p->id : -1;
}

int CPaintManagerUI::GetFontIndex(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic,
                                  bool bShared) {
    TFontInfo* p = FindFont(bShared ? m_SharedResInfo.m_CustomFonts : m_ResInfo.m_CustomFonts, pStrFontName,
                            nSize, bBold, bUnderline, bItalic);
    return p != nullptr ? p->id : -1;
}

TFontInfo* CPaintManagerUI::GetFontInfo(int id) {
    // Never returns null: a miss in both sets returns the default record.
    if (id < 0) return GetDefaultFontInfo();
    CUIString key = FontKey(id);
    TFontInfo* pFontInfo = static_cast<TFontInfo*>(m_ResInfo.m_CustomFonts.Find(key));
    if (pFontInfo == nullptr) pFontInfo = static_cast<TFontInfo*>(m_SharedResInfo.m_CustomFonts.Find(key));
    if (pFontInfo == nullptr) pFontInfo = GetDefaultFontInfo();
    return pFontInfo;
}

TFontInfo* CPaintManagerUI::GetFontInfo(int index, bool bShared) {
    CStdStringPtrMap& fonts = bShared ? m_SharedResInfo.m_CustomFonts : m_ResInfo.m_CustomFonts;
    // Looks up by position in the map, not by font id.
    LPCTSTR key = fonts.GetAt(index);
    if (key == nullptr) return nullptr;
    return static_cast<TFontInfo*>(fonts.Find(key, false));
}

TFontInfo* CPaintManagerUI::GetFontInfo(HFONT hFont) {
    TFontInfo* p = FindFont(m_ResInfo.m_CustomFonts, hFont);
    if (p == nullptr) p = FindFont(m_SharedResInfo.m_CustomFonts, hFont);
    if (p == nullptr) p = GetDefaultFontInfo();
    return p;
}

void CPaintManagerUI::RemoveFont(HFONT hFont, bool bShared) {
    CStdStringPtrMap& fonts = bShared ? m_SharedResInfo.m_CustomFonts : m_ResInfo.m_CustomFonts;
    TFontInfo* p = FindFont(fonts, hFont);
    if (p == nullptr) return;
    // The key is built before DeleteFontInfo, because p->id cannot be read after the record is
    // freed.
    CUIString key = FontKey(p->id);
    DeleteFontInfo(p);
    fonts.Remove(key);
}

void CPaintManagerUI::RemoveFont(int id, bool bShared) {
    CStdStringPtrMap& fonts = bShared ? m_SharedResInfo.m_CustomFonts : m_ResInfo.m_CustomFonts;
    CUIString key = FontKey(id);
    TFontInfo* pFontInfo = static_cast<TFontInfo*>(fonts.Find(key));
    if (pFontInfo == nullptr) return;
    DeleteFontInfo(pFontInfo);
    fonts.Remove(key);
}

void CPaintManagerUI::RemoveAllFonts(bool bShared) {
    FreeFonts(bShared ? m_SharedResInfo : m_ResInfo);
}

// Recreates the font at the current DPI with ClearType quality. The cached TEXTMETRIC is cleared
// so no metrics of the old handle remain. On failure hFont is left null.
void CPaintManagerUI::RebuildFont(TFontInfo* pFontInfo) {
    if (pFontInfo == nullptr) return;
    if (pFontInfo->hFont != nullptr) DeleteObject(pFontInfo->hFont);
    pFontInfo->hFont =
        CreateMarkupFont(pFontInfo->sFontName, GetDPIObj()->Scale(pFontInfo->iSize), pFontInfo->bBold,
                         pFontInfo->bUnderline, pFontInfo->bItalic, CLEARTYPE_QUALITY);
    pFontInfo->tm = TEXTMETRICW{};
}

bool CPaintManagerUI::AddFontArray(LPCTSTR pstrPath) {
    if (pstrPath == nullptr || pstrPath[0] == L'\0') return false;
    SkinFileData data;
    if (!ReadSkinFile(pstrPath, data) || data.size == 0) return false;
    DWORD nFonts = 0;
    // The fonts are added to a private set for this process; the handle is kept so that the
    // destructor removes them.
    HANDLE hFont = AddFontMemResourceEx(data.bytes.get(), data.size, nullptr, &nFonts);
    if (hFont == nullptr) return false;
    if (!m_aFonts.Add(hFont)) {
        RemoveFontMemResourceEx(hFont);
        return false;
    }
    return true;
}

int CPaintManagerUI::GetCustomFontCount(bool bShared) const {
    return bShared ? m_SharedResInfo.m_CustomFonts.GetSize() : m_ResInfo.m_CustomFonts.GetSize();
}

// ---- default attribute lists and styles ----

namespace {

void PutString(CStdStringPtrMap& map, LPCTSTR name, LPCTSTR text) {
    CUIString* pNew = new CUIString(text != nullptr ? text : L"");
    // The pointer that Set hands back is the replaced string, so it is deleted here.
    CUIString* pOld = static_cast<CUIString*>(map.Set(name, pNew));
    delete pOld;
}

bool DropString(CStdStringPtrMap& map, LPCTSTR name) {
    CUIString* p = static_cast<CUIString*>(map.Find(name));
    if (p == nullptr) return false;
    delete p;
    return map.Remove(name);
}

// The pointer stays valid only until the entry is replaced or removed.
LPCTSTR FindString(const CStdStringPtrMap& map, LPCTSTR name) {
    CUIString* p = static_cast<CUIString*>(map.Find(name));
    return p != nullptr ? p->GetData() : nullptr;
}

} // namespace

void CPaintManagerUI::AddDefaultAttributeList(LPCTSTR pStrControlName, LPCTSTR pStrControlAttrList,
                                              bool bShared) {
    // An empty name is ignored; a null list is stored as an empty string.
    if (pStrControlName == nullptr || pStrControlName[0] == L'\0') return;
    PutString(TargetRes(bShared).m_AttrHash, pStrControlName, pStrControlAttrList);
}

LPCTSTR CPaintManagerUI::GetDefaultAttributeList(LPCTSTR pStrControlName) const {
    if (pStrControlName == nullptr) return nullptr;
    // The window's entry wins over the shared one.
    LPCTSTR p = FindString(m_ResInfo.m_AttrHash, pStrControlName);
    if (p == nullptr) p = FindString(m_SharedResInfo.m_AttrHash, pStrControlName);
    return p;
}

bool CPaintManagerUI::RemoveDefaultAttributeList(LPCTSTR pStrControlName, bool bShared) {
    if (pStrControlName == nullptr) return false;
    return DropString(bShared ? m_SharedResInfo.m_AttrHash : m_ResInfo.m_AttrHash, pStrControlName);
}

void CPaintManagerUI::RemoveAllDefaultAttributeList(bool bShared) {
    FreeStrings(bShared ? m_SharedResInfo.m_AttrHash : m_ResInfo.m_AttrHash);
}

void CPaintManagerUI::AddStyle(LPCTSTR pName, LPCTSTR pStyle, bool bShared) {
    if (pName == nullptr || pName[0] == L'\0') return;
    PutString(TargetRes(bShared).m_StyleHash, pName, pStyle);
}

LPCTSTR CPaintManagerUI::GetStyle(LPCTSTR pName) const {
    if (pName == nullptr) return nullptr;
    LPCTSTR p = FindString(m_ResInfo.m_StyleHash, pName);
    if (p == nullptr) p = FindString(m_SharedResInfo.m_StyleHash, pName);
    return p;
}

bool CPaintManagerUI::RemoveStyle(LPCTSTR pName, bool bShared) {
    if (pName == nullptr) return false;
    return DropString(bShared ? m_SharedResInfo.m_StyleHash : m_ResInfo.m_StyleHash, pName);
}

void CPaintManagerUI::RemoveAllStyle(bool bShared) {
    FreeStrings(bShared ? m_SharedResInfo.m_StyleHash : m_ResInfo.m_StyleHash);
}

const CStdStringPtrMap& CPaintManagerUI::GetStyles(bool bShared) const {
    return bShared ? m_SharedResInfo.m_StyleHash : m_ResInfo.m_StyleHash;
}

// ---- window custom attributes ----

void CPaintManagerUI::AddWindowCustomAttribute(LPCTSTR pstrName, LPCTSTR pstrAttr) {
    // The first value for a name is kept. Empty values are rejected, and an existing name is never
    // overwritten.
    if (pstrName == nullptr || pstrName[0] == L'\0' || pstrAttr == nullptr || pstrAttr[0] == L'\0') return;
    if (m_mWindowCustomAttrHash.Find(pstrName) != nullptr) return;
    CUIString* pValue = new CUIString(pstrAttr);
    if (!m_mWindowCustomAttrHash.Insert(pstrName, pValue)) delete pValue;
}

LPCTSTR CPaintManagerUI::GetWindowCustomAttribute(LPCTSTR pstrName) const {
    if (pstrName == nullptr || pstrName[0] == L'\0') return nullptr;
    return FindString(m_mWindowCustomAttrHash, pstrName);
}

bool CPaintManagerUI::RemoveWindowCustomAttribute(LPCTSTR pstrName) {
    if (pstrName == nullptr || pstrName[0] == L'\0') return false;
    return DropString(m_mWindowCustomAttrHash, pstrName);
}

void CPaintManagerUI::RemoveAllWindowCustomAttribute() {
    FreeStrings(m_mWindowCustomAttrHash);
}

// ---- default colours ----
// A shared change follows into a window whose value still equals the old shared one.

#define UI_DEFAULT_COLOR(Getter, Setter, field)                                                              \
    DWORD CPaintManagerUI::Getter() const {                                                                  \
        return m_ResInfo.field;                                                                              \
    }                                                                                                        \
    void CPaintManagerUI::Setter(DWORD dwColor, bool bShared) {                                              \
        if (bShared) {                                                                                       \
            if (m_ResInfo.field == m_SharedResInfo.field) m_ResInfo.field = dwColor;                         \
            m_SharedResInfo.field = dwColor;                                                                 \
        } else {                                                                                             \
            m_ResInfo.field = dwColor;                                                                       \
        }                                                                                                    \
    }

// Example: window and shared are both 0xFF000000, and setting red with bShared makes both red. A
// window already set to blue stays blue. The getters return only the window's value.
UI_DEFAULT_COLOR(GetDefaultDisabledColor, SetDefaultDisabledColor, m_dwDefaultDisabledColor)
UI_DEFAULT_COLOR(GetDefaultFontColor, SetDefaultFontColor, m_dwDefaultFontColor)
UI_DEFAULT_COLOR(GetDefaultLinkFontColor, SetDefaultLinkFontColor, m_dwDefaultLinkFontColor)
UI_DEFAULT_COLOR(GetDefaultLinkHoverFontColor, SetDefaultLinkHoverFontColor, m_dwDefaultLinkHoverFontColor)
UI_DEFAULT_COLOR(GetDefaultSelectedBkColor, SetDefaultSelectedBkColor, m_dwDefaultSelectedBkColor)

#undef UI_DEFAULT_COLOR

bool CPaintManagerUI::IsForceUseSharedRes() const {
    return m_bForceUseSharedRes;
}

void CPaintManagerUI::SetForceUseSharedRes(bool bForce) {
    m_bForceUseSharedRes = bForce;
}

// ---- window settings ----

SIZE CPaintManagerUI::GetInitSize() {
    return m_szInitWindowSize;
}

void CPaintManagerUI::SetInitSize(int cx, int cy) {
    m_szInitWindowSize.cx = cx;
    m_szInitWindowSize.cy = cy;
    // Resizes the window only before a root is attached; afterwards the size is only recorded.
    if (m_pRoot == nullptr && m_hWndPaint != nullptr)
        ::SetWindowPos(m_hWndPaint, nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

RECT& CPaintManagerUI::GetSizeBox() {
    return m_rcSizeBox;
}

void CPaintManagerUI::SetSizeBox(RECT& rcSizeBox) {
    m_rcSizeBox = rcSizeBox;
}

RECT& CPaintManagerUI::GetCaptionRect() {
    return m_rcCaption;
}

void CPaintManagerUI::SetCaptionRect(RECT& rcCaption) {
    m_rcCaption = rcCaption;
}

SIZE CPaintManagerUI::GetRoundCorner() const {
    return m_szRoundCorner;
}

CShadowUI* CPaintManagerUI::GetShadow() {
    return &m_shadow;
}

void CPaintManagerUI::SetRoundCorner(int cx, int cy) {
    m_szRoundCorner = SIZE{cx, cy};
}

SIZE CPaintManagerUI::GetMinInfo() const {
    return m_szMinWindow;
}

void CPaintManagerUI::SetMinInfo(int cx, int cy) {
    m_szMinWindow = SIZE{cx, cy};
}

SIZE CPaintManagerUI::GetMaxInfo() const {
    return m_szMaxWindow;
}

void CPaintManagerUI::SetMaxInfo(int cx, int cy) {
    m_szMaxWindow = SIZE{cx, cy};
}

bool CPaintManagerUI::IsShowUpdateRect() const {
    return m_bShowUpdateRect;
}

void CPaintManagerUI::SetShowUpdateRect(bool show) {
    m_bShowUpdateRect = show;
}

bool CPaintManagerUI::IsUseGdiplusText() const {
    return m_bUseGdiplusText;
}

void CPaintManagerUI::SetUseGdiplusText(bool bUse) {
    m_bUseGdiplusText = bUse;
}

int CPaintManagerUI::GetGdiplusTextRenderingHint() const {
    return m_trh;
}

void CPaintManagerUI::SetGdiplusTextRenderingHint(int trh) {
    m_trh = trh;
}

bool CPaintManagerUI::IsInitWindowParameter() const {
    return m_bInitWindowParameter;
}

void CPaintManagerUI::SetInitWindowParameter(bool bInit) {
    m_bInitWindowParameter = bInit;
}

HWND CPaintManagerUI::GetPaintWindow() const {
    return m_hWndPaint;
}

bool CPaintManagerUI::IsLayered() const {
    return m_bLayered;
}

POINT CPaintManagerUI::GetMousePos() const {
    return m_ptLastMousePos;
}

CStdPtrArray* CPaintManagerUI::GetPlugins() {
    return &m_aPlugins;
}

// The plugin list is static, shared by every manager. An export already in the list counts as
// success without being added again.
bool CPaintManagerUI::LoadPlugin(LPCTSTR pstrModuleName) {
    if (pstrModuleName == nullptr || pstrModuleName[0] == L'\0') return false;
    HMODULE hModule = LoadLibraryW(pstrModuleName);
    if (hModule == nullptr) return false;
    FARPROC proc = GetProcAddress(hModule, "CreateControl");
    if (proc == nullptr) return false;
    // The export has the creator's signature; the list keeps it as an untyped pointer.
    LPVOID fn = reinterpret_cast<LPVOID>(proc);
    if (m_aPlugins.Find(fn) >= 0) return true;
    return m_aPlugins.Add(fn);
}

// ---- layout and repaint requests ----

bool CPaintManagerUI::IsUpdateNeeded() const {
    return m_bUpdateNeeded;
}

// Only sets the flag. OnPaint consumes it at the next paint, so the caller must still invalidate.
void CPaintManagerUI::NeedUpdate() {
    m_bUpdateNeeded = true;
}
