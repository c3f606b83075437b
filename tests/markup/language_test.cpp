// Language packages and the string table.
#include "tests/markup/markup_test_util.h"
#include "tests/markup/zip_builder.h"
#include "ui/controls/UIControl.h"
#include "ui/markup/UILanguage.h"
#include "ui/markup/UIResourceManager.h"

using ziptest::Build;

namespace {

// Exercises the package reader's rules. Id 2 appears twice and its first entry wins. An upper-case
// TEXT tag carries only a tooltip, id 12 has empty text, one entry has no id, and an unrelated
// tag's id 7 is ignored.
const char kZhMain[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Language>\n"
                       "<Text id=\"1\" text=\"Quorvelio\"/>\n"
                       "<Text id=\"2\" text=\"\xe7\xab\x8b\xe5\x8d\xb3\xe5\xae\x89\xe8\xa3\x85\"/>\n"
                       "<Text id=\"2\" text=\"second entry loses\"/>\n"
                       "<TEXT id=\"5\" tooltip=\"tip only\"/>\n"
                       "<Text id=\"12\" text=\"\"/>\n"
                       "<Text text=\"no id\"/>\n"
                       "<Other id=\"7\" text=\"ignored\"/>\n"
                       "</Language>";
// The value for id 4 contains raw angle brackets inside the attribute, which the reader keeps as
// text.
const char kEnMain[] = "<Language><Text id=\"1\" text=\"Compactrix\"/>"
                       "<Text id=\"4\" text=\"<User License Agreement>\"/></Language>";
// String entries carry text1, text2 and text3; the lower-case string tag repeats id 1 to show that
// the first entry wins.
const char kZhTable[] = "<Language><String id=\"1\" text1=\"\xe4\xbb\x8e\" text2=\"0002\" text3=\"0003\"/>"
                        "<string id=\"1\" text1=\"second\"/></Language>";
const char kEnTable[] = "<Language><String id=\"1\" text1=\"Select the folder directory from below:\" "
                        "text2=\"0002\"/></Language>";

class LanguageTest : public SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        // Static, so the archive is built once and its buffer stays valid after SetUp returns. The
        // English string table is stored, the other entries are deflated, and NoExt has no
        // extension.
        static const std::string archive = Build({
            {"Lang/ChineseSimplified/MainFrame.lng", kZhMain, 8},
            {"Lang/ChineseSimplified/StringTable.lng", kZhTable, 8},
            {"Lang/English/MainFrame.lng", kEnMain, 8},
            {"Lang/English/StringTable.lng", kEnTable, 0},
            {"Lang/ChineseSimplified/NoExt", "<Language><Text id=\"1\" text=\"from NoExt\"/></Language>", 0},
        });
        // const_cast only adapts to the char* parameter; the password is empty because no entry is
        // encrypted.
        CPaintManagerUI::SetResourceZip(const_cast<char*>(archive.data()),
                                        static_cast<unsigned int>(archive.size()), L"");
    }
    void TearDown() override {
        // The language is global state, so it is cleared before the base teardown; otherwise it
        // would carry into later tests.
        CLangManagerUI::SetLanguage(L"", L"");
        SkinTest::TearDown();
    }
};

} // namespace

TEST_F(LanguageTest, StringTableFollowsTheLanguage) {
    // With no language set, the string table is empty.
    EXPECT_STREQ(CLangManagerUI::GetString(1), L"");
    CLangManagerUI::SetLanguage(L"Lang\\ChineseSimplified", L"chs");
    EXPECT_STREQ(CLangManagerUI::GetLangName(), L"chs");
    EXPECT_STREQ(CLangManagerUI::GetString(1), L"\u4ece") << "the first entry for an id wins";
    // GetStringExtra returns the entry's text2.
    EXPECT_STREQ(CLangManagerUI::GetStringExtra(1), L"0002");
    // Id 2 is not in the table; the result is empty, not the fallback.
    EXPECT_STREQ(CLangManagerUI::GetString(2, L"fallback"), L"");
    // The trailing backslash does not stop Lang/English/StringTable.lng from being found.
    CLangManagerUI::SetLanguage(L"Lang\\English\\", L"en"); // no second backslash
    EXPECT_STREQ(CLangManagerUI::GetString(1, L"x"), L"Select the folder directory from below:");
    // A folder that is not in the archive leaves the table empty instead of keeping the previous
    // language.
    CLangManagerUI::SetLanguage(L"Lang\\Missing", L"xx");
    EXPECT_STREQ(CLangManagerUI::GetString(1), L"");
}

