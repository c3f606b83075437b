// The GDI+ flat calls, drawn through the DC they were created on (its clip and origins).
#include "ui/platform/gdi/text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cwchar>
#include <mutex>
#include <unordered_map>
#include <vector>

using namespace Gdiplus;
using namespace uiplatform::gdi;

namespace {

// Counts GdiplusStartup calls not yet matched by GdiplusShutdown; functions that create objects
// refuse to work while it is 0.
std::atomic<int> startupCount{0};

// Every tracked object carries its kind, so a live handle passed where another kind is expected is
// rejected.
enum class PlusKind { Graphics, Brush, Pen, Font, Format };

// Holds the HDC rather than the DC itself; each draw looks the DC up again, so drawing after the
// DC is deleted fails with InvalidParameter.
struct GraphicsImpl : GpGraphics {
    HDC hdc = nullptr;
    // Fills keep antialiasing only in AntiAlias or HighQuality mode; the default None draws hard
    // edges.
    SmoothingMode smoothing = SmoothingModeNone;
    InterpolationMode interpolation = InterpolationModeBilinear;
    // The single-bit hints make layOut use a context without antialiasing.
    TextRenderingHint textHint = TextRenderingHintSystemDefault;
};
// color is 0xAARRGGBB, split by setArgb.
struct BrushImpl : GpSolidFill {
    ARGB color = 0;
};
// width is in pixels; alignment decides whether a wide outline grows outward (center) or stays
// inside the rectangle (inset).
struct PenImpl : GpPen {
    ARGB color = 0;
    REAL width = 1;
    PenAlignment alignment = PenAlignmentCenter;
};
struct FontImpl : GpFont {
    std::shared_ptr<Font> font; // a GDI font object of its own, never handed out
};
// The defaults are the same values layOut assumes when no format is given.
struct FormatImpl : GpStringFormat {
    INT flags = 0;
    StringAlignment align = StringAlignmentNear;
    StringAlignment lineAlign = StringAlignmentNear;
    StringTrimming trimming = StringTrimmingCharacter;
};

// The objects handed out, by address. A check hands back a shared reference, so an object
// deleted on another thread meanwhile stays valid until the caller is done with it.
struct LiveObject {
    PlusKind kind;
    std::shared_ptr<void> object;
};

// Guards live().
std::mutex& liveMutex() {
    static std::mutex m;
    return m;
}
// Allocated once and never freed, so the table still exists for calls made while static objects
// are being destroyed.
std::unordered_map<const void*, LiveObject>& live() {
    static auto* m = new std::unordered_map<const void*, LiveObject>();
    return *m;
}

// Wraps the object in shared_ptr<T> before storing it as shared_ptr<void>, so the deleter still
// destroys it as a T. A new object at the address of a deleted one simply replaces the entry.
template <class T> T* track(T* object, PlusKind kind) {
    std::lock_guard<std::mutex> lock(liveMutex());
    live()[object] = LiveObject{kind, std::shared_ptr<T>(object)};
    return object;
}

// Null, unknown addresses and entries of another kind all give null; static_pointer_cast restores
// the type track stored.
template <class T> std::shared_ptr<T> check(const void* p, PlusKind kind) {
    if (!p) return nullptr;
    std::lock_guard<std::mutex> lock(liveMutex());
    auto it = live().find(p);
    if (it == live().end() || it->second.kind != kind) return nullptr;
    return std::static_pointer_cast<T>(it->second.object);
}

// Removes the entry under the lock and keeps its reference in object until the function returns.
// Null, unknown or wrong-kind pointers fail, so deleting the same object twice fails the second
// time.
GpStatus dispose(const void* p, PlusKind kind) {
    std::shared_ptr<void> object;
    {
        std::lock_guard<std::mutex> lock(liveMutex());
        auto it = live().find(p);
        if (!p || it == live().end() || it->second.kind != kind) return InvalidParameter;
        object = std::move(it->second.object);
        live().erase(it);
    }
    return Ok; // the object goes with the last reference, outside the lock
}

bool started() {
    return startupCount.load() > 0;
}

// Used by the functions that create objects from scratch; functions that take an existing object
// rely on check alone.
#define REQUIRE_STARTED()                                                                                    \
    do {                                                                                                     \
        if (!started()) return GdiplusNotInitialized;                                                        \
    } while (0)

// A context on the graphics' DC in logical coordinates, clipped to the DC's clip; dc holds
// the DC while the caller draws.
cairo_t* contextOf(const GraphicsImpl* g, Ref<Dc>& dc) {
    // dc receives a reference that the caller keeps until it is done with the context; a handle
    // that is no longer a DC gives null.
    dc = asDc(g->hdc);
    if (!dc) return nullptr;
    cairo_t* cr = createContext(dc);
    // The translation makes GDI+ coordinates logical: if the logical origin maps to device (10,
    // 5), a rectangle at (0, 0) lands at (10, 5).
    POINT o = dc->toDevice(0, 0);
    cairo_translate(cr, o.x, o.y);
    return cr;
}

// Splits 0xAARRGGBB into channel values: 0x80FF0000 is red at alpha 128/255, about 0.5.
void setArgb(cairo_t* cr, ARGB c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          ((c >> 24) & 0xFF) / 255.0);
}

