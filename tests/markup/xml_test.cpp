// The XML wrappers over pugixml.
#include "tests/markup/markup_test_util.h"
#include "ui/markup/UIMarkup.h"

// Each case is the same document, with the same two CJK characters in its text attribute, stored
// three ways: as bare UTF-8, as UTF-8 behind a byte-order mark, and as UTF-16 with a mark. The
// load must detect each form from the bytes alone and give back the same wide value.
TEST(XmlDocument, DetectsEncodingsAndKeepsLibraryTexts) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-8 without declaration or mark",
         "<Language><Text id=\"2\" text=\"\xe7\xab\x8b\xe5\x8d\xb3\"/></Language>"},
        {"UTF-8 with mark",
         "\xef\xbb\xbf<Language><Text id=\"2\" text=\"\xe7\xab\x8b\xe5\x8d\xb3\"/></Language>"},
        {"UTF-16LE with mark",
         [] {
             std::u16string s = u"\ufeff<Language><Text id=\"2\" text=\"\u7acb\u5373\"/></Language>";
             // Copies the UTF-16 code units out as raw bytes in host order, two per unit, which
             // the case name takes to be little-endian; the leading U+FEFF becomes the byte-order
             // mark.
             return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXmlDocumentUI doc;
        // On failure the parser's message is printed next to the case name.
        ASSERT_TRUE(doc.load_buffer(c.bytes.data(), c.bytes.size())) << doc.GetError();
        CXmlAttributeUI text = doc.child(L"Language").child(L"Text").attribute(L"text");
        EXPECT_STREQ(text.value().GetData(), L"\u7acb\u5373");
    }
}

TEST(XmlDocument, ParsesInstallerQuirksAndReportsErrors) {
    CXmlDocumentUI doc;
    // These are values the installer's layouts contain: a raw '<' inside an attribute, a &quot;
    // entity, and a newline inside a value that reads back as a single space.
    ASSERT_TRUE(doc.load_string(L"<?xml version=\"1.0\"?><!-- c --><Window a=\"<User License Agreement>\" "
                                L"b=\"x=&quot;1&quot;\" c=\"l1\nl2\"/>"));
    CXmlNodeUI window = doc.child(L"Window");
    EXPECT_STREQ(window.attribute(L"a").value().GetData(), L"<User License Agreement>");
    EXPECT_STREQ(window.attribute(L"b").value().GetData(), L"x=\"1\"");
    EXPECT_STREQ(window.attribute(L"c").value().GetData(), L"l1 l2");
    // The declaration and the comment stay in the tree as the document's first two children, ahead
    // of the element.
    EXPECT_EQ(doc.first_child().type(), node_declaration_ui);
    EXPECT_EQ(doc.first_child().next_sibling().type(), node_comment_ui);
    EXPECT_TRUE(doc.child(L"window").empty()) << "child names are matched exactly";

    struct Case {
        const char* text;
        const wchar_t* error;
    } cases[] = {
        {"<a b=c/>", L"Error parsing element attribute"},
        {"<a><b></a>", L"Start-end tags mismatch"},
        {"", L"No document element found"},
        {"<a x=\"1\"", L"Error parsing start element tag"},
    };
    // Each malformed input must fail with its own message and leave a document with no children;
    // the empty string reaches the parser with length zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CXmlDocumentUI failed;
        EXPECT_FALSE(failed.load_buffer(c.text, strlen(c.text)));
        EXPECT_STREQ(failed.GetError(), c.error);
        EXPECT_TRUE(failed.first_child().empty());
    }
    // A later success keeps the first failure's text.
    CXmlDocumentUI again;
    EXPECT_FALSE(again.load_buffer("<a>", 3));
    // Kept in a CUIString so it can still be compared after the next load on the same document.
    CUIString first = again.GetError();
    EXPECT_TRUE(again.load_buffer("<a/>", 4));
    EXPECT_STREQ(again.GetError(), first.GetData());
}

