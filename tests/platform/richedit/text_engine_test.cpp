// The text engine alone: a table of editing cases, then layout, drawing, mouse and clipboard.
#include "text_host_fixture.h"

#include <gtest/gtest.h>

using namespace retest;

namespace {

struct Step {
    enum Kind { Type, Key, Msg, Select } kind;
    std::wstring text = {};
    UINT vk = 0;
    bool ctrl = false, shift = false;
    UINT msg = 0;
    WPARAM w = 0;
    LONG a = 0, b = 0;
};
Step T(const std::wstring& s) {
    return Step{Step::Type, s};
}
Step K(UINT vk, bool ctrl = false, bool shift = false) {
    Step s{Step::Key};
    s.vk = vk;
    s.ctrl = ctrl;
    s.shift = shift;
    return s;
}
Step M(UINT msg, WPARAM w = 0) {
    Step s{Step::Msg};
    s.msg = msg;
    s.w = w;
    return s;
}
Step Sel(LONG a, LONG b) {
    Step s{Step::Select};
    s.a = a;
    s.b = b;
    return s;
}

struct EditCase {
    const char* name;
    std::wstring initial;
    std::vector<Step> steps;
    std::wstring expected;
    LONG selMin, selMax;
    DWORD bits = 0;
    DWORD limit = 0;
};

class Engine : public ::testing::Test {
protected:
    // Runs before every test in this fixture, so each engine the test creates works against the
    // headless backend of the platform host layer.
    void SetUp() override { uiplatform::host::SelectBackend(uiplatform::host::Backend::Headless); }

    // Creates an engine for the given host, then turns on EN_CHANGE and EN_SELCHANGE
    // notifications, activates it in place and gives it focus, so keys, caret moves and
    // notifications reach the host before the first step. The caller owns the returned pointer and
    // must Release it.
    ITextServices* Make(FakeHost& host) {
        ITextServices* ts = nullptr;
        EXPECT_EQ(CreateTextServices(nullptr, &host, &ts), S_OK);
        Send(ts, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
        ts->OnTxInPlaceActivate(nullptr);
        Send(ts, WM_SETFOCUS);
        return ts;
    }

    // Plays the steps in order on one engine, so state such as the undo history and the remembered
    // caret column carries from one step to the next.
    void Run(ITextServices* ts, const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            switch (s.kind) {
            case Step::Type:
                // Each UTF-16 unit goes out as its own WM_CHAR, so a surrogate pair reaches the
                // engine as two messages that it must join.
                for (wchar_t c : s.text)
                    Send(ts, WM_CHAR, static_cast<WPARAM>(c));
                break;
            case Step::Key:
                // Modifiers are pressed Ctrl first and released in reverse order around the single
                // WM_KEYDOWN, so the key sees both and no modifier stays down into the next step
                // or case.
                if (s.ctrl) Modifier(VK_CONTROL, true);
                if (s.shift) Modifier(VK_SHIFT, true);
                Send(ts, WM_KEYDOWN, s.vk);
                if (s.shift) Modifier(VK_SHIFT, false);
                if (s.ctrl) Modifier(VK_CONTROL, false);
                break;
            case Step::Msg:
                Send(ts, s.msg, s.w);
                break;
            case Step::Select:
                // a is passed as wParam and b as lParam unchanged, so -1 and reversed pairs reach
                // the engine as the table wrote them.
                Send(ts, EM_SETSEL, static_cast<WPARAM>(s.a), s.b);
                break;
            }
        }
    }
};

} // namespace

