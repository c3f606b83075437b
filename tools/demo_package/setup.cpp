// The demo setup package ("quorvel_online.exe"): a silent setup that installs QuorvelStudio.exe
// (carried inside it as resource "PRODUCT"/1) into the folder after /DIR=, through the platform
// layer. It also does what the product's real setup does for the installer: it creates the
// product's registry key and its settings folder on the desktop's drive.
//   quorvel_online.exe /VERYSILENT /SP- /NORESTART /DIR="<folder>"
// Test variants, chosen at build time (DEMO_SETUP_VARIANT): "hang" never ends, "fail" exits 1
// without installing, "chatty" writes megabytes to its output before it installs.
#include "ui/platform/win32.h"

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

#ifndef DEMO_SETUP_VARIANT
#define DEMO_SETUP_VARIANT "normal"
#endif

namespace {

std::wstring wide(const char* text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
    out.resize(out.size() - 1);
    return out;
}

std::string narrow(const std::wstring& text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n) : 1, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(out.size() - 1);
    return out;
}

bool switchIs(const std::wstring& arg, const wchar_t* name) {
    return lstrcmpiW(arg.c_str(), name) == 0;
}

// Creates a folder and every missing folder above it.
bool createFolders(const std::wstring& folder) {
    std::wstring path;
    size_t start = 0;
    while (start <= folder.size()) {
        size_t end = folder.find(L'\\', start);
        if (end == std::wstring::npos) end = folder.size();
        path = folder.substr(0, end);
        start = end + 1;
        if (path.empty() || (path.size() == 2 && path[1] == L':')) continue;
        if (!PathIsDirectoryW(path.c_str()) && !CreateDirectoryW(path.c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return true;
}

bool writeFile(const std::wstring& path, const void* data, DWORD size) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const char* at = static_cast<const char*>(data);
    bool ok = true;
    while (ok && size > 0) {
        DWORD written = 0;
        ok = WriteFile(file, at, size, &written, nullptr) && written > 0;
        at += written;
        size -= written;
    }
    return CloseHandle(file) && ok;
}

int fail(const char* what, const std::wstring& where = L"") {
    std::fprintf(stderr, "setup: %s %s (error %lu)\n", what, narrow(where).c_str(),
                 static_cast<unsigned long>(GetLastError()));
    return 3;
}

} // namespace

int main(int argc, char** argv) {
    bool silent = false;
    std::wstring folder;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = wide(argv[i]);
        if (switchIs(arg, L"/VERYSILENT") || switchIs(arg, L"/SILENT"))
            silent = true;
        else if (arg.size() > 5 && lstrcmpiW(arg.substr(0, 5).c_str(), L"/DIR=") == 0)
            folder = arg.substr(5);
        // /SP-, /NORESTART and other switches of a silent setup need nothing here.
    }
    if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
        folder = folder.substr(1, folder.size() - 2);
    while (folder.size() > 3 && folder.back() == L'\\')
        folder.pop_back();
    std::printf("Quorvel Studio setup (%s)\n", DEMO_SETUP_VARIANT);
    if (!silent || folder.empty()) {
        std::fprintf(stderr, "setup: this package installs only silently: /VERYSILENT /DIR=\"<folder>\"\n");
        return 2;
    }

    const std::string variant = DEMO_SETUP_VARIANT;
    if (variant == "fail") {
        std::fprintf(stderr, "setup: the installation was refused (demo failure)\n");
        return 1;
    }
    if (variant == "hang") {
        std::printf("setup: waiting for something that never happens\n");
        std::fflush(stdout);
        for (;;)
            Sleep(1000);
    }
    if (variant == "chatty") {
        // Megabytes of output, more than any pipe holds: a parent that does not read would block us.
        std::string line(120, '.');
        line += '\n';
        for (int i = 0; i < 40000; ++i) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            if (i % 4 == 0) std::fwrite(line.data(), 1, line.size(), stderr);
        }
        std::fflush(stdout);
    }

    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), L"PRODUCT");
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const void* product = loaded ? LockResource(loaded) : nullptr;
    const DWORD productSize = found ? SizeofResource(nullptr, found) : 0;
    if (!product || productSize == 0) return fail("the package carries no product");

    std::printf("setup: installing into %s\n", narrow(folder).c_str());
    if (!createFolders(folder)) return fail("cannot create", folder);
    const std::wstring program = folder + L"\\QuorvelStudio.exe";
    if (!writeFile(program, product, productSize)) return fail("cannot write", program);

    // The product's settings folder on the desktop's drive, where the installer writes its language.
    wchar_t desktop[MAX_PATH] = L"";
    if (SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE) && iswalpha(desktop[0])) {
        const std::wstring settings = std::wstring(1, desktop[0]) + L":\\velmio\\Quorvel";
        if (!createFolders(settings)) return fail("cannot create", settings);
    }
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\velmio\\Quorvel", 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return fail("cannot create the registry key");
    const wchar_t version[] = L"1.0.0";
    RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version), sizeof version);
    RegCloseKey(key);
    std::printf("setup: done\n");
    return 0;
}
