// Framework utility types: strings, rectangles, pointer and value arrays, the string map.
#include "ui/core/UIUtils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

// Reads `count` decimal integers, each followed by exactly one separator character
// (the last may instead end the text). Fails when the text ends before all are read.
bool ReadNumberList(LPCTSTR text, LONG* out, int count) {
    // Null or empty text fails at once. A text that ends after the first number but before the
    // last also fails: "10" read for two numbers returns false.
    if (text == nullptr || *text == 0) return false;
    const wchar_t* p = text;
    for (int i = 0; i < count; ++i) {
        if (*p == 0) return false;
        wchar_t* end = nullptr;
        // wcstol skips leading white space, so "1, 2" reads as 1 and 2. Where no digits stand, it
        // yields 0 and leaves p in place, and the character there is then taken as the separator.
        long v = wcstol(p, &end, 10);
        out[i] = static_cast<LONG>(v);
        p = end;
        // Exactly one character is skipped after each number. For "10,20" with count 2, p stops on
        // ',' after 10 and moves past it, then stops on the terminator after 20. That ends the
        // loop with success because 20 is the last number.
        if (*p != 0)
            ++p; // the separator
        else if (i + 1 < count)
            return false;
    }
    return true;
}

} // namespace

/////////////////////////////////////////////////////////////////////////////////////
// CUIPoint, CUISize, CUIRect

CUIPoint::CUIPoint() {
    x = y = 0;
}
CUIPoint::CUIPoint(const POINT& src) {
    x = src.x;
    y = src.y;
}
CUIPoint::CUIPoint(int _x, int _y) {
    x = _x;
    y = _y;
}
CUIPoint::CUIPoint(LPARAM lParam) {
    // GET_X_LPARAM and GET_Y_LPARAM sign-extend each 16-bit half, so negative coordinates, such as
    // points on a monitor left of the primary one, keep their sign.
    x = GET_X_LPARAM(lParam);
    y = GET_Y_LPARAM(lParam);
}

CUISize::CUISize() {
    cx = cy = 0;
}
CUISize::CUISize(const SIZE& src) {
    cx = src.cx;
    cy = src.cy;
}
CUISize::CUISize(const RECT rc) {
    cx = rc.right - rc.left;
    cy = rc.bottom - rc.top;
}
CUISize::CUISize(int _cx, int _cy) {
    cx = _cx;
    cy = _cy;
}
CUISize::CUISize(LPCTSTR pstrValue) {
    FromString(pstrValue);
}

bool CUISize::FromString(LPCTSTR pstrValue) {
    LONG v[2] = {0, 0};
    // Both fields stay zero unless both numbers were read. "5" alone gives false and a size of
    // 0,0, not 5,0.
    bool ok = ReadNumberList(pstrValue, v, 2);
    cx = ok ? v[0] : 0;
    cy = ok ? v[1] : 0;
    return ok;
}

CUIString CUISize::ToString() const {
    CUIString s;
    // Two longs with a comma need at most 23 characters, well inside SmallFormat's 63-character
    // limit.
    s.SmallFormat(L"%ld,%ld", cx, cy);
    return s;
}

CUIRect::CUIRect() {
    left = top = right = bottom = 0;
}
CUIRect::CUIRect(const RECT& src) {
    left = src.left;
    top = src.top;
    right = src.right;
    bottom = src.bottom;
}
CUIRect::CUIRect(int iLeft, int iTop, int iRight, int iBottom) {
    left = iLeft;
    top = iTop;
    right = iRight;
    bottom = iBottom;
}
CUIRect::CUIRect(LPCTSTR pstrValue) {
    FromString(pstrValue);
}

bool CUIRect::FromString(LPCTSTR pstrValue) {
    LONG v[4] = {0, 0, 0, 0};
    bool ok = ReadNumberList(pstrValue, v, 4);
    // A partial read is thrown away. "1,2,3" read as a rectangle returns false and leaves all four
    // sides 0, not 1,2,3,0.
    if (!ok) std::fill(v, v + 4, 0);
    left = v[0];
    top = v[1];
    right = v[2];
    bottom = v[3];
    return ok;
}

CUIString CUIRect::ToString() const {
    CUIString s;
    s.SmallFormat(L"%ld,%ld,%ld,%ld", left, top, right, bottom);
    return s;
}

int CUIRect::GetWidth() const {
    return right - left;
}
int CUIRect::GetHeight() const {
    return bottom - top;
}
void CUIRect::Empty() {
    left = top = right = bottom = 0;
}
bool CUIRect::IsNull() const {
    // Only an all-zero rectangle counts as null. A zero-width rectangle at 5,5 is empty but not
    // null.
    return left == 0 && right == 0 && top == 0 && bottom == 0;
}

