// Image loading: formats, premultiplication, masks and hostile files.
#include "tests/markup/markup_test_util.h"
#include "tests/markup/zip_builder.h"
#include "tests/render/image_fixtures.h"
#include "tests/render/render_test_util.h"
#include "ui/render/UIImageDecode.h"

#include <climits>
#include <memory>
#include <random>

namespace {

// Releases decoded images through FreeImage when the ImagePtr is destroyed, so a failed ASSERT
// does not leave bitmaps behind.
struct ImageDeleter {
    void operator()(TImageInfo* p) const { CRenderEngine::FreeImage(p); }
};
using ImagePtr = std::unique_ptr<TImageInfo, ImageDeleter>;

// Passes the mask colour, requested size, fill colour and manager through to LoadImageFromMemory.
// The defaults are what the plain loads in these tests use.
ImagePtr FromBytes(const std::string& bytes, DWORD mask = 0, int width = 0, int height = 0, DWORD fill = 0,
                   CPaintManagerUI* manager = nullptr) {
    return ImagePtr(CRenderEngine::LoadImageFromMemory(
        reinterpret_cast<LPBYTE>(const_cast<char*>(bytes.data())), static_cast<DWORD>(bytes.size()), mask,
        width, height, fill, manager));
}

// The decoded pixel at (x, y) of a loaded image (its DIB is top-down).
uint32_t PixelOf(const TImageInfo* image, int x, int y) {
    // Reads pixels straight from the DIB section's memory. GetObjectW returns sizeof(DIBSECTION)
    // only for a DIB section. A negative height means row 0 is at the top. 32-bit rows need no
    // padding, so pixel (x, y) sits at y * nX + x.
    DIBSECTION ds{};
    EXPECT_EQ(GetObjectW(image->hBitmap, sizeof(ds), &ds), (int)sizeof(ds));
    EXPECT_LT(ds.dsBmih.biHeight, 0) << "top-down";
    return static_cast<const uint32_t*>(ds.dsBm.bmBits)[y * image->nX + x];
}

// A 4 x 2 image: opaque red, green, blue, white on top; half-transparent (200, 100, 50),
// transparent, opaque black, opaque magenta below.
uint32_t Sample(int x, int y) {
    // Rows are indexed by y and columns by x, so colours[y][x] matches the description of the
    // image.
    static const uint32_t colours[2][4] = {{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu},
                                           {0x80C86432u, 0x00123456u, 0xFF000000u, 0xFFFF00FFu}};
    return colours[y][x];
}

TEST(ImageDecode, LosslessFormatsGivePremultipliedPixels) {
    struct Case {
        const char* format;
        std::string bytes;
    } cases[] = {{"png", fixtures::Png(4, 2, Sample)},
                 {"bmp", fixtures::Bmp(4, 2, Sample)},
                 {"tga", fixtures::Tga(4, 2, Sample)}};
    // The three lossless encoders must give identical decoded pixels.
    for (const Case& c : cases) {
        ImagePtr image = FromBytes(c.bytes);
        ASSERT_TRUE(image) << c.format;
        EXPECT_EQ(image->nX, 4);
        EXPECT_EQ(image->nY, 2);
        EXPECT_TRUE(image->bAlpha) << c.format;
        // A still image has no animation buffers and no delay.
        EXPECT_EQ(image->pBits, nullptr);
        EXPECT_EQ(image->pSrcBits, nullptr);
        EXPECT_EQ(image->delay, 0);
        EXPECT_EQ(PixelOf(image.get(), 0, 0), 0xFFFF0000u) << c.format;
        EXPECT_EQ(PixelOf(image.get(), 2, 0), 0xFF0000FFu) << c.format;
        // 200 * 128 / 255 = 100.4, 100 * 128 / 255 = 50.2, 50 * 128 / 255 = 25.1: truncated.
        EXPECT_EQ(PixelOf(image.get(), 0, 1), 0x80643219u) << c.format;
        // A fully transparent pixel becomes 0 whatever colour it carried.
        EXPECT_EQ(PixelOf(image.get(), 1, 1), 0u) << c.format;
        EXPECT_EQ(PixelOf(image.get(), 3, 1), 0xFFFF00FFu) << c.format;
    }
    ImagePtr opaque = FromBytes(fixtures::Png(3, 3, fixtures::Solid(0xFF102030u)));
    ASSERT_TRUE(opaque);
    // An image whose pixels are all opaque is reported as having no alpha.
    EXPECT_FALSE(opaque->bAlpha);
    ImagePtr jpeg = FromBytes(fixtures::Jpeg(16, 16, fixtures::Solid(0xFF3060C0u)));
    ASSERT_TRUE(jpeg);
    EXPECT_FALSE(jpeg->bAlpha);
    // JPEG is lossy, so the centre pixel only has to be within 4 of the colour on each channel.
    EXPECT_TRUE(rendertest::PixelNear(PixelOf(jpeg.get(), 8, 8), 0xFF3060C0u, 4));
}

TEST(ImageDecode, MaskColourBecomesTransparent) {
    // The mask is compared with the pixel after premultiplication: opaque magenta here.
    ImagePtr image =
        FromBytes(fixtures::Png(2, 2, [](int x, int) { return x ? 0xFFFF00FFu : 0xFF00FF00u; }), 0xFFFF00FFu);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->bAlpha);
    EXPECT_EQ(image->dwMask, 0xFFFF00FFu);
    // Column 1 is magenta, so both of its pixels turn to 0. That gives the image transparency,
    // which is why bAlpha becomes true.
    EXPECT_EQ(PixelOf(image.get(), 1, 0), 0u);
    EXPECT_EQ(PixelOf(image.get(), 1, 1), 0u);
    EXPECT_EQ(PixelOf(image.get(), 0, 1), 0xFF00FF00u);
    // Six hex digits (alpha 0) match no opaque pixel.
    ImagePtr unmasked = FromBytes(fixtures::Png(2, 2, fixtures::Solid(0xFFFF00FFu)), 0x00FF00FFu);
    ASSERT_TRUE(unmasked);
    EXPECT_FALSE(unmasked->bAlpha);
}

