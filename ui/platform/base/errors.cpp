// The per-thread last-error value: GetLastError and SetLastError.
#include "ui/platform/win32.h"

namespace {
// Each thread has its own last-error value, as on Windows.
thread_local DWORD lastErrorOfThisThread = ERROR_SUCCESS;
} // namespace

DWORD WINAPI GetLastError() {
    return lastErrorOfThisThread;
}

void WINAPI SetLastError(DWORD dwErrCode) {
    lastErrorOfThisThread = dwErrCode;
}
