// Download-address answers: the table of accepted and rejected answers and the fallbacks.
#include "installer_test_support.h"

#include "installer/PackageAddresses.h"

using installertest::InstallerTest;

namespace {

// Every usable answer in this file must give back exactly these two addresses, and every refused
// answer must give something else, so a wrong acceptance shows up as a mismatch.
const char kOnline[] = "https://dl.example.test/pkg/quorvel_online.exe";
const char kOffline[] = "https://dl.example.test/pkg/quorvel_offline.exe";

// Builds the inner data object. Any extra text goes just before the closing brace, so it must
// begin with a comma; for example ",\"sha256\":12" yields
// {"onlineUrl":"…","offlineUrl":"…","sha256":12}.
std::string objectData(const std::string& extra = "") {
    return std::string("{\"onlineUrl\":\"") + kOnline + "\",\"offlineUrl\":\"" + kOffline + "\"" + extra +
           "}";
}

// Turns JSON text into one JSON string literal by escaping only quotes and backslashes, so {"a":1}
// becomes "{\"a\":1}". Applied twice, it gives a string whose content is again a string, which the
// table expects to be refused.
std::string quoted(const std::string& json) {
    std::string out = "\"";
    for (char c : json) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

TEST(AddressAnswer, TableOfAnswers) {
    struct Case {
        const char* name;
        std::string answer;
        bool usable;
    };
    const std::string data = objectData();
    // 100000 brackets opened and closed again, far past the nesting depth of 1000 that the later
    // rows probe, and with no object at the root.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Read together, the rows require these things. A missing state counts as 0, and only the
    // integer 0 passes. The data is an object, or a string holding exactly one object. Both
    // addresses are https strings. Comments and text after the root object are tolerated. A byte
    // order mark, a trailing comma or an embedded NUL is not.
    const Case cases[] = {
        {"data as object", "{\"state\":0,\"data\":" + data + "}", true},
        {"data as string", "{\"state\":0,\"data\":" + quoted(data) + "}", true},
        {"no state reads as 0", "{\"data\":" + data + "}", true},
        {"comments are allowed", "/* address */ {\"state\":0, // ok\n \"data\":" + data + "}", true},
        {"state 1", "{\"state\":1,\"data\":" + data + "}", false},
        {"state -1", "{\"state\":-1,\"data\":" + data + "}", false},
        {"state as text", "{\"state\":\"0\",\"data\":" + data + "}", false},
        {"state beyond int", "{\"state\":99999999999,\"data\":" + data + "}", false},
        {"state as object", "{\"state\":{},\"data\":" + data + "}", false},
        {"no data", "{\"state\":0}", false},
        {"data null", "{\"state\":0,\"data\":null}", false},
        {"data empty text", "{\"state\":0,\"data\":\"\"}", false},
        {"data text not JSON", "{\"state\":0,\"data\":\"onlineUrl=x\"}", false},
        {"data array", "{\"state\":0,\"data\":[1,2]}", false},
        {"data number", "{\"state\":0,\"data\":5}", false},
        {"data string of a string", "{\"state\":0,\"data\":" + quoted(quoted(data)) + "}", false},
        {"onlineUrl missing", "{\"state\":0,\"data\":{\"offlineUrl\":\"" + std::string(kOffline) + "\"}}",
         false},
        {"offlineUrl missing", "{\"state\":0,\"data\":{\"onlineUrl\":\"" + std::string(kOnline) + "\"}}",
         false},
        {"onlineUrl a number",
         "{\"state\":0,\"data\":{\"onlineUrl\":7,\"offlineUrl\":\"" + std::string(kOffline) + "\"}}", false},
        {"offlineUrl null",
         "{\"state\":0,\"data\":{\"onlineUrl\":\"" + std::string(kOnline) + "\",\"offlineUrl\":null}}",
         false},
        {"offlineUrl a local program",
         "{\"state\":0,\"data\":{\"onlineUrl\":\"" + std::string(kOnline) +
             "\",\"offlineUrl\":\"C:\\\\Windows\\\\system32\\\\calc.exe\"}}",
         false},
        {"offlineUrl plain http",
         "{\"state\":0,\"data\":{\"onlineUrl\":\"" + std::string(kOnline) +
             "\",\"offlineUrl\":\"http://x.test/\"}}",
         false},
        {"offlineUrl file scheme",
         "{\"state\":0,\"data\":{\"onlineUrl\":\"" + std::string(kOnline) +
             "\",\"offlineUrl\":\"file:///etc\"}}",
         false},
        {"not JSON", "<html><body>502 Bad Gateway</body></html>", false},
        {"empty", "", false},
        {"root array", "[{\"state\":0,\"data\":" + data + "}]", false},
        {"root text", "\"hello\"", false},
        {"cut short", "{\"state\":0,\"data\":{\"onlineUrl\":\"https://a", false},
        {"nested without end", deep, false},
        // Read as the library's classic reader reads: nesting up to its depth limit of 1000 is fine,
        // a trailing comma or a byte order mark is not JSON.
        {"deep but bounded nesting beside the data",
         "{\"state\":0,\"data\":" + data + ",\"x\":" + std::string(900, '[') + std::string(900, ']') + "}",
         true},
        {"nesting past the limit",
         "{\"state\":0,\"data\":" + data + ",\"x\":" + std::string(1001, '[') + std::string(1001, ']') + "}",
         false},
        {"trailing comma in the answer", "{\"state\":0,\"data\":" + data + ",}", false},
        {"trailing comma in the data", "{\"state\":0,\"data\":" + data.substr(0, data.size() - 1) + ",}}",
         false},
        {"trailing comma in the data text",
         "{\"state\":0,\"data\":" + quoted(data.substr(0, data.size() - 1) + ",}") + "}", false},
        {"byte order mark", "\xEF\xBB\xBF{\"state\":0,\"data\":" + data + "}", false},
        {"text after the object", "{\"state\":0,\"data\":" + data + "} <!-- served by -->", true},
        {"NUL inside", std::string("{\"state\":0,\0\"data\":", 19) + data + "}", false},
    };
    // Each usable row must give both constant addresses, with no digest check, because objectData
    // adds no sha256 key. Each refused row must carry a reason, which is printed whenever the row
    // fails.
    for (const auto& c : cases) {
        const AddressAnswer answer = ParseAddressAnswer(c.answer);
        EXPECT_EQ(answer.usable, c.usable) << c.name << ": " << answer.why;
        if (c.usable) {
            EXPECT_EQ(answer.onlineUrl, kOnline) << c.name;
            EXPECT_EQ(answer.offlineUrl, kOffline) << c.name;
            EXPECT_FALSE(answer.verifySha256) << c.name;
        } else {
            EXPECT_FALSE(answer.why.empty()) << c.name;
        }
    }
}

// A digest given in capitals comes back lower-cased: 64 'A' become 64 'a'. A null digest counts as
// no digest, the same as a missing key, so only a non-null value asks for verification.
TEST(AddressAnswer, Sha256IsKeptWhenAnnounced) {
    const std::string digest(64, 'A');
    auto parse = [](const std::string& extra) {
        return ParseAddressAnswer("{\"state\":0,\"data\":" + objectData(extra) + "}");
    };
    AddressAnswer given = parse(",\"sha256\":\"" + digest + "\"");
    EXPECT_TRUE(given.verifySha256);
    EXPECT_EQ(given.expectedSha256, std::string(64, 'a'));
    // Announced but unusable: verification stays asked for and can never succeed.
    AddressAnswer number = parse(",\"sha256\":12");
    EXPECT_TRUE(number.usable);
    EXPECT_TRUE(number.verifySha256);
    EXPECT_EQ(number.expectedSha256, "");
    EXPECT_FALSE(parse(",\"sha256\":null").verifySha256);
    EXPECT_FALSE(parse("").verifySha256);
}

TEST(AddressAnswer, AddressesAreStoredCutToTheFieldOrFallBack) {
    const Endpoints endpoints =
        EndpointsFor(Deployment{"web.test", "dl.test", "stat.test", "geo.test", "", ""});
    // One PackageAddresses is used for both answers, so the refused answer below must overwrite
    // every field the first answer set, not just the flag.
    PackageAddresses addresses;
    // An over-long address is stored cut to 519 characters, as the field holds.
    const std::string longOnline = "https://dl.example.test/" + std::string(700, 'p');
    // These UTF-8 bytes must come back as the two wide characters expected below, so the stored
    // text is decoded from UTF-8 rather than widened byte by byte.
    const std::string wideOffline = "https://dl.example.test/\xE4\xB8\xAD\xE6\x96\x87";
    // The answer has no state key, so it reads as state 0 and is usable.
    ApplyAddressAnswer(ParseAddressAnswer("{\"data\":{\"onlineUrl\":\"" + longOnline +
                                          "\",\"offlineUrl\":\"" + wideOffline + "\"}}"),
                       endpoints, addresses);
    EXPECT_TRUE(addresses.fromService);
    EXPECT_EQ(std::wstring(addresses.onlineUrl), std::wstring(longOnline.begin(), longOnline.begin() + 519));
    EXPECT_EQ(std::wstring(addresses.offlineUrl), L"https://dl.example.test/\u4E2D\u6587");

    // A refused answer switches the stored addresses back to the fallbacks, clears fromService and
    // drops the digest request.
    ApplyAddressAnswer(ParseAddressAnswer("{\"state\":1}"), endpoints, addresses);
    EXPECT_FALSE(addresses.fromService);
    EXPECT_STREQ(addresses.onlineUrl, L"https://dl.test/down/down?path=quorvel_online.exe");
    EXPECT_STREQ(addresses.offlineUrl, L"https://dl.test/down/down?path=quorvel_offline.exe");
    EXPECT_FALSE(addresses.verifySha256);
}

class AddressQuery : public InstallerTest {};

// Each row switches one service fault on, queries with a 1500 ms limit, checks the result and
// switches the fault off again, so no fault carries over into the next row.
TEST_F(AddressQuery, EachServiceFaultGivesTheServiceOrTheFallbackAddresses) {
    auto& service = startService();
    const Endpoints endpoints = endpointsFor(service);
    const std::wstring fallbackOnline(endpoints.fallbackOnline.begin(), endpoints.fallbackOnline.end());
    const std::wstring fallbackOffline(endpoints.fallbackOffline.begin(), endpoints.fallbackOffline.end());
    // Usable answers from the local service name this address, so rows that keep the service's
    // answer compare onlineUrl against it.
    const std::string served = service.BaseUrl() + "/velmio/package/latest";
    struct Case {
        const char* fault; // nullptr: none
        bool fromService;
    };
    // Only three rows keep the service's addresses: no fault, data sent as text, and a wrong
    // digest. A wrong digest does not make the answer unusable; it is carried as expectedSha256
    // and simply differs from the package's real digest.
    const Case cases[] = {
        {nullptr, true},         {"data-string", true}, {"wrong-sha256", true}, {"state-1", false},
        {"missing-keys", false}, {"not-json", false},   {"huge-answer", false}, {"redirect-loop", false},
        {"foreign-cert", false}, {"wrong-host", false}, {"refused", false},     {"slow", false},
    };
    // A 20 s delay is twice the 10 s bound checked below, so the slow row only passes if the 1500
    // ms query limit ended the wait.
    service.SetSlowDelay(std::chrono::seconds(20));
    for (const auto& c : cases) {
        demo::Fault fault{};
        if (c.fault) {
            // Stops the test if a fault name is unknown or cannot be set, instead of running the
            // row silently without its fault.
            ASSERT_TRUE(demo::FaultByName(c.fault, fault));
            ASSERT_TRUE(service.SetFault(fault, true));
        }
        PackageAddresses addresses;
        const auto start = std::chrono::steady_clock::now();
        QueryPackageAddresses(endpoints, addresses, log_.get(), 1500);
        // Bounded: a slow service costs the query's limit, not the service's delay.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10))
            << (c.fault ? c.fault : "none");
        EXPECT_EQ(addresses.fromService, c.fromService) << (c.fault ? c.fault : "none");
        if (c.fromService) {
            EXPECT_EQ(std::wstring(addresses.onlineUrl), std::wstring(served.begin(), served.end()));
            EXPECT_TRUE(addresses.verifySha256);
            if (c.fault && std::string(c.fault) == "wrong-sha256")
                EXPECT_NE(addresses.expectedSha256, service.PackageSha256());
            else
                EXPECT_EQ(addresses.expectedSha256, service.PackageSha256());
        } else {
            EXPECT_EQ(std::wstring(addresses.onlineUrl), fallbackOnline);
            EXPECT_EQ(std::wstring(addresses.offlineUrl), fallbackOffline);
            EXPECT_FALSE(addresses.verifySha256);
        }
        if (c.fault) {
            ASSERT_TRUE(service.SetFault(fault, false));
        }
    }
    // The log says why each fallback was taken.
    const std::string text = logText();
    EXPECT_NE(text.find("\"state\" is not 0"), std::string::npos);
    EXPECT_NE(text.find("answer is not JSON"), std::string::npos);
    EXPECT_NE(text.find("transfer failed: 47"), std::string::npos);
    EXPECT_NE(text.find("transfer failed: 28"), std::string::npos);
}

} // namespace
