// Html text: each tag through ink bounds and colours, links and their rectangles, Chinese.
#include "tests/markup/markup_test_util.h"
#include "tests/render/image_fixtures.h"
#include "tests/render/render_test_util.h"

#include <algorithm>
#include <climits>
#include <string>

namespace {

struct Ink {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

Ink InkOf(DibDc& d, const RECT& area, uint32_t background = 0) {
    Ink ink;
    for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, d.height); ++y)
        for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, d.width); ++x)
            if (d.at(x, y) != background) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

bool HasPixel(DibDc& d, uint32_t value) {
    return d.count(value) > 0;
}

// A pixel of about that colour: anti-aliased glyph edges are mixed, stems are not.
bool HasColour(DibDc& d, uint32_t value) {
    for (int i = 0; i < d.width * d.height; ++i)
        if (rendertest::PixelNear(d.bits[i], value, 40)) return true;
    return false;
}

class HtmlText : public ::testing::Test {
protected:
    void SetUp() override {
        manager.AddFont(1, L"Microsoft YaHei", 24, false, false, false);
        manager.AddFont(2, L"DejaVu Sans", 16, false, false, false); // a face with a real bold
    }
    // The size DT_CALCRECT gives in a rectangle of the given width.
    SIZE Measure(LPCTSTR text, UINT style = DT_SINGLELINE, int width = 9999, int font = -1) {
        RECT rc{0, 0, width, 100};
        int links = 0;
        CRenderEngine::DrawHtmlText(dc.dc, &manager, rc, text, 0xFF000000u, nullptr, nullptr, links, font,
                                    style | DT_CALCRECT);
        return SIZE{rc.right - rc.left, rc.bottom - rc.top};
    }
    int Draw(DibDc& d, RECT rc, LPCTSTR text, UINT style, DWORD colour = 0xFF000000u, RECT* links = nullptr,
             CUIString* texts = nullptr, int capacity = 0, int font = -1) {
        int n = capacity;
        CRenderEngine::DrawHtmlText(d.dc, &manager, rc, text, colour, links, texts, n, font, style);
        return n;
    }
    int PlainWidth(LPCTSTR text, int font = -1) {
        return CRenderEngine::GetTextSize(dc.dc, &manager, text, font, 0).cx;
    }
    CPaintManagerUI manager;
    DibDc dc{4, 4};
};

TEST_F(HtmlText, PlainTextMeasuresLikeTheFont) {
    SIZE size = Measure(L"Quorvel setup");
    EXPECT_NEAR(size.cx, PlainWidth(L"Quorvel setup"), 2);
    EXPECT_GT(size.cy, 10);
    // Angle brackets that open no tag are text: "<3" and "< b>".
    EXPECT_NEAR(Measure(L"I <3 apples, a < b>").cx, PlainWidth(L"I <3 apples, a < b>"), 2);
    // Escapes print one bracket each.
    EXPECT_NEAR(Measure(L"<{>x<}>").cx, PlainWidth(L"{x}"), 2);
    EXPECT_NEAR(Measure(L"{<}x{>}").cx, PlainWidth(L"<x>"), 2);
    // Tags in either bracket style print nothing.
    EXPECT_NEAR(Measure(L"<c #FF0000>red</c>{c #00FF00}green{/c}").cx, PlainWidth(L"redgreen"), 2);
}

