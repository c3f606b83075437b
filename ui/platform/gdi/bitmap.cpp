// Bitmaps, solid brushes, fills and block transfers.
#include "ui/platform/gdi/objects.h"
#include "ui/platform/kernel/modules.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

using namespace uiplatform::gdi;

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection,
                                DWORD offset) {
    // Cleared first so that every failure path leaves the caller's pointer null.
    if (ppvBits) *ppvBits = nullptr;
    // A null hdc is accepted here; only a non-null one must name a device context.
    if ((hdc && !asDc(hdc)) || !pbmi || usage != DIB_RGB_COLORS || hSection || offset != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = pbmi->bmiHeader;
    // Only the 32-bit uncompressed format exists on this platform.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biBitCount != 32 || h.biCompression != BI_RGB ||
        h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A positive biHeight means bottom-up rows and a negative one top-down; INT32_MIN was refused
    // above because negating it overflows. For biHeight = -100 the bitmap has 100 top-down rows.
    bool bottomUp = h.biHeight > 0;
    auto b = newBitmap(h.biWidth, bottomUp ? h.biHeight : -h.biHeight, true, bottomUp);
    // A null handle from registerObject is reported as out of memory, the same as a failed
    // allocation.
    HBITMAP handle = b ? static_cast<HBITMAP>(registerObject(b)) : nullptr;
    if (!handle) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The bits pointer is handed out only once the handle exists.
    if (ppvBits) *ppvBits = b->memory;
    return handle;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    // Unlike CreateDIBSection, the device context is required here.
    if (!asDc(hdc) || cx <= 0 || cy <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = newBitmap(cx, cy, false, false);
    HBITMAP handle = b ? static_cast<HBITMAP>(registerObject(b)) : nullptr;
    if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    auto b = std::make_shared<Brush>();
    // Only the low 24 bits of the COLORREF are kept.
    b->color = color & 0xFFFFFF;
    HBRUSH handle = static_cast<HBRUSH>(registerObject(b));
    if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
}

namespace uiplatform::gdi {

// Writes raw pixels into the target's image data. The flush before and the mark_dirty after are
// what cairo needs around direct pixel access; the area is in device coordinates and each clipped
// piece is filled row by row.
void fillDevice(Dc* dc, const RECT& area, uint32_t pixel) {
    cairo_surface_t* s = dc->target();
    cairo_surface_flush(s);
    forEachClipped(dc, area, [&](const RECT& r) {
        for (int y = r.top; y < r.bottom; ++y)
            std::fill(row(s, y) + r.left, row(s, y) + r.right, pixel);
    });
    cairo_surface_mark_dirty(s);
}

} // namespace uiplatform::gdi

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    auto dc = asDc(hDC);
    auto b = asBrush(hbr);
    if (!dc || !lprc || !b) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A hollow brush paints nothing but the call still succeeds.
    if (!b->hollow) fillDevice(dc, dc->toDevice(*lprc), opaquePixel(b->color));
    return 1;
}

namespace {

// Copies cx x cy pixels between device positions; only pixels that exist in the source move.
void copyDevice(Dc* dst, Dc* src, POINT d, POINT s, int cx, int cy) {
    // The source rectangle is first clamped to the source surface, in 64-bit arithmetic so s.x +
    // cx cannot overflow. For s.x = -5, cx = 20 and a source 10 wide: sx0 = 0 and sx1 = min(15,
    // 10) = 10, so columns 0..9 go to d.x + 5 .. d.x + 14.
    int sx0 = std::max(s.x, 0), sy0 = std::max(s.y, 0);
    int sx1 = static_cast<int>(std::min<long long>(static_cast<long long>(s.x) + cx, src->width()));
    int sy1 = static_cast<int>(std::min<long long>(static_cast<long long>(s.y) + cy, src->height()));
    if (sx0 >= sx1 || sy0 >= sy1) return;
    // The offset that maps a source pixel to its destination pixel; clipping to the destination is
    // left to forEachClipped.
    int dx = d.x - s.x, dy = d.y - s.y;
    cairo_surface_t* from = src->target();
    cairo_surface_t* to = dst->target();
    cairo_surface_flush(from);
    cairo_surface_flush(to);
    // Copying within one surface goes through a copy of the source so overlaps work.
    std::vector<uint32_t> copy;
    int copyWidth = sx1 - sx0;
    // memcpy on overlapping ranges is undefined and rows copied in order could read already
    // overwritten pixels, so the clamped source block is staged first.
    if (from == to) {
        copy.resize(static_cast<size_t>(copyWidth) * (sy1 - sy0));
        for (int yy = sy0; yy < sy1; ++yy)
            std::memcpy(&copy[static_cast<size_t>(yy - sy0) * copyWidth], row(from, yy) + sx0,
                        static_cast<size_t>(copyWidth) * 4);
    }
    forEachClipped(dst, RECT{sx0 + dx, sy0 + dy, sx1 + dx, sy1 + dy}, [&](const RECT& r) {
        for (int yy = r.top; yy < r.bottom; ++yy) {
            const uint32_t* line =
                copy.empty() ? row(from, yy - dy) + (r.left - dx)
                             : &copy[static_cast<size_t>(yy - dy - sy0) * copyWidth + (r.left - dx - sx0)];
            std::memcpy(row(to, yy) + r.left, line, static_cast<size_t>(r.right - r.left) * 4);
        }
    });
    cairo_surface_mark_dirty(to);
}

} // namespace

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    auto dst = asDc(hdc);
    auto src = asDc(hdcSrc);
    // Only SRCCOPY is supported, and negative sizes are refused here rather than mirrored.
    if (!dst || !src || rop != SRCCOPY || cx < 0 || cy < 0 || cx > kCoordLimit || cy > kCoordLimit) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    copyDevice(dst, src, dst->toDevice(x, y), src->toDevice(x1, y1), cx, cy);
    return TRUE;
}

