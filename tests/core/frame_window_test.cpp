// Skinned windows on the headless backend: caption and border hit testing, caption drags, the
// modal loop, the Return/Escape filter, window attributes, and the pixels of the paint pass.
#include "tests/core/frame_test_util.h"

#include "ui/markup/UIDlgBuilder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using namespace frametest;

namespace {

// A 200 x 100 window whose top 40 pixels are the caption: a label-like spacer and a clicker.
const wchar_t kCaption[] = LR"(<Window size="200,100" caption="0,0,0,40" sizebox="4,4,4,4" roundcorner="6,6">
  <VerticalLayout name="root" bkcolor="#FF204060">
    <HorizontalLayout name="bar" height="40"><Control name="title"/><Clicker name="btn" width="40"/></HorizontalLayout>
    <Control name="body"/>
  </VerticalLayout>
</Window>)";

LRESULT HitTest(HWND hwnd, int x, int y) {
    return ::SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(x, y));
}

uint32_t Rgb(uint32_t argb) {
    return argb & 0x00FFFFFF;
}

} // namespace

TEST_F(FrameTest, HitTestingGivesCaptionOverStaticContentAndBordersOutsideMaximised) {
    TestFrame& f = Open(kCaption);
    HWND hwnd = f.GetHWND();
    EXPECT_EQ(HitTest(hwnd, kLeft + 50, kTop + 20), HTCAPTION);
    EXPECT_EQ(HitTest(hwnd, kLeft + 180, kTop + 20), HTCLIENT); // over the clicker
    EXPECT_EQ(HitTest(hwnd, kLeft + 50, kTop + 60), HTCLIENT);  // below the caption
    EXPECT_EQ(HitTest(hwnd, kLeft + 1, kTop + 1), HTTOPLEFT);
    EXPECT_EQ(HitTest(hwnd, kLeft + 100, kTop + 98), HTBOTTOM);
    EXPECT_EQ(HitTest(hwnd, kLeft + 198, kTop + 50), HTRIGHT);
    // A caption reaching to the bottom (-1).
    RECT rcCaption = {0, 0, 0, -1};
    f.m_pm.SetCaptionRect(rcCaption);
    EXPECT_EQ(HitTest(hwnd, kLeft + 50, kTop + 60), HTCAPTION);
    EXPECT_FALSE(f.IsInStaticControl(nullptr));

    ::ShowWindow(hwnd, SW_MAXIMIZE);
    Pump();
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    EXPECT_EQ(HitTest(hwnd, rc.left + 1, rc.top + 1), HTCAPTION);
}

TEST_F(FrameTest, CaptionDragMovesTheWindowButAPressOnAClickerDoesNot) {
    TestFrame& f = Open(kCaption);
    HWND hwnd = f.GetHWND();
    host::InjectMouseMove(kLeft + 50, kTop + 20);
    host::InjectMouseButton(1, true);
    host::InjectMouseMove(kLeft + 80, kTop + 60);
    host::InjectMouseButton(1, false);
    Pump();
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.left, kLeft + 30);
    EXPECT_EQ(rc.top, kTop + 40);

    Events().clear();
    host::InjectMouseMove(rc.left + 180, rc.top + 20);
    host::InjectMouseButton(1, true);
    host::InjectMouseMove(rc.left + 150, rc.top + 70);
    host::InjectMouseButton(1, false);
    Pump();
    RECT rc2 = {};
    ::GetWindowRect(hwnd, &rc2);
    EXPECT_EQ(rc2.left, rc.left);
    EXPECT_EQ(rc2.top, rc.top);
    std::vector<int> btn = EventsOf(L"btn");
    EXPECT_EQ(std::count(btn.begin(), btn.end(), UIEVENT_BUTTONDOWN), 1);
    EXPECT_EQ(std::count(btn.begin(), btn.end(), UIEVENT_BUTTONUP), 1);
}