// Every row gets a fresh host and engine, so rows cannot influence each other and the order of the
// table does not matter.
TEST_F(Engine, EditingCases) {
    const DWORD multi = TXTBIT_MULTILINE;
    // Worked examples: "the limit lets a replacement in" selects "bc" in "abcd" with a limit of 4;
    // X replaces the selection giving "aXd", Y fits as the fourth unit, and Z is refused, leaving
    // "aXYd" with the caret at 3. In "down and up in multi-line", the caret at 2 on "abc" goes
    // down to the one-character line "d" and down again to column 2 of "xyz", position 6+2=8, so
    // the column survives the shorter middle line.
    const std::vector<EditCase> cases = {
        {"typing inserts at the caret", L"", {T(L"abc"), K(VK_LEFT), T(L"X")}, L"abXc", 3, 3},
        {"typing replaces the selection", L"hello world", {Sel(0, 5), T(L"bye")}, L"bye world", 3, 3},
        {"backspace and delete", L"abcdef", {Sel(3, 3), K(VK_BACK), K(VK_DELETE)}, L"abef", 2, 2},
        {"backspace at the start does nothing", L"ab", {Sel(0, 0), K(VK_BACK)}, L"ab", 0, 0},
        {"delete removes the selection", L"abcdef", {Sel(1, 4), K(VK_DELETE)}, L"aef", 1, 1},
        {"ctrl+left moves by words",
         L"one two three",
         {Sel(13, 13), K(VK_LEFT, true), K(VK_LEFT, true)},
         L"one two three",
         4,
         4},
        {"ctrl+right stops at word starts",
         L"one, two",
         {Sel(0, 0), K(VK_RIGHT, true), K(VK_RIGHT, true)},
         L"one, two",
         5,
         5},
        {"ctrl+shift+right selects a word",
         L"one two",
         {Sel(0, 0), K(VK_RIGHT, true, true)},
         L"one two",
         0,
         4},
        {"shift+home selects to the start", L"abc", {Sel(2, 2), K(VK_HOME, false, true)}, L"abc", 0, 2},
        {"ctrl+backspace deletes the word", L"one two", {Sel(7, 7), K(VK_BACK, true)}, L"one ", 4, 4},
        {"ctrl+a selects everything", L"abc", {K('A', true)}, L"abc", 0, 3},
        {"undo takes back the last typed word", L"", {T(L"hello world"), M(EM_UNDO)}, L"hello ", 6, 6},
        {"undo twice takes both words", L"", {T(L"hello world"), M(EM_UNDO), M(EM_UNDO)}, L"", 0, 0},
        {"redo puts the word back", L"", {T(L"hello world"), M(EM_UNDO), M(EM_REDO)}, L"hello world", 11, 11},
        {"a caret move ends the group",
         L"",
         {T(L"ab"), K(VK_LEFT), K(VK_RIGHT), T(L"cd"), M(EM_UNDO)},
         L"ab",
         2,
         2},
        {"undo restores a replaced selection", L"hello", {Sel(0, 5), T(L"x"), M(EM_UNDO)}, L"hello", 0, 5},
        {"ctrl+z and ctrl+y", L"", {T(L"ab"), K('Z', true), K('Y', true)}, L"ab", 2, 2},
        {"a new edit drops the redo", L"", {T(L"a b"), M(EM_UNDO), T(L"c"), M(EM_REDO)}, L"a c", 3, 3},
        {"the limit refuses the rest", L"", {T(L"abcdef")}, L"abcd", 4, 4, 0, 4},
        {"the limit lets a replacement in", L"abcd", {Sel(1, 3), T(L"XYZ")}, L"aXYd", 3, 3, 0, 4},
        {"single line ignores enter", L"ab", {Sel(1, 1), K(VK_RETURN), T(L"\r")}, L"ab", 1, 1},
        {"multi-line enter splits at its key",
         L"ab",
         {Sel(1, 1), K(VK_RETURN), T(L"\r")},
         L"a\rb",
         2,
         2,
         multi},
        {"read-only refuses typing and deleting",
         L"abc",
         {Sel(1, 1), T(L"x"), K(VK_BACK), K(VK_DELETE), M(WM_CUT), M(WM_CLEAR), M(WM_PASTE)},
         L"abc",
         1,
         1,
         TXTBIT_READONLY},
        {"surrogate pairs join", L"", {T(L"\xD83D\xDE00!")}, L"\U0001F600!", 2, 2},
        {"a lone low surrogate is dropped",
         L"",
         {T(L"\xDE00"
            L"a")},
         L"a",
         1,
         1},
        {"what is no character types nothing",
         L"",
         {M(WM_CHAR, 0x110000), M(WM_CHAR, static_cast<WPARAM>(-1)), M(WM_CHAR, 0x100000041), T(L"a")},
         L"a",
         1,
         1},
        {"control characters type nothing",
         L"",
         {T(L"\x01\x1b"
            L"a")},
         L"a",
         1,
         1},
        {"clear removes the selection", L"abc", {Sel(0, 2), M(WM_CLEAR)}, L"c", 0, 0},
        {"a selection of -1, -1 puts the caret at the end", L"abc", {Sel(1, 1), Sel(-1, -1)}, L"abc", 3, 3},
        {"-1 and a position drop the selection at its end",
         L"abcdef",
         {Sel(4, 1), Sel(-1, 0)},
         L"abcdef",
         4,
         4},
        {"appending after a caret at the start", L"abc", {Sel(0, 0), Sel(-1, -1), T(L"d")}, L"abcd", 4, 4},
        {"down and up in multi-line keep the column",
         L"abc\rd\rxyz",
         {Sel(2, 2), K(VK_DOWN), K(VK_DOWN)},
         L"abc\rd\rxyz",
         8,
         8,
         multi},
    };
    // Rows with a limit spell out bits as 0, because limit follows bits in EditCase's member
    // order.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host(300, 60, c.bits);
        // The limit is set on the host before Make and before the initial text, so it already
        // applies when the first step runs.
        host.limit = c.limit;
        ITextServices* ts = Make(host);
        ts->TxSetText(c.initial.c_str());
        Run(ts, c.steps);
        EXPECT_EQ(TextOf(ts), c.expected);
        CHARRANGE cr{};
        // The selection is read back with EM_EXGETSEL, so the check covers the engine's stored
        // range and not only the caret the host was told about.
        Send(ts, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
        EXPECT_EQ(cr.cpMin, c.selMin);
        EXPECT_EQ(cr.cpMax, c.selMax);
        ts->Release();
    }
}

