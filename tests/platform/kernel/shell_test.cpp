// Special folders, ShellExecuteW and COM start-up.
#include "kernel_test_support.h"

#include <unistd.h>

using kerneltest::KernelTest;

namespace {

constexpr INT kShow = 5; // SW_SHOW

// Fixture that points ShellExecuteW's opener at a script that records its arguments, and clears
// that setting again in TearDown.
class Shell : public KernelTest {
protected:
    void SetUp() override {
        KernelTest::SetUp();
        // A stand-in for the desktop's opener that records what it was given.
        opener_ = work() + "/opener";
        // The script writes one argument per line to a temporary file and then renames it, so
        // opened() never reads a half-written file.
        writeText(opener_,
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + work() + "/opened.tmp\"\nmv \"" + work() +
                      "/opened.tmp\" \"" + work() + "/opened\"\n",
                  0755);
        uiplatform::SetShellOpener(opener_);
    }
    void TearDown() override {
        uiplatform::SetShellOpener("");
        KernelTest::TearDown();
    }
    // What the opener received, waiting for it to run.
    std::string opened() {
        // Returns "<nothing>" if the file never appears, so a missing launch shows up as a
        // readable mismatch.
        if (!waitForFile(work() + "/opened")) return "<nothing>";
        std::string text = readText(work() + "/opened");
        // Removing the file lets the next launch in the same test be waited for afresh.
        unlink((work() + "/opened").c_str());
        return text;
    }
    static INT_PTR run(const wchar_t* verb, const wchar_t* file, const wchar_t* params = nullptr,
                       const wchar_t* dir = nullptr) {
        // The returned HINSTANCE carries a result code; the tests treat values above 32 as success
        // and compare smaller values with SE_ERR codes.
        return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, verb, file, params, dir, kShow));
    }
    std::string opener_;
};

TEST_F(Shell, SpecialFoldersAreWindowsPathsOnDriveC) {
    wchar_t path[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE));
    std::wstring desktop(path);
    EXPECT_EQ(desktop.rfind(L"C:\\users\\", 0), 0u);
    EXPECT_EQ(desktop.substr(desktop.size() - 8), L"\\Desktop");
    // With FALSE the folder is only named, not created.
    EXPECT_FALSE(PathIsDirectoryW(path)); // asked without creation

    struct Case {
        int csidl;
        std::wstring expected;
    } cases[] = {
        {CSIDL_DESKTOP, desktop},
        {CSIDL_DESKTOPDIRECTORY, desktop},
        {CSIDL_PROGRAM_FILES, L"C:\\Program Files"},
        {CSIDL_PROGRAM_FILESX86, L"C:\\Program Files (x86)"},
        {CSIDL_COMMON_APPDATA, L"C:\\ProgramData"},
        {CSIDL_APPDATA, desktop.substr(0, desktop.size() - 8) + L"\\AppData\\Roaming"},
        {CSIDL_LOCAL_APPDATA, desktop.substr(0, desktop.size() - 8) + L"\\AppData\\Local"},
    };
    for (const auto& c : cases) {
        // With TRUE each folder is created on drive C, so it must be a directory afterwards.
        ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, c.csidl, TRUE)) << c.csidl;
        EXPECT_EQ(std::wstring(path), c.expected) << c.csidl;
        EXPECT_TRUE(PathIsDirectoryW(path)) << c.csidl;
    }
    EXPECT_TRUE(exists(driveC() + "/Program Files (x86)"));
    // A CSIDL value not in the table fails.
    EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, 0x7e, FALSE));
}

