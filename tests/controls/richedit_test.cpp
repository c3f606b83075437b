// The rich edit box in a headless window: read-only rules and its menu, the Enter rules, text
// before and after initialisation, the hint, vertical centring, typing and notifications.
#include "../core/frame_test_util.h"
#include "ui/controls/UIRichEdit.h"
#include "ui/controls/UIScrollBar.h"
#include "ui/render/UIRender.h"

#include <algorithm>
#include <climits>

using namespace frametest;

namespace {

// Returns marker strings when the clipboard cannot be opened or holds no Unicode text. A failure
// then shows up as a clear mismatch instead of an empty string. The locked text is copied into the
// string before GlobalUnlock.
std::wstring ClipboardText() {
    if (!::OpenClipboard(nullptr)) return L"<not open>";
    std::wstring out = L"<none>";
    if (HANDLE h = ::GetClipboardData(CF_UNICODETEXT)) {
        out = static_cast<const wchar_t*>(::GlobalLock(h));
        ::GlobalUnlock(h);
    }
    ::CloseClipboard();
    return out;
}

class RichEditTest : public FrameTest {
protected:
    // Builds a 400x100 window with a default font, the box named "e" at the given height, and a
    // filler Control below it. attrs is pasted into the tag unchanged, so callers quote their own
    // values.
    CRichEditUI* Open1(const std::wstring& attrs, int height = 32) {
        Open(L"<Window size=\"400,100\"><Font id=\"0\" name=\"Microsoft YaHei\" size=\"14\" default=\"true\" "
             L"/>"
             L"<VerticalLayout><RichEdit name=\"e\" height=\"" +
             std::to_wstring(height) + L"\" " + attrs + L" /><Control /></VerticalLayout></Window>");
        auto* e = static_cast<CRichEditUI*>(Find(L"e"));
        EXPECT_NE(e, nullptr);
        return e;
    }
    void ClickAt(int x, int y) {
        Press(x, y);
        Release(x, y);
    }
    // Holds the modifier around a press and release of vk, then pumps so all the messages are
    // handled before the caller checks.
    void Chord(UINT modifier, UINT vk) {
        host::InjectKey(modifier, true);
        host::InjectKey(vk, true);
        host::InjectKey(vk, false);
        host::InjectKey(modifier, false);
        Pump();
    }
    // Counts exact matches in the frame's notification log, where entries look like "kind:name".
    size_t CountNotes(const std::wstring& note) {
        return static_cast<size_t>(std::count(m_frame->notes.begin(), m_frame->notes.end(), note));
    }
};

} // namespace