// Rejects NaN and both infinities.
bool finite(REAL v) {
    return std::isfinite(v);
}

} // namespace

namespace Gdiplus {

// Accepts versions 1 to 3 and requires an output structure when the background thread is
// suppressed; the output comes back zeroed. The token is the count after incrementing: the first
// call returns 1, a second one 2.
Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                             GdiplusStartupOutput* output) {
    if (!token || !input) return InvalidParameter;
    if (input->GdiplusVersion < 1 || input->GdiplusVersion > 3) return UnsupportedGdiplusVersion;
    if (input->SuppressBackgroundThread && !output) return InvalidParameter;
    if (output) *output = GdiplusStartupOutput{};
    int n = ++startupCount;
    *token = static_cast<ULONG_PTR>(n);
    return Ok;
}

// Any nonzero token removes one startup. The compare-exchange loop reloads n on failure and never
// takes the count below 0, even with several threads shutting down together.
void WINAPI GdiplusShutdown(ULONG_PTR token) {
    if (token == 0) return;
    int n = startupCount.load();
    while (n > 0 && !startupCount.compare_exchange_weak(n, n - 1)) {
    }
}

namespace DllExports {

// The DC is only checked here; the graphics object stores its handle.
GpStatus WINAPI GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) {
    REQUIRE_STARTED();
    if (!graphics || !asDc(hdc)) return InvalidParameter;
    auto* g = new GraphicsImpl();
    g->hdc = hdc;
    *graphics = track(g, PlusKind::Graphics);
    return Ok;
}

GpStatus WINAPI GdipDeleteGraphics(GpGraphics* graphics) {
    return dispose(graphics, PlusKind::Graphics);
}

GpStatus WINAPI GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode smoothingMode) {
    auto g = check<GraphicsImpl>(graphics, PlusKind::Graphics);
    // The range check relies on the smoothing modes from Default to AntiAlias being contiguous.
    if (!g || smoothingMode < SmoothingModeDefault || smoothingMode > SmoothingModeAntiAlias)
        return InvalidParameter;
    g->smoothing = smoothingMode;
    return Ok;
}

GpStatus WINAPI GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode interpolationMode) {
    auto g = check<GraphicsImpl>(graphics, PlusKind::Graphics);
    if (!g || interpolationMode < InterpolationModeDefault ||
        interpolationMode > InterpolationModeHighQualityBicubic)
        return InvalidParameter;
    g->interpolation = interpolationMode;
    return Ok;
}

