// The Windows C runtime's file functions that take wide Windows paths, mapped like CreateFileW.
#include "ui/platform/kernel/internal.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

using namespace uiplatform::kernel;

namespace {

// The host's fopen mode for a Windows runtime mode; false when the mode is not understood.
bool hostMode(const wchar_t* mode, std::string& out) {
    if (!mode || (mode[0] != L'r' && mode[0] != L'w' && mode[0] != L'a')) return false;
    bool plus = false, translation = false, exclusive = false;
    for (const wchar_t* p = mode + 1; *p; ++p) {
        switch (*p) {
        case L'+':
            if (plus) return false;
            plus = true;
            break;
        case L'b':
        case L't': // the host has no text mode: both read and write bytes unchanged
            if (translation) return false;
            translation = true;
            break;
        case L'x':
            if (mode[0] != L'w' || exclusive) return false;
            exclusive = true;
            break;
        case L'N': // not inherited: no stream reaches a child here anyway
        case L'S': // caching hints
        case L'R':
        case L'c': // commit flags
        case L'n':
            break;
        default:
            return false;
        }
    }
    out.assign(1, static_cast<char>(mode[0]));
    if (plus) out += '+';
    if (exclusive) out += 'x';
    out += 'e'; // close on exec: children get only the handles they are given
    return true;
}

int errnoFromWin32(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EINVAL;
    }
}

bool mapForRuntime(const wchar_t* windowsPath, std::string& host) {
    if (!windowsPath) {
        errno = EINVAL;
        return false;
    }
    if (!mapPath(windowsPath, host)) {
        errno = errnoFromWin32(GetLastError());
        return false;
    }
    return true;
}

} // namespace

FILE* _wfopen(const wchar_t* filename, const wchar_t* mode) {
    std::string hostModeText;
    if (!hostMode(mode, hostModeText)) {
        errno = EINVAL;
        return nullptr;
    }
    if (!filename) {
        errno = EINVAL;
        return nullptr;
    }
    std::string host;
    DosDevice device = DosDevice::None;
    if (!mapPath(filename, host, &device)) {
        errno = errnoFromWin32(GetLastError());
        return nullptr;
    }
    if (device != DosDevice::None) {
        // NUL is the null device; the other devices do not exist here.
        if (device == DosDevice::Nul) return fopen("/dev/null", hostModeText.c_str());
        errno = ENOENT;
        return nullptr;
    }
    // Windows opens no folder as a stream, not even for reading; a pipe, socket or device the
    // host keeps under the path is no file either (a pipe would block the open).
    struct stat st {};
    if (stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = EACCES;
        return nullptr;
    }
    return fopen(host.c_str(), hostModeText.c_str());
}

int _wrename(const wchar_t* oldname, const wchar_t* newname) {
    std::string from, to;
    if (!mapForRuntime(oldname, from) || !mapForRuntime(newname, to)) return -1;
    // renameat2 refuses an existing target in the same step, so no other writer slips in between.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno == EINVAL || errno == ENOSYS) {
        // A file system without that flag: test first, then rename.
        struct stat st {};
        if (lstat(to.c_str(), &st) == 0) {
            errno = EACCES;
            return -1;
        }
        if (rename(from.c_str(), to.c_str()) == 0) return 0;
    }
    if (errno == EEXIST || errno == ENOTEMPTY) errno = EACCES;
    return -1;
}
