// Image drawing: nine-grid corners, sources, tiling, fade, hole and the translucent path.
#include "tests/markup/markup_test_util.h"
#include "tests/render/image_fixtures.h"
#include "tests/render/render_test_util.h"

#include <climits>
#include <memory>

namespace {

// Frees every loaded image through CRenderEngine::FreeImage when its ImagePtr goes out of scope,
// so an ASSERT that leaves a test early still releases the bitmaps.
struct ImageDeleter {
    void operator()(TImageInfo* p) const { CRenderEngine::FreeImage(p); }
};
using ImagePtr = std::unique_ptr<TImageInfo, ImageDeleter>;

// Decodes the encoded bytes with LoadImageFromMemory. A failed decode gives an empty ImagePtr,
// which the tests catch with ASSERT_TRUE before they touch hBitmap. The const_cast is there only
// because the API takes a non-const LPBYTE.
ImagePtr Load(const std::string& bytes) {
    return ImagePtr(CRenderEngine::LoadImageFromMemory(
        reinterpret_cast<LPBYTE>(const_cast<char*>(bytes.data())), static_cast<DWORD>(bytes.size())));
}

// Each of the nine regions has its own opaque colour, so one pixel read back tells which source
// region it came from. Alpha is 0xFF throughout, so premultiplying on load leaves the values
// unchanged.
const uint32_t kTL = 0xFFFF0000u, kTR = 0xFF00FF00u, kBL = 0xFF0000FFu, kBR = 0xFFFFFF00u;
const uint32_t kTop = 0xFF00FFFFu, kBottom = 0xFFFF00FFu, kLeft = 0xFF804000u, kRight = 0xFF004080u;
const uint32_t kMiddle = 0xFF202020u;

// A 10 x 10 nine-grid source with 2-pixel borders, each part in its own colour.
uint32_t NineGrid(int x, int y) {
    // Columns and rows 0-1 are the left and top border, and 8-9 are the right and bottom border.
    // For example, (9, 0) is top and right and gives kTR, (0, 5) gives kLeft, and (5, 5) gives
    // kMiddle.
    const bool left = x < 2, right = x >= 8, top = y < 2, bottom = y >= 8;
    if (top) return left ? kTL : right ? kTR : kTop;
    if (bottom) return left ? kBL : right ? kBR : kBottom;
    return left ? kLeft : right ? kRight : kMiddle;
}

// Checks a nine-grid drawn at (x0, y0) with size w x h. x1 and y1 are the last pixels inside, so
// the right and bottom edges of the destination are exclusive.
void ExpectNineGrid(DibDc& d, int x0, int y0, int w, int h, bool exactEdges) {
    const int x1 = x0 + w - 1, y1 = y0 + h - 1;
    // Corners land pixel-exact, all four pixels of each.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            // i and j count inward from each end. With x0 = 3 and w = 32, x1 = 34, so the
            // top-right corner must cover columns 34 and 33.
            EXPECT_EQ(d.at(x0 + i, y0 + j), kTL);
            EXPECT_EQ(d.at(x1 - i, y0 + j), kTR);
            EXPECT_EQ(d.at(x0 + i, y1 - j), kBL);
            EXPECT_EQ(d.at(x1 - i, y1 - j), kBR);
        }
    // Single sample points halfway along each edge and in the centre, far from any seam between
    // pieces, so they hold even when HALFTONE averages neighbouring pixels. With (3, 4, 32, 20),
    // cx = 19 and cy = 14.
    const int cx = x0 + w / 2, cy = y0 + h / 2;
    EXPECT_EQ(d.at(cx, y0), kTop);
    EXPECT_EQ(d.at(cx, y1), kBottom);
    EXPECT_EQ(d.at(x0, cy), kLeft);
    EXPECT_EQ(d.at(x1, cy), kRight);
    EXPECT_EQ(d.at(cx, cy), kMiddle);
    // Whole rows and columns next to the corners are checked only for the nearest-pixel path.
    // Averaging at the seams would mix kTop with kMiddle there.
    if (exactEdges) {
        for (int x = x0 + 2; x <= x1 - 2; ++x) {
            EXPECT_EQ(d.at(x, y0 + 1), kTop) << x;
            EXPECT_EQ(d.at(x, y1 - 1), kBottom) << x;
        }
        for (int y = y0 + 2; y <= y1 - 2; ++y)
            EXPECT_EQ(d.at(x0 + 2, y), kMiddle) << y;
    }
}

