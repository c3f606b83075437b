// The layer's windowless text engine behind ITextServices: layout with word wrap, drawing with
// the layer's text functions, caret and selection by mouse and keys, editing commands, the
// clipboard, scrolling, and notifications to the host.
#include "ui/platform/richedit/text_document.h"
#include "ui/platform/textserv.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <cwchar>
#include <vector>

namespace uiplatform::richedit {

namespace {

// setLimit falls back to this value for a limit of zero or less.
constexpr long kDefaultLimit = 32767;
// The upper bound on limits from the host and from EM_LIMITTEXT and EM_EXLIMITTEXT.
constexpr long kMaxLimit = 0x7FFFFFF0;
// Lines scrolled for each WHEEL_DELTA of the wheel.
constexpr int kWheelLines = 3;

// GetKeyState sets the high bit of its SHORT result for a key that is down, which makes the result
// negative.
bool keyDown(int vk) {
    return GetKeyState(vk) < 0;
}

// Line breaks of any convention become the engine's paragraph mark; NULs end the text.
std::wstring normalise(const wchar_t* text, size_t count) {
    // For example, "a\r\nb\nc\rd" becomes a, mark, b, mark, c, mark, d. count bounds the read even
    // when no NUL comes, as with clipboard buffers sized by GlobalSize.
    std::wstring out;
    out.reserve(count);
    for (size_t i = 0; i < count && text[i]; ++i) {
        wchar_t c = text[i];
        if (c == L'\r') {
            if (i + 1 < count && text[i + 1] == L'\n') ++i;
            out += kParagraph;
        } else if (c == L'\n') {
            out += kParagraph;
        } else {
            out += c;
        }
    }
    return out;
}

// The result grows by one character per paragraph mark, which is why the lengths reported by
// WM_GETTEXTLENGTH and EM_GETTEXTLENGTHEX with GTL_USECRLF are taken from this form.
std::wstring withCrLf(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (c == kParagraph)
            out += L"\r\n";
        else
            out += c;
    }
    return out;
}

struct Line {
    long start = 0;  // first character
    long length = 0; // characters shown (no paragraph mark)
    // next equals start + length for a wrapped line, and is one more when the line ends at a
    // paragraph mark, skipping the mark.
    long next = 0;   // first character of the next line
    int width = 0;
    // For example, characters 8, 8 and 4 pixels wide give dx {8, 16, 20}, so dx.back() is the
    // line's width.
    std::vector<int> dx; // dx[i]: width of the first i + 1 characters
};

// Layout is cached in lines_ and is rebuilt by layout() only when dirty_ is set or the view's
// width changes, so every method that reads lines_ calls layout() first. Edits go through
// replaceSelection and then contentChanged, and every caret move goes through afterCaretMove.
class TextServices final : public ITextServices {
public:
    // The host outlives the engine (it owns it): no reference is taken, so that the two never
    // keep each other alive.
    explicit TextServices(ITextHost* host) : host_(host) {
        // A mask of all ones asks the host for every property bit at once.
        DWORD bits = 0;
        host_->TxGetPropertyBits(~0u, &bits);
        bits_ = bits;
        DWORD limit = 0;
        host_->TxGetMaxLength(&limit);
        // The cap keeps the limit within a long, and setLimit turns a host limit of 0 into
        // kDefaultLimit.
        setLimit(static_cast<long>(std::min<DWORD>(limit, kMaxLimit)));
        WCHAR pw = 0;
        host_->TxGetPasswordChar(&pw);
        // The host's password character is used only when it is non-zero.
        passwordChar_ = pw ? pw : L'*';
    }

    // refs_ starts at 1, so the pointer returned by CreateTextServices already holds one
    // reference; the last Release deletes the engine.
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    HRESULT TxSendMessage(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* plresult) override;
    HRESULT TxDraw(HDC hdc, LPCRECT bounds, LPCRECT update, LONG viewId) override;
    // The layout runs first so that contentWidth_ is current; the bar is enabled only while the
    // content is wider than the page.
    HRESULT TxGetHScroll(LONG* plMin, LONG* plMax, LONG* plPos, LONG* plPage, BOOL* pfEnabled) override {
        layout();
        RECT v = view();
        int page = v.right - v.left;
        setOut(plMin, 0L);
        setOut(plMax, static_cast<LONG>(std::max(contentWidth_, 0)));
        setOut(plPos, static_cast<LONG>(xScroll_));
        setOut(plPage, static_cast<LONG>(page));
        setOut(pfEnabled, static_cast<BOOL>(contentWidth_ > page));
        return S_OK;
    }
    // The content height is the line count times the line height: 10 lines of 16 pixels give 160,
    // which enables the bar in a 100-pixel view.
    HRESULT TxGetVScroll(LONG* plMin, LONG* plMax, LONG* plPos, LONG* plPage, BOOL* pfEnabled) override {
        layout();
        RECT v = view();
        int page = v.bottom - v.top;
        int content = static_cast<int>(lines_.size()) * lineHeight_;
        setOut(plMin, 0L);
        setOut(plMax, static_cast<LONG>(content));
        setOut(plPos, static_cast<LONG>(yScroll_));
        setOut(plPage, static_cast<LONG>(page));
        setOut(pfEnabled, static_cast<BOOL>(content > page));
        return S_OK;
    }
    // S_FALSE outside the view leaves the cursor to the host.
    HRESULT OnTxSetCursor(LPCRECT client, INT x, INT y) override {
        RECT v = client ? *client : view();
        POINT pt{x, y};
        if (!PtInRect(&v, pt)) return S_FALSE;
        host_->TxSetCursor(LoadCursorW(nullptr, IDC_IBEAM), TRUE);
        return S_OK;
    }
    // dirty_ forces a fresh layout; updateCaret shows the caret only when the engine is also
    // focused.
    HRESULT OnTxInPlaceActivate(LPCRECT) override {
        active_ = true;
        dirty_ = true;
        updateCaret();
        return S_OK;
    }
    HRESULT OnTxInPlaceDeactivate() override {
        active_ = false;
        host_->TxShowCaret(FALSE);
        return S_OK;
    }
    HRESULT OnTxUIActivate() override { return S_OK; }
    HRESULT OnTxUIDeactivate() override { return S_OK; }
    // The text comes back with the engine's '\r' paragraph marks, not CR LF.
    HRESULT TxGetText(std::wstring* text) override {
        if (!text) return E_POINTER;
        *text = doc_.text();
        return S_OK;
    }
    // No EN_CHANGE is sent for this, unlike WM_SETTEXT.
    HRESULT TxSetText(LPCWSTR text) override {
        setAllText(text ? text : L"", false);
        return S_OK;
    }
    // An empty text still measures as one line tall.
    HRESULT TxGetNaturalSize(HDC, LONG* width, LONG* height) override {
        layout();
        setOut(width, static_cast<LONG>(contentWidth_));
        setOut(height,
               static_cast<LONG>(std::max<size_t>(lines_.size(), 1) * static_cast<size_t>(lineHeight_)));
        return S_OK;
    }
    // Only the bits under mask change; the rest keep their current values.
    HRESULT OnTxPropertyBitsChange(DWORD mask, DWORD bits) override {
        bits_ = (bits_ & ~mask) | (bits & mask);
        if (mask & TXTBIT_MAXLENGTHCHANGE) {
            DWORD limit = 0;
            host_->TxGetMaxLength(&limit);
            setLimit(static_cast<long>(std::min<DWORD>(limit, kMaxLimit)));
        }
        if (mask & TXTBIT_USEPASSWORD) {
            WCHAR pw = 0;
            host_->TxGetPasswordChar(&pw);
            // A zero password character from the host leaves the current one in place.
            if (pw) passwordChar_ = pw;
        }
        if (mask & TXTBIT_CHARFORMATCHANGE) fontDirty_ = true;
        // The cut goes through reset, so the undo history is emptied as well.
        if (!multiLine() && doc_.text().find(kParagraph) != std::wstring::npos) {
            // A box that became single-line keeps its first line only.
            std::wstring first = doc_.text().substr(0, doc_.text().find(kParagraph));
            doc_.reset(first);
        }
        dirty_ = true;
        invalidate();
        return S_OK;
    }

private:
    // The destructor is private, so the engine is destroyed only through Release.
    ~TextServices() {
        if (font_) DeleteObject(font_);
    }

