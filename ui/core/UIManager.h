// The paint manager: one per window. It owns the window's control tree, its resource
// registries and the window-level settings that markup gives.
#pragma once

#include "ui/core/UIDefine.h"
#include "ui/core/UIShadow.h"
#include "ui/core/UIUtils.h"
#include "ui/markup/UILanguage.h"
#include "ui/platform/win32.h"

class CControlUI;
class ZipArchive;
struct tagTDrawInfo;

// ---- resource registries ----

// Scales sizes given in markup units to the window's DPI (percent of 96 DPI).
class CDPI {
public:
    CDPI();
    int GetDPI() const;
    int GetScale() const;
    void SetScale(UINT uDPI);
    int Scale(int iValue) const;
    int ScaleBack(int iValue) const;
    void Scale(RECT* pRect) const;
    void Scale(POINT* pPoint) const;
    void Scale(SIZE* pSize) const;
    // 0 unaware, 1 system aware, 2 per monitor aware.
    int GetDPIAwareness() const;
    void SetDPIAwareness(int awareness);

private:
    int m_nScaleFactor;
    int m_nScaleFactorSDA;
    int m_Awareness;
};

// A registered font: the description it was made from (size in markup units) and its
// handle. Text metrics are measured on the window's paint DC once there is one.
typedef struct tagTFontInfo {
    int id = -1;
    HFONT hFont = nullptr;
    CUIString sFontName;
    int iSize = 0;
    bool bBold = false;
    bool bUnderline = false;
    bool bItalic = false;
    TEXTMETRICW tm = {};
} TFontInfo;

// A decoded image: a premultiplied 32-bit top-down DIB section. pBits and pSrcBits are null
// unless the image takes part in hue/saturation/lightness adjustment: then pBits points at
// the bitmap's own pixels and pSrcBits at an owned copy of the pixels as loaded.
// CRenderEngine::FreeImage releases the bitmap and the copy.
typedef struct tagTImageInfo {
    HBITMAP hBitmap = nullptr;
    LPBYTE pBits = nullptr;
    LPBYTE pSrcBits = nullptr;
    int nX = 0;
    int nY = 0;
    bool bAlpha = false;
    bool bUseHSL = false;
    CUIString sResType;
    DWORD dwMask = 0;
    int delay = 0;
    // Where the registry loaded it from, so that it can be loaded again; the name is empty for
    // an image registered from a caller's bitmap.
    CUIString sLoadName;
    int nLoadWidth = 0;
    int nLoadHeight = 0;
    DWORD dwLoadFillColor = 0;
    HINSTANCE hLoadInstance = nullptr;
} TImageInfo;

struct tagTDrawInfo;

typedef struct tagTResInfo {
    DWORD m_dwDefaultDisabledColor = 0xFFA7A6AA;
    DWORD m_dwDefaultFontColor = 0xFF000000;
    DWORD m_dwDefaultLinkFontColor = 0xFF0000FF;
    DWORD m_dwDefaultLinkHoverFontColor = 0xFFD3215F;
    DWORD m_dwDefaultSelectedBkColor = 0xFFBAE4FF;
    TFontInfo m_DefaultFontInfo;
    CStdStringPtrMap m_CustomFonts;
    CStdStringPtrMap m_ImageHash;
    CStdStringPtrMap m_AttrHash;
    CStdStringPtrMap m_StyleHash;
    CStdStringPtrMap m_DrawInfoHash;
} TResInfo;

typedef CControlUI* (*LPCREATECONTROL)(LPCTSTR pstrType);

class CPaintManagerUI {
public:
    CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;
    ~CPaintManagerUI();

    // ---- process-wide resource settings ----
    // Where the skin lives and how its files are found; set once during start-up.
    static void SetInstance(HINSTANCE hInst);
    static HINSTANCE GetInstance();
    // Folder of the program module, ending in a backslash; empty when no module is set.
    static CUIString GetInstancePath();
    static void SetCurrentPath(LPCTSTR pStrPath);
    static CUIString GetCurrentPath();
    static void SetResourceDll(HINSTANCE hInst);
    static HINSTANCE GetResourceDll(); // the program module when no resource module is set
    // A non-empty path always ends in a backslash or slash.
    static void SetResourcePath(LPCTSTR pStrPath);
    static const CUIString& GetResourcePath();
    // A zip file at resource path + name; cached keeps one archive open.
    static void SetResourceZip(LPCTSTR pstrZip, bool bCachedResourceZip = false, LPCTSTR password = nullptr);
    // A zip archive in memory, read in place: the block must outlive the process's use of it.
    // Only the first memory archive counts; later calls are ignored.
    static void SetResourceZip(LPVOID pVoid, unsigned int len, LPCTSTR password = nullptr);
    static const CUIString& GetResourceZip(); // "membuffer" for a memory archive
    static const CUIString& GetResourceZipPwd();
    static ZipArchive* GetResourceZipHandle();
    static bool IsCachedResourceZip();
    static void SetResourceType(int nType);
    static int GetResourceType();

