// The layered window's image: its alpha masks the window, at whatever size the window has.
#include "tests/core/frame_test_util.h"
#include "tests/markup/markup_test_util.h"
#include "tests/render/image_fixtures.h"
#include "tests/render/render_test_util.h"

#include <climits>

using namespace frametest;

namespace {

class LayeredImage : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        char tmpl[] = "/tmp/layered-image.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        // Opaque on the left half, transparent on the right half.
        std::string png = fixtures::Png(4, 2, [](int x, int) { return x < 2 ? 0xFF000000u : 0u; });
        std::ofstream(m_dir + "/mask.png", std::ios::binary)
            .write(png.data(), static_cast<std::streamsize>(png.size()));
        m_path = uiplatform::WindowsPathFromHost(m_dir + "/mask.png");
    }
    void TearDown() override {
        FrameTest::TearDown();
        std::filesystem::remove_all(m_dir);
    }
    std::string m_dir;
    std::wstring m_path;
};

TEST_F(LayeredImage, ResizeWhileUpdatesAreLockedRepaintsAtTheNewSize) {
    // The window grows while updates are locked: the paint that follows must not index the
    // buffers of the old size with the new one, and the mask then covers the new size.
    TestFrame& f = Open(L"<Window size=\"100,60\" layeredimage=\"file='" + m_path +
                        L"'\"><VerticalLayout name=\"root\" bkcolor=\"#FF00FF00\"/></Window>");
    ASSERT_TRUE(PM().IsLayered());
    EXPECT_EQ(Pixel(10, 30), 0xFF00FF00u);
    PM().LockUpdate(true);
    ::SetWindowPos(f.GetHWND(), nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    PM().Invalidate();
    Pump();
    PM().LockUpdate(false);
    Pump();
    EXPECT_EQ(Pixel(10, 30), 0xFF00FF00u);
    EXPECT_EQ(Pixel(140, 190), 0xFF00FF00u);
    EXPECT_EQ(Pixel(160, 30) >> 24, 0u);
    EXPECT_EQ(Pixel(290, 190) >> 24, 0u);
}

TEST_F(LayeredImage, HostileInsetsLeaveAnEmptyRootAndAnEmptyMask) {
    TestFrame& f = Open(L"<Window size=\"100,60\" layeredimage=\"file='" + m_path +
                        L"'\"><VerticalLayout name=\"root\" bkcolor=\"#FF00FF00\"/></Window>");
    ASSERT_TRUE(PM().IsLayered());
    const RECT insets[] = {{INT_MIN, INT_MIN, INT_MIN, INT_MIN},
                           {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                           {INT_MIN, INT_MAX, INT_MAX, INT_MIN},
                           {60, 40, 60, 40}};
    for (RECT inset : insets) {
        PM().SetLayeredInset(inset);
        Pump();
        EXPECT_EQ(Pixel(10, 30) >> 24, 0u) << inset.left << "," << inset.top;
        EXPECT_EQ(Pixel(90, 50) >> 24, 0u) << inset.left << "," << inset.top;
    }
    // A sane inset again: the root and the mask are back inside it.
    RECT inset{10, 10, 10, 10};
    PM().SetLayeredInset(inset);
    Pump();
    EXPECT_EQ(Pixel(5, 5) >> 24, 0u);
    EXPECT_EQ(Pixel(20, 30), 0xFF00FF00u);
    EXPECT_EQ(Pixel(60, 30) >> 24, 0u);
    (void)f;
}

TEST_F(LayeredImage, ReloadingImagesMasksWithTheNewImage) {
    TestFrame& f = Open(L"<Window size=\"100,60\" layeredimage=\"file='" + m_path +
                        L"'\"><VerticalLayout name=\"root\" bkcolor=\"#FF00FF00\"/></Window>");
    ASSERT_TRUE(PM().IsLayered());
    EXPECT_EQ(Pixel(10, 30), 0xFF00FF00u);
    EXPECT_EQ(Pixel(90, 30) >> 24, 0u);
    // The file changes to its mirror image; the reload must reach the mask already drawn.
    std::string png = fixtures::Png(4, 2, [](int x, int) { return x >= 2 ? 0xFF000000u : 0u; });
    std::ofstream(m_dir + "/mask.png", std::ios::binary)
        .write(png.data(), static_cast<std::streamsize>(png.size()));
    PM().ReloadImages();
    Pump();
    EXPECT_EQ(Pixel(10, 30) >> 24, 0u);
    EXPECT_EQ(Pixel(90, 30), 0xFF00FF00u);
    (void)f;
}

} // namespace
