// Fonts: LOGFONTW to Pango font descriptions, metrics, stock fonts and memory fonts.
#include "ui/platform/gdi/text.h"
#include "ui/platform/base/utf8.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

using namespace uiplatform::gdi;

namespace uiplatform::gdi {

namespace {

// The faces Windows programs name, mapped onto fonts a Debian system has.
const char kAliases[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same"><family>Microsoft YaHei</family><prefer><family>WenQuanYi Micro Hei</family></prefer></alias>
  <alias binding="same"><family>微软雅黑</family><prefer><family>WenQuanYi Micro Hei</family></prefer></alias>
  <alias binding="same"><family>Microsoft YaHei UI</family><prefer><family>WenQuanYi Micro Hei</family></prefer></alias>
  <alias binding="same"><family>SimSun</family><prefer><family>WenQuanYi Micro Hei</family></prefer></alias>
  <alias binding="same"><family>宋体</family><prefer><family>WenQuanYi Micro Hei</family></prefer></alias>
  <alias binding="same"><family>SimHei</family><prefer><family>WenQuanYi Micro Hei</family></prefer></alias>
  <alias binding="same"><family>黑体</family><prefer><family>WenQuanYi Micro Hei</family></prefer></alias>
  <alias binding="same"><family>NSimSun</family><prefer><family>WenQuanYi Micro Hei Mono</family></prefer></alias>
  <alias binding="same"><family>新宋体</family><prefer><family>WenQuanYi Micro Hei Mono</family></prefer></alias>
  <alias><family>Tahoma</family><prefer><family>sans-serif</family></prefer></alias>
  <alias><family>Segoe UI</family><prefer><family>sans-serif</family></prefer></alias>
  <alias><family>MS Shell Dlg</family><prefer><family>sans-serif</family></prefer></alias>
  <alias><family>MS Shell Dlg 2</family><prefer><family>sans-serif</family></prefer></alias>
  <alias><family>System</family><prefer><family>sans-serif</family></prefer></alias>
</fontconfig>
)";

// Guards loading the aliases into the current fontconfig configuration, so it happens at most once
// per process however many threads ask.
std::once_flag aliasesLoaded;

// FcInit runs before the parse so a current configuration exists; the aliases are added on top of
// it.
void loadAliases() {
    std::call_once(aliasesLoaded, [] {
        FcInit();
        FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(kAliases),
                                       FcTrue);
    });
}

// Owns one thread's Pango context and drops its reference when the thread ends.
struct ContextHolder {
    PangoContext* context = nullptr;
    ~ContextHolder() {
        if (context) g_object_unref(context);
    }
};

} // namespace

// Each thread builds its own context on first use, after the aliases are loaded so the font map
// already sees them. The 96 dpi resolution matches what GetDeviceCaps reports, so a pixel size in
// a font description is a device pixel. Text laid out through it gets greyscale antialiasing,
// slight hinting and hinted metrics.
PangoContext* textContext() {
    thread_local ContextHolder holder;
    if (!holder.context) {
        loadAliases();
        PangoFontMap* map = pango_cairo_font_map_get_default();
        holder.context = pango_font_map_create_context(map);
        pango_cairo_context_set_resolution(holder.context, 96.0);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(holder.context, options);
        cairo_font_options_destroy(options);
    }
    return holder.context;
}

// count is in wchar_t units, not bytes.
std::string toUtf8(const wchar_t* text, size_t count) {
    return uiplatform::utf8FromWide(text, count);
}

namespace {

// Reads at most LF_FACESIZE units, so a face name with no terminator still stops at the end of the
// array.
std::string faceOf(const LOGFONTW& lf) {
    size_t n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n])
        ++n;
    std::string face = toUtf8(lf.lfFaceName, n);
    // Windows picks the system face for an empty name.
    return face.empty() ? "Microsoft YaHei" : face;
}

