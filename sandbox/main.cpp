// vexlo-sandbox: the local service (account service, app API, web site) over HTTPS on loopback.
//   vexlo-sandbox --state DIR [--port N] [--untrusted-port N] [--memory] [--demo-user] [--exit-with-parent]
// Prints "untrusted <port>" (with --untrusted-port) and then "listening <port>" once it accepts requests,
// followed by the demo account (always made, except in memory without --demo-user) and where SMS codes
// show; each SMS code sent is printed as it goes. SIGTERM or SIGINT ends it: "stopped" once every
// connection is closed and every worker has ended.

#include "SandboxServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

void usage() {
    std::fprintf(stderr, "usage: vexlo-sandbox --state DIR [--port N] [--untrusted-port N] [--memory] "
                         "[--demo-user] [--exit-with-parent]\n");
}

bool parsePort(const char* text, int* port) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!text[0] || *end || value < 0 || value > 65535)
        return false;
    *port = int(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    vexlo::sandbox::SandboxServer::Options options;
    options.privateKeyFile = VEXLO_SANDBOX_PRIVATE_KEY_FILE;
    options.webDir = VEXLO_SANDBOX_WEB_DIR;
    bool exitWithParent = false;
    bool demoUser = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--state" && hasValue) {
            options.stateDir = argv[++i];
        } else if (arg == "--port" && hasValue) {
            if (!parsePort(argv[++i], &options.port))
                return usage(), 2;
        } else if (arg == "--untrusted-port" && hasValue) {
            if (!parsePort(argv[++i], &options.untrustedPort))
                return usage(), 2;
        } else if (arg == "--memory") {
            options.memory = true;
        } else if (arg == "--demo-user") {
            demoUser = true;
        } else if (arg == "--exit-with-parent") {
            exitWithParent = true;
        } else {
            usage();
            return 2;
        }
    }
    if (options.stateDir.empty()) {
        usage();
        return 2;
    }
    // A person's run gets the demo account; a test in memory starts empty unless it asks.
    options.demoUser = demoUser || !options.memory;

    // Signals are taken by sigwait below; every thread started from here on inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that hangs up mid-reply must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (exitWithParent) {
        // A test that crashes leaves no sandbox behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() == 1)
            return 0;
    }

    vexlo::sandbox::SandboxServer server(options);
    std::string error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "vexlo-sandbox: %s\n", error.c_str());
        return 1;
    }
    if (server.untrustedPort() > 0)
        std::printf("untrusted %d\n", server.untrustedPort());
    std::printf("listening %d\n", server.port());
    using Server = vexlo::sandbox::SandboxServer;
    if (options.demoUser)
        std::printf("demo account: phone %s, password %s\n", Server::kDemoPhone, Server::kDemoPassword);
    std::printf("SMS codes are printed here as they are sent, and listed on "
                "https://www.vexlo.localhost:%d/_sandbox/sms\n",
                server.port());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    // Ends every connection and waits for the workers, so that the process exits with no thread left.
    server.stop();
    std::printf("stopped\n");
    std::fflush(stdout);
    return 0;
}
