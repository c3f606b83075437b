// The dialog builder: element and attribute rules, includes, styles, the installer's layouts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ui/controls/UIContainer.h"
#include "ui/controls/UIControl.h"
#include "ui/core/UIManager.h"
#include "ui/markup/UIControlFactory.h"
#include "ui/markup/UIDlgBuilder.h"
#include "ui/markup/UILanguage.h"
#include "ui/platform/host.h"

#include <filesystem>
#include <stdlib.h>

namespace {

// Stand-ins for the leaf classes the installer's markup names (labels, buttons,
// options, progress bars, rich edit boxes). They are offered through the plug-in
// creators, so the builder reaches them the way it reaches any plug-in class; the layout
// tests rename the factory's own leaf elements to them (see StandInMarkup), so that the
// sizes do not depend on a font engine. Their width estimate is 8 pixels per character of
// their text when "autocalcwidth" is on.
class StandIn : public CControlUI {
public:
    explicit StandIn(const std::wstring& kind) : m_kind(kind) {
        s_created.push_back(kind);
        s_live++;
    }
    ~StandIn() override { s_live--; }
    LPCTSTR GetClass() const override { return m_kind.c_str(); }
    // Builds on the base estimate and replaces only a zero width. Example: a label with the
    // 9-character text that lb_AppName uses, and no fixed width, estimates 72 wide, which is why
    // it spans 289 to 361 in the main frame.
    SIZE EstimateSize(SIZE szAvailable) override {
        SIZE sz = CControlUI::EstimateSize(szAvailable);
        if (sz.cx == 0 && IsAutoCalcWidth()) sz.cx = 8 * GetText().GetLength();
        return sz;
    }

    static std::vector<std::wstring> s_created;
    static int s_live;
    // Set by tests that check what the manager held when the first control was made.
    static CPaintManagerUI* s_manager;
    // -1 means not yet recorded; CreateStandIn records it on the first creation only while it is
    // negative.
    static int s_fontsAtFirstCreate;
    static bool s_styleAtFirstCreate;

private:
    std::wstring m_kind;
};

std::vector<std::wstring> StandIn::s_created;
int StandIn::s_live = 0;
CPaintManagerUI* StandIn::s_manager = nullptr;
int StandIn::s_fontsAtFirstCreate = -1;
bool StandIn::s_styleAtFirstCreate = false;

// Plug-in creator the builder calls with an element name. The match against the kinds is an exact,
// case-sensitive wcscmp, so "tracked" would not match "Tracked". On the first match, if a test set
// s_manager, it snapshots the manager's font count and whether the shared option style already
// exists.
CControlUI* CreateStandIn(LPCTSTR pstrType) {
    static const wchar_t* const kKinds[] = {L"StandInLabel",    L"StandInButton", L"StandInOption",
                                            L"StandInProgress", L"RichEdit",      L"Tracked"};
    for (const wchar_t* kind : kKinds) {
        if (wcscmp(pstrType, kind) == 0) {
            // The snapshot is taken once per test, because SetUp resets s_fontsAtFirstCreate to -1
            // and the first recording makes it non-negative.
            if (StandIn::s_manager != nullptr && StandIn::s_fontsAtFirstCreate < 0) {
                StandIn::s_fontsAtFirstCreate = StandIn::s_manager->GetCustomFontCount();
                StandIn::s_styleAtFirstCreate =
                    StandIn::s_manager->GetStyle(L"option_outfile_ext_style") != nullptr;
            }
            return new StandIn(kind);
        }
    }
    // Returning nullptr for unknown names lets the builder go on to its other sources, such as the
    // callback.
    return nullptr;
}

// The plug-in list is static and outlives each test, while SetUp runs before every test; the Find
// check keeps the creator from being added more than once.
void RegisterStandIns() {
    CStdPtrArray* plugins = CPaintManagerUI::GetPlugins();
    LPVOID fn = reinterpret_cast<LPVOID>(&CreateStandIn);
    if (plugins->Find(fn) < 0) plugins->Add(fn);
}

class BuilderTest : public ::testing::Test {
protected:
    // Restores per-test state before any build runs, so the counters and the snapshot describe
    // only this test.
    void SetUp() override {
        // Message boxes must be recorded, never shown.
        uiplatform::host::SelectBackend(uiplatform::host::Backend::Headless);
        RegisterStandIns();
        StandIn::s_created.clear();
        StandIn::s_manager = nullptr;
        StandIn::s_fontsAtFirstCreate = -1;
    }
    // Deletes the last built tree first, then drops shared resources such as fonts and the shared
    // style, so one test's skin does not change the counts checked by the next.
    void TearDown() override {
        delete m_root;
        CPaintManagerUI::RemoveAllSharedResources();
    }