// A weight of 0 or less becomes 400; others are held to 100..1000, so 50 becomes 100 and 1200
// becomes 1000. The size is absolute in Pango units: an em of 12 pixels is 12 * PANGO_SCALE. The
// caller frees the description.
PangoFontDescription* describe(const LOGFONTW& lf, double emPixels) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, faceOf(lf).c_str());
    int weight = lf.lfWeight <= 0 ? 400 : std::clamp<int>(lf.lfWeight, 100, 1000);
    pango_font_description_set_weight(d, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(d, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(d, emPixels * PANGO_SCALE);
    return d;
}

// Loads the font through this thread's context and turns Pango's metrics into whole pixels; if the
// font cannot be loaded only em is set. Ascent and descent round up: 11.2 and 2.6 give 12 and 3,
// so height 15, and a Pango line height of 17 leaves an external leading of 2, never below 0.
FontMetrics measure(PangoFontDescription* desc, int em) {
    FontMetrics m;
    m.em = em;
    PangoFont* font = pango_context_load_font(textContext(), desc);
    if (!font) return m;
    PangoFontMetrics* pm = pango_font_get_metrics(font, nullptr);
    m.ascent = static_cast<int>(std::ceil(pango_font_metrics_get_ascent(pm) / double(PANGO_SCALE)));
    m.descent = static_cast<int>(std::ceil(pango_font_metrics_get_descent(pm) / double(PANGO_SCALE)));
    m.height = m.ascent + m.descent;
    int lineHeight = static_cast<int>(std::lround(pango_font_metrics_get_height(pm) / double(PANGO_SCALE)));
    m.externalLeading = std::max(0, lineHeight - m.height);
    m.aveCharWidth =
        std::max(1, static_cast<int>(std::lround(pango_font_metrics_get_approximate_char_width(pm) /
                                                 double(PANGO_SCALE))));
    cairo_scaled_font_t* sf = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    // Zeroed first, so without a scaled font the largest advance adds nothing to the maximum
    // width.
    cairo_font_extents_t fe{};
    if (sf) cairo_scaled_font_extents(sf, &fe);
    // The widest character is at least the average width, the em, and cairo's largest advance
    // rounded up.
    m.maxCharWidth = std::max({m.aveCharWidth, em, static_cast<int>(std::ceil(fe.max_x_advance))});
    pango_font_metrics_unref(pm);
    g_object_unref(font);
    return m;
}

} // namespace

// Turns a LOGFONTW into a font with its own description and an em size in pixels. A negative
// height is the em itself: -12 gives 12. A positive height is a cell height, so a probe at em 1000
// is measured and scaled: a cell of 16 with a probe height of 1170 gives round(16000 / 1170) = 14.
// If the probe cannot be measured the cell height serves as the em.
std::shared_ptr<Font> makeFont(const LOGFONTW& lf) {
    auto f = std::make_shared<Font>();
    f->logfont = lf;
    // Forces the stored face name to end within the array whatever the caller passed.
    f->logfont.lfFaceName[LF_FACESIZE - 1] = 0;
    int em;
    if (lf.lfHeight < 0) {
        em = static_cast<int>(std::min(-static_cast<long long>(lf.lfHeight), 2000LL)); // -INT_MIN is no int
    } else {
        // A cell height (or the default one for 0): find the em that gives it.
        int cell = lf.lfHeight == 0 ? 16 : lf.lfHeight;
        PangoFontDescription* probe = describe(f->logfont, 1000);
        FontMetrics pm = measure(probe, 1000);
        pango_font_description_free(probe);
        em = pm.height > 0 ? static_cast<int>(std::lround(cell * 1000.0 / pm.height)) : cell;
    }
    // Whichever path ran, the em ends up between 1 and 2000 pixels.
    em = std::clamp(em, 1, 2000);
    f->desc = describe(f->logfont, em);
    f->emPixels = em;
    return f;
}

// Measures on first use and caches the result in the font; the lock covers both the check and the
// write, and the returned reference lives as long as the font.
const FontMetrics& metricsOf(Font* font) {
    // Stock fonts are shared by every thread; measure each font once.
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    if (!font->metricsReady) {
        font->metrics = measure(font->desc, font->emPixels);
        font->metricsReady = true;
    }
    return font->metrics;
}

