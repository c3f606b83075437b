// Silent installation: RunHidden with real child programs, folder rules, settings and registry.
#include "installer_test_support.h"

#include "installer/SilentInstall.h"

#include <cstring>

using installertest::InstallerTest;

namespace {

TEST(InstallFolder, FolderTextBecomesTheSetupFolder) {
    struct Case {
        std::wstring text;
        const wchar_t* folder; // nullptr: refused
    };
    // Adding the trailing backslash turns these 223 characters into 224. One character more is
    // refused, which marks the exact length limit.
    const std::wstring fits = L"C:\\Quorvel\\" + std::wstring(223 - 11, L'x'); // 223 characters
    const std::wstring tooLong = fits + L"y";
    // Compare D:\\QuorvelData with D:\\apps\\quorvel. The first is kept with only a backslash
    // added; the second gets Quorvel appended, because the name check is case-sensitive and the
    // name need not be the last whole component. The empty text is accepted and yields
    // \\Quorvel\\.
    const Case cases[] = {
        {L"C:\\Program Files (x86)\\velmio\\Quorvel", L"C:\\Program Files (x86)\\velmio\\Quorvel\\"},
        {L"D:\\Apps", L"D:\\Apps\\Quorvel\\"},
        {L"D:\\apps\\quorvel", L"D:\\apps\\quorvel\\Quorvel\\"}, // the test is case-sensitive
        {L"D:\\QuorvelData", L"D:\\QuorvelData\\"},
        {L"", L"\\Quorvel\\"},
        {L"D:\\\u8F6F\u4EF6", L"D:\\\u8F6F\u4EF6\\Quorvel\\"},
        {fits, nullptr}, // checked below: exactly the longest that fits
        {tooLong, nullptr},
        {std::wstring(5000, L'a'), nullptr},
        {L"D:\\a\" /LOG=\"C:\\x", nullptr}, // a quote would add arguments to the setup's command line
        {L"D:\\a\nb", nullptr},
        {L"D:\\a|b", nullptr},
        {L"D:\\a*", nullptr},
    };
    // The buffer is filled with '#' first, so a missing terminator or leftover text fails the
    // comparison. Every refused row must leave the folder as an empty string.
    for (const auto& c : cases) {
        wchar_t folder[kPathField];
        wmemset(folder, L'#', kPathField);
        const bool ok = InstallFolderFromText(c.text.c_str(), folder);
        // The expected folder for the longest-fitting text is built at run time, so this row is
        // found by its position in the table. Moving rows changes which row this check catches.
        if (&c == &cases[6]) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(std::wstring(folder), fits + L"\\");
            continue;
        }
        EXPECT_EQ(ok, c.folder != nullptr) << c.text.size();
        // The quick length-and-character check must agree with the full conversion on every other
        // row.
        EXPECT_EQ(InstallFolderFits(c.text.c_str()), ok);
        EXPECT_EQ(std::wstring(folder), c.folder ? c.folder : L"") << c.text.size();
    }
    wchar_t folder[kPathField];
    EXPECT_FALSE(InstallFolderFromText(nullptr, folder));
    EXPECT_FALSE(InstallFolderFits(nullptr));
    // The chooser's refusal says which of the two it was.
    EXPECT_EQ(InstallFolderProblem(L"D:\\Apps"), FolderProblem::None);
    EXPECT_EQ(InstallFolderProblem(tooLong.c_str()), FolderProblem::TooLong);
    EXPECT_EQ(InstallFolderProblem(L"D:\\a|b"), FolderProblem::BadCharacter);
    // This text is both too long and contains '?', and the answer is BadCharacter, so the
    // character rule is checked before the length.
    EXPECT_EQ(InstallFolderProblem((L"D:\\?" + std::wstring(5000, L'a')).c_str()),
              FolderProblem::BadCharacter);
}

