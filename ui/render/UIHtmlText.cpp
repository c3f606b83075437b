// Html text: text with bold, italic, underline, font, colour, link, image, paragraph,
// selection and raw tags, laid out line by line, measured and then drawn.
#include "ui/render/UIRender.h"
#include "ui/render/UIRenderPrivate.h"

#include "ui/controls/UIAttributeValue.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

bool isOpening(wchar_t c) {
    return c == L'<' || c == L'{';
}

bool isClosing(wchar_t c) {
    return c == L'>' || c == L'}';
}

bool isLowerLetter(wchar_t c) {
    return c >= L'a' && c <= L'z';
}

bool isAsciiLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// One tag at a position of the text.
struct Tag {
    wchar_t name = 0;
    bool closing = false;
    std::wstring argument;
    size_t argumentStart = 0; // where the argument begins in the text
    size_t length = 0;        // characters from the opening bracket to the closing one, inclusive
};

// The text with, for each position, where the next closing bracket is: an opening bracket
// that is never closed would otherwise send every look-up to the end of the text.
class Markup {
public:
    explicit Markup(std::wstring text)
        : text_(std::move(text)), nextClosing_(text_.size() + 1, text_.size()) {
        for (size_t i = text_.size(); i-- > 0;)
            nextClosing_[i] = isClosing(text_[i]) ? i : nextClosing_[i + 1];
    }
    const std::wstring& text() const { return text_; }
    size_t size() const { return text_.size(); }
    wchar_t operator[](size_t i) const { return text_[i]; }
    size_t nextClosing(size_t pos) const { return nextClosing_[std::min(pos, text_.size())]; }

private:
    std::wstring text_;
    std::vector<size_t> nextClosing_;
};

// Reads a tag at `pos`: an opening bracket, a lowercase letter and then a blank or a closing
// bracket; or an opening bracket, "/" and a letter. The argument runs to the next closing
// bracket; a tag that is never closed is plain text.
bool readTag(const Markup& text, size_t pos, Tag& tag) {
    if (pos + 2 >= text.size() || !isOpening(text[pos])) return false;
    size_t p = pos + 1;
    tag = Tag();
    if (text[p] == L'/') {
        if (!isAsciiLetter(text[p + 1])) return false;
        tag.closing = true;
        tag.name = text[p + 1];
        p += 2;
    } else {
        if (!isLowerLetter(text[p]) || (text[p + 1] != L' ' && !isClosing(text[p + 1]))) return false;
        tag.name = text[p];
        p += 1;
    }
    const size_t end = text.nextClosing(p);
    if (end >= text.size()) return false;
    size_t argStart = p;
    while (argStart < end && text[argStart] == L' ')
        ++argStart;
    tag.argument.assign(text.text(), argStart, end - argStart);
    tag.argumentStart = argStart;
    tag.length = end + 1 - pos;
    return true;
}

// "<{>" and "<}>" print the brace, "{<}" and "{>}" the angle bracket.
bool readEscape(const Markup& text, size_t pos, wchar_t& printed) {
    if (pos + 2 >= text.size()) return false;
    wchar_t a = text[pos], b = text[pos + 1], c = text[pos + 2];
    if (a == L'<' && (b == L'{' || b == L'}') && c == L'>') {
        printed = b;
        return true;
    }
    if (a == L'{' && (b == L'<' || b == L'>') && c == L'}') {
        printed = b;
        return true;
    }
    return false;
}

bool isRawEnd(const Markup& text, size_t pos) {
    Tag tag;
    return readTag(text, pos, tag) && tag.closing && tag.name == L'r';
}

// Font ids for the variants html text creates (bold, italic, a face and size): above the
// ids markup uses, and never one in use, so that no record another run holds is replaced.
std::atomic<int> g_nextFontId{0x40000000};

