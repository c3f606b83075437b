// The installation worker against the demo service: every fault, resume, abandoning, files left.
#include "installer_test_support.h"

#include "installer/InstallWorker.h"

#include <thread>

using installertest::event;
using installertest::InstallerTest;
using installertest::page;
using installertest::RecordingSink;
using installertest::Said;

namespace {

// Runs InstallWorker against the demo service and checks what it ends with for each fault the
// service can inject: the final event, the pages and progress told to the sink, the package,
// partial, product and settings files, the registry value, and the report the service receives.
// The Worker fixture runs the address query first, builds an InstallJobConfig from the answer and
// runs the worker on the test's own thread with an abandon flag that stays false. Every report
// ticket is kept, so the fixture waits for it before the prefix is deleted. Further tests cover
// resuming a cut download, a server that ignores ranges, a desktop on drive D:, unusable addresses
// and drives, abandoning a running job, and folder texts that are no full path.
const wchar_t kPackage[] = L"C:\\velmio\\quorvel_online.exe";
const wchar_t kPartial[] = L"C:\\velmio\\quorvel_online.exe.part";
const wchar_t kProduct[] = L"C:\\Program Files (x86)\\velmio\\Quorvel\\QuorvelStudio.exe";
const wchar_t kSettings[] = L"C:\\velmio\\Quorvel\\Configures.ini";
const wchar_t kFolderField[] = L"C:\\Program Files (x86)\\velmio\\Quorvel";

// Reads the Path value under HKLM Software\velmio\Quorvel; an empty result stands both for a
// missing key and for a failed query, so the tests compare with L"" to mean nothing was
// registered.
std::wstring registryPath() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\velmio\\Quorvel", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return L"";
    wchar_t value[kPathField] = {};
    // The size is given in bytes, as RegQueryValueExW expects, not in characters.
    DWORD size = sizeof value;
    const LSTATUS status =
        RegQueryValueExW(key, L"Path", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? value : L"";
}

// Gives the operateType text the report is expected to carry.
const char* eventName(InstallEvent e) {
    static const char* const names[] = {"INSTALL_START", "INSTALL_USERABORT", "INSTALL_DOWNLOADFAIL",
                                        "INSTALL_DOWNLOADSUC", "INSTALL"};
    // The array is indexed directly by the enum value, so its order must follow InstallEvent's
    // numbering.
    return names[e];
}

class Worker : public InstallerTest {
protected:
    // The address query, then the whole worker, as the window runs them.
    InstallOutcome install(demo::DemoService& service, RecordingSink& sink, bool resume = false,
                           DWORD setupTimeout = 60000, bool* fromService = nullptr,
                           const wchar_t* folderField = kFolderField) {
        // The query gets 3000 ms; its fromService flag tells whether the service's answer was
        // used.
        const Endpoints endpoints = endpointsFor(service);
        PackageAddresses addresses;
        QueryPackageAddresses(endpoints, addresses, log_.get(), 3000);
        if (fromService) *fromService = addresses.fromService;
        InstallJobConfig config = MakeInstallJobConfig(addresses, endpoints, log_);
        config.hasFolderField = true;
        config.folderField = folderField;
        config.resume = resume;
        // The stall fault holds the connection for 30 s, so a one-second limit makes the worker
        // give up on a stall quickly.
        config.stallSeconds = 1;
        // 60 s by default; the hanging setup row passes 1500 ms so that case ends with
        // INSTALL_DOWNLOADSUC in about a second and a half.
        config.setupTimeoutMs = setupTimeout;
        // Nothing here sets the flag, so outcomes from this helper are never abandoned.
        std::atomic<bool> abandon{false};
        InstallOutcome outcome = InstallWorker(config, sink, abandon);
        // Kept so TearDown waits for the report thread before the environment and files go away.
        keep(outcome.report);
        return outcome;
    }

    // Progress only grows, stays within 0 to 90 and comes no faster than about 60 times a second
    // (one call per 16 ms, the last being the flush at the end of the transfer).
    static void expectProgressShape(const RecordingSink& sink) {
        const auto values = sink.progress();
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_GE(values[i], 0);
            EXPECT_LE(values[i], 90);
            if (i > 0) {
                // Strictly greater: a repeated percent fails the test, not only a falling one.
                EXPECT_GT(values[i], values[i - 1]);
            }
        }
        const auto times = sink.progressTimes();
        if (times.size() > 2) {
            const auto spread = times.back() - times.front();
            // For calls spanning 160 ms this allows at most 160 / 16 + 3 = 13 calls, three more
            // than one per 16 ms.
            EXPECT_LE(times.size(), static_cast<size_t>(spread / std::chrono::milliseconds(16)) + 3);
        }
    }
};