TEST_F(FrameTest, ShowModalReturnsTheCodeGivenToCloseAndPassesQuitOn) {
    TestFrame& f = Open(kCaption);
    f.Close(7);
    EXPECT_EQ(f.ShowModal(), 7u);
    EXPECT_FALSE(::IsWindow(f.GetHWND()));
    EXPECT_TRUE(f.finalized);

    // A window destroyed without WM_CLOSE gives 0, and a quit during the loop reaches the outer loop.
    TestFrame g(kCaption);
    ASSERT_NE(g.Create(nullptr, L"g", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    ::PostQuitMessage(5);
    EXPECT_EQ(g.ShowModal(), 0u);
    MSG msg = {};
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
    ::DestroyWindow(g.GetHWND());
    Pump();

    // The close button of the frame closes with code 2.
    TestFrame h(
        LR"(<Window size="100,50"><HorizontalLayout><Clicker name="windowclosebtn"/></HorizontalLayout></Window>)");
    ASSERT_NE(h.Create(nullptr, L"h", WS_POPUP, 0, 300, 300, 10, 10), nullptr);
    h.ShowWindow();
    Pump(); // laid out, so the posted press finds the button
    ::PostMessageW(h.GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    ::PostMessageW(h.GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(h.ShowModal(), 2u);
}

TEST_F(FrameTest, EscapeIsSwallowedOnlyWhenTheWindowSaysSo) {
    TestFrame& f = Open(kCaption);
    PM().SetFocus(Find(L"btn"));
    Events().clear();
    Key(VK_ESCAPE);
    std::vector<int> btn = EventsOf(L"btn");
    EXPECT_EQ(std::count(btn.begin(), btn.end(), UIEVENT_KEYDOWN), 1);
    f.swallowKeys = true;
    Events().clear();
    Key(VK_ESCAPE);
    btn = EventsOf(L"btn");
    EXPECT_EQ(std::count(btn.begin(), btn.end(), UIEVENT_KEYDOWN), 0);
}

TEST_F(FrameTest, WindowAttributesApplyOnceAndSizeTheWindow) {
    TestFrame& f = Open(LR"(<Window size="240,120" mininfo="100,50" maxinfo="400,300" tooltiphovertime="250"
        noactivate="true" showshadow="true" shadowsize="5" defaultfontcolor="#FF112233">
        <VerticalLayout name="root"/></Window>)");
    RECT rc = {};
    ::GetClientRect(f.GetHWND(), &rc);
    EXPECT_EQ(rc.right, 240);
    EXPECT_EQ(rc.bottom, 120);
    EXPECT_EQ(PM().GetHoverTime(), 250);
    EXPECT_TRUE(PM().IsNoActivate());
    EXPECT_TRUE(PM().GetShadow()->IsShowShadow());
    EXPECT_NE(PM().GetShadow()->GetShadowWindow(), nullptr);
    EXPECT_EQ(PM().GetDefaultFontColor(), 0xFF112233u);
    MINMAXINFO mmi = {};
    ::SendMessageW(f.GetHWND(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    EXPECT_EQ(mmi.ptMinTrackSize.x, 100);
    EXPECT_EQ(mmi.ptMaxTrackSize.y, 300);

    // A second markup built for the same manager does not apply its Window attributes again.
    CDialogBuilder builder;
    CControlUI* pExtra = builder.Create(
        STRINGorID(L"<Window size=\"10,10\" tooltiphovertime=\"999\"><Control name=\"x\"/></Window>"),
        nullptr, nullptr, &PM());
    ASSERT_NE(pExtra, nullptr);
    EXPECT_EQ(PM().GetHoverTime(), 250);
    EXPECT_EQ(PM().GetInitSize().cx, 240);
    delete pExtra;
}

TEST_F(FrameTest, PaintFillsBordersAndClipsChildrenToTheirParent) {
    TestFrame& f = Open(LR"(<Window size="200,100"><VerticalLayout name="root" bkcolor="#FF0000FF">
        <Control name="plain" height="30" bkcolor="#FF00FF00" bordersize="2" bordercolor="#FFFF0000"/>
        <Control name="sides" height="30" leftbordersize="3" bottombordersize="1" bordercolor="#00FFFF00"/>
        <HorizontalLayout name="clip" height="20" width="50" inset="0,0,0,0">
          <Control name="wide" width="120" bkcolor="#FFFFFFFF"/>
        </HorizontalLayout>
        <Control name="round" bkcolor="#FF808080" bordersize="1" borderround="10,10" bordercolor="#FF000000"/>
      </VerticalLayout></Window>)");
    (void)f;
    // Fill and plain border of "plain" (0..200 x 0..30).
    EXPECT_EQ(Rgb(Pixel(100, 15)), 0x00FF00u);
    EXPECT_EQ(Rgb(Pixel(0, 15)), 0xFF0000u);
    EXPECT_EQ(Rgb(Pixel(1, 15)), 0xFF0000u);
    EXPECT_EQ(Rgb(Pixel(2, 15)), 0x00FF00u);
    EXPECT_EQ(Rgb(Pixel(100, 29)), 0xFF0000u);
    // Per-side lines ignore alpha: a 3-pixel pen centred on the left edge, 1 pixel at the bottom
    // (30..60), the root's blue inside.
    EXPECT_EQ(Rgb(Pixel(0, 45)), 0xFFFF00u);
    EXPECT_EQ(Rgb(Pixel(1, 45)), 0xFFFF00u);
    EXPECT_EQ(Rgb(Pixel(3, 45)), 0x0000FFu);
    EXPECT_EQ(Rgb(Pixel(100, 59)), 0xFFFF00u);
    EXPECT_EQ(Rgb(Pixel(100, 58)), 0x0000FFu);
    // The 120-wide child of a 50-wide row is clipped at 50.
    EXPECT_EQ(Rgb(Pixel(49, 70)), 0xFFFFFFu);
    EXPECT_EQ(Rgb(Pixel(50, 70)), 0x0000FFu);
    EXPECT_EQ(Rgb(Pixel(119, 70)), 0x0000FFu);
    // Rounded border: the corner pixel outside the ellipse keeps the parent's colour.
    EXPECT_EQ(Rgb(Pixel(0, 80)), 0x0000FFu);
    EXPECT_EQ(Rgb(Pixel(100, 90)), 0x808080u);
    EXPECT_EQ(Rgb(Pixel(100, 80)), 0x000000u);
}

TEST_F(FrameTest, InvalidatingOneControlRepaintsOnlyWhatItCovers) {
    Open(LR"(<Window size="300,100"><HorizontalLayout name="root">
        <Clicker name="a" width="100"/><Clicker name="b" width="100"/><Clicker name="c" width="100"/>
        </HorizontalLayout></Window>)");
    Pump(10);
    PaintCount() = 0;
    Find(L"b")->Invalidate();
    Pump();
    EXPECT_EQ(PaintCount(), 1);
    // Two invalidations before a paint: one paint of their union.
    PaintCount() = 0;
    Find(L"a")->Invalidate();
    Find(L"c")->Invalidate();
    Pump();
    EXPECT_EQ(PaintCount(), 3);
}

TEST_F(FrameTest, ShowDirtyOutlinesThePaintedRectangle) {
    TestFrame& f =
        Open(LR"(<Window size="100,60" showdirty="true"><VerticalLayout name="root" bkcolor="#FF000000">
        <Control name="a" height="20"/></VerticalLayout></Window>)");
    (void)f;
    Find(L"a")->Invalidate();
    Pump();
    EXPECT_EQ(Rgb(Pixel(0, 0)), 0xDC0000u);
    EXPECT_EQ(Rgb(Pixel(50, 19)), 0xDC0000u);
    EXPECT_EQ(Rgb(Pixel(50, 10)), 0x000000u);
}

TEST_F(FrameTest, LayeredWindowKeepsPerPixelAlphaOnTheScreen) {
    host::SetHeadlessDesktopColor(0xFF000000);
    TestFrame& f = Open(LR"(<Window size="100,60" layered="true"><VerticalLayout name="root">
        <Control name="half" height="20" bkcolor="#80FF0000"/><Control name="solid" height="20" bkcolor="#FF00FF00"/>
        </VerticalLayout></Window>)");
    EXPECT_TRUE(PM().IsLayered());
    EXPECT_NE(::GetWindowLongW(f.GetHWND(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    const uint32_t half = Pixel(50, 10);
    EXPECT_NEAR(static_cast<int>(half >> 24), 0x80, 2);
    EXPECT_EQ(Pixel(50, 30), 0xFF00FF00u);
    EXPECT_EQ(Pixel(50, 50) >> 24, 0u); // nothing painted there: fully transparent
    // Over the black desktop the half-transparent red shows at half strength.
    const uint32_t screen = host::ScreenPixel(kLeft + 50, kTop + 10);
    EXPECT_NEAR(static_cast<int>((screen >> 16) & 0xFF), 0x80, 2);
}

TEST_F(FrameTest, LayeredImageMasksTheWindowWithItsAlpha) {
    // A 100 x 60 mask: opaque on the left half, transparent on the right half.
    std::vector<uint32_t> mask(100 * 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            mask[static_cast<size_t>(y) * 100 + static_cast<size_t>(x)] = x < 50 ? 0xFF000000u : 0u;
    char dir[] = "/tmp/layered-mask.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string png = std::string(dir) + "/mask.png";
    ASSERT_TRUE(uiplatform::WriteImageToPng(mask.data(), 100, 60, 100 * 4, png.c_str()));
    std::wstring path = L"Z:";
    for (char c : png)
        path += c == '/' ? L'\\' : static_cast<wchar_t>(c);

    TestFrame& f = Open(L"<Window size=\"100,60\" layeredimage=\"file='" + path +
                        L"'\"><VerticalLayout name=\"root\" bkcolor=\"#FF00FF00\"/></Window>");
    EXPECT_TRUE(PM().IsLayered());
    EXPECT_NE(PM().GetImage(path.c_str()), nullptr); // loaded when set, before any paint
    (void)f;
    EXPECT_EQ(Pixel(10, 30), 0xFF00FF00u);
    EXPECT_EQ(Pixel(90, 30) >> 24, 0u);
    std::remove(png.c_str());
    rmdir(dir);
}

// A window that owns itself and is destroyed from its button's click handler: the button is still
// inside its activation when the window ends, so the object may go only after that message.
TEST_F(FrameTest, AWindowDestroyedFromItsOwnClickHandlerIsDeletedAfterTheClick) {
    struct SelfOwned : TestFrame {
        using TestFrame::TestFrame;
        bool* gone = nullptr;
        void OnFinalMessage(HWND hWnd) override {
            TestFrame::OnFinalMessage(hWnd);
            *gone = true;
            delete this;
        }
    };
    for (UINT key : {0u, UINT(VK_SPACE)}) {
        bool gone = false, goneDuringClick = false;
        int clicks = 0;
        auto* window = new SelfOwned(
            LR"(<Window size="100,50"><HorizontalLayout><Button name="b" text="x"/></HorizontalLayout></Window>)");
        window->gone = &gone;
        window->onNotify = [&](TNotifyUI& msg) {
            if (std::wstring(msg.sType) != L"click") return;
            ++clicks;
            ::DestroyWindow(window->GetHWND());
            goneDuringClick = gone;
        };
        const HWND hwnd = window->Create(nullptr, L"self", WS_POPUP | WS_VISIBLE, 0, kLeft, kTop, 10, 10);
        ASSERT_NE(hwnd, nullptr);
        ::SetForegroundWindow(hwnd);
        Pump();
        if (key == 0) {
            Press(50, 25);
            Release(50, 25);
        } else {
            window->m_pm.SetFocus(window->m_pm.FindControl(L"b"));
            Pump();
            Key(key);
        }
        EXPECT_EQ(clicks, 1) << key;
        EXPECT_FALSE(goneDuringClick) << key;
        EXPECT_TRUE(gone) << key;
        EXPECT_FALSE(::IsWindow(hwnd)) << key;
    }
}
