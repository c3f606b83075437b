// Image decoding: stb_image for raster formats and animated GIFs, librsvg for vector images,
// both held to the size limits before any pixel buffer is made.
#include "ui/render/UIImageDecode.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// No single allocation of the decoders may exceed what the largest allowed image needs
// (16-bit samples of four channels plus row filters); a compressed stream that claims more
// (a zlib bomb in a PNG, a forged header) fails as "out of memory" instead of taking it.
constexpr size_t kMaxDecoderAllocation = 8 * static_cast<size_t>(uirender::kMaxImagePixels) + (1u << 20);

void* limitedMalloc(size_t size) {
    return size <= kMaxDecoderAllocation ? std::malloc(size) : nullptr;
}

void* limitedRealloc(void* p, size_t size) {
    return size <= kMaxDecoderAllocation ? std::realloc(p, size) : nullptr;
}

} // namespace

#define STBI_NO_STDIO
// Radiance HDR is left out: this stb_image loops forever on a truncated run-length scanline,
// and no skin uses floating-point images.
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 16384
#define STBI_MALLOC(size) limitedMalloc(size)
#define STBI_REALLOC(p, size) limitedRealloc(p, size)
#define STBI_FREE(p) std::free(p)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

static_assert(STBI_MAX_DIMENSIONS == uirender::kMaxImageSide, "one side limit for every decoder");

namespace uirender {

namespace {

// The stb_image of this platform (2.27) has defects that damaged files reach: a JPEG Huffman
// table with more than 256 codes is written past its arrays; a PNM header number above
// 2^31 overflows; a 16-bit PNM is converted as if it had 8 bits and then read past its end.
// Such files are refused before stb_image sees them.
bool jpegHuffmanTablesFit(const BYTE* data, size_t size) {
    auto at = [&](size_t i) -> unsigned {
        return i < size ? data[i] : 0u;
    }; // the decoder reads 0 past the end
    // Every FF C4 the decoder could take for a table definition, read the way it reads one.
    for (size_t i = 0; i + 1 < size; ++i) {
        if (data[i] != 0xFF || data[i + 1] != 0xC4) continue;
        long long left = static_cast<long long>(at(i + 2) << 8 | at(i + 3)) - 2;
        size_t p = i + 4;
        while (left > 0 && p < size) {
            unsigned codes = 0;
            for (size_t k = 1; k <= 16; ++k)
                codes += at(p + k);
            if (codes > 256) return false;
            p += 17 + codes;
            left -= 17 + static_cast<long long>(codes);
        }
    }
    return true;
}

// Reads a binary PNM header ("P5"/"P6", width, height, maximum value, with blanks and
// comments between) the way stb_image does; false when it would overflow or take 16 bits.
bool pnmHeaderSafe(const BYTE* data, size_t size) {
    if (size < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6')) return true;
    size_t i = 2;
    auto blank = [](unsigned c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    for (int field = 0; field < 3; ++field) {
        for (;;) {
            while (i < size && blank(data[i]))
                ++i;
            if (i >= size || data[i] != '#') break;
            while (i < size && data[i] != '\n' && data[i] != '\r')
                ++i;
        }
        long long value = 0;
        while (i < size && data[i] >= '0' && data[i] <= '9') {
            value = value * 10 + (data[i] - '0');
            if (value > 0x7FFFFFF) return false;
            ++i;
        }
        if (field == 2 && value > 255) return false;
    }
    return true;
}

// A PNG whose first image-data chunk is empty makes stb_image copy zero bytes to a null
// buffer. Empty IDAT chunks carry nothing, so a copy without them decodes the same.
bool hasEmptyImageData(const BYTE* data, size_t size) {
    static const BYTE signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(data, signature, 8) != 0) return false;
    for (size_t i = 8; i + 8 <= size;) {
        const size_t length =
            static_cast<size_t>(data[i]) << 24 | data[i + 1] << 16 | data[i + 2] << 8 | data[i + 3];
        if (length == 0 && std::memcmp(data + i + 4, "IDAT", 4) == 0) return true;
        if (length > size - i - 8) break;
        i += length + 12;
    }
    return false;
}

std::vector<BYTE> withoutEmptyImageData(const BYTE* data, size_t size) {
    std::vector<BYTE> out(data, data + 8);
    size_t i = 8;
    while (i + 8 <= size) {
        const size_t length =
            static_cast<size_t>(data[i]) << 24 | data[i + 1] << 16 | data[i + 2] << 8 | data[i + 3];
        const size_t chunk = length > size - i - 8 ? size - i : std::min(size - i, length + 12);
        if (!(length == 0 && std::memcmp(data + i + 4, "IDAT", 4) == 0))
            out.insert(out.end(), data + i, data + i + chunk);
        i += chunk;
    }
    out.insert(out.end(), data + i, data + size);
    return out;
}

bool knownDecoderDefect(const BYTE* data, size_t size) {
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8 && !jpegHuffmanTablesFit(data, size)) return true;
    return !pnmHeaderSafe(data, size);
}

bool sizeAllowed(long long width, long long height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

// Straight 8-bit RGBA to premultiplied 0xAARRGGBB.
void premultiply(const stbi_uc* rgba, size_t count, uint32_t* out) {
    for (size_t i = 0; i < count; ++i, rgba += 4) {
        uint32_t r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
        if (a != 255) {
            r = r * a / 255;
            g = g * a / 255;
            b = b * a / 255;
        }
        out[i] = a << 24 | r << 16 | g << 8 | b;
    }
}

struct StbFree {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

} // namespace

bool decodeRaster(const BYTE* data, size_t size, DecodedImage& out) {
    out = DecodedImage();
    if (data == nullptr || size == 0 || size > 0x7FFFFFFF) return false;
    std::vector<BYTE> cleaned;
    if (hasEmptyImageData(data, size)) {
        cleaned = withoutEmptyImageData(data, size);
        data = cleaned.data();
        size = cleaned.size();
    }
    const int length = static_cast<int>(size);
    if (knownDecoderDefect(data, size)) return false;
    int width = 0, height = 0, channels = 0;
    // The header first: an image too large to hold is refused before it is decoded.
    if (!stbi_info_from_memory(data, length, &width, &height, &channels) || !sizeAllowed(width, height))
        return false;
    std::unique_ptr<stbi_uc, StbFree> rgba(
        stbi_load_from_memory(data, length, &width, &height, &channels, 4));
    if (!rgba || !sizeAllowed(width, height)) return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    out.pixels.resize(count);
    premultiply(rgba.get(), count, out.pixels.data());
    out.width = width;
    out.height = height;
    return true;
}

bool decodeGifFrames(const BYTE* data, size_t size, std::vector<DecodedFrame>& frames) {
    if (data == nullptr || size == 0 || size > 0x7FFFFFFF) return false;
    stbi__context context;
    stbi__start_mem(&context, data, static_cast<int>(size));
    if (!stbi__gif_test(&context)) return false;
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels) ||
        !sizeAllowed(width, height))
        return false;
    stbi__start_mem(&context, data, static_cast<int>(size));

