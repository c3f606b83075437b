// Exact event and notification sequences of the paint manager: focus changes, filters and
// translators, shortcut keys, Tab inside a rich edit, timers at the edges of their ids, close.
#include "tests/core/frame_test_util.h"

#include "ui/controls/UIButton.h"
#include "ui/controls/UIOption.h"
#include "ui/controls/UIRichEdit.h"

using namespace frametest;

namespace {

// Three children side by side in a 300-pixel row: a covers x 0 to 99 and b covers 100 to 199. c
// has no width and takes the remaining 100. Points such as x 50, 120 or 150 in the tests below
// pick a or b by this split.
const wchar_t kRow[] = LR"(<Window size="300,100">
  <HorizontalLayout name="root">
    <Clicker name="a" width="100"/>
    <Clicker name="b" width="100"/>
    <Control name="c"/>
  </HorizontalLayout>
</Window>)";

// A message filter that logs its name and stops at the one message named in consume. It also logs
// key-downs and mouse moves that it lets pass, so the log shows which filters a message reached
// and in what order.
struct Filter : IMessageFilterUI {
    std::vector<std::wstring>* log = nullptr;
    std::wstring name;
    UINT consume = 0;
    // Setting bHandled for the consume message is what ends the message: later filters and the
    // control never see it. The nonzero result is what the manager then returns for it.
    LRESULT MessageHandler(UINT uMsg, WPARAM, LPARAM, bool& bHandled) override {
        if (uMsg == consume) {
            log->push_back(name);
            bHandled = true;
            return 42;
        }
        if (uMsg == WM_KEYDOWN || uMsg == WM_MOUSEMOVE) log->push_back(name);
        return 0;
    }
};

// Counts key-downs of one virtual key and claims them with S_OK. S_FALSE for every other message
// leaves it to the normal key path.
struct Accelerator : ITranslateAccelerator {
    UINT vk = 0;
    int seen = 0;
    LRESULT TranslateAcceleratorW(MSG* pMsg) override {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == vk) {
            seen++;
            return S_OK;
        }
        return S_FALSE;
    }
};

} // namespace

// The killfocus event that the losing control gets names the gaining control as its sender. The
// focus is set on the new control only after the old one has been told, both as an event and as a
// notification.
TEST_F(FrameTest, FocusMoveSendsKillToTheOldOneWithTheNewAsSenderBeforeSettingTheNew) {
    TestFrame& f = Open(kRow);
    CControlUI* a = Find(L"a");
    CControlUI* b = Find(L"b");
    PM().SetFocus(a);
    std::vector<std::wstring> order;
    CControlUI* killSender = nullptr;
    // Records focus events into the test's locals through pointers. The hook lambda below captures
    // nothing and reaches this object through the static pointer.
    struct Spy {
        std::vector<std::wstring>* order;
        CControlUI** killSender;
        bool operator()(void* p) const {
            TEventUI* e = static_cast<TEventUI*>(p);
            // The sender of a kill event is the control that takes the focus. When the focus goes
            // to nothing it is null, so an empty name stands in for it in the log.
            if (e->Type == UIEVENT_KILLFOCUS) {
                order->push_back(L"KILL:" + std::wstring(e->pSender ? e->pSender->GetName() : L""));
                *killSender = e->pSender;
            }
            if (e->Type == UIEVENT_SETFOCUS) order->push_back(L"SET:" + std::wstring(e->pSender->GetName()));
            return true;
        }
    };
    // Static so that the capture-free hook lambda can reach the Spy on this test's stack.
    static Spy* spy = nullptr;
    Spy s{&order, &killSender};
    spy = &s;
    auto hook = [](void* p) -> bool { return (*spy)(p); };
    a->OnEvent += hook;
    b->OnEvent += hook;
    f.notes.clear();
    f.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == L"killfocus" || msg.sType == L"setfocus")
            order.push_back(std::wstring(msg.sType) + L":" + std::wstring(msg.pSender->GetName()));
    };
    PM().SetFocus(b);
    // Trace: a gets KILLFOCUS with sender b, then the killfocus notification from a. After that b
    // gets SETFOCUS and sends setfocus.
    EXPECT_EQ(order, (std::vector<std::wstring>{L"KILL:b", L"killfocus:a", L"SET:b", L"setfocus:b"}));
    EXPECT_EQ(killSender, b);
    // The manager remembers the control that lost the focus, here a.
    EXPECT_EQ(PM().GetLastFocus(), a);
    // Focus to null: the kill event carries no sender and nothing is set.
    order.clear();
    // With no new control, only the kill half runs: there is no SET entry and the focus reads
    // null.
    PM().SetFocus(nullptr);
    EXPECT_EQ(order, (std::vector<std::wstring>{L"KILL:", L"killfocus:b"}));
    EXPECT_EQ(PM().GetFocus(), nullptr);
    // The hooks point at a Spy on this stack frame, so they must come off before the test returns.
    a->OnEvent -= hook;
    b->OnEvent -= hook;
}

