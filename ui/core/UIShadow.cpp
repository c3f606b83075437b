// The window shadow: its window, the parent procedure that makes it follow, and its image.
#include "ui/core/UIShadow.h"

#include "ui/core/UIManager.h"
#include "ui/render/UIRender.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

const wchar_t kShadowClass[] = L"KestoShadowWnd";

// The map is process-wide; windows of several UI threads may look it up.
std::mutex& ShadowMapLock() {
    static std::mutex lock;
    return lock;
}

bool InRange(int value, int low, int high) {
    return value >= low && value <= high;
}

// A row's covered pixels [left, right). An empty span is [W, 0): the maximum and minimum rules
// of the erosion and the edge walk rely on that form.
struct Span {
    int left;
    int right;
};

} // namespace

bool CShadowUI::s_bHasInit = false;

CShadowUI::CShadowUI() = default;

CShadowUI::~CShadowUI() {
    // The parent may outlive its paint manager: give it back its own procedure, or, when another
    // procedure was put over ours since, let ours pass every message straight through.
    if (m_hParent != nullptr) {
        std::lock_guard<std::mutex> lock(ShadowMapLock());
        auto& map = GetShadowMap();
        auto it = map.find(m_hParent);
        if (it != map.end() && it->second.pShadow == this) {
            bool ours = ::IsWindow(m_hParent) && ::GetWindowLongPtrW(m_hParent, GWLP_WNDPROC) ==
                                                     reinterpret_cast<LONG_PTR>(&ParentProc);
            if (ours) {
                ::SetWindowLongPtrW(m_hParent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.pOldProc));
                map.erase(it);
            } else if (::IsWindow(m_hParent)) {
                it->second.pShadow = nullptr;
            } else {
                map.erase(it);
            }
        }
    }
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

bool CShadowUI::Initialize(HINSTANCE hInstance) {
    if (s_bHasInit) return false;
    WNDCLASSEXW wcex = {};
    wcex.cbSize = sizeof(wcex);
    wcex.style = CS_HREDRAW | CS_VREDRAW;
    wcex.lpfnWndProc = DefWindowProcW;
    wcex.hInstance = hInstance;
    wcex.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wcex.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wcex.lpszClassName = kShadowClass;
    // A class left registered by an earlier run of the same process still serves.
    if (::RegisterClassExW(&wcex) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    s_bHasInit = true;
    return true;
}

std::map<HWND, CShadowUI::ParentLink>& CShadowUI::GetShadowMap() {
    static std::map<HWND, ParentLink> map;
    return map;
}

bool CShadowUI::CompositionEnabled() {
    BOOL enabled = FALSE;
    return ::DwmIsCompositionEnabled(&enabled) == S_OK && enabled;
}

void CShadowUI::ShowShadowWindow() {
    if (m_hWnd == nullptr) return;
    ::ShowWindow(m_hWnd, CompositionEnabled() ? SW_SHOWNOACTIVATE : SW_HIDE);
}

void CShadowUI::HideShadowWindow() {
    if (m_hWnd != nullptr) ::ShowWindow(m_hWnd, SW_HIDE);
}

void CShadowUI::RecomputeStatus(HWND hParent) {
    LONG lParentStyle = ::GetWindowLongW(hParent, GWL_STYLE);
    if (!(lParentStyle & WS_VISIBLE)) {
        m_Status = SS_ENABLED;
    } else if (lParentStyle & (WS_MAXIMIZE | WS_MINIMIZE)) {
        m_Status = SS_ENABLED | SS_PARENTVISIBLE;
    } else {
        m_Status = SS_ENABLED | SS_VISABLE | SS_PARENTVISIBLE;
        ShowShadowWindow();
        Update(hParent);
    }
}

void CShadowUI::Create(CPaintManagerUI* pPaintManager) {
    if (!m_bIsShowShadow || pPaintManager == nullptr) return;
    HWND hParent = pPaintManager->GetPaintWindow();
    // A second attach of the same window keeps the shadow it has.
    if (!::IsWindow(hParent) || m_hWnd != nullptr) return;
    Initialize(CPaintManagerUI::GetInstance());
    {
        std::lock_guard<std::mutex> lock(ShadowMapLock());
        auto& map = GetShadowMap();
        // Another shadow already follows this window; two would fight over its procedure.
        auto it = map.find(hParent);
        if (it != map.end() && it->second.pShadow != nullptr) return;
    }
    m_pManager = pPaintManager;

    LONG lParentStyle = ::GetWindowLongW(hParent, GWL_STYLE);
    // A popup, because an overlapped window is held to the desktop's minimum window size, which
    // would leave the shadow of a small window larger than its image.
    m_hWnd = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT, kShadowClass, nullptr,
                               (static_cast<DWORD>(lParentStyle) & WS_CAPTION) | WS_POPUP, CW_USEDEFAULT, 0,
                               0, 0, hParent, nullptr, CPaintManagerUI::GetInstance(), nullptr);
    if (m_hWnd == nullptr) return;

    {
        std::lock_guard<std::mutex> lock(ShadowMapLock());
        auto& map = GetShadowMap();
        auto it = map.find(hParent);
        if (it != map.end()) {
            // Our procedure is still in the chain from an earlier shadow of this window.
            it->second.pShadow = this;
            m_OriParentProc = it->second.pOldProc;
        } else {
            m_OriParentProc = reinterpret_cast<WNDPROC>(
                ::SetWindowLongPtrW(hParent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ParentProc)));
            map[hParent] = ParentLink{this, m_OriParentProc};
        }
        m_hParent = hParent;
    }
    RecomputeStatus(hParent);
}