TEST_F(LanguageTest, PackagesLoadPerSkinFileAndReload) {
    CLangManagerUI::SetLanguage(L"Lang\\ChineseSimplified", L"chs");
    CPaintManagerUI pm;
    CLangManagerUI* lang = pm.GetLangManager();
    // The .xml skin name maps to MainFrame.lng in the current language folder.
    CLangPackageUI* main = lang->AddPackage(L"MainFrame.xml");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(lang->AddPackage(L"MainFrame.xml"), nullptr) << "a skin file is registered once";
    EXPECT_EQ(lang->GetPackage(L"MainFrame.xml"), main);
    EXPECT_EQ(lang->GetPackage(L"mainframe.xml"), nullptr) << "keys keep their letter case";
    EXPECT_STREQ(main->GetText(1), L"Quorvelio");
    EXPECT_STREQ(main->GetText(2), L"\u7acb\u5373\u5b89\u88c5");
    // Id 5 has only a tooltip, so its text is empty.
    EXPECT_STREQ(main->GetText(5), L"");
    EXPECT_STREQ(main->GetToolTip(5), L"tip only");
    // Id 7 came from a non-Text tag and id 0 is not in the file; both give empty text.
    EXPECT_STREQ(main->GetText(7), L"");
    EXPECT_STREQ(main->GetText(0), L"");
    // Returns FALSE because id 1 already exists; the file's text stays.
    EXPECT_EQ(main->AddText(1, L"later"), FALSE);

    // A name without an extension is looked up as it is.
    CLangPackageUI* noExt = lang->AddPackage(L"NoExt");
    ASSERT_NE(noExt, nullptr);
    EXPECT_STREQ(noExt->GetText(1), L"from NoExt");
    CLangPackageUI* msg = lang->AddPackage(L"MsgWnd.xml");
    ASSERT_NE(msg, nullptr) << "a missing language file still registers an empty package";

    // Changing the language alone leaves the loaded packages as they are.
    CLangManagerUI::SetLanguage(L"Lang\\English", L"en");
    EXPECT_STREQ(lang->GetPackage(L"MainFrame.xml")->GetText(1), L"Quorvelio") << "untouched until reloaded";
    // Reloads every registered package from the new folder, including the empty MsgWnd one.
    lang->ReloadLanguage();
    CLangPackageUI* en = lang->GetPackage(L"MainFrame.xml");
    ASSERT_NE(en, nullptr);
    EXPECT_STREQ(en->GetText(1), L"Compactrix");
    EXPECT_STREQ(en->GetText(4), L"<User License Agreement>");
    EXPECT_NE(lang->GetPackage(L"MsgWnd.xml"), nullptr);
}

