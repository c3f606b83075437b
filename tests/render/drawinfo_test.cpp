// Image descriptions: every key and value form, the modify string, scaled variants.
#include "tests/markup/markup_test_util.h"
#include "tests/render/image_fixtures.h"
#include "tests/render/render_test_util.h"

#include <climits>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Compares all four edges one by one, because RECT has no equality operator. Each rectangle check
// below then reads as a single expectation.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Gives one description with every supported key. Values come in different written forms: mask
// with '#', fillcolor with '0x', and the booleans as 'TRUE', 'true' and 'True', which must all
// read as true.
TEST(DrawInfo, EveryKeyAndValueForm) {
    CPaintManagerUI manager;
    TDrawInfo info;
    // A fresh manager is passed. It is at 100 %, so the rectangles and sizes below come back
    // exactly as written.
    info.Parse(
        L"file='btn.png' restype='PNG' dest='1,2,30,40' source='0,40,160,80' corner='5,6,7,8' "
        L"mask='#FFFF00FF' fade='128' hole='TRUE' xtiled='true' ytiled='True' hsl='true' "
        L"padding='1,2,3,4' align='center' valign='bottom' width='16' height='12' fillcolor='0x80102030'",
        nullptr, &manager);
    EXPECT_STREQ(info.sImageName.GetData(), L"btn.png");
    EXPECT_STREQ(info.sResType.GetData(), L"PNG");
    EXPECT_TRUE(SameRect(info.rcDest, RECT{1, 2, 30, 40}));
    EXPECT_TRUE(SameRect(info.rcSource, RECT{0, 40, 160, 80}));
    EXPECT_TRUE(SameRect(info.rcCorner, RECT{5, 6, 7, 8}));
    EXPECT_TRUE(SameRect(info.rcPadding, RECT{1, 2, 3, 4}));
    EXPECT_EQ(info.dwMask, 0xFFFF00FFu);
    EXPECT_EQ(info.uFade, 128);
    EXPECT_TRUE(info.bHole && info.bTiledX && info.bTiledY && info.bHSL);
    // align and valign are merged into one flag word, so 'center' and 'bottom' must both show up
    // in uAlign.
    EXPECT_EQ(info.uAlign, (UINT)(DT_CENTER | DT_BOTTOM));
    EXPECT_EQ(info.width, 16);
    EXPECT_EQ(info.height, 12);
    EXPECT_EQ(info.dwFillColor, 0x80102030u);
    // The raw description is stored unchanged, so its first 14 characters are the file key as
    // given.
    EXPECT_EQ(info.sDrawString.Left(14), L"file='btn.png'");
    // No modify text was passed, so the stored modify string stays empty.
    EXPECT_TRUE(info.sDrawModify.IsEmpty());
}

