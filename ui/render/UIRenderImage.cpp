// Image loading: bytes from the skin or the module's resources, decoded into premultiplied
// 32-bit DIB sections; frames of animated images; colour adjustment of loaded images.
#include "ui/render/UIRender.h"
#include "ui/render/UIImageDecode.h"

#include "ui/markup/UIResourceManager.h"
#include "ui/markup/UISkinFile.h"

#include <climits>
#include <cstring>

namespace {

// A top-down 32-bit DIB section holding the decoded pixels, with the mask colour made
// transparent, in a new image record.
TImageInfo* makeImageInfo(uirender::DecodedImage& image, DWORD mask) {
    // Mask-coloured pixels become 0, which is fully transparent in premultiplied form. bAlpha is
    // set if any pixel was masked or has an alpha byte below 0xFF; for example, 0x80402010 has
    // alpha 0x80 and sets it.
    bool alpha = false;
    for (uint32_t& p : image.pixels) {
        if (p == mask) {
            p = 0;
            alpha = true;
        } else if ((p >> 24) != 0xFF) {
            alpha = true;
        }
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = image.width;
    // A negative height makes the section top-down, so the decoded rows, copied in order, keep the
    // image upright.
    bi.bmiHeader.biHeight = -image.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // If the handle exists but no pixel pointer came back, the handle is deleted so it does not
    // leak.
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr) DeleteObject(bitmap);
        return nullptr;
    }
    // The section holds exactly width*height 32-bit pixels, so pixels must not hold more than
    // that.
    std::memcpy(bits, image.pixels.data(), image.pixels.size() * sizeof(uint32_t));
    // The caller owns the record and releases its bitmap and the record through FreeImage.
    auto* info = new TImageInfo();
    info->hBitmap = bitmap;
    info->nX = image.width;
    info->nY = image.height;
    info->bAlpha = alpha;
    info->dwMask = mask;
    return info;
}

} // namespace

