// The download-address query and the reading of its answer.
#include "installer/PackageAddresses.h"

#include "installer/DiagnosticLog.h"
#include "installer/HttpTransfer.h"

#include <json/json.h>

#include <cctype>
#include <memory>

namespace {

// Deeper nesting is refused by the parser instead of exhausting the stack; the library's classic
// reader has the same limit.
constexpr int kJsonDepthLimit = 1000;

// Reads what the library's classic reader reads, comments included: the builder's own extensions
// (a trailing comma, a skipped byte order mark) would accept answers that reader refuses.
bool parseJson(const std::string& text, Json::Value& value) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = true;
    builder["allowTrailingCommas"] = false;
    builder["skipBom"] = false;
    builder["stackLimit"] = kJsonDepthLimit;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try {
        // A syntax error makes parse return false and its message in `errors` is dropped; an
        // exception thrown while reading, for example at the depth limit, is also turned into
        // false, so callers see a single failure value.
        return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

bool isHttpsAddress(const std::string& address) {
    static const char scheme[] = "https://";
    if (address.size() <= sizeof scheme - 1) return false;
    for (size_t i = 0; i < sizeof scheme - 1; ++i)
        if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
    return true;
}

// Every byte is lowered, hex or not; "AB12" becomes "ab12", and nothing here checks that the text
// is a digest.
std::string lowerHex(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Only the reason is filled in; `usable` is left as constructed, which the caller relies on to
// choose the fallback addresses.
AddressAnswer unusable(const char* why) {
    AddressAnswer answer;
    answer.why = why;
    return answer;
}

AddressAnswer readAnswer(const std::string& text) {
    Json::Value root;
    if (!parseJson(text, root)) return unusable("answer is not JSON");
    if (!root.isObject()) return unusable("answer is not a JSON object");
    // A missing "state" reads as 0; a value asInt cannot read is a failed answer.
    if (root["state"].asInt() != 0) return unusable("\"state\" is not 0");

    // "data" may be a string that holds JSON or a JSON value written inline; both forms end up as
    // text and go through the same second parse and checks.
    const Json::Value& member = root["data"];
    std::string dataText;
    if (member.isNull())
        return unusable("no \"data\"");
    else if (member.isString())
        dataText = member.asString();
    else {
        // A non-string value is written back compactly and reparsed, so a number such as 5 becomes
        // "5", which parses but is then refused as not an object.
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "";
        dataText = Json::writeString(writer, member);
    }
    if (dataText.empty()) return unusable("\"data\" is empty");
    Json::Value data;
    if (!parseJson(dataText, data)) return unusable("\"data\" is not JSON");
    if (!data.isObject()) return unusable("\"data\" is not an object");

    const Json::Value& online = data["onlineUrl"];
    const Json::Value& offline = data["offlineUrl"];
    if (!online.isString() || !offline.isString())
        return unusable("\"onlineUrl\" or \"offlineUrl\" missing or not text");
    AddressAnswer answer;
    answer.onlineUrl = online.asString();
    answer.offlineUrl = offline.asString();
    // The offline address goes to the shell; anything but a web address could start a local program.
    if (!isHttpsAddress(answer.offlineUrl)) return unusable("\"offlineUrl\" is not an https address");
    // Any non-null "sha256" turns verification on, but only a string fills the expected digest; a
    // non-string value leaves the digest empty with verification still set.
    if (data.isMember("sha256") && !data["sha256"].isNull()) {
        answer.verifySha256 = true;
        if (data["sha256"].isString()) answer.expectedSha256 = lowerHex(data["sha256"].asString());
    }
    answer.usable = true;
    return answer;
}

} // namespace

// Reading a member as the wrong type (a string "state" read by asInt) throws; it is caught here so
// a malformed answer yields an unusable answer instead of ending the query.
AddressAnswer ParseAddressAnswer(const std::string& answer) {
    try {
        return readAnswer(answer);
    } catch (const std::exception&) {
        // jsoncpp throws when a value cannot be read as asked ("state" holding a string).
        return unusable("answer has a value of the wrong type");
    }
}

void ApplyAddressAnswer(const AddressAnswer& answer, const Endpoints& endpoints,
                        PackageAddresses& addresses) {
    const bool usable = answer.usable;
    // Each field comes from the answer only when it is usable and otherwise from the endpoints'
    // fallbacks; the conversion is bounded by the field's size.
    Utf8ToWide(addresses.onlineUrl, (usable ? answer.onlineUrl : endpoints.fallbackOnline).c_str(),
               kAddressField);
    Utf8ToWide(addresses.offlineUrl, (usable ? answer.offlineUrl : endpoints.fallbackOffline).c_str(),
               kAddressField);
    addresses.verifySha256 = usable && answer.verifySha256;
    // On the fallback path the digest is cleared and verification is off, so a stale value from an
    // earlier answer is never kept.
    addresses.expectedSha256 = usable ? answer.expectedSha256 : std::string();
    addresses.fromService = usable;
}

void QueryPackageAddresses(const Endpoints& endpoints, PackageAddresses& addresses, DiagnosticLog* log,
                           long timeoutMs) {
    HttpLibraryUse library;
    AnswerBuffer answer;
    TransferSettings settings{endpoints.caBundle, timeoutMs};
    long status = 0;
    const int result =
        TextRequest("GET", endpoints.addressQuery.c_str(), nullptr, "", answer, settings, &status);

    AddressAnswer parsed;
    // `kNoTransfer` is not a curl code, so it gets its own wording instead of curl_easy_strerror;
    // the answer is not parsed at all when the transfer failed.
    if (result != CURLE_OK)
        parsed.why =
            "transfer failed: " + std::to_string(result) + " (" +
            (result == kNoTransfer ? "no transfer" : curl_easy_strerror(static_cast<CURLcode>(result))) + ")";
    else
        parsed = ParseAddressAnswer(answer.bytes);
    if (log)
        log->Write("address", "query " + DiagnosticLog::Printable(endpoints.addressQuery) + ": result " +
                                  std::to_string(result) + ", HTTP " + std::to_string(status) + ", " +
                                  std::to_string(answer.bytes.size()) + " bytes");

    // The addresses are filled whatever happened and whether or not there is a log; only the
    // logging after this depends on `log`.
    ApplyAddressAnswer(parsed, endpoints, addresses);
    if (!log) return;
    if (parsed.usable)
        log->Write("address", "using the service's addresses: online " +
                                  DiagnosticLog::Printable(parsed.onlineUrl) + ", offline " +
                                  DiagnosticLog::Printable(parsed.offlineUrl) +
                                  (parsed.verifySha256
                                       ? ", sha256 " + DiagnosticLog::Printable(parsed.expectedSha256, 80)
                                       : ", no sha256"));
    else
        log->Write("address", "using the fallback addresses: " + parsed.why);
}