GpStatus WINAPI GdipSetTextRenderingHint(GpGraphics* graphics, TextRenderingHint mode) {
    auto g = check<GraphicsImpl>(graphics, PlusKind::Graphics);
    if (!g || mode < TextRenderingHintSystemDefault || mode > TextRenderingHintClearTypeGridFit)
        return InvalidParameter;
    g->textHint = mode;
    return Ok;
}

GpStatus WINAPI GdipCreateSolidFill(ARGB color, GpSolidFill** brush) {
    REQUIRE_STARTED();
    if (!brush) return InvalidParameter;
    auto* b = new BrushImpl();
    b->color = color;
    *brush = track(b, PlusKind::Brush);
    return Ok;
}

// The GpBrush is cast down through GpSolidFill to BrushImpl so the address matches the one track
// stored.
GpStatus WINAPI GdipDeleteBrush(GpBrush* brush) {
    return dispose(static_cast<BrushImpl*>(static_cast<GpSolidFill*>(brush)), PlusKind::Brush);
}

// A zero or negative size is not an error and draws nothing. The fill goes straight onto the DC's
// target through its clip.
GpStatus WINAPI GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width,
                                  REAL height) {
    auto g = check<GraphicsImpl>(graphics, PlusKind::Graphics);
    auto b = check<BrushImpl>(static_cast<GpSolidFill*>(brush), PlusKind::Brush);
    if (!g || !b || !finite(x) || !finite(y) || !finite(width) || !finite(height)) return InvalidParameter;
    if (width <= 0 || height <= 0) return Ok;
    Ref<Dc> dc;
    cairo_t* cr = contextOf(g.get(), dc);
    if (!cr) return InvalidParameter;
    if (g->smoothing != SmoothingModeAntiAlias && g->smoothing != SmoothingModeHighQuality)
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    setArgb(cr, b->color);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(dc->target());
    return Ok;
}

// Integer coordinates are converted and passed to the REAL version.
GpStatus WINAPI GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width,
                                   INT height) {
    return GdipFillRectangle(graphics, brush, static_cast<REAL>(x), static_cast<REAL>(y),
                             static_cast<REAL>(width), static_cast<REAL>(height));
}

// The width must be finite and not negative; world and pixel units are both accepted and the width
// is taken as pixels either way.
GpStatus WINAPI GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen) {
    REQUIRE_STARTED();
    if (!pen || !finite(width) || width < 0 || (unit != UnitWorld && unit != UnitPixel))
        return InvalidParameter;
    auto* p = new PenImpl();
    p->color = color;
    p->width = width;
    *pen = track(p, PlusKind::Pen);
    return Ok;
}

GpStatus WINAPI GdipDeletePen(GpPen* pen) {
    return dispose(pen, PlusKind::Pen);
}

GpStatus WINAPI GdipSetPenMode(GpPen* pen, GpPenAlignment penMode) {
    auto p = check<PenImpl>(pen, PlusKind::Pen);
    if (!p || (penMode != PenAlignmentCenter && penMode != PenAlignmentInset)) return InvalidParameter;
    p->alignment = penMode;
    return Ok;
}

