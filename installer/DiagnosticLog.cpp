// The per-run diagnostic log in the temp folder.
#include "installer/DiagnosticLog.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

DiagnosticLog::DiagnosticLog(const std::filesystem::path& file)
    : path_(file), out_(nullptr), start_(std::chrono::steady_clock::now()) {
    // The temp folder is shared with other users: a link planted under the log's name must not
    // make us truncate a file it points at, and the log is for this user only.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return;
    }
    out_ = ::fdopen(fd, "w");
    if (out_ == nullptr) ::close(fd);
}

DiagnosticLog::~DiagnosticLog() {
    if (out_ != nullptr) std::fclose(out_);
}

std::filesystem::path DiagnosticLog::DefaultPath() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) folder = ".";
    return folder / "quorvel-setup.log";
}

void DiagnosticLog::Write(const char* tag, const std::string& text) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "[%9.3f] %-7s ", seconds, tag ? tag : "");
    std::lock_guard<std::mutex> lock(mutex_);
    if (out_ == nullptr) return;
    std::fputs(stamp, out_);
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

std::string DiagnosticLog::Printable(const std::string& text, size_t limit) {
    std::string out;
    size_t keep = std::min(text.size(), limit);
    // A cut falls between characters, never inside one.
    while (keep > 0 && keep < text.size() && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
        --keep;
    out.reserve(keep + 3);
    for (size_t i = 0; i < keep; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    if (keep < text.size()) out += "...";
    return out;
}
