// A short diagnostic log per run: which addresses were chosen and why, transfer results, HTTP
// statuses, the setup's exit code and timings. Shared by the UI thread, the worker and the report
// threads (each holds a reference), so it outlives whichever ends last.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

class DiagnosticLog {
public:
    // Opens the file, replacing an earlier run's log of this user. When it cannot be opened (or the
    // name is a link, or another user's file) the log keeps working and writes nothing.
    explicit DiagnosticLog(const std::filesystem::path& file);
    ~DiagnosticLog();
    DiagnosticLog(const DiagnosticLog&) = delete;
    DiagnosticLog& operator=(const DiagnosticLog&) = delete;

    // "<temp folder>/quorvel-setup.log".
    static std::filesystem::path DefaultPath();

    // One line: seconds since the log was opened, the writer's tag, the text.
    void Write(const char* tag, const std::string& text);
    const std::filesystem::path& Path() const { return path_; }

    // Text from outside (addresses, answers) made safe for one log line: control characters become
    // '?', and at most `limit` bytes are kept.
    static std::string Printable(const std::string& text, size_t limit = 300);

private:
    std::filesystem::path path_;
    std::mutex mutex_;
    std::FILE* out_;
    std::chrono::steady_clock::time_point start_;
};