HBITMAP CRenderEngine::CreateARGB32Bitmap(HDC hDC, int cx, int cy, BYTE** pBits) {
    // The out pointer is cleared first, so the caller sees null on every failure, including a
    // non-positive size.
    if (pBits != nullptr) *pBits = nullptr;
    if (cx <= 0 || cy <= 0) return nullptr;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = cx;
    // Unlike the image records, row 0 in memory is the bottom line of the bitmap.
    bi.bmiHeader.biHeight = cy; // bottom-up
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(hDC, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // This is still null when CreateDIBSection failed, because bits stays as initialised.
    if (pBits != nullptr) *pBits = static_cast<BYTE*>(bits);
    return bitmap;
}

int CRenderEngine::LoadImage2Memory(const STRINGorID& bitmap, LPCTSTR type, LPBYTE& pData,
                                    HINSTANCE instance) {
    // pData is reset at once, so it is null whenever 0 is returned.
    pData = nullptr;
    SkinFileData data;
    bool found = false;
    // A non-empty type means a resource of that type in the given module. Without a type, only a
    // non-empty name is read as a skin file, so a numeric ID without a type finds nothing.
    if (type != nullptr && type[0] != L'\0') {
        found = ReadSkinResource(bitmap, type, instance, data);
    } else if (!bitmap.IsID() && bitmap.m_lpstr != nullptr && bitmap.m_lpstr[0] != L'\0') {
        found = ReadSkinFile(bitmap.m_lpstr, data);
    }
    // An empty file counts as missing; so does one too large to report as a length.
    if (!found || data.size == 0 || data.size > static_cast<DWORD>(INT_MAX)) return 0;
    // The buffer leaves the data object, so its destruction does not free the buffer; the caller
    // frees it with FreeMemory.
    pData = data.bytes.release();
    return static_cast<int>(data.size);
}

void CRenderEngine::FreeMemory(LPBYTE pData) {
    // delete[] of null does nothing, so a failed load can be passed here.
    delete[] pData;
}

TImageInfo* CRenderEngine::LoadImageFromMemory(LPBYTE pData, DWORD dwSize, DWORD mask, int width, int height,
                                               DWORD fillcolor, CPaintManagerUI* pManager) {
    if (pData == nullptr || dwSize == 0) return nullptr;
    uirender::DecodedImage image;
    // Raster formats are tried first. Only when they fail are the bytes read as a vector image,
    // rendered at width by height with the fill colour and the window's DPI scale, or 100 without
    // a manager.
    if (!uirender::decodeRaster(pData, dwSize, image)) {
        const int scale = pManager != nullptr ? pManager->GetDPIObj()->GetScale() : 100;
        if (!uirender::decodeVector(pData, dwSize, width, height, fillcolor, scale, image)) return nullptr;
    }
    // The mask applies to both decoding paths.
    return makeImageInfo(image, mask);
}

TImageInfo* CRenderEngine::LoadImage(STRINGorID bitmap, LPCTSTR type, DWORD mask, int width, int height,
                                     DWORD fillcolor, CPaintManagerUI* pManager, HINSTANCE instance) {
    LPBYTE bytes = nullptr;
    const int size = LoadImage2Memory(bitmap, type, bytes, instance);
    if (size <= 0) return nullptr;
    TImageInfo* info =
        LoadImageFromMemory(bytes, static_cast<DWORD>(size), mask, width, height, fillcolor, pManager);
    // The bytes are freed on success and on failure alike, since the record keeps its pixels in
    // its own DIB section.
    FreeMemory(bytes);
    return info;
}

TImageInfo* CRenderEngine::LoadImage(LPCTSTR pStrImage, LPCTSTR type, DWORD mask, int width, int height,
                                     DWORD fillcolor, CPaintManagerUI* pManager, HINSTANCE instance) {
    if (pStrImage == nullptr || pStrImage[0] == L'\0') return nullptr;
    // The resource table may give the name another path.
    LPCTSTR path = CResourceManager::GetInstance()->GetImagePath(pStrImage);
    // A null or empty table entry leaves the given name in use.
    if (path != nullptr && path[0] != L'\0') pStrImage = path;
    return LoadImage(STRINGorID(pStrImage), type, mask, width, height, fillcolor, pManager, instance);
}

TImageInfo* CRenderEngine::LoadImage(UINT nID, LPCTSTR type, DWORD mask, int width, int height,
                                     DWORD fillcolor, CPaintManagerUI* pManager, HINSTANCE instance) {
    // Resource numbers are 16-bit; a larger one would be taken for a name pointer.
    if (nID == 0 || nID > 0xFFFF) return nullptr;
    return LoadImage(STRINGorID(nID), type, mask, width, height, fillcolor, pManager, instance);
}

bool CRenderEngine::LoadGifImageFromMemory(LPBYTE pData, DWORD dwSize, CStdPtrArray& aFrames) {
    std::vector<uirender::DecodedFrame> frames;
    // All frames are decoded before any record is made.
    if (!uirender::decodeGifFrames(pData, dwSize, frames)) return false;
    std::vector<TImageInfo*> made;
    for (uirender::DecodedFrame& frame : frames) {
        // A mask of 0 only rewrites pixels that are already 0, so frames keep their own
        // transparency.
        TImageInfo* info = makeImageInfo(frame.image, 0);
        // Stopping early leaves made shorter than frames, which the size check below catches.
        if (info == nullptr) break;
        info->delay = frame.delayMs;
        made.push_back(info);
    }
    // The result is all or nothing: on any failure the records made so far are freed and aFrames
    // is left unchanged.
    if (made.size() != frames.size()) {
        for (TImageInfo* info : made)
            FreeImage(info);
        return false;
    }
    for (TImageInfo* info : made)
        aFrames.Add(info);
    return true;
}

void CRenderEngine::FreeImage(TImageInfo* bitmap, bool bDelete) {
    if (bitmap == nullptr) return;
    // Handles are cleared after release, so a second call on the same record frees nothing twice.
    if (bitmap->hBitmap != nullptr) DeleteObject(bitmap->hBitmap);
    bitmap->hBitmap = nullptr;
    bitmap->pBits = nullptr; // the bitmap's own pixels, gone with it
    // The saved source pixels are a separately allocated array, unlike pBits.
    delete[] bitmap->pSrcBits;
    bitmap->pSrcBits = nullptr;
    // With bDelete false the emptied record stays with the caller.
    if (bDelete) delete bitmap;
}

void CRenderEngine::AdjustImage(bool bUseHSL, TImageInfo* imageInfo, short H, short S, short L) {
    // The record must have opted in with its own bUseHSL flag and must hold both the live pixels
    // and a saved copy of the originals.
    if (imageInfo == nullptr || !imageInfo->bUseHSL || imageInfo->hBitmap == nullptr ||
        imageInfo->pBits == nullptr || imageInfo->pSrcBits == nullptr || imageInfo->nX <= 0 ||
        imageInfo->nY <= 0)
        return;
    // The product is taken in size_t so that large dimensions do not overflow int.
    const size_t count = static_cast<size_t>(imageInfo->nX) * static_cast<size_t>(imageInfo->nY);
    // Every call starts again from pSrcBits, so adjustments never compound. A disabled adjustment,
    // or the neutral values H 180, S 100 and L 100, simply restores the originals.
    if (!bUseHSL || (H == 180 && S == 100 && L == 100)) {
        std::memcpy(imageInfo->pBits, imageInfo->pSrcBits, count * 4);
        return;
    }
    const auto* from = reinterpret_cast<const uint32_t*>(imageInfo->pSrcBits);
    auto* to = reinterpret_cast<uint32_t*>(imageInfo->pBits);
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = from[i], a = p >> 24;
        // A fully transparent pixel stays 0, which also avoids dividing by a zero alpha below.
        if (a == 0) {
            to[i] = 0;
            continue;
        }
        // The colour is adjusted unpremultiplied and premultiplied again.
        auto straight = [&](int shift) {
            // Division with rounding; for example, a 128 and channel 64 give (16320+64)/128 = 128.
            // The min keeps a channel above its alpha from exceeding 255.
            return std::min<uint32_t>((((p >> shift) & 0xFF) * 255 + a / 2) / a, 255);
        };
        uint32_t adjusted =
            AdjustColor(0xFF000000u | straight(16) << 16 | straight(8) << 8 | straight(0), H, S, L);
        // Premultiplies again, truncating; for example, 128*128/255 gives 64, so the pixel traced
        // above returns to its starting value.
        auto back = [&](int shift) { return ((adjusted >> shift) & 0xFF) * a / 255; };
        to[i] = a << 24 | back(16) << 16 | back(8) << 8 | back(0);
    }
}
