// The paint manager's image caches and draw infos: keys, reloads and HSL.
#include "tests/markup/markup_test_util.h"
#include "tests/render/image_fixtures.h"
#include "tests/render/render_test_util.h"

#include <cstring>

namespace {

// A null resource type; a bare nullptr would also match the bitmap overload.
const LPCTSTR kNoType = nullptr;

// Returns the first 32-bit word of the image's DIB section memory, which the tests compare as an
// ARGB value. GetObjectW fills a whole DIBSECTION only for a DIB section, so a null image or any
// other kind of bitmap gives the sentinel, which none of the tests expect as a pixel.
uint32_t FirstPixel(const TImageInfo* image) {
    DIBSECTION ds{};
    if (image == nullptr || GetObjectW(image->hBitmap, sizeof(ds), &ds) != (int)sizeof(ds))
        return 0xDEADBEEFu;
    return *static_cast<const uint32_t*>(ds.dsBm.bmBits);
}

// Each test starts with a 4x2 opaque red PNG and an 8x8 black SVG in a fresh skin folder, and that
// folder is the resource path, so bare names such as red.png resolve there.
class ImageRegistry : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        WriteFile("skin/red.png", fixtures::Png(4, 2, fixtures::Solid(0xFFFF0000u)));
        WriteFile("skin/icon.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                                   "<rect width='8' height='8' fill='#000000'/></svg>");
        CPaintManagerUI::SetResourcePath((Folder() + L"skin").c_str());
    }
    void TearDown() override {
        // HSL settings are static and reach every manager, so they are reset to off with
        // 180/100/100 after each test. The HSL test expects exactly these values as its starting
        // state.
        CPaintManagerUI::SetHSL(false, 180, 100, 100);
        SkinTest::TearDown();
    }
};

TEST_F(ImageRegistry, KeysCachingAndTheSharedRegistry) {
    CPaintManagerUI manager;
    const TImageInfo* red = manager.GetImageEx(L"red.png");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->nX, 4);
    // Cached: decoded once, the same record every time.
    EXPECT_EQ(manager.GetImageEx(L"red.png"), red);
    EXPECT_EQ(manager.GetImage(L"red.png"), red);
    // Width, height or fill colour make a formatted key; the bare name does not find it.
    const TImageInfo* sized = manager.AddImage(L"icon.svg", kNoType, 0, 16, 16, 0);
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->nX, 16);
    EXPECT_EQ(manager.GetImage(L"icon.svg-16-16-00000000"), sized);
    EXPECT_EQ(manager.GetImage(L"icon.svg"), nullptr);
    // Width and height 0 keep the SVG's own size. The fill 0xFF00FF00 still makes the key
    // icon.svg-0-0-FF00FF00, and it paints the black rect green.
    const TImageInfo* tinted = manager.GetImageEx(L"icon.svg", nullptr, 0, 0, 0, 0xFF00FF00u);
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(manager.GetImage(L"icon.svg-0-0-FF00FF00"), tinted);
    EXPECT_EQ(FirstPixel(tinted), 0xFF00FF00u);
    // Adding again replaces the record.
    const TImageInfo* again = manager.AddImage(L"red.png", kNoType, 0xFFFF0000u);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(manager.GetImage(L"red.png"), again);
    EXPECT_EQ(again->dwMask, 0xFFFF0000u);
    EXPECT_TRUE(again->bAlpha);
    // Shared images are seen by every window; the window's own come first.
    const TImageInfo* shared = manager.AddImage(L"red.png", kNoType, 0, 0, 0, 0, false, true);
    ASSERT_NE(shared, nullptr);
    CPaintManagerUI other;
    EXPECT_EQ(other.GetImage(L"red.png"), shared);
    EXPECT_EQ(manager.GetImage(L"red.png"), again);
    // RemoveImage only takes the name out of this manager's own list, which uncovers the shared
    // record under the same name.
    manager.RemoveImage(L"red.png");
    EXPECT_EQ(manager.GetImage(L"red.png"), shared);
    // Passing true also clears the shared list, which every later manager, including those in
    // other tests, would otherwise still see.
    manager.RemoveAllImages(true);
    EXPECT_EQ(other.GetImage(L"red.png"), nullptr);
    // Failures cache nothing; the next request tries again.
    EXPECT_EQ(manager.GetImageEx(L"late.png"), nullptr);
    WriteFile("skin/late.png", fixtures::Png(1, 1, fixtures::Solid(0xFF000000u)));
    EXPECT_NE(manager.GetImageEx(L"late.png"), nullptr);
    EXPECT_EQ(manager.AddImage(L""), nullptr);
    EXPECT_EQ(manager.AddImage(nullptr), nullptr);
    EXPECT_EQ(manager.GetImageEx(nullptr), nullptr);
}

