// Plain text on the GDI and GDI+ paths: alignment, ellipsis, colours and measuring.
#include "tests/render/render_test_util.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The box of pixels that differ from the background; empty when nothing was drawn.
struct Ink {
    // The box starts inverted, with left and top at the largest int and right and bottom at -1, so
    // the first differing pixel sets all four through min and max; right still below 0 afterwards
    // means no pixel differed.
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    int maxAlpha = 0;
    bool empty() const { return right < 0; }
    // Inclusive of both edges: ink from column 3 to column 7 is 5 wide.
    int width() const { return right - left + 1; }
};

// Scans every pixel and counts one as ink only when it differs exactly from `background`, with no
// tolerance, so faint antialiasing also widens the box.
Ink InkOf(DibDc& d, uint32_t background = 0) {
    Ink ink;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            uint32_t p = d.at(x, y);
            if (p == background) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            // The top byte of each inked pixel, so tests can see which alpha the drawing path
            // wrote.
            ink.maxAlpha = std::max(ink.maxAlpha, static_cast<int>(p >> 24));
        }
    return ink;
}

// The parameter selects the GDI+ text path when true and plain GDI when false; SetUp adds font 1,
// which Draw always uses.
class DrawTextTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        manager.SetUseGdiplusText(GetParam());
        manager.AddFont(1, L"Microsoft YaHei", 16, false, false, false);
    }
    // Ink is measured against 0, so any non-zero pixel in the DC counts as drawn.
    Ink Draw(DibDc& d, RECT rc, LPCTSTR text, UINT style, DWORD colour = 0xFF000000u) {
        CRenderEngine::DrawText(d.dc, &manager, rc, text, colour, 1, style);
        return InkOf(d);
    }
    CPaintManagerUI manager;
};

