/*
 * End-to-end tests of the request layer against the sandbox server. Each test makes an API object
 * with BaseApi::create, binds a Recorder's four callbacks to it, starts the request and waits for
 * the recorded events. Checks then cover callback order, tips routed through RequestUi, and the
 * sandbox's log of what arrived: method, host, query, form and headers. Faults set on a path
 * replace the sandbox's reply body or content type, so reply handling can be driven row by row;
 * WireCapture stands in for the server where raw header lines matter. init clears faults, the log,
 * tips, the default user's ticket and the device-model override before each test.
 */
#include "base/models/BannersModel.h"
#include "base/models/ManageHomePageModel.h"
#include "base/models/NewsModel.h"
#include "base/models/ProductModel.h"
#include "base/models/VersionInfoModel.h"
#include "base/net/CheckLoginApi.h"
#include "base/net/FeedbackAddApi.h"
#include "base/net/ManageHomePageApi.h"
#include "base/net/PageBaseApi.h"
#include "base/net/RequestUi.h"
#include "base/net/VersionInfoApi.h"
#include "base/session/UserInfoModel.h"
#include "platform/core/AppConfig.h"
#include "platform/core/DeviceInfo.h"
#include "platform/core/SecureStore.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtTest>

using namespace vexlo;
using platform::DeviceInfo;

namespace {

const QString kFeedbackPath = QStringLiteral("/api/feedback/add");
const QString kCheckLoginPath = QStringLiteral("/api/login/checkLogin");
// Every test sets a fault body on this path before requesting it, so the reply is fully under the
// test's control.
const QString kPagePath = QStringLiteral("/t/page");

// Points a PageBaseApi at kPagePath on the app API host. model names the class each list item maps
// to and stays empty in pageThatIsNoListFails.
class TestPageApi : public PageBaseApi {
public:
    QString model;
    QString HostString() const override { return platform::AppConfig::appApiBaseUrl(); }
    QString APIName() const override { return kPagePath; }
    QString modelClassName() const override { return model; }
};

// A plain HTTP listener that keeps the head of the one request it gets, for what the sandbox's
// parser would not show (a header with an empty value).
class WireCapture : public QTcpServer {
public:
    // Raw bytes of the one request, accumulated across readyRead calls.
    QByteArray head;
    WireCapture() {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                head += socket->readAll();
                // Waits until the head is complete; any body after the blank line is ignored.
                if (!head.contains("\r\n\r\n"))
                    return;
                // A fixed success reply; Content-Length 10 matches the ten bytes of {"code":0}.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 10\r\n"
                              "Connection: close\r\n\r\n{\"code\":0}");
                socket->disconnectFromHost();
            });
        });
    }
    // The numeric loopback address matches the LocalHost interface the server listens on.
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    // Splitting on '\n' leaves each line with its trailing '\r'. The first element is the request
    // line.
    QList<QByteArray> headerLines() const { return head.left(head.indexOf("\r\n\r\n")).split('\n'); }
};

class WireCheckLoginApi : public CheckLoginApi {
public:
    QString host;
    QString HostString() const override { return host; }
};

// What the callbacks of one request saw, in order.
struct Recorder {
    QStringList events;
    QVariant value;

    // Stands for the screen: a test that gives up early never gets called back into a dead recorder.
    std::unique_ptr<QObject> screen = std::make_unique<QObject>();

    // Binding comes before the callbacks are set; the four lambdas are finish, success, fail and
    // error, in the order finishBlock takes them.
    void install(BaseApi& api) {
        api.bindTo(screen.get());
        api.finishBlock(
            [this] { events << "finish"; },
            [this](const QVariant& v) {
                events << "success";
                value = v;
            },
            [this](const QString& m) { events << "fail: " + (m.isNull() ? QStringLiteral("<nothing>") : m); },
            [this](const QString& m) { events << "error: " + m; });
    }
};

QJsonObject headersOf(const QJsonObject& entry) {
    return entry.value("headers").toObject();
}