// Copy takes "中文" (units 5 to 7) and pastes it at the start. Cutting units 0 to 2 removes it again
// but leaves it on the clipboard, which is why EM_CANPASTE is still true afterwards.
TEST_F(Engine, ClipboardCopyCutPasteAndPasswordsNeverLeave) {
    FakeHost host(300, 40);
    ITextServices* ts = Make(host);
    ts->TxSetText(L"copy 中文 me");
    Send(ts, EM_SETSEL, 5, 7);
    Send(ts, WM_COPY);
    Send(ts, EM_SETSEL, 0, 0);
    Send(ts, WM_PASTE);
    EXPECT_EQ(TextOf(ts), L"中文copy 中文 me");
    Send(ts, EM_SETSEL, 0, 2);
    Send(ts, WM_CUT);
    EXPECT_EQ(TextOf(ts), L"copy 中文 me");
    EXPECT_TRUE(Send(ts, EM_CANPASTE));
    // Line breaks from elsewhere: a single-line box keeps the first line.
    uiplatform::host::SetForeignClipboardText(L"line one\r\nline two");
    // Selecting 0 to -1 covers all the text, so the paste replaces it rather than inserting into
    // it.
    Send(ts, EM_SETSEL, 0, -1);
    Send(ts, WM_PASTE);
    EXPECT_EQ(TextOf(ts), L"line one");
    ts->Release();

    FakeHost multi(300, 60, TXTBIT_MULTILINE);
    // The new multi-line engine starts empty and pastes the same foreign text; the CRLF pair is
    // stored as a single CR.
    ts = Make(multi);
    Send(ts, WM_PASTE);
    EXPECT_EQ(TextOf(ts), L"line one\rline two");
    // Copies carry Windows line ends.
    Send(ts, EM_SETSEL, 0, -1);
    Send(ts, WM_COPY);
    // The clipboard is read directly through Win32 as CF_UNICODETEXT, to check what other programs
    // would receive.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT))),
                 L"line one\r\nline two");
    // GetClipboardData is called a second time only to get the handle back for GlobalUnlock.
    GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
    CloseClipboard();
    ts->Release();

    FakeHost secret(300, 40, TXTBIT_USEPASSWORD);
    // With TXTBIT_USEPASSWORD, WM_COPY, WM_CUT, Ctrl+C and Ctrl+Insert are all tried. The text
    // stays whole and the clipboard still holds the earlier multi-line copy, so none of them
    // replaced it.
    ts = Make(secret);
    ts->TxSetText(L"hunter2");
    Send(ts, EM_SETSEL, 0, -1);
    Send(ts, WM_COPY);
    Send(ts, WM_CUT);
    Modifier(VK_CONTROL, true);
    Send(ts, WM_KEYDOWN, 'C');
    Send(ts, WM_KEYDOWN, VK_INSERT);
    Modifier(VK_CONTROL, false);
    EXPECT_EQ(TextOf(ts), L"hunter2");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT))),
                 L"line one\r\nline two");
    GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
    CloseClipboard();
    // With no character set by the test, the password box masks with '*'.
    EXPECT_EQ(Send(ts, EM_GETPASSWORDCHAR), L'*');
    ts->Release();
}

