// The demo service's routes, fault switches and package sources on cpp-httplib with OpenSSL.
#include "tools/demo_service/DemoService.h"

#include <httplib.h>
#include <json/json.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace demo {

namespace {

// The position of each name is the Fault value it stands for: FaultName and FaultByName convert by
// index, so this order must follow the enum and hold exactly kFaultCount entries.
const char* const kFaultNames[kFaultCount] = {
    "refused",      "slow",         "stall",        "cut",      "package-404",   "package-500",
    "state-1",      "data-string",  "missing-keys", "not-json", "redirect-loop", "redirect-http",
    "geoip-no-cip", "foreign-cert", "wrong-host",   "no-range", "wrong-sha256",  "huge-answer",
};

// Upper bound on the package bytes one content-provider call reads and writes, so a large range
// goes out in pieces of at most 64 KiB.
constexpr size_t kChunk = 64 * 1024;

// Hashes the buffer in one call and spells each digest byte as two lowercase hex digits, high half
// first; a byte 0xA7 becomes "a7", so a SHA-256 digest gives 64 characters.
std::string hexSha256(const void* data, size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data, size, digest, &length, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Holds the package whole in memory, with its hash taken once at construction so each address
// answer can quote it without hashing again.
class FilePackage : public PackageSource {
public:
    explicit FilePackage(std::string bytes)
        : bytes_(std::move(bytes)), sha_(hexSha256(bytes_.data(), bytes_.size())) {}
    uint64_t Size() const override { return bytes_.size(); }
    // There is no bounds check: callers keep offset plus length within Size(), which the content
    // provider does because it is sized to Size().
    void Read(uint64_t offset, char* out, size_t length) const override {
        std::copy_n(bytes_.data() + offset, length, out);
    }
    std::string Sha256() const override { return sha_; }

private:
    std::string bytes_;
    std::string sha_;
};

// A 1 MiB block of pseudo-random bytes repeated: cheap to serve at any offset, never on disk.
class GeneratedPackage : public PackageSource {
public:
    // Fills the 1 MiB block eight bytes at a time from a fixed-seed mixing sequence, so every run
    // serves identical bytes for the same size.
    explicit GeneratedPackage(uint64_t size) : size_(size), block_(1u << 20) {
        uint64_t state = 0x9E3779B97F4A7C15ull;
        for (size_t i = 0; i < block_.size(); i += 8) {
            uint64_t z = (state += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            z ^= z >> 31;
            std::copy_n(reinterpret_cast<const char*>(&z), 8, block_.data() + i);
        }
    }
    uint64_t Size() const override { return size_; }
    // Wraps the offset at the block size and copies across block boundaries; reading 10 bytes at
    // offset 1048570 takes 6 bytes from the block's end and 4 from its start.
    void Read(uint64_t offset, char* out, size_t length) const override {
        while (length > 0) {
            const size_t at = static_cast<size_t>(offset % block_.size());
            const size_t n = std::min(length, block_.size() - at);
            std::copy_n(block_.data() + at, n, out);
            out += n;
            offset += n;
            length -= n;
        }
    }
    // An empty hash makes addressAnswer leave the sha256 key out for generated packages.
    std::string Sha256() const override { return {}; }

private:
    uint64_t size_;
    std::vector<char> block_;
};

// Writes the value on one line, with no indentation and with non-ASCII characters as UTF-8 rather
// than escapes; the report log relies on one line per value.
std::string jsonText(const Json::Value& value) {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, value);
}

const char kLicencePage[] = R"(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>Quorvel 软件许可协议</title>
<style>body{font-family:sans-serif;max-width:46em;margin:2em auto;line-height:1.6;color:#223}h1{color:#1d4f91}</style>
</head><body>
<h1>Quorvel 软件许可协议</h1>
<p>本协议是您与 velmio 之间关于 Quorvel Studio 的法律协议。安装、复制或使用本软件，即表示您同意本协议的条款。</p>
<h2>Licence agreement (demo)</h2>
<p>This is the licence page of the local demo service. The real product's page lives on the maker's web site.</p>
<p>velmio grants you a personal, non-exclusive licence to install and use Quorvel Studio on your computers.</p>
</body></html>
)";

} // namespace

// Any value outside 0..kFaultCount-1 maps to an empty name instead of reading past the table.
const char* FaultName(Fault fault) {
    const int index = static_cast<int>(fault);
    return index >= 0 && index < kFaultCount ? kFaultNames[index] : "";
}

// Linear search by exact, case-sensitive name; when nothing matches, fault is left untouched and
// false is returned.
bool FaultByName(const std::string& name, Fault& fault) {
    for (int i = 0; i < kFaultCount; ++i) {
        if (name == kFaultNames[i]) {
            fault = static_cast<Fault>(i);
            return true;
        }
    }
    return false;
}

// Reads the whole file into memory; a file that cannot be opened or read yields null, with the
// reason in error when one is given.
std::unique_ptr<PackageSource> PackageSource::FromFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (!(in && bytes << in.rdbuf())) {
        if (error) *error = "cannot read the package " + path;
        return nullptr;
    }
    return std::make_unique<FilePackage>(bytes.str());
}

