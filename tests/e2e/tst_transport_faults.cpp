// Hostile and broken transports against the request layer, over HTTPS to the sandbox: redirects
// that would carry the ticket elsewhere, replies that trickle past the exchange limit, replies too
// large to hold (a gzip body among them), and the connections such exchanges leave behind. Peak
// memory is read from the process itself, so the memory rows run first.
#include "HomeData.h"
#include "base/models/ManageHomePageModel.h"
#include "base/net/BaseApi.h"
#include "base/net/ManageHomePageApi.h"
#include "base/net/RequestUi.h"
#include "base/uikit/ShowTipManager.h"
#include "base/uikit/TipHud.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Clock.h"
#include "platform/core/NetworkAccess.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/PhoneWindow.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

using namespace vexlo;

namespace {

const QString kApp = QStringLiteral("app.vexlo.localhost");
const QString kHomePath = QStringLiteral("/api/cfloanmoney/show");
const QString kTicket = QStringLiteral("ticket-for-own-hosts-only");

// A POST with the ticket header, to a sandbox path the test names.
class TicketApi : public BaseApi {
public:
    QString path = QStringLiteral("/t/start");

    TicketApi() {
        HTTPManager()->setHeader(QStringLiteral("PPU"), kTicket);
        requestBody().insert(QStringLiteral("amount"), QStringLiteral("100"));
    }
    QString HostString() const override { return platform::AppConfig::appApiBaseUrl(); }
    QString APIName() const override { return path; }
};

// What the callbacks of one request saw, in order; each outcome as "kind: text".
struct Outcome {
    QStringList events;
    QString failText;

    void install(BaseApi& api) {
        api.finishBlock([this] { events << "finish"; },
                        [this](const QVariant& v) {
                            const QJsonValue json = BaseApi::jsonOf(v);
                            events << "success: " + (json.isString() ? json.toString() : QStringLiteral("value"));
                        },
                        [this](const QString& m) {
                            failText = m;
                            events << "fail: " + m.left(40);
                        },
                        [this](const QString& m) { events << "error: " + m; });
    }
};

QStringList tipTexts() {
    QStringList texts;
    for (TipHud* hud : TipHud::hudsInView(platform::AppWindow::keyWindow()))
        texts << hud->labelText() << hud->detailsText();
    return texts;
}

// The sockets of this process connected to `port` on any address, by inode, whatever their state:
// from the process's own descriptors (/proc/self/fd) and the kernel's TCP tables.
QSet<QByteArray> connectionsTo(int port) {
    QSet<QByteArray> ours;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray path = fds.filePath(fd).toLocal8Bit();
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        const QByteArray link(target, n > 0 ? int(n) : 0);
        if (link.startsWith("socket:["))
            ours.insert(link.mid(8, link.size() - 9));
    }
    QSet<QByteArray> connected;
    const QByteArray remotePort = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray& line : lines.mid(1)) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 10)
                continue;
            const QByteArray& inode = fields.at(9);
            if (fields.at(2).endsWith(":" + remotePort) && ours.contains(inode))
                connected.insert(inode);
        }
    }
    return connected;
}

// The running exchange to `path`, as the shared network manager holds it.
QNetworkReply* replyTo(const QString& path) {
    for (QNetworkReply* reply : platform::NetworkAccess::manager()->findChildren<QNetworkReply*>()) {
        if (reply->isRunning() && reply->url().path() == path)
            return reply;
    }
    return nullptr;
}

} // namespace

class TransportFaultsTest : public QObject {
    Q_OBJECT
    test::SandboxProcess m_sandbox;
    platform::ManualClock m_clock;
    std::unique_ptr<platform::PhoneWindow> m_window;

private slots:
    void initTestCase() {
        QVERIFY(m_sandbox.start());
        ShowTipManager::installRequestHooks();
        m_window = std::make_unique<platform::PhoneWindow>();
        m_window->show();
    }
    void init() {
        m_sandbox.clearFaults();
        m_sandbox.clearLog();
    }
    void cleanup() { platform::Clock::install(nullptr); }
    void cleanupTestCase() { m_window.reset(); }

