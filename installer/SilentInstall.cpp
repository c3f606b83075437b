// The hidden setup run, the install folder rules, the product's settings and the launch.
#include "installer/SilentInstall.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace {

// The buffer size suggested to CreatePipe; once this much output sits unread the child's writes
// block, which is why RunHidden keeps draining while it waits.
constexpr DWORD kPipeSize = 10240;
constexpr wchar_t kParametersFormatStart[] = L"/VERYSILENT /SP- /NORESTART /DIR=\"";
constexpr wchar_t kProductFolder[] = L"Quorvel";
constexpr wchar_t kProductProgram[] = L"QuorvelStudio.exe";

// Copies the whole text or nothing, so a cut value never remains; on refusal the field becomes "".
// `limit` lets a caller accept fewer characters than the field holds, as SetupParameters does with
// 259 in a 2048-character field.
template <size_t N> bool copyField(const std::wstring& text, wchar_t (&field)[N], size_t limit = N - 1) {
    if (text.size() > limit || text.size() >= N) {
        field[0] = 0;
        return false;
    }
    std::copy(text.begin(), text.end(), field);
    field[text.size()] = 0;
    return true;
}

// wcsnlen stops at `capacity`, so a field without its terminator yields at most `capacity`
// characters instead of reading past its end.
std::wstring boundedText(const wchar_t* text, size_t capacity) {
    return std::wstring(text, wcsnlen(text, capacity));
}

// Characters a Windows folder name cannot hold; a quote would also split the setup's command line.
// A colon belongs only after a drive letter (elsewhere it names a file's stream).
bool usableFolderText(const std::wstring& text) {
    // An empty text passes. "C:\a" passes because its colon is at index 1, while "C:\a:b" fails on
    // the colon at index 4.
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c < 0x20 || c == L'"' || c == L'<' || c == L'>' || c == L'|' || c == L'?' || c == L'*' ||
            (c == L':' && i != 1))
            return false;
    }
    return true;
}

// "X:\..." (or "X:/..."): a folder that does not depend on where the setup runs.
bool onADrive(const wchar_t* text) {
    // The `< 128` test keeps iswalpha to ASCII letters. Short-circuiting reads text[1] and text[2]
    // only after the earlier characters matched, so a text such as "C" stops at its terminator.
    return text[0] < 128 && iswalpha(static_cast<wint_t>(text[0])) && text[1] == L':' &&
           (text[2] == L'\\' || text[2] == L'/');
}

// Reads what waits in the pipe, at most `budget` bytes, so that the child never blocks on a full pipe.
unsigned long long drainPipe(HANDLE readEnd, std::vector<char>& scratch, unsigned long long budget) {
    // Reads only what PeekNamedPipe reports, so ReadFile never blocks. The budget is checked
    // between reads, so one call can go past it by up to one scratch buffer. The bytes are dropped
    // and only their count is kept.
    unsigned long long total = 0;
    while (total < budget) {
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) || available == 0) break;
        DWORD got = 0;
        const DWORD want = std::min<DWORD>(available, static_cast<DWORD>(scratch.size()));
        if (!ReadFile(readEnd, scratch.data(), want, &got, nullptr) || got == 0) break;
        total += got;
    }
    return total;
}

} // namespace

