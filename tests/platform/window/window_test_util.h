// Shared fixture for the window tests: a headless display and a window class that
// records the messages it receives.
#pragma once

#include "ui/platform/host.h"
#include "ui/platform/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace wintest {

struct Logged {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Messages received by windows of the recording class, in order.
inline std::vector<Logged>& Log() {
    static std::vector<Logged> log;
    return log;
}

// Per-message overrides: return true to answer with *result instead of DefWindowProcW.
inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>& Handler() {
    static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> handler;
    return handler;
}

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Log().push_back(Logged{hwnd, msg, wParam, lParam});
    LRESULT result = 0;
    if (Handler() && Handler()(hwnd, msg, wParam, lParam, &result)) return result;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Messages of one window, optionally only those in the given set.
inline std::vector<UINT> MessagesOf(HWND hwnd, std::initializer_list<UINT> only = {}) {
    std::vector<UINT> out;
    for (auto& l : Log()) {
        if (hwnd && l.hwnd != hwnd) continue;
        if (only.size() && std::find(only.begin(), only.end(), l.msg) == only.end()) continue;
        out.push_back(l.msg);
    }
    return out;
}

// One message of an expected sequence with the parameters the behaviour depends on; a
// parameter left at kAnyParam is not compared.
constexpr LPARAM kAnyParam = static_cast<LPARAM>(0x7A7A7A7A7A7A7A7ALL);
struct Expected {
    UINT msg;
    WPARAM wParam = static_cast<WPARAM>(kAnyParam);
    LPARAM lParam = kAnyParam;
};

// The messages of one window that are among the expected ones, compared in order with their
// parameters.
inline ::testing::AssertionResult SequenceIs(HWND hwnd, const std::vector<Expected>& expected) {
    std::vector<Logged> got;
    for (auto& l : Log()) {
        if (l.hwnd != hwnd) continue;
        for (auto& e : expected)
            if (e.msg == l.msg) {
                got.push_back(l);
                break;
            }
    }
    auto describe = [](UINT msg, WPARAM w, LPARAM l) {
        std::ostringstream s;
        s << std::hex << "0x" << msg << "(" << w << ", " << l << ")";
        return s.str();
    };
    for (size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
        if (i >= got.size())
            return ::testing::AssertionFailure() << "missing #" << i << " " << std::hex << expected[i].msg;
        if (i >= expected.size())
            return ::testing::AssertionFailure()
                   << "unexpected #" << i << " " << describe(got[i].msg, got[i].wParam, got[i].lParam);
        const Expected& e = expected[i];
        bool same = e.msg == got[i].msg &&
                    (e.wParam == static_cast<WPARAM>(kAnyParam) || e.wParam == got[i].wParam) &&
                    (e.lParam == kAnyParam || e.lParam == got[i].lParam);
        if (!same)
            return ::testing::AssertionFailure()
                   << "#" << i << ": got " << describe(got[i].msg, got[i].wParam, got[i].lParam)
                   << ", expected " << describe(e.msg, e.wParam, e.lParam);
    }
    return ::testing::AssertionSuccess();
}

inline size_t Count(HWND hwnd, UINT msg) {
    size_t n = 0;
    for (auto& l : Log())
        if (l.hwnd == hwnd && l.msg == msg) ++n;
    return n;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        uiplatform::host::SelectBackend(uiplatform::host::Backend::Headless);
        Log().clear();
        Handler() = nullptr;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecordingProc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"RecordingWindow";
        RegisterClassExW(&wc);
    }
    void TearDown() override { Handler() = nullptr; }

    HWND Make(int x, int y, int w, int h, DWORD style = WS_POPUP, DWORD ex = 0, HWND owner = nullptr,
              void* param = nullptr) {
        return CreateWindowExW(ex, L"RecordingWindow", L"test", style, x, y, w, h, owner, nullptr, nullptr,
                               param);
    }
};

} // namespace wintest
