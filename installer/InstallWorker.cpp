// The installation worker: package download (with resume and digest check), the hidden setup run,
// the product's settings, and the thread that carries it.
#include "installer/InstallWorker.h"

#include "installer/DiagnosticLog.h"
#include "installer/HttpTransfer.h"
#include "installer/PackageHash.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cwctype>
#include <limits>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Progress reaches the window at most this often (about 60 times a second).
constexpr auto kProgressInterval = std::chrono::milliseconds(16);

// Used only for log text. WideToUtf8 cuts at a whole character and always terminates, so a path
// longer than the buffer is logged shortened.
std::string narrow(const wchar_t* text) {
    char buffer[kAddressField * 4];
    WideToUtf8(buffer, text, sizeof buffer);
    return buffer;
}

// Whole milliseconds on the steady clock, for the timings in the log.
long millisecondsSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// One installation attempt, built on the worker's stack by InstallWorker. It holds references to
// the config, the sink and the abandon flag, so it must not outlive them. Its fields carry the
// package paths and the progress state between download, progress and showProgress.
class Run {
public:
    Run(const InstallJobConfig& config, InstallSink& sink, const std::atomic<bool>& abandon)
        : config_(config), sink_(sink), abandon_(abandon) {}

    InstallOutcome execute();

    // The transfer's progress, from DownloadProgress.
    int progress(curl_off_t total, curl_off_t now);

private:
    // Writes nothing when the config has no log.
    void log(const std::string& text) {
        if (config_.log) config_.log->Write("worker", text);
    }
    bool abandoned() const { return abandon_.load(); }
    InstallOutcome fail(InstallEvent status, const std::string& why);
    // An abandoned outcome carries no event and no report, and the sink is not called.
    InstallOutcome stopped() {
        log("abandoned: the program is ending");
        InstallOutcome outcome;
        outcome.abandoned = true;
        return outcome;
    }
    bool download(std::string& why);
    void showProgress(bool final);

    const InstallJobConfig& config_;
    InstallSink& sink_;
    const std::atomic<bool>& abandon_;
    // drive_ and the three paths are filled by PackagePaths at the start of execute. Bytes land in
    // partial_, which takes package_'s name only when complete.
    wchar_t drive_ = 0;
    wchar_t folder_[kPathField] = {};
    wchar_t package_[kPathField] = {};
    wchar_t partial_[kPathField] = {};

    // Progress of the transfer in progress.
    curl_off_t offset_ = 0;
    // latest_ is -1 until a transfer reports a known total. shown_ is -1 until the first percent
    // reaches the sink.
    int latest_ = -1;
    int shown_ = -1;
    Clock::time_point shownAt_{};
};

// The log label names only two statuses, and any status other than INSTALL_DOWNLOADFAIL is
// labelled INSTALL_DOWNLOADSUC. Once the job is abandoned, nothing reaches the sink and no report
// starts. Otherwise the order is: the event, the report, then the Fail page.
InstallOutcome Run::fail(InstallEvent status, const std::string& why) {
    log(std::string("failed (") +
        (status == INSTALL_DOWNLOADFAIL ? "INSTALL_DOWNLOADFAIL" : "INSTALL_DOWNLOADSUC") + "): " + why);
    InstallOutcome outcome;
    if (abandoned()) return stopped();
    outcome.event = status;
    sink_.OnEvent(status);
    outcome.report = StartReport(status, config_.reports, config_.log);
    sink_.OnPage(InstallPage::Fail);
    return outcome;
}

// Skips when there is no percent yet, when it is unchanged, or when the job is abandoned. After
// the first percent, non-final calls are held to one per 16 ms. For example, 40 is shown, then 41
// arrives 5 ms later and is skipped, and the final call then sends 41.
void Run::showProgress(bool final) {
    if (latest_ < 0 || latest_ == shown_ || abandoned()) return;
    const auto now = Clock::now();
    if (!final && shown_ >= 0 && now - shownAt_ < kProgressInterval) return;
    sink_.OnProgress(latest_);
    shown_ = latest_;
    shownAt_ = now;
}