TEST_F(ImageRegistry, ResourceImagesNeedANumber) {
    // The buffer is static so the bytes given to RegisterResource stay valid for the rest of the
    // process.
    static std::string png = fixtures::Png(2, 2, fixtures::Solid(0xFF0000FFu));
    uiplatform::RegisterResource(L"PNG", MAKEINTRESOURCEW(9), png.data(), png.size());
    CPaintManagerUI manager;
    // With a resource type, the name must be a decimal resource number. Here 9 matches the PNG
    // registered above.
    const TImageInfo* seven = manager.AddImage(L"9", L"PNG");
    ASSERT_NE(seven, nullptr);
    EXPECT_STREQ(seven->sResType.GetData(), L"PNG");
    EXPECT_EQ(FirstPixel(seven), 0xFF0000FFu);
    EXPECT_EQ(manager.AddImage(L"x9", L"PNG"), nullptr);
    EXPECT_EQ(manager.AddImage(L"65545", L"PNG"), nullptr); // 9 + 65536 is no resource number
    // A number too large for any integer type must fail rather than wrap to some other id.
    EXPECT_EQ(manager.AddImage(L"99999999999999999999", L"PNG"), nullptr);
    // The attribute form with file and restype reaches the same record, so both paths build the
    // same key.
    EXPECT_EQ(manager.GetImageString(L"file='9' restype='PNG'"), seven);
}

TEST_F(ImageRegistry, GetImageStringReadsNameTypeAndMask) {
    CPaintManagerUI manager;
    const TImageInfo* plain = manager.GetImageString(L"red.png");
    ASSERT_NE(plain, nullptr);
    // Attributes that only affect drawing, such as source, do not change the key.
    EXPECT_EQ(manager.GetImageString(L"file='red.png' source='0,0,1,1'"), plain);
    // The result is the cached red.png record, so the second string's res takes the place of the
    // first string's file.
    EXPECT_EQ(manager.GetImageString(L"file='none.png'", L"res='red.png'"), plain);
    const TImageInfo* masked = manager.GetImageString(L"file='red.png' mask='#FFFF0000'");
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(masked, plain); // the mask is not part of the key: the cached image is returned
    EXPECT_EQ(manager.GetImageString(L"file='missing.png'"), nullptr);
}

TEST_F(ImageRegistry, CallerBitmapsAreRegisteredNotCopied) {
    CPaintManagerUI manager;
    BYTE* bits = nullptr;
    HBITMAP bitmap = CRenderEngine::CreateARGB32Bitmap(nullptr, 3, 3, &bits);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bits, nullptr);
    // The manager records the caller's handle itself, as the hBitmap check below shows. The last
    // argument marks the image as having alpha.
    const TImageInfo* image = manager.AddImage(L"mine", bitmap, 3, 3, true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->hBitmap, bitmap);
    // A taken name fails and leaves the second bitmap to its caller.
    HBITMAP second = CRenderEngine::CreateARGB32Bitmap(nullptr, 2, 2, nullptr);
    EXPECT_EQ(manager.AddImage(L"mine", second, 2, 2, false), nullptr);
    BITMAP bm{};
    // A nonzero GetObjectW result shows the rejected handle was not deleted, so the caller still
    // owns it and deletes it next.
    EXPECT_NE(GetObjectW(second, sizeof(bm), &bm), 0);
    DeleteObject(second);
    // A handle that has already been deleted must be rejected, and so must a made-up handle value
    // and a zero width.
    HBITMAP stale = CRenderEngine::CreateARGB32Bitmap(nullptr, 2, 2, nullptr);
    DeleteObject(stale);
    EXPECT_EQ(manager.AddImage(L"stale", stale, 2, 2, false), nullptr);
    EXPECT_EQ(
        manager.AddImage(L"forged", reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(0x77)), 2, 2, false),
        nullptr);
    EXPECT_EQ(manager.AddImage(L"empty", bitmap, 0, 3, false), nullptr);
    // Reloading keeps an image that has no file behind it.
    manager.ReloadImages();
    EXPECT_EQ(manager.GetImage(L"mine"), image);
    EXPECT_EQ(image->hBitmap, bitmap);
}