// One row of the fault table: the demo faults to switch on, the package the service offers, and
// the final event expected.
struct FaultCase {
    const char* name;
    std::vector<const char*> faults;
    const char* package;
    InstallEvent event;
    bool fromService;   // the address query used the service's answer
    bool packageKept;   // quorvel_online.exe is there afterwards
    bool partialKept;   // an incomplete download waits for a retry
    bool reportArrives; // the service can receive the report
};

// Prints only the name, so gtest shows a readable parameter in failure messages.
std::ostream& operator<<(std::ostream& out, const FaultCase& c) {
    return out << c.name;
}

class WorkerFaults : public Worker, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(WorkerFaults, PageEventReportAndFilesFollowTheFault) {
    const FaultCase& c = GetParam();
    // The slow and stall settings are set for every row but matter only where that fault is on: a
    // 500 ms delay, 8 << 20 = 8 MiB per second, and a stall held 30 s, far past the worker's
    // 1-second limit.
    auto& service = startService(c.package);
    service.SetSlowDelay(std::chrono::milliseconds(500));
    service.SetSlowRate(8u << 20);
    service.SetStallHold(std::chrono::seconds(30));
    for (const char* name : c.faults) {
        demo::Fault fault;
        // An unknown fault name fails the row at once and prints the name.
        ASSERT_TRUE(demo::FaultByName(name, fault)) << name;
        ASSERT_TRUE(service.SetFault(fault, true));
    }
    RecordingSink sink;
    bool fromService = false;
    const InstallOutcome outcome =
        install(service, sink, false, std::string(c.package) == DEMO_SETUP_HANG ? 1500 : 60000, &fromService);

    EXPECT_EQ(fromService, c.fromService);
    EXPECT_FALSE(outcome.abandoned);
    EXPECT_EQ(outcome.event, c.event);
    // The order is compared exactly: a good install tells the Finished page before the INSTALL
    // event, a failure tells its event before the Fail page.
    if (c.event == INSTALL)
        EXPECT_EQ(sink.changes(), (std::vector<Said>{page(InstallPage::Finished), event(INSTALL)}));
    else
        EXPECT_EQ(sink.changes(), (std::vector<Said>{event(c.event), page(InstallPage::Fail)}));
    expectProgressShape(sink);

    // Files: the package only whole, the product, settings and registry only after a good setup.
    EXPECT_EQ(installertest::exists(host(kPackage)), c.packageKept);
    EXPECT_EQ(installertest::exists(host(kPartial)), c.partialKept);
    if (c.packageKept) {
        EXPECT_EQ(installertest::readFile(host(kPackage)), installertest::readFile(c.package));
    }
    const bool installed = c.event == INSTALL;
    EXPECT_EQ(installertest::exists(host(kProduct)), installed);
    EXPECT_EQ(installertest::exists(host(kSettings)), installed);
    // After a good setup the registry holds the folder field with a trailing backslash; otherwise
    // no value may exist.
    EXPECT_EQ(registryPath(), installed ? std::wstring(kFolderField) + L"\\" : L"");

