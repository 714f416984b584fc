// The relock after ten minutes away, while the SMS-code login shows its picture-code card, through the
// X server only: the login screen the relock puts on top takes the clicks and the typing, the card
// left under it none. Away is the window iconified as a window manager does it, with the app's time
// since boot moved on ten minutes meanwhile (VEXLO_CLOCK_SHIFT_FILE). Judged by what the login sends.
#include "DesktopPoints.h"
#include "DesktopSession.h"

#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using namespace vexlo;
namespace points = test::points;

namespace {

const QString kPhone = QStringLiteral("13912345673");
const QString kPassword = QStringLiteral("right99");
constexpr int kWaitMs = 20000;
constexpr int kCodesBeforePicture = 3;

} // namespace

class TestRelockOverCard : public QObject {
    Q_OBJECT
private:
    test::DesktopSession m_session;
    QTemporaryDir m_dir;

    QString shiftFile() const { return m_dir.filePath(QStringLiteral("clock-shift")); }
    bool setShift(qint64 ms) {
        QFile file(shiftFile());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QByteArray::number(ms)) > 0;
    }
    int codeRequests() { return int(m_session.sandbox().requestsTo(QStringLiteral("/mobile/getcode")).size()); }
    int logins() { return int(m_session.sandbox().requestsTo(QStringLiteral("/login/dologin")).size()); }
    bool pictureAsked() { return !m_session.sandbox().requestsTo(QStringLiteral("/validcode/get")).isEmpty(); }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(setShift(0));
        m_session.appEnvironment().insert(QStringLiteral("VEXLO_CLOCK_SHIFT_FILE"), shiftFile());
        QVERIFY2(m_session.start(), "the desktop session did not start");
        QVERIFY(!m_session.sandbox().makeTicket(kPhone, kPassword).isEmpty());
        QVERIFY2(m_session.waitForMark(QStringLiteral("home_ready")), qPrintable(m_session.appOutput()));

        // As after an earlier sign-in of this user: the phone number in the app's settings and a
        // pattern of theirs in the keyring; no ticket.
        m_session.stopApp();
        {
            QSettings settings(m_session.homePath() + QStringLiteral("/config/vexlo/vexlo.conf"), QSettings::IniFormat);
            settings.setValue(QLatin1String(UserInfoModel::kUsernameKey), kPhone);
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
        }
        UserInfoModel::defaultUser()->setUserPhoneNumber(kPhone);
        bool stored = false;
        LockRecords::store(QStringLiteral("01258"), [&](bool ok) { stored = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(stored, kWaitMs);
        QVERIFY(!m_session.keyringValue(LockRecords::recordKey()).isEmpty());
        QVERIFY(m_session.restartApp());
        QVERIFY2(m_session.waitForMark(QStringLiteral("home_ready")), qPrintable(m_session.appOutput()));
    }
    void cleanupTestCase() { m_session.stop(); }

    void relockLoginTakesTheTyping() {
        // The SMS-code login asks for codes until the service wants a picture code.
        QVERIFY(m_session.openSmsLoginFromAccountTab(kPhone));
        for (int asked = 1; asked <= kCodesBeforePicture + 1; ++asked) {
            QVERIFY(m_session.click(points::kSmsCodeButton));
            QTRY_COMPARE_WITH_TIMEOUT(codeRequests(), asked, kWaitMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(pictureAsked(), kWaitMs);
        QVERIFY2(m_session.waitForColor(points::kDimmedPage, QColor(122, 123, 122), 10), "no picture-code card");

        // Ten minutes away with the card up.
        QVERIFY(m_session.setMinimized(true));
        QVERIFY2(m_session.waitForMark(QStringLiteral("background")), qPrintable(m_session.appOutput()));
        QVERIFY(setShift(600'000));
        QVERIFY(m_session.setMinimized(false));
        QVERIFY2(m_session.waitForMark(QStringLiteral("foreground")), qPrintable(m_session.appOutput()));
        // The relock's login on top: the page's own colour, no longer dimmed by the card.
        QVERIFY2(m_session.waitForColor(points::kLoginPageBackground, points::kLoginBackground),
                 "no login screen over the card after ten minutes away");
        m_session.screenshot(QStringLiteral("desktop-relock-over-card.png"));

        QVERIFY(m_session.click(points::kLoginPhoneField));
        QVERIFY(m_session.type(kPhone));
        QVERIFY(m_session.click(points::kLoginPasswordField));
        QVERIFY(m_session.type(kPassword));
        m_session.screenshot(QStringLiteral("desktop-relock-login-filled.png"));
        QVERIFY(m_session.click(points::kLoginButton));
        QTRY_VERIFY2_WITH_TIMEOUT(logins() == 1, "the login sent nothing: the typing went elsewhere", kWaitMs);
        const QJsonObject sent =
            m_session.sandbox().requestsTo(QStringLiteral("/login/dologin")).last().toObject().value("form").toObject();
        QCOMPARE(sent.value("username").toString(), kPhone);
        QCOMPARE(m_session.sandbox().decrypt(sent.value("password").toString()), kPassword);
        // The card got none of it: no picture code went anywhere.
        QCOMPARE(codeRequests(), kCodesBeforePicture + 1);
    }
};

VEXLO_TEST_MAIN(TestRelockOverCard)
#include "tst_relock_over_card.moc"
