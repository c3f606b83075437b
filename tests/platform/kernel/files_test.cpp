// Path mapping, the current folder and file operations.
#include "kernel_test_support.h"

#include <climits>
#include <vector>

using kerneltest::KernelTest;

namespace {

// Tests the translation between Windows and host paths, and the Win32 file calls built on it. C:
// and D: map to folders under prefix_ and Z: maps to the host root. ".", ".." and relative names
// are resolved against the current folder without leaving the drive, and existing components match
// regardless of case. File, folder, attribute, current-directory and module-name calls are checked
// for their results, their last-error codes and their buffer-size rules. Most checks set a
// last-error value first, so the value read afterwards must come from the call under test.
class Paths : public KernelTest {};
class Files : public KernelTest {};

TEST_F(Paths, WindowsPathsMapToTheHost) {
    // The folder is created in its real case so that the lowercase input below takes "Program
    // Files (x86)" from disk, while parts that do not exist keep the case they were given.
    ASSERT_EQ(mkdir((driveC() + "/Program Files (x86)").c_str(), 0755), 0);
    struct Case {
        const wchar_t* windows;
        std::string host;
    } cases[] = {
        {L"C:\\Program Files (x86)\\velmio\\Quorvel\\", driveC() + "/Program Files (x86)/velmio/Quorvel"},
        {L"c:/program files (x86)/Velmio",
         driveC() + "/Program Files (x86)/Velmio"}, // existing part takes the disk's case
        {L"C:\\", driveC()},
        {L"C:", driveC()},
        {L"Z:\\usr\\bin", "/usr/bin"},
        {L"Z:\\", "/"},
        {L"D:\\velmio", prefix_ + "/drive_d/velmio"},
        {L"C:\\a\\.\\b\\..\\c\\\\d", driveC() + "/a/c/d"},
        {L"C:\\..\\..\\x", driveC() + "/x"},
        {L"sub\\file.txt", work() + "/sub/file.txt"}, // relative to the current folder, a Z: path here
        {L"..\\up", root_ + "/up"},
        {L".", work()},
        {L"name. . ", work() + "/name"}, // Windows drops trailing dots and blanks
    };
    // Each failure message shows the Windows input that produced it.
    for (const auto& c : cases)
        EXPECT_EQ(uiplatform::HostPathFromWindows(c.windows), c.host) << c.windows;

    // A '|' in a name makes the mapping return an empty string and set ERROR_INVALID_NAME.
    SetLastError(0xdeadbeef);
    EXPECT_EQ(uiplatform::HostPathFromWindows(L"C:\\bad|name"), "");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    // A server share, an empty string and null also map to an empty string; the last error is not
    // checked for these.
    EXPECT_EQ(uiplatform::HostPathFromWindows(L"\\\\server\\share"), "");
    EXPECT_EQ(uiplatform::HostPathFromWindows(L""), "");
    EXPECT_EQ(uiplatform::HostPathFromWindows(nullptr), "");

    // In reverse, paths inside the drive folder become C: paths, the drive folder itself becomes
    // "C:\" with a trailing backslash, and all other host paths become Z: paths.
    EXPECT_EQ(uiplatform::WindowsPathFromHost(driveC() + "/users"), L"C:\\users");
    EXPECT_EQ(uiplatform::WindowsPathFromHost(driveC()), L"C:\\");
    EXPECT_EQ(uiplatform::WindowsPathFromHost("/etc/hosts"), L"Z:\\etc\\hosts");
    // prefix_/drive_cx begins with the same characters as the drive folder but sits beside it, so
    // it must come out under Z: and map back to the same host path.
    std::wstring beside = uiplatform::WindowsPathFromHost(prefix_ + "/drive_cx");
    EXPECT_EQ(beside.rfind(L"Z:\\tmp\\", 0), 0u) << "a sibling of the drive folder is not on C:";
    EXPECT_EQ(uiplatform::HostPathFromWindows(beside.c_str()), prefix_ + "/drive_cx");
}

TEST_F(Paths, CaseIsIgnoredForExistingEntries) {
    ASSERT_EQ(mkdir((driveC() + "/Data").c_str(), 0755), 0);
    writeText(driveC() + "/Data/Config.INI", "x");
    // Both components match with a different case, and a plain file reports exactly
    // FILE_ATTRIBUTE_NORMAL.
    EXPECT_EQ(GetFileAttributesW(L"C:\\DATA\\config.ini"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFileW(L"c:\\data\\CONFIG.ini"));
    EXPECT_FALSE(exists(driveC() + "/Data/Config.INI"));
}

TEST_F(Paths, CurrentDirectoryRoundTrips) {
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Work Dir", nullptr));
    // Given with a different case and a trailing backslash, the folder is then reported in its
    // on-disk case without the backslash.
    ASSERT_TRUE(SetCurrentDirectoryW(L"c:\\work dir\\"));
    wchar_t buffer[MAX_PATH];
    DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
    EXPECT_EQ(std::wstring(buffer), L"C:\\Work Dir");
    // On success the result is the length without the terminator: "C:\Work Dir" is 11 characters.
    EXPECT_EQ(n, wcslen(L"C:\\Work Dir"));
    // Too small: the size needed, terminator included, and nothing written.
    wchar_t small[4] = L"abc";
    // With n = 11 the size needed is 12, for a 4-character buffer and equally for a null one.
    EXPECT_EQ(GetCurrentDirectoryW(4, small), n + 1);
    EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), n + 1);