// The modify text is parsed after the image text, so a key it repeats wins while keys it leaves
// out keep the image's values. In the vcenter row only align is replaced, giving DT_CENTER |
// DT_VCENTER.
TEST(DrawInfo, ModifyOverridesAndValuesTable) {
    struct Case {
        const wchar_t* image;
        const wchar_t* modify;
        const wchar_t* name;
        BYTE fade;
        // Expected flags. 0 stands where only left, top or an unknown word such as 'middle'
        // remains, since those add no bit.
        UINT align;
        bool hole;
    } cases[] = {
        {L"png_question.png", nullptr, L"png_question.png", 255, 0, false}, // a bare name
        {L"file='a.png'", L"file='b.png'", L"b.png", 255, 0, false},
        {L"res='a.png' fade='10'", L"fade='20'", L"a.png", 20, 0, false},
        {L"file='a.png' fade='300'", nullptr, L"a.png", 255, 0, false}, // clamped to 8 bits
        {L"file='a.png' fade='-4'", nullptr, L"a.png", 0, 0, false},
        {L"file='a.png' hole='true'", L"hole='false'", L"a.png", 255, 0, false},
        {L"file='a.png' hole='yes'", nullptr, L"a.png", 255, 0, false},
        {L"file='a.png' align='right' valign='vcenter'", L"align='center'", L"a.png", 255,
         DT_CENTER | DT_VCENTER, false},
        {L"file='a.png' align='right'", L"align='left' valign='middle'", L"a.png", 255, 0, false},
        {L"file='a.png' valign='bottom'", L"valign='top'", L"a.png", 255, 0, false},
        {L"  file = 'a.png'   hole = 'true' ", nullptr, L"a.png", 255, 0, true}, // blanks around =
        {L"file='a.png'hole='true'", nullptr, L"a.png", 255, 0, false},          // no space: scan ends
        {L"file='a.png' hole=true", nullptr, L"a.png", 255, 0, false},           // no quote: scan ends
        {L"file='a.png' hole='true", nullptr, L"a.png", 255, 0, false},          // unterminated
        {L"fade='5' file='' hole='true'", nullptr, L"fade='5' file='' hole='true'", 5, 0,
         true},                                                                             // empty value
        {L"FILE='a.png' Hole='true'", nullptr, L"FILE='a.png' Hole='true'", 255, 0, false}, // keys are exact
        {L"file='\x4E2D\x6587.png'", nullptr, L"\x4E2D\x6587.png", 255, 0, false},
        {L"", L"file='m.png'", L"m.png", 255, 0, false},
    };
    // When no file key is read, the whole text becomes the image name. That covers the bare name,
    // the empty value and the upper-case keys.
    for (const Case& c : cases) {
        TDrawInfo info;
        // No manager is passed here, so nothing is scaled and no scaled file is looked for.
        info.Parse(c.image, c.modify, nullptr);
        // Each failure message carries the row's image text, so failing rows can be told apart.
        EXPECT_STREQ(info.sImageName.GetData(), c.name) << c.image;
        EXPECT_EQ(info.uFade, c.fade) << c.image;
        EXPECT_EQ(info.uAlign, c.align) << c.image;
        EXPECT_EQ(info.bHole, c.hole) << c.image;
    }
}

// Each value is read only as far as it parses. source '1,2' fills left and top, and right and
// bottom stay 0. In corner, 2147483648 becomes 1 << 27 = 134217728 and -2147483649 becomes
// -134217728, then 'x' stops the list.
TEST(DrawInfo, NumbersAndColoursReadAsFarAsTheyParse) {
    TDrawInfo info;
    info.Parse(L"file='a' source='1,2' corner='2147483648,-2147483649,x,4' mask='zz' fillcolor='#1FFFFFFFF' "
               L"width='-3'",
               nullptr, nullptr);
    EXPECT_TRUE(SameRect(info.rcSource, RECT{1, 2, 0, 0}));
    EXPECT_TRUE(SameRect(info.rcCorner, RECT{1 << 27, -(1 << 27), 0, 0})); // held to the drawing range
    // 'zz' holds no hex digit, so the mask stays 0.
    EXPECT_EQ(info.dwMask, 0u);
    // Nine hex digits overflow 32 bits, and the result saturates at 0xFFFFFFFF.
    EXPECT_EQ(info.dwFillColor, 0xFFFFFFFFu);
    // A negative width is kept as written, not clamped to zero.
    EXPECT_EQ(info.width, -3);
}

// Clear resets the parsed fields to their defaults (fade 255, flags off, rectangles zero) but
// keeps sResType. The next Parse, whose text has no restype, empties it again, so Parse does not
// build on what Clear left.
TEST(DrawInfo, ClearKeepsTheResourceTypeAndParseStartsAfresh) {
    TDrawInfo info;
    info.Parse(L"file='a.png' restype='PNG' fade='3' hole='true' dest='1,1,2,2'", L"xtiled='true'", nullptr);
    info.Clear();
    EXPECT_TRUE(info.sDrawString.IsEmpty());
    EXPECT_TRUE(info.sImageName.IsEmpty());
    EXPECT_STREQ(info.sResType.GetData(), L"PNG");
    EXPECT_EQ(info.uFade, 255);
    EXPECT_FALSE(info.bHole || info.bTiledX);
    EXPECT_TRUE(SameRect(info.rcDest, RECT{0, 0, 0, 0}));
    info.Parse(L"file='b.png'", nullptr, nullptr);
    EXPECT_TRUE(info.sResType.IsEmpty());
}