TEST_F(FrameTest, PreFiltersRunInOrderAndTheFirstThatHandlesEndsTheMessage) {
    Open(kRow);
    std::vector<std::wstring> log;
    Filter one, two, three;
    one.log = two.log = three.log = &log;
    one.name = L"one";
    two.name = L"two";
    three.name = L"three";
    // two swallows key-downs, so three is never asked, and the control is never asked either.
    two.consume = WM_KEYDOWN;
    PM().AddPreMessageFilter(&one);
    PM().AddPreMessageFilter(&two);
    PM().AddPreMessageFilter(&three);
    // A focused a would otherwise receive the 'X' key-down as UIEVENT_KEYDOWN, which makes the
    // count of zero meaningful.
    PM().SetFocus(Find(L"a"));
    Events().clear();
    Key('X');
    // The frame's own Return/Escape filter comes first and passes 'X' on.
    EXPECT_EQ(log, (std::vector<std::wstring>{L"one", L"two"}));
    // The pre-filter swallowed the key: the focused control saw no key-down.
    EXPECT_EQ(std::count(Events().begin(), Events().end(), Record{UIEVENT_KEYDOWN, L"a"}), 0);
    PM().RemovePreMessageFilter(&one);
    PM().RemovePreMessageFilter(&two);
    PM().RemovePreMessageFilter(&three);
    // A filter that is no longer registered cannot be removed twice; the call reports false.
    EXPECT_FALSE(PM().RemovePreMessageFilter(&three));

    // Message filters: in order; a filter that handles a move still updates the mouse position.
    log.clear();
    Filter m1, m2;
    m1.log = m2.log = &log;
    m1.name = L"m1";
    m2.name = L"m2";
    // m1 claims mouse moves, so m2 never logs. The move at (120, 30), which lies inside b,
    // produces no event on b.
    m1.consume = WM_MOUSEMOVE;
    PM().AddMessageFilter(&m1);
    PM().AddMessageFilter(&m2);
    Events().clear();
    Move(120, 30);
    EXPECT_EQ(log, (std::vector<std::wstring>{L"m1"}));
    // The position is recorded before the filters run, so it still follows a move that a filter
    // claimed.
    EXPECT_EQ(PM().GetMousePos().x, 120);
    EXPECT_EQ(PM().GetMousePos().y, 30);
    EXPECT_TRUE(EventsOf(L"b").empty());
    PM().RemoveMessageFilter(&m1);
    PM().RemoveMessageFilter(&m2);
}

TEST_F(FrameTest, AnAcceleratorThatTranslatesAKeyKeepsItFromTheFocusedControl) {
    Open(kRow);
    Accelerator acc;
    acc.vk = 'Q';
    ASSERT_TRUE(PM().AddTranslateAccelerator(&acc));
    PM().SetFocus(Find(L"a"));
    Events().clear();
    // Q is claimed by the accelerator; W goes on to the focused control.
    Key('Q');
    Key('W');
    EXPECT_EQ(acc.seen, 1);
    std::vector<int> a = EventsOf(L"a");
    // Of the two key-downs, only W reaches a.
    EXPECT_EQ(std::count(a.begin(), a.end(), UIEVENT_KEYDOWN), 1); // only W
    EXPECT_TRUE(PM().RemoveTranslateAccelerator(&acc));
    // A second removal finds nothing and reports false.
    EXPECT_FALSE(PM().RemoveTranslateAccelerator(&acc));
    // Once the accelerator is removed it no longer sees Q, so its count stays at 1.
    Key('Q');
    EXPECT_EQ(acc.seen, 1);
}

TEST_F(FrameTest, AShortcutOnALabelHandsTheFocusToTheNextControlAndActivatesIt) {
    // The search runs from the top-most control down, so the control that follows a label in
    // that order is the one before it in the markup.
    TestFrame& f = Open(LR"(<Window size="300,100"><HorizontalLayout>
        <Button name="btn" width="80"/><Label name="l" width="50" shortcut="n"/>
        <Button name="other" width="80" shortcut="o"/></HorizontalLayout></Window>)");
    // Starting on other makes the move to btn visible in the focus check.
    PM().SetFocus(Find(L"other"));
    f.notes.clear();
    ::PostMessageW(m_frame->GetHWND(), WM_SYSCHAR, L'n', 0);
    // PostMessage only queues WM_SYSCHAR; the pump delivers it.
    Pump();
    // The label l with shortcut n has no focus of its own to take. The search moves on to btn,
    // which precedes it in the markup, focuses btn and clicks it.
    EXPECT_EQ(PM().GetFocus(), Find(L"btn"));
    EXPECT_EQ(std::count(f.notes.begin(), f.notes.end(), L"click:btn"), 1);
    ::PostMessageW(m_frame->GetHWND(), WM_SYSCHAR, L'O', 0);
    Pump();
    EXPECT_EQ(PM().GetFocus(), Find(L"other"));
    EXPECT_EQ(std::count(f.notes.begin(), f.notes.end(), L"click:other"), 1);
}

