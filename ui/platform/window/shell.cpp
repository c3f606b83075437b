// The folder chooser (SHBrowseForFolderW) as the display offers it, and the item lists it
// hands out.
#include "ui/platform/window/manager.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace uiplatform::wm {
namespace {

// An item list here is a tagged block holding the Windows path.
const uint32_t kPidlMagic = 0x4c444950;
struct PathItem {
    uint32_t magic;
    wchar_t path[1];
};

PIDLIST_ABSOLUTE makeItem(const std::wstring& path) {
    size_t bytes = offsetof(PathItem, path) + (path.size() + 1) * sizeof(wchar_t);
    auto* item = static_cast<PathItem*>(malloc(bytes));
    if (!item) return nullptr;
    item->magic = kPidlMagic;
    wmemcpy(item->path, path.c_str(), path.size() + 1);
    return reinterpret_cast<PIDLIST_ABSOLUTE>(item);
}

} // namespace
} // namespace uiplatform::wm

using namespace uiplatform::wm;

PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW bi) {
    if (!bi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Backend* backend;
    {
        Lock lock(manager().mutex);
        backend = currentBackend();
    }
    // The owner takes no input while the chooser runs, as with a modal dialog.
    HWND owner = bi->hwndOwner && IsWindow(bi->hwndOwner) ? GetAncestor(bi->hwndOwner, GA_ROOT) : nullptr;
    bool reenable = owner && IsWindowEnabled(owner);
    if (reenable) EnableWindow(owner, FALSE);
    std::wstring chosen;
    FolderChoice choice = backend->chooseFolder(FolderRequest{bi->lpszTitle ? bi->lpszTitle : L""}, &chosen);
    if (reenable) EnableWindow(owner, TRUE);
    if (choice == FolderChoice::Unavailable) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (choice == FolderChoice::Cancelled || chosen.empty()) return nullptr;
    if (bi->pszDisplayName) {
        size_t slash = chosen.find_last_of(L'\\');
        std::wstring leaf =
            slash == std::wstring::npos || slash + 1 == chosen.size() ? chosen : chosen.substr(slash + 1);
        lstrcpynW(bi->pszDisplayName, leaf.c_str(), MAX_PATH);
    }
    return makeItem(chosen);
}

BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR path) {
    auto* item = reinterpret_cast<const PathItem*>(pidl);
    if (!item || !path || item->magic != kPidlMagic) {
        if (path) path[0] = 0;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t len = wcslen(item->path);
    if (len >= MAX_PATH) {
        path[0] = 0;
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    wmemcpy(path, item->path, len + 1);
    return TRUE;
}

// Item lists and other blocks handed out by this layer are malloc'ed.
void WINAPI CoTaskMemFree(LPVOID pv) {
    free(pv);
}