// ---- stretching, blending and gradients ----

namespace {

// x / 255 rounded to nearest (exact for x <= 255 * 255) on the two bytes of each 16-bit
// lane of `lanes` (0x00XX00YY form).
inline uint32_t div255Lanes(uint32_t lanes) {
    // Rounds x / 255 as (y + (y >> 8)) >> 8 with y = x + 128, in both lanes at once; the mask
    // after the shift keeps one lane's bits from leaking into the other. For x = 65025: y = 65153,
    // y >> 8 = 254, (65153 + 254) >> 8 = 255.
    lanes += 0x00800080u;
    return ((lanes + ((lanes >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Every channel times a / 255, rounded.
inline uint32_t scalePixel(uint32_t p, uint32_t a) {
    // Splitting the pixel into the blue/red and green/alpha pairs gives each channel 16 bits of
    // room for its product, at most 255 * 255.
    return div255Lanes((p & 0x00FF00FFu) * a) | div255Lanes(((p >> 8) & 0x00FF00FFu) * a) << 8;
}

// Premultiplied source over destination: d = s + d * (255 - sa) / 255 per channel.
inline uint32_t over(uint32_t s, uint32_t d) {
    uint32_t sa = s >> 24;
    // Fully opaque sources replace the destination, and an all-zero source leaves it untouched.
    if (sa == 255) return s;
    if (s == 0) return d;
    uint32_t dScaled = scalePixel(d, 255 - sa);
    // A colour channel above alpha is not premultiplied; saturate instead of wrapping.
    if (((s >> 16) & 0xFF) > sa || ((s >> 8) & 0xFF) > sa || (s & 0xFF) > sa) {
        uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8)
            result |= std::min<uint32_t>(((s >> shift) & 0xFF) + ((dScaled >> shift) & 0xFF), 255) << shift;
        return result;
    }
    // With premultiplied input each channel is at most sa and each scaled destination channel at
    // most 255 - sa, so no byte carries.
    return s + dScaled;
}

// Constant-alpha mix: d = (s * a + d * (255 - a)) / 255 per channel.
inline uint32_t mix(uint32_t s, uint32_t d, uint32_t a) {
    // a = 255 yields s and a = 0 yields d; each lane's sum stays at most 255 * 255.
    uint32_t inv = 255 - a;
    uint32_t rb = div255Lanes((s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * inv);
    uint32_t ag = div255Lanes(((s >> 8) & 0x00FF00FFu) * a + ((d >> 8) & 0x00FF00FFu) * inv);
    return rb | ag << 8;
}

// One row of AlphaBlend: premultiplied source over destination (per-pixel alpha, the source
// first scaled by the constant alpha) or the constant-alpha mix.
void blendRowScalar(uint32_t* out, const uint32_t* in, int n, uint32_t sca, bool perPixel) {
    for (int x = 0; x < n; ++x) {
        uint32_t sp = in[x];
        if (perPixel) {
            // With per-pixel alpha the constant alpha scales all four source channels before the
            // over step.
            if (sca != 255) sp = scalePixel(sp, sca);
            out[x] = over(sp, out[x]);
        } else {
            // Without per-pixel alpha the alpha channel is mixed like the colours.
            out[x] = mix(sp, out[x], sca);
        }
    }
}

#if defined(__SSE2__)
// The same arithmetic four pixels at a time, bit for bit: channels widened to 16 bits,
// x / 255 rounded as ((x + 128) * 257) >> 16, and a saturating add, which equals the plain
// sum for premultiplied pixels and the clamp the scalar code applies to the others.
inline __m128i div255Epu16(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Each pixel's alpha in all four of its 16-bit channel lanes (two pixels per register).
inline __m128i alphaLanes(__m128i pixels16) {
    // After widening, word 3 of each pixel is its alpha; copying it to all four words lets one
    // multiply scale every channel.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, _MM_SHUFFLE(3, 3, 3, 3)),
                               _MM_SHUFFLE(3, 3, 3, 3));
}

#if defined(__x86_64__) || defined(__i386__)
// Eight pixels at a time where the processor has AVX2; the lanes work as in the SSE2 loop.
__attribute__((target("avx2"))) inline __m256i div255Avx2(__m256i x) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

__attribute__((target("avx2"))) inline __m256i alphaLanesAvx2(__m256i pixels16) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(pixels16, _MM_SHUFFLE(3, 3, 3, 3)),
                                  _MM_SHUFFLE(3, 3, 3, 3));
}

// Returns how many pixels it handled, a multiple of eight; the caller finishes the rest. The
// 256-bit unpack and pack instructions both work within each 128-bit half, so the low registers
// hold pixels 0, 1, 4, 5 and the high ones 2, 3, 6, 7, and packing restores the original order.
__attribute__((target("avx2"))) int blendRowAvx2(uint32_t* out, const uint32_t* in, int n, uint32_t sca,
                                                 bool perPixel) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i constant = _mm256_set1_epi16(static_cast<short>(sca));
    int x = 0;
    if (perPixel && sca == 255) {
        // The common case (no constant alpha): the source is added as it is, and each pixel's
        // 255 - alpha comes straight from the inverted source bytes, so neither the source's
        // widening nor its repacking is needed. Same arithmetic, fewer instructions.
        const __m256i ones = _mm256_set1_epi8(-1);
        // In each 128-bit half, bytes 3 and 7 are the inverted alphas of that half's first two
        // pixels (the ones unpacklo widens), and -1 zeroes the upper byte, giving 255 - alpha in
        // each 16-bit word; keepHiLanes does the same with bytes 11 and 15 for the pixels unpackhi
        // widens.
        const __m256i keepLoLanes = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1,
                                                     3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
        const __m256i keepHiLanes =
            _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1, 11, -1,
                             11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
        for (; x + 8 <= n; x += 8) {
            __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
            __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + x));
            __m256i inverted = _mm256_xor_si256(s, ones);
            __m256i keepLo = _mm256_shuffle_epi8(inverted, keepLoLanes);
            __m256i keepHi = _mm256_shuffle_epi8(inverted, keepHiLanes);
            __m256i dLo = _mm256_unpacklo_epi8(d, zero), dHi = _mm256_unpackhi_epi8(d, zero);
            __m256i dScaled = _mm256_packus_epi16(div255Avx2(_mm256_mullo_epi16(dLo, keepLo)),
                                                  div255Avx2(_mm256_mullo_epi16(dHi, keepHi)));
            // The saturating byte add gives the scalar code's clamp for non-premultiplied pixels.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_adds_epu8(s, dScaled));
        }
        return x;
    }
    for (; x + 8 <= n; x += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + x));
        __m256i sLo = _mm256_unpacklo_epi8(s, zero), sHi = _mm256_unpackhi_epi8(s, zero);
        __m256i dLo = _mm256_unpacklo_epi8(d, zero), dHi = _mm256_unpackhi_epi8(d, zero);
        __m256i result;
        if (perPixel) {
            if (sca != 255) {
                sLo = div255Avx2(_mm256_mullo_epi16(sLo, constant));
                sHi = div255Avx2(_mm256_mullo_epi16(sHi, constant));
            }
            __m256i keepLo = _mm256_sub_epi16(full, alphaLanesAvx2(sLo));
            __m256i keepHi = _mm256_sub_epi16(full, alphaLanesAvx2(sHi));
            __m256i dScaled = _mm256_packus_epi16(div255Avx2(_mm256_mullo_epi16(dLo, keepLo)),
                                                  div255Avx2(_mm256_mullo_epi16(dHi, keepHi)));
            // The scaled source is packed back to bytes before the saturating add.
            result = _mm256_adds_epu8(_mm256_packus_epi16(sLo, sHi), dScaled);
        } else {
            const __m256i keep = _mm256_sub_epi16(full, constant);
            // Both products sum to at most 65025, which fits an unsigned 16-bit lane; mulhi_epu16
            // then reads it as unsigned.
            __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(sLo, constant), _mm256_mullo_epi16(dLo, keep));
            __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(sHi, constant), _mm256_mullo_epi16(dHi, keep));
            result = _mm256_packus_epi16(div255Avx2(lo), div255Avx2(hi));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), result);
    }
    return x;
}

