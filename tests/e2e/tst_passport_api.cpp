/*
 * Sends the account service's requests, built by the app's own request classes, to a sandbox
 * process and checks both what each one sends and how each reply turns into callbacks, tips and
 * stored state. initTestCase installs the request hooks and a manual clock, and makes a
 * screen-sized shown window the key window; init clears the sandbox's faults and request log,
 * removes leftover tips and points requests at the sandbox's port. A test shapes the reply with
 * setFault on a path, sends the request through run(), which records every callback in order into
 * a Recorder, then reads back the sandbox's request log, the tips in the window and the model's
 * ticket. Faults and the log carry over between tests, so each test relies on init having cleared
 * them.
 */
#include "account/CallActivityView.h"
#include "account/LoginBaseViewController.h"
#include "account/LoginSequence.h"
#include "account/ModifyPasswordApi.h"
#include "account/PassConformLoginApi.h"
#include "account/PassportBitMapApi.h"
#include "account/PassportCheckPPUVaildate.h"
#include "account/PassportGetCodeApi.h"
#include "account/PassportLoginApi.h"
#include "account/PassportRegisterApi.h"
#include "account/PassportResetPwd.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/ShowTipManager.h"
#include "base/uikit/TipHud.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Clock.h"
#include "platform/core/Defaults.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/ViewTags.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vexlo;