std::unique_ptr<PackageSource> PackageSource::Generated(uint64_t size) {
    return std::make_unique<GeneratedPackage>(size);
}

DemoService::DemoService(ServiceOptions options) : options_(std::move(options)) {}

DemoService::~DemoService() {
    Stop();
}

// The package source is built once and kept across Stop and Start, so its hash is computed only on
// the first successful start. port_ is reset to the configured port on each start, 0 meaning any
// free port.
bool DemoService::Start(std::string* error) {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    if (running_) return true;
    if (!package_) {
        package_ = options_.packageFile.empty() ? PackageSource::Generated(options_.generatedSize)
                                                : PackageSource::FromFile(options_.packageFile, error);
        if (!package_) return false;
        packageSha256_ = package_->Sha256();
    }
    port_ = options_.port;
    // running_ is set only after the listener is up, so a failed start leaves the service stopped
    // and a later Start tries again.
    if (!startListener(error)) return false;
    running_ = true;
    return true;
}

// stopListener returns early when there is no server, so Stop before Start or a second Stop only
// bumps the generation.
void DemoService::Stop() {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    stopListener();
    running_ = false;
}

int DemoService::Port() const {
    return port_.load();
}

std::string DemoService::HostAndPort() const {
    return options_.host + ":" + std::to_string(Port());
}

std::string DemoService::BaseUrl() const {
    return "https://" + HostAndPort();
}

uint64_t DemoService::PackageSize() const {
    return package_ ? package_->Size() : 0;
}

// Picks the certificate pair by fault, with ForeignCert winning over WrongHost; certDir "certs"
// with WrongHost on gives certs/wronghost.crt and certs/wronghost.key. Routes are installed before
// binding, and the listen loop runs on its own thread.
bool DemoService::startListener(std::string* error) {
    const bool foreign = HasFault(Fault::ForeignCert);
    const bool wrongHost = HasFault(Fault::WrongHost);
    const std::string name = foreign ? "foreign" : (wrongHost ? "wronghost" : "server");
    const std::string cert = options_.certDir + "/" + name + ".crt";
    const std::string key = options_.certDir + "/" + name + ".key";
    auto server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
    if (!server->is_valid()) {
        if (error) *error = "cannot use the certificate " + cert;
        return false;
    }
    // Idle keep-alive connections are dropped after one second.
    server->set_keep_alive_timeout(1);
    installRoutes(*server);
    // With port 0 the first bind takes a free port and stores it in port_, so listener restarts
    // after a fault change reuse that same port.
    if (port_ == 0) {
        const int port = server->bind_to_any_port(options_.host);
        port_ = port > 0 ? port : 0;
        if (port <= 0) {
            if (error) *error = "cannot listen on " + options_.host;
            return false;
        }
    } else if (!server->bind_to_port(options_.host, port_)) {
        if (error) *error = "cannot listen on " + options_.host + ":" + std::to_string(port_);
        return false;
    }
    server_ = std::move(server);
    httplib::Server* listening = server_.get();
    listenThread_ = std::thread([listening] { listening->listen_after_bind(); });
    // A stop before the loop runs would be missed and leave the thread listening.
    for (int i = 0; i < 5000 && !listening->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Returns true even if the loop has not reported running after about 5000 one-millisecond
    // waits.
    return true;
}

// Bumps the generation and wakes the waiters first, so handlers sleeping in pause() return early;
// otherwise a slow or stalled answer could hold a worker and delay stop() and the join.
void DemoService::stopListener() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        changed_.notify_all();
    }
    if (!server_) return;
    server_->stop();
    if (listenThread_.joinable()) listenThread_.join();
    // The server is reset only after the join, so it stays alive while its thread still uses it.
    server_.reset();
}

