// The msimg32 functions the engine blends and fills with, the software blend that stands in
// for a missing AlphaBlend, and the clip copy the clip guards restore.
#include "ui/render/UIRenderPrivate.h"

#include <atomic>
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

BOOL WINAPI softwareAlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                               int ySrc, int wSrc, int hSrc, BLENDFUNCTION ftn) {
    if (hdcDest == nullptr || hdcSrc == nullptr || wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0) return TRUE;
    TempBitmap src(hdcDest, wDest, hDest);
    TempBitmap dst(hdcDest, wDest, hDest);
    if (!src.ok() || !dst.ok()) return FALSE;
    SetStretchBltMode(src.dc, GetStretchBltMode(hdcDest));
    if (!StretchBlt(src.dc, 0, 0, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, SRCCOPY)) return FALSE;
    if (!BitBlt(dst.dc, 0, 0, wDest, hDest, hdcDest, xDest, yDest, SRCCOPY)) return FALSE;
    const uint32_t fade = ftn.SourceConstantAlpha;
    const bool perPixel = (ftn.AlphaFormat & AC_SRC_ALPHA) != 0;
    const size_t count = static_cast<size_t>(wDest) * static_cast<size_t>(hDest);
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
    return BitBlt(hdcDest, xDest, yDest, wDest, hDest, dst.dc, 0, 0, SRCCOPY);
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