// A 20 x 10 canvas with red over its left half only.
const char kSvg[] = "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10' viewBox='0 0 20 10'>"
                    "<rect x='0' y='0' width='10' height='10' fill='#ff0000'/></svg>";

TEST(ImageDecode, VectorImagesThroughTheRasteriser) {
    ImagePtr natural = FromBytes(kSvg);
    ASSERT_TRUE(natural);
    EXPECT_EQ(natural->nX, 20);
    EXPECT_EQ(natural->nY, 10);
    EXPECT_TRUE(natural->bAlpha);
    EXPECT_EQ(PixelOf(natural.get(), 2, 5), 0xFFFF0000u);
    // (2, 5) is inside the rectangle. (15, 5) is in the right half, which nothing covers, so it
    // stays 0.
    EXPECT_EQ(PixelOf(natural.get(), 15, 5), 0u);
    // A requested width with a positive height: the height follows the aspect ratio.
    ImagePtr sized = FromBytes(kSvg, 0, 40, 1);
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->nX, 40);
    EXPECT_EQ(sized->nY, 20);
    EXPECT_EQ(PixelOf(sized.get(), 19, 19), 0xFFFF0000u);
    // The fill colour tints what is drawn; untouched pixels stay transparent.
    ImagePtr tinted = FromBytes(kSvg, 0, 0, 0, 0xFF0000FFu);
    ASSERT_TRUE(tinted);
    EXPECT_EQ(PixelOf(tinted.get(), 2, 5), 0xFF0000FFu);
    EXPECT_EQ(PixelOf(tinted.get(), 15, 5), 0u);
    // The natural size follows the window's scale.
    CPaintManagerUI manager;
    // 144 against the base of 96 is a factor of 1.5, so 20 x 10 becomes 30 x 15.
    manager.GetDPIObj()->SetScale(144);
    ImagePtr scaled = FromBytes(kSvg, 0, 0, 0, 0, &manager);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->nX, 30);
    EXPECT_EQ(scaled->nY, 15);
    // Sizes in percent: the view box gives the size.
    ImagePtr percent = FromBytes("<svg xmlns='http://www.w3.org/2000/svg' width='100%' viewBox='0 0 8 6'/>");
    ASSERT_TRUE(percent);
    EXPECT_EQ(percent->nX, 8);
    EXPECT_EQ(percent->nY, 6);
}

