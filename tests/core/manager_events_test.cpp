// Input routing of the paint manager on the headless backend: event records, hover, capture,
// focus and Tab, timers, notifications (queued and synchronous), delayed clean-up.
#include "tests/core/frame_test_util.h"

#include <atomic>
#include <thread>

using namespace frametest;

namespace {

// Three clickers in a row of 300 x 100 and a label-like spacer.
const wchar_t kRow[] = LR"(<Window size="300,100">
  <HorizontalLayout name="root">
    <Clicker name="a" width="100"/>
    <Clicker name="b" width="100"/>
    <Control name="c"/>
  </HorizontalLayout>
</Window>)";

} // namespace

// Press, Move and Release take client coordinates and add kLeft and kTop. In kRow, a spans x
// 0..99, b spans 100..199 and c takes the rest, so (50,50) lies in a and (150,50) in b.
TEST_F(FrameTest, PressMoveReleaseGoesToThePressedControlAndClicksOnlyInside) {
    TestFrame& f = Open(kRow);
    Press(50, 50);
    Move(150, 50); // over b, but a holds the capture
    Release(150, 50);
    // Focus events are skipped as well, because the press may move the focus to a, which is a tab
    // stop. What remains is the enter, the down, the moves and the final up, so there are at least
    // four.
    std::vector<int> a = EventsOf(L"a", {UIEVENT_SETCURSOR, UIEVENT_SETFOCUS, UIEVENT_KILLFOCUS});
    ASSERT_GE(a.size(), 4u);
    EXPECT_EQ(a[0], UIEVENT_MOUSEENTER);
    EXPECT_EQ(std::count(a.begin(), a.end(), UIEVENT_BUTTONDOWN), 1);
    EXPECT_EQ(a.back(), UIEVENT_BUTTONUP);
    // Only a lower bound is checked. The point is that moves keep reaching a while it holds the
    // capture, even after the pointer has left it.
    EXPECT_GE(std::count(a.begin(), a.end(), UIEVENT_MOUSEMOVE), 2); // moves keep coming outside
    std::vector<int> b = EventsOf(L"b");
    EXPECT_EQ(std::count(b.begin(), b.end(), UIEVENT_BUTTONUP), 0);
    EXPECT_EQ(std::count(b.begin(), b.end(), UIEVENT_BUTTONDOWN), 0);
    // The release at (150,50) falls outside a's rectangle. CClickerUI::DoEvent's bounds check
    // therefore skips SendNotify, and no "click:a" note is written.
    EXPECT_EQ(std::count(f.notes.begin(), f.notes.end(), L"click:a"), 0);
    EXPECT_FALSE(PM().IsCaptured());

    // (160,60) is still inside b, so this press and release give exactly one click. GetMousePos
    // reports client coordinates: 160, not the screen x of 260.
    Press(150, 50);
    Release(160, 60);
    EXPECT_EQ(std::count(f.notes.begin(), f.notes.end(), L"click:b"), 1);
    EXPECT_EQ(PM().GetFocus(), Find(L"b"));
    EXPECT_EQ(PM().GetMousePos().x, 160);
}