int RunHidden(const RunRequest& request, RunOutcome* outcomeOut) {
    RunOutcome outcome;
    // Every return goes through finish, so the caller's outcome is filled on each failure path
    // too.
    auto finish = [&](int result) {
        if (outcomeOut) *outcomeOut = outcome;
        return result;
    };

    // A command line cut short would run the setup with other arguments than asked: refused.
    std::wstring line =
        boundedText(request.file, kPathField) + L" " + boundedText(request.parameters, kParametersField);
    // CreateProcessW may write into its command-line argument, so it gets this writable array
    // rather than line.c_str(); at most 2047 characters fit.
    wchar_t commandLine[kCommandLineField];
    if (!copyField(line, commandLine)) {
        outcome.error = ERROR_FILENAME_EXCED_RANGE;
        return finish(0);
    }

    // The handles are inheritable and CreateProcessW passes TRUE for inheritance, so the child
    // receives the write end as its standard output and error.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, kPipeSize)) {
        outcome.error = GetLastError();
        return finish(0);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    startup.wShowWindow = SW_HIDE;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, commandLine, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &child)) {
        outcome.error = GetLastError();
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return finish(0);
    }
    outcome.started = true;

    // With timeout 0 the child keeps running on its own; only this process's handles are closed,
    // and a start alone counts as success.
    if (request.timeout == 0) {
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return finish(1);
    }

    std::vector<char> scratch(64 * 1024);
    const auto start = std::chrono::steady_clock::now();
    // Backoff between idle polls: 1, 2, 4, 8, 16 ms, then capped at 20 ms.
    DWORD idleWait = 1;
    bool ended = false;
    for (;;) {
        // A 1 MiB budget per round keeps a child that writes without pause from holding off the
        // exit, abandon and timeout checks below.
        const unsigned long long drained = drainPipe(readEnd, scratch, 1u << 20);
        outcome.outputBytes += drained;
        if (WaitForSingleObject(child.hProcess, 0) == WAIT_OBJECT_0) {
            ended = true;
            break;
        }
        if (request.abandon && request.abandon->load()) {
            outcome.abandoned = true;
            break;
        }
        const auto elapsed = static_cast<unsigned long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count());
        // With the default 180000 ms the loop gives up once 180 s have passed since the child
        // started.
        if (request.timeout != INFINITE && elapsed >= request.timeout) {
            outcome.timedOut = true;
            break;
        }
        // Output just arrived, so the loop looks again at once and the backoff starts over from 1
        // ms.
        if (drained > 0) {
            idleWait = 1;
            continue;
        }
        // Nothing to read: sleep until the child ends or a little while passes, a little longer each time.
        DWORD wait = idleWait;
        // The sleep never runs past the timeout: with 180000 ms and 179995 ms elapsed, a 16 ms
        // wait shrinks to 5.
        if (request.timeout != INFINITE)
            wait = static_cast<DWORD>(std::min<unsigned long long>(wait, request.timeout - elapsed));
        WaitForSingleObject(child.hProcess, wait);
        idleWait = std::min<DWORD>(idleWait * 2, 20);
    }
    if (ended) {
        // The remainder is drained without a budget. This process still holds the write end, so
        // the drain ends when the pipe reports nothing waiting, not at end of file.
        outcome.outputBytes += drainPipe(readEnd, scratch, ~0ull);
        // exitCode is read only for a child that ended on its own; after a timeout or abandon it
        // keeps STILL_ACTIVE.
        GetExitCodeProcess(child.hProcess, &outcome.exitCode);
    }
    // Ended in every case; a child that has already ended is unaffected.
    TerminateProcess(child.hProcess, 0);
    Sleep(10);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);

    DWORD waiting = 0;
    // Checked before the read end is closed, so the answer refers to the pipe the child wrote to.
    const bool pipeAnswers = PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr);
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    // A pipe that no longer answers PeekNamedPipe fails the run even when the child exited with 0.
    if (!pipeAnswers) return finish(0);
    // A timed-out or abandoned run returns 0, because `ended` is false for both.
    return finish(ended && outcome.exitCode == 0 ? 1 : 0);
}

wchar_t DesktopDrive() {
    wchar_t desktop[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE)) return 0;
    // A desktop on a UNC path such as "\\server\share" gives 0, since its second character is no
    // colon.
    if (desktop[0] >= 128 || !iswalpha(static_cast<wint_t>(desktop[0])) || desktop[1] != L':') return 0;
    return static_cast<wchar_t>(towupper(static_cast<wint_t>(desktop[0])));
}

bool DefaultInstallFolder(wchar_t drive, wchar_t (&folder)[kPathField]) {
    if (!drive) {
        folder[0] = 0;
        return false;
    }
    // Drive 'D' gives "D:\Program Files (x86)\velmio\Quorvel\", which ends in the backslash the
    // other helpers expect.
    return copyField(std::wstring(1, drive) + L":\\Program Files (x86)\\velmio\\Quorvel\\", folder);
}

bool SetupParameters(const wchar_t* installFolder, wchar_t (&parameters)[kParametersField]) {
    // The prefix has 34 characters and the closing quote one more, so under the 259 limit the
    // folder may hold at most 224 characters.
    return copyField(kParametersFormatStart + boundedText(installFolder, kPathField) + L"\"", parameters,
                     kParametersLimit);
}

bool LaunchFile(const wchar_t* installFolder, wchar_t (&file)[kPathField]) {
    // The quotes, the backslash and the 17-character program name add 20 characters, so the folder
    // may hold at most 239.
    return copyField(L"\"" + boundedText(installFolder, kPathField) + L"\\" + kProductProgram + L"\"", file);
}

