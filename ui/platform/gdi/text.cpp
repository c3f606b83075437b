// Text output and measurement: DrawTextW's flags on Pango layouts, one layout per line so
// that lines sit exactly one tmHeight apart like GDI's.
#include "ui/platform/gdi/text.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cwchar>

using namespace uiplatform::gdi;

namespace uiplatform::gdi {

// COLORREF keeps red in the low byte, then green, then blue.
void setSourceColor(cairo_t* cr, COLORREF c, double alpha) {
    cairo_set_source_rgba(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0,
                          alpha);
}

// Builds a layout on the shared text context using the font's description. The font's own
// underline and strikeout cover the whole text, and a non-negative underlineByte with a positive
// length adds one underlined byte range. The layout holds its own reference to the attribute list,
// so the local reference is dropped; the caller unrefs the layout.
PangoLayout* makeLayout(Font* font, const std::string& utf8, int underlineByte, int underlineLength) {
    PangoLayout* layout = pango_layout_new(textContext());
    pango_layout_set_font_description(layout, font->desc);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    PangoAttrList* attrs = pango_attr_list_new();
    if (font->logfont.lfUnderline)
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font->logfont.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    if (underlineByte >= 0 && underlineLength > 0) {
        PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        u->start_index = static_cast<guint>(underlineByte);
        u->end_index = static_cast<guint>(underlineByte + underlineLength);
        pango_attr_list_insert(attrs, u);
    }
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    return layout;
}

// Width of the logical (advance) rectangle in whole pixels, not of the inked glyphs.
int layoutWidth(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    return logical.width;
}

} // namespace uiplatform::gdi

namespace {

// One line of output: its text and the mnemonic characters to underline (byte ranges).
struct Line {
    std::string text;
    // Byte offset and byte length in text, one pair per underlined character.
    std::vector<std::pair<int, int>> underlines;
    // Pixel width, filled in by DrawTextW after wrapping.
    int width = 0;
};

// Builds and frees a whole layout on every call, so each measurement costs a full shaping pass.
int textWidth(Font* font, const std::string& s) {
    PangoLayout* l = makeLayout(font, s);
    int w = layoutWidth(l);
    g_object_unref(l);
    return w;
}

// Starts from the attributes makeLayout set, so the font's underline and strikeout survive. It
// then adds one underline per mnemonic range.
PangoLayout* layoutOf(Font* font, const Line& line) {
    PangoLayout* l = makeLayout(font, line.text);
    if (!line.underlines.empty()) {
        PangoAttrList* attrs = pango_attr_list_copy(pango_layout_get_attributes(l));
        for (auto [start, length] : line.underlines) {
            PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            u->start_index = static_cast<guint>(start);
            u->end_index = static_cast<guint>(start + length);
            pango_attr_list_insert(attrs, u);
        }
        pango_layout_set_attributes(l, attrs);
        pango_attr_list_unref(attrs);
    }
    return l;
}

// Bytes in a UTF-8 sequence, judged by its lead byte; for example, 0xE2 gives 3.
size_t utf8Length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Splits the text into paragraphs, resolving "&" prefixes unless `noPrefix`: "&x" shows
// x underlined, "&&" shows one "&", a final lone "&" shows nothing.
std::vector<Line> paragraphs(const wchar_t* text, size_t count, bool noPrefix, bool singleLine) {
    // Starts with one empty line, so empty text gives one empty paragraph.
    std::vector<Line> out(1);
    for (size_t i = 0; i < count; ++i) {
        wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            if (!singleLine) {
                // CR LF counts as one break. With singleLine, breaks are dropped and the text on
                // either side joins up.
                if (c == L'\r' && i + 1 < count && text[i + 1] == L'\n') ++i;
                out.emplace_back();
            }
            continue;
        }
        bool underline = false;
        if (!noPrefix && c == L'&') {
            if (i + 1 >= count) break;
            c = text[++i];
            underline = c != L'&';
            // An '&' before a line break is dropped; stepping back lets the next pass handle the
            // break itself.
            if (underline && (c == L'\r' || c == L'\n')) {
                --i;
                continue;
            }
        }
        std::string bytes = toUtf8(&c, 1);
        // The underline records the byte offset where this character starts in the line, and its
        // UTF-8 length. Example: "&File" gives the text File with the range (0, 1).
        if (underline)
            out.back().underlines.emplace_back(static_cast<int>(out.back().text.size()),
                                               static_cast<int>(bytes.size()));
        out.back().text += bytes;
    }
    return out;
}

