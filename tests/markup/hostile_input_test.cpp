// Damaged and hostile input for the skin readers: deterministic mutations of valid fixtures
// (fixed seed) plus hand-made cases. Every read must end in a clean result: the original
// bytes or a reported failure.
#include "tests/markup/markup_test_util.h"
#include "tests/markup/zip_builder.h"
#include "ui/markup/UILanguage.h"
#include "ui/markup/UIMarkup.h"
#include "ui/markup/UISkinFile.h"
#include "ui/markup/ZipArchive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using ziptest::Build;
using ziptest::Entry;

namespace {

// A small deterministic generator (the tests must repeat exactly).
class Rng {
public:
    // The whole sequence depends only on the seed, so a failing round can be repeated by rerunning
    // with the same seed and counting to that round number.
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint32_t Next() {
        // One 64-bit linear congruential step; unsigned overflow wraps modulo 2^64, which the step
        // relies on.
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        // Keeps only the top 31 bits, because the low bits of a power-of-two-modulus generator
        // repeat with short periods.
        return static_cast<uint32_t>(m_state >> 33);
    }
    // Guards n == 0 so the modulo never divides by zero; the slight bias of % does not matter for
    // picking damage.
    size_t Below(size_t n) { return n == 0 ? 0 : Next() % n; }

private:
    uint64_t m_state;
};

// One to three damages: flipped bytes, extreme 16/32-bit fields, a cut, or inserted bytes.
std::string Mutate(const std::string& in, Rng& rng) {
    std::string s = in;
    // One to three rounds; the loop also stops once a cut has emptied the string, since no byte is
    // left to damage.
    int rounds = 1 + static_cast<int>(rng.Below(3));
    for (int r = 0; r < rounds && !s.empty(); r++) {
        size_t at = rng.Below(s.size());
        switch (rng.Below(6)) {
        case 0:
            // Flips exactly one bit of the chosen byte.
            s[at] = static_cast<char>(s[at] ^ (1u << rng.Below(8)));
            break;
        case 1:
            // Replaces the byte with the low 8 bits of a fresh random value.
            s[at] = static_cast<char>(rng.Next());
            break;
        case 2: {
            static const uint32_t kExtremes[] = {0,      1,          0x7f,       0xff,
                                                 0xffff, 0x7fffffff, 0xffffffff, 0xfffffff0};
            // Writes a boundary value little-endian, the byte order of ZIP length, count and
            // offset fields, so those fields get impossible values. For example, 0xfffffff0 at
            // width 2 writes f0 ff. Bytes that would fall past the end are skipped, not appended.
            uint32_t v = kExtremes[rng.Below(8)];
            size_t width = rng.Below(2) ? 2 : 4;
            for (size_t i = 0; i < width && at + i < s.size(); i++)
                s[at + i] = static_cast<char>(v >> (8 * i));
            break;
        }
        case 3:
            // Truncates at the chosen position; at position 0 this empties the string and ends the
            // rounds.
            s.resize(at);
            break;
        case 4:
            // Inserts a run of 1 to 8 copies of one random byte, which shifts every later offset
            // in the archive.
            s.insert(at, std::string(1 + rng.Below(8), static_cast<char>(rng.Next())));
            break;
        default:
            // Removes 1 to 16 bytes; erase clamps the count at the string's end.
            s.erase(at, 1 + rng.Below(16));
            break;
        }
    }
    return s;
}

// Builds n bytes in which every fifth byte (i = 0, 5, 10, ...) comes from an LCG and the rest
// cycle through 'a' to 'q'. Deflate compresses this data but cannot fully predict it, and the same
// seed always gives the same bytes.
std::string Pattern(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        // The seed advances for every byte, so a longer n keeps all earlier bytes unchanged.
        s[i] = static_cast<char>((i % 5 == 0) ? (seed >> 16) : 'a' + (i % 17));
    }
    return s;
}

// Reads an entry in bounded steps, as a reader that does not trust the declared size.
ZipResult ReadBounded(ZipArchive& zip, int index, std::string& out) {
    // Clears first so the result holds only the bytes delivered by this read.
    out.clear();
    char buf[4096];
    // At most 64 reads of 4096 bytes (262144 bytes) bound the loop even when an entry claims a
    // huge size. The largest fixture, 9000 bytes, needs three reads: 4096, 4096 and 808.
    for (int step = 0; step < 64; step++) {
        DWORD written = 0;
        ZipResult r = zip.ReadEntry(index, buf, sizeof buf, &written);
        // The reader must never report more bytes than the buffer it was given.
        EXPECT_LE(written, sizeof buf);
        out.append(buf, written);
        // Any result other than MoreData ends the read, whether it is Complete or an error.
        if (r != ZipResult::MoreData) return r;
    }
    // The step limit ran out; MoreData makes the caller count it as not complete.
    return ZipResult::MoreData;
}

