// The render engine's costs on the installer's scale: blending a whole 650 x 416 frame against
// a memcpy of its bytes (and against the per-pixel loop the blend used before), a 160 x 40
// nine-grid button from a sprite, decoding a 650 x 324 PNG, and a paragraph of html text.
#include "ui/core/UIManager.h"
#include "ui/render/UIRender.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 650;
constexpr int kHeight = 416;

// A memory DC with a 32-bit DIB of the given size, filled with one pixel value.
struct Surface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    Surface(int w, int h, uint32_t fill) {
        BYTE* p = nullptr;
        bitmap = CRenderEngine::CreateARGB32Bitmap(nullptr, w, h, &p);
        bits = reinterpret_cast<uint32_t*>(p);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        for (int i = 0; i < w * h; ++i)
            bits[i] = fill;
    }
    ~Surface() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

void Memcpy(benchmark::State& state) {
    std::vector<uint32_t> from(kWidth * kHeight, 0x80402010u), to(kWidth * kHeight);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// Every pixel half transparent: the per-pixel path does its whole work everywhere.
void AlphaBlendFrame(benchmark::State& state) {
    Surface src(kWidth, kHeight, 0x80402010u), dst(kWidth, kHeight, 0xFF808080u);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    for (auto _ : state) {
        AlphaBlend(dst.dc, 0, 0, kWidth, kHeight, src.dc, 0, 0, kWidth, kHeight, bf);
        benchmark::ClobberMemory();
    }
}

// The pixel loop AlphaBlend ran before it blended several pixels at a time, for comparison.
inline uint32_t div255Lanes(uint32_t lanes) {
    lanes += 0x00800080u;
    return ((lanes + ((lanes >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}
inline uint32_t scalePixel(uint32_t p, uint32_t a) {
    return div255Lanes((p & 0x00FF00FFu) * a) | div255Lanes(((p >> 8) & 0x00FF00FFu) * a) << 8;
}
inline uint32_t over(uint32_t s, uint32_t d) {
    uint32_t sa = s >> 24;
    if (sa == 255) return s;
    if (s == 0) return d;
    uint32_t dScaled = scalePixel(d, 255 - sa);
    if (((s >> 16) & 0xFF) > sa || ((s >> 8) & 0xFF) > sa || (s & 0xFF) > sa) {
        uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8)
            result |= std::min<uint32_t>(((s >> shift) & 0xFF) + ((dScaled >> shift) & 0xFF), 255) << shift;
        return result;
    }
    return s + dScaled;
}

void ScalarBlendLoopBefore(benchmark::State& state) {
    std::vector<uint32_t> src(kWidth * kHeight, 0x80402010u), dst(kWidth * kHeight, 0xFF808080u);
    for (auto _ : state) {
        for (size_t i = 0; i < src.size(); ++i)
            dst[i] = over(src[i], dst[i]);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

// A 160 x 160 sprite of four 160 x 40 button states with soft, translucent edges. Only the
// bitmap: DrawImage selects it into a DC of its own.
HBITMAP MakeSprite() {
    BYTE* p = nullptr;
    HBITMAP sprite = CRenderEngine::CreateARGB32Bitmap(nullptr, 160, 160, &p);
    auto* bits = reinterpret_cast<uint32_t*>(p);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x) {
            int edge = std::min({x, 159 - x, y % 40, 39 - y % 40});
            uint32_t a = edge >= 3 ? 255 : 80 * (edge + 1);
            uint32_t c = (0x30 + (y % 40) * 2) * a / 255;
            bits[y * 160 + x] = a << 24 | (c / 2) << 16 | c << 8 | (c * 3 / 4 + a / 4);
        }
    return sprite;
}

void NineGridButton(benchmark::State& state) {
    static HBITMAP sprite = MakeSprite();
    Surface frame(kWidth, kHeight, 0xFFF0F4F8u);
    const RECT button{245, 300, 405, 340}, cell{0, 40, 160, 80}, corners{5, 5, 5, 5};
    const bool alpha = state.range(0) != 0;
    for (auto _ : state) {
        CRenderEngine::DrawImage(frame.dc, sprite, button, button, cell, corners, alpha);
        benchmark::ClobberMemory();
    }
}

// The 110-pixel buttons of the exit window stretch their 96-pixel sprite cells.
void NineGridStretchedButton(benchmark::State& state) {
    static HBITMAP sprite = MakeSprite();
    Surface frame(kWidth, kHeight, 0xFFF0F4F8u);
    const RECT button{245, 300, 355, 332}, cell{0, 0, 96, 32}, corners{5, 5, 5, 5};
    for (auto _ : state) {
        CRenderEngine::DrawImage(frame.dc, sprite, button, button, cell, corners, true);
        benchmark::ClobberMemory();
    }
}

void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// A page background of the installer's size: gradients with a little grain, fully opaque.
const std::string& PagePng() {
    static const std::string png = [] {
        std::vector<unsigned char> rgba(650 * 324 * 4);
        uint32_t seed = 1;
        for (int y = 0; y < 324; ++y)
            for (int x = 0; x < 650; ++x) {
                seed = seed * 1103515245u + 12345u;
                int grain = static_cast<int>((seed >> 16) & 7);
                unsigned char* p = &rgba[(y * 650 + x) * 4];
                p[0] = static_cast<unsigned char>(40 + x / 5 + grain);
                p[1] = static_cast<unsigned char>(90 + y / 3 + grain);
                p[2] = static_cast<unsigned char>(200 - y / 4);
                p[3] = 255;
            }
        std::string out;
        stbi_write_png_to_func(&AppendBytes, &out, 650, 324, 4, rgba.data(), 650 * 4);
        return out;
    }();
    return png;
}

void DecodePng650x324(benchmark::State& state) {
    const std::string& png = PagePng();
    for (auto _ : state) {
        TImageInfo* image = CRenderEngine::LoadImageFromMemory(
            reinterpret_cast<LPBYTE>(const_cast<char*>(png.data())), static_cast<DWORD>(png.size()));
        benchmark::DoNotOptimize(image);
        CRenderEngine::FreeImage(image);
    }
    state.counters["png_bytes"] = static_cast<double>(png.size());
}

void HtmlParagraph(benchmark::State& state) {
    CPaintManagerUI manager;
    manager.AddFont(1, L"Microsoft YaHei", 12, false, false, false);
    Surface frame(kWidth, kHeight, 0xFFFFFFFFu);
    const wchar_t* text =
        L"<b>Quorvel</b> \x5C06\x5B89\x88C5\x5230\x60A8\x9009\x62E9\x7684\x6587\x4EF6\x5939\x3002 "
        L"Read the <a licence>licence agreement</a> before you continue; the setup downloads "
        L"<c #5078FE>about 80 MB</c> and needs <i>a few minutes</i> on a typical connection. "
        L"\x5B89\x88C5\x5B8C\x6210\x540E\x53EF\x4EE5\x7ACB\x5373\x542F\x52A8\x3002<n>"
        L"{b}Tip:{/b} you can change the folder later in the settings.";
    RECT links[4];
    CUIString linkTexts[4];
    for (auto _ : state) {
        RECT rc{20, 20, 420, 220};
        int count = 4;
        CRenderEngine::DrawHtmlText(frame.dc, &manager, rc, text, 0xFF333333u, links, linkTexts, count, 1,
                                    DT_WORDBREAK);
        benchmark::DoNotOptimize(count);
    }
}

BENCHMARK(Memcpy);
BENCHMARK(AlphaBlendFrame);
BENCHMARK(ScalarBlendLoopBefore);
BENCHMARK(NineGridButton)->Arg(0)->Arg(1)->ArgName("alpha");
BENCHMARK(NineGridStretchedButton);
BENCHMARK(DecodePng650x324)->Unit(benchmark::kMillisecond);
BENCHMARK(HtmlParagraph)->Unit(benchmark::kMillisecond);

// Prints the frame blends as multiples of the memcpy time after the table. CPU time: other
// work on a shared machine stretches wall time unevenly.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto base = times_.find("Memcpy");
        if (base == times_.end() || base->second <= 0) return;
        std::printf("\nTime per 650 x 416 frame relative to memcpy of the same bytes:\n");
        for (const char* name : {"AlphaBlendFrame", "ScalarBlendLoopBefore"}) {
            auto it = times_.find(name);
            if (it != times_.end()) std::printf("  %-22s %8.2fx\n", name, it->second / base->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
