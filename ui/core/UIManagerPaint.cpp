// The paint manager's painting half: the WM_PAINT pass through the off-screen buffer, the layered
// (per-pixel alpha) path, invalidation, post-paint controls, hosted native windows and layering.
#include "ui/controls/UIControl.h"
#include "ui/core/UIManager.h"
#include "ui/render/UIRender.h"

#include <algorithm>
#include <cstring>

namespace {

// Matches the signature of the User32 export UpdateLayeredWindow, so the pointer found by
// GetProcAddress can be called directly.
typedef BOOL(WINAPI* PFUpdateLayeredWindow)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*,
                                            DWORD);
typedef BOOL(WINAPI* PFSetLayeredWindowAttributes)(HWND, COLORREF, BYTE, DWORD);

// Looked up at run time: a system without them paints without layering.
PFUpdateLayeredWindow g_fUpdateLayeredWindow = nullptr;
PFSetLayeredWindowAttributes g_fSetLayeredWindowAttributes = nullptr;
// Set before the lookup is tried, so a system without the exports is asked only once; afterwards
// callers just test the two pointers for null.
bool g_bLayeredApiResolved = false;

void ResolveLayeredApi() {
    if (g_bLayeredApiResolved) return;
    g_bLayeredApiResolved = true;
    HMODULE hUser32 = ::GetModuleHandleW(L"User32.dll");
    // GetModuleHandle does not add a reference, so LoadLibrary is the fallback only when User32 is
    // not already in the process.
    if (hUser32 == nullptr) hUser32 = ::LoadLibraryW(L"User32.dll");
    if (hUser32 == nullptr) return;
    // Through void*: the exports have their own signatures, not FARPROC's.
    g_fUpdateLayeredWindow = reinterpret_cast<PFUpdateLayeredWindow>(
        reinterpret_cast<void*>(::GetProcAddress(hUser32, "UpdateLayeredWindow")));
    g_fSetLayeredWindowAttributes = reinterpret_cast<PFSetLayeredWindowAttributes>(
        reinterpret_cast<void*>(::GetProcAddress(hUser32, "SetLayeredWindowAttributes")));
}

// The outline of "showdirty"; one pen for the process.
HPEN UpdateRectPen() {
    // Created on the first call and kept for the life of the process; it is never deleted.
    static HPEN hPen = ::CreatePen(PS_SOLID, 1, RGB(220, 0, 0));
    return hPen;
}

// Treats inverted rectangles as empty too, e.g. left 10, right 5.
bool IsEmptyRect(const RECT& rc) {
    return rc.right <= rc.left || rc.bottom <= rc.top;
}

// The pixel (x, y) of a bottom-up 32-bit buffer of the given size.
BYTE* PixelAt(BYTE* pBits, int width, int height, int x, int y) {
    // Row 0 in memory is the bottom row. For width 4, height 3, pixel (1, 0) sits at pixel index
    // (3-1-0)*4+1 = 9, which is byte 36. The sum is done in size_t so that large buffers cannot
    // overflow int.
    return pBits +
           (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
}

} // namespace

// ---- the paint pass ----

void CPaintManagerUI::DeleteOffscreen() {
    // The DCs go first and the bitmaps after. The bit pointers are cleared with them because they
    // point into the freed DIB memory.
    if (m_hDcOffscreen != nullptr) ::DeleteDC(m_hDcOffscreen);
    if (m_hbmpOffscreen != nullptr) ::DeleteObject(m_hbmpOffscreen);
    if (m_hDcBackground != nullptr) ::DeleteDC(m_hDcBackground);
    if (m_hbmpBackground != nullptr) ::DeleteObject(m_hbmpBackground);
    m_hDcOffscreen = nullptr;
    m_hbmpOffscreen = nullptr;
    m_pOffscreenBits = nullptr;
    m_hDcBackground = nullptr;
    m_hbmpBackground = nullptr;
    m_pBackgroundBits = nullptr;
}

