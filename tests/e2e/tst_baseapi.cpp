/*
 * Drives BaseApi end to end against a sandbox server process: URL joining, how a reply's status
 * and its code, msg and data become a success, fail or error callback, GET and POST encoding,
 * multipart upload, object lifetime, restart and cancel, the 100-second timeout, and HttpClient's
 * own cancel reports. Most tests configure a TestApi through its public fields, arm a fault for
 * its path on the sandbox, and record the callbacks with a Recorder. init clears the sandbox
 * faults and request log and zeroes the count of loading-overlay hides, which the hook installed
 * in initTestCase increments. cleanup removes any manual clock a test installed.
 */
#include "base/models/ManageHomePageModel.h"
#include "base/net/BaseApi.h"
#include "base/net/RequestUi.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Clock.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QtTest>

using namespace vexlo;
using platform::HttpClient;

namespace {

// Host name used to build URLs for the closed and untrusted ports in envelope and for the direct
// HttpClient test.
const QString kApp = QStringLiteral("app.vexlo.localhost");

// A request to any path of the sandbox, sent as the test says.
class TestApi : public BaseApi {
public:
    // Defaults to the configured API base so requests reach the sandbox; envelope replaces it with
    // a closed or untrusted port.
    QString host = platform::AppConfig::appApiBaseUrl();
    // Default path; envelope arms its faults here and noCallbacksCompletesSilently counts the
    // requests logged for it.
    QString path = QStringLiteral("/t/envelope");
    // POST unless a test sets kGet, as getAppendsFieldsToTheQuery does.
    int type = kPost;
    // Empty means the success value is the reply's data as JSON; "ManageHomePageModel" makes
    // success hand a model instead (see describe).
    QString model;

    // Each override returns its field when called, so a test may change host or path between two
    // starts, as restart does.
    QString HostString() const override { return host; }
    QString APIName() const override { return path; }
    int requestType() const override { return type; }
    QString modelClassName() const override { return model; }
};

// A multipart upload through the same base, as the photo upload sends it.
class UploadApi : public TestApi {
public:
    // Replaces the plain POST with a postMultipart exchange: the body fields travel as form fields
    // next to one file part named pic. The ok and fail handlers come from sendExchange, so the
    // reply is judged like any other request, and the test sees a "success: json" event.
    void startPostRequest() override {
        const QString url = requestUrl();
        sendExchange([&](HttpClient& http, HttpClient::SuccessHandler ok, HttpClient::FailureHandler fail) {
            return http.postMultipart(url, requestBody(),
                                      platform::HttpFilePart{"pic", "pic.jpg", "multipart/form-data", "\xff\xd8jpeg"},
                                      std::move(ok), std::move(fail));
        });
    }
};

// Turns a success value into the text the tests compare: an invalid value becomes "nothing", a
// ReplyModelPtr becomes "model" plus its class name, a QString becomes "text", and anything else
// becomes compact JSON through BaseApi::jsonOf.
QString describe(const QVariant& value) {
    if (!value.isValid())
        return QStringLiteral("nothing");
    if (auto model = value.value<ReplyModelPtr>())
        return QStringLiteral("model ") + model->className();
    if (value.metaType() == QMetaType::fromType<QString>())
        return QStringLiteral("text ") + value.toString();
    const QJsonValue json = BaseApi::jsonOf(value);
    // QJsonDocument serializes only arrays and objects, so the value is wrapped in a one-element
    // array and mid(1, size - 2) strips the brackets: [1] becomes 1, and ["d"] becomes "d" with
    // its quotes.
    const QByteArray text = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    return QStringLiteral("json ") + QString::fromUtf8(text.mid(1, text.size() - 2));
}

// What the callbacks of one request saw, in order.
struct Recorder {
    // Events in arrival order: "finish", then one "success: …", "fail: …" or "error: …".
    QStringList events;
    // isRequesting() sampled inside each finish callback, one entry per finish.
    QList<bool> requestingAtFinish;
    // The last success value, kept as delivered.
    QVariant value;

    // Stands for the screen: a test that gives up early never gets called back into a dead recorder.
    std::unique_ptr<QObject> screen = std::make_unique<QObject>();

