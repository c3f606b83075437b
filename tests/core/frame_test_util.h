// Shared fixture for the paint-manager and window tests: a headless frame window built from
// markup text, a test control that records its events and raises "click", and a message pump
// that goes through the paint managers' pre-translation like the real message loop.
#pragma once

#include "ui/controls/UIContainer.h"
#include "ui/controls/UIControl.h"
#include "ui/core/UIManager.h"
#include "ui/core/UIWindow.h"
#include "ui/platform/host.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace frametest {

namespace host = uiplatform::host;

struct Record {
    int type;
    std::wstring name;
    bool operator==(const Record&) const = default;
};

inline std::vector<Record>& Events() {
    static std::vector<Record> events;
    return events;
}

inline int& PaintCount() {
    static int count = 0;
    return count;
}

// Stands in for a button: a tab stop that records its events and paints, and sends "click"
// when the left button is released inside it.
class CClickerUI : public CControlUI {
public:
    ~CClickerUI() override { Destroyed().push_back(std::wstring(GetName())); }
    static std::vector<std::wstring>& Destroyed() {
        static std::vector<std::wstring> names;
        return names;
    }
    LPCTSTR GetClass() const override { return L"ClickerUI"; }
    UINT GetControlFlags() const override { return UIFLAG_TABSTOP | UIFLAG_SETCURSOR; }
    void DoEvent(TEventUI& event) override {
        Events().push_back({event.Type, std::wstring(GetName())});
        if (event.Type == UIEVENT_BUTTONUP && m_pManager != nullptr) {
            const RECT& rc = GetPos();
            if (event.ptMouse.x >= rc.left && event.ptMouse.x < rc.right && event.ptMouse.y >= rc.top &&
                event.ptMouse.y < rc.bottom)
                m_pManager->SendNotify(this, UI_MSGTYPE_CLICK);
            return;
        }
        CControlUI::DoEvent(event);
    }
    bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStop) override {
        PaintCount()++;
        return CControlUI::DoPaint(hDC, rcPaint, pStop);
    }
};

// A frame window whose markup is given as text.
class TestFrame : public CUIFrameWnd {
public:
    explicit TestFrame(std::wstring xml) : m_xml(std::move(xml)) {}
    LPCTSTR GetWindowClassName() const override { return L"PaintManagerTestFrame"; }
    CUIString GetSkinFile() override { return CUIString(m_xml.c_str()); }
    CControlUI* CreateControl(LPCTSTR pstrClass) override {
        if (wcscmp(pstrClass, L"Clicker") == 0) return new CClickerUI;
        return nullptr;
    }
    void Notify(TNotifyUI& msg) override {
        std::wstring sender = msg.pSender != nullptr ? std::wstring(msg.pSender->GetName()) : L"";
        notes.push_back(std::wstring(msg.sType) + L":" + sender);
        if (onNotify) onNotify(msg);
        CUIFrameWnd::Notify(msg);
    }
    LRESULT ResponseDefaultKeyEvent(WPARAM wParam) override { return swallowKeys ? 0 : 1; }
    void OnFinalMessage(HWND hWnd) override {
        CUIFrameWnd::OnFinalMessage(hWnd);
        finalized = true;
    }

    std::vector<std::wstring> notes;
    std::function<void(TNotifyUI&)> onNotify;
    bool swallowKeys = false;
    bool finalized = false;

private:
    std::wstring m_xml;
};

// Pumps messages of this thread through the paint managers' pre-translation for at least the
// given time and until the queue is empty. Returns false when WM_QUIT arrived.
inline bool Pump(DWORD ms = 0) {
    const DWORD end = ::GetTickCount() + ms;
    for (int handled = 0;;) {
        MSG msg = {};
        // Bounded: a window that keeps invalidating itself must not hang the test.
        while (handled++ < 100000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return false;
            if (!CPaintManagerUI::TranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
        if (static_cast<int>(::GetTickCount() - end) >= 0) return true;
        ::Sleep(2);
    }
}

class FrameTest : public ::testing::Test {
protected:
    static constexpr int kLeft = 100;
    static constexpr int kTop = 100;

    void SetUp() override {
        host::SelectBackend(host::Backend::Headless);
        Events().clear();
        PaintCount() = 0;
        CClickerUI::Destroyed().clear();
    }
    void TearDown() override {
        if (m_frame != nullptr && ::IsWindow(m_frame->GetHWND())) ::DestroyWindow(m_frame->GetHWND());
        Pump();
        delete m_frame;
        m_frame = nullptr;
    }

    TestFrame& Open(const std::wstring& xml, DWORD exStyle = 0) {
        m_frame = new TestFrame(xml);
        HWND hwnd = m_frame->Create(nullptr, L"test", WS_POPUP | WS_VISIBLE, exStyle, kLeft, kTop, 10, 10);
        EXPECT_NE(hwnd, nullptr);
        ::ShowWindow(hwnd, SW_SHOW);
        ::SetForegroundWindow(hwnd);
        Pump();
        return *m_frame;
    }
    CPaintManagerUI& PM() { return m_frame->m_pm; }
    CControlUI* Find(LPCTSTR name) { return PM().FindControl(name); }

    void Move(int x, int y) {
        host::InjectMouseMove(kLeft + x, kTop + y);
        Pump();
    }
    void Press(int x, int y) {
        host::InjectMouseMove(kLeft + x, kTop + y);
        host::InjectMouseButton(1, true);
        Pump();
    }
    void Release(int x, int y) {
        host::InjectMouseMove(kLeft + x, kTop + y);
        host::InjectMouseButton(1, false);
        Pump();
    }
    void Key(UINT vk) {
        host::InjectKey(vk, true);
        host::InjectKey(vk, false);
        Pump();
    }
    // Events of one control, in order, without the ones listed in skip.
    std::vector<int> EventsOf(const std::wstring& name,
                              std::initializer_list<int> skip = {UIEVENT_SETCURSOR}) {
        std::vector<int> out;
        for (const Record& r : Events()) {
            if (r.name != name) continue;
            if (std::find(skip.begin(), skip.end(), r.type) != skip.end()) continue;
            out.push_back(r.type);
        }
        return out;
    }
    uint32_t Pixel(int x, int y) { return host::WindowPixel(m_frame->GetHWND(), x, y); }

    TestFrame* m_frame = nullptr;
};

} // namespace frametest