// A stack whose copies share their entries: saving the layout state at each line start costs
// nothing however deep the tags nest. Entries live in an arena until the call ends.
template <class T> class SharedStack {
public:
    struct Node {
        T value;
        const Node* below;
        size_t depth;
    };
    using Arena = std::deque<Node>;

    SharedStack() = default;
    explicit SharedStack(Arena* arena) : arena_(arena) {}
    void push_back(const T& value) {
        arena_->push_back(Node{value, top_, size() + 1});
        top_ = &arena_->back();
    }
    void pop_back() {
        if (top_ != nullptr) top_ = top_->below;
    }
    const T& back() const { return top_->value; }
    size_t size() const { return top_ != nullptr ? top_->depth : 0; }

private:
    Arena* arena_ = nullptr;
    const Node* top_ = nullptr;
};

// Everything that the second pass over a line must start from again.
struct State {
    size_t pos = 0;
    SharedStack<TFontInfo*> fonts;
    SharedStack<DWORD> colours;
    SharedStack<int> spacings;
    bool selected = false;
    bool raw = false;
    int x = 0;
    int linkCount = 0;
    bool inLink = false;
    int linkDepth = 0;         // link tags open, each with its colour and font pushed
    int linkStart = 0;         // where the open link began on the current line
    size_t linkTextStart = 0;  // the open link's text, a part of the markup: copying the state
    size_t linkTextLength = 0; // at every line costs nothing however long it is
};

struct Line {
    int top = 0;
    int height = 0;
    int shift = 0;      // where the line is drawn relative to its laid-out position
    bool fixed = false; // the height comes from the measuring pass
    bool hasContent = false;
};

class HtmlText {
public:
    HtmlText(HDC hDC, CPaintManagerUI* manager, const RECT& rc, const RECT& clip, const Markup& text,
             DWORD colour, RECT* linkRects, CUIString* linkTexts, int linkCapacity, TFontInfo* baseFont,
             UINT style, const std::wstring& hoveredLink)
        : dc_(hDC), manager_(manager), rc_(rc), clip_(clip), text_(text), colour_(colour),
          linkRects_(linkRects), linkTexts_(linkTexts), linkCapacity_(linkCapacity), base_(baseFont),
          style_(style), hovered_(hoveredLink) {}

    // Lays the text out (and draws it unless only measuring); returns the number of links.
    int run(bool draw) {
        State st;
        st.fonts = SharedStack<TFontInfo*>(&fontArena_);
        st.colours = SharedStack<DWORD>(&colourArena_);
        st.spacings = SharedStack<int>(&spacingArena_);
        st.fonts.push_back(base_);
        st.colours.push_back(colour_);
        st.spacings.push_back(0);
        st.x = rc_.left;
        int y = rc_.top;
        const bool single = (style_ & DT_SINGLELINE) != 0;
        for (bool first = true; first || st.pos < text_.size(); first = false) {
            State start = st;
            Line line;
            line.top = y;
            line.height = fontLineHeight(st);
            layLine(st, line, false);
            // The second pass knows the line's height (and width, for centring).
            st = start;
            Line final = line;
            final.fixed = true;
            final.hasContent = false;
            const int width = lineRight_ - rc_.left;
            if (!single && (style_ & DT_CENTER)) final.shift = (rc_.right - rc_.left - width) / 2;
            if (!single && (style_ & DT_RIGHT)) final.shift = rc_.right - rc_.left - width;
            layLine(st, final, draw);
            if (st.pos == start.pos && st.pos < text_.size()) ++st.pos; // every line moves on
            widest_ = std::max(widest_, lineRight_);
            y = uirender::clampCoord(static_cast<long long>(y) + final.height);
            bottom_ = std::max(bottom_, y);
            if (single) break;
            if (draw && y >= rc_.bottom) break;
        }
        return st.linkCount;
    }

