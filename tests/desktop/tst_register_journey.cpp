// Registration as a person does it, through the X server only: "注册" on the login screen, then a
// click on each field and typing, the SMS code asked for and typed in, the form sent. Judged by what
// reached the sandbox and the ticket in the keyring.
#include "DesktopPoints.h"
#include "DesktopSession.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace vexlo;
namespace points = test::points;

namespace {

const QString kPhone = QStringLiteral("13912345672");
const QString kPassword = QStringLiteral("newpass7");
constexpr int kWaitMs = 20000;

} // namespace

class TestRegisterJourney : public QObject {
    Q_OBJECT
private:
    test::DesktopSession m_session;

    int requests(const QString& path) { return int(m_session.sandbox().requestsTo(path).size()); }
    QJsonObject lastForm(const QString& path) {
        return m_session.sandbox().requestsTo(path).last().toObject().value("form").toObject();
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_session.start(), "the desktop session did not start");
        QVERIFY2(m_session.waitForMark(QStringLiteral("home_ready")), qPrintable(m_session.appOutput()));
    }
    void cleanupTestCase() { m_session.stop(); }

    void registrationFilledByClicksAndTyping() {
        QVERIFY(m_session.click(points::kAccountTab));
        QVERIFY2(m_session.waitForColor(points::kLoginPageBackground, points::kLoginBackground), "no login screen");
        QVERIFY(m_session.click(points::kBarRightTitle));
        QVERIFY2(m_session.waitForColor(points::kRegisterEmptyPage, points::kRegisterBackground, 2),
                 "no registration screen");

        QVERIFY(m_session.click(points::kRegisterPhoneField));
        QVERIFY(m_session.type(kPhone));
        QVERIFY(m_session.click(points::kRegisterCodeButton));
        QTRY_COMPARE_WITH_TIMEOUT(requests(QStringLiteral("/mobile/getcode")), 1, kWaitMs);
        QCOMPARE(m_session.sandbox().decrypt(lastForm(QStringLiteral("/mobile/getcode")).value("mobile").toString()),
                 kPhone);
        QString code;
        QTRY_VERIFY_WITH_TIMEOUT(!(code = m_session.sandbox().lastSmsCode(kPhone)).isEmpty(), kWaitMs);

        // The phone field still has the focus: each of the next fields gets it by one click.
        QVERIFY(m_session.click(points::kRegisterCodeField));
        QVERIFY(m_session.type(code));
        QVERIFY(m_session.click(points::kRegisterPasswordField));
        QVERIFY(m_session.type(kPassword));
        m_session.screenshot(QStringLiteral("desktop-register-filled.png"));
        QVERIFY(m_session.click(points::kRegisterButton));

        QTRY_VERIFY2_WITH_TIMEOUT(requests(QStringLiteral("/mobile/doreg")) == 1,
                                  "the register button sent nothing: the typing was lost", kWaitMs);
        const QJsonObject registration = lastForm(QStringLiteral("/mobile/doreg"));
        QCOMPARE(m_session.sandbox().decrypt(registration.value("mobile").toString()), kPhone);
        QCOMPARE(registration.value("mobilecode").toString(), code);
        // The new account signs in at once with what was typed.
        QTRY_COMPARE_WITH_TIMEOUT(requests(QStringLiteral("/login/dologin")), 1, kWaitMs);
        const QJsonObject login = lastForm(QStringLiteral("/login/dologin"));
        QCOMPARE(login.value("username").toString(), kPhone);
        QCOMPARE(m_session.sandbox().decrypt(login.value("password").toString()), kPassword);
        QTRY_VERIFY_WITH_TIMEOUT(!m_session.sandbox().requestsTo(QStringLiteral("/api/login/checkLogin")).isEmpty(),
                                 kWaitMs);
        // The keyring ends with the ticket the login check carried (written after the reply).
        const auto checkedTicket = [this] {
            const QJsonArray checks = m_session.sandbox().requestsTo(QStringLiteral("/api/login/checkLogin"));
            return test::DesktopSession::header(checks.last().toObject(), QStringLiteral("PPU"));
        };
        QVERIFY(!checkedTicket().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_session.keyringValue(QStringLiteral("ppu")), checkedTicket(), kWaitMs);
    }
};

VEXLO_TEST_MAIN(TestRegisterJourney)
#include "tst_register_journey.moc"