TEST_F(Engine, MessagesForTextSelectionAndLimits) {
    FakeHost host(300, 60, TXTBIT_MULTILINE);
    ITextServices* ts = Make(host);
    // Notifications are cleared after Make, so the comparison below sees only what WM_SETTEXT
    // raised: exactly one EN_CHANGE.
    host.notifications.clear();
    EXPECT_TRUE(Send(ts, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"ab\r\ncd\nef")));
    // Both CRLF and a lone LF are stored as one CR, so the eight stored units are "ab", CR, "cd",
    // CR, "ef".
    EXPECT_EQ(TextOf(ts), L"ab\rcd\ref");
    EXPECT_EQ(host.notifications, std::vector<DWORD>{EN_CHANGE});
    // WM_GETTEXTLENGTH counts each stored CR as CRLF: 8 units plus 2 gives 10.
    EXPECT_EQ(Send(ts, WM_GETTEXTLENGTH), 10);
    wchar_t buf[8];
    // With a buffer of 8, at most 7 units fit before the terminator, so the second CRLF is cut
    // after its CR.
    EXPECT_EQ(Send(ts, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(buf)), 7); // cut to the buffer
    EXPECT_STREQ(buf, L"ab\r\ncd\r");
    GETTEXTLENGTHEX gl{GTL_DEFAULT, 1200};
    // EM_GETTEXTLENGTHEX with GTL_DEFAULT and code page 1200 counts the stored units, 8, and does
    // not expand the CRs.
    EXPECT_EQ(Send(ts, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl)), 8);
    EXPECT_EQ(Send(ts, EM_GETLINECOUNT), 3);
    EXPECT_EQ(Send(ts, EM_LINEINDEX, 2), 6);
    EXPECT_EQ(Send(ts, EM_LINEFROMCHAR, 4), 1);
    EXPECT_EQ(Send(ts, EM_LINELENGTH, 4), 2);
    // EM_GETLINE reads the buffer size from the buffer's first word, here 3. The copied line is
    // not terminated, so only its 2 returned units are compared.
    wchar_t line[4] = {3};
    EXPECT_EQ(Send(ts, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 2);
    EXPECT_EQ(std::wstring(line, 2), L"cd");
    EXPECT_EQ(Send(ts, EM_GETLINE, 9, reinterpret_cast<LPARAM>(line)), 0);
    CHARRANGE cr{3, 5};
    Send(ts, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    wchar_t sel[8];
    EXPECT_EQ(Send(ts, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(sel)), 2);
    EXPECT_STREQ(sel, L"cd");
    EXPECT_EQ(Send(ts, EM_SELECTIONTYPE), SEL_TEXT | SEL_MULTICHAR);
    // Out-of-range selections are clamped, never read past the text.
    Send(ts, EM_SETSEL, 100, 200);
    DWORD a = 0, b = 0;
    Send(ts, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 8u);
    EXPECT_EQ(b, 8u);
    wchar_t range[16];
    // The range from -5 to 100 is clamped to 0 to 8; EM_GETTEXTRANGE returns the stored CRs, not
    // CRLF.
    TEXTRANGEW tr{{-5, 100}, range};
    EXPECT_EQ(Send(ts, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr)), 8);
    EXPECT_STREQ(range, L"ab\rcd\ref");
    // Null pointers where the messages take records are refused quietly.
    for (UINT msg :
         {EM_EXSETSEL, EM_EXGETSEL, EM_GETTEXTRANGE, EM_SETCHARFORMAT, EM_GETCHARFORMAT, EM_CHARFROMPOS})
        Send(ts, msg, 0, 0);
    Send(ts, EM_GETTEXTEX, 0, 0);
    Send(ts, WM_GETTEXT, 0, 0);
    // A not-undoable replacement empties the history.
    Send(ts, EM_SETSEL, 0, 0);
    // The typed 'x' gives the history an undoable step, so the next check shows that EM_REPLACESEL
    // with FALSE removes it.
    Send(ts, WM_CHAR, L'x');
    EXPECT_TRUE(Send(ts, EM_CANUNDO));
    Send(ts, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"y"));
    EXPECT_FALSE(Send(ts, EM_CANUNDO));
    // The limit: 0 means the default; a smaller one refuses what does not fit and says so.
    Send(ts, EM_EXLIMITTEXT, 0, 0);
    EXPECT_EQ(Send(ts, EM_GETLIMITTEXT), 32767);
    Send(ts, EM_EXLIMITTEXT, 0, 12);
    host.notifications.clear();
    // At this point the text is "xyab", CR, "cd", CR, "ef": 10 stored units. With a limit of 12,
    // only "12" of "123456" fits. WM_GETTEXTLENGTH then reports 14, because the two CRs count as
    // CRLF, so 2 is subtracted to compare against the limit. The refused part raises EN_MAXTEXT.
    Send(ts, EM_SETSEL, -1, 0);
    Send(ts, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"123456"));
    EXPECT_EQ(Send(ts, WM_GETTEXTLENGTH) - 2, 12);
    EXPECT_NE(std::find(host.notifications.begin(), host.notifications.end(), EN_MAXTEXT),
              host.notifications.end());
    ts->Release();
}