// At a scale of 192 the values double. dest 2,3,12,13 becomes 4,6,24,26, padding 1,1,2,2 becomes
// 2,2,4,4, and width 8 and height 9 become 16 and 18.
TEST(DrawInfo, DestPaddingWidthAndHeightScaleWithTheWindow) {
    CPaintManagerUI manager;
    manager.GetDPIObj()->SetScale(192); // 200 %
    TDrawInfo info;
    info.Parse(L"file='none.png' dest='2,3,12,13' padding='1,1,2,2' source='1,1,5,5' corner='1,2,3,4' "
               L"width='8' height='9'",
               nullptr, &manager);
    EXPECT_TRUE(SameRect(info.rcDest, RECT{4, 6, 24, 26}));
    EXPECT_TRUE(SameRect(info.rcPadding, RECT{2, 2, 4, 4}));
    EXPECT_EQ(info.width, 16);
    EXPECT_EQ(info.height, 18);
    // Without a scaled file, source and corner stay as written: the bitmap is stretched.
    EXPECT_TRUE(SameRect(info.rcSource, RECT{1, 1, 5, 5}));
    EXPECT_TRUE(SameRect(info.rcCorner, RECT{1, 2, 3, 4}));
    EXPECT_STREQ(info.sImageName.GetData(), L"none.png");
}

// SkinTest supplies WriteFile and Folder, which lay out the skin directory on disk.
class ScaledVariant : public SkinTest {};

TEST_F(ScaledVariant, AScaledFileIsUsedWithSourceAndCornerScaled) {
    WriteFile("skin/btn_close.png", fixtures::Png(2, 2, fixtures::Solid(0xFF000000u)));
    WriteFile("skin/btn_close@150.png", fixtures::Png(3, 3, fixtures::Solid(0xFFFFFFFFu)));
    WriteFile("skin/a.b.png", fixtures::Png(2, 2, fixtures::Solid(0xFF000000u)));
    // The resource path must be set before Parse, because the scaled file is looked up while
    // parsing.
    CPaintManagerUI::SetResourcePath((Folder() + L"skin").c_str());
    CPaintManagerUI manager;
    manager.GetDPIObj()->SetScale(144); // 150 %
    TDrawInfo info;
    info.Parse(L"file='btn_close.png' source='0,0,20,20' corner='2,2,2,2'", nullptr, &manager);
    EXPECT_STREQ(info.sImageName.GetData(), L"btn_close@150.png");
    EXPECT_TRUE(SameRect(info.rcSource, RECT{0, 0, 30, 30}));
    EXPECT_TRUE(SameRect(info.rcCorner, RECT{3, 3, 3, 3})); // four widths, scaled like a rectangle
    // Every dot is replaced; that file does not exist, so the name stays.
    info.Parse(L"file='a.b.png' source='0,0,2,2'", nullptr, &manager);
    EXPECT_STREQ(info.sImageName.GetData(), L"a.b.png");
    // No scaled file was taken, so source stays unscaled.
    EXPECT_TRUE(SameRect(info.rcSource, RECT{0, 0, 2, 2}));
    // At 100 % nothing is looked for.
    CPaintManagerUI plain;
    info.Parse(L"file='btn_close.png' source='0,0,20,20'", nullptr, &plain);
    EXPECT_STREQ(info.sImageName.GetData(), L"btn_close.png");
}

