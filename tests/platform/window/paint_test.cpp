// Painting, window regions and layered windows, read back from the headless screen.
#include "window_test_util.h"

#include <cairo.h>
#include <climits>
#include <unistd.h>

#include <cstdio>
#include <string>

using namespace wintest;
namespace host = uiplatform::host;

namespace {

// Fills the whole client rectangle with a brush made for this one call and deleted right after, so
// a WM_PAINT handler can call it on every paint without keeping GDI objects. The DC can come from
// BeginPaint, GetDC or a memory DC.
void FillClient(HWND hwnd, HDC dc, COLORREF color) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc, &rc, b);
    DeleteObject(b);
}

// Keeps only the red, green and blue bytes of a 0xAARRGGBB pixel, so checks ignore alpha. For
// example 0xff0000ffu becomes 0x0000ffu.
uint32_t Rgb(uint32_t argb) {
    return argb & 0xffffff;
}

} // namespace

TEST_F(WindowTest, PaintingReachesTheScreenClippedToTheUpdateRegion) {
    COLORREF color = RGB(255, 0, 0);
    // The handler reads `color` by reference. Changing the variable later changes what the next
    // WM_PAINT draws, and that is how repainting is made visible.
    Handler() = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            FillClient(h, dc, color);
            EndPaint(h, &ps);
            *r = 0;
            return true;
        }
        return false;
    };
    // The window covers screen columns 10..109 and rows 10..89. The pixel checks below show that
    // the client area fills this whole 100x80 rectangle.
    HWND hwnd = Make(10, 10, 100, 80);
    ShowWindow(hwnd, SW_SHOW);
    host::RunUntilIdle();
    EXPECT_EQ(host::ScreenPixel(15, 15), 0xffff0000u);
    // (109, 89) is the last pixel inside the window, and (110, 90) is one past both its right and
    // bottom edges.
    EXPECT_EQ(host::ScreenPixel(109, 89), 0xffff0000u);
    EXPECT_EQ(host::ScreenPixel(110, 90), 0xff000000u); // desktop
    // Only the invalidated part is painted again.
    color = RGB(0, 0, 255);
    // Client coordinates {0,0,20,20} map to screen pixels 10..29. (15, 15) falls inside them and
    // (50, 50) does not, so the second pixel must keep the earlier red.
    RECT part{0, 0, 20, 20};
    InvalidateRect(hwnd, &part, FALSE);
    host::RunUntilIdle();
    EXPECT_EQ(Rgb(host::ScreenPixel(15, 15)), 0x0000ffu);
    EXPECT_EQ(Rgb(host::ScreenPixel(50, 50)), 0xff0000u);
    DestroyWindow(hwnd);
    // No RunUntilIdle comes before this check, so destroying the window must uncover the desktop
    // right away.
    EXPECT_EQ(host::ScreenPixel(15, 15), 0xff000000u);
}

