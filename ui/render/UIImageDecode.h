// Decoding of image bytes into premultiplied 32-bit pixels, within fixed size limits; used by
// the render engine's loaders, not part of its interface.
#pragma once

#include "ui/platform/win32.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace uirender {

// Limits on what a decoder produces: no side above 16384 pixels and at most 16,777,216
// pixels (64 MiB of 32-bit pixels) per image or per animation. Anything larger fails cleanly
// before its pixels are allocated.
constexpr int kMaxImageSide = 16384;
constexpr long long kMaxImagePixels = 16LL * 1024 * 1024;

// Every frame of an animation costs a record and a bitmap besides its pixels: a frame counts
// as at least this many pixels against the limit, so a tiny frame repeated cannot make
// millions of them (at most 4096 frames).
constexpr long long kMinFrameCharge = 4096;

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, premultiplied, rows top-down
};

// The raster formats stb_image reads (PNG, JPEG, BMP, GIF, TGA, PSD, PIC, PNM), except Radiance
// HDR. Fully opaque pixels keep their channels; the others are
// premultiplied (channel * alpha / 255, truncated).
bool decodeRaster(const BYTE* data, size_t size, DecodedImage& out);

// A vector (SVG) image, rasterised at `width` (height following the aspect ratio) when width
// and height are both positive, else at its natural size times scalePercent / 100. A non-zero
// fill colour tints every drawn pixel with its RGB, keeping the pixel's coverage.
bool decodeVector(const BYTE* data, size_t size, int width, int height, DWORD fillColor, int scalePercent,
                  DecodedImage& out);

struct DecodedFrame {
    DecodedImage image;
    int delayMs = 0;
};

// Every frame of a GIF, composed as it shows. Decoding stops at the pixel limit summed over
// the frames (each counted as at least kMinFrameCharge pixels) or at damage after the first
// frame; the frames before are kept. False when not even one frame decodes.
bool decodeGifFrames(const BYTE* data, size_t size, std::vector<DecodedFrame>& frames);

} // namespace uirender