TEST_F(FrameTest, TabInARichEditThatWantsTabsIsLeftToTheEdit) {
    Open(LR"(<Window size="300,100"><HorizontalLayout>
        <Button name="first" width="50"/><RichEdit name="edit" width="150" multiline="true"/>
        <Button name="last" width="50"/></HorizontalLayout></Window>)");
    CRichEditUI* edit = static_cast<CRichEditUI*>(Find(L"edit"));
    ASSERT_NE(edit, nullptr);
    // A multi-line rich edit reports that it wants Tab from the start.
    ASSERT_TRUE(edit->IsWantTab());
    edit->SetFocus();
    // Lets the messages from the focus change run before the key arrives.
    Pump();
    Key(VK_TAB);
    // The edit keeps the focus and takes the Tab itself.
    EXPECT_EQ(PM().GetFocus(), edit);
    // One that does not want tabs hands the focus on.
    edit->SetWantTab(false);
    // With Tab no longer wanted, the usual tab order moves the focus from the edit to last.
    Key(VK_TAB);
    EXPECT_EQ(PM().GetFocus(), Find(L"last"));
}

TEST_F(FrameTest, TimerIdsCycleThroughZeroAndAHandlerMayKillOrRestartItsOwnTimer) {
    TestFrame& f = Open(kRow);
    CControlUI* a = Find(L"a");
    // The 224th control timer of a window gets native id 0 and still works.
    for (UINT id = 1; id <= 223; id++)
        EXPECT_TRUE(PM().SetTimer(a, id, 100000));
    ASSERT_TRUE(PM().SetTimer(a, 500, 10));
    Pump(60);
    EXPECT_GE(std::count(f.notes.begin(), f.notes.end(), L"timer:a"), 1);
    // The call without an id stops all of a's timers. Timer 500 must be stopped here, or its ticks
    // would also count in the handler below and push ticks past 3.
    PM().KillTimer(a);

    // A handler that kills its timer gets exactly one tick; one that restarts it keeps ticking.
    int ticks = 0;
    // Trace: on tick 1 the handler kills the timer and restarts it. On tick 2 it does the same. On
    // tick 3, ticks < 3 fails, so the timer stays killed. The result is exactly 3 ticks during 120
    // ms of a 5 ms timer.
    f.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType != L"timer") return;
        ticks++;
        msg.pSender->KillTimer(static_cast<UINT>(msg.wParam));
        if (ticks < 3) {
            EXPECT_TRUE(msg.pSender->SetTimer(static_cast<UINT>(msg.wParam), 5));
        }
    };
    ASSERT_TRUE(a->SetTimer(9, 5));
    Pump(120);
    EXPECT_EQ(ticks, 3);
}

TEST_F(FrameTest, CloseSendsLeaveToTheHoverAndButtonUpToThePressedControl) {
    Open(kRow);
    // Makes a both the hover control and, after the left button goes down, the pressed control.
    Move(50, 50);
    host::InjectMouseButton(1, true);
    Pump();
    Events().clear();
    ::SendMessageW(m_frame->GetHWND(), WM_CLOSE, 0, 0);
    // SETCURSOR and KILLFOCUS are passed to EventsOf so that the comparison covers only the leave
    // and button-up that the close produces.
    std::vector<int> a = EventsOf(L"a", {UIEVENT_SETCURSOR, UIEVENT_KILLFOCUS});
    EXPECT_EQ(a, (std::vector<int>{UIEVENT_MOUSELEAVE, UIEVENT_BUTTONUP}));
    EXPECT_EQ(PM().GetFocus(), nullptr);
    // Releases the injected button so that the next test does not start with it held down.
    host::InjectMouseButton(1, false);
}

TEST_F(FrameTest, TheWheelTellsTheDirectionInTheLowWordAndTheHoverFollows) {
    Open(kRow);
    Move(50, 50);
    // A low word of 0xFFFF matches neither SB_LINEUP nor SB_LINEDOWN, so a wheel event that never
    // arrived cannot pass.
    WPARAM seen = 0xFFFF;
    struct Hook {
        // A function-local static gives the plain function On a place to write to without
        // capturing anything.
        static WPARAM*& Out() {
            static WPARAM* out = nullptr;
            return out;
        }
        static bool On(void* p) {
            TEventUI* e = static_cast<TEventUI*>(p);
            if (e->Type == UIEVENT_SCROLLWHEEL) *Out() = e->wParam;
            return true;
        }
    };
    Hook::Out() = &seen;
    Find(L"b")->OnEvent += Hook::On;
    Events().clear();
    ::SendMessageW(m_frame->GetHWND(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)),
                   MAKELPARAM(kLeft + 150, kTop + 50));
    // A negative delta, away from the screen, reads as SB_LINEDOWN. The raw delta travels in the
    // high word.
    EXPECT_EQ(LOWORD(seen), SB_LINEDOWN);
    // The high word is 0xFF88 for -120; the cast to short gives the sign back.
    EXPECT_EQ(static_cast<short>(HIWORD(seen)), -120);
    ::SendMessageW(m_frame->GetHWND(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(kLeft + 150, kTop + 50));
    // A positive delta of 120 reads as SB_LINEUP.
    EXPECT_EQ(LOWORD(seen), SB_LINEUP);
    // The move sent after the wheel made b the hover control.
    std::vector<int> b = EventsOf(L"b");
    ASSERT_FALSE(b.empty());
    // The wheel reached b first. The enter event comes after it, from the mouse move the manager
    // sends following the wheel.
    EXPECT_EQ(b[0], UIEVENT_SCROLLWHEEL);
    EXPECT_NE(std::find(b.begin(), b.end(), UIEVENT_MOUSEENTER), b.end());
    Find(L"b")->OnEvent -= Hook::On;
}

