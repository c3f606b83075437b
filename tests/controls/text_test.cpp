// The text control: links laid out by painting, "link" with the index under the pointer, the
// hand cursor over links, hover tracking, at most eight clickable links.
#include "tests/controls/controls_test_util.h"
#include "ui/controls/UIText.h"

using namespace controlstest;
using frametest::TestFrame;

namespace {

POINT Middle(const RECT& rc) {
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

} // namespace

TEST_F(ControlsTest, ATextReportsTheLinkUnderThePointerOnRelease) {
    TestFrame& f = Open(LR"(<Window size="400,60"><VerticalLayout bkcolor="#FFFFFFFF">
        <Text name="t" height="30" showhtml="true" text="{a one}first{/a} then {a two}second{/a}"/>
        <Text name="many" height="30" showhtml="true" wordbreak="false"
              text="{a 0}a{/a} {a 1}b{/a} {a 2}c{/a} {a 3}d{/a} {a 4}e{/a} {a 5}f{/a} {a 6}g{/a} {a 7}h{/a} {a 8}i{/a} {a 9}j{/a}"/>
        </VerticalLayout></Window>)");
    auto* t = static_cast<CTextUI*>(Find(L"t"));
    ASSERT_EQ(t->GetLinkCount(), 2);
    EXPECT_STREQ(t->GetLinkContent(1)->GetData(), L"two");
    EXPECT_EQ(t->GetLinkContent(2), nullptr);
    EXPECT_EQ(t->GetLinkContent(-1), nullptr);
    EXPECT_EQ(t->GetControlFlags(), static_cast<UINT>(UIFLAG_SETCURSOR));

    std::vector<WPARAM> links;
    f.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == L"link") links.push_back(msg.wParam);
    };
    const POINT second = Middle(t->GetLinkRect(1));
    ASSERT_GT(second.x, Middle(t->GetLinkRect(0)).x);
    Move(second.x, second.y);
    EXPECT_EQ(t->GetHoverLink(), 1);
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));
    Press(second.x, second.y);
    Release(second.x, second.y);
    EXPECT_EQ(links, (std::vector<WPARAM>{1}));

    // Between the links nothing is reported and the hover is cleared.
    const POINT gap = {(t->GetLinkRect(0).right + t->GetLinkRect(1).left) / 2, second.y};
    Move(gap.x, gap.y);
    EXPECT_EQ(t->GetHoverLink(), -1);
    Press(gap.x, gap.y);
    Release(gap.x, gap.y);
    EXPECT_EQ(links.size(), 1u);

    // Ten links are laid out but only eight are kept and clickable.
    auto* many = static_cast<CTextUI*>(Find(L"many"));
    EXPECT_EQ(many->GetLinkCount(), CTextUI::kMaxLinks);
    const POINT last = Middle(many->GetLinkRect(7));
    Press(last.x, last.y);
    Release(last.x, last.y);
    EXPECT_EQ(links.back(), 7u);

    // A disabled text sends nothing; an emptied text forgets its links.
    t->SetEnabled(false);
    Press(second.x, second.y);
    Release(second.x, second.y);
    EXPECT_EQ(links.size(), 2u);
    t->SetText(L"");
    frametest::Pump();
    EXPECT_EQ(t->GetLinkCount(), 0);
}

TEST(TextValues, DefaultsAndClass) {
    CTextUI t;
    EXPECT_EQ(t.GetTextStyle(), static_cast<UINT>(DT_VCENTER | DT_SINGLELINE | DT_WORDBREAK));
    EXPECT_EQ(t.GetTextPadding().left, 2);
    EXPECT_EQ(t.GetTextPadding().right, 2);
    EXPECT_STREQ(t.GetClass(), L"Text");
    EXPECT_EQ(t.GetInterface(L"text"), &t);
    EXPECT_NE(t.GetInterface(L"Label"), nullptr);
    EXPECT_EQ(t.GetControlFlags(), 0u); // no links laid out yet
    EXPECT_EQ(t.GetLinkRect(0).right, 0);
    SIZE sz = t.EstimateSize(SIZE{100, 100}); // no manager: the fixed size
    EXPECT_EQ(sz.cx, 0);
}
