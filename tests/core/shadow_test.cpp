// The window shadow on the headless backend: its computed pixels against a plain transcription
// of the shadow rules, setter ranges, following the window, hiding, composition and its end.
#include "tests/core/frame_test_util.h"

#include "ui/core/UIShadow.h"

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <string>

using namespace frametest;

namespace {

struct ShadowParams {
    int size;
    // The reference tests below treat any value above 35 as 5.
    int sharpness; // as the markup gives it; out of range leaves 5
    int darkness;
    int dx, dy;
    // An RGB colour, written into the markup as six hex digits.
    DWORD color;
};

// Builds a window with rounded 5 x 5 corners and a full set of shadow attributes. The rounded
// corners give the window a region that the shadow must follow.
std::wstring ShadowMarkup(const ShadowParams& p, int width = 160, int height = 40) {
    wchar_t buf[512];
    swprintf(buf, 512,
             L"<Window size=\"%d,%d\" roundcorner=\"5,5\" showshadow=\"true\" shadowsize=\"%d\" "
             L"shadowsharpness=\"%d\" shadowdarkness=\"%d\" shadowposition=\"%d,%d\" shadowcolor=\"#%06X\">"
             L"<VerticalLayout bkcolor=\"#FF204060\"/></Window>",
             width, height, p.size, p.sharpness, p.darkness, p.dx, p.dy, static_cast<unsigned>(p.color));
    return buf;
}

// A plain image of a window: premultiplied ARGB, row-major, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> px;
    // Row-major: (x, y) is at y * width + x.
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

// The shadow rules written out directly: every pixel tested against the region, the whole
// kernel stamped at every boundary pixel, spans and fills by the book.
Image ReferenceShadow(HWND parent, int s, int sh, int d, int dx, int dy, DWORD color) {
    RECT p;
    ::GetWindowRect(parent, &p);
    // The shadow bitmap is the window grown by s on every side. For example, 160 x 40 with s = 5
    // gives 170 x 50.
    const int W = p.right - p.left, H = p.bottom - p.top, BW = W + 2 * s, BH = H + 2 * s;
    Image img{BW, BH, std::vector<uint32_t>(static_cast<size_t>(BW) * BH, 0)};
    // GetWindowRgn copies the window's rounded region into this one.
    HRGN rgn = ::CreateRectRgn(0, 0, W, H);
    ::GetWindowRgn(parent, rgn);
    struct Sp {
        int l, r;
    };
    // For each window row, l is the first x inside the region and r is one past the last. A row
    // with no region pixels keeps l = W, r = 0 and counts as empty.
    std::vector<Sp> O(H, Sp{W, 0});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (::PtInRegion(rgn, x, y)) {
                O[y].l = std::min(O[y].l, x);
                O[y].r = std::max(O[y].r, x + 1);
            }
    ::DeleteObject(rgn);
    // The offset of one leaves an empty sentinel span above the first row and below the last, so
    // each row can read both neighbours.
    std::vector<Sp> R(BH + 2, Sp{W, 0}); // R[r + 1]
    // Window rows are placed s rows and s columns into the shadow bitmap.
    for (int r = s; r < s + H; ++r)
        if (O[r - s].l < O[r - s].r) R[r + 1] = Sp{O[r - s].l + s, O[r - s].r + s};
    // Erosion happens only when the sharpness exceeds the size, for sh - s rounds. Each round
    // shrinks every span to the overlap of itself and the rows above and below, less one pixel on
    // each side. For size 4 and sharpness 7 there are 3 rounds.
    for (int round = 0; round < sh - s; ++round) {
        std::vector<Sp> prev = R;
        for (int r = 0; r < BH; ++r) {
            R[r + 1].l = std::max({prev[r].l, prev[r + 1].l, prev[r + 2].l}) + 1;
            R[r + 1].r = std::min({prev[r].r, prev[r + 1].r, prev[r + 2].r}) - 1;
        }
    }
    // Premultiplied colour at alpha a: each channel is scaled by a / 255 and truncated. With 0xCC
    // at a = 101, a channel is 204 * 101 / 255 = 80.
    auto pm = [&](int a) {
        uint32_t c = 0;
        for (int shift = 0; shift < 24; shift += 8)
            c |= (((color >> shift) & 0xFF) * static_cast<uint32_t>(a) / 255) << shift;
        return c | (static_cast<uint32_t>(a) << 24);
    };
    // k is the kernel radius. c is the radius of the solid core, which is only nonzero when the
    // size exceeds the sharpness: size 8 with sharpness 3 gives k = 8 and c = 5.
    const int k = std::max(s, sh), c = std::max(s - sh, 0);
    // Inside the core the full darkness. Out to k, a linear fade truncated to an integer. Beyond
    // k, nothing. With s = sh = 5 and d = 122, the value at e = 1 is (1 - 1/6) * 122 = 101.67,
    // which gives 101.
    auto kernel = [&](int i, int j) -> uint32_t {
        double e = std::sqrt(double(i * i + j * j));
        if (e < c) return pm(d);
        if (e <= k) return pm(static_cast<int>((1 - (e - c) / (sh + 1)) * d));
        return 0;
    };
    // Lays the kernel centred on (x, r), keeping the larger value at each pixel and clipping at
    // the bitmap edges.
    auto stamp = [&](int x, int r) {
        for (int j = -k; j <= k; ++j)
            for (int i = -k; i <= k; ++i) {
                int px = x + i, py = r + j;
                if (px < 0 || py < 0 || px >= BW || py >= BH) continue;
                uint32_t& t = img.px[static_cast<size_t>(py) * BW + px];
                t = std::max(t, kernel(i, j));
            }
    };
    // Only boundary pixels are stamped. The first loop runs from the span's left end through the
    // larger left end of the two neighbouring rows. The second loop runs from the smaller right
    // end of the neighbours, less one, to the span's right end. Rows within k of the bitmap edge
    // are left out.
    for (int r = k; r < BH - k; ++r) {
        Sp cur = R[r + 1], up = R[r], down = R[r + 2];
        int x = cur.l;
        for (; x < std::min(std::max(up.l, down.l) + 1, cur.r); ++x)
            stamp(x, r);
        for (x = std::max(std::min(up.r, down.r) - 1, x); x < cur.r; ++x)
            stamp(x, r);
    }
    // Writes rather than takes the maximum, and drops columns outside the bitmap.
    auto set = [&](int r, int x, uint32_t v) {
        if (x >= 0 && x < BW) img.px[static_cast<size_t>(r) * BW + x] = v;
    };
    // The rows run from the earlier of k and the window's first shifted row, to the later of BH -
    // k and the window's end row. This covers the interior band and every row the shifted window
    // occupies.
    for (int r = std::min(k, std::max(s - dy, 0)); r < std::max(BH - k, std::min(H + s - dy, H + 2 * s));
         ++r) {
        // q is the window row that lies under this shadow row once the shadow's offset dy is
        // applied.
        int q = r - s + dy;
        Sp span = R[r + 1];
        // A row with no window under it is filled across its whole span with the full darkness.
        if (q < 0 || q >= H) {
            for (int x = span.l; x < span.r; ++x)
                set(r, x, pm(d));
            continue;
        }
        // The window's columns in shadow coordinates. Shifting by -dx undoes the shadow's
        // horizontal offset.
        int ol = O[q].l + s - dx, orr = O[q].r + s - dx;
        for (int x = span.l; x < std::min(ol, span.r); ++x)
            set(r, x, pm(d));
        // The window's own footprint is cleared, which makes the cut-out under the window.
        for (int x = std::max(ol, 0); x < std::min(orr, BW); ++x)
            set(r, x, 0);
        for (int x = std::max(span.l, orr); x < span.r; ++x)
            set(r, x, pm(d));
    }
    return img;
}

// The presented pixels of a window, read back through a PNG snapshot.
Image Snapshot(HWND hwnd) {
    Image img;
    char dir[] = "/tmp/shadow-test-XXXXXX";
    // On any failure the image stays 0 x 0, so the callers' size checks fail.
    if (mkdtemp(dir) == nullptr) return img;
    std::string path = std::string(dir) + "/w.png";
    if (host::SnapshotWindow(hwnd, path.c_str())) {
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
            // The surface is flushed before its pixel data is read directly.
            cairo_surface_flush(s);
            img.width = cairo_image_surface_get_width(s);
            img.height = cairo_image_surface_get_height(s);
            for (int y = 0; y < img.height; ++y) {
                // Rows are copied one at a time because the stride can exceed width * 4. Cairo's
                // ARGB32 is premultiplied 32-bit words, which is the Image layout.
                auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                              y * cairo_image_surface_get_stride(s));
                img.px.insert(img.px.end(), row, row + img.width);
            }
        }
        cairo_surface_destroy(s);
        // The PNG and its directory are removed, so repeated runs leave nothing in /tmp.
        unlink(path.c_str());
    }
    rmdir(dir);
    return img;
}