LRESULT CALLBACK CShadowUI::ParentProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CShadowUI* pThis = nullptr;
    WNDPROC pOldProc = nullptr;
    {
        std::lock_guard<std::mutex> lock(ShadowMapLock());
        auto& map = GetShadowMap();
        auto it = map.find(hwnd);
        if (it != map.end()) {
            pThis = it->second.pShadow;
            pOldProc = it->second.pOldProc;
            if (uMsg == WM_NCDESTROY) map.erase(it);
        }
    }
    if (pOldProc == nullptr) return ::DefWindowProcW(hwnd, uMsg, wParam, lParam);
    if (pThis == nullptr) return ::CallWindowProcW(pOldProc, hwnd, uMsg, wParam, lParam);
    // A disabled shadow ignores its window, but still ends with it.
    if (pThis->m_bIsDisableShadow && uMsg != WM_DESTROY && uMsg != WM_NCDESTROY)
        return ::CallWindowProcW(pOldProc, hwnd, uMsg, wParam, lParam);

    switch (uMsg) {
    case WM_MOVE:
        if (pThis->m_Status & SS_VISABLE) pThis->MoveShadow(hwnd);
        break;
    case WM_WINDOWPOSCHANGED:
        pThis->MoveShadow(hwnd);
        break;
    case WM_SIZE:
        if (pThis->m_Status & SS_ENABLED) {
            if (wParam == SIZE_MAXIMIZED || wParam == SIZE_MINIMIZED) {
                pThis->HideShadowWindow();
                pThis->m_Status &= ~SS_VISABLE;
            } else if (pThis->m_Status & SS_PARENTVISIBLE) {
                // Growth waits for the next paint, when the window has its new size and region;
                // shrinking is recomputed at once.
                const unsigned newWidth = LOWORD(lParam), newHeight = HIWORD(lParam);
                const unsigned oldWidth = LOWORD(pThis->m_WndSize), oldHeight = HIWORD(pThis->m_WndSize);
                if (newWidth > oldWidth || newHeight > oldHeight) {
                    pThis->m_bUpdate = true;
                } else {
                    // Update works only on a visible shadow: a restore makes it visible first.
                    if (!(pThis->m_Status & SS_VISABLE)) pThis->m_Status |= SS_VISABLE;
                    pThis->Update(hwnd);
                }
                if (!(pThis->m_Status & SS_VISABLE) || !::IsWindowVisible(pThis->m_hWnd)) {
                    pThis->ShowShadowWindow();
                    pThis->m_Status |= SS_VISABLE;
                }
            }
            pThis->m_WndSize = lParam;
        }
        break;
    case WM_PAINT:
        if (pThis->m_bUpdate) {
            pThis->Update(hwnd);
            pThis->m_bUpdate = false;
        }
        break;
    case WM_SHOWWINDOW:
        if (pThis->m_Status & SS_ENABLED) {
            if (wParam == 0) {
                pThis->HideShadowWindow();
                pThis->m_Status &= ~(SS_VISABLE | SS_PARENTVISIBLE);
            } else if (!(pThis->m_Status & SS_PARENTVISIBLE)) {
                pThis->m_bUpdate = true;
                pThis->ShowShadowWindow();
                pThis->m_Status |= SS_VISABLE | SS_PARENTVISIBLE;
            }
        }
        break;
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        if (pThis->m_hWnd != nullptr)
            ::SetWindowPos(pThis->m_hWnd, hwnd, 0, 0, 0, 0,
                           SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOACTIVATE);
        break;
    case WM_EXITSIZEMOVE:
        if (pThis->m_Status & SS_VISABLE) pThis->Update(hwnd);
        break;
    case WM_DWMCOMPOSITIONCHANGED:
        // A compositing manager came or went: only with one does the soft shadow show.
        if ((pThis->m_Status & SS_VISABLE) && pThis->m_hWnd != nullptr) {
            if (CompositionEnabled()) {
                pThis->ShowShadowWindow();
                pThis->Update(hwnd);
            } else {
                pThis->HideShadowWindow();
            }
        }
        break;
    case WM_DESTROY:
        if (pThis->m_hWnd != nullptr) {
            ::DestroyWindow(pThis->m_hWnd);
            pThis->m_hWnd = nullptr;
        }
        break;
    case WM_NCDESTROY:
        pThis->m_hParent = nullptr;
        pThis->m_Status = 0;
        break;
    default:
        break;
    }
    // The previous procedure may end the window and with it this shadow: nothing after it.
    return ::CallWindowProcW(pOldProc, hwnd, uMsg, wParam, lParam);
}

