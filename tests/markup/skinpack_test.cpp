#include "tests/markup/markup_test_util.h"
#include "ui/core/UIApplication.h"
#include "ui/markup/UILanguage.h"
#include "ui/markup/UISkinFile.h"
#include "ui/markup/ZipArchive.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

namespace {
class StartUp : public CUIApplication {
public:
    using CUIApplication::ExitInstance;
};

// The build packs skin/ into resource "ZIPRES"/130 of this executable; each test starts the
// framework on it the way the installer does.
class SkinPackage : public ::testing::Test {
protected:
    void SetUp() override {
        m_app.SetSingleApplication(false, L"unused");
        m_app.SetResType_ZipResource(L"skin", L"", 130, L"ZIPRES");
        ASSERT_TRUE(m_app.InitInstance(GetModuleHandleW(nullptr)));
        ASSERT_STREQ(CPaintManagerUI::GetResourceZip().GetData(), L"membuffer");
    }
    void TearDown() override { m_app.ExitInstance(); }

    static std::string Read(const wchar_t* name) {
        SkinFileData data;
        if (!ReadSkinFile(name, data)) return {};
        return std::string(reinterpret_cast<char*>(data.bytes.get()), data.size);
    }

    StartUp m_app;
};

std::wstring Widen(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}
} // namespace

// The start-up of the installer finds every skin file in the embedded archive.
TEST_F(SkinPackage, EmbeddedSkinReadsBackThroughTheStartUpPath) {

    int files = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(UI_SKIN_DIR)) {
        if (!item.is_regular_file()) continue;
        std::ifstream in(item.path(), std::ios::binary);
        std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::wstring name = std::filesystem::relative(item.path(), UI_SKIN_DIR).wstring();
        for (wchar_t& c : name)
            if (c == L'/') c = L'\\';
        SCOPED_TRACE(testing::PrintToString(name));
        SkinFileData data;
        ASSERT_TRUE(ReadSkinFile(name.c_str(), data)) << "data reading";
        EXPECT_EQ(std::string(reinterpret_cast<char*>(data.bytes.get()), data.size), expected);
        ZipEntryInfo info;
        std::wstring entry = std::filesystem::relative(item.path(), UI_SKIN_DIR).wstring();
        ASSERT_TRUE(CPaintManagerUI::GetResourceZipHandle()->FindEntry(entry.c_str(), false, &info));
        // PNG data is deflated already and does not shrink a second time.
        if (expected.size() > 1000 && item.path().extension() != ".png") {
            EXPECT_LT(info.compressedSize, info.uncompressedSize) << "entries are deflated";
        }
        files++;
    }
    EXPECT_GE(files, 8);

    CLangManagerUI::SetLanguage(L"Lang\\ChineseSimplified", L"chs");
    EXPECT_STREQ(CLangManagerUI::GetString(1), L"\u4ece\u4e0b\u9762\u9009\u6587\u4ef6\u5939\u76ee\u5f55:");
    CPaintManagerUI pm;
    CLangPackageUI* main = pm.GetLangManager()->AddPackage(L"MainFrame.xml");
    ASSERT_NE(main, nullptr);
    EXPECT_STREQ(main->GetText(2), L"\u7acb\u5373\u5b89\u88c5");
    EXPECT_STREQ(main->GetText(12), L"");
    CLangManagerUI::SetLanguage(L"Lang\\English", L"en");
    pm.GetLangManager()->ReloadLanguage();
    EXPECT_STREQ(pm.GetLangManager()->GetPackage(L"MainFrame.xml")->GetText(4), L"<User License Agreement>");
    EXPECT_STREQ(CLangManagerUI::GetString(1), L"Select the folder directory from below:");
    CLangPackageUI* msg = pm.GetLangManager()->AddPackage(L"MsgWnd.xml");
    ASSERT_NE(msg, nullptr);
    EXPECT_STREQ(msg->GetText(2), L"Are you sure to exit?");
}