    // A null out-pointer is skipped, which lets callers ask for only some of the values.
    template <class T, class U> static void setOut(T* p, U v) {
        if (p) *p = static_cast<T>(v);
    }

    bool multiLine() const { return (bits_ & TXTBIT_MULTILINE) != 0; }
    bool readOnly() const { return (bits_ & TXTBIT_READONLY) != 0; }
    bool password() const { return (bits_ & TXTBIT_USEPASSWORD) != 0; }
    // Wrapping applies only to multi-line boxes.
    bool wordWrap() const { return multiLine() && (bits_ & TXTBIT_WORDWRAP) != 0; }

    void setLimit(long limit) { limit_ = limit <= 0 ? kDefaultLimit : limit; }

    // The client rectangle is shrunk by the host's inset, and never below zero size: a
    // 100-pixel-wide client with insets of 60 on each side gives a width of 0.
    RECT view() const {
        RECT rc{};
        host_->TxGetClientRect(&rc);
        RECT inset{};
        if (SUCCEEDED(host_->TxGetViewInset(&inset))) {
            rc.left += inset.left;
            rc.top += inset.top;
            rc.right -= inset.right;
            rc.bottom -= inset.bottom;
        }
        if (rc.right < rc.left) rc.right = rc.left;
        if (rc.bottom < rc.top) rc.bottom = rc.top;
        return rc;
    }

    // ---- format ----

    const CHARFORMAT2W& format() {
        // The host's format is read afresh on each call; when the host has none, the fallback
        // defaults are filled in once, with a zero cbSize marking them as not yet set.
        const CHARFORMAT2W* cf = nullptr;
        if (SUCCEEDED(host_->TxGetCharFormat(&cf)) && cf)
            base_ = *cf;
        else if (base_.cbSize == 0) {
            base_.cbSize = sizeof(base_);
            base_.yHeight = 180;
            wcscpy(base_.szFaceName, L"Microsoft YaHei");
            base_.dwEffects = CFE_AUTOCOLOR;
        }
        effective_ = base_;
        // Our own changes (EM_SETCHARFORMAT) go over the host's defaults.
        DWORD m = override_.dwMask;
        if (m & CFM_COLOR) {
            effective_.crTextColor = override_.crTextColor;
            // The auto-colour bit travels with CFM_COLOR, so an explicit colour turns the host's
            // auto colour off.
            effective_.dwEffects =
                (effective_.dwEffects & ~CFE_AUTOCOLOR) | (override_.dwEffects & CFE_AUTOCOLOR);
        }
        if (m & CFM_SIZE) effective_.yHeight = override_.yHeight;
        if (m & CFM_FACE) wcscpy(effective_.szFaceName, override_.szFaceName);
        for (DWORD bit : {static_cast<DWORD>(CFM_BOLD), static_cast<DWORD>(CFM_ITALIC),
                          static_cast<DWORD>(CFM_UNDERLINE)})
            if (m & bit) effective_.dwEffects = (effective_.dwEffects & ~bit) | (override_.dwEffects & bit);
        return effective_;
    }

    COLORREF textColor() {
        const CHARFORMAT2W& cf = format();
        // With auto colour, the text takes the host's window-text system colour.
        return (cf.dwEffects & CFE_AUTOCOLOR) ? host_->TxGetSysColor(COLOR_WINDOWTEXT) : cf.crTextColor;
    }

    int alignment() {
        const PARAFORMAT* pf = nullptr;
        if (SUCCEEDED(host_->TxGetParaFormat(&pf)) && pf && (pf->dwMask & PFM_ALIGNMENT))
            return pf->wAlignment;
        return PFA_LEFT;
    }

    // A DC to measure with: the host's, else one of our own.
    struct MeasureDc {
        ITextHost* host;
        HDC dc;
        bool own;
        HGDIOBJ old = nullptr;
        MeasureDc(ITextHost* h, HFONT font) : host(h), dc(h->TxGetDC()), own(false) {
            if (!dc) {
                dc = CreateCompatibleDC(nullptr);
                own = true;
            }
            if (dc && font) old = SelectObject(dc, font);
        }
        ~MeasureDc() {
            if (!dc) return;
            if (old) SelectObject(dc, old);
            if (own)
                DeleteDC(dc);
            else
                host->TxReleaseDC(dc);
        }
    };