TEST_F(ImageRegistry, ReloadReplacesPixelsInPlaceAndDropsWhatIsGone) {
    WriteFile("skin/gone.png", fixtures::Png(1, 1, fixtures::Solid(0xFF000000u)));
    CPaintManagerUI manager;
    const TImageInfo* red = manager.GetImageEx(L"red.png");
    ASSERT_NE(manager.GetImageEx(L"gone.png"), nullptr);
    // This draw description is cached now, so the test can show below that reloading drops it.
    const TDrawInfo* info = manager.GetDrawInfo(L"file='red.png' fade='9'", nullptr);
    ASSERT_NE(info, nullptr);
    // Each pixel is half-covered blue. After premultiplying, blue 0xFF times 0x80/0xFF gives 0x80,
    // which is the expected 0x80000080.
    WriteFile("skin/red.png", fixtures::Png(2, 3, fixtures::Solid(0x800000FFu)));
    // With its file gone, the reload cannot load gone.png, and the record is removed instead of
    // being kept.
    std::filesystem::remove(m_host + "/skin/gone.png");
    manager.ReloadImages();
    EXPECT_EQ(manager.GetImage(L"red.png"), red); // the same record
    EXPECT_EQ(red->nX, 2);
    EXPECT_EQ(red->nY, 3);
    EXPECT_TRUE(red->bAlpha);
    EXPECT_EQ(FirstPixel(red), 0x80000080u);
    EXPECT_EQ(manager.GetImage(L"gone.png"), nullptr);
    // Descriptions were dropped and are parsed again on request.
    EXPECT_EQ(manager.GetDrawInfo(L"file='red.png' fade='9'", nullptr)->uFade, 9);

    // A shared record under the same name as the window's own record, used to show that the two
    // reload paths reach different lists.
    const TImageInfo* shared = manager.AddImage(L"red.png", kNoType, 0, 0, 0, 0, false, true);
    WriteFile("skin/red.png", fixtures::Png(5, 1, fixtures::Solid(0xFFFFFFFFu)));
    CPaintManagerUI::ReloadSharedImages();
    EXPECT_EQ(shared->nX, 5);
    EXPECT_EQ(red->nX, 2); // the window's own stay until the window reloads
    // Clears the shared list so this red.png does not leak into later tests.
    manager.RemoveAllImages(true);
}

