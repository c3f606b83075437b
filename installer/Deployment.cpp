// The build's deployment values and the addresses made from them.
#include "installer/Deployment.h"

#ifndef QUORVEL_WEB_HOST
#error "the build defines the deployment values (installer/CMakeLists.txt)"
#endif

// The values live in a function-local static, built on the first call and shared by every later
// caller. The QUORVEL_* macros come from the build, and the #error check stops a build that lacks
// them.
const Deployment& DeployedValues() {
    static const Deployment values{QUORVEL_WEB_HOST,   QUORVEL_DOWNLOAD_HOST, QUORVEL_STATISTICS_HOST,
                                   QUORVEL_GEOIP_HOST, QUORVEL_LICENCE_PAGE,  QUORVEL_CA_BUNDLE};
    return values;
}

Endpoints EndpointsFor(const Deployment& d) {
    Endpoints e;
    e.addressQuery = "https://" + d.webHost + "/velmio/getDownUrl?softType=VELMIOQUORVEL";
    e.fallbackOnline = "https://" + d.downloadHost + "/down/down?path=quorvel_online.exe";
    e.fallbackOffline = "https://" + d.downloadHost + "/down/down?path=quorvel_offline.exe";
    e.geoIp = "https://" + d.geoIpHost + "/cityjson/getip.aspx";
    e.statistics = "https://" + d.statisticsHost + "/client/userOperating";
    e.licencePage = d.licencePage;
    e.caBundle = d.caBundle;
    return e;
}
