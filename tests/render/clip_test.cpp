// The clip-region guard: rectangles, rounded corners, nesting and restoring.
#include "tests/render/render_test_util.h"

#include <climits>

namespace {

// The tests count 0xFF000000 as a painted pixel, so a fill with this brush is expected to leave
// exactly that value in the bitmap.
const HBRUSH kBlack = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));

// Fills the whole bitmap through the current clip and counts what was painted.
int paintedThroughClip(DibDc& d) {
    // Clearing every pixel to 0 first means that only pixels painted by this call are counted; the
    // loop treats bits as width * height contiguous 32-bit pixels.
    for (int i = 0; i < d.width * d.height; ++i)
        d.bits[i] = 0;
    RECT all{0, 0, d.width, d.height};
    FillRect(d.dc, &all, kBlack);
    return d.count(0xFF000000u);
}

// GenerateClip limits drawing to the rectangle, right and bottom edges excluded, and records the
// DC and rectangle in the guard: (12 - 2) by (8 - 3) gives 50 pixels, column 12 stays clear, and
// leaving the scope must bring back the unclipped 20 by 20 bitmap.
TEST(RenderClip, GenerateClipNarrowsAndTheDestructorRestores) {
    DibDc d(20, 20);
    {
        CRenderClip clip;
        CRenderClip::GenerateClip(d.dc, RECT{2, 3, 12, 8}, clip);
        EXPECT_EQ(clip.hDC, d.dc);
        EXPECT_EQ(clip.rcItem.right, 12);
        EXPECT_EQ(paintedThroughClip(d), 10 * 5);
        EXPECT_EQ(d.at(2, 3), 0xFF000000u);
        EXPECT_EQ(d.at(12, 3), 0u);
    }
    // The guard has gone out of scope, so the fill reaches all 20 * 20 = 400 pixels again.
    EXPECT_EQ(paintedThroughClip(d), 400); // no clip before, none after
}

// A 5 by 5 corner ellipse on a 160 by 40 control must remove the outermost pixel at each corner
// while the middle of each edge still paints.
TEST(RenderClip, RoundClipCutsAllFourCornersOfTheControl) {
    DibDc d(160, 40, true);
    CRenderClip clip;
    CRenderClip::GenerateRoundClip(d.dc, RECT{0, 0, 160, 40}, RECT{0, 0, 160, 40}, 5, 5, clip);
    paintedThroughClip(d);
    for (POINT corner : {POINT{0, 0}, POINT{159, 0}, POINT{0, 39}, POINT{159, 39}})
        EXPECT_EQ(d.at(corner.x, corner.y), 0u) << corner.x << "," << corner.y;
    for (POINT edge : {POINT{80, 0}, POINT{80, 39}, POINT{0, 20}, POINT{159, 20}})
        EXPECT_EQ(d.at(edge.x, edge.y), 0xFF000000u) << edge.x << "," << edge.y;
    rendertest::SavePicture(d.dc, "round_clip");
}

// The inner rectangle is intersected with the outer rounded region, so its 10 by 10 square loses
// the pixels under the 20 by 20 corner curve. Once the inner guard is gone, the painted count must
// equal the rounded area again. Restoring only the bounding box would have painted all 1600
// pixels.
TEST(RenderClip, NestedGuardsRestoreTheOuterShapeNotItsBox) {
    DibDc d(40, 40);
    CRenderClip outer;
    CRenderClip::GenerateRoundClip(d.dc, RECT{0, 0, 40, 40}, RECT{0, 0, 40, 40}, 20, 20, outer);
    const int roundArea = paintedThroughClip(d);
    EXPECT_EQ(d.at(0, 0), 0u);
    {
        CRenderClip inner;
        CRenderClip::GenerateClip(d.dc, RECT{0, 0, 10, 10}, inner);
        int innerArea = paintedThroughClip(d);
        EXPECT_LT(innerArea, 100); // the round corner stays cut inside the inner rectangle
        EXPECT_EQ(d.at(0, 0), 0u);
        EXPECT_EQ(d.at(9, 9), 0xFF000000u);
    }
    // The outer guard's rounded clip is back, corners included.
    EXPECT_EQ(paintedThroughClip(d), roundArea);
    EXPECT_EQ(d.at(0, 0), 0u);
}

// The DC already has a 15 by 15 clip, and the guard's rectangle (5,5)-(30,30) is intersected with
// it. UseOldClipBegin brings back the earlier clip for one drawing, and UseOldClipEnd switches
// back to the guard's clip.
TEST(RenderClip, UseOldClipBeginAndEndSwitchForOneDrawing) {
    DibDc d(20, 20);
    HRGN previous = CreateRectRgn(0, 0, 15, 15);
    SelectClipRgn(d.dc, previous);
    {
        CRenderClip clip;
        CRenderClip::GenerateClip(d.dc, RECT{5, 5, 30, 30}, clip);
        EXPECT_EQ(paintedThroughClip(d), 10 * 10); // (5,5)-(15,15)
        CRenderClip::UseOldClipBegin(d.dc, clip);
        EXPECT_EQ(paintedThroughClip(d), 15 * 15);
        CRenderClip::UseOldClipEnd(d.dc, clip);
        EXPECT_EQ(paintedThroughClip(d), 10 * 10); // the guard's clip, still inside the old one
    }
    EXPECT_EQ(paintedThroughClip(d), 15 * 15);
    DeleteObject(previous);
}

// The null, made-up and deleted DC handles have no expectations: the calls only have to return.
// The extreme rectangle and ellipse sizes likewise only have to pass through without failing.
TEST(RenderClip, BadHandlesAndExtremeRectangles) {
    HDC forged = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x4321));
    HDC stale = CreateCompatibleDC(nullptr);
    DeleteDC(stale);
    for (HDC bad : {HDC(nullptr), forged, stale}) {
        CRenderClip clip;
        CRenderClip::GenerateClip(bad, RECT{0, 0, 10, 10}, clip);
        CRenderClip::UseOldClipBegin(bad, clip);
        CRenderClip::UseOldClipEnd(bad, clip);
        CRenderClip round;
        CRenderClip::GenerateRoundClip(bad, RECT{0, 0, 10, 10}, RECT{0, 0, 10, 10}, 3, 3, round);
    }
    DibDc d(8, 8);
    {
        CRenderClip clip;
        CRenderClip::GenerateRoundClip(d.dc, RECT{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                                       RECT{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, INT_MAX, INT_MIN, clip);
        CRenderClip again; // a guard made twice restores the first clip before the second
        CRenderClip::GenerateClip(d.dc, RECT{0, 0, 2, 2}, again);
        CRenderClip::GenerateClip(d.dc, RECT{0, 0, 3, 3}, again);
        // Only the second rectangle counts, 3 * 3 = 9 pixels, with the earlier clips no longer in
        // effect.
        EXPECT_EQ(paintedThroughClip(d), 9);
    }
    // All 8 * 8 = 64 pixels paint after the scope, so neither the extreme round clip nor the
    // twice-made guard is left behind.
    EXPECT_EQ(paintedThroughClip(d), 64);
    // A guard whose DC went away before it does leaves cleanly.
    DibDc* gone = new DibDc(4, 4);
    // The bitmap's DC is deleted while late is still alive, so the guard's destructor runs at the
    // end of the test against a DC that no longer exists.
    CRenderClip late;
    CRenderClip::GenerateClip(gone->dc, RECT{0, 0, 2, 2}, late);
    delete gone;
}

} // namespace
