// The launch's check of a stored ticket against the account service, with the real keyring.
#include "base/session/UserInfoModel.h"
#include "platform/core/SecureStore.h"
#include "shell/AppDelegate.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QtTest>

using namespace vexlo;

// Checks the launch's revalidation of the stored ticket end to end: a test puts a ticket in the
// model, calls revalidateTicket on a fresh AppDelegate, waits for ticketChecked, and then compares
// the model's ticket with what the real keychain holds. The sandbox process answers the validate
// path and logs every request, and per-test faults shape its reply (a reset connection, a slow
// answer). init clears that log and those faults, so requestsTo and checks see only the current
// test's traffic. Keychain writes can land after ticketChecked, so every keychain comparison
// retries through stored(), which reads afresh each time.
class LoginStartupTest : public QObject {
    Q_OBJECT
    test::SandboxProcess m_sandbox;

    // What the keyring itself holds, read as a new run would.
    static QString stored() {
        // Dropping what this process has already loaded is what makes the preload below go back to
        // the keychain, so the value returned is the stored one and not this process's own copy.
        platform::SecureStore::forgetLoaded();
        bool loaded = false;
        platform::SecureStore::preload({QStringLiteral("ppu")}, [&loaded] { loaded = true; });
        // The wait's result is not checked: if the preload has not finished within 20 s, value()
        // is read anyway, and the callers' QTRY loops call stored() again until their own timeout.
        test::waitUntil([&loaded] { return loaded; }, 20000);
        return platform::SecureStore::value(QStringLiteral("ppu"));
    }
    // Counts the validate requests the sandbox has logged since init cleared the log, so a test
    // can tell that the check has reached the service.
    int checks() { return int(m_sandbox.requestsTo(QStringLiteral("/ppu/validate")).size()); }

private slots:
    void initTestCase() {
        // The real keychain backend is used for the whole case, which is why stored() has to
        // preload before it can read.
        platform::SecureStore::useKeychainBackend();
        QVERIFY(m_sandbox.start());
    }

    void init() {
        // Without clearing, requestsTo(...).first() in validTicketIsReplaced could return an
        // earlier test's request, and a delay or reset set by one test would still apply in the
        // next.
        m_sandbox.clearLog();
        m_sandbox.clearFaults();
    }

    void validTicketIsReplaced() {
        const QString ticket = m_sandbox.makeTicket(QStringLiteral("13700000001"), QStringLiteral("pass1234"));
        UserInfoModel::defaultUser()->setUserPPU(ticket);
        AppDelegate app;
        // The spy exists before revalidateTicket runs, so a ticketChecked emitted at any point
        // after the call is caught.
        QSignalSpy checked(&app, &AppDelegate::ticketChecked);
        app.revalidateTicket();
        QVERIFY(checked.wait(20000));
        const QString fresh = UserInfoModel::defaultUser()->userPPU();
        // The model now holds the ticket from the reply: non-empty and different from the one that
        // was sent.
        QVERIFY(!fresh.isEmpty() && fresh != ticket);
        QTRY_COMPARE_WITH_TIMEOUT(stored(), fresh, 20000);
        // The first logged check carried the old ticket in its PPU header, so the replacement came
        // from validating the stored ticket and not from another request.
        QCOMPARE(m_sandbox.requestsTo(QStringLiteral("/ppu/validate"))
                     .first()
                     .toObject()
                     .value("headers")
                     .toObject()
                     .value("PPU")
                     .toString(),
                 ticket);
    }

    void revokedTicketIsRemoved() {
        const QString ticket = m_sandbox.makeTicket(QStringLiteral("13700000001"), QStringLiteral("pass1234"));
        // The ticket is revoked at the sandbox before it is put in the model, so the check below
        // is refused.
        QVERIFY(m_sandbox.revokeTicket(ticket));
        UserInfoModel::defaultUser()->setUserPPU(ticket);
        AppDelegate app;
        QSignalSpy checked(&app, &AppDelegate::ticketChecked);
        app.revalidateTicket();
        QVERIFY(checked.wait(20000));
        QVERIFY(UserInfoModel::defaultUser()->userPPU().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(stored().isEmpty(), 20000);
    }

    void unreachableServiceKeepsTicket() {
        UserInfoModel::defaultUser()->setUserPPU(QStringLiteral("kept-ticket"));
        // The reset fault breaks the connection; a service that cannot be reached is not taken as
        // a refusal, so both the model and the keychain keep the ticket.
        QVERIFY(m_sandbox.setFault(QStringLiteral("/ppu/validate"), {{"reset", true}}));
        AppDelegate app;
        QSignalSpy checked(&app, &AppDelegate::ticketChecked);
        app.revalidateTicket();
        QVERIFY(checked.wait(20000));
        QCOMPARE(UserInfoModel::defaultUser()->userPPU(), QStringLiteral("kept-ticket"));
        QTRY_COMPARE_WITH_TIMEOUT(stored(), QStringLiteral("kept-ticket"), 20000);
    }

    void lateReplyLeavesAFreshLogin_data() {
        QTest::addColumn<QString>("fresh");
        QTest::newRow("a new login in between") << "fresh-login-ticket";
        QTest::newRow("a log-out in between") << "";
    }

    void lateReplyLeavesAFreshLogin() {
        QFETCH(QString, fresh);
        // The old ticket is refused, and slowly.
        UserInfoModel::defaultUser()->setUserPPU(QStringLiteral("old-ticket"));
        // The reply is held for 800 ms, long enough for the test to replace the ticket after the
        // sandbox has logged the request and before the answer arrives.
        QVERIFY(m_sandbox.setFault(
            QStringLiteral("/ppu/validate"),
            {{"status", 200}, {"body", "{\"code\":0,\"data\":{\"ppu\":\"from-check\"}}"}, {"delayMs", 800}}));
        AppDelegate app;
        QSignalSpy checked(&app, &AppDelegate::ticketChecked);
        app.revalidateTicket();
        // Waiting until the check is logged makes sure the change below happens while the reply is
        // still held.
        QTRY_VERIFY_WITH_TIMEOUT(checks() >= 1, 20000);
        // In the "log-out" row fresh is the empty string, so this clears the ticket instead of
        // replacing it.
        UserInfoModel::defaultUser()->setUserPPU(fresh);
        QVERIFY(checked.wait(20000));
        // The late reply's "from-check" ticket does not overwrite the value set during the wait:
        // both the model and the keychain keep fresh, empty or not.
        QCOMPARE(UserInfoModel::defaultUser()->userPPU(), fresh);
        QTRY_COMPARE_WITH_TIMEOUT(stored(), fresh, 20000);
    }
};

VEXLO_TEST_MAIN(LoginStartupTest)
#include "tst_login_startup.moc"
