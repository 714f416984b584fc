// The session store against the sandbox: which requests carry the ticket cookie, and what log-out
// leaves behind.
#include "base/session/UserInfoModel.h"
#include "platform/core/AppConfig.h"
#include "platform/core/CookieStore.h"
#include "platform/core/Defaults.h"
#include "platform/core/NetworkAccess.h"
#include "platform/core/SecureStore.h"

#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QtTest>

using vexlo::UserInfoModel;
using vexlo::platform::AppConfig;
using vexlo::platform::CookieStore;
using vexlo::platform::Defaults;
using vexlo::platform::NetworkAccess;
using vexlo::platform::SecureStore;
using vexlo::test::SandboxProcess;

namespace {

// kOwn and kApp are expected among the own hosts and get the ticket; kOther is outside and must
// not.
const QString kOwn = QStringLiteral("www.vexlo.localhost");
const QString kApp = QStringLiteral("app.vexlo.localhost");
const QString kOther = QStringLiteral("other.localhost");
// Every probe request goes to this path, whose log entries cookieHeaderReceived reads back.
const QString kProbe = QStringLiteral("/session-probe");

// Every line the program logs, to prove no ticket is ever among them.
QStringList g_logLines;
// Saved in initTestCase when this handler is installed, and put back in cleanupTestCase.
QtMessageHandler g_previousHandler = nullptr;

// Keeps every message and then passes it on, so output still appears where it did before.
void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    g_logLines << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// The web engine's side, as the facade drives it.
struct RecordingSink final : CookieStore::WebSink {
    // The cookies as the web side would hold them after the facade's calls.
    QList<QNetworkCookie> held;
    void setCookie(const QNetworkCookie& cookie) override {
        // A cookie with the same name, domain and path is dropped first, so replacing the ticket
        // leaves one copy, not two.
        deleteCookie(cookie);
        held << cookie;
    }
    void deleteCookie(const QNetworkCookie& cookie) override {
        held.removeIf([&](const QNetworkCookie& c) { return c.hasSameIdentifier(cookie); });
    }
    void deleteAllCookies() override { held.clear(); }
};

} // namespace

// The memory backend and the recording sink are installed once; init empties the store and the
// cookie jar before each test, so no ticket or cookie outlives its test.
class TestSession : public QObject {
    Q_OBJECT
    SandboxProcess m_sandbox;
    RecordingSink m_sink;
    // Every ticket login() set, searched for in all log lines in cleanupTestCase.
    QStringList m_tickets;

    UserInfoModel* user() { return UserInfoModel::defaultUser(); }

    void login(const QString& ticket) {
        // Recorded before it is set, so even a ticket refused as a cookie is searched for in the
        // log.
        m_tickets << ticket;
        user()->setUserPPU(ticket);
    }