TEST(ImageDecode, AnimatedGifFramesWithDelays) {
    // Colours are 0xRRGGBB; palette index 1 is red, 2 green and 3 blue.
    const uint32_t palette[4] = {0x000000u, 0xFF0000u, 0x00FF00u, 0x0000FFu};
    std::vector<fixtures::GifFrame> frames = {
        {{1, 1, 1, 1}, 10, 1, -1}, // red, kept
        {{2, 0, 0, 2}, 20, 3, 0},  // green where not transparent; then restore the previous
        {{0, 3, 3, 0}, 30, 0, 0},  // blue on top of what "restore previous" left
    };
    std::string gif = fixtures::Gif(2, 2, palette, frames);
    CStdPtrArray out;
    ASSERT_TRUE(CRenderEngine::LoadGifImageFromMemory(reinterpret_cast<LPBYTE>(gif.data()),
                                                      static_cast<DWORD>(gif.size()), out));
    ASSERT_EQ(out.GetSize(), 3);
    auto frame = [&](int i) { return static_cast<TImageInfo*>(out[i]); };
    // GIF delays are in 1/100 s and come back multiplied by 10, so 10 becomes 100.
    EXPECT_EQ(frame(0)->delay, 100);
    EXPECT_EQ(frame(1)->delay, 200);
    EXPECT_EQ(frame(2)->delay, 300);
    EXPECT_EQ(PixelOf(frame(0), 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelOf(frame(1), 0, 0), 0xFF00FF00u);
    // Frame 1 puts transparent index 0 at (1, 0). Frame 0 was kept (disposal 1), so its red shows
    // through.
    EXPECT_EQ(PixelOf(frame(1), 1, 0), 0xFFFF0000u); // transparent index shows the frame below
    EXPECT_EQ(PixelOf(frame(2), 1, 0), 0xFF0000FFu);
    // Frame 1 used disposal 3, so frame 2 starts from frame 0's red canvas. Its transparent index
    // at (0, 0) shows that red.
    EXPECT_EQ(PixelOf(frame(2), 0, 0), 0xFFFF0000u); // green was undone by "restore previous"
    // The caller owns each frame that LoadGifImageFromMemory returns and frees it here.
    for (int i = 0; i < out.GetSize(); ++i)
        CRenderEngine::FreeImage(frame(i));
    // The first image of a GIF also loads as a still.
    ImagePtr still = FromBytes(gif);
    ASSERT_TRUE(still);
    EXPECT_EQ(PixelOf(still.get(), 1, 1), 0xFFFF0000u);
    CStdPtrArray none;
    EXPECT_FALSE(CRenderEngine::LoadGifImageFromMemory(nullptr, 0, none));
    std::string png = fixtures::Png(1, 1, fixtures::Solid(0xFF000000u));
    EXPECT_FALSE(CRenderEngine::LoadGifImageFromMemory(reinterpret_cast<LPBYTE>(png.data()),
                                                       static_cast<DWORD>(png.size()), none));
    // Failed calls leave the output array empty.
    EXPECT_EQ(none.GetSize(), 0);
}

TEST(ImageDecode, AnimationsStopAtTheFrameBudget) {
    // A 1 x 1 frame repeated compresses to almost nothing in a skin archive; each frame still
    // costs a record and a bitmap, so their number is bounded, not only their pixels.
    const uint32_t palette[4] = {0x000000u, 0xFF0000u, 0x00FF00u, 0x0000FFu};
    // Each frame is charged at least kMinFrameCharge against kMaxImagePixels. With 1 x 1 frames,
    // the charge rather than the pixels sets how many frames are kept.
    const int most = static_cast<int>(uirender::kMaxImagePixels / uirender::kMinFrameCharge);
    std::vector<fixtures::GifFrame> frames(static_cast<size_t>(most) + 10, fixtures::GifFrame{{1}, 1, 0, -1});
    std::string gif = fixtures::Gif(1, 1, palette, frames);
    CStdPtrArray out;
    ASSERT_TRUE(CRenderEngine::LoadGifImageFromMemory(reinterpret_cast<LPBYTE>(gif.data()),
                                                      static_cast<DWORD>(gif.size()), out));
    // Ten frames past the budget: the load still succeeds, with exactly `most` frames, and the
    // last one kept is fully decoded.
    EXPECT_EQ(out.GetSize(), most);
    EXPECT_EQ(PixelOf(static_cast<TImageInfo*>(out[most - 1]), 0, 0), 0xFFFF0000u);
    for (int i = 0; i < out.GetSize(); ++i)
        CRenderEngine::FreeImage(static_cast<TImageInfo*>(out[i]));
}

// A PNG whose header says w x h, with a tiny (wrong) data stream behind it.
std::string PngClaiming(uint32_t w, uint32_t h) {
    std::string png = fixtures::Png(1, 1, fixtures::Solid(0xFF000000u));
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    };
    put32(16, w);
    put32(20, h);
    put32(29, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
    return png;
}

// A 1 x 1 PNG whose compressed data inflates to far more than its one pixel. Fully flushed
// blocks of zeros compress to the same bytes each time, so the stream is made by repeating one.
std::string PngBomb(size_t inflatedMiB) {
    // The input is 1 MiB of zeros with a 64 KiB output buffer. `pass` keeps calling deflate until
    // a call leaves the buffer not full.
    std::vector<unsigned char> zeros(1 << 20), out(1 << 16);
    z_stream z{};
    deflateInit(&z, 9);
    auto pass = [&](size_t n, int flush) {
        std::string produced;
        z.next_in = zeros.data();
        z.avail_in = static_cast<uInt>(n);
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            produced.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
        return produced;
    };
    // The first pass carries the zlib header, so it cannot be repeated. The second flushed block
    // is the repeatable one. Counting both, the loop from 2 brings the inflated total to
    // inflatedMiB MiB.
    std::string idat = pass(zeros.size(), Z_FULL_FLUSH);
    const std::string block = pass(zeros.size(), Z_FULL_FLUSH);
    for (size_t i = 2; i < inflatedMiB; ++i)
        idat += block;
    idat += pass(0, Z_FINISH);
    deflateEnd(&z);
    std::string png = fixtures::Png(1, 1, fixtures::Solid(0xFF000000u));
    // Keeps the 8-byte signature and the 25-byte IHDR chunk of a valid 1 x 1 PNG.
    std::string result = png.substr(0, 33); // signature and IHDR
    // Builds a PNG chunk: a big-endian length, the type, the data, and a CRC over type plus data.
    auto chunkOf = [&](const char* type, const std::string& data) {
        std::string c;
        for (int i = 0; i < 4; ++i)
            c.push_back(static_cast<char>((data.size() >> (24 - 8 * i)) & 0xFF));
        c += type;
        c += data;
        uint32_t crc =
            static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(c.data() + 4), c.size() - 4));
        for (int i = 0; i < 4; ++i)
            c.push_back(static_cast<char>((crc >> (24 - 8 * i)) & 0xFF));
        return c;
    };
    return result + chunkOf("IDAT", idat) + chunkOf("IEND", "");
}

