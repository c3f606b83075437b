// The few control operations the installer's windows need beyond the control base, found through
// each control's interface so that a layout with another class there is skipped, not miscast.
#pragma once

class CControlUI;

// The option's state after its own toggle; true when `control` is no option (or missing).
bool OptionSelected(CControlUI* control);
// The progress bar shows `value` with its fore image revealed, not stretched; a value outside the
// bar's range is ignored by the bar. Nothing when `control` is no progress bar.
void SetProgressValue(CControlUI* control, int value);
