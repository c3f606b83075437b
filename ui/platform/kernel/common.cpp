// Shared plumbing of the kernel services: strings, errors, the prefix, path mapping, whole-file
// reads and atomic writes, lock files and the handle table.
#include "ui/platform/base/utf8.h"
#include "ui/platform/host.h"
#include "ui/platform/kernel/internal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace uiplatform::kernel {

// ---- strings ----

std::string toUtf8(const std::wstring& s) {
    return uiplatform::utf8FromWide(s);
}

std::string toUtf8(const wchar_t* s) {
    return s ? uiplatform::utf8FromWide(s, wcslen(s)) : std::string();
}

std::wstring fromUtf8(const std::string& s) {
    return uiplatform::wideFromUtf8(s);
}

// Bytes of a malformed sequence stand for themselves as U+DC80..U+DCFF: code points no valid
// UTF-8 produces, so the mapping is one-to-one in both directions.
std::wstring wideFromHostName(const std::string& bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0;
    while (i < bytes.size()) {
        size_t at = i;
        long cp = uiplatform::decodeUtf8(s, bytes.size(), i);
        if (cp < 0) {
            for (; at < i; ++at)
                out += static_cast<wchar_t>(0xDC00 + s[at]);
        } else {
            out += static_cast<wchar_t>(cp);
        }
    }
    return out;
}

std::string hostNameFromWide(const std::wstring& name) {
    std::string out;
    out.reserve(name.size());
    char bytes[4];
    for (wchar_t c : name) {
        auto u = static_cast<char32_t>(c);
        if (u >= 0xDC80 && u <= 0xDCFF)
            out += static_cast<char>(u - 0xDC00);
        else
            out.append(bytes, static_cast<size_t>(uiplatform::encodeUtf8(u, bytes)));
    }
    return out;
}

std::wstring upperCase(const std::wstring& s) {
    std::wstring out(s);
    if (!out.empty()) CharUpperW(out.data());
    return out;
}

bool equalsNoCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

bool copyOut(const std::wstring& text, wchar_t* buffer, DWORD size) {
    if (!buffer || size == 0) return false;
    if (text.size() + 1 > size) {
        buffer[0] = L'\0';
        return false;
    }
    wmemcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

// ---- errors ----

namespace {
constexpr DWORD kGeneralFailure = 31; // ERROR_GEN_FAILURE

std::string parentOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}
} // namespace

DWORD win32ErrorFromErrno(int err) {
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EPIPE:
        return ERROR_NO_DATA;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
    default:
        return kGeneralFailure;
    }
}

DWORD missingError(const std::string& hostPath) {
    struct stat st {};
    if (stat(parentOf(hostPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_FILE_NOT_FOUND;
    return ERROR_PATH_NOT_FOUND;
}

// ---- prefix and well-known folders ----

namespace {
std::mutex& prefixMutex() {
    static std::mutex m;
    return m;
}
std::string& prefixOverride() {
    static std::string p;
    return p;
}

std::string homeDirectory() {
    if (const char* home = getenv("HOME"); home && *home) return home;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    std::vector<char> buf(4096);
    if (!getcwd(buf.data(), buf.size())) return path;
    return std::string(buf.data()) + "/" + path;
}

std::string trimTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}
} // namespace

std::string prefixPath() {
    std::lock_guard<std::mutex> lock(prefixMutex());
    std::string& p = prefixOverride();
    if (p.empty()) {
        const char* env = getenv("UIPLATFORM_PREFIX");
        p = trimTrailingSlashes(absolute(env && *env ? env : homeDirectory() + "/.local/share/uiplatform"));
    }
    return p;
}

namespace {
// A real folder (not a link) of this user without any of the forbidden permission bits.
bool ownFolderWithout(const std::string& path, mode_t forbidden) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & forbidden) == 0;
}

bool makePrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // Whoever made it, it is used only as a folder nobody but this user can enter.
    return ownFolderWithout(path, 077);
}
} // namespace

} // namespace uiplatform::kernel

std::string uiplatform::privateRuntimeFolder() {
    using namespace uiplatform::kernel;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && ownFolderWithout(runtime, 022)) {
        std::string folder = std::string(runtime) + "/uiplatform";
        return makePrivateFolder(folder) ? folder : std::string();
    }
    const char* tmp = getenv("TMPDIR");
    std::string base = tmp && tmp[0] == '/' ? tmp : "/tmp";
    std::string folder = base + "/uiplatform-" + std::to_string(getuid());
    return makePrivateFolder(folder) ? folder : std::string();
}