// Draws the outline as a filled ring with the even-odd rule rather than stroking. For x = y = 10,
// width = height = 5 and a 1-pixel pen the box spans 10..16 on both axes and the hole 11..15, a
// ring one pixel wide. Unlike a fill, a size of 0 still draws.
GpStatus WINAPI GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height) {
    auto g = check<GraphicsImpl>(graphics, PlusKind::Graphics);
    auto p = check<PenImpl>(pen, PlusKind::Pen);
    if (!g || !p || !finite(x) || !finite(y) || !finite(width) || !finite(height)) return InvalidParameter;
    if (width < 0 || height < 0) return Ok;
    Ref<Dc> dc;
    cairo_t* cr = contextOf(g.get(), dc);
    if (!cr) return InvalidParameter;
    // The box of pixels the outline spans: x..x+width inclusive, as GDI+ draws one-pixel pens.
    int l = static_cast<int>(std::lround(x)), t = static_cast<int>(std::lround(y));
    int r = static_cast<int>(std::lround(x + width)) + 1, b = static_cast<int>(std::lround(y + height)) + 1;
    // The pen width is rounded and at least 1, so a width of 0 draws one pixel.
    int w = std::max(1, static_cast<int>(std::lround(p->width)));
    // A centred pen grows outward by half its width: a 3-pixel pen on the box above grows by 1 to
    // 9..17, and the hole 12..14 leaves a ring 3 pixels wide. An inset pen stays inside the box.
    if (p->alignment == PenAlignmentCenter && w > 1) {
        int grow = w / 2;
        l -= grow;
        t -= grow;
        r += grow;
        b += grow;
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, l, t, r - l, b - t);
    // When the box is too small for a hole, only the outer rectangle is filled, giving a solid
    // block.
    if (r - l > 2 * w && b - t > 2 * w) cairo_rectangle(cr, l + w, t + w, r - l - 2 * w, b - t - 2 * w);
    setArgb(cr, p->color);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(dc->target());
    return Ok;
}

GpStatus WINAPI GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, INT x, INT y, INT width, INT height) {
    return GdipDrawRectangle(graphics, pen, static_cast<REAL>(x), static_cast<REAL>(y),
                             static_cast<REAL>(width), static_cast<REAL>(height));
}

// The DC is only checked; the font is built from the LOGFONTW alone and gets no GDI handle.
GpStatus WINAPI GdipCreateFontFromLogfontW(HDC hdc, const LOGFONTW* logfont, GpFont** font) {
    REQUIRE_STARTED();
    if (!font || !logfont || !asDc(hdc)) return InvalidParameter;
    auto* f = new FontImpl();
    f->font = makeFont(*logfont);
    *font = track(f, PlusKind::Font);
    return Ok;
}

// Copies the LOGFONTW of the DC's current font, so later changes to that font do not reach this
// one.
GpStatus WINAPI GdipCreateFontFromDC(HDC hdc, GpFont** font) {
    auto dc = asDc(hdc);
    if (!dc) return InvalidParameter;
    return GdipCreateFontFromLogfontW(hdc, &currentFont(dc)->logfont, font);
}

GpStatus WINAPI GdipDeleteFont(GpFont* font) {
    return dispose(font, PlusKind::Font);
}

// Each call creates a new object that the caller must delete.
GpStatus WINAPI GdipStringFormatGetGenericTypographic(GpStringFormat** format) {
    REQUIRE_STARTED();
    if (!format) return InvalidParameter;
    auto* f = new FormatImpl();
    f->flags = StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip;
    f->trimming = StringTrimmingNone;
    *format = track(f, PlusKind::Format);
    return Ok;
}

// The copy gets its own address and entry, so deleting one leaves the other valid.
GpStatus WINAPI GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** newFormat) {
    auto f = check<FormatImpl>(format, PlusKind::Format);
    if (!f || !newFormat) return InvalidParameter;
    *newFormat = track(new FormatImpl(*f), PlusKind::Format);
    return Ok;
}

GpStatus WINAPI GdipDeleteStringFormat(GpStringFormat* format) {
    return dispose(format, PlusKind::Format);
}

GpStatus WINAPI GdipSetStringFormatFlags(GpStringFormat* format, INT flags) {
    auto f = check<FormatImpl>(format, PlusKind::Format);
    if (!f) return InvalidParameter;
    // Stored as given; layOut reads NoWrap and LineLimit, and GdipDrawString reads NoClip.
    f->flags = flags;
    return Ok;
}

GpStatus WINAPI GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags) {
    auto f = check<FormatImpl>(format, PlusKind::Format);
    if (!f || !flags) return InvalidParameter;
    *flags = f->flags;
    return Ok;
}