TEST_F(WindowTest, WindowRegionClipsPaintingAndHitTesting) {
    Handler() = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            FillClient(h, dc, RGB(0, 255, 0));
            EndPaint(h, &ps);
            *r = 0;
            return true;
        }
        return false;
    };
    // Both windows share one rectangle. `hwnd` is made and shown last, which puts it on top; the
    // check at (50, 50) relies on this.
    HWND below = Make(0, 0, 200, 200);
    HWND hwnd = Make(0, 0, 200, 200);
    ShowWindow(below, SW_SHOW);
    ShowWindow(hwnd, SW_SHOW);
    // Only the left half belongs to the window.
    // The window keeps its region even when the caller deletes the handle it gave away.
    HRGN given = CreateRectRgn(0, 0, 100, 200);
    // A nonzero return means the window took the region. From here on the window's region is
    // separate from the caller's handle, which is why deleting `given` next must not affect it.
    EXPECT_NE(SetWindowRgn(hwnd, given, TRUE), 0);
    DeleteObject(given);
    // GetWindowRgn copies into a region that already exists, so an empty region is made first only
    // to receive the copy.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(hwnd, copy), SIMPLEREGION);
    RECT box;
    GetRgnBox(copy, &box);
    EXPECT_EQ(box.right, 100);
    DeleteObject(copy);
    host::RunUntilIdle();
    // Hit testing follows the region. Left of x=100 the point finds `hwnd`; right of it the point
    // passes through to `below`.
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), hwnd);
    EXPECT_EQ(WindowFromPoint(POINT{150, 50}), below);
    // The log is cleared so that the message counts below come only from this click.
    Log().clear();
    host::InjectClick(150, 50);
    host::RunUntilIdle();
    EXPECT_EQ(Count(hwnd, WM_LBUTTONDOWN), 0u);
    EXPECT_EQ(Count(below, WM_LBUTTONDOWN), 1u);
    // A child clipped by its region paints only inside it.
    DestroyWindow(below);
    host::RunUntilIdle();
    EXPECT_EQ(Rgb(host::ScreenPixel(50, 50)), 0x00ff00u);
    // With `below` gone, the part of `hwnd` outside its region shows the opaque black desktop, not
    // green.
    EXPECT_EQ(host::ScreenPixel(150, 50), 0xff000000u);
    // A null region removes the clipping. TRUE asks for a redraw, so once the queue runs idle the
    // right half is green too.
    SetWindowRgn(hwnd, nullptr, TRUE);
    host::RunUntilIdle();
    EXPECT_EQ(Rgb(host::ScreenPixel(150, 50)), 0x00ff00u);
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, RegionClipsTheDrawingOfAChildWindow) {
    HWND parent = Make(0, 0, 100, 100);
    // The child lies at parent coordinates 10..49. Its region {0,0,20,40} is in child coordinates,
    // so only parent columns 10..29 belong to the child.
    HWND child = Make(10, 10, 40, 40, WS_CHILD | WS_VISIBLE, 0, parent);
    // The region is handed straight to the window. FALSE skips a redraw because nothing is shown
    // yet.
    SetWindowRgn(child, CreateRectRgn(0, 0, 20, 40), FALSE);
    Handler() = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            FillClient(h, dc, h == child ? RGB(255, 255, 0) : RGB(0, 0, 128));
            EndPaint(h, &ps);
            *r = 0;
            return true;
        }
        return false;
    };
    ShowWindow(parent, SW_SHOW);
    host::RunUntilIdle();
    // Parent point (15, 15) is child point (5, 5), inside the region, so it is the child's yellow.
    EXPECT_EQ(Rgb(host::WindowPixel(parent, 15, 15)), 0xffff00u);
    // Parent point (35, 15) is child x=25, outside the 20-wide region, so the parent's navy shows
    // there.
    EXPECT_EQ(Rgb(host::WindowPixel(parent, 35, 15)), 0x000080u);
    EXPECT_EQ(Rgb(host::WindowPixel(parent, 5, 5)), 0x000080u);
    DestroyWindow(parent);
}

