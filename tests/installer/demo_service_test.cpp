// The demo service itself: answers, fault switches, certificates, range requests and reports.
#include "installer_test_support.h"

#include "installer/PackageAddresses.h"
#include "installer/UsageReport.h"

#include <httplib.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

// posix_spawn passes this process's environment on to the demo service.
extern char** environ;

using installertest::InstallerTest;

namespace {

// Runs the demo service as a separate program with its stdout on a pipe. start, line and stop
// share pid_ and output_, and TearDown stops any program a test left running.
class DemoServiceProgram : public InstallerTest {
protected:
    // Starts the program; its first lines name the service and the control addresses.
    void start(std::vector<std::string> args) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout becomes the pipe's write end. The child's copy of the read end is
        // closed.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // argv[0] is the program path, since posix_spawn expects it inside argv.
        args.insert(args.begin(), DEMO_SERVICE);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&pid_, DEMO_SERVICE, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its write end as well; otherwise fgets would never see end of file.
        close(out[1]);
        output_ = fdopen(out[0], "r");
        ASSERT_NE(output_, nullptr);
    }
    std::string line() {
        char buffer[256] = {};
        // Returns empty at end of file. A line of 256 bytes or more comes back in pieces.
        if (!fgets(buffer, sizeof buffer, output_)) return "";
        std::string text(buffer);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    int stop() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        fclose(output_);
        output_ = nullptr;
        // Returns -1 when the program ended by a signal rather than by exiting.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void TearDown() override {
        if (pid_) stop();
        InstallerTest::TearDown();
    }
    pid_t pid_ = 0;
    FILE* output_ = nullptr;
};

TEST_F(DemoServiceProgram, ListensOnAFreePortAndSwitchesFaultsWhileItRuns) {
    const std::string reports = root_ + "/program-reports.jsonl";
    start({"--certs", DEMO_CERT_DIR, "--package", DEMO_SETUP, "--control-port", "0", "--reports", reports,
           "--fault", "state-1"});
    // The two address lines are read first. With --control-port 0, the control port is chosen by
    // the system.
    const std::string service = line(), control = line();
    ASSERT_EQ(service.rfind("service https://127.0.0.1:", 0), 0u) << service;
    ASSERT_EQ(control.rfind("control http://127.0.0.1:", 0), 0u) << control;
    const std::string hostAndPort = service.substr(std::string("service https://").size());
    // All four address fields use the service's host and port, with the test CA file last.
    const Endpoints endpoints = EndpointsFor(Deployment{hostAndPort, hostAndPort, hostAndPort, hostAndPort,
                                                        "", std::string(DEMO_CERT_DIR) + "/ca.crt"});
    httplib::Client switches("127.0.0.1", std::stoi(control.substr(control.rfind(':') + 1)));

    auto faults = switches.Get("/faults");
    ASSERT_TRUE(faults);
    EXPECT_EQ(faults->body, "state-1\n");
    PackageAddresses addresses;
    QueryPackageAddresses(endpoints, addresses, log_.get(), 5000);
    // state-1 was switched on at launch, so the addresses must not come from the service.
    EXPECT_FALSE(addresses.fromService);

    ASSERT_TRUE(switches.Post("/faults/state-1/off"));
    QueryPackageAddresses(endpoints, addresses, log_.get(), 5000);
    EXPECT_TRUE(addresses.fromService);
    auto unknown = switches.Post("/faults/no-such-fault/on");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);

    // Refused: nothing listens until the switch is off again, on the same port.
    ASSERT_TRUE(switches.Post("/faults/refused/on"));
    QueryPackageAddresses(endpoints, addresses, log_.get(), 5000);
    EXPECT_FALSE(addresses.fromService);
    ASSERT_TRUE(switches.Post("/faults/clear"));
    QueryPackageAddresses(endpoints, addresses, log_.get(), 5000);
    EXPECT_TRUE(addresses.fromService);

    EXPECT_EQ(SendReport(INSTALL_START, ReportSettingsFor(endpoints), log_.get()), 0);
    auto received = switches.Get("/reports");
    ASSERT_TRUE(received);
    const std::string body =
        "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL_START\",\"ip\": \"127.0.0.1\"}";
    // The report arrives as one JSON line with a space after "ip":, a form the e2e tests' regex
    // also accepts.
    EXPECT_EQ(received->body, body + "\n");
    EXPECT_EQ(stop(), 0);
    // After SIGTERM the program must exit with 0, and the --reports file must hold the same line.
    EXPECT_EQ(installertest::readFile(reports), body + "\n");
}

TEST_F(DemoServiceProgram, RefusesUnusableArguments) {
    // Each argument set is unusable: no certificates, no package or --generated value, an unknown
    // fault, a port above 65535, a negative --generated, or a missing certificate folder.
    for (std::vector<std::string> args : {std::vector<std::string>{"--package", DEMO_SETUP},
                                          {"--certs", DEMO_CERT_DIR},
                                          {"--certs", DEMO_CERT_DIR, "--generated", "10", "--fault", "bogus"},
                                          {"--certs", DEMO_CERT_DIR, "--generated", "10", "--port", "70000"},
                                          {"--certs", DEMO_CERT_DIR, "--generated", "-1"},
                                          {"--certs", "/nonexistent", "--generated", "10"}}) {
        start(args);
        int status = 0;
        // No signal is sent: a refused argument set must end the program on its own, or this wait
        // hangs.
        waitpid(pid_, &status, 0);
        pid_ = 0;
        fclose(output_);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << args.back();
    }
}

} // namespace
