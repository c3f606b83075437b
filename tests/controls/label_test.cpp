// Labels: text style attributes, automatic width from the measured text, default colours.
#include "tests/controls/controls_test_util.h"
#include "ui/controls/UILabel.h"
#include "ui/render/UIRender.h"

using namespace controlstest;
using frametest::TestFrame;

TEST(LabelAttributes, AlignValignAndStyleWords) {
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        UINT expected;
    };
    const UINT base = DT_VCENTER | DT_SINGLELINE;
    const Case cases[] = {
        {L"align", L"left center", base | DT_CENTER},
        {L"align", L"center right", base | DT_RIGHT},
        {L"align", L"middle", base},
        {L"valign", L"center", base}, // the valid word is "vcenter"
        {L"valign", L"top", DT_SINGLELINE},
        {L"valign", L"bottom", DT_SINGLELINE | DT_BOTTOM},
        {L"wordbreak", L"true", DT_VCENTER | DT_WORDBREAK | DT_EDITCONTROL},
        {L"endellipsis", L"true", base | DT_END_ELLIPSIS},
        {L"noprefix", L"true", base | DT_NOPREFIX},
    };
    for (const Case& c : cases) {
        CLabelUI label;
        label.SetAttribute(c.name, c.value);
        EXPECT_EQ(label.GetTextStyle(), c.expected) << c.name << "=" << c.value;
    }
    CLabelUI label;
    label.SetAttribute(L"wordbreak", L"true");
    label.SetAttribute(L"valign", L"top"); // forces single line
    EXPECT_EQ(label.GetTextStyle() & (DT_SINGLELINE | DT_WORDBREAK), static_cast<UINT>(DT_SINGLELINE));
    label.SetAttribute(L"wordbreak", L"true");
    EXPECT_EQ(label.GetTextStyle() & (DT_SINGLELINE | DT_WORDBREAK), static_cast<UINT>(DT_WORDBREAK));

    label.SetAttribute(L"textpadding", L"1,2");
    EXPECT_EQ(label.GetTextPadding().left, 1);
    EXPECT_EQ(label.GetTextPadding().bottom, 0);
    label.SetAttribute(L"textcolor", L"0x444444");
    EXPECT_EQ(label.GetTextColor(), 0x444444u);
    label.SetAttribute(L"font", L"-99999999999");
    label.SetAttribute(nullptr, nullptr);
    label.SetAttribute(L"align", nullptr);
    EXPECT_EQ(label.GetControlFlags(), static_cast<UINT>(UIFLAG_SETCURSOR));
    label.SetEnabled(false);
    EXPECT_EQ(label.GetControlFlags(), 0u);
}

TEST_F(ControlsTest, AutomaticWidthIsTheMeasuredTextPlusPaddingAndFollowsTheText) {
    Open(LR"(<Window size="400,40"><Font id="0" name="微软雅黑" size="14" default="true"/>
        <HorizontalLayout childalign="center" bkcolor="#FFFFFFFF">
        <Label name="l" text="Hello" textpadding="18,0,4,0" autocalcwidth="true"/>
        </HorizontalLayout></Window>)");
    auto* l = static_cast<CLabelUI*>(Find(L"l"));
    auto measure = [&](const wchar_t* text) {
        RECT rc = {0, 0, 9999, 9999};
        CRenderEngine::DrawText(PM().GetPaintDC(), &PM(), rc, text, 0xFF000000, -1,
                                DT_VCENTER | DT_SINGLELINE | DT_CALCRECT);
        return static_cast<int>(rc.right - rc.left);
    };
    const int hello = measure(L"Hello");
    ASSERT_GT(hello, 10);
    EXPECT_EQ(l->GetFixedWidth(), hello + 22);
    EXPECT_EQ(l->GetWidth(), hello + 22);
    // Centred in the row: no adjustable sibling.
    EXPECT_EQ(l->GetX(), (400 - (hello + 22)) / 2);

    l->SetText(L"Hello, a much longer caption");
    frametest::Pump();
    const int longer = measure(L"Hello, a much longer caption");
    EXPECT_GT(longer, hello);
    EXPECT_EQ(l->GetWidth(), longer + 22);
    EXPECT_EQ(l->GetX(), (400 - (longer + 22)) / 2);
}

TEST_F(ControlsTest, LabelTakesTheDefaultColoursOnceAndDisabledDrawsDisabled) {
    Open(LR"(<Window size="200,40"><HorizontalLayout bkcolor="#FFFFFFFF">
        <Label name="l" text="█████" width="100"/><Control/></HorizontalLayout></Window>)");
    auto* l = static_cast<CLabelUI*>(Find(L"l"));
    EXPECT_EQ(l->GetTextColor(), PM().GetDefaultFontColor());
    PM().SetDefaultFontColor(0xFF123456);
    Repaint();
    EXPECT_NE(l->GetTextColor(), 0xFF123456u);

    // The text is painted somewhere in the label: some pixel is not white.
    auto inked = [&](uint32_t colour) {
        for (int x = 0; x < 100; x++)
            for (int y = 0; y < 40; y++)
                if (Pixel(x, y) == colour) return true;
        return false;
    };
    EXPECT_TRUE(inked(0xFF000000));
    l->SetDisabledTextColor(0xFF00AA00);
    l->SetEnabled(false);
    Repaint();
    EXPECT_TRUE(inked(0xFF00AA00));
    EXPECT_FALSE(inked(0xFF000000));
}