    // Process-wide clean-up at exit: resource manager, control factory, string table,
    // shared resources and the kept archive.
    static void Term();

    // This window's language packages.
    CLangManagerUI* GetLangManager();
    // ---- end of process-wide resource settings ----

    // ---- resource registries ----
    // Every Add takes a flag that puts the entry into the process-wide registry
    // instead of this window's; lookups try the window's registry first.
    CDPI* GetDPIObj();

    HFONT AddFont(int id, LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic,
                  bool bShared = false);
    void SetDefaultFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic,
                        bool bShared = false);
    TFontInfo* GetDefaultFontInfo();
    HFONT GetFont(int id);
    HFONT GetFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic);
    int GetFontIndex(HFONT hFont, bool bShared = false);
    int GetFontIndex(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic,
                     bool bShared = false);
    TFontInfo* GetFontInfo(int id);
    TFontInfo* GetFontInfo(int index, bool bShared);
    TFontInfo* GetFontInfo(HFONT hFont);
    void RemoveFont(HFONT hFont, bool bShared = false);
    void RemoveFont(int id, bool bShared = false);
    void RemoveAllFonts(bool bShared = false);
    void RebuildFont(TFontInfo* pFontInfo);
    int GetCustomFontCount(bool bShared = false) const;
    // Registers the fonts of a font file read through the skin lookup for this process;
    // they stay registered while this manager lives.
    bool AddFontArray(LPCTSTR pstrPath);

    // ---- images ----
    // Decoded images are keyed by name, or by "name-width-height-FILLCOLOR" when any of those
    // is set. A type names a module resource: the name is then its decimal number.
    const TImageInfo* AddImage(LPCTSTR bitmap, LPCTSTR type = nullptr, DWORD mask = 0, int width = 0,
                               int height = 0, DWORD fillcolor = 0, bool bUseHSL = false,
                               bool bShared = false, HINSTANCE instance = nullptr);
    // Registers a caller's 32-bit bitmap under the name; the registry owns it on success. Null
    // (and the bitmap left to the caller) when the name is taken.
    const TImageInfo* AddImage(LPCTSTR bitmap, HBITMAP hBitmap, int iWidth, int iHeight, bool bAlpha,
                               bool bShared = false);
    const TImageInfo* GetImage(LPCTSTR bitmap);
    // The cached image, else loaded and cached in this window's registry.
    const TImageInfo* GetImageEx(LPCTSTR bitmap, LPCTSTR type = nullptr, DWORD mask = 0, int width = 0,
                                 int height = 0, DWORD fillcolor = 0, bool bUseHSL = false,
                                 HINSTANCE instance = nullptr);
    // The image a description names ("file", "res", "restype" and "mask"; a bare name as is).
    const TImageInfo* GetImageString(LPCTSTR pStrImage, LPCTSTR pStrModify = nullptr);
    void RemoveImage(LPCTSTR bitmap, bool bShared = false);
    void RemoveAllImages(bool bShared = false);
    // Loads every image of the registry again from where it came from, keeping the records;
    // an image that no longer loads is removed. The window's draw infos are dropped first.
    void ReloadImages();
    static void ReloadSharedImages();
    // The shared images, then every window's.
    static void ReloadSkin();

    // Parsed image descriptions of this window, cached by description and modify text.
    const tagTDrawInfo* GetDrawInfo(LPCTSTR pStrImage, LPCTSTR pStrModify);
    void RemoveDrawInfo(LPCTSTR pStrImage, LPCTSTR pStrModify);
    void RemoveAllDrawInfos();

    // Hue (degrees, 180 = unchanged), saturation and lightness (percent, 100 = unchanged)
    // applied to the images loaded with HSL use, in every window and the shared registry.
    static void SetHSL(bool bUseHSL, short H, short S, short L);
    static bool GetHSL(short* H, short* S, short* L);
    void AdjustImagesHSL();
    static void AdjustSharedImagesHSL();
    // ---- end of images ----

    void AddDefaultAttributeList(LPCTSTR pStrControlName, LPCTSTR pStrControlAttrList, bool bShared = false);
    LPCTSTR GetDefaultAttributeList(LPCTSTR pStrControlName) const;
    bool RemoveDefaultAttributeList(LPCTSTR pStrControlName, bool bShared = false);
    void RemoveAllDefaultAttributeList(bool bShared = false);

    void AddStyle(LPCTSTR pName, LPCTSTR pStyle, bool bShared = false);
    LPCTSTR GetStyle(LPCTSTR pName) const;
    bool RemoveStyle(LPCTSTR pName, bool bShared = false);
    void RemoveAllStyle(bool bShared = false);
    const CStdStringPtrMap& GetStyles(bool bShared = false) const;

    void AddWindowCustomAttribute(LPCTSTR pstrName, LPCTSTR pstrAttr);
    LPCTSTR GetWindowCustomAttribute(LPCTSTR pstrName) const;
    bool RemoveWindowCustomAttribute(LPCTSTR pstrName);
    void RemoveAllWindowCustomAttribute();

    DWORD GetDefaultDisabledColor() const;
    void SetDefaultDisabledColor(DWORD dwColor, bool bShared = false);
    DWORD GetDefaultFontColor() const;
    void SetDefaultFontColor(DWORD dwColor, bool bShared = false);
    DWORD GetDefaultLinkFontColor() const;
    void SetDefaultLinkFontColor(DWORD dwColor, bool bShared = false);
    DWORD GetDefaultLinkHoverFontColor() const;
    void SetDefaultLinkHoverFontColor(DWORD dwColor, bool bShared = false);
    DWORD GetDefaultSelectedBkColor() const;
    void SetDefaultSelectedBkColor(DWORD dwColor, bool bShared = false);

    bool IsForceUseSharedRes() const;
    void SetForceUseSharedRes(bool bForce);

    // Window settings from the markup's Window element; stored unscaled.
    SIZE GetInitSize();
    void SetInitSize(int cx, int cy);
    RECT& GetSizeBox();
    void SetSizeBox(RECT& rcSizeBox);
    RECT& GetCaptionRect();
    void SetCaptionRect(RECT& rcCaption);
    SIZE GetRoundCorner() const;
    // The window's drop shadow; the "shadow..." attributes of the Window element set it.
    CShadowUI* GetShadow();
    void SetRoundCorner(int cx, int cy);
    SIZE GetMinInfo() const;
    void SetMinInfo(int cx, int cy);
    SIZE GetMaxInfo() const;
    void SetMaxInfo(int cx, int cy);
    bool IsShowUpdateRect() const;
    void SetShowUpdateRect(bool show);
    bool IsUseGdiplusText() const;
    void SetUseGdiplusText(bool bUse);
    int GetGdiplusTextRenderingHint() const;
    void SetGdiplusTextRenderingHint(int trh);
    bool IsInitWindowParameter() const;
    void SetInitWindowParameter(bool bInit);
    HWND GetPaintWindow() const;
    // Whether the window is painted with per-pixel alpha through UpdateLayeredWindow.
    bool IsLayered() const;
    // Last mouse position in client coordinates; (-1, -1) before the first mouse message.
    POINT GetMousePos() const;

    // Control creators added by plug-ins; the dialog builder asks them after the factory.
    static CStdPtrArray* GetPlugins();
    // Loads a module and adds its exported "CreateControl" to the plug-in creators.
    static bool LoadPlugin(LPCTSTR pstrModuleName);

    // ---- window, input, events and notifications ----
    // Binds the manager to its window; re-initialising for another window drops the window's
    // own registries first.
    void Init(HWND hWnd, LPCTSTR pstrName = nullptr);
    LPCTSTR GetName() const;
    CControlUI* GetRoot() const;
    bool AttachDialog(CControlUI* pControl);
    bool InitControls(CControlUI* pControl, CControlUI* pParent = nullptr);
    // Drops every reference the manager holds to a control that leaves it.
    void ReapObjects(CControlUI* pControl);
    // Keeps the name index in step when an attached control changes its name, so that the old
    // name never hands out the control after it is gone.
    void RenameControl(CControlUI* pControl, LPCTSTR pstrOldName);

    // The message loop and the pre-translation through every manager's filters.
    static void MessageLoop();
    static bool TranslateMessage(const LPMSG pMsg);
    bool TranslateAcceleratorW(LPMSG pMsg);
    bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    static CPaintManagerUI* GetPaintManager(LPCTSTR pstrName);
    static CStdPtrArray* GetPaintManagers();

    CControlUI* GetFocus() const;
    void SetFocus(CControlUI* pControl);
    void SetFocusNeeded(CControlUI* pControl);
    bool SetNextTabControl(bool bForward = true);
    // The control that last lost the focus, while it is still enabled and visible.
    CControlUI* GetLastFocus() const;
    void SetCapture();
    void ReleaseCapture();
    bool IsCaptured() const;
    int GetHoverTime() const;
    void SetHoverTime(int iTime);
    bool IsNoActivate() const;
    void SetNoActivate(bool bNoActivate);
    bool AddMouseLeaveNeeded(CControlUI* pControl);
    bool RemoveMouseLeaveNeeded(CControlUI* pControl);
    HWND GetTooltipWindow() const;

    // Control timers on native timers of the paint window.
    bool SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse);
    bool KillTimer(CControlUI* pControl, UINT nTimerID);
    void KillTimer(CControlUI* pControl);
    void RemoveAllTimers();

    bool AddNotifier(INotifyUI* pControl);
    bool RemoveNotifier(INotifyUI* pControl);
    // Asynchronous notifications may be sent from any thread; they are delivered on the
    // window's thread when it handles the posted drain message.
    void SendNotify(TNotifyUI& Msg, bool bAsync = false);
    void SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam = 0, LPARAM lParam = 0,
                    bool bAsync = false);
    void UsedVirtualWnd(bool bUsed);

    bool AddPreMessageFilter(IMessageFilterUI* pFilter);
    bool RemovePreMessageFilter(IMessageFilterUI* pFilter);
    bool AddMessageFilter(IMessageFilterUI* pFilter);
    bool RemoveMessageFilter(IMessageFilterUI* pFilter);
    bool AddTranslateAccelerator(ITranslateAccelerator* pTranslateAccelerator);
    bool RemoveTranslateAccelerator(ITranslateAccelerator* pTranslateAccelerator);

    bool AddOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl);
    CStdPtrArray* GetOptionGroup(LPCTSTR pStrGroupName);
    void RemoveOptionGroup(LPCTSTR pStrGroupName, CControlUI* pControl);
    void RemoveAllOptionGroups();

    CControlUI* FindControl(POINT pt) const;
    CControlUI* FindControl(LPCTSTR pstrName) const;
    CControlUI* FindSubControlByPoint(CControlUI* pParent, POINT pt) const;
    CControlUI* FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const;
    CControlUI* FindSubControlByClass(CControlUI* pParent, LPCTSTR pstrClass, int iIndex = 0);
    CStdPtrArray* FindSubControlsByClass(CControlUI* pParent, LPCTSTR pstrClass);
    CStdPtrArray* GetFoundControls();

    // ---- painting ----
    void Invalidate();
    bool IsUpdateNeeded() const;
    void NeedUpdate();
    void Invalidate(RECT& rcItem);
    void LockUpdate(bool bLock);
    bool IsLockUpdate() const;
    void SetPainting(bool bIsPainting);
    bool IsPainting() const;
    HDC GetPaintDC() const;
    SIZE GetClientSize() const;
    bool AddPostPaint(CControlUI* pControl);
    bool RemovePostPaint(CControlUI* pControl);
    bool SetPostPaintIndex(CControlUI* pControl, int iIndex);
    bool IsPostPaint(CControlUI* pControl) const;
    int GetPostPaintCount() const;
    bool AddNativeWindow(CControlUI* pControl, HWND hChildWnd);
    bool RemoveNativeWindow(HWND hChildWnd);
    RECT GetNativeWindowRect(HWND hChildWnd) const;
    int GetNativeWindowCount() const;

    void SetLayered(bool bLayered);
    BYTE GetOpacity() const;
    void SetOpacity(BYTE nOpacity);
    BYTE GetLayeredOpacity() const;
    void SetLayeredOpacity(BYTE nOpacity);
    RECT& GetLayeredInset();
    void SetLayeredInset(RECT& rcLayeredInset);
    LPCTSTR GetLayeredImage() const;
    void SetLayeredImage(LPCTSTR pstrImage);

    // Controls removed at run time; deleted at the next drain, never from inside their own
    // call chain.
    bool AddDelayedCleanup(CControlUI* pControl);

    // Frees the process-wide fonts, images, default attribute lists and styles.
    static void RemoveAllSharedResources();