// Records are cached per pair of description and modify text. A different modify gives another
// record, the same pair gives the same pointer, and empty or null texts give nullptr.
TEST(DrawInfo, TheManagerCachesOneRecordPerDescriptionAndModify) {
    CPaintManagerUI manager;
    const TDrawInfo* a = manager.GetDrawInfo(L"file='a.png'", L"fade='10'");
    const TDrawInfo* b = manager.GetDrawInfo(L"file='a.png'", L"fade='20'");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->uFade, 10);
    EXPECT_EQ(b->uFade, 20);
    EXPECT_EQ(manager.GetDrawInfo(L"file='a.png'", L"fade='10'"), a);
    EXPECT_EQ(manager.GetDrawInfo(L"", L""), nullptr);
    EXPECT_EQ(manager.GetDrawInfo(nullptr, nullptr), nullptr);
    // Texts that join to the same key still get their own records.
    const TDrawInfo* joinedA = manager.GetDrawInfo(L"a.png", L"x");
    const TDrawInfo* joinedB = manager.GetDrawInfo(L"a.pngx", L"");
    ASSERT_NE(joinedA, joinedB);
    EXPECT_STREQ(joinedA->sImageName.GetData(), L"a.png");
    EXPECT_STREQ(joinedB->sImageName.GetData(), L"a.pngx");
    // Asking again for the second pair returns its own record, not the first one's.
    EXPECT_EQ(manager.GetDrawInfo(L"a.pngx", L""), joinedB);
    // Removing one pair makes the next request parse it afresh. Only the value is checked, not the
    // pointer.
    manager.RemoveDrawInfo(L"file='a.png'", L"fade='10'");
    const TDrawInfo* again = manager.GetDrawInfo(L"file='a.png'", L"fade='10'");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->uFade, 10);
    // Removing a pair that was never added must simply return.
    manager.RemoveDrawInfo(L"never", L"added");
    // After the whole cache is emptied, a request still yields a freshly parsed record.
    manager.RemoveAllDrawInfos();
    EXPECT_EQ(manager.GetDrawInfo(L"a.png", L"x")->sImageName, L"a.png");
}

TEST(DrawInfo, KeysTakenByOtherDescriptionsDoNotMixThem) {
    // Markup can put any character into a description, also the ones a second key for joined
    // texts is made with: each pair of texts still gets its own record, every time.
    CPaintManagerUI manager;
    // The literals are split after each \x1, because a hex escape takes every following hex digit
    // and would otherwise swallow the 'b', '0' or '1'.
    const std::pair<LPCTSTR, LPCTSTR> pairs[] = {
        {L"ab", L""},
        {L"a\x1"
         L"b",
         L""},
        {L"a\x1"
         L"0\x1"
         L"b",
         L""},
        {L"a\x1"
         L"1\x1"
         L"b",
         L""},
        {L"a", L"b"},
        {L"", L"ab"},
    };
    // Round 0 stores each record pointer. Round 1 must get the identical pointers back.
    std::vector<const TDrawInfo*> records;
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(pairs); ++i) {
            const TDrawInfo* info = manager.GetDrawInfo(pairs[i].first, pairs[i].second);
            ASSERT_NE(info, nullptr) << i;
            // The stored texts match the request exactly. This shows no pair was answered with
            // another pair's record, even when their joined texts are equal.
            EXPECT_EQ(info->sDrawString, pairs[i].first) << i;
            EXPECT_EQ(info->sDrawModify, pairs[i].second) << i;
            if (round == 0)
                records.push_back(info);
            else
                EXPECT_EQ(info, records[i]) << i; // cached, not parsed again
        }
    // Removing one leaves the others found; it is parsed anew on the next request.
    manager.RemoveDrawInfo(L"a", L"b");
    // The pair ("", "ab") joins to the same text as the removed ("a", "b"), yet its record
    // survives the removal.
    EXPECT_EQ(manager.GetDrawInfo(L"", L"ab"), records[5]);
    EXPECT_EQ(manager.GetDrawInfo(L"a\x1"
                                  L"0\x1"
                                  L"b",
                                  L""),
              records[2]);
    // The removed pair is parsed again with its own texts.
    const TDrawInfo* again = manager.GetDrawInfo(L"a", L"b");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->sDrawString, L"a");
    EXPECT_EQ(again->sDrawModify, L"b");
}

} // namespace