    int widest() const { return widest_; }
    int bottom() const { return bottom_; }

private:
    const TEXTMETRICW& metrics(TFontInfo* font) {
        auto it = metrics_.find(font);
        if (it != metrics_.end()) return it->second;
        TEXTMETRICW tm{};
        HGDIOBJ old = SelectObject(dc_, font->hFont);
        GetTextMetricsW(dc_, &tm);
        SelectObject(dc_, old);
        return metrics_.emplace(font, tm).first->second;
    }

    int fontLineHeight(State& st) {
        const TEXTMETRICW& tm = metrics(st.fonts.back());
        return tm.tmHeight + tm.tmExternalLeading + st.spacings.back();
    }

    void grow(Line& line, int height) {
        if (!line.fixed) line.height = std::max(line.height, height);
    }

    int measure(TFontInfo* font, const wchar_t* s, size_t n) {
        if (n == 0) return 0;
        // A narrow rectangle measures a character or two per line, the same few again and
        // again over a long text.
        const bool remembered = n <= 2;
        std::pair<TFontInfo*, std::wstring> key;
        if (remembered) {
            key = {font, std::wstring(s, n)};
            auto it = shortWidths_.find(key);
            if (it != shortWidths_.end()) return it->second;
        }
        SIZE size{0, 0};
        HGDIOBJ old = SelectObject(dc_, font->hFont);
        GetTextExtentPoint32W(dc_, s, static_cast<int>(std::min<size_t>(n, 0x7FFFFFFF)), &size);
        SelectObject(dc_, old);
        if (remembered) shortWidths_.emplace(std::move(key), size.cx);
        return size.cx;
    }

    // The variant of a font with the given styles, found among the window's fonts or made.
    TFontInfo* variant(TFontInfo* font, bool bold, bool underline, bool italic) {
        return fontFor(font->sFontName, font->iSize, bold, underline, italic);
    }

    TFontInfo* fontFor(LPCTSTR face, int size, bool bold, bool underline, bool italic) {
        auto key = std::make_tuple(std::wstring(face), size, bold, underline, italic);
        auto it = fontsUsed_.find(key);
        if (it != fontsUsed_.end()) return it->second;
        TFontInfo* font = findOrMakeFont(face, size, bold, underline, italic);
        fontsUsed_.emplace(std::move(key), font);
        return font;
    }

    // Every font made stays with the window, and making one takes long: a text that names
    // endless faces or sizes gets a few, and the rest of its font tags keep the current font.
    static constexpr int kMostFontsMade = 32;

    TFontInfo* findOrMakeFont(LPCTSTR face, int size, bool bold, bool underline, bool italic) {
        HFONT h = manager_->GetFont(face, size, bold, underline, italic);
        if (h == nullptr) {
            if (fontsMade_ >= kMostFontsMade) return nullptr;
            ++fontsMade_;
            int id = g_nextFontId.fetch_add(1);
            while (manager_->GetFontInfo(id)->id == id)
                id = g_nextFontId.fetch_add(1);
            h = manager_->AddFont(id, face, size, bold, underline, italic);
        }
        if (h == nullptr) return nullptr;
        return manager_->GetFontInfo(h);
    }

    void pushFont(State& st, TFontInfo* font, Line& line) {
        if (font == nullptr) font = st.fonts.back();
        st.fonts.push_back(font);
        grow(line, fontLineHeight(st));
    }

    void popFont(State& st) {
        if (st.fonts.size() <= 1) return;
        TFontInfo* closed = st.fonts.back();
        st.fonts.pop_back();
        // Slanted text leans into what follows; leave it half a space of room.
        if (closed->bItalic && !st.fonts.back()->bItalic) {
            ABC abc{};
            HGDIOBJ old = SelectObject(dc_, closed->hFont);
            if (GetCharABCWidthsW(dc_, L' ', L' ', &abc)) st.x += std::abs(abc.abcC) / 2;
            SelectObject(dc_, old);
        }
    }

    void popColour(State& st) {
        if (st.colours.size() > 1) st.colours.pop_back();
    }