void CShadowUI::MoveShadow(HWND hParent) {
    if (m_hWnd == nullptr) return;
    RECT p;
    if (!::GetWindowRect(hParent, &p)) return;
    int x = p.left - m_nSize, y = p.top - m_nSize;
    if (!m_bIsImageMode) {
        x += m_nxOffset;
        y += m_nyOffset;
    }
    ::SetWindowPos(m_hWnd, hParent, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

void CShadowUI::Update(HWND hParent) {
    if (!m_bIsShowShadow || !(m_Status & SS_VISABLE) || m_hWnd == nullptr) return;
    RECT p;
    if (!::GetWindowRect(hParent, &p)) return;
    // Nobody sees the shadow without composition; it is computed when composition returns.
    if (!CompositionEnabled()) return;

    const long long nWidth = static_cast<long long>(p.right) - p.left + m_nSize * 2;
    const long long nHeight = static_cast<long long>(p.bottom) - p.top + m_nSize * 2;
    if ((m_bIsImageMode ? m_sShadowImage.IsEmpty() : m_nSize == 0) || nWidth <= 0 || nHeight <= 0 ||
        nWidth > INT_MAX || nHeight > INT_MAX) {
        // Nothing to draw now. The image of earlier settings or of a larger window must not stay
        // around the window: the shadow window gives up its area until there is a shadow again.
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        return;
    }
    const int nShadWndWid = static_cast<int>(nWidth);
    const int nShadWndHei = static_cast<int>(nHeight);

    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = nShadWndWid;
    bmi.bmiHeader.biHeight = nShadWndHei; // bottom-up rows
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pvBits = nullptr;
    HBITMAP hbitmap = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pvBits, nullptr, 0);
    if (hbitmap == nullptr || pvBits == nullptr) {
        if (hbitmap != nullptr) ::DeleteObject(hbitmap);
        return;
    }
    HDC hMemDC = ::CreateCompatibleDC(nullptr);
    if (hMemDC == nullptr) {
        ::DeleteObject(hbitmap);
        return;
    }
    HGDIOBJ hOriBmp = ::SelectObject(hMemDC, hbitmap);

    if (m_bIsImageMode) {
        const TImageInfo* data = m_pManager != nullptr ? m_pManager->GetImageString(m_sShadowImage) : nullptr;
        if (data == nullptr || data->hBitmap == nullptr) {
            ::SelectObject(hMemDC, hOriBmp);
            ::DeleteObject(hbitmap);
            ::DeleteDC(hMemDC);
            return;
        }
        RECT rcPaint = {0, 0, nShadWndWid, nShadWndHei};
        RECT rcBmpPart = {0, 0, data->nX, data->nY};
        CRenderEngine::DrawImage(hMemDC, data->hBitmap, rcPaint, rcPaint, rcBmpPart, m_rcShadowCorner,
                                 data->bAlpha, 0xFF, true, false, false);
    } else {
        memset(pvBits, 0, static_cast<size_t>(nShadWndWid) * static_cast<size_t>(nShadWndHei) * 4);
        MakeShadow(static_cast<DWORD*>(pvBits), hParent, &p);
    }

    POINT ptDst;
    if (m_bIsImageMode) {
        ptDst = {p.left - m_nSize, p.top - m_nSize};
    } else {
        ptDst = {p.left + m_nxOffset - m_nSize, p.top + m_nyOffset - m_nSize};
    }
    ::MoveWindow(m_hWnd, ptDst.x, ptDst.y, nShadWndWid, nShadWndHei, FALSE);

    BLENDFUNCTION blendPixelFunction = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    POINT ptSrc = {0, 0};
    SIZE WndSize = {nShadWndWid, nShadWndHei};
    ::UpdateLayeredWindow(m_hWnd, nullptr, &ptDst, &WndSize, hMemDC, &ptSrc, 0, &blendPixelFunction,
                          ULW_ALPHA);

    ::SelectObject(hMemDC, hOriBmp);
    ::DeleteObject(hbitmap);
    ::DeleteDC(hMemDC);
}

void CShadowUI::MakeShadow(DWORD* pShadBits, HWND hParent, RECT* rcParent) {
    const int W = rcParent->right - rcParent->left;
    const int H = rcParent->bottom - rcParent->top;
    const int s = m_nSize;
    const int sh = m_nSharpness;
    const int d = m_nDarkness;
    const int BW = W + 2 * s;
    const int BH = H + 2 * s;
    if (W <= 0 || H <= 0 || BW <= 0 || BH <= 0) return;

    // 1. The outline: per parent row, the leftmost and rightmost point inside the window region.
    // Scanning inwards from both ends finds the same pixels as testing every one.
    HRGN hParentRgn = ::CreateRectRgn(0, 0, W, H);
    if (hParentRgn == nullptr) return;
    ::GetWindowRgn(hParent, hParentRgn);
    std::vector<Span> outline(static_cast<size_t>(H), Span{W, 0});
    for (int y = 0; y < H; ++y) {
        int left = 0;
        while (left < W && !::PtInRegion(hParentRgn, left, y))
            ++left;
        if (left == W) continue;
        int right = W - 1;
        while (right > left && !::PtInRegion(hParentRgn, right, y))
            --right;
        outline[static_cast<size_t>(y)] = Span{left, right + 1};
    }

    // 2. Row spans of the image, rows -1 ... BH (index r + 1); the sentinels stay empty.
    std::vector<Span> rows(static_cast<size_t>(BH) + 2, Span{W, 0});
    auto row = [&rows](int r) -> Span& { return rows[static_cast<size_t>(r + 1)]; };
    for (int r = std::max(s, 0); r < std::min(s + H, BH); ++r) {
        const Span& o = outline[static_cast<size_t>(r - s)];
        if (o.left < o.right) row(r) = Span{o.left + s, o.right + s};
    }

    // 3. Erosion: a sharpness above the size pulls the edge inwards, one pixel per round.
    if (sh > s) {
        std::vector<Span> previous;
        for (int round = 0; round < sh - s; ++round) {
            previous = rows;
            auto prev = [&previous](int r) -> const Span& { return previous[static_cast<size_t>(r + 1)]; };
            for (int r = 0; r < BH; ++r) {
                row(r).left = std::max({prev(r - 1).left, prev(r).left, prev(r + 1).left}) + 1;
                row(r).right = std::min({prev(r - 1).right, prev(r).right, prev(r + 1).right}) - 1;
            }
        }
    }

    // 4. The kernel: solid up to radius c, fading to nothing at radius k.
    const int k = std::max(s, sh);
    const int c = std::max(s - sh, 0);
    const int side = 2 * k + 1;
    std::vector<DWORD> kernel(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            const int di = i - k, dj = j - k;
            const double e = std::sqrt(static_cast<double>(di * di + dj * dj));
            int alpha;
            if (e < c)
                alpha = d;
            else if (e <= k)
                alpha = static_cast<int>((1 - (e - c) / (sh + 1)) * d);
            else
                continue;
            if (alpha <= 0) continue;
            alpha = std::min(alpha, 255);
            kernel[static_cast<size_t>(j) * side + i] =
                PreMultiply(m_Color, static_cast<unsigned char>(alpha)) | (static_cast<DWORD>(alpha) << 24);
        }
    }

    auto pixel = [&](int x, int r) -> DWORD& {
        return pShadBits[static_cast<size_t>(BH - 1 - r) * static_cast<size_t>(BW) + static_cast<size_t>(x)];
    };
    auto stamp = [&](int x, int r) {
        for (int j = 0; j < side; ++j) {
            const int py = r - k + j;
            if (py < 0 || py >= BH) continue;
            for (int i = 0; i < side; ++i) {
                const int px = x - k + i;
                if (px < 0 || px >= BW) continue;
                const DWORD v = kernel[static_cast<size_t>(j) * side + i];
                DWORD& target = pixel(px, py);
                if (v > target) target = v;
            }
        }
    };

    // 5. Soft edges: stamp along the left and right boundary of each row, and across rows whose
    // neighbours do not cover them (horizontal boundaries).
    for (int r = k; r < BH - k; ++r) {
        const Span cur = row(r), up = row(r - 1), down = row(r + 1);
        int x = cur.left;
        const int leftEnd = std::min(std::max(up.left, down.left) + 1, cur.right);
        for (; x < leftEnd; ++x)
            stamp(x, r);
        for (x = std::max(std::min(up.right, down.right) - 1, x); x < cur.right; ++x)
            stamp(x, r);
    }

    // 6. Solid fill of the spans, with the window's own area cut out at its offset.
    const DWORD solid = PreMultiply(m_Color, static_cast<unsigned char>(d)) | (static_cast<DWORD>(d) << 24);
    auto fill = [&](int r, int from, int to, DWORD value) {
        from = std::max(from, 0);
        to = std::min(to, BW);
        for (int x = from; x < to; ++x)
            pixel(x, r) = value;
    };
    const int rStart = std::max(std::min(k, std::max(s - m_nyOffset, 0)), 0);
    const int rEnd = std::min(std::max(BH - k, std::min(H + s - m_nyOffset, H + 2 * s)), BH);
    for (int r = rStart; r < rEnd; ++r) {
        const Span span = row(r);
        const int q = r - s + m_nyOffset;
        if (q < 0 || q >= H) {
            fill(r, span.left, span.right, solid);
            continue;
        }
        const Span& o = outline[static_cast<size_t>(q)];
        const int ol = o.left + s - m_nxOffset;
        const int orr = o.right + s - m_nxOffset;
        fill(r, span.left, std::min(ol, span.right), solid);
        fill(r, ol, orr, 0);
        fill(r, std::max(span.left, orr), span.right, solid);
    }

    // 7.
    ::DeleteObject(hParentRgn);
}