void CUIRect::Join(const RECT& rc) {
    left = std::min(left, rc.left);
    top = std::min(top, rc.top);
    right = std::max(right, rc.right);
    bottom = std::max(bottom, rc.bottom);
}

void CUIRect::ResetOffset() {
    // The size is taken before left and top are zeroed. (10,20,110,70) becomes (0,0,100,50).
    right -= left;
    bottom -= top;
    left = top = 0;
}

void CUIRect::Normalize() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
}

void CUIRect::Offset(int cx, int cy) {
    left += cx;
    right += cx;
    top += cy;
    bottom += cy;
}

void CUIRect::Inflate(int cx, int cy) {
    // Each side moves by the amount given, so the width grows by twice cx. Inflate(2,0) on a
    // 10-wide rectangle makes it 14 wide. Deflate passes negated amounts through the same path.
    left -= cx;
    right += cx;
    top -= cy;
    bottom += cy;
}

void CUIRect::Deflate(int cx, int cy) {
    Inflate(-cx, -cy);
}

namespace {
bool IsEmptyRect(const RECT& r) {
    // Zero or negative width or height counts as empty.
    return r.left >= r.right || r.top >= r.bottom;
}
} // namespace

// As the system's UnionRect: an empty rectangle does not count.
void CUIRect::Union(CUIRect& rc) {
    bool selfEmpty = IsEmptyRect(*this);
    bool otherEmpty = IsEmptyRect(rc);
    // Adding an empty rectangle changes nothing, except that an empty self is zeroed. When only
    // self is empty, the result is a plain copy of rc.
    if (otherEmpty) {
        if (selfEmpty) Empty();
        return;
    }
    if (selfEmpty) {
        *this = rc;
        return;
    }
    Join(rc);
}

// As the system's IntersectRect: no overlap gives the empty rectangle and false.
bool CUIRect::IntersectRect(const RECT& rc1, const RECT& rc2) {
    // The overlap is built in a local before *this is written, so rc1 or rc2 may be *this itself.
    RECT r{std::max(rc1.left, rc2.left), std::max(rc1.top, rc2.top), std::min(rc1.right, rc2.right),
           std::min(rc1.bottom, rc2.bottom)};
    if (IsEmptyRect(rc1) || IsEmptyRect(rc2) || IsEmptyRect(r)) {
        Empty();
        return false;
    }
    *this = r;
    return true;
}

POINT CUIRect::CenterPoint() const {
    POINT pt;
    // Integer division rounds toward zero: a rectangle from 0 to 5 has its centre at x = 2.
    pt.x = left + (right - left) / 2;
    pt.y = top + (bottom - top) / 2;
    return pt;
}

void CUIRect::AlignRect(const RECT& rcOuter, UINT uAlign) {
    // The width and height are kept; only the position changes. Without a centring flag, the
    // rectangle goes to the outer left or top edge.
    int w = GetWidth();
    int h = GetHeight();
    int outerW = rcOuter.right - rcOuter.left;
    int outerH = rcOuter.bottom - rcOuter.top;
    // The flags are the text-drawing ones: 1 centres horizontally, 4 vertically.
    left = (uAlign & 0x1) ? rcOuter.left + (outerW - w) / 2 : rcOuter.left;
    top = (uAlign & 0x4) ? rcOuter.top + (outerH - h) / 2 : rcOuter.top;
    right = left + w;
    bottom = top + h;
}

/////////////////////////////////////////////////////////////////////////////////////
// CUIString

CUIString::CUIString() : m_pstr(m_szBuffer) {
    // m_pstr points either at the inline m_szBuffer or at a malloc'd block. Every path that
    // changes the text frees only the heap case.
    m_szBuffer[0] = 0;
}

CUIString::CUIString(const TCHAR ch) : m_pstr(m_szBuffer) {
    // A zero character gives the empty string.
    m_szBuffer[0] = ch;
    m_szBuffer[1] = 0;
}

CUIString::CUIString(LPCTSTR lpsz, int nLen) : m_pstr(m_szBuffer) {
    m_szBuffer[0] = 0;
    // Assign takes nLen as a limit: a negative value copies the whole text, a positive one stops
    // at nLen characters or at the terminator, whichever comes first.
    Assign(lpsz, nLen);
}

CUIString::CUIString(const CUIString& src) : m_pstr(m_szBuffer) {
    m_szBuffer[0] = 0;
    Assign(src.m_pstr);
}

CUIString::~CUIString() {
    if (m_pstr != m_szBuffer) free(m_pstr);
}