TEST_F(WindowTest, LayeredWindowAlphaReachesTheScreen) {
    // A white desktop makes every transparent or half-transparent pixel show as a known mix with
    // 255.
    host::SetHeadlessDesktopColor(0xffffffffu);
    HWND hwnd = Make(0, 0, 4, 2, WS_POPUP, WS_EX_LAYERED);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    // Before any content a layered window shows nothing.
    host::RunUntilIdle();
    EXPECT_EQ(host::ScreenPixel(0, 0), 0xffffffffu);
    // Premultiplied source: opaque red, half-transparent black, fully transparent.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 4;
    // A negative height makes the bitmap top-down: px[0..3] is the top row on screen and px[4..7]
    // is the bottom row.
    bi.bmiHeader.biHeight = -2;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    auto* px = static_cast<uint32_t*>(bits);
    px[0] = 0xffff0000u;
    px[1] = 0x80000000u;
    px[2] = 0x00000000u;
    px[3] = 0x80800000u; // half-transparent red
    for (int i = 4; i < 8; ++i)
        px[i] = 0xff0000ffu;
    HGDIOBJ old = SelectObject(mem, bmp);
    // `dst` also moves the window, so its top-left pixel lands at screen (10, 20).
    POINT src{0, 0}, dst{10, 20};
    SIZE size{4, 2};
    // Constant alpha 255 leaves the pixels unscaled, and AC_SRC_ALPHA makes each pixel's own alpha
    // apply.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(UpdateLayeredWindow(hwnd, nullptr, &dst, &size, mem, &src, 0, &blend, ULW_ALPHA));
    EXPECT_EQ(host::ScreenPixel(10, 20), 0xffff0000u);
    // Source-over blending: the result is source plus 255·(1 − 128/255) = 127 from the white
    // desktop. Black at alpha 0x80 therefore gives 0x7f in each channel.
    EXPECT_EQ(host::ScreenPixel(11, 20), 0xff7f7f7fu);
    EXPECT_EQ(host::ScreenPixel(12, 20), 0xffffffffu);
    // Red: 0x80 + 0x7f = 0xff. Green and blue get only the desktop share, 0x7f, which gives
    // 0xffff7f7f.
    EXPECT_EQ(host::ScreenPixel(13, 20), 0xffff7f7fu);
    EXPECT_EQ(host::ScreenPixel(10, 21), 0xff0000ffu);
    // Fully transparent pixels let the pointer through.
    EXPECT_EQ(WindowFromPoint(POINT{10, 20}), hwnd);
    // Hit testing skips the pixel with alpha 0, and no window lies below it, so the result is
    // null.
    EXPECT_EQ(WindowFromPoint(POINT{12, 20}), nullptr);
    // The blend's constant alpha scales everything.
    blend.SourceConstantAlpha = 0;
    // Null position and size keep the current ones. Constant alpha 0 scales even the opaque red to
    // nothing, so the desktop's white shows.
    ASSERT_TRUE(UpdateLayeredWindow(hwnd, nullptr, nullptr, nullptr, mem, &src, 0, &blend, ULW_ALPHA));
    EXPECT_EQ(host::ScreenPixel(10, 20), 0xffffffffu);
    // The old bitmap is selected back before the DIB is deleted, so `bmp` is no longer selected in
    // `mem` when it goes.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, LayeredClickThroughAndWindowOpacity) {
    host::SetHeadlessDesktopColor(0xff000000u);
    Handler() = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT* r) {
        if (msg == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            FillClient(h, dc, RGB(200, 100, 50));
            EndPaint(h, &ps);
            *r = 0;
            return true;
        }
        return false;
    };
    HWND below = Make(0, 0, 50, 50);
    // `shadow` lies over `below` in the same rectangle. The check after showing it expects hit
    // testing to skip it.
    HWND shadow = Make(0, 0, 50, 50, WS_POPUP, WS_EX_LAYERED | WS_EX_TRANSPARENT);
    ShowWindow(below, SW_SHOW);
    ShowWindow(shadow, SW_SHOWNOACTIVATE);
    host::RunUntilIdle();
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), below);
    // SetLayeredWindowAttributes turns a layered window into a painted one with a constant alpha.
    HWND faded = Make(100, 0, 50, 50, WS_POPUP, WS_EX_LAYERED);
    ShowWindow(faded, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(SetLayeredWindowAttributes(faded, 0, 128, LWA_ALPHA));
    host::RunUntilIdle();
    uint32_t p = host::ScreenPixel(110, 10);
    // The painted color is scaled by 128/255 over black, and each channel is rounded to the
    // nearest integer. For red, (200·128 + 127)/255 = 100, and green and blue give 50 and 25.
    EXPECT_EQ(p, 0xff000000u | ((200 * 128 + 127) / 255) << 16 | ((100 * 128 + 127) / 255) << 8 |
                     ((50 * 128 + 127) / 255));
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    HDC mem = CreateCompatibleDC(nullptr);
    // Once SetLayeredWindowAttributes has been applied to `faded`, this UpdateLayeredWindow call
    // is expected to fail. The call is made with a memory DC that has no bitmap of its own and no
    // source point.
    EXPECT_FALSE(UpdateLayeredWindow(faded, nullptr, nullptr, nullptr, mem, nullptr, 0, &blend, ULW_ALPHA));
    EXPECT_FALSE(SetLayeredWindowAttributes(below, 0, 10, LWA_ALPHA)); // not layered
    DeleteDC(mem);
    DestroyWindow(below);
    DestroyWindow(shadow);
    DestroyWindow(faded);
}