    // Sends a GET the way the web container would prepare it, and gives back the "Cookie" header
    // the sandbox received (null when none).
    QString cookieHeaderReceived(const QString& host, bool prepared) {
        // The log is cleared so the probe is the only entry; every failure answer starts with '<',
        // which no Cookie value checked here does, so a failure cannot pass for a header.
        m_sandbox.clearLog();
        QNetworkRequest request(QUrl(m_sandbox.url(host, kProbe)));
        if (prepared)
            UserInfoModel::setUserPPuAndCookieWithRequest(request);
        QNetworkReply* reply = NetworkAccess::manager()->get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // Waits up to 30 seconds for the reply.
        if (!finished.wait(30000))
            return QStringLiteral("<no answer>");
        // The reply is the caller's to free once it has finished.
        reply->deleteLater();
        const QJsonArray log = m_sandbox.requestsTo(kProbe);
        if (log.size() != 1)
            return QStringLiteral("<%1 requests logged>").arg(log.size());
        const QJsonObject entry = log.first().toObject();
        // An entry for another host means the request went somewhere else, so it is reported
        // rather than read.
        if (entry.value(QStringLiteral("host")).toString() != host)
            return QStringLiteral("<wrong host>");
        const QJsonObject headers = entry.value(QStringLiteral("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it) {
            // The header name is compared without regard to case.
            if (it.key().compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0)
                return it.value().toString();
        }
        return QString();
    }

    bool sinkHoldsPPU() const {
        // True if any cookie the sink holds is named "PPU".
        return std::any_of(m_sink.held.begin(), m_sink.held.end(),
                           [](const QNetworkCookie& c) { return c.name() == "PPU"; });
    }

private slots:
    void initTestCase() {
        // Installed before the sandbox starts, so messages from every later step are kept.
        g_previousHandler = qInstallMessageHandler(recordMessage);
        // The memory backend lets the tests read the stored ticket directly through
        // memoryBackendValue.
        SecureStore::useMemoryBackend();
        QVERIFY(m_sandbox.start());
        CookieStore::setWebSink(&m_sink);
    }

    void init() {
        SecureStore::clearMemoryBackend();
        CookieStore::deleteAllCookies();
    }

    void cleanupTestCase() {
        // The sink is unregistered here, before m_sink is destroyed with the test object.
        CookieStore::setWebSink(nullptr);
        qInstallMessageHandler(g_previousHandler);
        // Each line is checked against each ticket, and a line that holds one fails the test with
        // that line in the message.
        for (const QString& line : std::as_const(g_logLines)) {
            for (const QString& ticket : std::as_const(m_tickets))
                QVERIFY2(!line.contains(ticket), qPrintable(QStringLiteral("ticket in log: ") + line));
        }
    }

    void ticketIsReadFromTheStore() {
        const QString key = QStringLiteral("ppu");
        login(QStringLiteral("T-read-1"));
        QCOMPARE(user()->userPPU(), QStringLiteral("T-read-1"));
        // Retried, because the store write completes after setUserPPU returns; value_or turns an
        // absent value into an empty string.
        QTRY_COMPARE(SecureStore::memoryBackendValue(key).value_or(QString()), QStringLiteral("T-read-1"));
        user()->removeUserPPU();
        QVERIFY(user()->userPPU().isEmpty());
        QTRY_VERIFY(!SecureStore::memoryBackendValue(key));
        // The next run loads what the store holds.
        login(QStringLiteral("T-read-2"));
        QTRY_VERIFY(SecureStore::memoryBackendValue(key));
        // Drops only what was loaded into memory: the store keeps "T-read-2", and until
        // loadSession runs the user has no ticket and ticketKnown is false.
        SecureStore::forgetLoaded();
        QVERIFY(user()->userPPU().isEmpty());
        QVERIFY(!user()->ticketKnown());
        bool loaded = false;
        UserInfoModel::loadSession([&] { loaded = true; });
        QTRY_VERIFY(loaded);
        QVERIFY(user()->ticketKnown());
        QCOMPARE(user()->userPPU(), QStringLiteral("T-read-2"));
    }

    // Without a Secret Service the ticket cannot be kept for the next run, but this run stays signed in
    // and the failure is logged (without the ticket).
    void unreachableStoreKeepsThisRunsTicket() {
        // With the store marked unavailable, the ticket is only checked in memory; availability
        // comes back at the end so later tests can store again.
        SecureStore::setMemoryBackendAvailable(false);
        login(QStringLiteral("T-nostore-1"));
        QCOMPARE(user()->userPPU(), QStringLiteral("T-nostore-1"));
        user()->removeUserPPU();
        QVERIFY(user()->userPPU().isEmpty());
        SecureStore::setMemoryBackendAvailable(true);
    }

    // Each row first sets "YES" and then the row's value. Only the exact "YES" is kept: "yes"
    // gives an empty answer and removes the "isRegister" key.
    void firstRegisterFlag_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("answer");
        QTest::newRow("YES is kept") << "YES"
                                     << "YES";
        QTest::newRow("NO removes the key") << "NO"
                                            << "";
        QTest::newRow("lower-case yes removes the key") << "yes"
                                                        << "";
        QTest::newRow("nothing removes the key") << QString() << "";
    }
    void firstRegisterFlag() {
        QFETCH(QString, value);
        QFETCH(QString, answer);
        user()->setIsFirstRegister(QStringLiteral("YES"));
        user()->setIsFirstRegister(value);
        QCOMPARE(user()->isFirstRegister(), answer);
        QCOMPARE(Defaults::contains(QStringLiteral("isRegister")), !answer.isEmpty());
    }

