// Window classes: registration and lookup. Names compare without regard to case.
#include "ui/platform/window/manager.h"

#include <cwctype>

namespace uiplatform::wm {

// Builds the map key for a class name: an integer atom becomes "#" plus its decimal value, and a
// string is lower-cased. So MAKEINTRESOURCE(32770) and the string "#32770" reach the same entry,
// and "Button" matches "BUTTON".
std::wstring classKey(LPCWSTR name) {
    std::wstring key;
    if (IS_INTRESOURCE(name)) {
        key = L"#" + std::to_wstring(reinterpret_cast<uintptr_t>(name));
        return key;
    }
    for (const wchar_t* p = name; *p; ++p)
        key.push_back(static_cast<wchar_t>(towlower(*p)));
    return key;
}

// A null name gives null. It takes no lock itself; the callers in this file hold the manager's
// mutex while they look up and use the result.
WindowClass* findClass(LPCWSTR name) {
    if (!name) return nullptr;
    auto& m = manager();
    auto it = m.classes.find(classKey(name));
    return it == m.classes.end() ? nullptr : it->second;
}

LRESULT CALLBACK tooltipProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK messageBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK popupMenuProc(HWND, UINT, WPARAM, LPARAM);

// Classes the system provides.
void ensureSystemClasses() {
    // Runs once per process. The callers here call it under the manager's lock, which also guards
    // this flag.
    static bool done = false;
    if (done) return;
    done = true;
    // Each system class owns its name string, and the copied struct's lpszClassName points into
    // that string, so the pointer stays valid as long as the class exists.
    auto add = [](const wchar_t* name, WNDPROC proc, UINT style) {
        auto* c = new WindowClass();
        c->name = name;
        c->wc.cbSize = sizeof(WNDCLASSEXW);
        c->wc.style = style;
        c->wc.lpfnWndProc = proc;
        c->wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        c->wc.lpszClassName = c->name.c_str();
        c->system = true;
        manager().classes[classKey(name)] = c;
    };
    add(L"tooltips_class32", tooltipProc, CS_DBLCLKS | CS_SAVEBITS);
    add(L"#32770", messageBoxProc, CS_DBLCLKS | CS_SAVEBITS);
    add(L"#32768", popupMenuProc, CS_DBLCLKS | CS_SAVEBITS | CS_DROPSHADOW);
}

} // namespace uiplatform::wm

using namespace uiplatform::wm;

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wcx) {
    if (!wcx || wcx->cbSize != sizeof(WNDCLASSEXW) || !wcx->lpszClassName || !wcx->lpfnWndProc ||
        wcx->cbClsExtra < 0 || wcx->cbWndExtra < 0 || wcx->cbWndExtra > 40000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(manager().mutex);
    // The system classes are added before the lookup below. A later first call would assign its
    // entries over an application class of the same name; after this call that can no longer
    // happen.
    ensureSystemClasses();
    // The empty-name test comes only after ruling out an integer atom, because an atom cannot be
    // read as a string.
    if (!IS_INTRESOURCE(wcx->lpszClassName) && wcx->lpszClassName[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring key = classKey(wcx->lpszClassName);
    auto it = manager().classes.find(key);
    // Only an application class with the same case-folded key blocks registration. A system class
    // is deleted and replaced.
    if (it != manager().classes.end() && !it->second->system) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    if (it != manager().classes.end()) {
        // An application class may replace a system class of the same name.
        delete it->second;
        manager().classes.erase(it);
    }
    // The class stores its own copies of the class and menu names and points the copied struct at
    // them, so the caller's strings need not outlive the call. An atom name is stored as its "#"
    // key.
    auto* c = new WindowClass();
    c->wc = *wcx;
    c->name = IS_INTRESOURCE(wcx->lpszClassName) ? key : std::wstring(wcx->lpszClassName);
    c->wc.lpszClassName = c->name.c_str();
    if (wcx->lpszMenuName && !IS_INTRESOURCE(wcx->lpszMenuName)) {
        c->menuName = wcx->lpszMenuName;
        c->wc.lpszMenuName = c->menuName.c_str();
    }
    manager().classes[key] = c;
    // Each successful registration returns the next value, counting up from 0xC000.
    static ATOM nextAtom = 0xC000;
    return nextAtom++;
}

// Copies the fields into a WNDCLASSEXW, leaving the small icon null, so that every check in
// RegisterClassExW applies.
ATOM WINAPI RegisterClassW(const WNDCLASSW* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXW ex{};
    ex.cbSize = sizeof(ex);
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExW(&ex);
}

BOOL WINAPI UnregisterClassW(LPCWSTR name, HINSTANCE) {
    Lock lock(manager().mutex);
    WindowClass* c = findClass(name);
    // System classes cannot be unregistered, and neither can a class that any window still uses.
    if (!c || c->system) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (c->windowCount > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // The key is rebuilt from the given name, so "Foo" removes a class registered as "FOO". The
    // map entry is erased before the object is freed.
    manager().classes.erase(classKey(name));
    delete c;
    return TRUE;
}

BOOL WINAPI GetClassInfoExW(HINSTANCE, LPCWSTR name, LPWNDCLASSEXW out) {
    if (!name || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock lock(manager().mutex);
    ensureSystemClasses();
    WindowClass* c = findClass(name);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *out = c->wc;
    out->cbSize = sizeof(WNDCLASSEXW);
    return TRUE;
}

int WINAPI GetClassNameW(HWND hwnd, LPWSTR buffer, int max) {
    Lock lock(manager().mutex);
    Window* w = findWindowOrFail(hwnd);
    if (!w || !buffer || max <= 0) return 0;
    // The name is cut to max - 1 characters plus a terminator. The return value is the length
    // actually copied.
    lstrcpynW(buffer, w->cls->name.c_str(), max);
    return lstrlenW(buffer);
}
