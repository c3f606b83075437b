// AlphaBlend, StretchBlt modes and GradientFill, pixel by pixel.
#include "tests/platform/gdi/gdi_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

BLENDFUNCTION blend(BYTE constant, BYTE format) {
    return BLENDFUNCTION{AC_SRC_OVER, 0, constant, format};
}

TEST(AlphaBlend, ConstantAndPerPixelAlphaOnPremultipliedPixels) {
    struct Case {
        uint32_t src, dst;
        BYTE constant, format;
        uint32_t expected;
    } cases[] = {
        {0xFFFF0000u, 0xFF0000FFu, 128, 0, 0xFF80007Fu},            // constant alpha only
        {0x80800000u, 0xFF0000FFu, 255, AC_SRC_ALPHA, 0xFF80007Fu}, // per-pixel, half red
        {0xFFFF0000u, 0xFF0000FFu, 128, AC_SRC_ALPHA, 0xFF80007Fu}, // both: source scaled first
        {0x40000000u, 0xFF000064u, 255, AC_SRC_ALPHA, 0xFF00004Bu}, // 100 * 191 / 255 = 74.9 rounds to 75
        {0x00000000u, 0x12345678u, 255, AC_SRC_ALPHA, 0x12345678u}, // transparent source leaves dst
        {0xFF102030u, 0x12345678u, 255, AC_SRC_ALPHA, 0xFF102030u}, // opaque source replaces dst
        {0xFF102030u, 0x12345678u, 0, 0, 0x12345678u},              // constant 0 changes nothing
        {0x80402010u, 0x00000000u, 255, AC_SRC_ALPHA, 0x80402010u}, // onto transparent: stays premultiplied
        {0x10FF0000u, 0xFF00FF00u, 255, AC_SRC_ALPHA, 0xFFFFEF00u}, // not premultiplied: saturates, no wrap
    };
    for (const Case& c : cases) {
        DibDc src(2, 2, false, c.src);
        DibDc dst(2, 2, true, c.dst);
        EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, blend(c.constant, c.format)));
        EXPECT_EQ(dst.at(1, 1), c.expected) << std::hex << c.src << " over " << c.dst;
    }
}

TEST(AlphaBlend, StretchesLikeColorOnColorAndHonoursClip) {
    DibDc src(2, 1);
    src.at(0, 0) = 0xFFFF0000u;
    src.at(1, 0) = 0xFF00FF00u;
    DibDc dst(4, 2);
    SetStretchBltMode(dst.dc, HALFTONE); // ignored by AlphaBlend
    HRGN clip = CreateRectRgn(0, 0, 3, 1);
    SelectClipRgn(dst.dc, clip);
    EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, blend(255, AC_SRC_ALPHA)));
    EXPECT_EQ(dst.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(dst.at(1, 0), 0xFFFF0000u);
    EXPECT_EQ(dst.at(2, 0), 0xFF00FF00u);
    EXPECT_EQ(dst.at(3, 0), 0u); // clipped
    EXPECT_EQ(dst.at(0, 1), 0u);
    DeleteObject(clip);
}

TEST(AlphaBlend, RejectsSourceOutsideTheBitmapAndBadBlendFunctions) {
    DibDc src(4, 4, false, 0xFF000000u);
    DibDc dst(4, 4);
    struct Case {
        int x, y, w, h;
        BLENDFUNCTION f;
    } cases[] = {
        {1, 0, 4, 4, blend(255, AC_SRC_ALPHA)},    {0, -1, 2, 2, blend(255, AC_SRC_ALPHA)},
        {0, 0, 2, 5, blend(255, AC_SRC_ALPHA)},    {0, 0, -2, 2, blend(255, AC_SRC_ALPHA)},
        {0, 0, 2, 2, BLENDFUNCTION{1, 0, 255, 0}}, {0, 0, 2, 2, BLENDFUNCTION{0, 1, 255, 0}},
    };
    for (const Case& c : cases) {
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 2, 2, src.dc, c.x, c.y, c.w, c.h, c.f));
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
    }
    EXPECT_EQ(dst.count(0), 16);
    // Overlapping rectangles of one surface are refused too.
    EXPECT_FALSE(AlphaBlend(src.dc, 1, 1, 2, 2, src.dc, 0, 0, 2, 2, blend(255, 0)));
}