// Builds both stock fonts together on the first call from any thread: the system font asks for a
// cell height of 16 in bold, the GUI font for an em of 12. Marked stock, DeleteObject leaves them
// alone, and the raw pointers stay valid because the registry keeps them. Other indexes give null,
// which lets GetStockObject treat them as not fonts.
Font* stockFont(int index) {
    static Font* fonts[2] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        LOGFONTW system{};
        system.lfHeight = 16;
        system.lfWeight = FW_BOLD;
        system.lfCharSet = DEFAULT_CHARSET;
        wcscpy(system.lfFaceName, L"System");
        LOGFONTW gui{};
        // The GUI font of a Chinese desktop.
        gui.lfHeight = -12;
        gui.lfWeight = FW_NORMAL;
        gui.lfCharSet = DEFAULT_CHARSET;
        wcscpy(gui.lfFaceName, L"Microsoft YaHei");
        for (auto [index, logfont] : {std::pair{0, system}, std::pair{1, gui}}) {
            auto font = makeFont(logfont);
            font->stock = true;
            registerObject(font); // the table keeps it for the whole process
            fonts[index] = font.get();
        }
    });
    if (index == SYSTEM_FONT) return fonts[0];
    if (index == DEFAULT_GUI_FONT) return fonts[1];
    return nullptr;
}

// A state with no font falls back to the system font.
Font* currentFont(const Dc* dc) {
    return dc->state.font ? dc->state.font : stockFont(SYSTEM_FONT);
}

} // namespace uiplatform::gdi

// The font gets a handle only through registration; a failed registration reports out of memory.
HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HFONT handle = static_cast<HFONT>(registerObject(makeFont(*lplf)));
    if (!handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle;
}

// Packs the arguments into a LOGFONTW: the three flags become 0 or 1 and the byte-sized fields
// keep their low byte. lstrcpynW copies at most LF_FACESIZE - 1 characters plus a terminator, and
// a null face leaves the name empty, which faceOf replaces with its default face.
HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                         DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                         LPCWSTR pszFaceName) {
    LOGFONTW lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    lf.lfItalic = bItalic ? 1 : 0;
    lf.lfUnderline = bUnderline ? 1 : 0;
    lf.lfStrikeOut = bStrikeOut ? 1 : 0;
    lf.lfCharSet = static_cast<BYTE>(iCharSet);
    lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
    lf.lfQuality = static_cast<BYTE>(iQuality);
    lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
    if (pszFaceName) lstrcpynW(lf.lfFaceName, pszFaceName, LF_FACESIZE);
    return CreateFontIndirectW(&lf);
}

// Reports the DC's current font from its cached metrics. Internal leading is the part of the cell
// above the em: a height of 16 with an em of 12 gives 4, never below 0. A weight of 0 or less
// reports FW_NORMAL.
BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
    auto dc = asDc(hdc);
    if (!dc || !lptm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Font* f = currentFont(dc);
    const FontMetrics& m = metricsOf(f);
    TEXTMETRICW tm{};
    tm.tmHeight = m.height;
    tm.tmAscent = m.ascent;
    tm.tmDescent = m.descent;
    tm.tmInternalLeading = std::max(0, m.height - m.em);
    tm.tmExternalLeading = m.externalLeading;
    tm.tmAveCharWidth = m.aveCharWidth;
    tm.tmMaxCharWidth = m.maxCharWidth;
    tm.tmWeight = f->logfont.lfWeight <= 0 ? FW_NORMAL : f->logfont.lfWeight;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = f->logfont.lfItalic ? 1 : 0;
    tm.tmUnderlined = f->logfont.lfUnderline ? 1 : 0;
    tm.tmStruckOut = f->logfont.lfStrikeOut ? 1 : 0;
    // The upper four bits, the family, come from the LOGFONTW; the lower bits are fixed.
    tm.tmPitchAndFamily = 0x06 | (f->logfont.lfPitchAndFamily & 0xF0); // variable pitch, TrueType
    tm.tmCharSet = f->logfont.lfCharSet;
    *lptm = tm;
    return TRUE;
}