TEST_F(RichEditTest, ReadOnlyRefusesEditingButCopiesSelectsAllAndGreysItsMenu) {
    CRichEditUI* e = Open1(LR"(readonly="true" text="C:\Program Files (x86)\velmio\Quorvel")");
    ASSERT_TRUE(e->IsReadOnly());
    ClickAt(50, 10);
    EXPECT_TRUE(e->IsFocused());
    // Typing, Backspace, Delete, Ctrl+X, Ctrl+V and the direct Cut, Paste and Clear calls are all
    // tried. The text check at the end shows that none of them changed the text.
    host::InjectText(L"x");
    Pump();
    Key(VK_BACK);
    Key(VK_DELETE);
    Chord(VK_CONTROL, 'A');
    long a = -1, b = -1;
    e->GetSel(a, b);
    EXPECT_EQ(a, 0);
    // 37 is the stored text length: the raw string's backslashes are single characters.
    EXPECT_EQ(b, 37);
    Chord(VK_CONTROL, 'C');
    EXPECT_EQ(ClipboardText(), L"C:\\Program Files (x86)\\velmio\\Quorvel");
    Chord(VK_CONTROL, 'X');
    // Puts text on the clipboard from outside the box, so a paste that does nothing cannot be
    // explained by an empty clipboard.
    host::SetForeignClipboardText(L"pasted");
    Chord(VK_CONTROL, 'V');
    e->Cut();
    e->Paste();
    e->Clear();
    // CanPaste is false even though the clipboard now holds text, because the box is read-only.
    EXPECT_FALSE(e->CanPaste());
    EXPECT_EQ(std::wstring(e->GetText()), L"C:\\Program Files (x86)\\velmio\\Quorvel");

    // The context menu: cut, paste and clear greyed; copy (with a selection) and select all not.
    host::ClearPopupMenuLog();
    // A two-character selection is what enables Copy in the menu.
    e->SetSel(0, 2);
    // The queued answer is returned by the faked popup menu, so the chosen command runs without
    // any real user input.
    host::QueuePopupMenuAnswer(CRichEditUI::kMenuSelectAll);
    host::InjectClick(kLeft + 50, kTop + 10, 3);
    Pump();
    auto log = host::PopupMenuLog();
    ASSERT_EQ(log.size(), 1u);
    struct Want {
        UINT id;
        const wchar_t* text;
        bool grayed;
    };
    // The expected menu has nine entries in order. Separators have null text, and redo (107) comes
    // second.
    const Want want[] = {{101, L"撤销(&U)", true}, {107, L"重做(&R)", true},  {0, nullptr, false},
                         {102, L"剪切(&X)", true}, {103, L"复制(&C)", false}, {104, L"粘帖(&V)", true},
                         {105, L"清空(&L)", true}, {0, nullptr, false},       {106, L"全选(&A)", false}};
    ASSERT_EQ(log[0].items.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[0].items[i].separator, want[i].text == nullptr);
        if (!want[i].text) continue;
        EXPECT_EQ(log[0].items[i].id, want[i].id);
        EXPECT_EQ(log[0].items[i].text, want[i].text);
        EXPECT_EQ(log[0].items[i].grayed, want[i].grayed);
    }
    // The chosen command arrived and ran: everything is selected.
    e->GetSel(a, b);
    EXPECT_EQ(b - a, 37);
}

TEST_F(RichEditTest, EditableMenuEnablesItsItemsAndRunsThem) {
    CRichEditUI* e = Open1(LR"(text="abc")");
    ClickAt(50, 10);
    e->SetSel(0, 1);
    // The true argument records the replacement for undo, which is why only redo is greyed in the
    // menu.
    e->ReplaceSel(L"X", true);
    e->SetSel(0, 1);
    host::ClearPopupMenuLog();
    host::QueuePopupMenuAnswer(CRichEditUI::kMenuClear);
    host::InjectClick(kLeft + 50, kTop + 10, 3);
    Pump();
    auto log = host::PopupMenuLog();
    ASSERT_EQ(log.size(), 1u);
    for (const auto& item : log[0].items)
        if (!item.separator) {
            EXPECT_EQ(item.grayed, item.id == 107) << item.id; // only redo is not possible
        }
    // Clear was run with only "X" selected, yet the whole text is now empty. Undo then brings back
    // "Xbc".
    EXPECT_EQ(std::wstring(e->GetText()), L"");
    host::QueuePopupMenuAnswer(CRichEditUI::kMenuUndo);
    host::InjectClick(kLeft + 50, kTop + 10, 3);
    Pump();
    EXPECT_EQ(std::wstring(e->GetText()), L"Xbc");
    // The menu key opens the same menu for the focused box.
    host::QueuePopupMenuAnswer(CRichEditUI::kMenuSelectAll);
    Key(VK_APPS);
    // The log holds three menus: two opened by clicks and one by the menu key. It was cleared only
    // before the first.
    EXPECT_EQ(host::PopupMenuLog().size(), 3u);
    long a = 0, b = 0;
    e->GetSel(a, b);
    EXPECT_EQ(b - a, 3);
}