TEST(AlphaBlend, Msimg32ResolvesThroughLoadLibrary) {
    HMODULE msimg32 = LoadLibraryW(L"msimg32.dll");
    ASSERT_NE(msimg32, nullptr);
    using AlphaBlendFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
    using GradientFillFn = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
    auto blendFn =
        reinterpret_cast<AlphaBlendFn>(reinterpret_cast<void (*)()>(GetProcAddress(msimg32, "AlphaBlend")));
    auto gradientFn = reinterpret_cast<GradientFillFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(msimg32, "GradientFill")));
    ASSERT_NE(blendFn, nullptr);
    ASSERT_NE(gradientFn, nullptr);
    DibDc src(1, 1, false, 0xFFFF0000u), dst(1, 1, false, 0xFF0000FFu);
    EXPECT_TRUE(blendFn(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, blend(128, 0)));
    EXPECT_EQ(dst.at(0, 0), 0xFF80007Fu);
    TRIVERTEX v[2] = {{0, 0, 0xFF00, 0, 0, 0xFF00}, {1, 1, 0xFF00, 0, 0, 0xFF00}};
    GRADIENT_RECT gr{0, 1};
    EXPECT_TRUE(gradientFn(dst.dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(dst.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(GetProcAddress(msimg32, "TransparentBlt"), nullptr);
    FreeLibrary(msimg32);
}

TEST(StretchBlt, NearestAndHalftone) {
    DibDc src(2, 2);
    src.at(0, 0) = 0xFF000000u;
    src.at(1, 0) = 0xFFFFFFFFu;
    src.at(0, 1) = 0xFF000000u;
    src.at(1, 1) = 0xFFFFFFFFu;
    DibDc up(4, 4, true);
    SetStretchBltMode(up.dc, COLORONCOLOR);
    EXPECT_TRUE(StretchBlt(up.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(up.at(1, 3), 0xFF000000u);
    EXPECT_EQ(up.at(2, 0), 0xFFFFFFFFu);
    // Mirrored destination width.
    EXPECT_TRUE(StretchBlt(up.dc, 4, 0, -4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(up.at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(up.at(3, 0), 0xFF000000u);
    // Halftone shrinking averages the two columns.
    DibDc down(1, 1);
    SetStretchBltMode(down.dc, HALFTONE);
    EXPECT_TRUE(StretchBlt(down.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 2, SRCCOPY));
    uint32_t p = down.at(0, 0);
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_NEAR((int)(p & 0xFF), 128, 1);
    // Same size is a plain copy whatever the mode.
    DibDc same(2, 2);
    SetStretchBltMode(same.dc, HALFTONE);
    StretchBlt(same.dc, 0, 0, 2, 2, src.dc, 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(same.at(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(same.at(0, 1), 0xFF000000u);
}

TEST(StretchBlt, HalftoneReadsOnlyTheSourceRectangle) {
    // A sprite of two 4 x 4 cells, red above blue: stretching the red cell, in either direction,
    // never brings blue into its edges.
    DibDc sprite(4, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            sprite.at(x, y) = y < 4 ? 0xFFFF0000u : 0xFF0000FFu;
    for (int size : {2, 9, 16}) {
        DibDc d(size, size, true, 0xFF00FF00u);
        SetStretchBltMode(d.dc, HALFTONE);
        EXPECT_TRUE(StretchBlt(d.dc, 0, 0, size, size, sprite.dc, 0, 0, 4, 4, SRCCOPY));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ASSERT_EQ(d.at(x, y), 0xFFFF0000u) << size << " at " << x << "," << y;
    }
}

TEST(GradientFill, HorizontalAndVerticalRectangles) {
    DibDc d(256, 4, true);
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0xFF00, 0xFF00}, {256, 2, 0xFF00, 0, 0, 0xFF00}};
    GRADIENT_RECT gr{0, 1};
    EXPECT_TRUE(GradientFill(d.dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(d.at(0, 0), 0xFF0000FFu);   // first vertex colour at the left edge
    EXPECT_EQ(d.at(128, 1), 0xFF7F007Fu); // halfway
    EXPECT_EQ(d.at(255, 0), 0xFFFE0000u); // the last pixel stops one step short
    EXPECT_EQ(d.at(0, 2), 0u);            // bottom edge excluded
    TRIVERTEX w[2] = {{0, 0, 0, 0, 0, 0}, {4, 4, 0, 0x8000, 0, 0x8000}};
    DibDc v4(4, 4);
    EXPECT_TRUE(GradientFill(v4.dc, w, 2, &gr, 1, GRADIENT_FILL_RECT_V));
    EXPECT_EQ(v4.at(3, 0), 0u);
    EXPECT_EQ(v4.at(0, 2), 0x40004000u); // alpha written as given, not premultiplied
    GRADIENT_RECT bad{0, 2};
    EXPECT_FALSE(GradientFill(d.dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
    EXPECT_FALSE(GradientFill(d.dc, v, 2, &gr, 1, 2 /* triangles */));
}

} // namespace

namespace {

// x / 255 rounded to nearest, from its definition.
uint32_t Div255(uint32_t x) {
    return (2 * x + 255) / 510;
}

uint32_t ReferenceBlend(uint32_t s, uint32_t d, uint32_t constant, bool perPixel) {
    uint32_t out = 0;
    const uint32_t sa = perPixel ? (constant == 255 ? s >> 24 : Div255((s >> 24) * constant)) : 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF, v;
        if (perPixel) {
            if (constant != 255) sc = Div255(sc * constant);
            v = std::min<uint32_t>(sc + Div255(dc * (255 - sa)), 255);
        } else {
            v = Div255(sc * constant + dc * (255 - constant));
        }
        out |= v << shift;
    }
    return out;
}

// The blend runs several pixels at a time where the processor allows; every row length,
// start and constant must still give each pixel exactly what the formula gives.
TEST(AlphaBlend, EveryPixelOfRowsOfAnyLengthMatchesTheFormula) {
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 8 ^ state << 13;
    };
    const int width = 41, height = 4;
    DibDc src(width, height), dst(width, height), before(width, height);
    for (BYTE constant : {0, 1, 127, 128, 200, 254, 255}) {
        for (BYTE format : {BYTE(0), BYTE(AC_SRC_ALPHA)}) {
            for (int i = 0; i < width * height; ++i) {
                uint32_t a = next() & 0xFF;
                uint32_t s = next();
                // Mostly premultiplied sources, some not, and the all-or-nothing alphas.
                if (i % 7 == 0) a = 255;
                if (i % 11 == 0) a = 0;
                uint32_t r = (s & 0xFF) * a / 255, g = ((s >> 8) & 0xFF) * a / 255,
                         b = ((s >> 16) & 0xFF) * a / 255;
                src.bits[i] = i % 13 == 0 ? next() : a << 24 | r << 16 | g << 8 | b;
                dst.bits[i] = before.bits[i] = next();
            }
            for (int len = 1; len <= width; len += (len < 18 ? 1 : 7)) {
                const int y = len % height, x0 = (len * 3) % (width - len + 1);
                for (int i = 0; i < width * height; ++i)
                    dst.bits[i] = before.bits[i];
                ASSERT_TRUE(AlphaBlend(dst.dc, x0, y, len, 1, src.dc, x0, y, len, 1,
                                       BLENDFUNCTION{AC_SRC_OVER, 0, constant, format}));
                for (int x = 0; x < width; ++x) {
                    uint32_t expected =
                        x >= x0 && x < x0 + len
                            ? ReferenceBlend(src.at(x, y), before.at(x, y), constant, format != 0)
                            : before.at(x, y);
                    ASSERT_EQ(dst.at(x, y), expected)
                        << std::hex << "constant " << int(constant) << " format " << int(format) << " len "
                        << std::dec << len << " x " << x;
                }
            }
        }
    }
}

} // namespace