// Titles run n0 to n(count-1); items(19) ends with "n18", the title pagesSetHasMoreAndAppend
// expects last.
QJsonArray items(int count) {
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"newsTitle", QStringLiteral("n%1").arg(i)}});
    return list;
}

// Wraps data in a code-0 envelope as compact JSON text, used as a fault body so a page reply can
// hold any list or non-list.
QString envelopeText(const QJsonValue& data) {
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"code", 0}, {"data", data}}).toJson(QJsonDocument::Compact));
}

} // namespace

class AppApiTest : public QObject {
    Q_OBJECT
    test::SandboxProcess m_sandbox;
    QStringList m_tips;

    // Sends one feedback record and gives back the sandbox's log entry of it.
    QJsonObject sendFeedback(Recorder& rec) {
        auto api = BaseApi::create<FeedbackAddApi>();
        api->requestBody().insert("req", R"({"feedContent":"很好用 & fast"})");
        rec.install(*api);
        api->startRequest();
        // The other callbacks run right after finish, from the same reply.
        if (!test::waitUntil([&] { return rec.events.contains("finish"); }))
            return {};
        const QJsonArray log = m_sandbox.requestsTo(kFeedbackPath);
        return log.isEmpty() ? QJsonObject() : log.last().toObject();
    }

private slots:
    void initTestCase() {
        // The memory backend is chosen before anything stores a ticket, so tests leave nothing in
        // a real store.
        platform::SecureStore::useMemoryBackend();
        QVERIFY(m_sandbox.start());
        RequestUi::setShowTip([this](const QString& t) { m_tips << t; });
    }
    void init() {
        m_sandbox.clearFaults();
        m_sandbox.clearLog();
        m_tips.clear();
        UserInfoModel::defaultUser()->removeUserPPU();
        qunsetenv("VEXLO_DEVICE_MODEL");
    }
    void cleanupTestCase() { RequestUi::setShowTip(nullptr); }

