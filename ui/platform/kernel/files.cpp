// Files and folders: CreateFileW, reads and writes, attributes, the current folder.
#include "ui/platform/kernel/internal.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace uiplatform::kernel;

namespace {
// Windows numbers the dispositions from CREATE_NEW (1) to TRUNCATE_EXISTING (5), so any value
// outside that range, such as 0 or 6, is refused before the path is touched.
constexpr DWORD kKnownDispositionMax = TRUNCATE_EXISTING;

// Writes to a pipe whose reader is gone fail with EPIPE; the signal the host would also raise is
// blocked for this thread and consumed, so the caller sees ERROR_NO_DATA as on Windows.
ssize_t writeWithoutSigpipe(int fd, const void* data, size_t size) {
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was already pending before this write belongs to someone else and must stay
    // pending; only one raised by this write is consumed below.
    bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    ssize_t n = write(fd, data, size);
    int err = errno;
    if (n < 0 && err == EPIPE && !wasPending) {
        timespec zero{0, 0};
        // A zero timeout takes the pending SIGPIPE off the thread without waiting, so restoring
        // the old mask afterwards delivers nothing.
        sigtimedwait(&pipeSet, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // The mask calls and sigtimedwait may change errno; the write's own error is put back so that
    // WriteFile maps EPIPE rather than whatever came later.
    errno = err;
    return n;
}
// NUL swallows writes and reads as empty, whatever the disposition; the other devices (console,
// serial and parallel ports, printer) do not exist here. Either way no host file is touched.
HANDLE openDevice(DosDevice device, bool wantRead, bool wantWrite, LPSECURITY_ATTRIBUTES security) {
    if (device != DosDevice::Nul) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Writing needs O_RDWR; a read-only open still lets reads return end of data at once.
    int fd = open("/dev/null", (wantWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(win32ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    bool inherit = security && security->bInheritHandle;
    HANDLE h =
        insertHandle(std::make_shared<FdObject>(fd, FdObject::Kind::File, wantRead, wantWrite), inherit);
    // Devices have no existing/new distinction, so success is reported plainly whatever the
    // disposition was.
    SetLastError(ERROR_SUCCESS);
    return h;
}
} // namespace

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE) {
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > kKnownDispositionMax) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string host;
    DosDevice device = DosDevice::None;
    // mapPath has already set the Win32 error when it fails, so nothing more is set here.
    if (!mapPath(lpFileName, host, &device)) return INVALID_HANDLE_VALUE;

    const bool wantRead = (dwDesiredAccess & GENERIC_READ) != 0;
    const bool wantWrite = (dwDesiredAccess & GENERIC_WRITE) != 0;
    // TRUNCATE_EXISTING without GENERIC_WRITE is a parameter error, as on Windows, and is checked
    // before devices so NUL gets the same answer.
    if (dwCreationDisposition == TRUNCATE_EXISTING && !wantWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // A device leaves host empty, so it must be handled before the stat below.
    if (device != DosDevice::None) return openDevice(device, wantRead, wantWrite, lpSecurityAttributes);

    struct stat st {};
    // Whether the file existed before the open decides ERROR_ALREADY_EXISTS for CREATE_ALWAYS and
    // OPEN_ALWAYS at the end.
    const bool existed = stat(host.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
        // A folder opens only for its metadata, and only when asked for with backup semantics.
        if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || dwCreationDisposition == CREATE_NEW ||
            dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING) {
            // CREATE_NEW on an existing folder is reported as an existing file; every other
            // refusal is access denied.
            SetLastError(dwCreationDisposition == CREATE_NEW ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        int fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            SetLastError(win32ErrorFromErrno(errno));
            return INVALID_HANDLE_VALUE;
        }
        // OPEN_ALWAYS on an existing folder succeeds but reports ERROR_ALREADY_EXISTS;
        // OPEN_EXISTING reports plain success.
        SetLastError(dwCreationDisposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        bool inherit = lpSecurityAttributes && lpSecurityAttributes->bInheritHandle;
        // The folder handle is neither readable nor writable, so ReadFile and WriteFile refuse it
        // with ERROR_ACCESS_DENIED.
        return insertHandle(std::make_shared<FdObject>(fd, FdObject::Kind::Directory, false, false), inherit);
    }

    int flags = O_CLOEXEC;
    // An access of 0 (metadata only) opens read-only, because the host needs one of the three
    // access modes.
    flags |= wantRead && wantWrite ? O_RDWR : (wantWrite ? O_WRONLY : O_RDONLY);
    switch (dwCreationDisposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    }
    // The host refuses O_TRUNC without write access; Windows truncates with CREATE_ALWAYS anyway.
    if ((flags & O_TRUNC) && !wantWrite) flags = (flags & ~O_RDONLY) | O_RDWR;
    // Without waiting: a pipe would block the open until its other end came.
    int fd = open(host.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) {
        int err = errno;
        // missingError picks ERROR_FILE_NOT_FOUND when the parent folder exists and
        // ERROR_PATH_NOT_FOUND otherwise.
        if (err == ENOENT)
            SetLastError(missingError(host));
        else if (err == ENXIO) // a pipe without a reader
            SetLastError(ERROR_ACCESS_DENIED);
        else
            SetLastError(win32ErrorFromErrno(err));
        return INVALID_HANDLE_VALUE;
    }
    // A Windows path names files and folders only; a pipe, socket or device the host keeps there
    // is none of them.
    struct stat opened {};
    // The check is made on the descriptor actually opened, not on the path, so a path replaced
    // after the earlier stat is still judged by what was opened.
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // O_NONBLOCK only served the open; clearing it makes later reads and writes wait as blocking
    // calls normally do.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // For example, CREATE_ALWAYS on an existing file truncates it, returns a valid handle and
    // leaves ERROR_ALREADY_EXISTS in the last error.
    const bool reportExisting =
        existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
    bool inherit = lpSecurityAttributes && lpSecurityAttributes->bInheritHandle;
    HANDLE h =
        insertHandle(std::make_shared<FdObject>(fd, FdObject::Kind::File, wantRead, wantWrite), inherit);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
    auto file = lookupHandleAs<FdObject>(hFile);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Overlapped I/O is not offered. A null buffer is accepted only for a zero-byte read.
    if (lpOverlapped || !lpNumberOfBytesRead || (!lpBuffer && nNumberOfBytesToRead > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpNumberOfBytesRead = 0;
    if (!file->readable() || file->kind() == FdObject::Kind::Directory) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    auto* out = static_cast<char*>(lpBuffer);
    // A pipe read returns after one successful read, so a short result means that was all the data
    // waiting. A zero-byte request returns TRUE with 0 instead of reporting a broken pipe.
    if (file->kind() == FdObject::Kind::PipeRead) {
        // A pipe read returns what is there (waiting for the first byte); end of data is a broken pipe.
        for (;;) {
            ssize_t n = read(file->fd(), out, nNumberOfBytesToRead);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                SetLastError(win32ErrorFromErrno(errno));
                return FALSE;
            }
            if (n == 0 && nNumberOfBytesToRead > 0) {
                SetLastError(ERROR_BROKEN_PIPE);
                return FALSE;
            }
            *lpNumberOfBytesRead = static_cast<DWORD>(n);
            return TRUE;
        }
    }
    // For a file, reads repeat until the request is filled or end of file. For example, asking for
    // 100 bytes with 30 left reads 30, then gets 0 and returns TRUE with 30.
    DWORD done = 0;
    while (done < nNumberOfBytesToRead) {
        ssize_t n = read(file->fd(), out + done, nNumberOfBytesToRead - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *lpNumberOfBytesRead = done;
            SetLastError(win32ErrorFromErrno(errno));
            return FALSE;
        }
        if (n == 0) break; // end of file: success with fewer bytes
        done += static_cast<DWORD>(n);
    }
    *lpNumberOfBytesRead = done;
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    auto file = lookupHandleAs<FdObject>(hFile);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpOverlapped || !lpNumberOfBytesWritten || (!lpBuffer && nNumberOfBytesToWrite > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpNumberOfBytesWritten = 0;
    // Folder handles are made unwritable, so this check also refuses them.
    if (!file->writable()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const auto* in = static_cast<const char*>(lpBuffer);
    DWORD done = 0;
    // Short writes, as on pipes, are continued until every byte is out or an error stops the loop.
    while (done < nNumberOfBytesToWrite) {
        // When a pipe's reader is gone, this gives EPIPE instead of a signal, and that errno is
        // then translated below.
        ssize_t n = writeWithoutSigpipe(file->fd(), in + done, nNumberOfBytesToWrite - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *lpNumberOfBytesWritten = done;
            SetLastError(win32ErrorFromErrno(errno));
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    *lpNumberOfBytesWritten = done;
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    auto file = lookupHandleAs<FdObject>(hFile);
    // Pipes have no size on Windows, so their handles are refused as invalid.
    if (!file || file->kind() == FdObject::Kind::PipeRead || file->kind() == FdObject::Kind::PipeWrite) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    struct stat st {};
    if (fstat(file->fd(), &st) != 0) {
        SetLastError(win32ErrorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    // A folder reports size 0. For example, 0x100000010 bytes gives 1 in *lpFileSizeHigh and 0x10
    // as the result; without lpFileSizeHigh the high part is simply dropped.
    auto size = static_cast<uint64_t>(S_ISDIR(st.st_mode) ? 0 : st.st_size);
    if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    // A real size whose low part is 0xFFFFFFFF is told apart by GetLastError() == NO_ERROR.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(size);
}

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
    std::string host;
    if (!mapPath(lpFileName, host)) return INVALID_FILE_ATTRIBUTES;
    struct stat st {};
    // stat follows symbolic links, so a link reports the attributes of its target.
    if (stat(host.c_str(), &st) != 0) {
        SetLastError(errno == ENOENT ? missingError(host) : win32ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Only the owner's write bit counts; group and other bits do not make a file writable here.
    if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL is returned only when no other attribute applies, for example a
    // regular file the owner may write.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL WINAPI PathIsDirectoryW(LPCWSTR pszPath) {
    DWORD attributes = GetFileAttributesW(pszPath);
    if (attributes == INVALID_FILE_ATTRIBUTES) return FALSE;
    // The result is the attribute bit itself, not 1, which still counts as true for callers
    // testing non-zero.
    return static_cast<BOOL>(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    std::string host;
    DosDevice device = DosDevice::None;
    if (!mapPath(lpPathName, host, &device)) return FALSE;
    if (device != DosDevice::None) { // a device is never a folder
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // The requested 0777 is reduced by the process umask, as any host mkdir is.
    if (mkdir(host.c_str(), 0777) == 0) return TRUE;
    int err = errno;
    // ENOTDIR means some parent component is a file, which Windows reports as a missing path.
    if (err == EEXIST)
        SetLastError(ERROR_ALREADY_EXISTS);
    else if (err == ENOENT || err == ENOTDIR)
        SetLastError(ERROR_PATH_NOT_FOUND);
    else
        SetLastError(win32ErrorFromErrno(err));
    return FALSE;
}

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
    std::string host;
    if (!mapPath(lpFileName, host)) return FALSE;
    struct stat st {};
    // Folders and read-only files (no owner write bit) are refused, as on Windows.
    if (lstat(host.c_str(), &st) == 0 &&
        (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(host.c_str()) == 0) return TRUE;
    SetLastError(errno == ENOENT ? missingError(host) : win32ErrorFromErrno(errno));
    return FALSE;
}

DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
    // The buffer starts at 4096 bytes and doubles on each ERANGE until the host's current folder
    // fits.
    std::vector<char> buf(4096);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) {
            SetLastError(win32ErrorFromErrno(errno));
            return 0;
        }
        buf.resize(buf.size() * 2);
    }
    std::wstring path = windowsPathOf(buf.data());
    // When the buffer is too small, the result is the size needed including the terminator; on
    // success it is the length without it. For example, C:\a needs 5, so a 4-character buffer gets
    // 5, and a 5-character buffer gets the path and 4.
    if (!lpBuffer || path.size() + 1 > nBufferLength) return static_cast<DWORD>(path.size() + 1);
    wmemcpy(lpBuffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
    std::string host;
    DosDevice device = DosDevice::None;
    if (!mapPath(lpPathName, host, &device)) return FALSE;
    if (device != DosDevice::None) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    struct stat st {};
    // The folder check is made first so that a file gets ERROR_DIRECTORY rather than a translated
    // ENOTDIR.
    if (stat(host.c_str(), &st) != 0) {
        SetLastError(errno == ENOENT ? missingError(host) : win32ErrorFromErrno(errno));
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (chdir(host.c_str()) != 0) {
        SetLastError(win32ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}