// Only Refused, ForeignCert and WrongHost touch the listener. It is torn down and, unless Refused
// is now on, rebuilt with the matching certificate. An unchanged value returns true with no
// restart. False means an index out of range or a failed restart.
bool DemoService::SetFault(Fault fault, bool on, std::string* error) {
    const int index = static_cast<int>(fault);
    if (index < 0 || index >= kFaultCount) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (faults_[index] == on) return true;
        faults_[index] = on;
    }
    // Other faults are read per request, so flipping them needs no restart.
    if (fault != Fault::Refused && fault != Fault::ForeignCert && fault != Fault::WrongHost) return true;
    std::lock_guard<std::mutex> lock(listenerMutex_);
    if (!running_) return true;
    stopListener();
    // With Refused on nothing listens, so connections are refused until it is turned off and the
    // listener starts again.
    return HasFault(Fault::Refused) ? true : startListener(error);
}

bool DemoService::HasFault(Fault fault) const {
    const int index = static_cast<int>(fault);
    std::lock_guard<std::mutex> lock(mutex_);
    return index >= 0 && index < kFaultCount && faults_[index];
}

std::vector<std::string> DemoService::ActiveFaults() const {
    std::vector<std::string> names;
    std::lock_guard<std::mutex> lock(mutex_);
    for (int i = 0; i < kFaultCount; ++i)
        if (faults_[i]) names.push_back(kFaultNames[i]);
    return names;
}

// Each fault goes through SetFault, so clearing Refused or a certificate fault restarts the
// listener; restart errors are not passed on from here.
void DemoService::ClearFaults() {
    for (int i = 0; i < kFaultCount; ++i)
        SetFault(static_cast<Fault>(i), false);
}

void DemoService::SetSlowDelay(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(mutex_);
    slowDelay_ = delay;
}

void DemoService::SetSlowRate(uint64_t bytesPerSecond) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A rate of 0 is raised to 1 byte per second, which keeps the package provider's divisions by
    // rate from dividing by zero.
    slowRate_ = std::max<uint64_t>(bytesPerSecond, 1);
}

void DemoService::SetStallHold(std::chrono::milliseconds hold) {
    std::lock_guard<std::mutex> lock(mutex_);
    stallHold_ = hold;
}

// Returns a copy, so callers can read it while reports keep arriving.
std::vector<std::string> DemoService::Reports() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
}

// Wakes on each new report and on each stop, then rechecks the count; returns false if count is
// not reached within timeout.
bool DemoService::WaitForReports(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return reports_.size() >= count; });
}

std::vector<RecordedRequest> DemoService::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void DemoService::ClearRecords() {
    std::lock_guard<std::mutex> lock(mutex_);
    reports_.clear();
    requests_.clear();
}

// Counts listener stops; handlers capture it when they begin, so pause() can tell whether a stop
// happened since.
unsigned DemoService::generation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
}

// Returns true when the whole duration passed with no stop, and false as soon as the generation
// moves, which tells the caller to abandon its answer.
bool DemoService::pause(std::chrono::milliseconds duration, unsigned generation) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return !changed_.wait_for(lock, duration, [&] { return generation_ != generation; });
}

void DemoService::installRoutes(httplib::Server& server) {
    using httplib::Request;
    using httplib::Response;
    // Runs before route matching for every request and records its method, target and Range
    // header. It then returns Unhandled, so normal routing still happens.
    server.set_pre_routing_handler([this](const Request& request, Response&) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back({request.method, request.target, request.get_header_value("Range")});
        }
        // With ranges off the whole package goes out as if no range had been asked for. The request
        // object is the server's own, not a constant one.
        if (HasFault(Fault::NoRange)) const_cast<Request&>(request).ranges.clear();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Get("/velmio/getDownUrl", [this](const Request& q, Response& r) { addressAnswer(q, r); });
    // Answers with a 302 to the online package route on this same service.
    server.Get("/velmio/package/latest", [this](const Request&, Response& r) {
        r.set_redirect(BaseUrl() + "/velmio/package/quorvel_online.exe", 302);
    });
    server.Get("/velmio/package/quorvel_online.exe",
               [this](const Request& q, Response& r) { package(q, r, false); });
    // Serves only the two known file names; anything else, including a missing path, gets 404.
    server.Get("/down/down", [this](const Request& q, Response& r) {
        const std::string path = q.get_param_value("path");
        if (path == "quorvel_online.exe" || path == "quorvel_offline.exe")
            package(q, r, path == "quorvel_offline.exe");
        else
            r.status = 404;
    });
    server.Get("/cityjson/getip.aspx", [this](const Request&, Response& r) { geoIp(r); });
    server.Post("/client/userOperating", [this](const Request& q, Response& r) { report(q, r); });
    server.Get("/cn/license-agreement.html",
               [](const Request&, Response& r) { r.set_content(kLicencePage, "text/html; charset=utf-8"); });
}

