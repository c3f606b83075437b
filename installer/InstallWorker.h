// The installation worker: downloads the package to "<desktop drive>:\velmio\quorvel_online.exe",
// runs it silently into the install folder, records the product's settings and reports. It works
// on copies of what it needs and tells the window what happens through an InstallSink, so the
// window may end at any time without the worker touching anything the window released.
#pragma once

#include "installer/PackageAddresses.h"
#include "installer/SilentInstall.h"
#include "installer/UsageReport.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

class DiagnosticLog;

enum class InstallPage { Finished, Fail };

// Called on the worker thread. The window's implementation posts each call to the UI thread and
// must not wait for the UI thread (the window may be waiting for the worker).
class InstallSink {
public:
    virtual ~InstallSink() = default;
    // Download progress 0 to 90 (the last tenth is never shown), at most about 60 calls a second.
    virtual void OnProgress(int percent) = 0;
    // The last event is now `event`; a report of it follows.
    virtual void OnEvent(InstallEvent event) = 0;
    // "page_install" hidden, `page` shown.
    virtual void OnPage(InstallPage page) = 0;
};

struct InstallJobConfig {
    std::string onlineUrl; // UTF-8
    bool verifySha256 = false;
    std::string expectedSha256;
    // The folder field's text when the layout has the field (read on the UI thread at the start).
    bool hasFolderField = false;
    std::wstring folderField;
    wchar_t desktopDrive = 0; // 0: the drive of the user's desktop folder
    // A retry: continue a package that an earlier attempt of this run left incomplete.
    bool resume = false;
    std::string caBundle;
    ReportSettings reports;
    long stallSeconds = 60;
    long connectTimeoutSeconds = 40;
    DWORD setupTimeoutMs = kSetupTimeoutMs;
    std::shared_ptr<DiagnosticLog> log;
};

// A configuration from the query's addresses and the endpoints; folder and resume are the window's.
InstallJobConfig MakeInstallJobConfig(const PackageAddresses& addresses, const Endpoints& endpoints,
                                      std::shared_ptr<DiagnosticLog> log);

struct InstallOutcome {
    InstallEvent event = INSTALL_DOWNLOADFAIL; // INSTALL, or the failure status
    bool abandoned = false;                    // stopped by Abandon: nothing reported, no page
    std::shared_ptr<ReportTicket> report;      // the report started at the end
};

// Both halves on the calling thread. `abandon` set: the transfer or the setup is stopped, and no
// page, event or report follows.
InstallOutcome InstallWorker(const InstallJobConfig& config, InstallSink& sink,
                             const std::atomic<bool>& abandon);

// The package's paths for a desktop drive.
bool PackagePaths(wchar_t drive, wchar_t (&folder)[kPathField], wchar_t (&package)[kPathField],
                  wchar_t (&partial)[kPathField]);

// One worker thread. The job owns its configuration, sink, transfer handle and file; the window
// keeps this object and calls Abandon when it ends.
class InstallJob {
public:
    static std::shared_ptr<InstallJob> Start(InstallJobConfig config, std::shared_ptr<InstallSink> sink);

    // Asks the worker to stop (the transfer ends at its next progress call, a running setup is
    // ended). Returns at once; no sink call starts after it has returned.
    void Abandon();
    // True when the worker has ended within the time.
    bool Wait(std::chrono::milliseconds timeout);
    // What the worker ended with; meaningful once Wait returned true.
    InstallOutcome Outcome();

    struct Shared;
    explicit InstallJob(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

private:
    std::shared_ptr<Shared> shared_;
};