TEST_F(RichEditTest, EnterRules) {
    struct Case {
        const wchar_t* attrs;
        bool ctrl;
        bool inserts;
    };
    // Each case opens a fresh window and ends with TearDown, so no wantreturn state carries over
    // between cases.
    const Case cases[] = {
        {L"multiline=\"true\"", false, false},
        {L"multiline=\"true\" wantreturn=\"true\"", false, true},
        {L"multiline=\"true\" wantreturn=\"true\"", true, false},
        {L"multiline=\"true\" wantreturn=\"true\" wantctrlreturn=\"true\"", true, true},
        {L"multiline=\"true\" wantreturnmsg=\"true\"", false, false}, // no such attribute: no effect
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        CRichEditUI* e = Open1(std::wstring(c.attrs) + L" text=\"ab\"", 60);
        ClickAt(200, 10);
        e->SetSel(1, 1);
        m_frame->notes.clear();
        if (c.ctrl)
            Chord(VK_CONTROL, VK_RETURN);
        else {
            // The third argument is the character the key produces. The Ctrl case goes through
            // Chord, which passes none.
            host::InjectKey(VK_RETURN, true, L'\r');
            host::InjectKey(VK_RETURN, false);
            Pump();
        }
        // The caret was placed at 1, so an inserted break lands between a and b as "\r".
        EXPECT_EQ(std::wstring(e->GetText()), c.inserts ? L"a\rb" : L"ab");
        // When the box does not take Enter, it passes it on as one "return:e" note. When it
        // inserts a break, there is no note.
        EXPECT_EQ(CountNotes(L"return:e"), c.inserts ? 0u : 1u);
        // The window's default Enter handling is allowed only when neither want flag is set.
        EXPECT_EQ(e->OnEnableResponseDefaultKeyEvent(VK_RETURN),
                  !(e->IsWantReturn() || e->IsWantCtrlReturn()));
        TearDown();
    }
}

TEST_F(RichEditTest, TextBeforeAndAfterInitialisationTypingAndNotifications) {
    // Without a manager the text is only stored.
    CRichEditUI loose;
    loose.SetText(L"stored");
    EXPECT_EQ(std::wstring(loose.GetText()), L"stored");
    EXPECT_EQ(loose.GetTextServices(), nullptr);
    loose.Copy();
    EXPECT_FALSE(loose.CanUndo());

    CRichEditUI* e = Open1(LR"(text="初始 text" maxchar="12")");
    EXPECT_EQ(std::wstring(e->GetText()), L"初始 text");
    e->SetText(L"C:\\新的\\path");
    EXPECT_EQ(std::wstring(e->GetText()), L"C:\\新的\\path");
    EXPECT_FALSE(e->CanUndo()); // SetText is not undoable
    m_frame->notes.clear();
    ClickAt(300, 10);
    ASSERT_TRUE(e->IsFocused());
    EXPECT_EQ(CountNotes(L"click:e"), 1u);
    // End moves the caret after the text, so the injected input appends.
    Key(VK_END);
    m_frame->notes.clear();
    host::InjectText(L"\U0001F600");
    host::InjectText(L"xyz"); // only one more fits in 12
    Pump();
    // Input beyond the 12-character limit is dropped, so of "xyz" only x remains.
    EXPECT_EQ(std::wstring(e->GetText()), L"C:\\新的\\path\U0001F600x");
    // The frame log shows two text-changed notes for the two injected inputs.
    EXPECT_EQ(CountNotes(L"textchanged:e"), 2u);
    EXPECT_EQ(e->GetLimitText(), 12);
}

TEST_F(RichEditTest, AppendTextAddsAtTheEndWhereverTheCaretIs) {
    CRichEditUI* e = Open1(LR"(text="abc")");
    e->SetSel(0, 0);
    // AppendText adds at the end whether the caret is at the start or a selection sits in the
    // middle.
    e->AppendText(L"d");
    e->SetSel(1, 2);
    e->AppendText(L"e");
    EXPECT_EQ(std::wstring(e->GetText()), L"abcde");
    // Dropping the selection leaves the caret at its end.
    e->SetSel(1, 3);
    // Collapsing the 1-3 selection leaves the caret at 3.
    e->SetSelNone();
    long a = -1, b = -1;
    e->GetSel(a, b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3);
}

