#pragma once

#include "FaultTable.h"
#include "FieldCipher.h"
#include "OpenConnections.h"
#include "RequestLog.h"
#include "Store.h"
#include "UploadGate.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace vexlo::sandbox {

class Site;
class TlsIdentity;

// The whole sandbox: HTTPS listeners on 127.0.0.1 and ::1, the hosts told apart by the Host header,
// the request log, injected faults and the test hooks under /_sandbox/.
class SandboxServer {
public:
    struct Options {
        std::string stateDir;
        int port = 8443;        // 0: any free port
        int untrustedPort = -1; // -1: none; 0: any free port
        bool memory = false;    // the database in memory instead of stateDir/sandbox.db
        bool demoUser = false;  // the demo account exists, with its printed password
        std::string privateKeyFile;
        std::string webDir;
    };

    // The account a person trying the service signs in with (see README). Test runs in memory start
    // without it unless they ask.
    static constexpr const char* kDemoPhone = "13800138000";
    static constexpr const char* kDemoPassword = "vexlo123";

    explicit SandboxServer(Options options);
    ~SandboxServer();

    bool start(std::string* error);
    // Wakes delayed and hanging requests, stops the listeners, ends every open connection (idle, half
    // sent or mid-handshake), waits for the workers and closes the database. Bounded by the handlers' own
    // work: nothing waits on a client.
    void stop();

    int port() const { return m_port; }
    int untrustedPort() const { return m_untrustedPort; }

private:
    struct Listener {
        std::unique_ptr<httplib::SSLServer> server;
        std::thread thread;
    };

    bool bindPair(const TlsIdentity& identity, int requested, int* bound, std::string* error);
    void setUp(httplib::SSLServer& server);
    void dispatch(const httplib::Request& req, httplib::Response& res);
    bool hook(const httplib::Request& req, httplib::Response& res);
    // True when the fault answered (or refused to answer) in place of the route.
    bool applyFault(const FaultTable::Fault& fault, const httplib::Request& req, httplib::Response& res);
    Site* siteFor(const std::string& host) const;
    // Sleeps; false when the sandbox is stopping meanwhile.
    bool pause(std::chrono::milliseconds duration);
    void seed();
    // The codes sent last, as a page a person reads in a browser.
    void smsPage(httplib::Response& res);

    Options m_options;
    int m_port = -1;
    int m_untrustedPort = -1;
    Store m_store;
    FieldCipher m_cipher;
    RequestLog m_log;
    FaultTable m_faults;
    UploadGate m_uploads;
    std::unique_ptr<Site> m_account, m_app, m_web, m_outside;
    std::vector<Listener> m_listeners;
    OpenConnections m_connections;

    std::mutex m_stopMutex;
    std::condition_variable m_stopWake;
    bool m_stopping = false;
};

} // namespace vexlo::sandbox
