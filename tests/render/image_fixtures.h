// Image files made by the tests themselves: PNG, BMP, JPEG and TGA through stb_image_write,
// and a small GIF writer for animations. Colours are given as straight 0xAARRGGBB.
#pragma once

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixtures {

using PixelFn = std::function<uint32_t(int x, int y)>;

inline std::vector<unsigned char> Rgba(int w, int h, const PixelFn& pixel) {
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = pixel(x, y);
            unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<unsigned char>(c >> 16);
            p[1] = static_cast<unsigned char>(c >> 8);
            p[2] = static_cast<unsigned char>(c);
            p[3] = static_cast<unsigned char>(c >> 24);
        }
    return rgba;
}

inline void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

inline std::string Png(int w, int h, const PixelFn& pixel) {
    std::vector<unsigned char> rgba = Rgba(w, h, pixel);
    std::string out;
    stbi_write_png_to_func(&Append, &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

inline std::string Bmp(int w, int h, const PixelFn& pixel) {
    std::vector<unsigned char> rgba = Rgba(w, h, pixel);
    std::string out;
    stbi_write_bmp_to_func(&Append, &out, w, h, 4, rgba.data());
    return out;
}

inline std::string Jpeg(int w, int h, const PixelFn& pixel) {
    std::vector<unsigned char> rgba = Rgba(w, h, pixel);
    std::string out;
    stbi_write_jpg_to_func(&Append, &out, w, h, 4, rgba.data(), 95);
    return out;
}

inline std::string Tga(int w, int h, const PixelFn& pixel) {
    std::vector<unsigned char> rgba = Rgba(w, h, pixel);
    std::string out;
    stbi_write_tga_to_func(&Append, &out, w, h, 4, rgba.data());
    return out;
}

inline PixelFn Solid(uint32_t argb) {
    return [argb](int, int) { return argb; };
}

// ---- GIF ----

// One frame of an animation: palette indices (at most 4 colours) and a delay in 1/100 s.
struct GifFrame {
    std::vector<uint8_t> indices;
    int delayCs = 0;
    int disposal = 0;
    int transparentIndex = -1;
};

// A GIF89a of w x h with a 4-colour global palette. The LZW stream sends a clear code after
// every second pixel, so that every code stays 3 bits wide.
inline std::string Gif(int w, int h, const uint32_t (&palette)[4], const std::vector<GifFrame>& frames) {
    std::string out = "GIF89a";
    auto put16 = [&](int v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    put16(w);
    put16(h);
    out.push_back(static_cast<char>(0xF1)); // global table of 4 entries, 8-bit colour resolution
    out.push_back(0);
    out.push_back(0);
    for (uint32_t c : palette) {
        out.push_back(static_cast<char>((c >> 16) & 0xFF));
        out.push_back(static_cast<char>((c >> 8) & 0xFF));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    for (const GifFrame& f : frames) {
        out += "\x21\xF9\x04";
        out.push_back(static_cast<char>((f.disposal << 2) | (f.transparentIndex >= 0 ? 1 : 0)));
        put16(f.delayCs);
        out.push_back(static_cast<char>(f.transparentIndex >= 0 ? f.transparentIndex : 0));
        out.push_back(0);
        out.push_back(',');
        put16(0);
        put16(0);
        put16(w);
        put16(h);
        out.push_back(0);
        out.push_back(2); // minimum code size: clear = 4, end = 5, codes of 3 bits
        std::string data;
        uint32_t bits = 0;
        int count = 0;
        auto code = [&](uint32_t c) {
            bits |= c << count;
            count += 3;
            while (count >= 8) {
                data.push_back(static_cast<char>(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        for (size_t i = 0; i < f.indices.size(); ++i) {
            if (i % 2 == 0) code(4);
            code(f.indices[i]);
        }
        code(5);
        if (count > 0) data.push_back(static_cast<char>(bits & 0xFF));
        for (size_t i = 0; i < data.size(); i += 255) {
            size_t n = std::min<size_t>(255, data.size() - i);
            out.push_back(static_cast<char>(n));
            out.append(data, i, n);
        }
        out.push_back(0);
    }
    out.push_back(';');
    return out;
}

} // namespace fixtures
