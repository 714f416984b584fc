// Keys typed at a screen that covers a page never reach the page, through the X server only: a field of
// a page (a web form's or a native one) has the keyboard, then the login comes over it (a relock without
// a ticket), the setting screen after that login, or the verify lock after ten minutes away. At each,
// "2027", Enter and Space are typed without a click first, as hands do (Space presses whatever button
// kept the focus under the cover: a tab, say). Judged by the sandbox's log: no form sent by the stray
// keys, the page under the cover still on screen afterwards, and its field sending what it held before.
// Away is the session locked and unlocked (python3-dbusmock's logind on a private system bus), the
// window left as it was, with the app's time since boot moved on ten minutes meanwhile
// (VEXLO_CLOCK_SHIFT_FILE). An iconified window would not do: the desktop takes the keyboard from it,
// and gives it back only to fields still shown.
#include "DesktopPoints.h"
#include "DesktopSession.h"

#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "support/DbusMock.h"
#include "support/FakeFprintd.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace vexlo;
namespace points = test::points;

namespace {

// The user of the earlier sign-in, whose pattern is kept, and the one who signs in now (none kept).
const QString kEarlierPhone = QStringLiteral("13912345674");
const QString kPhone = QStringLiteral("13912345675");
const QString kPassword = QStringLiteral("right99");
constexpr int kWaitMs = 30000;
const QString kStray = QStringLiteral("2027");
const QString kSessionId = QStringLiteral("c9");

// The start pages' form row: the field from 15 to 100 + 10 points short of the right edge, the button
// the row's last 100 points, in orange.
constexpr QPoint kFormField{120, points::kBar + 22};
constexpr QPoint kFormButton{points::kWidth - 12, points::kBar + 8};
const QColor kOrange{0xFF, 0x66, 0x22};
const QString kHelpSearch = QStringLiteral("/help/search/");
const QString kAssetQuery = QStringLiteral("/cfconsumeraccount/detail/");
// "意见反馈", the last row of the asset page's second list of links; the feedback screen it pushes has
// its text view right under the bar and its orange "提交" below the photo strip.
constexpr QPoint kFeedbackLink{60, 430};
constexpr QPoint kFeedbackText{points::kWidth / 2, points::kBar + 60};
constexpr QPoint kFeedbackSubmit{points::kWidth / 2, points::kBar + 10 + 290 + 64 + 22};

using points::gridPoint;
using points::kSettingGridTop;
using points::kVerifyGridTop;
const QList<int> kPattern{0, 1, 2, 5, 8};

// The white setting screen: white to its edges, no tab bar.
bool showsSettingScreen(const QImage& image) {
    for (const QPoint& blank : {QPoint(5, 5), QPoint(5, 400), QPoint(5, points::kHeight - 5)}) {
        if (!test::DesktopSession::near(image.pixelColor(blank), Qt::white, 2))
            return false;
    }
    return true;
}

} // namespace

class TestCoveredKeys : public QObject {
    Q_OBJECT
private:
    // Before the session, which starts the app with the system bus it finds.
    std::unique_ptr<test::PrivateBus> m_systemBus;
    QProcess m_logind;
    QString m_sessionPath;
    test::DesktopSession m_session;
    QTemporaryDir m_dir;
    qint64 m_shift = 0;

    bool lockSession(bool locked) {
        namespace mock = test::dbusmock;
        return mock::call(QDBusConnection::systemBus(), mock::kLogind, m_sessionPath, mock::kSession,
                          locked ? QStringLiteral("Lock") : QStringLiteral("Unlock"))
                   .type() == QDBusMessage::ReplyMessage;
    }