    // Deletes any earlier result before building, so a test may call Build repeatedly while m_root
    // always holds the latest tree, or nullptr when the build failed. The builder gets m_pm as
    // manager and no parent.
    CControlUI* Build(const wchar_t* markup, IDialogBuilderCallback* callback = nullptr) {
        CDialogBuilder builder;
        delete m_root;
        m_root = builder.Create(STRINGorID(markup), nullptr, callback, &m_pm, nullptr);
        return m_root;
    }

    CPaintManagerUI m_pm;
    CControlUI* m_root = nullptr;
};

// Visitor for FindControl: it returns the control whose name equals the string passed through the
// LPVOID, which stops the search, and nullptr otherwise.
CControlUI* FindNamedProc(CControlUI* p, LPVOID name) {
    return p->GetName() == static_cast<LPCTSTR>(name) ? p : nullptr;
}

// UIFIND_ALL is needed because tests look up controls on pages that are hidden at the time, such
// as page_install before it is shown.
CControlUI* Find(CControlUI* root, const wchar_t* name) {
    return root->FindControl(FindNamedProc, const_cast<wchar_t*>(name), UIFIND_ALL);
}

// Gives nullptr for a control with no container interface; the callers here assume the root is a
// layout.
CContainerUI* AsContainer(CControlUI* c) {
    return static_cast<CContainerUI*>(c->GetInterface(L"Container"));
}

// The Window element is not a control itself, so the root returned is its single child layout.
TEST_F(BuilderTest, ElementNamesIgnoreCaseAttributeNamesDoNot) {
    CControlUI* root =
        Build(L"<window><FONT id=\"2\" name=\"A\" size=\"9\" /><Font ID=\"3\" name=\"B\" />"
              L"<Font name=\"C\" default=\"true\" />"
              L"<verticallayout name=\"top\"><CONTROL name=\"x\" WIDTH=\"40\" /></verticallayout></window>");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetClass(), L"VerticalLayoutUI");
    ASSERT_EQ(AsContainer(root)->GetCount(), 1);
    CControlUI* x = AsContainer(root)->GetItemAt(0);
    EXPECT_STREQ(x->GetClass(), L"ControlUI");
    EXPECT_EQ(x->GetFixedWidth(), 40); // control attribute names ignore case
    // The count of 1 is the font with id 2; the other two Font elements add nothing.
    EXPECT_EQ(m_pm.GetCustomFontCount(), 1);
    EXPECT_STREQ(m_pm.GetFontInfo(2)->sFontName.GetData(), L"A");
    EXPECT_EQ(m_pm.GetFontInfo(2)->iSize, 9);
    // "ID" is not "id": that font stays at id -1 and registers nothing; a default
    // font without an id registers nothing either.
    EXPECT_TRUE(m_pm.GetDefaultFontInfo()->sFontName != L"C");
}

