// The rich edit messages, notifications and formats (the Win32 richedit.h subset the layer's
// text engine understands).
#pragma once

#include "ui/platform/win32.h"

// ---- edit styles ----
#define ES_LEFT 0x0000L
// The ES_ values are bit flags to be OR'ed together; ES_LEFT is zero, so left alignment is simply
// the absence of ES_CENTER and ES_RIGHT.
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
// The text engine tests ES_DISABLENOSCROLL against the host's scroll-bar bits from
// TxGetScrollBars, to keep a bar shown even when the content fits the page.
#define ES_DISABLENOSCROLL 0x00002000L

// ---- edit messages ----
#define EM_GETSEL 0x00B0
// EM_SETSEL takes the start in wParam and the end in lParam: a negative start drops the selection,
// and 0 with -1 selects the whole text.
#define EM_SETSEL 0x00B1
#define EM_SCROLL 0x00B5
#define EM_LINESCROLL 0x00B6
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_LINEINDEX 0x00BB
// EM_LINELENGTH takes a character position, not a line index, and answers with the length of the
// line holding it, without its paragraph mark.
#define EM_LINELENGTH 0x00C1
#define EM_REPLACESEL 0x00C2
// EM_GETLINE reads the buffer's capacity from the buffer's own first character and copies the line
// without a terminator.
#define EM_GETLINE 0x00C4
#define EM_LIMITTEXT 0x00C5
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_LINEFROMCHAR 0x00C9
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_SETREADONLY 0x00CF
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_POSFROMCHAR 0x00D6
#define EM_CHARFROMPOS 0x00D7
#define EM_GETLIMITTEXT (WM_USER + 37)
#define EM_CANPASTE (WM_USER + 50)
// The EX variants carry a CHARRANGE through lParam, so their positions are not cut to 16 bits the
// way EM_GETSEL's packed result is.
#define EM_EXGETSEL (WM_USER + 52)
#define EM_EXLIMITTEXT (WM_USER + 53)
#define EM_EXLINEFROMCHAR (WM_USER + 54)
#define EM_EXSETSEL (WM_USER + 55)
#define EM_GETCHARFORMAT (WM_USER + 58)
#define EM_GETEVENTMASK (WM_USER + 59)
#define EM_GETSELTEXT (WM_USER + 62)
#define EM_HIDESELECTION (WM_USER + 63)
#define EM_PASTESPECIAL (WM_USER + 64)
#define EM_SELECTIONTYPE (WM_USER + 66)
#define EM_SETBKGNDCOLOR (WM_USER + 67)
#define EM_SETCHARFORMAT (WM_USER + 68)
#define EM_SETEVENTMASK (WM_USER + 69)
#define EM_GETTEXTRANGE (WM_USER + 75)
#define EM_REDO (WM_USER + 84)
#define EM_CANREDO (WM_USER + 85)
#define EM_STOPGROUPTYPING (WM_USER + 88)
#define EM_GETTEXTEX (WM_USER + 94)
#define EM_GETTEXTLENGTHEX (WM_USER + 95)
#define EM_SETTEXTEX (WM_USER + 97)
#define EM_SETLANGOPTIONS (WM_USER + 120)
#define EM_GETLANGOPTIONS (WM_USER + 121)
// The scroll-position messages pass a POINT in pixels through lParam, which reaches offsets beyond
// the 16-bit thumb value of WM_VSCROLL.
#define EM_GETSCROLLPOS (WM_USER + 221)
#define EM_SETSCROLLPOS (WM_USER + 222)

// ---- notifications (WM_COMMAND codes and WM_NOTIFY codes) ----
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501
#define EN_MSGFILTER 0x0700
#define EN_REQUESTRESIZE 0x0701
#define EN_SELCHANGE 0x0702
#define EN_DROPFILES 0x0703
#define EN_PROTECTED 0x0704
#define EN_STOPNOUNDO 0x0706
#define EN_SAVECLIPBOARD 0x0708
#define EN_OLEOPFAILED 0x0709
#define EN_OBJECTPOSITIONS 0x070a
#define EN_LINK 0x070b
#define EN_DRAGDROPDONE 0x070c

// Each ENM_ bit in the engine's event mask turns on the matching notification; with ENM_NONE the
// engine still sends EN_MAXTEXT, which no mask bit governs.
#define ENM_NONE 0x00000000
#define ENM_CHANGE 0x00000001
#define ENM_UPDATE 0x00000002
#define ENM_REQUESTRESIZE 0x00040000
#define ENM_SELCHANGE 0x00080000
#define ENM_DROPFILES 0x00100000
#define ENM_LINK 0x04000000