int CUIString::GetLength() const {
    // The length is not stored but counted with wcslen on every call, so a loop that calls it per
    // character does quadratic work.
    return static_cast<int>(wcslen(m_pstr));
}

CUIString::operator LPCTSTR() const {
    return m_pstr;
}

LPCTSTR CUIString::GetData() const {
    return m_pstr;
}

void CUIString::Empty() {
    if (m_pstr != m_szBuffer) free(m_pstr);
    m_pstr = m_szBuffer;
    m_szBuffer[0] = 0;
}

bool CUIString::IsEmpty() const {
    return m_pstr[0] == 0;
}

void CUIString::Append(LPCTSTR pstr) {
    // Null or empty input is a no-op, so appending never moves the text to the heap without need.
    if (pstr == nullptr || *pstr == 0) return;
    size_t oldLen = wcslen(m_pstr);
    size_t addLen = wcslen(pstr);
    size_t newLen = oldLen + addLen;
    if (newLen < MAX_LOCAL_STRING_LEN) {
        // Both texts fit inline; only possible while still inline.
        wmemmove(m_pstr + oldLen, pstr, addLen + 1);
        return;
    }
    // The block is sized exactly for the result. Each Append past the inline size copies the whole
    // text again.
    auto* block = static_cast<LPTSTR>(malloc((newLen + 1) * sizeof(TCHAR)));
    if (block == nullptr) return; // out of memory: keep the old text rather than lose it
    wmemcpy(block, m_pstr, oldLen);
    wmemcpy(block + oldLen, pstr, addLen + 1); // pstr may point into m_pstr: it is still alive
    if (m_pstr != m_szBuffer) free(m_pstr);
    m_pstr = block;
}

void CUIString::Assign(LPCTSTR pstr, int cchMax) {
    if (pstr == nullptr) pstr = L"";
    // Assign(L"abcdef", 3) copies "abc". A limit past the terminator stops at the terminator.
    size_t len = cchMax < 0 ? wcslen(pstr) : wcsnlen(pstr, static_cast<size_t>(cchMax));
    if (len < MAX_LOCAL_STRING_LEN) {
        // Copy before freeing: the source may be our own heap block.
        TCHAR tmp[MAX_LOCAL_STRING_LEN];
        wmemcpy(tmp, pstr, len);
        if (m_pstr != m_szBuffer) free(m_pstr);
        m_pstr = m_szBuffer;
        wmemcpy(m_szBuffer, tmp, len);
        m_szBuffer[len] = 0;
        return;
    }
    // On a failed allocation, the old text stays as it was.
    auto* block = static_cast<LPTSTR>(malloc((len + 1) * sizeof(TCHAR)));
    if (block == nullptr) return;
    wmemcpy(block, pstr, len);
    block[len] = 0;
    if (m_pstr != m_szBuffer) free(m_pstr);
    m_pstr = block;
}

TCHAR CUIString::GetAt(int nIndex) const {
    // The index is not checked. It must lie from 0 to the length; the length itself reads the
    // terminator.
    return m_pstr[nIndex];
}

TCHAR CUIString::operator[](int nIndex) const {
    return m_pstr[nIndex];
}

const CUIString& CUIString::operator=(const CUIString& src) {
    // Self-assignment is skipped. Assign would still cope, because it copies before freeing.
    if (this != &src) Assign(src.m_pstr);
    return *this;
}

const CUIString& CUIString::operator=(LPCTSTR lpStr) {
    Assign(lpStr);
    return *this;
}

const CUIString& CUIString::operator=(LPCSTR lpStr) {
    if (lpStr == nullptr) {
        Empty();
        return *this;
    }
    // The first call only measures. With -1 as the source length, n counts the terminating zero,
    // so the buffer needs no extra slot.
    int n = MultiByteToWideChar(CP_ACP, 0, lpStr, -1, nullptr, 0);
    if (n <= 0) {
        Empty();
        return *this;
    }
    auto* wide = static_cast<LPTSTR>(malloc(static_cast<size_t>(n) * sizeof(TCHAR)));
    // Out of memory keeps the old text.
    if (wide == nullptr) return *this;
    MultiByteToWideChar(CP_ACP, 0, lpStr, -1, wide, n);
    Assign(wide);
    free(wide);
    return *this;
}

const CUIString& CUIString::operator=(const TCHAR ch) {
    // Empty frees any heap block first, so the character always ends up in the inline buffer.
    Empty();
    m_szBuffer[0] = ch;
    m_szBuffer[1] = 0;
    return *this;
}

const CUIString& CUIString::operator+=(const CUIString& src) {
    Append(src.m_pstr);
    return *this;
}