TEST(DrawImage, NineGridCornersStayWhileEdgesAndMiddleStretch) {
    ImagePtr grid = Load(fixtures::Png(10, 10, NineGrid));
    ASSERT_TRUE(grid);
    // The corner RECT holds border widths (left, top, right, bottom), not a rectangle: 2 pixels on
    // every side here. `all` is a paint rectangle that covers the whole surface.
    const RECT corners{2, 2, 2, 2}, all{0, 0, 40, 30}, source{0, 0, 10, 10};
    // The opaque path stretches with StretchBlt (HALFTONE).
    DibDc opaque(40, 30, true);
    // The destination spans x 3..34 and y 4..23 because right and bottom are exclusive. So (2, 4)
    // just left of it and (35, 24) just past it must keep the surface's starting 0.
    CRenderEngine::DrawImage(opaque.dc, grid->hBitmap, RECT{3, 4, 35, 24}, all, source, corners, false);
    ExpectNineGrid(opaque, 3, 4, 32, 20, false);
    EXPECT_EQ(opaque.at(2, 4), 0u);
    EXPECT_EQ(opaque.at(35, 24), 0u);
    // The opaque path leaves the HALFTONE stretch mode selected in the caller's DC.
    EXPECT_EQ(GetStretchBltMode(opaque.dc), HALFTONE);
    rendertest::SavePicture(opaque.dc, "nine_grid_opaque");
    // The translucent path blends every piece with AlphaBlend (nearest pixels).
    DibDc blended(40, 30, true);
    CRenderEngine::DrawImage(blended.dc, grid->hBitmap, RECT{3, 4, 35, 24}, all, source, corners, true);
    ExpectNineGrid(blended, 3, 4, 32, 20, true);
    // Smaller than the source: corners still exact, edges and middle shrink.
    DibDc small(8, 6);
    // The 8 x 6 destination keeps the 2-pixel corners, so the 6 x 6 middle of the source shrinks
    // to 4 x 2. Pixel (4, 3) falls in that middle and (7, 5) in the bottom-right corner.
    CRenderEngine::DrawImage(small.dc, grid->hBitmap, RECT{0, 0, 8, 6}, RECT{0, 0, 8, 6}, source, corners,
                             true);
    EXPECT_EQ(small.at(0, 0), kTL);
    EXPECT_EQ(small.at(7, 5), kBR);
    EXPECT_EQ(small.at(4, 3), kMiddle);
}

TEST(DrawImage, OverlappingCornersAreDrawnInOrder) {
    // Corners of 2 in a 3 x 3 destination overlap; the later piece wins: top-left, top-right,
    // bottom-left, bottom-right.
    ImagePtr grid = Load(fixtures::Png(10, 10, NineGrid));
    DibDc d(3, 3);
    CRenderEngine::DrawImage(d.dc, grid->hBitmap, RECT{0, 0, 3, 3}, RECT{0, 0, 3, 3}, RECT{0, 0, 10, 10},
                             RECT{2, 2, 2, 2}, true);
    // Top-left covers columns and rows 0-1, top-right columns 1-2, bottom-left rows 1-2, and
    // bottom-right columns and rows 1-2. (1, 0) is shared by the top-left and top-right corners,
    // so the later top-right wins. (0, 1) goes to bottom-left. (1, 1) lies in all four corners and
    // ends as bottom-right.
    EXPECT_EQ(d.at(0, 0), kTL);
    EXPECT_EQ(d.at(1, 0), kTR);
    EXPECT_EQ(d.at(0, 1), kBL);
    EXPECT_EQ(d.at(1, 1), kBR);
    EXPECT_EQ(d.at(2, 2), kBR);
}

TEST(DrawImage, SourcePicksOneSpriteCell) {
    // Four 8 x 4 cells stacked: normal, hot, pushed, disabled.
    const uint32_t cells[4] = {0xFF101010u, 0xFF404040u, 0xFF808080u, 0xFFC0C0C0u};
    // y / 4 picks the cell, so rows 0-3 get cells[0] and rows 12-15 get cells[3].
    ImagePtr sprite = Load(fixtures::Png(8, 16, [&](int, int y) { return cells[y / 4]; }));
    ASSERT_TRUE(sprite);
    for (int cell = 0; cell < 4; ++cell) {
        DibDc d(8, 4);
        // The source rows 4*cell to 4*cell+4 match the 8 x 4 destination, and the corners are
        // zero, so the cell is copied 1:1 and all 32 pixels take that cell's colour.
        CRenderEngine::DrawImage(d.dc, sprite->hBitmap, RECT{0, 0, 8, 4}, RECT{0, 0, 8, 4},
                                 RECT{0, 4 * cell, 8, 4 * cell + 4}, RECT{0, 0, 0, 0}, false);
        EXPECT_EQ(d.count(cells[cell]), 32) << cell;
    }
}

