// The app on a virtual display, reached only through the X server: its window has the phone's size,
// the home page came from the sandbox, and a click on the account tab without a ticket brings the
// login screen.
#include "DesktopPoints.h"
#include "DesktopSession.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QtTest>

using namespace vexlo;

class TestWindow : public QObject {
    Q_OBJECT
private:
    test::DesktopSession m_session;

private slots:
    void initTestCase() { QVERIFY2(m_session.start(), "the desktop session did not start"); }
    void cleanupTestCase() { m_session.stop(); }

    void windowHasThePhoneSizeAndItsHomePage() {
        QVERIFY(m_session.windowId() != 0);
        QCOMPARE(m_session.windowSize(), QSize(375, 667));
        QVERIFY2(m_session.waitForMark(QStringLiteral("home_ready")), qPrintable(m_session.appOutput()));
        QVERIFY(!m_session.sandbox().requestsTo(QStringLiteral("/api/cfloanmoney/show")).isEmpty());
        QVERIFY(!m_session.screenshot(QStringLiteral("desktop-home.png")).isNull());
    }

    void accountTabWithoutATicketShowsTheLoginScreen() {
        QVERIFY(m_session.click(test::points::kAccountTab));
        QVERIFY2(m_session.waitForColor(test::points::kLoginPhoneField, Qt::white) &&
                     m_session.waitForColor(test::points::kLoginPageBackground, test::points::kLoginBackground),
                 "no login screen after a click on the account tab");
        m_session.screenshot(QStringLiteral("desktop-login.png"));
    }
};

VEXLO_TEST_MAIN(TestWindow)
#include "tst_window.moc"
