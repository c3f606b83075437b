// Scroll bars of containers: showing and hiding with the content, arrows, track, thumb drag,
// wheel and keys, the "scroll" notification, skin images and plain defaults, hostile values.
#include "tests/controls/controls_test_util.h"
#include "ui/controls/UIScrollBar.h"
#include "ui/controls/UIVerticalLayout.h"

#include <climits>
#include <functional>

using namespace controlstest;
using frametest::TestFrame;

namespace {

// A 100 x 100 column of five 40-pixel rows: 200 pixels of content, a range of 100.
const wchar_t kColumn[] = LR"(<Window size="120,100"><HorizontalLayout bkcolor="#FFFFFFFF">
    <VerticalLayout name="list" width="100" vscrollbar="true" scrollstepsize="10">
      <Control name="r0" height="40" bkcolor="#FF000010"/><Control name="r1" height="40" bkcolor="#FF000020"/>
      <Control name="r2" height="40" bkcolor="#FF000030"/><Control name="r3" height="40" bkcolor="#FF000040"/>
      <Control name="r4" height="40" bkcolor="#FF000050"/>
    </VerticalLayout><Control/></HorizontalLayout></Window>)";

} // namespace

TEST_F(ControlsTest, AVerticalBarAppearsWithOverflowAndScrollsByArrowTrackThumbAndWheel) {
    TestFrame& f = Open(kColumn);
    auto* list = static_cast<CContainerUI*>(Find(L"list"));
    CScrollBarUI* bar = list->GetVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->GetScrollRange(), 100);
    EXPECT_EQ(bar->GetPos().left, 84);
    EXPECT_EQ(bar->GetPos().right, 100);
    EXPECT_EQ(Find(L"r0")->GetPos().right, 84);
    EXPECT_EQ(Find(L"r4")->GetPos().top, 160);

    // Plain look: arrows, a track and a thumb in their default colours; content left of it.
    EXPECT_EQ(Pixel(50, 5), 0xFF000010u);
    EXPECT_EQ(Pixel(92, 60), 0xFFF0F0F0u); // track below the thumb
    EXPECT_EQ(Pixel(92, 30), 0xFFC2C2C2u); // thumb
    EXPECT_EQ(Pixel(85, 2), 0xFFE2E2E2u);  // corner of the up arrow

    // The wheel steps by the step size and reports "scroll" with the line count.
    std::vector<WPARAM> scrolls;
    f.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == L"scroll") scrolls.push_back(msg.wParam);
    };
    Move(40, 50);
    uiplatform::host::InjectWheel(-120);
    frametest::Pump();
    EXPECT_EQ(list->GetScrollPos().cy, 10);
    EXPECT_EQ(Find(L"r0")->GetPos().top, -10);
    EXPECT_EQ(Pixel(50, 35), 0xFF000020u);
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0], static_cast<WPARAM>((10 + 8) / 8));

    // Arrows step by a line each.
    Press(92, 95);
    Release(92, 95);
    EXPECT_EQ(list->GetScrollPos().cy, 20);
    Press(92, 5);
    Release(92, 5);
    EXPECT_EQ(list->GetScrollPos().cy, 10);

    // A held arrow keeps stepping until it is released.
    Press(92, 95);
    frametest::Pump(200);
    Release(92, 95);
    EXPECT_GE(list->GetScrollPos().cy, 30); // the press stepped once, the repeat at least once more
    const int held = list->GetScrollPos().cy;
    frametest::Pump(100);
    EXPECT_EQ(list->GetScrollPos().cy, held);
    list->HomeUp();
    list->LineDown();

    // The track pages; the position stops at the range.
    Press(92, 80);
    Release(92, 80);
    EXPECT_EQ(list->GetScrollPos().cy, 100);
    EXPECT_EQ(Find(L"r4")->GetPos().bottom, 100);

    // Dragging the thumb: half its travel is half the range.
    list->HomeUp();
    frametest::Pump();
    const RECT thumb = bar->GetThumbRect();
    const int travel = (84 - 16) - (thumb.bottom - thumb.top);
    ASSERT_GT(travel, 0);
    const int y = (thumb.top + thumb.bottom) / 2;
    Press(92, y);
    Move(92, y + travel / 2);
    EXPECT_NEAR(list->GetScrollPos().cy, 50, 2);
    Move(92, y + 1000); // far past the end
    EXPECT_EQ(list->GetScrollPos().cy, 100);
    Release(92, y + 1000);

    // Keys reach the container through its event handler.
    TEventUI key = {};
    key.Type = UIEVENT_KEYDOWN;
    key.pSender = list;
    key.chKey = VK_HOME;
    list->DoEvent(key);
    EXPECT_EQ(list->GetScrollPos().cy, 0);
    key.chKey = VK_NEXT;
    list->DoEvent(key);
    EXPECT_EQ(list->GetScrollPos().cy, 100);
    key.chKey = VK_UP;
    list->DoEvent(key);
    EXPECT_EQ(list->GetScrollPos().cy, 90);
}