TEST_F(HtmlText, BoldIsWiderAndOnlyWhereTagged) {
    const int plain = Measure(L"WWWW", DT_SINGLELINE, 9999, 2).cx;
    const int bold = Measure(L"{b}WWWW{/b}", DT_SINGLELINE, 9999, 2).cx;
    EXPECT_GT(bold, plain);
    EXPECT_NEAR(Measure(L"{b}WWWW{/b}WWWW", DT_SINGLELINE, 9999, 2).cx, bold + plain, 2);
    EXPECT_NEAR(Measure(L"<b>WWWW</b>WWWW", DT_SINGLELINE, 9999, 2).cx, bold + plain, 2);
    // Inside raw mode the tags are text.
    EXPECT_NEAR(Measure(L"<r><b>WWWW</b></r>").cx, PlainWidth(L"<b>WWWW</b>"), 2);
    // A window font by index, and a face with a size.
    EXPECT_GT(Measure(L"<f 1>WWWW</f>").cy, Measure(L"WWWW").cy);
    EXPECT_GT(Measure(L"<f DejaVuSans 30 bold>WWWW</f>").cx, Measure(L"<f DejaVuSans 30>WWWW</f>").cx);
    EXPECT_GT(Measure(L"<f DejaVuSans 30>WWWW</f>").cy, Measure(L"<f DejaVuSans>WWWW</f>").cy); // size 10
    // Underline and italic variants exist and keep the text measurable.
    EXPECT_GT(Measure(L"<u>WWWW</u>").cx, 0);
    EXPECT_GT(Measure(L"<i>WWWW</i>x", DT_SINGLELINE, 9999, 2).cx, plain);
}

TEST_F(HtmlText, ColourTagChangesTheInkColour) {
    DibDc d(200, 30, false, 0xFFFFFFFFu);
    Draw(d, RECT{0, 0, 200, 30}, L"<c #FF0000>IIII</c> IIII", DT_SINGLELINE, 0xFF000000u, nullptr, nullptr, 0,
         1);
    EXPECT_TRUE(HasColour(d, 0xFFFF0000u));
    EXPECT_TRUE(HasColour(d, 0xFF000000u));
    DibDc plain(200, 30, false, 0xFFFFFFFFu);
    Draw(plain, RECT{0, 0, 200, 30}, L"IIII IIII", DT_SINGLELINE, 0xFF000000u, nullptr, nullptr, 0, 1);
    EXPECT_FALSE(HasColour(plain, 0xFFFF0000u));
    rendertest::SavePicture(d.dc, "html_colour");
}

TEST_F(HtmlText, LinksYieldTheirRectanglesAndTexts) {
    DibDc d(300, 40, false, 0xFFFFFFFFu);
    RECT rects[4] = {};
    CUIString texts[4];
    // Colour 0: links take the window's link colour and are underlined.
    int n = Draw(d, RECT{0, 0, 300, 40}, L"see <a http://velmio.example/>the site</a> now", DT_SINGLELINE, 0,
                 rects, texts, 4, 1);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(texts[0].GetData(), L"http://velmio.example/");
    EXPECT_GT(rects[0].left, 10);
    EXPECT_NEAR(rects[0].right - rects[0].left, Measure(L"<u>the site</u>", DT_SINGLELINE, 9999, 1).cx, 2);
    Ink link = InkOf(d, rects[0], 0xFFFFFFFFu);
    ASSERT_FALSE(link.empty());
    EXPECT_TRUE(HasColour(d, 0xFF0000FFu));
    EXPECT_GE(link.left, rects[0].left);
    EXPECT_LE(link.right, rects[0].right);
    rendertest::SavePicture(d.dc, "html_link");
    // More links than room: the count stops at the capacity, nothing is written beyond it.
    RECT two[3] = {{}, {}, {-7, -7, -7, -7}};
    CUIString twoTexts[3];
    DibDc e(400, 40);
    EXPECT_EQ(Draw(e, RECT{0, 0, 400, 40}, L"<a 1>a</a> <a 2>b</a> <a 3>c</a>", DT_SINGLELINE, 0xFF000000u,
                   two, twoTexts, 2),
              2);
    EXPECT_EQ(two[2].left, -7);
    EXPECT_STREQ(twoTexts[1].GetData(), L"2");
    // Measuring reports the links too; without arrays there is no room for any.
    RECT calc{0, 0, 400, 40};
    RECT one[1] = {};
    CUIString oneText[1];
    int count = 1;
    CRenderEngine::DrawHtmlText(dc.dc, &manager, calc, L"<a x>link</a>", 0, one, oneText, count, -1,
                                DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Draw(e, RECT{0, 0, 400, 40}, L"<a x>link</a>", DT_SINGLELINE), 0);
}