namespace {

const QString kPhone = QStringLiteral("13812345678");
const QString kPassword = QStringLiteral("secret123");
// The exact texts the tests expect for a reply that cannot be read and for a request that never
// got an answer.
const QString kServerError = QStringLiteral("服务器出现错误");
const QString kNetworkError = QStringLiteral("网络错误,请检查网络");

// Each callback as a line, in order.
struct Recorder {
    QStringList events;
    // run() records "finish" first, so the second entry is the outcome callback: {"finish", "fail:
    // 不行"} gives "fail: 不行", and {"finish"} alone gives "none".
    QString outcome() const { return events.size() > 1 ? events.at(1) : QStringLiteral("none"); }
};

QString literal(const QJsonObject& object) {
    // Compact JSON text, so that a row's reply object can be handed to the sandbox as a body
    // string.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

class PassportApiTest : public QObject {
    Q_OBJECT
    test::SandboxProcess m_sandbox;
    // Owned by the test and made the key window, so the tips and the loading box shown by requests
    // land in it and can be found there.
    std::unique_ptr<QWidget> m_window;
    platform::ManualClock m_clock;

    QStringList tips() const {
        QStringList texts;
        // The details text of every tip in the window, in the order hudsInView returns them; tests
        // compare the whole list, so a leftover tip would break the comparison.
        for (TipHud* hud : TipHud::hudsInView(m_window.get()))
            texts << hud->detailsText();
        return texts;
    }

    // Sends the request and waits for its finish callback.
    bool run(const std::shared_ptr<BaseApi>& api, Recorder& recorder) {
        // A plain QObject serves as the signal source: setting its name emits objectNameChanged,
        // so spy.wait returns true only once the finish block has run, or false after 20 s.
        QObject done;
        QSignalSpy spy(&done, &QObject::objectNameChanged);
        api->finishBlock(
            [&recorder, &done] {
                recorder.events << QStringLiteral("finish");
                done.setObjectName(QStringLiteral("finished"));
            },
            [&recorder](const QVariant& v) { recorder.events << QStringLiteral("success: ") + BaseApi::textOf(v); },
            [&recorder](const QString& m) {
                // A null message is recorded as "<nothing>" so it can be told from an empty one,
                // as the row "1 without msg" expects.
                recorder.events << QStringLiteral("fail: ") + (m.isNull() ? QStringLiteral("<nothing>") : m);
            },
            [&recorder](const QString& m) { recorder.events << QStringLiteral("error: ") + m; });
        api->startRequest();
        return spy.wait(20000);
    }

    QJsonObject lastRequestTo(const QString& path) {
        const QJsonArray entries = m_sandbox.requestsTo(path);
        // An empty object when nothing was logged, so the checks on its fields fail instead of
        // indexing an empty array.
        return entries.isEmpty() ? QJsonObject() : entries.last().toObject();
    }

private slots:
    void initTestCase() {
        platform::SecureStore::useMemoryBackend();
        QVERIFY(m_sandbox.start());
        // Installed once for the whole case, so every request puts up the tips and the loading box
        // these tests look for.
        ShowTipManager::installRequestHooks();
        platform::Clock::install(&m_clock);
        m_window = std::make_unique<QWidget>();
        // The window has the screen's size, so views placed in the key window fit inside it.
        m_window->resize(platform::AppWindow::screenSize());
        platform::AppWindow::setKeyWindow(m_window.get());
        m_window->show();
    }

    void init() {
        m_sandbox.clearFaults();
        m_sandbox.clearLog();
        // Tips left over from an earlier test are removed here; otherwise tips() would list them
        // too.
        for (TipHud* hud : TipHud::hudsInView(m_window.get()))
            hud->hideAndRemove();
        // Set again for each test because the refused-connection row of loginFaults points
        // requests at a closed port.
        platform::AppConfig::setPortOverride(m_sandbox.port());
    }

    void cleanupTestCase() {
        // The key window is cleared before the window is destroyed, so it never refers to a
        // deleted widget.
        platform::AppWindow::setKeyWindow(nullptr);
        m_window.reset();
        platform::Clock::install(nullptr);
    }

    // The service's result codes as the two hooks read them: the plain one shows every message as a
    // tip, the login one never shows "成功" and shows the tip before anything else.
    void resultCodes_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("login");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QStringList>("expectedTips");
        // Each row gives the reply as an object, whether it goes to the login request, the
        // expected outcome line and the exact list of tips.
        const auto row = [](const char* name, const QJsonObject& reply, bool login, const QString& outcome,
                            const QStringList& tips) {
            QTest::newRow(name) << literal(reply) << login << outcome << tips;
        };
        const QString ok = QStringLiteral("成功");
        // The same 0 reply shows its message as a tip on the plain request but not on the login
        // one.
        row("0 with 成功", {{"code", 0}, {"msg", ok}}, false, "success: " + ok, {ok});
        row("0 with 成功 to the login", {{"code", 0}, {"msg", ok}}, true, "success: " + ok, {});
        row("no code is 0", {{"msg", "好"}}, false, "success: 好", {"好"});
        row("785 with a key", {{"code", 785}, {"msg", "请输入图片验证码"}, {"data", QJsonObject{{"vcodekey", "k1"}}}},
            false, "fail: 请输入图片验证码", {"请输入图片验证码"});
        row("785 to the login", {{"code", 785}, {"msg", "要图"}}, true, "fail: 要图", {"要图"});
        // Each of these codes counts as a refusal: the fail callback gets the message and the
        // message is shown as a tip.
        for (int code : {-1, 1, 2, 3, 5, 514, 530, 769, 772, 786, 801}) {
            const QByteArray name = "refusal " + QByteArray::number(code);
            row(name.constData(), {{"code", code}, {"msg", "不行"}}, false, "fail: 不行", {"不行"});
        }
        // A code sent as the string "2" is read as the number 2 and refused like the others.
        row("code as text 2", {{"code", "2"}, {"msg", "不行"}}, false, "fail: 不行", {"不行"});
        // Without a message the fail callback gets a null string and no tip is shown.
        row("1 without msg", {{"code", 1}}, false, "fail: <nothing>", {});
        // On the login request, "成功" is not shown even when it comes with a refusal code.
        row("1 with 成功 to the login", {{"code", 1}, {"msg", ok}}, true, "fail: " + ok, {});
        // Codes outside the table call neither success nor fail, so only "finish" is recorded and
        // the outcome is "none"; the message is still shown as a tip.
        for (int code : {4, 6, 513, 515, 784, 787, 800, 802, -2}) {
            const QByteArray name = "outside the table " + QByteArray::number(code);
            row(name.constData(), {{"code", code}, {"msg", "提示"}}, false, "none", {"提示"});
        }
        row("outside the table to the login", {{"code", 4}, {"msg", "提示"}}, true, "none", {"提示"});
        // A code of 0.5 fails with kServerError, yet the message "x" is still shown as a tip.
        row("code not a whole number", {{"code", 0.5}, {"msg", "x"}}, false, "fail: " + kServerError, {"x"});
        // An empty object or a list fails with kServerError and shows no tip.
        QTest::newRow("empty object") << QStringLiteral("{}") << false << "fail: " + kServerError << QStringList();
        QTest::newRow("a list") << QStringLiteral("[1,2]") << false << "fail: " + kServerError << QStringList();
        QTest::newRow("a list to the login")
            << QStringLiteral("[1]") << true << "fail: " + kServerError << QStringList();
    }

    void resultCodes() {
        QFETCH(QString, body);
        QFETCH(bool, login);
        QFETCH(QString, outcome);
        QFETCH(QStringList, expectedTips);
        // Login rows answer on the login path and every other row on the code request's path,
        // since that is the request sent below.
        const QString path = login ? QStringLiteral("/login/dologin") : QStringLiteral("/mobile/getcode");
        // The fault replaces the service's answer with the row's body, sent as JSON with status
        // 200.
        QVERIFY(m_sandbox.setFault(path, {{"status", 200}, {"body", body}, {"contentType", "application/json"}}));
        std::shared_ptr<BaseApi> api;
        if (login)
            api = BaseApi::create<PassportLoginApi>();
        else
            api = BaseApi::create<PassportGetCodeApi>();
        Recorder recorder;
        QVERIFY(run(api, recorder));
        // finish comes before the outcome callback, not after it.
        QCOMPARE(recorder.events.first(), QStringLiteral("finish"));
        QCOMPARE(recorder.outcome(), outcome);
        // At most one outcome callback follows finish; "none" means finish was the only one.
        QCOMPARE(recorder.events.size(), outcome == QLatin1String("none") ? 1 : 2);
        // The tips must match in content and in order.
        QCOMPARE(tips(), expectedTips);
        // The loading box went with the reply.
        QVERIFY(!platform::viewWithTag(m_window.get(), ShowTipManager::kLoadingViewTag));
    }

    // Whatever goes wrong on the way, a login stores nothing and says so the one way it should.
    void loginFaults_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("expectedTips");
        const QStringList network{kNetworkError};
        // The empty fault is not used in this row; the test points requests at a closed port
        // instead.
        QTest::newRow("connection refused") << QJsonObject() << true << network;
        // A status of 500 counts as a network error even though its body would read as a success.
        QTest::newRow("status 500") << QJsonObject{{"status", 500}, {"body", "{\"code\":0}"}} << false << network;
        // An HTML, empty or truncated body fails without any tip.
        QTest::newRow("HTML") << QJsonObject{{"status", 200},
                                             {"body", "<html>down</html>"},
                                             {"contentType", "text/html"}}
                              << false << QStringList();
        QTest::newRow("empty") << QJsonObject{{"status", 200}, {"body", ""}} << false << QStringList();
        QTest::newRow("truncated") << QJsonObject{{"status", 200}, {"body", "{\"code\":0,\"data\":{\"ppu\":\"x"}}
                                   << false << QStringList();
        // A "success" without a ticket is no login: never a silent log-out.
        QTest::newRow("success without a ticket")
            << QJsonObject{{"status", 200}, {"body", "{\"code\":0,\"msg\":\"成功\",\"data\":{}}"}} << false
            << QStringList{kServerError};
        QTest::newRow("ticket of the wrong type")
            << QJsonObject{{"status", 200}, {"body", "{\"code\":0,\"data\":{\"ppu\":[1]}}"}} << false
            << QStringList{kServerError};
    }