TEST_F(LanguageTest, PackageTextWinsOverOwnTextUnlessEmpty) {
    CLangManagerUI::SetLanguage(L"Lang\\ChineseSimplified", L"chs");
    CPaintManagerUI pm;
    pm.GetLangManager()->AddPackage(L"MainFrame.xml");
    struct Case {
        const char* what;
        CPaintManagerUI* manager;
        const wchar_t* skin;
        int id;
        UILangText kind;
        const wchar_t* own;
        const wchar_t* shown;
    } cases[] = {
        {"package text", &pm, L"MainFrame.xml", 1, UILangText::Text, L"markup", L"Quorvelio"},
        {"empty package text", &pm, L"MainFrame.xml", 12, UILangText::Text, L"42%", L"42%"},
        {"no such id", &pm, L"MainFrame.xml", 99, UILangText::Text, L"markup", L"markup"},
        {"id 0", &pm, L"MainFrame.xml", 0, UILangText::Text, L"markup", L"markup"},
        {"negative id", &pm, L"MainFrame.xml", -1, UILangText::Text, L"markup", L"markup"},
        {"no manager", nullptr, L"MainFrame.xml", 1, UILangText::Text, L"markup", L"markup"},
        {"no skin file", &pm, L"", 1, UILangText::Text, L"markup", L"markup"},
        {"unregistered skin file", &pm, L"Other.xml", 1, UILangText::Text, L"markup", L"markup"},
        {"tool tip", &pm, L"MainFrame.xml", 5, UILangText::ToolTip, L"own tip", L"tip only"},
        {"tool tip absent", &pm, L"MainFrame.xml", 1, UILangText::ToolTip, L"own tip", L"own tip"},
        {"tip value absent", &pm, L"MainFrame.xml", 1, UILangText::TipValue, L"hint", L"hint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // false selects the package path; the own text is shown whenever the manager, skin file,
        // package, id or package text is missing or empty.
        CUIString shown = UIResolveControlText(c.manager, c.skin, c.id, false, CUIString(c.own), c.kind);
        EXPECT_STREQ(shown.GetData(), c.shown);
    }
    // Resource texts go through the resource manager with the own text as the id.
    CResourceManager::GetInstance()->LoadLanguage(L"<Res><Text id=\"hello\" value=\"Hallo\"/></Res>");
    // With the flag true, the own text is the lookup id: a known id gives its value, and an
    // unknown one comes back unchanged.
    EXPECT_STREQ(UIResolveControlText(&pm, L"MainFrame.xml", 1, true, CUIString(L"hello")).GetData(),
                 L"Hallo");
    EXPECT_STREQ(UIResolveControlText(&pm, L"MainFrame.xml", 1, true, CUIString(L"other")).GetData(),
                 L"other");
}

namespace {
// Answers each id with "q:" plus the id, adds "!" while suffix is set, and counts its calls.
class Query : public IQueryControlText {
public:
    LPCTSTR QueryControlText(LPCTSTR id, LPCTSTR) override {
        calls++;
        // The answer is kept in a member so the returned pointer stays valid after the call
        // returns.
        m_answer = CUIString(L"q:") + id + (suffix ? L"!" : L"");
        return m_answer;
    }
    int calls = 0;
    bool suffix = false;
    CUIString m_answer;
};
} // namespace

TEST_F(LanguageTest, ResourceManagerAliasesAndTexts) {
    CResourceManager* rm = CResourceManager::GetInstance();
    // Every call returns the same shared instance.
    EXPECT_EQ(rm, CResourceManager::GetInstance());
    EXPECT_EQ(rm->LoadResource(L"res.xml", nullptr), FALSE) << "the installer's archive has no res.xml";
    EXPECT_EQ(
        rm->LoadResource(L"<Res><image id=\"logo\" path=\"a.png\"/><Image id=\"logo\" path=\"b.png\"/>"
                         L"<XML id=\"main\" path=\"MainFrame.xml\"/><Image id=\"nopath\"/><Other id=\"o\" "
                         L"path=\"p\"/></Res>",
                         nullptr),
        TRUE);
    // Tag names match regardless of case, and the first logo entry wins.
    EXPECT_STREQ(rm->GetImagePath(L"logo"), L"a.png");
    EXPECT_STREQ(rm->GetXmlPath(L"main"), L"MainFrame.xml");
    // An entry without a path, and a tag other than image or XML, add nothing.
    EXPECT_EQ(rm->GetImagePath(L"nopath"), nullptr);
    EXPECT_EQ(rm->GetXmlPath(L"o"), nullptr);
    // A root other than Res is refused.
    EXPECT_EQ(rm->LoadResource(L"<NoRes/>", nullptr), FALSE);

    EXPECT_STREQ(rm->GetText(L"").GetData(), L"");
    // With no query interface set, an unknown id comes back as itself.
    EXPECT_STREQ(rm->GetText(L"unknown").GetData(), L"unknown");
    EXPECT_EQ(rm->LoadLanguage(L"<Res><Text id=\"a\" value=\"1\"/><Text id=\"a\" value=\"2\"/></Res>"), TRUE);
    EXPECT_STREQ(rm->GetText(L"a").GetData(), L"2") << "a later entry replaces an earlier one";

    Query query;
    rm->SetTextQueryInterface(&query);
    // Unknown ids now go to the query interface.
    EXPECT_STREQ(rm->GetText(L"b").GetData(), L"q:b");
    EXPECT_STREQ(rm->GetText(L"b").GetData(), L"q:b");
    EXPECT_EQ(query.calls, 1) << "the answer is kept";
    query.suffix = true;
    // ReloadText asks the query again for every kept text, including "a", which came from
    // LoadLanguage.
    rm->ReloadText();
    EXPECT_STREQ(rm->GetText(L"b").GetData(), L"q:b!");
    EXPECT_STREQ(rm->GetText(L"a").GetData(), L"q:a!");
    rm->SetTextQueryInterface(nullptr);
    // Clears the image, XML and text maps, so later lookups fall back to the id.
    rm->ResetResourceMap();
    EXPECT_EQ(rm->GetImagePath(L"logo"), nullptr);
    EXPECT_STREQ(rm->GetText(L"a").GetData(), L"a");
}

TEST_F(LanguageTest, ControlsShowPackageTextsOverTheirOwn) {
    CLangManagerUI::SetLanguage(L"Lang\\ChineseSimplified", L"chs");
    CPaintManagerUI pm;
    pm.GetLangManager()->AddPackage(L"MainFrame.xml");
    CControlUI name, percent, tip;
    for (CControlUI* c : {&name, &percent, &tip}) {
        // Each control needs the manager and its skin file to find the package.
        c->SetManager(&pm, nullptr, false);
        c->SetSkinFile(L"MainFrame.xml");
    }
    name.SetResourceID(1);
    // A resource id with package text hides the text the program sets.
    name.SetText(L"set by the program");
    EXPECT_STREQ(name.GetText().GetData(), L"Quorvelio");
    percent.SetResourceID(12);
    percent.SetText(L"42%");
    // The empty package text for id 12 keeps the control's own text.
    EXPECT_STREQ(percent.GetText().GetData(), L"42%");
    tip.SetResourceID(5);
    tip.SetText(L"own");
    tip.SetToolTip(L"own tip");
    EXPECT_STREQ(tip.GetText().GetData(), L"own");
    // Id 5 supplies only a tooltip, so the control keeps its own text and takes its tip from the
    // package.
    EXPECT_STREQ(tip.GetToolTip().GetData(), L"tip only");

    CLangManagerUI::SetLanguage(L"Lang\\English", L"en");
    // Reloading changes the shown text without setting it again, because the lookup happens when
    // the text is read.
    pm.GetLangManager()->ReloadLanguage();
    EXPECT_STREQ(name.GetText().GetData(), L"Compactrix");
}
