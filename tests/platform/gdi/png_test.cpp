// PNG snapshots of DCs, bitmaps and raw images.
#include "tests/platform/gdi/gdi_test_util.h"
#include "ui/platform/host.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cstdlib>
#include <string>

namespace {

// Each call makes a new directory from the mkdtemp template, whose XXXXXX is replaced in the local
// buffer. If that fails, it falls back to plain /tmp. Nothing here removes the directory or the
// file.
std::string tempPng(const char* name) {
    char dir[] = "/tmp/gdi-png-XXXXXX";
    const char* made = mkdtemp(dir);
    return std::string(made ? made : "/tmp") + "/" + name;
}

TEST(Png, WritesBottomUpBitmapsTheRightWayUp) {
    DibDc d(3, 2, true);
    d.at(0, 0) = 0xFFFF0000u; // top-left red
    d.at(2, 1) = 0x80000080u; // bottom-right half-transparent blue (premultiplied)
    std::string path = tempPng("dc.png");
    ASSERT_TRUE(uiplatform::WriteDCToPng(d.dc, path.c_str()));
    cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
    // Reads a pixel of the decoded PNG by row stride, so row 0 is the first row stored in the
    // file; matching the pixel set through d.at(0, 0) shows rows were written in display order.
    auto px = [&](int x, int y) {
        return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(back) +
                                           y * cairo_image_surface_get_stride(back))[x];
    };
    EXPECT_EQ(px(0, 0), 0xFFFF0000u);
    EXPECT_EQ(px(2, 1), 0x80000080u);
    cairo_surface_destroy(back);
    EXPECT_TRUE(uiplatform::WriteBitmapToPng(d.bitmap, path.c_str()));
    // Three 4-byte pixels make a 12-byte row, so bits + 3 with stride -12 starts at the second row
    // and walks back to the first; the stride of 4 on the next line is shorter than a row and is
    // refused.
    EXPECT_TRUE(uiplatform::WriteImageToPng(d.bits + 3, 3, 2, -12, path.c_str()));
    EXPECT_FALSE(uiplatform::WriteImageToPng(d.bits, 3, 2, 4, path.c_str()));
    EXPECT_FALSE(uiplatform::WriteDCToPng(nullptr, path.c_str()));
    EXPECT_FALSE(uiplatform::WriteDCToPng(d.dc, "/nonexistent-dir/x.png"));
}

} // namespace
