// Fixture for the control tests: the headless frame of the paint-manager tests plus a private
// skin folder where a test writes the images its markup names.
#pragma once

#include "tests/core/frame_test_util.h"
#include "tests/render/image_fixtures.h"

#include <filesystem>
#include <fstream>
#include <stdlib.h>
#include <string>

namespace controlstest {

class ControlsTest : public frametest::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        char tmpl[] = "/tmp/controls_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        std::wstring path = L"Z:" + m_dir.wstring() + L"/";
        CPaintManagerUI::SetResourcePath(path.c_str());
    }
    void TearDown() override {
        FrameTest::TearDown();
        CPaintManagerUI::SetResourcePath(L"");
        CPaintManagerUI::RemoveAllSharedResources();
        std::filesystem::remove_all(m_dir);
    }
    void WritePng(const char* name, int w, int h, const fixtures::PixelFn& pixel) {
        std::ofstream(m_dir / name, std::ios::binary) << fixtures::Png(w, h, pixel);
    }
    // Repaints the whole window and handles everything queued.
    void Repaint() {
        PM().Invalidate();
        frametest::Pump();
    }
    // Counts notifications of one type from one control.
    int Count(const std::wstring& type, const std::wstring& name) {
        const std::wstring key = type + L":" + name;
        return static_cast<int>(std::count(m_frame->notes.begin(), m_frame->notes.end(), key));
    }

    std::filesystem::path m_dir;
};

} // namespace controlstest
