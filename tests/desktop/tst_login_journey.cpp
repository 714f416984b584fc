// Signing in as a person does, through the X server only: a click on the account tab brings the
// login screen, a click on each field and typing fill it, a wrong password first, then the right
// one. Judged by what reached the sandbox and what the keyring holds.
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

const QString kPhone = QStringLiteral("13912345670");
const QString kPassword = QStringLiteral("right99");
const QString kWrong = QStringLiteral("wrong1");
constexpr int kWaitMs = 20000;

// The service's error as a tip: a dark panel across the middle of the window, wider than the
// "请稍后..." box (white inside a grey hairline) and unlike any run of text.
bool showsTip(const QImage& window) {
    const int middle = window.height() / 2;
    for (int y = middle - 16; y <= middle + 16; y += 8) {
        int run = 0;
        for (int x = 0; x < window.width(); ++x) {
            const QColor c = window.pixelColor(x, y);
            run = (c.red() < 60 && c.green() < 60 && c.blue() < 60) ? run + 1 : 0;
            if (run >= 60)
                return true;
        }
    }
    return false;
}

} // namespace

class TestLoginJourney : public QObject {
    Q_OBJECT
private:
    test::DesktopSession m_session;

    int logins() { return int(m_session.sandbox().requestsTo(QStringLiteral("/login/dologin")).size()); }
    QJsonObject lastLogin() {
        return m_session.sandbox()
            .requestsTo(QStringLiteral("/login/dologin"))
            .last()
            .toObject()
            .value("form")
            .toObject();
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_session.start(), "the desktop session did not start");
        QVERIFY(!m_session.sandbox().makeTicket(kPhone, kPassword).isEmpty());
        QVERIFY2(m_session.waitForMark(QStringLiteral("home_ready")), qPrintable(m_session.appOutput()));
    }
    void cleanupTestCase() { m_session.stop(); }

    void wrongPasswordThenTheRightOne() {
        QVERIFY(m_session.click(points::kAccountTab));
        QVERIFY2(m_session.waitForColor(points::kLoginPageBackground, points::kLoginBackground),
                 "no login screen after a click on the account tab");

        QVERIFY(m_session.click(points::kLoginPhoneField));
        QVERIFY(m_session.type(kPhone));
        // The focus is in the phone field: one click on the password field moves it there.
        QVERIFY(m_session.click(points::kLoginPasswordField));
        QVERIFY(m_session.type(kWrong));
        m_session.screenshot(QStringLiteral("desktop-login-filled.png"));
        QVERIFY(m_session.click(points::kLoginButton));
        QTRY_VERIFY2_WITH_TIMEOUT(logins() == 1, "the login button sent nothing: the typing was lost", kWaitMs);
        QCOMPARE(lastLogin().value("username").toString(), kPhone);
        QCOMPARE(m_session.sandbox().decrypt(lastLogin().value("password").toString()), kWrong);
        // Only once the app has the refusal (its tip is up) does an empty keyring say anything.
        QVERIFY2(m_session.waitForScreen(showsTip, kWaitMs), "no tip after the wrong password");
        QVERIFY(m_session.keyringValue(QStringLiteral("ppu")).isEmpty());

        // The screen stays with both fields kept: select the password and type over it.
        QVERIFY(m_session.click(points::kLoginPasswordField));
        QVERIFY(m_session.key(QStringLiteral("ctrl+a")));
        QVERIFY(m_session.type(kPassword));
        // A tap on the page outside the fields ends editing: keys typed then reach no field.
        QVERIFY(m_session.click(points::kLoginEmptyPage));
        QVERIFY(m_session.type(QStringLiteral("zz")));
        m_session.screenshot(QStringLiteral("desktop-login-refilled.png"));
        QVERIFY(m_session.click(points::kLoginButton));
        QTRY_VERIFY_WITH_TIMEOUT(logins() == 2, kWaitMs);
        QCOMPARE(lastLogin().value("username").toString(), kPhone);
        QCOMPARE(m_session.sandbox().decrypt(lastLogin().value("password").toString()), kPassword);

        // The ticket the service gave is in the keyring, and the login check carried it.
        QTRY_VERIFY_WITH_TIMEOUT(!m_session.sandbox().requestsTo(QStringLiteral("/api/login/checkLogin")).isEmpty(),
                                 kWaitMs);
        // The keyring ends with the ticket the login check carried (written after the reply).
        const auto checkedTicket = [this] {
            const QJsonArray checks = m_session.sandbox().requestsTo(QStringLiteral("/api/login/checkLogin"));
            return test::DesktopSession::header(checks.last().toObject(), QStringLiteral("PPU"));
        };
        QVERIFY(!checkedTicket().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_session.keyringValue(QStringLiteral("ppu")), checkedTicket(), kWaitMs);
        m_session.screenshot(QStringLiteral("desktop-after-login.png"));
    }
};

VEXLO_TEST_MAIN(TestLoginJourney)
#include "tst_login_journey.moc"