    // Link rectangles are recorded in the second pass over a line, when its height is known.
    void addLinkRect(State& st, const Line& line) {
        if (!line.fixed || st.linkCount >= linkCapacity_) return;
        if (linkRects_ != nullptr) {
            // Only the part that shows can be hit; a link wholly outside gets an empty rectangle.
            const RECT laid{st.linkStart + line.shift, line.top, st.x + line.shift, line.top + line.height};
            RECT& out = linkRects_[st.linkCount];
            if (!::IntersectRect(&out, &laid, &clip_)) out = RECT{0, 0, 0, 0};
        }
        if (linkTexts_ != nullptr)
            linkTexts_[st.linkCount] = text_.text().substr(st.linkTextStart, st.linkTextLength).c_str();
        ++st.linkCount;
    }

    void drawRun(State& st, const Line& line, const wchar_t* s, size_t n) {
        TFontInfo* font = st.fonts.back();
        const TEXTMETRICW& tm = metrics(font);
        const int top = line.top + line.height - tm.tmExternalLeading - tm.tmHeight;
        HGDIOBJ old = SelectObject(dc_, font->hFont);
        SetTextColor(dc_, uirender::toColorRef(st.colours.back()));
        if (st.selected) {
            SetBkMode(dc_, OPAQUE);
            SetBkColor(dc_, uirender::toColorRef(manager_->GetDefaultSelectedBkColor()));
        } else {
            SetBkMode(dc_, TRANSPARENT);
        }
        TextOutW(dc_, st.x + line.shift, top, s, static_cast<int>(n));
        SelectObject(dc_, old);
    }