TEST(DrawImage, FadeHalvesTheAlphaAndHoleKeepsTheCentre) {
    ImagePtr white = Load(fixtures::Png(4, 4, fixtures::Solid(0xFFFFFFFFu)));
    ASSERT_TRUE(white);
    // The loader marks a fully opaque PNG as having no alpha. The fade argument alone therefore
    // has to choose the translucent path.
    ASSERT_FALSE(white->bAlpha);
    // An opaque image with fade 128 takes the translucent path.
    DibDc faded(4, 4);
    CRenderEngine::DrawImage(faded.dc, white->hBitmap, RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4},
                             RECT{0, 0, 0, 0}, false, 128);
    // Over a surface of 0, each channel and the alpha come out as 255 * 128 / 255 = 128 = 0x80.
    EXPECT_EQ(faded.count(0x80808080u), 16);
    // Fade 0 draws nothing visible.
    DibDc none(4, 4, false, 0xFF112233u);
    CRenderEngine::DrawImage(none.dc, white->hBitmap, RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4},
                             RECT{0, 0, 0, 0}, false, 0);
    EXPECT_EQ(none.count(0xFF112233u), 16);

    ImagePtr grid = Load(fixtures::Png(10, 10, NineGrid));
    for (bool alpha : {false, true}) {
        DibDc d(20, 20, false, 0xFF123456u);
        CRenderEngine::DrawImage(d.dc, grid->hBitmap, RECT{0, 0, 20, 20}, RECT{0, 0, 20, 20},
                                 RECT{0, 0, 10, 10}, RECT{2, 2, 2, 2}, alpha, 255, true);
        EXPECT_EQ(d.at(0, 0), kTL);
        EXPECT_EQ(d.at(19, 19), kBR);
        // (10, 0) lies in the stretched top edge, between the two top corners.
        EXPECT_EQ(d.at(10, 0), kTop);
        for (int y = 2; y < 18; ++y)
            for (int x = 2; x < 18; ++x)
                ASSERT_EQ(d.at(x, y), 0xFF123456u) << x << "," << y;
    }
}

TEST(DrawImage, TilingRepeatsTheMiddleAndCutsTheLastTile) {
    // Middle of 3 x 2 source pixels: columns a b c and rows 1 2 in distinct colours.
    auto pattern = [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 60) << 16 | (y * 100); };
    ImagePtr tile = Load(fixtures::Png(3, 2, pattern));
    ASSERT_TRUE(tile);
    // With no corners the whole 3 x 2 source is the middle piece that tiling repeats.
    const RECT src{0, 0, 3, 2}, noCorners{0, 0, 0, 0};
    for (bool alpha : {false, true}) {
        DibDc both(8, 5);
        // The trailing arguments are fade 255, no hole, x tiled and y tiled. 8 x 5 holds two whole
        // tiles plus a cut one of 2 columns across, and two plus one row down. Pixel (7, 4)
        // therefore shows source (1, 0).
        CRenderEngine::DrawImage(both.dc, tile->hBitmap, RECT{0, 0, 8, 5}, RECT{0, 0, 8, 5}, src, noCorners,
                                 alpha, 255, false, true, true);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(both.at(x, y), pattern(x % 3, y % 2)) << x << "," << y << (alpha ? " blended" : "");
        // X tiling keeps the source width and stretches each tile over the full height.
        DibDc xOnly(7, 4);
        // With x tiling only, the 2 source rows stretch to 4. Row 0 must show source row 0 and row
        // 3 must show source row 1.
        CRenderEngine::DrawImage(xOnly.dc, tile->hBitmap, RECT{0, 0, 7, 4}, RECT{0, 0, 7, 4}, src, noCorners,
                                 true, 255, false, true, false);
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(xOnly.at(x, 0), pattern(x % 3, 0)) << x;
            EXPECT_EQ(xOnly.at(x, 3), pattern(x % 3, 1)) << x;
        }
        // Y tiling the same way down.
        DibDc yOnly(6, 5);
        // With y tiling only, the 3 source columns stretch to 6. Column 0 shows source column 0
        // and column 5 shows source column 2.
        CRenderEngine::DrawImage(yOnly.dc, tile->hBitmap, RECT{0, 0, 6, 5}, RECT{0, 0, 6, 5}, src, noCorners,
                                 true, 255, false, false, true);
        for (int y = 0; y < 5; ++y) {
            EXPECT_EQ(yOnly.at(0, y), pattern(0, y % 2)) << y;
            EXPECT_EQ(yOnly.at(5, y), pattern(2, y % 2)) << y;
        }
    }
    // A tiny tile over a huge area only visits the tiles in the paint rectangle.
    DibDc huge(4, 4);
    // The destination is 2e8 pixels wide and holds 1 x 1 tiles. Only the tiles meeting the 4 x 4
    // paint rectangle may be visited. The source picks pixel (0, 0), opaque black, so all 16
    // pixels differ from the starting 0.
    CRenderEngine::DrawImage(huge.dc, tile->hBitmap, RECT{-100000000, -100000000, 100000000, 100000000},
                             RECT{0, 0, 4, 4}, RECT{0, 0, 1, 1}, noCorners, true, 255, false, true, true);
    EXPECT_EQ(huge.count(pattern(0, 0)), 16);
}