    void feedbackSendsReqInTheQueryAndTheDeviceHeaders() {
        const QString ticket = m_sandbox.makeTicket("13800000001", "pass1234");
        QVERIFY(!ticket.isEmpty());
        UserInfoModel::defaultUser()->setUserPPU(ticket);
        // "iPhone8,1" is the model the brand table maps to "iPhone 6S Plus".
        qputenv("VEXLO_DEVICE_MODEL", "iPhone8,1");

        Recorder rec;
        const QJsonObject entry = sendFeedback(rec);
        QTRY_COMPARE(rec.events, QStringList({"finish", "success"}));
        QCOMPARE(BaseApi::textOf(rec.value), QStringLiteral("感谢您的反馈"));
        QVERIFY(m_tips.isEmpty());

        QCOMPARE(entry.value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(entry.value("host").toString(), QStringLiteral("app.vexlo.localhost"));
        const QUrlQuery query(entry.value("query").toString());
        QCOMPARE(query.queryItemValue("req", QUrl::FullyDecoded), QStringLiteral(R"({"feedContent":"很好用 & fast"})"));
        QVERIFY(entry.value("form").toObject().isEmpty());
        const QJsonObject headers = headersOf(entry);
        // toString("0") also yields "0" for a missing header, so this passes whether the header is
        // absent or zero; req travels in the query and the form stays empty.
        QCOMPARE(headers.value("Content-Length").toString("0"), QStringLiteral("0"));
        const QList<std::pair<QString, QString>> expected{
            {"channelId", "AppStore"},
            {"clientType", "1"},
            {"version", platform::AppConfig::appVersion()},
            {"osVersion", QSysInfo::productVersion()},
            {"deviceId", DeviceInfo::deviceIdentifier()},
            {"PPU", ticket},
            {"brand", "iPhone 6S Plus"},
        };
        // Every device header is compared; PPU carries the ticket made for this login.
        for (const auto& [name, value] : expected)
            QCOMPARE(headers.value(name).toString(), value);
    }

    void feedbackBrand_data() {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QString>("brand");
        // With no override, the brand is "iPhone Simulator"; an unknown later model goes out
        // unchanged.
        QTest::newRow("desktop default") << QByteArray() << "iPhone Simulator";
        QTest::newRow("8,1 named 6S Plus") << QByteArray("iPhone8,1") << "iPhone 6S Plus";
        QTest::newRow("later model sent as it is") << QByteArray("iPhone9,1") << "iPhone9,1";
    }
    void feedbackBrand() {
        QFETCH(QByteArray, model);
        QFETCH(QString, brand);
        if (!model.isEmpty())
            qputenv("VEXLO_DEVICE_MODEL", model);
        Recorder rec;
        const QJsonObject entry = sendFeedback(rec);
        QCOMPARE(headersOf(entry).value("brand").toString(), brand);
        // Logged out: no ticket header at all.
        QVERIFY(!headersOf(entry).contains("PPU"));
    }

    // Expected outcomes by row. Code 3 shows its msg as a tip and calls no fail. Codes 999, "1",
    // 9999 and "abc" show the tip and fail with the msg. Code 3 without msg does nothing, and code
    // 0 succeeds. An empty body or a top-level list fails with the server error text. Text that is
    // not JSON, or a text/plain type, goes to error with the network text, while text/html is read
    // as JSON.
    void feedbackReply_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("tips");
        auto json = [](const QByteArray& body) { return QJsonObject{{"body", QString::fromUtf8(body)}}; };
        const QString serverError = BaseApi::kServerErrorText;
        const QString networkError = "error: " + BaseApi::kNetworkErrorText;
        QTest::newRow("code 3: tip only")
            << json(R"({"code":3,"msg":"已提交过"})") << QStringList{"finish"} << QStringList{"已提交过"};
        QTest::newRow("code 999: tip and fail")
            << json(R"({"code":999,"msg":"请登录"})") << QStringList{"finish", "fail: 请登录"} << QStringList{"请登录"};
        QTest::newRow("code 1: tip and fail") << json(R"({"code":"1","msg":"内容为空"})")
                                              << QStringList{"finish", "fail: 内容为空"} << QStringList{"内容为空"};
        QTest::newRow("code 9999: tip and fail")
            << json(R"({"code":9999,"msg":"忙"})") << QStringList{"finish", "fail: 忙"} << QStringList{"忙"};
        QTest::newRow("code abc: tip and fail")
            << json(R"({"code":"abc","msg":"怪"})") << QStringList{"finish", "fail: 怪"} << QStringList{"怪"};
        QTest::newRow("code 3 without msg: nothing") << json(R"({"code":3})") << QStringList{"finish"} << QStringList{};
        QTest::newRow("code 0 without msg")
            << json(R"({"code":0})") << QStringList{"finish", "success"} << QStringList{};
        QTest::newRow("empty body") << json("") << QStringList{"finish", "fail: " + serverError} << QStringList{};
        QTest::newRow("list [1]") << json("[1]") << QStringList{"finish", "fail: " + serverError} << QStringList{};
        QTest::newRow("not JSON is a transport failure")
            << json("<p>oops</p>") << QStringList{"finish", networkError} << QStringList{};
        QTest::newRow("text/html accepted")
            << QJsonObject{{"body", R"({"code":3,"msg":"m"})"}, {"contentType", "text/html; charset=utf-8"}}
            << QStringList{"finish"} << QStringList{"m"};
        QTest::newRow("text/plain refused")
            << QJsonObject{{"body", R"({"code":0,"msg":"m"})"}, {"contentType", "text/plain"}}
            << QStringList{"finish", networkError} << QStringList{};
    }
    void feedbackReply() {
        QFETCH(QJsonObject, fault);
        QFETCH(QStringList, events);
        QFETCH(QStringList, tips);
        QVERIFY(m_sandbox.setFault(kFeedbackPath, fault));
        Recorder rec;
        sendFeedback(rec);
        // The events are compared again after draining posted events, so a callback arriving late
        // would break the match.
        QTRY_COMPARE(rec.events, events);
        QVERIFY(test::drainPostedEvents());
        QCOMPARE(rec.events, events);
        QCOMPARE(m_tips, tips);
    }

