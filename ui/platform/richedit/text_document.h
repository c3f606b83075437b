// The text engine's model: the characters, the selection, word boundaries and the undo and
// redo history with typing grouped into words. No window, no drawing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace uiplatform::richedit {

// Paragraphs end with '\r' inside the engine, as in the rich edit engine of Windows.
constexpr wchar_t kParagraph = L'\r';

class TextDocument {
public:
    const std::wstring& text() const { return text_; }
    long length() const { return static_cast<long>(text_.size()); }

    // The selection: anchor is where it started, active where the caret is.
    long anchor() const { return anchor_; }
    long active() const { return active_; }
    long selMin() const { return anchor_ < active_ ? anchor_ : active_; }
    long selMax() const { return anchor_ < active_ ? active_ : anchor_; }
    bool hasSelection() const { return anchor_ != active_; }
    // Clamped into the text; a negative end or one past the text means the end.
    void select(long anchor, long active);
    std::wstring selectedText() const {
        return text_.substr(static_cast<size_t>(selMin()), static_cast<size_t>(selMax() - selMin()));
    }

    // Replaces the selection; the caret ends after the new text. `typing` lets the change join
    // the previous typed word in the history; `undoable` false empties the history instead.
    void replaceSelection(const std::wstring& with, bool undoable, bool typing = false);
    // Replaces everything and empties the history.
    void reset(const std::wstring& text);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    bool undo();
    bool redo();
    void stopGrouping() { grouping_ = false; }
    void clearHistory();

    // Word navigation: the start of the word before / after a position, and the word (with the
    // spaces after it) around a position.
    long wordStartBefore(long pos) const;
    long wordStartAfter(long pos) const;
    void wordAround(long pos, long* start, long* end) const;

private:
    struct Change {
        long pos = 0;
        std::wstring removed;
        std::wstring inserted;
        long anchorBefore = 0, activeBefore = 0;
        bool typing = false;
    };
    void apply(long pos, size_t removeCount, const std::wstring& insert);

    std::wstring text_;
    long anchor_ = 0, active_ = 0;
    std::vector<Change> undo_, redo_;
    bool grouping_ = false;
};

// Character classes for word moves: spaces, word characters (letters, digits), ideographs and
// kana and hangul (a run of them is one word, apart from the letters beside it), punctuation,
// line breaks.
enum class CharClass { Space, Word, Ideograph, Punct, Break };
CharClass classOf(wchar_t c);
inline bool isWordLike(CharClass c) {
    return c == CharClass::Word || c == CharClass::Ideograph;
}

} // namespace uiplatform::richedit