// Colours take a '#' or '0x' hex prefix and skip leading blanks. A value that does not parse and
// an attribute that is absent both read as 0, even with 7 passed as the default.
TEST(XmlAttribute, ReadsFrameworkValueFormats) {
    CXmlDocumentUI doc;
    ASSERT_TRUE(
        doc.load_string(L"<W c1=\"#FFB9B9B9\" c2=\"0x5078DE\" c3=\"  #10\" c4=\"zz\" r1=\"0,0,0,416\" "
                        L"r2=\"20,0\" p=\"650,416\" e=\"\" n=\"0x10\" b=\"yes\" neg=\"-5,-6\"/>"));
    CXmlNodeUI w = doc.child(L"W");
    EXPECT_EQ(w.attribute(L"c1").as_uicolor(), 0xFFB9B9B9u);
    EXPECT_EQ(w.attribute(L"c2").as_uicolor(), 0x5078DEu);
    EXPECT_EQ(w.attribute(L"c3").as_uicolor(), 0x10u);
    EXPECT_EQ(w.attribute(L"c4").as_uicolor(7), 0u);
    EXPECT_EQ(w.attribute(L"absent").as_uicolor(7), 0u);
    RECT r = w.attribute(L"r1").as_rect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 416);
    // Only two numbers are given, so left and top are 20 and 0, and the missing right and bottom
    // come back as 0 rather than the default 9.
    r = w.attribute(L"r2").as_rect(9, 9, 9, 9);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
    POINT p = w.attribute(L"p").as_point();
    EXPECT_EQ(p.x, 650);
    EXPECT_EQ(p.y, 416);
    // An empty value yields the given defaults, 3 and 4.
    p = w.attribute(L"e").as_point(3, 4);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    SIZE s = w.attribute(L"neg").as_size();
    EXPECT_EQ(s.cx, -5);
    EXPECT_EQ(s.cy, -6);
    // '0x10' is read as hex, giving 16.
    EXPECT_EQ(w.attribute(L"n").as_int(), 16);
    EXPECT_TRUE(w.attribute(L"b").as_bool());
    EXPECT_STREQ(w.attribute(L"absent").as_string(L"dflt").GetData(), L"dflt");

    // When written back, a colour becomes '0x' plus eight hex digits, and a RECT becomes its four
    // fields joined by commas, negatives included.
    CXmlAttributeUI a = w.append_attribute(L"out");
    a.set_uicolor(0x5078DE);
    EXPECT_STREQ(a.value().GetData(), L"0x005078DE");
    a.set_value(RECT{1, -2, 3, 4});
    EXPECT_STREQ(a.value().GetData(), L"1,-2,3,4");
}

// load_file resolves a bare name against the resource path set through CPaintManagerUI, so the
// path is switched from the skin folder to the output folder before rereading. The appended CJK
// title must survive the save and the reload, and a name that is not found fails with the
// file-open message.
TEST_F(SkinTest, LoadFileUsesSkinLookupAndSavesUtf8) {
    WriteFile("skin/w.xml", "<Window caption=\"0,0,0,30\"/>");
    CPaintManagerUI::SetResourcePath((Folder() + L"skin").c_str());
    CXmlDocumentUI doc;
    ASSERT_TRUE(doc.load_file(L"w.xml"));
    EXPECT_STREQ(doc.child(L"Window").attribute(L"caption").value().GetData(), L"0,0,0,30");
    doc.child(L"Window").append_attribute(L"title").set_value(L"\u5b89\u88c5");
    ASSERT_TRUE(doc.save_file((Folder() + L"out.xml").c_str()));
    CXmlDocumentUI reread;
    CPaintManagerUI::SetResourcePath(Folder().c_str());
    ASSERT_TRUE(reread.load_file(L"out.xml"));
    EXPECT_STREQ(reread.child(L"Window").attribute(L"title").value().GetData(), L"\u5b89\u88c5");

    CXmlDocumentUI missing;
    EXPECT_FALSE(missing.load_file(L"nothing.xml"));
    EXPECT_STREQ(missing.GetError(), L"Error opening file");
}
