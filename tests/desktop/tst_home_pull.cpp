// Pull to refresh on the home list, through the X server: a drag that starts on a product card (not
// on a gap of the list) loads the home page again and opens no page; so does the wheel scrolled up
// at the top.
#include "DesktopPoints.h"
#include "DesktopSession.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace vexlo;

namespace {

const QString kHomePath = QStringLiteral("/api/cfloanmoney/show");

// The seeded home page: a 164-point banner, the ticker and plan rows (100) and the newcomer card
// (200) with their 10-point footers, the 40-point header of the products, then the first product
// card (145 high), whose top part shows above the tab bar.
constexpr QPoint kProductCard{120, 164 + 100 + 10 + 200 + 10 + 40 + 40};

// Pages the web engine asked for (the app's own requests, banner images among them, do not count).
int requestsForPages(test::SandboxProcess& sandbox) {
    int count = 0;
    for (const QJsonValue& value : sandbox.requestLog())
        count += test::DesktopSession::header(value.toObject(), QStringLiteral("Accept")).contains(u"text/html");
    return count;
}

} // namespace

class TestHomePull : public QObject {
    Q_OBJECT
private:
    test::DesktopSession m_session;
    // The rows around the first product card as they look at rest, banners left out (they turn).
    QImage m_restingList;

    QImage listRows(const QImage& window) const {
        return window.copy(QRect(0, kProductCard.y() - 60, window.width(), 120));
    }
    // The list back at rest at the top: a refresh has ended and no page was pushed over the home.
    bool waitForListAtRest() {
        return m_session.waitForScreen([&](const QImage& window) { return listRows(window) == m_restingList; }, 15000);
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_session.start(), "the desktop session did not start");
        QVERIFY2(m_session.waitForMark(QStringLiteral("home_ready")), qPrintable(m_session.appOutput()));
        QCOMPARE(m_session.sandbox().requestsTo(kHomePath).size(), 1);
        const QImage window = m_session.screenshot();
        QVERIFY(!window.isNull());
        m_restingList = listRows(window);
    }
    void cleanupTestCase() { m_session.stop(); }

    void dragOnAProductCardRefreshes() {
        // Down by twice the header's height and more; the pointer may leave the window on the way.
        QVERIFY(m_session.drag(kProductCard, kProductCard + QPoint(0, 180), 18));
        QTRY_COMPARE_WITH_TIMEOUT(m_session.sandbox().requestsTo(kHomePath).size(), 2, 15000);
        m_session.screenshot(QStringLiteral("desktop-home-pulled.png"));
        // The refresh ends with the list back where it was, and the release tapped nothing.
        QVERIFY2(waitForListAtRest(), "the list did not come back to rest after the pull");
        QCOMPARE(requestsForPages(m_session.sandbox()), 0);
    }

    void wheelUpAtTheTopRefreshes() {
        // No refresh runs now: one turn of three clicks up passes the pull distance, and refreshing
        // starts once the wheel rests.
        QVERIFY2(waitForListAtRest(), "a refresh still runs");
        const qsizetype before = m_session.sandbox().requestsTo(kHomePath).size();
        QVERIFY(m_session.wheel(kProductCard, -3));
        QTRY_COMPARE_WITH_TIMEOUT(m_session.sandbox().requestsTo(kHomePath).size(), before + 1, 15000);
        // Once the list is at rest again, a tap would have pushed its page already: none came.
        QVERIFY2(waitForListAtRest(), "the list did not come back to rest after the wheel");
        QCOMPARE(requestsForPages(m_session.sandbox()), 0);
    }
};

VEXLO_TEST_MAIN(TestHomePull)
#include "tst_home_pull.moc"