    // Twips become pixels at 96 per inch, rounded: (180 × 96 + 720) / 1440 = 12 in integer
    // division, so lfHeight is -12, a character height. A result of zero also falls back to -12.
    void ensureFont() {
        if (font_ && !fontDirty_) return;
        const CHARFORMAT2W& cf = format();
        LOGFONTW lf{};
        lf.lfHeight = -static_cast<LONG>((static_cast<long long>(cf.yHeight) * 96 + 720) / 1440);
        if (lf.lfHeight == 0) lf.lfHeight = -12;
        lf.lfWeight = (cf.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (cf.dwEffects & CFE_ITALIC) ? 1 : 0;
        lf.lfUnderline = (cf.dwEffects & CFE_UNDERLINE) ? 1 : 0;
        lf.lfCharSet = DEFAULT_CHARSET;
        // lf is zero-initialised and at most LF_FACESIZE - 1 characters are copied, so the face
        // name stays terminated.
        wcsncpy(lf.lfFaceName, cf.szFaceName, LF_FACESIZE - 1);
        if (font_) DeleteObject(font_);
        font_ = CreateFontIndirectW(&lf);
        fontDirty_ = false;
        // New metrics invalidate the line breaks, so the layout is redone.
        dirty_ = true;
        MeasureDc m(host_, font_);
        TEXTMETRICW tm{};
        // lineHeight_ stays at its old value when no DC or metrics can be had, and is never below
        // 1.
        if (m.dc && GetTextMetricsW(m.dc, &tm)) lineHeight_ = std::max<int>(1, tm.tmHeight);
    }

    // ---- layout ----

    std::wstring shown(long start, long count) const {
        // A password box shows one mask character per real character, so positions and widths stay
        // aligned with the text.
        if (password()) return std::wstring(static_cast<size_t>(count), passwordChar_);
        return doc_.text().substr(static_cast<size_t>(start), static_cast<size_t>(count));
    }

    // Without a DC, or for an empty string, dx is all zeros and the width is 0.
    void measure(HDC dc, const std::wstring& s, std::vector<int>* dx, int* width) {
        dx->assign(s.size(), 0);
        SIZE size{};
        if (!s.empty() && dc)
            GetTextExtentExPointW(dc, s.c_str(), static_cast<int>(s.size()), 0, nullptr, dx->data(), &size);
        *width = static_cast<int>(size.cx);
    }

    static bool breakableAfter(wchar_t c, wchar_t next) {
        // A break may come after a run of spaces, just before the next non-space: in "ab cd" the
        // break falls between the space and the "c".
        if (classOf(c) == CharClass::Space) return classOf(next) != CharClass::Space;
        // Ideographs may break anywhere.
        return (c >= 0x2E80 && c < 0xA000) || (next >= 0x2E80 && next < 0xA000) ||
               (c >= 0xF900 && c < 0xFB00);
    }

    void layout() {
        ensureFont();
        RECT v = view();
        int width = v.right - v.left;
        // The cached lines stay valid until the text, the font or the view's width changes.
        if (!dirty_ && width == layoutWidth_) return;
        layoutWidth_ = width;
        dirty_ = false;
        lines_.clear();
        contentWidth_ = 0;
        MeasureDc m(host_, font_);
        // A password box breaks its lines by what it shows, not by the hidden spaces.
        std::wstring masked;
        if (password()) {
            masked = doc_.text();
            for (wchar_t& c : masked)
                if (c != kParagraph) c = passwordChar_;
        }
        const std::wstring& t = password() ? masked : doc_.text();
        long n = doc_.length();
        long start = 0;
        for (;;) {
            long end = start;
            while (end < n && t[static_cast<size_t>(end)] != kParagraph)
                ++end;
            // One paragraph: [start, end), broken into lines when wrapping.
            long pos = start;
            // The do-while gives even an empty paragraph one line to hold the caret.
            do {
                Line line;
                line.start = pos;
                line.length = end - pos;
                measure(m.dc, shown(pos, line.length), &line.dx, &line.width);
                // Only a line wider than the view, with more than one character, is cut; a
                // zero-width view never wraps.
                if (wordWrap() && width > 0 && line.width > width && line.length > 1) {
                    long fit = 0;
                    // fit counts the characters whose right edge is within the width: dx {10, 20,
                    // 30, 40} with width 25 gives 2.
                    while (fit < line.length && line.dx[static_cast<size_t>(fit)] <= width)
                        ++fit;
                    // At least one character always goes on a line, so the loop always advances.
                    if (fit == 0) fit = 1;
                    long cut = 0;
                    // Search backwards from the fit for a break point. Example: "ab cd" with dx
                    // {8, 16, 20, 28, 36} and width 30 gives fit 4; k = 4 falls between "c" and
                    // "d", k = 3 between the space and "c", so the cut is 3 and the line is "ab ".
                    for (long k = fit; k > 0; --k) {
                        // Spaces at a break hang past the edge.
                        long at = pos + k;
                        if (at < end &&
                            breakableAfter(t[static_cast<size_t>(at - 1)], t[static_cast<size_t>(at)])) {
                            cut = k;
                            break;
                        }
                    }
                    if (cut == 0) {
                        // A word longer than the line: also take its spaces with it.
                        cut = fit;
                    }
                    // Spaces right after the cut join this line, so the next line starts with
                    // visible text.
                    while (pos + cut < end && classOf(t[static_cast<size_t>(pos + cut)]) == CharClass::Space)
                        ++cut;
                    line.length = cut;
                    line.dx.resize(static_cast<size_t>(cut));
                    // After the resize, the last dx entry is the width of the kept part.
                    line.width = cut ? line.dx.back() : 0;
                }
                line.next = pos + line.length;
                // The last line of a paragraph steps over its mark, unless the paragraph ends the
                // text.
                if (line.next == end) line.next = end < n ? end + 1 : end;
                contentWidth_ = std::max(contentWidth_, line.width);
                lines_.push_back(std::move(line));
                // The next line starts right after this one's characters; the mark is not counted
                // in line.length.
                pos = lines_.back().start + lines_.back().length;
            } while (pos < end);
            if (end >= n) break;
            start = end + 1;
            // A paragraph mark at the very end opens a line of its own, where the caret after it
            // can sit.
            if (start == n) {
                // The paragraph mark at the very end opens an empty last line.
                Line last;
                last.start = last.next = n;
                lines_.push_back(last);
                break;
            }
        }
        // Empty text still gets one empty line, so lines_[0] always exists.
        if (lines_.empty()) lines_.push_back(Line{});
        clampScroll();
        updateScrollBars();
    }

    size_t lineOf(long pos) {
        layout();
        // The scan returns the first line whose successor starts after pos, so a wrap point
        // belongs to the later line; caretLine makes up for that.
        for (size_t i = 0; i + 1 < lines_.size(); ++i)
            if (pos < lines_[i + 1].start) return i;
        return lines_.size() - 1;
    }

    int alignOffset(const Line& line, int width) {
        int a = alignment();
        // A line wider than the view gets no negative offset: a 40-pixel line in a 100-pixel view
        // is offset 30 when centred and 60 when right-aligned.
        if (a == PFA_CENTER) return std::max(0, (width - line.width) / 2);
        if (a == PFA_RIGHT) return std::max(0, width - line.width);
        return 0;
    }

    // Positions before the line give 0; positions past its characters, such as its paragraph mark,
    // give the line's right edge.
    int xIn(const Line& line, long pos) const {
        long k = pos - line.start;
        if (k <= 0) return 0;
        if (k > line.length) k = line.length;
        return line.dx[static_cast<size_t>(k - 1)];
    }

    POINT pointOf(long pos) {
        layout();
        return pointOn(pos, lineOf(pos));
    }

    // Where `pos` shows on line `li`: a wrap point is both the end of one line and the start of
    // the next.
    POINT pointOn(long pos, size_t li) {
        RECT v = view();
        const Line& line = lines_[li];
        return POINT{v.left + alignOffset(line, v.right - v.left) + xIn(line, pos) - xScroll_,
                     v.top + static_cast<int>(li) * lineHeight_ - yScroll_};
    }

    // True when line `li` goes on in the next line without a paragraph mark between them.
    bool wraps(size_t li) const {
        // A wrapped line ends exactly where the next one begins; a paragraph mark leaves a gap of
        // one position.
        return li + 1 < lines_.size() && lines_[li].start + lines_[li].length == lines_[li + 1].start;
    }

    // The line the caret shows on: a caret put at a wrap point from the line above (End, a click
    // past that line's end) stays at that line's end instead of jumping to the next line's start.
    size_t caretLine() {
        size_t li = lineOf(doc_.active());
        // This holds only when lineEndCaret_ still equals the caret's position, so any later move
        // without a line-end flag drops it.
        if (li > 0 && lineEndCaret_ == doc_.active() && lines_[li].start == doc_.active() && wraps(li - 1))
            return li - 1;
        return li;
    }

    // The character boundary nearest to a point; `atLineEnd` tells a hit past the end of a
    // wrapped line (its end, not the next line's start). Any point is taken, however far away.
    long posFromPoint(POINT pt, bool* atLineEnd = nullptr) {
        layout();
        RECT v = view();
        // long long keeps far-away points from overflowing; rows above the text map to the first
        // line and rows below it to the last.
        const long long dy = static_cast<long long>(pt.y) - v.top + yScroll_;
        const long long li = std::clamp<long long>(dy < 0 ? 0 : dy / std::max(1, lineHeight_), 0,
                                                   static_cast<long long>(lines_.size()) - 1);
        const Line& line = lines_[static_cast<size_t>(li)];
        const long long x =
            static_cast<long long>(pt.x) - v.left - alignOffset(line, v.right - v.left) + xScroll_;
        long k = 0;
        int prev = 0;
        for (; k < line.length; ++k) {
            int next = line.dx[static_cast<size_t>(k)];
            // A point chooses the nearer edge of a character: with dx {10, 20}, x = 4 gives 0, and
            // x = 6 passes the midpoint 5 but not 15, giving 1.
            if (x < (prev + next) / 2) break;
            prev = next;
        }
        // atLineEnd is set only for a hit past the last character of a line that wraps.
        if (atLineEnd) *atLineEnd = k == line.length && k > 0 && wraps(static_cast<size_t>(li));
        return line.start + k;
    }

    void clampScroll() {
        RECT v = view();
        int maxY = std::max(0, static_cast<int>(lines_.size()) * lineHeight_ - (v.bottom - v.top));
        yScroll_ = std::clamp(yScroll_, 0, maxY);
        // The extra pixel leaves room for the caret after the widest line.
        int maxX = std::max(0, contentWidth_ + 1 - (v.right - v.left));
        xScroll_ = std::clamp(xScroll_, 0, maxX);
        // A single-line box never scrolls vertically.
        if (!multiLine()) yScroll_ = 0;
    }

    // Only the bars named in the host's scroll-bar bits are touched; the range ends at content
    // minus page, the largest valid scroll offset.
    void updateScrollBars() {
        DWORD bars = 0;
        host_->TxGetScrollBars(&bars);
        RECT v = view();
        if (bars & WS_VSCROLL) {
            int content = static_cast<int>(lines_.size()) * lineHeight_, page = v.bottom - v.top;
            host_->TxSetScrollRange(SB_VERT, 0, std::max(0, content - page), FALSE);
            host_->TxSetScrollPos(SB_VERT, yScroll_, TRUE);
            host_->TxShowScrollBar(SB_VERT, content > page || (bars & ES_DISABLENOSCROLL));
        }
        if (bars & WS_HSCROLL) {
            int page = v.right - v.left;
            host_->TxSetScrollRange(SB_HORZ, 0, std::max(0, contentWidth_ + 1 - page), FALSE);
            host_->TxSetScrollPos(SB_HORZ, xScroll_, TRUE);
            host_->TxShowScrollBar(SB_HORZ, contentWidth_ + 1 > page || (bars & ES_DISABLENOSCROLL));
        }
    }

    // Every direct change to a scroll offset ends here, so the offsets are clamped before the
    // bars, caret and redraw use them.
    void scrolled() {
        clampScroll();
        updateScrollBars();
        updateCaret();
        invalidate();
    }

    // A scroll bar's request: lines, pages, the thumb or an end, vertical or sideways.
    void scrollBy(bool vertical, WORD code, WORD thumb) {
        layout();
        RECT v = view();
        // A horizontal line step is half a line height; a page is at least one line.
        const int line = vertical ? std::max(1, lineHeight_) : std::max(1, lineHeight_ / 2);
        const int page = std::max(line, vertical ? v.bottom - v.top : v.right - v.left);
        int& at = vertical ? yScroll_ : xScroll_;
        long long to = at;
        switch (code) {
        case SB_LINEUP:
            to -= line;
            break;
        case SB_LINEDOWN:
            to += line;
            break;
        case SB_PAGEUP:
            to -= page;
            break;
        case SB_PAGEDOWN:
            to += page;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // The thumb value comes from a 16-bit field, so it cannot reach offsets above 65535;
            // EM_SETSCROLLPOS can.
            to = thumb;
            break;
        case SB_TOP:
            to = 0;
            break;
        case SB_BOTTOM:
            // INT_MAX is cut to the real bottom by clampScroll inside scrolled().
            to = INT_MAX;
            break;
        default:
            // Codes not listed here, such as SB_ENDSCROLL, change nothing.
            return;
        }
        at = static_cast<int>(std::clamp<long long>(to, 0, INT_MAX));
        scrolled();
    }

    // Scrolls so that the caret can be seen.
    void scrollToCaret() {
        layout();
        RECT v = view();
        size_t li = caretLine();
        const Line& line = lines_[li];
        int w = v.right - v.left, h = v.bottom - v.top;
        int x = alignOffset(line, w) + xIn(line, doc_.active());
        if (!wordWrap()) {
            // The view jumps ahead by a margin of min(w / 3, 20): with w = 90, a caret at x 100
            // and xScroll_ 0, the new xScroll_ is 100 - 90 + 1 + 20 = 31, which puts the caret at
            // 69.
            if (x - xScroll_ >= w) xScroll_ = x - w + 1 + std::min(w / 3, 20);
            if (x - xScroll_ < 0) xScroll_ = std::max(0, x - std::min(w / 3, 20));
        } else {
            // A wrapping view never needs sideways scrolling.
            xScroll_ = 0;
        }
        int y = static_cast<int>(li) * lineHeight_;
        if (multiLine()) {
            if (y + lineHeight_ - yScroll_ > h) yScroll_ = y + lineHeight_ - h;
            // In a view shorter than a line the line's top stays in sight.
            if (y - yScroll_ < 0) yScroll_ = y;
        }
        clampScroll();
        updateScrollBars();
    }

    // ---- caret, notifications ----

    void invalidate() { host_->TxInvalidateRect(nullptr, FALSE); }

    // The caret is one pixel wide and one line tall, shown only while the engine has both focus
    // and in-place activation.
    void updateCaret() {
        if (!focused_ || !active_) return;
        layout();
        POINT p = pointOn(doc_.active(), caretLine());
        host_->TxCreateCaret(nullptr, 1, lineHeight_);
        host_->TxSetCaretPos(p.x, p.y);
        host_->TxShowCaret(TRUE);
    }

    void selectionChanged() {
        long a = doc_.selMin(), b = doc_.selMax();
        // EN_SELCHANGE goes out only when the selected range really changed, not on every caret
        // update.
        if (a == lastSelMin_ && b == lastSelMax_) return;
        lastSelMin_ = a;
        lastSelMax_ = b;
        if (eventMask_ & ENM_SELCHANGE) {
            SELCHANGE sc{};
            sc.nmhdr.code = EN_SELCHANGE;
            sc.chrg = CHARRANGE{static_cast<LONG>(a), static_cast<LONG>(b)};
            sc.seltyp = static_cast<WORD>(a == b ? SEL_EMPTY : (SEL_TEXT | (b - a > 1 ? SEL_MULTICHAR : 0)));
            host_->TxNotify(EN_SELCHANGE, &sc);
        }
    }

    // Every move of the caret ends here; `lineEnd` is the caret's position when it was put at the
    // end of a wrapped line, else -1.
    void afterCaretMove(long lineEnd = -1) {
        lineEndCaret_ = lineEnd;
        scrollToCaret();
        updateCaret();
        invalidate();
        selectionChanged();
    }

    // dirty_ is set before afterCaretMove, so the scroll to the caret works on the new layout.
    void contentChanged() {
        modified_ = true;
        dirty_ = true;
        afterCaretMove();
        if (eventMask_ & ENM_CHANGE) host_->TxNotify(EN_CHANGE, nullptr);
        if (eventMask_ & ENM_REQUESTRESIZE) {
            REQRESIZE rr{};
            rr.nmhdr.code = EN_REQUESTRESIZE;
            RECT v = view();
            layout();
            // The requested rectangle is the content's size, anchored at the view's top-left
            // corner.
            rr.rc = RECT{v.left, v.top, v.left + contentWidth_,
                         v.top + static_cast<int>(lines_.size()) * lineHeight_};
            host_->TxNotify(EN_REQUESTRESIZE, &rr);
        }
    }

    // ---- editing ----

    // What may go in at the selection: single-line boxes keep the first line, and the limit
    // takes only as much as fits. False when nothing at all fits though something was given.
    bool fit(std::wstring* text) {
        if (!multiLine()) {
            size_t brk = text->find(kParagraph);
            if (brk != std::wstring::npos) text->resize(brk);
        }
        // The room counts the selection as freed: with a limit of 10, a length of 8 and 3
        // characters selected, the room is 5, so "abcdefg" becomes "abcde" and EN_MAXTEXT is sent.
        long room = limit_ - (doc_.length() - (doc_.selMax() - doc_.selMin()));
        if (room < 0) room = 0;
        if (static_cast<long>(text->size()) > room) {
            bool any = room > 0;
            text->resize(static_cast<size_t>(room));
            host_->TxNotify(EN_MAXTEXT, nullptr);
            // false only when the room was zero, so not a single character could go in.
            return any;
        }
        return true;
    }

    bool replaceSelection(std::wstring text, bool undoable, bool typing = false) {
        bool whole = fit(&text);
        // With nothing fitting and no selection, the text stays as it was; with a selection, the
        // cut-down text still replaces it.
        if (!whole && !doc_.hasSelection()) return false;
        if (text.empty() && !doc_.hasSelection()) return whole;
        doc_.replaceSelection(text, undoable, typing);
        contentChanged();
        return whole;
    }

    void setAllText(const wchar_t* text, bool notify) {
        // text must be NUL-terminated; the text is cut to one line and to the limit without
        // EN_MAXTEXT, and reset empties the undo history.
        std::wstring t = normalise(text, wcslen(text));
        if (!multiLine()) {
            size_t brk = t.find(kParagraph);
            if (brk != std::wstring::npos) t.resize(brk);
        }
        if (static_cast<long>(t.size()) > limit_) t.resize(static_cast<size_t>(limit_));
        doc_.reset(t);
        xScroll_ = yScroll_ = 0;
        modified_ = false;
        dirty_ = true;
        afterCaretMove();
        if (notify && (eventMask_ & ENM_CHANGE)) host_->TxNotify(EN_CHANGE, nullptr);
    }

    void copy() {
        // A password box never hands its text out.
        if (!doc_.hasSelection() || password()) return;
        std::wstring text = withCrLf(doc_.selectedText());
        if (!OpenClipboard(nullptr)) return;
        EmptyClipboard();
        // The copy includes the terminator. Once SetClipboardData succeeds, the clipboard owns the
        // memory; otherwise it is freed here.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        if (h) {
            wmemcpy(static_cast<wchar_t*>(GlobalLock(h)), text.c_str(), text.size() + 1);
            GlobalUnlock(h);
            if (!SetClipboardData(CF_UNICODETEXT, h)) GlobalFree(h);
        }
        CloseClipboard();
    }