    // Relative paths are taken from the current directory.
    HANDLE h = CreateFileW(L"rel.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // rel.txt was created with CREATE_NEW from the relative name, inside the current folder.
    EXPECT_TRUE(exists(driveC() + "/Work Dir/rel.txt"));

    // plain is a file, so making it the current folder must fail with ERROR_DIRECTORY.
    writeText(driveC() + "/plain", "");
    // A missing last component gives ERROR_FILE_NOT_FOUND, while a missing parent gives
    // ERROR_PATH_NOT_FOUND.
    struct Case {
        const wchar_t* path;
        DWORD error;
    } failures[] = {{L"C:\\missing", ERROR_FILE_NOT_FOUND},
                    {L"C:\\missing\\deeper", ERROR_PATH_NOT_FOUND},
                    {L"C:\\plain", ERROR_DIRECTORY}};
    for (const auto& c : failures) {
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(SetCurrentDirectoryW(c.path)) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }

    // The test expects the host to have a /tmp folder.
    ASSERT_TRUE(SetCurrentDirectoryW(L"Z:\\tmp"));
    GetCurrentDirectoryW(MAX_PATH, buffer);
    EXPECT_EQ(std::wstring(buffer), L"Z:\\tmp");
}

TEST_F(Files, CreateReadWriteAndDispositions) {
    const wchar_t* path = L"C:\\data.bin";
    SetLastError(0xdeadbeef);
    // A successful CREATE_NEW replaces the preset last error with 0.
    HANDLE h = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 0u);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "hello world", 11, &written, nullptr));
    EXPECT_EQ(written, 11u);
    // high is preset so the test can see GetFileSize write the upper 32 bits, which are 0 for 11
    // bytes.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 11u);
    EXPECT_EQ(high, 0u);
    DWORD read = 0;
    char buf[32];
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(ReadFile(h, buf, sizeof buf, &read, nullptr)); // opened for writing only
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ASSERT_TRUE(CloseHandle(h));
    SetLastError(0xdeadbeef);
    // The same handle closed a second time fails with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    SetLastError(0xdeadbeef);
    // CREATE_NEW on an existing file reports ERROR_FILE_EXISTS, not ERROR_ALREADY_EXISTS.
    EXPECT_EQ(CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));

    h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Reads move the file position forward: 5 bytes give "hello", and the next read returns the
    // remaining 6 bytes even though the buffer holds 32.
    ASSERT_TRUE(ReadFile(h, buf, 5, &read, nullptr));
    EXPECT_EQ(std::string(buf, read), "hello");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &read, nullptr));
    EXPECT_EQ(std::string(buf, read), " world");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &read, nullptr)); // end of file is success with 0 bytes
    EXPECT_EQ(read, 0u);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(WriteFile(h, "x", 1, &written, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(h);

    // OPEN_ALWAYS and CREATE_ALWAYS on an existing file succeed and say so.
    SetLastError(0xdeadbeef);
    h = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileSize(h, nullptr), 11u);
    CloseHandle(h);
    SetLastError(0xdeadbeef);
    h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // CREATE_ALWAYS empties the existing 11-byte file.
    EXPECT_EQ(GetFileSize(h, nullptr), 0u);
    CloseHandle(h);
    SetLastError(0xdeadbeef);
    // OPEN_ALWAYS on a file that does not exist creates it and sets the last error to 0.
    h = CreateFileW(L"C:\\fresh.bin", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 0u);
    CloseHandle(h);

    writeText(driveC() + "/trunc.bin", "12345");
    // TRUNCATE_EXISTING empties the existing 5-byte file.
    h = CreateFileW(L"C:\\trunc.bin", GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(readText(driveC() + "/trunc.bin"), "");
}

TEST_F(Files, OpenFailuresGiveWindowsErrors) {
    ASSERT_TRUE(CreateDirectoryW(L"C:\\folder", nullptr));
    // Dispositions 0 and 6 lie outside CREATE_NEW (1) to TRUNCATE_EXISTING (5). CREATE_ALWAYS in a
    // missing folder gives a path error, and a folder opened without backup semantics is refused.
    struct Case {
        const wchar_t* path;
        DWORD access, disposition, flags, error;
    } cases[] = {
        {L"C:\\nothing.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_FILE_NOT_FOUND},
        {L"C:\\no\\such\\file.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
        {L"C:\\no\\file.txt", GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
        {L"C:\\nothing.txt", GENERIC_WRITE, TRUNCATE_EXISTING, 0, ERROR_FILE_NOT_FOUND},
        {L"C:\\folder", GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
        {L"C:\\x.txt", GENERIC_READ, 0, 0, ERROR_INVALID_PARAMETER},
        {L"C:\\x.txt", GENERIC_READ, 6, 0, ERROR_INVALID_PARAMETER},
        {L"C:\\a?b", GENERIC_READ, OPEN_EXISTING, 0, ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        SetLastError(0xdeadbeef);
        EXPECT_EQ(CreateFileW(c.path, c.access, 0, nullptr, c.disposition, c.flags, nullptr),
                  INVALID_HANDLE_VALUE)
            << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
    // A folder opens with backup semantics, for its metadata.
    HANDLE h = CreateFileW(L"C:\\folder", 0, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    DWORD n = 0;
    char b[4];
    SetLastError(0xdeadbeef);
    // A null handle is rejected with ERROR_INVALID_HANDLE, and GetFileSize on INVALID_HANDLE_VALUE
    // returns INVALID_FILE_SIZE.
    EXPECT_FALSE(ReadFile(nullptr, b, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetFileSize(INVALID_HANDLE_VALUE, nullptr), INVALID_FILE_SIZE);
}

TEST_F(Files, AttributesDirectoriesAndDeletion) {
    SetLastError(0xdeadbeef);
    // A missing last component and a missing parent give different errors, as SetCurrentDirectoryW
    // does above.
    EXPECT_EQ(GetFileAttributesW(L"C:\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetFileAttributesW(L"C:\\none\\x"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    EXPECT_TRUE(CreateDirectoryW(L"C:\\velmio", nullptr));
    SetLastError(0xdeadbeef);
    // A different case and a trailing backslash still name the existing folder.
    EXPECT_FALSE(CreateDirectoryW(L"C:\\VELMIO\\", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(CreateDirectoryW(L"C:\\a\\b", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A folder reports only FILE_ATTRIBUTE_DIRECTORY, with no other bits.
    EXPECT_EQ(GetFileAttributesW(L"C:\\velmio"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_TRUE(PathIsDirectoryW(L"C:\\velmio"));
    EXPECT_TRUE(PathIsDirectoryW(L"C:\\"));

    writeText(driveC() + "/velmio/f.txt", "data");
    EXPECT_FALSE(PathIsDirectoryW(L"C:\\velmio\\f.txt"));
    EXPECT_FALSE(PathIsDirectoryW(L"C:\\velmio\\none"));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(CreateDirectoryW(L"C:\\velmio\\f.txt", nullptr)); // a file already has the name
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(GetFileAttributesW(L"C:\\velmio\\f.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    // Host mode 0444, with no write bits, is reported as FILE_ATTRIBUTE_READONLY instead of
    // NORMAL.
    chmod((driveC() + "/velmio/f.txt").c_str(), 0444);
    EXPECT_EQ(GetFileAttributesW(L"C:\\velmio\\f.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));

    SetLastError(0xdeadbeef);
    // DeleteFileW refuses a folder with ERROR_ACCESS_DENIED.
    EXPECT_FALSE(DeleteFileW(L"C:\\velmio"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(DeleteFileW(L"C:\\velmio\\f.txt")); // read-only
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // Write permission is restored so that the delete can succeed; a second delete then finds
    // nothing.
    chmod((driveC() + "/velmio/f.txt").c_str(), 0644);
    EXPECT_TRUE(DeleteFileW(L"C:\\velmio\\f.txt"));
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(DeleteFileW(L"C:\\velmio\\f.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Files, ModuleFileNameAndTruncation) {
    char exe[PATH_MAX] = {};
    // readlink does not add a terminator, so the buffer is zero-filled and readlink may use only
    // sizeof exe - 1 bytes.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::wstring expected = uiplatform::WindowsPathFromHost(exe);
    // The test program lives outside the drive folders, so its Windows name is on Z:.
    ASSERT_EQ(expected.rfind(L"Z:\\", 0), 0u);

    wchar_t buffer[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
    EXPECT_EQ(std::wstring(buffer), expected);
    EXPECT_EQ(n, expected.size());
    // GetModuleHandleW(nullptr) names the same module as a null module argument.
    EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(nullptr), buffer, MAX_PATH * 4), n);

    // Too small: cut to size - 1 characters, terminated, result = size, ERROR_INSUFFICIENT_BUFFER.
    std::vector<wchar_t> small(8, L'#');
    small.push_back(L'!'); // guard after the buffer
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetModuleFileNameW(nullptr, small.data(), 8), 8u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::wstring(small.data()), expected.substr(0, 7));
    // The guard is unchanged, so nothing was written past element 7.
    EXPECT_EQ(small[8], L'!');
    SetLastError(0xdeadbeef);
    // A size of 0 returns 0 and still sets ERROR_INSUFFICIENT_BUFFER.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small.data(), 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

} // namespace

namespace {

// Returns the current folder as a Windows path, or "<failed>" so that any later comparison fails.
std::wstring currentDirectory() {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
    // n is 0 on failure and at least MAX_PATH when the buffer was too small, and in both cases the
    // buffer's contents are not used.
    return n && n < MAX_PATH ? std::wstring(buffer, n) : std::wstring(L"<failed>");
}

} // namespace

TEST_F(Paths, RelativeAndRootedPathsNeverLeaveTheirDrive) {
    ASSERT_TRUE(CreateDirectoryW(L"C:\\sub", nullptr));
    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\sub"));
    // From C:\sub, two ".." steps stop at the drive root, so the file lands in the drive C folder
    // and not in prefix_.
    HANDLE h = CreateFileW(L"..\\..\\escaped.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(exists(driveC() + "/escaped.txt"));
    EXPECT_FALSE(exists(prefix_ + "/escaped.txt")) << "the prefix folder is outside drive C";
    // The registry hives sit beside the drive folder; no relative path reaches them.
    struct Case {
        const wchar_t* windows;
        std::string host;
    } cases[] = {
        {L"..\\..\\registry\\HKEY_CURRENT_USER.reg", driveC() + "/registry/HKEY_CURRENT_USER.reg"},
        {L"..\\..\\..\\..\\..\\..\\etc\\passwd", driveC() + "/etc/passwd"},
        {L"file.txt", driveC() + "/sub/file.txt"},
        {L".\\a\\..\\..\\b", driveC() + "/b"},
        {L"\\etc\\passwd", driveC() + "/etc/passwd"},
        {L"..", driveC()},
        {L"D:\\..\\..\\x", prefix_ + "/drive_d/x"},
    };
    // A rooted path without a drive starts at the root of the current drive, C:, and D: paths
    // clamp at their own root.
    for (const auto& c : cases)
        EXPECT_EQ(uiplatform::HostPathFromWindows(c.windows), c.host) << c.windows;
    // ".." at the root of a drive stays at the root.
    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\"));
    ASSERT_TRUE(SetCurrentDirectoryW(L".."));
    EXPECT_EQ(currentDirectory(), L"C:\\");
    // Any number of ".." steps from the drive root leaves the current folder at "C:\".
    ASSERT_TRUE(SetCurrentDirectoryW(L"..\\..\\.."));
    EXPECT_EQ(currentDirectory(), L"C:\\");
    EXPECT_EQ(uiplatform::HostPathFromWindows(L"\\etc\\passwd"), driveC() + "/etc/passwd");
    SetLastError(0xdeadbeef);
    // The rooted path resolves inside drive C, where no etc folder exists, hence
    // ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetFileAttributesW(L"\\etc\\passwd"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // Another drive's folder is a drive of its own, also as the current folder.
    ASSERT_EQ(mkdir((prefix_ + "/drive_d").c_str(), 0755), 0);
    ASSERT_TRUE(SetCurrentDirectoryW(L"D:\\"));
    EXPECT_EQ(currentDirectory(), L"D:\\");
    // From D:\, ".." stays at the root of D, so drive_c is just a subfolder name there.
    EXPECT_EQ(uiplatform::HostPathFromWindows(L"..\\drive_c\\x"), prefix_ + "/drive_d/drive_c/x");
    // Only an explicit Z: path reaches the host's own folders.
    EXPECT_EQ(uiplatform::HostPathFromWindows(L"Z:\\etc\\passwd"), "/etc/passwd");
}

TEST_F(Paths, UndecodableHostNamesAreNeverConfusedWithOthers) {
    ASSERT_EQ(mkdir((driveC() + "/raw").c_str(), 0755), 0);
    // The file is created on the host with a raw byte in its name, bypassing the Windows calls.
    const std::string rawName = driveC() + "/raw/\xff.txt";
    writeText(rawName, "keep me");
    // U+FFFD is a character of its own, not a wildcard for names the host cannot decode.
    HANDLE h = CreateFileW(L"C:\\raw\\\xfffd.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // CREATE_ALWAYS made a new file under its own name instead of emptying the raw file, which
    // still holds "keep me".
    EXPECT_EQ(readText(rawName), "keep me");
    EXPECT_TRUE(exists(driveC() + "/raw/\xef\xbf\xbd.txt"));
    SetLastError(0xdeadbeef);
    // A different character does not match the raw file either.
    EXPECT_FALSE(DeleteFileW(L"C:\\raw\\\xfffe.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(readText(rawName), "keep me");
    // The host name maps to a Windows name that leads back to it, and only to it.
    const std::string rawFolder = driveC() + "/raw/caf\xe9";
    ASSERT_EQ(mkdir(rawFolder.c_str(), 0755), 0);
    ASSERT_EQ(chdir(rawFolder.c_str()), 0);
    std::wstring windows = currentDirectory();
    ASSERT_EQ(windows.rfind(L"C:\\raw\\caf", 0), 0u);
    // The Windows name must avoid U+FFFD, and must map back to exactly this folder and no other.
    EXPECT_EQ(windows.find(L'\xfffd'), std::wstring::npos);
    EXPECT_EQ(uiplatform::HostPathFromWindows(windows.c_str()), rawFolder);
    // A relative create goes into the raw folder through that Windows name.
    h = CreateFileW(L"inside.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(exists(rawFolder + "/inside.txt"));
    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\"));
    // Setting the Windows name as the current folder and reading it back gives the same string.
    ASSERT_TRUE(SetCurrentDirectoryW(windows.c_str()));
    EXPECT_EQ(currentDirectory(), windows);
}