    void loginFaults() {
        QFETCH(QJsonObject, fault);
        QFETCH(bool, refused);
        QFETCH(QStringList, expectedTips);
        // A ticket is stored first so the test can show that no failed login touches it.
        UserInfoModel::defaultUser()->setUserPPU(QStringLiteral("ticket-before"));
        if (refused)
            platform::AppConfig::setPortOverride(test::SandboxProcess::closedPort());
        else
            QVERIFY(m_sandbox.setFault(QStringLiteral("/login/dologin"), fault));
        // loginFinished must never fire on any of these faults.
        QSignalSpy finished(LoginSequence::instance(), &LoginSequence::loginFinished);
        PassportLoginApi::getLoginWithUserName(kPhone, kPassword, nullptr, nullptr, nullptr, true);
        // The tips are read only once the loading box has gone, that is once the reply has been
        // handled.
        QTRY_VERIFY(!platform::viewWithTag(m_window.get(), ShowTipManager::kLoadingViewTag));
        QTRY_COMPARE(tips(), expectedTips);
        QCOMPARE(UserInfoModel::defaultUser()->userPPU(), QStringLiteral("ticket-before"));
        // The login check that follows a successful login is never sent.
        QVERIFY(m_sandbox.requestsTo(QStringLiteral("/api/login/checkLogin")).isEmpty());
        QCOMPARE(finished.size(), 0);
        // The typed phone number is kept as the user name whatever the outcome.
        QCOMPARE(UserInfoModel::defaultUser()->userPhoneNumber(), kPhone);
    }