    QString shiftFile() const { return m_dir.filePath(QStringLiteral("clock-shift")); }
    bool setShift(qint64 ms) {
        QFile file(shiftFile());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QByteArray::number(ms)) > 0;
    }
    QJsonArray posts(const QString& path) { return m_session.sandbox().requestsTo(path); }
    bool formShown() { return m_session.waitForColor(kFormButton, kOrange, 24, kWaitMs); }

    // How often the app has printed a mark so far.
    qsizetype marks(const QString& name) { return m_session.appOutput().count(QStringLiteral("mark ") + name + u' '); }

    // Ten minutes away and back.
    void away() {
        const qsizetype backgrounds = marks(QStringLiteral("background"));
        const qsizetype foregrounds = marks(QStringLiteral("foreground"));
        QVERIFY(lockSession(true));
        QVERIFY2(test::waitUntil([&] { return marks(QStringLiteral("background")) > backgrounds; }, kWaitMs),
                 qPrintable(m_session.appOutput()));
        m_shift += 600'000;
        QVERIFY(setShift(m_shift));
        QVERIFY(lockSession(false));
        QVERIFY2(test::waitUntil([&] { return marks(QStringLiteral("foreground")) > foregrounds; }, kWaitMs),
                 qPrintable(m_session.appOutput()));
    }

    // Typed at whatever is on top, with the pointer resting on it and no click.
    void typeStrayKeys(const QPoint& rest) {
        QVERIFY(m_session.moveTo(rest));
        QVERIFY(m_session.type(kStray));
        QVERIFY(m_session.key(QStringLiteral("Return space")));
    }

    // Types into the start page's form field until the field shows it: a page still settling after its
    // load may let the first click go by.
    bool typeIntoForm(const QString& text) {
        const QRect field(kFormField.x() - 100, kFormField.y() - 12, 200, 24);
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QImage before = m_session.screenshot().copy(field);
            if (before.isNull() || !m_session.click(kFormField) || !m_session.key(QStringLiteral("ctrl+a")) ||
                !m_session.type(text))
                return false;
            if (m_session.waitForScreen([&](const QImage& image) { return image.copy(field) != before; }, 3000))
                return true;
        }
        return false;
    }

    bool draw(int gridTop) { return m_session.drawPattern(kPattern, gridTop); }

    // The form's own button, pressed by the user back at the page: one request, whose `field` is
    // `value` (any value of the page's own, when none is given), never the stray keys.
    void formSends(const QString& path, const QString& field, const QString& value = {}) {
        QVERIFY2(posts(path).isEmpty(), "the keys typed at the screen on top sent the form under it");
        QVERIFY(m_session.click(kFormButton));
        QTRY_VERIFY_WITH_TIMEOUT(!posts(path).isEmpty(), kWaitMs);
        QCOMPARE(posts(path).size(), 1);
        const QJsonObject sent = posts(path).first().toObject();
        QCOMPARE(sent.value("method").toString(), QString("POST"));
        const QString sentValue = sent.value("form").toObject().value(field).toString();
        QVERIFY2(!sentValue.contains(kStray), qPrintable(sentValue));
        if (!value.isEmpty())
            QCOMPARE(sentValue, value);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(setShift(0));
        m_session.appEnvironment().insert(QStringLiteral("VEXLO_CLOCK_SHIFT_FILE"), shiftFile());

        // logind with the app's session, on a system bus of this test's own.
        m_systemBus = std::make_unique<test::PrivateBus>();
        QVERIFY(!m_systemBus->address().isEmpty());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_systemBus->address().toUtf8());
        m_session.appEnvironment().insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_systemBus->address());
        m_session.appEnvironment().insert(QStringLiteral("XDG_SESSION_ID"), kSessionId);
        const QDBusConnection system = QDBusConnection::systemBus();
        QVERIFY(system.isConnected());
        QVERIFY(test::dbusmock::start(m_logind, {QStringLiteral("--template"), QStringLiteral("logind")}, system,
                                      test::dbusmock::kLogind));
        QDBusMessage add = QDBusMessage::createMethodCall(test::dbusmock::kLogind, test::dbusmock::kManagerPath,
                                                          test::dbusmock::kMock, QStringLiteral("AddSession"));
        add << kSessionId << QStringLiteral("seat0") << uint(getuid()) << QStringLiteral("vexlo") << true;
        const QDBusMessage added = system.call(add);
        QCOMPARE(added.type(), QDBusMessage::ReplyMessage);
        m_sessionPath = added.arguments().value(0).toString();

        QVERIFY2(m_session.start(), "the desktop session did not start");
        QVERIFY(!m_session.sandbox().makeTicket(kPhone, kPassword).isEmpty());
        QVERIFY2(m_session.waitForMark(QStringLiteral("home_ready")), qPrintable(m_session.appOutput()));

        // As after an earlier sign-in of another user on this machine: that user's phone number in the
        // app's settings and their pattern in the keyring; no ticket.
        m_session.stopApp();
        {
            QSettings settings(m_session.homePath() + QStringLiteral("/config/vexlo/vexlo.conf"), QSettings::IniFormat);
            settings.setValue(QLatin1String(UserInfoModel::kUsernameKey), kEarlierPhone);
            settings.sync();
            QCOMPARE(settings.status(), QSettings::NoError);
        }
        UserInfoModel::defaultUser()->setUserPhoneNumber(kEarlierPhone);
        bool stored = false;
        LockRecords::store(QStringLiteral("01258"), [&](bool ok) { stored = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(stored, kWaitMs);
        QVERIFY(m_session.restartApp());
        QVERIFY2(m_session.waitForMark(QStringLiteral("home_ready")), qPrintable(m_session.appOutput()));
    }
    void cleanupTestCase() {
        m_session.stop();
        m_logind.terminate();
        m_logind.waitForFinished();
    }

    // The help centre's search field has the keyboard; after ten minutes away the login comes over it,
    // and after the login the setting screen.
    void loginAndSettingScreenOverAField() {
        QVERIFY(m_session.click(points::kHelpTab));
        QVERIFY2(formShown(), "no help centre");
        QVERIFY2(typeIntoForm(QStringLiteral("abc")), "the search field took no typing");

        away();
        QVERIFY2(m_session.waitForColor(points::kLoginPageBackground, points::kLoginBackground),
                 "no login screen after ten minutes away");
        typeStrayKeys(points::kLoginEmptyPage);
        // What the login's own field took of them goes; then the user signs in.
        QVERIFY(m_session.click(points::kLoginPhoneField));
        QVERIFY(m_session.key(QStringLiteral("ctrl+a BackSpace")));
        QVERIFY(m_session.type(kPhone));
        QVERIFY(m_session.click(points::kLoginPasswordField));
        QVERIFY(m_session.type(kPassword));
        QVERIFY(m_session.click(points::kLoginButton));
        QTRY_VERIFY_WITH_TIMEOUT(!posts(QStringLiteral("/login/dologin")).isEmpty(), kWaitMs);
        QCOMPARE(posts(QStringLiteral("/login/dologin")).last().toObject().value("form").toObject().value("username"),
                 kPhone);
        QVERIFY2(posts(kHelpSearch).isEmpty(), "the keys typed at the login sent the form under it");

        // This user has no pattern yet: the setting screen comes over the help centre.
        QVERIFY2(m_session.waitForScreen(showsSettingScreen, kWaitMs), "no setting screen after the login");
        m_session.screenshot(QStringLiteral("desktop-covered-keys-setting.png"));
        typeStrayKeys(gridPoint(4, kSettingGridTop) + QPoint(0, 200));
        QVERIFY(draw(kSettingGridTop));
        QVERIFY(draw(kSettingGridTop));
        QVERIFY2(m_session.waitForScreen([](const QImage& image) { return !showsSettingScreen(image); }, kWaitMs),
                 "the setting screen stayed after the pattern was drawn twice");

        // Back at the help centre: the field holds what the user typed there.
        QVERIFY2(formShown(), "not back at the help centre");
        formSends(kHelpSearch, QStringLiteral("q"), QStringLiteral("abc"));
    }

    // The asset page's query field has the keyboard; after ten minutes away the verify lock.
    void lockOverTheAssetPage() {
        const qsizetype loads = m_session.sandbox().requestsTo(QStringLiteral("/cfconsumeraccount/showzichan")).size();
        QVERIFY(m_session.click(points::kAccountTab));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_session.sandbox().requestsTo(QStringLiteral("/cfconsumeraccount/showzichan")).size() > loads, kWaitMs);
        QVERIFY2(formShown(), "no asset page");
        QVERIFY2(typeIntoForm(QStringLiteral("abc")), "the query field took no typing");

        away();
        QVERIFY2(m_session.waitForScreen(test::DesktopSession::showsAccountLoginLink, kWaitMs),
                 "no lock after ten minutes away");
        m_session.screenshot(QStringLiteral("desktop-covered-keys-lock.png"));
        typeStrayKeys(QPoint(points::kWidth / 2, 40));
        QVERIFY(draw(kVerifyGridTop));
        QVERIFY2(m_session.waitForScreen(
                     [](const QImage& image) { return !test::DesktopSession::showsAccountLoginLink(image); }, kWaitMs),
                 "the pattern did not open the app");
        // The asset page loads afresh as it shows again.
        QVERIFY2(formShown(), "not back at the asset page");
        formSends(kAssetQuery, QStringLiteral("month"));
    }

    // A native field, the feedback screen's text view, has the keyboard; after ten minutes away the
    // verify lock. The text sent afterwards is what the user wrote there.
    void lockOverTheFeedbackScreen() {
        QVERIFY(m_session.click(points::kAccountTab));
        QVERIFY2(formShown(), "no asset page");
        QVERIFY(m_session.click(kFeedbackLink));
        QVERIFY2(m_session.waitForColor(kFeedbackSubmit, kOrange, 24, kWaitMs), "no feedback screen");
        QVERIFY(m_session.click(kFeedbackText));
        QVERIFY(m_session.type(QStringLiteral("hello")));

        away();
        QVERIFY2(m_session.waitForScreen(test::DesktopSession::showsAccountLoginLink, kWaitMs),
                 "no lock after ten minutes away");
        typeStrayKeys(QPoint(points::kWidth / 2, 40));
        QVERIFY(draw(kVerifyGridTop));
        QVERIFY2(m_session.waitForScreen(
                     [](const QImage& image) { return !test::DesktopSession::showsAccountLoginLink(image); }, kWaitMs),
                 "the pattern did not open the app");
        QVERIFY2(m_session.waitForColor(kFeedbackSubmit, kOrange, 24, kWaitMs), "not back at the feedback screen");
        m_session.screenshot(QStringLiteral("desktop-covered-keys-feedback.png"));
        QVERIFY(m_session.click(kFeedbackSubmit));
        QTRY_VERIFY_WITH_TIMEOUT(!m_session.sandbox().feedbackRecords().isEmpty(), kWaitMs);
        const QJsonObject record = m_session.sandbox().feedbackRecords().last().toObject();
        const QJsonObject req = QJsonDocument::fromJson(record.value("req").toString().toUtf8()).object();
        QCOMPARE(req.value("feedContent").toString(), QStringLiteral("hello"));
    }
};

VEXLO_TEST_MAIN(TestCoveredKeys)
#include "tst_covered_keys.moc"