TEST_F(FrameTest, HoverMovesLeaveThenEnterThenMoveAndListenersHearTheLeave) {
    Open(kRow);
    CControlUI* c = Find(L"c");
    ASSERT_TRUE(PM().AddMouseLeaveNeeded(Find(L"b")));
    Move(50, 50);
    Events().clear();
    Move(150, 50);
    // b hears its leave first because it is a registered leave listener. Then a, the old hover
    // control, hears its leave, and only then does b get its enter and move.
    std::vector<Record> expected = {{UIEVENT_MOUSELEAVE, L"b"},
                                    {UIEVENT_MOUSELEAVE, L"a"},
                                    {UIEVENT_MOUSEENTER, L"b"},
                                    {UIEVENT_MOUSEMOVE, L"b"}};
    std::vector<Record> got;
    for (const Record& r : Events())
        if (r.type != UIEVENT_SETCURSOR) got.push_back(r);
    EXPECT_EQ(got, expected);
    // The first removal finds the listener and returns true. The second finds nothing registered
    // and returns false.
    EXPECT_TRUE(PM().RemoveMouseLeaveNeeded(Find(L"b")));
    EXPECT_FALSE(PM().RemoveMouseLeaveNeeded(Find(L"b")));

    // Leaving the window: the hover control hears it.
    Events().clear();
    Move(150, 50);
    // This point lies outside the 300 x 100 window. Pump(50) keeps pumping for at least 50 ms
    // instead of draining once, so a leave that is delivered later than the move is still
    // recorded.
    host::InjectMouseMove(kLeft + 500, kTop + 500);
    Pump(50);
    EXPECT_EQ(EventsOf(L"b").back(), UIEVENT_MOUSELEAVE);
    EXPECT_NE(c, nullptr);
}

TEST_F(FrameTest, TabAndShiftTabVisitTabStopsSkippingHiddenAndDisabledAndWrap) {
    Open(LR"(<Window size="400,100"><HorizontalLayout>
        <Clicker name="t1" width="50"/><Clicker name="hidden" width="50" visible="false"/>
        <Clicker name="off" width="50" enabled="false"/><Control name="plain" width="50"/>
        <Clicker name="t2" width="50"/><Clicker name="t3" width="50"/></HorizontalLayout></Window>)");
    // The first paint moved the focus to the first tab stop.
    EXPECT_EQ(PM().GetFocus(), Find(L"t1"));
    // The test expects "hidden" (invisible), "off" (disabled) and "plain" (a plain Control) all to
    // be passed over, so Tab goes straight from t1 to t2.
    Key(VK_TAB);
    EXPECT_EQ(PM().GetFocus(), Find(L"t2"));
    Key(VK_TAB);
    EXPECT_EQ(PM().GetFocus(), Find(L"t3"));
    Key(VK_TAB); // wraps
    EXPECT_EQ(PM().GetFocus(), Find(L"t1"));
    // Shift is held in the injected key state while Tab is pressed, so the Tab is read as
    // Shift+Tab. It is released afterwards and pumped separately.
    host::InjectKey(VK_SHIFT, true);
    Key(VK_TAB); // from the first to the last
    host::InjectKey(VK_SHIFT, false);
    Pump();
    EXPECT_EQ(PM().GetFocus(), Find(L"t3"));
    // The last focus is the control that held the focus before the current one.
    EXPECT_EQ(PM().GetLastFocus(), Find(L"t1"));

    // Hiding the focused control clears the focus; Tab with no focus goes to the first stop.
    Find(L"t3")->SetVisible(false);
    EXPECT_EQ(PM().GetFocus(), nullptr);
    // Focusing the disabled control is refused, so the focus stays empty after hiding t3.
    PM().SetFocus(Find(L"off"));
    EXPECT_EQ(PM().GetFocus(), nullptr);
    Pump();
    Key(VK_TAB);
    EXPECT_EQ(PM().GetFocus(), Find(L"t1"));
}