    // The decoder state is large (an 8192-entry code table); it lives on the heap.
    auto gif = std::make_unique<stbi__gif>(); // zero-initialised, as the decoder expects
    const size_t framePixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<stbi_uc> previous, beforePrevious; // the last two frames, for "restore previous"
    const size_t first = frames.size();
    long long budget = kMaxImagePixels;
    const long long charge = std::max<long long>(static_cast<long long>(framePixels), kMinFrameCharge);
    for (;;) {
        if (budget < charge) break;
        int comp = 0;
        stbi_uc* twoBack = frames.size() - first >= 2 ? beforePrevious.data() : nullptr;
        stbi_uc* frame = stbi__gif_load_next(&context, gif.get(), &comp, 4, twoBack);
        if (frame == nullptr || frame == reinterpret_cast<stbi_uc*>(&context)) break;
        if (gif->w != width || gif->h != height) break;
        DecodedFrame decoded;
        decoded.image.width = width;
        decoded.image.height = height;
        decoded.image.pixels.resize(framePixels);
        premultiply(frame, framePixels, decoded.image.pixels.data());
        decoded.delayMs = gif->delay;
        frames.push_back(std::move(decoded));
        budget -= charge;
        beforePrevious.swap(previous);
        previous.assign(frame, frame + framePixels * 4);
    }
    STBI_FREE(gif->out);
    STBI_FREE(gif->history);
    STBI_FREE(gif->background);
    return frames.size() > first;
}

bool decodeVector(const BYTE* data, size_t size, int width, int height, DWORD fillColor, int scalePercent,
                  DecodedImage& out) {
    out = DecodedImage();
    if (data == nullptr || size == 0) return false;
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(data, size, &error);
    if (handle == nullptr) {
        if (error != nullptr) g_error_free(error);
        return false;
    }
    std::unique_ptr<RsvgHandle, void (*)(RsvgHandle*)> owner(handle,
                                                             [](RsvgHandle* h) { g_object_unref(h); });
    rsvg_handle_set_dpi(handle, 96.0);
    double naturalWidth = 0, naturalHeight = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &naturalWidth, &naturalHeight)) {
        // Sizes in percent: the view box gives the natural size.
        gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
        RsvgLength lengthWidth{}, lengthHeight{};
        RsvgRectangle viewBox{};
        rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &lengthWidth, &hasHeight, &lengthHeight,
                                             &hasViewBox, &viewBox);
        if (!hasViewBox) return false;
        naturalWidth = viewBox.width;
        naturalHeight = viewBox.height;
    }
    if (!std::isfinite(naturalWidth) || !std::isfinite(naturalHeight) || naturalWidth <= 0 ||
        naturalHeight <= 0)
        return false;
    double targetWidth, targetHeight;
    if (width > 0 && height > 0) {
        targetWidth = width;
        targetHeight = width * naturalHeight / naturalWidth;
    } else {
        targetWidth = naturalWidth * scalePercent / 100.0;
        targetHeight = naturalHeight * scalePercent / 100.0;
    }
    if (!(targetWidth < kMaxImageSide + 1.0) || !(targetHeight < kMaxImageSide + 1.0)) return false;
    const long long cx = std::max(1LL, std::llround(targetWidth));
    const long long cy = std::max(1LL, std::llround(targetHeight));
    if (!sizeAllowed(cx, cy)) return false;

    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(cx), static_cast<int>(cy));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, static_cast<double>(cx), static_cast<double>(cy)};
    bool rendered = rsvg_handle_render_document(handle, cr, &viewport, &error) != FALSE;
    if (error != nullptr) g_error_free(error);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (rendered) {
        out.width = static_cast<int>(cx);
        out.height = static_cast<int>(cy);
        out.pixels.resize(static_cast<size_t>(cx) * static_cast<size_t>(cy));
        const unsigned char* base = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < out.height; ++y)
            std::memcpy(&out.pixels[static_cast<size_t>(y) * out.width],
                        base + static_cast<size_t>(y) * stride, static_cast<size_t>(out.width) * 4);
        if (fillColor != 0) {
            const uint32_t r = (fillColor >> 16) & 0xFF, g = (fillColor >> 8) & 0xFF, b = fillColor & 0xFF;
            for (uint32_t& p : out.pixels) {
                uint32_t a = p >> 24;
                p = a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
            }
        }
    }
    cairo_surface_destroy(surface);
    return rendered;
}

} // namespace uirender