DWORD CShadowUI::PreMultiply(COLORREF cl, unsigned char nAlpha) {
    const DWORD a = nAlpha;
    return (((cl & 0xFF) * a / 255) & 0xFF) | ((((cl >> 8) & 0xFF) * a / 255) << 8) |
           ((((cl >> 16) & 0xFF) * a / 255) << 16);
}

void CShadowUI::UpdateIfVisible() {
    if (m_hWnd != nullptr && m_hParent != nullptr && (m_Status & SS_VISABLE)) Update(m_hParent);
}

bool CShadowUI::SetSize(int NewSize) {
    if (!InRange(NewSize, -35, 35)) return false;
    m_nSize = static_cast<signed char>(NewSize);
    UpdateIfVisible();
    return true;
}

bool CShadowUI::SetSharpness(unsigned int NewSharpness) {
    if (NewSharpness > 35) return false;
    m_nSharpness = static_cast<unsigned char>(NewSharpness);
    UpdateIfVisible();
    return true;
}

bool CShadowUI::SetDarkness(unsigned int NewDarkness) {
    if (NewDarkness > 255) return false;
    m_nDarkness = static_cast<unsigned char>(NewDarkness);
    UpdateIfVisible();
    return true;
}

bool CShadowUI::SetPosition(int NewXOffset, int NewYOffset) {
    if (!InRange(NewXOffset, -35, 35) || !InRange(NewYOffset, -35, 35)) return false;
    m_nxOffset = static_cast<signed char>(NewXOffset);
    m_nyOffset = static_cast<signed char>(NewYOffset);
    UpdateIfVisible();
    return true;
}

