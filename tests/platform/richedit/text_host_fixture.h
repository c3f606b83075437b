// A text host on a memory DC for driving the text engine alone, recording what it is told.
#pragma once

#include "ui/platform/host.h"
#include "ui/platform/textserv.h"
#include "ui/platform/win32.h"

#include <cwchar>
#include <string>
#include <vector>

namespace retest {

// FakeHost implements ITextHost over a 32-bit top-down DIB section selected into its own memory
// DC, so the text engine paints into memory the test reads back through pixel(). Several callbacks
// only record what they are told into the public fields (refs, invalidations, cursorSets,
// caretHeight, caretShown, captured, caret, notifications) for the test to assert on.
class FakeHost : public ITextHost {
public:
    // bits is the property set that TxGetPropertyBits reports, masked by each query; width and
    // height size both the bitmap and the initial client rectangle.
    FakeHost(int width = 300, int height = 40, DWORD bits = 0) : bits_(bits) {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = width;
        // A negative height makes the DIB top-down, so row y of the pixel memory is screen row y
        // and pixel() can index it as y * width + x.
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bitsPtr = nullptr;
        // pixels_ points into memory owned by bitmap_ and stays valid until the destructor deletes
        // the bitmap.
        bitmap_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bitsPtr, nullptr, 0);
        pixels_ = static_cast<const uint32_t*>(bitsPtr);
        width_ = width;
        // The DC's original bitmap is kept so the destructor can select it back before deleting
        // bitmap_, which cannot be deleted while still selected.
        old_ = SelectObject(dc_, bitmap_);
        client_ = RECT{0, 0, width, height};
        cf_.cbSize = sizeof(cf_);
        cf_.dwMask = CFM_COLOR | CFM_SIZE | CFM_FACE;
        // yHeight is in twips: 180 / 20 = 9 points, and 9 * 96 / 72 = 12 at 96 pixels per inch.
        cf_.yHeight = 180; // 9 points: 12 pixels
        cf_.crTextColor = RGB(0, 0, 0);
        wcscpy(cf_.szFaceName, L"Microsoft YaHei");
        pf_.cbSize = sizeof(pf_);
        pf_.dwMask = PFM_ALIGNMENT;
        pf_.wAlignment = PFA_LEFT;
    }
    ~FakeHost() {
        // Restore the original bitmap first, then delete the DIB, then the DC that held it.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }

    // The count is only reported: Release never deletes the host, and refs starts at 1 so a
    // balanced AddRef/Release pair returns it there.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HDC TxGetDC() override { return dc_; }
    // TxGetDC hands out the same DC every time; the host owns it, so releasing does nothing.
    INT TxReleaseDC(HDC) override { return 1; }
    BOOL TxShowScrollBar(INT, BOOL) override { return TRUE; }
    BOOL TxSetScrollRange(INT, LONG, INT, BOOL) override { return TRUE; }
    BOOL TxSetScrollPos(INT, INT, BOOL) override { return TRUE; }
    // Only counted: nothing is repainted, so pixels change only when the test draws through the
    // services.
    void TxInvalidateRect(LPCRECT, BOOL) override { ++invalidations; }
    void TxViewChange(BOOL) override {}
    BOOL TxCreateCaret(HBITMAP, INT, INT h) override {
        caretHeight = h;
        return TRUE;
    }
    BOOL TxShowCaret(BOOL show) override {
        caretShown = show;
        return TRUE;
    }
    BOOL TxSetCaretPos(INT x, INT y) override {
        caret = POINT{x, y};
        return TRUE;
    }
    BOOL TxSetTimer(UINT, UINT) override { return TRUE; }
    void TxKillTimer(UINT) override {}
    void TxSetCapture(BOOL c) override { captured = c; }
    void TxSetFocus() override {}
    void TxSetCursor(HCURSOR, BOOL) override { ++cursorSets; }
    BOOL TxScreenToClient(LPPOINT) override { return TRUE; }
    BOOL TxClientToScreen(LPPOINT) override { return TRUE; }
    // Reports client_, which setClient can change without resizing the bitmap.
    HRESULT TxGetClientRect(LPRECT prc) override {
        *prc = client_;
        return S_OK;
    }
    // A zero inset puts the text area at the client rectangle's edges.
    HRESULT TxGetViewInset(LPRECT prc) override {
        *prc = RECT{};
        return S_OK;
    }
    // Hands out a pointer to the member, valid for the host's lifetime.
    HRESULT TxGetCharFormat(const CHARFORMAT2W** p) override {
        *p = &cf_;
        return S_OK;
    }
    HRESULT TxGetParaFormat(const PARAFORMAT** p) override {
        *p = &pf_;
        return S_OK;
    }
    COLORREF TxGetSysColor(int i) override { return GetSysColor(i); }
    HRESULT TxGetBackStyle(TXTBACKSTYLE* s) override {
        *s = TXTBACK_OPAQUE;
        return S_OK;
    }
    // limit is a public field the test may set before creating the services; its default of 0 is
    // passed through unchanged.
    HRESULT TxGetMaxLength(DWORD* l) override {
        *l = limit;
        return S_OK;
    }
    HRESULT TxGetScrollBars(DWORD* b) override {
        *b = 0;
        return S_OK;
    }
    HRESULT TxGetPasswordChar(WCHAR* c) override {
        *c = L'*';
        return S_OK;
    }
    // Only bits that were both given to the constructor and asked for are reported; with the
    // default of 0 every query answers with no bits set.
    HRESULT TxGetPropertyBits(DWORD mask, DWORD* bits) override {
        *bits = bits_ & mask;
        return S_OK;
    }
    HRESULT TxNotify(DWORD code, void*) override {
        // Codes are kept in arrival order; the notification's data is not kept.
        notifications.push_back(code);
        return S_OK;
    }

    HDC dc() const { return dc_; }
    // The pixel as a COLORREF (the DIB holds 0xAARRGGBB).
    COLORREF pixel(int x, int y) const {
        // Example: a stored 0x00FF8000 has red 0xFF, green 0x80 and blue 0x00, and RGB packs them
        // back into COLORREF's own order, so pixel() returns RGB(0xFF, 0x80, 0x00).
        uint32_t p = pixels_[y * width_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    void setClient(RECT rc) { client_ = rc; }

    ULONG refs = 1;
    DWORD limit = 0;
    int invalidations = 0, cursorSets = 0, caretHeight = 0;
    bool caretShown = false, captured = false;
    POINT caret{};
    std::vector<DWORD> notifications;

private:
    DWORD bits_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
    const uint32_t* pixels_ = nullptr;
    int width_ = 0;
    RECT client_;
    CHARFORMAT2W cf_{};
    PARAFORMAT pf_{};
};

// r starts at 0, so 0 is returned if the call writes no result; the HRESULT itself is not
// returned.
inline LRESULT Send(ITextServices* ts, UINT msg, WPARAM w = 0, LPARAM l = 0) {
    LRESULT r = 0;
    ts->TxSendMessage(msg, w, l, &r);
    return r;
}

inline std::wstring TextOf(ITextServices* ts) {
    std::wstring t;
    ts->TxGetText(&t);
    return t;
}

// Holds or releases a modifier as the keyboard would (GetKeyState follows it).
inline void Modifier(UINT vk, bool down) {
    // Running until idle lets the injected key event be processed before returning, so the next
    // call already sees the new key state.
    uiplatform::host::InjectKey(vk, down);
    uiplatform::host::RunUntilIdle();
}

} // namespace retest