const CUIString& CUIString::operator+=(LPCTSTR pstr) {
    Append(pstr);
    return *this;
}

const CUIString& CUIString::operator+=(const TCHAR ch) {
    TCHAR str[] = {ch, 0};
    Append(str);
    return *this;
}

CUIString CUIString::operator+(const CUIString& src) const {
    // The copy is built and extended; *this is left unchanged.
    CUIString sTemp = *this;
    sTemp.Append(src.m_pstr);
    return sTemp;
}

CUIString CUIString::operator+(LPCTSTR lpStr) const {
    CUIString sTemp = *this;
    sTemp.Append(lpStr);
    return sTemp;
}

CUIString CUIString::operator+(const TCHAR ch) const {
    CUIString sTemp = *this;
    sTemp += ch;
    return sTemp;
}

bool CUIString::operator==(LPCTSTR str) const {
    return Compare(str) == 0;
}
bool CUIString::operator!=(LPCTSTR str) const {
    return Compare(str) != 0;
}
bool CUIString::operator<=(LPCTSTR str) const {
    return Compare(str) <= 0;
}
bool CUIString::operator<(LPCTSTR str) const {
    return Compare(str) < 0;
}
bool CUIString::operator>=(LPCTSTR str) const {
    return Compare(str) >= 0;
}
bool CUIString::operator>(LPCTSTR str) const {
    return Compare(str) > 0;
}

bool operator==(LPCTSTR lhs, const CUIString& rhs) {
    // These free operators let a plain string stand on the left. Like Compare, they treat null as
    // empty.
    return rhs.Compare(lhs) == 0;
}
bool operator!=(LPCTSTR lhs, const CUIString& rhs) {
    return rhs.Compare(lhs) != 0;
}

void CUIString::SetAt(int nIndex, TCHAR ch) {
    // The index is not checked. Writing 0 inside the text shortens it, since the length is counted
    // from the terminator.
    m_pstr[nIndex] = ch;
}

int CUIString::Compare(LPCTSTR lpsz) const {
    // The comparison is an ordinal one by UTF-16 code unit, with null taken as the empty string,
    // so "B" sorts before "a".
    return wcscmp(m_pstr, lpsz ? lpsz : L"");
}

int CUIString::CompareNoCase(LPCTSTR lpsz) const {
    // lstrcmpiW compares without regard to case, using the system's linguistic rules, so its order
    // can differ from Compare's beyond case.
    return lstrcmpiW(m_pstr, lpsz ? lpsz : L"");
}

void CUIString::MakeUpper() {
    // The text is converted in place, without a new buffer.
    CharUpperW(m_pstr);
}

void CUIString::MakeLower() {
    CharLowerW(m_pstr);
}

CUIString CUIString::Left(int iLength) const {
    // Left(-1) gives the empty string; Left(100) on "abc" gives "abc".
    iLength = std::clamp(iLength, 0, GetLength());
    return CUIString(m_pstr, iLength);
}

CUIString CUIString::Mid(int iPos, int iLength) const {
    int len = GetLength();
    if (iPos < 0) iPos = 0;
    if (iPos >= len) return CUIString();
    // A negative length, or one past the end, takes the rest. On "hello", Mid(1,3) gives "ell",
    // Mid(3,10) gives "lo", and Mid(7,1) is empty.
    if (iLength < 0 || iPos + iLength > len) iLength = len - iPos;
    if (iLength <= 0) return CUIString();
    return CUIString(m_pstr + iPos, iLength);
}

CUIString CUIString::Right(int iLength) const {
    int len = GetLength();
    iLength = std::clamp(iLength, 0, len);
    // The start is counted back from the end: Right(3) on "hello" starts at 5 - 3 = 2 and gives
    // "llo".
    return CUIString(m_pstr + len - iLength, iLength);
}

int CUIString::Find(TCHAR ch, int iPos) const {
    // A start of 0 is always allowed, even on an empty string. Any other start must lie inside the
    // text: on "abc", Find('c', 3) is -1.
    if (iPos != 0 && (iPos < 0 || iPos >= GetLength())) return -1;
    const TCHAR* p = wcschr(m_pstr + iPos, ch);
    // wcschr finds the terminator when asked for 0, so a zero character is reported as not found.
    if (p == nullptr || ch == 0) return -1;
    return static_cast<int>(p - m_pstr);
}

int CUIString::Find(LPCTSTR pstrSub, int iPos) const {
    if (pstrSub == nullptr) return -1;
    if (iPos != 0 && (iPos < 0 || iPos >= GetLength())) return -1;
    // wcsstr matches an empty substring at once, so Find(L"", iPos) returns iPos.
    const TCHAR* p = wcsstr(m_pstr + iPos, pstrSub);
    if (p == nullptr) return -1;
    return static_cast<int>(p - m_pstr);
}