// A non-zero return stops the transfer. When the size is unknown (total 0), no percent is
// computed.
int Run::progress(curl_off_t total, curl_off_t now) {
    // The program is ending: the transfer stops here.
    if (abandoned()) return 1;
    if (total > 0) {
        // now / (total / 90) in whole numbers, counting what an earlier attempt left: 0 to 90
        // while downloading, never the last tenth.
        const curl_off_t whole = offset_ + total;
        const curl_off_t done = std::max<curl_off_t>(offset_ + now, 0);
        constexpr curl_off_t kLargest = std::numeric_limits<curl_off_t>::max() / 90;
        const curl_off_t percent =
            done <= kLargest ? done * 90 / whole : done / std::max<curl_off_t>(whole / 90, 1);
        // Capped at 90 even if now runs past total.
        latest_ = static_cast<int>(std::min<curl_off_t>(percent, 90));
        showProgress(false);
    }
    return 0;
}

// The transfer library's progress callback for the package download; the client data is the run.
int DownloadProgress(void* run, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    return static_cast<Run*>(run)->progress(total, now);
}

// Returns true only when a complete, checked file has taken package_'s name; otherwise `why` holds
// the reason. The handle created here is cleaned up on every path.
bool Run::download(std::string& why) {
    CURL* handle = curl_easy_init();
    if (!handle) {
        why = "no transfer handle";
        return false;
    }
    const char* address = config_.onlineUrl.c_str();

    // A retry continues what an earlier attempt left, when there is something to continue.
    FILE* file = _wfopen(partial_, config_.resume ? L"ab" : L"wb");
    if (!file) {
        why = "cannot open the package file (errno " + std::to_string(errno) + ")";
        curl_easy_cleanup(handle);
        return false;
    }
    offset_ = 0;
    // The resume offset is the partial file's current size. If ftello fails it returns -1, and the
    // next line turns that into 0.
    if (config_.resume && fseeko(file, 0, SEEK_END) == 0) offset_ = ftello(file);
    if (offset_ < 0) offset_ = 0;

    DownloadSettings settings;
    settings.caBundle = config_.caBundle;
    settings.resumeFrom = offset_;
    settings.stallSeconds = config_.stallSeconds;
    settings.connectTimeoutSeconds = config_.connectTimeoutSeconds;
    const auto start = Clock::now();
    int result = FileDownload(handle, address, file, &DownloadProgress, this, settings);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // The server refuses to continue at offset_. The file is truncated and fetched once more from
    // byte 0 on the same handle. FileDownload sets the range again on each call, so resumeFrom
    // must be reset.
    if (offset_ > 0 &&
        (result == CURLE_RANGE_ERROR || (result == CURLE_HTTP_RETURNED_ERROR && status == 416))) {
        log("the server does not continue at byte " + std::to_string(offset_) + " (result " +
            std::to_string(result) + ", HTTP " + std::to_string(status) + "): starting over");
        fclose(file);
        file = _wfopen(partial_, L"wb");
        if (!file) {
            why = "cannot reopen the package file (errno " + std::to_string(errno) + ")";
            curl_easy_cleanup(handle);
            return false;
        }
        offset_ = 0;
        settings.resumeFrom = 0;
        result = FileDownload(handle, address, file, &DownloadProgress, this, settings);
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    }
    // Counts only this transfer's bytes, so offset_ + received is the file's size.
    curl_off_t received = 0;
    curl_easy_getinfo(handle, CURLINFO_SIZE_DOWNLOAD_T, &received);
    char* effective = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
    const std::string effectiveAddress = effective ? effective : "";
    curl_easy_cleanup(handle);
    // Data still in the stream's buffer that cannot be written makes the package incomplete.
    if (fclose(file) != 0 && result == CURLE_OK) result = CURLE_WRITE_ERROR;
    // The final call skips the 16 ms hold, so the last percent is always shown.
    showProgress(true);

    log("download " + DiagnosticLog::Printable(config_.onlineUrl) + " (ended at " +
        DiagnosticLog::Printable(effectiveAddress) + "): result " + std::to_string(result) + " (" +
        curl_easy_strerror(static_cast<CURLcode>(result)) + "), HTTP " + std::to_string(status) + ", " +
        std::to_string(received) + " bytes from byte " + std::to_string(offset_) + " in " +
        std::to_string(millisecondsSince(start)) + " ms");
    // A partial file is deleted after a write error, when it is missing, or when it holds no byte
    // (offset_ 0 and received 0). Otherwise it stays for a resumed attempt.
    if (result != CURLE_OK) {
        // What arrived stays for a retry to continue; nothing goes under the package's own name.
        if (result == CURLE_WRITE_ERROR || GetFileAttributesW(partial_) == INVALID_FILE_ATTRIBUTES ||
            offset_ + received == 0)
            DeleteFileW(partial_);
        why = "transfer failed: " + std::to_string(result);
        return false;
    }
    // The digest is taken of the partial file before it gets the package's name. An empty digest
    // means the file could not be read. On a mismatch the file is deleted, so the next attempt
    // starts from byte 0.
    if (config_.verifySha256) {
        const std::string digest = FileSha256(partial_);
        if (digest.empty() || digest != config_.expectedSha256) {
            DeleteFileW(partial_);
            why = "sha256 " + (digest.empty() ? std::string("unreadable") : digest) +
                  " is not the announced " + DiagnosticLog::Printable(config_.expectedSha256, 80);
            return false;
        }
        log("sha256 matches the announced digest");
    }
    // An earlier attempt's package is replaced only by a complete one.
    if (GetFileAttributesW(package_) != INVALID_FILE_ATTRIBUTES && !DeleteFileW(package_)) {
        why = "cannot replace the earlier package (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    if (_wrename(partial_, package_) != 0) {
        why = "cannot name the package (errno " + std::to_string(errno) + ")";
        return false;
    }
    return true;
}