RECT RectOf(HWND hwnd) {
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    return rc;
}

class ShadowTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // Every shadow test starts with compositing on, since the shadow is hidden without it.
        host::SetHeadlessCompositing(true);
        Pump();
    }
    void TearDown() override {
        FrameTest::TearDown();
        // Compositing is turned back on after teardown, so a test that switched it off does not
        // leave it off.
        host::SetHeadlessCompositing(true);
        Pump();
    }
    // The handle of the shadow's own window. It reads null once the window it shadows is gone.
    HWND Shadow() { return PM().GetShadow()->GetShadowWindow(); }
};

} // namespace

TEST_F(ShadowTest, ComputedShadowFollowsTheRulesAtEveryPixel) {
    const ShadowParams cases[] = {
        {5, 150, 122, 0, 0, 0xCCCCCC}, // the installer's main window: sharpness 150 leaves 5
        {8, 3, 200, 0, 0, 0x336699},   // a solid core wider than the soft edge
        {4, 7, 150, 3, -2, 0x102030},  // erosion, and the window shifted against its shadow
        {6, 0, 255, -6, 6, 0xFFFFFF},  // no soft edge at all
    };
    for (const ShadowParams& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " sharpness " << c.sharpness);
        TestFrame& f = Open(ShadowMarkup(c));
        HWND parent = f.GetHWND();
        ASSERT_NE(Shadow(), nullptr);
        EXPECT_TRUE(::IsWindowVisible(Shadow()));
        RECT p = RectOf(parent), sr = RectOf(Shadow());
        // The shadow window sits at the window's corner, plus the offset, minus the size on each
        // side.
        EXPECT_EQ(sr.left, p.left + c.dx - c.size);
        EXPECT_EQ(sr.top, p.top + c.dy - c.size);
        EXPECT_EQ(sr.right - sr.left, 160 + 2 * c.size);
        EXPECT_EQ(sr.bottom - sr.top, 40 + 2 * c.size);

        // Follows the markup rule that out-of-range sharpness leaves 5.
        const int sharp = c.sharpness > 35 ? 5 : c.sharpness;
        Image want = ReferenceShadow(parent, c.size, sharp, c.darkness, c.dx, c.dy, c.color);
        Image got = Snapshot(Shadow());
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        int wrong = 0;
        // Every mismatch is counted, but only the first five are reported.
        for (int y = 0; y < got.height; ++y)
            for (int x = 0; x < got.width; ++x)
                if (got.at(x, y) != want.at(x, y) && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got.at(x, y) << " want "
                                  << want.at(x, y);
        EXPECT_EQ(wrong, 0);
        // Each case needs a fresh window, hence TearDown followed by SetUp.
        TearDown();
        SetUp();
    }
}

