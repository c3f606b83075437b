// quorvel-setup's entry point: the one application object and the start-up.
#include "installer/App.h"

namespace {
CApp theApp;
} // namespace

int main(int /*argc*/, char** /*argv*/) {
    // The installer takes nothing from its command line.
    return RunInstaller(theApp, ::GetModuleHandleW(nullptr));
}