// A failure before or during the download is reported as INSTALL_DOWNLOADFAIL, and any later
// failure as INSTALL_DOWNLOADSUC. Abandonment is checked after each long step and ends the run
// through stopped(), without sink calls.
InstallOutcome Run::execute() {
    const auto start = Clock::now();
    drive_ = config_.desktopDrive ? config_.desktopDrive : DesktopDrive();
    if (!PackagePaths(drive_, folder_, package_, partial_))
        return fail(INSTALL_DOWNLOADFAIL, "the desktop folder has no drive");
    // The result is not checked. A folder that cannot be created shows up as the partial file
    // failing to open.
    if (!PathIsDirectoryW(folder_)) CreateDirectoryW(folder_, nullptr);
    log("package " + narrow(package_) + (config_.resume ? " (continuing an earlier attempt)" : ""));

    std::string why;
    if (!download(why)) {
        if (abandoned()) return stopped();
        return fail(INSTALL_DOWNLOADFAIL, why);
    }
    if (abandoned()) return stopped();
    if (GetFileAttributesW(package_) == INVALID_FILE_ATTRIBUTES)
        return fail(INSTALL_DOWNLOADFAIL, "the package is missing after the transfer");

    // Second half: the setup, run hidden into the install folder.
    RunRequest request;
    wchar_t installFolder[kPathField] = {};
    if (config_.hasFolderField) {
        // The window refuses these texts before it starts a worker; a text that is no full path on a
        // drive would install wherever the setup runs.
        if (InstallFolderProblem(config_.folderField.c_str()) == FolderProblem::NotOnADrive)
            return fail(INSTALL_DOWNLOADSUC, "the install folder is not a full path on a drive");
        if (!InstallFolderFromText(config_.folderField.c_str(), installFolder))
            return fail(INSTALL_DOWNLOADSUC, "the install folder does not fit its fields");
    } else if (!DefaultInstallFolder(drive_, installFolder)) {
        return fail(INSTALL_DOWNLOADSUC, "no default install folder");
    }
    // Quoting keeps a path with spaces as one program name. The size check leaves room for the
    // terminator written below.
    const std::wstring quoted = L"\"" + std::wstring(package_) + L"\"";
    if (quoted.size() >= kPathField || !SetupParameters(installFolder, request.parameters))
        return fail(INSTALL_DOWNLOADSUC, "the setup's command line does not fit its fields");
    std::copy(quoted.begin(), quoted.end(), request.file);
    request.file[quoted.size()] = 0;
    // The timeout and the abandon flag let RunHidden stop waiting for the setup.
    request.timeout = config_.setupTimeoutMs;
    request.abandon = &abandon_;

    const auto setupStart = Clock::now();
    RunOutcome run;
    const int ran = RunHidden(request, &run);
    log("setup " + narrow(request.file) + " " + narrow(request.parameters) + ": " +
        (run.started ? "exit code " + (run.timedOut ? std::string("none (ended at the timeout)")
                                                    : std::to_string(run.exitCode))
                     : "not started (error " + std::to_string(run.error) + ")") +
        ", " + std::to_string(run.outputBytes) + " bytes of output, " +
        std::to_string(millisecondsSince(setupStart)) + " ms");
    // Checked before `ran`, so a setup stopped by abandonment is not reported as a failure.
    if (run.abandoned || abandoned()) return stopped();
    if (!ran)
        return fail(INSTALL_DOWNLOADSUC, run.timedOut ? "the setup did not end in time" : "the setup failed");

    // Failures of either write are only logged, and the outcome stays INSTALL. The settings come
    // before the Finished page and the install path after it.
    const bool settingsWritten = WriteProductSettings(drive_);
    sink_.OnPage(InstallPage::Finished);
    const bool pathWritten = WriteInstallPath(installFolder);
    log(std::string("settings file ") + (settingsWritten ? "written" : "not written") + ", registry Path " +
        (pathWritten ? "written" : "not written (no key)") + "; installed into " + narrow(installFolder) +
        " in " + std::to_string(millisecondsSince(start)) + " ms");
    InstallOutcome outcome;
    outcome.event = INSTALL;
    if (abandoned()) return stopped();
    sink_.OnEvent(INSTALL);
    outcome.report = StartReport(INSTALL, config_.reports, config_.log);
    return outcome;
}

