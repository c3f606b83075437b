// Paint-manager registries: fonts, default attribute lists, styles, window attributes, colours, DPI.
#include <gtest/gtest.h>

#include <climits>

#include "ui/core/UIManager.h"

namespace {

// TearDown empties the shared registries after every test, so fonts, styles and attribute lists
// one test registers as shared do not show up in the next test.
class RegistryTest : public ::testing::Test {
protected:
    void TearDown() override { CPaintManagerUI::RemoveAllSharedResources(); }
};

// Adding a font under an id already in use replaces that entry. Lookups by id, by handle and by
// attributes all resolve to the replacement. A window's own font hides a shared one with the same
// id until the own font is removed.
TEST_F(RegistryTest, FontsReplaceByIdAndWindowFontsShadowSharedOnes) {
    CPaintManagerUI pm;
    HFONT first = pm.AddFont(3, L"First", 12, false, false, false);
    HFONT second = pm.AddFont(3, L"Second", 14, true, false, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The count is 1 after two adds with id 3, because the second add replaced the first.
    EXPECT_EQ(pm.GetCustomFontCount(), 1);
    EXPECT_EQ(pm.GetFont(3), second);
    EXPECT_STREQ(pm.GetFontInfo(3)->sFontName.GetData(), L"Second");
    EXPECT_TRUE(pm.GetFontInfo(3)->bBold);
    EXPECT_EQ(pm.GetFontInfo(second)->id, 3);
    EXPECT_EQ(pm.GetFontIndex(second), 3);
    EXPECT_EQ(pm.GetFont(L"Second", 14, true, false, false), second);
    // Boldness is part of the attribute match. The same face and size with bold false finds no
    // font.
    EXPECT_EQ(pm.GetFont(L"Second", 14, false, false, false), nullptr);
    // The font is made from the system GUI font with the markup's face, height and weight.
    LOGFONTW lf = {};
    // GetObjectW returns the number of bytes written and 0 on failure. The filled LOGFONT shows
    // the markup size stored as a negative height, which Win32 reads as character height.
    ASSERT_NE(GetObjectW(second, sizeof(lf), &lf), 0);
    EXPECT_STREQ(lf.lfFaceName, L"Second");
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);

    // The trailing true makes this a shared font. The next add with the same id and no flag makes
    // a window-own font that hides it.
    pm.AddFont(4, L"Shared", 20, false, true, false, true);
    pm.AddFont(4, L"Own", 21, false, false, false);
    EXPECT_STREQ(pm.GetFontInfo(4)->sFontName.GetData(), L"Own");
    // Removing the own font with id 4 uncovers the shared font with that id.
    pm.RemoveFont(4);
    EXPECT_STREQ(pm.GetFontInfo(4)->sFontName.GetData(), L"Shared");
    EXPECT_EQ(pm.GetFontIndex(L"Shared", 20, false, true, false, true), 4);
    // The shared flag takes part in the match: the same attributes without it give -1.
    EXPECT_EQ(pm.GetFontIndex(L"Shared", 20, false, true, false), -1);
    EXPECT_EQ(pm.GetFontIndex(L"shared", 20, false, true, false, true), -1); // face names are case-sensitive

    // Unknown and negative ids fall back to the default font.
    pm.SetDefaultFont(L"Default", 13, false, false, false);
    // Id 99 was never added, so the lookup returns the default font's info itself.
    EXPECT_EQ(pm.GetFontInfo(99), pm.GetDefaultFontInfo());
    EXPECT_EQ(pm.GetFont(99), pm.GetDefaultFontInfo()->hFont);
    EXPECT_NE(pm.GetFont(-1), nullptr);
    EXPECT_EQ(pm.GetFontInfo(-1)->iSize, 13);
    EXPECT_EQ(pm.GetDefaultFontInfo()->id, -1);

    // A window without its own default font uses the shared one, which starts as the
    // system GUI font.
    CPaintManagerUI other;
    EXPECT_NE(other.GetDefaultFontInfo()->hFont, nullptr);
    EXPECT_FALSE(other.GetDefaultFontInfo()->sFontName.IsEmpty());
    // The final true sets the shared default. pm has its own default from earlier, so it keeps
    // "Default".
    other.SetDefaultFont(L"SharedDefault", 15, false, false, false, true);
    EXPECT_STREQ(other.GetDefaultFontInfo()->sFontName.GetData(), L"SharedDefault");
    EXPECT_STREQ(pm.GetDefaultFontInfo()->sFontName.GetData(), L"Default");

    // RemoveAllFonts clears only the window's own fonts. The one shared font (id 4) survives. With
    // the shared argument it is counted as 1 and found at index 0, and index 1 is null.
    pm.RemoveAllFonts();
    EXPECT_EQ(pm.GetCustomFontCount(), 0);
    EXPECT_EQ(pm.GetCustomFontCount(true), 1);
    EXPECT_NE(pm.GetFontInfo(0, true), nullptr);
    EXPECT_EQ(pm.GetFontInfo(1, true), nullptr);
}

// Default attribute lists are keyed by class name, case-sensitively. A second add for the same
// name replaces the first. A list stays in its own window unless it is added as shared or while
// sharing is forced.
TEST_F(RegistryTest, DefaultListsStylesAndWindowAttributes) {
    CPaintManagerUI pm, other;
    pm.AddDefaultAttributeList(L"Button", L"width=\"1\"");
    pm.AddDefaultAttributeList(L"Button", L"width=\"2\""); // replaces
    EXPECT_STREQ(pm.GetDefaultAttributeList(L"Button"), L"width=\"2\"");
    EXPECT_EQ(pm.GetDefaultAttributeList(L"button"), nullptr);
    EXPECT_EQ(other.GetDefaultAttributeList(L"Button"), nullptr);

    // A shared style is visible from another manager. An own style with the same name hides it in
    // pm. RemoveStyle removes only the own one and returns false once no own style is left.
    pm.AddStyle(L"s", L"a=\"shared\"", true);
    EXPECT_STREQ(other.GetStyle(L"s"), L"a=\"shared\"");
    pm.AddStyle(L"s", L"a=\"own\"");
    EXPECT_STREQ(pm.GetStyle(L"s"), L"a=\"own\"");
    EXPECT_TRUE(pm.RemoveStyle(L"s"));
    EXPECT_STREQ(pm.GetStyle(L"s"), L"a=\"shared\"");
    EXPECT_FALSE(pm.RemoveStyle(L"s"));

    // While forcing is on, an add without the shared flag still goes to the shared registry, so
    // `other` sees it.
    pm.SetForceUseSharedRes(true);
    pm.AddDefaultAttributeList(L"Label", L"x=\"1\"");
    pm.SetForceUseSharedRes(false);
    EXPECT_STREQ(other.GetDefaultAttributeList(L"Label"), L"x=\"1\"");

    // Window custom attributes keep their first value, so the add of "2" changes nothing. The
    // empty value for "b" is not stored.
    pm.AddWindowCustomAttribute(L"a", L"1");
    pm.AddWindowCustomAttribute(L"a", L"2");
    pm.AddWindowCustomAttribute(L"b", L"");
    EXPECT_STREQ(pm.GetWindowCustomAttribute(L"a"), L"1");
    EXPECT_EQ(pm.GetWindowCustomAttribute(L"b"), nullptr);
    EXPECT_TRUE(pm.RemoveWindowCustomAttribute(L"a"));
    EXPECT_EQ(pm.GetWindowCustomAttribute(L"a"), nullptr);
}

// A shared default colour reaches every manager that never set its own, including managers created
// later. A window-own colour is not touched by it.
TEST_F(RegistryTest, SharedDefaultColoursFollowIntoWindowsThatKeptThem) {
    CPaintManagerUI keeps, own;
    EXPECT_EQ(keeps.GetDefaultFontColor(), 0xFF000000u);
    own.SetDefaultFontColor(0xFF112233);
    keeps.SetDefaultFontColor(0xFF445566, true);
    EXPECT_EQ(keeps.GetDefaultFontColor(), 0xFF445566u);
    EXPECT_EQ(own.GetDefaultFontColor(), 0xFF112233u);
    CPaintManagerUI later;
    EXPECT_EQ(later.GetDefaultFontColor(), 0xFF445566u);
    keeps.SetDefaultFontColor(0xFF000000, true); // restore for other tests in this process
    // A fresh manager's default link colour and default selected background colour.
    EXPECT_EQ(later.GetDefaultLinkFontColor(), 0xFF0000FFu);
    EXPECT_EQ(later.GetDefaultSelectedBkColor(), 0xFFBAE4FFu);
}

// The scale percentage is DPI * 100 / 96, so SetScale(144) reads back 150. Scaling rounds halves
// away from zero: 5 * 1.5 = 7.5 gives 8, and -5 gives -8. ScaleBack(8) is 8 / 1.5 = 5.33, which
// gives 5.
TEST(Dpi, ScaleIsIdentityAt96AndRoundsLikeMulDiv) {
    CDPI dpi;
    EXPECT_EQ(dpi.GetScale(), 100);
    EXPECT_EQ(dpi.Scale(37), 37);
    EXPECT_EQ(dpi.GetDPI(), 96);
    dpi.SetScale(144);
    EXPECT_EQ(dpi.GetScale(), 150);
    EXPECT_EQ(dpi.Scale(5), 8); // 7.5 rounds away from zero
    EXPECT_EQ(dpi.Scale(-5), -8);
    EXPECT_EQ(dpi.ScaleBack(8), 5);
    // The left edge and the width are scaled separately, and then right = left + width. Here left
    // goes 1 to 2 and width goes 3 to 5, so right is 7. Scaling right on its own would give 4 *
    // 1.5 = 6.
    RECT rc{1, 1, 4, 5};
    dpi.Scale(&rc);
    EXPECT_EQ(rc.left, 2);      // 1.5 -> 2
    EXPECT_EQ(rc.right, 2 + 5); // width 3 -> 4.5 -> 5
    dpi.SetDPIAwareness(1);     // system aware: the first scale set stays
    EXPECT_EQ(dpi.GetScale(), 100);
    // With awareness 0, Scale leaves values unchanged.
    dpi.SetDPIAwareness(0);
    EXPECT_EQ(dpi.Scale(5), 5);
}

TEST(Dpi, ExtremeRectanglesStayInRange) {
    // Widths past INT_MAX (as markup can give) neither overflow nor wrap round.
    for (int awareness : {0, 2}) {
        CDPI dpi;
        dpi.SetDPIAwareness(awareness);
        RECT rc{INT_MIN, 0, INT_MAX, 10};
        dpi.Scale(&rc);
        EXPECT_EQ(rc.left, INT_MIN);
        EXPECT_GE(rc.right, rc.left);
        // Edges close to INT_MAX are clamped to INT_MAX after scaling rather than wrapping to
        // negative.
        RECT far{INT_MAX - 5, INT_MAX - 5, INT_MAX, INT_MAX};
        dpi.Scale(&far);
        EXPECT_EQ(far.right, INT_MAX);
        EXPECT_EQ(far.bottom, INT_MAX);
    }
}

} // namespace