// Tested once, during static initialization, for every later row.
const bool g_hasAvx2 = __builtin_cpu_supports("avx2");
#endif

// AVX2 handles multiples of eight, SSE2 groups of four, the scalar code the last zero to three
// pixels. For n = 13 with AVX2 that is 8, 4 and 1; without it 12 and 1.
void blendRow(uint32_t* out, const uint32_t* in, int n, uint32_t sca, bool perPixel) {
#if defined(__x86_64__) || defined(__i386__)
    if (g_hasAvx2) {
        int done = blendRowAvx2(out, in, n, sca, perPixel);
        out += done;
        in += done;
        n -= done;
    }
#endif
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i constant = _mm_set1_epi16(static_cast<short>(sca));
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
        __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
        __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
        __m128i result;
        if (perPixel) {
            if (sca != 255) {
                sLo = div255Epu16(_mm_mullo_epi16(sLo, constant));
                sHi = div255Epu16(_mm_mullo_epi16(sHi, constant));
            }
            __m128i keepLo = _mm_sub_epi16(full, alphaLanes(sLo)),
                    keepHi = _mm_sub_epi16(full, alphaLanes(sHi));
            __m128i dScaled = _mm_packus_epi16(div255Epu16(_mm_mullo_epi16(dLo, keepLo)),
                                               div255Epu16(_mm_mullo_epi16(dHi, keepHi)));
            result = _mm_adds_epu8(_mm_packus_epi16(sLo, sHi), dScaled);
        } else {
            const __m128i keep = _mm_sub_epi16(full, constant);
            __m128i lo = _mm_add_epi16(_mm_mullo_epi16(sLo, constant), _mm_mullo_epi16(dLo, keep));
            __m128i hi = _mm_add_epi16(_mm_mullo_epi16(sHi, constant), _mm_mullo_epi16(dHi, keep));
            result = _mm_packus_epi16(div255Epu16(lo), div255Epu16(hi));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), result);
    }
    blendRowScalar(out + x, in + x, n - x, sca, perPixel);
}
#else
void blendRow(uint32_t* out, const uint32_t* in, int n, uint32_t sca, bool perPixel) {
    blendRowScalar(out, in, n, sca, perPixel);
}
#endif