    // What each operation sends: its fields as the service's request log saw them, the encrypted
    // ones as the service decrypted them, and nothing for empty or unencryptable values.
    void operationFields_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QStringList>("encrypted");
        QTest::addColumn<QStringList>("absent");
        // The source value that every request in this file carries.
        const QString src = QStringLiteral("vexlo-ios");
        // fields is the exact form the sandbox must receive, since the key counts are compared;
        // encrypted lists the fields that must arrive encrypted, and absent lists keys that must
        // not appear at all.
        QTest::newRow("login") << "login"
                               << "/login/dologin"
                               << QVariantMap{{"source", src}, {"username", kPhone}, {"password", kPassword}}
                               << QStringList{"password"} << QStringList{"rsakeyversion", "validcode", "codetype"};
        // With an empty password, neither password nor rsakeyversion is sent.
        QTest::newRow("login with an empty password")
            << "login empty password"
            << "/login/dologin" << QVariantMap{{"source", src}, {"username", kPhone}} << QStringList()
            << QStringList{"password", "rsakeyversion"};
        // A password that cannot be encrypted is left out, and since the form must hold exactly
        // source and username, rsakeyversion is absent too.
        QTest::newRow("login with a password that cannot be encrypted")
            << "login chinese password"
            << "/login/dologin" << QVariantMap{{"source", src}, {"username", kPhone}} << QStringList()
            << QStringList{"password"};
        // A second attempt adds codetype, validcode and vcodekey in plain text; the key "key/1+2"
        // arrives unchanged.
        QTest::newRow("login second attempt")
            << "login second"
            << "/login/dologin" << QVariantMap{{"source", src},   {"username", kPhone},  {"password", kPassword},
                                               {"codetype", "0"}, {"validcode", "ab12"}, {"vcodekey", "key/1+2"}}
            << QStringList{"password"} << QStringList{"rsakeyversion"};
        QTest::newRow("sms login") << "sms login"
                                   << "/mobile/login"
                                   << QVariantMap{{"source", src},
                                                  {"rsakeyversion", "1"},
                                                  {"mobile", kPhone},
                                                  {"mobilecode", "123456"},
                                                  {"tokencode", "tok"}}
                                   << QStringList{"mobile"} << QStringList();
        // With nothing set, only source and rsakeyversion are sent.
        QTest::newRow("sms login without anything")
            << "sms login empty"
            << "/mobile/login" << QVariantMap{{"source", src}, {"rsakeyversion", "1"}} << QStringList()
            << QStringList{"mobile", "mobilecode", "tokencode"};
        QTest::newRow("get code") << "get code"
                                  << "/mobile/getcode"
                                  << QVariantMap{{"source", src},
                                                 {"rsakeyversion", "1"},
                                                 {"validcodetype", "180"},
                                                 {"mobile", kPhone},
                                                 {"codetype", "1"}}
                                  << QStringList{"mobile"} << QStringList{"validcode", "vcodekey"};
        QTest::newRow("get code with a picture code")
            << "get code picture"
            << "/mobile/getcode" << QVariantMap{{"source", src},    {"rsakeyversion", "1"}, {"validcodetype", "180"},
                                                {"mobile", kPhone}, {"validcode", "ab12"},  {"vcodekey", "k"}}
            << QStringList{"mobile"} << QStringList();
        // A picture code given without a key sends neither of them, and with no phone number set,
        // mobile is absent too.
        QTest::newRow("get code with a code but no key")
            << "get code half picture"
            << "/mobile/getcode" << QVariantMap{{"source", src}, {"rsakeyversion", "1"}, {"validcodetype", "180"}}
            << QStringList() << QStringList{"validcode", "vcodekey", "mobile"};
        QTest::newRow("register") << "register"
                                  << "/mobile/doreg"
                                  << QVariantMap{{"source", src},          {"rsakeyversion", "1"},  {"mobile", kPhone},
                                                 {"mobilecode", "123456"}, {"password", kPassword}, {"tokencode", "t"}}
                                  << QStringList{"mobile", "password"} << QStringList();
        QTest::newRow("register without a token")
            << "register no token"
            << "/mobile/doreg" << QVariantMap{{"source", src}, {"rsakeyversion", "1"}} << QStringList()
            << QStringList{"mobile", "mobilecode", "password", "tokencode"};
        QTest::newRow("reset") << "reset"
                               << "/mobile/resetpassword"
                               << QVariantMap{{"source", src},         {"rsakeyversion", "1"},   {"mobile", kPhone},
                                              {"password", kPassword}, {"mobilecode", "123456"}, {"tokencode", "t"}}
                               << QStringList{"mobile", "password"} << QStringList();
        // Without a phone number, rsakeyversion, mobile and tokencode are all left out, while the
        // password is still sent encrypted.
        QTest::newRow("reset without a phone number")
            << "reset no phone"
            << "/mobile/resetpassword"
            << QVariantMap{{"source", src}, {"password", kPassword}, {"mobilecode", "123456"}}
            << QStringList{"password"} << QStringList{"rsakeyversion", "mobile", "tokencode"};
    }

    void operationFields() {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(QVariantMap, fields);
        QFETCH(QStringList, encrypted);
        QFETCH(QStringList, absent);
        std::shared_ptr<PassportBaseApi> api;
        // Operations are picked by prefix; none of the names starts with another's prefix, and the
        // last branch takes the reset rows.
        if (operation.startsWith(QLatin1String("login"))) {
            auto login = BaseApi::create<PassportLoginApi>();
            // The same login request is built with no password, with one that cannot be encrypted,
            // or with kPhone's password, as the row asks.
            const QString password = operation == QLatin1String("login empty password") ? QString()
                                     : operation == QLatin1String("login chinese password")
                                         ? QStringLiteral("密码123456")
                                         : kPassword;
            login->setUserName(kPhone, password);
            if (operation == QLatin1String("login second")) {
                login->requestBody().insert(QStringLiteral("codetype"), QStringLiteral("0"));
                login->setVaildcode(QStringLiteral("ab12"), QStringLiteral("key/1+2"));
            }
            api = login;
        } else if (operation.startsWith(QLatin1String("sms login"))) {
            auto sms = BaseApi::create<PassConformLoginApi>();
            if (operation == QLatin1String("sms login"))
                sms->setUserName(kPhone, QStringLiteral("123456"), QStringLiteral("tok"));
            else
                sms->setUserName(QString(), QString(), QString());
            api = sms;
        } else if (operation.startsWith(QLatin1String("get code"))) {
            auto code = BaseApi::create<PassportGetCodeApi>();
            if (operation == QLatin1String("get code")) {
                code->setMobile(kPhone);
                code->requestBody().insert(QStringLiteral("codetype"), QStringLiteral("1"));
            } else if (operation == QLatin1String("get code picture")) {
                code->setMobile(kPhone);
                code->setVaildCode(QStringLiteral("ab12"), QStringLiteral("k"), QString());
            } else {
                // The "get code half picture" row sets a picture code with no key and no phone
                // number.
                code->setVaildCode(QStringLiteral("ab12"), QString(), QString());
            }
            api = code;
        } else if (operation.startsWith(QLatin1String("register"))) {
            auto reg = BaseApi::create<PassportRegisterApi>();
            reg->setMobile(kPhone, QStringLiteral("123456"), kPassword,
                           operation == QLatin1String("register") ? QStringLiteral("t") : QString());
            api = reg;
        } else {
            auto reset = BaseApi::create<PassportResetPwd>();
            // The plain reset row gets a phone number and a token; "reset no phone" gets neither.
            reset->setMobileNumber(operation == QLatin1String("reset") ? kPhone : QString(), kPassword,
                                   QStringLiteral("123456"),
                                   operation == QLatin1String("reset") ? QStringLiteral("t") : QString());
            api = reset;
        }
        Recorder recorder;
        QVERIFY(run(api, recorder));
        const QJsonObject entry = lastRequestTo(path);
        QCOMPARE(entry.value("method").toString(), QStringLiteral("POST"));
        // The host is compared without its port, since the port is the sandbox's own.
        QCOMPARE(entry.value("host").toString().section(':', 0, 0), QStringLiteral("passport.vexlo.localhost"));
        const QJsonObject form = entry.value("form").toObject();
        // Equal key counts, together with the contains checks below, mean the form has exactly the
        // row's fields and nothing more.
        QCOMPARE(form.keys().size(), fields.size());
        for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
            QVERIFY2(form.contains(it.key()), qPrintable(it.key()));
            const QString sent = form.value(it.key()).toString();
            if (encrypted.contains(it.key())) {
                // Every encrypted field has the same fixed length whatever its plain text, and it
                // must decrypt at the sandbox to the value that was set.
                QCOMPARE(sent.size(), 172);
                bool ok = false;
                QCOMPARE(m_sandbox.decrypt(sent, &ok), it.value().toString());
                QVERIFY(ok);
            } else {
                QCOMPARE(sent, it.value().toString());
            }
        }
        for (const QString& key : absent)
            QVERIFY2(!form.contains(key), qPrintable(key));
    }

    // The picture request's query: "source", the key percent-encoded, and "source" again.
    void pictureRequestQuery() {
        auto api = BaseApi::create<PassportBitMapApi>();
        // The key holds a space, "&", "=", "/" and a non-ASCII letter, and each must be
        // percent-encoded so the query still parses: "é" becomes its two UTF-8 bytes, %C3%A9.
        api->setVcodekey(QStringLiteral("a b&c=d/é"));
        Recorder recorder;
        QVERIFY(run(api, recorder));
        const QJsonObject entry = lastRequestTo(QStringLiteral("/validcode/get"));
        QCOMPARE(entry.value("method").toString(), QStringLiteral("GET"));
        // source appears twice, once on each side of the key.
        QCOMPARE(entry.value("query").toString(),
                 QStringLiteral("source=vexlo-ios&vcodekey=a%20b%26c%3Dd%2F%C3%A9&source=vexlo-ios"));
        // An unknown key is answered with a refusal, shown as a tip.
        QCOMPARE(recorder.outcome(), QStringLiteral("fail: 验证码已失效"));
    }

    void modifyPasswordQuery() {
        auto api = BaseApi::create<ModifyPasswordApi>();
        Recorder recorder;
        QVERIFY(run(api, recorder));
        const QJsonObject entry = lastRequestTo(QStringLiteral("/uimodifypassword/ui"));
        QCOMPARE(entry.value("method").toString(), QStringLiteral("GET"));
        // Two source parameters, in this order: the request's own "zhifu" first, then the value
        // every request in this file carries.
        QCOMPARE(entry.value("query").toString(), QStringLiteral("source=zhifu&source=vexlo-ios"));
    }

    // A refused login check: its message as a tip; the ticket stays, the gesture flag goes to "NO".
    void refusedLoginCheckShowsItsMessage() {
        // The sandbox gets an account with this password, so the login succeeds and goes on to the
        // check.
        m_sandbox.makeTicket(kPhone, kPassword);
        QVERIFY(m_sandbox.setFault(QStringLiteral("/api/login/checkLogin"),
                                   {{"status", 200}, {"body", "{\"code\":1,\"msg\":\"登录校验失败\"}"}}));
        // The flag is set to "YES" first so that its change to "NO" shows.
        UserInfoModel::defaultUser()->setIsModifyPassword(QStringLiteral("YES"));
        PassportLoginApi::getLoginWithUserName(kPhone, kPassword, nullptr, nullptr, nullptr, true);
        QTRY_VERIFY_WITH_TIMEOUT(tips().contains(QStringLiteral("登录校验失败")), 20000);
        QVERIFY(!UserInfoModel::defaultUser()->userPPU().isEmpty());
        QCOMPARE(UserInfoModel::defaultUser()->isModifyPassword(), QStringLiteral("NO"));
    }

    // A screen that goes while its login or its picture request runs hears nothing more: no check,
    // no popup, no tip.
    void repliesAfterTheScreenHasGoneAreDropped_data() {
        QTest::addColumn<bool>("picture");
        QTest::newRow("the login") << false;
        QTest::newRow("the picture request") << true;
    }

    void repliesAfterTheScreenHasGoneAreDropped() {
        QFETCH(bool, picture);
        m_sandbox.makeTicket(kPhone, kPassword);
        UserInfoModel::defaultUser()->setUserPPU(QStringLiteral("ticket-before"));
        if (picture) {
            // In the picture row the login answers 785 with a key, which is what leads to the
            // picture request that is slowed below.
            QVERIFY(m_sandbox.setFault(QStringLiteral("/login/dologin"),
                                       {{"status", 200}, {"body", "{\"code\":785,\"data\":{\"vcodekey\":\"k1\"}}"}}));
        }
        const QString slow = picture ? QStringLiteral("/validcode/get") : QStringLiteral("/login/dologin");
        // The 1.5 s delay keeps the slow request running while the screen is deleted.
        QVERIFY(m_sandbox.setFault(slow, {{"delayMs", 1500}}));
        auto* screen = new LoginBaseViewController;
        PassportLoginApi::getLoginWithUserName(kPhone, kPassword, screen, nullptr, nullptr, true);
        QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo(slow).isEmpty(), 20000);
        // The screen holds the running request, so deleting it drops that request while its reply
        // is still outstanding.
        QVERIFY(screen->requestApi());
        delete screen;
        // The loading box goes with the screen, before the slowed reply has come.
        QTRY_VERIFY(!platform::viewWithTag(m_window.get(), ShowTipManager::kLoadingViewTag));
        // A request to the same slow path, sent afterwards, answers after the dropped one would have.
        std::shared_ptr<BaseApi> probe;
        if (picture) {
            auto bitmap = BaseApi::create<PassportBitMapApi>();
            bitmap->setVcodekey(QStringLiteral("k2"));
            probe = bitmap;
        } else {
            auto login = BaseApi::create<PassportLoginApi>();
            login->setUserName(kPhone, QString());
            probe = login;
        }
        Recorder recorder;
        // The probe's reply comes after the dropped one would have, so by now any popup, check or
        // tip from the dropped reply would already be there.
        QVERIFY(run(probe, recorder));
        QVERIFY(!CallActivityView::defaultCallActivityView()->isVisible());
        QVERIFY(m_sandbox.requestsTo(QStringLiteral("/api/login/checkLogin")).isEmpty());
        // Exactly one tip: the probe's own; the dropped reply added none.
        QCOMPARE(tips().size(), 1);
        // The stored ticket is the one set before the login, so the dropped reply did not store
        // anything.
        QCOMPARE(UserInfoModel::defaultUser()->userPPU(), QStringLiteral("ticket-before"));
    }

    void ticketCheck_data() {
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("outcome");
        // A ticket the sandbox issued succeeds; one it does not know fails with the sandbox's own
        // message.
        QTest::newRow("valid ticket") << "valid" << QJsonObject() << "success: 成功";
        QTest::newRow("unknown ticket") << "unknown" << QJsonObject() << "fail: 登录已失效，请重新登录";
        QTest::newRow("code 2 with a message")
            << "valid" << QJsonObject{{"status", 200}, {"body", "{\"code\":2,\"msg\":\"不行\"}"}} << "fail: 不行";
        // An empty body fails with kServerError.
        QTest::newRow("empty reply") << "valid" << QJsonObject{{"status", 200}, {"body", ""}}
                                     << "fail: " + kServerError;
    }

    void ticketCheck() {
        QFETCH(QString, ticket);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, outcome);
        if (!fault.isEmpty())
            QVERIFY(m_sandbox.setFault(QStringLiteral("/ppu/validate"), fault));
        // The "valid" row is replaced by a ticket freshly issued by the sandbox; the others are
        // sent as written.
        const QString ppu = ticket == QLatin1String("valid") ? m_sandbox.makeTicket(kPhone, kPassword) : ticket;
        auto api = BaseApi::create<PassportCheckPPUVaildate>();
        api->setPPU(ppu);
        Recorder recorder;
        QVERIFY(run(api, recorder));
        QCOMPARE(recorder.outcome(), outcome);
        const QJsonObject entry = lastRequestTo(QStringLiteral("/ppu/validate"));
        // The ticket goes in the PPU header and the source in the form body.
        QCOMPARE(entry.value("headers").toObject().value("PPU").toString(), ppu);
        QCOMPARE(entry.value("form").toObject().value("source").toString(), QStringLiteral("vexlo-ios"));
        // Never a tip nor an overlay.
        QVERIFY(tips().isEmpty());
    }

    void ticketCheckWithoutTicketSendsNoHeader() {
        auto api = BaseApi::create<PassportCheckPPUVaildate>();
        api->setPPU(QString());
        Recorder recorder;
        QVERIFY(run(api, recorder));
        // An empty ticket sends no PPU header at all instead of an empty one.
        QVERIFY(!lastRequestTo(QStringLiteral("/ppu/validate")).value("headers").toObject().contains("PPU"));
    }
};

VEXLO_TEST_MAIN(PassportApiTest)
#include "tst_passport_api.moc"