int CUIString::ReverseFind(TCHAR ch) const {
    // A zero character would match the terminator, so it is reported as not found.
    if (ch == 0) return -1;
    const TCHAR* p = wcsrchr(m_pstr, ch);
    if (p == nullptr) return -1;
    return static_cast<int>(p - m_pstr);
}

int CUIString::Replace(LPCTSTR pstrFrom, LPCTSTR pstrTo) {
    // An empty pattern would match everywhere and never advance, so it replaces nothing and
    // returns 0.
    if (pstrFrom == nullptr || *pstrFrom == 0) return 0;
    if (pstrTo == nullptr) pstrTo = L"";
    size_t fromLen = wcslen(pstrFrom);
    CUIString result;
    const TCHAR* start = m_pstr;
    int count = 0;
    // The search runs over the untouched old text while the new text is built in result, so
    // replacing "a" with "aa" in "aaa" makes 3 replacements and gives "aaaaaa".
    for (const TCHAR* hit = wcsstr(start, pstrFrom); hit != nullptr; hit = wcsstr(start, pstrFrom)) {
        result.Append(CUIString(start, static_cast<int>(hit - start)));
        result.Append(pstrTo);
        start = hit + fromLen; // continue after the replaced text, never inside the inserted one
        ++count;
    }
    if (count > 0) {
        result.Append(start);
        // The text is rewritten only when something matched; result owns its own buffer, so
        // assigning from it is fine.
        Assign(result);
    }
    return count;
}

int CUIString::FormatV(LPCTSTR pstrFormat, va_list args) {
    va_list measure;
    // Measuring consumes a va_list, so a copy is measured and the original stays for the real
    // formatting.
    va_copy(measure, args);
    // _vscwprintf counts the characters without the terminator; a negative count means the format
    // failed, and the string is emptied.
    int n = _vscwprintf(pstrFormat, measure);
    va_end(measure);
    if (n < 0) {
        Empty();
        return 0;
    }
    auto* buf = static_cast<LPTSTR>(malloc((static_cast<size_t>(n) + 1) * sizeof(TCHAR)));
    if (buf == nullptr) return 0;
    // The buffer holds n characters plus the terminator, so the output fits exactly.
    _vsnwprintf(buf, static_cast<size_t>(n) + 1, pstrFormat, args);
    buf[n] = 0;
    Assign(buf, n);
    free(buf);
    return n;
}

int CUIString::Format(LPCTSTR pstrFormat, ...) {
    va_list args;
    va_start(args, pstrFormat);
    int n = FormatV(pstrFormat, args);
    va_end(args);
    return n;
}

int CUIString::SmallFormat(LPCTSTR pstrFormat, ...) {
    TCHAR szBuffer[64];
    va_list args;
    va_start(args, pstrFormat);
    // At most 63 characters are written; longer output is cut. When the output does not fit,
    // _vsnwprintf returns a negative count and may leave no terminator, so one is set and the cut
    // length is returned instead.
    int n = _vsnwprintf(szBuffer, 63, pstrFormat, args);
    va_end(args);
    szBuffer[63] = 0;
    if (n < 0) n = static_cast<int>(wcslen(szBuffer));
    Assign(szBuffer);
    return n;
}

/////////////////////////////////////////////////////////////////////////////////////
// CStdPtrArray

CStdPtrArray::CStdPtrArray(int iPreallocSize)
    : m_ppVoid(nullptr), m_nCount(0), m_nAllocated(iPreallocSize > 0 ? iPreallocSize : 0),
      m_bSaveIndexMap(false) {
    // A failed preallocation leaves no storage and zero capacity; the first Add then allocates.
    if (m_nAllocated > 0) {
        m_ppVoid = static_cast<LPVOID*>(malloc(static_cast<size_t>(m_nAllocated) * sizeof(LPVOID)));
        if (m_ppVoid == nullptr) m_nAllocated = 0;
    }
}

CStdPtrArray::CStdPtrArray(const CStdPtrArray& src)
    : m_ppVoid(nullptr), m_nCount(0), m_nAllocated(0), m_bSaveIndexMap(false) {
    *this = src;
}

CStdPtrArray& CStdPtrArray::operator=(const CStdPtrArray& src) {
    if (this == &src) return *this;
    // Empty clears the storage and the index map but keeps this array's flag. Copying the source's
    // flag afterwards rebuilds the map once from the copied items.
    Empty();
    for (int i = 0; i < src.GetSize(); ++i)
        Add(src.GetAt(i));
    SetSaveIndexMap(src.m_bSaveIndexMap);
    return *this;
}