TEST_F(ControlsTest, TheBarHidesWhenTheContentFitsAndComesBackWhenItGrows) {
    Open(kColumn);
    auto* list = static_cast<CContainerUI*>(Find(L"list"));
    list->EndDown();
    for (const wchar_t* n : {L"r2", L"r3", L"r4"})
        Find(n)->SetVisible(false);
    frametest::Pump();
    CScrollBarUI* bar = list->GetVerticalScrollBar();
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_EQ(list->GetScrollPos().cy, 0);
    EXPECT_EQ(Find(L"r0")->GetPos().top, 0);
    EXPECT_EQ(Find(L"r0")->GetPos().right, 100); // the full width again
    Find(L"r2")->SetVisible(true);
    Find(L"r3")->SetVisible(true);
    frametest::Pump();
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->GetScrollRange(), 60);

    // Switching the bar off deletes it and lays out without it.
    list->EnableScrollBar(false, false);
    frametest::Pump();
    EXPECT_EQ(list->GetVerticalScrollBar(), nullptr);
    EXPECT_EQ(Find(L"r0")->GetPos().right, 100);
}

TEST_F(ControlsTest, AHorizontalBarScrollsARowAndBarsTakeSkinImages) {
    WritePng("thumb.png", 8, 8, [](int, int) { return 0xFF00C000u; });
    Open(LR"(<Window size="100,60"><VerticalLayout bkcolor="#FFFFFFFF">
        <HorizontalLayout name="row" height="60" hscrollbar="true"
            hscrollbarstyle="thumbnormalimage=&quot;file='thumb.png'&quot; showbutton1=&quot;false&quot;">
          <Control width="80" bkcolor="#FF100000"/><Control width="80" bkcolor="#FF200000"/>
        </HorizontalLayout></VerticalLayout></Window>)");
    auto* row = static_cast<CContainerUI*>(Find(L"row"));
    CScrollBarUI* bar = row->GetHorizontalScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsVisible());
    EXPECT_TRUE(bar->IsHorizontal());
    EXPECT_EQ(bar->GetScrollRange(), 60);
    EXPECT_EQ(bar->GetPos().top, 44);
    EXPECT_FALSE(bar->GetShowButton1());
    const RECT thumb = bar->GetThumbRect();
    EXPECT_EQ(thumb.left, 0); // no first arrow: the track starts at the edge
    EXPECT_EQ(Pixel((thumb.left + thumb.right) / 2, 52), 0xFF00C000u);
    row->LineRight();
    frametest::Pump();
    EXPECT_EQ(row->GetScrollPos().cx, 8);
    EXPECT_EQ(Pixel(75, 10), 0xFF200000u);
}