std::vector<std::string> uiplatform::hostSearchPath() {
    const char* path = getenv("PATH");
    std::string all = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> folders;
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        if (end > start && all[start] == '/') folders.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

std::string uiplatform::findHostProgram(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
    for (const std::string& folder : hostSearchPath()) {
        std::string candidate = folder + "/" + name;
        struct stat st {};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

namespace uiplatform::kernel {

std::string loginName() {
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    if (const char* user = getenv("USER"); user && *user) return user;
    return "user";
}

bool ensureHostDirectory(const std::string& hostPath) {
    struct stat st {};
    if (stat(hostPath.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    std::string parent = parentOf(hostPath);
    if (parent != hostPath && !ensureHostDirectory(parent)) return false;
    if (mkdir(hostPath.c_str(), 0777) == 0 || errno == EEXIST) return true;
    return false;
}

// ---- path mapping ----

namespace {
bool invalidNameCharacter(wchar_t c) {
    return c < 32 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' || c == L'?' || c == L'*';
}

bool isDriveLetter(wchar_t c) {
    return c < 128 && iswalpha(static_cast<wint_t>(c));
}

std::string driveRoot(wchar_t letter) {
    wchar_t lower = static_cast<wchar_t>(towlower(static_cast<wint_t>(letter)));
    if (lower == L'z') return "/";
    return prefixPath() + "/drive_" + static_cast<char>(lower);
}

// The entry of folder whose name equals name without regard to case, or "" when none does.
// Names compare as what they decode to, so an undecodable name matches only its own bytes.
std::string findNoCase(const std::string& folder, const std::wstring& name) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return {};
    std::string match;
    while (dirent* entry = readdir(dir)) {
        if (equalsNoCase(wideFromHostName(entry->d_name), name)) {
            match = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return match;
}

// The current folder as a Windows path; empty when the host cannot tell it.
std::wstring currentWindowsDirectory() {
    std::vector<char> buf(4096);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
    return windowsPathOf(buf.data());
}

// prefix/drive_<letter>[/rest] (a to y): the drive letter and the rest.
bool splitDriveFolder(const std::string& hostPath, const std::string& prefix, wchar_t& letter,
                      std::string& rest) {
    const std::string lead = prefix + "/drive_";
    if (hostPath.size() <= lead.size() || hostPath.compare(0, lead.size(), lead) != 0) return false;
    char c = hostPath[lead.size()];
    size_t after = lead.size() + 1;
    if (c < 'a' || c > 'y' || (hostPath.size() > after && hostPath[after] != '/')) return false;
    letter = static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
    rest = hostPath.substr(after);
    return true;
}

// The prefix as the host resolves it (getcwd and /proc report resolved paths), cached per prefix.
std::string resolvedPrefix(const std::string& prefix) {
    static std::mutex mutex;
    static std::string given, resolved;
    std::lock_guard<std::mutex> lock(mutex);
    if (given != prefix) {
        given = prefix;
        char* r = realpath(prefix.c_str(), nullptr);
        resolved = r ? r : prefix;
        free(r);
    }
    return resolved;
}
} // namespace

DosDevice dosDeviceOf(const std::wstring& name) {
    // The name counts without its extension and the blanks before it: "con .txt" is CON too.
    std::wstring base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    const std::wstring upper = upperCase(base);
    if (upper == L"NUL") return DosDevice::Nul;
    if (upper == L"CON" || upper == L"PRN" || upper == L"AUX") return DosDevice::Other;
    if (upper.size() == 4 && (upper.rfind(L"COM", 0) == 0 || upper.rfind(L"LPT", 0) == 0)) {
        const wchar_t digit = upper[3];
        if ((digit >= L'1' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' ||
            digit == L'\u00b3')
            return DosDevice::Other;
    }
    // The console's own names are devices only as written, without an extension.
    const std::wstring whole = upperCase(name);
    if (whole == L"CONIN$" || whole == L"CONOUT$") return DosDevice::Other;
    return DosDevice::None;
}

bool mapPath(const wchar_t* windowsPath, std::string& hostPath) {
    DosDevice device = DosDevice::None;
    if (!mapPath(windowsPath, hostPath, &device)) return false;
    if (device != DosDevice::None) {
        // A device is no file: nothing may be created, read or removed under its name.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    return true;
}

bool mapPath(const wchar_t* windowsPath, std::string& hostPath, DosDevice* device) {
    *device = DosDevice::None;
    if (!windowsPath || !*windowsPath) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::wstring path(windowsPath);
    for (auto& c : path)
        if (c == L'/') c = L'\\';
    if (path.rfind(L"\\\\?\\", 0) == 0) {
        // The long-path form names a drive ("\\?\C:\x"); anything else there is a network name
        // or a name in the system's object space, none of which has a host form.
        path.erase(0, 4);
        const bool drive = path.size() >= 2 && path[1] == L':' && isDriveLetter(path[0]) &&
                           (path.size() == 2 || path[2] == L'\\');
        if (!drive) {
            if (path.empty() || (path.size() >= 2 && path[1] == L':'))
                SetLastError(ERROR_INVALID_NAME);
            else if (equalsNoCase(path.substr(0, 4), L"UNC\\"))
                SetLastError(ERROR_BAD_PATHNAME);
            else
                SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
    }
    if (path.rfind(L"\\\\", 0) == 0) { // network names have no host form
        SetLastError(ERROR_BAD_PATHNAME);
        return false;
    }

    // Every path is resolved as an absolute path on its drive: a relative one against the
    // current folder, a rooted one against the current folder's drive.
    if (!(path.size() >= 2 && path[1] == L':' && isDriveLetter(path[0]))) {
        std::wstring cwd = currentWindowsDirectory();
        if (cwd.size() < 2 || cwd[1] != L':') {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        path = path[0] == L'\\' ? cwd.substr(0, 2) + path : cwd + L"\\" + path;
    }
    const wchar_t letter = path[0];
    const std::string root = driveRoot(letter);
    // C: always exists on Windows.
    if (letter == L'c' || letter == L'C') ensureHostDirectory(root);

    // "." goes, ".." takes away the last name but never the drive's root.
    std::vector<std::wstring> parts;
    size_t pos = 2;
    while (pos <= path.size()) {
        size_t end = path.find(L'\\', pos);
        if (end == std::wstring::npos) end = path.size();
        std::wstring part = path.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == L".") continue;
        if (part == L"..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        // Windows drops trailing dots and blanks of a name.
        while (!part.empty() && (part.back() == L'.' || part.back() == L' '))
            part.pop_back();
        if (part.empty()) continue;
        for (wchar_t c : part) {
            if (invalidNameCharacter(c)) {
                SetLastError(ERROR_INVALID_NAME);
                return false;
            }
        }
        parts.push_back(part);
    }
    // A device name in any folder means the device, never a file of that name; as a folder it
    // cannot exist, so nothing can be reached below it.
    for (size_t i = 0; i < parts.size(); ++i) {
        DosDevice kind = dosDeviceOf(parts[i]);
        if (kind == DosDevice::None) continue;
        if (i + 1 < parts.size()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        *device = kind;
        hostPath.clear();
        return true;
    }

    // Existing names are matched exactly first, then without case; the rest stays as written.
    std::string result = root == "/" ? std::string() : root;
    bool resolving = true;
    for (const auto& part : parts) {
        std::string name = hostNameFromWide(part);
        if (resolving) {
            std::string candidate = result + "/" + name;
            struct stat st {};
            if (lstat(candidate.c_str(), &st) != 0) {
                std::string match = findNoCase(result.empty() ? "/" : result, part);
                if (match.empty())
                    resolving = false;
                else
                    name = match;
            }
        }
        result += "/" + name;
    }
    hostPath = result.empty() ? "/" : result;
    return true;
}

std::wstring windowsPathOf(const std::string& hostPath) {
    const std::string prefix = prefixPath();
    wchar_t letter = L'Z';
    std::string rest;
    if (!splitDriveFolder(hostPath, prefix, letter, rest) &&
        !splitDriveFolder(hostPath, resolvedPrefix(prefix), letter, rest)) {
        letter = L'Z';
        rest = hostPath;
    }
    std::wstring out = std::wstring(1, letter) + L":" + wideFromHostName(rest);
    for (auto& c : out)
        if (c == L'/') c = L'\\';
    if (out.size() == 2) out += L'\\';
    return out;
}

// ---- whole files ----

bool readWholeFile(const std::string& hostPath, std::string& bytes) {
    // Without waiting: a pipe would block the open until a writer came.
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    // Only a regular file has an end: a device (Z:\dev\zero) or a pipe would be read forever.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EACCES;
        return false;
    }
    bytes.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            close(fd);
            errno = err;
            return false;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

DWORD writeFileAtomically(const std::string& hostPath, const std::string& bytes) {
    // The rename would put a file in place of a device, a pipe or a folder.
    struct stat target {};
    if (lstat(hostPath.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISLNK(target.st_mode))
        return ERROR_ACCESS_DENIED;
    static std::atomic<unsigned> counter{0};
    std::string temp = hostPath + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    struct stat st {};
    mode_t mode = stat(hostPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0666;
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        int err = errno;
        return err == ENOENT ? ERROR_PATH_NOT_FOUND : win32ErrorFromErrno(err);
    }
    if (mode != 0666) fchmod(fd, mode);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            close(fd);
            unlink(temp.c_str());
            return win32ErrorFromErrno(err);
        }
        done += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        int err = errno;
        unlink(temp.c_str());
        return win32ErrorFromErrno(err);
    }
    if (rename(temp.c_str(), hostPath.c_str()) != 0) {
        int err = errno;
        unlink(temp.c_str());
        return win32ErrorFromErrno(err);
    }
    return ERROR_SUCCESS;
}

// ---- lock files ----

std::string lockFileName(const std::string& kind, const std::string& key) {
    std::string folder = privateRuntimeFolder();
    if (folder.empty()) return {};
    uint64_t hash = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    std::string readable;
    for (char c : key) {
        if (readable.size() >= 40) break;
        readable += (isalnum(static_cast<unsigned char>(c)) ? c : '_');
    }
    char hex[17];
    snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return folder + "/" + kind + "-" + readable + "-" + hex + ".lock";
}

namespace {
std::mutex& threadLockFor(const std::string& name) {
    static std::mutex tableMutex;
    static std::map<std::string, std::unique_ptr<std::mutex>> table;
    std::lock_guard<std::mutex> lock(tableMutex);
    auto& slot = table[name];
    if (!slot) slot = std::make_unique<std::mutex>();
    return *slot;
}
} // namespace

FileLock::FileLock(const std::string& kind, const std::string& key, DWORD timeoutMs) {
    const std::string name = lockFileName(kind, key);
    if (name.empty()) {
        error_ = ERROR_ACCESS_DENIED;
        return;
    }
    threads_ = std::unique_lock<std::mutex>(threadLockFor(name));
    fd_ = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        error_ = win32ErrorFromErrno(errno);
        return;
    }
    // flock has no timeout of its own: poll, more slowly as the wait grows.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    useconds_t pause = 1000;
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        if (err == EINTR) continue;
        if (err != EWOULDBLOCK || GetTickCount64() >= deadline) {
            error_ = err == EWOULDBLOCK ? static_cast<DWORD>(ERROR_TIMEOUT) : win32ErrorFromErrno(err);
            close(fd_);
            fd_ = -1;
            return;
        }
        usleep(pause);
        pause = std::min<useconds_t>(pause * 2, 20000);
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) close(fd_); // closing drops the flock
}

// ---- handle table ----

DWORD Object::wait(DWORD) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

namespace {
struct HandleEntry {
    std::shared_ptr<Object> object;
    bool inheritable = false;
};
struct HandleTable {
    std::mutex mutex;
    std::map<uintptr_t, HandleEntry> entries;
    uintptr_t next = 0x1000;
};
HandleTable& handleTable() {
    static HandleTable* table = new HandleTable; // outlives threads still closing handles at exit
    return *table;
}
} // namespace

HANDLE insertHandle(std::shared_ptr<Object> object, bool inheritable) {
    HandleTable& t = handleTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    uintptr_t value = t.next;
    t.next += 4;
    t.entries[value] = HandleEntry{std::move(object), inheritable};
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<Object> lookupHandle(HANDLE handle) {
    HandleTable& t = handleTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.entries.end()) return nullptr;
    return it->second.object;
}

bool handleInheritable(HANDLE handle) {
    HandleTable& t = handleTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
    return it != t.entries.end() && it->second.inheritable;
}

FdObject::~FdObject() {
    if (fd_ >= 0) close(fd_);
}

} // namespace uiplatform::kernel

using namespace uiplatform::kernel;

BOOL WINAPI CloseHandle(HANDLE hObject) {
    std::shared_ptr<Object> object;
    {
        auto& t = handleTable();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.entries.find(reinterpret_cast<uintptr_t>(hObject));
        if (it == t.entries.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second.object);
        t.entries.erase(it);
    }
    object->handleClosed();
    return TRUE; // the object itself goes when its last reference does, outside the table lock
}

BOOL WINAPI SetHandleInformation(HANDLE hObject, DWORD dwMask, DWORD dwFlags) {
    auto& t = handleTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.entries.find(reinterpret_cast<uintptr_t>(hObject));
    if (it == t.entries.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (dwMask & HANDLE_FLAG_INHERIT) it->second.inheritable = (dwFlags & HANDLE_FLAG_INHERIT) != 0;
    return TRUE;
}

// ---- host extensions ----

void uiplatform::SetPrefix(const std::string& hostPath) {
    std::lock_guard<std::mutex> lock(prefixMutex());
    prefixOverride() = hostPath.empty() ? std::string() : trimTrailingSlashes(absolute(hostPath));
}

std::string uiplatform::Prefix() {
    return prefixPath();
}

std::string uiplatform::HostPathFromWindows(const wchar_t* windowsPath) {
    std::string host;
    return mapPath(windowsPath, host) ? host : std::string();
}

std::wstring uiplatform::WindowsPathFromHost(const std::string& hostPath) {
    return windowsPathOf(absolute(hostPath));
}
