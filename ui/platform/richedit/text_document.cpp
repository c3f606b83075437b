// The text engine's model: text, selection, undo/redo with typing grouped into words, word moves.
#include "ui/platform/richedit/text_document.h"

#include <cstdint>
#include <cwctype>

namespace uiplatform::richedit {

namespace {
// The history keeps this many changes; the oldest are forgotten first.
constexpr size_t kUndoLimit = 100;
} // namespace

namespace {

// Both ends are inclusive.
bool inRange(uint32_t c, uint32_t first, uint32_t last) {
    return c >= first && c <= last;
}

// Punctuation and symbols that separate words, Chinese and full-width forms included: commas,
// quotes, brackets, ellipses and dashes.
bool isPunctuation(uint32_t c) {
    // Underscore counts as a word character, so a name such as foo_bar moves as one word.
    if (c < 0x80) return std::iswpunct(static_cast<wint_t>(c)) && c != L'_';
    if (inRange(c, 0xA1, 0xBF)) // Latin-1 signs, less the letter-like ones and the digits
        return c != 0xAA && c != 0xB2 && c != 0xB3 && c != 0xB5 && c != 0xB9 && c != 0xBA &&
               !inRange(c, 0xBC, 0xBE);
    // Code points from 0x80 up that fall in none of these ranges go on to the ideograph test in
    // classOf.
    return c == 0xD7 || c == 0xF7 || inRange(c, 0x2010, 0x2027) || inRange(c, 0x2030, 0x205E) ||
           inRange(c, 0x3001, 0x3004) || inRange(c, 0x3008, 0x3020) || c == 0x3030 || c == 0x303D ||
           c == 0x30FB || inRange(c, 0xFE10, 0xFE19) || inRange(c, 0xFE30, 0xFE6B) ||
           inRange(c, 0xFF01, 0xFF0F) || inRange(c, 0xFF1A, 0xFF20) || inRange(c, 0xFF3B, 0xFF40) ||
           inRange(c, 0xFF5B, 0xFF65);
}

// Ranges above 0xFFFF are reached only where wchar_t is wide enough to hold them, as onChar's
// combined surrogate pairs are.
bool isIdeographic(uint32_t c) {
    return inRange(c, 0x1100, 0x11FF) || inRange(c, 0x2E80, 0x2FDF) || inRange(c, 0x3005, 0x3007) ||
           inRange(c, 0x3021, 0x3029) || inRange(c, 0x3031, 0x3035) || inRange(c, 0x3040, 0x30FF) ||
           inRange(c, 0x3100, 0x31FF) || inRange(c, 0x3400, 0x4DBF) || inRange(c, 0x4E00, 0x9FFF) ||
           inRange(c, 0xA960, 0xA97F) || inRange(c, 0xAC00, 0xD7FF) || inRange(c, 0xF900, 0xFAFF) ||
           inRange(c, 0xFF66, 0xFFDC) || inRange(c, 0x20000, 0x3FFFF);
}

} // namespace

// The order of the tests settles overlaps: 0x30FB lies both in a punctuation range and in the
// ideograph range 0x3040–0x30FF, and it classes as Punct because that test runs first.
CharClass classOf(wchar_t c) {
    if (c == kParagraph || c == L'\n') return CharClass::Break;
    if (c == L' ' || c == L'\t' || c == 0x3000 || c == 0xA0) return CharClass::Space;
    const auto u = static_cast<uint32_t>(c);
    if (isPunctuation(u)) return CharClass::Punct;
    if (isIdeographic(u)) return CharClass::Ideograph;
    // Letters, digits and anything else printable.
    return CharClass::Word;
}

// The clamp sends out-of-range values to the end, not to zero: with length 5, select(-1, 2) gives
// anchor 5 and active 2. Clearing grouping_ makes the next typed character start a new undo step.
void TextDocument::select(long anchor, long active) {
    long n = length();
    auto clamp = [n](long v) { return v < 0 || v > n ? n : v; };
    anchor_ = clamp(anchor);
    active_ = clamp(active);
    grouping_ = false;
}

// This is a raw edit with no history or selection update; pos must lie within [0, length], or
// std::wstring::replace throws.
void TextDocument::apply(long pos, size_t removeCount, const std::wstring& insert) {
    text_.replace(static_cast<size_t>(pos), removeCount, insert);
}

void TextDocument::replaceSelection(const std::wstring& with, bool undoable, bool typing) {
    long pos = selMin();
    std::wstring removed = selectedText();
    // With nothing to remove or insert, both the history and the grouping are left untouched.
    if (removed.empty() && with.empty()) return;
    // The pointer into undo_ is read only in the join branch, before any push_back could move the
    // vector.
    Change* last = undo_.empty() ? nullptr : &undo_.back();
    // Typing joins the previous typed change while it continues it, until a new word starts.
    bool join =
        undoable && typing && grouping_ && removed.empty() && last && last->typing &&
        last->pos + static_cast<long>(last->inserted.size()) == pos && !last->inserted.empty() &&
        !(!isWordLike(classOf(last->inserted.back())) && with.size() == 1 && isWordLike(classOf(with[0])));
    // The selection from before the edit is saved so that undo can put it back.
    long anchorBefore = anchor_, activeBefore = active_;
    apply(pos, removed.size(), with);
    anchor_ = active_ = pos + static_cast<long>(with.size());
    // A change that is not undoable empties the history, because the positions stored there no
    // longer match the text.
    if (!undoable) {
        clearHistory();
        return;
    }
    // A new edit cuts off whatever was undone before it.
    redo_.clear();
    if (join) {
        // Joining extends only the inserted text: pos stays, and removed stays empty, as join
        // requires. Typing "ab " then "c" does not join, because the space ends a word and "c"
        // starts one.
        last->inserted += with;
    } else {
        undo_.push_back(Change{pos, removed, with, anchorBefore, activeBefore, typing});
        // Past kUndoLimit, the oldest change is dropped first.
        if (undo_.size() > kUndoLimit) undo_.erase(undo_.begin());
    }
    // Any change that is not typing ends the group, so the next typed character starts a step of
    // its own.
    grouping_ = typing;
}

void TextDocument::reset(const std::wstring& text) {
    text_ = text;
    anchor_ = active_ = 0;
    clearHistory();
}

void TextDocument::clearHistory() {
    undo_.clear();
    redo_.clear();
    grouping_ = false;
}

// The change is reversed by removing its inserted text at pos and putting the removed text back,
// then restoring the selection from before it, clamped to the new length.
bool TextDocument::undo() {
    if (undo_.empty()) return false;
    Change c = undo_.back();
    undo_.pop_back();
    apply(c.pos, c.inserted.size(), c.removed);
    anchor_ = c.anchorBefore;
    active_ = c.activeBefore;
    if (anchor_ > length()) anchor_ = length();
    if (active_ > length()) active_ = length();
    redo_.push_back(std::move(c));
    grouping_ = false;
    return true;
}

// Redo replays the change, but the caret goes after the inserted text instead of to the old
// selection.
bool TextDocument::redo() {
    if (redo_.empty()) return false;
    Change c = redo_.back();
    redo_.pop_back();
    apply(c.pos, c.removed.size(), c.inserted);
    anchor_ = active_ = c.pos + static_cast<long>(c.inserted.size());
    undo_.push_back(std::move(c));
    grouping_ = false;
    return true;
}

// For example, in "foo bar  " from 9, the two spaces are skipped to 7, then the word run back to
// 4. A paragraph mark is a stop of its own: the result is the mark's position.
long TextDocument::wordStartBefore(long pos) const {
    if (pos > length()) pos = length();
    if (pos <= 0) return 0;
    long i = pos;
    // Skip the spaces before, then the run of one class.
    while (i > 0 && classOf(text_[static_cast<size_t>(i - 1)]) == CharClass::Space)
        --i;
    if (i == 0) return 0;
    CharClass run = classOf(text_[static_cast<size_t>(i - 1)]);
    if (run == CharClass::Break) return i - 1;
    while (i > 0 && classOf(text_[static_cast<size_t>(i - 1)]) == run)
        --i;
    return i;
}

// The run at pos is skipped, then any spaces after it: in "foo  bar" from 0 the result is 5. On a
// paragraph mark the result is just past it.
long TextDocument::wordStartAfter(long pos) const {
    long n = length();
    if (pos < 0) pos = 0;
    if (pos >= n) return n;
    long i = pos;
    CharClass run = classOf(text_[static_cast<size_t>(i)]);
    if (run == CharClass::Break) return i + 1;
    if (run != CharClass::Space)
        while (i < n && classOf(text_[static_cast<size_t>(i)]) == run)
            ++i;
    while (i < n && classOf(text_[static_cast<size_t>(i)]) == CharClass::Space)
        ++i;
    return i;
}

// The result is [start, end). For a run other than spaces, end also takes the spaces after it; a
// paragraph mark is one character. For example, in "ab cd" at 2 (just after "b"), at becomes 1,
// and the result is [0, 3).
void TextDocument::wordAround(long pos, long* start, long* end) const {
    long n = length();
    if (pos < 0) pos = 0;
    if (pos > n) pos = n;
    if (n == 0) {
        *start = *end = 0;
        return;
    }
    // At the end of a word (or the text) the word before is meant.
    long at = pos == n || (pos > 0 && !isWordLike(classOf(text_[static_cast<size_t>(pos)])) &&
                           isWordLike(classOf(text_[static_cast<size_t>(pos - 1)])))
                  ? pos - 1
                  : pos;
    CharClass run = classOf(text_[static_cast<size_t>(at)]);
    long s = at, e = at + 1;
    if (run != CharClass::Break) {
        while (s > 0 && classOf(text_[static_cast<size_t>(s - 1)]) == run)
            --s;
        while (e < n && classOf(text_[static_cast<size_t>(e)]) == run)
            ++e;
        while (run != CharClass::Space && e < n && classOf(text_[static_cast<size_t>(e)]) == CharClass::Space)
            ++e;
    }
    *start = s;
    *end = e;
}

} // namespace uiplatform::richedit
