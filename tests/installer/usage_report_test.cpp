// Usage reports: bodies, IP text rules, threads holding copies, the bounded user-abort report.
#include "installer_test_support.h"

#include "installer/HttpTransfer.h"
#include "installer/UsageReport.h"

#include <json/json.h>

#include <set>

using installertest::InstallerTest;

namespace {

// The event number selects operateType. Per the concurrency test below, 0, 2 and 3 give
// INSTALL_START, INSTALL_DOWNLOADFAIL and INSTALL_DOWNLOADSUC, while 4 and 17 both give INSTALL,
// as do other unknown numbers.
TEST(ReportBody, EachEventHasExactlyItsPrefix) {
    struct Case {
        int event;
        const char* body;
    };
    const Case cases[] = {
        {INSTALL_START,
         "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL_START\",\"ip\":\"1.2.3.4\"}"},
        {INSTALL_USERABORT,
         "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL_USERABORT\",\"ip\":\"1.2.3.4\"}"},
        {INSTALL_DOWNLOADFAIL,
         "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL_DOWNLOADFAIL\",\"ip\":\"1.2.3.4\"}"},
        {INSTALL_DOWNLOADSUC,
         "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL_DOWNLOADSUC\",\"ip\":\"1.2.3.4\"}"},
        {INSTALL, "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL\",\"ip\":\"1.2.3.4\"}"},
        {5, "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL\",\"ip\":\"1.2.3.4\"}"},
        {-1, "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL\",\"ip\":\"1.2.3.4\"}"},
        {INT32_MIN, "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL\",\"ip\":\"1.2.3.4\"}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportBody(c.event, "\"1.2.3.4\""), c.body) << c.event;
}

TEST(ReportBody, IpTextIsAQuotedAddressOrTheDefault) {
    struct Case {
        int result;
        std::string answer;
        std::string ip;
    };
    const std::string fallback = kDefaultIpText;
    const Case cases[] = {
        // What the geo-IP service sends: the text after the marker up to the comma, blanks kept.
        {0, "var returnCitySN = {\"cip\": \"203.0.113.7\", \"cid\": \"110000\", \"cname\": \"x\"};",
         " \"203.0.113.7\""},
        {0, "{\"cip\":\"203.0.113.7\",\"cid\":\"1\"}", "\"203.0.113.7\""},
        {0, "{\"cip\":\"2001:db8::1\" , \"cid\":\"1\"}", "\"2001:db8::1\" "},
        {0, "{\"cip\":\"::ffff:192.0.2.1\",", "\"::ffff:192.0.2.1\""},
        {0, "{\"cip\": \"203.0.113.7\"", " \"203.0.113.7\""}, // no comma: everything after the marker
        {0, "{\"cip\":\"0.0.0.0\",", "\"0.0.0.0\""},
        // Failed lookups and answers without a plain address.
        {7, "{\"cip\":\"203.0.113.7\",", fallback},
        {0, "", fallback},
        {0, "{\"ip\":\"203.0.113.7\"}", fallback},
        {0, "{\"cip\": \"203.0.113.7\"};", fallback}, // the last key: the rest of the text follows
        {0, "{\"cip\":203,", fallback},               // not a string
        {0, "{\"cip\":\"localhost\",", fallback},
        {0, "{\"cip\":\"256.1.1.1\",", fallback},
        {0, "{\"cip\":\"01.2.3.4\",", fallback},
        {0, "{\"cip\":\"1.2.3\",", fallback},
        {0, "{\"cip\":\"1.2.3.4.5\",", fallback},
        {0, "{\"cip\":\"1::2::3\",", fallback},
        {0, "{\"cip\":\"1:2:3:4:5:6:7:8:9\",", fallback},
        {0, "{\"cip\":\"fe80::1%eth0\",", fallback},
        {0, "{\"cip\":\"1.2.3.4\\\"\",", fallback},
        {0, "{\"cip\":\" 1.2.3.4\",", fallback}, // blanks inside the quotes
        {0, "{\"cip\":\"\",", fallback},
        {0, "{\"cip\":\"", fallback},
        // Attempts to add to the report's JSON.
        {0, "{\"cip\":\"1.2.3.4\"}, \"operateType\": \"INSTALL\"", fallback},
        {0, "{\"cip\":null}],\"x\":{", fallback},
        {0, "{\"cip\":\"1.2.3.4\"\n}\n{\"a\":1,", fallback},
    };
    for (const auto& c : cases) {
        const std::string ip = IpTextFromLookup(c.result, c.answer);
        EXPECT_EQ(ip, c.ip) << c.answer;
        // Whatever the answer, the body is one JSON object with exactly the three keys.
        Json::Value body;
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        const std::string text = ReportBody(INSTALL, ip);
        ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &body, nullptr)) << text;
        EXPECT_EQ(body.getMemberNames().size(), 3u) << text;
        EXPECT_TRUE(body["ip"].isString()) << text;
    }
}

