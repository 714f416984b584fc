/*
 * Runs the sandbox server as a child process with its own temporary state folder and reads its
 * startup lines from stdout: the ports, the demo account, and the end of the banner. Once started,
 * it points AppConfig at the sandbox's port and CA file and opens a network manager. All the test
 * hooks go through that manager as blocking HTTPS requests to "/_sandbox/..." on localhost,
 * verified against the sandbox's own CA. start() must succeed before any hook; before it, or after
 * stop() or stopWith(), the hooks return empty values. stop() resets every field, so a port of -1
 * means no sandbox is running.
 */
#include "SandboxProcess.h"

#include "platform/core/AppConfig.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <csignal>

namespace vexlo::test {
namespace {

// Bounds both waiting for the process to start and reading its startup lines.
constexpr int kStartTimeoutMs = 20000;
// Per-request transfer timeout for the hooks and download().
constexpr int kHookTimeoutMs = 30000;
// Hooks answer on every host; this name is in the certificate and resolves everywhere.
const QString kHookHost = QStringLiteral("localhost");

} // namespace

SandboxProcess::SandboxProcess() = default;

SandboxProcess::~SandboxProcess() {
    stop();
}

bool SandboxProcess::start(Seed seed, const QStringList& wrapper) {
    // A restart first tears down any earlier sandbox and its state folder.
    stop();
    m_state = std::make_unique<QTemporaryDir>();
    if (!m_state->isValid()) {
        qWarning("sandbox: no temporary folder");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(QStringLiteral(VEXLO_SANDBOX_BIN));
    // Port 0 lets the sandbox choose its ports; it reports them on stdout, where the loop below
    // picks them up.
    QStringList arguments{QStringLiteral("--state"),  m_state->path(),
                          QStringLiteral("--memory"), QStringLiteral("--port"),
                          QStringLiteral("0"),        QStringLiteral("--untrusted-port"),
                          QStringLiteral("0"),        QStringLiteral("--exit-with-parent")};
    if (seed == Seed::DemoUser)
        arguments << QStringLiteral("--demo-user");
    // With a wrapper {w, -x}, the program becomes w, run as "w -x <sandbox binary> --state ...".
    if (!wrapper.isEmpty()) {
        arguments.prepend(QStringLiteral(VEXLO_SANDBOX_BIN));
        m_process->setProgram(wrapper.first());
        arguments = wrapper.mid(1) + arguments;
    }
    m_process->setArguments(arguments);
    // Its diagnostics go where the test's go; stdout carries the port lines.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setReadChannel(QProcess::StandardOutput);
    m_process->start();
    if (!m_process->waitForStarted(kStartTimeoutMs)) {
        qWarning("sandbox: cannot start %s: %s", VEXLO_SANDBOX_BIN, qPrintable(m_process->errorString()));
        return false;
    }
    QDeadlineTimer deadline(kStartTimeoutMs);
    // The loop ends once a "listening" line gives a port; an "untrusted" line is taken only if it
    // arrives in the same reads or earlier ones.
    while (m_port < 0 && !deadline.hasExpired()) {
        // Stops waiting when no data comes before the deadline, for example because the process
        // exited.
        if (!m_process->canReadLine() && !m_process->waitForReadyRead(int(deadline.remainingTime())))
            break;
        while (m_process->canReadLine()) {
            const QByteArray line = m_process->readLine().trimmed();
            m_output << QString::fromUtf8(line);
            // E.g. "listening 43211" sets the port to 43211; a non-numeric word gives 0, which
            // counts as failure below.
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 2 && words[0] == "untrusted")
                m_untrustedPort = words[1].toInt();
            else if (words.size() == 2 && words[0] == "listening")
                m_port = words[1].toInt();
        }
    }
    // The banner's rest follows "listening" at once: the demo account's line, then where codes show.
    while (m_port > 0 && !output().last().startsWith(QLatin1String("SMS codes")) && !deadline.hasExpired())
        m_process->waitForReadyRead(int(deadline.remainingTime()));
    // Without a matching banner line, the demo phone and password stay empty.
    static const QRegularExpression demo(QStringLiteral("^demo account: phone (\\S+), password (\\S+)$"));
    for (const QString& line : std::as_const(m_output)) {
        if (const QRegularExpressionMatch match = demo.match(line); match.hasMatch()) {
            m_demoPhone = match.captured(1);
            m_demoPassword = match.captured(2);
        }
    }
    // Later lines (SMS codes) are read as they come, so the sandbox never blocks on a full pipe.
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(), [this] { output(); });
    // Covers a timeout, a process that exited early, and a port that did not parse.
    if (m_port <= 0) {
        qWarning("sandbox: no \"listening\" line (exit code %d)", m_process->exitCode());
        stop();
        return false;
    }