// Checks the order of precedence: Default list values first, then a named style, then the
// element's own attributes.
TEST_F(BuilderTest, DefaultListsApplyFirstThenStyleThenOwnAttributes) {
    CControlUI* root = Build(L"<Window><Default name=\"Control\" value=\"width=&quot;10&quot; "
                             L"height=&quot;20&quot; text=&quot;d&quot;\" />"
                             L"<Style name=\"tall\" value=\"height=&quot;70&quot;\" />"
                             L"<Style name=\"wide\" value=\"width=&quot;55&quot;\" />"
                             L"<HorizontalLayout>"
                             L"<Control name=\"a\" height=\"30\" />"
                             L"<Control name=\"b\" height=\"31\" style=\"tall\" />"
                             L"<control name=\"c\" />"
                             L"<Control name=\"d\" text=\"wide\" />"
                             L"</HorizontalLayout></Window>");
    ASSERT_NE(root, nullptr);
    CControlUI* a = Find(root, L"a");
    // Width 10 and text "d" come from the Default list, while height 30 overrides its 20.
    EXPECT_EQ(a->GetFixedWidth(), 10);
    EXPECT_EQ(a->GetFixedHeight(), 30);
    EXPECT_STREQ(a->GetText().GetData(), L"d");
    // The style comes before the element's own attributes even when written after them.
    CControlUI* b = Find(root, L"b");
    EXPECT_EQ(b->GetFixedHeight(), 31);
    // Default lists are matched with the element name as written.
    CControlUI* c = Find(root, L"c");
    // The element was written as "control", which does not match the Default list named "Control",
    // so none of its values apply.
    EXPECT_EQ(c->GetFixedWidth(), 0);
    // A value that names a style applies it, whatever the attribute.
    CControlUI* d = Find(root, L"d");
    // text="wide" is taken as a reference to the style, so the style's width 55 applies and the
    // text stays the Default's "d".
    EXPECT_EQ(d->GetFixedWidth(), 55);
    EXPECT_STREQ(d->GetText().GetData(), L"d");
    // The manager is attached only while attributes are applied.
    EXPECT_EQ(a->GetManager(), nullptr);
    EXPECT_EQ(root->GetManager(), nullptr);
}

// Expected children are 3 + 0 + 0 + 1 = 4: count 3 repeats the source, count 0 builds nothing, an
// include without a source builds nothing, and one with no count builds once.
TEST_F(BuilderTest, IncludesBuildTheirSourceCountTimes) {
    CControlUI* root =
        Build(L"<Window><VerticalLayout>"
              L"<Include source=\"&lt;Window&gt;&lt;Control name=&quot;inc&quot; /&gt;&lt;/Window&gt;\" "
              L"count=\"3\" />"
              L"<Include source=\"&lt;Window&gt;&lt;Control /&gt;&lt;/Window&gt;\" count=\"0\" />"
              L"<Include count=\"2\" />"
              L"<Include source=\"&lt;Window&gt;&lt;Control name=&quot;once&quot; /&gt;&lt;/Window&gt;\" />"
              L"</VerticalLayout></Window>");
    ASSERT_NE(root, nullptr);
    CContainerUI* box = AsContainer(root);
    ASSERT_EQ(box->GetCount(), 4);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(box->GetItemAt(i)->GetName() == L"inc");
    EXPECT_TRUE(box->GetItemAt(3)->GetName() == L"once");
}

// Label is a factory leaf. Controls nested inside it have no place to go, so the build drops them,
// and the element after the label is still built.
TEST_F(BuilderTest, AControlInsideALeafIsDestroyedAndItsSiblingsSkipped) {
    CControlUI* root =
        Build(L"<Window><VerticalLayout>"
              L"<Label name=\"lbl\" text=\"t\"><Tracked name=\"n1\" /><Tracked name=\"n2\" /></Label>"
              L"<Control name=\"after\" />"
              L"</VerticalLayout></Window>");
    ASSERT_NE(root, nullptr);
    CContainerUI* box = AsContainer(root);
    ASSERT_EQ(box->GetCount(), 2);
    EXPECT_TRUE(box->GetItemAt(0)->GetName() == L"lbl");
    EXPECT_TRUE(box->GetItemAt(1)->GetName() == L"after");
    // The label (from the factory) and the first nested control were created; the nested one
    // was destroyed and its sibling never built.
    EXPECT_STREQ(box->GetItemAt(0)->GetClass(), L"LabelUI");
    // The label is LabelUI from the factory and so is not recorded here; only the first Tracked
    // reached CreateStandIn.
    EXPECT_EQ(StandIn::s_created, (std::vector<std::wstring>{L"Tracked"}));
    EXPECT_EQ(StandIn::s_live, 0);
}

