// Paths a careless or hostile caller may give: DOS device names and the long-path prefix.
#include "kernel_test_support.h"

#include <dirent.h>
#include <vector>

using kerneltest::KernelTest;

namespace {

// Fixture adding a host-side listing, used to prove that device names left nothing on disk.
class HostilePaths : public KernelTest {
protected:
    // The names in a host folder, "." and ".." left out.
    static std::vector<std::string> entries(const std::string& folder) {
        // Lists a host folder through opendir. A folder that cannot be opened yields an empty
        // list, so an emptiness check also passes when the folder is absent.
        std::vector<std::string> names;
        DIR* dir = opendir(folder.c_str());
        if (!dir) return names;
        while (dirent* e = readdir(dir)) {
            std::string name = e->d_name;
            // Order follows readdir, so callers check emptiness or a single name.
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
        return names;
    }
};

TEST_F(HostilePaths, DeviceNamesAreNeverHostFiles) {
    ASSERT_TRUE(CreateDirectoryW(L"C:\\dir", nullptr));
    // Absolute and relative (the current folder is a Z: folder here), any case, with an extension,
    // trailing dots and blanks, a blank before the extension, superscript port numbers.
    const wchar_t* devices[] = {
        L"C:\\dir\\con",
        L"C:\\dir\\CON.txt",
        L"C:\\dir\\aux.",
        L"C:\\dir\\prn  ",
        L"C:\\dir\\com1.log",
        L"C:\\dir\\LPT9",
        L"C:\\dir\\con .txt",
        L"C:\\dir\\Com\u00b9",
        L"C:\\dir\\lpt3.a.b",
        L"C:/dir/Aux.ini",
        L"C:\\dir\\sub\\..\\com9",
        L"conout$",
        L"con",
        L"prn.txt",
    };
    // Each device name must fail every attempt to make or remove a file, each with its own error.
    // Open and delete report the file missing, making or entering a folder reports
    // ERROR_DIRECTORY, and the C runtime sets ENOENT.
    for (const wchar_t* path : devices) {
        SetLastError(0xdeadbeef);
        HANDLE h =
            CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << path;
        // Closes a handle that should not exist, so a failing case leaks nothing into later ones.
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);

        SetLastError(0xdeadbeef);
        EXPECT_FALSE(CreateDirectoryW(path, nullptr)) << path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY)) << path;

        SetLastError(0xdeadbeef);
        EXPECT_FALSE(DeleteFileW(path)) << path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << path;

        SetLastError(0xdeadbeef);
        EXPECT_FALSE(SetCurrentDirectoryW(path)) << path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY)) << path;

        // A profile write to a device name must fail too; no error code is checked for it.
        EXPECT_FALSE(WritePrivateProfileStringW(L"s", L"k", L"v", path)) << path;
        errno = 0;
        FILE* f = _wfopen(path, L"w");
        EXPECT_EQ(f, nullptr) << path;
        EXPECT_EQ(errno, ENOENT) << path;
        if (f) fclose(f);
    }
    // Nothing reached the host folder under a device name, and the relative names left nothing in
    // work().
    EXPECT_TRUE(entries(driveC() + "/dir").empty());
    EXPECT_TRUE(entries(work()).empty());

    // Below a device name nothing can exist.
    struct Below {
        const wchar_t* path;
    } below[] = {{L"C:\\con\\x.txt"}, {L"C:\\dir\\nul\\x"}, {L"C:\\LPT1.log\\deeper\\x"}};
    for (const auto& c : below) {
        SetLastError(0xdeadbeef);
        EXPECT_EQ(CreateFileW(c.path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
                  INVALID_HANDLE_VALUE)
            << c.path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND)) << c.path;
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(CreateDirectoryW(c.path, nullptr)) << c.path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND)) << c.path;
    }
    // The profile functions put bare names into C:\windows; nothing went there either.
    EXPECT_TRUE(entries(driveC() + "/windows").empty());
    // Apart from dir and windows, drive C holds nothing, so no device name became a file at its
    // top.
    for (const std::string& name : entries(driveC()))
        EXPECT_TRUE(name == "dir" || name == "windows") << name;
}

// NUL opens with every disposition, even CREATE_NEW, and even below folders that do not exist.
TEST_F(HostilePaths, NulIsTheNullDevice) {
    ASSERT_TRUE(CreateDirectoryW(L"C:\\dir", nullptr));
    for (const wchar_t* path :
         {L"nul", L"C:\\dir\\NUL.txt", L"C:\\dir\\nul. .", L"C:\\missing\\folder\\nul"}) {
        for (DWORD disposition : {CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS}) {
            SetLastError(0xdeadbeef);
            HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE) << path << " " << disposition;
            // The last error is 0 even for CREATE_ALWAYS and OPEN_ALWAYS, so the device never
            // counts as an existing file.
            EXPECT_EQ(GetLastError(), 0u);
            // Preset to 7, so the results 9 and then 0 show each call set the count: writes take
            // all 9 bytes, and reads find nothing.
            DWORD done = 7;
            EXPECT_TRUE(WriteFile(h, "discarded", 9, &done, nullptr));
            EXPECT_EQ(done, 9u);
            char buffer[16];
            EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
            EXPECT_EQ(done, 0u);
            EXPECT_TRUE(CloseHandle(h));
        }
        FILE* f = _wfopen(path, L"wb");
        ASSERT_NE(f, nullptr) << path;
        EXPECT_EQ(fwrite("x", 1, 1, f), 1u);
        fclose(f);
    }
    EXPECT_TRUE(entries(driveC() + "/dir").empty());
    EXPECT_TRUE(entries(work()).empty());
    // After all these opens, drive C holds only the folder this test made.
    EXPECT_EQ(entries(driveC()), std::vector<std::string>{"dir"});
}