TEST(DrawImage, OnlyPiecesMeetingThePaintRectangleAreDrawn) {
    ImagePtr grid = Load(fixtures::Png(10, 10, NineGrid));
    DibDc d(20, 20);
    // The paint rectangle holds only the top-left corner: no other piece is drawn.
    CRenderEngine::DrawImage(d.dc, grid->hBitmap, RECT{0, 0, 20, 20}, RECT{0, 0, 2, 2}, RECT{0, 0, 10, 10},
                             RECT{2, 2, 2, 2}, true);
    // The paint rectangle is exactly the 2 x 2 top-left corner, so 4 pixels get kTL and the other
    // 396 stay 0.
    EXPECT_EQ(d.count(kTL), 4);
    EXPECT_EQ(d.count(0u), 400 - 4);
    // Same size and no corners: one copy of the part inside the paint rectangle.
    DibDc copy(10, 10);
    // Source and destination are both 10 x 10 with no corners, so the copy is 1:1. Only the paint
    // quarter from (5, 5) is drawn. (5, 5) maps to source (5, 5), which is middle, and (9, 9) maps
    // to the source's bottom-right corner.
    CRenderEngine::DrawImage(copy.dc, grid->hBitmap, RECT{0, 0, 10, 10}, RECT{5, 5, 10, 10},
                             RECT{0, 0, 10, 10}, RECT{0, 0, 0, 0}, false);
    EXPECT_EQ(copy.at(4, 4), 0u);
    EXPECT_EQ(copy.at(9, 9), kBR);
    EXPECT_EQ(copy.at(5, 5), kMiddle);
}

TEST(DrawImage, HostileArgumentsDrawNothingAndDoNotCrash) {
    ImagePtr grid = Load(fixtures::Png(10, 10, NineGrid));
    DibDc d(8, 8);
    // `extreme` spans the whole int range, so right - left does not fit in an int. `inverted` has
    // right below left.
    const RECT extreme{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, inverted{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const RECT& r : {extreme, inverted}) {
        for (bool alpha : {false, true}) {
            // Each bad RECT is used as the destination, then as paint, source and corners at once,
            // then with a source reversed from 5 to 2 and corners of 9. The surface is not
            // inspected afterwards; these calls only have to return.
            CRenderEngine::DrawImage(d.dc, grid->hBitmap, r, RECT{0, 0, 8, 8}, RECT{0, 0, 10, 10},
                                     RECT{2, 2, 2, 2}, alpha, 200, false, true, true);
            CRenderEngine::DrawImage(d.dc, grid->hBitmap, RECT{0, 0, 8, 8}, r, r, r, alpha, 200, false, true,
                                     true);
            CRenderEngine::DrawImage(d.dc, grid->hBitmap, RECT{0, 0, 8, 8}, RECT{0, 0, 8, 8},
                                     RECT{5, 5, 2, 2}, RECT{9, 9, 9, 9}, alpha);
        }
    }
    // The bitmap is deleted right after creation, so the handle no longer names a live bitmap.
    HBITMAP stale = CreateCompatibleBitmap(d.dc, 2, 2);
    DeleteObject(stale);
    // An integer cast to a handle, not returned by any creation call.
    HBITMAP forged = reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(0xBADF00D));
    DibDc clean(4, 4);
    for (HBITMAP bad : {HBITMAP(nullptr), stale, forged})
        CRenderEngine::DrawImage(clean.dc, bad, RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4},
                                 RECT{0, 0, 0, 0}, true);
    // A null, deleted or made-up bitmap handle leaves all 16 pixels of `clean` at 0.
    EXPECT_EQ(clean.count(0u), 16);
    // The DC is deleted before use. There is no surface to check, so the call only has to return.
    HDC staleDc = CreateCompatibleDC(nullptr);
    DeleteDC(staleDc);
    CRenderEngine::DrawImage(staleDc, grid->hBitmap, RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4},
                             RECT{0, 0, 0, 0}, true);
    // A bitmap selected into another DC cannot be drawn from; nothing happens.
    DibDc holder(4, 4);
    CRenderEngine::DrawImage(clean.dc, holder.bitmap, RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4}, RECT{0, 0, 4, 4},
                             RECT{0, 0, 0, 0}, true);
    // The bitmap still selected into holder's DC changes nothing in `clean` either.
    EXPECT_EQ(clean.count(0u), 16);
}