// Forwards to the window's sink until the job is abandoned; the lock makes "no call starts after
// Abandon returned" hold.
class GatedSink : public InstallSink {
public:
    // Each call forwards while holding the mutex, so close() waits for a call already in progress.
    // A null target drops every call.
    explicit GatedSink(std::shared_ptr<InstallSink> target) : target_(std::move(target)) {}
    void close() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
    }
    void OnProgress(int percent) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (open_ && target_) target_->OnProgress(percent);
    }
    void OnEvent(InstallEvent event) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (open_ && target_) target_->OnEvent(event);
    }
    void OnPage(InstallPage page) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (open_ && target_) target_->OnPage(page);
    }

private:
    std::mutex mutex_;
    bool open_ = true;
    std::shared_ptr<InstallSink> target_;
};

} // namespace

bool PackagePaths(wchar_t drive, wchar_t (&folder)[kPathField], wchar_t (&package)[kPathField],
                  wchar_t (&partial)[kPathField]) {
    if (drive >= 128 || !iswalpha(static_cast<wint_t>(drive))) return false;
    const std::wstring base = std::wstring(1, drive) + L":\\velmio";
    const std::wstring file = base + L"\\quorvel_online.exe";
    const std::wstring part = file + L".part";
    std::copy(base.begin(), base.end(), folder);
    folder[base.size()] = 0;
    std::copy(file.begin(), file.end(), package);
    package[file.size()] = 0;
    std::copy(part.begin(), part.end(), partial);
    partial[part.size()] = 0;
    return true;
}

