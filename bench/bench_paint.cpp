// Paint manager figures: start to first frame of the main layout from the embedded skin, a full
// repaint against memcpy of the same frame, and one mouse move over a deep tree. Headless backend.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ui/controls/UIContainer.h"
#include "ui/core/UIApplication.h"
#include "ui/core/UIWindow.h"
#include "ui/platform/host.h"

namespace {

namespace host = uiplatform::host;

// Classes this build does not have yet are stand-ins of the same shape.
class BenchWindow : public CUIFrameWnd {
public:
    explicit BenchWindow(const wchar_t* skin) : m_skin(skin) {}
    LPCTSTR GetWindowClassName() const override { return L"BenchPaintWindow"; }
    CUIString GetSkinFile() override { return CUIString(m_skin); }
    CControlUI* CreateControl(LPCTSTR pstrClass) override {
        if (wcscmp(pstrClass, L"Button") == 0 || wcscmp(pstrClass, L"Option") == 0 ||
            wcscmp(pstrClass, L"Progress") == 0)
            return new CContainerUI();
        return new CControlUI();
    }

private:
    const wchar_t* m_skin;
};

class BenchApp : public CUIApplication {};

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    host::SelectBackend(host::Backend::Headless);
    static BenchApp app;
    app.SetResType_ZipResource(L"skin", L"", 130, L"ZIPRES");
    app.InitInstance(GetModuleHandleW(nullptr));
}

void Drain() {
    MSG msg = {};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!CPaintManagerUI::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

void BM_StartToFirstFrame(benchmark::State& state) {
    Setup();
    for (auto _ : state) {
        BenchWindow* w = new BenchWindow(L"MainFrame.xml");
        w->Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0);
        ::UpdateWindow(w->GetHWND());
        state.PauseTiming();
        ::DestroyWindow(w->GetHWND());
        Drain();
        delete w;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_FullRepaint(benchmark::State& state) {
    Setup();
    BenchWindow w(L"MainFrame.xml");
    w.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0);
    Drain();
    for (auto _ : state) {
        w.m_pm.Invalidate();
        ::UpdateWindow(w.GetHWND());
    }
    ::DestroyWindow(w.GetHWND());
    Drain();
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

// The same frame's bytes (650 x 416 x 4) copied once: the floor a repaint is measured against.
void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<unsigned char> src(650 * 416 * 4, 0x5a), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

// 40 nested layouts, each with a sibling, and a leaf at the bottom; the pointer alternates between
// the leaf and its neighbour, so every move changes the hover control.
void BM_MouseMoveDeepTree(benchmark::State& state) {
    Setup();
    std::wstring xml = L"<Window size=\"400,400\">";
    for (int i = 0; i < 40; i++)
        xml += L"<HorizontalLayout><Control width=\"1\"/><VerticalLayout>";
    xml += L"<Control name=\"leaf\"/><Control name=\"next\"/>";
    for (int i = 0; i < 40; i++)
        xml += L"</VerticalLayout></HorizontalLayout>";
    xml += L"</Window>";
    BenchWindow w(xml.c_str());
    w.Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0);
    Drain();
    const RECT leaf = w.m_pm.FindControl(L"leaf")->GetPos();
    const RECT next = w.m_pm.FindControl(L"next")->GetPos();
    bool toggle = false;
    for (auto _ : state) {
        const RECT& r = toggle ? leaf : next;
        toggle = !toggle;
        ::SendMessageW(w.GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM(r.left + 1, r.top + 1));
    }
    ::DestroyWindow(w.GetHWND());
    Drain();
}
BENCHMARK(BM_MouseMoveDeepTree)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