class Reports : public InstallerTest {};

TEST_F(Reports, ReportCarriesTheLookedUpAddressOrTheDefault) {
    auto& service = startService();
    const ReportSettings settings = ReportSettingsFor(endpointsFor(service));
    // The first report is sent synchronously, so it is the first one the service receives. Its IP
    // text keeps the lookup's blank, which is why "ip": appears with a space.
    EXPECT_EQ(SendReport(INSTALL_START, settings, log_.get()), CURLE_OK);
    service.SetFault(demo::Fault::GeoIpNoCip, true);
    // With the lookup answer missing cip, this background report falls back to the default IP
    // text. WaitForReports blocks until both reports have arrived.
    keep(StartReport(INSTALL_DOWNLOADFAIL, settings, log_));
    ASSERT_TRUE(service.WaitForReports(2, std::chrono::seconds(20)));
    EXPECT_EQ(service.Reports().at(0),
              "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL_START\",\"ip\": \"127.0.0.1\"}");
    EXPECT_EQ(
        service.Reports().at(1),
        "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL_DOWNLOADFAIL\",\"ip\":\"192.168.2.1\"}");
    // The report log holds one JSON line per report.
    const std::string lines = installertest::readFile(root_ + "/reports.jsonl");
    EXPECT_EQ(lines, service.Reports().at(0) + "\n" + service.Reports().at(1) + "\n");
}

TEST_F(Reports, TheUserAbortReportIsBoundedWhenTheServicesHang) {
    auto& service = startService();
    service.SetSlowDelay(std::chrono::seconds(60));
    service.SetFault(demo::Fault::Slow, true);
    // The lookup hangs: the report goes out with the default address within the bound.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendReport(INSTALL_USERABORT,
                         ReportSettingsFor(endpointsFor(service), kUserAbortReportTimeoutMs), log_.get()),
              CURLE_OK);
    // The bound is the report limit in whole seconds plus 2, and integer division drops any part
    // second: 2500 ms would allow 4 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(kUserAbortReportTimeoutMs / 1000 + 2));
    ASSERT_EQ(service.Reports().size(), 1u);
    EXPECT_EQ(
        service.Reports().at(0),
        "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL_USERABORT\",\"ip\":\"192.168.2.1\"}");

    // Nothing answers at all: the report is lost, within the bound too.
    service.SetFault(demo::Fault::Refused, true);
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(SendReport(INSTALL_USERABORT,
                         ReportSettingsFor(endpointsFor(service), kUserAbortReportTimeoutMs), log_.get()),
              CURLE_COULDNT_CONNECT);
    EXPECT_LT(std::chrono::steady_clock::now() - again,
              std::chrono::seconds(kUserAbortReportTimeoutMs / 1000 + 2));
}

TEST_F(Reports, ConcurrentReportsEachSendTheirOwnEvent) {
    auto& service = startService();
    const ReportSettings settings = ReportSettingsFor(endpointsFor(service));
    // Five reports run concurrently, and the order they arrive in varies. A multiset compares them
    // regardless of order while still counting the two that map to INSTALL.
    for (int event : {0, 2, 3, 4, 17})
        keep(StartReport(event, settings, log_));
    ASSERT_TRUE(service.WaitForReports(5, std::chrono::seconds(30)));
    std::multiset<std::string> kinds;
    for (const auto& body : service.Reports()) {
        // 15 is the length of "operateType":" with both quotes and the colon, so this offset
        // points at the first character of the event name.
        const size_t at = body.find("\"operateType\":\"") + 15;
        kinds.insert(body.substr(at, body.find('"', at) - at));
    }
    EXPECT_EQ(kinds, (std::multiset<std::string>{"INSTALL_START", "INSTALL_DOWNLOADFAIL",
                                                 "INSTALL_DOWNLOADSUC", "INSTALL", "INSTALL"}));
}

} // namespace