TEST_F(ImageRegistry, HueSaturationLightnessReachesEveryWindow) {
    short h = 0, s = 0, l = 0;
    // A false result means adjustment is off, and the out parameters still receive the stored
    // values.
    EXPECT_FALSE(CPaintManagerUI::GetHSL(&h, &s, &l));
    EXPECT_EQ(h, 180);
    EXPECT_EQ(s, 100);
    EXPECT_EQ(l, 100);
    // Off and staying off: nothing changes.
    CPaintManagerUI::SetHSL(false, 10, 10, 10);
    CPaintManagerUI::GetHSL(&h, nullptr, nullptr);
    EXPECT_EQ(h, 180);

    CPaintManagerUI one, two;
    // The seventh argument opts the image into HSL, so its loaded pixels are kept in pSrcBits and
    // each adjustment starts from them. The SVG added without it keeps no copy and stays black.
    const TImageInfo* a = one.AddImage(L"red.png", kNoType, 0, 0, 0, 0, true);
    const TImageInfo* b = two.AddImage(L"red.png", kNoType, 0, 0, 0, 0, true);
    const TImageInfo* fixed = two.AddImage(L"icon.svg", kNoType, 0, 0, 0, 0, false);
    ASSERT_TRUE(a && b && fixed);
    EXPECT_NE(a->pSrcBits, nullptr);
    EXPECT_EQ(fixed->pSrcBits, nullptr);
    // Hue 180 is neutral, so 300 is a turn of 120 degrees from red toward green. Both managers'
    // images change, because the setting is static.
    CPaintManagerUI::SetHSL(true, 300, 100, 100); // red turned by 120 degrees
    EXPECT_EQ(FirstPixel(a), 0xFF00FF00u);
    EXPECT_EQ(FirstPixel(b), 0xFF00FF00u);
    EXPECT_EQ(FirstPixel(fixed), 0xFF000000u);
    // Loaded while adjustment is on: adjusted at once.
    CPaintManagerUI three;
    EXPECT_EQ(FirstPixel(three.AddImage(L"red.png", kNoType, 0, 0, 0, 0, true)), 0xFF00FF00u);
    // Values are clamped: H at most 360, S and L at most 200, negatives 0.
    CPaintManagerUI::SetHSL(true, 500, -4, 300);
    CPaintManagerUI::GetHSL(&h, &s, &l);
    EXPECT_EQ(h, 360);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(l, 200);
    // With lightness at its maximum of 200, the red pixel becomes opaque white whatever the hue.
    EXPECT_EQ(FirstPixel(a), 0xFFFFFFFFu);
    // Switching off puts the pixels as loaded back.
    CPaintManagerUI::SetHSL(false, 500, -4, 300);
    EXPECT_EQ(FirstPixel(a), 0xFFFF0000u);
    EXPECT_EQ(FirstPixel(b), 0xFFFF0000u);
}

TEST_F(ImageRegistry, LayeredImageLoadsWithItsWholeDescription) {
    // The layered image is loaded when it is set; the cache keeps that first load, so every
    // part of the description that shapes the decoded image must reach it.
    WriteFile("skin/keyed.png",
              fixtures::Png(2, 1, [](int x, int) { return x == 0 ? 0xFFFF00FFu : 0xFF00FF00u; }));
    CPaintManagerUI::SetHSL(true, 300, 100, 100); // red turned by 120 degrees
    CPaintManagerUI manager;
    // The hsl attribute must reach the load. Adjustment is already on, so the record is adjusted
    // as soon as it is cached.
    manager.SetLayeredImage(L"file='red.png' hsl='true'");
    const TImageInfo* red = manager.GetImage(L"red.png");
    ASSERT_NE(red, nullptr);
    EXPECT_TRUE(red->bUseHSL);
    EXPECT_NE(red->pSrcBits, nullptr);
    EXPECT_EQ(FirstPixel(red), 0xFF00FF00u);
    // The magenta pixel at x 0 equals the mask and becomes fully transparent, which is all zero
    // when premultiplied.
    manager.SetLayeredImage(L"file='keyed.png' mask='#FFFF00FF'");
    const TImageInfo* keyed = manager.GetImage(L"keyed.png");
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(FirstPixel(keyed), 0u);
    EXPECT_TRUE(keyed->bAlpha);
    // Width, height and fill colour shape the key, icon.svg-4-4-FF0000FF, as well as the decoded
    // pixels.
    manager.SetLayeredImage(L"file='icon.svg' width='4' height='4' fillcolor='#FF0000FF'");
    const TImageInfo* icon = manager.GetImage(L"icon.svg-4-4-FF0000FF");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->nX, 4);
    EXPECT_EQ(FirstPixel(icon), 0xFF0000FFu);
    EXPECT_STREQ(manager.GetLayeredImage(), L"file='icon.svg' width='4' height='4' fillcolor='#FF0000FF'");
}