// Keeps only the underlines wholly inside the slice, shifted to the slice's start.
Line sliceLine(const Line& p, int start, int length) {
    Line l;
    l.text = p.text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
    for (auto [s, n] : p.underlines)
        if (s >= start && s + n <= start + length) l.underlines.emplace_back(s - start, n);
    return l;
}

// Breaks a paragraph into lines no wider than `width` at word boundaries (characters too
// when a single word is wider than the line and `breakWords` is set).
std::vector<Line> wrap(Font* font, const Line& p, int width, bool breakWords) {
    PangoLayout* l = makeLayout(font, p.text);
    // Pango widths are in 1/1024 pixels: a wider line than that can hold is as good as endless.
    pango_layout_set_width(l, std::clamp(width, 1, INT_MAX / PANGO_SCALE) * PANGO_SCALE);
    pango_layout_set_wrap(l, breakWords ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_WORD);
    std::vector<Line> lines;
    for (GSList* it = pango_layout_get_lines_readonly(l); it; it = it->next) {
        auto* pl = static_cast<PangoLayoutLine*>(it->data);
        // start_index and length are byte positions in p.text, so sliceLine can cut the original
        // line and keep its underlines.
        int start = pl->start_index, length = pl->length;
        // Spaces where a line was broken do not count.
        if (it->next)
            while (length > 0 && p.text[static_cast<size_t>(start + length - 1)] == ' ')
                --length;
        lines.push_back(sliceLine(p, start, length));
    }
    g_object_unref(l);
    if (lines.empty()) lines.emplace_back();
    return lines;
}

// Cuts the line so that it and "..." fit into `width`.
void ellipsize(Font* font, Line& line, int width) {
    std::vector<size_t> bounds; // byte offset after each character
    for (size_t i = 0; i < line.text.size();) {
        i += utf8Length(static_cast<unsigned char>(line.text[i]));
        bounds.push_back(std::min(i, line.text.size()));
    }
    // Binary search over how many characters to keep, on the premise that a longer prefix is never
    // narrower; mid rounds up so the loop always moves. Example with 10 characters: lo 0 and hi 10
    // try 5 first, then 8 or 2. If not even "..." fits, lo stays 0 and the line becomes just
    // "...".
    size_t lo = 0, hi = bounds.size(); // characters kept
    while (lo < hi) {
        size_t mid = (lo + hi + 1) / 2;
        if (textWidth(font, line.text.substr(0, bounds[mid - 1]) + "...") <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    size_t keep = lo ? bounds[lo - 1] : 0;
    line.text = line.text.substr(0, keep) + "...";
    // Underlines that start at or after the cut would point past the kept text, so they are
    // removed.
    std::erase_if(line.underlines,
                  [&](const std::pair<int, int>& u) { return static_cast<size_t>(u.first) >= keep; });
}

// Past about 2^23 cairo's fixed-point coordinates wrap around: text placed that far away came
// back onto the surface. Nothing placed beyond 2^22 can be seen, so it is not drawn.
constexpr long long kCairoReach = 1 << 22;

bool withinReach(long long x, long long y) {
    return x >= -kCairoReach && x <= kCairoReach && y >= -kCairoReach && y <= kCairoReach;
}

// A line whose origin is out of reach is skipped. The baseline sits ascent below top, and only the
// layout's first line is shown.
void drawLine(cairo_t* cr, Font* font, const Line& line, long long x, long long top, int ascent) {
    if (!withinReach(x, top)) return;
    PangoLayout* l = layoutOf(font, line);
    cairo_move_to(cr, static_cast<double>(x), static_cast<double>(top + ascent));
    pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(l, 0));
    g_object_unref(l);
}

// Cairo's fixed-point coordinates end near 2^23: a rectangle edge beyond 2^22 is off every
// surface and moves there without changing what shows (further out, the clip came out empty).
RECT cairoRange(const RECT& r) {
    auto c = [](LONG v) { return std::clamp<LONG>(v, -(1 << 22), 1 << 22); };
    return RECT{c(r.left), c(r.top), c(r.right), c(r.bottom)};
}

// Edges are clamped in 64 bits to the cairo reach before the size is taken, and a box that ends up
// empty draws nothing. save/restore keeps the background colour from staying as the caller's
// source.
void fillBackground(cairo_t* cr, COLORREF color, long long x, long long y, int w, int h) {
    auto c = [](long long v) {
        return static_cast<LONG>(std::clamp<long long>(v, -kCairoReach, kCairoReach));
    };
    const RECT r = RECT{c(x), c(y), c(x + w), c(y + h)};
    if (r.right <= r.left || r.bottom <= r.top) return;
    cairo_save(cr);
    setSourceColor(cr, color);
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
    cairo_restore(cr);
}

// A negative count means the text runs to its first NUL.
size_t lengthOf(LPCWSTR text, int count) {
    return count < 0 ? std::wcslen(text) : static_cast<size_t>(count);
}

} // namespace