TEST_F(FrameTest, ControlTimersFireUntilKilledOrTheControlIsRemoved) {
    TestFrame& f = Open(kRow);
    CControlUI* a = Find(L"a");
    CControlUI* b = Find(L"b");
    // With a 10 ms period, Pump(80) allows several periods to pass. At least two notes per control
    // leaves room for scheduling slack.
    ASSERT_TRUE(a->SetTimer(7, 10));
    EXPECT_FALSE(a->SetTimer(7, 10)); // a running timer is not restarted
    ASSERT_TRUE(b->SetTimer(1, 10));
    Pump(80);
    auto count = [&](const std::wstring& n) { return std::count(f.notes.begin(), f.notes.end(), n); };
    EXPECT_GE(count(L"timer:a"), 2);
    EXPECT_GE(count(L"timer:b"), 2);

    EXPECT_TRUE(PM().KillTimer(a, 7));
    EXPECT_FALSE(PM().KillTimer(a, 7));
    // Removing b from root deletes it and ends its timer. Pump(10) runs before the notes are
    // cleared, so ticks that were already queued or a delayed deletion happen first. A zero count
    // later then shows that the timers stopped.
    static_cast<CContainerUI*>(Find(L"root"))->Remove(b);
    Pump(10);
    f.notes.clear();
    Pump(80);
    EXPECT_EQ(count(L"timer:a"), 0);
    EXPECT_EQ(count(L"timer:b"), 0);
    ASSERT_EQ(CClickerUI::Destroyed(), std::vector<std::wstring>{L"b"});
    EXPECT_EQ(Find(L"b"), nullptr);

    // A killed timer restarts on its old record.
    EXPECT_TRUE(a->SetTimer(7, 10));
    Pump(60);
    EXPECT_GE(count(L"timer:a"), 1);
    // Forged or foreign controls are refused cleanly.
    EXPECT_FALSE(PM().SetTimer(nullptr, 1, 10));
    EXPECT_FALSE(PM().KillTimer(reinterpret_cast<CControlUI*>(0x1234), 1));
}

TEST_F(FrameTest, QueuedNotificationsFromAWorkerArriveInOrderInOneDrain) {
    TestFrame& f = Open(kRow);
    Pump(20);
    // The filter counts WM_APP + 1 messages that reach the manager. The test treats that message
    // as the drain of queued notifications and expects a single one for all ten sends.
    struct DrainCounter : IMessageFilterUI {
        int drains = 0;
        LRESULT MessageHandler(UINT uMsg, WPARAM, LPARAM, bool&) override {
            if (uMsg == WM_APP + 1) drains++;
            return 0;
        }
    } counter;
    PM().AddMessageFilter(&counter);
    f.notes.clear();
    CControlUI* a = Find(L"a");
    std::thread worker([&] {
        for (int i = 0; i < 10; i++)
            PM().SendNotify(a, L"valuechanged", static_cast<WPARAM>(i), 0, true);
    });
    worker.join();
    // The worker only queued the notifications. Delivery happens on the window's thread during
    // Pump, so nothing has arrived yet.
    EXPECT_TRUE(f.notes.empty()); // nothing before the window handles the drain
    std::vector<WPARAM> order;
    // onNotify is installed after the join but before the Pump, so it sees every one of the ten
    // notifications, in the order they were sent.
    f.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == L"valuechanged") order.push_back(msg.wParam);
    };
    Pump();
    EXPECT_EQ(counter.drains, 1);
    ASSERT_EQ(order.size(), 10u);
    for (WPARAM i = 0; i < 10; i++)
        EXPECT_EQ(order[i], i);
    PM().RemoveMessageFilter(&counter);

    // A queued notification whose sender goes away arrives without a sender.
    f.notes.clear();
    // The notification is queued with sender a, and a is removed before the drain.
    // TestFrame::Notify writes an empty sender name for a null pSender, giving "valuechanged:".
    PM().SendNotify(a, L"valuechanged", 0, 0, true);
    static_cast<CContainerUI*>(Find(L"root"))->Remove(a);
    Pump();
    EXPECT_EQ(std::count(f.notes.begin(), f.notes.end(), L"valuechanged:"), 1);
}