TEST_F(HtmlText, ALinkRunningOverALineEndGetsOneRectanglePerLine) {
    DibDc d(120, 200);
    RECT rects[4] = {};
    CUIString texts[4];
    int n = Draw(d, RECT{0, 0, 120, 200}, L"go <a next>a link that wraps over lines</a>", DT_WORDBREAK,
                 0xFF000000u, rects, texts, 4);
    ASSERT_GE(n, 2);
    EXPECT_STREQ(texts[0].GetData(), L"next");
    EXPECT_STREQ(texts[1].GetData(), L"next");
    EXPECT_EQ(rects[1].left, 0);
    EXPECT_EQ(rects[1].top, rects[0].bottom);
    // A line that ends right where the link starts gives it no empty rectangle.
    n = Draw(d, RECT{0, 0, 120, 200}, L"a<x 200><a next>link</a>", DT_WORDBREAK, 0xFF000000u, rects, texts,
             4);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(rects[0].left, 0);
    EXPECT_GT(rects[0].right, 0);
    EXPECT_GT(rects[0].top, 0);
}

TEST_F(HtmlText, ALinkInsideALinkGivesTheOuterLookBackAtItsClose) {
    // Text after the outer link's end is no longer in the link colour.
    DibDc d(300, 40, false, 0xFFFFFFFFu);
    RECT rects[4] = {};
    CUIString texts[4];
    Draw(d, RECT{0, 0, 300, 40}, L"<a 1>x<a 2>y</a>z</a>wwww", DT_SINGLELINE, 0, rects, texts, 4, 1);
    const int after = Measure(L"<u>xyz</u>", DT_SINGLELINE, 9999, 1).cx + 2;
    DibDc tail(300, 40, false, 0xFFFFFFFFu);
    for (int y = 0; y < 40; ++y)
        for (int x = after; x < 300; ++x)
            tail.at(x, y) = d.at(x, y);
    EXPECT_TRUE(HasColour(tail, 0xFF000000u));
    EXPECT_FALSE(HasColour(tail, 0xFF0000FFu));
}

TEST_F(HtmlText, LinksWithTheHoveredTextTakeTheHoverColour) {
    const wchar_t* text = L"<a same>first</a> and <a same>second</a> or <a other>third</a>";
    RECT rects[4] = {};
    CUIString texts[4];
    DibDc before(400, 40, false, 0xFFFFFFFFu);
    ASSERT_EQ(Draw(before, RECT{0, 0, 400, 40}, text, DT_SINGLELINE, 0, rects, texts, 4, 1), 3);
    EXPECT_FALSE(HasColour(before, 0xFFD3215Fu));
    // The mouse over the second link: both links with its text change colour, the third not.
    rendertest::PlainWindow window;
    ASSERT_NE(window.hwnd, nullptr);
    manager.Init(window.hwnd);
    manager.AddFont(1, L"Microsoft YaHei", 24, false, false, false); // Init dropped the window's fonts
    LRESULT result = 0;
    manager.MessageHandler(WM_MOUSEMOVE, 0, MAKELPARAM(rects[1].left + 2, rects[1].top + 2), result);
    DibDc after(400, 40, false, 0xFFFFFFFFu);
    ASSERT_EQ(Draw(after, RECT{0, 0, 400, 40}, text, DT_SINGLELINE, 0, rects, texts, 4, 1), 3);
    for (int i = 0; i < 3; ++i) {
        DibDc part(400, 40, false, 0xFFFFFFFFu);
        for (int y = rects[i].top; y < rects[i].bottom; ++y)
            for (int x = rects[i].left; x < rects[i].right; ++x)
                part.at(x, y) = after.at(x, y);
        EXPECT_EQ(HasColour(part, 0xFFD3215Fu), i < 2) << i;
        EXPECT_EQ(HasColour(part, 0xFF0000FFu), i == 2) << i;
    }
    rendertest::SavePicture(after.dc, "html_hover");
}