// Both top-level elements are created, but only the first becomes the result; a live count of 1
// shows the second was destroyed.
TEST_F(BuilderTest, OnlyTheFirstTopLevelControlSurvives) {
    CControlUI* root = Build(L"<Window><Tracked name=\"first\" /><Tracked name=\"second\" /></Window>");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->GetName() == L"first");
    EXPECT_EQ(StandIn::s_created.size(), 2u);
    EXPECT_EQ(StandIn::s_live, 1);
}

TEST_F(BuilderTest, AnIncludeDirectlyUnderTheRootIsBuiltAndDestroyed) {
    // Without a parent the included controls have nowhere to go; nothing is recorded as the
    // level's result, so they are destroyed like any extra top-level control.
    CControlUI* root = Build(L"<Window>"
                             L"<Include source=\"&lt;Window&gt;&lt;Tracked name=&quot;inc&quot; /&gt;"
                             L"&lt;Tracked /&gt;&lt;/Window&gt;\" count=\"2\" />"
                             L"<Tracked name=\"first\" />"
                             L"</Window>");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->GetName() == L"first");
    // 2 includes × 2 Tracked each = 4 created and destroyed, plus "first" = 5 created in all.
    EXPECT_EQ(StandIn::s_created.size(), 5u);
    EXPECT_EQ(StandIn::s_live, 1);
    // Deleting the result brings the count to 0, which proves the four included controls were
    // already gone.
    delete m_root;
    m_root = nullptr;
    EXPECT_EQ(StandIn::s_live, 0);
    // Only an include: the build has no control to return.
    EXPECT_EQ(
        Build(L"<Window><Include source=\"&lt;Window&gt;&lt;Tracked /&gt;&lt;/Window&gt;\" /></Window>"),
        nullptr);
    EXPECT_EQ(StandIn::s_live, 0);
}

// Each case yields nullptr: an unclosed element, a document with only a comment, empty markup, a
// build with no manager, and a parent that is not a container.
TEST_F(BuilderTest, BadMarkupAndParentsWithoutContainerFail) {
    EXPECT_EQ(Build(L"<Window><VerticalLayout></Window>"), nullptr);
    EXPECT_EQ(Build(L"<!-- nothing -->"), nullptr);
    EXPECT_EQ(Build(L""), nullptr);
    CDialogBuilder builder;
    EXPECT_EQ(builder.Create(STRINGorID(L"<Window><Control/></Window>"), nullptr, nullptr, nullptr, nullptr),
              nullptr);

    CControlUI leaf;
    CDialogBuilder builder2;
    EXPECT_EQ(builder2.Create(STRINGorID(L"<Window><Tracked /><Tracked /></Window>"), nullptr, nullptr, &m_pm,
                              &leaf),
              nullptr);
    EXPECT_EQ(StandIn::s_live, 0);
}

// Records every class name it is asked for, and builds a named CControlUI only for "Custom".
struct Callback : IDialogBuilderCallback {
    std::vector<std::wstring> asked;
    CControlUI* CreateControl(LPCTSTR pstrClass) override {
        asked.push_back(pstrClass);
        if (wcscmp(pstrClass, L"Custom") == 0) {
            CControlUI* c = new CControlUI();
            c->SetName(L"from-callback");
            return c;
        }
        return nullptr;
    }
};