TEST_F(FrameTest, AControlRemovingItselfInItsClickHandlerIsFreedAtTheNextDrain) {
    TestFrame& f = Open(kRow);
    bool stillThereAfterHandler = false;
    f.onNotify = [&](TNotifyUI& msg) {
        if (msg.sType != UI_MSGTYPE_CLICK) return;
        CContainerUI* root = static_cast<CContainerUI*>(Find(L"root"));
        root->Remove(msg.pSender);
        // The sender is still alive for the rest of this call chain.
        stillThereAfterHandler = msg.pSender->GetName() == L"a" && CClickerUI::Destroyed().empty();
    };
    Press(50, 50);
    Release(50, 50);
    EXPECT_TRUE(stillThereAfterHandler);
    // After the release pump, a has been destroyed exactly once. Its focus, gained from the press,
    // is cleared along with it.
    EXPECT_EQ(CClickerUI::Destroyed(), std::vector<std::wstring>{L"a"});
    EXPECT_EQ(Find(L"a"), nullptr);
    EXPECT_EQ(PM().GetFocus(), nullptr);
    // Input keeps working on what is left.
    Press(50, 50);
    Release(50, 50);
    EXPECT_EQ(std::count(f.notes.begin(), f.notes.end(), L"click:b"), 1);
}

TEST_F(FrameTest, RightClickAndDoubleClickDeliverTheirEventSequences) {
    Open(kRow);
    Move(50, 50);
    Events().clear();
    // Button number 3 is the one that yields the right-button events the test expects. Button 1 is
    // the left button used by Press and Release.
    host::InjectClick(kLeft + 50, kTop + 50, 3);
    Pump();
    ::SendMessageW(m_frame->GetHWND(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_frame->GetHWND()),
                   MAKELPARAM(kLeft + 50, kTop + 50));
    std::vector<int> a =
        EventsOf(L"a", {UIEVENT_SETCURSOR, UIEVENT_MOUSEMOVE, UIEVENT_SETFOCUS, UIEVENT_KILLFOCUS});
    EXPECT_EQ(a, (std::vector<int>{UIEVENT_RBUTTONDOWN, UIEVENT_RBUTTONUP, UIEVENT_CONTEXTMENU}));

    Events().clear();
    // Two left clicks at the same point come in quick succession. The second press arrives as
    // UIEVENT_DBLCLICK in place of a second BUTTONDOWN.
    host::InjectClick(kLeft + 50, kTop + 50, 1);
    host::InjectClick(kLeft + 50, kTop + 50, 1);
    Pump();
    a = EventsOf(L"a", {UIEVENT_SETCURSOR, UIEVENT_MOUSEMOVE, UIEVENT_SETFOCUS, UIEVENT_KILLFOCUS});
    EXPECT_EQ(a,
              (std::vector<int>{UIEVENT_BUTTONDOWN, UIEVENT_BUTTONUP, UIEVENT_DBLCLICK, UIEVENT_BUTTONUP}));
}

