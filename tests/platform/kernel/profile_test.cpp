// Profile strings (INI files).
#include "kernel_test_support.h"

#include <vector>

using kerneltest::KernelTest;

namespace {

// Fixture whose helpers read profile strings from one fixed INI path and also give that file's
// host-side path, so each test can compare what the API reports with the raw bytes on disk.
class Profile : public KernelTest {
protected:
    // Reads through GetPrivateProfileStringW into a buffer of size characters. The extra slot and
    // the '#' fill let a caller see whether anything was written past size. The result is cut to
    // the count the call returns, so the terminators inside a list are kept and the terminator
    // after a single value is left out.
    std::wstring get(const wchar_t* section, const wchar_t* key, const wchar_t* def = L"", DWORD size = 256,
                     DWORD* result = nullptr) {
        std::vector<wchar_t> buf(size + 1, L'#');
        DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, file);
        if (result) *result = n;
        return std::wstring(buf.data(), n);
    }
    // The Windows form of the path; host() names the same file under the host's drive-C folder, so
    // readText can check what the API wrote.
    const wchar_t* file = L"C:\\velmio\\Quorvel\\Configures.ini";
    std::string host() const { return driveC() + "/velmio/Quorvel/Configures.ini"; }
};

TEST_F(Profile, UpdatesKeepEverythingElse) {
    ASSERT_EQ(mkdir((driveC() + "/velmio").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((driveC() + "/velmio/Quorvel").c_str(), 0755), 0);
    // The seed has a comment line, a lower-case section, blanks around '=', a quoted value and a
    // trailing section, so the check below shows what a rewrite keeps.
    writeText(host(), "; settings\n[General]\nTheme=dark\n\n[language]\nlanguagetype = 0\nOther=\"quoted "
                      "value\"\n\n[Tail]\nx=1\n");

    // Section and key names match without regard to case. The existing lower-case names stay, and
    // only that value line is rewritten, which also drops the blanks around '='.
    ASSERT_TRUE(WritePrivateProfileStringW(L"Language", L"LanguageType", L"1", file));
    EXPECT_EQ(readText(host()),
              "; settings\n[General]\nTheme=dark\n\n[language]\nlanguagetype=1\nOther=\"quoted "
              "value\"\n\n[Tail]\nx=1\n");
    EXPECT_EQ(get(L"LANGUAGE", L"LanguageType"), L"1");
    EXPECT_EQ(get(L"language", L"other"), L"quoted value"); // matching quotes are removed

    // A new key goes to the end of its section, a new section to the end of the file.
    ASSERT_TRUE(WritePrivateProfileStringW(L"General", L"Size", L"big", file));
    // "New" does not exist yet, so it is appended right after [Tail]'s last line with no blank
    // line before it.
    ASSERT_TRUE(WritePrivateProfileStringW(L"New", L"k", L"v", file));
    EXPECT_EQ(readText(host()), "; settings\n[General]\nTheme=dark\nSize=big\n\n[language]\nlanguagetype=1\n"
                                "Other=\"quoted value\"\n\n[Tail]\nx=1\n[New]\nk=v\n");

    // A null value deletes the key, a null key the whole section.
    ASSERT_TRUE(WritePrivateProfileStringW(L"general", L"THEME", nullptr, file));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Tail", nullptr, nullptr, file));
    // Deleting a key from a section that does not exist still succeeds and leaves the file as it
    // was.
    ASSERT_TRUE(WritePrivateProfileStringW(L"Absent", L"k", nullptr, file)); // nothing to do
    EXPECT_EQ(readText(host()), "; settings\n[General]\nSize=big\n\n[language]\nlanguagetype=1\n"
                                "Other=\"quoted value\"\n\n[New]\nk=v\n");
}

TEST_F(Profile, MissingFileIsCreatedMissingFolderFails) {
    SetLastError(0xdeadbeef);
    // The folder that would hold the file is missing, so the write fails with
    // ERROR_PATH_NOT_FOUND, and the check below shows that no folder was created along the way.
    EXPECT_FALSE(WritePrivateProfileStringW(L"Language", L"LanguageType", L"1", file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(exists(driveC() + "/velmio"));

    ASSERT_TRUE(CreateDirectoryW(L"C:\\velmio", nullptr));
    ASSERT_TRUE(CreateDirectoryW(L"C:\\velmio\\Quorvel", nullptr));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Language", L"LanguageType", L"1", file));
    // A missing file in an existing folder is created with the section and key exactly as written,
    // case included.
    EXPECT_EQ(readText(host()), "[Language]\nLanguageType=1\n");

    // A bare file name lives in the Windows folder.
    ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"k", L"v", L"bare.ini"));
    EXPECT_EQ(readText(driveC() + "/windows/bare.ini"), "[s]\nk=v\n");

    SetLastError(0xdeadbeef);
    // A key or value with no section is rejected. With all three null the call succeeds, because
    // it only flushes.
    EXPECT_FALSE(WritePrivateProfileStringW(nullptr, L"k", L"v", file));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, file)); // only a flush
}

