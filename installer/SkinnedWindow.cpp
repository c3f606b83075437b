// The creation steps the main window and the exit question share.
#include "installer/SkinnedWindow.h"

#include <cstring>
#include <cwchar>

bool PrepareSkinnedWindow(HWND hwnd, CPaintManagerUI& pm, IMessageFilterUI* filter, const SkinSource& skin,
                          BYTE*& archive) {
    // Removing the caption bits lets the skin draw the whole window; the clip flags keep siblings
    // and children from painting over each other.
    LONG styleValue = ::GetWindowLongW(hwnd, GWL_STYLE);
    styleValue &= ~static_cast<LONG>(WS_CAPTION);
    ::SetWindowLongW(hwnd, GWL_STYLE, styleValue | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    // SWP_FRAMECHANGED makes Windows recompute the frame after the style change, and the window is
    // sized to its former client area.
    RECT rcClient = {};
    ::GetClientRect(hwnd, &rcClient);
    ::SetWindowPos(hwnd, nullptr, rcClient.left, rcClient.top, rcClient.right - rcClient.left,
                   rcClient.bottom - rcClient.top, SWP_FRAMECHANGED);

    pm.Init(hwnd);
    pm.AddPreMessageFilter(filter);
    // The resource path is shared by all paint managers, so the first window to arrive sets it and
    // later windows keep it.
    if (CPaintManagerUI::GetResourcePath().IsEmpty()) {
        CUIString path = CPaintManagerUI::GetInstancePath();
        path += skin.folder;
        CPaintManagerUI::SetResourcePath(path);
    }
    // Other resource types need no archive, so `archive` stays untouched and creation goes on.
    if (skin.resourceType != ResZipResource) return true;

    HINSTANCE module = CPaintManagerUI::GetResourceDll();
    HRSRC hResource = ::FindResourceW(module, MAKEINTRESOURCEW(skin.resourceId), L"ZIPRES");
    if (hResource == nullptr) return false;
    HGLOBAL hGlobal = ::LoadResource(module, hResource);
    if (hGlobal == nullptr) return false;
    const DWORD size = ::SizeofResource(module, hResource);
    const void* bytes = ::LockResource(hGlobal);
    if (size == 0 || bytes == nullptr) {
        ::FreeResource(hGlobal);
        return false;
    }
    // A previous copy is freed before the new one replaces it, so the pointer passed in must be
    // null or come from new[].
    delete[] archive;
    archive = new BYTE[size];
    // The copy outlives the resource handle that is released next.
    std::memcpy(archive, bytes, size);
    ::FreeResource(hGlobal);
    // Ignored when start-up registered an archive already, as the installer's start-up does.
    CPaintManagerUI::SetResourceZip(archive, size, nullptr);
    return true;
}

CControlUI* BuildSkinTree(CPaintManagerUI& pm, IDialogBuilderCallback* callback, const SkinSource& skin) {
    CDialogBuilder builder;
    if (skin.resourceType == ResResource) {
        // For ResResource the layout name is a decimal resource id: "105" gives 105, and a name
        // that is not a number gives 0.
        const UINT id = static_cast<UINT>(std::wcstoul(skin.file, nullptr, 10));
        return builder.Create(STRINGorID(id), L"xml", callback, &pm);
    }
    // Other types pass the layout's name with no resource type.
    return builder.Create(STRINGorID(static_cast<LPCTSTR>(skin.file)), nullptr, callback, &pm);
}