// Label and Control are known to the factory, so only Custom falls through to the callback.
TEST_F(BuilderTest, FactoryThenPluginsThenCallback) {
    Callback cb;
    CControlUI* root = Build(
        L"<Window><VerticalLayout><Custom /><Label name=\"l\" /><Control /></VerticalLayout></Window>", &cb);
    ASSERT_NE(root, nullptr);
    CContainerUI* box = AsContainer(root);
    ASSERT_EQ(box->GetCount(), 3);
    EXPECT_TRUE(box->GetItemAt(0)->GetName() == L"from-callback");
    EXPECT_STREQ(box->GetItemAt(1)->GetClass(), L"LabelUI");
    // The callback is asked only for what neither the factory nor a plug-in knows.
    EXPECT_EQ(cb.asked, (std::vector<std::wstring>{L"Custom"}));

    // A class registered with the factory wins; the first registration of a name stays.
    CControlFactory::GetInstance()->RegistControl(L"CControlUI", []() -> CControlUI* { return nullptr; });
    CControlUI* made = CControlFactory::GetInstance()->CreateControl(L"ccontrolui");
    ASSERT_NE(made, nullptr);
    delete made;
    EXPECT_EQ(CControlFactory::GetInstance()->CreateControl(L"CNoSuchUI"), nullptr);
}

// Size and caption attributes of the Window element only take effect when the manager has a
// window; with none, the init size stays 0.
TEST_F(BuilderTest, WindowAttributesNeedAWindow) {
    // Without a window the Window element's settings are left for a later build.
    Build(L"<Window size=\"650,416\" caption=\"0,0,0,416\"><Control /></Window>");
    EXPECT_FALSE(m_pm.IsInitWindowParameter());
    EXPECT_EQ(m_pm.GetInitSize().cx, 0);
}