CStdPtrArray::~CStdPtrArray() {
    free(m_ppVoid);
}

void CStdPtrArray::Empty() {
    free(m_ppVoid);
    m_ppVoid = nullptr;
    m_nCount = m_nAllocated = 0;
    m_indexMap.clear();
}

void CStdPtrArray::Resize(int iSize) {
    Empty();
    if (iSize <= 0) return;
    // calloc sets every slot to null, and the count equals the new size, so all slots read as null
    // items.
    m_ppVoid = static_cast<LPVOID*>(calloc(static_cast<size_t>(iSize), sizeof(LPVOID)));
    if (m_ppVoid == nullptr) return;
    m_nAllocated = iSize;
    m_nCount = iSize;
    RebuildIndexMap();
}

bool CStdPtrArray::IsEmpty() const {
    return m_nCount == 0;
}

bool CStdPtrArray::Grow() {
    // The capacity starts at 11 and then doubles: 11, 22, 44.
    int newSize = m_nAllocated > 0 ? m_nAllocated * 2 : 11;
    auto* grown = static_cast<LPVOID*>(realloc(m_ppVoid, static_cast<size_t>(newSize) * sizeof(LPVOID)));
    if (grown == nullptr) return false;
    m_ppVoid = grown;
    m_nAllocated = newSize;
    return true;
}

bool CStdPtrArray::Add(LPVOID pData) {
    // The count is raised before the check, so the array grows when it would become full. With a
    // capacity of 11, the 11th Add grows it to 22. A failed growth takes the count back, leaving
    // the array unchanged.
    if (++m_nCount >= m_nAllocated && !Grow()) {
        --m_nCount;
        return false;
    }
    // The new item goes in the last counted slot.
    m_ppVoid[m_nCount - 1] = pData;
    if (m_bSaveIndexMap) m_indexMap.emplace(pData, m_nCount - 1); // keeps an earlier index
    return true;
}

bool CStdPtrArray::InsertAt(int iIndex, LPVOID pData) {
    // Inserting at the end goes through Add, which updates the index map in place instead of
    // rebuilding it.
    if (iIndex == m_nCount) return Add(pData);
    if (iIndex < 0 || iIndex > m_nCount) return false;
    if (++m_nCount >= m_nAllocated && !Grow()) {
        --m_nCount;
        return false;
    }
    // The count already includes the new item, so m_nCount - iIndex - 1 is the number of old items
    // from iIndex on, each moved one slot right.
    memmove(&m_ppVoid[iIndex + 1], &m_ppVoid[iIndex],
            static_cast<size_t>(m_nCount - iIndex - 1) * sizeof(LPVOID));
    m_ppVoid[iIndex] = pData;
    // The indices of every item after iIndex have shifted, so the map is rebuilt in full.
    RebuildIndexMap();
    return true;
}

bool CStdPtrArray::SetAt(int iIndex, LPVOID pData) {
    if (iIndex < 0 || iIndex >= m_nCount) return false;
    m_ppVoid[iIndex] = pData;
    RebuildIndexMap();
    return true;
}

bool CStdPtrArray::Remove(int iIndex) {
    if (iIndex < 0 || iIndex >= m_nCount) return false;
    // Removing the last item needs no move; the count alone shrinks.
    if (iIndex < --m_nCount)
        memmove(m_ppVoid + iIndex, m_ppVoid + iIndex + 1,
                static_cast<size_t>(m_nCount - iIndex) * sizeof(LPVOID));
    RebuildIndexMap();
    return true;
}

int CStdPtrArray::Find(LPVOID pData) const {
    if (m_bSaveIndexMap) {
        // With or without the map, a pointer stored more than once gives its lowest index, because
        // the map keeps the first index it sees.
        auto it = m_indexMap.find(pData);
        return it == m_indexMap.end() ? -1 : it->second;
    }
    for (int i = 0; i < m_nCount; i++)
        if (m_ppVoid[i] == pData) return i;
    return -1;
}

int CStdPtrArray::GetSize() const {
    return m_nCount;
}

LPVOID* CStdPtrArray::GetData() {
    return m_ppVoid;
}

LPVOID CStdPtrArray::GetAt(int iIndex) const {
    // An index out of range gives null, the same as a stored null pointer.
    if (iIndex < 0 || iIndex >= m_nCount) return nullptr;
    return m_ppVoid[iIndex];
}

LPVOID CStdPtrArray::operator[](int iIndex) const {
    // Unlike GetAt, this does not check the index.
    return m_ppVoid[iIndex];
}

void CStdPtrArray::SetSaveIndexMap(bool bSaveIndexMap) {
    m_bSaveIndexMap = bSaveIndexMap;
    RebuildIndexMap();
}