TEST_F(Profile, ReadingDefaultsListsAndTruncation) {
    DWORD n = 0;
    // Missing file: the default, with trailing blanks removed.
    SetLastError(0xdeadbeef);
    // With no file the default is used minus its two trailing blanks, so the count is 8
    // ("fallback"). The last error still reports the missing file.
    EXPECT_EQ(get(L"s", L"k", L"fallback  ", 256, &n), L"fallback");
    EXPECT_EQ(n, 8u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(get(L"s", L"k", nullptr), L"");

    ASSERT_TRUE(CreateDirectoryW(L"C:\\velmio", nullptr));
    ASSERT_TRUE(CreateDirectoryW(L"C:\\velmio\\Quorvel", nullptr));
    writeText(host(), "[One]\nalpha=first value\nbeta=2\n[Two]\ngamma=3\n");

    // A value cut to size - 1 characters returns size - 1.
    EXPECT_EQ(get(L"One", L"alpha", L"", 6, &n), L"first");
    EXPECT_EQ(n, 5u);
    EXPECT_EQ(get(L"One", L"alpha", L"", 1, &n), L"");
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(get(L"One", L"missing", L"dflt"), L"dflt");

    // Lists: each name terminated, one more terminator at the end (not counted).
    std::wstring sections(L"One\0Two\0", 8);
    // A null section lists the section names. "One\0Two\0" counts 8, and the final extra
    // terminator is outside that count.
    EXPECT_EQ(get(nullptr, nullptr, L"", 256, &n), sections);
    EXPECT_EQ(n, 8u);
    std::wstring keys(L"alpha\0beta\0", 11);
    EXPECT_EQ(get(L"one", nullptr, L"", 256, &n), keys);
    // An unknown section gives an empty list and a count of 0.
    EXPECT_EQ(get(L"none", nullptr, L"", 256, &n), L"");
    EXPECT_EQ(n, 0u);

    // A list that does not fit is cut and ends in two terminators; the result is size - 2.
    std::vector<wchar_t> buf(10, L'#');
    // A buffer of 9 for "alpha\0beta\0" (11 characters) keeps "alpha\0b", puts terminators in
    // slots 7 and 8, and returns 9 - 2 = 7.
    n = GetPrivateProfileStringW(L"One", nullptr, L"", buf.data(), 9, file);
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(std::wstring(buf.data(), 9), std::wstring(L"alpha\0b\0\0", 9));
    // The slot past size is still '#', which proves nothing was written beyond the buffer.
    EXPECT_EQ(buf[9], L'#');
}

TEST_F(Profile, Utf16FilesStayUtf16) {
    ASSERT_TRUE(CreateDirectoryW(L"C:\\velmio", nullptr));
    ASSERT_TRUE(CreateDirectoryW(L"C:\\velmio\\Quorvel", nullptr));
    // Builds a UTF-16LE file by hand: the FF FE byte-order mark, then each ASCII byte followed by
    // a zero byte.
    std::string utf16("\xFF\xFE", 2);
    for (char c : std::string("[Language]\r\nName=x\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    writeText(host(), utf16);
    EXPECT_EQ(get(L"language", L"name"), L"x");
    // A non-ASCII value must be written back in the file's existing UTF-16 encoding.
    ASSERT_TRUE(WritePrivateProfileStringW(L"Language", L"Name", L"\x4e2d\x6587", file));
    EXPECT_EQ(get(L"language", L"name"), L"\x4e2d\x6587");
    std::string bytes = readText(host());
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
    // The new value appears as little-endian code units followed by a UTF-16 CR LF, so the file's
    // line endings are kept too.
    EXPECT_NE(bytes.find(std::string("\x2d\x4e\x87\x65\r\0\n\0", 8)), std::string::npos);
}

} // namespace