    ASSERT_TRUE(outcome.report);
    // Waits for the report thread even in rows where nothing can arrive, so Reports() is checked
    // only after the attempt is over.
    ASSERT_TRUE(outcome.report->Wait(std::chrono::seconds(60)));
    if (c.reportArrives) {
        ASSERT_EQ(service.Reports().size(), 1u);
        const bool noCip =
            std::find(c.faults.begin(), c.faults.end(), std::string("geoip-no-cip")) != c.faults.end();
        // The JSON is compared as exact text, spacing included.
        EXPECT_EQ(service.Reports()[0],
                  std::string("{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"") + eventName(c.event) +
                      "\",\"ip\":" + (noCip ? "\"192.168.2.1\"" : " \"127.0.0.1\"") + "}");
    } else {
        EXPECT_TRUE(service.Reports().empty());
    }
}

// Refused connection, foreign certificate and wrong host expect neither the service's answer nor a
// report; of the download failures only stall and cut keep a .part file, because part of the body
// had arrived; a failing or hanging setup keeps the whole package and ends with
// INSTALL_DOWNLOADSUC.
const FaultCase kFaultCases[] = {
    {"none", {}, DEMO_SETUP, INSTALL, true, true, false, true},
    {"slow", {"slow"}, DEMO_SETUP, INSTALL, true, true, false, true},
    {"refused", {"refused"}, DEMO_SETUP, INSTALL_DOWNLOADFAIL, false, false, false, false},
    {"stall", {"stall"}, DEMO_SETUP, INSTALL_DOWNLOADFAIL, true, false, true, true},
    {"cut", {"cut"}, DEMO_SETUP, INSTALL_DOWNLOADFAIL, true, false, true, true},
    {"package404", {"package-404"}, DEMO_SETUP, INSTALL_DOWNLOADFAIL, true, false, false, true},
    {"package500", {"package-500"}, DEMO_SETUP, INSTALL_DOWNLOADFAIL, true, false, false, true},
    {"state1", {"state-1"}, DEMO_SETUP, INSTALL, false, true, false, true},
    {"dataString", {"data-string"}, DEMO_SETUP, INSTALL, true, true, false, true},
    {"missingKeys", {"missing-keys"}, DEMO_SETUP, INSTALL, false, true, false, true},
    {"notJson", {"not-json"}, DEMO_SETUP, INSTALL, false, true, false, true},
    {"hugeAnswer", {"huge-answer"}, DEMO_SETUP, INSTALL, false, true, false, true},
    {"redirectLoop", {"redirect-loop"}, DEMO_SETUP, INSTALL_DOWNLOADFAIL, false, false, false, true},
    {"redirectHttp", {"redirect-http"}, DEMO_SETUP, INSTALL_DOWNLOADFAIL, true, false, false, true},
    {"geoIpNoCip", {"geoip-no-cip"}, DEMO_SETUP, INSTALL, true, true, false, true},
    {"foreignCert", {"foreign-cert"}, DEMO_SETUP, INSTALL_DOWNLOADFAIL, false, false, false, false},
    {"wrongHost", {"wrong-host"}, DEMO_SETUP, INSTALL_DOWNLOADFAIL, false, false, false, false},
    {"noRange", {"no-range"}, DEMO_SETUP, INSTALL, true, true, false, true},
    {"wrongSha256", {"wrong-sha256"}, DEMO_SETUP, INSTALL_DOWNLOADFAIL, true, false, false, true},
    {"setupFails", {}, DEMO_SETUP_FAIL, INSTALL_DOWNLOADSUC, true, true, false, true},
    {"setupHangs", {}, DEMO_SETUP_HANG, INSTALL_DOWNLOADSUC, true, true, false, true},
    {"setupChatty", {}, DEMO_SETUP_CHATTY, INSTALL, true, true, false, true},
};

INSTANTIATE_TEST_SUITE_P(EveryFault, WorkerFaults, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             // The row's name becomes the test name's suffix, so each name must be
                             // unique and usable as a gtest identifier.
                             return std::string(info.param.name);
                         });

TEST_F(Worker, RetryAfterACutContinuesWhereTheCutWas) {
    auto& service = startService();
    service.SetFault(demo::Fault::Cut, true);
    RecordingSink first;
    EXPECT_EQ(install(service, first).event, INSTALL_DOWNLOADFAIL);
    // The cut must leave a partial file strictly between empty and whole, or the resume below
    // proves nothing.
    const std::string partial = installertest::readFile(host(kPartial));
    ASSERT_GT(partial.size(), 0u);
    ASSERT_LT(partial.size(), service.PackageSize());

    service.SetFault(demo::Fault::Cut, false);
    RecordingSink retry;
    // resume is true, so the worker may continue from the .part file.
    EXPECT_EQ(install(service, retry, true).event, INSTALL);
    // One range request for the rest, and the whole verified against the announced digest.
    // Report threads may still be talking to the service, so look for the last package request.
    std::string lastPackageRange = "(no package request)";
    // Keeps the last request naming the package, since earlier ones come from the cut attempt.
    for (const auto& request : service.Requests())
        if (request.target.find("quorvel_online.exe") != std::string::npos) lastPackageRange = request.range;
    // For a 4096-byte partial the request must ask for "bytes=4096-".
    EXPECT_EQ(lastPackageRange, "bytes=" + std::to_string(partial.size()) + "-");
    EXPECT_EQ(installertest::readFile(host(kPackage)), installertest::readFile(DEMO_SETUP));
    EXPECT_FALSE(installertest::exists(host(kPartial)));
    EXPECT_NE(logText().find("sha256 matches"), std::string::npos);
    // The bar continues from where the first attempt stopped, not from 0.
    ASSERT_FALSE(retry.progress().empty());
    // The retry's first value is at least the last value the cut attempt showed.
    EXPECT_GE(retry.progress().front(), first.progress().empty() ? 0 : first.progress().back());
    // Counted over the whole package, the continued transfer ends at the bar's 90, like a whole one.
    EXPECT_EQ(retry.progress().back(), 90);
}

