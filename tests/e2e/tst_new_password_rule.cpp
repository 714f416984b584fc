// The sandbox holds new passwords to 6-16 characters, as the service does, whatever a client lets
// through: registration and reset sent with the app's own requests (encrypted as the app sends them).
#include "account/PassportGetCodeApi.h"
#include "account/PassportRegisterApi.h"
#include "account/PassportResetPwd.h"
#include "platform/core/SecureStore.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace vexlo;

class NewPasswordRuleTest : public QObject {
    Q_OBJECT
    test::SandboxProcess m_sandbox;

    // Sends the request and gives back the reply's "code" (-1 without one).
    static int codeOf(const std::shared_ptr<BaseApi>& api) {
        // Only the finish block is given, the other three are null, so success and refusal are
        // told apart by the reply's code and not by which callback ran.
        bool done = false;
        api->finishBlock([&done] { done = true; }, nullptr, nullptr, nullptr);
        api->startRequest();
        // A request that does not finish within 20 s gives -1, the same as a reply without a code,
        // so a caller expecting 0 or 1 fails either way.
        if (!test::waitUntil([&done] { return done; }, 20000))
            return -1;
        return int(BaseApi::readCode(api->resultDict()).value_or(-1));
    }

    // An SMS code for the purpose, with its token.
    bool smsCode(const QString& phone, const QString& codetype, QString* code, QString* token) {
        auto api = BaseApi::create<PassportGetCodeApi>();
        // The purpose goes in as codetype: the test passes "1" for a registration and "4" for a
        // reset.
        api->requestBody().insert(QStringLiteral("codetype"), codetype);
        api->setMobile(phone);
        // A non-zero code, or no reply at all, means no SMS code was issued and the out-parameters
        // are left untouched.
        if (codeOf(api) != 0)
            return false;
        *token = api->resultDict().value("data").toObject().value("tokencode").toString();
        *code = m_sandbox.lastSmsCode(phone);
        // The code itself comes from the sandbox's record of the last SMS sent to the phone, since
        // no message is delivered.
        return !code->isEmpty() && !token->isEmpty();
    }

private slots:
    void initTestCase() {
        // The memory backend keeps this test off the real keychain; nothing here reads stored
        // values back.
        platform::SecureStore::useMemoryBackend();
        QVERIFY(m_sandbox.start());
    }

    void lengthIsChecked_data() {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("code");
        // The rows probe each side of the 6-16 bound: 5 and 17 characters are refused with code 1,
        // 6 and 16 accepted with 0. Each row has a phone number of its own, so one row's
        // registration or reset does not affect another.
        QTest::newRow("register 5") << false << "13912345901"
                                    << "abcde" << 1;
        QTest::newRow("register 6") << false << "13912345902"
                                    << "abcdef" << 0;
        QTest::newRow("register 16") << false << "13912345903" << QString(16, 'a') << 0;
        QTest::newRow("register 17") << false << "13912345904" << QString(17, 'a') << 1;
        QTest::newRow("reset 5") << true << "13912345906"
                                 << "abcde" << 1;
        QTest::newRow("reset 6") << true << "13912345907"
                                 << "abcdef" << 0;
        QTest::newRow("reset 17") << true << "13912345908" << QString(17, 'a') << 1;
    }
    void lengthIsChecked() {
        QFETCH(bool, reset);
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(int, code);
        if (reset)
            QVERIFY(!m_sandbox.makeTicket(phone, QStringLiteral("before99")).isEmpty());
        QString sms;
        QString token;
        // Registration asks for a code of purpose "1", a reset for purpose "4"; the token and code
        // go into the request below.
        QVERIFY(smsCode(phone, reset ? QStringLiteral("4") : QStringLiteral("1"), &sms, &token));
        std::shared_ptr<BaseApi> api;
        if (reset) {
            auto resetApi = BaseApi::create<PassportResetPwd>();
            resetApi->setMobileNumber(phone, password, sms, token);
            api = resetApi;
        } else {
            auto registerApi = BaseApi::create<PassportRegisterApi>();
            registerApi->setMobile(phone, sms, password, token);
            api = registerApi;
        }
        // After a reset, the old password "before99" still gives a ticket exactly when the new one
        // was refused: row "reset 5" expects code 1 and then a non-empty ticket, row "reset 6"
        // code 0 and then an empty one.
        QCOMPARE(codeOf(api), code);
        // A refused password leaves the account as it was.
        if (reset)
            QCOMPARE(m_sandbox.makeTicket(phone, QStringLiteral("before99")).isEmpty(), code == 0);
    }
};

VEXLO_TEST_MAIN(NewPasswordRuleTest)
#include "tst_new_password_rule.moc"