// Paints in one of three ways. Without a root it fills the update area with 0xFF000000. With an
// off-screen buffer it paints there and then copies the buffer to the window or pushes it as a
// layered image. Otherwise it paints straight into the BeginPaint DC. Layout that is pending runs
// first. Every return after SetPainting(true) resets the flag.
bool CPaintManagerUI::OnPaint() {
    if (m_pRoot == nullptr) {
        PAINTSTRUCT ps = {};
        ::BeginPaint(m_hWndPaint, &ps);
        CRenderEngine::DrawColor(ps.hdc, ps.rcPaint, 0xFF000000);
        ::EndPaint(m_hWndPaint, &ps);
        return true;
    }

    RECT rcClient = {};
    ::GetClientRect(m_hWndPaint, &rcClient);
    RECT rcPaint = {};
    // A zero result means nothing is invalid, so no BeginPaint is needed.
    if (!::GetUpdateRect(m_hWndPaint, &rcPaint, FALSE)) return true;

    if (m_bFocusNeeded) SetNextTabControl();
    SetPainting(true);
    const int width = rcClient.right - rcClient.left;
    const int height = rcClient.bottom - rcClient.top;
    bool bNeedSizeMsg = false;

    // The root's rectangle. When layered it is shrunk by the inset: client 0,0,400,300 with inset
    // 10 on every side gives 10,10,390,290.
    RECT rcRoot = rcClient;
    if (m_bLayered) {
        // Any inset may be set; the sums are taken in 64 bits and kept in GDI's range.
        auto inset = [](LONG edge, long long by) {
            // 1 << 27 is 134217728, which keeps each edge well inside what GDI coordinates accept.
            return static_cast<LONG>(std::clamp<long long>(edge + by, -(1 << 27), 1 << 27));
        };
        rcRoot.left = inset(rcClient.left, m_rcLayeredInset.left);
        rcRoot.top = inset(rcClient.top, m_rcLayeredInset.top);
        rcRoot.right = inset(rcClient.right, -static_cast<long long>(m_rcLayeredInset.right));
        rcRoot.bottom = inset(rcClient.bottom, -static_cast<long long>(m_rcLayeredInset.bottom));
    }

    if (m_bUpdateNeeded && !m_bLockUpdate) {
        // Cleared before the layout runs, so a NeedUpdate raised during layout survives and
        // triggers the Invalidate after EndPaint.
        m_bUpdateNeeded = false;
        if (!::IsRectEmpty(&rcClient) && !::IsIconic(m_hWndPaint)) {
            // A root needing update re-lays the whole tree, and the buffers are dropped because
            // the sizes may change. Otherwise only the controls flagged for update are re-laid at
            // their current positions.
            if (m_pRoot->IsUpdateNeeded()) {
                DeleteOffscreen();
                m_pRoot->SetPos(rcRoot, true);
            } else {
                m_aFoundControls.Empty();
                m_pRoot->FindControl(__FindControlsFromUpdate, &m_aFoundControls,
                                     UIFIND_VISIBLE | UIFIND_ME_FIRST | UIFIND_UPDATETEST);
                for (int it = 0; it < m_aFoundControls.GetSize(); it++) {
                    CControlUI* pControl = static_cast<CControlUI*>(m_aFoundControls[it]);
                    // A floating control keeps its place too: its relative position is not a
                    // window position.
                    pControl->SetPos(pControl->GetPos(), true);
                }
            }
            // The size notification is held until after EndPaint, so its handlers do not run
            // inside the paint.
            bNeedSizeMsg = true;
            if (m_bFirstLayout) {
                m_bFirstLayout = false;
                // Sent only on the first layout. Its handlers may detach the root, which ends the
                // paint at once.
                SendNotify(m_pRoot, UI_MSGTYPE_WINDOWINIT, 0, 0, false);
                if (m_pRoot == nullptr) {
                    SetPainting(false);
                    return true;
                }
                // Layered settings changed by the init handlers would make this layout stale. The
                // pass is dropped; m_bLayeredChanged stays set, so the next pass takes the branch
                // below and re-lays the root with the new inset.
                if (m_bLayered && m_bLayeredChanged) {
                    Invalidate();
                    SetPainting(false);
                    return true;
                }
                // Later size changes reach the shadow through its own hold on the window.
                m_shadow.Update(m_hWndPaint);
            }
        }
    } else if (m_bLayered && m_bLayeredChanged) {
        // Layered settings changed with no layout pending. The whole buffer is cleared to
        // transparent, all bmWidthBytes*bmHeight bytes, and the root is re-placed at the possibly
        // new inset rectangle.
        if (m_pOffscreenBits != nullptr) {
            BITMAP bm = {};
            ::GetObjectW(m_hbmpOffscreen, sizeof(bm), &bm);
            memset(m_pOffscreenBits, 0,
                   static_cast<size_t>(bm.bmWidthBytes) * static_cast<size_t>(bm.bmHeight));
        }
        m_pRoot->SetPos(rcRoot, true);
    }

    // A move asked for while the layout was pending is done now that the tree is laid out;
    // the repaint it asked for would be validated by this very paint.
    if (m_bFocusNeeded && !m_bUpdateNeeded) SetNextTabControl();

    if (m_bLayered) {
        DWORD dwExStyle = static_cast<DWORD>(::GetWindowLongW(m_hWndPaint, GWL_EXSTYLE));
        // UpdateLayeredWindow needs WS_EX_LAYERED on the window, so the style is added here if it
        // is missing.
        if ((dwExStyle & WS_EX_LAYERED) == 0)
            ::SetWindowLongW(m_hWndPaint, GWL_EXSTYLE, static_cast<LONG>(dwExStyle | WS_EX_LAYERED));
        m_bOffscreenPaint = true;
        ::UnionRect(&rcPaint, &rcPaint, &m_rcLayeredUpdate);
        if (rcPaint.right > rcClient.right) rcPaint.right = rcClient.right;
        if (rcPaint.bottom > rcClient.bottom) rcPaint.bottom = rcClient.bottom;
        ::SetRectEmpty(&m_rcLayeredUpdate);
    }

    // A resize while updates were locked skipped the layout that drops the buffers; the pixel
    // loops below index them with the client size, so buffers of another size are made anew.
    if (m_hbmpOffscreen != nullptr) {
        BITMAP bm = {};
        // A failed GetObjectW also drops the buffers, so they are rebuilt.
        if (::GetObjectW(m_hbmpOffscreen, sizeof(bm), &bm) == 0 || bm.bmWidth != width ||
            bm.bmHeight != height)
            DeleteOffscreen();
    }
    // With a zero width or height no buffer is made, and the paint takes the direct path at the
    // end.
    if (m_bOffscreenPaint && m_hbmpOffscreen == nullptr && width > 0 && height > 0) {
        m_hDcOffscreen = ::CreateCompatibleDC(m_hDcPaint);
        m_hbmpOffscreen = CRenderEngine::CreateARGB32Bitmap(m_hDcPaint, width, height, &m_pOffscreenBits);
        // If either object fails, both are dropped together, so a half-built buffer is never used.
        if (m_hDcOffscreen == nullptr || m_hbmpOffscreen == nullptr) DeleteOffscreen();
    }

    PAINTSTRUCT ps = {};
    ::BeginPaint(m_hWndPaint, &ps);
    // The layout above may have invalidated more than the first update rectangle; everything that
    // BeginPaint validates is painted.
    if (!m_bLayered) ::UnionRect(&rcPaint, &rcPaint, &ps.rcPaint);
    ::IntersectRect(&rcPaint, &rcPaint, &rcClient);

    if (m_bOffscreenPaint && m_hbmpOffscreen != nullptr) {
        HGDIOBJ hOldBitmap = ::SelectObject(m_hDcOffscreen, m_hbmpOffscreen);
        int iSaveDC = ::SaveDC(m_hDcOffscreen);
        // The buffer keeps the last frame, and the layered path pushes all of it, so only the
        // paint area is cleared, row by row, before being repainted with alpha 0.
        if (m_bLayered && m_pOffscreenBits != nullptr) {
            for (int y = rcPaint.top; y < rcPaint.bottom; ++y)
                memset(PixelAt(m_pOffscreenBits, width, height, rcPaint.left, y), 0,
                       static_cast<size_t>(rcPaint.right - rcPaint.left) * 4);
        }
        m_pRoot->Paint(m_hDcOffscreen, rcPaint, nullptr);

        if (m_bLayered) {
            // Destroyed windows are dropped from both parallel arrays at the same index. i
            // advances only for windows that are kept.
            for (int i = 0; i < m_aNativeWindow.GetSize();) {
                HWND hChildWnd = static_cast<HWND>(m_aNativeWindow[i]);
                if (!::IsWindow(hChildWnd)) {
                    m_aNativeWindow.Remove(i);
                    m_aNativeWindowControl.Remove(i);
                    continue;
                }
                ++i;
                if (!::IsWindowVisible(hChildWnd)) continue;
                RECT rcChildWnd = GetNativeWindowRect(hChildWnd);
                RECT rcTemp = {};
                if (!::IntersectRect(&rcTemp, &rcPaint, &rcChildWnd)) continue;
                const int cw = rcChildWnd.right - rcChildWnd.left;
                const int ch = rcChildWnd.bottom - rcChildWnd.top;
                BYTE* pChildBits = nullptr;
                HDC hChildMemDC = ::CreateCompatibleDC(m_hDcOffscreen);
                HBITMAP hChildBitmap = CRenderEngine::CreateARGB32Bitmap(m_hDcOffscreen, cw, ch, &pChildBits);
                if (hChildMemDC != nullptr && hChildBitmap != nullptr && pChildBits != nullptr) {
                    // The whole child bitmap is zeroed first; 32-bit rows have no padding, so
                    // cw*ch*4 bytes covers it. Pixels the child leaves alone stay transparent.
                    memset(pChildBits, 0, static_cast<size_t>(cw) * static_cast<size_t>(ch) * 4);
                    HGDIOBJ hOldChild = ::SelectObject(hChildMemDC, hChildBitmap);
                    ::SendMessageW(hChildWnd, WM_PRINT, reinterpret_cast<WPARAM>(hChildMemDC),
                                   PRF_CHECKVISIBLE | PRF_CLIENT | PRF_CHILDREN | PRF_OWNED);
                    // GDI output leaves alpha at 0: every painted pixel becomes opaque.
                    DWORD* px = reinterpret_cast<DWORD*>(pChildBits);
                    // A pixel that is still exactly zero, including black written with alpha 0,
                    // keeps alpha 0.
                    for (size_t n = 0; n < static_cast<size_t>(cw) * static_cast<size_t>(ch); ++n)
                        if (px[n] != 0) px[n] |= 0xFF000000;
                    ::BitBlt(m_hDcOffscreen, rcChildWnd.left, rcChildWnd.top, cw, ch, hChildMemDC, 0, 0,
                             SRCCOPY);
                    ::SelectObject(hChildMemDC, hOldChild);
                }
                if (hChildBitmap != nullptr) ::DeleteObject(hChildBitmap);
                if (hChildMemDC != nullptr) ::DeleteDC(hChildMemDC);
            }
        }

        // Post-paint controls draw last, over the tree and the hosted windows, in list order.
        // SetPostPaintIndex changes that order.
        for (int i = 0; i < m_aPostPaintControls.GetSize(); i++)
            static_cast<CControlUI*>(m_aPostPaintControls[i])->DoPostPaint(m_hDcOffscreen, rcPaint);
        ::RestoreDC(m_hDcOffscreen, iSaveDC);

        if (!m_bLayered) {
            // Through the paint DC of BeginPaint: the DC kept from Init keeps the clip the window
            // had when it was taken, here before the markup sized the window.
            ::BitBlt(ps.hdc, rcPaint.left, rcPaint.top, rcPaint.right - rcPaint.left,
                     rcPaint.bottom - rcPaint.top, m_hDcOffscreen, rcPaint.left, rcPaint.top, SRCCOPY);
        } else {
            RECT rcWnd = {};
            ::GetWindowRect(m_hWndPaint, &rcWnd);
            // Without a layered image, any pixel with a colour but alpha 0 (GDI output) becomes
            // opaque. Pure zero pixels stay transparent.
            if (m_sLayeredImage.IsEmpty()) {
                for (int y = rcPaint.top; y < rcPaint.bottom; ++y) {
                    for (int x = rcPaint.left; x < rcPaint.right; ++x) {
                        BYTE* p = PixelAt(m_pOffscreenBits, width, height, x, y);
                        if (p[3] == 0 && (p[0] != 0 || p[1] != 0 || p[2] != 0)) p[3] = 255;
                    }
                }
            } else {
                // With a layered image, a background bitmap holds that image drawn over the root
                // rectangle. It is rebuilt only when missing or when layered settings changed, and
                // its alpha becomes the window's mask.
                RECT rcLayeredClient = rcRoot;
                if (m_hbmpBackground == nullptr || m_bLayeredChanged) {
                    if (m_hbmpBackground == nullptr) {
                        m_hDcBackground = ::CreateCompatibleDC(m_hDcPaint);
                        m_hbmpBackground =
                            CRenderEngine::CreateARGB32Bitmap(m_hDcPaint, width, height, &m_pBackgroundBits);
                    }
                    if (m_hDcBackground != nullptr && m_pBackgroundBits != nullptr) {
                        // Cleared so that the area outside the drawn image has alpha 0.
                        memset(m_pBackgroundBits, 0,
                               static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
                        HGDIOBJ hOldBk = ::SelectObject(m_hDcBackground, m_hbmpBackground);
                        {
                            // Scoped so the clip object is destroyed before the bitmap is selected
                            // out.
                            CRenderClip clip;
                            CRenderClip::GenerateClip(m_hDcBackground, rcLayeredClient, clip);
                            CRenderEngine::DrawImageInfo(m_hDcBackground, this, rcLayeredClient,
                                                         rcLayeredClient, m_pLayeredImage);
                        }
                        ::SelectObject(m_hDcBackground, hOldBk);
                    }
                }
                // Each colour is premultiplied by the mask alpha. For example, (200,100,50) with a
                // = 128 gives 200*128/255 = 100, 50 and 25, with alpha 128. The products are
                // computed in int, so the largest, 255*255, cannot overflow.
                if (m_pBackgroundBits != nullptr) {
                    for (int y = rcPaint.top; y < rcPaint.bottom; ++y) {
                        for (int x = rcPaint.left; x < rcPaint.right; ++x) {
                            BYTE* pBk = PixelAt(m_pBackgroundBits, width, height, x, y);
                            BYTE* p = PixelAt(m_pOffscreenBits, width, height, x, y);
                            const BYTE a = pBk[3];
                            p[0] = static_cast<BYTE>(p[0] * a / 255);
                            p[1] = static_cast<BYTE>(p[1] * a / 255);
                            p[2] = static_cast<BYTE>(p[2] * a / 255);
                            p[3] = a;
                        }
                    }
                }
            }
            // If the export is missing, the buffer is painted but the window is left as it was.
            ResolveLayeredApi();
            if (g_fUpdateLayeredWindow != nullptr) {
                // AC_SRC_ALPHA expects premultiplied pixels, which the passes above produce;
                // m_nOpacity is applied as a constant alpha on top.
                BLENDFUNCTION bf = {AC_SRC_OVER, 0, m_nOpacity, AC_SRC_ALPHA};
                POINT ptPos = {rcWnd.left, rcWnd.top};
                // The whole client-sized buffer is pushed each time, which is why the unpainted
                // parts of the buffer must keep their last contents.
                SIZE sizeWnd = {width, height};
                POINT ptSrc = {0, 0};
                g_fUpdateLayeredWindow(m_hWndPaint, m_hDcPaint, &ptPos, &sizeWnd, m_hDcOffscreen, &ptSrc, 0,
                                       &bf, ULW_ALPHA);
            }
        }
        ::SelectObject(m_hDcOffscreen, hOldBitmap);

        // The red outline is drawn only on the screen DC of the non-layered path, after the copy,
        // so it never enters the buffer.
        if (m_bShowUpdateRect && !m_bLayered) {
            HGDIOBJ hOldPen = ::SelectObject(ps.hdc, UpdateRectPen());
            HGDIOBJ hOldBrush = ::SelectObject(ps.hdc, ::GetStockObject(HOLLOW_BRUSH));
            ::Rectangle(ps.hdc, rcPaint.left, rcPaint.top, rcPaint.right, rcPaint.bottom);
            ::SelectObject(ps.hdc, hOldPen);
            ::SelectObject(ps.hdc, hOldBrush);
        }
    } else {
        // The direct path, taken when off-screen painting is off or no buffer could be made.
        int iSaveDC = ::SaveDC(ps.hdc);
        m_pRoot->Paint(ps.hdc, rcPaint, nullptr);
        for (int i = 0; i < m_aPostPaintControls.GetSize(); i++)
            static_cast<CControlUI*>(m_aPostPaintControls[i])->DoPostPaint(ps.hdc, rcPaint);
        ::RestoreDC(ps.hdc, iSaveDC);
    }

    ::EndPaint(m_hWndPaint, &ps);
    SetPainting(false);
    // Cleared after every paint, on any path.
    m_bLayeredChanged = false;
    // While the layout is locked the pending update waits for the unlock: repainting at once
    // would repaint without end.
    if (m_bUpdateNeeded && !m_bLockUpdate) Invalidate();
    if (bNeedSizeMsg && m_pRoot != nullptr) SendNotify(m_pRoot, UI_MSGTYPE_WINDOWSIZE, 0, 0, true);
    return true;
}

// Paints the whole client area into the given DC. With PRF_CHILDREN, each child window prints
// itself with its frame. The window origin is set so that the child's (0,0) lands at its client
// position: a child at (20,30) gets the origin (-20,-30). RestoreDC undoes the origin at the end.
void CPaintManagerUI::OnPrintClient(HDC hDC, LPARAM lParam) {
    if (m_pRoot == nullptr || hDC == nullptr) return;
    RECT rcClient = {};
    ::GetClientRect(m_hWndPaint, &rcClient);
    int iSaveDC = ::SaveDC(hDC);
    m_pRoot->Paint(hDC, rcClient, nullptr);
    if ((lParam & PRF_CHILDREN) != 0) {
        LPARAM flags = lParam | PRF_NONCLIENT;
        for (HWND hWndChild = ::GetWindow(m_hWndPaint, GW_CHILD); hWndChild != nullptr;
             hWndChild = ::GetWindow(hWndChild, GW_HWNDNEXT)) {
            RECT rcPos = GetNativeWindowRect(hWndChild);
            ::SetWindowOrgEx(hDC, -rcPos.left, -rcPos.top, nullptr);
            ::SendMessageW(hWndChild, WM_PRINT, reinterpret_cast<WPARAM>(hDC), flags);
        }
    }
    ::RestoreDC(hDC, iSaveDC);
}

// ---- invalidation and state ----

void CPaintManagerUI::Invalidate() {
    // The full client area is also added to m_rcLayeredUpdate, because the layered path repaints
    // from that record rather than from the window's update region.
    if (m_hWndPaint == nullptr) return;
    RECT rcClient = {};
    ::GetClientRect(m_hWndPaint, &rcClient);
    ::UnionRect(&m_rcLayeredUpdate, &m_rcLayeredUpdate, &rcClient);
    ::InvalidateRect(m_hWndPaint, nullptr, FALSE);
}

// Changes the caller's rectangle in place. Negative left and top become 0, and an inverted side
// collapses. {-5,10,-2,20} becomes {0,10,0,20}, which is empty and is ignored.
void CPaintManagerUI::Invalidate(RECT& rcItem) {
    if (rcItem.left < 0) rcItem.left = 0;
    if (rcItem.top < 0) rcItem.top = 0;
    if (rcItem.right < rcItem.left) rcItem.right = rcItem.left;
    if (rcItem.bottom < rcItem.top) rcItem.bottom = rcItem.top;
    if (IsEmptyRect(rcItem)) return;
    ::UnionRect(&m_rcLayeredUpdate, &m_rcLayeredUpdate, &rcItem);
    // The area is recorded even without a window, and it is merged at the next layered paint.
    if (m_hWndPaint != nullptr) ::InvalidateRect(m_hWndPaint, &rcItem, FALSE);
}

void CPaintManagerUI::LockUpdate(bool bLock) {
    // A repaint is asked for only when going from locked to unlocked with a layout pending.
    const bool bUnlocked = m_bLockUpdate && !bLock;
    m_bLockUpdate = bLock;
    if (bUnlocked && m_bUpdateNeeded) Invalidate();
}

bool CPaintManagerUI::IsLockUpdate() const {
    return m_bLockUpdate;
}

void CPaintManagerUI::SetPainting(bool bIsPainting) {
    m_bIsPainting = bIsPainting;
}

bool CPaintManagerUI::IsPainting() const {
    return m_bIsPainting;
}

HDC CPaintManagerUI::GetPaintDC() const {
    return m_hDcPaint;
}

SIZE CPaintManagerUI::GetClientSize() const {
    RECT rcClient = {};
    if (m_hWndPaint != nullptr) ::GetClientRect(m_hWndPaint, &rcClient);
    // A zero size when there is no window.
    return SIZE{rcClient.right - rcClient.left, rcClient.bottom - rcClient.top};
}

// ---- post-paint controls and hosted native windows ----

bool CPaintManagerUI::AddPostPaint(CControlUI* pControl) {
    // Rejects null. This method does not check for duplicates.
    return pControl != nullptr && m_aPostPaintControls.Add(pControl);
}

bool CPaintManagerUI::RemovePostPaint(CControlUI* pControl) {
    int index = m_aPostPaintControls.Find(pControl);
    if (index < 0) return false;
    return m_aPostPaintControls.Remove(index);
}

bool CPaintManagerUI::IsPostPaint(CControlUI* pControl) const {
    return m_aPostPaintControls.Find(pControl) >= 0;
}

bool CPaintManagerUI::SetPostPaintIndex(CControlUI* pControl, int iIndex) {
    // Indices count after the removal. If the insert fails, the control is left out of the list.
    if (!RemovePostPaint(pControl)) return false;
    return m_aPostPaintControls.InsertAt(iIndex, pControl);
}

int CPaintManagerUI::GetPostPaintCount() const {
    return m_aPostPaintControls.GetSize();
}

// The two arrays are parallel: a window and its control share an index. If the second Add fails,
// the first is rolled back so their lengths stay equal.
bool CPaintManagerUI::AddNativeWindow(CControlUI* pControl, HWND hChildWnd) {
    if (pControl == nullptr || hChildWnd == nullptr) return false;
    if (m_aNativeWindow.Find(hChildWnd) >= 0) return false;
    if (!m_aNativeWindow.Add(hChildWnd)) return false;
    if (!m_aNativeWindowControl.Add(pControl)) {
        m_aNativeWindow.Remove(m_aNativeWindow.GetSize() - 1);
        return false;
    }
    return true;
}

bool CPaintManagerUI::RemoveNativeWindow(HWND hChildWnd) {
    int index = m_aNativeWindow.Find(hChildWnd);
    if (index < 0) return false;
    m_aNativeWindow.Remove(index);
    m_aNativeWindowControl.Remove(index);
    return true;
}

// Both corners of the child's screen rectangle are converted to this window's client coordinates.
RECT CPaintManagerUI::GetNativeWindowRect(HWND hChildWnd) const {
    RECT rcChildWnd = {};
    ::GetWindowRect(hChildWnd, &rcChildWnd);
    POINT pts[2] = {{rcChildWnd.left, rcChildWnd.top}, {rcChildWnd.right, rcChildWnd.bottom}};
    ::ScreenToClient(m_hWndPaint, &pts[0]);
    ::ScreenToClient(m_hWndPaint, &pts[1]);
    return RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
}

int CPaintManagerUI::GetNativeWindowCount() const {
    return m_aNativeWindow.GetSize();
}

// ---- layering ----

void CPaintManagerUI::SetLayered(bool bLayered) {
    // Does nothing without a window, when the state is unchanged, for a child window, or when
    // UpdateLayeredWindow is missing. Otherwise it flags the root for layout and repaints, so
    // OnPaint adds the style and applies the inset.
    if (m_hWndPaint == nullptr || bLayered == m_bLayered) return;
    if ((::GetWindowLongW(m_hWndPaint, GWL_STYLE) & WS_CHILD) != 0) return;
    ResolveLayeredApi();
    if (g_fUpdateLayeredWindow == nullptr) return;
    m_bLayered = bLayered;
    if (m_pRoot != nullptr) m_pRoot->NeedUpdate();
    Invalidate();
}

BYTE CPaintManagerUI::GetOpacity() const {
    return m_nOpacity;
}

void CPaintManagerUI::SetOpacity(BYTE nOpacity) {
    // Stored even without a window. The same field also serves as the constant alpha of the
    // layered path.
    m_nOpacity = nOpacity;
    if (m_hWndPaint == nullptr) return;
    ResolveLayeredApi();
    if (g_fSetLayeredWindowAttributes == nullptr) return;
    DWORD dwExStyle = static_cast<DWORD>(::GetWindowLongW(m_hWndPaint, GWL_EXSTYLE));
    if ((dwExStyle & WS_EX_LAYERED) == 0)
        ::SetWindowLongW(m_hWndPaint, GWL_EXSTYLE, static_cast<LONG>(dwExStyle | WS_EX_LAYERED));
    g_fSetLayeredWindowAttributes(m_hWndPaint, 0, nOpacity, LWA_ALPHA);
}

BYTE CPaintManagerUI::GetLayeredOpacity() const {
    return m_nOpacity;
}

void CPaintManagerUI::SetLayeredOpacity(BYTE nOpacity) {
    // Only stored and flagged here; the next paint uses it in the blend function.
    m_nOpacity = nOpacity;
    m_bLayeredChanged = true;
    Invalidate();
}

RECT& CPaintManagerUI::GetLayeredInset() {
    return m_rcLayeredInset;
}

void CPaintManagerUI::SetLayeredInset(RECT& rcLayeredInset) {
    // Flagged so the next paint re-places the root at the new inset and rebuilds the background
    // mask.
    m_rcLayeredInset = rcLayeredInset;
    m_bLayeredChanged = true;
    Invalidate();
}

LPCTSTR CPaintManagerUI::GetLayeredImage() const {
    return m_sLayeredImage;
}

void CPaintManagerUI::SetLayeredImage(LPCTSTR pstrImage) {
    // Null counts as empty. Whatever the new value, the old draw info is freed and the change flag
    // forces the mask to be rebuilt.
    m_sLayeredImage = pstrImage != nullptr ? pstrImage : L"";
    delete m_pLayeredImage;
    m_pLayeredImage = nullptr;
    if (!m_sLayeredImage.IsEmpty()) {
        m_pLayeredImage = new TDrawInfo();
        m_pLayeredImage->Parse(m_sLayeredImage, nullptr, this);
        // Loaded now so that the first paint has it. Drawing without a DC loads nothing, so the
        // image cache is asked directly, with everything the description says about the image:
        // the cache keeps this first load.
        if (!m_pLayeredImage->sImageName.IsEmpty())
            GetImageEx(m_pLayeredImage->sImageName,
                       m_pLayeredImage->sResType.IsEmpty() ? nullptr : m_pLayeredImage->sResType.GetData(),
                       m_pLayeredImage->dwMask, m_pLayeredImage->width, m_pLayeredImage->height,
                       m_pLayeredImage->dwFillColor, m_pLayeredImage->bHSL);
    }
    m_bLayeredChanged = true;
    Invalidate();
}