TEST_F(FrameTest, OptionGroupSurvivesTheRemovalOfItsSelectedMember) {
    TestFrame& f = Open(LR"(<Window size="300,100"><HorizontalLayout name="root">
        <Option name="o1" group="g" width="50" selected="true"/><Option name="o2" group="g" width="50"/>
        <Option name="o3" group="g" width="50"/></HorizontalLayout></Window>)");
    auto* o1 = static_cast<COptionUI*>(Find(L"o1"));
    auto* o2 = static_cast<COptionUI*>(Find(L"o2"));
    auto* o3 = static_cast<COptionUI*>(Find(L"o3"));
    ASSERT_TRUE(o1->IsSelected());
    ASSERT_EQ(PM().GetOptionGroup(L"g")->GetSize(), 3);
    // Removing the selected member shrinks the group from 3 to 2 but keeps the group.
    static_cast<CContainerUI*>(Find(L"root"))->Remove(o1);
    Pump();
    ASSERT_NE(PM().GetOptionGroup(L"g"), nullptr);
    EXPECT_EQ(PM().GetOptionGroup(L"g")->GetSize(), 2);
    f.notes.clear();
    // With o1 gone, o2 covers x 0 to 49 and o3 covers 50 to 99.
    Press(25, 50); // o2 moved left after the removal
    Release(25, 50);
    EXPECT_TRUE(o2->IsSelected());
    EXPECT_FALSE(o3->IsSelected());
    // The press focuses o2, and the release selects it and then clicks it, in that order. o3 stays
    // unselected.
    EXPECT_EQ(f.notes, (std::vector<std::wstring>{L"setfocus:o2", L"selectchanged:o2", L"click:o2"}));
    // An option that removes itself in its own click handler.
    f.onNotify = [&](TNotifyUI& msg) {
        // The click handler removes the sender while the option is still handling its own click.
        if (msg.sType == L"click") static_cast<CContainerUI*>(Find(L"root"))->Remove(msg.pSender);
    };
    Press(75, 50);
    Release(75, 50);
    Pump();
    EXPECT_EQ(Find(L"o3"), nullptr);
    // The self-removed o3 leaves the group as well: only o2 is left.
    EXPECT_EQ(PM().GetOptionGroup(L"g")->GetSize(), 1);
}

TEST_F(FrameTest, ExtremeSizeBoxAndCaptionValuesHitTestWithoutWrapping) {
    struct Case {
        const wchar_t* attrs;
        // The hit-test result expected at (100, 50) of the 200 x 100 client.
        LRESULT middle; // the answer at the client's centre
    };
    const Case cases[] = {
        // Edges that lie beyond the window on every side: no resize border anywhere.
        {LR"(sizebox="-2147483648,-2147483648,-2147483648,-2147483648")", HTCLIENT},
        // A caption covering everything, given with the most negative margins.
        {LR"(caption="-2147483648,0,-2147483648,-1")", HTCAPTION},
        {LR"(caption="0,0,-2147483648,2147483647")", HTCAPTION},
        // A size box that covers the whole window.
        {LR"(sizebox="2147483647,2147483647,2147483647,2147483647")", HTTOPLEFT},
    };
    // Each case opens its own window. TearDown followed by SetUp resets the fixture between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        Open(std::wstring(L"<Window size=\"200,100\" ") + c.attrs +
             L"><VerticalLayout><Label name=\"l\"/></VerticalLayout></Window>");
        // kLeft and kTop are added to place the point in screen coordinates, as WM_NCHITTEST
        // expects.
        LRESULT hit = ::SendMessageW(m_frame->GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(kLeft + 100, kTop + 50));
        EXPECT_EQ(hit, c.middle);
        TearDown();
        SetUp();
    }
}