TEST_F(WindowTest, GetDcDrawsIntoTheBackingStore) {
    HWND hwnd = Make(0, 0, 30, 30);
    ShowWindow(hwnd, SW_SHOW);
    host::RunUntilIdle();
    HDC dc = GetDC(hwnd);
    ASSERT_NE(dc, nullptr);
    // WindowFromDC must map the DC back to the window it was taken from.
    EXPECT_EQ(WindowFromDC(dc), hwnd);
    FillClient(hwnd, dc, RGB(1, 2, 3));
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
    // The GetDC drawing reaches the screen without a paint cycle or RunUntilIdle.
    EXPECT_EQ(Rgb(host::ScreenPixel(5, 5)), 0x010203u);
    // WM_PRINT asks the window to print its client area into another DC.
    Handler() = [&](HWND h, UINT msg, WPARAM w, LPARAM, LRESULT*) {
        if (msg == WM_PRINTCLIENT) FillClient(h, reinterpret_cast<HDC>(w), RGB(9, 8, 7));
        return false;
    };
    BITMAPINFO bi{};
    // The bitmap is 30x30, top-down, 32 bits per pixel, so bits[0] is the top-left pixel of the
    // printed client area.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 30, -30, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    // PRF_CHECKVISIBLE prints only a visible window. The window was shown above, so printing goes
    // ahead.
    SendMessageW(hwnd, WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_CHECKVISIBLE | PRF_CLIENT);
    EXPECT_EQ(static_cast<uint32_t*>(bits)[0] & 0xffffff, 0x090807u);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, SnapshotsWritePngFilesOfTheScreenAndOfAWindow) {
    // The window covers screen columns 5..24 and rows 5..14, so (10, 10) lies inside it and (1, 1)
    // shows the desktop.
    HWND hwnd = Make(5, 5, 20, 10);
    ShowWindow(hwnd, SW_SHOW);
    HDC dc = GetDC(hwnd);
    FillClient(hwnd, dc, RGB(10, 200, 30));
    ReleaseDC(hwnd, dc);
    char dir[] = "/tmp/uiplatform-snap-XXXXXX";
    // mkdtemp replaces the XXXXXX in `dir` in place and returns null on failure.
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string screen = std::string(dir) + "/screen.png", window = std::string(dir) + "/window.png";
    ASSERT_TRUE(host::SnapshotScreen(screen.c_str()));
    ASSERT_TRUE(host::SnapshotWindow(hwnd, window.c_str()));
    EXPECT_FALSE(host::SnapshotWindow(nullptr, window.c_str()));
    // Reads one pixel from a PNG and returns 0 if loading fails, so a missing file fails the
    // comparison instead of reading bad memory. Cairo image data is native-endian 32-bit ARGB, so
    // a uint32 read gives 0xAARRGGBB. The surface is flushed before its memory is read.
    auto pixel = [](const std::string& path, int x, int y) {
        cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
        uint32_t v = 0;
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(s);
            v = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                  y * cairo_image_surface_get_stride(s))[x];
        }
        cairo_surface_destroy(s);
        return v;
    };
    // 0x0ac81e is RGB(10, 200, 30), the color drawn through GetDC.
    EXPECT_EQ(pixel(screen, 10, 10) & 0xffffff, 0x0ac81eu);
    EXPECT_EQ(pixel(screen, 1, 1) & 0xffffff, 0u);
    EXPECT_EQ(pixel(window, 0, 0), 0xff0ac81eu);
    // Both files are removed first, because rmdir only removes an empty directory.
    remove(screen.c_str());
    remove(window.c_str());
    rmdir(dir);
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, UpdateLayeredWindowRefusesASourceOutsideTheBitmap) {
    HWND hwnd = Make(0, 0, 4, 2, WS_POPUP, WS_EX_LAYERED);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    // A bottom-up source: its first row in memory is the bottom row on screen.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 6;
    // A positive height makes the bitmap bottom-up, with 6 columns and 3 rows.
    bi.bmiHeader.biHeight = 3;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    auto* px = static_cast<uint32_t*>(bits);
    // Each pixel's low byte is its memory index. Memory row r holds 6r..6r+5 and appears on screen
    // as row 2 − r.
    for (int i = 0; i < 18; ++i)
        px[i] = 0xff000000u | static_cast<uint32_t>(i);
    HGDIOBJ old = SelectObject(mem, bmp);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    SIZE size{4, 2};
    // The last position that fits: columns 2..5, screen rows 1..2 (memory rows 1..0).
    POINT fits{2, 1};
    ASSERT_TRUE(UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, mem, &fits, 0, &blend, ULW_ALPHA));
    // Window pixel (0, 0) is source (2, 1). Screen row 1 is memory row 1, so the index is 6·1 + 2
    // = 8.
    EXPECT_EQ(host::WindowPixel(hwnd, 0, 0), 0xff000000u | (6 + 2));
    // Window pixel (3, 1) is source (5, 2). Screen row 2 is memory row 0, so the index is 5.
    EXPECT_EQ(host::WindowPixel(hwnd, 3, 1), 0xff000000u | 5);
    // {3,0} needs columns 3..6 of a 6-wide bitmap, and {0,2} needs rows 2..3 of a 3-row one. The
    // INT_MAX origins make origin + size go past the int range, and the negative and INT_MIN
    // origins start before the bitmap.
    const POINT outside[] = {
        {3, 0},       {0, 2},      {-1, 0}, {0, -1}, {INT_MAX - 1, 0}, {0, INT_MAX - 1}, {INT_MAX, INT_MAX},
        {INT_MIN, 0}, {0, INT_MIN}};
    for (POINT p : outside) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        // The error is preset to a value unlike the expected code, so the check below proves that
        // the failing call set it.
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, mem, &p, 0, &blend, ULW_ALPHA));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // The refused calls left the window's pixels alone.
    EXPECT_EQ(host::WindowPixel(hwnd, 0, 0), 0xff000000u | (6 + 2));
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    DestroyWindow(hwnd);
}
