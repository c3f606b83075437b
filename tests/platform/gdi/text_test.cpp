// Fonts, metrics and DrawTextW/ExtTextOutW, checked through metrics and ink bounds.
#include "tests/platform/gdi/gdi_test_util.h"
#include "ui/platform/gdi/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Bounding box of the pixels that differ from a background. Left and top start above any surface
// size and right and bottom start at -1, so the first ink pixel sets all four. Width and height
// mean nothing while pixels is 0.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // right/bottom exclusive
    int pixels = 0;
    bool empty() const { return pixels == 0; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// Whole 32-bit values are compared, so a pixel that differs only in alpha counts as ink. For a
// surface whose only ink is pixel (2, 3), the result is left 2, top 3, right 3, bottom 4 and
// pixels 1.
Ink inkOf(DibDc& d, uint32_t background = 0) {
    Ink ink;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            if (d.at(x, y) != background) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
                ++ink.pixels;
            }
    return ink;
}

// Creates a font, selects it into the DC and sets a transparent background mode. On destruction it
// selects the previous object back before deleting the font, so the font is no longer selected
// when it is deleted. The background mode is not restored.
struct FontInDc {
    HFONT font;
    HGDIOBJ old;
    HDC dc;
    FontInDc(HDC hdc, int height, const wchar_t* face = L"Microsoft YaHei", int weight = FW_NORMAL)
        : dc(hdc) {
        font = CreateFontW(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
        old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
    }
    ~FontInDc() {
        SelectObject(dc, old);
        DeleteObject(font);
    }
};

// The length comes from wcslen, so the string must be null-terminated and is measured up to its
// first null.
SIZE extent(HDC dc, const wchar_t* s) {
    SIZE sz{};
    GetTextExtentPoint32W(dc, s, (int)wcslen(s), &sz);
    return sz;
}

// A negative height sets the em height, which equals tmHeight minus the internal leading. A
// positive height sets the cell height tmHeight, here allowed to be one pixel off.
TEST(Fonts, HeightRulesFollowWin32) {
    HDC dc = CreateCompatibleDC(nullptr);
    {
        FontInDc f(dc, -20);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(dc, &tm));
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20); // negative: em height
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_GT(tm.tmHeight, 20);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    }
    {
        FontInDc f(dc, 20); // positive: cell height
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        EXPECT_NEAR(tm.tmHeight, 20, 1);
    }
    {
        FontInDc f(dc, -12, L"Microsoft YaHei", FW_BOLD);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        EXPECT_EQ(tm.tmWeight, FW_BOLD);
        LOGFONTW lf{};
        // GetObjectW returns the LOGFONT as it was given, so the height stays -12 and the face
        // name is the one asked for, not the one resolved.
        GetObjectW(f.font, sizeof lf, &lf);
        EXPECT_EQ(lf.lfHeight, -12);
        EXPECT_STREQ(lf.lfFaceName, L"Microsoft YaHei");
    }
    DeleteDC(dc);
}

// asFont gives the object behind the HFONT. Its Pango description is loaded through the shared
// text context, and Pango must choose WenQuanYi Micro Hei for both names. The loaded font and its
// description are released each round.
TEST(Fonts, ChineseFaceNamesResolveToWenQuanYiMicroHei) {
    for (const wchar_t* face : {L"微软雅黑", L"Microsoft YaHei"}) {
        LOGFONTW lf{};
        lf.lfHeight = -14;
        wcscpy(lf.lfFaceName, face);
        HFONT f = CreateFontIndirectW(&lf);
        auto font = uiplatform::gdi::asFont(f);
        ASSERT_TRUE(font);
        PangoFont* loaded = pango_context_load_font(uiplatform::gdi::textContext(), font->desc);
        ASSERT_NE(loaded, nullptr);
        PangoFontDescription* d = pango_font_describe(loaded);
        EXPECT_STREQ(pango_font_description_get_family(d), "WenQuanYi Micro Hei");
        pango_font_description_free(d);
        g_object_unref(loaded);
        DeleteObject(f);
    }
}

