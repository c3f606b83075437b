// Markup value syntaxes shared by the control attributes: numbers, colours, rectangles, sizes.
#include "ui/controls/UIAttributeValue.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>

namespace uiattr {

// Parses a decimal number with wcstoll and clamps it to int, so 5000000000 gives INT_MAX. end
// receives where parsing stopped, or null for null text. Text with no digits gives 0, with end
// left at its start.
int ReadInt(LPCTSTR text, LPCTSTR* end) {
    if (text == nullptr) {
        if (end != nullptr) *end = nullptr;
        return 0;
    }
    wchar_t* stop = nullptr;
    long long v = wcstoll(text, &stop, 10);
    if (end != nullptr) *end = stop;
    // The markup's numbers are 32-bit on the original system: clamp like wcstol does there.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Reads count numbers, each separated by any single character. "1,2,3,4" fills four slots, while
// "1,2" with count 4 gives 1,2,0,0: reaching the terminator nulls p, and the remaining slots
// become 0.
void ReadInts(LPCTSTR text, int* values, int count) {
    LPCTSTR p = text;
    for (int i = 0; i < count; i++) {
        if (p == nullptr) {
            values[i] = 0;
            continue;
        }
        LPCTSTR end = nullptr;
        values[i] = ReadInt(p, &end);
        // Skip exactly one separator, but never beyond the terminator.
        p = (end != nullptr && *end != L'\0') ? end + 1 : nullptr;
    }
}

// The same walk as ReadInts for floating values, so missing trailing values become 0.0.
void ReadReals(LPCTSTR text, double* values, int count) {
    LPCTSTR p = text;
    for (int i = 0; i < count; i++) {
        if (p == nullptr) {
            values[i] = 0.0;
            continue;
        }
        wchar_t* end = nullptr;
        values[i] = wcstod(p, &end);
        p = (end != nullptr && *end != L'\0') ? end + 1 : nullptr;
    }
}

// Reads hex with an optional leading #, saturating above 32 bits. Without skipBlanks, a value such
// as " #FF0000" reads as 0, because wcstoull skips the blank but then meets the #.
DWORD ReadColor(LPCTSTR text, bool skipBlanks) {
    if (text == nullptr) return 0;
    if (skipBlanks) {
        while (*text == L' ' || *text == L'\t' || *text == L'\r' || *text == L'\n')
            text++;
    }
    if (*text == L'#') text++;
    wchar_t* end = nullptr;
    errno = 0;
    unsigned long long v = wcstoull(text, &end, 16);
    if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
    return static_cast<DWORD>(v);
}

// Only "true", in any letter case, counts; null, "1" and "yes" are all false.
bool ReadBool(LPCTSTR text) {
    return text != nullptr && lstrcmpiW(text, L"true") == 0;
}

// Two nulls compare equal, and a null never equals a non-null.
bool EqualsNoCase(LPCTSTR a, LPCTSTR b) {
    if (a == nullptr || b == nullptr) return a == b;
    return lstrcmpiW(a, b) == 0;
}

bool Equals(LPCTSTR a, LPCTSTR b) {
    if (a == nullptr || b == nullptr) return a == b;
    return wcscmp(a, b) == 0;
}

} // namespace uiattr
