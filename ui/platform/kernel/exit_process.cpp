// ExitProcess: ends the process at once with an exit code.
#include "ui/platform/win32.h"

#include <cstdio>
#include <unistd.h>

void WINAPI ExitProcess(UINT uExitCode) {
    // Like the system call it stands for: no static destructors, but what was written reaches its files.
    std::fflush(nullptr);
    _exit(static_cast<int>(uExitCode));
}