    bool paste() {
        if (readOnly()) return false;
        if (!OpenClipboard(nullptr)) return false;
        std::wstring text;
        bool any = false;
        if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
            if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
                // GlobalSize may be larger than the text, and normalise stops at the first NUL.
                size_t n = GlobalSize(h) / sizeof(wchar_t);
                text = normalise(p, n);
                any = true;
                GlobalUnlock(h);
            }
        }
        CloseClipboard();
        if (!any) return false;
        // Ending the group before and after the paste makes the paste an undo step of its own, and
        // the typing after it starts a new one.
        doc_.stopGrouping();
        replaceSelection(text, true);
        doc_.stopGrouping();
        return true;
    }

    bool cut() {
        if (readOnly() || password() || !doc_.hasSelection()) return false;
        // The text goes to the clipboard before it is removed.
        copy();
        replaceSelection(std::wstring(), true);
        return true;
    }

    bool clear() {
        if (readOnly() || !doc_.hasSelection()) return false;
        replaceSelection(std::wstring(), true);
        return true;
    }

    void moveCaret(long to, bool extend, bool atLineEnd = false) {
        // Extending keeps the anchor and moves only the active end.
        if (extend)
            doc_.select(doc_.anchor(), to);
        else
            doc_.select(to, to);
        afterCaretMove(atLineEnd ? to : -1);
    }

    bool onChar(wchar_t c) {
        // WM_CHAR brings UTF-16: a surrogate pair becomes one character.
        auto u = static_cast<uint32_t>(c);
        // A high surrogate is held until its low half arrives; a low half with no high one before
        // it is dropped.
        if (u >= 0xD800 && u < 0xDC00) {
            highSurrogate_ = u;
            return true;
        }
        if (u >= 0xDC00 && u < 0xE000) {
            if (!highSurrogate_) return true;
            // For example, D83D then DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            u = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (u - 0xDC00);
            c = static_cast<wchar_t>(u);
        }
        highSurrogate_ = 0;
        // Tab passes the control-character filter and is typed like any other character.
        if (u == L'\t') {
            if (readOnly()) return true;
        } else if (u < 0x20 || u == 0x7F) {
            return true; // control characters: the key itself did its work in WM_KEYDOWN
        }
        if (readOnly()) return true;
        // typing = true lets this character join the word being typed in the undo history.
        replaceSelection(std::wstring(1, c), true, true);
        return true;
    }

    // Word moves; a password box is one word, so that its caret tells nothing of what is hidden.
    long wordBefore(long pos) const { return password() ? 0 : doc_.wordStartBefore(pos); }
    long wordAfter(long pos) const { return password() ? doc_.length() : doc_.wordStartAfter(pos); }

    // From the caret's line `lines` lines up or down, keeping the column it started in.
    long verticalMove(int lines, bool* atLineEnd) {
        layout();
        long li = static_cast<long>(caretLine());
        RECT v = view();
        // preferredX_ survives a run of Up and Down presses, so the caret returns to its column
        // after passing through short lines.
        if (preferredX_ < 0) preferredX_ = pointOn(doc_.active(), static_cast<size_t>(li)).x;
        long target = std::clamp<long>(li + lines, 0, static_cast<long>(lines_.size()) - 1);
        // The target point is the middle of the target row, which posFromPoint turns into a
        // position.
        int y = v.top + static_cast<int>(target) * lineHeight_ - yScroll_ + lineHeight_ / 2;
        return posFromPoint(POINT{preferredX_, y}, atLineEnd);
    }

    bool onKeyDown(UINT vk) {
        bool shift = keyDown(VK_SHIFT), ctrl = keyDown(VK_CONTROL);
        long caret = doc_.active();
        layout();
        int keepPreferred = preferredX_;
        // preferredX_ is cleared for every key; only the vertical keys put it back.
        preferredX_ = -1;
        switch (vk) {
        case VK_LEFT:
            // Without Shift or Ctrl, Left on a selection collapses it to its start and Right to
            // its end, instead of moving a character.
            if (!shift && doc_.hasSelection() && !ctrl)
                moveCaret(doc_.selMin(), false);
            else
                moveCaret(ctrl ? wordBefore(caret) : std::max(0L, caret - 1), shift);
            return true;
        case VK_RIGHT:
            if (!shift && doc_.hasSelection() && !ctrl)
                moveCaret(doc_.selMax(), false);
            else
                moveCaret(ctrl ? wordAfter(caret) : std::min(doc_.length(), caret + 1), shift);
            return true;
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT: {
            if (!multiLine()) {
                // One line: up and down move like left and right.
                if (vk == VK_UP)
                    moveCaret(std::max(0L, caret - 1), shift);
                else if (vk == VK_DOWN)
                    moveCaret(std::min(doc_.length(), caret + 1), shift);
                return true;
            }
            RECT v = view();
            // A page is the number of whole lines in the view, at least 1.
            int page = std::max(1, (v.bottom - v.top) / std::max(1, lineHeight_));
            int step = vk == VK_UP ? -1 : vk == VK_DOWN ? 1 : vk == VK_PRIOR ? -page : page;
            preferredX_ = keepPreferred;
            bool atLineEnd = false;
            long to = verticalMove(step, &atLineEnd);
            if (vk == VK_PRIOR || vk == VK_NEXT) {
                // Page Up and Page Down also scroll the view by the same number of lines.
                yScroll_ += step * lineHeight_;
                clampScroll();
            }
            // The column is kept across the move, so the next vertical key reuses it.
            int x = preferredX_;
            moveCaret(to, shift, atLineEnd);
            preferredX_ = x;
            return true;
        }
        case VK_HOME:
            moveCaret(ctrl ? 0 : lines_[caretLine()].start, shift);
            return true;
        case VK_END: {
            if (ctrl) {
                moveCaret(doc_.length(), shift);
                return true;
            }
            const size_t li = caretLine();
            // When the line wraps, the End position is flagged as a line-end caret, so it shows on
            // this line and not at the start of the next.
            moveCaret(lines_[li].start + lines_[li].length, shift, wraps(li));
            return true;
        }
        case VK_BACK:
            if (readOnly()) return true;
            if (doc_.hasSelection()) {
                replaceSelection(std::wstring(), true);
            } else if (caret > 0) {
                // Backspace without a selection first selects the character, or with Ctrl the
                // word, before the caret, then deletes it as a replacement.
                doc_.select(ctrl ? wordBefore(caret) : caret - 1, caret);
                replaceSelection(std::wstring(), true);
            }
            return true;
        case VK_DELETE:
            // Shift+Delete cuts, even in a read-only box, where cut itself refuses.
            if (shift && !ctrl) {
                cut();
                return true;
            }
            if (readOnly()) return true;
            if (doc_.hasSelection()) {
                replaceSelection(std::wstring(), true);
            } else if (caret < doc_.length()) {
                doc_.select(caret, ctrl ? wordAfter(caret) : caret + 1);
                replaceSelection(std::wstring(), true);
            }
            return true;
        case VK_RETURN:
            // Enter breaks the paragraph at its key-down; its WM_CHAR types nothing.
            if (multiLine() && !readOnly()) {
                // The paragraph break ends the typing group, so it is undone on its own.
                doc_.stopGrouping();
                replaceSelection(std::wstring(1, kParagraph), true);
            }
            return true;
        case VK_INSERT:
            if (ctrl && !shift)
                copy();
            else if (shift && !ctrl)
                paste();
            return true;
        default:
            break;
        }
        // Ctrl together with Alt, as AltGr produces, is left alone so those keys can type
        // characters.
        if (ctrl && !keyDown(VK_MENU)) {
            switch (vk) {
            case 'A':
                doc_.select(0, doc_.length());
                afterCaretMove();
                return true;
            case 'C':
                copy();
                return true;
            case 'X':
                cut();
                return true;
            case 'V':
                paste();
                return true;
            case 'Z':
                if (!readOnly() && doc_.undo()) contentChanged();
                return true;
            case 'Y':
                if (!readOnly() && doc_.redo()) contentChanged();
                return true;
            default:
                break;
            }
        }
        // false for an unhandled key makes TxSendMessage return S_FALSE.
        return false;
    }

    void onButtonDown(POINT pt, bool doubleClick) {
        bool atLineEnd = false;
        long pos = posFromPoint(pt, &atLineEnd);
        preferredX_ = -1;
        if (doubleClick) {
            long s = 0, e = doc_.length();
            // A double-click selects the word with its following spaces; in a password box it
            // selects the whole text.
            if (!password()) doc_.wordAround(pos, &s, &e);
            doc_.select(s, e);
            afterCaretMove();
            return;
        }
        moveCaret(pos, keyDown(VK_SHIFT), atLineEnd);
        dragging_ = true;
        // The capture keeps mouse moves coming during a drag outside the view.
        host_->TxSetCapture(TRUE);
    }

    void onMouseMove(POINT pt) {
        if (!dragging_) return;
        bool atLineEnd = false;
        long pos = posFromPoint(pt, &atLineEnd);
        // The caret moves only when the position or its line-end side changed, which spares
        // redundant redraws and notifications.
        if (pos != doc_.active() || (atLineEnd ? pos : -1) != lineEndCaret_) moveCaret(pos, true, atLineEnd);
    }

    void onButtonUp() {
        if (!dragging_) return;
        dragging_ = false;
        host_->TxSetCapture(FALSE);
    }

    // Copies up to `room` characters (a terminator included) of `text` to `out`.
    static LRESULT copyOut(const std::wstring& text, wchar_t* out, size_t room) {
        if (!out || room == 0) return 0;
        // room includes the terminator: "hello" with room 4 copies "hel" and returns 3.
        size_t n = std::min(text.size(), room - 1);
        wmemcpy(out, text.data(), n);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }

    ITextHost* host_;
    // Atomic, so references may be taken and released from different threads.
    std::atomic<ULONG> refs_{1};
    TextDocument doc_;
    DWORD bits_ = 0;
    DWORD eventMask_ = 0;
    DWORD langOptions_ = 0;
    long limit_ = kDefaultLimit;
    wchar_t passwordChar_ = L'*';
    bool active_ = false, focused_ = false, dragging_ = false, modified_ = false;
    bool dirty_ = true, fontDirty_ = true;
    bool hideSelection_ = false;
    // A high surrogate waiting for its low half; 0 when none is pending.
    uint32_t highSurrogate_ = 0;
    // The host's format, the changes from EM_SETCHARFORMAT, and the two merged by format().
    CHARFORMAT2W base_{}, override_{}, effective_{};
    bool ownBackground_ = false;
    COLORREF background_ = 0;
    HFONT font_ = nullptr;
    int lineHeight_ = 16;
    std::vector<Line> lines_;
    // -1 matches no real width, which forces the first layout.
    int layoutWidth_ = -1;
    int contentWidth_ = 0;
    int xScroll_ = 0, yScroll_ = 0;
    // -1 means no column has been saved for vertical moves.
    int preferredX_ = -1;
    // The caret position put at a wrapped line's end, or -1.
    long lineEndCaret_ = -1;
    // The last range reported through EN_SELCHANGE.
    long lastSelMin_ = 0, lastSelMax_ = 0;
};

