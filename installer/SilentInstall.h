// The silent installation and the launch: the install folder and its limits, the hidden setup
// run, the product's settings file and registry value, and the start of the installed program.
#pragma once

#include "ui/platform/win32.h"

#include <atomic>
#include <cstddef>

// Fixed-size fields of the installer, counted in wide characters with the terminator.
constexpr size_t kPathField = 260;
constexpr size_t kParametersField = 2048;
constexpr size_t kCommandLineField = 2048;
// Texts that go into a 260-character field but are formatted for the 259 characters the setup
// parameters may hold.
constexpr size_t kParametersLimit = 259;

constexpr DWORD kSetupTimeoutMs = 180000;

struct RunRequest {
    wchar_t file[kPathField] = {};             // the program, already quoted
    wchar_t parameters[kParametersField] = {}; // its parameters
    DWORD timeout = kSetupTimeoutMs;           // 0: start and do not wait
    // Set by the owner when the program is ending: the child is ended and the run fails.
    const std::atomic<bool>* abandon = nullptr;
};

struct RunOutcome {
    bool started = false;
    bool timedOut = false; // still running at the timeout, and ended
    bool abandoned = false;
    DWORD exitCode = STILL_ACTIVE; // the child's own exit code when it ended by itself
    DWORD error = 0;               // the Win32 error of a start that failed
    unsigned long long outputBytes = 0;
};

// Runs `file parameters` hidden with standard output and error on a pipe that is drained while
// the child runs, waits at most the timeout and ends the child in every case. Returns 1 when the
// child ended by itself within the timeout with exit code 0 (or, with timeout 0, when it started);
// otherwise 0. `outcome` (optional) receives the details for the log.
int RunHidden(const RunRequest& request, RunOutcome* outcome = nullptr);

// The drive letter of the user's desktop folder, upper case; 0 when it has none.
wchar_t DesktopDrive();

// "<drive>:\Program Files (x86)\velmio\Quorvel\".
bool DefaultInstallFolder(wchar_t drive, wchar_t (&folder)[kPathField]);
// The folder given to the setup for the folder field's text: the text and "\" when it contains
// "Quorvel" (case-sensitive), else the text and "\Quorvel\". False, with `folder` empty, when the
// result or any text made from it (setup parameters, launch file) would not fit its field, or the
// text holds a character no Windows folder name has (quotes would also break the command line).
bool InstallFolderFromText(const wchar_t* text, wchar_t (&folder)[kPathField]);
// What the folder chooser asks before it accepts a folder.
bool InstallFolderFits(const wchar_t* chosenFolder);
// Why a folder text is refused, so that the refusal can say so: what InstallFolderFromText refuses,
// and a text that is not a full path on a drive ("X:\..."), which would install wherever the setup
// runs.
enum class FolderProblem { None, TooLong, BadCharacter, NotOnADrive };
FolderProblem InstallFolderProblem(const wchar_t* chosenFolder);

// "/VERYSILENT /SP- /NORESTART /DIR=\"<folder>\"", at most 259 characters; false when longer.
bool SetupParameters(const wchar_t* installFolder, wchar_t (&parameters)[kParametersField]);
// "\"<folder>\\QuorvelStudio.exe\"" (the folder ends in a backslash already), at most 259 characters.
bool LaunchFile(const wchar_t* installFolder, wchar_t (&file)[kPathField]);

// "<drive>:\velmio\Quorvel\Configures.ini".
bool ProductSettingsPath(wchar_t drive, wchar_t (&path)[kPathField]);
// Section "Language", key "LanguageType", value "1" (the installer's fixed language). The folder
// is not created. False when the write failed.
bool WriteProductSettings(wchar_t drive);
// "Path" under HKEY_LOCAL_MACHINE "Software\velmio\Quorvel" (the key is not created): REG_SZ, the
// whole field, the folder followed by zeros. False when the key does not open or the write failed.
bool WriteInstallPath(const wchar_t (&installFolder)[kPathField]);

// Starts "<folder>\QuorvelStudio.exe" with the "runas" verb and the folder as working directory.
// True when the shell took it (the installer does not look). A folder that is no full path on a
// drive starts nothing.
bool LaunchProduct(const wchar_t* installFolder);