GpStatus WINAPI GdipSetStringFormatAlign(GpStringFormat* format, StringAlignment align) {
    auto f = check<FormatImpl>(format, PlusKind::Format);
    // Accepts Near, Center and Far only.
    if (!f || align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
    f->align = align;
    return Ok;
}

GpStatus WINAPI GdipSetStringFormatLineAlign(GpStringFormat* format, StringAlignment align) {
    auto f = check<FormatImpl>(format, PlusKind::Format);
    if (!f || align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
    f->lineAlign = align;
    return Ok;
}

GpStatus WINAPI GdipSetStringFormatTrimming(GpStringFormat* format, StringTrimming trimming) {
    auto f = check<FormatImpl>(format, PlusKind::Format);
    // The range relies on the trimming values from None to EllipsisPath being contiguous.
    if (!f || trimming < StringTrimmingNone || trimming > StringTrimmingEllipsisPath) return InvalidParameter;
    f->trimming = trimming;
    return Ok;
}

} // namespace DllExports
} // namespace Gdiplus

// ---- strings ----

namespace {

// A size in Pango's 1/1024 pixels; one larger than an int holds (or NaN) is held to the largest.
int pangoUnits(REAL size) {
    const double units = static_cast<double>(size) * PANGO_SCALE;
    // A negative size becomes 0; 100.5 pixels is 102912 units.
    return units >= 0x7FFFFFFF || units != units ? 0x7FFFFFFF : units <= 0 ? 0 : static_cast<int>(units);
}

// Result of layOut shared by drawing and measuring; the layout and any private context are
// released with it.
struct StringLayout {
    PangoLayout* layout = nullptr;
    PangoContext* ownContext = nullptr;
    double x = 0, y = 0;          // top-left of the text block
    double width = 0, height = 0; // the block's logical size
    int lines = 0;
    int codepoints = 0;
    // One entry per kept line; GdipDrawString indexes it by line number up to lines.
    std::vector<double> lineX; // left edge of each shown line, in the graphics' coordinates
    ~StringLayout() {
        if (layout) g_object_unref(layout);
        if (ownContext) g_object_unref(ownContext);
    }
};

// Lays a string out the way GDI+ does for a layout rectangle: wrapping at its width unless
// NoWrap, only whole lines with LineLimit, trimming at the last visible line, alignment
// inside the rectangle (or around its corner when a side is 0).
void layOut(StringLayout& out, const WCHAR* string, INT length, FontImpl* font, const RectF& rect,
            const FormatImpl* format, TextRenderingHint hint) {
    // A length of -1 means the string ends at its terminator.
    size_t n = length < 0 ? std::wcslen(string) : static_cast<size_t>(length);
    PangoContext* context = textContext();
    // The one-bit hints get a fresh context with antialiasing off, kept in ownContext so it lives
    // exactly as long as the layout.
    if (hint == TextRenderingHintSingleBitPerPixelGridFit || hint == TextRenderingHintSingleBitPerPixel) {
        out.ownContext = pango_font_map_create_context(pango_context_get_font_map(context));
        pango_cairo_context_set_resolution(out.ownContext, 96.0);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(out.ownContext, options);
        cairo_font_options_destroy(options);
        context = out.ownContext;
    }
    std::string text = toUtf8(string, n);
    out.layout = pango_layout_new(context);
    PangoLayout* l = out.layout;
    pango_layout_set_font_description(l, font->font->desc);
    pango_layout_set_text(l, text.data(), static_cast<int>(text.size()));
    const INT flags = format ? format->flags : 0;
    const StringTrimming trimming = format ? format->trimming : StringTrimmingCharacter;
    const bool wrap = !(flags & StringFormatFlagsNoWrap) && rect.Width > 0;
    // A width of 0 or less leaves Pango unbounded, and alignment is then worked out around rect.X
    // below.
    if (rect.Width > 0) {
        pango_layout_set_width(l, pangoUnits(rect.Width));
        pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
        // Trimming applies where text runs out of room: the width of an unwrapped line, or
        // the height of the rectangle for wrapped text.
        bool canOverflow = !wrap || rect.Height > 0;
        if (canOverflow &&
            (trimming == StringTrimmingEllipsisCharacter || trimming == StringTrimmingEllipsisWord))
            pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_END);
        else if (canOverflow && trimming == StringTrimmingEllipsisPath)
            pango_layout_set_ellipsize(l, PANGO_ELLIPSIZE_MIDDLE);
        // Without wrapping every paragraph is one line; ellipsizing keeps it to the width.
        if (!wrap && pango_layout_get_ellipsize(l) == PANGO_ELLIPSIZE_NONE) pango_layout_set_width(l, -1);
    }
    // A height is given to Pango only for wrapped text that ellipsizes, so Pango puts the ellipsis
    // on the last line that fits.
    if (wrap && rect.Height > 0 && pango_layout_get_ellipsize(l) != PANGO_ELLIPSIZE_NONE)
        pango_layout_set_height(l, pangoUnits(rect.Height));
    const StringAlignment align = format ? format->align : StringAlignmentNear;
    // Pango aligns lines only when it has a width to align within.
    if (rect.Width > 0 && pango_layout_get_width(l) > 0)
        pango_layout_set_alignment(l, align == StringAlignmentCenter ? PANGO_ALIGN_CENTER
                                      : align == StringAlignmentFar  ? PANGO_ALIGN_RIGHT
                                                                     : PANGO_ALIGN_LEFT);
    // Lines that fit (all of them without a height, whole ones only with LineLimit).
    PangoLayoutIter* it = pango_layout_get_iter(l);
    // minX starts out of range so the first line sets it.
    double used = 0, widest = 0, minX = 1e9;
    int lines = 0, lastByte = 0;
    const bool boxed = pango_layout_get_width(l) > 0; // Pango aligns inside the width
    const double room = rect.Width > 0 ? rect.Width : 0;
    do {
        int top, bottom;
        pango_layout_iter_get_line_yrange(it, &top, &bottom);
        double lineBottom = bottom / double(PANGO_SCALE);
        // The first line is always kept. With LineLimit a later line reaching past the bottom by
        // more than 0.01 ends the loop: in a rectangle 30 high with 17-pixel lines the second line
        // ends at 34 and is dropped. Without LineLimit it stays, since it starts at 17; only a
        // line starting at or past the bottom is dropped.
        if (rect.Height > 0 && lines > 0 && lineBottom > rect.Height + 0.01 &&
            (flags & StringFormatFlagsLineLimit))
            break;
        if (rect.Height > 0 && lines > 0 && top / double(PANGO_SCALE) >= rect.Height) break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
        double lineWidth = logical.width / double(PANGO_SCALE);
        double x = logical.x / double(PANGO_SCALE);
        if (!boxed)
            x = align == StringAlignmentCenter ? (room - lineWidth) / 2
                : align == StringAlignmentFar  ? room - lineWidth
                                               : 0;
        out.lineX.push_back(rect.X + x);
        widest = std::max(widest, lineWidth);
        minX = std::min(minX, x);
        used = lineBottom;
        // The byte end of the last kept line; the fitted count covers the characters up to it.
        lastByte = line->start_index + line->length;
        ++lines;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    out.lines = lines;
    out.width = widest;
    out.height = used;
    out.codepoints = static_cast<int>(g_utf8_strlen(text.data(), lastByte));
    // When one line holds the whole text, the input length n is reported instead.
    if (lines == 1 && lastByte >= static_cast<int>(text.size())) out.codepoints = static_cast<int>(n);
    // The block starts at its leftmost line.
    out.x = rect.X + (lines > 0 ? minX : 0);
    StringAlignment lineAlign = format ? format->lineAlign : StringAlignmentNear;
    double roomY = rect.Height > 0 ? rect.Height : 0;
    out.y = rect.Y;
    // Vertical alignment uses the height of the kept lines: a rectangle 100 high with 34 used
    // centres at rect.Y + 33, and with no height the block centres on rect.Y.
    if (lineAlign == StringAlignmentCenter)
        out.y = rect.Y + (roomY - used) / 2;
    else if (lineAlign == StringAlignmentFar)
        out.y = rect.Y + roomY - used;
}

} // namespace

