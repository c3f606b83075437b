// The skin preview tool renders the installer's windows: button states from their sprite cells,
// the progress bar's fill, the same picture from a folder and from a zip, and clean failures.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// A decoded PNG with straight (not premultiplied) 0xAARRGGBB pixels.
struct Picture {
    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> data{nullptr, &stbi_image_free};

    explicit Picture(const std::string& path) {
        int channels = 0;
        data.reset(stbi_load(path.c_str(), &width, &height, &channels, 4));
    }
    uint32_t At(int x, int y) const {
        if (data == nullptr || x < 0 || y < 0 || x >= width || y >= height) return 0;
        const unsigned char* p = data.get() + (static_cast<size_t>(y) * width + x) * 4;
        return static_cast<uint32_t>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
    }
};

bool Near(uint32_t a, uint32_t b, int tolerance = 2) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

class SkinPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/skin_preview_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Runs the tool; the exit status, or -1 when it did not exit normally.
    int Run(const std::string& args, const std::string& skin = UI_SKIN_DIR) {
        const std::string command = std::string("'") + SKIN_PREVIEW + "' '" + skin + "' " + args + " >'" +
                                    (m_dir / "out.txt").string() + "' 2>'" + (m_dir / "err.txt").string() +
                                    "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Png(const char* name) { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
};

} // namespace

TEST_F(SkinPreviewTest, TheInstallButtonShowsTheSpriteCellOfEachState) {
    const Picture sprite(std::string(UI_SKIN_DIR) + "/btn_startrun.png");
    ASSERT_EQ(sprite.height, 160);
    // The button sits at 245,211 in the 650 x 416 window; (8,6) inside it is clear of the text.
    struct Case {
        const char* args;
        int cellTop;
    };
    const Case cases[] = {
        {"", 0}, {"--hover btn_Install", 40}, {"--press btn_Install", 80}, {"--disable btn_Install", 120}};
    for (const Case& c : cases) {
        ASSERT_EQ(Run(std::string("MainFrame.xml --lang Lang/ChineseSimplified --out '") + Png("b.png") +
                      "' " + c.args),
                  0)
            << c.args;
        const Picture shot(Png("b.png"));
        ASSERT_EQ(shot.width, 650);
        ASSERT_EQ(shot.height, 416);
        EXPECT_TRUE(Near(shot.At(245 + 8, 211 + 6), sprite.At(8, c.cellTop + 6)))
            << c.args << std::hex << " got 0x" << shot.At(253, 217) << " want 0x"
            << sprite.At(8, c.cellTop + 6);
    }
}

TEST_F(SkinPreviewTest, TheInstallPageFillsTheProgressBarToItsValue) {
    ASSERT_EQ(
        Run("--hide page_home --show page_install --progress pro_Percent=37 --out '" + Png("p.png") + "'"),
        0);
    const Picture shot(Png("p.png"));
    const Picture back(std::string(UI_SKIN_DIR) + "/pro_bk.png");
    // The bar is 570 wide at x 40, y 374: 37 % fills 210 columns (the fore image squeezed into
    // them, as the bar stretches by default); the background shows from there on.
    EXPECT_FALSE(Near(shot.At(40 + 209, 379), back.At(209, 5), 8));
    EXPECT_FALSE(Near(shot.At(40 + 100, 379), back.At(100, 5), 8));
    EXPECT_TRUE(Near(shot.At(40 + 210, 379), back.At(210, 5)));
    EXPECT_TRUE(Near(shot.At(40 + 500, 379), back.At(500, 5)));
}

TEST_F(SkinPreviewTest, AZippedSkinRendersLikeItsFolder) {
    const std::string zip = (m_dir / "skin.zip").string();
    const std::string pack = "cd '" + std::string(UI_SKIN_DIR) + "' && cmake -E tar cf '" + zip +
                             "' --format=zip MsgWnd.xml Lang btn_dlgclose.png btn_dlgno.png btn_dlgyes.png "
                             "png_question.png";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    ASSERT_EQ(Run("MsgWnd.xml --lang Lang/English --out '" + Png("folder.png") + "'"), 0);
    ASSERT_EQ(Run("MsgWnd.xml --lang Lang/English --out '" + Png("zip.png") + "'", zip), 0);
    const Picture a(Png("folder.png"));
    const Picture b(Png("zip.png"));
    ASSERT_GT(a.width, 0);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    int differing = 0;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            if (a.At(x, y) != b.At(x, y)) differing++;
    EXPECT_EQ(differing, 0);
}

