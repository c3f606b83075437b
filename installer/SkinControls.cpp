// Option state and progress value through the controls' interfaces.
#include "installer/SkinControls.h"

#include "ui/controls/UIOption.h"
#include "ui/controls/UIProgress.h"

bool OptionSelected(CControlUI* control) {
    if (control == nullptr) return true;
    // The cast relies on GetInterface answering "Option" only for an option control; a null answer
    // keeps the default of true.
    auto* option = static_cast<COptionUI*>(control->GetInterface(L"Option"));
    return option == nullptr || option->IsSelected();
}

void SetProgressValue(CControlUI* control, int value) {
    if (control == nullptr) return;
    // Likewise, only a control that answers "Progress" is treated as a bar.
    auto* bar = static_cast<CProgressUI*>(control->GetInterface(L"Progress"));
    if (bar == nullptr) return;
    bar->SetStretchForeImage(false);
    bar->SetValue(value);
}
