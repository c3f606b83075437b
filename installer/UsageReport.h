// Usage reports: one JSON POST per installation event, naming the product, the event and the
// machine's public IP address (asked of a geo-IP service first). Fire and forget.
#pragma once

#include "installer/Deployment.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

class DiagnosticLog;

enum InstallEvent {
    INSTALL_START = 0,
    INSTALL_USERABORT = 1,
    INSTALL_DOWNLOADFAIL = 2,
    INSTALL_DOWNLOADSUC = 3,
    INSTALL = 4,
};

// The IP text used when the lookup fails or its answer holds no plain address.
constexpr const char kDefaultIpText[] = "\"192.168.2.1\"";

// The body's start for an event; a value outside 0 to 4 reports as INSTALL.
const char* ReportPrefix(int event);

// The IP text from a lookup: the text after "\"cip\":" up to the first comma, used only when it
// is a JSON string holding an IPv4 or IPv6 address (blanks around it allowed, and kept); anything
// else, and a failed lookup (result not 0), gives kDefaultIpText. The result is a JSON value.
std::string IpTextFromLookup(int lookupResult, const std::string& answer);

// True for a dotted-quad IPv4 address or an IPv6 address in its text forms.
bool IsIpAddress(const std::string& text);

// Prefix + IP text + "}".
std::string ReportBody(int event, const std::string& ipText);

// Everything a report needs, copied: a report never reads the window that started it.
struct ReportSettings {
    std::string geoIp;      // lookup address
    std::string statistics; // POST address
    std::string caBundle;
    long totalTimeoutMs = 30000; // both requests together
};

ReportSettings ReportSettingsFor(const Endpoints& endpoints, long totalTimeoutMs = 30000);

// The user-abort report runs on the UI thread before the program ends: at most this long.
constexpr long kUserAbortReportTimeoutMs = 5000;

// The report itself on the calling thread: the lookup, then the POST; bounded by the settings'
// total time. Returns the POST's transfer result (nothing depends on it but the log).
int SendReport(int event, const ReportSettings& settings, DiagnosticLog* log);

// Tells whether a report started on its own thread has ended (tests wait on it; the installer
// does not).
class ReportTicket {
public:
    bool Wait(std::chrono::milliseconds timeout);
    void MarkDone();

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
};

// Starts SendReport on a new detached thread with copies of the settings and the event.
std::shared_ptr<ReportTicket> StartReport(int event, ReportSettings settings,
                                          std::shared_ptr<DiagnosticLog> log);