// cy is the font's line height whatever the text, and an empty string measures 0 wide without
// reading lpString.
BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
    auto dc = asDc(hdc);
    if (!dc || !psizl || c < 0 || (!lpString && c > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Font* font = currentFont(dc);
    psizl->cx = c ? textWidth(font, toUtf8(lpString, static_cast<size_t>(c))) : 0;
    psizl->cy = metricsOf(font).height;
    return TRUE;
}

// Puts the total width in lpSize and each character's cumulative right edge in lpnDx. lpnFit gets
// how many leading characters end within nMaxExtent.
BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit,
                                  LPINT lpnDx, LPSIZE lpSize) {
    auto dc = asDc(hdc);
    if (!dc || !lpSize || cchString < 0 || (!lpszString && cchString > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Font* font = currentFont(dc);
    lpSize->cy = metricsOf(font).height;
    lpSize->cx = 0;
    if (lpnFit) *lpnFit = 0;
    if (cchString == 0) return TRUE;
    std::string utf8 = toUtf8(lpszString, static_cast<size_t>(cchString));
    PangoLayout* layout = makeLayout(font, utf8);
    lpSize->cx = layoutWidth(layout);
    // Byte offset of each character's end in the UTF-8 text.
    std::vector<int> ends(static_cast<size_t>(cchString));
    int byte = 0;
    // Each wchar_t is its own code point here (a surrogate becomes U+FFFD on its own, like the
    // text measured), so each character ends after its own UTF-8 bytes.
    for (int i = 0; i < cchString; ++i) {
        byte += static_cast<int>(toUtf8(&lpszString[i], 1).size());
        ends[static_cast<size_t>(i)] = std::min(byte, static_cast<int>(utf8.size()));
    }
    // One walk over the clusters (linear, also for long lines): a character ends where the
    // cluster holding its last byte ends.
    std::vector<std::pair<int, int>> clusters; // first byte, right edge in pixels
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_cluster_extents(iter, nullptr, &logical);
        clusters.emplace_back(pango_layout_iter_get_index(iter), PANGO_PIXELS(logical.x + logical.width));
    } while (pango_layout_iter_next_cluster(iter));
    pango_layout_iter_free(iter);
    // Clusters come in visual order, which bidirectional text can reverse; sorting by first byte
    // restores logical order for the walk below.
    std::sort(clusters.begin(), clusters.end());
    int fit = 0, previous = 0;
    size_t c = 0;
    // c advances to the last cluster that starts at or before this character's last byte. The
    // final character always takes the full width, so lpnDx ends at cx. Example: "ab" gives ends 1
    // and 2, and 'a' uses the cluster at byte 0.
    for (int i = 0; i < cchString; ++i) {
        int last = ends[static_cast<size_t>(i)] - 1;
        while (c + 1 < clusters.size() && clusters[c + 1].first <= last)
            ++c;
        int x = i + 1 == cchString ? lpSize->cx : std::min(clusters[c].second, static_cast<int>(lpSize->cx));
        x = std::max(x, previous); // extents never shrink, whatever the visual order
        previous = x;
        if (lpnDx) lpnDx[i] = x;
        // fit grows only while every earlier character also fitted, so it counts the leading run
        // that fits.
        if (x <= nMaxExtent && fit == i) fit = i + 1;
    }
    if (lpnFit) *lpnFit = fit;
    g_object_unref(layout);
    return TRUE;
}

// Each code point is measured alone in its own layout. A is the ink's left offset floored, B is
// the ink width rounded out to at least 1, and C is what remains, so A + B + C equals the advance.
// Example: advance 8 with ink from 1 to 6 gives A 1, B 5, C 2. A glyph with no ink puts the whole
// advance in B.
BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT wFirst, UINT wLast, LPABC lpABC) {
    auto dc = asDc(hdc);
    if (!dc || !lpABC || wLast < wFirst || wLast > 0x10FFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Font* font = currentFont(dc);
    for (UINT ch = wFirst; ch <= wLast; ++ch) {
        wchar_t w = static_cast<wchar_t>(ch);
        PangoLayout* l = makeLayout(font, toUtf8(&w, 1));
        PangoRectangle ink, logical;
        pango_layout_get_extents(l, &ink, &logical);
        g_object_unref(l);
        int advance = PANGO_PIXELS(logical.width);
        ABC& abc = lpABC[ch - wFirst];
        if (ink.width <= 0) {
            abc = ABC{0, static_cast<UINT>(advance), 0};
            continue;
        }
        int a = PANGO_PIXELS_FLOOR(ink.x - logical.x);
        int right = PANGO_PIXELS_CEIL(ink.x - logical.x + ink.width);
        abc.abcA = a;
        abc.abcB = static_cast<UINT>(std::max(1, right - a));
        abc.abcC = advance - a - static_cast<int>(abc.abcB);
    }
    return TRUE;
}

// Runs the text through paragraphs, optional wrapping, measuring and ellipsis. It then either
// reports the needed rectangle or draws each line one font height below the last. For a single
// line placed vertically, it returns the distance from lprc->top to the text's bottom; otherwise
// it returns the text height.
int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    auto dc = asDc(hdc);
    if (!dc || !lprc || !lpchText) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Font* font = currentFont(dc);
    const FontMetrics& m = metricsOf(font);
    const bool singleLine = format & DT_SINGLELINE;
    // The difference is taken in 64 bits, so extreme edges cannot overflow before clamping.
    const int width = clampCoord(static_cast<long long>(lprc->right) - lprc->left);
    std::vector<Line> lines;
    for (Line& p : paragraphs(lpchText, lengthOf(lpchText, cchText), format & DT_NOPREFIX, singleLine)) {
        // Empty paragraphs skip wrapping and stay as one empty line; DT_EDITCONTROL also lets
        // wrapping break inside words.
        if ((format & DT_WORDBREAK) && !singleLine && !p.text.empty()) {
            for (Line& l : wrap(font, p, width, format & DT_EDITCONTROL))
                lines.push_back(std::move(l));
        } else {
            lines.push_back(std::move(p));
        }
    }
    for (Line& l : lines) {
        l.width = l.text.empty() ? 0 : textWidth(font, l.text);
        if ((format & DT_END_ELLIPSIS) && l.width > width) {
            ellipsize(font, l, width);
            l.width = textWidth(font, l.text);
        }
    }
    // Millions of lines of a tall font overflow an int.
    const int textHeight = clampCoord(static_cast<long long>(lines.size()) * m.height);
    int top = lprc->top;
    // Vertical placement applies to single lines only. Example: box top 0, bottom 100 and a
    // 20-pixel line give top 40 with DT_VCENTER and top 80 with DT_BOTTOM.
    if (singleLine) {
        if (format & DT_VCENTER)
            top = clampCoord(lprc->top + (static_cast<long long>(lprc->bottom) - lprc->top - textHeight) / 2);
        else if (format & DT_BOTTOM)
            top = clampCoord(static_cast<long long>(lprc->bottom) - textHeight);
    }
    // Only right and bottom change: they fit the widest line and the text height, and nothing is
    // drawn.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& l : lines)
            widest = std::max(widest, l.width);
        lprc->right = clampCoord(static_cast<long long>(lprc->left) + widest);
        lprc->bottom = clampCoord(static_cast<long long>(lprc->top) + textHeight);
        return textHeight;
    }
    RECT box = cairoRange(dc->toDevice(*lprc));
    cairo_t* cr = createContext(dc);
    if (!(format & DT_NOCLIP)) {
        cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
        cairo_clip(cr);
    }
    POINT origin = dc->toDevice(lprc->left, top);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const long long y = origin.y + static_cast<long long>(i) * m.height;
        if (!(format & DT_NOCLIP) && y > box.bottom) break; // the rest is below the clip
        // An edit control shows no partly visible last line.
        if ((format & DT_EDITCONTROL) && i > 0 && y + m.height > box.bottom) break;
        int x = origin.x;
        // Centring and right alignment use the box width, so a line wider than the box starts left
        // of it.
        if (format & DT_CENTER)
            x += (width - l.width) / 2;
        else if (format & DT_RIGHT)
            x += width - l.width;
        // An opaque background fills only the line's own width, not the whole box.
        if (dc->state.bkMode == OPAQUE) fillBackground(cr, dc->state.bkColor, x, y, l.width, m.height);
        setSourceColor(cr, dc->state.textColor);
        drawLine(cr, font, l, x, y, m.ascent);
    }
    cairo_destroy(cr);
    cairo_surface_mark_dirty(dc->target());
    // Example: a single line centred to top 40 with height 20 returns 60.
    return (singleLine && (format & (DT_VCENTER | DT_BOTTOM)))
               ? clampCoord(static_cast<long long>(top) - lprc->top + textHeight)
               : textHeight;
}