// Names that share letters with devices but are not devices: longer words, a two-digit or zero
// port number, or an extra suffix or prefix. Each must be created fresh, found and deleted as an
// ordinary file.
TEST_F(HostilePaths, NamesThatOnlyLookLikeDevicesAreFiles) {
    const wchar_t* names[] = {L"C:\\console", L"C:\\com10", L"C:\\lpt0.txt",      L"C:\\nul2.txt",
                              L"C:\\xcon",    L"C:\\con_",  L"C:\\auxiliary.ini", L"C:\\.con"};
    for (const wchar_t* path : names) {
        HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
        CloseHandle(h);
        EXPECT_NE(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES) << path;
        EXPECT_TRUE(DeleteFileW(path)) << path;
    }
}

TEST_F(HostilePaths, LongPathPrefixNeedsADrive) {
    ASSERT_TRUE(CreateDirectoryW(L"\\\\?\\C:\\long", nullptr));
    EXPECT_TRUE(exists(driveC() + "/long"));
    EXPECT_EQ(uiplatform::HostPathFromWindows(L"\\\\?\\C:\\long\\x"), driveC() + "/long/x");
    // A bare drive after the prefix, in lower case, maps to the drive folder itself; Z: maps to
    // the host root.
    EXPECT_EQ(uiplatform::HostPathFromWindows(L"\\\\?\\c:"), driveC());
    EXPECT_EQ(uiplatform::HostPathFromWindows(L"\\\\?\\Z:\\tmp"), "/tmp");

    // A file named like the rest of the path must not be what these reach.
    writeText(work() + "/foo", "relative");
    ASSERT_EQ(mkdir((work() + "/UNC").c_str(), 0755), 0);
    struct Case {
        const wchar_t* path;
        DWORD error;
    } cases[] = {
        {L"\\\\?\\foo", ERROR_PATH_NOT_FOUND},
        {L"\\\\?\\foo\\bar", ERROR_PATH_NOT_FOUND},
        {L"\\\\?\\..\\foo", ERROR_PATH_NOT_FOUND},
        {L"\\\\?\\\\foo", ERROR_PATH_NOT_FOUND},
        {L"\\\\?\\UNC\\server\\share\\x", ERROR_BAD_PATHNAME},
        {L"\\\\?\\unc\\server", ERROR_BAD_PATHNAME},
        {L"\\\\?\\", ERROR_INVALID_NAME},
        {L"\\\\?\\C:foo", ERROR_INVALID_NAME},
        {L"\\\\?\\1:\\x", ERROR_INVALID_NAME},
        {L"//?/foo", ERROR_PATH_NOT_FOUND},
    };
    // For each case, path translation returns "" and sets the expected error, and CreateFileW and
    // CreateDirectoryW fail with the same one. No drive gives ERROR_PATH_NOT_FOUND, UNC forms give
    // ERROR_BAD_PATHNAME, and an empty or malformed drive gives ERROR_INVALID_NAME.
    for (const auto& c : cases) {
        SetLastError(0xdeadbeef);
        EXPECT_EQ(uiplatform::HostPathFromWindows(c.path), "") << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
        SetLastError(0xdeadbeef);
        HANDLE h = CreateFileW(c.path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(CreateDirectoryW(c.path, nullptr)) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    EXPECT_EQ(readText(work() + "/foo"), "relative");
}

TEST_F(HostilePaths, PipesAndDevicesAreNoFiles) {
    // What the host keeps under a path that is neither file nor folder opens at once, as nothing.
    ASSERT_EQ(mkfifo((driveC() + "/pipe").c_str(), 0644), 0);
    struct Case {
        const wchar_t* path;
        DWORD access, disposition;
    } cases[] = {
        {L"C:\\pipe", GENERIC_READ, OPEN_EXISTING},
        {L"C:\\pipe", GENERIC_WRITE, OPEN_ALWAYS},
        {L"C:\\pipe", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING},
        {L"Z:\\dev\\zero", GENERIC_READ, OPEN_EXISTING},
    };
    // Every access and disposition fails with ERROR_ACCESS_DENIED, reading /dev/zero included.
    // OPEN_ALWAYS must not make a file in the fifo's place.
    for (const auto& c : cases) {
        SetLastError(0xdeadbeef);
        HANDLE h = CreateFileW(c.path, c.access, 0, nullptr, c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.path << " " << c.access;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.path << " " << c.access;
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    // The C runtime reports the same refusal as EACCES in each mode.
    for (const wchar_t* mode : {L"rb", L"wb", L"a"}) {
        errno = 0;
        FILE* f = _wfopen(L"C:\\pipe", mode);
        EXPECT_EQ(f, nullptr) << mode;
        EXPECT_EQ(errno, EACCES) << mode;
        if (f) fclose(f);
    }
    struct stat st {};
    ASSERT_EQ(lstat((driveC() + "/pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
