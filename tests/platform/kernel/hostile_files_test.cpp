// Corrupt settings files on disk: profile (INI) files and registry hives that were damaged,
// truncated or written by someone else. Reads give values or defaults; writes keep working.
#include "kernel_test_support.h"

#include <sys/stat.h>

#include <string>
#include <vector>

using kerneltest::KernelTest;

namespace {

// Fixture for a single profile file that the tests fill with raw bytes from the host side and then
// read and write through the profile calls.
class HostileFiles : public KernelTest {
protected:
    // Reads into a 300-slot buffer but tells the call it holds 256, with every slot preset to '#'.
    // A result that overran or lacked its terminator therefore fails the two checks below. The
    // length comes from the return value, so embedded NULs survive, as the "nul bytes" case needs.
    // With a null section or key the call lists names instead, and only these checks matter.
    std::wstring get(const wchar_t* section, const wchar_t* key, const wchar_t* def = L"-") {
        std::vector<wchar_t> buf(300, L'#');
        DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), 256, file);
        EXPECT_LT(n, 256u);
        EXPECT_EQ(buf[n], L'\0');
        return std::wstring(buf.data(), n);
    }
    // The Windows name the profile calls get; host() is the host path of the same file, which
    // writeText fills.
    const wchar_t* file = L"C:\\hostile.ini";
    std::string host() const { return driveC() + "/hostile.ini"; }
};

// Deterministic damage of a byte string: flips, cuts, inserted bytes.
std::string Damage(const std::string& in, uint32_t& seed) {
    // One linear congruential step: the comma operator stores the new seed, then yields it shifted
    // right by 8. Because seed is passed by reference, later calls to Damage continue the same
    // sequence, so every round gets different but repeatable damage.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    std::string s = in;
    // One to three changes, since next() % 3 gives 0 to 2. The loop stops early once a cut empties
    // the string, because next() % s.size() would then divide by zero.
    for (int r = 1 + static_cast<int>(next() % 3); r > 0 && !s.empty(); r--) {
        size_t at = next() % s.size();
        switch (next() % 4) {
        case 0:
            s[at] = static_cast<char>(next());
            break;
        case 1:
            // Cuts off the rest, so at 0 leaves an empty string.
            s.resize(at);
            break;
        case 2:
            // Inserts 1 to 4 copies of one random byte.
            s.insert(at, std::string(1 + next() % 4, static_cast<char>(next())));
            break;
        default:
            // Removes 1 to 8 bytes; erase clips the count at the end of the string.
            s.erase(at, 1 + next() % 8);
            break;
        }
    }
    return s;
}

} // namespace

TEST_F(HostileFiles, CorruptProfilesReadAndRewrite) {
    // 1 << 20 is 1048576 characters, far beyond the 256 the reader is given. The case shows that a
    // line longer than any buffer does not hide the key after it.
    std::string longLine(1 << 20, 'v');
    struct Case {
        const char* what;
        std::string bytes;
        std::wstring value; // of [S] k afterwards
    } cases[] = {
        {"lines without '='", "[S]\nnoequals\n=\n==\n]\nk=1\n", L"1"},
        {"very long line", "[S]\nlong=" + longLine + "\nk=2\n", L"2"},
        {"invalid UTF-8", "[S]\n\xff\xfe\xc3=\xc3\x28\nk=\xe2\x82\n", L"\xfffd\xfffd"},
        {"UTF-16 odd length, lone surrogate", std::string("\xff\xfe[\0S\0]\0\n\0k\0=\0\x00\xd8", 16) + "x",
         L"\xd800"},
        {"nul bytes", std::string("[S]\nk=a\0b\n", 10), std::wstring(L"a\0b", 3)},
        {"only a mark", "\xef\xbb\xbf", L"-"},
        {"unterminated section", "[S\nk=3", L"3"},
    };
    // Per case: overwrite the file, read k, list sections and keys, then add a key and read both
    // again. A write to a damaged file must neither fail nor change what k reads.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(host(), c.bytes);
        const std::wstring& want = c.value;
        EXPECT_EQ(get(L"S", L"k"), want);
        get(nullptr, nullptr);
        get(L"S", nullptr);
        ASSERT_TRUE(WritePrivateProfileStringW(L"S", L"added", L"yes", file));
        EXPECT_EQ(get(L"S", L"added"), L"yes");
        // Reading k again after the write shows the rewrite kept the odd values above exactly as
        // they read before.
        EXPECT_EQ(get(L"S", L"k"), want);
    }

    const std::string valid = "; c\n[General]\nTheme=dark\n[Language]\nLanguageType = 1\nName=\"q\"\n";
    // A fixed seed makes the 500 damaged files the same on every run, so a failing round number
    // can be replayed.
    uint32_t seed = 99;
    for (int round = 0; round < 500; round++) {
        // The reads' results are not compared; whatever the damage did, they only have to return
        // with the helper's own checks holding.
        writeText(host(), Damage(valid, seed));
        get(nullptr, nullptr);
        get(L"General", nullptr);
        get(L"Language", L"LanguageType");
        // Whatever the damage, setting a value must succeed and read back. The round number goes
        // into the failure message.
        ASSERT_TRUE(WritePrivateProfileStringW(L"Language", L"LanguageType", L"7", file)) << round;
        EXPECT_EQ(get(L"Language", L"LanguageType"), L"7") << round;
    }
}

