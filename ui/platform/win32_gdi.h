// Part of win32.h; include that header, not this one.
// Device contexts, bitmaps, blits, regions and clipping (gdi32).
#pragma once

#include "ui/platform/win32_base.h"

// ---- colours and small structures ----
typedef struct tagRGBQUAD {
    // Blue comes first because that is the byte order of a pixel in a 32-bit DIB: read as a DWORD
    // on a little-endian machine it is 0xAARRGGBB, the reverse of the red-low layout of COLORREF.
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // A positive height means the rows run bottom-up, with the first row in memory being the
    // lowest; a negative height such as -100 gives a top-down bitmap 100 rows tall.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Declared with one entry but used as a variable-length table after the header; a 32-bit
    // BI_RGB bitmap needs no table.
    RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // Bytes per row, which can exceed bmWidth times the bytes per pixel because rows are padded.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagDIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION, *PDIBSECTION, *LPDIBSECTION;

#define BI_RGB 0L
#define DIB_RGB_COLORS 0

// ---- fonts (structures) ----
#define LF_FACESIZE 32
typedef struct tagLOGFONTW {
    // At 96 DPI a 9-point font is -12: nine points times 96 over 72, negated to ask for the em
    // height. The font note further down covers the positive case.
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // Holds at most 31 characters plus the terminator; a longer face name has to be cut, as
    // lstrcpynW with LF_FACESIZE does.
    WCHAR lfFaceName[LF_FACESIZE];
} LOGFONTW, *PLOGFONTW, *LPLOGFONTW;
typedef LOGFONTW LOGFONT;

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define GB2312_CHARSET 134
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

// ---- device contexts ----
HDC WINAPI CreateCompatibleDC(HDC hdc);
// SaveDC returns a level number; RestoreDC takes that number, or a negative count relative to the
// latest save, so -1 undoes the most recent SaveDC.
BOOL WINAPI DeleteDC(HDC hdc);
int WINAPI SaveDC(HDC hdc);
BOOL WINAPI RestoreDC(HDC hdc, int nSavedDC);
// Returns the object it replaced; selecting that one back restores the DC, which GDI requires
// before the new object is deleted.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
BOOL WINAPI DeleteObject(HGDIOBJ ho);
int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

typedef struct tagLOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_FONT 6
#define OBJ_BITMAP 7
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17
// Stock objects are shared and are not made by the caller, so they are selected and used but not
// passed to DeleteObject.
HGDIOBJ WINAPI GetStockObject(int i);

#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90
int WINAPI GetDeviceCaps(HDC hdc, int index);

// A logical point maps to the device point p - window origin + viewport origin: with a window
// origin of (10, 0) and a viewport origin of (0, 0), logical x 15 draws at device x 5.
BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL WINAPI GetWindowOrgEx(HDC hdc, LPPOINT lppoint);
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lppoint);

#define TRANSPARENT 1
#define OPAQUE 2
// TRANSPARENT leaves the pixels behind text and dashed lines as they are, while OPAQUE fills them
// with the background colour; the previous mode is returned.
int WINAPI SetBkMode(HDC hdc, int mode);
int WINAPI GetBkMode(HDC hdc);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetBkColor(HDC hdc);
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetTextColor(HDC hdc);
// All bits are set, and a real COLORREF has a zero top byte, so this value never collides with a
// colour.
#define CLR_INVALID 0xFFFFFFFF

#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE
int WINAPI SetStretchBltMode(HDC hdc, int mode);
int WINAPI GetStretchBltMode(HDC hdc);

// ---- bitmaps, brushes and blits ----
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                DWORD offset);
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);

#define SRCCOPY 0x00CC0020
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                       int ySrc, int wSrc, int hSrc, DWORD rop);

// ---- msimg32: alpha blending and gradients (also reachable through LoadLibraryW("msimg32.dll")) ----
typedef struct _BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    // Scales the whole source: 255 keeps it as it is and 128 about halves it; with AC_SRC_ALPHA
    // the per-pixel alpha applies on top.
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
} BLENDFUNCTION, *PBLENDFUNCTION;
#define AC_SRC_OVER 0x00
// Premultiplied means each colour channel is already scaled by the pixel's alpha: red 200 at alpha
// 128 is stored as about 100.
#define AC_SRC_ALPHA 0x01
// The source must be premultiplied when AC_SRC_ALPHA is set.
BOOL WINAPI AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                       int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn);

