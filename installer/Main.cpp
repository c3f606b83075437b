// quorvel-setup's entry point: the one application object and the start-up.
#include "installer/App.h"
#include "ui/platform/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
CApp theApp;
} // namespace

int main(int /*argc*/, char** /*argv*/) {
    // Without a desktop the installer would run unseen, with nobody to answer it; only a run that
    // asks for the headless display on purpose (tests, benchmarks) goes on without one.
    const char* wanted = std::getenv("UIPLATFORM_BACKEND");
    if (std::strcmp(uiplatform::host::BackendName(), "headless") == 0 &&
        (wanted == nullptr || std::strcmp(wanted, "headless") != 0)) {
        std::fputs("quorvel-setup: there is no display to show the installer on (is DISPLAY set?)\n", stderr);
        return 1;
    }
    // The installer takes nothing from its command line.
    return RunInstaller(theApp, ::GetModuleHandleW(nullptr));
}