void CStdPtrArray::RebuildIndexMap() {
    // The map is cleared and stays empty while the flag is off, so turning the flag on later
    // rebuilds it from the stored items.
    m_indexMap.clear();
    if (!m_bSaveIndexMap) return;
    for (int i = 0; i < m_nCount; ++i)
        m_indexMap.emplace(m_ppVoid[i], i);
}

/////////////////////////////////////////////////////////////////////////////////////
// CStdValArray

CStdValArray::CStdValArray(int iElementSize, int iPreallocSize)
    : m_pVoid(nullptr), m_iElementSize(iElementSize > 0 ? iElementSize : 1), m_nCount(0),
      m_nAllocated(iPreallocSize > 0 ? iPreallocSize : 0) {
    // The element size is at least 1 byte, and a failed preallocation leaves zero capacity, as in
    // the pointer array.
    if (m_nAllocated > 0) {
        m_pVoid = static_cast<LPBYTE>(
            malloc(static_cast<size_t>(m_nAllocated) * static_cast<size_t>(m_iElementSize)));
        if (m_pVoid == nullptr) m_nAllocated = 0;
    }
}

CStdValArray::~CStdValArray() {
    free(m_pVoid);
}

void CStdValArray::Empty() {
    free(m_pVoid);
    m_pVoid = nullptr;
    m_nCount = m_nAllocated = 0;
}

bool CStdValArray::IsEmpty() const {
    return m_nCount == 0;
}

bool CStdValArray::Add(LPCVOID pData) {
    // Growth follows the same rule as the pointer array: 11 elements, then double, with the count
    // taken back on failure.
    if (++m_nCount >= m_nAllocated) {
        int newSize = m_nAllocated > 0 ? m_nAllocated * 2 : 11;
        auto* grown = static_cast<LPBYTE>(
            realloc(m_pVoid, static_cast<size_t>(newSize) * static_cast<size_t>(m_iElementSize)));
        if (grown == nullptr) {
            --m_nCount;
            return false;
        }
        m_pVoid = grown;
        m_nAllocated = newSize;
    }
    // Exactly m_iElementSize bytes are copied from pData, which must point at that many readable
    // bytes.
    memcpy(m_pVoid + static_cast<size_t>(m_nCount - 1) * static_cast<size_t>(m_iElementSize), pData,
           static_cast<size_t>(m_iElementSize));
    return true;
}

bool CStdValArray::Remove(int iIndex) {
    if (iIndex < 0 || iIndex >= m_nCount) return false;
    // Later elements move one element-size step left, so element addresses after iIndex change.
    if (iIndex < --m_nCount) {
        size_t es = static_cast<size_t>(m_iElementSize);
        memmove(m_pVoid + static_cast<size_t>(iIndex) * es, m_pVoid + static_cast<size_t>(iIndex + 1) * es,
                static_cast<size_t>(m_nCount - iIndex) * es);
    }
    return true;
}

int CStdValArray::GetSize() const {
    return m_nCount;
}

LPVOID CStdValArray::GetData() {
    return m_pVoid;
}

LPVOID CStdValArray::GetAt(int iIndex) const {
    if (iIndex < 0 || iIndex >= m_nCount) return nullptr;
    // The address points into the array's own storage; the next Add that reallocates can make it
    // invalid.
    return m_pVoid + static_cast<size_t>(iIndex) * static_cast<size_t>(m_iElementSize);
}

LPVOID CStdValArray::operator[](int iIndex) const {
    return m_pVoid + static_cast<size_t>(iIndex) * static_cast<size_t>(m_iElementSize);
}

/////////////////////////////////////////////////////////////////////////////////////
// CStdStringPtrMap

CStdStringPtrMap::CStdStringPtrMap(int nSize) : m_aT(nullptr), m_nBuckets(0), m_nCount(0) {
    // At least 16 buckets are used, whatever size is asked for.
    Resize(nSize < 16 ? 16 : nSize);
}

CStdStringPtrMap::~CStdStringPtrMap() {
    RemoveAll();
    delete[] m_aT;
}

void CStdStringPtrMap::RemoveAll() {
    for (int i = 0; i < m_nBuckets; i++) {
        TITEM* pItem = m_aT[i];
        while (pItem != nullptr) {
            TITEM* pKill = pItem;
            pItem = pItem->pNext;
            delete pKill;
        }
        m_aT[i] = nullptr;
    }
    m_nCount = 0;
}

