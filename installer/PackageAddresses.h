// The download-address query: where the package and the offline package live, with the fallback
// addresses whenever the service gives no usable answer.
#pragma once

#include "installer/Deployment.h"

#include <memory>
#include <string>

class DiagnosticLog;

// The main window's address fields: at most 519 characters each, always terminated.
constexpr size_t kAddressField = 520;

struct PackageAddresses {
    wchar_t onlineUrl[kAddressField] = {};  // the package the installer downloads and runs
    wchar_t offlineUrl[kAddressField] = {}; // the offline package, opened in the browser
    // The answer's "data" carried "sha256": the package must hash to expectedSha256 (lower-case
    // hex). A "sha256" that is not a 64-digit hex text is kept as given and can never match.
    bool verifySha256 = false;
    std::string expectedSha256;
    bool fromService = false; // false: the fallback addresses
};

// What one answer of the service says. `usable` false: the fallback addresses apply, and `why`
// says what was wrong with the answer (for the log).
struct AddressAnswer {
    bool usable = false;
    std::string onlineUrl;  // UTF-8 as sent
    std::string offlineUrl; // UTF-8 as sent, an https address
    bool verifySha256 = false;
    std::string expectedSha256;
    std::string why;
};

// Reads an answer: {"state": 0, "data": {"onlineUrl": ..., "offlineUrl": ..., "sha256": ...}},
// where "data" may also be a string holding that object's JSON text. Never throws.
AddressAnswer ParseAddressAnswer(const std::string& answer);

// Stores a read answer's addresses (each cut to the field size), or the fallback addresses when
// the answer is not usable.
void ApplyAddressAnswer(const AddressAnswer& answer, const Endpoints& endpoints, PackageAddresses& addresses);

// Asks the service (one GET, bounded by timeoutMs in total) and fills `addresses`: the answer's
// addresses (cut to the field size) when it is usable, otherwise the fallback addresses.
void QueryPackageAddresses(const Endpoints& endpoints, PackageAddresses& addresses, DiagnosticLog* log,
                           long timeoutMs = 10000);
