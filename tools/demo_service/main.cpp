// demo_service: the local HTTPS service the installer talks to in the demo and the tests.
//   demo_service --certs <folder> [--port <n>] [--package <file> | --generated <bytes>]
//                [--reports <file>] [--fault <name>]... [--control-port <n>]
//                [--slow-delay <ms>] [--slow-rate <bytes/s>] [--stall-hold <ms>]
// Port 0 (the default) takes a free port. The first lines on standard output say where it listens:
//   service https://127.0.0.1:<port>
//   control http://127.0.0.1:<port>     (with --control-port)
// The control port (plain HTTP, loopback only) switches faults while it runs:
//   GET /faults   POST /faults/<name>/on   POST /faults/<name>/off   POST /faults/clear
//   GET /reports  (one report per line)    GET /requests (method, target, range per line)
// It ends on SIGINT or SIGTERM.
#include "tools/demo_service/DemoService.h"

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Prints the option summary and every fault name to stderr, and returns 2 for main to exit with.
int usage() {
    std::fprintf(
        stderr, "usage: demo_service --certs <folder> [--port <n>] [--package <file> | --generated <bytes>]\n"
                "                    [--reports <file>] [--fault <name>]... [--control-port <n>]\n"
                "                    [--slow-delay <ms>] [--slow-rate <bytes/s>] [--stall-hold <ms>]\n"
                "faults:");
    for (int i = 0; i < demo::kFaultCount; ++i)
        std::fprintf(stderr, " %s", demo::FaultName(static_cast<demo::Fault>(i)));
    std::fprintf(stderr, "\n");
    return 2;
}

// Accepts only a whole decimal string, with no sign or trailing text, that fits in unsigned long
// long. strtoull would wrap "-1" to the largest value, so the first character is checked.
bool number(const char* text, unsigned long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && end != text && *end == 0 && text[0] != '-';
}

// The routes hold a reference to the service, which must outlive the control server; main stops
// and joins the control thread before stopping the service.
void installControl(httplib::Server& control, demo::DemoService& service) {
    using httplib::Request;
    using httplib::Response;
    control.Get("/faults", [&service](const Request&, Response& r) {
        std::string text;
        for (const auto& name : service.ActiveFaults())
            text += name + "\n";
        r.set_content(text, "text/plain");
    });
    // The first group is the fault name and the second the switch. An unknown name gets 404; a
    // failed listener restart gets 500 with its error text.
    control.Post(R"(/faults/([a-z0-9-]+)/(on|off))", [&service](const Request& q, Response& r) {
        demo::Fault fault;
        if (!demo::FaultByName(q.matches[1], fault)) {
            r.status = 404;
            r.set_content("unknown fault\n", "text/plain");
            return;
        }
        std::string error;
        if (!service.SetFault(fault, q.matches[2] == "on", &error)) {
            r.status = 500;
            r.set_content(error + "\n", "text/plain");
            return;
        }
        r.set_content("ok\n", "text/plain");
    });
    control.Post("/faults/clear", [&service](const Request&, Response& r) {
        service.ClearFaults();
        r.set_content("ok\n", "text/plain");
    });
    control.Get("/reports", [&service](const Request&, Response& r) {
        std::string text;
        for (const auto& report : service.Reports())
            text += report + "\n";
        r.set_content(text, "application/x-ndjson");
    });
    control.Get("/requests", [&service](const Request&, Response& r) {
        std::string text;
        for (const auto& request : service.Requests())
            text += request.method + " " + request.target + " " + request.range + "\n";
        r.set_content(text, "text/plain");
    });
}

} // namespace

// Every option takes exactly one value, and --fault may repeat. A missing, unknown or malformed
// value ends with usage and exit code 2.
int main(int argc, char** argv) {
    demo::ServiceOptions options;
    std::vector<demo::Fault> faults;
    long controlPort = -1;
    unsigned long long slowDelay = 0, slowRate = 0, stallHold = 0;
    bool haveSlowDelay = false, haveSlowRate = false, haveStallHold = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        unsigned long long n = 0;
        // The value is checked before ++i, so a trailing option without a value is rejected rather
        // than read past argv.
        if (!value) return usage();
        ++i;
        if (arg == "--certs") {
            options.certDir = value;
        } else if (arg == "--port" && number(value, n) && n <= 65535) {
            options.port = static_cast<int>(n);
        } else if (arg == "--package") {
            options.packageFile = value;
        } else if (arg == "--generated" && number(value, n)) {
            options.generatedSize = n;
        } else if (arg == "--reports") {
            options.reportLog = value;
        } else if (arg == "--fault") {
            demo::Fault fault;
            if (!demo::FaultByName(value, fault)) return usage();
            faults.push_back(fault);
        } else if (arg == "--control-port" && number(value, n) && n <= 65535) {
            controlPort = static_cast<long>(n);
        } else if (arg == "--slow-delay" && number(value, n)) {
            slowDelay = n;
            haveSlowDelay = true;
        } else if (arg == "--slow-rate" && number(value, n) && n > 0) {
            slowRate = n;
            haveSlowRate = true;
        } else if (arg == "--stall-hold" && number(value, n)) {
            stallHold = n;
            haveStallHold = true;
        } else {
            return usage();
        }
    }
    // Needs certificates and either a package file or a nonzero generated size; when both are
    // given, the file is used.
    if (options.certDir.empty() || (options.packageFile.empty() && options.generatedSize == 0))
        return usage();

    // The signals that end the service are taken by sigwait below, never by a handler thread.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    // The signals are blocked before any thread exists, so every later thread inherits the mask
    // and only sigwait in main takes SIGINT or SIGTERM.
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
    // A write to a closed connection then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    demo::DemoService service(options);
    // Faults set before Start only flip flags; startListener reads the certificate faults when it
    // builds the listener.
    for (demo::Fault fault : faults)
        service.SetFault(fault, true);
    if (haveSlowDelay) service.SetSlowDelay(std::chrono::milliseconds(slowDelay));
    if (haveSlowRate) service.SetSlowRate(slowRate);
    if (haveStallHold) service.SetStallHold(std::chrono::milliseconds(stallHold));
    std::string error;
    if (!service.Start(&error)) {
        std::fprintf(stderr, "demo_service: %s\n", error.c_str());
        return 1;
    }
    std::printf("service %s\n", service.BaseUrl().c_str());

    httplib::Server control;
    std::thread controlThread;
    if (controlPort >= 0) {
        installControl(control, service);
        // controlPort -1 means no control server and 0 means a free port; the port actually bound
        // is the one printed.
        const int port = controlPort == 0 ? control.bind_to_any_port(options.host)
                                          : (control.bind_to_port(options.host, static_cast<int>(controlPort))
                                                 ? static_cast<int>(controlPort)
                                                 : -1);
        if (port <= 0) {
            std::fprintf(stderr, "demo_service: cannot listen for control on %s\n", options.host.c_str());
            return 1;
        }
        controlThread = std::thread([&control] { control.listen_after_bind(); });
        std::printf("control http://%s:%d\n", options.host.c_str(), port);
    }
    // Flushed so a parent reading stdout through a pipe sees the address lines at once.
    std::fflush(stdout);

    int received = 0;
    // Blocks until SIGINT or SIGTERM arrives.
    sigwait(&endSignals, &received);
    if (controlThread.joinable()) {
        // Waits for the control loop to start, because a stop before it runs would be missed and
        // the join would hang.
        while (!control.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        control.stop();
        controlThread.join();
    }
    service.Stop();
    return 0;
}