    // Any non-null value is kept as given, "NO" included; only a null string removes the
    // "isModifyGesPassword" key.
    void modifyPasswordFlag_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("stored");
        QTest::newRow("YES") << "YES" << true;
        QTest::newRow("NO is kept as NO") << "NO" << true;
        QTest::newRow("nothing removes the key") << QString() << false;
    }
    void modifyPasswordFlag() {
        QFETCH(QString, value);
        QFETCH(bool, stored);
        user()->setIsModifyPassword(value);
        QCOMPARE(user()->isModifyPassword(), stored ? value : QString());
        QCOMPARE(Defaults::contains(QStringLiteral("isModifyGesPassword")), stored);
    }

    void ownHostsAreTheVisitHosts() {
        const auto hosts = user()->defaultVisitHost();
        // Equal sizes plus every own host mapped to "YES" leave no room for an extra host in the
        // map.
        QCOMPARE(hosts.size(), AppConfig::ownHosts().size());
        for (const QString& host : AppConfig::ownHosts())
            QCOMPARE(hosts.value(host), QStringLiteral("YES"));
        QVERIFY(!hosts.contains(kOther));
    }

    // Per row: the host, whether the request is prepared the way the web container would, and
    // whether the ticket cookie should arrive.
    void ticketCookieGoesOnlyToOwnHostsOverHttps_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<bool>("expected");
        QTest::newRow("web host, prepared request") << kOwn << true << true;
        QTest::newRow("web host, from the cookie jar alone") << kOwn << false << true;
        QTest::newRow("app-API host, prepared request") << kApp << true << true;
        QTest::newRow("outside host, prepared request") << kOther << true << false;
        QTest::newRow("outside host, from the cookie jar alone") << kOther << false << false;
    }
    void ticketCookieGoesOnlyToOwnHostsOverHttps() {
        QFETCH(QString, host);
        QFETCH(bool, prepared);
        QFETCH(bool, expected);
        login(QStringLiteral("T-cookie-1"));
        // The ticket cookie is put in the jar, so the unprepared rows test the jar alone.
        QVERIFY(user()->setPPUCookie());
        const QString cookie = cookieHeaderReceived(host, prepared);
        if (expected)
            QCOMPARE(cookie, QStringLiteral("PPU=T-cookie-1"));
        else
            QVERIFY2(!cookie.contains(QLatin1String("T-cookie-1")) && !cookie.startsWith('<'), qPrintable(cookie));
    }

    // The cookie is Secure: plain http gets it neither from the jar nor from the explicit header.
    void noTicketOverPlainHttp() {
        login(QStringLiteral("T-http-1"));
        QUrl url(m_sandbox.url(kOwn, kProbe));
        url.setScheme(QStringLiteral("http"));
        // Only the request's preparation and the jar lookups are checked here; nothing is sent to
        // this port.
        url.setPort(SandboxProcess::closedPort());
        QNetworkRequest request(url);
        UserInfoModel::setUserPPuAndCookieWithRequest(request);
        QVERIFY(!request.hasRawHeader("Cookie"));
        QVERIFY(CookieStore::cookiesForUrl(url).isEmpty());
        url.setScheme(QStringLiteral("https"));
        // The same URL over https gets the one cookie, so the empty answers above come from the
        // cookie being Secure, not from an empty jar.
        QCOMPARE(CookieStore::cookiesForUrl(url).size(), 1);
    }

    void ticketCookieIsSetAsTheSessionHasIt() {
        login(QStringLiteral("T-attr-1"));
        QVERIFY(user()->setPPUCookie());
        const auto all = CookieStore::allCookies();
        // One cookie in the jar, with every attribute checked below and a copy in the web sink.
        QCOMPARE(all.size(), 1);
        const QNetworkCookie c = all.first();
        QCOMPARE(c.name(), QByteArray("PPU"));
        QCOMPARE(c.value(), QByteArray("T-attr-1"));
        QCOMPARE(c.domain(), AppConfig::cookieDomain());
        QCOMPARE(c.path(), QStringLiteral("/"));
        QVERIFY(c.isSecure());
        QVERIFY(c.isHttpOnly());
        QVERIFY(sinkHoldsPPU());
        // A replaced ticket replaces the cookie.
        login(QStringLiteral("T-attr-2"));
        QVERIFY(user()->setPPUCookie());
        // After a second ticket there is still exactly one cookie, now with the new value.
        QCOMPARE(CookieStore::allCookies().size(), 1);
        QCOMPARE(CookieStore::allCookies().first().value(), QByteArray("T-attr-2"));
    }

    void noTicketNoCookieNoHeader() {
        // No login here and init emptied the store and jar, so there is no ticket: the existing
        // Cookie header must stay as it was, nothing is added, and the URL form returns false.
        QNetworkRequest request(QUrl(m_sandbox.url(kOwn, kProbe)));
        request.setRawHeader("Cookie", "kept=1");
        UserInfoModel::setUserPPuAndCookieWithRequest(request);
        QCOMPARE(request.rawHeader("Cookie"), QByteArray("kept=1"));
        QVERIFY(CookieStore::allCookies().isEmpty());
        QVERIFY(m_sink.held.isEmpty());
        QVERIFY(!UserInfoModel::setUserPPuAndCookieForUrl(request.url()));
    }

    // A ticket goes into a cookie and a header verbatim; one that would add cookies, attributes or
    // header lines of its own is never sent.
    void ticketThatCannotBeACookieIsNotSent_data() {
        // Each ticket holds a character (semicolon, line break, comma, space or a non-ASCII one)
        // that cannot go into a cookie value verbatim.
        QTest::addColumn<QString>("ticket");
        QTest::newRow("semicolon adds a cookie") << "T-bad;admin=1";
        QTest::newRow("line break adds a header") << "T-bad\r\nX-Evil: 1";
        QTest::newRow("comma") << "T-bad,x";
        QTest::newRow("space") << "T-bad x";
        QTest::newRow("non-ASCII") << "T-bad票";
    }
    void ticketThatCannotBeACookieIsNotSent() {
        QFETCH(QString, ticket);
        login(ticket);
        QCOMPARE(user()->userPPU(), ticket); // still the session's ticket, for the "PPU" header
        QNetworkRequest request(QUrl(m_sandbox.url(kOwn, kProbe)));
        UserInfoModel::setUserPPuAndCookieWithRequest(request);
        // No Cookie header is added, and neither the jar nor the sink gets a cookie.
        QVERIFY(!request.hasRawHeader("Cookie"));
        QVERIFY(CookieStore::allCookies().isEmpty());
        QVERIFY(m_sink.held.isEmpty());
    }

    void removingTheTicketRemovesItsCookie() {
        login(QStringLiteral("T-remove-1"));
        QVERIFY(user()->setPPUCookie());
        // Removing the ticket also empties the jar and the sink, and a prepared request then
        // carries an empty Cookie header.
        user()->removeUserPPU();
        QVERIFY(CookieStore::allCookies().isEmpty());
        QVERIFY(!sinkHoldsPPU());
        QCOMPARE(cookieHeaderReceived(kOwn, true), QString());
    }

    void logOutKeepsTheUserName() {
        user()->setUserPhoneNumber(QStringLiteral("13800138000"));
        user()->setIsModifyPassword(QStringLiteral("YES"));
        user()->setIsFirstRegister(QStringLiteral("YES"));
        login(QStringLiteral("T-logout-1"));
        QVERIFY(user()->setPPUCookie());
        QNetworkCookie outside("visit", "1");
        outside.setDomain(kOther);
        // A cookie for an outside host, to show log-out clears cookies that are not the ticket's
        // too.
        QVERIFY(CookieStore::setCookie(outside));
        // Before log-out the jar alone sends the ticket to the own host.
        QCOMPARE(cookieHeaderReceived(kOwn, false), QStringLiteral("PPU=T-logout-1"));

        UserInfoModel::clearUserLoginInfoPPUAndCookie();

        QVERIFY(user()->userPPU().isEmpty());
        // Retried, because the store removal completes after the call returns.
        QTRY_VERIFY(!SecureStore::memoryBackendValue(QStringLiteral("ppu")));
        // The first-register flag is cleared with the session, while the modify-password flag
        // checked below stays.
        QVERIFY(user()->isFirstRegister().isEmpty());
        QVERIFY(CookieStore::allCookies().isEmpty());
        QVERIFY(m_sink.held.isEmpty());
        QCOMPARE(cookieHeaderReceived(kOwn, true), QString());
        // Neither host gets anything after log-out, the outside cookie included.
        QCOMPARE(cookieHeaderReceived(kOther, false), QString());
        // What the next login screen and the gesture records need stays.
        QCOMPARE(user()->userPhoneNumber(), QStringLiteral("13800138000"));
        // The phone number also stays in Defaults under "username".
        QCOMPARE(Defaults::string(QStringLiteral("username")), QStringLiteral("13800138000"));
        QCOMPARE(user()->isModifyPassword(), QStringLiteral("YES"));
    }
};

VEXLO_TEST_CORE_MAIN(TestSession)
#include "tst_session.moc"