    // Three cases: setPPU never called, called with a null string, or called with an empty one.
    // Only the empty string is expected to put a PPU line, with an empty value, on the wire.
    void checkLoginPPU_data() {
        QTest::addColumn<bool>("call");
        QTest::addColumn<QString>("ppu");
        QTest::addColumn<bool>("sent");
        QTest::newRow("never set: no header") << false << QString() << false;
        QTest::newRow("nothing: no header") << true << QString() << false;
        QTest::newRow("empty text: empty header") << true << QString("") << true;
    }
    void checkLoginPPU() {
        QFETCH(bool, call);
        QFETCH(QString, ppu);
        QFETCH(bool, sent);
        WireCapture wire;
        QVERIFY(wire.isListening());
        auto api = BaseApi::create<WireCheckLoginApi>();
        api->host = wire.base();
        if (call)
            api->setPPU(ppu);
        Recorder rec;
        rec.install(*api);
        api->startRequest();
        QTRY_COMPARE(rec.events, QStringList({"finish", "success"}));
        QVERIFY(wire.head.startsWith("POST /api/login/checkLogin HTTP/1.1\r\n"));
        QList<QByteArray> ppuLines = wire.headerLines();
        // Keeps only lines starting with "ppu:" in any case. Below, mid(4) drops that prefix and
        // trimmed removes the space and trailing '\r'.
        ppuLines.removeIf([](const QByteArray& l) { return !l.toLower().startsWith("ppu:"); });
        QCOMPARE(ppuLines.size(), sent ? 1 : 0);
        if (sent)
            QCOMPARE(ppuLines.first().mid(4).trimmed(), ppu.toUtf8());
    }

    // The ticket is set on the API object itself, not on the default user, which init has already
    // logged out.
    void checkLoginWithTicketHandsData() {
        const QString ticket = m_sandbox.makeTicket("13800000002", "pass1234");
        auto api = BaseApi::create<CheckLoginApi>();
        api->setPPU(ticket);
        Recorder rec;
        rec.install(*api);
        api->startRequest();
        QTRY_COMPARE(rec.events, QStringList({"finish", "success"}));
        // The success value's userName equals the phone number the ticket was made for.
        QCOMPARE(BaseApi::jsonOf(rec.value).toObject().value("userName").toString(), QStringLiteral("13800000002"));
        QCOMPARE(m_sandbox.requestsTo(kCheckLoginPath).first()["method"].toString(), QStringLiteral("POST"));
    }

    // The request goes to the web host, not the app host, as a POST form carrying only appType=1;
    // the success value maps to VersionInfoModel.
    void versionInfoPostsAppTypeToTheWebSite() {
        auto api = BaseApi::create<VersionInfoApi>();
        Recorder rec;
        rec.install(*api);
        api->startRequest();
        QTRY_COMPARE(rec.events, QStringList({"finish", "success"}));
        QVERIFY(BaseApi::modelOf<VersionInfoModel>(rec.value));
        QVERIFY(api->resultDict().value("data").isObject());
        const QJsonObject entry = m_sandbox.requestsTo("/api/lastVersion").first().toObject();
        QCOMPARE(entry["host"].toString(), QStringLiteral("www.vexlo.localhost"));
        QCOMPARE(entry["method"].toString(), QStringLiteral("POST"));
        QCOMPARE(entry["form"].toObject(), QJsonObject({{"appType", "1"}}));
    }