TEST_F(HtmlText, LineBreaksParagraphsAndSpacing) {
    const SIZE one = Measure(L"line");
    const SIZE two = Measure(L"line<n>line", 0);
    EXPECT_EQ(two.cy, 2 * one.cy);
    EXPECT_EQ(Measure(L"line<n>line", DT_SINGLELINE).cy, one.cy); // ignored on a single line
    EXPECT_EQ(Measure(L"line\nline", 0).cy, 2 * one.cy);
    // A paragraph breaks the line when not at its start and adds its spacing to later lines.
    EXPECT_EQ(Measure(L"line<p 10>line</p>", 0).cy, 2 * one.cy + 10);
    EXPECT_EQ(Measure(L"<p 6>line</p>", 0).cy, one.cy + 6);
    EXPECT_EQ(Measure(L"<p>a</p><p>b</p>", 0).cy, 2 * one.cy);
    // x moves right; y sets the line height.
    EXPECT_NEAR(Measure(L"a<x 20>b").cx, PlainWidth(L"a") + 20 + PlainWidth(L"b"), 2);
    EXPECT_EQ(Measure(L"<y 50>tall").cy, 50);
}

TEST_F(HtmlText, WrappingWordBreakAndMeasuredWidth) {
    const wchar_t* text = L"alpha beta gamma delta epsilon";
    SIZE wrapped = Measure(text, DT_WORDBREAK, 90);
    EXPECT_LE(wrapped.cx, 90);
    EXPECT_GT(wrapped.cy, 2 * Measure(L"alpha").cy);
    // The widest line, not the rectangle's width.
    SIZE shortText = Measure(L"ab", 0, 500);
    EXPECT_NEAR(shortText.cx, PlainWidth(L"ab"), 2);
    // Word break keeps words whole: every line starts with the start of a word.
    DibDc d(90, 200);
    Draw(d, RECT{0, 0, 90, 200}, text, DT_WORDBREAK);
    rendertest::SavePicture(d.dc, "html_wrapped");
    // A word wider than the line is broken by character even with word break.
    SIZE longWord = Measure(L"Supercalifragilistic", DT_WORDBREAK, 40);
    EXPECT_LE(longWord.cx, 40);
    EXPECT_GT(longWord.cy, Measure(L"S").cy);
    // Chinese breaks between any two characters.
    SIZE chinese = Measure(L"\x4E0B\x8F7D\x79BB\x7EBF\x5B89\x88C5\x5305\x4E0B\x8F7D\x79BB", DT_WORDBREAK, 50);
    EXPECT_LE(chinese.cx, 50);
    EXPECT_GT(chinese.cy, 2 * Measure(L"\x4E0B").cy);
}

