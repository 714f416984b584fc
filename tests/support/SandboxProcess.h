#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

class QNetworkAccessManager;
class QProcess;
class QTemporaryDir;

namespace vexlo::test {

// A private vexlo-sandbox for one test process: its own state folder and in-memory database, any
// free port. start() also points the app's endpoints at it and makes the app trust its CA.
class SandboxProcess {
public:
    SandboxProcess();
    ~SandboxProcess(); // stops the process

    // What the in-memory database starts with besides the home data: nothing, or also the demo
    // account a person's run always has.
    enum class Seed { Empty, DemoUser };

    // Starts VEXLO_SANDBOX_BIN with a temporary state folder, --memory, port 0 and an untrusted port;
    // waits for "listening"; then sets platform::AppConfig's port and extra-CA overrides.
    // Returns false (with a qWarning) on failure.
    // `wrapper` runs the sandbox under another program (a memory checker), with its arguments.
    bool start(Seed seed = Seed::Empty, const QStringList& wrapper = {});
    void stop();
    // Sends `signal` (SIGTERM as a service manager, SIGINT as Ctrl+C) and waits for the process to end by
    // itself; true when it ended cleanly: status 0 after its "stopped" line (every connection closed, every
    // worker ended). Otherwise false with what happened in `why`. Then as after stop().
    bool stopWith(int signal, QString* why);

    int port() const { return m_port; }
    // The demo account as the sandbox's banner names it; empty when it has none.
    QString demoPhone() const { return m_demoPhone; }
    QString demoPassword() const { return m_demoPassword; }
    // The lines the sandbox printed on its standard output so far (the banner, SMS codes sent).
    QStringList output();
    // A port whose certificate comes from a CA nobody trusts.
    int untrustedPort() const { return m_untrustedPort; }
    QString caFile() const;
    // https://<host>:<port><path>
    QString url(const QString& host, const QString& path) const;
    // A loopback port nobody listens on.
    static int closedPort();

    // Test hooks; synchronous (a local event loop over a manager of their own that trusts caFile()).
    QJsonArray requestLog();
    void clearLog();
    // {"status", "body", "contentType", "delayMs", "hang", "reset", "times"} for requests to `path` on any host;
    // also "location" (a redirect, 302 unless "status" says otherwise), "truncateAt" (only that many bytes
    // of the body, then a clean close), "trickleMs" (the body a byte at a time), "msgBytes" (a body
    // {"code":1,"msg":…} with that much text), "chunked" (no Content-Length) and "gzipBytes" (a gzip body,
    // in chunks, that expands to that many bytes of JSON).
    // Qt resends a request whose connection closed before any answer (up to three times), so a "reset"
    // limited by "times" may go unnoticed; and with HTTP/2 allowed, Qt 6.4 never finishes such a reply.
    bool setFault(const QString& path, const QJsonObject& fault);
    void clearFaults();
    QString lastSmsCode(const QString& phone);
    // The code of the picture the account service drew for `vcodekey`.
    QString pictureCode(const QString& vcodekey);
    // The record "/api/lastVersion" serves from now on.
    bool setVersion(const QJsonObject& record);
    // The "data" "/api/cfloanmoney/show" serves from now on (addresses may use "@WEB@" for the web base).
    bool setHomeData(const QJsonObject& data);
    // The seeded home page grown to that many products and banners (-1 keeps the seed's list).
    bool seedHome(int products, int banners);
    // A valid ticket for the user, who is made with that password when missing.
    QString makeTicket(const QString& phone, const QString& password);
    // Ends a ticket's validity; false when the sandbox did not know it.
    bool revokeTicket(const QString& ppu);
    // Wrong passwords the phone has behind it (3 opens its picture-code gate, 0 closes it).
    bool setLoginFailures(const QString& phone, int failures);
    // The plain text of a "password"/"mobile" value as the client encrypted it.
    QString decrypt(const QString& cipherText, bool* ok = nullptr);

    // The entries of requestLog() whose path equals `path`.
    QJsonArray requestsTo(const QString& path);

    // Feedback records as stored: {"id", "req", "phone", "headers", "pictures": [addresses in picUrlN order]}.
    QJsonArray feedbackRecords();
    // The next order.size() picture uploads are held until all have arrived, then answered in this
    // order of arrival ({3, 1, 2}: the third first).
    bool setUploadOrder(const QList<int>& order);
    // The body of an https address the sandbox serves (an uploaded picture); empty on failure.
    QByteArray download(const QString& address);

private:
    // The hook's reply as JSON (an object or an array), or an undefined value on failure.
    QJsonValue call(const QByteArray& method, const QString& path, const QJsonObject& body = {});

    std::unique_ptr<QTemporaryDir> m_state;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QStringList m_output;
    QString m_demoPhone;
    QString m_demoPassword;
    int m_port = -1;
    int m_untrustedPort = -1;
};

} // namespace vexlo::test