TEST_F(ShadowTest, InstallerShadowHasTheSoftRimCornerAndCutOutItShould) {
    TestFrame& f = Open(ShadowMarkup({5, 150, 122, 0, 0, 0xCCCCCC}));
    Image img = Snapshot(Shadow());
    // 160 + 2 * 5 by 40 + 2 * 5.
    ASSERT_EQ(img.width, 170);
    ASSERT_EQ(img.height, 50);
    // Beside the straight left edge (row 25 of the image is row 20 of the window), the soft rim
    // fades as floor((1 - e / 6) * 122) with the distance e from the window.
    const uint32_t rim[] = {101, 81, 61, 40, 20};
    for (int e = 1; e <= 5; ++e) {
        uint32_t a = rim[e - 1], v = 0xCC * a / 255;
        // The window's left edge is at column 5 of the image and its right edge ends at 165, so 5
        // - e and 164 + e are both distance e away. Each value is the premultiplied grey at that
        // alpha.
        EXPECT_EQ(img.at(5 - e, 25), (a << 24) | (v << 16) | (v << 8) | v) << "distance " << e;
        EXPECT_EQ(img.at(164 + e, 25), (a << 24) | (v << 16) | (v << 8) | v) << "right, distance " << e;
        EXPECT_EQ(img.at(85, 5 - e) >> 24, a) << "top, distance " << e;
    }
    // Column 100, row 24 lies inside the window's footprint, where the shadow is cleared.
    EXPECT_EQ(img.at(101 - 1, 25 - 1) & 0xFF000000u, 0u) << "under the window: cut out";
    EXPECT_EQ(img.at(85, 25), 0u);
    // (0, 0) is more than 5 pixels from any region pixel, because the rounded corner pulls the
    // region inward.
    EXPECT_EQ(img.at(0, 0), 0u) << "the outer corner lies beyond the kernel";
    // The rounded corner: the window's own corner pixel is outside its region, so the rim
    // reaches into it, softer than beside a straight edge.
    uint32_t corner = img.at(5, 5) >> 24;
    EXPECT_GT(corner, 0u);
    EXPECT_LT(corner, 122u);
    // Outside the window the shadow shows on the screen over the desktop; the window covers it.
    RECT p = RectOf(f.GetHWND());
    // The desktop is black at this point, so an opaque, non-black pixel just left of the window is
    // the shadow.
    EXPECT_EQ(host::ScreenPixel(p.left - 1, p.top + 20) >> 24, 0xFFu);
    EXPECT_NE(host::ScreenPixel(p.left - 1, p.top + 20) & 0xFFFFFF, 0u);
    // The shadow lets clicks through to what lies below it.
    EXPECT_NE(::WindowFromPoint(POINT{p.left - 2, p.top + 20}), Shadow());
}

