// HTTP helper: the option recipe, HTTPS-only redirects, caps, time limits and text conversions.
#include "installer_test_support.h"

#include "installer/HttpTransfer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>
#include <unistd.h>

using installertest::InstallerTest;

namespace {

// Each target is pre-filled with '#', so building std::wstring(target) also checks that a
// terminator was written.
TEST(TextConversion, Utf8ToWideKeepsCapacityMinusOneAndTerminates) {
    struct Case {
        const char* source;
        size_t capacity;
        std::wstring expected;
    };
    const std::string long600(600, 'a');
    // Capacity counts the terminator: 520 keeps 519 of the 600 characters, and capacity 1 leaves
    // only the terminator.
    const Case cases[] = {
        {long600.c_str(), 520, std::wstring(519, L'a')},
        {"https://example.test/a", 520, L"https://example.test/a"},
        {"\xE4\xB8\xAD\xE6\x96\x87", 2, L"\u4E2D"}, // 中文 into room for one character
        {"\xF0\x9F\x98\x80x", 2, L"\U0001F600"},    // a character outside the BMP is one wchar_t here
        {"abc", 1, L""},
        {"", 8, L""},
        {nullptr, 8, L""},
        {"a\xFF"
         "b",
         8, L"a\uFFFDb"}, // invalid UTF-8 becomes the replacement character
    };
    for (const auto& c : cases) {
        wchar_t target[600];
        wmemset(target, L'#', 600);
        // The function returns its target pointer.
        EXPECT_EQ(Utf8ToWide(target, c.source, c.capacity), target);
        EXPECT_EQ(std::wstring(target), c.expected)
            << (c.source ? c.source : "(null)") << " / " << c.capacity;
    }
    // Capacity 0 writes nothing, not even a terminator.
    wchar_t untouched[2] = {L'#', L'#'};
    Utf8ToWide(untouched, "abc", 0);
    EXPECT_EQ(untouched[0], L'#');
}

TEST(TextConversion, WideToUtf8NeverCutsACharacterInHalf) {
    struct Case {
        const wchar_t* source;
        size_t capacity;
        std::string expected;
    };
    const std::wstring long600(600, L'x');
    // Capacity counts the terminator. A three-byte character needs 3 + 1 bytes, so 7 fits both
    // characters, 4 to 6 fit one and 3 fits none. 'a' followed by the four-byte U+1F600 needs 1 +
    // 4 + 1 = 6.
    const Case cases[] = {
        {long600.c_str(), 520, std::string(519, 'x')},
        {L"\u4E2D\u6587", 7, "\xE4\xB8\xAD\xE6\x96\x87"}, // exact fit
        {L"\u4E2D\u6587", 6, "\xE4\xB8\xAD"}, // five bytes of room: the whole first character only
        {L"\u4E2D\u6587", 5, "\xE4\xB8\xAD"},
        {L"\u4E2D\u6587", 4, "\xE4\xB8\xAD"},
        {L"\u4E2D\u6587", 3, ""},
        {L"a\U0001F600", 4, "a"},
        {L"a\U0001F600", 6, "a\xF0\x9F\x98\x80"},
        {L"", 4, ""},
        {nullptr, 4, ""},
    };
    for (const auto& c : cases) {
        char target[600];
        memset(target, '#', sizeof target);
        EXPECT_EQ(WideToUtf8(target, c.source, c.capacity), target);
        EXPECT_EQ(std::string(target), c.expected) << c.capacity;
    }
    char untouched[2] = {'#', '#'};
    WideToUtf8(untouched, L"abc", 0);
    EXPECT_EQ(untouched[0], '#');
}

// AppendToBuffer follows curl's write-callback rule: it returns size x count when it takes the
// bytes and 0 to refuse them. A refusal leaves the buffer unchanged.
TEST(AnswerCollector, CollectsPiecesInOrderAndRefusesToPassItsCap) {
    AnswerBuffer buffer;
    char a[] = "{\"state\":", b[] = "0}";
    EXPECT_EQ(AppendToBuffer(a, 1, strlen(a), &buffer), strlen(a));
    EXPECT_EQ(AppendToBuffer(b, 1, strlen(b), &buffer), strlen(b));
    EXPECT_EQ(buffer.bytes, "{\"state\":0}");

    AnswerBuffer capped;
    // limit is the largest total the buffer may reach: 6 + 4 bytes are accepted, 6 + 5 are
    // refused.
    capped.limit = 10;
    char six[] = "123456", five[] = "abcde";
    EXPECT_EQ(AppendToBuffer(six, 1, 6, &capped), 6u);
    EXPECT_EQ(AppendToBuffer(five, 1, 5, &capped), 0u); // the library then fails the transfer
    EXPECT_EQ(capped.bytes, "123456");
    EXPECT_EQ(AppendToBuffer(six, 2, 2, &capped), 4u);            // exactly up to the cap is fine
    EXPECT_EQ(AppendToBuffer(six, SIZE_MAX / 2, 3, &capped), 0u); // size x count would overflow
    EXPECT_EQ(capped.bytes.size(), 10u);
}

// get sends no headers and an empty body, and trusts only the test CA. library_ holds the HTTP
// library for each test's lifetime.
class Transfers : public InstallerTest {
protected:
    int get(const std::string& address, AnswerBuffer& answer, long timeoutMs = 10000,
            long* status = nullptr) {
        return TextRequest("GET", address.c_str(), nullptr, "", answer,
                           TransferSettings{std::string(DEMO_CERT_DIR) + "/ca.crt", timeoutMs}, status);
    }
    HttpLibraryUse library_;
};

TEST_F(Transfers, TextRequestFollowsRedirectsAndSpeaksHttpsWithoutScheme) {
    auto& service = startService();
    AnswerBuffer answer;
    // 64 MiB, so the whole package fits under the cap.
    answer.limit = 64u << 20;
    long status = 0;
    // No scheme: the default protocol is https. The address redirects once to the package.
    EXPECT_EQ(get(service.HostAndPort() + "/velmio/package/latest", answer, 10000, &status), CURLE_OK);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(answer.bytes.size(), service.PackageSize());
    // The first four bytes are the ELF magic, which shows the package itself arrived rather than
    // the redirect response.
    EXPECT_EQ(answer.bytes.substr(0, 4), "\x7F"
                                         "ELF");
}

TEST_F(Transfers, EveryTransferRefusesWhatIsNotVerifiedHttps) {
    auto& service = startService();
    struct Case {
        demo::Fault fault;
        std::string address;
        int expected;
    };
    const std::string base = service.BaseUrl();
    const Case cases[] = {
        {demo::Fault::RedirectHttp, base + "/velmio/package/quorvel_online.exe", CURLE_UNSUPPORTED_PROTOCOL},
        {demo::Fault::RedirectLoop, base + "/velmio/getDownUrl?softType=VELMIOQUORVEL",
         CURLE_TOO_MANY_REDIRECTS},
        {demo::Fault::ForeignCert, base + "/cityjson/getip.aspx", CURLE_PEER_FAILED_VERIFICATION},
        {demo::Fault::WrongHost, base + "/cityjson/getip.aspx", CURLE_PEER_FAILED_VERIFICATION},
        {demo::Fault::HugeAnswer, base + "/velmio/getDownUrl?softType=VELMIOQUORVEL", CURLE_WRITE_ERROR},
    };
    // Each fault is switched off before the next case, so only one is on for each request.
    for (const auto& c : cases) {
        ASSERT_TRUE(service.SetFault(c.fault, true));
        AnswerBuffer answer;
        EXPECT_EQ(get(c.address, answer), c.expected) << demo::FaultName(c.fault);
        // Even a refused transfer keeps the answer within kTextAnswerLimit.
        EXPECT_LE(answer.bytes.size(), kTextAnswerLimit);
        ASSERT_TRUE(service.SetFault(c.fault, false));
    }
    AnswerBuffer plain;
    EXPECT_EQ(get("http://" + service.HostAndPort() + "/cityjson/getip.aspx", plain),
              CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_EQ(get("ftp://" + service.HostAndPort() + "/x", plain), CURLE_UNSUPPORTED_PROTOCOL);
    // Each redirect was followed at most the cap's number of times.
    size_t loops = 0;
    for (const auto& r : service.Requests())
        loops += r.target.find("getDownUrl") != std::string::npos;
    // With RedirectLoop, the first request and kMaxRedirects followed redirects each hit
    // getDownUrl, so a cap of 5 gives 6. HugeAnswer adds one more.
    EXPECT_EQ(loops, static_cast<size_t>(kMaxRedirects + 1 + 1)); // the loop, and the huge answer
}

TEST_F(Transfers, TextRequestPostsTheBodyWithItsHeaderAndEndsAtItsTimeLimit) {
    auto& service = startService();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    AnswerBuffer answer;
    const std::string body =
        "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL\",\"ip\":\"1.2.3.4\"}";
    EXPECT_EQ(TextRequest("POST", (service.BaseUrl() + "/client/userOperating").c_str(), headers,
                          body.c_str(), answer,
                          TransferSettings{std::string(DEMO_CERT_DIR) + "/ca.crt", 10000}),
              CURLE_OK);
    curl_slist_free_all(headers);
    ASSERT_TRUE(service.WaitForReports(1, std::chrono::seconds(5)));
    EXPECT_EQ(service.Reports().at(0), body);

    service.SetFault(demo::Fault::Slow, true);
    // A 20 s delay against a 300 ms limit: the request must end with a timeout long before the
    // delay runs out.
    service.SetSlowDelay(std::chrono::seconds(20));
    AnswerBuffer late;
    EXPECT_EQ(get(service.BaseUrl() + "/cityjson/getip.aspx", late, 300), CURLE_OPERATION_TIMEDOUT);
}

// Data for the progress callback: it counts calls, keeps the last nonzero total, and returns 1 to
// abort once now reaches stopAfter. A stopAfter of 0 never aborts.
struct FileSink {
    static int progress(void* data, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
        auto* self = static_cast<FileSink*>(data);
        self->calls++;
        // curl reports a total of 0 while the size is unknown, so only real totals are kept.
        if (total > 0) self->lastTotal = total;
        return self->stopAfter > 0 && now >= self->stopAfter ? 1 : 0;
    }
    int calls = 0;
    curl_off_t lastTotal = 0;
    curl_off_t stopAfter = 0;
};

TEST_F(Transfers, FileDownloadWritesOnlyAPackageAndContinuesARange) {
    auto& service = startService();
    const std::string path = root_ + "/download.bin";
    const std::string address = service.BaseUrl() + "/velmio/package/quorvel_online.exe";
    const std::string whole = installertest::readFile(DEMO_SETUP);
    // Opens path in the given mode ("wb" starts over, "ab" appends after the earlier bytes) and
    // runs one FileDownload from byte from. It then closes both the handle and the file.
    auto download = [&](const char* mode, curl_off_t from, FileSink& sink, long stall = 60) {
        FILE* file = fopen(path.c_str(), mode);
        CURL* handle = curl_easy_init();
        DownloadSettings settings;
        settings.caBundle = std::string(DEMO_CERT_DIR) + "/ca.crt";
        settings.resumeFrom = from;
        settings.stallSeconds = stall;
        const int result = FileDownload(handle, address.c_str(), file, &FileSink::progress, &sink, settings);
        curl_easy_cleanup(handle);
        fclose(file);
        return result;
    };

    // An error status writes nothing: the error page is no package.
    service.SetFault(demo::Fault::Package404, true);
    FileSink sink404;
    EXPECT_EQ(download("wb", 0, sink404), CURLE_HTTP_RETURNED_ERROR);
    EXPECT_EQ(installertest::readFile(path), "");
    service.SetFault(demo::Fault::Package404, false);

    // The first half, then the rest with a range request.
    FileSink first;
    first.stopAfter = static_cast<curl_off_t>(service.PackageSize() / 2);
    // The abort lands near the midpoint. The checks below only need a partial file, strictly
    // between 0 and the whole size.
    EXPECT_EQ(download("wb", 0, first), CURLE_ABORTED_BY_CALLBACK);
    const size_t have = installertest::readFile(path).size();
    ASSERT_GT(have, 0u);
    ASSERT_LT(have, whole.size());
    FileSink rest;
    EXPECT_EQ(download("ab", static_cast<curl_off_t>(have), rest), CURLE_OK);
    // After the range request, the reported total is what remains: a 1000-byte package with 480
    // bytes kept reports 520.
    EXPECT_EQ(rest.lastTotal, static_cast<curl_off_t>(whole.size() - have));
    EXPECT_TRUE(installertest::readFile(path) == whole);
    EXPECT_EQ(service.Requests().back().range, "bytes=" + std::to_string(have) + "-");

    // A server that ignores ranges is refused rather than appended twice.
    service.SetFault(demo::Fault::NoRange, true);
    FileSink ignored;
    // If the ignored range were accepted, the whole package would be appended after its own bytes.
    // Instead the file must stay byte-for-byte the same.
    EXPECT_EQ(download("ab", 100, ignored), CURLE_RANGE_ERROR);
    EXPECT_TRUE(installertest::readFile(path) == whole);
    service.SetFault(demo::Fault::NoRange, false);

    // No byte for the stall time: the transfer fails instead of hanging.
    service.SetFault(demo::Fault::Stall, true);
    service.SetStallHold(std::chrono::seconds(30));
    FileSink stalled;
    // A stall time of 1 s against a 30 s hold makes the download time out.
    EXPECT_EQ(download("wb", 0, stalled, 1), CURLE_OPERATION_TIMEDOUT);
}

} // namespace

namespace {

TEST(TransferLibrary, StartsAndEndsSafelyFromAnyThread) {
    // Window, worker and report threads each hold the library started; that needs a thread-safe start.
    EXPECT_TRUE(curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_THREADSAFE);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            for (int j = 0; j < 50; ++j) {
                // Each iteration starts and ends the library around one handle: 50 times per
                // thread across four threads at once.
                HttpLibraryUse use;
                CURL* handle = curl_easy_init();
                EXPECT_NE(handle, nullptr);
                curl_easy_cleanup(handle);
            }
        });
    for (auto& t : threads)
        t.join();
}

