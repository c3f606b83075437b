// Usage reports: the bodies, the IP text, and the report threads.
#include "installer/UsageReport.h"

#include "installer/DiagnosticLog.h"
#include "installer/HttpTransfer.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <thread>

namespace {

// Indexed by event, so the order must match the event numbers 0 to INSTALL. Each prefix stops
// after "ip":, where ReportBody appends the IP text and the closing brace.
const char* const kPrefixes[] = {
    "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL_START\",\"ip\":",
    "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL_USERABORT\",\"ip\":",
    "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL_DOWNLOADFAIL\",\"ip\":",
    "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL_DOWNLOADSUC\",\"ip\":",
    "{\"softType\":\"VELMIOQUORVEL\",\"operateType\":\"INSTALL\",\"ip\":",
};

const char* eventName(int event) {
    static const char* const names[] = {"INSTALL_START", "INSTALL_USERABORT", "INSTALL_DOWNLOADFAIL",
                                        "INSTALL_DOWNLOADSUC", "INSTALL"};
    // An out-of-range event is named INSTALL, as ReportPrefix treats it.
    return event >= 0 && event <= INSTALL ? names[event] : names[INSTALL];
}

bool isJsonBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Up to four decimal digits 0-255 separated by dots, no leading zeros.
bool isIpv4(const std::string& s) {
    int parts = 0;
    size_t i = 0;
    while (true) {
        size_t start = i;
        int value = 0;
        // Three digits at most per part keep `value` at or below 999, so it cannot overflow.
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - start < 3)
            value = value * 10 + (s[i++] - '0');
        const size_t digits = i - start;
        if (digits == 0 || value > 255 || (digits > 1 && s[start] == '0')) return false;
        ++parts;
        if (i == s.size()) return parts == 4;
        if (s[i] != '.' || parts == 4) return false;
        ++i;
    }
}

bool isIpv6(const std::string& s) {
    // 45 characters is the longest text form, a full IPv6 address that ends in embedded IPv4.
    if (s.size() < 2 || s.size() > 45) return false;
    int groups = 0;
    bool compressed = false;
    size_t i = 0;
    // A leading "::" is consumed here, so the loop never meets an empty first group; a single
    // leading colon is refused.
    if (s.compare(0, 2, "::") == 0) {
        compressed = true;
        i = 2;
        if (i == s.size()) return true;
    } else if (s[0] == ':') {
        return false;
    }
    while (i < s.size()) {
        size_t start = i;
        // Four hex digits at most per group; a fifth leaves a digit where ':' must follow, and the
        // text is refused.
        while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])) && i - start < 4)
            ++i;
        if (i < s.size() && s[i] == '.') {
            // An embedded IPv4 address ends the text and counts as two groups.
            if (!isIpv4(s.substr(start))) return false;
            groups += 2;
            i = s.size();
            break;
        }
        if (i == start) return false;
        ++groups;
        if (i == s.size()) break;
        if (s[i] != ':') return false;
        ++i;
        // A second "::" is refused, since only one may appear.
        if (i < s.size() && s[i] == ':') {
            if (compressed) return false;
            compressed = true;
            ++i;
            if (i == s.size()) break;
        } else if (i == s.size()) {
            return false; // a single trailing colon
        }
    }
    // "::" stands for at least one group, so a compressed text has at most 7; "1:2:3:4:5:6:7:8"
    // needs exactly 8.
    return compressed ? groups <= 7 : groups == 8;
}

} // namespace

const char* ReportPrefix(int event) {
    return event >= 0 && event <= INSTALL ? kPrefixes[event] : kPrefixes[INSTALL];
}

bool IsIpAddress(const std::string& text) {
    return isIpv4(text) || isIpv6(text);
}

std::string IpTextFromLookup(int lookupResult, const std::string& answer) {
    // A nonzero lookup result means the transfer failed, so no answer text is read at all.
    if (lookupResult != 0) return kDefaultIpText;
    static const std::string marker = "\"cip\":";
    const size_t at = answer.find(marker);
    if (at == std::string::npos) return kDefaultIpText;
    std::string text = answer.substr(at + marker.size());
    const size_t comma = text.find(',');
    if (comma != std::string::npos) text.erase(comma);

    // Only a quoted address goes into the body: nothing from the answer can add to the report's JSON.
    size_t first = 0, last = text.size();
    while (first < last && isJsonBlank(text[first]))
        ++first;
    while (last > first && isJsonBlank(text[last - 1]))
        --last;
    if (last - first < 2 || text[first] != '"' || text[last - 1] != '"') return kDefaultIpText;
    if (!IsIpAddress(text.substr(first + 1, last - first - 2))) return kDefaultIpText;
    return text;
}

