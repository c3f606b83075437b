// The render engine: image descriptions, image loading and drawing, colours, text, html
// text, and the clip-region guard used while painting controls.
#pragma once

#include "ui/core/UIManager.h"
#include "ui/core/UIUtils.h"
#include "ui/platform/win32.h"

class CPaintManagerUI;

// One parsed image description ("file='a.png' source='0,0,16,16' corner='2,2,2,2'") with its
// modify string. Cached per window by the paint manager.
typedef struct tagTDrawInfo {
    tagTDrawInfo();
    void Parse(LPCTSTR pStrImage, LPCTSTR pStrModify, CPaintManagerUI* pManager);
    void Clear();

    CUIString sDrawString;
    CUIString sDrawModify;
    CUIString sImageName;
    CUIString sResType;
    RECT rcDest;
    RECT rcSource;
    RECT rcCorner;
    DWORD dwMask;
    BYTE uFade;
    bool bHole;
    bool bTiledX;
    bool bTiledY;
    bool bHSL;
    RECT rcPadding; // left, top, right, bottom
    UINT uAlign;    // DT_CENTER / DT_RIGHT and DT_VCENTER / DT_BOTTOM bits
    int width;
    int height;
    DWORD dwFillColor;
} TDrawInfo;

// Guards a clip region on a device context for one scope; restores the previous clip when
// destroyed. Guards on one DC must be destroyed in the reverse order of their creation.
class CRenderClip {
public:
    CRenderClip();
    CRenderClip(const CRenderClip&) = delete;
    CRenderClip& operator=(const CRenderClip&) = delete;
    ~CRenderClip();

    RECT rcItem;
    HDC hDC;
    HRGN hRgn;
    HRGN hOldRgn;

    static void GenerateClip(HDC hDC, RECT rc, CRenderClip& clip);
    static void GenerateRoundClip(HDC hDC, RECT rc, RECT rcItem, int width, int height, CRenderClip& clip);
    static void UseOldClipBegin(HDC hDC, CRenderClip& clip);
    static void UseOldClipEnd(HDC hDC, CRenderClip& clip);
};

// All drawing is static; the only state is the lazily resolved AlphaBlend and GradientFill.
class CRenderEngine {
public:
    // ---- colours ----
    // hue in degrees (180 = unchanged), saturation and lightness in percent (100 = unchanged).
    static DWORD AdjustColor(DWORD dwColor, short H, short S, short L);
    // A colour whose RGB part is 0 becomes RGB 0,0,1 (alpha kept).
    static void CheckAlphaColor(DWORD& dwColor);

    // ---- images ----
    static HBITMAP CreateARGB32Bitmap(HDC hDC, int cx, int cy, BYTE** pBits);
    static TImageInfo* LoadImage(STRINGorID bitmap, LPCTSTR type = nullptr, DWORD mask = 0, int width = 0,
                                 int height = 0, DWORD fillcolor = 0, CPaintManagerUI* pManager = nullptr,
                                 HINSTANCE instance = nullptr);
    static TImageInfo* LoadImage(LPCTSTR pStrImage, LPCTSTR type = nullptr, DWORD mask = 0, int width = 0,
                                 int height = 0, DWORD fillcolor = 0, CPaintManagerUI* pManager = nullptr,
                                 HINSTANCE instance = nullptr);
    static TImageInfo* LoadImage(UINT nID, LPCTSTR type = nullptr, DWORD mask = 0, int width = 0,
                                 int height = 0, DWORD fillcolor = 0, CPaintManagerUI* pManager = nullptr,
                                 HINSTANCE instance = nullptr);
    static TImageInfo* LoadImageFromMemory(LPBYTE pData, DWORD dwSize, DWORD mask = 0, int width = 0,
                                           int height = 0, DWORD fillcolor = 0,
                                           CPaintManagerUI* pManager = nullptr);
    // Reads an image file's bytes through the skin lookup (or the module's resources when a
    // type is given); returns the length, 0 when not found. Free the bytes with FreeMemory.
    static int LoadImage2Memory(const STRINGorID& bitmap, LPCTSTR type, LPBYTE& pData,
                                HINSTANCE instance = nullptr);
    static void FreeMemory(LPBYTE pData);
    // Decodes every frame of an animated image; each frame is one new TImageInfo appended
    // to aFrames (owned by the caller, free with FreeImage).
    static bool LoadGifImageFromMemory(LPBYTE pData, DWORD dwSize, CStdPtrArray& aFrames);
    static void FreeImage(TImageInfo* bitmap, bool bDelete = true);
    static void AdjustImage(bool bUseHSL, TImageInfo* imageInfo, short H, short S, short L);

    static bool DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                                LPCTSTR pStrImage, LPCTSTR pStrModify = nullptr,
                                HINSTANCE instance = nullptr);
    static bool DrawImageInfo(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                              const TDrawInfo* pDrawInfo, HINSTANCE instance = nullptr);
    // The nine-slice blitting core.
    static void DrawImage(HDC hDC, HBITMAP hBitmap, const RECT& rc, const RECT& rcPaint,
                          const RECT& rcBmpPart, const RECT& rcCorners, bool bAlpha, BYTE uFade = 255,
                          bool hole = false, bool xtiled = false, bool ytiled = false);

    // ---- fills, lines and borders ----
    static void DrawColor(HDC hDC, const RECT& rc, DWORD color);
    static void DrawGradient(HDC hDC, const RECT& rc, DWORD dwFirst, DWORD dwSecond, bool bVertical,
                             int nSteps);
    static void DrawLine(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor, int nStyle = PS_SOLID);
    static void DrawRect(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor, int nStyle = PS_SOLID);
    static void DrawRoundRect(HDC hDC, const RECT& rc, int nSize, int width, int height, DWORD dwPenColor,
                              int nStyle = PS_SOLID);

    // ---- text ----
    static void DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText, DWORD dwTextColor,
                         int iFont, UINT uStyle);
    // Fills the rectangle with the background colour first.
    static void DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText, DWORD dwTextColor,
                         DWORD dwTextBKColor, int iFont, UINT uStyle);
    static SIZE GetTextSize(HDC hDC, CPaintManagerUI* pManager, LPCTSTR pstrText, int iFont, UINT uStyle);
    // rc is in/out (DT_CALCRECT gives the needed size). prcLinks and sLinks have room for
    // nLinkRects entries on input; on return nLinkRects is the number of link rectangles.
    static void DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText,
                             DWORD dwTextColor, RECT* prcLinks, CUIString* sLinks, int& nLinkRects, int iFont,
                             UINT uStyle);
};
