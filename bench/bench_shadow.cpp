// Window shadow figures for the installer's 650 x 416 window: one full shadow computation (outline,
// kernel, stamping, fill, hand-over to the layered window) at a few sharpnesses, and one move,
// which only repositions the shadow window. Headless backend.
#include <benchmark/benchmark.h>

#include "ui/controls/UIContainer.h"
#include "ui/core/UIWindow.h"
#include "ui/platform/host.h"

namespace {

namespace host = uiplatform::host;

class ShadowWindow : public CUIFrameWnd {
public:
    LPCTSTR GetWindowClassName() const override { return L"BenchShadowWindow"; }
    CUIString GetSkinFile() override {
        return CUIString(
            L"<Window size=\"650,416\" showshadow=\"true\" shadowsize=\"5\" shadowcolor=\"0xcccccc\" "
            L"shadowsharpness=\"150\" shadowdarkness=\"122\"><VerticalLayout bkcolor=\"#FFFFFFFF\"/>"
            L"</Window>");
    }
};

void Drain() {
    MSG msg = {};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!CPaintManagerUI::TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

ShadowWindow* Open() {
    host::SelectBackend(host::Backend::Headless);
    auto* w = new ShadowWindow;
    w->Create(nullptr, L"bench", WS_POPUP | WS_VISIBLE, 0, 100, 100, 0, 0);
    ::ShowWindow(w->GetHWND(), SW_SHOW);
    Drain();
    return w;
}

void Close(ShadowWindow* w) {
    ::DestroyWindow(w->GetHWND());
    Drain();
    delete w;
}

// An accepted setter recomputes a visible shadow at once: the cost of one shadow computation.
void BM_ComputeShadow650x416(benchmark::State& state) {
    ShadowWindow* w = Open();
    CShadowUI* shadow = w->GetManager()->GetShadow();
    shadow->SetSharpness(static_cast<unsigned>(state.range(0)));
    for (auto _ : state)
        shadow->SetSize(5);
    state.SetLabel(state.range(0) > 5 ? "sharpness above size: erosion rounds" : "installer settings");
    Close(w);
}
BENCHMARK(BM_ComputeShadow650x416)->Arg(5)->Arg(20)->Arg(35)->Unit(benchmark::kMillisecond);

void BM_MoveWithShadow(benchmark::State& state) {
    ShadowWindow* w = Open();
    HWND hwnd = w->GetHWND();
    int x = 100;
    for (auto _ : state) {
        x = x == 100 ? 101 : 100;
        ::SetWindowPos(hwnd, nullptr, x, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Close(w);
}
BENCHMARK(BM_MoveWithShadow)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