TEST_F(ControlsTest, AutomaticHeightOfAWrappedLabelGrowsWithItsLines) {
    Open(LR"(<Window size="200,200"><Font id="0" name="微软雅黑" size="14" default="true"/>
        <VerticalLayout bkcolor="#FFFFFFFF">
        <Label name="one" text="short" wordbreak="true" autocalcheight="true" textpadding="0,3,0,5"/>
        <Label name="many" text="a rather long caption that cannot fit on one line of this narrow column"
               wordbreak="true" autocalcheight="true" endellipsis="true"/>
        <Control/></VerticalLayout></Window>)");
    CControlUI* one = Find(L"one");
    CControlUI* many = Find(L"many");
    ASSERT_GT(one->GetHeight(), 8);
    RECT rc = {0, 0, 200, 9999};
    CRenderEngine::DrawText(PM().GetPaintDC(), &PM(), rc, L"short", 0xFF000000, -1,
                            DT_VCENTER | DT_WORDBREAK | DT_EDITCONTROL | DT_CALCRECT);
    EXPECT_EQ(one->GetHeight(), rc.bottom - rc.top + 8);
    EXPECT_GE(many->GetHeight(), 2 * (rc.bottom - rc.top)); // several lines
    EXPECT_EQ(many->GetPos().top, one->GetPos().bottom);
}

TEST_F(ControlsTest, HostileLabelValuesDrawNothingWrongAndDoNotCrash) {
    Open(LR"(<Window size="200,60"><HorizontalLayout bkcolor="#FFFFFFFF">
        <Label name="a" text="x" textpadding="2147483647,-2147483648,2147483647,-2147483648" autocalcwidth="true"
               autocalcheight="true" font="99999"/>
        <Label name="b" text="{b}{a x}{/b}&lt;i&gt;&lt;c #zz&gt;" showhtml="true" autocalcwidth="true"/>
        <Progress name="p" width="50" min="2147483647" max="-2147483648" value="5" forecolor="#FF000000"
                  foreimage="file='none.png'"/>
        <Control/></HorizontalLayout></Window>)");
    EXPECT_GE(Find(L"a")->GetFixedWidth(), 0);
    EXPECT_GE(Find(L"b")->GetWidth(), 0);
    Repaint();
    SUCCEED();
}

TEST_F(ControlsTest, AWrappedAutoSizeLabelMeasuresANewTextInTheWholeRoom) {
    // The size measured for the old text used to bound the new one: a wrapped auto-width label
    // stayed as narrow as its first text (one character per line), an auto-height one never grew.
    Open(LR"(<Window size="300,200"><VerticalLayout><HorizontalLayout height="100">
        <Label name="w" autocalcwidth="true" wordbreak="true" text="x"/><Control/></HorizontalLayout>
        <Label name="h" autocalcheight="true" wordbreak="true" text="x"/><Control/></VerticalLayout></Window>)");
    const UINT style = DT_WORDBREAK | DT_EDITCONTROL | DT_CALCRECT;
    auto measure = [&](const wchar_t* text, int width) {
        RECT rc = {0, 0, width, 9999};
        CRenderEngine::DrawText(PM().GetPaintDC(), &PM(), rc, text, 0xFF000000, -1, style);
        return SIZE{rc.right - rc.left, rc.bottom - rc.top};
    };
    const wchar_t* shortText = L"a b c d e f g";
    std::wstring longText;
    for (int i = 0; i < 6; i++)
        longText += L"a rather long caption ";
    Find(L"w")->SetText(shortText);
    Find(L"h")->SetText(longText.c_str());
    frametest::Pump();
    EXPECT_EQ(Find(L"w")->GetWidth(), measure(shortText, 300).cx);
    EXPECT_EQ(Find(L"h")->GetHeight(), measure(longText.c_str(), 300).cy);
    EXPECT_GT(Find(L"h")->GetHeight(), measure(L"x", 300).cy);
    // And back to a short text: they shrink again.
    Find(L"w")->SetText(L"x");
    Find(L"h")->SetText(L"x");
    frametest::Pump();
    EXPECT_EQ(Find(L"w")->GetWidth(), measure(L"x", 300).cx);
    EXPECT_EQ(Find(L"h")->GetHeight(), measure(L"x", 300).cy);
}