TEST_F(Shell, UrlsDocumentsAndFoldersGoToTheOpener) {
    EXPECT_GT(run(L"open", L"https://licence.example.invalid/terms?x=1&y=2"), 32);
    // The URL, including its query and '&', reaches the opener as a single argument, unchanged.
    EXPECT_EQ(opened(), "https://licence.example.invalid/terms?x=1&y=2\n");

    ASSERT_TRUE(CreateDirectoryW(L"C:\\Docs", nullptr));
    writeText(driveC() + "/Docs/Read Me.txt", "text");
    // A null verb acts as open, and the lower-case Windows path resolves to the host file in its
    // real case.
    EXPECT_GT(run(nullptr, L"c:\\docs\\read me.txt"), 32);
    EXPECT_EQ(opened(), driveC() + "/Docs/Read Me.txt\n");
    EXPECT_GT(run(L"open", L"C:\\Docs"), 32);
    EXPECT_EQ(opened(), driveC() + "/Docs\n");

    struct Case {
        const wchar_t* verb;
        const wchar_t* file;
        const wchar_t* dir;
        INT_PTR result;
    } failures[] = {
        {L"open", L"C:\\Docs\\missing.txt", nullptr, SE_ERR_FNF},
        {L"open", L"C:\\Nowhere\\missing.txt", nullptr, SE_ERR_PNF},
        {L"print", L"C:\\Docs\\Read Me.txt", nullptr, SE_ERR_NOASSOC},
        {L"open", L"", nullptr, SE_ERR_FNF},
        {L"open", L"C:\\Docs\\Read Me.txt", L"C:\\No Folder", SE_ERR_PNF},
    };
    // A missing file in an existing folder gives SE_ERR_FNF, a missing folder SE_ERR_PNF, an
    // unknown verb SE_ERR_NOASSOC, an empty name SE_ERR_FNF and a missing working folder
    // SE_ERR_PNF.
    for (const auto& c : failures)
        EXPECT_EQ(run(c.verb, c.file, nullptr, c.dir), c.result) << c.file;

    uiplatform::SetShellOpener(work() + "/no-opener-here");
    // When the opener path does not exist, a URL has nowhere to go and the call gives
    // SE_ERR_NOASSOC.
    EXPECT_EQ(run(L"open", L"https://example.invalid/"), SE_ERR_NOASSOC);
}

TEST_F(Shell, ProgramsStartWithParametersAndFolder) {
    // As the installer launches the installed program: quoted path with a doubled backslash.
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Inst", nullptr));
    // The script prints its working folder, then each argument in brackets, writing through a
    // temporary file that it then renames.
    writeText(driveC() + "/Inst/QuorvelStudio.exe", "#!/bin/sh\n{ pwd; for a; do printf '[%s]\\n' \"$a\"; "
                                                    "done; } > launched.tmp\nmv launched.tmp launched\n");
    // Quoted path with a doubled backslash, empty parameters and a working folder ending in a
    // backslash; the program still runs, and its working folder shows no trailing slash.
    EXPECT_GT(run(L"runas", L"\"C:\\Inst\\\\QuorvelStudio.exe\"", L"", L"C:\\Inst\\"), 32);
    ASSERT_TRUE(waitForFile(driveC() + "/Inst/launched"));
    EXPECT_EQ(readText(driveC() + "/Inst/launched"), driveC() + "/Inst\n");
    unlink((driveC() + "/Inst/launched").c_str());

    // Parameters are split as a command line, so "b c" in quotes stays a single argument.
    EXPECT_GT(run(L"open", L"C:\\Inst\\QuorvelStudio.exe", L"/a \"b c\"", L"C:\\Inst"), 32);
    ASSERT_TRUE(waitForFile(driveC() + "/Inst/launched"));
    EXPECT_EQ(readText(driveC() + "/Inst/launched"), driveC() + "/Inst\n[/a]\n[b c]\n");

    // A ".exe" that is no program fails as a bad format; nothing reaches the opener.
    writeText(driveC() + "/Inst/broken.exe", "MZ not for this system");
    // A file named .exe that cannot be run returns ERROR_BAD_FORMAT and is not handed to the
    // opener.
    EXPECT_EQ(run(L"open", L"C:\\Inst\\broken.exe"), ERROR_BAD_FORMAT);
    EXPECT_EQ(run(L"runas", L"C:\\Inst\\absent.exe"), SE_ERR_FNF);
    // Neither failed launch reached the opener script.
    EXPECT_FALSE(exists(work() + "/opened"));
}

} // namespace
