// Buttons, options and check boxes on the headless backend: state images, click rules,
// keyboard activation, groups and their notifications, attributes.
#include "tests/controls/controls_test_util.h"
#include "ui/controls/UIButton.h"
#include "ui/controls/UIOption.h"
#include "ui/markup/UIDlgBuilder.h"

using namespace controlstest;
using frametest::TestFrame;

namespace {

// Colours of the four sprite cells, indexed by frame; comparing a button's pixel with one of these
// shows which frame it drew.
const uint32_t kCell[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};

// A 4-frame strip of 20 x 10 cells, each one plain colour.
uint32_t Strip(int x, int) {
    // x / 20 picks the 20-pixel cell: x = 45 gives index 2. The row is ignored, so each cell is
    // one flat colour, and a strip may be at most 80 wide or the index runs past the table.
    return kCell[x / 20];
}

} // namespace

// Layout: four-frame button at x 0..19, spacer, two-frame button at 40..59, spacer, image button
// at 80..99, all 10 high; each button's pixel at y 5 tells which cell was drawn.
TEST_F(ControlsTest, EachButtonStateShowsItsSpriteCell) {
    // 80 pixels hold four 20-pixel cells to match statecount 4; the 40-pixel strip holds only the
    // first two cells, for statecount 2.
    WritePng("strip.png", 80, 10, &Strip);
    WritePng("strip2.png", 40, 10, &Strip);
    Open(LR"(<Window size="200,40"><HorizontalLayout bkcolor="#FFFFFFFF">
        <Button name="four" width="20" height="10" stateimage="file='strip.png'" statecount="4"/>
        <Control width="20"/>
        <Button name="two" width="20" height="10" stateimage="file='strip2.png'" statecount="2"/>
        <Control width="20"/>
        <Button name="plain" width="20" height="10" normalimage="file='strip.png' source='0,0,20,10'"
                hotimage="file='strip.png' source='20,0,40,10'"/>
        <Control/></HorizontalLayout></Window>)");
    // Untouched, the four-frame button draws frame 0.
    EXPECT_EQ(Pixel(10, 5), kCell[0]);
    Move(10, 5);
    // Hover selects frame 1.
    EXPECT_EQ(Pixel(10, 5), kCell[1]);
    Press(10, 5);
    // Pressing selects frame 2.
    EXPECT_EQ(Pixel(10, 5), kCell[2]);
    Move(100, 30); // dragged out: captured, not pushed; hot until the capture ends
    // Still captured, the button draws frame 1 although the pointer has left it.
    EXPECT_EQ(Pixel(10, 5), kCell[1]);
    // Release ends the capture away from the button, so no click is sent and only the disabled
    // state is left to show.
    Release(100, 30);
    Find(L"four")->SetEnabled(false);
    // Pump runs the pending work so the pixel read reflects the new state.
    frametest::Pump();
    EXPECT_EQ(Pixel(10, 5), kCell[3]);

    // Two frames: pushed shows frame 1.
    Press(50, 5);
    // statecount 2 splits the 40-pixel strip into two frames, so the pushed state lands on frame
    // 1, cell 1.
    EXPECT_EQ(Pixel(50, 5), kCell[1]);
    Release(50, 5);

    // Only normal and hot images: the pushed state shows the normal image.
    Move(90, 5);
    // Hot shows the hotimage source 20..40, which is cell 1.
    EXPECT_EQ(Pixel(90, 5), kCell[1]);
    Press(90, 5);
    EXPECT_EQ(Pixel(90, 5), kCell[0]);
    Release(90, 5);
}

// Button b covers x 0..49; x 150 falls on the filler control.
TEST_F(ControlsTest, ClickFiresOnceOnReleaseInsideAndNeverOutside) {
    Open(LR"(<Window size="200,40"><HorizontalLayout>
        <Button name="b" width="50"/><Control/></HorizontalLayout></Window>)");
    auto* b = static_cast<CButtonUI*>(Find(L"b"));
    Press(10, 10);
    // A press sets both PUSHED and CAPTURED; the mask leaves out other bits such as HOT.
    EXPECT_EQ(b->GetButtonState() & (UISTATE_PUSHED | UISTATE_CAPTURED), UISTATE_PUSHED | UISTATE_CAPTURED);
    Release(150, 10);
    EXPECT_EQ(Count(L"click", L"b"), 0);
    // The capture ends on release wherever the release happens.
    EXPECT_EQ(b->GetButtonState() & UISTATE_CAPTURED, 0u);

    // The pointer leaves and comes back before the release: the click depends only on where the
    // release lands, not on the path.
    Press(10, 10);
    Move(150, 10);
    Move(20, 20);
    Release(20, 20);
    EXPECT_EQ(Count(L"click", L"b"), 1);

    // A disabled button ignores presses; enabled again it starts from an empty state.
    b->SetEnabled(false);
    Press(10, 10);
    Release(10, 10);
    // The count stays at 1 from the earlier click.
    EXPECT_EQ(Count(L"click", L"b"), 1);
    b->SetEnabled(true);
    frametest::Pump();
    // Re-enabling leaves none of hot, pushed, captured or disabled set.
    EXPECT_EQ(b->GetButtonState() & (UISTATE_HOT | UISTATE_PUSHED | UISTATE_CAPTURED | UISTATE_DISABLED), 0u);
}