TEST_F(Engine, LayoutWrapsMeasuresChineseAndScrollsOneLine) {
    FakeHost host(120, 60, TXTBIT_MULTILINE | TXTBIT_WORDWRAP);
    ITextServices* ts = Make(host);
    ts->TxSetText(L"the quick brown fox jumps over the lazy dog");
    LONG w = 0, h = 0;
    // A wrapped box reports a natural width no wider than its 120-pixel box.
    ts->TxGetNaturalSize(nullptr, &w, &h);
    EXPECT_LE(w, 120);
    EXPECT_GT(Send(ts, EM_GETLINECOUNT), 2);
    // Lines break after spaces: each wrapped line starts a word.
    for (LRESULT i = 1; i < Send(ts, EM_GETLINECOUNT); ++i) {
        LRESULT start = Send(ts, EM_LINEINDEX, static_cast<WPARAM>(i));
        EXPECT_EQ(TextOf(ts)[static_cast<size_t>(start - 1)], L' ') << i;
    }
    ts->Release();

    // Chinese measures wider than nothing and hits characters by their own widths.
    FakeHost one(80, 20);
    ts = Make(one);
    ts->TxSetText(L"中文中文中文中文中文中文");
    POINT p3{}, p4{};
    Send(ts, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p3), 3);
    Send(ts, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p4), 4);
    EXPECT_GT(p4.x - p3.x, 6);
    // The point lies just right of the midpoint between the left edges of characters 3 and 4, so
    // it is nearer boundary 4 and the hit test must return 4.
    POINT mid{(p3.x + p4.x) / 2 + 1, 5};
    EXPECT_EQ(Send(ts, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&mid)), 4);
    // The caret at the end of a line wider than the box scrolls it into view.
    Send(ts, EM_SETSEL, 12, 12);
    POINT end{};
    // After the caret moves to the end, EM_POSFROMCHAR gives a visible x, the host's caret is
    // drawn there, and the horizontal scroll position is above 0. Home must bring the scroll back
    // to 0.
    Send(ts, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&end), 12);
    EXPECT_LE(end.x, 80);
    EXPECT_GE(end.x, 0);
    EXPECT_EQ(one.caret.x, end.x);
    LONG pos = 0;
    ts->TxGetHScroll(nullptr, nullptr, &pos, nullptr, nullptr);
    EXPECT_GT(pos, 0);
    Send(ts, WM_KEYDOWN, VK_HOME);
    ts->TxGetHScroll(nullptr, nullptr, &pos, nullptr, nullptr);
    EXPECT_EQ(pos, 0);
    ts->Release();
}