void CStdStringPtrMap::Resize(int nSize) {
    // Resizing drops every entry instead of rehashing, so it is meant for an empty map.
    RemoveAll();
    delete[] m_aT;
    m_aT = nullptr;
    m_nBuckets = nSize > 0 ? nSize : 0;
    // The trailing () sets every bucket head to null.
    if (m_nBuckets > 0) m_aT = new TITEM*[m_nBuckets]();
}

UINT CStdStringPtrMap::BucketOf(LPCTSTR key) const {
    UINT h = 0;
    // The hash runs from the last character to the first as h * 33 + code, wrapping modulo 2^32.
    // For "ab" with 16 buckets: 98, then 98 * 33 + 97 = 3331, and 3331 % 16 = 3.
    for (size_t i = wcslen(key); i > 0; --i)
        h = h * 33u + static_cast<UINT>(key[i - 1]);
    return h % static_cast<UINT>(m_nBuckets);
}

TITEM* CStdStringPtrMap::FindItem(LPCTSTR key, bool optimize) const {
    if (key == nullptr || m_nBuckets == 0 || m_nCount == 0) return nullptr;
    UINT slot = BucketOf(key);
    for (TITEM* pItem = m_aT[slot]; pItem != nullptr; pItem = pItem->pNext) {
        // Keys match case-sensitively, character by character.
        if (pItem->Key == key) {
            if (optimize && pItem != m_aT[slot]) {
                // Move to the head of the chain: repeated lookups of a hot key stay short.
                pItem->pPrev->pNext = pItem->pNext;
                if (pItem->pNext) pItem->pNext->pPrev = pItem->pPrev;
                pItem->pPrev = nullptr;
                pItem->pNext = m_aT[slot];
                m_aT[slot]->pPrev = pItem;
                m_aT[slot] = pItem;
            }
            return pItem;
        }
    }
    return nullptr;
}

LPVOID CStdStringPtrMap::Find(LPCTSTR key, bool optimize) const {
    TITEM* item = FindItem(key, optimize);
    return item ? item->Data : nullptr;
}

bool CStdStringPtrMap::Insert(LPCTSTR key, LPVOID pData) {
    if (key == nullptr || m_nBuckets == 0) return false;
    // A duplicate key is refused, and the existing entry is left unchanged. The lookup also moves
    // that entry to its chain's head.
    if (FindItem(key, true) != nullptr) return false;
    UINT slot = BucketOf(key);
    // The new item becomes the head of its bucket's chain, with the old head as its successor.
    auto* pItem = new (std::nothrow) TITEM{CUIString(key), pData, nullptr, m_aT[slot]};
    if (pItem == nullptr) return false;
    if (m_aT[slot]) m_aT[slot]->pPrev = pItem;
    m_aT[slot] = pItem;
    m_nCount++;
    return true;
}

LPVOID CStdStringPtrMap::Set(LPCTSTR key, LPVOID pData) {
    // Set returns the previous data of an existing key. Null is returned both for a new key and
    // when the insert fails.
    if (TITEM* item = FindItem(key, true)) {
        LPVOID old = item->Data;
        item->Data = pData;
        return old;
    }
    Insert(key, pData);
    return nullptr;
}

bool CStdStringPtrMap::Remove(LPCTSTR key) {
    if (key == nullptr || m_nBuckets == 0 || m_nCount == 0) return false;
    UINT slot = BucketOf(key);
    for (TITEM* pItem = m_aT[slot]; pItem != nullptr; pItem = pItem->pNext) {
        if (pItem->Key == key) {
            // An item with no predecessor is the chain's head, so the bucket itself is pointed
            // past it.
            if (pItem->pPrev)
                pItem->pPrev->pNext = pItem->pNext;
            else
                m_aT[slot] = pItem->pNext;
            if (pItem->pNext) pItem->pNext->pPrev = pItem->pPrev;
            delete pItem;
            m_nCount--;
            return true;
        }
    }
    return false;
}

int CStdStringPtrMap::GetSize() const {
    return m_nCount;
}

LPCTSTR CStdStringPtrMap::GetAt(int iIndex) const {
    if (iIndex < 0 || iIndex >= m_nCount) return nullptr;
    int pos = 0;
    // The walk runs from the last bucket to the first, so the index order follows the hash layout
    // and changes when a lookup moves an item to its chain's head. Each call walks from the start,
    // so reading every index costs quadratic time.
    for (int slot = m_nBuckets - 1; slot >= 0; --slot) {
        for (TITEM* pItem = m_aT[slot]; pItem != nullptr; pItem = pItem->pNext) {
            if (pos++ == iIndex) return pItem->Key.GetData();
        }
    }
    return nullptr;
}

LPCTSTR CStdStringPtrMap::operator[](int nIndex) const {
    return GetAt(nIndex);
}