FolderProblem InstallFolderProblem(const wchar_t* chosenFolder) {
    // A null text is refused as a bad character, so every refusal has a reason to show.
    if (!chosenFolder) return FolderProblem::BadCharacter;
    if (!usableFolderText(boundedText(chosenFolder, kParametersField))) return FolderProblem::BadCharacter;
    wchar_t folder[kPathField];
    // The order of the checks decides the reason: characters first, then length, then drive, so a
    // relative text that is too long reports TooLong.
    if (!InstallFolderFromText(chosenFolder, folder)) return FolderProblem::TooLong;
    return onADrive(chosenFolder) ? FolderProblem::None : FolderProblem::NotOnADrive;
}

bool InstallFolderFromText(const wchar_t* text, wchar_t (&folder)[kPathField]) {
    folder[0] = 0;
    if (!text) return false;
    // Texts longer than 2048 characters are cut here, and the copy into the 260-character
    // candidate then refuses them anyway.
    const std::wstring chosen = boundedText(text, kParametersField);
    if (!usableFolderText(chosen)) return false;
    // The search is case-sensitive: "D:\Apps\Quorvel" gives "D:\Apps\Quorvel\", "D:\Apps\quorvel"
    // gives "D:\Apps\quorvel\Quorvel\", and "D:\QuorvelOld" counts as containing it.
    const std::wstring result = chosen.find(kProductFolder) != std::wstring::npos
                                    ? chosen + L"\\"
                                    : chosen + L"\\" + kProductFolder + L"\\";
    wchar_t candidate[kPathField] = {};
    wchar_t parameters[kParametersField];
    wchar_t launch[kPathField];
    // The parameters and launch file are built on trial, so later calls with this folder are known
    // to fit; `folder` is written only after all three succeed.
    if (!copyField(result, candidate) || !SetupParameters(candidate, parameters) ||
        !LaunchFile(candidate, launch))
        return false;
    // The whole field is copied, including the zeros after the terminator that the candidate's
    // initialisation put there.
    std::copy_n(candidate, kPathField, folder);
    return true;
}

bool InstallFolderFits(const wchar_t* chosenFolder) {
    wchar_t folder[kPathField];
    return InstallFolderFromText(chosenFolder, folder);
}

bool ProductSettingsPath(wchar_t drive, wchar_t (&path)[kPathField]) {
    if (!drive) {
        path[0] = 0;
        return false;
    }
    // Drive 'C' gives "C:\velmio\Quorvel\Configures.ini".
    return copyField(std::wstring(1, drive) + L":\\velmio\\Quorvel\\Configures.ini", path);
}

bool WriteProductSettings(wchar_t drive) {
    // WritePrivateProfileStringW returns nonzero on success, which becomes true here.
    wchar_t path[kPathField];
    return ProductSettingsPath(drive, path) &&
           WritePrivateProfileStringW(L"Language", L"LanguageType", L"1", path);
}

bool WriteInstallPath(const wchar_t (&installFolder)[kPathField]) {
    // The stored value is the whole field: the folder, then zeros to its end.
    wchar_t data[kPathField] = {};
    // At most 259 characters are copied, so the data ends in at least one zero even when
    // installFolder lacks a terminator.
    std::copy_n(installFolder, wcsnlen(installFolder, kPathField - 1), data);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\velmio\\Quorvel", 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS)
        return false;
    // sizeof data is 520 bytes, the full 260 wide characters, zeros included.
    const LSTATUS status = RegSetValueExW(key, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                                          static_cast<DWORD>(sizeof data));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

bool LaunchProduct(const wchar_t* installFolder) {
    wchar_t file[kPathField];
    // Only a full path on a drive names the product: an empty folder (none computed yet) or a
    // relative one would start whatever program lies under the current folder or its drive's root.
    if (!installFolder || !onADrive(installFolder) || !LaunchFile(installFolder, file)) return false;
    // The quoted path is the file to start; the unquoted folder serves as its working directory.
    const HINSTANCE shell = ShellExecuteW(nullptr, L"runas", file, L"", installFolder, SW_SHOW);
    // ShellExecuteW reports success with a value above 32 and failure with an error code of 32 or
    // below.
    return reinterpret_cast<INT_PTR>(shell) > 32;
}