const char kPassword[] = "s3cret";

std::vector<Entry> ZipFixtureEntries() {
    // The third field selects the ZIP method, 8 for deflate and 0 for stored. The encrypted entry
    // uses kPassword, which the tests also pass when opening, and the empty entry checks a
    // zero-length read.
    std::vector<Entry> entries{{"skin/a.xml", "<Window size=\"10,20\"><Control /></Window>", 8},
                               {"stored.txt", Pattern(300, 7), 0},
                               {"big.bin", Pattern(9000, 11), 8},
                               {"secret.xml", Pattern(200, 13), 8, kPassword},
                               {"empty.txt", "", 0}};
    return entries;
}

} // namespace

TEST(HostileInput, MutatedZipArchivesReadBackIntactOrFail) {
    const std::vector<Entry> entries = ZipFixtureEntries();
    // The prefix and comment put extra bytes before and after the archive, so mutations also land
    // where the reader must look for the end record.
    const std::string valid = Build(entries, "PREFIX", "comment");
    Rng rng(0x5eed);
    int opened = 0, complete = 0, failed = 0;
    for (int round = 0; round < 3000; round++) {
        std::string bytes = Mutate(valid, rng);
        // Null means the damaged bytes were refused at open; only archives that open go on to
        // entry reads.
        auto zip = ZipArchive::OpenMemory(bytes.data(), bytes.size(), kPassword);
        if (!zip) continue;
        opened++;
        // Caps the loop at 16 entries, because a mutated count field can claim far more entries
        // than exist.
        for (int i = 0; i < zip->GetEntryCount() && i < 16; i++) {
            ZipEntryInfo info;
            // An entry whose directory record can't be read is skipped and counted neither as
            // complete nor as failed.
            if (!zip->GetEntry(i, &info)) continue;
            std::string got;
            ZipResult r = ReadBounded(*zip, i, got);
            // Errors and a runaway MoreData both count as failures.
            if (r != ZipResult::Complete) {
                failed++;
                continue;
            }
            complete++;
            // A complete read delivers the declared size, and only an entry's true bytes.
            EXPECT_EQ(got.size(), info.uncompressedSize) << "round " << round << " entry " << i;
            // A mutated directory can point entry i at another entry's data, so any fixture's
            // exact bytes are accepted, but never altered bytes.
            bool matches = false;
            for (const Entry& e : entries)
                matches = matches || got == e.data;
            EXPECT_TRUE(matches) << "round " << round << " entry " << i;
        }
    }
    // The mutations must reach both outcomes, or the loop tests nothing.
    EXPECT_GT(opened, 1000);
    EXPECT_GT(complete, 1000);
    EXPECT_GT(failed, 100);
}