TEST(ScrollBarValues, RangesPositionsAndHostileAttributes) {
    CScrollBarUI bar;
    EXPECT_EQ(bar.GetFixedWidth(), CScrollBarUI::kDefaultSize);
    bar.SetHorizontal(true);
    EXPECT_EQ(bar.GetFixedHeight(), CScrollBarUI::kDefaultSize);
    EXPECT_EQ(bar.GetFixedWidth(), 0);
    bar.SetScrollRange(50);
    bar.SetScrollPos(80);
    EXPECT_EQ(bar.GetScrollPos(), 50);
    bar.SetScrollPos(-3);
    EXPECT_EQ(bar.GetScrollPos(), 0);
    bar.SetScrollPos(40);
    bar.SetScrollRange(-10); // negative ranges are 0, and the position follows
    EXPECT_EQ(bar.GetScrollRange(), 0);
    EXPECT_EQ(bar.GetScrollPos(), 0);
    bar.SetLineSize(0);
    EXPECT_EQ(bar.GetLineSize(), 8);
    bar.SetAttribute(L"range", L"2147483647");
    bar.SetAttribute(L"value", L"99999999999999");
    EXPECT_EQ(bar.GetScrollPos(), 2147483647);
    bar.SetPos(RECT{0, 0, 2147483647, 16});
    bar.SetPos(RECT{0, 0, 3, 3}); // shorter than its arrows
    EXPECT_LE(bar.GetButton1Rect().right, 3);
    bar.SetAttribute(L"THUMBHOTIMAGE", L"file='x.png'");
    EXPECT_STREQ(bar.GetPartImage(CScrollBarUI::PartThumb, 1), L"file='x.png'");
    EXPECT_STREQ(bar.GetPartImage(CScrollBarUI::PartCount, 1), L"");
    bar.SetPartImage(static_cast<CScrollBarUI::Part>(-1), 9, L"x");
    bar.SetAttribute(nullptr, nullptr);
    bar.SetAttribute(L"button1", L"x"); // a part name alone is no attribute
    EXPECT_NE(bar.GetCustomAttribute(L"button1"), nullptr);

    CVerticalLayoutUI box;
    box.SetAttribute(L"scrollstepsize", L"-5");
    EXPECT_EQ(box.GetScrollStepSize(), 0);
    box.SetAttribute(L"vscrollbarstyle", L"hor=\"true\" range=");
    ASSERT_NE(box.GetVerticalScrollBar(), nullptr);
    box.SetAttribute(L"vscrollbar", L"false");
    EXPECT_EQ(box.GetVerticalScrollBar(), nullptr);
    box.SetAttribute(L"hscrollbar", L"true");
    ASSERT_NE(box.GetHorizontalScrollBar(), nullptr);
    EXPECT_TRUE(box.GetHorizontalScrollBar()->IsHorizontal());
    box.SetAttribute(L"scrollstepsize", L"12");
    EXPECT_EQ(box.GetScrollStepSize(), 12);
    // Handled, not kept as custom attributes any more.
    for (const wchar_t* name : {L"vscrollbar", L"hscrollbar", L"vscrollbarstyle", L"scrollstepsize"})
        EXPECT_EQ(box.GetCustomAttribute(name), nullptr) << name;
    // Scrolling without visible bars does nothing.
    box.LineDown();
    box.EndRight();
    EXPECT_EQ(box.GetScrollPos().cy, 0);
    box.SetPos(RECT{0, 0, 100, 100});
}

TEST_F(ControlsTest, AStyleCannotTurnAContainersBarToTheOtherAxis) {
    // "hor" in a bar style would leave the vertical bar zero pixels wide, scrolling sideways.
    Open(LR"(<Window size="120,100"><HorizontalLayout bkcolor="#FFFFFFFF">
        <VerticalLayout name="list" width="100" vscrollbar="true" scrollstepsize="10"
            vscrollbarstyle="hor=&quot;true&quot;" hscrollbarstyle="hor=&quot;false&quot;">
          <Control height="40"/><Control height="40"/><Control height="40"/><Control height="40"/>
          <Control height="40"/>
        </VerticalLayout><Control/></HorizontalLayout></Window>)");
    auto* list = static_cast<CContainerUI*>(Find(L"list"));
    CScrollBarUI* bar = list->GetVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(list->GetHorizontalScrollBar(), nullptr);
    EXPECT_FALSE(bar->IsHorizontal());
    EXPECT_TRUE(list->GetHorizontalScrollBar()->IsHorizontal());
    EXPECT_EQ(bar->GetPos().right - bar->GetPos().left, CScrollBarUI::kDefaultSize);
    // Its down arrow scrolls the column.
    Press(92, 95);
    Release(92, 95);
    EXPECT_EQ(list->GetScrollPos().cy, 10);
    EXPECT_EQ(list->GetScrollPos().cx, 0);
    // A bar of its own still takes the attribute.
    CScrollBarUI loose;
    loose.SetAttribute(L"hor", L"true");
    EXPECT_TRUE(loose.IsHorizontal());
}

