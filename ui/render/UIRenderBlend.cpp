// The msimg32 functions the engine blends and fills with, the software blend that stands in
// for a missing AlphaBlend, and the clip copy the clip guards restore.
#include "ui/render/UIRenderPrivate.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>

namespace uirender {

namespace {

std::atomic<const Msimg32*> g_override{nullptr};

template <class Fn> Fn exportOf(HMODULE module, const char* name) {
    FARPROC proc = GetProcAddress(module, name);
    return proc != nullptr ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc)) : nullptr;
}

Msimg32 resolve() {
    Msimg32 m;
    // The module stays loaded for the life of the process, like the addresses taken from it.
    HMODULE module = LoadLibraryW(L"msimg32.dll");
    if (module != nullptr) {
        m.alphaBlend = exportOf<AlphaBlendFn>(module, "AlphaBlend");
        m.gradientFill = exportOf<GradientFillFn>(module, "GradientFill");
    }
    if (m.alphaBlend == nullptr) m.alphaBlend = &softwareAlphaBlend;
    return m;
}

// x / 255 rounded to nearest, exact for x <= 255 * 255.
inline uint32_t div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// A 32-bit top-down DIB selected into its own memory DC.
struct TempBitmap {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    TempBitmap(HDC compatible, int cx, int cy) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = cx;
        bi.bmiHeader.biHeight = -cy;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        if (bitmap == nullptr) return;
        dc = CreateCompatibleDC(compatible);
        if (dc != nullptr) old = SelectObject(dc, bitmap);
        bits = static_cast<uint32_t*>(p);
    }
    ~TempBitmap() {
        if (dc != nullptr) {
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        if (bitmap != nullptr) DeleteObject(bitmap);
    }
    bool ok() const { return dc != nullptr && old != nullptr && bits != nullptr; }
};

} // namespace

const Msimg32& msimg32() {
    if (const Msimg32* replacement = g_override.load()) return *replacement;
    static const Msimg32 resolved = resolve();
    return resolved;
}

void overrideMsimg32ForTesting(const Msimg32* replacement) {
    static Msimg32 storage;
    if (replacement == nullptr) {
        g_override.store(nullptr);
        return;
    }
    storage = *replacement;
    if (storage.alphaBlend == nullptr) storage.alphaBlend = &softwareAlphaBlend;
    g_override.store(&storage);
}

namespace {

// The size of the bitmap selected into a DC (the engine blends from memory DCs only), and the
// device position of a logical point there.
bool selectedBitmapSize(HDC dc, long long& width, long long& height) {
    BITMAP bm{};
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof(bm), &bm) == 0) return false;
    width = bm.bmWidth;
    height = bm.bmHeight;
    return true;
}

POINT toDevice(HDC dc, int x, int y, bool& ok) {
    POINT window{}, viewport{};
    ok = GetWindowOrgEx(dc, &window) && GetViewportOrgEx(dc, &viewport);
    const long long dx = static_cast<long long>(x) - window.x + viewport.x;
    const long long dy = static_cast<long long>(y) - window.y + viewport.y;
    ok = ok && dx >= INT_MIN && dx <= INT_MAX && dy >= INT_MIN && dy <= INT_MAX;
    return ok ? POINT{static_cast<LONG>(dx), static_cast<LONG>(dy)} : POINT{};
}

} // namespace

