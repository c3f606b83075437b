// The skin file lookup: resource folder, archives on disk and in memory, failure texts.
#include "tests/markup/markup_test_util.h"
#include "tests/markup/zip_builder.h"
#include "ui/markup/UISkinFile.h"
#include "ui/markup/ZipArchive.h"

using ziptest::Build;
using ziptest::Entry;

namespace {

// 4 MiB (4 × 1024 × 1024) is the largest markup file ReadSkinFile accepts; one byte more is
// refused.
const size_t kCap = 4194304;

// Returns the file as a string or "<failed>". The error text is stored only on failure, so *error
// keeps its earlier value after a success.
std::string Read(LPCTSTR name, CUIString* error) {
    SkinFileData data;
    CUIString e;
    if (!ReadSkinFile(name, data, e)) {
        if (error) *error = e;
        return "<failed>";
    }
    // The buffer is one byte longer than data.size.
    EXPECT_EQ(data.bytes[data.size], 0) << "the extra byte is zero";
    return std::string(reinterpret_cast<const char*>(data.bytes.get()), data.size);
}

// Uses the data overload, which reports no error text.
std::string ReadData(LPCTSTR name) {
    SkinFileData data;
    if (!ReadSkinFile(name, data)) return "<failed>";
    return std::string(reinterpret_cast<const char*>(data.bytes.get()), data.size);
}

} // namespace

TEST_F(SkinTest, ResourcePathGetsOneTrailingSeparator) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"skin", L"skin\\"}, {L"skin\\", L"skin\\"}, {L"skin/", L"skin/"}, {L"", L""}, {nullptr, L""}};
    for (const Case& c : cases) {
        // A backslash is appended unless the path already ends in one or in a slash; empty and
        // null both give an empty path.
        CPaintManagerUI::SetResourcePath(c.in);
        EXPECT_STREQ(CPaintManagerUI::GetResourcePath().GetData(), c.out);
    }
}

