// The progress bar: the filled columns of its fore image, range repair and the value rules.
#include "tests/controls/controls_test_util.h"
#include "ui/controls/UIProgress.h"

using namespace controlstest;
using frametest::TestFrame;

namespace {

// Each column of the fore image has its own colour: red = 2 * x + 10.
uint32_t Columns(int x, int) {
    return 0xFF000000u | (static_cast<uint32_t>(2 * x + 10) << 16) | 0x0000FF;
}

} // namespace

TEST_F(ControlsTest, ProgressRevealsTheRightColumnsOfTheForeImage) {
    WritePng("fore.png", 100, 10, &Columns);
    Open(LR"(<Window size="100,20"><VerticalLayout bkcolor="#FFFFFFFF">
        <Progress name="p" height="10" foreimage="file='fore.png'" isstretchfore="false"/>
        <Control/></VerticalLayout></Window>)");
    auto* p = static_cast<CProgressUI*>(Find(L"p"));
    struct Case {
        int value;
        int filled;
    };
    // 150 and -5 are outside the range and change nothing: the previous value stays.
    const Case cases[] = {{0, 0}, {37, 37}, {90, 90}, {100, 100}, {150, 100}, {-5, 100}, {1, 1}};
    for (const Case& c : cases) {
        p->SetValue(c.value);
        Repaint();
        for (int x : {0, c.filled - 1, c.filled, 99}) {
            if (x < 0 || x > 99) continue;
            const uint32_t expected = x < c.filled ? Columns(x, 0) : 0xFFFFFFFF;
            EXPECT_EQ(Pixel(x, 5), expected) << "value " << c.value << " column " << x;
        }
    }

    // Stretched, the whole image is squeezed into the filled part: its last column lands at
    // the end of the fill.
    p->SetStretchForeImage(true);
    p->SetValue(50);
    Repaint();
    auto red = [](uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); };
    EXPECT_NEAR(red(Pixel(0, 5)), red(Columns(0, 0)), 2);
    EXPECT_NEAR(red(Pixel(49, 5)), red(Columns(99, 0)), 2);
    EXPECT_EQ(Pixel(50, 5), 0xFFFFFFFFu);
}

TEST_F(ControlsTest, ProgressForeColourAndVerticalBarsAndRangeRepair) {
    Open(LR"(<Window size="100,100"><HorizontalLayout bkcolor="#FFFFFFFF">
        <Progress name="h" width="40" height="10" forecolor="#FF0000FF" value="25"/>
        <Progress name="v" width="10" height="100" hor="false" forecolor="#FFFF0000" value="25"/>
        <Control/></HorizontalLayout></Window>)");
    EXPECT_EQ(Pixel(9, 5), 0xFF0000FFu);
    EXPECT_EQ(Pixel(10, 5), 0xFFFFFFFFu);
    // Vertical: the coloured part is the top share above the value, 75 of 100 rows.
    EXPECT_EQ(Pixel(45, 74), 0xFFFF0000u);
    EXPECT_EQ(Pixel(45, 75), 0xFFFFFFFFu);

    auto* h = static_cast<CProgressUI*>(Find(L"h"));
    h->SetMaxValue(10); // below the value: cut at the next paint
    Repaint();
    EXPECT_EQ(h->GetValue(), 10);
    EXPECT_EQ(Pixel(39, 5), 0xFF0000FFu);
    h->SetMinValue(50);
    h->SetMaxValue(50);
    Repaint();
    EXPECT_EQ(h->GetMaxValue(), 51);
    EXPECT_EQ(h->GetValue(), 50);
    h->SetMinValue(INT_MAX); // no larger maximum exists
    h->SetMaxValue(INT_MIN);
    Repaint();
    EXPECT_LT(h->GetMinValue(), h->GetMaxValue());
}

TEST(ProgressValues, AttributesTextAndRangeRules) {
    CProgressUI p;
    EXPECT_EQ(p.GetFixedHeight(), 12);
    EXPECT_EQ(p.GetTextStyle(), static_cast<UINT>(DT_SINGLELINE | DT_CENTER));
    p.SetAttribute(L"value", L"150"); // before "max": outside the range known so far
    p.SetAttribute(L"max", L"200");
    EXPECT_EQ(p.GetValue(), 0);
    p.SetAttribute(L"vaule", L"50"); // not an attribute of the bar
    EXPECT_EQ(p.GetValue(), 0);
    EXPECT_NE(p.GetCustomAttribute(L"vaule"), nullptr);

    p.SetValue(20);
    EXPECT_STREQ(p.GetText(), L""); // show text off: the text is not touched
    p.SetShowText(true);
    p.SetMaxValue(60);
    p.SetValue(40);
    EXPECT_STREQ(p.GetText(), L"67%");
    p.SetValue(20);
    EXPECT_STREQ(p.GetText(), L"33%");
    p.SetShowText(false);
    EXPECT_STREQ(p.GetText(), L"");

    // An empty range before the first paint: the text does not divide by zero.
    p.SetShowText(true);
    p.SetMinValue(20);
    p.SetMaxValue(20);
    p.UpdateText();
    EXPECT_STREQ(p.GetText(), L"0%");

    p.SetAttribute(L"min", L"junk");
    EXPECT_EQ(p.GetMinValue(), 0);
    p.SetAttribute(L"hor", L"FALSE");
    EXPECT_FALSE(p.IsHorizontal());
    p.SetAttribute(nullptr, nullptr);
}

TEST_F(ControlsTest, AProgressSpanningTheWholeIntegerRangeFillsWithoutOverflow) {
    Open(LR"(<Window size="100,20"><HorizontalLayout bkcolor="#FFFFFFFF">
        <Progress name="p" forecolor="#FF0000FF" min="-2147483648" max="2147483647"/>
        </HorizontalLayout></Window>)");
    auto* p = static_cast<CProgressUI*>(Find(L"p"));
    ASSERT_NE(p, nullptr);
    // A bar wider than any int, full and at three quarters of its range.
    p->SetPos(RECT{INT_MIN, 0, INT_MAX, 20}, false);
    p->SetValue(INT_MAX);
    Repaint();
    EXPECT_EQ(Pixel(50, 10), 0xFF0000FFu);
    p->SetValue(1 << 30); // three quarters: the fill ends near INT_MAX / 2, right of the window
    Repaint();
    EXPECT_EQ(Pixel(99, 10), 0xFF0000FFu);
    p->SetHorizontal(false);
    p->SetPos(RECT{0, INT_MIN, 100, INT_MAX}, false);
    p->SetValue(INT_MIN); // empty: the colour covers the top part down to the bottom
    Repaint();
    EXPECT_EQ(Pixel(50, 10), 0xFF0000FFu);
}