TEST_F(ControlsTest, AButtonShowsTheCursorItsMarkupNames) {
    Open(LR"(<Window size="200,40"><HorizontalLayout>
        <Button name="hand" width="50" cursor="hand"/><Button name="plain" width="50" corser="hand"/>
        <Control/></HorizontalLayout></Window>)");
    Move(10, 10);
    // 32649 is the id that cursor="hand" resolves to, as the control attribute checks also show.
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)));
    Move(60, 10); // the misspelt attribute is only kept
    // Over the second button the cursor with id 32512 shows, since "corser" sets no cursor.
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
    // The unknown name survives as a custom attribute with its value intact.
    EXPECT_STREQ(Find(L"plain")->GetCustomAttribute(L"corser"), L"hand");
}

TEST_F(ControlsTest, SpaceAndReturnActivateAFocusedButtonWithTheKeyboardEnabled) {
    Open(LR"(<Window size="200,40"><HorizontalLayout>
        <Button name="b" width="50"/><Button name="nokeys" width="50" keyboard="false"/>
        <Control/></HorizontalLayout></Window>)");
    // Key events go to the focused control, so b must hold focus first.
    Find(L"b")->SetFocus();
    Key(VK_SPACE);
    EXPECT_EQ(Count(L"click", L"b"), 1);
    Key(VK_RETURN);
    // Return clicks as well; the count is cumulative.
    EXPECT_EQ(Count(L"click", L"b"), 2);

    CControlUI* nokeys = Find(L"nokeys");
    // keyboard="false" leaves UIFLAG_TABSTOP clear, so the button is not reached by focus; the key
    // is delivered straight to Event instead.
    EXPECT_EQ(nokeys->GetControlFlags() & UIFLAG_TABSTOP, 0u);
    TEventUI ev = {};
    ev.Type = UIEVENT_KEYDOWN;
    ev.chKey = VK_SPACE;
    ev.pSender = nokeys;
    nokeys->Event(ev);
    // Even with the event handed over directly, no click is produced.
    EXPECT_EQ(Count(L"click", L"nokeys"), 0);
}

