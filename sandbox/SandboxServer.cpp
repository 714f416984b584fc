#include "SandboxServer.h"

#include "AccountService.h"
#include "AppApi.h"
#include "Envelope.h"
#include "FormFields.h"
#include "HomeSeed.h"
#include "OutsideSite.h"
#include "RawReply.h"
#include "TlsIdentity.h"
#include "WebSite.h"

#include <httplib.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace vexlo::sandbox {
namespace {

// Upper bound on a hanging fault; stop() cuts it short through pause().
constexpr auto kHangLimit = std::chrono::seconds(120);
// Each listener gets its own pool, so each runs up to this many handlers at a time.
constexpr int kThreadsPerListener = 32;
// 32u << 20 is 32 MiB, the largest request body a listener accepts.
constexpr size_t kMaxBody = 32u << 20;
// Cap on the products and banners a seeded home page may be grown to.
constexpr int kMaxSeedItems = 100000;

std::string hostOf(const httplib::Request& req) {
    std::string host = req.get_header_value("Host");
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (!host.empty() && host[0] == '[')
        return host.substr(0, host.find(']') + 1);
    // rfind, so only the last colon (the port separator) is cut.
    if (const auto colon = host.rfind(':'); colon != std::string::npos)
        host.resize(colon);
    return host;
}

// Ends the connection at once, without a reply: with a linger of 0 the close is a reset. The socket's
// descriptor is swapped for /dev/null rather than closed, so the HTTP library's own close later never
// hits a descriptor that another connection has been given meanwhile.
void dropConnection(const httplib::Request& req) {
    // The socket is reached through the TLS session; without one, nothing is done.
    if (!req.ssl)
        return;
    const int fd = SSL_get_fd(req.ssl);
    if (fd < 0)
        return;
    // l_onoff 1 with l_linger 0 makes the final close send RST instead of FIN.
    const linger noLinger{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
    // dup3 repoints fd at /dev/null in one step, which releases the socket itself. If that cannot
    // be done, shutdown still ends both directions.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0 || ::dup3(null, fd, O_CLOEXEC) < 0)
        ::shutdown(fd, SHUT_RDWR);
    if (null >= 0)
        ::close(null);
}

// Probes for an IPv6 loopback by binding a throwaway socket to ::1 on port 0. Hosts with IPv6
// disabled fail here.
bool ipv6Loopback() {
    const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_loopback;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Parses the body as JSON. *ok is true only for a well-formed object. Otherwise the returned
// object is empty, so callers reading fields from it get their defaults.
QJsonObject jsonBody(const httplib::Request& req, bool* ok) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(req.body), &error);
    *ok = error.error == QJsonParseError::NoError && doc.isObject();
    return doc.object();
}

// Replies 400 with {"error": why} through the shared JSON envelope.
void badRequest(httplib::Response& res, const std::string& why) {
    Envelope::sendJson(res, QJsonObject{{"error", QString::fromStdString(why)}}, 400);
}

// The same page serves unknown hook paths, unknown hosts and unknown routes.
void notFound(httplib::Response& res) {
    res.status = 404;
    res.set_content("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>404</title></head>"
                    "<body><h1>404 Not Found</h1></body></html>",
                    "text/html;charset=UTF-8");
}

} // namespace

SandboxServer::SandboxServer(Options options) : m_options(std::move(options)) {}

// A stop() made earlier leaves no listeners, so this second call only sets the flag again and
// closes the already closed store.
SandboxServer::~SandboxServer() {
    stop();
}

