// The rich edit box on a real X server: text copied in the box is read by xclip, text that
// xclip holds is pasted into the box with Ctrl+V, and characters typed with xdotool arrive.
#include "../core/frame_test_util.h"
#include "ui/controls/UIRichEdit.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace frametest;

namespace {

std::string Shell(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

} // namespace

TEST(RichEditX11, CopyReachesXclipAndPasteAndTypingArrive) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (DISPLAY)";
    if (system("command -v xclip >/dev/null && command -v xdotool >/dev/null") != 0)
        GTEST_SKIP() << "needs xclip and xdotool";
    ASSERT_TRUE(host::SelectBackend(host::Backend::X11));
    auto* frame =
        new TestFrame(L"<Window size=\"420,60\"><VerticalLayout><RichEdit name=\"e\" height=\"32\" "
                      L"valign=\"center\" textpadding=\"9,0,9,0\" bkcolor=\"#FFFFFFFF\" /><Control />"
                      L"</VerticalLayout></Window>");
    HWND hwnd = frame->Create(nullptr, L"richedit x11", WS_POPUP | WS_VISIBLE, 0, 300, 300, 420, 60);
    ASSERT_NE(hwnd, nullptr);
    ::ShowWindow(hwnd, SW_SHOW);
    ::SetForegroundWindow(hwnd);
    Pump(300);
    auto* e = static_cast<CRichEditUI*>(frame->m_pm.FindControl(L"e"));
    ASSERT_NE(e, nullptr);

    e->SetText(L"C:\\Program Files (x86)\\velmio\\中文");
    frame->m_pm.SetFocus(e);
    e->SetSelAll();
    e->Copy();
    EXPECT_EQ(Shell("xclip -selection clipboard -o"), "C:\\Program Files (x86)\\velmio\\中文");

    // Another program's text, pasted with the keyboard.
    char dir[] = "/tmp/quorvel-richedit-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string file = std::string(dir) + "/text";
    std::ofstream(file) << "D:\\其他\\folder";
    ASSERT_EQ(system(("xclip -selection clipboard -i " + file + " >/dev/null 2>&1").c_str()), 0);
    Pump(100);
    e->SetSelAll();
    ASSERT_EQ(system("xdotool key ctrl+v"), 0);
    for (int i = 0; i < 50 && std::wstring(e->GetText()) != L"D:\\其他\\folder"; ++i)
        Pump(20);
    EXPECT_EQ(std::wstring(e->GetText()), L"D:\\其他\\folder");

    // Characters the keyboard map does not hold are still typed: xdotool binds each to a spare
    // key for a moment, so the keys must be read while it runs.
    std::thread typist([] { EXPECT_EQ(system("xdotool key End sleep 0.2 type --delay 150 'é中'"), 0); });
    for (int i = 0; i < 150 && std::wstring(e->GetText()).size() < 15; ++i)
        Pump(10);
    typist.join();
    EXPECT_EQ(std::wstring(e->GetText()), L"D:\\其他\\folderé中");
    host::SnapshotWindow(hwnd, "richedit_x11.png");

    ::DestroyWindow(hwnd);
    Pump();
    delete frame;
    system((std::string("rm -rf ") + dir).c_str());
}