TEST_F(Worker, RetryStartsOverWhenTheServerIgnoresRanges) {
    auto& service = startService();
    service.SetFault(demo::Fault::Cut, true);
    RecordingSink first;
    EXPECT_EQ(install(service, first).event, INSTALL_DOWNLOADFAIL);
    ASSERT_TRUE(installertest::exists(host(kPartial)));
    service.SetFault(demo::Fault::Cut, false);
    // The server now answers a range request with the whole body; the worker must notice, log
    // "starting over" and still end with an exact copy of the package.
    service.SetFault(demo::Fault::NoRange, true);
    RecordingSink retry;
    EXPECT_EQ(install(service, retry, true).event, INSTALL);
    EXPECT_EQ(installertest::readFile(host(kPackage)), installertest::readFile(DEMO_SETUP));
    EXPECT_NE(logText().find("starting over"), std::string::npos);
}

TEST_F(Worker, DesktopOnDriveDAndAnEarlierPackage) {
    auto& service = startService();
    ASSERT_EQ(mkdir((prefix_ + "/drive_d").c_str(), 0755), 0); // the drive itself
    ASSERT_TRUE(CreateDirectoryW(L"D:\\velmio", nullptr));
    { std::ofstream(host(L"D:\\velmio\\quorvel_online.exe")) << "an earlier, broken package"; }
    const Endpoints endpoints = endpointsFor(service);
    PackageAddresses addresses;
    QueryPackageAddresses(endpoints, addresses, log_.get(), 3000);
    InstallJobConfig config = MakeInstallJobConfig(addresses, endpoints, log_);
    config.desktopDrive = L'D';
    config.hasFolderField = false; // no folder field: the default folder on the desktop's drive
    RecordingSink sink;
    std::atomic<bool> abandon{false};
    const InstallOutcome outcome = InstallWorker(config, sink, abandon);
    keep(outcome.report);
    EXPECT_EQ(outcome.event, INSTALL);
    EXPECT_EQ(installertest::readFile(host(L"D:\\velmio\\quorvel_online.exe")),
              installertest::readFile(DEMO_SETUP));
    EXPECT_TRUE(installertest::exists(host(L"D:\\Program Files (x86)\\velmio\\Quorvel\\QuorvelStudio.exe")));
    // The registry value follows the desktop's drive, not C:.
    EXPECT_EQ(registryPath(), L"D:\\Program Files (x86)\\velmio\\Quorvel\\");
    // The setup made the settings folder on the real desktop's drive (C:), so there is none on D:
    // to write into: the installation still counts as done.
    EXPECT_FALSE(installertest::exists(host(L"D:\\velmio\\Quorvel\\Configures.ini")));
    EXPECT_EQ(sink.changes(), (std::vector<Said>{page(InstallPage::Finished), event(INSTALL)}));
}

TEST_F(Worker, UnusableAddressesAndDrivesFailTheDownload) {
    // Reports go nowhere here; each attempt still ends with the failure page.
    ReportSettings nowhere{"https://127.0.0.1:1/cityjson/getip.aspx",
                           "https://127.0.0.1:1/client/userOperating", "", 2000};
    struct Case {
        std::string address;
        wchar_t drive;
    };
    // An empty address, a non-HTTP scheme, plain HTTP, HTTPS to a closed port, a 600-character
    // path, and a desktop drive '?' and one that is no letter; each must fail the download.
    const Case cases[] = {
        {"", L'C'},
        {"file:///etc/passwd", L'C'},
        {"http://127.0.0.1:1/quorvel_online.exe", L'C'},
        {"https://127.0.0.1:1/quorvel_online.exe", L'C'},
        {"https://127.0.0.1:1/" + std::string(600, 'x'), L'C'},
        {"https://127.0.0.1:1/quorvel_online.exe", L'?'},
        {"https://127.0.0.1:1/quorvel_online.exe", 0x4E2D},
    };
    for (const auto& c : cases) {
        // Everything except these four fields keeps the config's defaults.
        InstallJobConfig config;
        config.onlineUrl = c.address;
        config.desktopDrive = c.drive;
        config.reports = nowhere;
        config.log = log_;
        RecordingSink sink;
        std::atomic<bool> abandon{false};
        const InstallOutcome outcome = InstallWorker(config, sink, abandon);
        keep(outcome.report);
        EXPECT_EQ(outcome.event, INSTALL_DOWNLOADFAIL) << c.address;
        EXPECT_EQ(sink.changes(), (std::vector<Said>{event(INSTALL_DOWNLOADFAIL), page(InstallPage::Fail)}));
        EXPECT_FALSE(installertest::exists(host(kPackage)));
        EXPECT_FALSE(installertest::exists(host(kPartial)));
    }
    // At least one of the cases must have reached the worker's drive check and logged it.
    EXPECT_NE(logText().find("the desktop folder has no drive"), std::string::npos);
}