    // Created only after success; call() and download() test it to refuse work before start or
    // after stop.
    m_manager = std::make_unique<QNetworkAccessManager>();
    // From here on, the app under test connects to this sandbox's port and adds its ca.pem as an
    // extra CA.
    platform::AppConfig::setPortOverride(m_port);
    platform::AppConfig::setExtraCaFileOverride(caFile());
    return true;
}

// Only complete lines are taken; a partial line stays in the pipe until its newline arrives.
QStringList SandboxProcess::output() {
    if (m_process) {
        while (m_process->canReadLine())
            m_output << QString::fromUtf8(m_process->readLine().trimmed());
    }
    return m_output;
}

// Graceful first, with SIGTERM and 5 s; then a kill and up to 2 s more.
void SandboxProcess::stop() {
    m_manager.reset();
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    m_process.reset();
    // Deleting the temporary folder removes the state and ca.pem with it.
    m_state.reset();
    m_port = -1;
    m_untrustedPort = -1;
    m_output.clear();
    m_demoPhone.clear();
    m_demoPassword.clear();
}

// `why` is always written, so it must not be null. Clean only with a normal exit, code 0 and a
// "stopped" line; stop() then resets everything whatever the outcome.
bool SandboxProcess::stopWith(int signal, QString* why) {
    // A stop waits on nothing outside the sandbox; this limit only keeps a hung one from holding the test.
    constexpr int kStopLimitMs = 60000;
    m_manager.reset();
    bool clean = false;
    if (!m_process || m_process->state() == QProcess::NotRunning) {
        *why = QStringLiteral("not running");
    } else {
        ::kill(pid_t(m_process->processId()), signal);
        if (!m_process->waitForFinished(kStopLimitMs)) {
            *why = QStringLiteral("still running after the stop's limit");
        } else {
            // Reads the final lines first, so a "stopped" printed just before exit is counted.
            const bool stopped = output().contains(QStringLiteral("stopped"));
            clean = m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0 && stopped;
            *why = QStringLiteral("%1, exit code %2, %3")
                       .arg(m_process->exitStatus() == QProcess::NormalExit ? QStringLiteral("exited")
                                                                            : QStringLiteral("crashed"))
                       .arg(m_process->exitCode())
                       .arg(stopped ? QStringLiteral("\"stopped\" printed") : QStringLiteral("no \"stopped\" line"));
        }
    }
    stop();
    return clean;
}

// Empty before start, which leaves the CA set in call() and download() without the sandbox's CA.
QString SandboxProcess::caFile() const {
    return m_state ? m_state->filePath(QStringLiteral("ca.pem")) : QString();
}

QString SandboxProcess::url(const QString& host, const QString& path) const {
    return QStringLiteral("https://%1:%2%3").arg(host).arg(m_port).arg(path);
}

// The port is free when returned but nothing holds it, so connecting to it is refused until
// someone else binds it.
int SandboxProcess::closedPort() {
    // The kernel hands out a free port; closing the server leaves it unused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    server.close();
    return port;
}

// Returns Undefined when not started, on a transport error or on any status other than 200;
// callers that read a field from it then get false or an empty string.
QJsonValue SandboxProcess::call(const QByteArray& method, const QString& path, const QJsonObject& body) {
    if (!m_manager)
        return QJsonValue(QJsonValue::Undefined);
    QNetworkRequest request{QUrl(url(kHookHost, path))};
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // The CA is read from ca.pem on each call, so it always matches the running sandbox.
    ssl.addCaCertificates(QSslCertificate::fromPath(caFile(), QSsl::Pem));
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(ssl);
    request.setTransferTimeout(kHookTimeoutMs);
    QByteArray payload;
    // Only POST carries the JSON body; for GET the body is ignored and the payload stays empty.
    if (method == "POST") {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    QNetworkReply* reply = m_manager->sendCustomRequest(request, method, payload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The reply may already be finished; otherwise block in a local loop, which also runs the
    // stdout handler connected in start().
    if (!reply->isFinished())
        loop.exec();
    const QByteArray answer = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Deletion is deferred, so the reply's error and errorString are still readable below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        qWarning("sandbox hook %s %s failed: %s %s", method.constData(), qPrintable(path),
                 qPrintable(reply->errorString()), answer.constData());
        return QJsonValue(QJsonValue::Undefined);
    }
    const QJsonDocument doc = QJsonDocument::fromJson(answer);
    // An answer that is not a JSON array becomes an object, an empty one if it does not parse.
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

// Empty array when the hook fails.
QJsonArray SandboxProcess::requestLog() {
    return call("GET", QStringLiteral("/_sandbox/log")).toArray();
}

void SandboxProcess::clearLog() {
    call("POST", QStringLiteral("/_sandbox/log/clear"));
}

// The `path` key from the argument replaces any `path` already in the fault.
bool SandboxProcess::setFault(const QString& path, const QJsonObject& fault) {
    QJsonObject rule = fault;
    rule.insert(QStringLiteral("path"), path);
    return call("POST", QStringLiteral("/_sandbox/fault"), rule).toObject().value(QStringLiteral("ok")).toBool();
}

void SandboxProcess::clearFaults() {
    call("POST", QStringLiteral("/_sandbox/fault/clear"));
}

// Empty string when the hook fails or has no code for the phone.
QString SandboxProcess::lastSmsCode(const QString& phone) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("phone"), phone);
    return call("GET", QStringLiteral("/_sandbox/sms?") + query.toString(QUrl::FullyEncoded))
        .toObject()
        .value(QStringLiteral("code"))
        .toString();
}

