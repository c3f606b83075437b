// Shell services: special folders, ShellExecuteW, COM start-up counts.
#include "ui/platform/host.h"
#include "ui/platform/kernel/internal.h"

#include <cwctype>
#include <sys/stat.h>
#include <unistd.h>

using namespace uiplatform::kernel;

namespace {

// openerMutex guards openerOverride, which SetShellOpener writes and openerProgram reads, possibly
// from different threads.
std::mutex openerMutex;
std::string openerOverride;

std::string openerProgram() {
    std::lock_guard<std::mutex> lock(openerMutex);
    // An empty override means the default, xdg-open.
    return openerOverride.empty() ? std::string("xdg-open") : openerOverride;
}

bool isUrl(const std::wstring& s) {
    size_t colon = s.find(L':');
    if (colon == std::wstring::npos || colon < 2) return false; // "C:" is a drive
    if (!iswalpha(static_cast<wint_t>(s[0]))) return false;
    for (size_t i = 1; i < colon; ++i)
        if (!iswalnum(static_cast<wint_t>(s[i])) && s[i] != L'+' && s[i] != L'.' && s[i] != L'-')
            return false;
    return true;
}

// Looks only at a dot inside the last path component, so dir.v\\run has no extension; case is
// ignored.
bool hasProgramExtension(const std::wstring& file) {
    size_t dot = file.find_last_of(L'.');
    size_t slash = file.find_last_of(L"\\/");
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return false;
    std::wstring ext = upperCase(file.substr(dot));
    return ext == L".EXE" || ext == L".COM" || ext == L".BAT" || ext == L".CMD";
}

// Values above 32 are returned as they are, meaning success; lower ones are also stored as the
// last error, with the no-association code translated.
HINSTANCE result(DWORD code) {
    if (code > 32) return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code));
    SetLastError(code == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION : code);
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code));
}

constexpr DWORD kSuccess = 42; // any value above 32 means success

DWORD shellErrorFrom(DWORD win32) {
    switch (win32) {
    case ERROR_FILE_NOT_FOUND:
        return SE_ERR_FNF;
    case ERROR_PATH_NOT_FOUND:
        return SE_ERR_PNF;
    case ERROR_ACCESS_DENIED:
        return SE_ERR_ACCESSDENIED;
    case ERROR_NOT_ENOUGH_MEMORY:
        return SE_ERR_OOM;
    case ERROR_BAD_EXE_FORMAT:
        return ERROR_BAD_FORMAT;
    // Any unlisted error is reported as file not found.
    default:
        return SE_ERR_FNF;
    }
}

// Hands a URL or a host path to the desktop's opener; it runs on its own and is reaped when it ends.
DWORD openWithOpener(const std::string& target) {
    std::string opener = uiplatform::findHostProgram(openerProgram());
    // Without the opener program on the host, nothing can open the target.
    if (opener.empty()) return SE_ERR_NOASSOC;
    DWORD err = startProcess(opener, {opener, target}, std::string(), nullptr, nullptr, nullptr, nullptr);
    return err ? shellErrorFrom(err) : kSuccess;
}

} // namespace

void uiplatform::SetShellOpener(const std::string& program) {
    std::lock_guard<std::mutex> lock(openerMutex);
    openerOverride = program;
}

BOOL WINAPI SHGetSpecialFolderPathW(HWND, LPWSTR pszPath, int csidl, BOOL fCreate) {
    if (!pszPath) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The create flag inside csidl has the same effect as fCreate.
    if (csidl & CSIDL_FLAG_CREATE) fCreate = TRUE;
    const std::wstring user = L"C:\\users\\" + fromUtf8(loginName());
    std::wstring path;
    switch (csidl & ~CSIDL_FLAG_CREATE) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        path = user + L"\\Desktop";
        break;
    case CSIDL_APPDATA:
        path = user + L"\\AppData\\Roaming";
        break;
    case CSIDL_LOCAL_APPDATA:
        path = user + L"\\AppData\\Local";
        break;
    case CSIDL_COMMON_APPDATA:
        path = L"C:\\ProgramData";
        break;
    case CSIDL_PROGRAM_FILES:
        path = L"C:\\Program Files";
        break;
    case CSIDL_PROGRAM_FILESX86:
        path = L"C:\\Program Files (x86)";
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (fCreate) {
        std::string host;
        // Creating the folder first maps the Windows path to a host path.
        if (!mapPath(path.c_str(), host) || !ensureHostDirectory(host)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
    }
    if (!copyOut(path, pszPath, MAX_PATH)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    return TRUE;
}

HINSTANCE WINAPI ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT) {
    // Only open and runas, or no verb at all, are accepted; runas is treated the same as open.
    if (lpOperation && *lpOperation && lstrcmpiW(lpOperation, L"open") != 0 &&
        lstrcmpiW(lpOperation, L"runas") != 0)
        return result(SE_ERR_NOASSOC);
    std::wstring file = lpFile ? lpFile : L"";
    // Trailing spaces and then one pair of surrounding quotes are removed, e.g. "C:\\a b.exe"
    // followed by spaces becomes C:\\a b.exe.
    while (!file.empty() && file.back() == L' ')
        file.pop_back();
    if (file.size() >= 2 && file.front() == L'"' && file.back() == L'"')
        file = file.substr(1, file.size() - 2);
    if (file.empty()) return result(SE_ERR_FNF);
    if (isUrl(file)) return result(openWithOpener(toUtf8(file)));

    std::string workingDir;
    // A given directory must map to an existing host directory; it becomes the new process's
    // working directory.
    if (lpDirectory && *lpDirectory) {
        struct stat st {};
        if (!mapPath(lpDirectory, workingDir) || stat(workingDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return result(SE_ERR_PNF);
    }

    std::string host;
    if (mapPath(file.c_str(), host)) {
        struct stat st {};
        // Directories are handed to the opener instead of being run.
        if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return result(openWithOpener(host));
    }
    if (DWORD err = findProgram(file, workingDir, host)) return result(shellErrorFrom(err));
    DWORD err = prepareExecutable(host);
    // A file that is not an executable and has no program extension is opened like a document;
    // with such an extension the format error is returned.
    if (err == ERROR_BAD_EXE_FORMAT && !hasProgramExtension(file)) return result(openWithOpener(host));
    if (err) return result(shellErrorFrom(err));

    std::vector<std::string> args{host};
    // The parameters are split with nextArgument, each converted to UTF-8, after the host path as
    // the first argument.
    if (lpParameters) {
        const wchar_t* cursor = lpParameters;
        bool found = false;
        for (std::wstring a = nextArgument(cursor, found); found; a = nextArgument(cursor, found))
            args.push_back(toUtf8(a));
    }
    // The process is started without being waited for; success is reported as kSuccess.
    err = startProcess(host, args, workingDir, nullptr, nullptr, nullptr, nullptr);
    return result(err ? shellErrorFrom(err) : kSuccess);
}