namespace Gdiplus::DllExports {

// Lays the string out, then draws each kept line at its own x and at its baseline below the
// block's top. The clip to the layout rectangle narrows the DC's clip unless NoClip is set or a
// side is 0.
GpStatus WINAPI GdipDrawString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                               const RectF* layoutRect, const GpStringFormat* stringFormat,
                               const GpBrush* brush) {
    auto g = check<GraphicsImpl>(graphics, PlusKind::Graphics);
    auto f = check<FontImpl>(font, PlusKind::Font);
    auto b = check<BrushImpl>(static_cast<const GpSolidFill*>(brush), PlusKind::Brush);
    // A null format is allowed; a non-null one must be a live format.
    auto format = stringFormat ? check<FormatImpl>(stringFormat, PlusKind::Format) : nullptr;
    if (!g || !f || !b || !string || !layoutRect || (stringFormat && !format) || length < -1)
        return InvalidParameter;
    StringLayout s;
    layOut(s, string, length, f.get(), *layoutRect, format.get(), g->textHint);
    Ref<Dc> dc;
    cairo_t* cr = contextOf(g.get(), dc);
    if (!cr) return InvalidParameter;
    const INT flags = format ? format->flags : 0;
    if (!(flags & StringFormatFlagsNoClip) && layoutRect->Width > 0 && layoutRect->Height > 0) {
        cairo_rectangle(cr, layoutRect->X, layoutRect->Y, layoutRect->Width, layoutRect->Height);
        cairo_clip(cr);
    }
    setArgb(cr, b->color);
    PangoLayoutIter* it = pango_layout_get_iter(s.layout);
    int drawn = 0;
    do {
        // Stops after the lines layOut kept, so a line cut by the height or LineLimit is never
        // drawn.
        if (drawn >= s.lines) break;
        int baseline = pango_layout_iter_get_baseline(it);
        cairo_move_to(cr, s.lineX[drawn++], s.y + baseline / double(PANGO_SCALE));
        pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(it));
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(dc->target());
    return Ok;
}