// The checks run in order: Slow delays first, then RedirectLoop, then NotJson, and each of the
// last two answers alone. Only a request with the expected softType gets the address document; any
// other gets state 1.
void DemoService::addressAnswer(const httplib::Request& request, httplib::Response& response) {
    const unsigned startedIn = generation();
    if (HasFault(Fault::Slow)) {
        std::chrono::milliseconds delay;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            delay = slowDelay_;
        }
        // A stop during the delay returns with the response left empty.
        if (!pause(delay, startedIn)) return;
    }
    if (HasFault(Fault::RedirectLoop)) {
        // Redirects to its own target, so a client that follows redirects never reaches an answer.
        response.set_redirect(BaseUrl() + request.target, 302);
        return;
    }
    if (HasFault(Fault::NotJson)) {
        response.set_content("<html><body><h1>Service temporarily unavailable</h1></body></html>",
                             "text/html");
        return;
    }
    Json::Value root;
    if (request.get_param_value("softType") != "VELMIOQUORVEL") {
        root["state"] = 1;
        root["msg"] = "unknown softType";
        response.set_content(jsonText(root), "application/json");
        return;
    }
    Json::Value data;
    // MissingKeys drops only onlineUrl; offlineUrl always stays.
    if (!HasFault(Fault::MissingKeys)) data["onlineUrl"] = BaseUrl() + "/velmio/package/latest";
    data["offlineUrl"] = BaseUrl() + "/down/down?path=quorvel_offline.exe";
    // WrongSha256 puts the hash of a fixed 15-byte text in place of the package hash; a generated
    // package has no hash, so otherwise the key is absent.
    if (HasFault(Fault::WrongSha256))
        data["sha256"] = hexSha256("not the package", 15);
    else if (!packageSha256_.empty())
        data["sha256"] = packageSha256_;
    root["state"] = HasFault(Fault::State1) ? 1 : 0;
    root["msg"] = HasFault(Fault::State1) ? "service paused" : "ok";
    // DataString sends data serialized as a JSON string instead of an object.
    root["data"] = HasFault(Fault::DataString) ? Json::Value(jsonText(data)) : data;
    // Pads the answer past 1 MiB, with 1048576 + 4096 characters of x.
    if (HasFault(Fault::HugeAnswer)) root["padding"] = std::string((1u << 20) + 4096, 'x');
    response.set_content(jsonText(root), "application/json");
}

