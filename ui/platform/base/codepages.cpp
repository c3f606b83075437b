// UTF-8 <-> wide conversion and wide-string comparison.
// Narrow text on this platform is UTF-8, so the ANSI and OEM code pages convert as UTF-8.
#include "ui/platform/base/locale.h"
#include "ui/platform/base/utf8.h"
#include "ui/platform/win32.h"

#include <cwctype>
#include <string>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Any other code page fails with ERROR_INVALID_PARAMETER.
bool isSupportedCodePage(UINT cp) {
    return cp == CP_UTF8 || cp == CP_ACP || cp == CP_OEMCP;
}

// Lowercases through the UTF-8 locale, so non-ASCII letters fold as well. The case-insensitive
// comparisons and CharLowerW rely on it.
wchar_t foldCase(wchar_t c) {
    return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), uiplatform::utf8Locale()));
}

} // namespace

// Each decoded code point becomes one wchar_t; no surrogate pairs are produced. With cchWideChar 0
// nothing is written and the needed count is returned.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    if (!isSupportedCodePage(CodePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // MB_PRECOMPOSED is accepted, but no normalization is done.
    if ((dwFlags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS | MB_PRECOMPOSED)) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // A cbMultiByte of 0 is an error rather than an empty result.
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && lpWideCharStr == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto* src = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    // -1 converts through the terminator, which counts in the result.
    int n = cbMultiByte == -1 ? static_cast<int>(std::char_traits<char>::length(lpMultiByteStr)) + 1
                              : cbMultiByte;
    // For "hi" with -1, n is 3 and the result is 3, counting the terminator.
    int written = 0;
    size_t i = 0;
    // The loop never advances i itself, so progress depends on decodeUtf8 moving i past each
    // sequence it reads; a negative result marks invalid input.
    while (i < static_cast<size_t>(n)) {
        long cp = uiplatform::decodeUtf8(src, static_cast<size_t>(n), i);
        if (cp < 0) {
            if (dwFlags & MB_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            cp = kReplacement;
        }
        if (cchWideChar != 0) {
            // Running out of room returns 0 rather than a partial count, even though earlier
            // characters have already been stored.
            if (written >= cchWideChar) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            lpWideCharStr[written] = static_cast<wchar_t>(cp);
        }
        ++written;
    }
    return written;
}

// With cbMultiByte 0 the UTF-8 length is only measured. For L"hi" with -1, n is 3 and the result
// is 3 bytes, including the terminator.
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
    if (!isSupportedCodePage(CodePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if ((dwFlags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // UTF-8 has no default character; Windows rejects one for this code page.
    if (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr || lpWideCharStr == nullptr ||
        cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && lpMultiByteStr == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int n = cchWideChar == -1 ? static_cast<int>(wcslen(lpWideCharStr)) + 1 : cchWideChar;
    int written = 0;
    for (int i = 0; i < n; ++i) {
        char32_t cp = static_cast<char32_t>(lpWideCharStr[i]);
        // Text that came from a 16-bit source may still hold surrogate pairs.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n) {
            char32_t lo = static_cast<char32_t>(lpWideCharStr[i + 1]);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        // Unpaired surrogates and values above U+10FFFF become U+FFFD, or fail when
        // WC_ERR_INVALID_CHARS is set.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            if (dwFlags & WC_ERR_INVALID_CHARS) {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            cp = kReplacement;
        }
        char bytes[4];
        int len = uiplatform::encodeUtf8(cp, bytes);
        if (cbMultiByte != 0) {
            // A whole sequence must fit: a 3-byte character with 2 bytes of room fails without
            // writing a partial sequence.
            if (written + len > cbMultiByte) {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            for (int k = 0; k < len; ++k)
                lpMultiByteStr[written + k] = bytes[k];
        }
        written += len;
    }
    return written;
}

int WINAPI lstrlenW(LPCWSTR lpString) {
    return lpString ? static_cast<int>(wcslen(lpString)) : 0;
}

// Null is treated as empty, and the wcscmp result is reduced to -1, 0 or 1.
int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) {
    if (!a) a = L"";
    if (!b) b = L"";
    int r = wcscmp(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) {
    if (!a) a = L"";
    if (!b) b = L"";
    // Folded code units are compared one by one. A string that is a prefix of the other compares
    // less, because its terminator folds to 0. The loop stops at zero only after the units were
    // found equal, that is, when both strings end together.
    for (;; ++a, ++b) {
        wchar_t ca = foldCase(*a);
        wchar_t cb = foldCase(*b);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

// Copies at most iMaxLength-1 units and always terminates; with iMaxLength 4, "hello" becomes
// "hel".
LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int iMaxLength) {
    if (!dst || iMaxLength <= 0) return dst;
    if (!src) src = L"";
    int i = 0;
    for (; i < iMaxLength - 1 && src[i]; ++i)
        dst[i] = src[i];
    dst[i] = 0;
    return dst;
}

LPWSTR WINAPI CharUpperW(LPWSTR lpsz) {
    // A pointer value below 0x10000 is a single character passed by value.
    if (IS_INTRESOURCE(lpsz)) {
        // The character is passed and returned in the pointer's low 16 bits.
        wchar_t c = static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(lpsz));
        c = static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), uiplatform::utf8Locale()));
        return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(c)));
    }
    for (wchar_t* p = lpsz; *p; ++p)
        *p = static_cast<wchar_t>(towupper_l(static_cast<wint_t>(*p), uiplatform::utf8Locale()));
    return lpsz;
}

LPWSTR WINAPI CharLowerW(LPWSTR lpsz) {
    if (IS_INTRESOURCE(lpsz)) {
        wchar_t c = static_cast<wchar_t>(reinterpret_cast<ULONG_PTR>(lpsz));
        c = foldCase(c);
        return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(c)));
    }
    for (wchar_t* p = lpsz; *p; ++p)
        *p = foldCase(*p);
    return lpsz;
}

// Moves one code unit forward and stays put at the terminator.
LPWSTR WINAPI CharNextW(LPCWSTR lpsz) {
    if (!lpsz) return nullptr;
    return const_cast<LPWSTR>(*lpsz ? lpsz + 1 : lpsz);
}

// The locale is ignored and code units are compared in order, folded when NORM_IGNORECASE is set;
// "ab" against "abc" gives CSTR_LESS_THAN. Explicit lengths are used as given, without stopping at
// a null.
int WINAPI CompareStringW(LCID, DWORD dwCmpFlags, LPCWSTR s1, int n1, LPCWSTR s2, int n2) {
    if (!s1 || !s2 || n1 < -1 || n2 < -1 || (dwCmpFlags & ~static_cast<DWORD>(NORM_IGNORECASE)) != 0) {
        // When both the flags and a parameter are bad, the flags error is reported.
        SetLastError(dwCmpFlags & ~static_cast<DWORD>(NORM_IGNORECASE) ? ERROR_INVALID_FLAGS
                                                                       : ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t l1 = n1 == -1 ? wcslen(s1) : static_cast<size_t>(n1);
    size_t l2 = n2 == -1 ? wcslen(s2) : static_cast<size_t>(n2);
    bool fold = (dwCmpFlags & NORM_IGNORECASE) != 0;
    for (size_t i = 0; i < l1 && i < l2; ++i) {
        wchar_t a = fold ? foldCase(s1[i]) : s1[i];
        wchar_t b = fold ? foldCase(s2[i]) : s2[i];
        if (a != b) return a < b ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    if (l1 == l2) return CSTR_EQUAL;
    return l1 < l2 ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}