// ETO_OPAQUE fills the rectangle whatever the background mode, and does so before ETO_CLIPPED
// limits drawing to that rectangle. The per-piece background is added only in OPAQUE mode.
BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                        const INT* lpDx) {
    auto dc = asDc(hdc);
    if (!dc || (!lpString && c > 0) || ((options & (ETO_OPAQUE | ETO_CLIPPED)) && !lprect) ||
        c > 0x7FFFFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Font* font = currentFont(dc);
    const FontMetrics& m = metricsOf(font);
    cairo_t* cr = createContext(dc);
    if (lprect) {
        RECT r = cairoRange(dc->toDevice(*lprect));
        if (options & ETO_OPAQUE)
            fillBackground(cr, dc->state.bkColor, r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (options & ETO_CLIPPED) {
            cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
            cairo_clip(cr);
        }
    }
    POINT p = dc->toDevice(x, y);
    // Control characters have no glyph in GDI output.
    std::vector<std::pair<std::string, long long>> pieces; // text and x offset
    // With lpDx, each visible character is drawn alone at the sum of the advances before it, and a
    // skipped control character still adds its advance. Without lpDx, the visible characters are
    // joined into one piece at the start point.
    if (lpDx) {
        long long offset = 0;
        for (UINT i = 0; i < c; ++i) {
            if (lpString[i] >= 0x20) pieces.emplace_back(toUtf8(&lpString[i], 1), offset);
            offset += lpDx[i];
        }
    } else if (c > 0) {
        std::wstring shown;
        for (UINT i = 0; i < c; ++i)
            if (lpString[i] >= 0x20) shown += lpString[i];
        pieces.emplace_back(toUtf8(shown.data(), shown.size()), 0);
    }
    for (auto& [text, offset] : pieces) {
        Line l;
        l.text = text;
        l.width = textWidth(font, text);
        if (dc->state.bkMode == OPAQUE)
            fillBackground(cr, dc->state.bkColor, p.x + offset, p.y, l.width, m.height);
        setSourceColor(cr, dc->state.textColor);
        drawLine(cr, font, l, p.x + offset, p.y, m.ascent);
    }
    cairo_destroy(cr);
    cairo_surface_mark_dirty(dc->target());
    return TRUE;
}

// A negative count is rejected here because ExtTextOutW takes the count unsigned.
BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
    if (c < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}