TEST_F(FrameTest, FindingByNamePointAndClassAndHostileArguments) {
    Open(kRow);
    CControlUI* a = Find(L"a");
    ASSERT_NE(a, nullptr);
    // FindControl's name index matches case exactly. FindSubControlByName matches "A" to a, so
    // that tree search ignores case.
    EXPECT_EQ(PM().FindControl(L"A"), nullptr); // the index is case-sensitive
    EXPECT_EQ(PM().FindSubControlByName(nullptr, L"A"), a);
    EXPECT_EQ(PM().FindControl(POINT{150, 10}), Find(L"b"));
    EXPECT_EQ(PM().FindControl(POINT{-5, 10}), nullptr);
    // The index counts ClickerUI matches from zero, so 1 is b. Only two clickers exist, so 2,
    // INT_MAX and -1 all find nothing.
    EXPECT_EQ(PM().FindSubControlByClass(nullptr, L"ClickerUI", 1), Find(L"b"));
    EXPECT_EQ(PM().FindSubControlByClass(nullptr, L"ClickerUI", 2), nullptr);
    EXPECT_EQ(PM().FindSubControlByClass(nullptr, L"ClickerUI", INT_MAX), nullptr);
    EXPECT_EQ(PM().FindSubControlByClass(nullptr, L"ClickerUI", -1), nullptr);
    // The "*" pattern matches every control in the tree: root, a, b and c.
    EXPECT_EQ(PM().FindSubControlsByClass(nullptr, L"*")->GetSize(), 4);
    EXPECT_EQ(PM().FindControl(static_cast<LPCTSTR>(nullptr)), nullptr);
    CContainerUI* root = static_cast<CContainerUI*>(Find(L"root"));
    // The lookup by name also ignores case here. A missing name gives -1 rather than a width.
    EXPECT_EQ(root->GetSubControlFixedWdith(L"A"), 100);
    EXPECT_EQ(root->GetSubControlFixedHeight(L"nothing"), -1);
    EXPECT_FALSE(root->SetSubControlText(L"nothing", L"x"));
    EXPECT_TRUE(root->SetSubControlText(L"b", L"hello"));
    EXPECT_EQ(root->GetSubControlText(L"B"), L"hello");

    EXPECT_EQ(CPaintManagerUI::GetPaintManager(nullptr), nullptr);
    EXPECT_EQ(CPaintManagerUI::GetPaintManager(L""), nullptr);
    // The handle belongs to no paint manager. TranslateMessage returns false, so Pump would hand
    // such a message to normal dispatch.
    MSG forged = {reinterpret_cast<HWND>(0x7777), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_FALSE(CPaintManagerUI::TranslateMessage(&forged));
    EXPECT_FALSE(CPaintManagerUI::TranslateMessage(nullptr));
    PM().ReapObjects(nullptr);
    PM().SendNotify(nullptr, L"click");

    // Option groups keep one entry per control and drop emptied groups.
    EXPECT_TRUE(PM().AddOptionGroup(L"g", a));
    EXPECT_FALSE(PM().AddOptionGroup(L"g", a));
    EXPECT_TRUE(PM().AddOptionGroup(L"g", Find(L"b")));
    EXPECT_EQ(PM().GetOptionGroup(L"g")->GetSize(), 2);
    PM().RemoveOptionGroup(L"g", a);
    PM().RemoveOptionGroup(L"g", Find(L"b"));
    EXPECT_EQ(PM().GetOptionGroup(L"g"), nullptr);
    EXPECT_FALSE(PM().AddOptionGroup(nullptr, a));
}

TEST_F(FrameTest, FirstPaintSendsWindowInitOnceAndEachLayoutQueuesWindowSize) {
    TestFrame& f = Open(kRow);
    Pump(20);
    // windowinit is sent once on the first paint, and windowsize once per layout.
    EXPECT_EQ(std::count(f.notes.begin(), f.notes.end(), L"windowinit:root"), 1);
    EXPECT_EQ(std::count(f.notes.begin(), f.notes.end(), L"windowsize:root"), 1);
    f.notes.clear();
    ::SetWindowPos(m_frame->GetHWND(), nullptr, 0, 0, 320, 100, SWP_NOMOVE | SWP_NOZORDER);
    Pump(20);
    EXPECT_EQ(std::count(f.notes.begin(), f.notes.end(), L"windowinit:root"), 0);
    EXPECT_EQ(std::count(f.notes.begin(), f.notes.end(), L"windowsize:root"), 1);
    // c fills whatever width a and b leave, so its right edge follows the new client width of 320.
    EXPECT_EQ(Find(L"c")->GetPos().right, 320);

    // While the layout is locked nothing is laid out; unlocking catches up.
    PM().LockUpdate(true);
    ::SetWindowPos(m_frame->GetHWND(), nullptr, 0, 0, 330, 100, SWP_NOMOVE | SWP_NOZORDER);
    Pump(20);
    EXPECT_EQ(Find(L"c")->GetPos().right, 320);
    EXPECT_TRUE(PM().IsUpdateNeeded());
    PM().LockUpdate(false);
    Pump(20);
    EXPECT_EQ(Find(L"c")->GetPos().right, 330);
}