TEST_F(RichEditTest, AltF4ClosesTheWindowWhileTheBoxIsFocused) {
    CRichEditUI* e = Open1(LR"(readonly="true" text="C:\Quorvel")");
    ClickAt(50, 10);
    ASSERT_TRUE(e->IsFocused());
    // The handle is taken before the keys so the window's existence can be checked after it
    // closes.
    HWND hwnd = m_frame->GetHWND();
    host::InjectKey(VK_MENU, true);
    host::InjectKey(VK_F4, true);
    host::InjectKey(VK_F4, false);
    host::InjectKey(VK_MENU, false);
    Pump();
    EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(RichEditTest, HintShowsOnlyWhileEmptyAndUnfocused) {
    CRichEditUI* e = Open1(LR"(tipvalue="请输入" tipvaluecolor="#FFFF0000" bkcolor="#FFFFFFFF")");
    // Pumps so painting is done, then scans every second pixel of the box area for a strongly red
    // pixel, the hint's colour.
    auto redInBox = [&] {
        Pump();
        for (int y = 4; y < 28; y += 2)
            for (int x = 2; x < 80; x += 2) {
                uint32_t p = Pixel(x, y);
                if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 120 && (p & 0xFF) < 120) return true;
            }
        return false;
    };
    // The window starts with its first tab stop focused: the hint waits for the focus to leave.
    EXPECT_TRUE(e->IsFocused());
    EXPECT_FALSE(redInBox());
    // Clearing the focus from every control lets the empty box show its hint.
    PM().SetFocus(nullptr);
    EXPECT_TRUE(redInBox());
    ClickAt(50, 10);
    EXPECT_TRUE(e->IsFocused());
    EXPECT_FALSE(redInBox());
    host::InjectText(L"a");
    Pump();
    PM().SetFocus(nullptr);
    EXPECT_FALSE(e->IsFocused());
    // The typed "a" makes the box non-empty, so no hint appears after the focus leaves.
    // SetText("") brings the hint back without any focus change.
    EXPECT_FALSE(redInBox());
    e->SetText(L"");
    EXPECT_TRUE(redInBox());
    host::SnapshotWindow(m_frame->GetHWND(), "richedit_hint.png");
}

TEST_F(RichEditTest, VerticalCentringPlacesTheLineAsComputed) {
    // A 32-pixel box; the line height is that of "A" in the box's font.
    CRichEditUI* e = Open1(LR"(valign="center" inset="0,1,0,0" text="A")");
    SIZE a = CRenderEngine::GetTextSize(PM().GetPaintDC(), &PM(), L"A", -1, DT_CALCRECT | DT_SINGLELINE);
    ASSERT_GT(a.cy, 0);
    // Integer division truncates. For example, a 19-pixel line gives (32 - 19) / 2 = 6, and the
    // top inset of 1 makes the expected y 7.
    int top = (32 - a.cy) / 2;
    EXPECT_EQ(e->PosFromChar(0).y, top + 1);
    // Bottom alignment puts the line at the bottom; top leaves it at the top.
    e->SetAttribute(L"valign", L"bottom");
    // Setting the same position again re-lays the engine so the new valign takes effect.
    e->SetPos(e->GetPos());
    EXPECT_EQ(e->PosFromChar(0).y, 32 - a.cy + 1);
    e->SetAttribute(L"valign", L"top");
    e->SetPos(e->GetPos());
    EXPECT_EQ(e->PosFromChar(0).y, 1);
}

TEST_F(RichEditTest, DisabledBoxUsesTheDisabledColourFromInitialisation) {
    CRichEditUI* e = Open1(LR"(enabled="false" textcolor="#FF123456" text="x")");
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof(cf);
    e->TxSendMessage(EM_GETCHARFORMAT, 0, reinterpret_cast<LPARAM>(&cf), nullptr);
    DWORD disabled = PM().GetDefaultDisabledColor();
    // The manager colour is ARGB, while the engine reports a COLORREF. The red, green and blue
    // bytes are extracted and repacked with RGB before comparing. Enabling the box brings back the
    // textcolor attribute.
    EXPECT_EQ(cf.crTextColor, RGB((disabled >> 16) & 0xFF, (disabled >> 8) & 0xFF, disabled & 0xFF));
    e->SetEnabled(true);
    e->TxSendMessage(EM_GETCHARFORMAT, 0, reinterpret_cast<LPARAM>(&cf), nullptr);
    EXPECT_EQ(cf.crTextColor, RGB(0x12, 0x34, 0x56));
}

TEST_F(RichEditTest, AttributesSetTheStyleBitsAndHostileValuesAreHarmless) {
    CRichEditUI e;
    // This is the window style of a fresh box with no attributes. The attributes below OR their
    // bits into it.
    EXPECT_EQ(e.GetWinStyle(), 0x400000);
    const std::pair<const wchar_t*, const wchar_t*> attrs[] = {
        {L"vscrollbar", L"true"},  {L"autovscroll", L"true"}, {L"hscrollbar", L"true"},
        {L"autohscroll", L"true"}, {L"MultiLine", L"true"},   {L"password", L"true"},
        {L"readonly", L"yes"},     {L"align", L"right"}};
    for (auto& [n, v] : attrs)
        e.SetAttribute(n, v);
    EXPECT_EQ(e.GetWinStyle(), 0x400000 | 0x200000 | 0x2000 | 0x40 | 0x100000 | 0x80 | 4 | 0x20 | 2);
    // "yes" is not taken as true, so the read-only flag stays off.
    EXPECT_FALSE(e.IsReadOnly()); // only "true" counts
    // Leading spaces before the colour value are skipped. The mixed-case names "MultiLine" and
    // "TextPadding" are still recognised.
    e.SetAttribute(L"textcolor", L"  #FF336699");
    EXPECT_EQ(e.GetTextColor(), 0xFF336699u);
    e.SetAttribute(L"TextPadding", L"9,0,9,0");
    EXPECT_EQ(e.GetTextPadding().left, 9);
    EXPECT_EQ(e.GetTextPadding().right, 9);
    e.SetAttribute(L"tipvaluealign", L"center");
    EXPECT_EQ(e.GetTipValueAlign(), 0x21u);
    // Each malformed value is given to each attribute. The only requirement is that nothing fails.
    // No result is checked.
    for (const wchar_t* v : {L"", L"zzzz", L"99999999999999999999", L"-5,-5,,", L"#"})
        for (const wchar_t* n :
             {L"font", L"textcolor", L"maxchar", L"textpadding", L"tipvaluecolor", L"valign"})
            e.SetAttribute(n, v);
    e.SetAttribute(nullptr, L"x");
    e.SetAttribute(L"font", nullptr);
    // Operations without an engine do nothing.
    e.SetSel(0, -1);
    e.ReplaceSel(nullptr, true);
    EXPECT_EQ(std::wstring(e.GetSelText()), L"");
    EXPECT_EQ(std::wstring(e.GetLine(0, 100)), L"");
    EXPECT_EQ(e.GetLineCount(), 0);
}

TEST_F(RichEditTest, MultiLineBoxScrollsThroughItsOwnBars) {
    std::wstring text;
    for (int i = 0; i < 12; ++i)
        text += L"line " + std::to_wstring(i) + (i < 11 ? L"\n" : L"");
    std::wstring markup = text;
    // Each newline becomes the "&#10;" entity, so the line breaks reach the text through the
    // attribute value.
    for (size_t at = 0; (at = markup.find(L'\n', at)) != std::wstring::npos;)
        markup.replace(at, 1, L"&#10;");
    CRichEditUI* e =
        Open1(L"multiline=\"true\" vscrollbar=\"true\" autovscroll=\"true\" text=\"" + markup + L"\"", 80);
    CScrollBarUI* bar = e->GetVerticalScrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->IsVisible());
    // The markup's text shows from its first line, the caret there.
    EXPECT_EQ(bar->GetScrollPos(), 0);
    EXPECT_EQ(e->PosFromChar(0).y, 0);
    e->SetText(text.c_str());
    Pump();
    EXPECT_TRUE(bar->IsEnabled());
    const int line = e->PosFromChar(static_cast<UINT>(text.find(L"line 1"))).y - e->PosFromChar(0).y;
    ASSERT_GT(line, 0);
    // The bar stands inside the box's right edge and the text no longer reaches under it.
    EXPECT_EQ(bar->GetPos().right, e->GetPos().right);
    EXPECT_EQ(bar->GetPos().left, e->GetPos().right - CScrollBarUI::kDefaultSize);
    EXPECT_EQ(bar->GetPos().top, e->GetPos().top);
    EXPECT_EQ(bar->GetPos().bottom, e->GetPos().bottom);
    // The scroll range is all twelve lines' height minus the 80-pixel box. For example, 19-pixel
    // lines give 228 - 80 = 148.
    EXPECT_EQ(bar->GetScrollRange(), 12 * line - 80);
    // The new text leaves the caret at its end, in view.
    EXPECT_EQ(bar->GetScrollPos(), 12 * line - 80);
    e->HomeUp();
    EXPECT_EQ(bar->GetScrollPos(), 0);
    EXPECT_EQ(e->PosFromChar(0).y, 0);

    // The down arrow and a wheel notch move the text a line each; a page is the box height.
    const int arrowX = e->GetPos().right - 8, arrowY = e->GetPos().bottom - 4;
    ClickAt(arrowX, arrowY);
    EXPECT_EQ(bar->GetScrollPos(), line);
    EXPECT_EQ(e->PosFromChar(0).y, -line);
    // The mouse is first moved over the text so the wheel notch goes to the box.
    Move(50, 40);
    host::InjectWheel(-120);
    Pump();
    EXPECT_EQ(bar->GetScrollPos(), 2 * line);
    e->PageDown();
    // A page is the 80-pixel box height, and the result is clamped at the range.
    EXPECT_EQ(bar->GetScrollPos(), std::min(2 * line + 80, 12 * line - 80));
    // Moving the thumb (or any position set on the box) scrolls the engine; beyond the end clamps.
    e->SetScrollPos(SIZE{0, line * 2});
    EXPECT_EQ(e->PosFromChar(0).y, -2 * line);
    EXPECT_EQ(bar->GetScrollPos(), 2 * line);
    // Positions past either end are clamped: INT_MAX to the range and INT_MIN to 0.
    e->SetScrollPos(SIZE{0, INT_MAX});
    EXPECT_EQ(bar->GetScrollPos(), 12 * line - 80);
    EXPECT_EQ(e->PosFromChar(0).y, -(12 * line - 80));
    e->SetScrollPos(SIZE{0, INT_MIN});
    EXPECT_EQ(bar->GetScrollPos(), 0);
    // The caret moving to the end scrolls the engine, and the bar follows.
    e->SetSel(-1, -1);
    e->TxSendMessage(EM_SCROLLCARET, 0, 0, nullptr);
    EXPECT_EQ(bar->GetScrollPos(), 12 * line - 80);

    // Short text: the kept bar stays on screen, greyed, with nothing to scroll.
    e->SetText(L"one line");
    Pump();
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_FALSE(bar->IsEnabled());
    EXPECT_EQ(bar->GetScrollRange(), 0);
    // With nothing to scroll, the first line sits at the box's top edge.
    EXPECT_EQ(e->PosFromChar(0).y, e->GetPos().top);
}

TEST_F(RichEditTest, LayeredWindowsBlinkTheBoxesOwnCaret) {
    Open(L"<Window size=\"400,100\" layered=\"true\"><VerticalLayout bkcolor=\"#FFFFFFFF\"><RichEdit "
         L"name=\"e\" "
         L"height=\"32\" text=\"abc\" textcolor=\"#FF0000FF\" /><Control /></VerticalLayout></Window>");
    auto* e = static_cast<CRichEditUI*>(Find(L"e"));
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(PM().IsLayered());
    ASSERT_TRUE(e->IsFocused());
    e->SetSel(3, 3);
    Pump();
    CUIPoint caret = e->PosFromChar(3);
    bool sawCaret = false, sawGap = false;
    // Timer 20 toggles the caret at the blink interval while the box has the focus.
    for (int i = 0; i < 40 && !(sawCaret && sawGap); ++i) {
        Pump(50);
        uint32_t p = Pixel(caret.x, caret.y + 6);
        bool blue = (p & 0xFF) > 200 && ((p >> 16) & 0xFF) < 80;
        bool white = (p & 0xFFFFFF) == 0xFFFFFF;
        sawCaret |= blue;
        sawGap |= white;
    }
    EXPECT_TRUE(sawCaret);
    EXPECT_TRUE(sawGap);
}