namespace {

// A listener of every kind that takes itself off its list while it is told.
struct SelfRemover : INotifyUI, IMessageFilterUI, ITranslateAccelerator {
    CPaintManagerUI* pm = nullptr;
    std::vector<std::wstring>* log = nullptr;
    std::wstring name;
    // When set, the listener unregisters itself from inside the call that is informing it.
    bool leave = false;
    void Notify(TNotifyUI& msg) override {
        if (msg.sType != L"valuechanged") return;
        log->push_back(name);
        if (leave) pm->RemoveNotifier(this);
    }
    // A key-down reaches it as a pre-filter, and the WM_USER + 77 message reaches it as a message
    // filter. It takes itself off both lists, because removing from the list it is not on only
    // returns false.
    LRESULT MessageHandler(UINT uMsg, WPARAM, LPARAM, bool&) override {
        if (uMsg != WM_KEYDOWN && uMsg != WM_USER + 77) return 0;
        log->push_back(name);
        if (leave) {
            pm->RemovePreMessageFilter(this);
            pm->RemoveMessageFilter(this);
        }
        return 0;
    }
    // Always returns S_FALSE, so the next accelerator still gets the key.
    LRESULT TranslateAcceleratorW(MSG* pMsg) override {
        if (pMsg->message != WM_KEYDOWN) return S_FALSE;
        log->push_back(name);
        if (leave) pm->RemoveTranslateAccelerator(this);
        return S_FALSE;
    }
};

} // namespace

// For each of the four listener lists, first removes itself while it is being called. second,
// which comes after it, must still get its turn.
TEST_F(FrameTest, AListenerThatLeavesWhileToldDoesNotCostTheNextOneItsTurn) {
    Open(kRow);
    std::vector<std::wstring> log;
    SelfRemover first, second;
    for (SelfRemover* r : {&first, &second}) {
        r->pm = &PM();
        r->log = &log;
    }
    first.name = L"first";
    second.name = L"second";

    first.leave = true;
    PM().AddNotifier(&first);
    PM().AddNotifier(&second);
    // first removes itself during this notify and second is still told.
    PM().SendNotify(Find(L"a"), L"valuechanged");
    EXPECT_EQ(log, (std::vector<std::wstring>{L"first", L"second"}));
    // first is already gone from the list, so removing second empties it for the next step.
    PM().RemoveNotifier(&second);

    log.clear();
    PM().AddPreMessageFilter(&first);
    PM().AddPreMessageFilter(&second);
    // The key-down goes through the pre-filters first: first logs and leaves, and second still
    // logs.
    Key('K');
    EXPECT_EQ(log, (std::vector<std::wstring>{L"first", L"second"}));
    PM().RemovePreMessageFilter(&second);

    log.clear();
    PM().AddMessageFilter(&first);
    PM().AddMessageFilter(&second);
    ::SendMessageW(m_frame->GetHWND(), WM_USER + 77, 0, 0);
    // WM_USER + 77 reaches only the message filters, in the same order.
    EXPECT_EQ(log, (std::vector<std::wstring>{L"first", L"second"}));
    PM().RemoveMessageFilter(&second);

    log.clear();
    PM().AddTranslateAccelerator(&first);
    PM().AddTranslateAccelerator(&second);
    // Every filter has left by now, so only the accelerators log for this key.
    Key('K');
    EXPECT_EQ(log, (std::vector<std::wstring>{L"first", L"second"}));
    PM().RemoveTranslateAccelerator(&second);
}

TEST_F(FrameTest, AttachingTheSameRootAgainKeepsItAlive) {
    Open(kRow);
    CControlUI* root = PM().GetRoot();
    // Attaching the current root again succeeds. The checks after the pump show that the root and
    // its children were neither destroyed nor detached.
    ASSERT_TRUE(PM().AttachDialog(root));
    Pump(20);
    EXPECT_TRUE(CClickerUI::Destroyed().empty());
    EXPECT_EQ(PM().GetRoot(), root);
    EXPECT_EQ(Find(L"a")->GetParent(), root);
    Press(50, 50);
    Release(50, 50);
    // The reattached tree still routes mouse input: one click reaches a.
    EXPECT_EQ(std::count(m_frame->notes.begin(), m_frame->notes.end(), L"click:a"), 1);
}