struct Span {
    int origin;
    int size;
    bool flip;
};

// Negative sizes mirror; the span is normalised to a positive size.
Span normalise(int origin, int size) {
    // For origin 10 and size -4 the span becomes origin 6, size 4, flipped, covering 6..9.
    if (size < 0) return Span{origin + size, -size, true};
    return Span{origin, size, false};
}

// The pixels of `part` (relative to the destination's top-left) of a source rectangle
// resampled to a dw x dh destination, premultiplied ARGB32. Nearest-neighbour takes the source
// pixel under each destination pixel centre; HALFTONE averages (box filter when shrinking,
// bilinear when growing). Coordinates outside the source repeat its edge pixels.
std::vector<uint32_t> resample(cairo_surface_t* from, Span sx, Span sy, int dw, int dh, bool halftone,
                               bool flipX, bool flipY, const RECT& part) {
    const int pw = part.right - part.left, ph = part.bottom - part.top;
    // Only the visible part is produced, pw x ph pixels.
    std::vector<uint32_t> out(static_cast<size_t>(pw) * ph);
    int fw = cairo_image_surface_get_width(from), fh = cairo_image_surface_get_height(from);
    cairo_surface_flush(from);
    if (halftone) {
        // The cairo surface paints straight into the vector's memory, rows pw * 4 bytes apart.
        cairo_surface_t* tmp = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(out.data()), CAIRO_FORMAT_ARGB32, pw, ph, pw * 4);
        cairo_t* cr = cairo_create(tmp);
        // The filter reads only the source rectangle (its edges repeat): a sprite cell or a
        // nine-grid piece never picks up colour from the pixels next to it in the bitmap.
        const int cx0 = std::clamp(sx.origin, 0, fw), cy0 = std::clamp(sy.origin, 0, fh);
        const int cx1 = std::clamp(sx.origin + sx.size, 0, fw), cy1 = std::clamp(sy.origin + sy.size, 0, fh);
        cairo_surface_t* area = nullptr;
        int ox = 0, oy = 0;
        // A source rectangle entirely off the surface leaves the whole surface as the pattern; the
        // pad extend below then repeats its edges.
        if (cx1 > cx0 && cy1 > cy0) {
            area = cairo_surface_create_for_rectangle(from, cx0, cy0, cx1 - cx0, cy1 - cy0);
            ox = cx0;
            oy = cy0;
        }
        cairo_pattern_t* p = cairo_pattern_create_for_surface(area != nullptr ? area : from);
        // Destination pixel (part.left + u) maps to source x = origin + i * size / dw, mirrored when flipped.
        double xx = static_cast<double>(sx.size) / dw, yy = static_cast<double>(sy.size) / dh;
        // The pattern origin is relative to the sub-surface; a flipped axis starts at the far edge
        // and steps back with a negative scale.
        double x0 = sx.origin - ox + (flipX ? sx.size : 0), y0 = sy.origin - oy + (flipY ? sy.size : 0);
        if (flipX) xx = -xx;
        if (flipY) yy = -yy;
        cairo_matrix_t m;
        // The matrix maps output pixel (u, v) to pattern coordinates, shifted by part.left and
        // part.top so the vector's first pixel is the first visible destination pixel. With source
        // size 100, dw 50 and part.left 10: xx = 2 and pattern x = 2u + 20.
        cairo_matrix_init(&m, xx, 0, 0, yy, x0 + xx * part.left, y0 + yy * part.top);
        cairo_pattern_set_matrix(p, &m);
        cairo_pattern_set_filter(p, CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, p);
        // SOURCE stores the filtered pixels, alpha included, instead of blending them over the
        // vector's zeros.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_pattern_destroy(p);
        if (area != nullptr) cairo_surface_destroy(area);
        cairo_destroy(cr);
        // The surface is finished and destroyed before the vector it points into is returned.
        cairo_surface_finish(tmp);
        cairo_surface_destroy(tmp);
        return out;
    }
    // Destination pixel k maps to origin + (2k + 1) * size / (2n), its centre, rounded down and
    // clamped to the surface. For size 10 and n = 4, k = 0 gives origin + 1 and k = 3 gives origin
    // + 8.
    auto sample = [](const Span& span, int i, int n, bool flip, int limit) {
        int k = flip ? n - 1 - i : i;
        long long v = span.origin + (static_cast<long long>(2 * k + 1) * span.size) / (2LL * n);
        return static_cast<int>(std::clamp<long long>(v, 0, limit - 1));
    };
    // Source columns are worked out once and reused for every row.
    std::vector<int> xs(static_cast<size_t>(pw));
    for (int u = 0; u < pw; ++u)
        xs[u] = sample(sx, part.left + u, dw, flipX, fw);
    for (int v = 0; v < ph; ++v) {
        const uint32_t* line = uiplatform::gdi::row(from, sample(sy, part.top + v, dh, flipY, fh));
        uint32_t* o = &out[static_cast<size_t>(v) * pw];
        for (int u = 0; u < pw; ++u)
            o[u] = line[xs[u]];
    }
    return out;
}