TEST(DiagnosticLogLines, TaggedStampedAndSafe) {
    char pattern[] = "/tmp/installer-log.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/quorvel-setup.log";
    {
        DiagnosticLog log(path);
        // Printable turns the CR and LF into '?', so the address cannot begin a second log line.
        log.Write("worker", "download " + DiagnosticLog::Printable("https://x.test/\r\nInjected: 1"));
        // A limit of 10 keeps ten characters and marks the cut with "...".
        log.Write("report", DiagnosticLog::Printable(std::string(400, 'a'), 10));
        log.Write("address",
                  DiagnosticLog::Printable("\xE4\xB8\xAD\xE6\x96\x87", 4)); // 中文 cut after one character
    }
    const std::string text = installertest::readFile(path);
    // Each line is a stamp ending in ']', then the tag padded with spaces to eight characters,
    // then the text.
    EXPECT_NE(text.find("] worker  download https://x.test/??Injected: 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] report  aaaaaaaaaa...\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] address \xE4\xB8\xAD...\n"), std::string::npos) << text;
    // One line per Write.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    EXPECT_EQ(DiagnosticLog::DefaultPath().filename(), "quorvel-setup.log");
    // A log that cannot be opened writes nothing and does not fail.
    DiagnosticLog nowhere("/nonexistent-folder/quorvel-setup.log");
    nowhere.Write("worker", "lost");
    // A link planted under the log's name (the temp folder is shared) is never followed: the file it
    // points at keeps its bytes.
    const std::string victim = std::string(pattern) + "/victim";
    std::ofstream(victim) << "precious";
    std::remove(path.c_str());
    // The log's path now names a symbolic link to victim.
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    {
        DiagnosticLog planted(path);
        planted.Write("worker", "must not land");
    }
    EXPECT_EQ(installertest::readFile(victim), "precious");
    std::remove(victim.c_str());
    std::remove(path.c_str());
    // std::remove on a folder removes it once the folder is empty.
    std::remove(pattern);
}

} // namespace