TEST(DrawText, CalcRectMeasuresWithoutDrawing) {
    DibDc d(200, 50);
    FontInDc f(d.dc, -14);
    TEXTMETRICW tm{};
    GetTextMetricsW(d.dc, &tm);
    // Left equals right, so the width of the result comes only from the text; DT_CALCRECT keeps
    // left and top and sets right and bottom.
    RECT r{10, 5, 10, 5};
    EXPECT_EQ(DrawTextW(d.dc, L"Install now", -1, &r, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right - r.left, extent(d.dc, L"Install now").cx);
    EXPECT_EQ(r.bottom - r.top, tm.tmHeight);
    // All 200 x 50 pixels still read 0, so measuring painted nothing.
    EXPECT_EQ(d.count(0), 200 * 50);
    // Counted length: only the first 7 characters.
    RECT part{0, 0, 0, 0};
    DrawTextW(d.dc, L"Install now", 7, &part, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(part.right, extent(d.dc, L"Install").cx);
    // Line breaks count without DT_SINGLELINE; empty text is one empty line.
    RECT two{0, 0, 0, 0};
    // The pair \r\n is one break, giving two lines and twice the line height.
    EXPECT_EQ(DrawTextW(d.dc, L"a\r\nbb", -1, &two, DT_CALCRECT), 2 * tm.tmHeight);
    RECT empty{0, 0, 0, 0};
    EXPECT_EQ(DrawTextW(d.dc, L"", -1, &empty, DT_CALCRECT), tm.tmHeight);
    EXPECT_EQ(empty.right, 0);
    // A null string draws nothing and returns 0.
    EXPECT_EQ(DrawTextW(d.dc, nullptr, -1, &empty, 0), 0);
}

// The rectangle from 20 to 280 by 10 to 90 has its centre at (150, 50). Each case checks only the
// side or centre that its flags pick, within a few pixels to allow for side bearings.
TEST(DrawText, AlignmentPlacesInkInTheRectangle) {
    struct Case {
        UINT flags;
        int expectCenterX; // -1 left, 0 centre, 1 right
        int expectCenterY; // -1 top, 0 centre, 1 bottom
    } cases[] = {
        {DT_SINGLELINE, -1, -1},
        {DT_SINGLELINE | DT_CENTER | DT_VCENTER, 0, 0},
        {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 1, 1},
        {DT_CENTER | DT_VCENTER, 0, -1}, // vertical centring needs DT_SINGLELINE
    };
    for (const Case& c : cases) {
        DibDc d(300, 100);
        FontInDc f(d.dc, -16);
        SetTextColor(d.dc, RGB(0, 0, 0));
        RECT r{20, 10, 280, 90};
        int h = DrawTextW(d.dc, L"HHHH", -1, &r, c.flags);
        Ink ink = inkOf(d);
        ASSERT_FALSE(ink.empty());
        // Integer midpoint of the ink box, compared with the rectangle's centre.
        int cx = (ink.left + ink.right) / 2, cy = (ink.top + ink.bottom) / 2;
        if (c.expectCenterX < 0) {
            EXPECT_NEAR(ink.left, 20, 3) << c.flags;
        }
        if (c.expectCenterX == 0) {
            EXPECT_NEAR(cx, 150, 2) << c.flags;
        }
        if (c.expectCenterX > 0) {
            EXPECT_NEAR(ink.right, 280, 3) << c.flags;
        }
        if (c.expectCenterY < 0) {
            // With top placement the ink must start within one em (16 pixels) of the rectangle's
            // top.
            EXPECT_LT(ink.top, 10 + 16) << c.flags;
        }
        if (c.expectCenterY == 0) {
            EXPECT_NEAR(cy, 50, 3) << c.flags;
        }
        if (c.expectCenterY > 0) {
            EXPECT_GT(ink.bottom, 90 - 10) << c.flags;
        }
        // With vertical placement the result reaches from the top to the text's bottom.
        if (c.expectCenterY > 0) {
            // Bottom-aligned text in a rectangle from 10 to 90 returns a height of 90 - 10 = 80.
            EXPECT_EQ(h, 80) << c.flags;
        }
    }
}

TEST(DrawText, WordBreakWrapsAtTheWidth) {
    DibDc d(200, 200);
    FontInDc f(d.dc, -14);
    TEXTMETRICW tm{};
    GetTextMetricsW(d.dc, &tm);
    const wchar_t* text = L"the quick brown fox jumps over the lazy dog";
    RECT calc{0, 0, 100, 0};
    // The rectangle is 100 wide with no height, and DT_CALCRECT moves the bottom down to the end
    // of the wrapped text.
    int h = DrawTextW(d.dc, text, -1, &calc, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GE(h, 3 * tm.tmHeight);
    // Wrapped text is made of whole lines, so the total height divides by tmHeight.
    EXPECT_EQ(h % tm.tmHeight, 0);
    EXPECT_LE(calc.right, 100);
    // The widest wrapped line must use more than half of the 100 pixels.
    EXPECT_GT(calc.right, 50);
    RECT r{0, 0, 100, 200};
    DrawTextW(d.dc, text, -1, &r, DT_WORDBREAK);
    Ink ink = inkOf(d);
    EXPECT_LE(ink.right, 100);
    EXPECT_GT(ink.bottom, 2 * tm.tmHeight);
    // Single line ignores DT_WORDBREAK.
    RECT one{0, 0, 100, 0};
    EXPECT_EQ(DrawTextW(d.dc, text, -1, &one, DT_WORDBREAK | DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
    // Chinese text has no spaces and still wraps.
    RECT zh{0, 0, 60, 0};
    // Sixteen ideographs with no spaces must be broken between characters to fit 60 pixels.
    EXPECT_GE(DrawTextW(d.dc, L"欢迎使用安装向导欢迎使用安装向导", -1, &zh, DT_WORDBREAK | DT_CALCRECT),
              2 * tm.tmHeight);
    EXPECT_LE(zh.right, 60);
}

TEST(DrawText, EndEllipsisShortensToFit) {
    DibDc d(400, 40);
    FontInDc f(d.dc, -14);
    const wchar_t* text = L"C:\\Program Files (x86)\\velmio\\Quorvel\\a very long folder name";
    // The full path must be wider than the 150-pixel box, or no ellipsis would be needed.
    int full = extent(d.dc, text).cx;
    ASSERT_GT(full, 150);
    RECT calc{0, 0, 150, 20};
    DrawTextW(d.dc, text, -1, &calc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(calc.right, 150);
    // The shortened text with its ellipsis must end within 150 pixels, and it must lose less than
    // the width of WW..., so it fills the box to within about two wide characters.
    EXPECT_GT(calc.right, 150 - extent(d.dc, L"WW...").cx);
    RECT r{0, 0, 150, 40};
    // DT_NOCLIP lets any ink past 150 show, so staying within 150 shows that the text was
    // shortened, not clipped.
    DrawTextW(d.dc, text, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    EXPECT_LE(inkOf(d).right, 150);
    // Text that fits is left alone.
    RECT fits{0, 0, 400, 20};
    DrawTextW(d.dc, L"short", -1, &fits, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    // Text that already fits keeps its full measured width.
    EXPECT_EQ(fits.right, extent(d.dc, L"short").cx);
}

// A single & hides itself and marks the next letter, && shows one &, DT_NOPREFIX shows the text as
// it is, and a trailing & vanishes. Each case compares the measured width with the width of the
// text that is shown.
TEST(DrawText, PrefixCharacters) {
    DibDc d(200, 40);
    FontInDc f(d.dc, -14);
    struct Case {
        const wchar_t* text;
        UINT flags;
        const wchar_t* shown;
    } cases[] = {
        {L"&File", 0, L"File"},
        {L"A&&B", 0, L"A&B"},
        {L"&File", DT_NOPREFIX, L"&File"},
        {L"End&", 0, L"End"},
    };
    for (const Case& c : cases) {
        RECT r{0, 0, 0, 0};
        DrawTextW(d.dc, c.text, -1, &r, DT_SINGLELINE | DT_CALCRECT | c.flags);
        EXPECT_EQ(r.right, extent(d.dc, c.shown).cx) << c.flags;
    }
    // The mnemonic is underlined: more ink below the baseline than without the prefix.
    TEXTMETRICW tm{};
    GetTextMetricsW(d.dc, &tm);
    RECT r{0, 0, 200, 40};
    // Both drawings use the same 200 x 40 rectangle and each DC has its own -14 font, so only the
    // prefix differs between the two ink boxes.
    DrawTextW(d.dc, L"&a", -1, &r, DT_SINGLELINE);
    Ink withPrefix = inkOf(d);
    DibDc plain(200, 40);
    FontInDc g(plain.dc, -14);
    DrawTextW(plain.dc, L"a", -1, &r, DT_SINGLELINE);
    Ink without = inkOf(plain);
    EXPECT_GT(withPrefix.bottom, without.bottom);
    EXPECT_GT(withPrefix.pixels, without.pixels);
}

TEST(DrawText, EditControlLeavesOutAPartlyVisibleLastLine) {
    for (bool edit : {false, true}) {
        DibDc d(200, 100);
        FontInDc f(d.dc, -16);
        TEXTMETRICW tm{};
        GetTextMetricsW(d.dc, &tm);
        // The box is one and a half lines high. Without DT_EDITCONTROL, the top half of the second
        // line shows below tmHeight; with it, the second line is left out.
        RECT r{0, 0, 200, tm.tmHeight + tm.tmHeight / 2};
        DrawTextW(d.dc, L"first\nsecond", -1, &r, edit ? DT_EDITCONTROL : 0);
        Ink ink = inkOf(d);
        if (edit)
            EXPECT_LE(ink.bottom, tm.tmHeight);
        else
            EXPECT_GT(ink.bottom, tm.tmHeight);
    }
}

TEST(Fonts, UnderlineStrikeOutAndItalicChangeTheInk) {
    // Each call draws nnnn on a fresh 120 x 40 DC with a -20 font of the given italic, underline
    // and strike-out bytes, and returns its ink. The text metrics must report the same bytes.
    auto draw = [](BYTE italic, BYTE underline, BYTE strike) {
        DibDc d(120, 40);
        HFONT font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, italic, underline, strike, DEFAULT_CHARSET, 0, 0, 0,
                                 0, L"Microsoft YaHei");
        HGDIOBJ old = SelectObject(d.dc, font);
        SetBkMode(d.dc, TRANSPARENT);
        TEXTMETRICW tm{};
        GetTextMetricsW(d.dc, &tm);
        EXPECT_EQ(tm.tmItalic, italic);
        EXPECT_EQ(tm.tmUnderlined, underline);
        EXPECT_EQ(tm.tmStruckOut, strike);
        RECT r{0, 0, 120, 40};
        DrawTextW(d.dc, L"nnnn", -1, &r, DT_SINGLELINE);
        Ink ink = inkOf(d);
        SelectObject(d.dc, old);
        DeleteObject(font);
        return ink;
    };
    Ink plain = draw(0, 0, 0);
    Ink underlined = draw(0, 1, 0);
    Ink struck = draw(0, 0, 1);
    Ink italic = draw(1, 0, 0);
    EXPECT_GT(underlined.bottom, plain.bottom); // a line under the baseline
    EXPECT_GT(struck.pixels, plain.pixels);     // a line through the letters
    // The strike-out line lies inside the letters, so the lowest row of ink is unchanged.
    EXPECT_EQ(struck.bottom, plain.bottom);
    // Slanted glyphs cover a different number of pixels; only the difference is required, in
    // either direction.
    EXPECT_NE(italic.pixels, plain.pixels);
}

TEST(DrawText, ClipsToTheRectangleUnlessNoClip) {
    for (bool noClip : {false, true}) {
        DibDc d(200, 40);
        FontInDc f(d.dc, -16);
        RECT r{0, 0, 30, 40};
        // Ten W at a 16-pixel em are far wider than the 30-pixel box: clipped ink stops at 30,
        // while unclipped ink passes 60.
        DrawTextW(d.dc, L"WWWWWWWWWW", -1, &r, DT_SINGLELINE | (noClip ? DT_NOCLIP : 0));
        Ink ink = inkOf(d);
        if (noClip)
            EXPECT_GT(ink.right, 60);
        else
            EXPECT_LE(ink.right, 30);
    }
}

// Four ideographs at a 20-pixel em: the ink may start up to 4 pixels right of the box's left edge,
// must be more than 72 and at most 82 pixels wide, and must stay within the box vertically.
TEST(DrawText, ChineseGlyphsLeaveInkInTheExpectedBox) {
    DibDc d(200, 60);
    FontInDc f(d.dc, -20, L"微软雅黑");
    SetTextColor(d.dc, RGB(0x44, 0x44, 0x44));
    RECT r{10, 10, 190, 50};
    DrawTextW(d.dc, L"微软雅黑", -1, &r, DT_SINGLELINE | DT_VCENTER);
    Ink ink = inkOf(d);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.left, 14);
    EXPECT_GT(ink.width(), 4 * 20 - 8); // four full-width ideographs
    EXPECT_LE(ink.width(), 4 * 20 + 2);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 50);
    EXPECT_GT(ink.height(), 14);
}

TEST(DrawText, InkIsOpaqueTextColourOnTransparentPixelsAndBackgroundFillsWhenOpaque) {
    DibDc d(120, 60);
    FontInDc f(d.dc, -40, L"Microsoft YaHei", FW_BOLD);
    SetTextColor(d.dc, RGB(0x20, 0x40, 0x80));
    RECT r{0, 0, 120, 60};
    DrawTextW(d.dc, L"I", -1, &r, DT_SINGLELINE);
    EXPECT_GT(d.count(0xFF204080u), 10); // fully covered pixels carry the colour at alpha 255
    // Pixels are premultiplied, so no colour channel may exceed alpha. Only red (bits 16 to 23) is
    // checked, across every pixel, including the partly covered edges.
    for (int i = 0; i < d.width * d.height; ++i) {
        uint32_t p = d.bits[i];
        uint32_t a = p >> 24;
        EXPECT_LE((p >> 16) & 0xFF, a); // valid premultiplied pixels at the edges
    }
    DibDc o(120, 60, false, 0xFFFFFFFFu);
    FontInDc g(o.dc, -20);
    SetBkMode(o.dc, OPAQUE);
    SetBkColor(o.dc, RGB(0, 255, 0));
    TEXTMETRICW tm{};
    GetTextMetricsW(o.dc, &tm);
    DrawTextW(o.dc, L"ab", -1, &r, DT_SINGLELINE);
    // The text cell is the width of ab times the line height. With OPAQUE, more than half of that
    // area must turn green, while the corner (119, 59), far from the text, stays white.
    int cell = extent(o.dc, L"ab").cx * tm.tmHeight;
    EXPECT_GT(o.count(0xFF00FF00u), cell / 2);
    EXPECT_EQ(o.at(119, 59), 0xFFFFFFFFu);
}

TEST(TextOut, ExtTextOutOpaqueAndClipped) {
    DibDc d(100, 40);
    FontInDc f(d.dc, -16);
    SetBkColor(d.dc, RGB(255, 0, 0));
    RECT box{10, 10, 30, 30};
    // ETO_OPAQUE with no characters only fills the box from (10, 10) to (30, 30) with the
    // background colour: 20 x 20 = 400 red pixels.
    EXPECT_TRUE(ExtTextOutW(d.dc, 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr)); // a plain fill
    EXPECT_EQ(d.count(0xFFFF0000u), 400);
    DibDc c(100, 40);
    FontInDc g(c.dc, -16);
    RECT clip{0, 0, 12, 40};
    // ETO_CLIPPED keeps all ink inside the 12-pixel-wide clip box.
    EXPECT_TRUE(ExtTextOutW(c.dc, 0, 0, ETO_CLIPPED, &clip, L"WWWW", 4, nullptr));
    EXPECT_LE(inkOf(c).right, 12);
    DibDc t(100, 40);
    FontInDc h(t.dc, -16);
    EXPECT_TRUE(TextOutW(t.dc, 5, 5, L"Hi", 2));
    Ink ink = inkOf(t);
    EXPECT_GE(ink.left, 5);
    EXPECT_GE(ink.top, 5);
    // TextOutW puts the top-left of the text cell at (5, 5), so the ink starts no earlier and ends
    // within 2 pixels of 5 plus the advance of Hi.
    EXPECT_NEAR(ink.right, 5 + extent(t.dc, L"Hi").cx, 2);
    // Explicit advances spread the characters.
    DibDc s(100, 40);
    FontInDc k(s.dc, -16);
    // dx holds each character's advance, so the second i starts at x 50 and the ink passes 50.
    INT dx[2] = {50, 0};
    ExtTextOutW(s.dc, 0, 0, 0, nullptr, L"ii", 2, dx);
    EXPECT_GT(inkOf(s).right, 50);
}

TEST(TextOut, TextPlacedFarAwayNeverShowsUpOnTheSurface) {
    // Far beyond cairo's coordinate range the positions wrapped around onto the bitmap.
    for (int x : {(1 << 24) + 10, (1 << 26) + 10, -(1 << 24) + 10, 1 << 27, INT_MAX}) {
        DibDc d(200, 40);
        FontInDc f(d.dc, -16);
        SetBkMode(d.dc, OPAQUE);
        EXPECT_TRUE(TextOutW(d.dc, x, 10, L"ghost", 5));
        // The right edge is computed in long long and capped at INT_MAX, so x + 100 cannot
        // overflow when x is INT_MAX.
        RECT r{x, 0, static_cast<LONG>(std::min<long long>(x + 100LL, INT_MAX)), 40};
        DrawTextW(d.dc, L"ghost", 5, &r, DT_NOCLIP);
        EXPECT_TRUE(inkOf(d).empty()) << x;
        // Explicit advances that add up past any coordinate end the same way.
        INT dx[3] = {INT_MAX, INT_MAX, 0};
        // The first i sits at 0; the next two would start at INT_MAX and at twice that, past any
        // int.
        EXPECT_TRUE(ExtTextOutW(d.dc, 0, 10, 0, nullptr, L"iii", 3, dx));
        EXPECT_LT(inkOf(d).right, 20) << x; // only the first "i", at the left
    }
}

// A + B + C of each letter must equal its single-character advance, with a positive black box B.
// The parts of the space must add up too, and a reversed range from C to A is refused.
TEST(Fonts, AbcWidthsAddUpToTheAdvance) {
    HDC dc = CreateCompatibleDC(nullptr);
    FontInDc f(dc, -20);
    ABC abc[3]{};
    ASSERT_TRUE(GetCharABCWidthsW(dc, L'A', L'C', abc));
    for (int i = 0; i < 3; ++i) {
        wchar_t ch[2] = {static_cast<wchar_t>(L'A' + i), 0};
        // abcB is unsigned, so it is cast to int before it is added to A and C, which are signed
        // and may be negative.
        EXPECT_EQ(abc[i].abcA + (int)abc[i].abcB + abc[i].abcC, extent(dc, ch).cx);
        EXPECT_GT(abc[i].abcB, 0u);
    }
    ABC space{};
    GetCharABCWidthsW(dc, L' ', L' ', &space);
    EXPECT_EQ((int)space.abcB + space.abcA + space.abcC, extent(dc, L" ").cx);
    EXPECT_FALSE(GetCharABCWidthsW(dc, L'C', L'A', abc));
    DeleteDC(dc);
}

// Surrogates, values beyond Unicode and a lone half are one U+FFFD each, as measured whole:
// every character's extent is the width of the text up to it.
TEST(Fonts, ExtentsOfEachCharacterMatchThePrefixWidthsWhateverTheCodePoints) {
    HDC dc = CreateCompatibleDC(nullptr);
    FontInDc f(dc, -20);
    // Each row holds exactly 8 wchar_t with no terminator, because lengths are passed explicitly.
    // The first row has a surrogate pair, and the second mixes lone surrogate halves with 0x110000
    // and -1. The third has a combining accent and Hebrew and Arabic letters.
    const wchar_t texts[][8] = {
        {L'a', L'b', static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00), L'x', L'y', L'z', L'w'},
        {static_cast<wchar_t>(0xD800), L'a', static_cast<wchar_t>(0x110000), L'b',
         static_cast<wchar_t>(0xDFFF), static_cast<wchar_t>(-1), L'c', L'd'},
        {L'e', static_cast<wchar_t>(0x301), static_cast<wchar_t>(0x5D0), static_cast<wchar_t>(0x5D1), L' ',
         static_cast<wchar_t>(0x627), static_cast<wchar_t>(0x644), L'f'},
    };
    for (const auto& text : texts) {
        int dx[8] = {};
        int fit = 0;
        SIZE size{};
        // A limit of 1 << 20 pixels lets all 8 characters fit. dx[i] receives the extent of
        // characters 0 to i, so dx[7] is the whole width.
        ASSERT_TRUE(GetTextExtentExPointW(dc, text, 8, 1 << 20, &fit, dx, &size));
        EXPECT_EQ(fit, 8);
        SIZE whole{};
        GetTextExtentPoint32W(dc, text, 8, &whole);
        EXPECT_EQ(dx[7], whole.cx);
        // Left-to-right text only: shaping across a direction change moves inner edges.
        if (text[4] == L'x')
            for (int i = 0; i < 8; ++i) {
                // Only the first row, picked out by the x at index 4, is checked prefix by prefix;
                // the other rows need only their last entry to match the whole text.
                SIZE prefix{};
                GetTextExtentPoint32W(dc, text, i + 1, &prefix);
                EXPECT_EQ(dx[i], prefix.cx) << i;
            }
    }
    DeleteDC(dc);
}

// Heights at the ends of LOGFONT's range, and more lines than an int of pixels holds.
TEST(Fonts, ExtremeHeightsAndLineCounts) {
    HDC dc = CreateCompatibleDC(nullptr);
    // Negating INT_MIN is not possible in an int, INT_MAX is the largest cell height and -2000000
    // is a huge em; each must still yield metrics with a positive height.
    for (LONG height : {LONG(INT_MIN), LONG(INT_MAX), LONG(-2000000)}) {
        FontInDc f(dc, height, L"DejaVu Sans");
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(dc, &tm));
        EXPECT_GT(tm.tmHeight, 0);
    }
    FontInDc tall(dc, -2000, L"DejaVu Sans");
    // 1,200,000 newlines make 1,200,001 lines. At 2000 pixels or more each, that totals over 2.4
    // billion, past INT_MAX, yet the measured bottom need only grow past 10.
    const std::wstring lines(1200000, L'\n');
    RECT rc{0, 0, 10, 10};
    DrawTextW(dc, lines.c_str(), -1, &rc, DT_CALCRECT);
    EXPECT_GT(rc.bottom, 10);
    DeleteDC(dc);
}

// A file that cannot be opened yields an empty vector, which the caller checks. The extra
// parentheses keep the line from being parsed as a function declaration.
std::vector<char> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Renames every "DejaVu Sans" in a font's name table (ASCII and UTF-16BE) to a family no
// installed font has, so that only the memory copy can answer for it.
void rename(std::vector<char>& font, const std::string& from, const std::string& to) {
    // Each match is overwritten in place with the bytes of b, so both strings must have the same
    // length. "DejaVu Sans" and "QuorvelTest" are both 11 characters, which keeps the file size
    // and every table offset unchanged. The search resumes one byte after each match.
    auto replaceAll = [&](const std::string& a, const std::string& b) {
        for (auto it = std::search(font.begin(), font.end(), a.begin(), a.end()); it != font.end();
             it = std::search(it + 1, font.end(), a.begin(), a.end()))
            std::copy(b.begin(), b.end(), it);
    };
    // Puts a zero byte before each character, giving the UTF-16BE form of an ASCII name.
    auto wide = [](const std::string& s) {
        std::string w;
        for (char c : s)
            w += std::string(1, '\0') + c;
        return w;
    };
    replaceAll(from, to);
    replaceAll(wide(from), wide(to));
}

// Creates a -14 font with the given face and asks Pango which family it actually loads. It then
// frees the loaded font, its description and the handle.
std::string resolvedFamily(const wchar_t* face) {
    LOGFONTW lf{};
    lf.lfHeight = -14;
    wcscpy(lf.lfFaceName, face);
    HFONT f = CreateFontIndirectW(&lf);
    PangoFont* loaded =
        pango_context_load_font(uiplatform::gdi::textContext(), uiplatform::gdi::asFont(f)->desc);
    PangoFontDescription* d = pango_font_describe(loaded);
    std::string family = pango_font_description_get_family(d);
    pango_font_description_free(d);
    g_object_unref(loaded);
    DeleteObject(f);
    return family;
}

TEST(Fonts, MemoryFontsRegisterAndRemove) {
    std::vector<char> bytes = readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(bytes.empty());
    rename(bytes, "DejaVu Sans", "QuorvelTest");
    // Before registration, the made-up name falls back to some other family.
    EXPECT_NE(resolvedFamily(L"QuorvelTest"), "QuorvelTest");
    DWORD count = 0;
    HANDLE h = AddFontMemResourceEx(bytes.data(), (DWORD)bytes.size(), nullptr, &count);
    ASSERT_NE(h, nullptr);
    // DejaVuSans.ttf holds a single face, so one font is reported as added.
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(resolvedFamily(L"QuorvelTest"), "QuorvelTest");
    EXPECT_TRUE(RemoveFontMemResourceEx(h));
    EXPECT_NE(resolvedFamily(L"QuorvelTest"), "QuorvelTest");
    // The handle is gone after the first removal, so removing it again fails.
    EXPECT_FALSE(RemoveFontMemResourceEx(h));
    char garbage[64] = "not a font";
    EXPECT_EQ(AddFontMemResourceEx(garbage, sizeof garbage, nullptr, &count), nullptr);
    // A null count pointer makes registration fail even for valid font bytes.
    EXPECT_EQ(AddFontMemResourceEx(bytes.data(), (DWORD)bytes.size(), nullptr, nullptr), nullptr);
}

} // namespace