TEST_F(ControlsTest, AGroupKeepsExactlyOneSelectedAndOnlyTheNewOneReports) {
    TestFrame& f = Open(LR"(<Window size="300,40"><HorizontalLayout>
        <Option name="o1" width="50" group="g" selected="true"/>
        <Option name="o2" width="50" group="g"/>
        <Option name="o3" width="50" group="g"/>
        <Option name="free" width="50"/>
        <Control/></HorizontalLayout></Window>)");
    // Concatenates the selected names among o1..o3 in order, e.g. "o2", or "" when none; a name
    // Find no longer resolves counts as unselected.
    auto selected = [&] {
        std::wstring out;
        for (const wchar_t* n : {L"o1", L"o2", L"o3"})
            if (auto* o = static_cast<COptionUI*>(Find(n)); o != nullptr && o->IsSelected()) out += n;
        return out;
    };
    for (const wchar_t* n : {L"o1", L"o2", L"o3", L"free"})
        ASSERT_NE(Find(n), nullptr) << n;
    EXPECT_EQ(selected(), L"o1");
    // Drops the notifications from building so only those of the next click remain.
    f.notes.clear();
    // x 75 lies in o2, which spans 50..99.
    Press(75, 10);
    Release(75, 10);
    EXPECT_EQ(selected(), L"o2");
    // The newly selected member reports selectchanged before click; o1 sends no selectchanged for
    // losing its selection.
    const std::vector<std::wstring> expected = {L"selectchanged:o2", L"click:o2"};
    std::vector<std::wstring> got;
    for (const std::wstring& n : f.notes)
        if (n.rfind(L"selectchanged", 0) == 0 || n.rfind(L"click", 0) == 0) got.push_back(n);
    EXPECT_EQ(got, expected);

    // Clicking the selected member of a group keeps it selected and reports nothing new.
    f.notes.clear();
    Press(75, 10);
    Release(75, 10);
    EXPECT_EQ(selected(), L"o2");
    // o2 was already selected, so no selectchanged follows.
    EXPECT_EQ(Count(L"selectchanged", L"o2"), 0);

    // Deselecting a grouped option by call sends nothing; without notify nothing either.
    static_cast<COptionUI*>(Find(L"o2"))->Selected(false, true);
    // A group may be left with no selected member.
    EXPECT_EQ(selected(), L"");
    EXPECT_EQ(Count(L"selectchanged", L"o2"), 0);
    // Selecting without notify still changes the state but sends nothing.
    static_cast<COptionUI*>(Find(L"o3"))->Selected(true, false);
    EXPECT_EQ(selected(), L"o3");
    EXPECT_EQ(Count(L"selectchanged", L"o3"), 0);

    // An ungrouped option toggles on each click.
    Press(175, 10);
    Release(175, 10);
    Press(175, 10);
    Release(175, 10);
    EXPECT_EQ(Count(L"selectchanged", L"free"), 2);
    EXPECT_FALSE(static_cast<COptionUI*>(Find(L"free"))->IsSelected());

    // A removed member leaves its group: selecting another one must not reach it.
    static_cast<CContainerUI*>(Find(L"o1")->GetParent())->Remove(Find(L"o1"));
    frametest::Pump();
    static_cast<COptionUI*>(Find(L"o2"))->Selected(true);
    // Only o2 remains selected: o3, selected before, was cleared through the group.
    EXPECT_EQ(selected(), L"o2");
}

TEST_F(ControlsTest, ASelectedOptionJoiningAGroupLeavesItTheOnlySelectedMember) {
    // "selected" written before "group", a selected option moved into a group, a selected option
    // added to a window: each used to leave two selected members in one group.
    Open(LR"(<Window size="300,40"><HorizontalLayout name="row">
        <Option name="a1" width="30" group="a" selected="true"/>
        <Option name="a2" width="30" selected="true" group="a"/>
        <Option name="b1" width="30" group="b" selected="true"/>
        <Option name="c1" width="30" group="c" selected="true"/>
        <CheckBox name="c2" width="30" group="c"/>
        <Control/></HorizontalLayout></Window>)");
    auto option = [&](const wchar_t* name) { return static_cast<COptionUI*>(Find(name)); };
    // Concatenates the selected names among those given, e.g. {a1, a2} with only a2 selected gives
    // "a2".
    auto selected = [&](std::initializer_list<const wchar_t*> names) {
        std::wstring out;
        for (const wchar_t* n : names)
            if (option(n) != nullptr && option(n)->IsSelected()) out += n;
        return out;
    };
    // a2 wrote selected before group, yet on joining it still cleared a1.
    EXPECT_EQ(selected({L"a1", L"a2"}), L"a2")
        << "the later selection wins, as it does with the words swapped";

    // b1 was selected in group b; moving it into a clears a2, leaving b1 the only selected member.
    option(L"b1")->SetGroup(L"a");
    EXPECT_EQ(selected({L"a1", L"a2", L"b1"}), L"b1");

    auto* added = new COptionUI;
    added->SetName(L"n1");
    added->SetGroup(L"c");
    // With notify false and no manager yet, only the selection itself is set; Add must then clear
    // c1.
    added->Selected(true, false);
    ASSERT_TRUE(static_cast<CContainerUI*>(Find(L"row"))->Add(added));
    EXPECT_EQ(selected({L"c1", L"c2", L"n1"}), L"n1");
    // A check box checked in the group still deselects the rest.
    static_cast<CCheckBoxUI*>(Find(L"c2"))->SetCheck(true);
    EXPECT_EQ(selected({L"c1", L"c2", L"n1"}), L"c2");

    // Joining again, or an unselected newcomer, changes nobody.
    option(L"b1")->SetGroup(L"a");
    option(L"a1")->SetGroup(L"c");
    // a1 was unselected and joins c without effect; b1 rejoining a stays selected, so the result
    // is b1 plus c2.
    EXPECT_EQ(selected({L"a1", L"b1", L"c2"}), L"b1c2");
}