std::string ReportBody(int event, const std::string& ipText) {
    return std::string(ReportPrefix(event)) + ipText + "}";
}

ReportSettings ReportSettingsFor(const Endpoints& endpoints, long totalTimeoutMs) {
    return ReportSettings{endpoints.geoIp, endpoints.statistics, endpoints.caBundle, totalTimeoutMs};
}

int SendReport(int event, const ReportSettings& settings, DiagnosticLog* log) {
    HttpLibraryUse library;
    const auto start = std::chrono::steady_clock::now();
    // The lookup gets at most 40 % of the time, so a slow geo-IP service cannot starve the report.
    const long lookupBudget = std::max(1L, settings.totalTimeoutMs * 2 / 5);
    AnswerBuffer lookupAnswer;
    long lookupStatus = 0;
    // A 10000 ms total gives the lookup 4000 ms; a total of 1 or 2 gives 0, which is raised to 1
    // ms.
    const int lookup = TextRequest("GET", settings.geoIp.c_str(), nullptr, "", lookupAnswer,
                                   TransferSettings{settings.caBundle, lookupBudget}, &lookupStatus);
    const std::string ip = IpTextFromLookup(lookup, lookupAnswer.bytes);

    const long spent = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count());
    // The post gets whatever the lookup left: a lookup taking 4100 of 10000 ms leaves 5900. A
    // lookup that overran still leaves the post 1 ms.
    const long postBudget = std::max(1L, settings.totalTimeoutMs - spent);
    const std::string body = ReportBody(event, ip);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    // kNoTransfer remains the result when the header list could not be built and no post is made.
    int post = kNoTransfer;
    long postStatus = 0;
    if (headers) {
        AnswerBuffer ignored;
        post = TextRequest("POST", settings.statistics.c_str(), headers, body.c_str(), ignored,
                           TransferSettings{settings.caBundle, postBudget}, &postStatus);
        curl_slist_free_all(headers);
    }
    if (log)
        log->Write("report", std::string(eventName(event)) + ": lookup result " + std::to_string(lookup) +
                                 " (HTTP " + std::to_string(lookupStatus) + "), ip " +
                                 DiagnosticLog::Printable(ip, 60) + "; post result " + std::to_string(post) +
                                 " (HTTP " + std::to_string(postStatus) + ")");
    // Only the post's result is returned; the lookup's result appears in the log alone.
    return post;
}

bool ReportTicket::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate copes with spurious wakeups and with MarkDone running before Wait, and yields
    // false when the timeout passes first.
    return done_.wait_for(lock, timeout, [this] { return finished_; });
}

void ReportTicket::MarkDone() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that a waiter cannot test the flag between the set and the notify;
    // notify_all wakes every waiter.
    finished_ = true;
    done_.notify_all();
}

std::shared_ptr<ReportTicket> StartReport(int event, ReportSettings settings,
                                          std::shared_ptr<DiagnosticLog> log) {
    auto ticket = std::make_shared<ReportTicket>();
    try {
        // The lambda holds copies of the settings and shared owners of the log and the ticket, so
        // all of them outlive StartReport's return and stay valid for the detached thread.
        std::thread([event, settings, log, ticket] {
            SendReport(event, settings, log.get());
            // This thread's TLS state of the library goes before it says it is done: the program
            // may end right after, before the thread's own exit would release it.
            OPENSSL_thread_stop();
            // Marked done only after the report has ended, so a Wait that returns true means the
            // thread has finished sending.
            ticket->MarkDone();
        }).detach();
    } catch (const std::system_error&) {
        // No thread: the report is lost, as a report lost to the network would be.
        if (log) log->Write("report", std::string(eventName(event)) + ": no thread for the report");
        // Marked done even without a thread, so a waiter returns at once instead of waiting out
        // its timeout.
        ticket->MarkDone();
    }
    // The caller may wait on the ticket with a timeout or drop it; the thread holds its own owner
    // of the ticket.
    return ticket;
}
