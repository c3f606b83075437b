// The window shadow: a click-through per-pixel-alpha window just behind a skinned window,
// computed from the window's outline or drawn from a skin image, that follows the window.
#pragma once

#include "ui/core/UIUtils.h"
#include "ui/platform/win32.h"

#include <map>

class CPaintManagerUI;

class CShadowUI {
public:
    CShadowUI();
    CShadowUI(const CShadowUI&) = delete;
    CShadowUI& operator=(const CShadowUI&) = delete;
    virtual ~CShadowUI();

    // Setters refuse values out of range (false) and leave everything unchanged; an accepted
    // value recomputes a visible shadow at once.
    bool SetSize(int NewSize = 0);                // -35 ... 35
    bool SetSharpness(unsigned int NewSharpness); // 0 ... 35
    bool SetDarkness(unsigned int NewDarkness);   // 0 ... 255
    bool SetPosition(int NewXOffset, int NewYOffset);
    bool SetColor(DWORD NewColor);
    bool SetImage(LPCTSTR szImage);
    bool SetShadowCorner(RECT rcCorner);

    // Only stored; it acts when the shadow is created.
    void ShowShadow(bool bShow);
    bool IsShowShadow() const;
    void DisableShadow(bool bDisable);
    bool IsDisableShadow() const;

    // Creates the shadow window for the manager's paint window when a shadow is wanted.
    void Create(CPaintManagerUI* pPaintManager);
    bool CopyShadow(CShadowUI* pShadow);

    // Recomputes the shadow for the parent window and places it.
    void Update(HWND hParent);

    // The shadow window, null before Create and after the parent's destruction.
    HWND GetShadowWindow() const { return m_hWnd; }

    static bool Initialize(HINSTANCE hInstance);

    // What the shared parent procedure knows of a subclassed window: its shadow (null once the
    // shadow object is gone) and the procedure the window had before.
    struct ParentLink {
        CShadowUI* pShadow = nullptr;
        WNDPROC pOldProc = nullptr;
    };
    static std::map<HWND, ParentLink>& GetShadowMap();

protected:
    static LRESULT CALLBACK ParentProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void MakeShadow(DWORD* pShadBits, HWND hParent, RECT* rcParent);
    static DWORD PreMultiply(COLORREF cl, unsigned char nAlpha);

    // Shows the window when the desktop blends per-pixel alpha; hides it otherwise, because
    // its transparent pixels would show black.
    void ShowShadowWindow();
    void HideShadowWindow();
    void MoveShadow(HWND hParent);
    void RecomputeStatus(HWND hParent);
    void UpdateIfVisible();
    static bool CompositionEnabled();

    enum ShadowStatus { SS_ENABLED = 1, SS_VISABLE = 1 << 1, SS_PARENTVISIBLE = 1 << 2 };

    CPaintManagerUI* m_pManager = nullptr;
    HWND m_hWnd = nullptr;
    WNDPROC m_OriParentProc = nullptr;
    BYTE m_Status = 0;
    bool m_bIsImageMode = false;
    bool m_bIsShowShadow = false;
    bool m_bIsDisableShadow = false;
    unsigned char m_nDarkness = 150;
    unsigned char m_nSharpness = 5;
    signed char m_nSize = 0;
    signed char m_nxOffset = 0;
    signed char m_nyOffset = 0;
    LPARAM m_WndSize = 0;
    bool m_bUpdate = false;
    DWORD m_Color = 0;
    CUIString m_sShadowImage;
    RECT m_rcShadowCorner = {0, 0, 0, 0};

    HWND m_hParent = nullptr; // the window whose procedure this shadow took over
    static bool s_bHasInit;
};