// On failure returns false with *error set. Listeners bound by then stay in m_listeners without
// threads, which stop() skips.
bool SandboxServer::start(std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(m_options.stateDir, ec);
    if (ec) {
        *error = "cannot make the state folder " + m_options.stateDir + ": " + ec.message();
        return false;
    }
    // The identity kept under stateDir serves the main port. A throwaway identity is made only
    // when an untrusted port is asked for (untrustedPort >= 0).
    const auto identity = TlsIdentity::loadOrCreate(m_options.stateDir, error);
    if (!identity)
        return false;
    std::optional<TlsIdentity> untrusted;
    if (m_options.untrustedPort >= 0 && !(untrusted = TlsIdentity::throwaway(error)))
        return false;
    // An empty path makes the store open in memory.
    if (!m_store.open(m_options.memory ? std::string() : m_options.stateDir + "/sandbox.db", error))
        return false;
    if (!m_cipher.load(m_options.privateKeyFile, error))
        return false;
    // Seeding comes before binding, so the very first request already finds the home and version
    // records.
    seed();

    // bindPair fills m_port. The sites below are given it, so the origins they write name the port
    // really bound, even when port 0 let the system pick.
    if (!bindPair(*identity, m_options.port, &m_port, error))
        return false;
    if (untrusted && !bindPair(*untrusted, m_options.untrustedPort, &m_untrustedPort, error))
        return false;

    m_account = std::make_unique<AccountService>(m_store, m_cipher, m_port);
    m_app = std::make_unique<AppApi>(m_store, m_uploads, m_port);
    m_web = std::make_unique<WebSite>(m_store, m_port, m_options.webDir);
    m_outside = std::make_unique<OutsideSite>(m_port);

    // Accept loops start only after every listener is bound, so a failing second bindPair leaves
    // none running.
    for (Listener& l : m_listeners)
        l.thread = std::thread([server = l.server.get()] { server->listen_after_bind(); });
    // "listening" must mean it: wait until every accept loop runs.
    for (Listener& l : m_listeners) {
        // Polls every millisecond; start() returns only once each server reports it is running.
        while (!l.server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void SandboxServer::stop() {
    {
        // m_stopping is set under the mutex that pause() waits with, so a waiter checking the
        // predicate cannot miss the notify that follows.
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    m_stopWake.notify_all();
    m_uploads.stop();
    // All listeners are told first, so their accept loops wind down side by side.
    for (Listener& l : m_listeners) {
        // Only listeners whose thread started are stopped and joined; after a failed start some
        // never got one.
        if (l.thread.joinable())
            l.server->stop();
    }
    // With no new connections coming, the open ones are ended rather than waited for.
    m_connections.closeAll();
    for (Listener& l : m_listeners) {
        if (l.thread.joinable())
            l.thread.join();
    }
    // Emptying the list makes the loops above do nothing on a later stop().
    m_listeners.clear();
    m_store.close();
}

bool SandboxServer::bindPair(const TlsIdentity& identity, int requested, int* bound, std::string* error) {
    // Probed on each call, so the notice prints once per bound pair.
    const bool withIpv6 = ipv6Loopback();
    if (!withIpv6)
        std::fprintf(stderr, "vexlo-sandbox: no IPv6 loopback here; listening on 127.0.0.1 only\n");
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto v4 = std::make_unique<httplib::SSLServer>(identity.certificate(), identity.key());
        if (!v4->is_valid()) {
            *error = "cannot set up TLS";
            return false;
        }
        // Configured before binding, so the connection watcher and the catch-all routes are in
        // place before any connection can arrive.
        setUp(*v4);
        int port = requested;
        // bind_to_any_port returns the chosen port, or a non-positive value when binding fails.
        if (requested == 0)
            port = v4->bind_to_any_port("127.0.0.1");
        else if (!v4->bind_to_port("127.0.0.1", requested))
            port = -1;
        if (port <= 0) {
            *error = "cannot listen on 127.0.0.1 port " + std::to_string(requested);
            return false;
        }
        if (!withIpv6) {
            m_listeners.push_back({std::move(v4), {}});
            *bound = port;
            return true;
        }
        auto v6 = std::make_unique<httplib::SSLServer>(identity.certificate(), identity.key());
        setUp(*v6);
        // On failure v4 is destroyed at the end of the loop body, which frees its port before the
        // next attempt.
        if (v6->bind_to_port("::1", port)) {
            m_listeners.push_back({std::move(v4), {}});
            m_listeners.push_back({std::move(v6), {}});
            *bound = port;
            return true;
        }
        if (requested != 0) {
            *error = "cannot listen on ::1 port " + std::to_string(requested);
            return false;
        }
        // The free IPv4 port is taken on ::1: try another.
    }
    *error = "no port is free on both 127.0.0.1 and ::1";
    return false;
}

void SandboxServer::setUp(httplib::SSLServer& server) {
    m_connections.watch(server.ssl_context());
    // httplib calls this factory to build the worker pool, so every server gets a fresh pool of
    // kThreadsPerListener threads.
    server.new_task_queue = [] { return new httplib::ThreadPool(kThreadsPerListener); };
    server.set_payload_max_length(kMaxBody);
    // Read and write timeouts in seconds, so a stalled client cannot hold a worker for longer than
    // that.
    server.set_read_timeout(30);
    server.set_write_timeout(30);
    // One connection serves at most 1000 requests before it is closed.
    server.set_keep_alive_max_count(1000);
    // A real server answers at once; with Nagle's algorithm on, every reply waits for the client's
    // delayed acknowledgement (~40 ms on loopback).
    server.set_tcp_nodelay(true);
    // Every method on every path is routed to dispatch(); choosing by host and path happens there,
    // not in httplib's router.
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { dispatch(req, res); };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Patch(".*", handler);
    server.Delete(".*", handler);
    server.Options(".*", handler);
}

// Matches whole names only; hostOf has already stripped the port and lowercased the name.
Site* SandboxServer::siteFor(const std::string& host) const {
    if (host == "passport.vexlo.localhost")
        return m_account.get();
    if (host == "app.vexlo.localhost")
        return m_app.get();
    if (host == "www.vexlo.localhost")
        return m_web.get();
    // A look-alike of the web host is an outside site too.
    if (host == "other.localhost" || host == "www.vexlo.localhost.other.localhost")
        return m_outside.get();
    return nullptr;
}

void SandboxServer::dispatch(const httplib::Request& req, httplib::Response& res) {
    // Hooks are answered before logging and before faults, so test traffic never shows in the log
    // and no injected fault can hit a hook.
    if (req.path.rfind("/_sandbox/", 0) == 0) {
        if (!hook(req, res))
            notFound(res);
        return;
    }
    const std::string host = hostOf(req);
    m_log.record(req, host);
    // A fault is looked up by path alone, whatever the host. One that does not answer (applyFault
    // returns false) falls through to the normal route.
    if (const auto fault = m_faults.take(req.path); fault && applyFault(*fault, req, res))
        return;
    Site* site = siteFor(host);
    if (!site || !site->handle(req, res))
        notFound(res);
}

// A delay runs first, then the first of hang, reset, raw and answer that is set. With only a delay
// set, the request goes on to its route after the wait. A stop arriving during the delay drops the
// connection instead.
bool SandboxServer::applyFault(const FaultTable::Fault& fault, const httplib::Request& req, httplib::Response& res) {
    if (fault.delayMs > 0 && !pause(std::chrono::milliseconds(fault.delayMs))) {
        dropConnection(req);
        return true;
    }
    if (fault.hang) {
        // Never answers: the client gives up first; a stopping sandbox lets go at once.
        pause(kHangLimit);
        dropConnection(req);
        return true;
    }
    if (fault.reset) {
        dropConnection(req);
        return true;
    }
    if (fault.raw()) {
        // The raw sender is handed pause(), so its own waits also end when the sandbox stops.
        RawReply::send(fault, req, [this](std::chrono::milliseconds d) { return pause(d); });
        return true;
    }
    if (fault.answers) {
        res.status = fault.status;
        if (!fault.location.empty())
            res.set_header("Location", fault.location);
        // The body and content type come as the fault rule gave them; Location is added only when
        // one was given.
        res.set_content(fault.body, fault.contentType.c_str());
        return true;
    }
    return false;
}

// wait_for with a predicate returns true once m_stopping is set, so pause() then returns false. It
// returns true when the full duration passes. A sandbox already stopping returns false at once,
// without sleeping.
bool SandboxServer::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_stopMutex);
    return !m_stopWake.wait_for(lock, duration, [this] { return m_stopping; });
}

// Returns false for any path or method it does not know, and dispatch() turns that into a 404.
// Each branch checks the method as well as the path, so GET /_sandbox/fault, for example, is a
// 404.
bool SandboxServer::hook(const httplib::Request& req, httplib::Response& res) {
    const std::string& path = req.path;
    const bool post = req.method == "POST";
    const QJsonObject ok{{"ok", true}};
    if (path == "/_sandbox/log" && req.method == "GET") {
        Envelope::sendJson(res, m_log.entries());
    } else if (path == "/_sandbox/log/clear" && post) {
        m_log.clear();
        Envelope::sendJson(res, ok);
    } else if (path == "/_sandbox/fault" && post) {
        bool valid = false;
        const QJsonObject faultRule = jsonBody(req, &valid);
        // why keeps this default when the body is not an object; m_faults.set replaces it with its
        // own reason when it refuses the rule.
        std::string why = "the body must be a JSON object";
        if (!valid || !m_faults.set(faultRule, &why))
            badRequest(res, why);
        else
            Envelope::sendJson(res, ok);
    } else if (path == "/_sandbox/fault/clear" && post) {
        m_faults.clear();
        Envelope::sendJson(res, ok);
    } else if (path == "/_sandbox/uploads" && post) {
        // {"order": [3, 1, 2]}: the next three uploads answer third, first, second (by arrival).
        bool valid = false;
        const QJsonObject body = jsonBody(req, &valid);
        std::vector<int> order;
        for (const QJsonValue& v : body.value("order").toArray())
            order.push_back(v.isDouble() ? v.toInt() : 0);
        if (!valid || !m_uploads.arm(order))
            badRequest(res, "\"order\" must list 1..n once each");
        else
            Envelope::sendJson(res, ok);
    } else if (path == "/_sandbox/feedback" && req.method == "GET") {
        QJsonArray records;
        // Ids go out as doubles because JSON numbers in QJsonObject are doubles.
        for (const Store::FeedbackRecord& r : m_store.feedbackRecords()) {
            QJsonArray urls;
            for (const std::string& url : r.pictureUrls)
                urls.append(QString::fromStdString(url));
            records.append(
                QJsonObject{{"id", double(r.id)},
                            {"req", QString::fromStdString(r.req)},
                            {"phone", QString::fromStdString(r.phone)},
                            {"headers", QJsonDocument::fromJson(QByteArray::fromStdString(r.headersJson)).object()},
                            {"pictures", urls}});
        }
        Envelope::sendJson(res, records);
    } else if (path == "/_sandbox/sms" && req.method == "GET" && !req.has_param("phone")) {
        smsPage(res);
    } else if (path == "/_sandbox/sms" && req.method == "GET") {
        // Newest code for the phone, or JSON null when none was ever sent to it.
        const auto code = m_store.lastSmsCode(FormFields::value(req, "phone"));
        Envelope::sendJson(res, QJsonObject{{"code", code ? QJsonValue(QString::fromStdString(*code))
                                                          : QJsonValue(QJsonValue::Null)}});
    } else if (path == "/_sandbox/picture-code" && req.method == "GET") {
        const auto code = m_store.pictureCode(FormFields::value(req, "vcodekey"));
        Envelope::sendJson(res, QJsonObject{{"code", code ? QJsonValue(QString::fromStdString(*code))
                                                          : QJsonValue(QJsonValue::Null)}});
    } else if ((path == "/_sandbox/version" || path == "/_sandbox/home") && post) {
        bool valid = false;
        const QJsonObject record = jsonBody(req, &valid);
        if (!valid) {
            badRequest(res, "the body must be a JSON object");
            return true;
        }
        // The body is stored as text and replaces any earlier record of that name.
        m_store.setRecord(path == "/_sandbox/version" ? "version" : "home", Envelope::toText(record));
        Envelope::sendJson(res, ok);
    } else if (path == "/_sandbox/home/seed" && post) {
        // The seeded home page grown to the given numbers of products and banners (load tests).
        bool valid = false;
        const QJsonObject body = jsonBody(req, &valid);
        // A missing or non-integer field reads as -1, which the range check below lets through to
        // homeData.
        const int products = body.value("products").toInt(-1);
        const int banners = body.value("banners").toInt(-1);
        if (!valid || products < -1 || products > kMaxSeedItems || banners < -1 || banners > kMaxSeedItems) {
            badRequest(res, "\"products\" and \"banners\" are counts up to 100000");
            return true;
        }
        m_store.setRecord("home", Envelope::toText(HomeSeed::homeData(products, banners)));
        Envelope::sendJson(res, ok);
    } else if (path == "/_sandbox/ticket" && post) {
        bool valid = false;
        const QJsonObject body = jsonBody(req, &valid);
        const std::string phone = body.value("phone").toString().toStdString();
        const std::string password = body.value("password").toString().toStdString();
        if (!valid || phone.empty() || password.empty()) {
            badRequest(res, "\"phone\" and \"password\" are required");
            return true;
        }
        // A new phone gets an account with the given password. An existing one must match its
        // password, and then simply gets another ticket.
        if (!m_store.hasUser(phone))
            m_store.createUser(phone, password);
        else if (!m_store.checkPassword(phone, password)) {
            Envelope::sendJson(res, QJsonObject{{"error", "wrong password for an existing user"}}, 403);
            return true;
        }
        Envelope::sendJson(res, QJsonObject{{"ppu", QString::fromStdString(m_store.issueTicket(phone))}});
    } else if (path == "/_sandbox/ticket/revoke" && post) {
        bool valid = false;
        const QJsonObject body = jsonBody(req, &valid);
        const bool revoked = valid && m_store.revokeTicket(body.value("ppu").toString().toStdString());
        Envelope::sendJson(res, QJsonObject{{"revoked", revoked}});
    } else if (path == "/_sandbox/login-gate" && post) {
        // {"phone", "failures"}: wrong passwords the phone has behind it; 0 closes its picture-code gate.
        bool valid = false;
        const QJsonObject body = jsonBody(req, &valid);
        const std::string phone = body.value("phone").toString().toStdString();
        if (!valid || phone.empty()) {
            badRequest(res, "\"phone\" is required");
            return true;
        }
        // In start(), m_account is created as an AccountService, which is what this cast relies
        // on.
        static_cast<AccountService*>(m_account.get())->setLoginFailures(phone, body.value("failures").toInt());
        Envelope::sendJson(res, ok);
    } else if (path == "/_sandbox/decrypt" && post) {
        bool valid = false;
        const QJsonObject body = jsonBody(req, &valid);
        // plain is JSON null when the text cannot be decrypted.
        const auto plain = m_cipher.decrypt(body.value("text").toString().toStdString());
        Envelope::sendJson(res, QJsonObject{{"plain", plain ? QJsonValue(QString::fromStdString(*plain))
                                                            : QJsonValue(QJsonValue::Null)}});
    } else {
        return false;
    }
    return true;
}

// Only missing records are seeded, so records set through the hooks in an on-disk store survive a
// restart.
void SandboxServer::seed() {
    if (m_options.demoUser) {
        // Back to the printed password at every start, so the README's steps hold after a reset.
        if (!m_store.hasUser(kDemoPhone))
            m_store.createUser(kDemoPhone, kDemoPassword);
        else
            m_store.setPassword(kDemoPhone, kDemoPassword);
    }
    if (!m_store.record("home"))
        m_store.setRecord("home", Envelope::toText(HomeSeed::homeData()));
    if (!m_store.record("version"))
        m_store.setRecord("version", Envelope::toText(HomeSeed::versionRecord()));
}

// Rows come newest first, up to kShown. Times are the created seconds shown in local time, and
// phones are HTML-escaped before they go into the table.
void SandboxServer::smsPage(httplib::Response& res) {
    constexpr int kShown = 20;
    std::string rows;
    for (const Store::SentSms& sms : m_store.recentSmsCodes(kShown)) {
        const QString when = QDateTime::fromSecsSinceEpoch(sms.created).toString(QStringLiteral("HH:mm:ss"));
        rows += "<tr><td>" + when.toStdString() + "</td><td>" +
                QString::fromStdString(sms.phone).toHtmlEscaped().toStdString() + "</td><td>" +
                AccountService::purposeName(sms.purpose) + "</td><td class=\"code\">" + sms.code + "</td></tr>";
    }
    // A single placeholder row spanning all four columns when no code has been sent.
    if (rows.empty())
        rows = "<tr><td colspan=\"4\">还没有发送过验证码</td></tr>";
    res.set_content(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=device-width\"><title>短信验证码</title><style>body{font-family:sans-serif;"
        "margin:0;padding:10px 15px;color:#323232}h1{font-size:18px;color:#f62}table{border-collapse:"
        "collapse;width:100%}td{padding:6px 4px;border-bottom:1px solid #f1f2f3}.code{font-weight:bold;"
        "color:#f62}</style></head><body><h1>短信验证码</h1><p>沙盒不发短信：最近发出的验证码在这里，新的在上面。"
        "</p><table>" +
            rows + "</table></body></html>",
        "text/html;charset=UTF-8");
}

} // namespace vexlo::sandbox