TEST_F(SkinTest, FolderModeReadsFilesAndReportsEachFailure) {
    WriteFile("skin/MainFrame.xml", "<Window/>");
    WriteFile("skin/empty.xml", "");
    // A file of exactly the cap is read; one byte more is refused.
    WriteFile("skin/exact.xml", std::string(kCap, 'x'));
    WriteFile("skin/over.xml", std::string(kCap + 1, 'x'));
    // The path gets a trailing separator, so skin names join directly to it.
    CPaintManagerUI::SetResourcePath((Folder() + L"skin").c_str());
    CUIString error;
    EXPECT_EQ(Read(L"MainFrame.xml", &error), "<Window/>");
    EXPECT_EQ(Read(L"exact.xml", &error).size(), kCap);
    struct Case {
        const wchar_t* name;
        const wchar_t* error;
    } cases[] = {
        {L"missing.xml", L"Error opening file"},
        {L"empty.xml", L"File is empty"},
        {L"over.xml", L"File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        EXPECT_EQ(Read(c.name, &error), "<failed>");
        EXPECT_STREQ(error.GetData(), c.error);
    }
    // Data reading has no cap and falls back to the bare name.
    EXPECT_EQ(ReadData(L"over.xml").size(), kCap + 1);
    WriteFile("elsewhere/pic.png", "PNGDATA");
    // A full Windows path is read directly.
    EXPECT_EQ(ReadData((Folder() + L"elsewhere\\pic.png").c_str()), "PNGDATA");
    EXPECT_EQ(ReadData(L"missing.png"), "<failed>");
}

TEST_F(SkinTest, MemoryArchiveLookupFoldsCaseAndSeparatorsAndCapsMarkup) {
    // Static so the buffer outlives each read; the prefix and the 2000-byte comment surround the
    // archive the reader must locate.
    static std::string bytes = Build({
                                         {"MainFrame.xml", "<Window size=\"650,416\"/>", 8},
                                         {"Lang/", "", 0},
                                         {"Lang/ChineseSimplified/MainFrame.lng", "<Language/>", 8},
                                         {"exact.xml", std::string(kCap, 'e'), 8},
                                         {"over.png", std::string(kCap + 1, 'o'), 8},
                                         [] {
                                             Entry e("broken.xml", "<x/>", 0);
                                             e.corruptLocalSignature = true;
                                             return e;
                                         }(),
                                         [] {
                                             Entry e("liar.xml", "<x/>", 8);
                                             e.extraCompressedSize =
                                                 0x7fffffff; // its data would run past the archive
                                             return e;
                                         }(),
                                     },
                                     "prefix", std::string(2000, 'c'));
    CPaintManagerUI::SetResourcePath((Folder() + L"skin").c_str());
    CPaintManagerUI::SetResourceZip(bytes.data(), static_cast<unsigned int>(bytes.size()), L"");
    // A memory archive reports the name membuffer and counts as cached.
    EXPECT_STREQ(CPaintManagerUI::GetResourceZip().GetData(), L"membuffer");
    EXPECT_TRUE(CPaintManagerUI::IsCachedResourceZip());
    ASSERT_NE(CPaintManagerUI::GetResourceZipHandle(), nullptr);

    CUIString error;
    EXPECT_EQ(Read(L"MainFrame.xml", &error), "<Window size=\"650,416\"/>");
    EXPECT_EQ(Read(L"MainFrame.xml", &error), "<Window size=\"650,416\"/>")
        << "a second lookup reads it again";
    // Case and backslashes are folded, so this finds Lang/ChineseSimplified/MainFrame.lng.
    EXPECT_EQ(Read(L"lang\\chinesesimplified\\mainframe.LNG", &error), "<Language/>");
    EXPECT_EQ(Read(L"exact.xml", &error).size(), kCap);
    // A directory entry reads as empty, and a capped markup read is too large. A name not in the
    // directory is not found, and entries whose data can't be reached fail to unzip.
    struct Case {
        const wchar_t* name;
        const wchar_t* error;
    } cases[] = {
        {L"Lang/", L"File is empty"},
        {L"over.png", L"File too large"},
        {L"nothere.xml", L"Could not find ziped file"},
        {L"broken.xml", L"Could not unzip file"},
        {L"liar.xml", L"Could not unzip file"}, // found, but its stored sizes are impossible
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        EXPECT_EQ(Read(c.name, &error), "<failed>");
        EXPECT_STREQ(error.GetData(), c.error);
    }
    // The data path reads the 4 MiB + 1 entry that markup reading refuses.
    EXPECT_EQ(ReadData(L"over.png").size(), kCap + 1);

    // The first memory archive stays; zip mode never falls back to the folder.
    static std::string other = Build({{"other.xml", "<o/>", 0}});
    CPaintManagerUI::SetResourceZip(other.data(), static_cast<unsigned int>(other.size()), L"");
    EXPECT_EQ(Read(L"MainFrame.xml", &error), "<Window size=\"650,416\"/>");
    WriteFile("skin/other.xml", "<o/>");
    // The file now exists on disk but is still not found, because only the archive is searched.
    EXPECT_EQ(Read(L"other.xml", &error), "<failed>");
}

TEST_F(SkinTest, ZipFileOnDiskCachedOrPerLookup) {
    WriteFile("skin/skin.zip", Build({{"a.xml", "<a/>", 8}, {"s.xml", "<s/>", 8, "pw"}}));
    WriteFile("skin/junk.zip", "not an archive");
    CPaintManagerUI::SetResourcePath((Folder() + L"skin").c_str());
    // Cached opens the archive once and keeps a handle; uncached keeps no handle and opens the
    // archive for each lookup.
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached);
        CPaintManagerUI::SetResourceZip(L"skin.zip", cached, L"pw");
        EXPECT_EQ(CPaintManagerUI::GetResourceZipHandle() != nullptr, cached);
        CUIString error;
        // A.XML matches a.xml.
        EXPECT_EQ(Read(L"A.XML", &error), "<a/>");
        // s.xml is encrypted and reads with the password pw.
        EXPECT_EQ(Read(L"s.xml", &error), "<s/>");
        EXPECT_EQ(Read(L"missing.xml", &error), "<failed>");
        EXPECT_STREQ(error.GetData(), L"Could not find ziped file");
        // The same settings again change nothing.
        ZipArchive* before = CPaintManagerUI::GetResourceZipHandle();
        CPaintManagerUI::SetResourceZip(L"skin.zip", cached, L"pw");
        EXPECT_EQ(CPaintManagerUI::GetResourceZipHandle(), before);
    }
    CUIString error;
    // Only the password changes, so the encrypted entry now fails to unzip.
    CPaintManagerUI::SetResourceZip(L"skin.zip", true, L"wrong");
    EXPECT_EQ(Read(L"s.xml", &error), "<failed>");
    EXPECT_STREQ(error.GetData(), L"Could not unzip file");
    for (const wchar_t* name : {L"junk.zip", L"absent.zip"}) {
        for (bool cached : {true, false}) {
            CPaintManagerUI::SetResourceZip(name, cached, nullptr);
            // A file that isn't an archive and a missing one both leave no handle and give the
            // same error, cached or not.
            EXPECT_EQ(CPaintManagerUI::GetResourceZipHandle(), nullptr);
            EXPECT_EQ(Read(L"a.xml", &error), "<failed>");
            EXPECT_STREQ(error.GetData(), L"Error opening zip file");
        }
    }
}

