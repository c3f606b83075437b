// The C runtime file functions that take Windows paths (_wfopen, _wrename).
#include "kernel_test_support.h"

#include <cerrno>
#include <cstdio>

using kerneltest::KernelTest;

namespace {

// Tests _wfopen and _wrename from the C runtime against the Windows path mapping. Paths with
// either slash style and any letter case reach files in the drive C folder. Mode strings decide
// whether a file is created, appended to, emptied or refused when it already exists. Bad modes,
// bad names and folders each fail with a specific errno value, and a rename never replaces an
// existing target. Each test first makes a folder on C: with CreateDirectoryW, then checks the
// results on the host side through readText, writeText, exists and driveC.
class Runtime : public KernelTest {};

TEST_F(Runtime, WfopenGoesThroughThePathMapping) {
    ASSERT_TRUE(CreateDirectoryW(L"C:\\velmio", nullptr));
    // Components match without regard to case, as Windows paths do; the file lands under drive C.
    FILE* file = _wfopen(L"c:/VELMIO\\quorvel_online.exe", L"wb");
    ASSERT_NE(file, nullptr);
    // fwrite returns the number of elements written: 3 one-byte items.
    EXPECT_EQ(fwrite("abc", 1, 3, file), 3u);
    EXPECT_EQ(fclose(file), 0);
    EXPECT_EQ(readText(driveC() + "/velmio/quorvel_online.exe"), "abc");

    // "ab" appends, so the file grows from "abc" to "abcde", 5 bytes.
    file = _wfopen(L"C:\\velmio\\quorvel_online.exe", L"ab");
    ASSERT_NE(file, nullptr);
    fputs("de", file);
    fclose(file);
    file = _wfopen(L"C:\\velmio\\quorvel_online.exe", L"r+b");
    ASSERT_NE(file, nullptr);
    char text[8] = {};
    // The buffer holds 8 bytes but only 5 exist, so fread returns 5; text was zero-filled, so it
    // stays terminated for EXPECT_STREQ.
    EXPECT_EQ(fread(text, 1, sizeof text, file), 5u);
    EXPECT_STREQ(text, "abcde");
    fclose(file);

    // "wx" refuses an existing file; "wb" empties it.
    errno = 0;
    // errno was cleared just before, so EEXIST must come from this call.
    EXPECT_EQ(_wfopen(L"C:\\velmio\\quorvel_online.exe", L"wx"), nullptr);
    EXPECT_EQ(errno, EEXIST);
    // "wb" with the extra N flag is accepted and truncates the existing 5-byte file to nothing.
    fclose(_wfopen(L"C:\\velmio\\quorvel_online.exe", L"wbN"));
    EXPECT_EQ(readText(driveC() + "/velmio/quorvel_online.exe"), "");
}

TEST_F(Runtime, WfopenRefusesBadModesPathsAndFolders) {
    ASSERT_TRUE(CreateDirectoryW(L"C:\\velmio", nullptr));
    struct Case {
        const wchar_t* path;
        const wchar_t* mode;
        int error;
    };
    // The mode cases cover an empty string, an unknown letter, a doubled '+', b together with t, x
    // with a read mode and a ccs encoding suffix. The path cases cover null, empty, missing, a
    // missing parent, a folder, a forbidden character and a server share.
    const Case cases[] = {
        {L"C:\\velmio\\a.txt", L"", EINVAL},
        {L"C:\\velmio\\a.txt", L"q", EINVAL},
        {L"C:\\velmio\\a.txt", L"w++", EINVAL},
        {L"C:\\velmio\\a.txt", L"wbt", EINVAL},
        {L"C:\\velmio\\a.txt", L"rx", EINVAL},
        {L"C:\\velmio\\a.txt", L"w, ccs=UTF-8", EINVAL},
        {L"C:\\velmio\\a.txt", nullptr, EINVAL},
        {nullptr, L"rb", EINVAL},
        {L"", L"rb", ENOENT},
        {L"C:\\velmio\\missing.txt", L"rb", ENOENT},
        {L"C:\\nowhere\\a.txt", L"wb", ENOENT},
        {L"C:\\velmio", L"rb", EACCES}, // a folder is no stream on Windows
        {L"C:\\velmio\\bad|name", L"wb", EINVAL},
        {L"\\\\server\\share\\a", L"rb", EINVAL},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so every errno check sees only that case's call.
        errno = 0;
        FILE* file = _wfopen(c.path, c.mode);
        // The message names the failing case, printing "(null)" for null pointers.
        EXPECT_EQ(file, nullptr) << (c.path ? c.path : L"(null)") << " " << (c.mode ? c.mode : L"(null)");
        if (file) fclose(file);
        EXPECT_EQ(errno, c.error) << (c.path ? c.path : L"(null)") << " " << (c.mode ? c.mode : L"(null)");
    }
    // None of the refused calls, including those with write modes, left a.txt behind.
    EXPECT_FALSE(exists(driveC() + "/velmio/a.txt"));
}

TEST_F(Runtime, WrenameMovesWithoutReplacing) {
    ASSERT_TRUE(CreateDirectoryW(L"C:\\velmio", nullptr));
    writeText(driveC() + "/velmio/package.part", "whole");
    writeText(driveC() + "/velmio/other", "other");
    errno = 0;
    // The rename fails with -1 and EACCES because the target exists, and the target keeps its
    // contents.
    EXPECT_EQ(_wrename(L"C:\\velmio\\package.part", L"C:\\velmio\\other"), -1);
    EXPECT_EQ(errno, EACCES); // the new name exists: Windows does not replace it
    EXPECT_EQ(readText(driveC() + "/velmio/other"), "other");

    // The source folder is given in upper case and still matches the folder on disk.
    EXPECT_EQ(_wrename(L"C:\\VELMIO\\package.part", L"C:\\velmio\\package.exe"), 0);
    EXPECT_EQ(readText(driveC() + "/velmio/package.exe"), "whole");
    EXPECT_FALSE(exists(driveC() + "/velmio/package.part"));

    errno = 0;
    EXPECT_EQ(_wrename(L"C:\\velmio\\gone", L"C:\\velmio\\new"), -1);
    EXPECT_EQ(errno, ENOENT);
    // A null source or target fails without touching anything; errno is not checked for these.
    EXPECT_EQ(_wrename(nullptr, L"C:\\velmio\\new"), -1);
    EXPECT_EQ(_wrename(L"C:\\velmio\\package.exe", nullptr), -1);
    // A '?' in the new name is rejected, and the source file stays intact, as checked next.
    EXPECT_EQ(_wrename(L"C:\\velmio\\package.exe", L"C:\\velmio\\a?b"), -1);
    EXPECT_EQ(readText(driveC() + "/velmio/package.exe"), "whole");
}

} // namespace