TEST(ImageDecode, HostileImagesFailCleanly) {
    std::string png = fixtures::Png(8, 8, fixtures::Solid(0xFF336699u));
    // A GIF header whose logical screen is 0x7FFF on both sides, written little-endian.
    std::string gifHeader = "GIF89a\xFF\x7F\xFF\x7F\xF0\x00\x00";
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated png", png.substr(0, png.size() / 2)},
        {"png header only", png.substr(0, 33)},
        {"signature only", png.substr(0, 8)},
        {"one byte", "\x89"},
        {"text named like an image", "this is not an image at all"},
        {"claims 100000 x 100000", PngClaiming(100000, 100000)},
        {"claims 16384 x 16384 (above the pixel limit)", PngClaiming(16384, 16384)},
        {"claims 16385 x 1 (above the side limit)", PngClaiming(16385, 1)},
        {"claims 0 x 5", PngClaiming(0, 5)},
        {"zlib bomb", PngBomb(200)},
        {"gif with a 32767 x 32767 screen", gifHeader},
        {"hdr with a truncated run-length scanline",
         std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 16\n\x02\x02\x00\x10\x03", 51)},
        {"bmp claiming a huge size",
         std::string("BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\xFF\xFF\xFF\x7F\x01\0\0\0\x01\0\x20\0", 30)},
        {"svg asking for a huge canvas", "<svg xmlns='http://www.w3.org/2000/svg' width='1000000' "
                                         "height='1000000'><rect width='5' height='5'/></svg>"},
        {"svg of 20000 x 1", "<svg xmlns='http://www.w3.org/2000/svg' width='20000' height='1'/>"},
        {"svg without a size", "<svg xmlns='http://www.w3.org/2000/svg'/>"},
        {"svg with a zero size", "<svg xmlns='http://www.w3.org/2000/svg' width='0' height='0'/>"},
        {"broken xml", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect"},
        {"xml that is not svg", "<Window size='650,416'><Label/></Window>"},
    };
    // Each hostile file must be refused by both the still loader and the animation loader.
    for (const Case& c : cases) {
        EXPECT_FALSE(FromBytes(c.bytes)) << c.what;
        CStdPtrArray frames;
        std::string bytes = c.bytes;
        EXPECT_FALSE(CRenderEngine::LoadGifImageFromMemory(reinterpret_cast<LPBYTE>(bytes.data()),
                                                           static_cast<DWORD>(bytes.size()), frames))
            << c.what;
    }
    // An SVG asked for at a huge width fails the same way.
    EXPECT_FALSE(FromBytes(kSvg, 0, INT_MAX, INT_MAX));
    EXPECT_FALSE(FromBytes(kSvg, 0, 40000, 1));
    // Null data, and a valid buffer with a size of 0, both give null.
    EXPECT_EQ(CRenderEngine::LoadImageFromMemory(nullptr, 10), nullptr);
    EXPECT_EQ(CRenderEngine::LoadImageFromMemory(reinterpret_cast<LPBYTE>(png.data()), 0), nullptr);
    // Exactly at the limits still loads.
    uirender::DecodedImage wide;
    std::string edge = fixtures::Png(16384, 1, fixtures::Solid(0xFF000000u));
    // 16384 x 1 sits exactly at the side limit and decodes when given straight to decodeRaster.
    EXPECT_TRUE(uirender::decodeRaster(reinterpret_cast<const BYTE*>(edge.data()), edge.size(), wide));
}

// Files the platform's stb_image would mishandle: refused, or repaired where nothing is lost.
TEST(ImageDecode, DecoderDefectsAreKeptAway) {
    // A Huffman table claiming more than 256 codes.
    std::string jpeg = fixtures::Jpeg(8, 8, fixtures::Solid(0xFF808080u));
    // The DHT marker is followed by a 2-byte length and a class/id byte, so +5 reaches the 16 code
    // counts. Setting each to 0x40 claims 16 * 64 = 1024 codes.
    size_t dht = jpeg.find("\xFF\xC4");
    ASSERT_NE(dht, std::string::npos);
    for (int k = 0; k < 16; ++k)
        jpeg[dht + 5 + k] = static_cast<char>(0x40);
    EXPECT_FALSE(FromBytes(jpeg));
    // 16-bit and overflowing binary PNM headers.
    EXPECT_FALSE(FromBytes(std::string("P6\n2 1\n65535\n") + std::string(12, '\x10')));
    EXPECT_FALSE(FromBytes(std::string("P6 # size\n99999999999 1\n255\n") + std::string(6, '\x10')));
    ImagePtr ppm = FromBytes(std::string("P6\n2 1\n255\n") + std::string(6, '\x10'));
    ASSERT_TRUE(ppm);
    // All six bytes are 0x10, so every pixel is opaque 0x101010.
    EXPECT_EQ(PixelOf(ppm.get(), 1, 0), 0xFF101010u);
    // Empty image-data chunks in a PNG are legal and carry nothing: skipped.
    std::string png = fixtures::Png(3, 2, Sample);
    // Position of the IDAT chunk's length field, 4 bytes before its type.
    size_t idat = png.find("IDAT") - 4;
    // Inserts a zero-length IDAT chunk, 12 bytes of length, type and CRC, ahead of the real one.
    std::string withEmpty =
        png.substr(0, idat) + std::string("\0\0\0\0IDAT\x35\xAF\x06\x1E", 12) + png.substr(idat);
    ImagePtr repaired = FromBytes(withEmpty);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(PixelOf(repaired.get(), 2, 0), 0xFF0000FFu);
}

// Random damage to real files of every format: the loaders give a clean image or nothing.
TEST(ImageDecode, DamagedFilesNeverCrash) {
    const uint32_t palette[4] = {0x000000u, 0xFF0000u, 0x00FF00u, 0x0000FFu};
    auto pattern = [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 40) << 8 | (y * 30); };
    std::string seeds[] = {
        fixtures::Png(6, 5, pattern),
        fixtures::Bmp(6, 5, pattern),
        fixtures::Jpeg(9, 9, pattern),
        fixtures::Tga(6, 5, pattern),
        fixtures::Gif(2, 2, palette,
                      {{{1, 2, 3, 0}, 5, 3, 0}, {{3, 3, 1, 1}, 5, 3, 2}, {{0, 1, 2, 3}, 5, 3, -1}}),
        kSvg,
    };
    // A fixed seed makes the same damage happen on every run.
    std::mt19937 random(20240611u);
    int loaded = 0, refused = 0;
    for (const std::string& seed : seeds) {
        for (int round = 0; round < 300; ++round) {
            std::string bytes = seed;
            // Each round makes 1 to 4 edits: overwrite one byte, cut the file after a random
            // position, or insert 1 to 8 copies of a random byte.
            int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits; ++e) {
                size_t at = random() % bytes.size();
                switch (random() % 3) {
                case 0:
                    bytes[at] = static_cast<char>(random());
                    break;
                case 1:
                    bytes.resize(at + 1);
                    break;
                default:
                    bytes.insert(at, 1 + random() % 8, static_cast<char>(random()));
                    break;
                }
            }
            // Any image that does load must have a positive size within kMaxImagePixels.
            ImagePtr image = FromBytes(bytes);
            if (image) {
                ++loaded;
                EXPECT_GT(image->nX, 0);
                EXPECT_GT(image->nY, 0);
                EXPECT_LE(static_cast<long long>(image->nX) * image->nY, uirender::kMaxImagePixels);
            } else {
                ++refused;
            }
            CStdPtrArray frames;
            // The animation loader also sees every damaged file, and it frees any frames it
            // returns.
            if (CRenderEngine::LoadGifImageFromMemory(reinterpret_cast<LPBYTE>(bytes.data()),
                                                      static_cast<DWORD>(bytes.size()), frames))
                for (int i = 0; i < frames.GetSize(); ++i)
                    CRenderEngine::FreeImage(static_cast<TImageInfo*>(frames[i]));
        }
    }
    // Across 6 seeds of 300 rounds, some damaged files must still load and some must be refused.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