TEST_F(HtmlText, AlignmentEllipsisAndChinese) {
    // Single line, centred both ways: the ink sits in the middle.
    DibDc d(300, 40);
    Draw(d, RECT{0, 0, 300, 40}, L"\x4E0B\x8F7D<b>\x79BB\x7EBF</b>\x5B89\x88C5\x5305",
         DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    Ink ink = InkOf(d, RECT{0, 0, 300, 40});
    ASSERT_FALSE(ink.empty());
    EXPECT_NEAR(ink.left, 299 - ink.right, 3);
    EXPECT_NEAR(ink.top, 39 - ink.bottom, 4);
    rendertest::SavePicture(d.dc, "html_chinese_centred");
    // Right alignment ends at the right edge.
    DibDc r(300, 30);
    Draw(r, RECT{0, 0, 300, 30}, L"right", DT_SINGLELINE | DT_RIGHT);
    EXPECT_GE(InkOf(r, RECT{0, 0, 300, 30}).right, 294);
    // Multi-line centring centres each line as a whole, tags and all.
    DibDc m(300, 80);
    Draw(m, RECT{0, 0, 300, 80}, L"a <b>bold</b> word<n>x", DT_CENTER);
    Ink first = InkOf(m, RECT{0, 0, 300, Measure(L"x").cy});
    EXPECT_NEAR(first.left, 299 - first.right, 3);
    // An ellipsis keeps a long single line inside its rectangle.
    DibDc e(300, 30);
    Draw(e, RECT{0, 0, 100, 30}, L"a rather long line that cannot fit", DT_SINGLELINE | DT_END_ELLIPSIS);
    Ink cut = InkOf(e, RECT{0, 0, 300, 30});
    ASSERT_FALSE(cut.empty());
    EXPECT_LT(cut.right, 100);
    EXPECT_LE(Measure(L"a rather long line that cannot fit", DT_SINGLELINE | DT_END_ELLIPSIS, 100).cx, 100);
    // Without an ellipsis the text is cut by the clip at the rectangle.
    DibDc c(300, 30);
    Draw(c, RECT{0, 0, 100, 30}, L"a rather long line that cannot fit", DT_SINGLELINE);
    EXPECT_LT(InkOf(c, RECT{0, 0, 300, 30}).right, 100);
}

TEST_F(HtmlText, SelectionPaintsTheSelectedBackground) {
    DibDc d(200, 30);
    Draw(d, RECT{0, 0, 200, 30}, L"<s>picked</s> plain", DT_SINGLELINE);
    EXPECT_TRUE(HasPixel(d, 0xFFBAE4FFu));
    DibDc none(200, 30);
    Draw(none, RECT{0, 0, 200, 30}, L"picked plain", DT_SINGLELINE);
    EXPECT_FALSE(HasPixel(none, 0xFFBAE4FFu));
}

TEST_F(HtmlText, HostileMarkupEndsCleanly) {
    std::wstring deep;
    for (int i = 0; i < 5000; ++i)
        deep += L"<b><c #123456><p 3><a x>";
    deep += L"end";
    std::wstring closers;
    for (int i = 0; i < 5000; ++i)
        closers += L"</b></c></p></a></f></i></u></s>";
    const wchar_t* cases[] = {
        L"<b",
        L"<b unterminated",
        L"</",
        L"<",
        L"{",
        L"<{",
        L"{<",
        L"text<",
        L"<a",
        L"<a link",
        L"<f>x</f>",
        L"<f 99999>x",
        L"<f Face 2147483647 bold>x",
        L"<f Face -5>x",
        L"<x 2147483647>a<x 2147483647>b",
        L"<x -2147483648>a",
        L"<y -5>a",
        L"<y 2147483647>a",
        L"<p 2147483647>a</p>",
        L"<i missing.png 0 -3>",
        L"<i file='x.png' restype='PNG' 5 9>",
        L"<c zzz>a</c>",
        L"<r>never closed <b>",
        L"</r></r>",
        L"\r\n\r\n",
        L"",
        L"\x4E2D<n>\x6587",
        deep.c_str(),
        closers.c_str(),
    };
    DibDc d(100, 40);
    for (const wchar_t* text : cases) {
        for (UINT style : {0u, UINT(DT_SINGLELINE), UINT(DT_WORDBREAK | DT_END_ELLIPSIS),
                           UINT(DT_CENTER | DT_VCENTER), UINT(DT_CALCRECT)}) {
            RECT rc{0, 0, 100, 40};
            RECT links[2] = {};
            CUIString texts[2];
            int n = 2;
            CRenderEngine::DrawHtmlText(d.dc, &manager, rc, text, 0xFF000000u, links, texts, n, -1, style);
            EXPECT_GE(n, 0);
            EXPECT_LE(n, 2);
        }
    }
    // Nothing to do: the link count comes back as 0.
    RECT empty{5, 5, 5, 20};
    int n = 3;
    RECT links[3];
    CUIString texts[3];
    CRenderEngine::DrawHtmlText(d.dc, &manager, empty, L"<a x>y</a>", 0, links, texts, n, -1, 0);
    EXPECT_EQ(n, 0);
    n = 3;
    CRenderEngine::DrawHtmlText(d.dc, &manager, empty, nullptr, 0, links, texts, n, -1, 0);
    EXPECT_EQ(n, 0);
    n = -5;
    RECT rc{0, 0, 100, 40};
    CRenderEngine::DrawHtmlText(d.dc, &manager, rc, L"<a x>y</a>", 0, nullptr, nullptr, n, -1, 0);
    EXPECT_EQ(n, 0);
    RECT extreme{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    n = 0;
    CRenderEngine::DrawHtmlText(d.dc, &manager, extreme, L"<b>edge</b> case", 0, nullptr, nullptr, n, -1,
                                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The DC's clip and font are as before.
    RECT box{};
    EXPECT_EQ(GetClipBox(d.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 100);
}

// Texts that fill tens of thousands of one-character lines: each must take about as long as
// its length (ctest's timeout catches a hang; correct code finishes in seconds).
TEST_F(HtmlText, LongTextsInANarrowRectangleTakeLinearTime) {
    std::wstring noBlanks(100000, L'a');
    std::wstring brackets(100000, L'<'); // never a tag: no closing bracket anywhere
    std::wstring openings;               // tag starts that are never closed
    for (int i = 0; i < 30000; ++i)
        openings += i % 2 ? L"</a" : L"<b ";
    const std::wstring longLink =
        L"<a " + std::wstring(100000, L'q') + L">" + std::wstring(20000, L'x') + L"</a>";
    struct Case {
        const std::wstring* text;
        int lines; // one per character shown
    } cases[] = {{&noBlanks, 100000}, {&brackets, 100000}, {&openings, 90000}, {&longLink, 20000}};
    const int lineHeight = Measure(L"a").cy;
    for (const Case& c : cases) {
        for (UINT style : {0u, UINT(DT_WORDBREAK)}) {
            RECT rc{0, 0, 1, 1};
            int n = 0;
            CRenderEngine::DrawHtmlText(dc.dc, &manager, rc, c.text->c_str(), 0xFF000000u, nullptr, nullptr,
                                        n, -1, style | DT_CALCRECT);
            // (a closing tag after a full line may take a line of its own)
            EXPECT_NEAR(rc.bottom, c.lines * lineHeight, lineHeight) << c.text->substr(0, 8).c_str();
        }
    }
    // The link keeps its whole text on every line it spans.
    RECT rects[2] = {};
    CUIString texts[2];
    RECT rc{0, 0, 1, 1000};
    int n = 2;
    CRenderEngine::DrawHtmlText(dc.dc, &manager, rc, longLink.c_str(), 0xFF000000u, rects, texts, n, -1,
                                DT_CALCRECT);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(texts[1].GetLength(), 100000);
}

// Each face or size a text names becomes a font of the window for good, and making one is
// slow: a text naming thousands must neither take minutes nor fill the window's fonts.
TEST_F(HtmlText, EndlessFontNamesMakeOnlyAFewFonts) {
    std::wstring faces;
    for (int i = 0; i < 300; ++i)
        faces += L"<f face" + std::to_wstring(i) + L" " + std::to_wstring(i % 50 + 8) + L">x</f>";
    const int before = manager.GetCustomFontCount();
    RECT rc{0, 0, 200, 100};
    int n = 0;
    CRenderEngine::DrawHtmlText(dc.dc, &manager, rc, faces.c_str(), 0xFF000000u, nullptr, nullptr, n, -1,
                                DT_WORDBREAK | DT_CALCRECT);
    EXPECT_LE(manager.GetCustomFontCount() - before, 32);
    // The fonts it did make are still found and used by the next call.
    const SIZE first = Measure(L"<f face0 8>x</f>");
    EXPECT_GT(first.cx, 0);
}

// Link rectangles are where a click can find the link: never outside the rectangle drawn in,
// however tags move the text.
TEST_F(HtmlText, LinkRectanglesStayInsideTheRectangle) {
    const wchar_t* texts[] = {
        L"<x 2147483647><a q>link</a>",      L"<x -2147483648><a q>link</a>",
        L"<a q>aaaaaaaaaaaaaaaaaaaaaaa</a>", L"<y 500><a q>link</a>",
        L"<p 2147483647>x</p><a q>link</a>", L"<a q>li<x 2000>nk</a>",
        L"<a q><f Arial 1000>big</f></a>",   L"a<n>b<n>c<n>d<n><a q>link</a>",
    };
    const UINT styles[] = {0u,
                           DT_SINGLELINE,
                           DT_WORDBREAK,
                           DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                           DT_RIGHT | DT_BOTTOM,
                           DT_CENTER,
                           DT_END_ELLIPSIS | DT_SINGLELINE};
    const RECT box{20, 20, 60, 40};
    for (const wchar_t* text : texts)
        for (UINT style : styles) {
            DibDc d(100, 60);
            RECT rects[2] = {};
            CUIString linkTexts[2];
            const int n = Draw(d, box, text, style, 0xFF000000u, rects, linkTexts, 2);
            for (int i = 0; i < n; ++i) {
                RECT both{};
                if (::IsRectEmpty(&rects[i])) continue;
                ::UnionRect(&both, &rects[i], &box);
                EXPECT_TRUE(::EqualRect(&both, &box))
                    << std::hex << style << std::dec << " link " << i << ": " << rects[i].left << ","
                    << rects[i].top << "," << rects[i].right << "," << rects[i].bottom;
            }
        }
}

class HtmlImages : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        // Four 6 x 6 frames side by side, each in its own colour.
        const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
        WriteFile("skin/strip.png", fixtures::Png(24, 6, [=](int x, int) { return colours[x / 6]; }));
        WriteFile("skin/tall.png", fixtures::Png(5, 60, fixtures::Solid(0xFF00FFFFu)));
        CPaintManagerUI::SetResourcePath((Folder() + L"skin").c_str());
    }
    CPaintManagerUI manager;
};

TEST_F(HtmlImages, InlineImagesFramesAndLineHeight) {
    DibDc d(100, 100);
    RECT rc{0, 0, 100, 100};
    int n = 0;
    CRenderEngine::DrawHtmlText(d.dc, &manager, rc, L"<i strip.png 4 2>", 0xFF000000u, nullptr, nullptr, n,
                                -1, 0);
    EXPECT_EQ(d.count(0xFF0000FFu), 36); // only the third frame
    EXPECT_EQ(d.count(0xFFFF0000u), 0);
    // A description names the image too; a frame index out of range takes the first frame.
    DibDc e(100, 100);
    CRenderEngine::DrawHtmlText(e.dc, &manager, rc, L"<i file='strip.png' 4 7>", 0xFF000000u, nullptr,
                                nullptr, n, -1, 0);
    EXPECT_EQ(e.count(0xFFFF0000u), 36);
    // A tall image grows the line; measuring reports it.
    RECT calc{0, 0, 200, 10};
    CRenderEngine::DrawHtmlText(e.dc, &manager, calc, L"a<i tall.png>b", 0xFF000000u, nullptr, nullptr, n, -1,
                                DT_CALCRECT);
    EXPECT_GE(calc.bottom, 60);
    // An image that does not fit moves to the next line.
    RECT narrow{0, 0, 30, 100};
    CRenderEngine::DrawHtmlText(e.dc, &manager, narrow, L"WWWWWW<i strip.png>", 0xFF000000u, nullptr, nullptr,
                                n, -1, DT_CALCRECT);
    EXPECT_GT(narrow.bottom, 20);
}

} // namespace
