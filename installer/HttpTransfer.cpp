// The HTTP helper: the transfer recipe on libcurl, the answer collector and the UTF-8 conversions.
#include "installer/HttpTransfer.h"

#include "ui/platform/win32.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// The options every transfer shares. Certificate and host checks stay on and only HTTPS is
// spoken, redirects included, so no answer can lead a transfer to plain HTTP or another protocol.
void applyRecipe(CURL* handle, const char* method, const char* address, const std::string& caBundle) {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(handle, CURLOPT_URL, address);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_DEFAULT_PROTOCOL, "https");
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caBundle.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, caBundle.c_str());
    // Several threads transfer at once; name lookups must not use signals.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
}

// Watches the download for a stall (no byte for the stall time) around the caller's progress callback.
// The library's own low-speed check averages over several seconds and would notice late.
struct StallWatch {
    curl_xferinfo_callback progress;
    void* progressData;
    std::chrono::steady_clock::duration stallTime;
    curl_off_t lastCount = -1;
    std::chrono::steady_clock::time_point lastChange = std::chrono::steady_clock::now();
    bool stalled = false;

    static int call(void* data, curl_off_t total, curl_off_t now, curl_off_t upTotal, curl_off_t upNow) {
        auto* watch = static_cast<StallWatch*>(data);
        const auto at = std::chrono::steady_clock::now();
        if (now != watch->lastCount) {
            watch->lastCount = now;
            watch->lastChange = at;
        } else if (at - watch->lastChange >= watch->stallTime) {
            watch->stalled = true;
            return 1;
        }
        return watch->progress ? watch->progress(watch->progressData, total, now, upTotal, upNow) : 0;
    }
};

} // namespace

void HttpGlobalInit() {
    curl_global_init(CURL_GLOBAL_ALL);
}

void HttpGlobalCleanup() {
    curl_global_cleanup();
}

size_t AppendToBuffer(char* data, size_t size, size_t count, void* answer) {
    auto* buffer = static_cast<AnswerBuffer*>(answer);
    if (size != 0 && count > SIZE_MAX / size) return 0;
    const size_t bytes = size * count;
    if (!buffer || bytes > buffer->limit || buffer->bytes.size() > buffer->limit - bytes) return 0;
    buffer->bytes.append(data, bytes);
    return bytes;
}

int TextRequest(const char* method, const char* address, curl_slist* headers, const char* body,
                AnswerBuffer& answer, const TransferSettings& settings, long* httpStatus) {
    if (httpStatus) *httpStatus = 0;
    CURL* handle = curl_easy_init();
    if (!handle) return kNoTransfer;
    applyRecipe(handle, method, address, settings.caBundle);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    // A missing body is an empty one; the library would otherwise read the body from standard input.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body ? body : "");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendToBuffer);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
    if (settings.totalTimeoutMs > 0) curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, settings.totalTimeoutMs);
    const int result = curl_easy_perform(handle);
    if (httpStatus) curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, httpStatus);
    curl_easy_cleanup(handle);
    return result;
}

int FileDownload(CURL* handle, const char* address, FILE* file, curl_xferinfo_callback progress,
                 void* progressData, const DownloadSettings& settings) {
    if (!handle) return kNoTransfer;
    // The library's own writer would write into no stream at all.
    if (!file) return CURLE_BAD_FUNCTION_ARGUMENT;
    applyRecipe(handle, "GET", address, settings.caBundle);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, file);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, settings.connectTimeoutSeconds);
    StallWatch watch{progress, progressData, std::chrono::seconds(settings.stallSeconds)};
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &StallWatch::call);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &watch);
    // An error page is not a package.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_RESUME_FROM_LARGE, settings.resumeFrom);
    // Larger reads mean fewer calls into the writer and the progress callback.
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 256L * 1024L);
    const int result = curl_easy_perform(handle);
    // No byte for the stall time: the transfer is dead, not slow.
    return watch.stalled ? CURLE_OPERATION_TIMEDOUT : result;
}

wchar_t* Utf8ToWide(wchar_t* target, const char* source, size_t capacity) {
    if (!target || capacity == 0) return target;
    target[0] = 0;
    if (!source || !*source) return target;
    const int needed = MultiByteToWideChar(CP_UTF8, 0, source, -1, nullptr, 0);
    if (needed <= 0) return target;
    std::vector<wchar_t> whole(static_cast<size_t>(needed));
    if (MultiByteToWideChar(CP_UTF8, 0, source, -1, whole.data(), needed) <= 0) return target;
    size_t keep = std::min(static_cast<size_t>(needed) - 1, capacity - 1);
    // Where a wide character is 16 bits, a cut between the halves of a pair would leave a lone half.
    if (sizeof(wchar_t) == 2 && keep > 0 && keep < static_cast<size_t>(needed) - 1 &&
        (whole[keep - 1] & 0xFC00) == 0xD800)
        --keep;
    std::copy_n(whole.data(), keep, target);
    target[keep] = 0;
    return target;
}

char* WideToUtf8(char* target, const wchar_t* source, size_t capacity) {
    if (!target || capacity == 0) return target;
    target[0] = 0;
    if (!source || !*source) return target;
    const int needed = WideCharToMultiByte(CP_UTF8, 0, source, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return target;
    std::vector<char> whole(static_cast<size_t>(needed));
    if (WideCharToMultiByte(CP_UTF8, 0, source, -1, whole.data(), needed, nullptr, nullptr) <= 0)
        return target;
    const size_t length = static_cast<size_t>(needed) - 1;
    size_t keep = std::min(length, capacity - 1);
    // Back off to the start of a character when the cut would fall inside one.
    while (keep > 0 && keep < length && (static_cast<unsigned char>(whole[keep]) & 0xC0) == 0x80)
        --keep;
    std::copy_n(whole.data(), keep, target);
    target[keep] = 0;
    return target;
}
