// Where the installer's services live. The hosts are deployment values fixed at build time; the
// paths on them are fixed by the services.
#pragma once

#include <string>

struct Deployment {
    std::string webHost;        // download-address service ("host" or "host:port")
    std::string downloadHost;   // fallback package addresses
    std::string statisticsHost; // usage reports
    std::string geoIpHost;      // public IP lookup
    std::string licencePage;    // full address of the licence page, opened in the browser
    std::string caBundle;       // trusted authorities for every transfer; "" = the system's store
};

// The values this build was configured with.
const Deployment& DeployedValues();

// Every address the installer uses, made from deployment values.
struct Endpoints {
    std::string addressQuery;    // GET, the package addresses (JSON)
    std::string fallbackOnline;  // the package when the service gives no usable answer
    std::string fallbackOffline; // the offline package, opened in the browser
    std::string geoIp;           // GET, the public IP
    std::string statistics;      // POST, one usage report
    std::string licencePage;
    std::string caBundle;
};

Endpoints EndpointsFor(const Deployment& deployment);