BOOL WINAPI softwareAlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                               int ySrc, int wSrc, int hSrc, BLENDFUNCTION ftn) {
    auto invalid = [] {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    };
    // The platform's checks: sizes, and a source that lies inside the source bitmap.
    if (hdcDest == nullptr || hdcSrc == nullptr || ftn.BlendOp != AC_SRC_OVER || ftn.BlendFlags != 0 ||
        (ftn.AlphaFormat & ~AC_SRC_ALPHA) != 0 || wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0 ||
        wDest > kCoordLimit || hDest > kCoordLimit)
        return invalid();
    long long srcWidth = 0, srcHeight = 0;
    bool mapped = false;
    const POINT s = toDevice(hdcSrc, xSrc, ySrc, mapped);
    if (!selectedBitmapSize(hdcSrc, srcWidth, srcHeight) || !mapped || s.x < 0 || s.y < 0 ||
        s.x + static_cast<long long>(wSrc) > srcWidth || s.y + static_cast<long long>(hSrc) > srcHeight)
        return invalid();
    if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0) return TRUE;
    // Nor may a bitmap blend onto itself where source and destination overlap.
    const POINT d = toDevice(hdcDest, xDest, yDest, mapped);
    if (mapped && GetCurrentObject(hdcDest, OBJ_BITMAP) == GetCurrentObject(hdcSrc, OBJ_BITMAP) &&
        d.x < s.x + static_cast<long long>(wSrc) && s.x < d.x + static_cast<long long>(wDest) &&
        d.y < s.y + static_cast<long long>(hSrc) && s.y < d.y + static_cast<long long>(hDest))
        return invalid();

    // Only the part inside the clip box can change; a destination far larger than the surface
    // costs no more than the surface.
    RECT box{};
    const int clip = GetClipBox(hdcDest, &box);
    if (clip == ERROR) return invalid();
    if (clip == NULLREGION) return TRUE;
    const long long left = std::max<long long>(xDest, box.left);
    const long long top = std::max<long long>(yDest, box.top);
    const long long right = std::min<long long>(static_cast<long long>(xDest) + wDest, box.right);
    const long long bottom = std::min<long long>(static_cast<long long>(yDest) + hDest, box.bottom);
    if (left >= right || top >= bottom) return TRUE;
    const int vx = static_cast<int>(left), vy = static_cast<int>(top);
    const int vw = static_cast<int>(right - left), vh = static_cast<int>(bottom - top);

    TempBitmap src(hdcDest, vw, vh);
    TempBitmap dst(hdcDest, vw, vh);
    if (!src.ok() || !dst.ok()) return FALSE;
    // The visible part of the whole stretched source, sampled like the platform's blend
    // (nearest pixel, whatever the target's stretch mode).
    SetStretchBltMode(src.dc, COLORONCOLOR);
    if (!StretchBlt(src.dc, static_cast<int>(xDest - left), static_cast<int>(yDest - top), wDest, hDest,
                    hdcSrc, xSrc, ySrc, wSrc, hSrc, SRCCOPY))
        return FALSE;
    if (!BitBlt(dst.dc, 0, 0, vw, vh, hdcDest, vx, vy, SRCCOPY)) return FALSE;
    const uint32_t fade = ftn.SourceConstantAlpha;
    const bool perPixel = (ftn.AlphaFormat & AC_SRC_ALPHA) != 0;
    const size_t count = static_cast<size_t>(vw) * static_cast<size_t>(vh);
    for (size_t i = 0; i < count; ++i) {
        uint32_t s = src.bits[i], d = dst.bits[i], out = 0;
        // Premultiplied source over destination: the source scaled by the constant alpha,
        // the destination by what the scaled source leaves.
        uint32_t sa = perPixel ? div255((s >> 24) * fade) : fade;
        for (int shift = 0; shift < 32; shift += 8) {
            uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
            uint32_t v = perPixel ? div255(sc * fade) + div255(dc * (255 - sa))
                                  : div255(sc * fade + dc * (255 - fade));
            out |= std::min<uint32_t>(v, 255) << shift;
        }
        dst.bits[i] = out;
    }
    return BitBlt(hdcDest, vx, vy, vw, vh, dst.dc, 0, 0, SRCCOPY);
}

HRGN saveClip(HDC hDC) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (region == nullptr) return nullptr;
    if (GetClipRgn(hDC, region) == 1) return region;
    // No clip region selected: restoring "none" is selecting a null region.
    DeleteObject(region);
    return nullptr;
}

} // namespace uirender