// ---- memory fonts: written to a private file and added to fontconfig as application fonts ----

namespace {

// Its address is the handle returned to the caller.
struct MemoryFont {
    std::string path;
};

// Keyed by raw address so a handle can be checked by lookup before use. When the static is
// destroyed at process exit, every font file still listed is removed from disk.
struct MemoryFonts {
    std::mutex mutex;
    std::map<MemoryFont*, std::unique_ptr<MemoryFont>> fonts;
    ~MemoryFonts() {
        for (auto& entry : fonts)
            unlink(entry.second->path.c_str());
    }
};

MemoryFonts& memoryFonts() {
    static MemoryFonts m;
    return m;
}

// Tells Pango's fontconfig font map that the configuration changed, so later font loads see fonts
// added or removed.
void fontsChanged() {
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(pango_cairo_font_map_get_default()));
}

} // namespace

// Writes the font bytes to a private temporary file, checks that fontconfig finds at least one
// face in it and adds the file as an application font. The handle stays valid until
// RemoveFontMemResourceEx; pNumFonts gets the face count.
HANDLE WINAPI AddFontMemResourceEx(PVOID pFileView, DWORD cjSize, PVOID pvResrved, DWORD* pNumFonts) {
    if (!pFileView || cjSize == 0 || pvResrved || !pNumFonts) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    textContext(); // aliases and font map in place
    const char* dir = std::getenv("TMPDIR");
    // TMPDIR is used when set and not empty; mkstemp replaces the six X characters in place and
    // creates the file.
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/uiplatform-font-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) {
        SetLastError(ERROR_CANNOT_MAKE);
        return nullptr;
    }
    const auto* bytes = static_cast<const char*>(pFileView);
    size_t left = cjSize;
    bool ok = true;
    // A short write moves on by the bytes written; a write of 0 or an error ends the loop with ok
    // false.
    while (left > 0 && ok) {
        ssize_t n = write(fd, bytes + (cjSize - left), left);
        ok = n > 0;
        if (ok) left -= static_cast<size_t>(n);
    }
    close(fd);
    FcFontSet* set = FcFontSetCreate();
    // A face index of -1 queries every face in the file; the set only serves as the query's
    // output.
    unsigned faces = ok ? FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(path.c_str()),
                                             static_cast<unsigned>(-1), nullptr, nullptr, set)
                        : 0;
    FcFontSetDestroy(set);
    // A file with no face, or one fontconfig will not add, is deleted and reported as invalid
    // data.
    if (faces == 0 ||
        !FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(path.c_str()))) {
        unlink(path.c_str());
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto font = std::make_unique<MemoryFont>();
    font->path = path;
    MemoryFont* handle = font.get();
    {
        MemoryFonts& all = memoryFonts();
        std::lock_guard<std::mutex> lock(all.mutex);
        all.fonts[handle] = std::move(font);
    }
    fontsChanged();
    *pNumFonts = faces;
    return handle;
}

// Checks the handle against the map, so an unknown one, including one already removed, fails. The
// file is deleted before its entry goes.
BOOL WINAPI RemoveFontMemResourceEx(HANDLE h) {
    MemoryFonts& all = memoryFonts();
    {
        std::lock_guard<std::mutex> lock(all.mutex);
        auto it = all.fonts.find(static_cast<MemoryFont*>(h));
        if (it == all.fonts.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        unlink(it->second->path.c_str());
        all.fonts.erase(it);
        // fontconfig removes application fonts only all together: add back the others.
        FcConfig* config = FcConfigGetCurrent();
        // Clearing and re-adding happen under the lock, so a concurrent add or remove cannot
        // interleave with the rebuild.
        FcConfigAppFontClear(config);
        for (auto& entry : all.fonts)
            FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(entry.second->path.c_str()));
    }
    // The font map is refreshed only after the lock is released.
    fontsChanged();
    return TRUE;
}
