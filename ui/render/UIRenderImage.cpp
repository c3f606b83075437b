// Image loading: bytes from the skin or the module's resources, decoded into premultiplied
// 32-bit DIB sections; frames of animated images; colour adjustment of loaded images.
#include "ui/render/UIRender.h"

HBITMAP CRenderEngine::CreateARGB32Bitmap(HDC hDC, int cx, int cy, BYTE** pBits) {
    if (pBits != nullptr) *pBits = nullptr;
    if (cx <= 0 || cy <= 0) return nullptr;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = cx;
    bi.bmiHeader.biHeight = cy; // bottom-up
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    bi.bmiHeader.biSizeImage = 0;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(hDC, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (pBits != nullptr) *pBits = static_cast<BYTE*>(bits);
    return bitmap;
}