TEST_F(Worker, AbandonedJobStopsTheTransferAndSaysNothingMore) {
    auto& service = startService();
    // No delay and 256 << 10 = 256 KiB per second keep the transfer running long enough to abandon
    // it part way.
    service.SetFault(demo::Fault::Slow, true);
    service.SetSlowDelay(std::chrono::milliseconds(0));
    service.SetSlowRate(256u << 10);
    const Endpoints endpoints = endpointsFor(service);
    PackageAddresses addresses;
    QueryPackageAddresses(endpoints, addresses, log_.get(), 3000);
    auto sink = std::make_shared<RecordingSink>();
    auto job = InstallJob::Start(MakeInstallJobConfig(addresses, endpoints, log_), sink);
    // Waits up to 1000 × 10 ms = 10 s for two progress calls, proof the transfer is under way.
    for (int i = 0; i < 1000 && sink->progress().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(sink->progress().size(), 2u);
    job->Abandon();
    // Counted right after Abandon: nothing the sink receives later may be added.
    const size_t said = sink->all().size();
    ASSERT_TRUE(job->Wait(std::chrono::seconds(10)));
    EXPECT_TRUE(job->Outcome().abandoned);
    // An abandoned job sends no report, so it has no ticket.
    EXPECT_FALSE(job->Outcome().report);
    EXPECT_EQ(sink->all().size(), said);
    EXPECT_TRUE(sink->changes().empty());
    EXPECT_FALSE(installertest::exists(host(kPackage)));
    // Gives a late report 300 ms to arrive before checking that none did.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(service.Reports().empty());
}

TEST_F(Worker, AbandonedJobEndsTheRunningSetup) {
    auto& service = startService(DEMO_SETUP_HANG);
    const Endpoints endpoints = endpointsFor(service);
    PackageAddresses addresses;
    QueryPackageAddresses(endpoints, addresses, log_.get(), 3000);
    auto sink = std::make_shared<RecordingSink>();
    InstallJobConfig config = MakeInstallJobConfig(addresses, endpoints, log_);
    auto job = InstallJob::Start(config, sink);
    // The package is in place once the setup runs.
    for (int i = 0; i < 3000 && !installertest::exists(host(kPackage)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(installertest::exists(host(kPackage)));
    // Gives the worker time to move from the download into the hanging setup before abandoning.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    job->Abandon();
    ASSERT_TRUE(job->Wait(std::chrono::seconds(10)));
    EXPECT_TRUE(job->Outcome().abandoned);
    EXPECT_TRUE(sink->changes().empty());
}

// A folder text that is no full path on a drive (the window refuses it; a worker given one anyway)
// fails after the download instead of installing wherever the setup runs.
TEST_F(Worker, AFolderTextThatIsNoFullPathOnADriveInstallsNothing) {
    auto& service = startService();
    // An empty text, a relative name, a rooted path without a drive, a drive-relative path and a
    // parent-folder walk.
    for (const wchar_t* text : {L"", L"Apps", L"\\Apps", L"D:Apps", L"..\\..\\x"}) {
        SCOPED_TRACE(std::string(text, text + wcslen(text)));
        RecordingSink sink;
        const InstallOutcome outcome = install(service, sink, false, 60000, nullptr, text);
        EXPECT_EQ(outcome.event, INSTALL_DOWNLOADSUC);
        EXPECT_EQ(sink.changes(), (std::vector<Said>{event(INSTALL_DOWNLOADSUC), page(InstallPage::Fail)}));
        EXPECT_FALSE(installertest::exists(host(kProduct)));
        // Relative to the test's current folder, where a setup given a relative folder would land.
        EXPECT_FALSE(installertest::exists("Quorvel")) << "installed under the current folder";
        EXPECT_EQ(registryPath(), L"");
    }
}

} // namespace