    // Binds the request to this recorder's screen and registers the four callbacks in
    // finishBlock's order: finish, success, fail, error. A null fail message is written as
    // "<nothing>" so the expected text can tell it apart from an empty one.
    void install(BaseApi& api) {
        api.bindTo(screen.get());
        api.finishBlock(
            [this, &api] {
                events << "finish";
                requestingAtFinish << api.isRequesting();
            },
            [this](const QVariant& v) {
                events << "success: " + describe(v);
                value = v;
            },
            [this](const QString& m) { events << "fail: " + (m.isNull() ? QStringLiteral("<nothing>") : m); },
            [this](const QString& m) { events << "error: " + m; });
    }
    // restart waits on this count to see the finish reports of cancelled exchanges arrive.
    int finishes() const { return int(events.count("finish")); }
};

QString failText(const QString& t) {
    return "fail: " + t;
}

} // namespace

class BaseApiTest : public QObject {
    Q_OBJECT
    test::SandboxProcess m_sandbox;
    // Installed only by timesOutAfter100Seconds; cleanup puts the real clock back.
    platform::ManualClock m_clock;
    // Incremented by the hide-loading hook; envelope expects one hide for error outcomes only, and
    // restart expects one per cancelled exchange.
    int m_hidden = 0;

private slots:
    void initTestCase() {
        QVERIFY(m_sandbox.start());
        // The hook stands in for the key window's loading overlay so tests can count hides without
        // a UI.
        RequestUi::setHideLoadingInKeyWindow([this] { ++m_hidden; });
    }
    void init() {
        // Each test starts with no faults and an empty log, so requestsTo counts only that test's
        // requests.
        m_sandbox.clearFaults();
        m_sandbox.clearLog();
        m_hidden = 0;
    }
    void cleanup() { platform::Clock::install(nullptr); }
    // Clears the hook, which captures this test object, before the object goes.
    void cleanupTestCase() { RequestUi::setHideLoadingInKeyWindow(nullptr); }