TEST_F(ControlsTest, ABarOfItsOwnGivesItsRoomBackAndStopsStepping) {
    // Hiding a bar that stands in a layout used to leave its room empty, and a bar hidden or
    // disabled while its arrow was held kept stepping, sending "scroll", until the release.
    Open(LR"(<Window size="200,100"><HorizontalLayout name="row">
        <ScrollBar name="s" range="1000" linesize="5"/><Control name="c"/></HorizontalLayout></Window>)");
    auto* s = static_cast<CScrollBarUI*>(Find(L"s"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Find(L"c")->GetPos().left, CScrollBarUI::kDefaultSize);
    s->SetVisible(false);
    frametest::Pump();
    EXPECT_EQ(Find(L"c")->GetPos().left, 0);
    s->SetVisible(true);
    frametest::Pump();
    EXPECT_EQ(Find(L"c")->GetPos().left, CScrollBarUI::kDefaultSize);

    const struct {
        const char* what;
        std::function<void(bool)> set;
    } cases[] = {
        {"hidden", [&](bool on) { s->SetVisible(on); }},
        {"disabled", [&](bool on) { s->SetEnabled(on); }},
    };
    for (const auto& c : cases) {
        s->SetScrollPos(0);
        frametest::Pump();
        Press(8, 95); // the down arrow
        c.set(false);
        const int held = s->GetScrollPos();
        frametest::Pump(200);
        EXPECT_EQ(s->GetScrollPos(), held) << c.what;
        Release(8, 95);
        c.set(true);
        frametest::Pump(100);
        EXPECT_EQ(s->GetScrollPos(), held) << c.what;
        // Usable again afterwards.
        Press(8, 95);
        Release(8, 95);
        EXPECT_EQ(s->GetScrollPos(), held + 5) << c.what;
    }
}

TEST_F(ControlsTest, HugeStepsAndSizesStayHugeAboveOneHundredPercent) {
    // Scaling a value past the int range gave -1: at 150 % a step size of 2147483647 scrolled
    // one pixel backwards, and a width of 2147483647 became -1.
    Open(LR"(<Window size="120,100"><HorizontalLayout>
        <VerticalLayout name="list" width="100" vscrollbar="true" scrollstepsize="2147483647">
          <Control height="40"/><Control height="40"/><Control height="40"/><Control height="40"/>
        </VerticalLayout><Control name="wide" width="2147483647" height="2147483647"/></HorizontalLayout></Window>)");
    PM().GetDPIObj()->SetScale(144);
    PM().NeedUpdate();
    frametest::Pump();
    auto* list = static_cast<CContainerUI*>(Find(L"list"));
    ASSERT_NE(list->GetVerticalScrollBar(), nullptr);
    ASSERT_TRUE(list->GetVerticalScrollBar()->IsVisible());
    const int range = list->GetScrollRange().cy;
    ASSERT_GT(range, 0);
    EXPECT_EQ(list->GetScrollStepSize(), INT_MAX);
    list->LineDown();
    EXPECT_EQ(list->GetScrollPos().cy, range);
    list->LineUp();
    EXPECT_EQ(list->GetScrollPos().cy, 0);
    EXPECT_EQ(Find(L"wide")->GetFixedWidth(), INT_MAX);
    EXPECT_EQ(Find(L"wide")->GetFixedHeight(), INT_MAX);
    EXPECT_EQ(list->GetFixedWidth(), 150);
    EXPECT_EQ(Find(L"wide")->GetMinWidth(), 0);
}