TEST(HostileInput, NastyZipArchivesFailCleanly) {
    std::string one = Build({{"a.txt", "hello", 0}});
    size_t dir = one.size() - 22 - 46 - 5 - 3; // the directory entry of the only file (name, comment)
    auto with = [&](size_t at, uint32_t value, size_t width) {
        std::string s = one;
        for (size_t i = 0; i < width; i++)
            s[at + i] = static_cast<char>(value >> (8 * i));
        return s;
    };
    std::string deflated = Build({{"d.txt", Pattern(4000, 3), 8}});
    std::string flipped = deflated;
    flipped[60] = static_cast<char>(flipped[60] ^ 0x01); // still a stream, but the wrong bytes
    // Offsets follow the ZIP end record (+8 and +10 entry counts, +12 directory size, +16
    // directory offset) and the directory entry (+20 compressed size, +24 uncompressed size, +28
    // name length, +42 local header offset). The field opens says whether OpenMemory must accept
    // the bytes. In the entry-count case, 0x0300 at width 2 writes 00 03, matching the replaced
    // total, so both counts say 768 while only one entry exists.
    struct Case {
        const char* what;
        std::string bytes;
        bool opens;
    } cases[] = {
        {"empty", "", false},
        {"end record only, cut", one.substr(one.size() - 10), false},
        {"directory offset past the end", with(one.size() - 22 + 16, 0x7fffffff, 4), false},
        {"directory size past the record", with(one.size() - 22 + 12, 0xffffffff, 4), false},
        {"name length past the end", with(dir + 28, 0xffff, 2), true},
        {"local offset past the end", with(dir + 42, 0xfffffff0, 4), true},
        {"huge declared size, stored", with(dir + 24, 0xffffffff, 4), true},
        {"huge declared sizes, both", with(dir + 20, 0xffffffff, 4), true},
        {"more entries than written",
         with(one.size() - 22 + 8, 0x0300, 2).replace(one.size() - 22 + 10, 2, "\x00\x03", 2), true},
        {"deflate data with a flipped bit", flipped, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto zip = ZipArchive::OpenMemory(c.bytes.data(), c.bytes.size(), nullptr);
        // ASSERT rather than EXPECT: a wrong open result ends the test, so a null archive is never
        // read.
        ASSERT_EQ(zip != nullptr, c.opens);
        if (!zip) continue;
        std::string got;
        // Reads the last entry the archive reports; every case that opens must end in DataError,
        // not in Complete or an endless MoreData.
        EXPECT_EQ(ReadBounded(*zip, zip->GetEntryCount() - 1, got), ZipResult::DataError);
    }
}

namespace {

// Combines a declaration, a comment, entity references, escaped bytes in a value, CDATA and nested
// elements with color, rect and size attributes, so mutations reach each part of the reader.
const char kMarkup[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- main -->\n"
    "<Window size=\"650,416\" caption=\"0,0,0,40\" defaultfontcolor=\"#FF101010\">"
    "<Font id=\"0\" name=\"Sans\" size=\"12\" /><Default name=\"Button\" value=\"height=&quot;20&quot;\" />"
    "<VerticalLayout pos=\"1,2,3,4\" bkcolor=\"0xFF00FF00\"><Label text=\"\xe7\xab\x8b&amp;&lt;x&gt;\" />"
    "<![CDATA[raw <data>]]><Button name=\"b\" padding=\"1,2,3,4\">text</Button></VerticalLayout></Window>";

// Starts with the UTF-8 byte order mark and includes a non-numeric id, so the language reader sees
// both.
const char kLanguage[] =
    "\xef\xbb\xbf<Language><Text id=\"1\" text=\"One\" tooltip=\"Tip\" />"
    "<Text id=\"2\" text=\"\xe4\xba\x8c\" tipvalue=\"v\" /><Text id=\"x\" text=\"zero\" />"
    "</Language>";

// Touches every node and attribute through the wrappers, as the builder does.
int Walk(CXmlNodeUI node, int depth = 0) {
    // Counts every node the walk visits at depths 0 to 63. The depth test in the loop stops
    // recursion below that, so very deep documents cannot exhaust the stack.
    int seen = 0;
    for (CXmlNodeUI child = node.first_child(); child && depth < 64; child = child.next_sibling()) {
        seen++;
        CUIString name = child.name();
        CUIString value = child.value();
        // The conversions run only to parse arbitrary attribute text; their results are discarded,
        // and the test needs only that each call returns.
        for (CXmlAttributeUI a = child.first_attribute(); a; a = a.next_attribute()) {
            CUIString text = a.value();
            (void)a.as_uicolor();
            (void)a.as_rect();
            (void)a.as_size();
            (void)a.as_int();
        }
        seen += Walk(child, depth + 1);
    }
    return seen;
}

// Makes little-endian UTF-16 with a byte order mark by pairing each byte with a zero byte; for
// example, "<a" becomes FF FE 3C 00 61 00.
std::string Utf16(const std::string& utf8) {
    std::string out("\xff\xfe", 2); // ASCII fixtures: one unit per byte
    for (char c : utf8) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

} // namespace

TEST(HostileInput, MutatedMarkupParsesOrReportsAnError) {
    // The third fixture is UTF-16, so mutations also damage the byte order mark and the two-byte
    // unit alignment.
    const std::string fixtures[] = {kMarkup, kLanguage,
                                    Utf16("<Window a=\"1\"><Control b=\"2,3\" /></Window>")};
    Rng rng(0xc0ffee);
    int ok = 0, failed = 0;
    for (int round = 0; round < 3000; round++) {
        // round % 3 cycles through the three fixtures, about 1000 rounds each.
        std::string bytes = Mutate(fixtures[round % 3], rng);
        CXmlDocumentUI doc;
        if (doc.load_buffer(bytes.data(), bytes.size())) {
            ok++;
            Walk(doc);
        } else {
            failed++;
            // A refused buffer must leave an error text and an empty document.
            EXPECT_NE(*doc.GetError(), L'\0') << "round " << round;
            EXPECT_TRUE(doc.first_child().empty()) << "round " << round;
        }
        // The language reader takes the same bytes: either a package from a <Language> root or nothing.
        CXmlDocumentUI lng;
        bool parsed = lng.load_buffer(bytes.data(), bytes.size());
        CLangPackageUI package;
        // LoadResource gets the root even when parsing failed, and must then return FALSE.
        BOOL loaded = package.LoadResource(lng.root());
        // The check fails if a package loads from a document without a Language child, or if one
        // with that child is refused.
        EXPECT_EQ(loaded != FALSE, parsed && !lng.child(L"Language").empty()) << "round " << round;
        (void)package.GetText(1);
    }
    // Each outcome needs over 300 hits in 3000 rounds.
    EXPECT_GT(ok, 300);
    EXPECT_GT(failed, 300);
}

TEST(HostileInput, NastyMarkupIsReadOrRefusedCleanly) {
    std::string deep;
    // 20000 open tags that are never closed; the reader must refuse them.
    for (int i = 0; i < 20000; i++)
        deep += "<a>";
    std::string deepClosed = deep;
    for (int i = 0; i < 20000; i++)
        deepClosed += "</a>";
    // A 2 MiB (2097152-byte) attribute value must still parse.
    std::string giant = "<Window text=\"" + std::string(2 * 1024 * 1024, 'x') + "\" />";
    struct Case {
        const char* what;
        std::string bytes;
        bool parses;
    } cases[] = {
        {"garbage", std::string("\x00\xff\xfe\x01\x80\x81<>", 9), false},
        {"UTF-8 mark only", "\xef\xbb\xbf", false},
        {"UTF-16 mark only", "\xff\xfe", false},
        {"UTF-16 odd length", Utf16("<a/>") + "x", true},
        {"UTF-32 mark, short", "\x00\x00\xfe\xff\x00", false},
        {"invalid UTF-8 in a value", "<a v=\"\xc3\x28\xf8\x88\x80\x80\x80\xed\xa0\x80\"/>", true},
        {"cut inside a tag", "<Window size=\"1", false},
        {"cut inside a comment", "<a><!-- ", false},
        {"unclosed, very deep", deep, false},
        {"closed, very deep", deepClosed, true},
        {"2 MiB attribute", giant, true},
        {"bad entity", "<a v=\"&#xFFFFFFFF;&#0;&bogus;\"/>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CXmlDocumentUI doc;
        // On a mismatch the parser's error text is printed.
        EXPECT_EQ(doc.load_buffer(c.bytes.data(), c.bytes.size()), c.parses) << doc.GetError();
        // Parsed cases must yield at least one node within Walk's 64-level reach; refused ones
        // leave no children.
        if (c.parses)
            EXPECT_GT(Walk(doc), 0);
        else
            EXPECT_TRUE(doc.first_child().empty());
    }
}

// Reuses SkinTest's temp folder and the Term and path reset in its TearDown.
class HostileSkinTest : public SkinTest {};

TEST_F(HostileSkinTest, MutatedArchiveInMemoryGivesTheFileOrAnError) {
    const std::vector<Entry> entries = ZipFixtureEntries();
    // Unlike the first test, this archive has no prefix or comment.
    const std::string valid = Build(entries);
    Rng rng(0xa11ce);
    int read = 0, refused = 0;
    for (int round = 0; round < 1500; round++) {
        std::string bytes = Mutate(valid, rng);
        // The password matches kPassword, so the encrypted entry is readable while intact.
        CPaintManagerUI::SetResourceZip(bytes.data(), static_cast<unsigned int>(bytes.size()), L"s3cret");
        for (const Entry& e : entries) {
            // Widens each name byte to a wchar_t, which works only because the fixture names are
            // ASCII.
            std::wstring name(e.name.begin(), e.name.end());
            SkinFileData data;
            CUIString error;
            if (ReadSkinFile(name.c_str(), data, error)) {
                read++;
                // ASSERT stops the test at the first wrong content.
                ASSERT_EQ(std::string(reinterpret_cast<const char*>(data.bytes.get()), data.size), e.data)
                    << "round " << round << " " << e.name;
                // The buffer holds one zero byte past data.size.
                EXPECT_EQ(data.bytes[data.size], 0);
            } else {
                refused++;
                EXPECT_FALSE(error.IsEmpty());
                // A refusal leaves no buffer behind.
                EXPECT_EQ(data.bytes, nullptr);
            }
        }
        // Term drops the archive so the next round's SetResourceZip takes effect; without it, a
        // second SetResourceZip keeps the first memory archive.
        CPaintManagerUI::Term();
    }
    EXPECT_GT(read, 1000);
    EXPECT_GT(refused, 1000);
}