// ---- selection and text ----
typedef struct _charrange {
    // Character positions with cpMin first; for EM_GETTEXTRANGE a negative cpMax means the end of
    // the text.
    LONG cpMin;
    LONG cpMax;
} CHARRANGE;

typedef struct _textrangew {
    CHARRANGE chrg;
    LPWSTR lpstrText; // room for the range and a terminator
} TEXTRANGEW;

typedef struct _selchange {
    NMHDR nmhdr;
    CHARRANGE chrg;
    // SEL_EMPTY alone for a bare caret, SEL_TEXT for a selection, and SEL_MULTICHAR added when it
    // covers two characters or more.
    WORD seltyp;
} SELCHANGE;

typedef struct _reqresize {
    NMHDR nmhdr;
    // The size the whole content wants, placed at the view's top-left corner.
    RECT rc;
} REQRESIZE;

#define SEL_EMPTY 0x0000
#define SEL_TEXT 0x0001
#define SEL_MULTICHAR 0x0004

// GT_USECRLF writes each paragraph mark as CR LF; GT_SELECTION reads the selection instead of the
// whole text.
#define GT_DEFAULT 0
#define GT_USECRLF 1
#define GT_SELECTION 2
typedef struct _gettextex {
    DWORD cb; // bytes of the buffer
    DWORD flags;
    UINT codepage; // 1200 (wide characters)
    LPCSTR lpDefaultChar;
    LPBOOL lpUsedDefChar;
} GETTEXTEX;

#define GTL_DEFAULT 0
#define GTL_USECRLF 1
#define GTL_NUMCHARS 8
typedef struct _gettextlengthex {
    DWORD flags;
    UINT codepage;
} GETTEXTLENGTHEX;

#define ST_DEFAULT 0
// ST_KEEPUNDO records the change in the undo history; without it, setting the whole text empties
// the history.
#define ST_KEEPUNDO 1
#define ST_SELECTION 2
typedef struct _settextex {
    DWORD flags;
    UINT codepage;
} SETTEXTEX;

// ---- character and paragraph formats ----
#define CFM_BOLD 0x00000001
#define CFM_ITALIC 0x00000002
#define CFM_UNDERLINE 0x00000004
#define CFM_WEIGHT 0x00400000
#define CFM_CHARSET 0x08000000
#define CFM_FACE 0x20000000
#define CFM_COLOR 0x40000000
#define CFM_SIZE 0x80000000
// A CFE_ effect bit is read only when the matching CFM_ bit is set in dwMask.
#define CFE_BOLD 0x00000001
#define CFE_ITALIC 0x00000002
#define CFE_UNDERLINE 0x00000004
#define CFE_AUTOCOLOR 0x40000000
// The engine applies every EM_SETCHARFORMAT to all of the text, whichever SCF_ flag is passed.
#define SCF_DEFAULT 0x0000
#define SCF_SELECTION 0x0001
#define SCF_ALL 0x0004

typedef struct _charformat2w {
    // The engine requires cbSize to reach at least wWeight, and EM_GETCHARFORMAT copies no more
    // than cbSize bytes back.
    UINT cbSize;
    DWORD dwMask;
    DWORD dwEffects;
    // At 96 pixels per inch, 180 twips become a 12-pixel font.
    LONG yHeight; // twips
    LONG yOffset;
    COLORREF crTextColor;
    BYTE bCharSet;
    BYTE bPitchAndFamily;
    WCHAR szFaceName[LF_FACESIZE];
    WORD wWeight;
    SHORT sSpacing;
    COLORREF crBackColor;
    LCID lcid;
    DWORD dwReserved;
    SHORT sStyle;
    WORD wKerning;
    BYTE bUnderlineType;
    BYTE bAnimation;
    BYTE bRevAuthor;
    BYTE bReserved1;
} CHARFORMAT2W;

#define PFM_ALIGNMENT 0x00000008
#define PFM_TABSTOPS 0x00000010
// When the host's paragraph format lacks PFM_ALIGNMENT, the engine lays lines out as PFA_LEFT.
#define PFA_LEFT 1
#define PFA_RIGHT 2
#define PFA_CENTER 3
#define MAX_TAB_STOPS 32
typedef struct _paraformat {
    UINT cbSize;
    DWORD dwMask;
    WORD wNumbering;
    WORD wEffects;
    LONG dxStartIndent;
    LONG dxRightIndent;
    LONG dxOffset;
    WORD wAlignment;
    SHORT cTabCount;
    LONG rgxTabs[MAX_TAB_STOPS];
} PARAFORMAT;
