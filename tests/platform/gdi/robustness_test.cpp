// Extreme and malformed arguments: clean results, no overflow, no unbounded work.
#include "tests/platform/gdi/gdi_test_util.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// RGB(1, 2, 3) at full alpha reads 0xFF010203, and all 64 pixels of the 8 x 8 surface must take it
// although the rectangle spans the whole int range.
TEST(Robustness, ExtremeCoordinatesAreClippedNotOverflowed) {
    DibDc d(8, 8);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    RECT huge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    EXPECT_EQ(FillRect(d.dc, &huge, brush), 1);
    EXPECT_EQ(d.count(0xFF010203u), 64);
    // With the window origin at INT_MIN, INT_MAX, mapping any logical coordinate to device space
    // leaves the int range; the fill must still report success.
    SetWindowOrgEx(d.dc, INT_MIN, INT_MAX, nullptr);
    EXPECT_EQ(FillRect(d.dc, &huge, brush), 1);
    SetWindowOrgEx(d.dc, 0, 0, nullptr);
    EXPECT_EQ(IntersectClipRect(d.dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX), SIMPLEREGION);
    HPEN pen = CreatePen(PS_DOT, 1, RGB(9, 9, 9));
    HGDIOBJ old = SelectObject(d.dc, pen);
    MoveToEx(d.dc, INT_MIN, 3, nullptr);
    EXPECT_TRUE(LineTo(d.dc, INT_MAX, 3)); // clipped geometrically, not walked
    EXPECT_TRUE(Rectangle(d.dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    // Corner ellipse sizes of INT_MAX by INT_MIN, one of them negative, must be accepted as well.
    EXPECT_TRUE(RoundRect(d.dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MIN));
    SelectObject(d.dc, old);
    DeleteObject(pen);
    RECT text = huge;
    // Only that these calls return is checked; their results and the changed rectangle are not.
    DrawTextW(d.dc, L"x", -1, &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    DrawTextW(d.dc, L"x", -1, &text, DT_CALCRECT);
    // TRIVERTEX colour channels are 16-bit, so 0xFF00 is the top of each 8-bit channel.
    TRIVERTEX v[2] = {{INT_MIN, INT_MIN, 0, 0, 0, 0}, {INT_MAX, INT_MAX, 0xFF00, 0xFF00, 0xFF00, 0xFF00}};
    GRADIENT_RECT gr{0, 1};
    EXPECT_TRUE(GradientFill(d.dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H));
    DeleteObject(brush);
}

// The stretch runs from -100000000 to 4, so each source pixel spans 50000002 destination pixels
// and the whole 4 x 4 destination lies in the last source row and column. The source is all green,
// so (3, 3) must be green in both stretch modes.
TEST(Robustness, HugeStretchesOnlyComputeWhatIsVisible) {
    DibDc src(2, 2, false, 0xFF00FF00u);
    DibDc dst(4, 4);
    for (int mode : {COLORONCOLOR, HALFTONE}) {
        SetStretchBltMode(dst.dc, mode);
        EXPECT_TRUE(
            StretchBlt(dst.dc, -100000000, -100000000, 100000004, 100000004, src.dc, 0, 0, 2, 2, SRCCOPY));
        EXPECT_EQ(dst.at(3, 3), 0xFF00FF00u) << mode;
    }
    // A width of INT_MIN here, and widths of INT_MAX for AlphaBlend and BitBlt below, are expected
    // to fail rather than be computed.
    EXPECT_FALSE(StretchBlt(dst.dc, 0, 0, INT_MIN, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // -50000000 plus 100000000 ends at 50000000, so the blend covers the whole destination while
    // nearly all of it is off the surface.
    EXPECT_TRUE(AlphaBlend(dst.dc, -50000000, -50000000, 100000000, 100000000, src.dc, 0, 0, 2, 2, bf));
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, INT_MAX, 1, src.dc, 0, 0, 2, 2, bf));
    // The destination square lies wholly above and left of the surface, and the source origin plus
    // its width would pass INT_MAX; the call must still succeed.
    EXPECT_TRUE(BitBlt(dst.dc, INT_MIN, INT_MIN, 100, 100, src.dc, INT_MAX, INT_MAX, SRCCOPY));
    EXPECT_FALSE(BitBlt(dst.dc, 0, 0, INT_MAX, 1, src.dc, 0, 0, SRCCOPY));
}

// The stored region may be narrowed, but its box must still reach beyond 1 << 26 (67108864).
TEST(Robustness, RegionsStayInsideTheCoordinateSpace) {
    HRGN r = CreateRectRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    RECT box{};
    EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
    EXPECT_GT(box.right, 1 << 26);
    // Moving right by INT_MAX would leave the coordinate space, so OffsetRgn returns ERROR and the
    // region keeps its old place.
    EXPECT_EQ(OffsetRgn(r, INT_MAX, 0), ERROR);
    EXPECT_TRUE(PtInRegion(r, 0, 0)); // unchanged by the refused offset
    // Ellipse sizes of INT_MAX give a null handle. With 10 x 10 corners on the same box, a region
    // is made. The point at -(1 << 27) on both axes must lie outside it and the origin inside.
    EXPECT_EQ(CreateRoundRectRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX), nullptr);
    HRGN round = CreateRoundRectRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 10, 10);
    EXPECT_NE(round, nullptr);
    EXPECT_FALSE(PtInRegion(round, -(1 << 27), -(1 << 27)));
    EXPECT_TRUE(PtInRegion(round, 0, 0));
    // Left equals right, so the rectangle is empty: GetRgnBox reports NULLREGION, and offsetting
    // an empty region even by INT_MAX stays NULLREGION instead of failing.
    HRGN empty = CreateRectRgn(5, 5, 5, 9);
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    EXPECT_EQ(OffsetRgn(empty, INT_MAX, INT_MAX), NULLREGION);
    DeleteObject(r);
    DeleteObject(round);
    DeleteObject(empty);
}

// 0x10 is a value no call here created. Each call on it must report failure in its own form: 0,
// FALSE or ERROR.
TEST(Robustness, BadHandlesAndNullPointers) {
    HDC bogus = reinterpret_cast<HDC>(0x10);
    RECT r{0, 0, 1, 1};
    EXPECT_EQ(FillRect(bogus, &r, (HBRUSH)GetStockObject(BLACK_BRUSH)), 0);
    EXPECT_EQ(DrawTextW(bogus, L"x", -1, &r, 0), 0);
    EXPECT_FALSE(TextOutW(bogus, 0, 0, L"x", 1));
    EXPECT_EQ(SaveDC(bogus), 0);
    EXPECT_EQ(GetClipBox(bogus, &r), ERROR);
    EXPECT_EQ(CombineRgn(nullptr, nullptr, nullptr, RGN_OR), ERROR);
    EXPECT_FALSE(PtInRegion(nullptr, 0, 0));
    EXPECT_EQ(GetObjectW(nullptr, 0, nullptr), 0);
    DibDc d(2, 2);
    EXPECT_EQ(FillRect(d.dc, nullptr, (HBRUSH)GetStockObject(BLACK_BRUSH)), 0);
    EXPECT_EQ(FillRect(d.dc, &r, reinterpret_cast<HBRUSH>(d.dc)), 0); // a DC is no brush
    EXPECT_FALSE(GetTextMetricsW(d.dc, nullptr));
    EXPECT_FALSE(GetTextExtentPoint32W(d.dc, nullptr, 3, nullptr));
    EXPECT_FALSE(GradientFill(d.dc, nullptr, 0, nullptr, 0, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
    // A DC deleted while objects are selected releases them; deleting them afterwards works.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateCompatibleBitmap(dc, 2, 2);
    HFONT font = CreateFontW(-12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
    // Both the bitmap and the font are selected, so DeleteDC must release both; afterwards the
    // bitmap can be deleted on its own.
    SelectObject(dc, bm);
    SelectObject(dc, font);
    EXPECT_TRUE(DeleteObject(font)); // deferred while selected
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(bm));
    EXPECT_FALSE(DeleteObject(font)); // went with the DC
}

} // namespace