typedef USHORT COLOR16;
typedef struct _TRIVERTEX {
    LONG x;
    LONG y;
    // Channels are 16-bit, with an 8-bit value in the high byte, so 0xFF becomes 0xFF00.
    COLOR16 Red;
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
} TRIVERTEX, *PTRIVERTEX, *LPTRIVERTEX;
typedef struct _GRADIENT_RECT {
    // Indexes into the TRIVERTEX array, naming the vertices at the upper-left and lower-right
    // corners of one rectangle.
    ULONG UpperLeft;
    ULONG LowerRight;
} GRADIENT_RECT, *PGRADIENT_RECT, *LPGRADIENT_RECT;
// The H mode blends from the colour of the left vertex to that of the right one; the V mode blends
// from top to bottom.
#define GRADIENT_FILL_RECT_H 0x00000000
#define GRADIENT_FILL_RECT_V 0x00000001
// Rectangle modes only; every channel, alpha included, is written as interpolated.
BOOL WINAPI GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh, ULONG ulMode);

// ---- pens, lines and shapes ----
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5
// Dashes and dots apply to pens one pixel wide, as on Windows; wider ones draw solid.
HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
BOOL WINAPI LineTo(HDC hdc, int x, int y);
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
// width and height are the size of the ellipse that rounds each corner, not its radius, so 8 gives
// corners of radius 4.
BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);

// ---- regions and clipping ----
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
// Combine modes for CombineRgn: AND keeps the overlap, OR the union, XOR the parts in only one
// region, DIFF the first minus the second, and COPY the first alone.
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

HRGN WINAPI CreateRectRgn(int x1, int y1, int x2, int y2);
HRGN WINAPI CreateRectRgnIndirect(const RECT* lprect);
HRGN WINAPI CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h);
// hrgnDst must already be a region, even an empty one, and receives the result; the return value
// is NULLREGION, SIMPLEREGION, COMPLEXREGION or ERROR.
int WINAPI CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode);
int WINAPI OffsetRgn(HRGN hrgn, int x, int y);
int WINAPI GetRgnBox(HRGN hrgn, LPRECT lprc);
BOOL WINAPI PtInRegion(HRGN hrgn, int x, int y);
BOOL WINAPI RectInRegion(HRGN hrgn, const RECT* lprect);
BOOL WINAPI EqualRgn(HRGN hrgn1, HRGN hrgn2);
BOOL WINAPI SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom);

// Clip regions are given in device coordinates; rectangles in logical ones.
int WINAPI SelectClipRgn(HDC hdc, HRGN hrgn);
int WINAPI ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode);
int WINAPI GetClipBox(HDC hdc, LPRECT lprect);
int WINAPI GetClipRgn(HDC hdc, HRGN hrgn);
// Narrows the current clip to its overlap with this rectangle and returns the resulting region
// type.
int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);

// ---- fonts and text ----
// Fonts come from fontconfig through Pango. "Microsoft YaHei" and "微软雅黑" (and the other
// Chinese system faces) resolve to WenQuanYi Micro Hei. lfHeight < 0 is the em height in
// pixels, lfHeight > 0 the cell height (ascent + descent); DPI is 96.
typedef struct tagTEXTMETRICW {
    // tmHeight is tmAscent + tmDescent, and tmInternalLeading is the part of it above the em, so a
    // font made with a positive lfHeight of 16 has a tmHeight of 16.
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;
typedef TEXTMETRICW TEXTMETRIC;

typedef struct _ABC {
    // A character advances by abcA + abcB + abcC, where abcB is the inked width; abcA and abcC can
    // be negative where the glyph overhangs its neighbours.
    int abcA;
    UINT abcB;
    int abcC;
} ABC, *PABC, *LPABC;

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf);
HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                         DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                         LPCWSTR pszFaceName);
BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
// lpnFit: how many characters fit in nMaxExtent (when given); alpDx[i]: the width of the first
// i + 1 characters as they are laid out together (kerning and shaping included).
BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                                  LPINT lpnDx, LPSIZE lpSize);
BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC);

// Registers font files (TrueType/OpenType bytes) for this process.
HANDLE WINAPI AddFontMemResourceEx(PVOID pFileView, DWORD cjSize, PVOID pvResrved, DWORD* pNumFonts);
// Takes the handle that AddFontMemResourceEx returned; the fonts it registered go away with it.
BOOL WINAPI RemoveFontMemResourceEx(HANDLE h);

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100
// Measures instead of drawing: the right and bottom of the rectangle are set to what the text
// needs, so with DT_WORDBREAK the given width bounds each line and the height comes back.
#define DT_CALCRECT 0x00000400
// Without this flag, & marks the next character as a mnemonic and is not shown, and && shows a
// single &.
#define DT_NOPREFIX 0x00000800
#define DT_EDITCONTROL 0x00002000
// Replaces the end of text that does not fit the rectangle with an ellipsis.
#define DT_END_ELLIPSIS 0x00008000
// Text is anti-aliased and drawn over the pixels in the text colour (full alpha where the
// ink covers a pixel, partial coverage composited as premultiplied colour).
int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
// ETO_OPAQUE fills lprect with the background colour before drawing, and ETO_CLIPPED keeps the
// text inside lprect.
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
// lpDx, when given, holds the advance of each character in order; when it is null the font's own
// spacing is used.
BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                        const INT* lpDx);

#include "ui/platform/gdiplus.h"