TEST_P(DrawTextTest, CentresInBothDirections) {
    DibDc d(200, 40);
    Ink ink = Draw(d, RECT{0, 0, 200, 40}, L"Centred text", DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ASSERT_FALSE(ink.empty());
    // Equal margins within 3 pixels: 199 is the last column of 200, so ink from 50 to 149 gives 50
    // on each side.
    EXPECT_NEAR(ink.left, 199 - ink.right, 3);
    EXPECT_NEAR(ink.top, 39 - ink.bottom, 4);
    rendertest::SavePicture(d.dc, GetParam() ? "text_centred_gdiplus" : "text_centred_gdi");
    // Right and bottom alignment.
    DibDc r(200, 40);
    Ink right = Draw(r, RECT{0, 0, 200, 40}, L"Right", DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
    ASSERT_FALSE(right.empty());
    // Right-aligned ink must end within 4 columns of the last column, 199.
    EXPECT_GE(right.right, 195);
    EXPECT_GE(right.bottom, 30);
}

TEST_P(DrawTextTest, EllipsisKeepsTheTextInsideItsRectangle) {
    const wchar_t* text = L"A sentence far too long for the small rectangle it is given";
    DibDc full(400, 30);
    // DT_NOCLIP on both drawings, so only the ellipsis, not clipping, can keep the cut text left
    // of 120; the full drawing passing 200 proves the text would overflow.
    Ink whole = Draw(full, RECT{0, 0, 400, 30}, text, DT_SINGLELINE | DT_NOCLIP);
    DibDc d(400, 30);
    Ink cut = Draw(d, RECT{0, 0, 120, 30}, text, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    ASSERT_FALSE(cut.empty());
    EXPECT_GT(whole.right, 200);
    EXPECT_LT(cut.right, 120);
    // Ink past 60 shows the text was shortened rather than dropped.
    EXPECT_GT(cut.right, 60);
    // Measuring: one line, not wider than the rectangle.
    RECT calc{0, 0, 120, 30};
    // DT_CALCRECT writes the measured size back into calc; 121 allows one column of rounding.
    CRenderEngine::DrawText(d.dc, &manager, calc, text, 0xFF000000u, 1,
                            DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(calc.right, 121);
    EXPECT_GT(calc.bottom, 10);
    EXPECT_LT(calc.bottom, 40);
}

TEST_P(DrawTextTest, ChineseTextMeasuresAndDraws) {
    const wchar_t* text = L"\x4E0B\x8F7D\x79BB\x7EBF\x5B89\x88C5\x5305"; // 下载离线安装包
    RECT calc{10, 5, 1000, 100};
    DibDc d(200, 40);
    CRenderEngine::DrawText(d.dc, &manager, calc, text, 0xFF000000u, 1, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(calc.left, 10);
    // Seven characters at 12 to 20 pixels each bound the width between 84 and 140.
    EXPECT_GT(calc.right - calc.left, 7 * 12);
    EXPECT_LT(calc.right - calc.left, 7 * 20);
    EXPECT_GT(calc.bottom - calc.top, 14);
    EXPECT_EQ(InkOf(d).empty(), true); // measuring draws nothing
    Ink ink = Draw(d, RECT{0, 0, 200, 40}, text, DT_SINGLELINE | DT_VCENTER);
    ASSERT_FALSE(ink.empty());
    // The drawn width must agree with the measured one within 6 pixels.
    EXPECT_NEAR(ink.width(), calc.right - calc.left, 6);
    rendertest::SavePicture(d.dc, GetParam() ? "text_chinese_gdiplus" : "text_chinese_gdi");
}

TEST_P(DrawTextTest, ColourWithoutAlphaIsDrawnInFull) {
    DibDc d(100, 30);
    // A colour whose alpha byte is 0.
    Ink ink = Draw(d, RECT{0, 0, 100, 30}, L"IIII", DT_SINGLELINE, 0x00FF0000u);
    ASSERT_FALSE(ink.empty());
    // The plain path drops the alpha byte; the graphics path forces 0xFE.
    EXPECT_EQ(ink.maxAlpha, GetParam() ? 0xFE : 0xFF);
    bool red = false;
    // Looks for a pixel with green and blue 0 and red equal to alpha, at least 0xFE: 0xFEFE0000
    // gives (0xFE << 16) == 0x00FE0000 and matches.
    for (int i = 0; i < d.width * d.height; ++i)
        red |= (d.bits[i] & 0x00FFFFFFu) == ((d.bits[i] >> 24) << 16) && (d.bits[i] >> 24) >= 0xFE;
    EXPECT_TRUE(red);
}

TEST_P(DrawTextTest, HugeRectanglesStillWrapAndDrawOneLine) {
    // A width far beyond any surface: the text is one line at the top left, on either path.
    for (RECT rc : {RECT{0, 0, INT_MAX, INT_MAX}, RECT{0, 0, 1 << 27, 1 << 27}, RECT{0, 0, 1 << 23, 40}}) {
        DibDc d(200, 40);
        // DT_WORDBREAK with a rectangle far wider than the 200-column surface.
        Ink ink = Draw(d, rc, L"two words", DT_WORDBREAK);
        ASSERT_FALSE(ink.empty()) << rc.right;
        EXPECT_LT(ink.left, 10) << rc.right;
        EXPECT_LT(ink.bottom, 30) << rc.right;
    }
}

// An empty or reversed rectangle shows no text on either path (GDI+ reads a layout rectangle
// without width or height as one without bounds).
TEST_P(DrawTextTest, EmptyOrReversedRectanglesShowNothing) {
    // Both sides reversed, zero width, zero height, and width reversed only.
    const RECT rects[] = {{60, 30, 20, 10}, {20, 10, 20, 30}, {20, 10, 60, 10}, {60, 10, 20, 30}};
    for (const RECT& rc : rects)
        for (UINT style : {0u, UINT(DT_SINGLELINE), UINT(DT_CENTER | DT_VCENTER | DT_SINGLELINE),
                           UINT(DT_WORDBREAK | DT_END_ELLIPSIS)}) {
            DibDc d(200, 60);
            EXPECT_TRUE(Draw(d, rc, L"Quorvel setup", style).empty())
                << rc.left << "," << rc.right << " " << style;
        }
}

// Names the instances with a Gdi or Gdiplus suffix.
INSTANTIATE_TEST_SUITE_P(Paths, DrawTextTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Gdiplus" : "Gdi"; });

// Font -1 throughout; each reference must give the same 60 x 30 x 4 bytes as its character,
// including a reference without its closing semicolon, and the words around the third reference
// must not show.
TEST(DrawText, GlyphReferenceDrawsOneCharacter) {
    CPaintManagerUI manager;
    auto render = [&](LPCTSTR text, DibDc& d) {
        RECT rc{0, 0, d.width, d.height};
        CRenderEngine::DrawText(d.dc, &manager, rc, text, 0xFF000000u, -1, DT_SINGLELINE);
    };
    struct Case {
        const wchar_t* reference;
        const wchar_t* same;
    } cases[] = {
        {L"&#x41;", L"A"},
        {L"&#x4E2D; ", L"\x4E2D"},
        {L"before &#xE60A; after", L"\xE60A"},
        {L"&#x42", L"B"},
    };
    for (const Case& c : cases) {
        DibDc a(60, 30), b(60, 30);
        render(c.reference, a);
        render(c.same, b);
        EXPECT_EQ(std::memcmp(a.bits, b.bits, 60 * 30 * 4), 0) << c.same;
    }
}

TEST(DrawText, BackgroundOverloadAndMissingArguments) {
    CPaintManagerUI manager;
    DibDc d(60, 20);
    RECT rc{0, 0, 60, 20};
    // The overload with a background colour: the far corner, away from the glyph, holds that
    // colour.
    CRenderEngine::DrawText(d.dc, &manager, rc, L"x", 0xFFFFFFFFu, 0xFF0000FFu, -1, DT_SINGLELINE);
    EXPECT_EQ(d.at(59, 19), 0xFF0000FFu);
    DibDc clean(10, 10);
    RECT r{0, 0, 10, 10};
    // Null manager, null text and null DC on both overloads: none of them may touch the DC, so all
    // 100 pixels stay 0.
    CRenderEngine::DrawText(clean.dc, nullptr, r, L"x", 0xFF000000u, -1, 0);
    CRenderEngine::DrawText(clean.dc, &manager, r, nullptr, 0xFF000000u, -1, 0);
    CRenderEngine::DrawText(nullptr, &manager, r, L"x", 0xFF000000u, -1, 0);
    CRenderEngine::DrawText(clean.dc, &manager, r, nullptr, 0xFF000000u, 0xFFFF0000u, -1, 0);
    EXPECT_EQ(clean.count(0u), 100);
    // A DC already deleted; no expectation follows, the call only has to return.
    HDC stale = CreateCompatibleDC(nullptr);
    DeleteDC(stale);
    CRenderEngine::DrawText(stale, &manager, r, L"x", 0xFF000000u, -1, DT_CALCRECT);
    RECT extreme{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    // The widest possible rectangle with font 99, which was never added, on both paths.
    CRenderEngine::DrawText(clean.dc, &manager, extreme, L"edge", 0xFF000000u, 99, DT_CENTER | DT_VCENTER);
    manager.SetUseGdiplusText(true);
    RECT extreme2{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    CRenderEngine::DrawText(clean.dc, &manager, extreme2, L"edge", 0xFF000000u, 99, DT_CENTER | DT_CALCRECT);
}

TEST(GetTextSize, MeasuresTheWholeTextInTheFont) {
    CPaintManagerUI manager;
    manager.AddFont(2, L"Microsoft YaHei", 20, false, false, false);
    DibDc d(10, 10);
    SIZE small = CRenderEngine::GetTextSize(d.dc, &manager, L"Quorvel", -1, 0);
    SIZE large = CRenderEngine::GetTextSize(d.dc, &manager, L"Quorvel", 2, 0);
    EXPECT_GT(small.cx, 20);
    EXPECT_GT(large.cx, small.cx);
    EXPECT_GT(large.cy, small.cy);
    // Null text, null manager and empty text each measure 0.
    SIZE none = CRenderEngine::GetTextSize(d.dc, &manager, nullptr, -1, 0);
    EXPECT_EQ(none.cx, 0);
    EXPECT_EQ(none.cy, 0);
    SIZE noManager = CRenderEngine::GetTextSize(d.dc, nullptr, L"x", -1, 0);
    EXPECT_EQ(noManager.cx, 0);
    SIZE empty = CRenderEngine::GetTextSize(d.dc, &manager, L"", -1, 0);
    EXPECT_EQ(empty.cx, 0);
    // The DC's own font is back afterwards.
    HGDIOBJ before = GetCurrentObject(d.dc, OBJ_FONT);
    CRenderEngine::GetTextSize(d.dc, &manager, L"x", 2, 0);
    EXPECT_EQ(GetCurrentObject(d.dc, OBJ_FONT), before);
}

} // namespace
