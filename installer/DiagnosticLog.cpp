// The per-run diagnostic log in the temp folder.
#include "installer/DiagnosticLog.h"

#include <algorithm>
#include <cstdio>

DiagnosticLog::DiagnosticLog(const std::filesystem::path& file)
    : path_(file), out_(file, std::ios::binary | std::ios::trunc), start_(std::chrono::steady_clock::now()) {}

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
    if (!out_) return;
    out_ << stamp << text << '\n';
    out_.flush();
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
