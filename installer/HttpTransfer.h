// HTTP transfers of the installer over libcurl: one recipe of options for every call site, the
// answer collector and the UTF-8 conversions used at the network boundary.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdio>
#include <string>

// The transfer result that stands for "no transfer made" (no handle could be created).
constexpr int kNoTransfer = 99;
// Text answers (address answer, geo-IP answer) never grow past this in memory.
constexpr size_t kTextAnswerLimit = 1u << 20;
// Redirects followed per transfer; a loop ends as CURLE_TOO_MANY_REDIRECTS.
constexpr long kMaxRedirects = 5;

// Process start and end of the transfer library. Pairs may nest and may run on any thread: the
// library counts them and releases its state with the last end (it is built thread-safe).
void HttpGlobalInit();
void HttpGlobalCleanup();

// Holds the library started for as long as a thread transfers.
class HttpLibraryUse {
public:
    HttpLibraryUse() { HttpGlobalInit(); }
    ~HttpLibraryUse() { HttpGlobalCleanup(); }
    HttpLibraryUse(const HttpLibraryUse&) = delete;
    HttpLibraryUse& operator=(const HttpLibraryUse&) = delete;
};

// An answer's body as received (not terminated, not decoded), with the cap it may not pass.
struct AnswerBuffer {
    std::string bytes;
    size_t limit = kTextAnswerLimit;
};

// What a call site adds to the fixed recipe.
struct TransferSettings {
    std::string caBundle;    // PEM file of trusted authorities; "" = the system's store
    long totalTimeoutMs = 0; // whole transfer, redirects included; 0 = no limit
};

// The write callback of text transfers: appends size x count bytes to the AnswerBuffer. Returns
// that count, or 0 (the library then fails the transfer) when the answer would pass its cap.
size_t AppendToBuffer(char* data, size_t size, size_t count, void* answer);

// One request with the recipe; the answer body is collected into `answer`. Returns the libcurl
// result, or kNoTransfer when no handle could be created. `httpStatus` (optional) receives the
// answer's status for the diagnostic log; no call site decides anything on it.
int TextRequest(const char* method, const char* address, curl_slist* headers, const char* body,
                AnswerBuffer& answer, const TransferSettings& settings, long* httpStatus = nullptr);

struct DownloadSettings {
    std::string caBundle;
    curl_off_t resumeFrom = 0; // > 0: ask for the bytes from there on (a range request)
    long stallSeconds = 60;    // no byte for this long fails the transfer
    long connectTimeoutSeconds = 40;
};

// The package download on a handle the caller created and cleans up: the library's own writer
// appends the body to `file`. An HTTP status of 400 or more fails the transfer (nothing of that
// answer is written). `progress` is called on this thread and stops the transfer by returning non-zero.
// No handle: kNoTransfer; no stream: CURLE_BAD_FUNCTION_ARGUMENT, without a transfer.
int FileDownload(CURL* handle, const char* address, FILE* file, curl_xferinfo_callback progress,
                 void* progressData, const DownloadSettings& settings);

// Converts UTF-8 to wide characters into a target of `capacity` wide characters: at most
// capacity - 1 are kept and the target is always terminated (nothing is written when capacity is
// 0). A null source gives the empty string. A cut never leaves half a surrogate pair behind.
wchar_t* Utf8ToWide(wchar_t* target, const char* source, size_t capacity);
// Converts wide characters to UTF-8 into a target of `capacity` bytes: at most capacity - 1 bytes
// are kept, cut only between whole characters, and the target is always terminated (nothing is
// written when capacity is 0). A null source gives the empty string.
char* WideToUtf8(char* target, const wchar_t* source, size_t capacity);