// Every image a layout names is in the package at the size its sprite cells assume, and every
// source rectangle lies inside its image (a cell outside would draw nothing or a neighbour).
TEST_F(SkinPackage, ImagesHaveTheSizesTheLayoutsCutThemBy) {
    const std::map<std::string, std::pair<unsigned, unsigned>> sizes = {
        {"page_home.png", {650, 324}},    {"page_install.png", {650, 324}}, {"page_finished.png", {650, 324}},
        {"btn_close.png", {14, 56}},      {"btn_dlgclose.png", {14, 56}},   {"btn_startrun.png", {160, 160}},
        {"btn_alter.png", {74, 128}},     {"btn_dlgyes.png", {96, 128}},    {"btn_dlgno.png", {96, 128}},
        {"common_choose.png", {14, 112}}, {"pro_bk.png", {570, 10}},        {"pro_loading.png", {570, 10}},
        {"png_question.png", {48, 48}},
    };
    for (const auto& [name, size] : sizes) {
        SCOPED_TRACE(name);
        std::string png = Read(Widen(name).c_str());
        ASSERT_GE(png.size(), 33u);
        ASSERT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
        ASSERT_EQ(png.compare(12, 4, "IHDR"), 0);
        auto be32 = [&](size_t at) {
            return unsigned(uint8_t(png[at])) << 24 | unsigned(uint8_t(png[at + 1])) << 16 |
                   unsigned(uint8_t(png[at + 2])) << 8 | unsigned(uint8_t(png[at + 3]));
        };
        EXPECT_EQ(be32(16), size.first);
        EXPECT_EQ(be32(20), size.second);
    }

    // file='x.png', then an optional source='l,t,r,b' among the keys that follow it; the
    // progress bar's and the question icon's descriptions carry no source.
    const std::regex description(
        "file='([^']+)'((?:\\s+\\w+='[^']*')*?\\s+source='(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)')?");
    std::set<std::string> named;
    for (const wchar_t* layout : {L"MainFrame.xml", L"MsgWnd.xml"}) {
        std::string xml = Read(layout);
        ASSERT_FALSE(xml.empty());
        for (std::sregex_iterator it(xml.begin(), xml.end(), description), end; it != end; ++it) {
            const std::smatch& m = *it;
            SCOPED_TRACE(m.str());
            auto found = sizes.find(m[1].str());
            ASSERT_NE(found, sizes.end()) << "image without a known size";
            named.insert(found->first);
            if (!m[2].matched) continue;
            int l = std::stoi(m[3]), t = std::stoi(m[4]), r = std::stoi(m[5]), b = std::stoi(m[6]);
            EXPECT_TRUE(0 <= l && l < r && r <= int(found->second.first)) << "columns";
            EXPECT_TRUE(0 <= t && t < b && b <= int(found->second.second)) << "rows";
        }
    }
    EXPECT_EQ(named.size(), sizes.size()) << "every image is used by a layout";
}

// Each text id a layout binds has a text in both languages; only the percent label's id 12 is
// empty on purpose, so that the label shows what the installer writes into it.
TEST_F(SkinPackage, EveryTextIdOfTheLayoutsHasATextInBothLanguages) {
    const std::regex resourceId("resourceid=\"(\\d+)\"");
    for (const wchar_t* language : {L"Lang\\ChineseSimplified", L"Lang\\English"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(language)));
        CLangManagerUI::SetLanguage(language, L"");
        EXPECT_STRNE(CLangManagerUI::GetString(1), L"") << "folder chooser title";
        CPaintManagerUI pm;
        for (const wchar_t* layout : {L"MainFrame.xml", L"MsgWnd.xml"}) {
            CLangPackageUI* package = pm.GetLangManager()->AddPackage(layout);
            ASSERT_NE(package, nullptr);
            std::string xml = Read(layout);
            int bound = 0;
            for (std::sregex_iterator it(xml.begin(), xml.end(), resourceId), end; it != end; ++it) {
                int id = std::stoi((*it)[1]);
                SCOPED_TRACE(testing::PrintToString(std::wstring(layout)) + " id " + std::to_string(id));
                bool percent = std::wstring(layout) == L"MainFrame.xml" && id == 12;
                EXPECT_EQ(package->GetText(id)[0] == L'\0', percent);
                bound++;
            }
            EXPECT_GT(bound, 0);
        }
    }
}