// Texts the chooser never gives but an edited field can hold: only a full path on a drive is a
// folder the setup can be given; a colon anywhere but after the drive letter names no folder.
TEST(InstallFolder, OnlyAFullPathOnADriveIsAFolder) {
    const struct {
        const wchar_t* text;
        FolderProblem problem;
    } cases[] = {
        {L"D:\\Apps", FolderProblem::None},        {L"d:/Apps", FolderProblem::None},
        {L"C:\\..\\..\\x", FolderProblem::None}, // Windows keeps ".." on the drive's root
        {L"", FolderProblem::NotOnADrive},         {L"Apps", FolderProblem::NotOnADrive},
        {L"\\Apps", FolderProblem::NotOnADrive},   {L"\\\\server\\share", FolderProblem::NotOnADrive},
        {L"D:Apps", FolderProblem::NotOnADrive},   {L"D:", FolderProblem::NotOnADrive},
        {L"1:\\Apps", FolderProblem::NotOnADrive}, {L"\u00C4:\\Apps", FolderProblem::NotOnADrive},
        {L"D:\\a:b", FolderProblem::BadCharacter}, {L"::\\Apps", FolderProblem::BadCharacter},
    };
    for (const auto& c : cases) {
        // Narrows each wide character by truncation, which is good enough for a trace label.
        SCOPED_TRACE(testing::Message() << std::string(c.text, c.text + wcslen(c.text)));
        EXPECT_EQ(InstallFolderProblem(c.text), c.problem);
    }
    wchar_t folder[kPathField];
    // A refused text leaves the output as an empty string, not as the previous contents.
    EXPECT_FALSE(InstallFolderFromText(L"D:\\a:b", folder));
    EXPECT_STREQ(folder, L"");
}

TEST(InstallFolder, ParametersLaunchFileAndDefaults) {
    wchar_t parameters[kParametersField];
    ASSERT_TRUE(SetupParameters(L"C:\\Program Files (x86)\\velmio\\Quorvel\\", parameters));
    EXPECT_STREQ(parameters,
                 L"/VERYSILENT /SP- /NORESTART /DIR=\"C:\\Program Files (x86)\\velmio\\Quorvel\\\"");
    // With the switches and quotes added, a folder of 226 characters no longer fits the parameters
    // field. It is refused whole, and the field is left empty rather than cut.
    EXPECT_FALSE(SetupParameters(std::wstring(226, L'x').c_str(), parameters));
    EXPECT_STREQ(parameters, L"");

    wchar_t file[kPathField];
    ASSERT_TRUE(LaunchFile(L"D:\\Apps\\Quorvel\\", file));
    EXPECT_STREQ(file, L"\"D:\\Apps\\Quorvel\\\\QuorvelStudio.exe\"");

    wchar_t folder[kPathField];
    // A drive letter of 0 is refused. The settings path, by contrast, sits under the drive's root
    // and not inside the install folder.
    ASSERT_TRUE(DefaultInstallFolder(L'D', folder));
    EXPECT_STREQ(folder, L"D:\\Program Files (x86)\\velmio\\Quorvel\\");
    EXPECT_FALSE(DefaultInstallFolder(0, folder));
    wchar_t settings[kPathField];
    ASSERT_TRUE(ProductSettingsPath(L'D', settings));
    EXPECT_STREQ(settings, L"D:\\velmio\\Quorvel\\Configures.ini");
}

class SilentRun : public InstallerTest {
protected:
    // The program path is converted to the Windows path the runner sees and then quoted. Each
    // field gets at most one character less than its size.
    static RunRequest request(const std::string& hostProgram, const std::wstring& parameters, DWORD timeout) {
        RunRequest r;
        const std::wstring file = L"\"" + uiplatform::WindowsPathFromHost(hostProgram) + L"\"";
        wcsncpy(r.file, file.c_str(), kPathField - 1);
        wcsncpy(r.parameters, parameters.c_str(), kParametersField - 1);
        r.timeout = timeout;
        return r;
    }
};