TEST(DrawImage, TilesAndPiecesOutsideTheSurfaceAreNotVisited) {
    // A 1 x 1 middle tile over a destination of INT_MAX size: only the tiles on the 6 x 5
    // surface may be visited, or the loop runs for years. What shows is still drawn right.
    const uint32_t kTile = 0xFF30A050u;
    ImagePtr tile = Load(fixtures::Png(1, 1, fixtures::Solid(kTile)));
    ImagePtr grid = Load(fixtures::Png(10, 10, NineGrid));
    ASSERT_TRUE(tile && grid);
    // `fromOrigin` runs from 0 to INT_MAX. `everywhere` covers the full int range on both axes.
    const RECT fromOrigin{0, 0, INT_MAX, INT_MAX}, everywhere{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    struct Case {
        const char* name;
        RECT dest, paint;
        bool xtiled, ytiled;
    } cases[] = {
        {"both tiled from the origin", fromOrigin, fromOrigin, true, true},
        {"both tiled everywhere", everywhere, everywhere, true, true},
        {"x tiled everywhere", everywhere, everywhere, true, false},
        {"y tiled everywhere", everywhere, everywhere, false, true},
        {"stretched everywhere", everywhere, everywhere, false, false},
    };
    for (const Case& c : cases)
        for (bool alpha : {false, true}) {
            DibDc d(6, 5);
            // Whatever the tiling flags, all 30 surface pixels must get kTile. In the stretched
            // case the single source pixel is scaled over the huge destination.
            CRenderEngine::DrawImage(d.dc, tile->hBitmap, c.dest, c.paint, RECT{0, 0, 1, 1}, RECT{0, 0, 0, 0},
                                     alpha, 255, false, c.xtiled, c.ytiled);
            EXPECT_EQ(d.count(kTile), 30) << c.name << (alpha ? " blended" : "");
        }
    // The clip box limits the visit too: a clip of one pixel row gets that row only.
    DibDc clipped(6, 5);
    // SelectClipRgn keeps its own copy of the region, so the handle can be deleted at once. The
    // clip allows row 2 only.
    HRGN row = CreateRectRgn(0, 2, 6, 3);
    SelectClipRgn(clipped.dc, row);
    DeleteObject(row);
    CRenderEngine::DrawImage(clipped.dc, tile->hBitmap, everywhere, everywhere, RECT{0, 0, 1, 1},
                             RECT{0, 0, 0, 0}, true, 255, false, true, true);
    // Only the 6 pixels of row 2 are painted.
    EXPECT_EQ(clipped.count(kTile), 6);
    EXPECT_EQ(clipped.at(0, 2), kTile);
    // A nine-grid of INT_MAX size from the origin: its top-left corner, top and left edges and
    // the middle are on the surface, exact for the corner and the unstretched edge thickness.
    for (bool alpha : {false, true}) {
        DibDc d(6, 6);
        // With 2-pixel corners from the origin, the top-left corner covers (0..1, 0..1), the top
        // edge rows 0-1 from x = 2, the left edge columns 0-1 from y = 2, and the middle starts at
        // (2, 2). That is why (4, 1), (1, 4) and (5, 5) are sampled.
        CRenderEngine::DrawImage(d.dc, grid->hBitmap, fromOrigin, fromOrigin, RECT{0, 0, 10, 10},
                                 RECT{2, 2, 2, 2}, alpha, 255, false, true, true);
        EXPECT_EQ(d.at(0, 0), kTL) << alpha;
        EXPECT_EQ(d.at(1, 1), kTL) << alpha;
        EXPECT_EQ(d.at(4, 1), kTop) << alpha;
        EXPECT_EQ(d.at(1, 4), kLeft) << alpha;
        EXPECT_EQ(d.at(5, 5), kMiddle) << alpha;
    }
}

TEST(DrawImage, MovedOriginsKeepTheVisitedTilesOnTheSurface) {
    const uint32_t kTile = 0xFF30A050u;
    ImagePtr tile = Load(fixtures::Png(1, 1, fixtures::Solid(kTile)));
    ASSERT_TRUE(tile);
    // Logical (1000000, 1000000) is the surface's top-left pixel.
    for (bool alpha : {false, true}) {
        DibDc d(6, 5);
        // The window origin makes logical (1000000, 1000000) device (0, 0). The destination then
        // starts at device (2, 1), and tiles fill columns 2-5 and rows 1-4 for 4 * 4 pixels, while
        // (1, 1) stays 0.
        SetWindowOrgEx(d.dc, 1000000, 1000000, nullptr);
        CRenderEngine::DrawImage(d.dc, tile->hBitmap, RECT{1000002, 1000001, INT_MAX, INT_MAX},
                                 RECT{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, RECT{0, 0, 1, 1}, RECT{0, 0, 0, 0},
                                 alpha, 255, false, true, true);
        EXPECT_EQ(d.count(kTile), 4 * 4) << alpha;
        EXPECT_EQ(d.at(2, 1), kTile) << alpha;
        EXPECT_EQ(d.at(1, 1), 0u) << alpha;
    }
    // Origins at the ends of the range: nothing overflows, nothing shows.
    const POINT extremes[][2] = {{{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}},
                                 {{INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}}};
    for (const auto& origins : extremes) {
        DibDc d(6, 5);
        // The window and viewport origins sit at opposite ends of the int range in both
        // directions. The offset between them does not fit in an int, and none of the 30 pixels
        // may change.
        SetWindowOrgEx(d.dc, origins[0].x, origins[0].y, nullptr);
        SetViewportOrgEx(d.dc, origins[1].x, origins[1].y, nullptr);
        for (bool alpha : {false, true})
            CRenderEngine::DrawImage(d.dc, tile->hBitmap, RECT{0, 0, 100, 100},
                                     RECT{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, RECT{0, 0, 1, 1},
                                     RECT{0, 0, 0, 0}, alpha, 255, false, true, true);
        EXPECT_EQ(d.count(0u), 30);
    }
}

TEST(DrawImage, HostileCornersAndSourcesDrawNothingOutsideTheDestination) {
    ImagePtr grid = Load(fixtures::Png(10, 10, NineGrid));
    ImagePtr dot = Load(fixtures::Png(1, 1, fixtures::Solid(0xFF40C0F0u)));
    ASSERT_TRUE(grid && dot);
    // A 4 x 4 destination at (4, 4) on a 12 x 12 surface, so any painted pixel outside [4, 8) on
    // either axis is a stray.
    const RECT kDest{4, 4, 8, 8};
    struct Case {
        const char* name;
        const TImageInfo* image;
        RECT source, corner;
    } cases[] = {
        {"negative corners", grid.get(), RECT{0, 0, 10, 10}, RECT{-3, -3, -3, -3}},
        {"most negative corners", grid.get(), RECT{0, 0, 10, 10}, RECT{INT_MIN, INT_MIN, INT_MIN, INT_MIN}},
        {"top-left corner wider than the destination", grid.get(), RECT{0, 0, 10, 10}, RECT{6, 6, 0, 0}},
        {"bottom-right corner wider than the destination", grid.get(), RECT{0, 0, 10, 10}, RECT{0, 0, 6, 6}},
        {"largest corners", grid.get(), RECT{0, 0, 10, 10}, RECT{INT_MAX, INT_MAX, INT_MAX, INT_MAX}},
        {"one corner largest", grid.get(), RECT{0, 0, 10, 10}, RECT{INT_MAX, 1, 1, 1}},
        {"mixed corners", grid.get(), RECT{0, 0, 10, 10}, RECT{-5, 7, 7, -5}},
        {"reversed source", grid.get(), RECT{10, 10, 0, 0}, RECT{2, 2, 2, 2}},
        {"negative source", grid.get(), RECT{-20, -20, -10, -10}, RECT{2, 2, 2, 2}},
        {"extreme source", grid.get(), RECT{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, RECT{2, 2, 2, 2}},
        {"1 x 1 image with corners", dot.get(), RECT{0, 0, 1, 1}, RECT{5, 5, 5, 5}},
        {"1 x 1 image with negative corners", dot.get(), RECT{0, 0, 1, 1}, RECT{-5, -5, -5, -5}},
    };
    const uint32_t kBackground = 0xFF010203u;
    for (const Case& c : cases)
        for (bool alpha : {false, true})
            for (int tiling = 0; tiling < 4; ++tiling) {
                DibDc d(12, 12, false, kBackground);
                // Bit 0 of `tiling` sets x tiling and bit 1 sets y tiling; for example, 3 tiles
                // both ways. Fade 200 sends even the alpha=false runs down the translucent path,
                // as in the fade test.
                CRenderEngine::DrawImage(d.dc, c.image->hBitmap, kDest, RECT{0, 0, 12, 12}, c.source,
                                         c.corner, alpha, 200, false, (tiling & 1) != 0, (tiling & 2) != 0);
                int outside = 0;
                for (int y = 0; y < 12; ++y)
                    for (int x = 0; x < 12; ++x)
                        if ((x < 4 || x >= 8 || y < 4 || y >= 8) && d.at(x, y) != kBackground) ++outside;
                EXPECT_EQ(outside, 0) << c.name << (alpha ? " blended" : "") << " tiling " << tiling;
            }
    // A corner larger than the destination shows its own part that fits, unstretched.
    DibDc d(12, 12);
    // The top-left corner is 6 x 6, larger than the 4 x 4 destination. It is drawn unstretched and
    // cut to fit, so dest (4, 4) shows source (0, 0) and (7, 7) shows source (3, 3).
    CRenderEngine::DrawImage(d.dc, grid->hBitmap, kDest, RECT{0, 0, 12, 12}, RECT{0, 0, 10, 10},
                             RECT{6, 6, 0, 0}, true);
    EXPECT_EQ(d.at(4, 4), kTL);
    EXPECT_EQ(d.at(7, 7), kMiddle); // source pixel (3, 3)
    // 144 - 16 means every pixel outside the destination stays 0 and all 16 inside are painted.
    EXPECT_EQ(d.count(0u), 144 - 16);
}

// ---- descriptions drawn through a paint manager ----

class DrawImageInfoTest : public SkinTest {
protected:
    // Writes two images into the skin folder and makes that folder the resource path, so
    // descriptions can name the files directly.
    void SetUp() override {
        SkinTest::SetUp();
        WriteFile("skin/box.png", fixtures::Png(14, 14, fixtures::Solid(0xFF3366CCu)));
        WriteFile("skin/grid.png", fixtures::Png(10, 10, NineGrid));
        CPaintManagerUI::SetResourcePath((Folder() + L"skin").c_str());
    }
    // Uses the whole surface as the paint rectangle and returns DrawImageString's result. Images
    // load through `manager`, which keeps them: GetImage finds box.png after a draw.
    bool Draw(DibDc& d, const RECT& item, LPCTSTR image, LPCTSTR modify = nullptr) {
        RECT all{0, 0, d.width, d.height};
        return CRenderEngine::DrawImageString(d.dc, &manager, item, all, image, modify);
    }
    CPaintManagerUI manager;
};

TEST_F(DrawImageInfoTest, DestinationAlignmentAndPadding) {
    const uint32_t box = 0xFF3366CCu;
    // A 14 x 20 option: the box goes into the top-left 14 x 14, not over the text below.
    DibDc option(14, 20);
    // dest is measured from the item's top-left. The 14 x 14 box covers rows 0-13, and row 14,
    // where text would go, stays 0.
    EXPECT_TRUE(Draw(option, RECT{0, 0, 14, 20}, L"file='box.png' dest='0,0,14,14'"));
    EXPECT_EQ(option.at(13, 13), box);
    EXPECT_EQ(option.at(0, 14), 0u);
    EXPECT_EQ(option.count(box), 14 * 14);
    // Right alignment without dest: zero width, nothing drawn, still a success.
    DibDc right(20, 20);
    // Without dest, right alignment gives a destination of zero width. DrawImageString still
    // reports success but paints no pixel.
    EXPECT_TRUE(Draw(right, RECT{0, 0, 20, 20}, L"file='box.png' align='right'"));
    EXPECT_EQ(right.count(0u), 400);
    // Centred dest of 4 x 4 in a 20 x 10 item, then moved by padding (2 - 0, 0 - 1).
    DibDc centred(20, 10);
    EXPECT_TRUE(
        Draw(centred, RECT{0, 0, 20, 10}, L"file='box.png' dest='0,0,4,4' align='center' valign='vcenter'"));
    // Centring the 4 x 4 dest puts it at x = (20 - 4) / 2 = 8 and y = (10 - 4) / 2 = 3, covering
    // (8..11, 3..6).
    EXPECT_EQ(centred.at(8, 3), box);
    EXPECT_EQ(centred.at(11, 6), box);
    EXPECT_EQ(centred.count(box), 16);
    DibDc padded(20, 10);
    EXPECT_TRUE(Draw(padded, RECT{0, 0, 20, 10},
                     L"file='box.png' dest='0,0,4,4' align='center' valign='vcenter' padding='2,0,0,1'"));
    // padding='2,0,0,1' moves the box by (2 - 0, 0 - 1) from (8, 3) to (10, 2), so (9, 2) is now
    // empty.
    EXPECT_EQ(padded.at(10, 2), box);
    EXPECT_EQ(padded.at(9, 2), 0u);
    // Bottom alignment, and a dest clipped to the item.
    DibDc bottom(10, 10);
    EXPECT_TRUE(
        Draw(bottom, RECT{0, 0, 10, 10}, L"file='box.png' dest='0,0,3,3' valign='bottom' align='right'"));
    // Right and bottom alignment put the 3 x 3 box on columns and rows 7-9 of the 10 x 10 item.
    EXPECT_EQ(bottom.at(9, 9), box);
    EXPECT_EQ(bottom.at(7, 7), box);
    EXPECT_EQ(bottom.count(box), 9);
    DibDc clipped(10, 10);
    // dest 2..40 is cut to the 6 x 6 item, leaving 2..5 on both axes, which is 16 pixels.
    EXPECT_TRUE(Draw(clipped, RECT{0, 0, 6, 6}, L"file='box.png' dest='2,2,40,40'"));
    EXPECT_EQ(clipped.count(box), 16);
}

TEST_F(DrawImageInfoTest, SourceDefaultsAndLimits) {
    DibDc whole(10, 10);
    // A source of all zeros means the whole image, so the grid is copied 1:1.
    EXPECT_TRUE(Draw(whole, RECT{0, 0, 10, 10}, L"file='grid.png' source='0,0,0,0'"));
    EXPECT_EQ(whole.at(0, 0), kTL);
    EXPECT_EQ(whole.at(9, 9), kBR);
    // A source wider than the image is cut to it: drawn 1:1 as the opaque copy.
    DibDc wide(10, 10);
    // A source of 100 x 100 is cut to the 10 x 10 image, so it still lands 1:1 with kTR at (9, 0).
    EXPECT_TRUE(Draw(wide, RECT{0, 0, 10, 10}, L"file='grid.png' source='0,0,100,100'"));
    EXPECT_EQ(wide.at(9, 0), kTR);
    // The modify string adds to the description.
    DibDc modified(10, 10);
    // The modify string narrows the source to the 2 x 2 bottom-right corner, which then fills the
    // whole 10 x 10 item.
    EXPECT_TRUE(Draw(modified, RECT{0, 0, 10, 10}, L"file='grid.png'", L"source='8,8,10,10'"));
    EXPECT_EQ(modified.at(5, 5), kBR);
    EXPECT_EQ(modified.at(9, 9), kBR);
}

TEST_F(DrawImageInfoTest, FailuresAndItemsOutsideThePaint) {
    DibDc d(10, 10);
    RECT all{0, 0, 10, 10};
    // Each of these fails: a missing file, a resource type with a non-numeric name, an empty
    // description, a null manager, a null DC, a null TDrawInfo, and one with no file name.
    EXPECT_FALSE(Draw(d, all, L"file='missing.png'"));
    EXPECT_FALSE(Draw(d, all, L"file='box.png' restype='PNG'")); // a resource type needs a number
    EXPECT_FALSE(Draw(d, all, L""));
    EXPECT_FALSE(CRenderEngine::DrawImageString(d.dc, nullptr, all, all, L"box.png"));
    EXPECT_FALSE(CRenderEngine::DrawImageString(nullptr, &manager, all, all, L"box.png"));
    EXPECT_FALSE(CRenderEngine::DrawImageInfo(d.dc, &manager, all, all, nullptr));
    TDrawInfo noName;
    EXPECT_FALSE(CRenderEngine::DrawImageInfo(d.dc, &manager, all, all, &noName));
    // None of the failed calls painted anything.
    EXPECT_EQ(d.count(0u), 100);
    // Outside the paint rectangle: loaded, nothing drawn, success.
    EXPECT_TRUE(CRenderEngine::DrawImageString(d.dc, &manager, all, RECT{20, 20, 30, 30}, L"box.png"));
    EXPECT_EQ(d.count(0u), 100);
    EXPECT_NE(manager.GetImage(L"box.png"), nullptr);
    // A bare file name is a description of its own.
    EXPECT_TRUE(Draw(d, all, L"box.png"));
    EXPECT_EQ(d.at(5, 5), 0xFF3366CCu);
    // Hostile geometry.
    const RECT extreme{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    // Descriptions with extreme dest, corner and padding values over an extreme item and paint
    // rectangle. Only the success return is checked.
    EXPECT_TRUE(CRenderEngine::DrawImageString(
        d.dc, &manager, extreme, extreme,
        L"file='grid.png' dest='-2147483648,-2147483648,2147483647,2147483647' "
        L"corner='2147483647,1,1,1' padding='2147483647,0,-2147483648,0' "
        L"xtiled='true' ytiled='true'"));
}

TEST_F(DrawImageInfoTest, HostileGeometryInDescriptionsStaysInsideTheItem) {
    // Every description here places its destination inside the item; whatever its corners,
    // sources and sizes say, no pixel outside the item may change, and nothing overflows.
    LPCTSTR cases[] = {
        L"file='grid.png' corner='-3,-3,-3,-3'",
        L"file='grid.png' corner='-2147483648,-2147483648,-2147483648,-2147483648' xtiled='true'",
        L"file='grid.png' corner='20,20,20,20'",
        L"file='grid.png' corner='2147483647,2147483647,2147483647,2147483647' ytiled='true'",
        L"file='grid.png' corner='9,0,0,9' hole='true'",
        L"file='grid.png' dest='0,0,2147483647,2147483647' corner='2,2,2,2'",
        L"file='grid.png' dest='0,0,99999999999999999999,99999999999999999999' xtiled='true' ytiled='true'",
        L"file='grid.png' dest='10,10,2,2'",
        L"file='grid.png' dest='2,2,6,6' align='center' valign='vcenter' corner='4,4,4,4'",
        L"file='grid.png' source='2147483647,2147483647,-2147483648,-2147483648'",
        L"file='grid.png' source='-2147483648,-2147483648,2147483647,2147483647' "
        L"corner='2147483647,2147483647,2147483647,2147483647'",
        L"file='grid.png' source='9,9,10,10' corner='3,3,3,3' xtiled='true' ytiled='true'",
        L"file='grid.png' source='100,100,200,200' corner='1,1,1,1'",
        L"file='grid.png' fade='99999999999' source='0,0,1,1' xtiled='true' ytiled='true'",
        L"file='grid.png' fade='-2147483649' corner='-1,-1,-1,-1'",
        L"file='grid.png' width='2147483647' height='-2147483648' corner='2,2,2,2'",
    };
    const uint32_t kBackground = 0xFF010203u;
    // The item sits at 4..11 in a 16 x 16 surface, leaving a 4-pixel background frame that must
    // stay untouched.
    const RECT item{4, 4, 12, 12};
    for (LPCTSTR description : cases) {
        // The opaque path, and the translucent one through a modify string.
        for (LPCTSTR modify : {L"", L"fade='254'"}) {
            DibDc d(16, 16, false, kBackground);
            // Each hostile description must still return true.
            EXPECT_TRUE(CRenderEngine::DrawImageString(d.dc, &manager, item, RECT{0, 0, 16, 16}, description,
                                                       modify));
            int outside = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if ((x < item.left || x >= item.right || y < item.top || y >= item.bottom) &&
                        d.at(x, y) != kBackground)
                        ++outside;
            EXPECT_EQ(outside, 0) << std::string(description, description + wcslen(description))
                                  << (modify[0] != L'\0' ? " faded" : "");
        }
    }
}

} // namespace