TEST_F(ShadowTest, SizeZeroAndAMissingImageDrawNothing) {
    // One markup with size 0 and one with an image file that does not exist.
    const wchar_t* markups[] = {
        L"<Window size=\"160,40\" showshadow=\"true\" shadowsize=\"0\"><VerticalLayout/></Window>",
        L"<Window size=\"160,40\" showshadow=\"true\" shadowsize=\"5\" shadowimage=\"file='no-such.png'\" "
        L"shadowcorner=\"5,5,5,5\"><VerticalLayout/></Window>",
    };
    // A distinct desktop colour makes any shadow pixel stand out against it.
    host::SetHeadlessDesktopColor(0xFF102030);
    for (const wchar_t* markup : markups) {
        SCOPED_TRACE(testing::Message() << markup);
        TestFrame& f = Open(markup);
        ASSERT_NE(Shadow(), nullptr);
        RECT p = RectOf(f.GetHWND());
        for (POINT pt : {POINT{p.left - 1, p.top + 20}, POINT{p.right, p.top + 20},
                         POINT{p.left + 50, p.bottom}, POINT{p.left - 3, p.top - 3}})
            EXPECT_EQ(host::ScreenPixel(pt.x, pt.y), 0xFF102030u) << pt.x << "," << pt.y;
        RECT sr = RectOf(Shadow());
        // With nothing ever drawn, the shadow window keeps an empty rectangle.
        EXPECT_TRUE(::IsRectEmpty(&sr)) << "no image was ever given to the shadow window";
        TearDown();
        SetUp();
    }
    // Restores the black desktop that the other tests expect.
    host::SetHeadlessDesktopColor(0xFF000000);
}

TEST_F(ShadowTest, SettingsThatLeaveNothingToDrawTakeTheOldShadowAway) {
    // Size 0, an empty image, or a negative size larger than the window used to keep the image
    // of the earlier settings on screen, even after the window shrank inside it.
    host::SetHeadlessDesktopColor(0xFF102030);
    TestFrame& f = Open(ShadowMarkup({5, 5, 122, 0, 0, 0xCCCCCC}));
    HWND hwnd = f.GetHWND();
    CShadowUI* shadow = PM().GetShadow();
    // Points of the rim around the window as it was opened; the window only shrinks.
    const RECT was = RectOf(hwnd);
    auto rimIsGone = [&](const char* what) {
        for (POINT pt : {POINT{was.left - 1, was.top + 10}, POINT{was.right, was.top + 10},
                         POINT{was.left + 50, was.bottom}, POINT{was.left + 50, was.top - 2}})
            EXPECT_EQ(host::ScreenPixel(pt.x, pt.y), 0xFF102030u) << what << " at " << pt.x << "," << pt.y;
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"size 0", [&] { EXPECT_TRUE(shadow->SetSize(0)); }},
        {"size -35", [&] { EXPECT_TRUE(shadow->SetSize(-35)); }},
        {"empty image", [&] { EXPECT_TRUE(shadow->SetImage(L"")); }},
    };
    for (const auto& c : cases) {
        // Each case starts from a visible rim, otherwise the check that the rim is gone would
        // prove nothing.
        ASSERT_NE(host::ScreenPixel(was.left - 1, was.top + 10), 0xFF102030u) << c.what;
        c.change();
        Pump();
        rimIsGone(c.what);
        ::SetWindowPos(hwnd, nullptr, 0, 0, 100, 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Shrinking after the change must not bring the old image back.
        Pump();
        rimIsGone(c.what);
        // Back to a drawable shadow: it is the window's again.
        TearDown();
        // A fresh window with the drawable shadow is opened for the next case.
        SetUp();
        // The desktop colour is set again after the fixture reset.
        host::SetHeadlessDesktopColor(0xFF102030);
        Open(ShadowMarkup({5, 5, 122, 0, 0, 0xCCCCCC}));
        hwnd = m_frame->GetHWND();
        shadow = PM().GetShadow();
    }
    // Going to size 0 and back to 5 gives exactly the reference image again.
    EXPECT_TRUE(shadow->SetSize(0));
    Pump();
    EXPECT_TRUE(shadow->SetSize(5));
    Pump();
    EXPECT_EQ(Snapshot(Shadow()).px, ReferenceShadow(hwnd, 5, 5, 122, 0, 0, 0xCCCCCC).px);
    host::SetHeadlessDesktopColor(0xFF000000);
}