    // One run of text: as much as fits on the line. Returns false when the line is full.
    bool textRun(State& st, Line& line, bool draw, size_t length) {
        const wchar_t* s = text_.text().data() + st.pos;
        TFontInfo* font = st.fonts.back();
        grow(line, fontLineHeight(st));
        const long long room = static_cast<long long>(rc_.right) - st.x;
        // Starts of growing length, from as many characters as surely fit, until one does not
        // fit: only about what fits is measured.
        const long long widest = std::max<long long>(metrics(font).tmMaxCharWidth, 1);
        size_t fitting = 0, probe = static_cast<size_t>(std::clamp<long long>(room / widest, 1, length));
        int width = measure(font, s, probe);
        while (width <= room && probe < length) {
            fitting = probe;
            probe = std::min(length, probe * 2);
            width = measure(font, s, probe);
        }
        size_t count = length;
        bool full = false;
        bool ellipsis = false;
        if (width > room) {
            full = true;
            // The longest start of the run that fits.
            size_t lo = fitting, hi = probe - 1;
            while (lo < hi) {
                size_t mid = (lo + hi + 1) / 2;
                if (measure(font, s, mid) <= room)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            count = lo;
            if (style_ & DT_WORDBREAK) {
                size_t cut = count;
                while (cut > 0 && s[cut - 1] != L' ' && isAsciiLetter(s[cut - 1]))
                    --cut;
                if (cut > 0 || line.hasContent) count = cut;
            }
            if (style_ & DT_END_ELLIPSIS) {
                ellipsis = true;
                const int dots = measure(font, L"...", 3);
                size_t keep = 0, most = count;
                while (keep < most) {
                    size_t mid = (keep + most + 1) / 2;
                    if (measure(font, s, mid) + dots <= room)
                        keep = mid;
                    else
                        most = mid - 1;
                }
                count = keep;
            }
            if (count == 0 && !line.hasContent && !ellipsis) count = 1; // always make progress
            width = measure(font, s, count);
        }
        if (count > 0 || ellipsis) {
            if (draw && count > 0) drawRun(st, line, s, count);
            st.x = uirender::clampCoord(static_cast<long long>(st.x) + width);
            if (ellipsis) {
                if (draw) drawRun(st, line, L"...", 3);
                st.x = uirender::clampCoord(static_cast<long long>(st.x) + measure(font, L"...", 3));
                count = length; // the rest of the run is left out
            }
            line.hasContent = true;
        }
        st.pos += count;
        lineRight_ = std::max(lineRight_, st.x);
        return !full;
    }

    // The characters of the next run: a single space, or up to a line feed, a tag or an escape.
    size_t runLength(const State& st) {
        const size_t n = text_.size();
        if (text_[st.pos] == L' ') return 1;
        // Inside a run scanned before, the run ends where it did: a line that takes only part
        // of a long run leaves the rest to the next one, which must not scan it again.
        if (st.pos > runStart_ && st.pos < runEnd_ && st.raw == runRaw_) return runEnd_ - st.pos;
        size_t end = st.pos;
        while (end < n) {
            wchar_t c = text_[end];
            if (c == L'\n' || c == L'\r' || (c == L' ' && end > st.pos)) break;
            if (isOpening(c) && end > st.pos) {
                Tag tag;
                wchar_t printed;
                if (st.raw ? isRawEnd(text_, end)
                           : (readTag(text_, end, tag) || readEscape(text_, end, printed)))
                    break;
            }
            ++end;
        }
        runStart_ = st.pos;
        runEnd_ = std::max(end, st.pos + 1);
        runRaw_ = st.raw;
        return runEnd_ - st.pos;
    }

    // Returns false when the tag ends the line (the tag is then consumed or left for the
    // next line, as its kind needs).
    bool applyTag(State& st, Line& line, bool draw, const Tag& tag) {
        const bool single = (style_ & DT_SINGLELINE) != 0;
        const bool atLineStart = !line.hasContent;
        if (tag.closing) {
            st.pos += tag.length;
            switch (tag.name) {
            case L'a':
                if (st.inLink) {
                    addLinkRect(st, line);
                    st.inLink = false;
                }
                // A link inside a link closes with its own tag; the outer one's look comes back.
                if (st.linkDepth > 0) {
                    --st.linkDepth;
                    popColour(st);
                    popFont(st);
                }
                break;
            case L'b':
            case L'f':
            case L'i':
            case L'u':
                popFont(st);
                break;
            case L'c':
                popColour(st);
                break;
            case L'p':
                if (st.spacings.size() > 1) st.spacings.pop_back();
                if (!atLineStart && !single) return false;
                break;
            case L'r':
                st.raw = false;
                break;
            case L's':
                st.selected = !st.selected;
                break;
            default:
                break;
            }
            return true;
        }
        switch (tag.name) {
        case L'a': {
            st.pos += tag.length;
            DWORD colour = colour_ != 0 ? colour_ : manager_->GetDefaultLinkFontColor();
            if (!hovered_.empty() && tag.argument == hovered_)
                colour = manager_->GetDefaultLinkHoverFontColor();
            st.colours.push_back(colour);
            TFontInfo* font = st.fonts.back();
            pushFont(st, font->bUnderline ? font : variant(font, font->bBold, true, font->bItalic), line);
            st.inLink = true;
            ++st.linkDepth;
            st.linkStart = st.x;
            st.linkTextStart = tag.argumentStart;
            st.linkTextLength = tag.argument.size();
            return true;
        }
        case L'b': {
            st.pos += tag.length;
            TFontInfo* font = st.fonts.back();
            pushFont(st, variant(font, true, font->bUnderline, font->bItalic), line);
            return true;
        }
        case L'u': {
            st.pos += tag.length;
            TFontInfo* font = st.fonts.back();
            pushFont(st, variant(font, font->bBold, true, font->bItalic), line);
            return true;
        }
        case L'c': {
            st.pos += tag.length;
            st.colours.push_back(uiattr::ReadColor(tag.argument.c_str(), true));
            return true;
        }
        case L'f':
            st.pos += tag.length;
            pushFont(st, fontTag(tag.argument), line);
            return true;
        case L'i':
            if (tag.argument.empty()) {
                st.pos += tag.length;
                TFontInfo* font = st.fonts.back();
                pushFont(st, variant(font, font->bBold, font->bUnderline, true), line);
                return true;
            }
            return imageTag(st, line, draw, tag);
        case L'n':
            st.pos += tag.length;
            return single;
        case L'p': {
            if (!atLineStart && !single) return false; // the line ends; the tag opens the next one
            st.pos += tag.length;
            st.spacings.push_back(std::clamp(uiattr::ReadInt(tag.argument.c_str()), 0, 1 << 16));
            grow(line, fontLineHeight(st));
            return true;
        }
        case L'r':
            st.pos += tag.length;
            st.raw = true;
            return true;
        case L's':
            st.pos += tag.length;
            st.selected = !st.selected;
            return true;
        case L'x':
            st.pos += tag.length;
            st.x = uirender::clampCoord(static_cast<long long>(st.x) + uiattr::ReadInt(tag.argument.c_str()));
            lineRight_ = std::max(lineRight_, st.x);
            return true;
        case L'y':
            st.pos += tag.length;
            if (!line.fixed) line.height = std::clamp(uiattr::ReadInt(tag.argument.c_str()), 0, 1 << 16);
            return true;
        default:
            st.pos += tag.length; // unknown tags are dropped
            return true;
        }
    }

    // "<f 3>": the window's font 3; "<f 微软雅黑 14 bold italic>": a face, a size (10 when
    // missing) and styles.
    TFontInfo* fontTag(const std::wstring& argument) {
        if (!argument.empty() && argument[0] >= L'0' && argument[0] <= L'9')
            return manager_->GetFontInfo(uiattr::ReadInt(argument.c_str()));
        size_t space = argument.find(L' ');
        std::wstring face = argument.substr(0, space);
        std::wstring rest = space == std::wstring::npos ? L"" : argument.substr(space + 1);
        LPCTSTR end = nullptr;
        int size = uiattr::ReadInt(rest.c_str(), &end);
        if (end == rest.c_str()) size = 10;
        size = std::clamp(size, 1, 1000); // larger glyphs would take any amount of memory
        std::wstring words = rest;
        for (wchar_t& c : words)
            c = static_cast<wchar_t>(std::towlower(c));
        return fontFor(face.c_str(), size, words.find(L"bold") != std::wstring::npos,
                       words.find(L"underline") != std::wstring::npos,
                       words.find(L"italic") != std::wstring::npos);
    }

    // "<i name>", "<i name 4 2>" (the third of four frames side by side), or a description
    // with file='...' and restype='...'.
    bool imageTag(State& st, Line& line, bool draw, const Tag& tag) {
        const std::wstring& arg = tag.argument;
        std::wstring name, type, counts;
        if (arg.find(L"file='") != std::wstring::npos || arg.find(L"res='") != std::wstring::npos) {
            size_t lastQuote = arg.rfind(L'\'');
            TDrawInfo info;
            info.Parse(arg.substr(0, lastQuote + 1).c_str(), nullptr, nullptr);
            name = info.sImageName.GetData();
            type = info.sResType.GetData();
            counts = arg.substr(lastQuote + 1);
        } else {
            size_t space = arg.find(L' ');
            name = arg.substr(0, space);
            counts = space == std::wstring::npos ? L"" : arg.substr(space + 1);
        }
        int values[2] = {1, 0};
        uiattr::ReadInts(counts.c_str(), values, 2);
        const int frames = std::max(values[0], 1);
        const int frame = values[1] >= 0 && values[1] < frames ? values[1] : 0;
        const TImageInfo* image = manager_->GetImageEx(name.c_str(), type.empty() ? nullptr : type.c_str());
        if (image == nullptr) {
            st.pos += tag.length;
            return true;
        }
        const int width = image->nX / frames, height = image->nY;
        const bool single = (style_ & DT_SINGLELINE) != 0;
        if (static_cast<long long>(st.x) + width > rc_.right && line.hasContent && !single) return false;
        st.pos += tag.length;
        grow(line, height + st.spacings.back());
        if (draw) {
            const int top = height < line.height ? line.top + (line.height - height) / 2
                                                 : line.top + line.height - height;
            const RECT dest{st.x + line.shift, top, st.x + line.shift + width, top + height};
            CRenderEngine::DrawImage(dc_, image->hBitmap, dest, rc_,
                                     RECT{frame * width, 0, (frame + 1) * width, height}, RECT{0, 0, 0, 0},
                                     image->bAlpha, 255);
        }
        imageBottom_ = std::max<long long>(imageBottom_, static_cast<long long>(line.top) + height);
        st.x = uirender::clampCoord(static_cast<long long>(st.x) + width);
        lineRight_ = std::max(lineRight_, st.x);
        line.hasContent = true;
        return true;
    }

    void layLine(State& st, Line& line, bool draw) {
        lineRight_ = rc_.left;
        st.x = rc_.left;
        st.linkStart = rc_.left;
        const bool single = (style_ & DT_SINGLELINE) != 0;
        while (st.pos < text_.size()) {
            const wchar_t c = text_[st.pos];
            if (c == L'\r') {
                ++st.pos;
                continue;
            }
            if (c == L'\n') {
                ++st.pos;
                if (!single) break;
                continue;
            }
            if (isOpening(c)) {
                Tag tag;
                wchar_t printed = 0;
                if (st.raw) {
                    if (isRawEnd(text_, st.pos) && readTag(text_, st.pos, tag)) {
                        st.pos += tag.length;
                        st.raw = false;
                        continue;
                    }
                } else if (readTag(text_, st.pos, tag)) {
                    if (!applyTag(st, line, draw, tag)) break;
                    continue;
                } else if (readEscape(text_, st.pos, printed)) {
                    std::wstring one(1, printed);
                    if (!escapeRun(st, line, draw, one)) break;
                    continue;
                }
            }
            if (!textRun(st, line, draw, runLength(st))) break;
        }
        // A link still open continues on the next line with a rectangle of its own; a line that
        // ended before any of it gets none.
        if (st.inLink && st.x > st.linkStart) addLinkRect(st, line);
        lineRight_ = std::max(lineRight_, st.x);
    }

    // An escape prints one character and takes three.
    bool escapeRun(State& st, Line& line, bool draw, const std::wstring& one) {
        TFontInfo* font = st.fonts.back();
        grow(line, fontLineHeight(st));
        const int width = measure(font, one.c_str(), 1);
        if (static_cast<long long>(st.x) + width > rc_.right && line.hasContent) return false;
        if (draw) drawRun(st, line, one.c_str(), 1);
        st.x = uirender::clampCoord(static_cast<long long>(st.x) + width);
        st.pos += 3;
        line.hasContent = true;
        lineRight_ = std::max(lineRight_, st.x);
        return true;
    }

    HDC dc_;
    CPaintManagerUI* manager_;
    RECT rc_;
    RECT clip_; // where drawing shows; link rectangles are kept inside it
    const Markup& text_;
    DWORD colour_;
    RECT* linkRects_;
    CUIString* linkTexts_;
    int linkCapacity_;
    TFontInfo* base_;
    UINT style_;
    std::wstring hovered_;
    std::unordered_map<TFontInfo*, TEXTMETRICW> metrics_;
    std::map<std::pair<TFontInfo*, std::wstring>, int> shortWidths_;
    SharedStack<TFontInfo*>::Arena fontArena_;
    SharedStack<DWORD>::Arena colourArena_;
    SharedStack<int>::Arena spacingArena_;
    int lineRight_ = 0;
    size_t runStart_ = 0, runEnd_ = 0; // the last run scanned
    bool runRaw_ = false;
    std::map<std::tuple<std::wstring, int, bool, bool, bool>, TFontInfo*> fontsUsed_;
    int fontsMade_ = 0;
    int widest_ = INT32_MIN;
    int bottom_ = INT32_MIN;
    long long imageBottom_ = INT32_MIN;

public:
    int imageBottom() const {
        return static_cast<int>(std::clamp<long long>(imageBottom_, INT32_MIN, INT32_MAX));
    }
};

} // namespace