TEST_F(ControlsTest, DisablingAnOptionKeepsItsSelection) {
    Open(LR"(<Window size="200,40"><HorizontalLayout>
        <Option name="o" width="50" selected="true"/><Control/></HorizontalLayout></Window>)");
    auto* o = static_cast<COptionUI*>(Find(L"o"));
    // Hovering first gives the option a hot state for disabling to clear.
    Move(10, 10);
    o->SetEnabled(false);
    // After disabling, the whole button state equals SELECTED alone: hot is gone.
    EXPECT_EQ(o->GetButtonState(), static_cast<UINT>(UISTATE_SELECTED));
    EXPECT_TRUE(o->IsSelected());
    o->SetEnabled(true);
    EXPECT_TRUE(o->IsSelected());
}

TEST_F(ControlsTest, CheckBoxReportsItsStateAndAutoCheckTogglesOnPress) {
    TestFrame& f = Open(LR"(<Window size="200,40"><HorizontalLayout>
        <CheckBox name="c" width="50"/><CheckBox name="auto" width="50" EnableAutoCheck="true"/>
        <Control/></HorizontalLayout></Window>)");
    std::vector<WPARAM> params;
    // Records each selectchanged wParam, which carries the new check state, 1 or 0.
    f.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == L"selectchanged") params.push_back(msg.wParam);
    };
    Press(10, 10);
    Release(10, 10);
    auto* c = static_cast<CCheckBoxUI*>(Find(L"c"));
    EXPECT_TRUE(c->GetCheck());
    c->SetCheck(false);
    // The click sent 1 and SetCheck(false) sent 0, so SetCheck notifies as well.
    EXPECT_EQ(params, (std::vector<WPARAM>{1, 0}));

    auto* a = static_cast<CCheckBoxUI*>(Find(L"auto"));
    EXPECT_TRUE(a->GetAutoCheck());
    EXPECT_NE(a->GetCustomAttribute(L"EnableAutoCheck"), nullptr); // also passed on
    Press(60, 10);
    EXPECT_TRUE(a->GetCheck()); // toggled on the press already
    Release(60, 10);
    // Release does not toggle a second time.
    EXPECT_TRUE(a->GetCheck());
    EXPECT_EQ(Count(L"checkclick", L"auto"), 1);
    // An auto-check box reports checkclick instead of click.
    EXPECT_EQ(Count(L"click", L"auto"), 0);
}

TEST(ButtonAttributes, NamesValuesAndHostileInput) {
    CButtonUI b;
    // The name "focuedfont" is the one that sets the focused font index.
    b.SetAttribute(L"focuedfont", L"3");
    EXPECT_EQ(b.GetFocusedFont(), 3);
    b.SetAttribute(L"focusedfont", L"4"); // the correct spelling is no button attribute
    EXPECT_EQ(b.GetFocusedFont(), 3);
    // The other spelling lands among the custom attributes.
    EXPECT_NE(b.GetCustomAttribute(L"focusedfont"), nullptr);
    // Attribute names match regardless of letter case.
    b.SetAttribute(L"HOTTEXTCOLOR", L"#FF102030");
    EXPECT_EQ(b.GetHotTextColor(), 0xFF102030u);
    b.SetAttribute(L"pushedtextcolor", L" #FF102030"); // no blanks skipped
    EXPECT_EQ(b.GetPushedTextColor(), 0u);
    b.SetAttribute(L"normalimage", L"file='a.png'");
    b.SetAttribute(L"stateimage", L"file='s.png'");
    // Setting stateimage clears the normal image.
    EXPECT_STREQ(b.GetNormalImage(), L"");
    b.SetAttribute(L"bindtabindex", L"-4");
    // A negative tab index reads back as -1.
    EXPECT_EQ(b.GetBindTabLayoutIndex(), -1);
    b.SetAttribute(L"bindtabindex", L"2");
    b.SetAttribute(L"bindtablayoutname", L"maintab");
    // RemoveBindTabIndex resets both the index and the layout name.
    b.RemoveBindTabIndex();
    EXPECT_EQ(b.GetBindTabLayoutIndex(), -1);
    EXPECT_STREQ(b.GetBindTabLayoutName(), L"");
    // Default text style: centred both ways on a single line.
    EXPECT_EQ(b.GetTextStyle(), static_cast<UINT>(DT_CENTER | DT_VCENTER | DT_SINGLELINE));

    // Null names and values, absurd numbers: no crash, nothing set from garbage.
    b.SetAttribute(nullptr, L"x");
    b.SetAttribute(L"statecount", nullptr);
    b.SetAttribute(L"statecount", L"99999999999999999999");
    b.SetNormalImage(nullptr);
    b.SetSwitchPaneVisible(nullptr);
    // Without a manager activation still succeeds and sends nothing.
    EXPECT_TRUE(b.Activate());

    COptionUI o;
    o.SetGroup(nullptr);
    // A null group reads back as the empty string.
    EXPECT_STREQ(o.GetGroup(), L"");
    o.SetAttribute(L"selected", L"true"); // no manager: only the field
    EXPECT_TRUE(o.IsSelected());
    o.SetAttribute(L"group", L"g");
    o.SetGroup(nullptr);
    // Clearing with null after a real group also reads back as empty.
    EXPECT_STREQ(o.GetGroup(), L"");
    EXPECT_EQ(o.GetSelectedTextColor(), 0u);
}