TEST_F(SilentRun, PackageVariantsSucceedOnlyWhenTheSetupEndsWell) {
    const std::wstring parameters =
        L"/VERYSILENT /SP- /NORESTART /DIR=\"C:\\Program Files (x86)\\velmio\\Quorvel\\\"";
    const std::string product = host(L"C:\\Program Files (x86)\\velmio\\Quorvel\\QuorvelStudio.exe");
    struct Case {
        const char* program;
        DWORD timeout;
        int result;
        DWORD exitCode;
        bool timedOut;
        bool installs;
    };
    // Only an exit code of 0 counts as success. Exit code 1 fails, and so does a timeout, which
    // leaves STILL_ACTIVE as the exit code. The chatty setup gets a long timeout because it writes
    // several megabytes.
    const Case cases[] = {
        {DEMO_SETUP_FAIL, 30000, 0, 1, false, false},
        {DEMO_SETUP_HANG, 1500, 0, STILL_ACTIVE, true, false},
        {DEMO_SETUP_CHATTY, 60000, 1, 0, false, true},
        {DEMO_SETUP, 30000, 1, 0, false, true},
    };
    for (const auto& c : cases) {
        RunOutcome outcome;
        EXPECT_EQ(RunHidden(request(c.program, parameters, c.timeout), &outcome), c.result) << c.program;
        EXPECT_TRUE(outcome.started) << c.program;
        EXPECT_EQ(outcome.timedOut, c.timedOut) << c.program;
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.program;
        // Order matters here. The two failing setups run before anything has installed the
        // product. The chatty row then deletes the product, so the final row must install it
        // again.
        EXPECT_EQ(installertest::exists(product), c.installs) << c.program;
        if (std::string(c.program) == DEMO_SETUP_CHATTY) {
            // Everything the setup wrote was read while it ran.
            EXPECT_GT(outcome.outputBytes, 5'000'000u);
            ASSERT_EQ(unlink(product.c_str()), 0);
        }
    }
    // The product is the real program, and the setup prepared what the installer writes next.
    EXPECT_EQ(installertest::readFile(product), installertest::readFile(DEMO_PRODUCT));
    // The settings folder and the registry key come from the setup. WriteProductSettings and
    // WriteInstallPath refuse to work without them, as the next test shows.
    EXPECT_TRUE(installertest::exists(host(L"C:\\velmio\\Quorvel")));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\velmio\\Quorvel", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(SilentRun, StartFailuresAbandonAndNoWait) {
    // Not a program (for example an error page saved as the package), or no file at all.
    const std::string page = host(L"C:\\page.exe");
    { std::ofstream(page) << "<html>404</html>"; }
    RunOutcome outcome;
    EXPECT_EQ(RunHidden(request(page, L"/VERYSILENT", 5000), &outcome), 0);
    EXPECT_FALSE(outcome.started);
    // The HTML page is not an executable, so it fails to start with ERROR_BAD_EXE_FORMAT.
    EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    EXPECT_EQ(RunHidden(request(host(L"C:\\missing.exe"), L"", 5000), &outcome), 0);
    EXPECT_FALSE(outcome.started);

    // A command line longer than its field is refused, not cut.
    EXPECT_EQ(RunHidden(request(DEMO_SETUP, std::wstring(kParametersField - 1, L'x'), 5000), &outcome), 0);
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.error, static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));

    // The program ends while a setup runs: the setup is ended and the run fails at once.
    std::atomic<bool> abandon{false};
    RunRequest hanging = request(DEMO_SETUP_HANG, L"/VERYSILENT /DIR=\"C:\\q\"", 60000);
    hanging.abandon = &abandon;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        abandon = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunHidden(hanging, &outcome), 0);
    stopper.join();
    EXPECT_TRUE(outcome.abandoned);
    // This bound is far below the 60 s timeout, so passing shows that abandoning the run ended the
    // wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));

    // Timeout 0: started, not waited for.
    EXPECT_EQ(RunHidden(request(DEMO_SETUP_FAIL, L"/VERYSILENT /DIR=\"C:\\q\"", 0), &outcome), 1);
    EXPECT_TRUE(outcome.started);
}