// Reads a skin file from UI_SKIN_DIR as UTF-8. A leading byte-order mark, recognised by its first
// byte 0xEF, is dropped by removing 3 bytes, and the rest is converted to a wide string.
std::wstring ReadSkin(const char* name) {
    std::ifstream in(std::string(UI_SKIN_DIR) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string utf8 = ss.str();
    if (utf8.size() >= 3 && static_cast<unsigned char>(utf8[0]) == 0xEF) utf8 = utf8.substr(3);
    // The first call with a null buffer returns the length needed; a missing file reads as empty,
    // giving n = 0 and an empty result.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

// The markup with the factory's leaf elements renamed to the stand-ins.
std::wstring StandInMarkup(std::wstring text) {
    // Only opening tags followed by a space are rewritten; for example "<Label " becomes
    // "<StandInLabel ".
    for (const wchar_t* kind : {L"Label", L"Button", L"Option", L"Progress"}) {
        const std::wstring from = std::wstring(L"<") + kind + L" ";
        const std::wstring to = std::wstring(L"<StandIn") + kind + L" ";
        // The search resumes after the inserted text, and since "<StandInLabel " does not contain
        // "<Label ", no tag is rewritten twice.
        for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

// One expected position: a control's name and its rectangle after layout.
struct Expect {
    const wchar_t* name;
    RECT rc;
};

// Formats a rectangle as one string, so a failed comparison prints all four coordinates together.
std::string Show(const RECT& rc) {
    return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
           std::to_string(rc.bottom);
}

// An ASSERT failure here ends only CheckRects, not the calling test; the remaining expectations in
// the list are skipped.
void CheckRects(CControlUI* root, const std::vector<Expect>& expected) {
    for (const Expect& e : expected) {
        CControlUI* c = Find(root, e.name);
        ASSERT_NE(c, nullptr) << "missing " << std::string(e.name, e.name + wcslen(e.name));
        EXPECT_EQ(Show(c->GetPos()), Show(e.rc)) << std::string(e.name, e.name + wcslen(e.name));
    }
}

TEST_F(BuilderTest, MainFrameBuildsFourPagesAndLaysOutAt650x416) {
    std::wstring markup = StandInMarkup(ReadSkin("MainFrame.xml"));
    StandIn::s_manager = &m_pm;
    CControlUI* root = Build(markup.c_str());
    ASSERT_NE(root, nullptr);

    // Fonts and the style were registered before the first control was created.
    EXPECT_EQ(StandIn::s_fontsAtFirstCreate, 9);
    EXPECT_TRUE(StandIn::s_styleAtFirstCreate);
    EXPECT_EQ(m_pm.GetCustomFontCount(), 9);
    EXPECT_EQ(m_pm.GetFontInfo(3)->iSize, 16);
    EXPECT_TRUE(m_pm.GetFontInfo(3)->bUnderline);
    EXPECT_STREQ(m_pm.GetFontInfo(5)->sFontName.GetData(), L"微软雅黑");
    EXPECT_EQ(m_pm.GetDefaultFontInfo()->iSize, 14);
    // The skin's one style is shared (GetStyles(true)); none is held by this manager alone.
    EXPECT_EQ(m_pm.GetStyles(true).GetSize(), 1);
    EXPECT_EQ(m_pm.GetStyles(false).GetSize(), 0);

    EXPECT_STREQ(root->GetClass(), L"VerticalLayoutUI");
    EXPECT_EQ(root->GetBkColor(), 0xFFFFFFFFu);
    CContainerUI* pages = AsContainer(root);
    ASSERT_EQ(pages->GetCount(), 4);
    const wchar_t* names[] = {L"page_home", L"page_install", L"page_finished", L"page_fail"};
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(pages->GetItemAt(i)->GetName() == names[i]);
        // Only page_home starts visible; the other three pages start hidden.
        EXPECT_EQ(pages->GetItemAt(i)->IsVisible(), i == 0) << i;
    }

    // The option got its images from the shared style; misspelt attributes are kept.
    CControlUI* opt = Find(root, L"opt_User");
    EXPECT_STREQ(opt->GetCustomAttribute(L"normalimage"),
                 L"file='common_choose.png' source='0,0,14,14' dest='0,0,14,14'");
    EXPECT_STREQ(opt->GetCustomAttribute(L"selectedimage"),
                 L"file='common_choose.png' source='0,56,14,70' dest='0,0,14,14'");
    EXPECT_STREQ(Find(root, L"btn_Install")->GetCustomAttribute(L"corser"), L"hand");
    EXPECT_STREQ(Find(root, L"pro_Percent")->GetCustomAttribute(L"vaule"), L"0");
    EXPECT_FALSE(Find(root, L"pro_Percent")->IsMouseEnabled());
    EXPECT_EQ(Find(root, L"btn_Install")->GetResourceID(), 2);
    EXPECT_STREQ(Find(root, L"edit_Installdir")->GetText().GetData(),
                 L"C:\\Program Files (x86)\\velmio\\Quorvel");

    // Positions are checked with the tree detached from the manager, as the builder leaves it.
    root->SetManager(nullptr, nullptr, false);
    root->SetPos(RECT{0, 0, 650, 416});
    // Centred widths follow (650 − width) / 2. For example, btn_Install is 160 wide, giving left
    // 245 and right 405, and lb_AppName at 72 wide gives 289.
    CheckRects(root, {
                         {L"page_home", {0, 0, 650, 416}},
                         {L"page_home_top", {0, 0, 650, 324}},
                         {L"btn_Close", {616, 20, 630, 34}},
                         {L"lb_AppName", {289, 140, 361, 177}},
                         {L"btn_Install", {245, 211, 405, 251}},
                         {L"opt_User", {20, 282, 76, 302}},
                         {L"btn_User", {76, 282, 156, 302}},
                         {L"page_home_buttom", {0, 354, 650, 416}},
                         {L"lb_Path", {20, 354, 52, 386}},
                         {L"edit_Installdir", {52, 354, 466, 386}},
                         {L"btn_Alter", {486, 354, 560, 386}},
                     });

    // The installing page, once shown, takes the whole window.
    Find(root, L"page_home")->SetVisible(false);
    Find(root, L"page_install")->SetVisible(true);
    root->SetPos(RECT{0, 0, 650, 416});
    CheckRects(root, {
                         {L"page_install", {0, 0, 650, 416}},
                         {L"lb_AppName_1", {56, 20, 128, 46}},
                         {L"lb_Installing", {40, 344, 136, 362}},
                         {L"lb_Percent", {594, 344, 610, 362}},
                         {L"pro_Percent", {40, 374, 610, 384}},
                         {L"lb_OfflineTip", {498, 395, 554, 413}},
                         {L"btn_Offline", {554, 394, 610, 414}},
                     });

    Find(root, L"page_install")->SetVisible(false);
    Find(root, L"page_finished")->SetVisible(true);
    root->SetPos(RECT{0, 0, 650, 416});
    CheckRects(root, {
                         {L"lb_Completed", {0, 190, 650, 230}},
                         {L"lb_TipFinished", {0, 230, 650, 250}},
                         {L"btn_Run", {245, 350, 405, 390}},
                     });

    Find(root, L"page_finished")->SetVisible(false);
    Find(root, L"page_fail")->SetVisible(true);
    root->SetPos(RECT{0, 0, 650, 416});
    CheckRects(root, {
                         {L"lb_AppName_3", {289, 140, 361, 166}},
                         {L"btn_Reinstall", {245, 200, 405, 240}},
                         {L"lb_Fail", {309, 344, 341, 376}},
                         {L"btn_OfflinePatch", {305, 386, 345, 418}},
                     });
}

// The message box skin has 2 fonts, a default size of 16, and three top-level children laid out in
// a 400×195 window.
TEST_F(BuilderTest, MsgWndLaysOutAt400x195) {
    std::wstring markup = StandInMarkup(ReadSkin("MsgWnd.xml"));
    CControlUI* root = Build(markup.c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(m_pm.GetCustomFontCount(), 2);
    EXPECT_EQ(m_pm.GetDefaultFontInfo()->iSize, 16);
    EXPECT_EQ(root->GetBkColor(), 0xFF223360u);
    ASSERT_EQ(AsContainer(root)->GetCount(), 3);

    root->SetManager(nullptr, nullptr, false);
    root->SetPos(RECT{0, 0, 400, 195});
    // The two buttons are each 110 wide, with a 20-pixel gap between them (230 to 250).
    CheckRects(root, {
                         {L"appbar", {0, 0, 400, 36}},
                         {L"lb_Title", {10, 7, 26, 29}},
                         {L"btn_Close", {376, 7, 390, 21}},
                         {L"lb_Icon", {131, 61, 179, 109}},
                         {L"lb_Text", {189, 61, 269, 109}},
                         {L"btn_confirm", {120, 145, 230, 185}},
                         {L"btn_cancel", {250, 145, 360, 185}},
                     });
}

// A skin folder on disk with a window markup and its language file.
class SkinFolderTest : public BuilderTest {
protected:
    // Creates a fresh temporary folder for each test, writes the skin and its language file, and
    // points the resource path and language at them. Both settings are global and are undone in
    // TearDown.
    void SetUp() override {
        BuilderTest::SetUp();
        // mkdtemp replaces the XXXXXX in place, so tmpl then holds the created folder's name.
        char tmpl[] = "/tmp/controls_skin_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        std::filesystem::create_directories(m_dir / "Lang" / "en");
        // a and b carry resource ids 1 and 2 that the language file lists, c has none, and Bogus
        // names no known class.
        Write("Dlg.xml", "<Window><VerticalLayout>"
                         "<Control name=\"a\" text=\"own\" tooltip=\"own tip\" resourceid=\"1\" />"
                         "<Control name=\"b\" text=\"keep\" resourceid=\"2\" />"
                         "<Control name=\"c\" text=\"plain\" />"
                         "<Bogus name=\"x\"><Control name=\"inside\" /></Bogus>"
                         "<Control name=\"after\" />"
                         "</VerticalLayout></Window>");
        // Id 1 supplies a text and a tooltip; id 2 supplies an empty text, which must not replace
        // b's own.
        Write("Lang/en/Dlg.lng", "<Language><Text id=\"1\" text=\"translated\" tooltip=\"package tip\" />"
                                 "<Text id=\"2\" text=\"\" /></Language>");
        // The trailing slash lets a bare file name such as "Dlg.xml" resolve inside the folder.
        std::wstring path = L"Z:" + m_dir.wstring() + L"/";
        CPaintManagerUI::SetResourcePath(path.c_str());
        CLangManagerUI::SetLanguage(L"Lang\\en", L"en");
    }
    // Clears the global resource path before deleting the folder, so later tests do not resolve
    // files against it.
    void TearDown() override {
        CPaintManagerUI::SetResourcePath(L"");
        std::filesystem::remove_all(m_dir);
        BuilderTest::TearDown();
    }
    void Write(const char* name, const char* text) {
        std::ofstream out(m_dir / name, std::ios::binary);
        out << text;
    }

    std::filesystem::path m_dir;
};

TEST_F(SkinFolderTest, TextsComeFromTheLanguagePackageAndUnknownClassesAreReported) {
    // The message box log accumulates across tests, so only the growth during this build is
    // checked.
    size_t before = uiplatform::host::MessageBoxLog().size();
    CDialogBuilder builder;
    // A file name rather than markup: the builder loads it relative to the resource path set in
    // SetUp.
    m_root = builder.Create(STRINGorID(L"Dlg.xml"), nullptr, nullptr, &m_pm, nullptr);
    ASSERT_NE(m_root, nullptr);

    // The unknown element was reported once and skipped with its children.
    std::vector<uiplatform::host::MessageBoxRecord> log = uiplatform::host::MessageBoxLog();
    ASSERT_EQ(log.size(), before + 1);
    EXPECT_EQ(log.back().text, L"CDialogBuilder::_Parse Error\r\nFile: Dlg.xml\r\nControl: Bogus");
    EXPECT_EQ(log.back().caption, L"Create Control Failed");
    EXPECT_EQ(log.back().type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(log.back().owner, nullptr);
    // The 4 children are a, b, c and after; Bogus and its child add nothing.
    EXPECT_EQ(AsContainer(m_root)->GetCount(), 4);
    EXPECT_EQ(Find(m_root, L"inside"), nullptr);
    ASSERT_NE(Find(m_root, L"after"), nullptr);

    CControlUI* a = Find(m_root, L"a");
    CControlUI* b = Find(m_root, L"b");
    CControlUI* c = Find(m_root, L"c");
    EXPECT_STREQ(a->GetSkinFile().GetData(), L"Dlg.xml");
    // Detached from the manager, controls show their own texts.
    EXPECT_STREQ(a->GetText().GetData(), L"own");

    // Attaching the manager gives the controls the language package, and package texts take effect
    // only while attached.
    m_root->SetManager(&m_pm, nullptr, false);
    EXPECT_NE(a->GetLangPackage(), nullptr);
    EXPECT_STREQ(a->GetText().GetData(), L"translated");
    EXPECT_STREQ(a->GetToolTip().GetData(), L"package tip");
    a->SetText(L"set later");
    EXPECT_STREQ(a->GetText().GetData(), L"translated"); // a non-empty package text wins
    EXPECT_STREQ(b->GetText().GetData(), L"keep");       // an empty one does not
    EXPECT_STREQ(c->GetText().GetData(), L"plain");      // no resource id
    m_root->SetManager(nullptr, nullptr, false);

    // A second build of the same skin file gets no package: its controls keep their texts.
    CDialogBuilder again;
    // The first build has already used the package for Dlg.xml, so this build's controls have no
    // skin file and keep their own texts.
    CControlUI* second = again.Create(STRINGorID(L"Dlg.xml"), nullptr, nullptr, &m_pm, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(Find(second, L"a")->GetSkinFile().IsEmpty());
    delete second;

    // A missing file fails with the lookup's reason.
    CDialogBuilder missing;
    // "Nope.xml" does not exist, so Create returns nullptr and records a non-empty error message.
    EXPECT_EQ(missing.Create(STRINGorID(L"Nope.xml"), nullptr, nullptr, &m_pm, nullptr), nullptr);
    EXPECT_FALSE(missing.GetLastErrorMessage().IsEmpty());
}

} // namespace