TEST(OptionGroups, AnOptionTheBuilderDestroysLeavesItsGroup) {
    // Without the fixture, the headless backend must be chosen before the paint manager is
    // created.
    uiplatform::host::SelectBackend(uiplatform::host::Backend::Headless);
    CPaintManagerUI pm;
    CDialogBuilder builder;
    // The second top-level control is built (joining group g) and then destroyed.
    CControlUI* root = builder.Create(
        STRINGorID(L"<Window><Option name=\"a\" group=\"g\"/><Option name=\"b\" group=\"g\"/></Window>"),
        nullptr, nullptr, &pm, nullptr);
    ASSERT_NE(root, nullptr);
    root->SetManager(&pm, nullptr, true);
    // Option groups live on the paint manager and are looked up by name.
    CStdPtrArray* group = pm.GetOptionGroup(L"g");
    ASSERT_NE(group, nullptr);
    // Only the root is left in g, so the destroyed second option has left it.
    EXPECT_EQ(group->GetSize(), 1);
    static_cast<COptionUI*>(root)->Selected(true); // walks the group: nothing freed in it
    EXPECT_TRUE(static_cast<COptionUI*>(root)->IsSelected());
    // Deleting the root must take it out of g too, leaving the group either gone or empty.
    delete root;
    EXPECT_EQ(pm.GetOptionGroup(L"g") == nullptr || pm.GetOptionGroup(L"g")->GetSize() == 0, true);
}

TEST_F(ControlsTest, StateTextColoursFocusedAndDisabledImages) {
    WritePng("strip.png", 80, 10, &Strip);
    // The text button spans 0..59 x 0..29; the image button spans 60..79 x 0..9.
    Open(LR"(<Window size="200,40"><HorizontalLayout bkcolor="#FFFFFFFF">
        <Button name="t" width="60" height="30" text="███" font="-1" textcolor="#FF000000"
                hottextcolor="#FF00AA00" pushedtextcolor="#FFAA0000" disabledtextcolor="#FF0000AA"/>
        <Button name="img" width="20" height="10" normalimage="file='strip.png' source='0,0,20,10'"
                focusedimage="file='strip.png' source='40,0,60,10'" disabledimage="file='strip.png' source='60,0,80,10'"/>
        <Control/></HorizontalLayout></Window>)");
    // Looks for any pixel of exactly the given colour within the text button's 60 x 30 area.
    auto inked = [&](uint32_t colour) {
        for (int x = 0; x < 60; x++)
            for (int y = 0; y < 30; y++)
                if (Pixel(x, y) == colour) return true;
        return false;
    };
    EXPECT_TRUE(inked(0xFF000000));
    Move(30, 15);
    EXPECT_TRUE(inked(0xFF00AA00));
    // The hot colour replaces the normal one entirely.
    EXPECT_FALSE(inked(0xFF000000));
    Press(30, 15);
    EXPECT_TRUE(inked(0xFFAA0000)); // pushed wins over hot
    EXPECT_FALSE(inked(0xFF00AA00));
    Release(30, 15);
    // Moving away first keeps a hot state out of the disabled check.
    Move(150, 30);
    Find(L"t")->SetEnabled(false);
    frametest::Pump();
    EXPECT_TRUE(inked(0xFF0000AA));

    // The image button starts with its normal image, cell 0.
    EXPECT_EQ(Pixel(70, 5), kCell[0]);
    Find(L"img")->SetFocus();
    frametest::Pump();
    // Focus shows source 40..60, cell 2.
    EXPECT_EQ(Pixel(70, 5), kCell[2]);
    Find(L"img")->SetEnabled(false);
    frametest::Pump();
    // The disabled image, cell 3, takes over from the focused one.
    EXPECT_EQ(Pixel(70, 5), kCell[3]);
}
