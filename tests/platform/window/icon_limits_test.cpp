// Icons of extreme sizes, asked for or claimed by the data, fail instead of taking gigabytes.
#include "window_test_util.h"

#include <cairo.h>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace wintest;

namespace {

// Callback for the cairo PNG writer: the closure is the byte vector passed in by PngOfSize, and
// each chunk is appended in the order it arrives. It reports success in every case, so the encoder
// writes the whole stream.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::vector<unsigned char>*>(closure)->insert(
        static_cast<std::vector<unsigned char>*>(closure)->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A PNG of the given size, made the way any tool would.
std::vector<unsigned char> PngOfSize(int width, int height) {
    // The pixel contents are left as the surface was created, so the tests below depend on the
    // width and height written into the PNG.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    std::vector<unsigned char> bytes;
    // The encoded bytes pass through appendBytes into the vector. The status returned by the
    // stream call is not checked.
    cairo_surface_write_to_png_stream(s, appendBytes, &bytes);
    cairo_surface_destroy(s);
    return bytes;
}

// Each size case runs against two sources and three flag sets, so each case makes six calls. The
// sources are the stock IDI_APPLICATION with a null instance and the registered group 150 with the
// module handle. All six calls must return null with the case's own error.
TEST_F(WindowTest, IconSizesBeyondAnyIconFailCleanly) {
    struct Case {
        int cx, cy;
        DWORD error;
    } cases[] = {
        {INT_MAX, INT_MAX, ERROR_NOT_ENOUGH_MEMORY}, {INT_MAX, 0, ERROR_NOT_ENOUGH_MEMORY},
        {0, INT_MAX, ERROR_NOT_ENOUGH_MEMORY},       {16, 1 << 20, ERROR_NOT_ENOUGH_MEMORY},
        {65536, 65536, ERROR_NOT_ENOUGH_MEMORY},     {-1, 16, ERROR_INVALID_PARAMETER},
        {INT_MIN, INT_MIN, ERROR_INVALID_PARAMETER}, {16, INT_MIN, ERROR_INVALID_PARAMETER},
    };
    static const unsigned char ico[] = {
        0,  0, 1,   0,   1, 0,                                   // header: one image
        1,  1, 0,   0,   1, 0, 32, 0, 48, 0, 0, 0, 22, 0, 0,  0, // entry: 1x1, 48 bytes at 22
        40, 0, 0,   0,   1, 0, 0,  0, 2,  0, 0, 0, 1,  0, 32, 0, 0, 0, 0, 0,
        0,  0, 0,   0,   0, 0, 0,  0, 0,  0, 0, 0, 0,  0, 0,  0, 0, 0, 0, 0, // BITMAPINFOHEADER
        0,  0, 255, 255, 0, 0, 0,  0,                                        // one red pixel, mask
    };
    // Group icon 150 is registered for the module, so LoadImageW with GetModuleHandleW(nullptr)
    // can find it.
    uiplatform::RegisterResource(RT_GROUP_ICON, MAKEINTRESOURCEW(150), ico, sizeof ico);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << " x " << c.cy);
        for (HINSTANCE inst : {static_cast<HINSTANCE>(nullptr), GetModuleHandleW(nullptr)}) {
            // A null instance only reaches system icons, so it is paired with IDI_APPLICATION. The
            // module handle is paired with the registered id 150.
            LPCWSTR name = inst ? MAKEINTRESOURCEW(150) : IDI_APPLICATION;
            for (UINT flags : {0u, static_cast<UINT>(LR_DEFAULTSIZE), static_cast<UINT>(LR_SHARED)}) {
                // Priming the last error means the next check only passes if LoadImageW itself set
                // the expected code.
                SetLastError(0xdeadbeef);
                EXPECT_EQ(LoadImageW(inst, name, IMAGE_ICON, c.cx, c.cy, flags), nullptr);
                EXPECT_EQ(GetLastError(), c.error);
            }
        }
    }
    // The largest icon still loads and scales.
    HICON big = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(150), IMAGE_ICON, 1024, 1024, 0));
    // The same 1x1 data scales to 1024x1024, so the refusals above come from the requested size
    // and not from the icon data.
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(DestroyIcon(big));
}

// A size of 0x0 asks for the size stored in the data. Here the PNG header alone decides: 1024x2
// loads, while 1025 wide or 30000 tall fail with ERROR_INVALID_DATA.
TEST_F(WindowTest, IconDataClaimingAHugeImageIsRefusedBeforeDecoding) {
    std::vector<unsigned char> fits = PngOfSize(1024, 2);
    std::vector<unsigned char> tooWide = PngOfSize(1025, 1);
    std::vector<unsigned char> tooTall = PngOfSize(1, 30000);
    uiplatform::RegisterResource(RT_ICON, MAKEINTRESOURCEW(151), fits.data(), fits.size());
    uiplatform::RegisterResource(RT_ICON, MAKEINTRESOURCEW(152), tooWide.data(), tooWide.size());
    uiplatform::RegisterResource(RT_ICON, MAKEINTRESOURCEW(153), tooTall.data(), tooTall.size());

    HICON ok =
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(151), IMAGE_ICON, 0, 0, 0));
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(DestroyIcon(ok));
    // The id is streamed into both checks so a failure shows which of the two oversized images
    // loaded or gave the wrong error.
    for (int id : {152, 153}) {
        SetLastError(0xdeadbeef);
        EXPECT_EQ(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, 0), nullptr)
            << id;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << id;
    }
}

// Three names are used: a FIFO with no writer, a directory and /dev/zero. None is a regular file,
// and each must fail with ERROR_FILE_NOT_FOUND instead of blocking or reading without end.
TEST_F(WindowTest, IconFilesThatAreNoRegularFileFailWithoutWaiting) {
    char folder[] = "/tmp/icon-files.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string pipe = std::string(folder) + "/pipe.ico";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    // LR_LOADFROMFILE takes a Windows-style name, so the host paths are converted first.
    const std::wstring pipeName = uiplatform::WindowsPathFromHost(pipe);
    const std::wstring folderName = uiplatform::WindowsPathFromHost(folder);
    for (const std::wstring& name : {pipeName, folderName, std::wstring(L"Z:\\dev\\zero")}) {
        SetLastError(0xdeadbeef);
        EXPECT_EQ(LoadImageW(nullptr, name.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
    unlink(pipe.c_str());
    rmdir(folder);
}

} // namespace
