// Part of win32.h; include that header, not this one.
// Basic types, handles, structures, error values, code pages and the wide-string
// formatting of the Windows C runtime.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cwchar>

// ---- calling conventions and annotations (no meaning on this platform) ----
#define WINAPI
#define CALLBACK
#define APIENTRY
#define STDMETHODCALLTYPE
#define IN
#define OUT
#define OPTIONAL
#define CONST const

// ---- integer types with their Windows widths (LONG and DWORD stay 32-bit) ----
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// Fixed at 32 bits even where the native long is 64, which keeps RECT, LOGFONTW and the other
// structures at their Windows sizes and puts the HRESULT sign bit at bit 31.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int INT;
typedef unsigned int UINT;
typedef short SHORT;
typedef unsigned short USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef float FLOAT;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef ptrdiff_t SSIZE_T;
// WPARAM is unsigned and LPARAM signed, both pointer-wide, so a message can carry a pointer in
// either and a signed LPARAM keeps a negative payload negative.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
// Negative values are failures, and zero or positive ones are success; SUCCEEDED and FAILED test
// only that sign.
typedef LONG HRESULT;
typedef WORD ATOM;
// Laid out as 0x00BBGGRR with red in the low byte; build it with RGB rather than by hand.
typedef DWORD COLORREF;
typedef DWORD LCID;
typedef BYTE BOOLEAN;

typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef const BYTE* LPCBYTE;
typedef WORD* LPWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef INT* LPINT;
typedef UINT* PUINT;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef COLORREF* LPCOLORREF;

// ---- characters: wide characters are wchar_t (32-bit here, 16-bit on Windows) ----
typedef wchar_t WCHAR;
// TCHAR is always wide, so every LPTSTR is an LPWSTR and every _T or TEXT literal is an L literal.
typedef wchar_t TCHAR;
// With a 32-bit wchar_t one WCHAR holds a whole code point, so a character outside the Basic
// Multilingual Plane counts as 1 here where UTF-16 on Windows counts 2; lengths given to the
// string functions are in WCHARs.
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef TCHAR* LPTSTR;
typedef const TCHAR* LPCTSTR;
typedef LPWSTR BSTR;
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

#ifndef _T
#define _T(x) L##x
#endif
#ifndef TEXT
#define TEXT(x) L##x
#endif

// ---- handles: distinct pointer types, as STRICT Windows headers declare them ----
#define DECLARE_HANDLE(name)                                                                                 \
    struct name##__ {                                                                                        \
        int unused;                                                                                          \
    };                                                                                                       \
    typedef struct name##__* name

typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
// Each DECLARE_HANDLE makes its own struct pointer type, so passing an HDC where an HWND is wanted
// fails to compile, while any of them still converts implicitly to HANDLE, a void pointer.
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HKEY);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HMONITOR);
DECLARE_HANDLE(HRSRC);
DECLARE_HANDLE(HPALETTE);
DECLARE_HANDLE(HIMC);
DECLARE_HANDLE(HACCEL);
// These are aliases, not new types: an HMODULE is an HINSTANCE and an HCURSOR is an HICON, so each
// pair is interchangeable.
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
// HGDIOBJ is a void pointer, so SelectObject and DeleteObject accept any GDI handle without a
// cast, but turning the result back into an HFONT or HBITMAP needs one.
typedef HANDLE HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HKEY* PHKEY;
// A GetProcAddress result is cast to its real signature before it is called, as with
// PCreateTextServices.
typedef INT_PTR(WINAPI* FARPROC)();

// Minus one through LONG_PTR gives an all-ones pointer, which is distinct from a null HANDLE.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

// ---- values and macros ----
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL 0
#endif
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFF

// a is the low byte and b the high one: MAKEWORD(2, 1) is 0x0102, and each argument is masked to
// eight bits first.
#define MAKEWORD(a, b)                                                                                       \
    ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
// a is the low half and b the high one: MAKELONG(0x1234, 0x5678) is 0x56781234, with each argument
// masked to 16 bits before the shift.
#define MAKELONG(a, b)                                                                                       \
    ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
// Only bits 16 to 31 are taken, so on a 64-bit value anything above bit 31 is ignored.
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
// Going through DWORD zero-extends, so on a 64-bit build MAKELPARAM(0, 0xFFFF) is 0xFFFF0000 as a
// positive pointer-wide value, not a negative one.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The cast through short restores the sign: a low word of 0xFFF6 gives -10, as a point left of or
// above the client area needs, where LOWORD alone would give 65526.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// RGB(0x12, 0x34, 0x56) is 0x00563412; GetRValue, GetGValue and GetBValue take the low, middle and
// third byte back out.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