void CRenderEngine::DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText,
                                 DWORD dwTextColor, RECT* prcLinks, CUIString* sLinks, int& nLinkRects,
                                 int iFont, UINT uStyle) {
    const int capacity = std::max(nLinkRects, 0);
    nLinkRects = 0;
    if (hDC == nullptr || pManager == nullptr || pstrText == nullptr || ::IsRectEmpty(&rc)) return;
    const bool draw = (uStyle & DT_CALCRECT) == 0;
    RECT area = uirender::clampRect(rc);

    // The link under the mouse (its text) takes the hover colour wherever it appears.
    std::wstring hovered;
    const POINT mouse = pManager->GetMousePos();
    if (prcLinks != nullptr && sLinks != nullptr)
        for (int i = 0; i < capacity; ++i)
            if (::PtInRect(&prcLinks[i], mouse)) {
                hovered = sLinks[i].GetData();
                break;
            }

    // Block alignment moves the whole text inside the rectangle by its measured size.
    if (draw && (uStyle & (DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM))) {
        RECT measured{0, 0, 9999, 100};
        int none = 0;
        DrawHtmlText(hDC, pManager, measured, pstrText, dwTextColor, nullptr, nullptr, none, iFont,
                     uStyle | DT_CALCRECT);
        const int w = measured.right - measured.left, h = measured.bottom - measured.top;
        if (uStyle & DT_SINGLELINE) {
            if (uStyle & DT_CENTER) {
                area.left = area.left + (area.right - area.left - w) / 2;
                area.right = area.left + w;
            } else if (uStyle & DT_RIGHT) {
                area.left = area.right - w;
            }
        }
        if (uStyle & DT_VCENTER) {
            area.top = area.top + (area.bottom - area.top - h) / 2;
            area.bottom = area.top + h;
        } else if (uStyle & DT_BOTTOM) {
            area.top = area.bottom - h;
        }
    }

    TFontInfo* baseFont = pManager->GetFontInfo(iFont);
    if (baseFont == nullptr || baseFont->hFont == nullptr) return;
    HRGN savedClip = nullptr;
    if (draw) {
        savedClip = uirender::saveClip(hDC);
        RECT clip = uirender::clampRect(rc);
        HRGN region = CreateRectRgnIndirect(&clip);
        ExtSelectClipRgn(hDC, region, RGN_AND);
        DeleteObject(region);
    }
    HGDIOBJ oldFont = SelectObject(hDC, baseFont->hFont);
    const int oldMode = SetBkMode(hDC, TRANSPARENT);
    const COLORREF oldText = SetTextColor(hDC, uirender::toColorRef(dwTextColor));
    const COLORREF oldBack = SetBkColor(hDC, uirender::toColorRef(pManager->GetDefaultSelectedBkColor()));

    const Markup text(pstrText);
    HtmlText layout(hDC, pManager, area, uirender::clampRect(rc), text, dwTextColor, prcLinks, sLinks,
                    capacity, baseFont, uStyle, hovered);
    nLinkRects = layout.run(draw);

    if (!draw) {
        rc.bottom = std::max(layout.bottom(), layout.imageBottom());
        rc.right = std::min<LONG>(rc.right, layout.widest());
    }
    SetBkColor(hDC, oldBack);
    SetTextColor(hDC, oldText);
    if (oldMode != 0) SetBkMode(hDC, oldMode);
    SelectObject(hDC, oldFont);
    if (draw) {
        SelectClipRgn(hDC, savedClip);
        if (savedClip != nullptr) DeleteObject(savedClip);
    }
}