HRESULT TextServices::TxDraw(HDC hdc, LPCRECT bounds, LPCRECT update, LONG viewId) {
    if (!hdc) return E_INVALIDARG;
    layout();
    // Drawing uses the caller's bounds when given, else the view; the device context's state is
    // saved so the clipping and font are undone afterwards.
    RECT v = bounds ? *bounds : view();
    RECT clip = v;
    // Nothing is drawn when the update area misses the bounds.
    if (update && !IntersectRect(&clip, &v, update)) return S_OK;
    int saved = SaveDC(hdc);
    IntersectClipRect(hdc, clip.left, clip.top, clip.right, clip.bottom);
    TXTBACKSTYLE back = TXTBACK_OPAQUE;
    host_->TxGetBackStyle(&back);
    if (back == TXTBACK_OPAQUE) {
        HBRUSH b = CreateSolidBrush(ownBackground_ ? background_ : host_->TxGetSysColor(COLOR_WINDOW));
        FillRect(hdc, &clip, b);
        DeleteObject(b);
    }
    // The font is current here because the layout() call above runs ensureFont.
    SelectObject(hdc, font_);
    SetBkMode(hdc, TRANSPARENT);
    COLORREF fg = textColor();
    bool showSelection = doc_.hasSelection() && !hideSelection_ &&
                         (focused_ || !(bits_ & TXTBIT_HIDESELECTION)) && viewId == TXTVIEW_ACTIVE;
    long s0 = doc_.selMin(), s1 = doc_.selMax();
    int width = v.right - v.left;
    for (size_t i = 0; i < lines_.size(); ++i) {
        int y = v.top + static_cast<int>(i) * lineHeight_ - yScroll_;
        // Lines above the clip are skipped, and the loop stops at the first line below it.
        if (y + lineHeight_ <= clip.top) continue;
        if (y >= clip.bottom) break;
        const Line& line = lines_[i];
        int x = v.left + alignOffset(line, width) - xScroll_;
        std::wstring s = shown(line.start, line.length);
        // The whole line is drawn first; the selected part is then painted over with the highlight
        // colours.
        SetTextColor(hdc, fg);
        if (!s.empty()) TextOutW(hdc, x, y, s.c_str(), static_cast<int>(s.size()));
        long a = std::max(s0, line.start), b = std::min(s1, line.start + line.length);
        // A paragraph mark counts as selected when the selection runs past the line's last
        // character and the line ends in a mark; wrapped lines have none, since next equals the
        // end of their characters.
        bool markBreak = s1 > line.start + line.length && s0 <= line.start + line.length &&
                         line.next > line.start + line.length;
        if (showSelection && (a < b || markBreak)) {
            int xa = x + xIn(line, a), xb = x + xIn(line, std::max(a, b));
            // A selected paragraph mark shows as a little room after the line.
            if (markBreak) xb += std::max(4, lineHeight_ / 4);
            RECT r{xa, y, xb, y + lineHeight_};
            HBRUSH hb = CreateSolidBrush(host_->TxGetSysColor(COLOR_HIGHLIGHT));
            FillRect(hdc, &r, hb);
            DeleteObject(hb);
            if (a < b) {
                SetTextColor(hdc, host_->TxGetSysColor(COLOR_HIGHLIGHTTEXT));
                std::wstring part = s.substr(static_cast<size_t>(a - line.start), static_cast<size_t>(b - a));
                TextOutW(hdc, xa, y, part.c_str(), static_cast<int>(part.size()));
            }
        }
    }
    RestoreDC(hdc, saved);
    return S_OK;
}