bool SandboxProcess::revokeTicket(const QString& ppu) {
    return call("POST", QStringLiteral("/_sandbox/ticket/revoke"), {{QStringLiteral("ppu"), ppu}})
        .toObject()
        .value(QStringLiteral("revoked"))
        .toBool();
}

bool SandboxProcess::setLoginFailures(const QString& phone, int failures) {
    return call("POST", QStringLiteral("/_sandbox/login-gate"),
                {{QStringLiteral("phone"), phone}, {QStringLiteral("failures"), failures}})
        .toObject()
        .value(QStringLiteral("ok"))
        .toBool();
}

// The key is passed as a query item, the same way as the phone in lastSmsCode.
QString SandboxProcess::pictureCode(const QString& vcodekey) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("vcodekey"), vcodekey);
    return call("GET", QStringLiteral("/_sandbox/picture-code?") + query.toString(QUrl::FullyEncoded))
        .toObject()
        .value(QStringLiteral("code"))
        .toString();
}

bool SandboxProcess::setVersion(const QJsonObject& record) {
    return call("POST", QStringLiteral("/_sandbox/version"), record).toObject().value(QStringLiteral("ok")).toBool();
}

bool SandboxProcess::setHomeData(const QJsonObject& data) {
    return call("POST", QStringLiteral("/_sandbox/home"), data).toObject().value(QStringLiteral("ok")).toBool();
}

bool SandboxProcess::seedHome(int products, int banners) {
    const QJsonObject body{{QStringLiteral("products"), products}, {QStringLiteral("banners"), banners}};
    return call("POST", QStringLiteral("/_sandbox/home/seed"), body).toObject().value(QStringLiteral("ok")).toBool();
}

// The returned ppu is empty when the hook fails.
QString SandboxProcess::makeTicket(const QString& phone, const QString& password) {
    const QJsonObject body{{QStringLiteral("phone"), phone}, {QStringLiteral("password"), password}};
    return call("POST", QStringLiteral("/_sandbox/ticket"), body).toObject().value(QStringLiteral("ppu")).toString();
}

QString SandboxProcess::decrypt(const QString& cipherText, bool* ok) {
    const QJsonValue plain = call("POST", QStringLiteral("/_sandbox/decrypt"), {{QStringLiteral("text"), cipherText}})
                                 .toObject()
                                 .value(QStringLiteral("plain"));
    // `ok` is optional; it separates a failure from a decryption that yields an empty string.
    if (ok)
        *ok = plain.isString();
    return plain.toString();
}

// Fetches the whole log once and keeps entries whose "path" equals `path` exactly.
QJsonArray SandboxProcess::requestsTo(const QString& path) {
    QJsonArray matching;
    for (const QJsonValue& entry : requestLog()) {
        if (entry.toObject().value(QStringLiteral("path")).toString() == path)
            matching.append(entry);
    }
    return matching;
}

QJsonArray SandboxProcess::feedbackRecords() {
    return call("GET", QStringLiteral("/_sandbox/feedback")).toArray();
}

// The list is sent as {"order": [...]}; the result is the hook's "ok".
bool SandboxProcess::setUploadOrder(const QList<int>& order) {
    QJsonArray list;
    for (int place : order)
        list.append(place);
    return call("POST", QStringLiteral("/_sandbox/uploads"), QJsonObject{{"order", list}})
        .toObject()
        .value(QStringLiteral("ok"))
        .toBool();
}

// Any address, checked against the sandbox's CA; on any reply error the result is empty, so an
// empty file and a failure look alike.
QByteArray SandboxProcess::download(const QString& address) {
    if (!m_manager)
        return {};
    QNetworkRequest request{QUrl(address)};
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(QSslCertificate::fromPath(caFile(), QSsl::Pem));
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(ssl);
    request.setTransferTimeout(kHookTimeoutMs);
    QNetworkReply* reply = m_manager->get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    reply->deleteLater();
    return body;
}

} // namespace vexlo::test