// The address is cut to kAddressField - 1 bytes at a character boundary. Fields not set here keep
// InstallJobConfig's defaults.
InstallJobConfig MakeInstallJobConfig(const PackageAddresses& addresses, const Endpoints& endpoints,
                                      std::shared_ptr<DiagnosticLog> log) {
    InstallJobConfig config;
    // The field's address in UTF-8, cut as the transfer's field allows.
    char online[kAddressField];
    WideToUtf8(online, addresses.onlineUrl, sizeof online);
    config.onlineUrl = online;
    config.verifySha256 = addresses.verifySha256;
    config.expectedSha256 = addresses.expectedSha256;
    config.caBundle = endpoints.caBundle;
    config.reports = ReportSettingsFor(endpoints);
    config.log = std::move(log);
    return config;
}

// HttpLibraryUse keeps the transfer library started on this thread for the whole run.
InstallOutcome InstallWorker(const InstallJobConfig& config, InstallSink& sink,
                             const std::atomic<bool>& abandon) {
    HttpLibraryUse library;
    Run run(config, sink, abandon);
    return run.execute();
}

// Owned jointly by the thread's lambda and the InstallJob, so it lives until the later of the two
// lets go. The mutex guards finished and outcome, while abandon is an atomic read without the
// lock.
struct InstallJob::Shared {
    InstallJobConfig config;
    std::shared_ptr<GatedSink> sink;
    std::atomic<bool> abandon{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    InstallOutcome outcome;

    void finish(InstallOutcome result) {
        std::lock_guard<std::mutex> lock(mutex);
        outcome = std::move(result);
        finished = true;
        ended.notify_all();
    }
};

// The thread is detached and never joined, so Wait is the only way to learn that it ended. If the
// thread cannot be created, the failure goes through the gated sink on the caller's thread, and
// finished is set so Wait returns at once.
std::shared_ptr<InstallJob> InstallJob::Start(InstallJobConfig config, std::shared_ptr<InstallSink> sink) {
    auto shared = std::make_shared<Shared>();
    shared->config = std::move(config);
    shared->sink = std::make_shared<GatedSink>(std::move(sink));
    try {
        std::thread([shared] {
            InstallOutcome outcome = InstallWorker(shared->config, *shared->sink, shared->abandon);
            // The thread's TLS state of the TLS library goes before the worker reports its end: the
            // program may end right after, before the thread's own exit would release it.
            OPENSSL_thread_stop();
            shared->finish(std::move(outcome));
        }).detach();
    } catch (const std::system_error&) {
        // No worker thread: the attempt fails as a download would, reported from here.
        if (shared->config.log) shared->config.log->Write("worker", "no thread for the installation");
        InstallOutcome outcome;
        shared->sink->OnEvent(INSTALL_DOWNLOADFAIL);
        outcome.report = StartReport(INSTALL_DOWNLOADFAIL, shared->config.reports, shared->config.log);
        shared->sink->OnPage(InstallPage::Fail);
        shared->finish(outcome);
    }
    return std::make_shared<InstallJob>(shared);
}

// The flag is set before the sink closes. After this returns no sink call starts, though the
// worker may still be running until it sees the flag.
void InstallJob::Abandon() {
    shared_->abandon.store(true);
    shared_->sink->close();
}

// True once the worker has finished, false when the timeout passes first. The predicate covers
// spurious wake-ups.
bool InstallJob::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    return shared_->ended.wait_for(lock, timeout, [this] { return shared_->finished; });
}

// A copy taken under the lock. Before the worker finishes, this is a default-constructed outcome.
InstallOutcome InstallJob::Outcome() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->outcome;
}