    // A 20 MB "msg" is refused while it arrives: the fail callback gets the server-error text, and
    // the app never holds the reply (it grew to ~900 MB reading and showing such a message).
    void hugeReplyKeepsMemoryBounded_data() {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("20 MB msg with a length") << false;
        QTest::newRow("20 MB msg in chunks") << true;
    }
    void hugeReplyKeepsMemoryBounded() {
        QFETCH(bool, chunked);
        QVERIFY(m_sandbox.setFault("/t/start", {{"msgBytes", 20'000'000}, {"chunked", chunked}}));
        auto api = BaseApi::create<TicketApi>();
        Outcome seen;
        seen.install(*api);
        api->startRequest();
        QTRY_COMPARE_WITH_TIMEOUT(seen.events.size(), 2, 20000);
        QCOMPARE(seen.events, QStringList({"finish", "fail: " + BaseApi::kServerErrorText}));
        // As a screen reports it.
        ShowTipManager::showTip(seen.failText);
        QVERIFY(tipTexts().contains(BaseApi::kServerErrorText));
        const qint64 peak = test::peakResidentKb();
        QVERIFY(peak > 0);
        qInfo("peak resident %lld kB", peak);
        if (test::kPeakMemoryChecked)
            QVERIFY2(peak < 250 * 1024, qPrintable(QStringLiteral("peak resident %1 kB").arg(peak)));
    }

    // A message within the reply limit reaches the fail callback whole; a tip shows only its head.
    void longMessageMakesABoundedTip() {
        QVERIFY(m_sandbox.setFault("/t/start", {{"msgBytes", 3'000'000}}));
        auto api = BaseApi::create<TicketApi>();
        Outcome seen;
        seen.install(*api);
        api->startRequest();
        QTRY_COMPARE_WITH_TIMEOUT(seen.events.size(), 2, 20000);
        QCOMPARE(seen.failText.size(), 1'000'000);
        ShowTipManager::hideLoadingViewInView(platform::AppWindow::keyWindow()); // earlier tips
        ShowTipManager::showTip(seen.failText);
        ShowTipManager::showLoadingViewWithTitle(seen.failText, seen.failText);
        const QStringList texts = tipTexts();
        QVERIFY(!texts.isEmpty());
        for (const QString& text : texts) {
            if (text.isEmpty())
                continue;
            QVERIFY2(text.size() <= TipHud::kMaxTextLength, qPrintable(QString::number(text.size())));
            QVERIFY(text.startsWith(QStringLiteral("服务器说服务器说")));
            QVERIFY(text.endsWith(QChar(0x2026)));
        }
        const qint64 peak = test::peakResidentKb();
        if (test::kPeakMemoryChecked)
            QVERIFY2(peak < 250 * 1024, qPrintable(QStringLiteral("peak resident %1 kB").arg(peak)));
    }