// The part of a destination rectangle that lies on the surface, relative to the rectangle.
RECT visiblePart(const Dc* dc, int x, int y, int w, int h) {
    // For x = -3, w = 10 and a surface 5 wide: left 3, right min(10, 8) = 8, so relative columns
    // 3..7 land on device columns 0..4. A rectangle wholly off the surface comes out empty.
    RECT r{std::max(0, -x), std::max(0, -y), std::min(w, dc->width() - x), std::min(h, dc->height() - y)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

} // namespace

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                       int ySrc, int wSrc, int hSrc, DWORD rop) {
    auto dst = asDc(hdcDest);
    auto src = asDc(hdcSrc);
    // Negative sizes are allowed down to -kCoordLimit because they mirror.
    auto tooBig = [](int v) { return v < -kCoordLimit || v > kCoordLimit; };
    if (!dst || !src || rop != SRCCOPY || tooBig(wDest) || tooBig(hDest) || tooBig(wSrc) || tooBig(hSrc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Any zero size succeeds without drawing.
    if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0) return TRUE;
    POINT d = dst->toDevice(xDest, yDest);
    POINT s = src->toDevice(xSrc, ySrc);
    Span dx = normalise(d.x, wDest), dy = normalise(d.y, hDest);
    Span sx = normalise(s.x, wSrc), sy = normalise(s.y, hSrc);
    // An axis mirrors when exactly one of its two sizes is negative; two negatives cancel.
    bool flipX = dx.flip != sx.flip, flipY = dy.flip != sy.flip;
    // Equal sizes with no mirroring take the plain copy, which also stages overlapping copies
    // within one surface.
    if (!flipX && !flipY && dx.size == sx.size && dy.size == sy.size) {
        copyDevice(dst, src, POINT{dx.origin, dy.origin}, POINT{sx.origin, sy.origin}, dx.size, dy.size);
        return TRUE;
    }
    RECT part = visiblePart(dst, dx.origin, dy.origin, dx.size, dy.size);
    if (part.left >= part.right || part.top >= part.bottom) return TRUE;
    // All resampled pixels exist before any destination row is written.
    std::vector<uint32_t> pixels = resample(src->target(), sx, sy, dx.size, dy.size,
                                            dst->state.stretchMode == HALFTONE, flipX, flipY, part);
    const int pw = part.right - part.left;
    const int px = dx.origin + part.left, py = dy.origin + part.top;
    cairo_surface_t* to = dst->target();
    cairo_surface_flush(to);
    forEachClipped(dst, RECT{px, py, dx.origin + part.right, dy.origin + part.bottom}, [&](const RECT& r) {
        for (int y = r.top; y < r.bottom; ++y)
            std::memcpy(row(to, y) + r.left, &pixels[static_cast<size_t>(y - py) * pw + (r.left - px)],
                        static_cast<size_t>(r.right - r.left) * 4);
    });
    cairo_surface_mark_dirty(to);
    return TRUE;
}

BOOL WINAPI AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                       int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn) {
    auto dst = asDc(hdcDest);
    auto src = asDc(hdcSrc);
    // Only the AC_SRC_ALPHA bit may be set in AlphaFormat; negative sizes, which mirror in
    // StretchBlt, are refused.
    if (!dst || !src || ftn.BlendOp != AC_SRC_OVER || ftn.BlendFlags != 0 ||
        (ftn.AlphaFormat & ~AC_SRC_ALPHA) || wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0 ||
        wDest > kCoordLimit || hDest > kCoordLimit) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    POINT d = dst->toDevice(xoriginDest, yoriginDest);
    POINT s = src->toDevice(xoriginSrc, yoriginSrc);
    // The source rectangle must lie inside the source bitmap.
    if (s.x < 0 || s.y < 0 || static_cast<long long>(s.x) + wSrc > src->width() ||
        static_cast<long long>(s.y) + hSrc > src->height()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0) return TRUE;
    cairo_surface_t* from = src->target();
    cairo_surface_t* to = dst->target();
    // Overlapping source and destination rectangles on one surface are refused.
    if (from == to && d.x < s.x + wSrc && s.x < d.x + wDest && d.y < s.y + hSrc && s.y < d.y + hDest) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT part = visiblePart(dst, d.x, d.y, wDest, hDest);
    if (part.left >= part.right || part.top >= part.bottom) return TRUE;
    // AlphaBlend always stretches like COLORONCOLOR.
    std::vector<uint32_t> stretched;
    const bool sameSize = wDest == wSrc && hDest == hSrc;
    const int pw = part.right - part.left;
    const int px = d.x + part.left, py = d.y + part.top;
    // Stretching always uses nearest-neighbour, whatever the stretch mode; equal sizes read the
    // source rows directly.
    if (!sameSize)
        stretched = resample(from, Span{s.x, wSrc, false}, Span{s.y, hSrc, false}, wDest, hDest, false, false,
                             false, part);
    cairo_surface_flush(from);
    cairo_surface_flush(to);
    const uint32_t sca = ftn.SourceConstantAlpha;
    const bool perPixel = (ftn.AlphaFormat & AC_SRC_ALPHA) != 0;
    forEachClipped(dst, RECT{px, py, d.x + part.right, d.y + part.bottom}, [&](const RECT& r) {
        for (int y = r.top; y < r.bottom; ++y) {
            // Destination pixel (x, y) reads source pixel (x - d.x + s.x, y - d.y + s.y).
            const uint32_t* in = sameSize ? row(from, y - d.y + s.y) + (r.left - d.x + s.x)
                                          : &stretched[static_cast<size_t>(y - py) * pw + (r.left - px)];
            // The destination row is blended in place.
            blendRow(row(to, y) + r.left, in, r.right - r.left, sca, perPixel);
        }
    });
    cairo_surface_mark_dirty(to);
    return TRUE;
}