TEST_F(SkinTest, InstancePathAndResourceModule) {
    // Empty until an instance is set.
    EXPECT_STREQ(CPaintManagerUI::GetInstancePath().GetData(), L"");
    HINSTANCE self = GetModuleHandleW(nullptr);
    CPaintManagerUI::SetInstance(self);
    CUIString path = CPaintManagerUI::GetInstancePath();
    ASSERT_FALSE(path.IsEmpty());
    // The instance path ends in a backslash.
    EXPECT_EQ(path.GetAt(path.GetLength() - 1), L'\\');
    // The resource module follows the instance.
    EXPECT_EQ(CPaintManagerUI::GetResourceDll(), self);
    // Clears the global instance for later tests.
    CPaintManagerUI::SetInstance(nullptr);
}

TEST_F(SkinTest, DataReadingOfModuleResources) {
    static const char bytes[] = "resource bytes";
    // sizeof bytes - 1 leaves out the literal's terminating zero.
    uiplatform::RegisterResource(L"PNG", L"logo.png", bytes, sizeof bytes - 1);
    SkinFileData data;
    ASSERT_TRUE(ReadSkinResource(L"logo.png", L"PNG", nullptr, data));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.bytes.get()), data.size), "resource bytes");
    EXPECT_EQ(data.bytes[data.size], 0);
    // A missing resource falls back to the name as a path; a missing id has no fallback.
    WriteFile("pic.png", "from disk");
    // The name is not a registered resource, so the full path is read from disk.
    ASSERT_TRUE(ReadSkinResource((Folder() + L"pic.png").c_str(), L"PNG", nullptr, data));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.bytes.get()), data.size), "from disk");
    // A numeric id that was never registered fails with no path fallback.
    EXPECT_FALSE(ReadSkinResource(STRINGorID(4711u), L"PNG", nullptr, data));
    EXPECT_FALSE(ReadSkinResource(L"nowhere.png", L"PNG", nullptr, data));

    CUIString before = CPaintManagerUI::GetCurrentPath();
    // Relative names resolve against the current path; the old path is restored afterwards.
    CPaintManagerUI::SetCurrentPath(Folder().c_str());
    EXPECT_EQ(ReadData(L"pic.png"), "from disk") << "relative to the current directory";
    CPaintManagerUI::SetCurrentPath(before);
}