TEST_F(HostileFiles, CorruptHivesReadAndRewrite) {
    // The hive is a text file named after the root key, in a registry folder under prefix_. The
    // folder must not exist yet, or mkdir fails the test.
    std::string folder = prefix_ + "/registry";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string hive = folder + "/HKEY_CURRENT_USER.reg";
    // Opens Software\T for each query and returns -1 when the key cannot be opened, so that case
    // differs from ERROR_FILE_NOT_FOUND for a missing value. The buffer is 64 bytes and is cut to
    // the reported size on success, or to nothing on failure.
    auto query = [](const wchar_t* name, DWORD* type, std::vector<BYTE>& data) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\T", 0, KEY_READ, &key) != ERROR_SUCCESS)
            return static_cast<LONG>(-1);
        data.assign(64, 0);
        DWORD size = static_cast<DWORD>(data.size());
        LONG rc = RegQueryValueExW(key, name, nullptr, type, data.data(), &size);
        data.resize(rc == ERROR_SUCCESS ? size : 0);
        RegCloseKey(key);
        return rc;
    };
    // Damaged lines are skipped; their neighbours still read.
    writeText(hive, "[Software\\T]\n"
                    "\"huge\"=sz:4000000000:\"x\"\n"
                    "\"short\"=sz:4:\"toolong\"\n"
                    "\"odd\"=sz:3:\"\"\n"
                    "\"dw\"=dword:1ffffffff\n"
                    "\"hex\"=hex(3):1,2,zz\n"
                    "\"open\"=sz:8:\"unterminated\n"
                    "\"esc\"=sz:8:\"a\\\n"
                    "\"big type\"=hex(99999999999999999999):01\n"
                    "garbage \xff\xfe\n"
                    "[\n"
                    "\"ok\"=dword:0000002a\n");
    // Each damaged line listed here must read as absent, not as a partial or clipped value.
    for (const wchar_t* bad : {L"huge", L"short", L"odd", L"dw", L"hex", L"open", L"esc"}) {
        DWORD type = 0;
        std::vector<BYTE> data;
        EXPECT_EQ(query(bad, &type, data), ERROR_FILE_NOT_FOUND) << testing::PrintToString(std::wstring(bad));
    }
    DWORD type = 0;
    std::vector<BYTE> data;
    ASSERT_EQ(query(L"ok", &type, data), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    // 0x0000002a comes back with 0x2a in its first byte, so the DWORD is stored low byte first.
    EXPECT_EQ(data[0], 0x2a);

    const std::string valid = "[Software\\T]\n\"s\"=sz:8:\"ab\"\n\"d\"=dword:00000005\n\"b\"=hex(3):01,02\n";
    uint32_t seed = 7;
    // The same scheme as for profiles, with its own seed. Each of the 300 damaged hives must still
    // accept a new value for d.
    for (int round = 0; round < 300; round++) {
        writeText(hive, Damage(valid, seed));
        // Return codes are ignored; these reads only need to come back.
        for (const wchar_t* name : {L"s", L"d", L"b"})
            query(name, &type, data);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\T", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS)
            << round;
        DWORD v = 9;
        EXPECT_EQ(RegSetValueExW(key, L"d", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        ASSERT_EQ(query(L"d", &type, data), ERROR_SUCCESS) << round;
        EXPECT_EQ(data[0], 9);
    }
}

// Creating a key in a hive that exists but cannot be read must fail with ERROR_CANTREAD rather
// than start from an empty hive.
TEST_F(HostileFiles, UnreadableHiveFailsTheCallAndIsNeverReplaced) {
    std::string folder = prefix_ + "/registry";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string hive = folder + "/HKEY_CURRENT_USER.reg";
    // A hive that exists but cannot be opened for reading (a link to itself).
    ASSERT_EQ(symlink("HKEY_CURRENT_USER.reg", hive.c_str()), 0);
    HKEY key = nullptr;
    LSTATUS rc = RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\T", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &key, nullptr);
    EXPECT_EQ(rc, ERROR_CANTREAD) << "an unreadable hive is not an empty one";
    EXPECT_EQ(key, nullptr);
    DWORD v = 1;
    // The predefined root needs no open, yet set and query fail with the same code as the create,
    // so no call falls back to a fresh hive.
    EXPECT_EQ(RegSetValueExW(HKEY_CURRENT_USER, L"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4),
              rc);
    DWORD size = sizeof v;
    EXPECT_EQ(RegQueryValueExW(HKEY_CURRENT_USER, L"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
              rc);
    struct stat st {};
    ASSERT_EQ(lstat(hive.c_str(), &st), 0);
    // lstat does not follow the link, so S_ISLNK shows the link itself is still there, not a newly
    // written file.
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the hive was replaced";
}

TEST_F(HostileFiles, LinesTheReaderDoesNotKnowSurviveASave) {
    std::string folder = prefix_ + "/registry";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string hive = folder + "/HKEY_CURRENT_USER.reg";
    // Lines the reader cannot use: a comment, a value type it does not know, undecodable bytes, a
    // size beyond any buffer, and a key header without its closing bracket.
    const std::string keep[] = {
        "; a comment someone wrote",
        "\"future\"=qword:0000000000000001",
        "garbage \xff\xfe line",
        "\"huge\"=sz:4000000000:\"x\"",
        "[unterminated",
    };
    std::string text = "[Software\\T]\n";
    for (const std::string& line : keep)
        text += line + "\n";
    text += "\"ok\"=dword:0000002a\n[Software\\Other]\n\"later\"=unknown:1\n";
    writeText(hive, text);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\T", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    DWORD v = 7;
    // The save this value causes must carry every unparsed line through.
    ASSERT_EQ(RegSetValueExW(key, L"new", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
    RegCloseKey(key);
    // Each line stays in its key, in its place among the values.
    std::string after = readText(hive);
    size_t start = after.find("[Software\\T]\n");
    ASSERT_NE(start, std::string::npos) << after;
    // The section ends at the blank line before the next key. If none follows, npos minus start
    // exceeds what is left, and substr takes the rest of the text.
    std::string section = after.substr(start, after.find("\n\n[", start) - start); // keys are apart
    std::string expected = "[Software\\T]\n";
    for (const std::string& line : keep)
        expected += line + "\n";
    // The new value goes after the last existing value, below the kept lines.
    expected += "\"ok\"=dword:0000002a\n\"new\"=dword:00000007\n";
    // Trailing newlines are dropped and one is added back, so the blank line between keys does not
    // affect the comparison.
    while (!section.empty() && section.back() == '\n')
        section.pop_back();
    EXPECT_EQ(section + "\n", expected);
    // The other key, with its unknown value type, must come through unchanged as well.
    EXPECT_NE(after.find("[Software\\Other]\n\"later\"=unknown:1\n"), std::string::npos) << after;

    // Profile files: a line in bytes the reader cannot decode is written back as it was.
    writeText(host(), "[S]\nraw=\xff\xfe\xc3\n; note \xe9t\xe9\nk=1\n[T]\nx=2\n");
    ASSERT_TRUE(WritePrivateProfileStringW(L"T", L"x", L"3", file));
    // Only x changes, from 2 to 3; the [S] lines, undecodable bytes included, stay byte for byte
    // as they were.
    EXPECT_EQ(readText(host()), "[S]\nraw=\xff\xfe\xc3\n; note \xe9t\xe9\nk=1\n[T]\nx=3\n");
}

// A fifo and a folder, both named like profile files.
TEST_F(HostileFiles, ProfilesThatAreNoRegularFileAreNeverReadOrReplaced) {
    // A pipe would block the read until a writer came; it must neither wait nor be replaced.
    ASSERT_EQ(mkfifo((driveC() + "/pipe.ini").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((driveC() + "/folder.ini").c_str(), 0755), 0);
    for (const wchar_t* path : {L"C:\\pipe.ini", L"C:\\folder.ini"}) {
        // The sentinel shows that the error came from the call itself.
        SetLastError(0xdeadbeef);
        EXPECT_FALSE(WritePrivateProfileStringW(L"s", L"k", L"v", path)) << path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << path;
    }
    struct stat st {};
    ASSERT_EQ(lstat((driveC() + "/pipe.ini").c_str(), &st), 0);
    // lstat does not open the fifo; it must still be a fifo, not a regular file written in its
    // place.
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";
    ASSERT_EQ(lstat((driveC() + "/folder.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // Reads give the default, also from a device that never ends.
    for (const wchar_t* path : {L"C:\\pipe.ini", L"C:\\folder.ini", L"Z:\\dev\\zero"}) {
        wchar_t buf[16];
        SetLastError(0xdeadbeef);
        // Returns 3, the length of "def" without its terminator, as if the file were missing.
        // Z:\dev\zero yields zero bytes without end, so reading it to its end would never finish.
        EXPECT_EQ(GetPrivateProfileStringW(L"s", L"k", L"def", buf, 16, path), 3u) << path;
        EXPECT_STREQ(buf, L"def") << path;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << path;
    }
}