// Error faults come first, in this order: 404, 500, the redirect loop, then a redirect to plain
// http on the TLS port. Otherwise the package streams through a content provider that honours
// ranges, unless NoRange cleared them.
void DemoService::package(const httplib::Request& request, httplib::Response& response, bool offline) {
    if (HasFault(Fault::Package404)) {
        response.status = 404;
        response.set_content("<html><body><h1>404 Not Found</h1></body></html>", "text/html");
        return;
    }
    if (HasFault(Fault::Package500)) {
        response.status = 500;
        response.set_content("<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html");
        return;
    }
    if (HasFault(Fault::RedirectLoop)) {
        response.set_redirect(BaseUrl() + request.target, 302);
        return;
    }
    if (HasFault(Fault::RedirectHttp)) {
        response.set_redirect("http://" + HostAndPort() + "/velmio/package/quorvel_online.exe", 302);
        return;
    }
    if (!HasFault(Fault::NoRange)) response.set_header("Accept-Ranges", "bytes");
    if (offline) response.set_header("Content-Disposition", "attachment; filename=\"quorvel_offline.exe\"");

    // The faults as they stand when the answer starts hold for the whole answer.
    struct Progress {
        // begin and end record the offset and length of the first provider call, taken as the span
        // this answer sends.
        bool started = false;
        uint64_t begin = 0, end = 0;
    };
    // The provider is copied into the response, so the progress lives in a shared_ptr that every
    // copy and every call sees.
    auto progress = std::make_shared<Progress>();
    const bool cut = HasFault(Fault::Cut), stall = HasFault(Fault::Stall), slow = HasFault(Fault::Slow);
    std::chrono::milliseconds hold;
    uint64_t rate;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hold = stallHold_;
        rate = slowRate_;
    }
    const unsigned startedIn = generation();
    // package_ is only set while still null, so this pointer stays valid while the service lives.
    const PackageSource* source = package_.get();
    response.set_content_provider(
        static_cast<size_t>(source->Size()), "application/octet-stream",
        [this, progress, cut, stall, slow, hold, rate, startedIn, source](size_t offset, size_t length,
                                                                          httplib::DataSink& sink) {
            if (!progress->started) {
                progress->started = true;
                progress->begin = offset;
                progress->end = offset + length;
            }
            // Cut and stall happen half way through what this answer sends.
            const uint64_t halfway = progress->begin + (progress->end - progress->begin) / 2;
            size_t chunk = std::min(length, kChunk);
            // Chunks are capped so the last write before the cut ends exactly at halfway. For a
            // whole 10 MiB package, begin 0 and end 10485760, 5242880 bytes go out, then the next
            // call returns false.
            if (cut || stall) {
                if (offset >= halfway) {
                    // Stall keeps the connection open and silent for hold, ending early if the
                    // service stops, and then cuts it like Cut.
                    if (stall) pause(hold, startedIn);
                    return false; // the connection closes with the answer incomplete
                }
                chunk = static_cast<size_t>(std::min<uint64_t>(chunk, halfway - offset));
            }
            if (slow)
                chunk = static_cast<size_t>(std::min<uint64_t>(chunk, std::max<uint64_t>(rate / 20, 1)));
            std::vector<char> bytes(chunk);
            source->Read(offset, bytes.data(), chunk);
            // A failed write means the client went away, so the provider stops.
            if (!sink.write(bytes.data(), chunk)) return false;
            if (slow && !pause(std::chrono::milliseconds(chunk * 1000 / rate), startedIn)) return false;
            return true;
        });
}

// Answers with a script assigning a small object whose cip is the configured host; GeoIpNoCip
// leaves cip out. Slow delays it the same way as the address answer.
void DemoService::geoIp(httplib::Response& response) {
    const unsigned startedIn = generation();
    if (HasFault(Fault::Slow)) {
        std::chrono::milliseconds delay;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            delay = slowDelay_;
        }
        if (!pause(delay, startedIn)) return;
    }
    const std::string address = options_.host;
    if (HasFault(Fault::GeoIpNoCip))
        response.set_content("var returnCitySN = {\"cid\": \"00\", \"cname\": \"本地网络\"};",
                             "text/javascript");
    else
        response.set_content("var returnCitySN = {\"cip\": \"" + address +
                                 "\", \"cid\": \"00\", \"cname\": \"本地网络\"};",
                             "text/javascript");
}

// Keeps the raw body in reports_ for Reports() but logs the one-line form. The mutex covers both
// the vector and the file append, so lines from concurrent reports do not interleave.
void DemoService::report(const httplib::Request& request, httplib::Response& response) {
    // One JSON line per report: the body itself when it is one line of JSON, else the body quoted.
    Json::Value parsed;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    const std::string& body = request.body;
    const bool json = reader->parse(body.data(), body.data() + body.size(), &parsed, &errors) &&
                      body.find('\n') == std::string::npos;
    std::string line = body;
    if (!json) {
        Json::Value wrapped;
        wrapped["unparsable"] = body;
        line = jsonText(wrapped);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reports_.push_back(body);
        if (!options_.reportLog.empty()) {
            std::ofstream out(options_.reportLog, std::ios::app | std::ios::binary);
            out << line << '\n';
        }
        // Wakes WaitForReports so it can recheck its count.
        changed_.notify_all();
    }
    response.set_content("{\"state\":0,\"msg\":\"ok\"}", "application/json");
}

} // namespace demo
