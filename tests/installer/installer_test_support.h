// Shared by the installer tests: a private prefix (drive C:, registry) that child processes see
// too, the demo service on a free port, and a sink that records what the worker says.
#pragma once

#include "installer/DiagnosticLog.h"
#include "installer/Deployment.h"
#include "installer/InstallWorker.h"
#include "tools/demo_service/DemoService.h"
#include "ui/platform/host.h"
#include "ui/platform/win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <ftw.h>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace installertest {

// Provides the fixture and helpers the installer tests share. InstallerTest::SetUp makes a fresh
// temporary root holding a prefix and a runtime folder, points the environment and uiplatform at
// the prefix, and opens the diagnostic log under the root; startService adds demo services that
// live until TearDown. TearDown first waits for every kept report ticket, then destroys the
// services, clears the prefix and deletes the whole root. RecordingSink stores each progress,
// event and page call in order under one mutex, with a time for each progress call, so the
// worker's thread can write while the test reads copies.
inline int removeEntry(const char* path, const struct stat*, int, FTW*) {
    return ::remove(path);
}

// A missing or unreadable file yields an empty string.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Any kind of entry counts, a folder as much as a file.
inline bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// One thing the worker said, in order.
struct Said {
    // value holds the percent, the event or the page as an int, depending on kind.
    enum Kind { Progress, Event, Page } kind;
    int value;
    bool operator==(const Said& o) const { return kind == o.kind && value == o.value; }
};

inline std::ostream& operator<<(std::ostream& out, const Said& s) {
    // Indexed by Kind, so the order must follow the enum's.
    static const char* const names[] = {"Progress", "Event", "Page"};
    return out << names[s.kind] << "(" << s.value << ")";
}

inline Said event(InstallEvent e) {
    return {Said::Event, e};
}
inline Said page(InstallPage p) {
    return {Said::Page, static_cast<int>(p)};
}

class RecordingSink : public InstallSink {
public:
    void OnProgress(int percent) override { add({Said::Progress, percent}); }
    void OnEvent(InstallEvent e) override { add({Said::Event, e}); }
    void OnPage(InstallPage p) override { add({Said::Page, static_cast<int>(p)}); }

    std::vector<Said> all() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return said_;
    }
    // Events and pages only.
    std::vector<Said> changes() const {
        std::vector<Said> out;
        for (const auto& s : all())
            if (s.kind != Said::Progress) out.push_back(s);
        return out;
    }
    std::vector<std::chrono::steady_clock::time_point> progressTimes() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return times_;
    }
    std::vector<int> progress() const {
        std::vector<int> out;
        for (const auto& s : all())
            if (s.kind == Said::Progress) out.push_back(s.value);
        return out;
    }

private:
    void add(Said s) {
        std::lock_guard<std::mutex> lock(mutex_);
        said_.push_back(s);
        // One time per progress entry, in the same order as the Progress entries in said_.
        if (s.kind == Said::Progress) times_.push_back(std::chrono::steady_clock::now());
    }
    mutable std::mutex mutex_;
    std::vector<Said> said_;
    std::vector<std::chrono::steady_clock::time_point> times_;
};

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's name.
        char pattern[] = "/tmp/installer-test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        prefix_ = root_ + "/prefix";
        ASSERT_EQ(mkdir(prefix_.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root_ + "/run").c_str(), 0700), 0);
        // Set before any thread of the test exists; child processes (the setup) inherit it.
        setenv("UIPLATFORM_PREFIX", prefix_.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
        uiplatform::SetPrefix(prefix_);
        log_ = std::make_shared<DiagnosticLog>(root_ + "/quorvel-setup.log");
    }

    void TearDown() override {
        // Report threads end before the next test changes the environment.
        for (const auto& ticket : tickets_) {
            if (ticket) {
                EXPECT_TRUE(ticket->Wait(std::chrono::seconds(60)));
            }
        }
        // Services are destroyed only after every report thread has ended.
        services_.clear();
        // SHOW_INSTALLER_LOG=1 prints the run's diagnostic log, for looking at a run by hand.
        if (getenv("SHOW_INSTALLER_LOG")) std::cerr << logText();
        uiplatform::SetPrefix("");
        // FTW_DEPTH removes contents before their folders and FTW_PHYS removes links without
        // following them.
        if (!root_.empty()) nftw(root_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    demo::DemoService& startService(const std::string& package = DEMO_SETUP) {
        demo::ServiceOptions options;
        options.certDir = DEMO_CERT_DIR;
        options.packageFile = package;
        options.reportLog = root_ + "/reports.jsonl";
        services_.push_back(std::make_unique<demo::DemoService>(options));
        std::string error;
        EXPECT_TRUE(services_.back()->Start(&error)) << error;
        return *services_.back();
    }

    // All four deployment hosts point at the one demo service, with the license page on it and the
    // CA file from the demo certificate folder.
    static Endpoints endpointsFor(const demo::DemoService& service) {
        const std::string host = service.HostAndPort();
        return EndpointsFor(Deployment{host, host, host, host,
                                       service.BaseUrl() + "/cn/license-agreement.html",
                                       std::string(DEMO_CERT_DIR) + "/ca.crt"});
    }

    void keep(std::shared_ptr<ReportTicket> ticket) { tickets_.push_back(std::move(ticket)); }

    // Maps a Windows path such as C:\velmio to the host file under the test's prefix.
    static std::string host(const wchar_t* windowsPath) {
        return uiplatform::HostPathFromWindows(windowsPath);
    }
    std::string logText() const { return readFile(root_ + "/quorvel-setup.log"); }

    std::string root_, prefix_;
    std::shared_ptr<DiagnosticLog> log_;
    std::vector<std::unique_ptr<demo::DemoService>> services_;
    std::vector<std::shared_ptr<ReportTicket>> tickets_;
};

} // namespace installertest
