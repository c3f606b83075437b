// On a real X server: our clipboard text is read by xclip (also in INCR chunks), xclip's text
// is read by us, and a popup menu is a real window that closes on Escape and on a click outside.
#include "ui/platform/host.h"
#include "ui/platform/win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string Shell(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

void SetText(HWND owner, const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    wmemcpy(static_cast<wchar_t*>(GlobalLock(h)), text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    ASSERT_EQ(SetClipboardData(CF_UNICODETEXT, h), h);
    ASSERT_TRUE(CloseClipboard());
}

std::wstring GetText() {
    std::wstring out = L"<none>";
    if (!OpenClipboard(nullptr)) return L"<not open>";
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        out = static_cast<const wchar_t*>(GlobalLock(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
}

HWND MakeOwner(int x, int y) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"X11ClipboardOwner";
    RegisterClassExW(&wc);
    HWND hwnd = CreateWindowExW(0, L"X11ClipboardOwner", L"clipboard owner", WS_POPUP, x, y, 300, 200,
                                nullptr, nullptr, nullptr, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    uiplatform::host::RunFor(300);
    return hwnd;
}

} // namespace

TEST(X11Clipboard, OtherProgramsReadOursAndWeReadTheirs) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (DISPLAY)";
    if (system("command -v xclip >/dev/null") != 0) GTEST_SKIP() << "needs xclip";
    ASSERT_TRUE(uiplatform::host::SelectBackend(uiplatform::host::Backend::X11));
    HWND owner = MakeOwner(400, 250);

    SetText(owner, L"C:\\Program Files (x86)\\velmio\\中文");
    EXPECT_EQ(Shell("xclip -selection clipboard -o -target UTF8_STRING"),
              "C:\\Program Files (x86)\\velmio\\中文");
    EXPECT_NE(Shell("xclip -selection clipboard -o -target TARGETS").find("UTF8_STRING"), std::string::npos);
    // Windows line ends reach other programs as LF.
    SetText(owner, L"one\r\ntwo\r\n");
    EXPECT_EQ(Shell("xclip -selection clipboard -o"), "one\ntwo\n");

    // Larger than one chunk: goes out in INCR pieces.
    std::wstring big;
    for (int i = 0; i < 30000; ++i)
        big += L"line " + std::to_wstring(i) + L"\n";
    SetText(owner, big);
    std::string read = Shell("xclip -selection clipboard -o -target UTF8_STRING");
    ASSERT_EQ(read.size(), big.size());
    EXPECT_TRUE(read == std::string(big.begin(), big.end())); // ASCII: one byte per character

    // Another program takes the clipboard; we read its text, small and large (INCR).
    char dir[] = "/tmp/quorvel-clip-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string file = std::string(dir) + "/text";
    std::ofstream(file) << "pasted ü 中文";
    // xclip serves from a background process: wait (bounded) until it holds the selection.
    auto waitFor = [](size_t size) {
        std::wstring text;
        for (int i = 0; i < 100 && (text = GetText()).size() != size; ++i)
            Sleep(20);
        return text;
    };
    ASSERT_EQ(system(("xclip -selection clipboard -i " + file + " >/dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(waitFor(11), L"pasted ü 中文");
    std::string large(3 << 20, 'x');
    std::ofstream(file) << large;
    ASSERT_EQ(system(("xclip -selection clipboard -i " + file + " >/dev/null 2>&1").c_str()), 0);
    std::wstring got = waitFor(large.size());
    EXPECT_EQ(got.size(), large.size());
    EXPECT_TRUE(got.find_first_not_of(L'x') == std::wstring::npos);

    // Taking it back ends the xclip that served us.
    SetText(owner, L"ours again");
    EXPECT_EQ(Shell("xclip -selection clipboard -o"), "ours again");
    DestroyWindow(owner);
    system((std::string("rm -rf ") + dir).c_str());
}

TEST(X11PopupMenu, ClosesOnEscapeAndOnAClickOutsideAndChoosesWithTheMouse) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (DISPLAY)";
    if (system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "needs xdotool";
    ASSERT_TRUE(uiplatform::host::SelectBackend(uiplatform::host::Backend::X11));
    HWND owner = MakeOwner(400, 250);
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 101, L"撤销(&U)");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 102, L"剪切(&X)");
    AppendMenuW(menu, MF_STRING, 106, L"全选(&A)");

    // The menu's pixels show it is on the screen while it is open.
    auto during = [&](const std::string& action) {
        std::atomic<bool> over{false};
        std::thread t([&] {
            Sleep(600);
            while (!over) {
                if (system(action.c_str()) != 0) break;
                Sleep(700);
            }
        });
        UINT cmd = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, 450, 300, 0, owner, nullptr));
        over = true;
        t.join();
        return cmd;
    };
    EXPECT_EQ(during("xdotool key Escape"), 0u);
    EXPECT_EQ(during("xdotool mousemove 900 700 click 1"), 0u);
    // Items are 24 pixels high from 3 pixels below the top: the last one spans 360 to 384.
    EXPECT_EQ(during("xdotool mousemove 470 372 sleep 0.2 mousemove 475 372 click 1"), 106u);
    // A greyed item cannot be chosen: the click leaves the menu open until Escape.
    EXPECT_EQ(during("xdotool mousemove 470 348 sleep 0.2 mousemove 475 348 click 1 sleep 0.3 key Escape"),
              0u);
    // The menu window is gone afterwards.
    EXPECT_EQ(FindWindowW(L"#32768", nullptr), nullptr);
    DestroyMenu(menu);
    DestroyWindow(owner);
}