TEST_F(FrameTest, EveryWindowAttributeReachesItsSetting) {
    Open(LR"(<Window size="320,200" sizebox="1,2,3,4" caption="5,6,7,-1" roundcorner="8,9" mininfo="100,50"
        maxinfo="900,700" showdirty="TRUE" alpha="200" noactivate="true" tooltiphovertime="250"
        disabledfontcolor="#FF111111" defaultfontcolor="#FF222222" linkfontcolor="#FF333333"
        linkhoverfontcolor="#FF444444" selectedcolor="#FF555555" gdiplustext="true"
        textrenderinghint="3"><VerticalLayout/></Window>)");
    RECT rc = {};
    ::GetWindowRect(m_frame->GetHWND(), &rc);
    EXPECT_EQ(rc.right - rc.left, 320);
    EXPECT_EQ(rc.bottom - rc.top, 200);
    EXPECT_EQ(PM().GetInitSize().cx, 320);
    EXPECT_EQ(PM().GetSizeBox().left, 1);
    EXPECT_EQ(PM().GetSizeBox().bottom, 4);
    EXPECT_EQ(PM().GetCaptionRect().right, 7);
    EXPECT_EQ(PM().GetCaptionRect().bottom, -1);
    EXPECT_EQ(PM().GetRoundCorner().cx, 8);
    EXPECT_EQ(PM().GetRoundCorner().cy, 9);
    EXPECT_EQ(PM().GetMinInfo().cx, 100);
    EXPECT_EQ(PM().GetMaxInfo().cy, 700);
    EXPECT_TRUE(PM().IsShowUpdateRect());
    EXPECT_EQ(PM().GetOpacity(), 200);
    // A non-opaque alpha makes the window layered at the window-system level.
    EXPECT_NE(::GetWindowLongW(m_frame->GetHWND(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_TRUE(PM().IsNoActivate());
    EXPECT_EQ(PM().GetHoverTime(), 250);
    EXPECT_EQ(PM().GetDefaultDisabledColor(), 0xFF111111u);
    EXPECT_EQ(PM().GetDefaultFontColor(), 0xFF222222u);
    EXPECT_EQ(PM().GetDefaultLinkFontColor(), 0xFF333333u);
    EXPECT_EQ(PM().GetDefaultLinkHoverFontColor(), 0xFF444444u);
    EXPECT_EQ(PM().GetDefaultSelectedBkColor(), 0xFF555555u);
    EXPECT_TRUE(PM().IsUseGdiplusText());
    EXPECT_EQ(PM().GetGdiplusTextRenderingHint(), 3);
    // The min and max sizes reach the window system through WM_GETMINMAXINFO.
    MINMAXINFO mmi = {};
    ::SendMessageW(m_frame->GetHWND(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The min and max sizes from mininfo and maxinfo come back in the track sizes.
    EXPECT_EQ(mmi.ptMinTrackSize.x, 100);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 50);
    EXPECT_EQ(mmi.ptMaxTrackSize.x, 900);
    EXPECT_EQ(mmi.ptMaxTrackSize.y, 700);
    // Case-sensitive names: "Layered" and "NoActivate" are not the attributes.
    TearDown();
    // Each markup here needs a fresh fixture, hence TearDown followed by SetUp.
    SetUp();
    Open(
        LR"(<Window size="100,100" Layered="true" NoActivate="true" layeredopacity="90"><VerticalLayout/></Window>)");
    // Only the exact lower-case names count, so neither capitalised attribute took effect. The
    // lower-case layeredopacity did.
    EXPECT_FALSE(PM().IsLayered());
    EXPECT_FALSE(PM().IsNoActivate());
    EXPECT_EQ(PM().GetLayeredOpacity(), 90);
    TearDown();
    SetUp();
    Open(LR"(<Window size="100,100" bktrans="true"><VerticalLayout/></Window>)");
    // bktrans alone turns on the layered window.
    EXPECT_TRUE(PM().IsLayered());
}

TEST_F(FrameTest, APressedControlRemovedBeforeTheReleaseDoesNotLeaveTheMouseCaptured) {
    Open(kRow);
    CControlUI* a = Find(L"a");
    // Static so that the capture-free handler can reach the container.
    static CContainerUI* root = nullptr;
    root = static_cast<CContainerUI*>(Find(L"root"));
    auto removeOnPress = [](void* p) -> bool {
        TEventUI* e = static_cast<TEventUI*>(p);
        // a removes itself on the button-down, while the mouse is captured for it.
        if (e->Type == UIEVENT_BUTTONDOWN) root->Remove(e->pSender);
        return true;
    };
    a->OnEvent += removeOnPress;
    Press(50, 50);
    Pump(10); // the clean-up runs while the button is still down
    ASSERT_EQ(CClickerUI::Destroyed(), std::vector<std::wstring>{L"a"});
    Release(50, 50);
    // Both the manager's flag and the system capture are released even though the pressed control
    // is gone.
    EXPECT_FALSE(PM().IsCaptured());
    EXPECT_EQ(::GetCapture(), nullptr);
    // Hover works again: b (now first) hears the mouse come in.
    Events().clear();
    // After the removal b covers x 0 to 99. Leaving to 150 and coming back to 60 gives b a fresh
    // enter.
    Move(150, 50);
    Move(60, 50);
    std::vector<int> b = EventsOf(L"b");
    EXPECT_NE(std::find(b.begin(), b.end(), UIEVENT_MOUSEENTER), b.end());
}

TEST_F(FrameTest, FocusNeededAndTabDuringAPendingLayoutCompleteAtThePaint) {
    Open(kRow);
    CControlUI* a = Find(L"a");
    CControlUI* b = Find(L"b");
    // SetFocusNeeded only marks the control; the focus is set during the paint that the pump lets
    // run.
    PM().SetFocusNeeded(b);
    Pump(20);
    EXPECT_EQ(PM().GetFocus(), b);
    PM().SetFocusNeeded(a);
    Pump(20);
    EXPECT_EQ(PM().GetFocus(), a);
    // Tab while a layout is pending moves once the layout is done.
    PM().NeedUpdate();
    // The call reports success at once, but the move waits: the focus stays on a until the pending
    // layout has run.
    EXPECT_TRUE(PM().SetNextTabControl(true));
    EXPECT_EQ(PM().GetFocus(), a);
    Pump(20);
    EXPECT_EQ(PM().GetFocus(), b);
    // Hiding the parent of the focused control takes the focus away.
    PM().SetFocus(b);
    // Hiding the container takes the focus from the hidden b at once, without a pump.
    static_cast<CContainerUI*>(Find(L"root"))->SetVisible(false);
    EXPECT_EQ(PM().GetFocus(), nullptr);
}

TEST_F(FrameTest, AShadowOutlivingItsWindowTakesSettingsWithoutTouchingStaleHandles) {
    // Compositing must be on for the manager to create a shadow window at all.
    host::SetHeadlessCompositing(true);
    Open(
        LR"(<Window size="160,40" showshadow="true" shadowsize="5" shadowcolor="#cccccc"><VerticalLayout/></Window>)");
    CShadowUI* shadow = PM().GetShadow();
    ASSERT_NE(shadow, nullptr);
    HWND hwnd = m_frame->GetHWND();
    ::DestroyWindow(hwnd);
    Pump();
    // Every setter and switch works on the object alone now.
    EXPECT_TRUE(shadow->SetSize(7));
    EXPECT_TRUE(shadow->SetSharpness(3));
    EXPECT_TRUE(shadow->SetDarkness(40));
    EXPECT_TRUE(shadow->SetPosition(2, -2));
    EXPECT_TRUE(shadow->SetColor(0x123456));
    EXPECT_TRUE(shadow->SetShadowCorner(RECT{1, 1, 1, 1}));
    EXPECT_TRUE(shadow->SetImage(L"missing.png"));
    shadow->DisableShadow(true);
    shadow->DisableShadow(false);
    // Copying from a null shadow is refused.
    EXPECT_FALSE(shadow->CopyShadow(nullptr));
    CShadowUI other;
    EXPECT_TRUE(other.CopyShadow(shadow));
    EXPECT_TRUE(other.IsShowShadow());
    // Messages for the dead handle go nowhere.
    ::SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 100));
    // Turns compositing back off, since this fixture does not reset it.
    host::SetHeadlessCompositing(false);
}

TEST_F(FrameTest, ARenamedControlLeavesNoStaleNameBehindWhenItGoes) {
    Open(kRow);
    CControlUI* a = Find(L"a");
    a->SetName(L"renamed");
    static_cast<CContainerUI*>(Find(L"root"))->Remove(a);
    Pump(10);
    // The record of destroyed controls carries the name the control had when it went.
    ASSERT_EQ(CClickerUI::Destroyed(), std::vector<std::wstring>{L"renamed"});
    // The index must not hand out the freed control under either name.
    EXPECT_EQ(Find(L"a"), nullptr);
    EXPECT_EQ(Find(L"renamed"), nullptr);
}

TEST_F(FrameTest, AKillFocusHandlerThatMovesTheFocusElsewhereEndsWithOneFocusedControl) {
    TestFrame& f = Open(LR"(<Window size="300,100"><HorizontalLayout name="root">
        <Clicker name="a" width="50"/><Clicker name="b" width="50"/><Clicker name="c" width="50"/>
        </HorizontalLayout></Window>)");
    CControlUI* a = Find(L"a");
    CControlUI* b = Find(L"b");
    CControlUI* c = Find(L"c");
    PM().SetFocus(a);
    int redirects = 0;
    f.onNotify = [&](TNotifyUI& msg) {
        // Whenever a loses the focus, the window sends it to c instead.
        if (msg.sType == L"killfocus" && msg.pSender == a && redirects++ < 100) PM().SetFocus(c);
    };
    PM().SetFocus(b);
    // Even while a kill handler moves the focus again, the change must end: fewer than 100
    // redirects.
    EXPECT_LT(redirects, 100);
    CControlUI* focus = PM().GetFocus();
    ASSERT_NE(focus, nullptr);
    // Exactly the control the manager names believes it has the focus.
    for (CControlUI* x : {a, b, c})
        EXPECT_EQ(x->IsFocused(), x == focus) << std::wstring(x->GetName());
    // The same handler while the focus is moved for the next paint.
    f.onNotify = nullptr;
    // The handler is cleared first so that putting the focus back on a is not redirected.
    PM().SetFocus(a);
    redirects = 0;
    f.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == L"killfocus" && msg.pSender == a && redirects++ < 100) PM().SetFocus(c);
    };
    f.notes.clear();
    PM().SetFocusNeeded(b);
    // The count is taken before any pump, so SetFocusNeeded must have told a at once.
    EXPECT_LT(redirects, 100);
    // a is told once that it loses the focus.
    EXPECT_EQ(std::count(f.notes.begin(), f.notes.end(), L"killfocus:a"), 1);
    // The handler is cleared before the pump, so the paint that applies the needed focus runs
    // without it.
    f.onNotify = nullptr;
    Pump(20);
}

TEST_F(FrameTest, HoverDeliversMouseHoverAndShowsTheTooltipUntilTheWindowCloses) {
    Open(LR"(<Window size="300,100" tooltiphovertime="30"><HorizontalLayout name="root">
        <Clicker name="a" width="100" tooltip="first&lt;n&gt;line"/><Clicker name="b" width="100"/>
        </HorizontalLayout></Window>)");
    // The first move makes a the hover control. Clearing afterwards leaves only what the second
    // move and the hover time bring.
    Move(40, 40);
    Events().clear();
    Move(50, 50);
    // 150 ms is well past the 30 ms hover time.
    Pump(150);
    std::vector<int> a = EventsOf(L"a");
    EXPECT_NE(std::find(a.begin(), a.end(), UIEVENT_MOUSEHOVER), a.end());
    HWND tip = PM().GetTooltipWindow();
    ASSERT_NE(tip, nullptr);
    wchar_t cls[64] = {};
    ::GetClassNameW(tip, cls, 64);
    // The tooltip uses the standard common-controls tooltip class.
    EXPECT_STREQ(cls, L"tooltips_class32");
    // Hovering b, which has no tooltip, delivers the hover but keeps the tooltip window; with a
    // tooltip window the hover time is its initial delay (500 ms).
    Events().clear();
    Move(150, 50);
    // 700 ms covers the 500 ms initial delay mentioned above.
    Pump(700);
    std::vector<int> b = EventsOf(L"b");
    EXPECT_NE(std::find(b.begin(), b.end(), UIEVENT_MOUSEHOVER), b.end());
    ::SendMessageW(m_frame->GetHWND(), WM_CLOSE, 0, 0);
    // Closing the window destroys the tooltip window and clears the manager's handle to it.
    EXPECT_EQ(PM().GetTooltipWindow(), nullptr);
    EXPECT_FALSE(::IsWindow(tip));
}

TEST_F(FrameTest, AttributesScaleThroughTheWindowsDpiObject) {
    Open(LR"(<Window size="400,100" caption="0,0,0,20"><HorizontalLayout name="root">
        <Clicker name="a" width="100" padding="1,2,3,4" minwidth="5" maxwidth="300" bordersize="2"
         borderround="3,4"/><Label name="l"/></HorizontalLayout></Window>)");
    CControlUI* a = Find(L"a");
    // 192 is twice the base of 96, so every scaled value doubles: width 100 becomes 200, padding
    // bottom 4 becomes 8, min 5 becomes 10, max 300 becomes 600, border 2 becomes 4, and round 4
    // becomes 8.
    PM().GetDPIObj()->SetScale(192); // 200 %
    EXPECT_EQ(a->GetFixedWidth(), 200);
    EXPECT_EQ(a->GetPadding().bottom, 8);
    EXPECT_EQ(a->GetMinWidth(), 10);
    EXPECT_EQ(a->GetMaxWidth(), 600);
    EXPECT_EQ(a->GetBorderSize(), 4);
    EXPECT_EQ(a->GetBorderRound().cy, 8);
    // The stored width is scaled on reading; the laid-out position takes the new scale only after
    // a fresh layout.
    Find(L"root")->NeedUpdate();
    Pump(20);
    EXPECT_EQ(a->GetPos().right - a->GetPos().left, 200);
    // The caption is scaled when it is used: 40 pixels high now.
    LRESULT hit = ::SendMessageW(m_frame->GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(kLeft + 300, kTop + 30));
    // A caption of 20 becomes 40 at this scale, so y = 30 lies in it and y = 45 does not.
    EXPECT_EQ(hit, HTCAPTION);
    hit = ::SendMessageW(m_frame->GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(kLeft + 300, kTop + 45));
    EXPECT_EQ(hit, HTCLIENT);
    // Restores the 100 % scale.
    PM().GetDPIObj()->SetScale(96);
}

TEST_F(FrameTest, AControlRemovingItselfFromItsOwnTimerHandlerStopsTicking) {
    TestFrame& f = Open(kRow);
    int ticks = 0;
    f.onNotify = [&](TNotifyUI& msg) {
        // A timer notification without a sender is ignored, so the handler only ever removes a
        // control.
        if (msg.sType != L"timer" || msg.pSender == nullptr) return;
        ticks++;
        static_cast<CContainerUI*>(Find(L"root"))->Remove(msg.pSender);
    };
    // Both timers run at 5 ms on the same control, and the first tick removes the control.
    ASSERT_TRUE(Find(L"a")->SetTimer(3, 5));
    ASSERT_TRUE(Find(L"a")->SetTimer(4, 5));
    Pump(80);
    EXPECT_GE(ticks, 1);
    EXPECT_LE(ticks, 2); // the second timer may tick once before the clean-up
    // a is destroyed exactly once even though it had two timers.
    EXPECT_EQ(CClickerUI::Destroyed(), std::vector<std::wstring>{L"a"});
}