HRESULT TextServices::TxSendMessage(UINT msg, WPARAM wparam, LPARAM lparam, LRESULT* plresult) {
    LRESULT result = 0;
    HRESULT hr = S_OK;
    // A null text pointer reads as empty text.
    auto textArg = [](LPARAM l) { return l ? reinterpret_cast<const wchar_t*>(l) : L""; };
    switch (msg) {
    case WM_CHAR:
        // Past the last code point nothing is a character; a wide value is never cut down to one.
        if (wparam <= 0x10FFFF) onChar(static_cast<wchar_t>(wparam));
        break;
    case WM_KEYDOWN:
        // Unhandled keys answer S_FALSE so the host can act on them.
        if (!onKeyDown(static_cast<UINT>(wparam))) hr = S_FALSE;
        break;
    case WM_KEYUP:
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        onButtonDown(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}, msg == WM_LBUTTONDBLCLK);
        break;
    case WM_MOUSEMOVE:
        // S_FALSE tells the host the move was not used for a drag selection.
        if (!dragging_) hr = S_FALSE;
        onMouseMove(POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
        break;
    case WM_LBUTTONUP:
        if (!dragging_) hr = S_FALSE;
        onButtonUp();
        break;
    case WM_SETFOCUS:
        focused_ = true;
        updateCaret();
        invalidate();
        break;
    case WM_KILLFOCUS:
        focused_ = false;
        // Losing focus drops a half-received surrogate pair.
        highSurrogate_ = 0;
        host_->TxShowCaret(FALSE);
        invalidate();
        break;
    case WM_MOUSEWHEEL: {
        if (!multiLine()) {
            hr = S_FALSE;
            break;
        }
        // Integer division means a delta below WHEEL_DELTA scrolls nothing; a delta of 240 gives 2
        // notches, or 6 lines upward.
        int notches = static_cast<short>(HIWORD(wparam)) / WHEEL_DELTA;
        yScroll_ -= notches * kWheelLines * lineHeight_;
        layout();
        clampScroll();
        updateScrollBars();
        updateCaret();
        invalidate();
        break;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
        // The thumb position is the high word of wParam and the scroll code the low word.
        scrollBy(msg == WM_VSCROLL, LOWORD(wparam), HIWORD(wparam));
        break;
    case EM_GETSCROLLPOS:
        layout();
        if (auto* pt = reinterpret_cast<POINT*>(lparam)) *pt = POINT{xScroll_, yScroll_};
        result = 1;
        break;
    case EM_SETSCROLLPOS:
        // Positions beyond 16 bits, which the thumb codes of WM_VSCROLL cannot carry.
        if (auto* pt = reinterpret_cast<const POINT*>(lparam)) {
            layout();
            xScroll_ = static_cast<int>(pt->x);
            yScroll_ = static_cast<int>(pt->y);
            scrolled();
        }
        result = 1;
        break;
    case WM_SETTEXT:
        // Unlike TxSetText, this also sends EN_CHANGE when ENM_CHANGE is set.
        setAllText(textArg(lparam), true);
        result = TRUE;
        break;
    case WM_GETTEXT:
        // wParam is the buffer's size in characters, terminator included, and the text is given
        // with CR LF.
        result =
            copyOut(withCrLf(doc_.text()), reinterpret_cast<wchar_t*>(lparam), static_cast<size_t>(wparam));
        break;
    case WM_GETTEXTLENGTH:
        result = static_cast<LRESULT>(withCrLf(doc_.text()).size());
        break;
    case EM_GETTEXTEX: {
        auto* gt = reinterpret_cast<GETTEXTEX*>(wparam);
        if (!gt || !lparam) break;
        std::wstring t = (gt->flags & GT_SELECTION) ? doc_.selectedText() : doc_.text();
        if (gt->flags & GT_USECRLF) t = withCrLf(t);
        // cb is in bytes, so it is divided into characters before the copy.
        result = copyOut(t, reinterpret_cast<wchar_t*>(lparam), gt->cb / sizeof(wchar_t));
        break;
    }
    case EM_GETTEXTLENGTHEX: {
        auto* gl = reinterpret_cast<GETTEXTLENGTHEX*>(wparam);
        bool crlf = gl && (gl->flags & GTL_USECRLF);
        result = static_cast<LRESULT>(crlf ? withCrLf(doc_.text()).size() : doc_.text().size());
        break;
    }
    case EM_SETTEXTEX: {
        auto* st = reinterpret_cast<SETTEXTEX*>(wparam);
        DWORD flags = st ? st->flags : ST_DEFAULT;
        const wchar_t* t = textArg(lparam);
        if (flags & ST_SELECTION) {
            // With ST_SELECTION only the selection is replaced, and it is undoable only when
            // ST_KEEPUNDO is also set.
            replaceSelection(normalise(t, wcslen(t)), (flags & ST_KEEPUNDO) != 0);
        } else if (flags & ST_KEEPUNDO) {
            // -1 is clamped to the end by select, so this selects the whole text before the
            // undoable replace.
            doc_.select(0, -1);
            replaceSelection(normalise(t, wcslen(t)), true);
        } else {
            setAllText(t, true);
        }
        result = 1;
        break;
    }
    case EM_GETSEL: {
        long a = doc_.selMin(), b = doc_.selMax();
        if (wparam) *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(a);
        if (lparam) *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(b);
        // The packed result cuts each position to 0xFFFF; the DWORD out-parameters carry the full
        // values.
        result = MAKELONG(std::min(a, 0xFFFFL), std::min(b, 0xFFFFL));
        break;
    }
    case EM_SETSEL:
    case EM_EXSETSEL: {
        long a, b;
        if (msg == EM_SETSEL) {
            a = static_cast<long>(static_cast<INT_PTR>(wparam));
            b = static_cast<long>(lparam);
        } else {
            auto* cr = reinterpret_cast<CHARRANGE*>(lparam);
            if (!cr) break;
            a = cr->cpMin;
            b = cr->cpMax;
        }
        preferredX_ = -1;
        if (a < 0) {
            // A negative start drops the selection: with a negative end too the caret goes to the
            // end of the text (how text is appended), else to the end of the old selection.
            const long to = b < 0 ? doc_.length() : doc_.selMax();
            doc_.select(to, to);
        } else if (a == 0 && b == -1)
            doc_.select(0, doc_.length());
        else
            doc_.select(a, b);
        afterCaretMove();
        // The result is the end of the new selection.
        result = doc_.selMax();
        break;
    }
    case EM_EXGETSEL: {
        auto* cr = reinterpret_cast<CHARRANGE*>(lparam);
        if (cr) *cr = CHARRANGE{static_cast<LONG>(doc_.selMin()), static_cast<LONG>(doc_.selMax())};
        break;
    }
    case EM_REPLACESEL: {
        const wchar_t* t = textArg(lparam);
        // A non-zero wParam makes the replacement undoable.
        replaceSelection(normalise(t, wcslen(t)), wparam != 0);
        break;
    }
    case EM_GETSELTEXT: {
        auto* out = reinterpret_cast<wchar_t*>(lparam);
        std::wstring t = doc_.selectedText();
        // The caller's buffer must hold the whole selection and a terminator.
        result = copyOut(t, out, t.size() + 1);
        break;
    }
    case EM_GETTEXTRANGE: {
        auto* tr = reinterpret_cast<TEXTRANGEW*>(lparam);
        if (!tr || !tr->lpstrText) break;
        long n = doc_.length();
        long a = std::clamp<long>(tr->chrg.cpMin, 0, n);
        // A negative cpMax means the end; a cpMax below cpMin is clamped up to it, which gives
        // empty text.
        long b = tr->chrg.cpMax < 0 ? n : std::clamp<long>(tr->chrg.cpMax, a, n);
        std::wstring t = doc_.text().substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
        result = copyOut(t, tr->lpstrText, t.size() + 1);
        break;
    }
    case EM_SELECTIONTYPE: {
        long len = doc_.selMax() - doc_.selMin();
        result = len == 0 ? SEL_EMPTY : (SEL_TEXT | (len > 1 ? SEL_MULTICHAR : 0));
        break;
    }
    case EM_CANUNDO:
        // A read-only box reports nothing to undo or redo.
        result = !readOnly() && doc_.canUndo();
        break;
    case EM_CANREDO:
        result = !readOnly() && doc_.canRedo();
        break;
    case EM_UNDO:
    case WM_UNDO:
        result = !readOnly() && doc_.undo();
        if (result) contentChanged();
        break;
    case EM_REDO:
        result = !readOnly() && doc_.redo();
        if (result) contentChanged();
        break;
    case EM_EMPTYUNDOBUFFER:
        doc_.clearHistory();
        break;
    case EM_STOPGROUPTYPING:
        doc_.stopGrouping();
        break;
    case EM_CANPASTE:
        // Only plain-text formats, or 0 for any, can be pasted, and only while Unicode text is on
        // the clipboard.
        result = !readOnly() && (wparam == 0 || wparam == CF_UNICODETEXT || wparam == CF_TEXT) &&
                 IsClipboardFormatAvailable(CF_UNICODETEXT);
        break;
    case WM_COPY:
        copy();
        break;
    case WM_CUT:
        cut();
        break;
    case WM_PASTE:
    case EM_PASTESPECIAL:
        paste();
        break;
    case WM_CLEAR:
        clear();
        break;
    case EM_GETLINECOUNT:
        layout();
        result = static_cast<LRESULT>(lines_.size());
        break;
    case EM_LINEINDEX: {
        layout();
        // A negative index means the caret's line; an index past the last line answers -1.
        long li = static_cast<long>(static_cast<INT_PTR>(wparam));
        if (li < 0) li = static_cast<long>(lineOf(doc_.active()));
        result = li < static_cast<long>(lines_.size()) ? lines_[static_cast<size_t>(li)].start : -1;
        break;
    }
    case EM_LINELENGTH: {
        // wParam is a character position; the answer is the length of the line holding it,
        // paragraph mark excluded.
        long pos = static_cast<long>(static_cast<INT_PTR>(wparam));
        if (pos < 0) pos = doc_.active();
        pos = std::min(pos, doc_.length());
        result = lines_.empty() ? 0 : lines_[lineOf(pos)].length;
        break;
    }
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
        // The extended message takes its position from lParam, the plain one from wParam; negative
        // means the caret.
        long pos = static_cast<long>(msg == EM_LINEFROMCHAR ? static_cast<INT_PTR>(wparam) : lparam);
        if (pos < 0) pos = doc_.active();
        result = static_cast<LRESULT>(lineOf(std::min(pos, doc_.length())));
        break;
    }
    case EM_GETLINE: {
        layout();
        auto* out = reinterpret_cast<wchar_t*>(lparam);
        if (!out || wparam >= lines_.size()) break;
        // The first character of the buffer says how many characters fit (not terminated).
        size_t room = static_cast<size_t>(static_cast<uint32_t>(out[0]) & 0xFFFF);
        const Line& l = lines_[wparam];
        size_t n = std::min(room, static_cast<size_t>(l.length));
        wmemcpy(out, doc_.text().data() + l.start, n);
        result = static_cast<LRESULT>(n);
        break;
    }
    case EM_GETFIRSTVISIBLELINE:
        layout();
        // A multi-line box answers with the index of the top line; a single-line box answers with
        // the first visible character's position.
        result = multiLine()     ? yScroll_ / std::max(1, lineHeight_)
                 : doc_.length() ? posFromPoint(POINT{view().left, view().top})
                                 : 0;
        break;
    case EM_LINESCROLL: {
        layout();
        // Counts of any size scroll to an end at most.
        auto by = [](int at, long long count, int step) {
            // The count is clamped before multiplying, and the sum is clamped again, so no size of
            // count overflows; clampScroll then stops at the ends.
            count = std::clamp<long long>(count, INT_MIN, INT_MAX);
            return static_cast<int>(std::clamp<long long>(at + count * step, INT_MIN, INT_MAX));
        };
        // wParam counts horizontal steps of half a line height; vertical scrolling applies only to
        // multi-line boxes.
        xScroll_ = by(xScroll_, static_cast<INT_PTR>(wparam), std::max(1, lineHeight_ / 2));
        if (multiLine()) yScroll_ = by(yScroll_, lparam, std::max(1, lineHeight_));
        clampScroll();
        updateScrollBars();
        updateCaret();
        invalidate();
        result = TRUE;
        break;
    }
    case EM_SCROLLCARET:
        scrollToCaret();
        updateCaret();
        invalidate();
        break;
    case EM_POSFROMCHAR: {
        auto* pt = reinterpret_cast<POINT*>(wparam);
        // The point goes out through wParam, and result stays 0.
        long pos = std::clamp<long>(static_cast<long>(lparam), 0, doc_.length());
        POINT p = pointOf(pos);
        if (pt) *pt = p;
        break;
    }
    case EM_CHARFROMPOS: {
        auto* pt = reinterpret_cast<const POINT*>(lparam);
        result = pt ? posFromPoint(*pt) : 0;
        break;
    }
    case EM_LIMITTEXT:
        // A limit of 0 becomes kDefaultLimit through setLimit.
        setLimit(static_cast<long>(std::min<WPARAM>(wparam, kMaxLimit)));
        break;
    case EM_EXLIMITTEXT:
        setLimit(static_cast<long>(std::clamp<LPARAM>(lparam, 0, kMaxLimit)));
        break;
    case EM_GETLIMITTEXT:
        result = limit_;
        break;
    case EM_SETREADONLY:
        // Only the read-only bit changes; the layout and caret are untouched.
        bits_ = wparam ? (bits_ | TXTBIT_READONLY) : (bits_ & ~static_cast<DWORD>(TXTBIT_READONLY));
        result = TRUE;
        break;
    case EM_SETPASSWORDCHAR:
        // A non-zero character turns masking on, and 0 turns it off; either way the layout is
        // redone, because widths change.
        if (wparam) {
            passwordChar_ = static_cast<wchar_t>(wparam);
            bits_ |= TXTBIT_USEPASSWORD;
        } else {
            bits_ &= ~static_cast<DWORD>(TXTBIT_USEPASSWORD);
        }
        dirty_ = true;
        invalidate();
        break;
    case EM_GETPASSWORDCHAR:
        result = password() ? passwordChar_ : 0;
        break;
    case EM_SETEVENTMASK:
        // The previous mask is returned.
        result = static_cast<LRESULT>(eventMask_);
        eventMask_ = static_cast<DWORD>(lparam);
        break;
    case EM_GETEVENTMASK:
        result = static_cast<LRESULT>(eventMask_);
        break;
    case EM_SETLANGOPTIONS:
        langOptions_ = static_cast<DWORD>(lparam);
        result = TRUE;
        break;
    case EM_GETLANGOPTIONS:
        result = static_cast<LRESULT>(langOptions_);
        break;
    case EM_SETBKGNDCOLOR:
        // The previous colour is returned; wParam 0 selects lParam as the background, any other
        // value goes back to the system window colour.
        result = static_cast<LRESULT>(ownBackground_ ? background_ : host_->TxGetSysColor(COLOR_WINDOW));
        ownBackground_ = wparam == 0;
        background_ = static_cast<COLORREF>(lparam);
        invalidate();
        break;
    case EM_SETCHARFORMAT: {
        auto* cf = reinterpret_cast<const CHARFORMAT2W*>(lparam);
        // A structure too small to reach wWeight is ignored.
        if (!cf || cf->cbSize < offsetof(CHARFORMAT2W, wWeight)) break;
        // Plain text: every format change applies to all of it.
        DWORD m = cf->dwMask;
        // Only these six attributes are kept, and they build up across calls until a later call
        // sets them again.
        override_.dwMask |= m & (CFM_COLOR | CFM_SIZE | CFM_FACE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE);
        if (m & CFM_COLOR) {
            override_.crTextColor = cf->crTextColor;
            override_.dwEffects = (override_.dwEffects & ~CFE_AUTOCOLOR) | (cf->dwEffects & CFE_AUTOCOLOR);
        }
        if (m & CFM_SIZE) override_.yHeight = cf->yHeight;
        if (m & CFM_FACE) {
            // The copy is bounded and terminated explicitly, since the caller's name may fill the
            // whole array.
            wcsncpy(override_.szFaceName, cf->szFaceName, LF_FACESIZE - 1);
            override_.szFaceName[LF_FACESIZE - 1] = 0;
        }
        for (DWORD bit : {static_cast<DWORD>(CFM_BOLD), static_cast<DWORD>(CFM_ITALIC),
                          static_cast<DWORD>(CFM_UNDERLINE)})
            if (m & bit) override_.dwEffects = (override_.dwEffects & ~bit) | (cf->dwEffects & bit);
        // The font and layout are rebuilt on the next layout() call.
        fontDirty_ = true;
        dirty_ = true;
        invalidate();
        result = TRUE;
        break;
    }
    case EM_GETCHARFORMAT: {
        auto* cf = reinterpret_cast<CHARFORMAT2W*>(lparam);
        if (!cf || cf->cbSize < offsetof(CHARFORMAT2W, wWeight)) break;
        UINT size = cf->cbSize;
        CHARFORMAT2W f = format();
        f.dwMask = CFM_COLOR | CFM_SIZE | CFM_FACE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE;
        // No more than the caller's cbSize is written, and cbSize is then put back as the caller
        // gave it.
        std::memcpy(cf, &f, std::min<size_t>(size, sizeof f));
        cf->cbSize = size;
        result = static_cast<LRESULT>(f.dwMask);
        break;
    }
    case EM_GETMODIFY:
        result = modified_;
        break;
    case EM_SETMODIFY:
        modified_ = wparam != 0;
        break;
    case EM_HIDESELECTION:
        hideSelection_ = wparam != 0;
        invalidate();
        break;
    default:
        // Messages the engine does not handle answer S_FALSE, leaving them to the host.
        hr = S_FALSE;
        break;
    }
    // The result is written even for unhandled messages, as 0.
    if (plresult) *plresult = result;
    return hr;
}

} // namespace

} // namespace uiplatform::richedit

HRESULT WINAPI CreateTextServices(void* punkOuter, ITextHost* pITextHost, ITextServices** ppServices) {
    if (!ppServices) return E_INVALIDARG;
    *ppServices = nullptr;
    // An outer object is refused, since the engine takes part in no aggregation.
    if (punkOuter) return static_cast<HRESULT>(0x80040110L); // CLASS_E_NOAGGREGATION
    if (!pITextHost) return E_INVALIDARG;
    *ppServices = new uiplatform::richedit::TextServices(pITextHost);
    return S_OK;
}