TEST_F(Engine, MouseDragDoubleClickAndDrawing) {
    FakeHost host(300, 30);
    ITextServices* ts = Make(host);
    ts->TxSetText(L"alpha beta gamma");
    POINT b{}, g{};
    // b is the left edge of "beta" (unit 6) and g is the left edge of "gamma" (unit 11); the drag
    // runs between them at y 5.
    Send(ts, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&b), 6);
    Send(ts, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&g), 11);
    Send(ts, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(b.x, 5));
    // The host holds mouse capture from the button press until the release, and the drag selects
    // exactly 6 to 11.
    EXPECT_TRUE(host.captured);
    Send(ts, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(g.x, 5));
    Send(ts, WM_LBUTTONUP, 0, MAKELPARAM(g.x, 5));
    EXPECT_FALSE(host.captured);
    CHARRANGE cr{};
    Send(ts, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    EXPECT_EQ(cr.cpMin, 6);
    EXPECT_EQ(cr.cpMax, 11);
    // A double click 3 pixels inside "gamma" selects the word up to the end of the text, 11 to 16.
    Send(ts, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(g.x + 3, 5));
    Send(ts, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    EXPECT_EQ(cr.cpMin, 11);
    EXPECT_EQ(cr.cpMax, 16);
    // The cursor is taken (S_OK) for a point inside the 300 by 30 box and left alone (S_FALSE) for
    // y 100, which is outside it.
    EXPECT_EQ(ts->OnTxSetCursor(nullptr, 10, 10), S_OK);
    EXPECT_EQ(ts->OnTxSetCursor(nullptr, 10, 100), S_FALSE);

    // Drawing: text ink in the text colour, the selection in the highlight colour.
    RECT rc{0, 0, 300, 30};
    // The box is filled white first, so any non-white pixel after drawing must have come from
    // TxDraw.
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(host.dc(), &rc, white);
    DeleteObject(white);
    EXPECT_EQ(ts->TxDraw(host.dc(), &rc, nullptr, TXTVIEW_ACTIVE), S_OK);
    // Drawing with a null DC is refused with E_INVALIDARG.
    EXPECT_EQ(ts->TxDraw(nullptr, &rc, nullptr, TXTVIEW_ACTIVE), E_INVALIDARG);
    uiplatform::WriteDCToPng(host.dc(), "richedit_engine_draw.png");
    COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
    // The selection from the double click still covers "gamma", so a pixel just inside it at y 1
    // must show the system highlight colour.
    EXPECT_EQ(host.pixel(g.x + 2, 1), hl);
    bool ink = false;
    // Scans the area left of "beta", which holds "alpha ", for any non-white pixel, to show that
    // text ink was drawn.
    for (int x = 0; x < b.x && !ink; ++x)
        for (int y = 0; y < 20 && !ink; ++y)
            ink = host.pixel(x, y) != RGB(255, 255, 255);
    EXPECT_TRUE(ink);
    ts->Release();
}

TEST_F(Engine, CreatedThroughTheRichEditModuleAndRefusesBadArguments) {
    // The engine is also reached by loading Riched20.dll and looking up CreateTextServices by
    // name. The result of GetProcAddress is cast through a plain function pointer type to
    // PCreateTextServices.
    HMODULE m = LoadLibraryW(L"Riched20.dll");
    ASSERT_NE(m, nullptr);
    auto create = reinterpret_cast<PCreateTextServices>(
        reinterpret_cast<void (*)()>(GetProcAddress(m, "CreateTextServices")));
    ASSERT_NE(create, nullptr);
    FakeHost host;
    ITextServices* ts = nullptr;
    EXPECT_EQ(create(nullptr, &host, &ts), S_OK);
    ASSERT_NE(ts, nullptr);
    EXPECT_EQ(host.refs, 1u); // the host owns the engine, not the other way round
    ts->Release();
    // A null host is refused with E_INVALIDARG, and the out pointer is set to null.
    EXPECT_EQ(create(nullptr, nullptr, &ts), E_INVALIDARG);
    EXPECT_EQ(ts, nullptr);
    EXPECT_EQ(create(nullptr, &host, nullptr), E_INVALIDARG);
    // A non-null outer unknown, the first argument, must not succeed.
    EXPECT_NE(create(&host, &host, &ts), S_OK);
    LRESULT r = 0;
    ts = nullptr;
    create(nullptr, &host, &ts);
    // A message number the engine does not handle returns S_FALSE rather than S_OK.
    EXPECT_EQ(ts->TxSendMessage(0x7FFF, 0, 0, &r), S_FALSE);
    ts->Release();
    FreeLibrary(m);
}

TEST_F(Engine, CharacterExtentsMatchPrefixWidthsAndLongLinesStayUsable) {
    FakeHost host(200, 20);
    HFONT font =
        CreateFontW(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Microsoft YaHei");
    HGDIOBJ old = SelectObject(host.dc(), font);
    const std::wstring s = L"Program Files 中文 \U0001F600 end";
    std::vector<int> dx(s.size());
    SIZE size{};
    int fit = -1;
    ASSERT_TRUE(
        GetTextExtentExPointW(host.dc(), s.c_str(), static_cast<int>(s.size()), 60, &fit, dx.data(), &size));
    for (size_t i = 0; i < s.size(); ++i) {
        SIZE prefix{};
        GetTextExtentPoint32W(host.dc(), s.c_str(), static_cast<int>(i + 1), &prefix);
        EXPECT_NEAR(dx[i], prefix.cx, 1) << i;
    }
    EXPECT_EQ(dx.back(), size.cx);
    EXPECT_GT(fit, 0);
    // fit is the boundary: the last unit that fits ends at or before 60 pixels, and the next one
    // ends past it.
    EXPECT_LE(dx[static_cast<size_t>(fit - 1)], 60);
    EXPECT_GT(dx[static_cast<size_t>(fit)], 60);
    // The error value is set first, so the next check proves that the failing call itself set
    // ERROR_INVALID_PARAMETER.
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(GetTextExtentExPointW(host.dc(), nullptr, 3, 0, nullptr, nullptr, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(GetTextExtentExPointW(nullptr, s.c_str(), 3, 0, nullptr, nullptr, &size));
    // The old font is selected back before the new one is deleted, so the DC never holds a deleted
    // font.
    SelectObject(host.dc(), old);
    DeleteObject(font);

    // A line as long as the default limit: typing at its end still places the caret at the end.
    ITextServices* ts = Make(host);
    // 32760 units stays below the default limit of 32767, so the typed '!' is accepted and the
    // length becomes 32761.
    std::wstring longLine(32760, L'w');
    ts->TxSetText(longLine.c_str());
    Send(ts, EM_SETSEL, 32760, 32760);
    Send(ts, WM_CHAR, L'!');
    EXPECT_EQ(Send(ts, WM_GETTEXTLENGTH), 32761);
    // A caret between 100 and 200 in the 200-pixel box shows the view scrolled to the end of the
    // line instead of leaving the caret outside the box.
    EXPECT_LT(host.caret.x, 200);
    EXPECT_GT(host.caret.x, 100);
    ts->Release();
}

TEST_F(Engine, WordMovesStopAtChinesePunctuationAndScriptChanges) {
    FakeHost host(600, 40);
    ITextServices* ts = Make(host);
    // 你好，世界“测试”abc中文《书》 end
    ts->TxSetText(L"\x4F60\x597D\xFF0C\x4E16\x754C\x201C\x6D4B\x8BD5\x201D"
                  L"abc\x4E2D\x6587\x300A\x4E66\x300B end");
    // Presses Ctrl plus the arrow once for each wanted stop and checks cpMax after every press.
    // Ctrl is released between presses.
    auto stops = [&](UINT vk, std::initializer_list<LONG> want) {
        for (LONG at : want) {
            Modifier(VK_CONTROL, true);
            Send(ts, WM_KEYDOWN, vk);
            Modifier(VK_CONTROL, false);
            CHARRANGE cr{};
            Send(ts, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
            EXPECT_EQ(cr.cpMax, at) << (vk == VK_RIGHT ? "right" : "left");
        }
    };
    Send(ts, EM_SETSEL, 0, 0);
    // Each punctuation mark is a stop on its own side, the change from ideographs to "abc" stops
    // at 9 and 12, and the space before "end" stays with the word before it, so 16 is followed by
    // 18.
    stops(VK_RIGHT, {2, 3, 5, 6, 8, 9, 12, 14, 15, 16, 18, 21});
    stops(VK_LEFT, {18, 16, 15, 14, 12, 9, 8, 6, 5, 3, 2, 0});
    // A double click takes the Chinese run or the Latin word, not both.
    POINT p{};
    Send(ts, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), 12);
    // A double click just right of unit 12 selects only units 12 to 14. It takes neither "abc"
    // before them nor the book-title mark after.
    Send(ts, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x + 3, 5));
    Send(ts, WM_LBUTTONUP, 0, MAKELPARAM(p.x + 3, 5));
    CHARRANGE cr{};
    Send(ts, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    EXPECT_EQ(cr.cpMin, 12);
    EXPECT_EQ(cr.cpMax, 14);
    ts->Release();
}

TEST_F(Engine, EndOnAWrappedLineStaysAtThatLinesEnd) {
    FakeHost host(120, 80, TXTBIT_MULTILINE | TXTBIT_WORDWRAP);
    ITextServices* ts = Make(host);
    ts->TxSetText(L"the quick brown fox jumps over the lazy dog");
    ASSERT_GT(Send(ts, EM_GETLINECOUNT), 2);
    // second is the first unit of the second wrapped line, and lineEnd is the left edge of the
    // last unit of the first line, its space.
    const LRESULT second = Send(ts, EM_LINEINDEX, 1);
    POINT lineEnd{};
    Send(ts, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&lineEnd), second - 1);
    Send(ts, EM_SETSEL, 0, 0);
    // End twice: the caret stays at the first line's end (after its last space), drawn there.
    for (int i = 0; i < 2; ++i) {
        Send(ts, WM_KEYDOWN, VK_END);
        CHARRANGE cr{};
        Send(ts, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
        EXPECT_EQ(cr.cpMax, second) << i;
        EXPECT_EQ(host.caret.y, 0) << i;
        EXPECT_GT(host.caret.x, lineEnd.x) << i;
    }
    // Home from there goes to the start of that line; Down keeps to the next line.
    Send(ts, WM_KEYDOWN, VK_HOME);
    CHARRANGE cr{};
    Send(ts, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    EXPECT_EQ(cr.cpMax, 0);
    Send(ts, WM_KEYDOWN, VK_END);
    Send(ts, WM_KEYDOWN, VK_DOWN);
    POINT secondLine{};
    Send(ts, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&secondLine), second);
    EXPECT_GT(secondLine.y, 0);
    EXPECT_EQ(host.caret.y, secondLine.y);
    // A click past the first line's end puts the caret there too, not at the next line's start.
    Send(ts, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(118, 3));
    Send(ts, WM_LBUTTONUP, 0, MAKELPARAM(118, 3));
    Send(ts, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
    EXPECT_EQ(cr.cpMax, second);
    EXPECT_EQ(host.caret.y, 0);
    // Typing there goes on at that place, and the caret then follows the text as usual.
    Send(ts, WM_CHAR, L'x');
    // Typing at second inserts before the second line's first character, which is 'j'.
    EXPECT_EQ(TextOf(ts).substr(static_cast<size_t>(second), 2), L"xj");
    ts->Release();
}

TEST_F(Engine, HostileCountsAndPointsScrollToAnEndWithoutOverflow) {
    FakeHost host(300, 40, TXTBIT_MULTILINE);
    ITextServices* ts = Make(host);
    // Twelve lines make 26 units: nine one-digit lines with a CR each (18), "10" and "11" with a
    // CR each (6), and "12" (2).
    ts->TxSetText(L"1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r11\r12");
    LONG max = 0, page = 0, pos = 0;
    for (LPARAM lines : {static_cast<LPARAM>(INT_MAX), static_cast<LPARAM>(1) << 30,
                         static_cast<LPARAM>(1) << 28, static_cast<LPARAM>(LONG_MAX)}) {
        // Each huge count scrolls to an end and clamps there: to 0 going up, and to max minus page
        // going down. The horizontal scrolls in wParam are only sent both ways.
        Send(ts, EM_LINESCROLL, 0, -lines);
        ts->TxGetVScroll(nullptr, &max, &pos, &page, nullptr);
        EXPECT_EQ(pos, 0) << lines;
        Send(ts, EM_LINESCROLL, 0, lines);
        ts->TxGetVScroll(nullptr, &max, &pos, &page, nullptr);
        EXPECT_EQ(pos, max - page) << lines;
        Send(ts, EM_LINESCROLL, static_cast<WPARAM>(lines), 0);
        Send(ts, EM_LINESCROLL, static_cast<WPARAM>(-lines), 0);
    }
    // With the text scrolled, the farthest points still hit the last and first characters.
    POINT farthest{INT_MAX, INT_MAX}, nearest{INT_MIN, INT_MIN};
    // Extreme points still map to the last unit, 26, and the first unit, 0, even with the text
    // scrolled.
    EXPECT_EQ(Send(ts, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&farthest)), 26);
    EXPECT_EQ(Send(ts, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&nearest)), 0);
    // The client rectangle is moved to lie wholly above the origin and partly left of it; the
    // extreme near point must still hit unit 0.
    host.setClient(RECT{-50, -50, 250, -10});
    EXPECT_EQ(Send(ts, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&nearest)), 0);
    ts->Release();
}

TEST_F(Engine, APasswordBoxIsOneWordSoItsCaretTellsNothing) {
    FakeHost host(300, 40, TXTBIT_USEPASSWORD);
    ITextServices* ts = Make(host);
    ts->TxSetText(L"my secret, pass");
    auto selection = [&] {
        CHARRANGE cr{};
        Send(ts, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
        return std::pair<LONG, LONG>(cr.cpMin, cr.cpMax);
    };
    // The whole password text counts as one word. Ctrl+Right from 4 goes to the end (15),
    // Ctrl+Left goes to 0, and a double click selects 0 to 15.
    Send(ts, EM_SETSEL, 4, 4);
    Modifier(VK_CONTROL, true);
    Send(ts, WM_KEYDOWN, VK_RIGHT);
    EXPECT_EQ(selection(), std::make_pair(15, 15));
    Send(ts, WM_KEYDOWN, VK_LEFT);
    EXPECT_EQ(selection(), std::make_pair(0, 0));
    Modifier(VK_CONTROL, false);
    POINT p{};
    Send(ts, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), 5);
    Send(ts, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x + 1, 5));
    Send(ts, WM_LBUTTONUP, 0, MAKELPARAM(p.x + 1, 5));
    EXPECT_EQ(selection(), std::make_pair(0, 15));
    Send(ts, EM_SETSEL, 9, 9);
    Modifier(VK_CONTROL, true);
    // Ctrl+Backspace at 9 deletes everything back to the start, "my secret", leaving ", pass". In
    // a plain box the word boundaries would be used instead.
    Send(ts, WM_KEYDOWN, VK_BACK);
    Modifier(VK_CONTROL, false);
    EXPECT_EQ(TextOf(ts), L", pass");
    ts->Release();
}