TEST_F(SkinPreviewTest, BadArgumentsAndMissingPartsFailCleanly) {
    EXPECT_EQ(Run("--out '" + Png("x.png") + "' --hover no_such_control"), 2);
    EXPECT_EQ(Run("--select lb_AppName --out '" + Png("x.png") + "'"), 2); // no option
    EXPECT_EQ(Run("--progress pro_Percent=abc"), 2);
    EXPECT_EQ(Run("--size 0x10"), 2);
    EXPECT_EQ(Run("--bogus"), 2);
    // Asking for help is not an error, wherever it stands, and writes no picture.
    EXPECT_EQ(Run("--help"), 0);
    EXPECT_EQ(Run("MainFrame.xml -h --out '" + Png("x.png") + "'"), 0);
    EXPECT_EQ(Run("NoSuchLayout.xml --out '" + Png("x.png") + "'"), 1);
    EXPECT_EQ(Run("--out '" + Png("x.png") + "'", (m_dir / "missing").string()), 1);
    EXPECT_EQ(Run("--out '" + Png("x.png") + "'", (m_dir / "missing.zip").string()), 1);
    EXPECT_FALSE(std::filesystem::exists(Png("x.png")));
    // A size of its own is honoured.
    ASSERT_EQ(Run("MsgWnd.xml --size 300x150 --out '" + Png("s.png") + "'"), 0);
    const Picture shot(Png("s.png"));
    EXPECT_EQ(shot.width, 300);
    EXPECT_EQ(shot.height, 150);
}

TEST_F(SkinPreviewTest, EveryBadArgumentIsNamedOnTheErrorOutput) {
    struct Case {
        const char* args;
        const char* says;
    };
    const Case cases[] = {
        {"--size", "--size needs a value"},
        {"--size 0x0", "'0x0'"},
        {"--size 99999x99999", "'99999x99999'"},
        {"--progress pro_Percent", "--progress wants <name>=<int>"},
        {"--progress pro_Percent=", "after '='"},
        {"--show", "--show needs a value"},
        {"--hover ''", "--hover wants a control name"},
        {"--out", "--out needs a value"},
        {"--out ''", "--out wants a file name"},
        {"--exit-after 0", "--exit-after"},
        {"MainFrame.xml MsgWnd.xml", "unknown argument 'MsgWnd.xml'"},
        // A language folder without language files used to be ignored without a word.
        {"MsgWnd.xml --lang Lang/Klingon", "the language folder Lang\\Klingon has neither"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), 2) << c.args;
        std::ifstream err(m_dir / "err.txt");
        const std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.says), std::string::npos) << c.args << " printed:\n" << text;
    }
    EXPECT_EQ(Run("--out '" + Png("x.png") + "'", ""), 2);
}

TEST_F(SkinPreviewTest, DamagedSkinsAndLayoutsFailWithAReason) {
    // A folder named like an archive used to end the tool by an uncaught exception; a layout that
    // does not parse ended it through the window without a word.
    std::filesystem::create_directories(m_dir / "folder.zip");
    const std::string skin = (m_dir / "skin").string();
    std::filesystem::create_directories(skin);
    std::ofstream(m_dir / "skin" / "Bad.xml") << "not markup <<<";
    std::ofstream(m_dir / "damaged.zip") << "PK\x03\x04 this is no archive";
    struct Case {
        std::string skin;
        const char* layout;
        const char* says;
    };
    const Case cases[] = {
        {(m_dir / "folder.zip").string(), "MsgWnd.xml", "cannot read the skin"},
        {(m_dir / "damaged.zip").string(), "MsgWnd.xml", "cannot read MsgWnd.xml"},
        {skin, "Bad.xml", "cannot read Bad.xml: "},
        {skin, "None.xml", "cannot read None.xml: "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(std::string(c.layout) + " --out '" + Png("x.png") + "'", c.skin), 1)
            << c.skin << c.layout;
        std::ifstream err(m_dir / "err.txt");
        const std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.says), std::string::npos) << c.layout << " printed:\n" << text;
    }
    EXPECT_FALSE(std::filesystem::exists(Png("x.png")));
    EXPECT_EQ(Run("MsgWnd.xml --out '" + (m_dir / "no" / "such" / "x.png").string() + "'"), 1);
}

TEST_F(SkinPreviewTest, HoverAndPressAimAtThePartOfAControlInsideTheWindow) {
    // Controls that reach beyond the window, as far as the int range goes: the pointer goes to
    // the visible part, and a control with none is reported, without arithmetic overflow.
    const std::string skin = (m_dir / "skin").string();
    std::filesystem::create_directories(skin);
    std::ofstream(m_dir / "skin" / "F.xml")
        << "<Window size=\"100,50\"><VerticalLayout>"
           "<Button name=\"far\" float=\"true\" pos=\"2147483000,0,2147483647,20\"/>"
           "<Button name=\"half\" float=\"true\" pos=\"60,0,300,50\" bkcolor=\"#FF0000FF\" "
           "hotbkcolor=\"#FF00FF00\"/></VerticalLayout></Window>";
    EXPECT_EQ(Run("F.xml --hover far --out '" + Png("x.png") + "'", skin), 2);
    std::ifstream err(m_dir / "err.txt");
    const std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("far is not on screen"), std::string::npos) << text;
    ASSERT_EQ(Run("F.xml --hover half --out '" + Png("h.png") + "'", skin), 0);
    const Picture shot(Png("h.png"));
    EXPECT_TRUE(Near(shot.At(80, 25), 0xFF00FF00u)) << std::hex << shot.At(80, 25);
}