    void requestUrlJoinsWithOneSlash_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        QTest::newRow("neither has a slash") << "https://h"
                                             << "a/b"
                                             << "https://h/a/b";
        QTest::newRow("path has it") << "https://h"
                                     << "/a"
                                     << "https://h/a";
        QTest::newRow("host has it") << "https://h/"
                                     << "a"
                                     << "https://h/a";
        QTest::newRow("both have it") << "https://h/"
                                      << "/a"
                                      << "https://h/a";
    }
    void requestUrlJoinsWithOneSlash() {
        QFETCH(QString, host);
        QFETCH(QString, path);
        QFETCH(QString, url);
        TestApi api;
        api.host = host;
        api.path = path;
        // requestUrl is pure string work here; nothing is sent.
        QCOMPARE(api.requestUrl(), url);
    }

    // Each row gives a sandbox fault (body, status, truncation, reset) or a port choice, an
    // optional model class, and the one event expected after finish. Code 0, whether a number or
    // the text "0", and a missing code both mean success with data. Every other code fails with
    // msg; without msg, code 5 gives a null message, while codes that cannot be read as an integer
    // give kServerErrorText. A non-200 status or a transport failure is an error with
    // kNetworkErrorText.
    void envelope_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("outcome");

        // A sandbox fault with a literal body and status, 200 unless given.
        auto reply = [](const QByteArray& body, int status = 200) {
            return QJsonObject{{"body", QString::fromUtf8(body)}, {"status", status}};
        };
        QTest::newRow("code 0 hands data") << reply(R"({"code":0,"msg":"ok","data":{"a":"1"}})") << ""
                                           << R"(success: json {"a":"1"})";
        QTest::newRow("code 0 mapped to the model")
            << reply(R"({"code":0,"data":{"cfloanmoneyCount":"3","productList":[]}})") << "ManageHomePageModel"
            << "success: model ManageHomePageModel";
        // With a model class but no data, success carries no value rather than an empty model.
        QTest::newRow("code 0 with a model and no data") << reply(R"({"code":0,"msg":"ok"})") << "ManageHomePageModel"
                                                         << "success: nothing";
        QTest::newRow("code 0 with null data") << reply(R"({"code":0,"data":null})") << ""
                                               << "success: nothing";
        QTest::newRow("no code is success") << reply(R"({"msg":"x","data":[1]})") << ""
                                            << "success: json [1]";
        QTest::newRow("code as text 0") << reply(R"({"code":"0","data":"d"})") << ""
                                        << R"(success: json "d")";
        QTest::newRow("code as text 785")
            << reply(R"({"code":"785","msg":"需要验证码"})") << "" << failText("需要验证码");
        QTest::newRow("code as text abc")
            << reply(R"({"code":"abc","msg":"出错了","data":{}})") << "" << failText("出错了");
        QTest::newRow("code as text abc without msg")
            << reply(R"({"code":"abc"})") << "" << failText(BaseApi::kServerErrorText);
        QTest::newRow("code 5 without msg") << reply(R"({"code":5})") << "" << failText("<nothing>");
        QTest::newRow("fractional code is not 0") << reply(R"({"code":0.5,"msg":"m"})") << "" << failText("m");
        QTest::newRow("code 2^32 is not 0") << reply(R"({"code":4294967296,"msg":"m"})") << "" << failText("m");
        // Like the unreadable text codes, and unlike "code 5", a missing msg here yields
        // kServerErrorText.
        QTest::newRow("code 1e30 is not 0") << reply(R"({"code":1e30})") << "" << failText(BaseApi::kServerErrorText);
        QTest::newRow("code true is not 0") << reply(R"({"code":false,"msg":"m"})") << "" << failText("m");
        // With status 200, a body that is empty, not JSON, or JSON but not an object is a fail
        // with kServerErrorText, not an error.
        QTest::newRow("empty body") << reply("") << "" << failText(BaseApi::kServerErrorText);
        QTest::newRow("null") << reply("null") << "" << failText(BaseApi::kServerErrorText);
        QTest::newRow("empty object") << reply("{}") << "" << failText(BaseApi::kServerErrorText);
        QTest::newRow("list [1]") << reply("[1]") << "" << failText(BaseApi::kServerErrorText);
        QTest::newRow("a number") << reply("7") << "" << failText(BaseApi::kServerErrorText);
        QTest::newRow("not JSON") << reply("<html>oops</html>") << "" << failText(BaseApi::kServerErrorText);
        // Status is judged before the body: a 500 with a code 0 body is still a network error.
        QTest::newRow("HTTP 500 with a JSON body") << reply(R"({"code":0,"data":1})", 500) << ""
                                                   << "error: " + BaseApi::kNetworkErrorText;
        QTest::newRow("HTTP 404") << reply("", 404) << ""
                                  << "error: " + BaseApi::kNetworkErrorText;
        // A body that stops short of its framing is no reply, even when what came parses.
        const QString whole = R"({"code":0,"data":"part"})";
        // whole is 24 characters and padded is 64. truncateAt 10 cuts inside the JSON; truncateAt
        // 24 ends right after its closing brace, still 40 bytes short of the framing; truncateAt
        // 64 sends it all.
        const QString padded = whole + QString(40, QLatin1Char(' '));
        // Each truncation case runs once with a declared length and once with chunked framing.
        for (const bool chunked : {false, true}) {
            const QString how = chunked ? " in chunks" : " with a length";
            QTest::newRow(qPrintable("body cut off" + how))
                << QJsonObject{{"body", padded}, {"truncateAt", 10}, {"chunked", chunked}} << ""
                << "error: " + BaseApi::kNetworkErrorText;
            QTest::newRow(qPrintable("body cut off after a whole JSON text" + how))
                << QJsonObject{{"body", padded}, {"truncateAt", whole.size()}, {"chunked", chunked}} << ""
                << "error: " + BaseApi::kNetworkErrorText;
            QTest::newRow(qPrintable("body whole" + how))
                << QJsonObject{{"body", padded}, {"truncateAt", padded.size()}, {"chunked", chunked}} << ""
                << R"(success: json "part")";
        }
        QTest::newRow("connection reset") << QJsonObject{{"reset", true}} << ""
                                          << "error: " + BaseApi::kNetworkErrorText;
        QTest::newRow("connection refused") << QJsonObject{{"port", "closed"}} << ""
                                            << "error: " + BaseApi::kNetworkErrorText;
        QTest::newRow("untrusted certificate") << QJsonObject{{"port", "untrusted"}} << ""
                                               << "error: " + BaseApi::kNetworkErrorText;
    }
    void envelope() {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, model);
        QFETCH(QString, outcome);

        // create returns a shared pointer; the lifetime tests below hold it through a weak_ptr.
        auto api = BaseApi::create<TestApi>();
        api->model = model;
        // The closed and untrusted rows never reach the sandbox's normal port, so they set no
        // fault.
        const QString port = fault.value("port").toString();
        if (port == "closed")
            api->host = QStringLiteral("https://%1:%2").arg(kApp).arg(test::SandboxProcess::closedPort());
        else if (port == "untrusted")
            api->host = QStringLiteral("https://%1:%2").arg(kApp).arg(m_sandbox.untrustedPort());
        else
            QVERIFY(m_sandbox.setFault(api->path, fault));

        Recorder rec;
        rec.install(*api);
        api->startRequest();
        // Start never completes synchronously: the exchange is still running on return.
        QVERIFY(api->isRequesting());
        QTRY_COMPARE(rec.events.size(), 2);
        QCOMPARE(rec.events, QStringList({"finish", outcome}));
        // By the time finish runs, the request already reports it is no longer running.
        QCOMPARE(rec.requestingAtFinish, QList<bool>{false});
        QCOMPARE(m_hidden, outcome.startsWith("error") ? 1 : 0);
        // Nothing more arrives later.
        QVERIFY(test::drainPostedEvents());
        QCOMPARE(rec.events.size(), 2);
    }

    // After a fail reply, resultDict and jsonString still hold the parsed reply, so a caller can
    // read data.vcodekey; a later transport error leaves both unchanged.
    void failureReplyStaysReadable() {
        auto api = BaseApi::create<TestApi>();
        QVERIFY(m_sandbox.setFault(api->path, {{"body", R"({"code":785,"msg":"m","data":{"vcodekey":"k1"}})"}}));
        Recorder rec;
        rec.install(*api);
        api->startRequest();
        QTRY_COMPARE(rec.events.size(), 2);
        QCOMPARE(api->resultDict().value("data").toObject().value("vcodekey").toString(), QStringLiteral("k1"));
        const QString json = api->jsonString();

        // A transport failure leaves the last reply as it was.
        QVERIFY(m_sandbox.setFault(api->path, {{"status", 502}, {"body", R"({"code":0})"}}));
        api->startRequest();
        QTRY_COMPARE(rec.events.size(), 4);
        QCOMPARE(rec.events.last(), "error: " + BaseApi::kNetworkErrorText);
        QCOMPARE(api->jsonString(), json);
        QCOMPARE(api->resultDict().value("code").toInt(), 785);
    }

    // A POST carries its fields in the body, with an empty query; the sandbox reports them decoded
    // as form fields, with non-ASCII text and &, + and = intact.
    void formFieldsGoInTheBodyOfAPost() {
        auto api = BaseApi::create<TestApi>();
        QVERIFY(m_sandbox.setFault(api->path, {{"body", R"({"code":0})"}}));
        api->requestBody().insert("name", "张三 & co");
        api->requestBody().insert("n", "1+1=2");
        Recorder rec;
        rec.install(*api);
        api->startRequest();
        QTRY_COMPARE(rec.events.size(), 2);
        const QJsonArray log = m_sandbox.requestsTo(api->path);
        QCOMPARE(log.size(), 1);
        const QJsonObject entry = log.first().toObject();
        QCOMPARE(entry.value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(entry.value("query").toString(), QString());
        QCOMPARE(entry.value("form").toObject(), QJsonObject({{"name", "张三 & co"}, {"n", "1+1=2"}}));
    }

    // GET appends the fields after "?" when the path has no query, otherwise after "&", keeping
    // insertion order and encoding the space in "x y" as %20.
    void getAppendsFieldsToTheQuery_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("query");
        QTest::newRow("after ? without a query") << "/t/get"
                                                 << "a=1&b=x%20y";
        QTest::newRow("after & with a query") << "/t/get?source=zhifu"
                                              << "source=zhifu&a=1&b=x%20y";
    }
    void getAppendsFieldsToTheQuery() {
        QFETCH(QString, path);
        QFETCH(QString, query);
        auto api = BaseApi::create<TestApi>();
        api->path = path;
        api->type = BaseApi::kGet;
        api->requestBody().insert("a", "1");
        api->requestBody().insert("b", "x y");
        // The sandbox keys faults and logs by path without the query, so both rows use "/t/get".
        QVERIFY(m_sandbox.setFault("/t/get", {{"body", R"({"code":0})"}}));
        Recorder rec;
        rec.install(*api);
        api->startRequest();
        QTRY_COMPARE(rec.events.size(), 2);
        const QJsonArray log = m_sandbox.requestsTo("/t/get");
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first()["method"].toString(), QStringLiteral("GET"));
        QCOMPARE(log.first()["query"].toString(), query);
    }

    // The multipart request logs field k and one file whose name, filename and content type are
    // those given in UploadApi, and whose size equals the length of the content given there. The
    // sandbox's reply data is an https address.
    void multipartUploadCarriesFieldsAndOneFile() {
        auto api = BaseApi::create<UploadApi>();
        api->path = "/api/feedback/uploadpic";
        api->requestBody().insert("k", "v");
        Recorder rec;
        rec.install(*api);
        api->startRequest();
        QTRY_COMPARE(rec.events.size(), 2);
        QVERIFY2(rec.events.last().startsWith("success: json \"https://"), qPrintable(rec.events.last()));
        const QJsonObject entry = m_sandbox.requestsTo(api->path).first().toObject();
        QCOMPARE(entry["form"].toObject().value("k").toString(), QStringLiteral("v"));
        const QJsonObject file = entry["files"].toArray().first().toObject();
        QCOMPARE(file["name"].toString(), QStringLiteral("pic"));
        QCOMPARE(file["filename"].toString(), QStringLiteral("pic.jpg"));
        QCOMPARE(file["contentType"].toString(), QStringLiteral("multipart/form-data"));
        QCOMPARE(file["size"].toInt(), 6);
    }

    // With no callbacks and no bound screen, the request still runs to the end.
    void noCallbacksCompletesSilently() {
        std::weak_ptr<TestApi> weak;
        {
            auto api = BaseApi::create<TestApi>();
            weak = api;
            QVERIFY(m_sandbox.setFault(api->path, {{"body", R"({"code":0})"}}));
            api->startRequest();
        }
        // Kept alive by its own exchange, and let go after it.
        QVERIFY(!weak.expired());
        QTRY_VERIFY(weak.expired());
        // The request reached the sandbox exactly once.
        QCOMPARE(m_sandbox.requestsTo("/t/envelope").size(), 1);
    }

    // The 50 ms delay lets the caller's scope end before the reply. The callbacks still run, and
    // inside success the raw pointer is valid and jsonString returns the whole reply text; only
    // afterwards is the object released.
    void requestLivesUntilItsLastCallback() {
        QVERIFY(m_sandbox.setFault("/t/envelope", {{"body", R"({"code":0,"data":"x"})"}, {"delayMs", 50}}));
        QStringList events;
        std::weak_ptr<TestApi> weak;
        {
            auto api = BaseApi::create<TestApi>();
            weak = api;
            TestApi* raw = api.get();
            api->finishBlock([&] { events << "finish"; },
                             [&, raw](const QVariant&) { events << "success " + raw->jsonString(); }, nullptr, nullptr);
            api->startRequest();
        }
        QTRY_COMPARE(events, QStringList({"finish", R"(success {"code":0,"data":"x"})"}));
        QTRY_VERIFY(weak.expired());
    }

    // starts counts all startRequest calls; every one but the last goes to /t/hang, and the last
    // goes to /t/ok.
    void restart_data() {
        QTest::addColumn<int>("starts");
        QTest::newRow("second start cancels the first") << 2;
        QTest::newRow("third start still cancels the second") << 3;
    }
    // Each start while an exchange runs cancels it; the cancelled exchange reports later as a bare
    // finish that leaves the new exchange running. For starts = 3 the events are finish, finish,
    // finish, then success: json "last", with two overlay hides.
    void restart() {
        QFETCH(int, starts);
        QVERIFY(m_sandbox.setFault("/t/hang", {{"hang", true}}));
        QVERIFY(m_sandbox.setFault("/t/ok", {{"body", R"({"code":0,"data":"last"})"}}));
        auto api = BaseApi::create<TestApi>();
        Recorder rec;
        rec.install(*api);
        api->path = "/t/hang";
        for (int i = 1; i < starts; ++i) {
            api->startRequest();
            // Waits until the i-th hanging request reaches the sandbox, so the next start cancels
            // an exchange already in flight.
            QTRY_COMPARE(m_sandbox.requestsTo("/t/hang").size(), i);
            if (i > 1) {
                // The stale cancellation of the exchange before has arrived by now: it ran finish
                // (and took the overlay away) but left the running exchange alone.
                QTRY_COMPARE(rec.finishes(), i - 1);
                QVERIFY(api->isRequesting());
            }
        }
        // The path changes between starts; APIName reads it at request time.
        api->path = "/t/ok";
        api->startRequest();
        QTRY_COMPARE(rec.events.size(), starts + 1);
        QStringList expected;
        for (int i = 1; i < starts; ++i)
            expected << "finish";
        expected << "finish"
                 << R"(success: json "last")";
        QCOMPARE(rec.events, expected);
        // Each stale finish saw the new exchange still running; the last one ended it.
        QCOMPARE(rec.requestingAtFinish.last(), false);
        // Every finish except the last saw the request still running.
        QVERIFY(!rec.requestingAtFinish.mid(0, starts - 1).contains(false));
        QCOMPARE(m_hidden, starts - 1);
        // No operation is left on the HTTP manager once the last exchange ends.
        QCOMPARE(api->HTTPManager()->runningOperations(), 0);
        QVERIFY(test::drainPostedEvents());
        QCOMPARE(rec.events, expected);
    }

    // cancel delivers finish alone, never fail or error, and hides the overlay once.
    void cancelRunsOnlyFinish() {
        QVERIFY(m_sandbox.setFault("/t/hang", {{"hang", true}}));
        auto api = BaseApi::create<TestApi>();
        api->path = "/t/hang";
        Recorder rec;
        rec.install(*api);
        api->startRequest();
        QTRY_COMPARE(m_sandbox.requestsTo("/t/hang").size(), 1);
        api->cancel();
        // Never from inside the cancel itself.
        QVERIFY(rec.events.isEmpty());
        QTRY_COMPARE(rec.events, QStringList{"finish"});
        QVERIFY(!api->isRequesting());
        QCOMPARE(m_hidden, 1);
    }

    // Destroying the screen bound last releases the request, and no callback runs, not even
    // finish, although the Recorder's own screen is still alive.
    void boundScreenGoneNoCallbackRuns() {
        QVERIFY(m_sandbox.setFault("/t/hang", {{"hang", true}}));
        std::weak_ptr<TestApi> weak;
        Recorder rec;
        {
            auto screen = std::make_unique<QObject>();
            auto api = BaseApi::create<TestApi>();
            weak = api;
            api->path = "/t/hang";
            rec.install(*api);
            api->bindTo(screen.get());
            api->startRequest();
            QTRY_COMPARE(m_sandbox.requestsTo("/t/hang").size(), 1);
        }
        QTRY_VERIFY(weak.expired());
        QVERIFY(rec.events.isEmpty());
    }

    // Time is driven by the manual clock: at 99 000 ms nothing has fired, and one more second
    // brings finish followed by a network error.
    void timesOutAfter100Seconds() {
        platform::Clock::install(&m_clock);
        QVERIFY(m_sandbox.setFault("/t/hang", {{"hang", true}}));
        auto api = BaseApi::create<TestApi>();
        api->path = "/t/hang";
        Recorder rec;
        rec.install(*api);
        api->startRequest();
        QTRY_COMPARE(m_sandbox.requestsTo("/t/hang").size(), 1);
        m_clock.advance(99'000);
        QVERIFY(test::drainPostedEvents());
        QVERIFY(rec.events.isEmpty());
        m_clock.advance(1'000);
        QTRY_COMPARE(rec.events, QStringList({"finish", "error: " + BaseApi::kNetworkErrorText}));
    }

    // Three hanging GETs are cancelled twice over. Each failure handler runs exactly once with
    // code -999, after cancelAll has returned, and the second cancelAll adds no report.
    void httpClientCancelReportsEachOperationOnce() {
        QVERIFY(m_sandbox.setFault("/t/hang", {{"hang", true}}));
        HttpClient http;
        QList<int> codes;
        const QString url = m_sandbox.url(kApp, "/t/hang");
        for (int i = 0; i < 3; ++i)
            http.get(
                url, {}, [&](auto, const QByteArray&) { codes << 200; },
                [&](auto, const platform::HttpError& e) { codes << e.code; });
        QCOMPARE(http.runningOperations(), 3);
        http.cancelAll();
        http.cancelAll();
        QVERIFY(codes.isEmpty());
        QTRY_COMPARE(codes, QList<int>({-999, -999, -999}));
        QVERIFY(test::drainPostedEvents());
        QCOMPARE(codes.size(), 3);
    }
};

VEXLO_TEST_CORE_MAIN(BaseApiTest)
#include "tst_baseapi.moc"
