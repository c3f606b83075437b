// The clipboard: Win32 open/empty/set/get rules over the display's clipboard transport.
#include "ui/platform/window/manager.h"

#include <cwchar>

namespace uiplatform::wm {

namespace {

struct ClipboardState {
    bool open = false;
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    bool changed = false;
    std::map<UINT, HANDLE> formats; // what we put there; valid while the display says it is ours
    HANDLE foreignText = nullptr;   // the last text read from another program
};

ClipboardState& clip() {
    static auto* state = new ClipboardState(); // guarded by the manager's lock
    return *state;
}

bool openHere() {
    return clip().open && clip().openThread == GetCurrentThreadId();
}

void freeOurFormats() {
    for (auto& [format, h] : clip().formats)
        GlobalFree(h);
    clip().formats.clear();
}

void freeForeign() {
    if (clip().foreignText) GlobalFree(clip().foreignText);
    clip().foreignText = nullptr;
}

// The text of a CF_UNICODETEXT block: up to its terminator or its end, whichever comes first.
std::wstring textOfBlock(HANDLE h) {
    std::wstring text;
    auto* p = static_cast<const wchar_t*>(GlobalLock(h));
    if (!p) return text;
    size_t count = GlobalSize(h) / sizeof(wchar_t);
    size_t n = 0;
    while (n < count && p[n])
        ++n;
    text.assign(p, n);
    GlobalUnlock(h);
    return text;
}

HANDLE blockOfText(const std::wstring& text) {
    HANDLE h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (!h) return nullptr;
    auto* p = static_cast<wchar_t*>(GlobalLock(h));
    wmemcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    return h;
}

// Forgets our formats once another program has taken the clipboard.
bool stillOurs(Backend* b) {
    if (clip().formats.empty()) return false;
    if (b->ownsClipboard()) return true;
    freeOurFormats();
    return false;
}

// Closes the clipboard for whoever opened it, offering what was put there to other programs.
void closeOpenClipboard() {
    auto& c = clip();
    c.open = false;
    c.openThread = 0;
    c.openWindow = nullptr;
    if (c.changed) {
        c.changed = false;
        Backend* b = currentBackend();
        auto text = c.formats.find(CF_UNICODETEXT);
        if (text != c.formats.end())
            b->offerClipboardText(textOfBlock(text->second));
        else if (!c.formats.empty())
            b->offerClipboardText(std::wstring()); // formats only we understand: still ours
        else
            b->withdrawClipboard();
    }
}

} // namespace

// A thread that ends with the clipboard open closes it, as Windows does: otherwise nobody could
// open it again, and a later thread given the same id would find it open.
void clipboardThreadEnded(DWORD thread) {
    if (clip().open && clip().openThread == thread) closeOpenClipboard();
}

} // namespace uiplatform::wm

using namespace uiplatform::wm;

BOOL WINAPI OpenClipboard(HWND hWndNewOwner) {
    Lock lock(manager().mutex);
    if (hWndNewOwner && !findWindowOrFail(hWndNewOwner)) return FALSE;
    auto& c = clip();
    if (c.open && c.openThread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    currentQueue(); // the end of a thread with a queue closes the clipboard it left open
    c.open = true;
    c.openThread = GetCurrentThreadId();
    c.openWindow = hWndNewOwner;
    return TRUE;
}

HWND WINAPI GetOpenClipboardWindow() {
    Lock lock(manager().mutex);
    return clip().open ? clip().openWindow : nullptr;
}

BOOL WINAPI CloseClipboard() {
    Lock lock(manager().mutex);
    if (!openHere()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    closeOpenClipboard();
    return TRUE;
}

BOOL WINAPI EmptyClipboard() {
    Lock lock(manager().mutex);
    if (!openHere()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    freeOurFormats();
    freeForeign();
    clip().changed = true;
    return TRUE;
}

HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
    Lock lock(manager().mutex);
    if (!openHere()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    // Delayed rendering (a null block) is not offered.
    if (uFormat == 0 || !hMem) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!GlobalLock(hMem)) return nullptr; // ERROR_INVALID_HANDLE
    GlobalUnlock(hMem);
    auto& c = clip();
    auto it = c.formats.find(uFormat);
    if (it != c.formats.end() && it->second != hMem) GlobalFree(it->second);
    c.formats[uFormat] = hMem;
    c.changed = true;
    return hMem;
}

HANDLE WINAPI GetClipboardData(UINT uFormat) {
    Lock lock(manager().mutex);
    if (!openHere()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    auto& c = clip();
    Backend* b = currentBackend();
    if (c.changed || stillOurs(b)) {
        auto it = c.formats.find(uFormat);
        return it == c.formats.end() ? nullptr : it->second;
    }
    if (uFormat != CF_UNICODETEXT) return nullptr;
    std::wstring text;
    freeForeign();
    // Another program answers; the lock is not held meanwhile, so other threads go on.
    lock.unlock();
    bool read = b->readForeignClipboardText(&text);
    lock.lock();
    if (!read || !openHere()) return nullptr;
    freeForeign();
    c.foreignText = blockOfText(text);
    return c.foreignText;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
    Lock lock(manager().mutex);
    auto& c = clip();
    Backend* b = currentBackend();
    if ((openHere() && c.changed) || stillOurs(b)) return c.formats.count(format) ? TRUE : FALSE;
    return format == CF_UNICODETEXT && b->foreignClipboardHasText();
}
