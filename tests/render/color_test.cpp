// Colour fills, gradients, lines, outlines and colour adjustment, pixel by pixel.
#include "tests/render/render_test_util.h"
#include "ui/render/UIRenderPrivate.h"

#include <algorithm>
#include <climits>
#include <iterator>

using rendertest::PixelNear;

namespace {

// Makes the engine believe the platform has no GradientFill (and optionally no AlphaBlend)
// for the life of the object.
class WithoutMsimg32Functions {
public:
    // Only alphaBlend is copied from the table in effect, and only when asked; every other entry
    // stays as a default-constructed Msimg32 leaves it.
    explicit WithoutMsimg32Functions(bool keepAlphaBlend) {
        uirender::Msimg32 replacement;
        if (keepAlphaBlend) replacement.alphaBlend = uirender::msimg32().alphaBlend;
        uirender::overrideMsimg32ForTesting(&replacement);
    }
    // Passing nullptr at scope exit ends the override, so later tests see the platform table
    // again.
    ~WithoutMsimg32Functions() { uirender::overrideMsimg32ForTesting(nullptr); }
};

// Alpha 0 leaves all 64 blue pixels alone. An opaque fill of (2,2)-(4,4) replaces 4 pixels. Red at
// alpha 0x80 over opaque blue gives red 255 * 128 / 255 = 0x80 and blue 255 * 127 / 255 = 0x7F, so
// 0xFF80007F, on 3 pixels. That leaves 64 - 4 - 3 = 57 blue.
TEST(DrawColor, SkipsAlphaZeroFillsOpaqueAndBlendsTranslucent) {
    DibDc d(8, 8, true, 0xFF0000FFu);
    CRenderEngine::DrawColor(d.dc, RECT{0, 0, 8, 8}, 0x00FF0000u); // six hex digits: alpha 0
    EXPECT_EQ(d.count(0xFF0000FFu), 64);
    CRenderEngine::DrawColor(d.dc, RECT{2, 2, 4, 4}, 0xFF00FF00u);
    EXPECT_EQ(d.at(2, 2), 0xFF00FF00u);
    EXPECT_EQ(d.at(3, 3), 0xFF00FF00u);
    EXPECT_EQ(d.at(4, 4), 0xFF0000FFu); // right and bottom edges excluded
    CRenderEngine::DrawColor(d.dc, RECT{5, 0, 8, 1}, 0x80FF0000u);
    EXPECT_TRUE(PixelNear(d.at(6, 0), 0xFF80007Fu));
    EXPECT_EQ(d.count(0xFF0000FFu), 64 - 4 - 3);
}

// With GradientFill available, the colour follows the row position rather than the 16 steps. Row
// 32 of 64 gets 255 * 32 / 64 = 127 (0x7F) of red and of blue. Row 63 gets red 255 * 1 / 64 = 3
// and blue 255 * 63 / 64 = 251 (0xFB).
TEST(DrawGradient, RunsFromTheFirstColourToTheSecond) {
    DibDc v(4, 64, true);
    CRenderEngine::DrawGradient(v.dc, RECT{0, 0, 4, 64}, 0xFFFF0000u, 0xFF0000FFu, true, 16);
    EXPECT_EQ(v.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(v.at(3, 32), 0xFF7F007Fu);
    EXPECT_EQ(v.at(0, 63), 0xFF0300FBu); // the last row stops one step short

    DibDc h(64, 2);
    CRenderEngine::DrawGradient(h.dc, RECT{0, 0, 64, 2}, 0xFF000000u, 0xFFFFFFFFu, false, 16);
    EXPECT_EQ(h.at(0, 1), 0xFF000000u);
    EXPECT_LT(rendertest::channel(h.at(20, 0), 0), rendertest::channel(h.at(40, 0), 0));
    EXPECT_TRUE(PixelNear(h.at(63, 0), 0xFFFFFFFFu, 5));
}

// Row 31 of 32 is red 255 * 1 / 32 = 7 and blue 255 * 31 / 32 = 247. Blended at 0x7F over white,
// red becomes 7 * 127 / 255 + 128 = 0x83, green 0x80 and blue 123 + 128 = 0xFB.
TEST(DrawGradient, TranslucentEndsBlendWithTheirAverageAlpha) {
    // Alpha 0xFF and 0x00 average to 0x7F: the gradient is blended at that constant alpha.
    DibDc d(2, 32, false, 0xFFFFFFFFu);
    CRenderEngine::DrawGradient(d.dc, RECT{0, 0, 2, 32}, 0xFFFF0000u, 0x000000FFu, true, 16);
    EXPECT_TRUE(PixelNear(d.at(0, 0), 0xFFFF8080u));  // red at 0x7F over white
    EXPECT_TRUE(PixelNear(d.at(1, 31), 0xFF8380FBu)); // (7, 0, 247) at 0x7F over white
    // Both alphas 0: nothing at all.
    DibDc untouched(2, 2, false, 0xFF123456u);
    CRenderEngine::DrawGradient(untouched.dc, RECT{0, 0, 2, 2}, 0x00FF0000u, 0x000000FFu, true, 16);
    EXPECT_EQ(untouched.count(0xFF123456u), 4);
}

// Half-white at alpha 0x80 over black gives grey 0x80, and only in columns 10 to 19 of the
// selected clip. Columns 9 and 20 on either side must keep the black background.
TEST(DrawGradient, TranslucentGradientOnlyTouchesTheClippedPart) {
    DibDc d(40, 10, true, 0xFF000000u);
    HRGN clip = CreateRectRgn(10, 0, 20, 10);
    SelectClipRgn(d.dc, clip);
    CRenderEngine::DrawGradient(d.dc, RECT{0, 0, 40, 10}, 0x80FFFFFFu, 0x80FFFFFFu, false, 16);
    EXPECT_EQ(d.at(9, 5), 0xFF000000u);
    EXPECT_TRUE(PixelNear(d.at(10, 5), 0xFF808080u));
    EXPECT_TRUE(PixelNear(d.at(19, 5), 0xFF808080u));
    EXPECT_EQ(d.at(20, 5), 0xFF000000u);
    DeleteObject(clip);
}

// Band 15 at the top gets red (255 * 15) >> 4 = 0xEF and blue 255 >> 4 = 0x0F, the mirror of band
// 1.
TEST(DrawGradient, BandsWithoutGradientFill) {
    WithoutMsimg32Functions noGradientFill(true);
    // 16 steps: 16 bands of 2 pixels; band 0, the second colour, lies at the bottom.
    DibDc v(2, 32);
    CRenderEngine::DrawGradient(v.dc, RECT{0, 0, 2, 32}, 0xFFFF0000u, 0xFF0000FFu, true, 16);
    EXPECT_EQ(v.at(0, 31), 0xFF0000FFu);
    EXPECT_EQ(v.at(0, 30), 0xFF0000FFu);
    EXPECT_EQ(v.at(0, 29), 0xFF0F00EFu); // band 1: (255 * 1 + 0 * 15) >> 4 red
    EXPECT_EQ(v.at(1, 0), 0xFFEF000Fu);  // band 15 at the top
    // Horizontal, 3 steps: two bands from the right edge.
    DibDc h(8, 1);
    CRenderEngine::DrawGradient(h.dc, RECT{0, 0, 8, 1}, 0xFFFFFFFFu, 0xFF000000u, false, 3);
    EXPECT_EQ(h.at(7, 0), 0xFF000000u);
    EXPECT_EQ(h.at(4, 0), 0xFF000000u);
    EXPECT_EQ(h.at(3, 0), 0xFF7F7F7Fu);
    // Translucent: the bands are drawn off-screen in its own coordinates, then blended.
    DibDc t(2, 32, false, 0xFFFFFFFFu);
    // Half-opaque blue over white gives red and green 255 * 127 / 255 = 0x7F with blue 0xFF, only
    // from row 16 down; row 15 keeps its white.
    CRenderEngine::DrawGradient(t.dc, RECT{0, 16, 2, 32}, 0x800000FFu, 0x800000FFu, true, 4);
    EXPECT_EQ(t.at(0, 15), 0xFFFFFFFFu);
    EXPECT_TRUE(PixelNear(t.at(0, 16), 0xFF7F7FFFu));
    EXPECT_TRUE(PixelNear(t.at(1, 31), 0xFF7F7FFFu));
}

// Each case blends the same source onto two identical destinations, one with the platform
// AlphaBlend and one with softwareAlphaBlend. Pixel (2,1) must come out the same in both. The
// cases cover a constant alpha with and without AC_SRC_ALPHA, a fully transparent source and a
// translucent destination.
TEST(SoftwareAlphaBlend, MatchesThePlatformBlend) {
    struct Case {
        uint32_t src, dst;
        BYTE constant, format;
    } cases[] = {
        {0x80800000u, 0xFF0000FFu, 255, AC_SRC_ALPHA}, {0xFFFF0000u, 0xFF0000FFu, 128, AC_SRC_ALPHA},
        {0x40102030u, 0x80402010u, 200, AC_SRC_ALPHA}, {0xFFFF0000u, 0xFF0000FFu, 128, 0},
        {0x00000000u, 0x12345678u, 255, AC_SRC_ALPHA}, {0x10FF0000u, 0xFF00FF00u, 255, AC_SRC_ALPHA},
    };
    for (const Case& c : cases) {
        DibDc src(3, 2, false, c.src), a(3, 2, true, c.dst), b(3, 2, true, c.dst);
        BLENDFUNCTION bf{AC_SRC_OVER, 0, c.constant, c.format};
        ASSERT_TRUE(AlphaBlend(a.dc, 0, 0, 3, 2, src.dc, 0, 0, 3, 2, bf));
        ASSERT_TRUE(uirender::softwareAlphaBlend(b.dc, 0, 0, 3, 2, src.dc, 0, 0, 3, 2, bf));
        EXPECT_EQ(a.at(2, 1), b.at(2, 1)) << std::hex << c.src << " over " << c.dst;
    }
    DibDc src(1, 1), dst(1, 1);
    // The sentinel error value proves that the negative width itself sets ERROR_INVALID_PARAMETER;
    // a value left over from an earlier call cannot pass.
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(uirender::softwareAlphaBlend(dst.dc, 0, 0, -1, 1, src.dc, 0, 0, 1, 1,
                                              BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

// Twelve placements times three blend functions gives 36 runs. Each run compares the whole 10 by 8
// target, so a pixel written outside the expected area counts as a difference. The runs cover
// stretching, negative origins, huge sizes, a selected clip, sources out of range and an empty
// source.
TEST(SoftwareAlphaBlend, StretchesClipsAndRefusesLikeThePlatformBlend) {
    // Whole surfaces compared pixel by pixel, with DrawImage's HALFTONE mode on the target.
    const uint32_t source[6] = {0xFFFF0000u, 0x80008000u, 0x00000000u, 0x40102030u, 0xFF0000FFu, 0xC0C0C000u};
    struct Case {
        const char* name;
        int x, y, w, h, sx, sy, sw, sh;
        bool clip;
    } cases[] = {
        {"same size", 2, 1, 3, 2, 0, 0, 3, 2, false},
        {"grown", 1, 1, 7, 5, 0, 0, 3, 2, false},
        {"shrunk", 0, 0, 2, 1, 0, 0, 3, 2, false},
        {"one source pixel grown", 0, 0, 10, 8, 1, 1, 1, 1, false},
        {"partly off the surface", -4, -3, 9, 7, 0, 0, 3, 2, false},
        {"wider than any bitmap", -50000, 2, 100000, 3, 0, 0, 3, 2, false},
        {"taller than any bitmap", 3, -60000, 4, 120000, 1, 0, 2, 2, false},
        {"clipped", 0, 0, 10, 8, 0, 0, 3, 2, true},
        {"beyond the surface", 20, 20, 5, 5, 0, 0, 3, 2, false},
        {"source past the bitmap", 0, 0, 3, 2, 1, 0, 3, 2, false},
        {"source before the bitmap", 0, 0, 3, 2, -1, 0, 3, 2, false},
        {"empty source", 0, 0, 3, 2, 0, 0, 0, 2, false},
    };
    for (const Case& c : cases)
        for (BLENDFUNCTION bf :
             {BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA},
              BLENDFUNCTION{AC_SRC_OVER, 0, 150, AC_SRC_ALPHA}, BLENDFUNCTION{AC_SRC_OVER, 0, 99, 0}}) {
            DibDc src(3, 2), platform(10, 8, true), software(10, 8, true);
            std::copy(std::begin(source), std::end(source), src.bits);
            for (int i = 0; i < 80; ++i)
                platform.bits[i] = software.bits[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x030507);
            for (DibDc* d : {&platform, &software}) {
                SetStretchBltMode(d->dc, HALFTONE);
                if (c.clip) {
                    HRGN region = CreateRectRgn(3, 2, 6, 7);
                    SelectClipRgn(d->dc, region);
                    DeleteObject(region);
                }
            }
            SetLastError(0xdeadbeef);
            const BOOL expected =
                AlphaBlend(platform.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, c.sw, c.sh, bf);
            const DWORD expectedError = GetLastError();
            SetLastError(0xdeadbeef);
            const BOOL actual = uirender::softwareAlphaBlend(software.dc, c.x, c.y, c.w, c.h, src.dc, c.sx,
                                                             c.sy, c.sw, c.sh, bf);
            EXPECT_EQ(actual, expected) << c.name;
            // The error code is only compared when the platform refused the blend; after a success
            // its value is not checked.
            if (!expected) {
                EXPECT_EQ(GetLastError(), expectedError) << c.name;
            }
            int differing = 0;
            for (int i = 0; i < 80; ++i)
                differing += platform.bits[i] != software.bits[i];
            EXPECT_EQ(differing, 0) << c.name << ", constant alpha " << int(bf.SourceConstantAlpha);
        }
}

// DrawRect with width 2 covers columns 0 and 1. Black at alpha 0x80 over the cleared pixel at
// (0,6) gives 0x80000000. Over the green outline at (1,6), it leaves green 255 * 127 / 255 = 0x7F.
TEST(DrawLines, LineRectAndRoundRect) {
    DibDc d(20, 20);
    // A line drops the colour's alpha and excludes its last pixel, like a GDI pen.
    CRenderEngine::DrawLine(d.dc, RECT{0, 1, 10, 1}, 1, 0x00FF0000u);
    EXPECT_EQ(d.at(0, 1), 0xFFFF0000u);
    EXPECT_EQ(d.at(9, 1), 0xFFFF0000u);
    EXPECT_EQ(d.at(10, 1), 0u);

    // An outline of the rectangle's own pixels, inside it.
    DibDc r(12, 12);
    CRenderEngine::DrawRect(r.dc, RECT{1, 1, 11, 11}, 1, 0xFF00FF00u);
    for (POINT p : {POINT{1, 1}, POINT{10, 1}, POINT{1, 10}, POINT{10, 10}, POINT{5, 1}, POINT{10, 5}})
        EXPECT_EQ(r.at(p.x, p.y), 0xFF00FF00u) << p.x << "," << p.y;
    EXPECT_EQ(r.at(0, 0), 0u);
    EXPECT_EQ(r.at(11, 11), 0u);
    EXPECT_EQ(r.at(5, 5), 0u);
    CRenderEngine::DrawRect(r.dc, RECT{0, 0, 12, 12}, 2, 0x80000000u); // translucent pen blends
    EXPECT_TRUE(PixelNear(r.at(0, 6), 0x80000000u));
    EXPECT_TRUE(PixelNear(r.at(1, 6), 0xFF007F00u));

    DibDc rr(20, 20);
    CRenderEngine::DrawRoundRect(rr.dc, RECT{0, 0, 20, 20}, 1, 8, 8, 0xFF0000FFu);
    EXPECT_EQ(rr.at(0, 0), 0u);           // the corner is rounded off
    EXPECT_EQ(rr.at(10, 0), 0xFF0000FFu); // the edge is drawn
    EXPECT_EQ(rr.at(10, 10), 0u);         // hollow
    rendertest::SavePicture(rr.dc, "round_rect");
}

// The cases show 180 as the neutral hue, with the hue turned by h - 180 degrees. For s and l, 100
// is neutral: s 0 turns a colour grey, l 200 makes it white and l 0 makes it black. Alpha is kept
// in every case. The last case only needs a result for extreme shorts, which here is black.
TEST(Colours, AdjustColorHueSaturationLightness) {
    struct Case {
        DWORD colour;
        short h, s, l;
        DWORD expected;
    } cases[] = {
        {0x12345678u, 180, 100, 100, 0x12345678u}, // neutral: unchanged
        {0xFFFF0000u, 300, 100, 100, 0xFF00FF00u}, // +120 degrees: red to green
        {0xFFFF0000u, 0, 100, 100, 0xFF00FFFFu},   // -180 degrees wraps to cyan
        {0xFF00FF00u, 60, 100, 100, 0xFFFF0000u},  // -120 from green: a result of 0 is red
        {0x80FF0000u, 180, 0, 100, 0x80808080u},   // no saturation: grey, alpha kept
        {0xFFFF0000u, 180, 100, 200, 0xFFFFFFFFu}, // lightness doubled to white
        {0xFFFF0000u, 180, 100, 0, 0xFF000000u},   // lightness 0: black
        {0xFF808080u, 250, 150, 100, 0xFF808080u}, // grey has no hue to turn
        {0xFFFF0000u, SHRT_MAX, SHRT_MAX, SHRT_MIN, 0xFF000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRenderEngine::AdjustColor(c.colour, c.h, c.s, c.l), c.expected)
            << std::hex << c.colour << std::dec << " " << c.h << " " << c.s << " " << c.l;
}

// The only change is that RGB 000000 becomes 000001, whatever the alpha. Any other colour, even
// one just off black like 0xFF010000, comes back as it was.
TEST(Colours, CheckAlphaColorLiftsPureBlackOnly) {
    DWORD values[][2] = {{0xFF000000u, 0xFF000001u},
                         {0x00000000u, 0x00000001u},
                         {0x80000000u, 0x80000001u},
                         {0xFF010000u, 0xFF010000u},
                         {0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (auto& v : values) {
        DWORD c = v[0];
        CRenderEngine::CheckAlphaColor(c);
        EXPECT_EQ(c, v[1]) << std::hex << v[0];
    }
}

// The empty, reversed, partly off-bitmap and whole-plane rectangles, and the extreme widths, steps
// and corner sizes, have no expectations except the final whole-plane fill. Every call only has to
// return.
TEST(DrawColours, HostileRectanglesAndHandles) {
    DibDc d(4, 4, false, 0xFF000000u);
    RECT extremes[] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                       {INT_MAX, INT_MAX, INT_MIN, INT_MIN},
                       {0, 0, INT_MAX, 2},
                       {-5, -5, -1, -1}};
    for (const RECT& rc : extremes) {
        CRenderEngine::DrawColor(d.dc, rc, 0xFF00FF00u);
        CRenderEngine::DrawGradient(d.dc, rc, 0x80FF0000u, 0x800000FFu, true, INT_MAX);
        CRenderEngine::DrawGradient(d.dc, rc, 0xFFFF0000u, 0xFF0000FFu, false, INT_MIN);
        CRenderEngine::DrawLine(d.dc, rc, INT_MAX, 0xFF0000FFu);
        CRenderEngine::DrawRect(d.dc, rc, INT_MAX, 0xFF0000FFu);
        CRenderEngine::DrawRoundRect(d.dc, rc, 1, INT_MAX, INT_MIN, 0xFF0000FFu);
    }
    // A whole-plane fill covers the bitmap; nothing crashed on the way.
    CRenderEngine::DrawColor(d.dc, extremes[0], 0xFF00FF00u);
    EXPECT_EQ(d.count(0xFF00FF00u), 16);

    HDC forged = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x12345678));
    HDC stale = CreateCompatibleDC(nullptr);
    DeleteDC(stale);
    // The null, made-up and deleted DC handles go through every drawing call; nothing is checked
    // except that each call returns.
    for (HDC bad : {HDC(nullptr), forged, stale}) {
        CRenderEngine::DrawColor(bad, RECT{0, 0, 4, 4}, 0xFF00FF00u);
        CRenderEngine::DrawGradient(bad, RECT{0, 0, 4, 4}, 0x80FF0000u, 0x800000FFu, true, 16);
        CRenderEngine::DrawLine(bad, RECT{0, 0, 4, 4}, 1, 0xFF0000FFu);
        CRenderEngine::DrawRect(bad, RECT{0, 0, 4, 4}, 1, 0xFF0000FFu);
        CRenderEngine::DrawRoundRect(bad, RECT{0, 0, 4, 4}, 1, 2, 2, 0xFF0000FFu);
    }
}

} // namespace
