// Desktop composition: whether per-pixel alpha windows blend with what lies below them.
#include "ui/platform/window/manager.h"

HRESULT WINAPI DwmIsCompositionEnabled(BOOL* pfEnabled) {
    using namespace uiplatform::wm;
    if (pfEnabled == nullptr) return E_INVALIDARG;
    Lock lock(manager().mutex);
    Backend* b = currentBackend();
    *pfEnabled = b != nullptr && b->compositing() ? TRUE : FALSE;
    return S_OK;
}