BOOL WINAPI GradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nMesh, ULONG ulMode) {
    auto dc = asDc(hdc);
    // Only the two rectangle modes exist; pMesh is then an array of GRADIENT_RECT.
    if (!dc || !pVertex || !pMesh || (ulMode != GRADIENT_FILL_RECT_H && ulMode != GRADIENT_FILL_RECT_V)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* rects = static_cast<const GRADIENT_RECT*>(pMesh);
    // Every vertex index is checked before anything is drawn, so a bad mesh draws nothing.
    for (ULONG m = 0; m < nMesh; ++m)
        if (rects[m].UpperLeft >= nVertex || rects[m].LowerRight >= nVertex) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    cairo_surface_t* to = dc->target();
    cairo_surface_flush(to);
    const bool horizontal = ulMode == GRADIENT_FILL_RECT_H;
    for (ULONG m = 0; m < nMesh; ++m) {
        const TRIVERTEX* a = &pVertex[rects[m].UpperLeft];
        const TRIVERTEX* b = &pVertex[rects[m].LowerRight];
        POINT pa = dc->toDevice(a->x, a->y), pb = dc->toDevice(b->x, b->y);
        // The colour runs from the vertex with the smaller coordinate along the gradient axis.
        if ((horizontal ? pa.x > pb.x : pa.y > pb.y)) {
            std::swap(a, b);
            std::swap(pa, pb);
        }
        RECT area{std::min(pa.x, pb.x), std::min(pa.y, pb.y), std::max(pa.x, pb.x), std::max(pa.y, pb.y)};
        int origin = horizontal ? area.left : area.top;
        long long length = horizontal ? area.right - area.left : area.bottom - area.top;
        auto colourAt = [&](int pos) -> uint32_t {
            long long i = pos - origin;
            auto lerp = [&](COLOR16 c0, COLOR16 c1) -> uint32_t {
                // Interpolates the 16-bit channel and keeps its high byte. From 0x0000 to 0xFF00
                // over length 10, position 5 gives 0x7F80, so 0x7F. The last pixel is at i =
                // length - 1, so the end colour itself is not reached.
                long long v = c0 + ((static_cast<long long>(c1) - c0) * i) / length;
                return static_cast<uint32_t>(v >> 8) & 0xFF;
            };
            // Packed with blue in the low byte and alpha in the high byte.
            return lerp(a->Blue, b->Blue) | lerp(a->Green, b->Green) << 8 | lerp(a->Red, b->Red) << 16 |
                   lerp(a->Alpha, b->Alpha) << 24;
        };
        forEachClipped(dc, area, [&](const RECT& r) {
            if (horizontal) {
                // Horizontal gradients vary only along x, so one row is built per clipped piece
                // and copied into each of its rows.
                std::vector<uint32_t> line(static_cast<size_t>(r.right - r.left));
                for (int x = r.left; x < r.right; ++x)
                    line[x - r.left] = colourAt(x);
                for (int y = r.top; y < r.bottom; ++y)
                    std::memcpy(row(to, y) + r.left, line.data(), line.size() * 4);
            } else {
                // Vertical gradients are constant along each row.
                for (int y = r.top; y < r.bottom; ++y)
                    std::fill(row(to, y) + r.left, row(to, y) + r.right, colourAt(y));
            }
        });
    }
    cairo_surface_mark_dirty(to);
    return TRUE;
}

// LoadLibraryW("msimg32.dll") and GetProcAddress hand out the two functions above.
namespace {
template <class F> FARPROC exported(F* fn) {
    // Converting through a plain function pointer type turns any function pointer into a FARPROC.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(fn));
}
// Runs during this file's static initialization; the flag itself is never read.
const bool msimg32Registered = [] {
    uiplatform::registerModuleExport(L"msimg32.dll", "AlphaBlend", exported(&AlphaBlend));
    uiplatform::registerModuleExport(L"msimg32.dll", "GradientFill", exported(&GradientFill));
    return true;
}();
} // namespace