// Each setter below is called once, in order, when the array is built. Every call is outside the
// accepted ranges: sharpness above 35, darkness above 255, size or offset beyond ±35, a negative
// corner, or a null image.
TEST_F(ShadowTest, OutOfRangeSettersAreRefusedAndChangeNothing) {
    Open(ShadowMarkup({5, 5, 122, 0, 0, 0xCCCCCC}));
    CShadowUI* shadow = PM().GetShadow();
    Image before = Snapshot(Shadow());
    RECT rcBefore = RectOf(Shadow());
    struct {
        const char* what;
        bool ok;
    } refused[] = {
        {"sharpness 36", shadow->SetSharpness(36)},
        {"sharpness 150", shadow->SetSharpness(150)},
        {"darkness 256", shadow->SetDarkness(256)},
        {"size 36", shadow->SetSize(36)},
        {"size -36", shadow->SetSize(-36)},
        {"position 36,0", shadow->SetPosition(36, 0)},
        {"position 0,-36", shadow->SetPosition(0, -36)},
        {"corner -1", shadow->SetShadowCorner(RECT{0, 0, -1, 0})},
        {"image null", shadow->SetImage(nullptr)},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(r.ok) << r.what;
    Pump();
    Image after = Snapshot(Shadow());
    // The refused calls left both the pixels and the rectangle as they were.
    EXPECT_EQ(after.px, before.px);
    RECT rcAfter = RectOf(Shadow());
    EXPECT_TRUE(EqualRect(&rcBefore, &rcAfter));

    // The limits themselves are accepted, and a visible shadow is recomputed at once.
    EXPECT_TRUE(shadow->SetSharpness(35));
    // The limits of ±35 and 35 are accepted.
    EXPECT_TRUE(shadow->SetSize(-35));
    EXPECT_TRUE(shadow->SetPosition(-35, 35));
    EXPECT_TRUE(shadow->SetShadowCorner(RECT{0, 0, 0, 0}));
    EXPECT_TRUE(shadow->SetDarkness(255));
    EXPECT_TRUE(shadow->SetSize(35));
    // At size 35 the width is 160 + 70 at once, without a pump.
    EXPECT_EQ(RectOf(Shadow()).right - RectOf(Shadow()).left, 160 + 70);
    EXPECT_TRUE(shadow->SetSize(5));
    EXPECT_TRUE(shadow->SetPosition(0, 0));
    EXPECT_TRUE(shadow->SetDarkness(200));
    EXPECT_TRUE(shadow->SetSharpness(5));
    Image darker = Snapshot(Shadow());
    ASSERT_EQ(darker.width, 170);
    // At x = 4 the pixel is one away from the left edge at 5. The fade gives (1 - 1/6) * 200 =
    // 166.67, truncated to 166.
    EXPECT_EQ(darker.at(4, 25) >> 24, 166u); // floor(5 / 6 * 200)
}

TEST_F(ShadowTest, FollowsMovesGrowsAtTheNextPaintAndShrinksAtOnce) {
    TestFrame& f = Open(ShadowMarkup({5, 5, 122, 2, 3, 0xCCCCCC}));
    HWND hwnd = f.GetHWND();
    Image before = Snapshot(Shadow());

    ::SetWindowPos(hwnd, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT sr = RectOf(Shadow());
    // The shadow follows a move immediately: 300 + 2 - 5 and 200 + 3 - 5.
    EXPECT_EQ(sr.left, 300 + 2 - 5);
    EXPECT_EQ(sr.top, 200 + 3 - 5);
    Pump();
    // A move alone leaves the pixels as they were.
    EXPECT_EQ(Snapshot(Shadow()).px, before.px) << "a move only repositions the shadow";

    // Growth waits for the paint, when the window has its new region.
    ::SetWindowPos(hwnd, nullptr, 0, 0, 200, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Still 170 wide right after the resize; the new size comes at the paint.
    EXPECT_EQ(RectOf(Shadow()).right - RectOf(Shadow()).left, 170);
    Pump();
    sr = RectOf(Shadow());
    // 200 + 10 by 60 + 10 after the pump.
    EXPECT_EQ(sr.right - sr.left, 210);
    EXPECT_EQ(sr.bottom - sr.top, 70);
    Image grown = Snapshot(Shadow());
    Image want = ReferenceShadow(hwnd, 5, 5, 122, 2, 3, 0xCCCCCC);
    EXPECT_EQ(grown.px, want.px);

    // Shrinking is recomputed at once.
    ::SetWindowPos(hwnd, nullptr, 0, 0, 120, 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    sr = RectOf(Shadow());
    // Shrinking applies at once: 120 + 10 by 30 + 10, at the same left position.
    EXPECT_EQ(sr.right - sr.left, 130);
    EXPECT_EQ(sr.bottom - sr.top, 40);
    EXPECT_EQ(sr.left, 300 + 2 - 5);
}

TEST_F(ShadowTest, HiddenWhileTheWindowIsMinimisedMaximisedOrHidden) {
    TestFrame& f = Open(ShadowMarkup({5, 5, 122, 0, 0, 0xCCCCCC}));
    HWND hwnd = f.GetHWND();
    struct Step {
        int cmd;
        bool visible;
    } steps[] = {{SW_MINIMIZE, false}, {SW_RESTORE, true}, {SW_MAXIMIZE, false}, {SW_RESTORE, true},
                 {SW_HIDE, false},     {SW_SHOW, true},    {SW_MINIMIZE, false}, {SW_RESTORE, true}};
    for (const Step& s : steps) {
        ::ShowWindow(hwnd, s.cmd);
        Pump();
        // The shadow is visible only when the window is shown in its restored state.
        EXPECT_EQ(::IsWindowVisible(Shadow()) != FALSE, s.visible) << "after ShowWindow " << s.cmd;
    }
    // Back where it was, the shadow is the window's again.
    RECT p = RectOf(hwnd), sr = RectOf(Shadow());
    EXPECT_EQ(sr.left, p.left - 5);
    EXPECT_EQ(sr.right, p.right + 5);
    EXPECT_EQ(Snapshot(Shadow()).px, ReferenceShadow(hwnd, 5, 5, 122, 0, 0, 0xCCCCCC).px);

    // Disabled, it hides and ignores the window; enabled again, it is back.
    PM().GetShadow()->DisableShadow(true);
    EXPECT_FALSE(::IsWindowVisible(Shadow()));
    ::SetWindowPos(hwnd, nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // While disabled, the shadow does not follow the move; following would put it at 400 - 5 =
    // 395.
    EXPECT_NE(RectOf(Shadow()).left, 395);
    PM().GetShadow()->DisableShadow(false);
    EXPECT_TRUE(::IsWindowVisible(Shadow()));
    // Enabling it again places it at 395 at once.
    EXPECT_EQ(RectOf(Shadow()).left, 395);
}

TEST_F(ShadowTest, WithoutCompositionTheShadowIsNotShown) {
    BOOL enabled = FALSE;
    // A null out-pointer is refused with E_INVALIDARG.
    EXPECT_EQ(::DwmIsCompositionEnabled(nullptr), E_INVALIDARG);
    TestFrame& f = Open(ShadowMarkup({5, 5, 122, 0, 0, 0xCCCCCC}));
    ASSERT_EQ(::DwmIsCompositionEnabled(&enabled), S_OK);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(::IsWindowVisible(Shadow()));

    // The change reaches the window as WM_DWMCOMPOSITIONCHANGED.
    ASSERT_TRUE(host::SetHeadlessCompositing(false));
    // The pump delivers the composition change to the window.
    Pump();
    ASSERT_EQ(::DwmIsCompositionEnabled(&enabled), S_OK);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(::IsWindowVisible(Shadow()));
    // Moves, resizes and shows keep it hidden.
    ::SetWindowPos(f.GetHWND(), nullptr, 0, 0, 200, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(f.GetHWND(), SW_HIDE);
    ::ShowWindow(f.GetHWND(), SW_SHOW);
    Pump();
    // None of the move, resize, hide or show brings the shadow back while compositing is off.
    EXPECT_FALSE(::IsWindowVisible(Shadow()));

    ASSERT_TRUE(host::SetHeadlessCompositing(true));
    Pump();
    EXPECT_TRUE(::IsWindowVisible(Shadow()));
    // 210 because the window was resized to 200 wide while compositing was off.
    EXPECT_EQ(RectOf(Shadow()).right - RectOf(Shadow()).left, 210);
    EXPECT_EQ(Snapshot(Shadow()).px, ReferenceShadow(f.GetHWND(), 5, 5, 122, 0, 0, 0xCCCCCC).px);
}

TEST_F(ShadowTest, TheShadowWindowEndsWithItsWindow) {
    TestFrame& f = Open(ShadowMarkup({5, 5, 122, 0, 0, 0xCCCCCC}));
    HWND hwnd = f.GetHWND(), shadow = Shadow();
    ASSERT_TRUE(::IsWindow(shadow));
    // Every shadowed window has one entry in the shadow map, keyed by its handle.
    EXPECT_EQ(CShadowUI::GetShadowMap().count(hwnd), 1u);
    ::DestroyWindow(hwnd);
    Pump();
    EXPECT_FALSE(::IsWindow(shadow));
    EXPECT_EQ(Shadow(), nullptr);
    // Destroying the window ends its shadow window and its map entry.
    EXPECT_EQ(CShadowUI::GetShadowMap().count(hwnd), 0u);
}

namespace {

// Counts the messages that reach the plain procedure, which shows the window still uses it after
// the manager is gone.
int g_plainMessages = 0;
LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ++g_plainMessages;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}
// Holds the procedure that OverProc replaced, so OverProc can pass each message down to it.
WNDPROC g_overProc = nullptr;
LRESULT CALLBACK OverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::CallWindowProcW(g_overProc, hwnd, msg, wParam, lParam);
}

} // namespace

TEST_F(ShadowTest, AShadowThatEndsBeforeItsWindowLeavesNothingBehind) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = L"ShadowTestPlain";
    ::RegisterClassExW(&wc);
    // In the second pass, another procedure is installed over the one the shadow put in place.
    for (bool subclassedOver : {false, true}) {
        SCOPED_TRACE(subclassedOver ? "another procedure over the shadow's"
                                    : "the shadow's procedure on top");
        HWND hwnd = ::CreateWindowExW(0, L"ShadowTestPlain", L"", WS_POPUP | WS_VISIBLE, 50, 50, 120, 60,
                                      nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        // A manager attached to a window it did not create itself.
        auto* pm = new CPaintManagerUI;
        pm->Init(hwnd);
        pm->GetShadow()->ShowShadow(true);
        pm->GetShadow()->SetSize(4);
        pm->AttachDialog(new CControlUI);
        HWND shadow = pm->GetShadow()->GetShadowWindow();
        ASSERT_TRUE(::IsWindowVisible(shadow));
        if (subclassedOver)
            g_overProc = reinterpret_cast<WNDPROC>(
                ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OverProc)));
        // Deleting the manager ends the shadow window in both passes.
        delete pm;
        EXPECT_FALSE(::IsWindow(shadow));
        // When nothing was installed over it, the window gets its own procedure back.
        if (!subclassedOver) {
            EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&PlainProc));
        }
        // The window lives on; its messages reach its own procedure and nothing freed.
        g_plainMessages = 0;
        ::SetWindowPos(hwnd, nullptr, 10, 10, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
        ::ShowWindow(hwnd, SW_MINIMIZE);
        ::ShowWindow(hwnd, SW_RESTORE);
        ::SendMessageW(hwnd, WM_EXITSIZEMOVE, 0, 0);
        Pump();
        // The moves and shows after the delete reach PlainProc.
        EXPECT_GT(g_plainMessages, 0);
        ::DestroyWindow(hwnd);
        EXPECT_EQ(CShadowUI::GetShadowMap().count(hwnd), 0u);
    }
    ::UnregisterClassW(L"ShadowTestPlain", nullptr);
}

TEST_F(ShadowTest, CopyShadowTakesAnotherShadowsSettings) {
    TestFrame& f = Open(ShadowMarkup({5, 5, 122, 0, 0, 0xCCCCCC}));
    // A free-standing shadow with no window of its own, used only as a source of settings.
    CShadowUI source;
    ASSERT_TRUE(source.SetSize(8));
    ASSERT_TRUE(source.SetSharpness(3));
    ASSERT_TRUE(source.SetDarkness(200));
    ASSERT_TRUE(source.SetColor(0x336699));
    ASSERT_TRUE(source.SetPosition(2, -1));
    source.ShowShadow(true);
    // The settings apply to the visible shadow without a pump.
    EXPECT_TRUE(PM().GetShadow()->CopyShadow(&source));
    EXPECT_FALSE(PM().GetShadow()->CopyShadow(nullptr));
    // The visible shadow took every setting at once.
    RECT sr = RectOf(Shadow()), p = RectOf(f.GetHWND());
    // The new offset of 2 and size of 8 place it at p.left + 2 - 8.
    EXPECT_EQ(sr.left, p.left + 2 - 8);
    EXPECT_EQ(Snapshot(Shadow()).px, ReferenceShadow(f.GetHWND(), 8, 3, 200, 2, -1, 0x336699).px);
}

TEST_F(ShadowTest, ImageShadowIsANineGridAroundTheWindowWithItsCentreLeftOut) {
    // A 24 x 24 skin image: blue corners of 8, green edges, a red centre.
    char dir[] = "/tmp/shadow-skin-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string png = std::string(dir) + "/shadow.png";
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 24, 24);
    cairo_t* cr = cairo_create(s);
    // Green over the whole image first. The four blue squares and the red centre are painted over
    // it.
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    for (int x : {0, 16})
        for (int y : {0, 16})
            cairo_rectangle(cr, x, y, 8, 8);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 8, 8, 8, 8);
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, png.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
    // The resource path is in Windows form with a trailing separator, so that shadow.png resolves
    // inside the temporary directory.
    CPaintManagerUI::SetResourcePath((uiplatform::WindowsPathFromHost(dir) + L"\\").c_str());

    // The offset counts only for a computed shadow.
    TestFrame& f =
        Open(L"<Window size=\"160,40\" showshadow=\"true\" shadowsize=\"8\" shadowposition=\"3,3\" "
             L"shadowimage=\"file='shadow.png'\" shadowcorner=\"8,8,8,8\"><VerticalLayout/></Window>");
    RECT p = RectOf(f.GetHWND()), sr = RectOf(Shadow());
    // The 3, 3 offset is ignored for an image shadow: left and top are exactly 8 out.
    EXPECT_EQ(sr.left, p.left - 8);
    EXPECT_EQ(sr.top, p.top - 8);
    Image img = Snapshot(Shadow());
    // 160 + 16 by 40 + 16 for a shadow of size 8.
    ASSERT_EQ(img.width, 176);
    ASSERT_EQ(img.height, 56);
    EXPECT_EQ(img.at(0, 0), 0xFF0000FFu);
    EXPECT_EQ(img.at(175, 55), 0xFF0000FFu);
    EXPECT_EQ(img.at(88, 2), 0xFF00FF00u);
    EXPECT_EQ(img.at(2, 28), 0xFF00FF00u);
    // The red centre of the skin is not drawn; the part under the window stays clear.
    EXPECT_EQ(img.at(88, 28), 0u) << "the centre is left out";
    // (9, 9) is one pixel inside the window's corner, so it is clear as well.
    EXPECT_EQ(img.at(9, 9), 0u);

    ::DestroyWindow(f.GetHWND());
    Pump();
    // The resource path and the temporary files are reset so later tests do not pick up the skin.
    CPaintManagerUI::SetResourcePath(L"");
    unlink(png.c_str());
    rmdir(dir);
}

TEST_F(ShadowTest, GarbageShadowAttributesLeaveTheDefaults) {
    // Every shadow attribute after the size is out of range or does not parse. SHADOWSIZE in
    // capitals is not the size attribute, so the size stays 5.
    TestFrame& f =
        Open(L"<Window size=\"160,40\" showshadow=\"true\" shadowsize=\"5\" shadowsharpness=\"-1\" "
             L"shadowdarkness=\"-5\" shadowposition=\"99999999999,x\" shadowcorner=\"-1,-1,-1,-1\" "
             L"shadowcolor=\"#zz\" SHADOWSIZE=\"4294967301\"><VerticalLayout/></Window>");
    ASSERT_NE(Shadow(), nullptr);
    // Sharpness 5, darkness 150, no offset; the colour that did not parse reads as 0.
    EXPECT_EQ(Snapshot(Shadow()).px, ReferenceShadow(f.GetHWND(), 5, 5, 150, 0, 0, 0).px);
}