class ImageLoad : public SkinTest {};

TEST_F(ImageLoad, FromTheSkinFolderTheArchiveAndTheResources) {
    const std::string red = fixtures::Png(3, 2, fixtures::Solid(0xFFFF0000u));
    WriteFile("skin/img/red.png", red);
    // An empty file exists on disk but holds no image.
    WriteFile("skin/empty.png", "");
    CPaintManagerUI::SetResourcePath((Folder() + L"skin").c_str());

    ImagePtr fromFolder(CRenderEngine::LoadImage(L"img\\red.png"));
    ASSERT_TRUE(fromFolder);
    EXPECT_EQ(fromFolder->nX, 3);
    // The empty file, a missing file, a null name and an empty name all give null.
    EXPECT_EQ(CRenderEngine::LoadImage(L"empty.png"), nullptr);
    EXPECT_EQ(CRenderEngine::LoadImage(L"missing.png"), nullptr);
    EXPECT_EQ(CRenderEngine::LoadImage(static_cast<LPCTSTR>(nullptr)), nullptr);
    EXPECT_EQ(CRenderEngine::LoadImage(L""), nullptr);
    // A name that is a path of its own still loads.
    ImagePtr byPath(CRenderEngine::LoadImage((Folder() + L"skin\\img\\red.png").c_str()));
    EXPECT_TRUE(byPath);

    LPBYTE bytes = nullptr;
    // Returns the file's size and hands over a buffer that FreeMemory must release. For the empty
    // file it returns 0 and leaves the pointer null.
    int size = CRenderEngine::LoadImage2Memory(STRINGorID(L"img/red.png"), nullptr, bytes);
    EXPECT_EQ(size, static_cast<int>(red.size()));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), red);
    CRenderEngine::FreeMemory(bytes);
    EXPECT_EQ(CRenderEngine::LoadImage2Memory(STRINGorID(L"empty.png"), nullptr, bytes), 0);
    EXPECT_EQ(bytes, nullptr);

    // From a skin archive in memory, backslashes turned into slashes.
    static std::string archive =
        ziptest::Build({ziptest::Entry("img/blue.png", fixtures::Png(2, 2, fixtures::Solid(0xFF0000FFu)))});
    CPaintManagerUI::SetResourceZip(archive.data(), static_cast<unsigned int>(archive.size()));
    ImagePtr fromZip(CRenderEngine::LoadImage(L"img\\blue.png"));
    ASSERT_TRUE(fromZip);
    EXPECT_EQ(PixelOf(fromZip.get(), 1, 1), 0xFF0000FFu);

    // From the module's resources, by number and type.
    static std::string green = fixtures::Png(1, 1, fixtures::Solid(0xFF00FF00u));
    // Registers the green PNG as resource number 7 of type "PNG". Number 8 was never registered,
    // 0x10007 does not fit in 16 bits, and a null type fails too.
    uiplatform::RegisterResource(L"PNG", MAKEINTRESOURCEW(7), green.data(), green.size());
    ImagePtr fromResource(CRenderEngine::LoadImage(7u, L"PNG"));
    ASSERT_TRUE(fromResource);
    EXPECT_EQ(PixelOf(fromResource.get(), 0, 0), 0xFF00FF00u);
    EXPECT_EQ(CRenderEngine::LoadImage(8u, L"PNG"), nullptr);
    EXPECT_EQ(CRenderEngine::LoadImage(0x10007u, L"PNG"), nullptr); // not a 16-bit resource number
    EXPECT_EQ(CRenderEngine::LoadImage(STRINGorID(7u), nullptr), nullptr);
}

} // namespace