private:
    TResInfo& TargetRes(bool bShared);
    // Makes the process-wide default font from the system GUI font, once.
    static void InitSharedDefaultFont();
    static TFontInfo* FindFont(CStdStringPtrMap& fonts, HFONT hFont);
    static TFontInfo* FindFont(CStdStringPtrMap& fonts, LPCTSTR pStrFontName, int nSize, bool bBold,
                               bool bUnderline, bool bItalic);
    static void FreeFonts(TResInfo& res);
    static void FreeImages(TResInfo& res);
    static void FreeStrings(CStdStringPtrMap& map);

    // ---- window, input, events and notifications ----
    struct AsyncLock {
        AsyncLock() { InitializeCriticalSectionAndSpinCount(&cs, 5000); }
        ~AsyncLock() { DeleteCriticalSection(&cs); }
        CRITICAL_SECTION cs;
    };
    struct TimerInfo;
    struct FindTabInfo;
    struct FindShortCut;

    static CControlUI* CALLBACK __FindControlFromNameHash(CControlUI* pThis, LPVOID pData);
    static CControlUI* CALLBACK __FindControlFromCount(CControlUI* pThis, LPVOID pData);
    static CControlUI* CALLBACK __FindControlFromPoint(CControlUI* pThis, LPVOID pData);
    static CControlUI* CALLBACK __FindControlFromTab(CControlUI* pThis, LPVOID pData);
    static CControlUI* CALLBACK __FindControlFromShortcut(CControlUI* pThis, LPVOID pData);
    static CControlUI* CALLBACK __FindControlFromName(CControlUI* pThis, LPVOID pData);
    static CControlUI* CALLBACK __FindControlFromClass(CControlUI* pThis, LPVOID pData);
    static CControlUI* CALLBACK __FindControlsFromClass(CControlUI* pThis, LPVOID pData);
    static CControlUI* CALLBACK __FindControlsFromUpdate(CControlUI* pThis, LPVOID pData);

    void PostAsyncNotify();
    void DrainQueue();
    void FireNotify(TNotifyUI& msg);
    // The control at a point, or null when it belongs to another manager (the message is dropped).
    CControlUI* ControlAtPoint(POINT pt, bool& bForeign) const;
    void FocusWindow();
    void ReleaseWindowState();
    void HideTooltip();
    bool OnMouseMove(WPARAM wParam, LPARAM lParam);
    bool OnMouseHover(WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    void OnMouseLeave();
    bool OnPaint();
    void OnPrintClient(HDC hDC, LPARAM lParam);
    void DeleteOffscreen();

    CUIString m_sName;
    CControlUI* m_pRoot = nullptr;
    CControlUI* m_pFocus = nullptr;
    CControlUI* m_pLastFocus = nullptr;
    // The control whose kill-focus handlers are running; a focus change from inside them does
    // not kill it a second time.
    CControlUI* m_pFocusLeaving = nullptr;
    CControlUI* m_pEventHover = nullptr;
    CControlUI* m_pEventClick = nullptr;
    CControlUI* m_pEventKey = nullptr;
    bool m_bMouseTracking = false;
    bool m_bMouseCapture = false;
    bool m_bDragMode = false;
    bool m_bNoActivate = false;
    int m_iHoverTime = 400;
    HWND m_hwndTooltip = nullptr;
    TOOLINFOW m_ToolTip = {};
    CUIString m_sToolTipText;
    bool m_bFocusNeeded = false;
    bool m_bUsedVirtualWnd = false;
    CStdStringPtrMap m_mNameHash{83};
    CStdStringPtrMap m_mOptionGroup{83};
    CStdPtrArray m_aNotifiers;
    CStdPtrArray m_aPreMessageFilters;
    CStdPtrArray m_aMessageFilters;
    CStdPtrArray m_aTranslateAccelerator;
    CStdPtrArray m_aTimers;
    UINT m_uTimerID = 0x1000;
    CStdPtrArray m_aAsyncNotify;
    AsyncLock m_lockAsync;
    bool m_bAsyncNotifyPosted = false;
    CStdPtrArray m_aMouseLeaveNeeded;
    CStdPtrArray m_aFoundControls;
    static CStdPtrArray m_aPreMessages;

    // ---- painting ----
    // GDI+ is started for the manager's life (the render engine draws through it).
    struct GdiplusSession {
        GdiplusSession() {
            Gdiplus::GdiplusStartupInput input;
            Gdiplus::GdiplusStartup(&token, &input, nullptr);
        }
        ~GdiplusSession() {
            if (token != 0) Gdiplus::GdiplusShutdown(token);
        }
        ULONG_PTR token = 0;
    };
    GdiplusSession m_gdiplus;
    HDC m_hDcPaint = nullptr;
    HDC m_hDcOffscreen = nullptr;
    HBITMAP m_hbmpOffscreen = nullptr;
    BYTE* m_pOffscreenBits = nullptr;
    HDC m_hDcBackground = nullptr;
    HBITMAP m_hbmpBackground = nullptr;
    BYTE* m_pBackgroundBits = nullptr;
    bool m_bOffscreenPaint = true;
    bool m_bIsPainting = false;
    bool m_bFirstLayout = true;
    bool m_bLockUpdate = false;
    BYTE m_nOpacity = 255;
    RECT m_rcLayeredInset = {0, 0, 0, 0};
    bool m_bLayeredChanged = false;
    CUIString m_sLayeredImage;
    tagTDrawInfo* m_pLayeredImage = nullptr;
    CStdPtrArray m_aPostPaintControls;
    CStdPtrArray m_aNativeWindow;
    CStdPtrArray m_aNativeWindowControl;

    TResInfo m_ResInfo;
    static TResInfo m_SharedResInfo;
    static CStdPtrArray m_aPlugins;
    CDPI* m_pDPI;
    bool m_bForceUseSharedRes;
    CStdStringPtrMap m_mWindowCustomAttrHash;
    SIZE m_szInitWindowSize;
    SIZE m_szMinWindow;
    SIZE m_szMaxWindow;
    RECT m_rcSizeBox;
    RECT m_rcCaption;
    SIZE m_szRoundCorner;
    bool m_bShowUpdateRect;
    bool m_bUseGdiplusText;
    int m_trh;
    bool m_bInitWindowParameter;
    HWND m_hWndPaint;
    bool m_bUpdateNeeded;
    RECT m_rcLayeredUpdate;
    bool m_bLayered;
    POINT m_ptLastMousePos;
    CStdPtrArray m_aDelayedCleanup;
    CStdPtrArray m_aFonts;
    CShadowUI m_shadow;
    // ---- process-wide resource settings ----
    static HINSTANCE m_hInstance;
    static HINSTANCE m_hResourceInstance;
    static CUIString m_pStrResourcePath;
    static CUIString m_pStrResourceZip;
    static CUIString m_pStrResourceZipPwd;
    static bool m_bCachedResourceZip;
    static ZipArchive* m_hResourceZip;
    static int m_nResType;
    CLangManagerHolder m_LangManager;
    // ---- end of process-wide resource settings ----

    // ---- images ----
    static void ReloadImagesOf(TResInfo& res, CPaintManagerUI* pManager);
    static void AdjustImagesOf(TResInfo& res);
    // Puts this manager on the list that HSL changes walk, and frees the window's draw infos
    // when the manager goes. Declared after m_ResInfo, so it is destroyed before it.
    class ImageCacheLink {
    public:
        explicit ImageCacheLink(CPaintManagerUI* owner);
        ImageCacheLink(const ImageCacheLink&) = delete;
        ImageCacheLink& operator=(const ImageCacheLink&) = delete;
        ~ImageCacheLink();

    private:
        CPaintManagerUI* owner_;
    };
    ImageCacheLink m_imageCacheLink{this};
    static bool m_bUseHSL;
    static short m_H;
    static short m_S;
    static short m_L;
    // ---- end of images ----

    // ---- end of resource registries ----
};
