// Helpers shared by the render engine's tests: GDI+ started for the whole run, a DIB-backed
// memory DC, pixel comparisons and a place for pictures to look at.
#pragma once

#include "tests/platform/gdi/gdi_test_util.h"
#include "ui/platform/host.h"
#include "ui/render/UIRender.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace rendertest {

// The paint manager starts GDI+ for its life; tests that draw without one start it here.
class GdiplusEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token_, &input, nullptr);
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(token_); }

private:
    ULONG_PTR token_ = 0;
};

inline ::testing::Environment* const gdiplusEnvironment =
    ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment());

// A bare window on the headless backend, for a paint manager that needs one (mouse position,
// the list of initialised managers).
class PlainWindow {
public:
    PlainWindow() {
        uiplatform::host::SelectBackend(uiplatform::host::Backend::Headless);
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.lpszClassName = L"RenderTestPlainWindow";
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 400, 100, nullptr, nullptr, nullptr,
                               nullptr);
    }
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;
    ~PlainWindow() {
        if (hwnd != nullptr) DestroyWindow(hwnd);
    }
    HWND hwnd = nullptr;
};

inline int channel(uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// Each of the four bytes within `tolerance` of the expected value.
inline ::testing::AssertionResult PixelNear(uint32_t actual, uint32_t expected, int tolerance = 1) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(channel(actual, shift) - channel(expected, shift)) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "pixel 0x" << actual << ", expected 0x"
                                                 << expected << " +-" << std::dec << tolerance;
    return ::testing::AssertionSuccess();
}

// Where tests leave pictures of what they drew ($RENDER_TEST_PNG_DIR, else nowhere).
inline void SavePicture(HDC dc, const std::string& name) {
    const char* dir = std::getenv("RENDER_TEST_PNG_DIR");
    if (dir == nullptr || *dir == '\0') return;
    uiplatform::WriteDCToPng(dc, (std::string(dir) + "/" + name + ".png").c_str());
}

} // namespace rendertest