bool CShadowUI::SetColor(DWORD NewColor) {
    m_Color = NewColor;
    UpdateIfVisible();
    return true;
}

bool CShadowUI::SetImage(LPCTSTR szImage) {
    if (szImage == nullptr) return false;
    m_bIsImageMode = true;
    m_sShadowImage = szImage;
    UpdateIfVisible();
    return true;
}

bool CShadowUI::SetShadowCorner(RECT rcCorner) {
    if (rcCorner.left < 0 || rcCorner.top < 0 || rcCorner.right < 0 || rcCorner.bottom < 0) return false;
    m_rcShadowCorner = rcCorner;
    UpdateIfVisible();
    return true;
}

void CShadowUI::ShowShadow(bool bShow) {
    m_bIsShowShadow = bShow;
}

bool CShadowUI::IsShowShadow() const {
    return m_bIsShowShadow;
}

void CShadowUI::DisableShadow(bool bDisable) {
    m_bIsDisableShadow = bDisable;
    if (m_hWnd == nullptr) return;
    if (bDisable) {
        HideShadowWindow();
    } else if (m_hParent != nullptr) {
        RecomputeStatus(m_hParent);
    }
}

bool CShadowUI::IsDisableShadow() const {
    return m_bIsDisableShadow;
}

bool CShadowUI::CopyShadow(CShadowUI* pShadow) {
    if (pShadow == nullptr) return false;
    if (pShadow->m_bIsImageMode) {
        SetImage(pShadow->m_sShadowImage);
        SetShadowCorner(pShadow->m_rcShadowCorner);
        SetSize(pShadow->m_nSize);
    } else {
        SetSize(pShadow->m_nSize);
        SetSharpness(pShadow->m_nSharpness);
        SetDarkness(pShadow->m_nDarkness);
        SetColor(pShadow->m_Color);
        SetPosition(pShadow->m_nxOffset, pShadow->m_nyOffset);
    }
    ShowShadow(pShadow->m_bIsShowShadow);
    return true;
}