TEST_F(ImageRegistry, OddNamesLoadNothingAndCacheNothing) {
    CPaintManagerUI manager;
    const std::wstring folder = Folder() + L"skin";
    const std::wstring longName(100000, L'a');
    const std::wstring names[] = {L"",       L".",       L"..",          L"/",    L"\\",
                                  L"..\\..", folder,     folder + L"\\", L"C:\\", L"%s%n%d",
                                  longName,  L"file=''", L"\x1"};
    for (const std::wstring& name : names) {
        // Only the length is streamed, so a failure names the case without printing the
        // 100000-character name.
        EXPECT_EQ(manager.GetImageEx(name.c_str()), nullptr) << name.size();
        EXPECT_EQ(manager.GetImageEx(name.c_str(), nullptr, 0, 5, 5, 0xFF000000u), nullptr) << name.size();
        EXPECT_EQ(manager.GetImageEx(name.c_str(), L"PNG"), nullptr) << name.size();
        EXPECT_EQ(manager.GetImage(name.c_str()), nullptr) << name.size();
    }
    // A full path is a name of its own: the image is read from there.
    const TImageInfo* full = manager.GetImageEx((folder + L"\\red.png").c_str());
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->nX, 4);
    EXPECT_NE(full, manager.GetImageEx(L"red.png"));
}

TEST_F(ImageRegistry, ReloadSkinReachesSharedImagesAndEveryWindow) {
    rendertest::PlainWindow window;
    ASSERT_NE(window.hwnd, nullptr);
    HWND hwnd = window.hwnd;
    {
        CPaintManagerUI manager;
        manager.Init(hwnd);
        const TImageInfo* own = manager.GetImageEx(L"red.png");
        const TImageInfo* shared = manager.AddImage(L"icon.svg", kNoType, 0, 0, 0, 0, false, true);
        ASSERT_TRUE(own && shared);
        WriteFile("skin/red.png", fixtures::Png(7, 1, fixtures::Solid(0xFF000000u)));
        // The new SVG has no content, yet it still loads at its declared 3x3 size.
        WriteFile("skin/icon.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='3' height='3'/>");
        // One static call reloads this window's own images and the shared ones.
        CPaintManagerUI::ReloadSkin();
        EXPECT_EQ(own->nX, 7);
        EXPECT_EQ(shared->nX, 3);
        manager.RemoveAllImages(true);
    }
}

TEST(RenderHsl, AdjustImageKeepsCoverage) {
    BYTE* bits = nullptr;
    HBITMAP bitmap = CRenderEngine::CreateARGB32Bitmap(nullptr, 2, 1, &bits);
    auto* px = reinterpret_cast<uint32_t*>(bits);
    // Alpha 0x80 with red 0x80 is full red at half coverage, premultiplied. A hue turn of 120
    // gives green 0x80 at the same alpha.
    px[0] = 0x80800000u; // half-covered red, premultiplied
    px[1] = 0u;
    TImageInfo info;
    info.hBitmap = bitmap;
    info.nX = 2;
    info.nY = 1;
    info.bUseHSL = true;
    // AdjustImage writes through pBits and reads the originals from pSrcBits, an 8-byte copy that
    // holds two 4-byte pixels.
    info.pBits = bits;
    info.pSrcBits = new BYTE[8];
    std::memcpy(info.pSrcBits, bits, 8);
    CRenderEngine::AdjustImage(true, &info, 300, 100, 100);
    EXPECT_EQ(px[0], 0x80008000u);
    EXPECT_EQ(px[1], 0u);
    // Hue 180 is neutral, so the pixel is rebuilt from pSrcBits exactly as it was.
    CRenderEngine::AdjustImage(true, &info, 180, 100, 100);
    EXPECT_EQ(px[0], 0x80800000u);
    info.bUseHSL = false; // not taking part: untouched
    CRenderEngine::AdjustImage(true, &info, 300, 100, 100);
    EXPECT_EQ(px[0], 0x80800000u);
    // A null image is accepted and changes nothing.
    CRenderEngine::AdjustImage(true, nullptr, 300, 100, 100);
    // FreeImage releases the bitmap and the source copy, and it nulls both fields.
    CRenderEngine::FreeImage(&info, false);
    EXPECT_EQ(info.hBitmap, nullptr);
    EXPECT_EQ(info.pSrcBits, nullptr);
}

} // namespace