    void tipTextCutsOnCharacterBoundaries_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const qsizetype max = TipHud::kMaxTextLength;
        const QString ellipsis(QChar(0x2026));
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
        const QString eAcute = QStringLiteral("e\u0301");           // a base and its mark
        QTest::newRow("short text as it is")
            << QStringLiteral("网络错误,请检查网络") << QStringLiteral("网络错误,请检查网络");
        QTest::newRow("exactly the limit") << QString(max, QChar(u'错')) << QString(max, QChar(u'错'));
        QTest::newRow("one over the limit")
            << QString(max + 1, QChar(u'错')) << QString(max - 1, QChar(u'错')) + ellipsis;
        QTest::newRow("surrogate pair across the cut")
            << QString(max - 2, QChar(u'a')) + face + face << QString(max - 2, QChar(u'a')) + ellipsis;
        QTest::newRow("mark across the cut")
            << QString(max - 2, QChar(u'a')) + eAcute + eAcute << QString(max - 2, QChar(u'a')) + ellipsis;
    }
    void tipTextCutsOnCharacterBoundaries() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(TipHud::boundedText(text), shown);
    }

    // The largest home reply the service sends still fits under the limit.
    void homeReplyOfAThousandProductsFits() {
        test::HomeData home;
        home.products = 1000;
        QVERIFY(m_sandbox.setHomeData(home.json()));
        auto api = BaseApi::create<ManageHomePageApi>();
        std::shared_ptr<ManageHomePageModel> model;
        QStringList events;
        api->finishBlock([&] { events << "finish"; },
                         [&](const QVariant& v) {
                             model = BaseApi::modelOf<ManageHomePageModel>(v);
                             events << "success";
                         },
                         [&](const QString&) { events << "fail"; }, [&](const QString&) { events << "error"; });
        api->startRequest();
        QTRY_COMPARE(events, QStringList({"finish", "success"}));
        QVERIFY(model);
        QCOMPARE(model->productList.size(), 1000);
        QVERIFY(m_sandbox.setHomeData(test::HomeData().json()));
    }

    // Redirects are followed only within the origin: the ticket header and the POST body never reach
    // another host, nor the same host over http.
    void redirects_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("outcome");
        const QString error = "error: " + BaseApi::kNetworkErrorText;
        const QString outside = QStringLiteral("https://other.localhost:%1/t/collect");
        const QString plain = QStringLiteral("http://app.vexlo.localhost:%1/t/collect");
        QTest::newRow("302 to an outside host") << 302 << outside << error;
        QTest::newRow("307 to an outside host") << 307 << outside << error;
        QTest::newRow("302 to http on the same host") << 302 << plain << error;
        QTest::newRow("307 to http on the same host") << 307 << plain << error;
        QTest::newRow("307 to another own host")
            << 307 << QStringLiteral("https://www.vexlo.localhost:%1/t/collect") << error;
        QTest::newRow("307 within the origin")
            << 307 << QStringLiteral("https://app.vexlo.localhost:%1/t/moved") << "success: moved";
        QTest::newRow("302 to a path of the same origin") << 302 << QStringLiteral("/t/moved") << "success: moved";
    }
    void redirects() {
        QFETCH(int, status);
        QFETCH(QString, location);
        QFETCH(QString, outcome);
        const QString target = location.contains("%1") ? location.arg(m_sandbox.port()) : location;
        QVERIFY(m_sandbox.setFault("/t/start", {{"status", status}, {"location", target}}));
        QVERIFY(m_sandbox.setFault("/t/collect", {{"body", R"({"code":0,"data":"leaked"})"}}));
        QVERIFY(m_sandbox.setFault("/t/moved", {{"body", R"({"code":0,"data":"moved"})"}}));

        auto api = BaseApi::create<TicketApi>();
        Outcome seen;
        seen.install(*api);
        api->startRequest();
        QTRY_COMPARE(seen.events.size(), 2);
        QCOMPARE(seen.events, QStringList({"finish", outcome}));

        const QJsonArray log = m_sandbox.requestLog();
        QStringList reached;
        for (const QJsonValue& entry : log) {
            const QString host = entry["host"].toString();
            reached << host + entry["path"].toString();
            QVERIFY2(host == kApp, qPrintable(host));
        }
        QVERIFY2(!reached.contains(kApp + "/t/collect"), qPrintable(reached.join(' ')));
        if (outcome.startsWith("success")) {
            // Within the origin the request arrives whole, ticket included.
            const QJsonObject moved = m_sandbox.requestsTo("/t/moved").first().toObject();
            QCOMPARE(moved["headers"].toObject().value("PPU").toString(), kTicket);
            if (status == 307)
                QCOMPARE(moved["form"].toObject().value("amount").toString(), QStringLiteral("100"));
        }
    }

    // The 100 s limit covers the whole exchange: a home reply sent a byte at a time ends with the
    // network error at 100 s, however recently a byte came.
    void tricklingHomeReplyEndsAt100Seconds() {
        platform::Clock::install(&m_clock);
        QVERIFY(m_sandbox.setFault(
            kHomePath,
            {{"body", QString(R"({"code":0,"data":{"productList":[]}})").leftJustified(400, QLatin1Char(' '))},
             {"trickleMs", 100}}));
        auto api = BaseApi::create<ManageHomePageApi>();
        Outcome seen;
        seen.install(*api);
        api->startRequest();
        QNetworkReply* reply = nullptr;
        QTRY_VERIFY((reply = replyTo(kHomePath)));
        QSignalSpy bytes(reply, &QNetworkReply::downloadProgress);
        QVERIFY(bytes.wait());

        m_clock.advance(99'000);
        // Bytes keep coming after the clock moved on; none of them buys time.
        bytes.clear();
        QVERIFY(bytes.wait());
        QVERIFY(bytes.wait());
        QVERIFY(seen.events.isEmpty());

        m_clock.advance(1'000);
        QTRY_COMPARE(seen.events, QStringList({"finish", "error: " + BaseApi::kNetworkErrorText}));
    }

    // An exchange that ends before its reply does (the 100 s limit, a cancel) lets go of its
    // connection: the server's trickle no longer reaches the process.
    void endedExchangeReleasesItsConnection_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("timed out") << false;
        QTest::newRow("cancelled") << true;
    }
    void endedExchangeReleasesItsConnection() {
        QFETCH(bool, cancel);
        platform::Clock::install(&m_clock);
        // Only this exchange's connection is left to count.
        platform::NetworkAccess::manager()->clearConnectionCache();
        QTRY_VERIFY_WITH_TIMEOUT(connectionsTo(m_sandbox.port()).isEmpty(), 20000);
        QVERIFY(m_sandbox.setFault(
            kHomePath,
            {{"body", QString(R"({"code":0,"data":{"productList":[]}})").leftJustified(4000, QLatin1Char(' '))},
             {"trickleMs", 200}}));
        auto api = BaseApi::create<ManageHomePageApi>();
        Outcome seen;
        seen.install(*api);
        api->startRequest();
        QNetworkReply* reply = nullptr;
        QTRY_VERIFY((reply = replyTo(kHomePath)));
        QSignalSpy bytes(reply, &QNetworkReply::downloadProgress);
        QVERIFY(bytes.wait());
        QVERIFY(!connectionsTo(m_sandbox.port()).isEmpty());

        if (cancel) {
            api->cancel();
            QTRY_COMPARE(seen.events, QStringList({"finish"}));
        } else {
            m_clock.advance(100'000);
            QTRY_COMPARE(seen.events, QStringList({"finish", "error: " + BaseApi::kNetworkErrorText}));
        }
        // The close is a TLS shutdown on Qt's network thread: slow on a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(connectionsTo(m_sandbox.port()), QSet<QByteArray>(), 20000);
    }

    // A gzip home reply that would expand to 2 GB fails as soon as its decoded bytes pass the reply
    // limit, with the server-error text, while the clock stands still; memory stays bounded and the
    // connection is let go.
    void gzipHomeReplyFailsAtTheLimit() {
        platform::Clock::install(&m_clock);
        platform::NetworkAccess::manager()->clearConnectionCache();
        QVERIFY(m_sandbox.setFault(kHomePath, {{"gzipBytes", 2e9}}));
        auto api = BaseApi::create<ManageHomePageApi>();
        Outcome seen;
        seen.install(*api);
        api->startRequest();
        QTRY_COMPARE_WITH_TIMEOUT(seen.events.size(), 2, 60000);
        QCOMPARE(seen.events, QStringList({"finish", "fail: " + BaseApi::kServerErrorText}));
        QTRY_COMPARE_WITH_TIMEOUT(connectionsTo(m_sandbox.port()), QSet<QByteArray>(), 20000);
        const qint64 peak = test::peakResidentKb();
        qInfo("peak resident %lld kB", peak);
        if (test::kPeakMemoryChecked)
            QVERIFY2(peak < 250 * 1024, qPrintable(QStringLiteral("peak resident %1 kB").arg(peak)));
    }
};

VEXLO_TEST_MAIN(TransportFaultsTest)
#include "tst_transport_faults.moc"