// A value below 0x10000 counts as a resource ordinal, not a string pointer; MAKEINTRESOURCEW keeps
// only the low 16 bits, so 0x10001 becomes ordinal 1.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW

#define UNREFERENCED_PARAMETER(p) (void)(p)

// ---- geometry ----
typedef struct tagRECT {
    LONG left;
    LONG top;
    // right and bottom are exclusive, as in Win32: width is right - left, so {0, 0, 10, 10} covers
    // pixels 0 to 9.
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE;

typedef struct tagPOINTS {
    SHORT x;
    SHORT y;
} POINTS;

// ---- HRESULT ----
#define S_OK ((HRESULT)0)
// S_FALSE is a success code, so SUCCEEDED passes it; tell it apart from S_OK by comparing, as the
// not-handled result of TxSendMessage requires.
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_POINTER ((HRESULT)0x80004003L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_UNEXPECTED ((HRESULT)0x8000FFFFL)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// Zero and negative values pass through, so 0 stays S_OK; a positive code keeps its low 16 bits
// under facility 7 with the failure bit set, so ERROR_FILE_NOT_FOUND (2) becomes 0x80070002.
#define HRESULT_FROM_WIN32(x)                                                                                \
    ((HRESULT)(x) <= 0 ? ((HRESULT)(x)) : ((HRESULT)(((x)&0x0000FFFF) | (7 << 16) | 0x80000000)))

// ---- error codes (GetLastError) ----
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_BAD_FORMAT 11L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NOT_READY 21L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_CANNOT_MAKE 82L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BROKEN_PIPE 109L
#define ERROR_DISK_FULL 112L
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_NO_DATA 232L
#define ERROR_MORE_DATA 234L
#define WAIT_TIMEOUT 258L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_DIRECTORY 267L
#define ERROR_NOT_OWNER 288L
#define ERROR_NOT_LOCKED 158L
#define ERROR_INVALID_ADDRESS 487L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_KEY_DELETED 1018L
#define ERROR_NO_ASSOCIATION 1155L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#define ERROR_INVALID_CURSOR_HANDLE 1402L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_INVALID_THREAD_ID 1444L
#define ERROR_TIMEOUT 1460L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD dwErrCode);

// ---- code pages ----
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080

// CP_ACP and CP_OEMCP behave as UTF-8: this platform's narrow strings are UTF-8.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar);

// ---- wide strings ----
int WINAPI lstrlenW(LPCWSTR lpString);
int WINAPI lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
int WINAPI lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
LPWSTR WINAPI lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);
LPWSTR WINAPI CharUpperW(LPWSTR lpsz);
LPWSTR WINAPI CharLowerW(LPWSTR lpsz);
LPWSTR WINAPI CharNextW(LPCWSTR lpsz);

#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_INVARIANT 0x007f
#define NORM_IGNORECASE 0x00000001
// These results are 1, 2 and 3, not a C comparison: subtracting 2 turns them into -1, 0 and 1, and
// a return of 0 from CompareStringW means failure.
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
int WINAPI CompareStringW(LCID Locale, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2,
                          int cchCount2);

// ---- wide formatting with the Windows runtime's rules ----
// In these functions %s and %c take wide arguments and %S, %hs and %hc narrow ones,
// "l" on an integer conversion means 32 bits (LONG, DWORD), and %I64 means 64 bits.
// _vsnwprintf follows the legacy rule: a result of exactly count characters is not
// terminated, a longer one is cut and gives -1. wsprintfW writes at most 1024 characters.
int _vsnwprintf(wchar_t* buffer, size_t count, const wchar_t* format, va_list args);
// Under the legacy rule, a count of 5 with "hello" writes five characters with no terminator and
// returns 5, while "hello!" returns -1, so the caller must terminate the buffer itself.
int _snwprintf(wchar_t* buffer, size_t count, const wchar_t* format, ...);
// Gives the length the formatted text would have, without a terminator, so a buffer of that many
// characters plus one holds it exactly.
int _vscwprintf(const wchar_t* format, va_list args);
int WINAPI wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args);
// Anything past 1024 characters is not written, so longer output needs _snwprintf with an explicit
// count.
int WINAPI wsprintfW(LPWSTR buffer, LPCWSTR format, ...);