TEST_F(SilentRun, SettingsFileAndRegistryValueNeedWhatTheSetupMade) {
    // Neither the settings folder nor the key is created by the installer.
    EXPECT_FALSE(WriteProductSettings(L'C'));
    EXPECT_FALSE(installertest::exists(host(L"C:\\velmio\\Quorvel\\Configures.ini")));
    wchar_t folder[kPathField];
    wmemset(folder, L'#', kPathField); // whatever follows the text in the field is not stored
    wcscpy(folder, L"D:\\Apps\\Quorvel\\");
    // Fails because the registry key does not exist yet.
    EXPECT_FALSE(WriteInstallPath(folder));

    ASSERT_TRUE(CreateDirectoryW(L"C:\\velmio", nullptr));
    ASSERT_TRUE(CreateDirectoryW(L"C:\\velmio\\Quorvel", nullptr));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\velmio\\Quorvel", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(WriteProductSettings(L'C'));
    wchar_t language[8] = {};
    // GetPrivateProfileStringW returns the number of characters copied: one, for the value "1".
    EXPECT_EQ(GetPrivateProfileStringW(L"Language", L"LanguageType", L"", language, 8,
                                       L"C:\\velmio\\Quorvel\\Configures.ini"),
              1u);
    EXPECT_STREQ(language, L"1");
    EXPECT_TRUE(WriteInstallPath(folder));

    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\velmio\\Quorvel", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // The extra room beyond the field lets the returned size show whether more than the field was
    // stored.
    wchar_t stored[kPathField + 8];
    wmemset(stored, L'#', kPathField + 8);
    DWORD type = 0, size = sizeof stored;
    EXPECT_EQ(RegQueryValueExW(key, L"Path", nullptr, &type, reinterpret_cast<BYTE*>(stored), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The value spans the whole field. Everything after the text is zero rather than the '#'
    // filler, which the loop below checks one position at a time.
    EXPECT_EQ(size, kPathField * sizeof(wchar_t));
    EXPECT_STREQ(stored, L"D:\\Apps\\Quorvel\\");
    for (size_t i = wcslen(L"D:\\Apps\\Quorvel\\"); i < kPathField; ++i)
        ASSERT_EQ(stored[i], 0) << i;
}

TEST_F(SilentRun, LaunchStartsTheProductInItsFolder) {
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Apps", nullptr));
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Apps\\Quorvel", nullptr));
    const std::string marker = root_ + "/started";
    {
        std::ofstream script(host(L"C:\\Apps\\Quorvel\\QuorvelStudio.exe"));
        script << "#!/bin/sh\necho \"$# $(pwd)\" > '" << marker << "'\n";
    }
    EXPECT_TRUE(LaunchProduct(L"C:\\Apps\\Quorvel\\"));
    // Waits up to 500 × 10 ms, which is 5 s, for the script to write its marker.
    for (int i = 0; i < 500 && !installertest::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(installertest::readFile(marker), "0 " + host(L"C:\\Apps\\Quorvel") + "\n");
    EXPECT_FALSE(LaunchProduct(L"C:\\Nowhere\\"));
    EXPECT_FALSE(LaunchProduct(nullptr));
}

// A folder that is no full path on a drive (none computed yet, a relative text) names no product:
// "\\QuorvelStudio.exe" would start whatever lies at the root of the current folder's drive.
TEST_F(SilentRun, LaunchStartsNothingForAFolderThatIsNoFullPath) {
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Apps", nullptr));
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Apps\\Quorvel", nullptr));
    const std::string marker = root_ + "/started";
    for (const wchar_t* planted : {L"C:\\QuorvelStudio.exe", L"C:\\Apps\\Quorvel\\QuorvelStudio.exe"}) {
        std::ofstream script(host(planted));
        script << "#!/bin/sh\necho started >> '" << marker << "'\n";
    }
    // The current folder is moved to C:\\Apps so that relative texts could resolve to a planted
    // script. It is restored afterwards, so other tests are unaffected.
    wchar_t previous[MAX_PATH] = {};
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\Apps"));
    for (const wchar_t* folder : {L"", L"\\", L"Quorvel\\", L"\\Apps\\Quorvel\\", L"C:Quorvel\\"}) {
        SCOPED_TRACE(std::string(folder, folder + wcslen(folder)));
        EXPECT_FALSE(LaunchProduct(folder));
    }
    SetCurrentDirectoryW(previous);
    // Gives any wrongly started script time to write. Both planted scripts append to the same
    // marker, so a launch from either place is caught.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(installertest::exists(marker));
}

TEST_F(SilentRun, TheProductOpensItsWindowAndEnds) {
    // The product inherits the headless backend through the environment. The variable is removed
    // afterwards, so later children in this process do not get it.
    setenv("UIPLATFORM_BACKEND", "headless", 1);
    RunOutcome outcome;
    RunRequest run;
    const std::wstring file = L"\"" + uiplatform::WindowsPathFromHost(DEMO_PRODUCT) + L"\"";
    wcsncpy(run.file, file.c_str(), kPathField - 1);
    wcscpy(run.parameters, L"--exit-after 200");
    run.timeout = 30000;
    EXPECT_EQ(RunHidden(run, &outcome), 1);
    EXPECT_EQ(outcome.exitCode, 0u);
    unsetenv("UIPLATFORM_BACKEND");
}

} // namespace