namespace {

class HostileTransfers : public InstallerTest {
protected:
    HttpLibraryUse library_;
};

TEST_F(HostileTransfers, OddAddressesBodiesAndStreamsFailCleanly) {
    const TransferSettings settings{std::string(DEMO_CERT_DIR) + "/ca.crt", 5000};
    struct Case {
        const char* address;
        int expected;
    };
    // A 200000-character path to port 1: an address this long still parses, so it fails only when
    // connecting.
    const std::string huge = "https://127.0.0.1:1/" + std::string(200000, 'a');
    const Case cases[] = {
        {nullptr, CURLE_URL_MALFORMAT},
        {"", CURLE_URL_MALFORMAT},
        {"https://[::1", CURLE_URL_MALFORMAT},
        {"https://127.0.0.1:99999/", CURLE_URL_MALFORMAT},
        {"file:///etc/passwd", CURLE_UNSUPPORTED_PROTOCOL},
        {"gopher://127.0.0.1/", CURLE_UNSUPPORTED_PROTOCOL},
        {"https://127.0.0.1:1/", CURLE_COULDNT_CONNECT},
        {huge.c_str(), CURLE_COULDNT_CONNECT},
    };
    for (const auto& c : cases) {
        AnswerBuffer answer;
        // Null and empty addresses and bodies are accepted as input. Whatever the failure, no
        // bytes end up in the answer.
        EXPECT_EQ(TextRequest("GET", c.address, nullptr, nullptr, answer, settings), c.expected)
            << (c.address ? std::string(c.address).substr(0, 40) : "(null)");
        EXPECT_TRUE(answer.bytes.empty());
    }

    auto& service = startService();
    CURL* handle = curl_easy_init();
    DownloadSettings download;
    download.caBundle = settings.caBundle;
    const std::string address = service.BaseUrl() + "/velmio/package/quorvel_online.exe";
    // A null file is refused as a bad argument, and a null handle gives kNoTransfer.
    EXPECT_EQ(FileDownload(handle, address.c_str(), nullptr, nullptr, nullptr, download),
              CURLE_BAD_FUNCTION_ARGUMENT);
    curl_easy_cleanup(handle);
    FILE* sink = std::fopen("/dev/null", "wb");
    EXPECT_EQ(FileDownload(nullptr, address.c_str(), sink, nullptr, nullptr, download), kNoTransfer);
    std::fclose(sink);
    // A POST without a body sends an empty one instead of waiting for one.
    AnswerBuffer answer;
    EXPECT_EQ(TextRequest("POST", (service.BaseUrl() + "/client/userOperating").c_str(), nullptr, nullptr,
                          answer, settings),
              CURLE_OK);
    ASSERT_TRUE(service.WaitForReports(1, std::chrono::seconds(5)));
    // The recorded report is empty text.
    EXPECT_EQ(service.Reports().at(0), "");
}

} // namespace