// Runs the same layOut as GdipDrawString, so the reported box, fitted count and line count match
// what drawing would show. No brush is needed, and codepointsFitted and linesFilled are optional.
GpStatus WINAPI GdipMeasureString(GpGraphics* graphics, const WCHAR* string, INT length, const GpFont* font,
                                  const RectF* layoutRect, const GpStringFormat* stringFormat,
                                  RectF* boundingBox, INT* codepointsFitted, INT* linesFilled) {
    auto g = check<GraphicsImpl>(graphics, PlusKind::Graphics);
    auto f = check<FontImpl>(font, PlusKind::Font);
    auto format = stringFormat ? check<FormatImpl>(stringFormat, PlusKind::Format) : nullptr;
    if (!g || !f || !string || !layoutRect || !boundingBox || (stringFormat && !format) || length < -1)
        return InvalidParameter;
    StringLayout s;
    layOut(s, string, length, f.get(), *layoutRect, format.get(), g->textHint);
    *boundingBox = RectF(static_cast<REAL>(s.x), static_cast<REAL>(s.y), static_cast<REAL>(s.width),
                         static_cast<REAL>(s.height));
    if (codepointsFitted) *codepointsFitted = s.codepoints;
    if (linesFilled) *linesFilled = s.lines;
    return Ok;
}

} // namespace Gdiplus::DllExports