    // The request is a GET to the app host with an empty query string. The reply's nested product,
    // banner and news lists come back as typed models.
    void homePageIsAGetMappedToItsModel() {
        auto api = BaseApi::create<ManageHomePageApi>();
        Recorder rec;
        rec.install(*api);
        api->startRequest();
        QTRY_COMPARE(rec.events, QStringList({"finish", "success"}));
        const auto home = BaseApi::modelOf<ManageHomePageModel>(rec.value);
        QVERIFY(home);
        // The seeded reply, nested lists included, arrives as typed models; numbers as their text.
        QVERIFY(home->productList.size() >= 3);
        QVERIFY(!home->banners.isEmpty() && !home->newsList.isEmpty());
        QVERIFY(home->newbieProduct && home->piaojuLoanMoney);
        for (const auto& product : home->productList) {
            QVERIFY(product);
            QVERIFY(!product->productName.isEmpty());
            bool numeric = false;
            // unitInterest must hold text that parses as a number.
            product->unitInterest.toDouble(&numeric);
            QVERIFY2(numeric, qPrintable(product->unitInterest));
        }
        QVERIFY(!home->banners.first()->imageSrc.isEmpty());
        QVERIFY(!home->newsList.first()->newsTitle.isEmpty());
        const QJsonObject entry = m_sandbox.requestsTo("/api/cfloanmoney/show").first().toObject();
        QCOMPARE(entry["host"].toString(), QStringLiteral("app.vexlo.localhost"));
        QCOMPARE(entry["method"].toString(), QStringLiteral("GET"));
        QCOMPARE(entry["query"].toString(), QString());
    }

    // The first page returns 20 items, equal to pageSize 20, so hasMore stays true. The second
    // returns 19, fewer than 20, so hasMore turns false with page_num 2 and 20 + 19 = 39 items.
    // Each request adds finish and success, so two requests give 4 events and the reload brings
    // that to 6.
    void pagesSetHasMoreAndAppend() {
        auto api = BaseApi::create<TestPageApi>();
        api->model = "NewsModel";
        Recorder rec;
        rec.install(*api);

        QVERIFY(m_sandbox.setFault(kPagePath, {{"body", envelopeText(items(20))}}));
        api->requestNewData();
        QTRY_COMPARE(rec.events, QStringList({"finish", "success"}));
        QVERIFY(api->hasMore());
        QCOMPARE(api->resultData().size(), 20);
        // The success value is the page's list as it came.
        QCOMPARE(BaseApi::jsonOf(rec.value).toArray().size(), 20);

        QVERIFY(m_sandbox.setFault(kPagePath, {{"body", envelopeText(items(19))}}));
        api->requestMoreData();
        QTRY_COMPARE(rec.events.size(), 4);
        QVERIFY(!api->hasMore());
        QCOMPARE(api->page_num(), 2);
        QCOMPARE(api->resultData().size(), 39);
        auto last = api->resultData().last().value<ReplyModelPtr>();
        QVERIFY(last);
        QCOMPARE(std::dynamic_pointer_cast<NewsModel>(last)->newsTitle, QStringLiteral("n18"));

        const QJsonArray log = m_sandbox.requestsTo(kPagePath);
        QCOMPARE(log.size(), 2);
        // pageNo counts from 1 and goes out as text alongside pageSize.
        QCOMPARE(log[0]["form"].toObject(), QJsonObject({{"pageNo", "1"}, {"pageSize", "20"}}));
        QCOMPARE(log[1]["form"].toObject(), QJsonObject({{"pageNo", "2"}, {"pageSize", "20"}}));

        // A fresh first page replaces what was there.
        QVERIFY(m_sandbox.setFault(kPagePath, {{"body", envelopeText(items(3))}}));
        api->requestNewData();
        QTRY_COMPARE(rec.events.size(), 6);
        QCOMPARE(api->resultData().size(), 3);
        QVERIFY(!api->hasMore());
    }

    // A data object where a list is expected fails with kFormatErrorText, and nothing is stored.
    void pageThatIsNoListFails() {
        auto api = BaseApi::create<TestPageApi>();
        Recorder rec;
        rec.install(*api);
        QVERIFY(m_sandbox.setFault(kPagePath, {{"body", envelopeText(QJsonObject{{"a", 1}})}}));
        api->requestNewData();
        QTRY_COMPARE(rec.events, QStringList({"finish", "fail: " + PageBaseApi::kFormatErrorText}));
        QVERIFY(api->resultData().isEmpty());
    }
};

VEXLO_TEST_CORE_MAIN(AppApiTest)
#include "tst_appapi.moc"
