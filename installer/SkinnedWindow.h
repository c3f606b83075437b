// The creation steps both installer windows share: frame style, paint manager, the private copy of
// the skin archive, and the control tree from the window's layout.
#pragma once

#include "ui/core/UIWindow.h"

struct SkinSource {
    CUIString folder;  // below the program's folder, used when no resource path is set yet
    UINT resourceType; // ResFile .. ResZipResource
    UINT resourceId;   // the archive's module resource ("ZIPRES")
    CUIString file;    // the layout
};

// Style without caption bits, clip flags, frame change, paint manager and pre-filter, resource
// path, archive copy. False when the archive resource is missing, unloadable or empty: creation
// then ends without markup. `archive` receives the copy (the window frees it with delete[]).
bool PrepareSkinnedWindow(HWND hwnd, CPaintManagerUI& pm, IMessageFilterUI* filter, const SkinSource& skin,
                          BYTE*& archive);
// The control tree from the layout, or null when it cannot be built.
CControlUI* BuildSkinTree(CPaintManagerUI& pm, IDialogBuilderCallback* callback, const SkinSource& skin);
