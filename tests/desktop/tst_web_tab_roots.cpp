// The web tabs' roots on a real display, as a person uses them: a form on the help centre and on the
// asset page moves the tab's root to the form's answer; the back item brings the start page again,
// and so do a tap on another tab and back, and a tap on the tab already shown. Judged by the pictures
// of the window (the form's orange button in the row at the top of each start page) and by the
// requests the sandbox saw.
#include "DesktopPoints.h"
#include "DesktopSession.h"

#include "platform/core/SecureStore.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace vexlo;
namespace points = test::points;

namespace {

const QString kPhone = QStringLiteral("13912345671");
const QString kPassword = QStringLiteral("right99");
constexpr int kWaitMs = 30000;

// The start pages' form row is the first 44 points of the page, under the bar; its button is the
// row's last 100 points. Right of the button's centred text.
constexpr QPoint kFormButton{points::kWidth - 12, points::kBar + 8};
const QColor kOrange{0xFF, 0x66, 0x22};

} // namespace

class TestWebTabRoots : public QObject {
    Q_OBJECT
private:
    test::DesktopSession m_session;

    qsizetype requests(const QString& path) { return m_session.sandbox().requestsTo(path).size(); }
    bool startPageShown() { return m_session.waitForColor(kFormButton, kOrange, 24, kWaitMs); }
    bool startPageGone() {
        return m_session.waitForScreen(
            [](const QImage& image) { return !test::DesktopSession::near(image.pixelColor(kFormButton), kOrange, 24); },
            kWaitMs);
    }

    // From the start page: the form, then its answer in place of the start page.
    void postTheForm(const QString& answer) {
        const qsizetype before = requests(answer);
        QVERIFY(m_session.click(kFormButton));
        QTRY_VERIFY_WITH_TIMEOUT(requests(answer) == before + 1, kWaitMs);
        const QJsonObject post = m_session.sandbox().requestsTo(answer).last().toObject();
        QCOMPARE(post.value("method").toString(), QString("POST"));
        QVERIFY2(startPageGone(), "the form's answer did not show");
    }

    // The tab's root, moved by its form, comes back to `start` three ways.
    void comesBackThreeWays(const QPoint& tab, const QString& start, const QString& answer, const QString& name) {
        postTheForm(answer);
        m_session.screenshot(name + QStringLiteral("-answer.png"));
        QVERIFY(m_session.click(points::kBarLeftItem));
        QVERIFY2(startPageShown(), "the back item did not bring the start page");

        postTheForm(answer);
        qsizetype starts = requests(start);
        QVERIFY(m_session.click(points::kHomeTab));
        QVERIFY(m_session.click(tab));
        QTRY_VERIFY_WITH_TIMEOUT(requests(start) > starts, kWaitMs);
        QVERIFY2(startPageShown(), "showing the tab again did not bring the start page");

        postTheForm(answer);
        starts = requests(start);
        QVERIFY(m_session.click(tab));
        QTRY_VERIFY_WITH_TIMEOUT(requests(start) > starts, kWaitMs);
        QVERIFY2(startPageShown(), "a tap on the tab shown did not bring the start page");
        m_session.screenshot(name + QStringLiteral("-back.png"));
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_session.start(), "the desktop session did not start");
        QVERIFY(!m_session.sandbox().makeTicket(kPhone, kPassword).isEmpty());
        // A gesture pattern already kept for the user: the sign-in asks for none.
        bool written = false;
        platform::SecureStore::write(QStringLiteral("passwordGlock") + kPhone, QStringLiteral("kept"),
                                     [&](const platform::SecureStore::Result& result) { written = result.ok(); });
        QTRY_VERIFY_WITH_TIMEOUT(written, kWaitMs);
        QVERIFY2(m_session.waitForMark(QStringLiteral("home_ready")), qPrintable(m_session.appOutput()));
    }
    void cleanupTestCase() { m_session.stop(); }

    void helpCentreComesBackAfterItsSearch() {
        QVERIFY(m_session.click(points::kHelpTab));
        QTRY_VERIFY_WITH_TIMEOUT(requests(QStringLiteral("/help/help-center")) > 0, kWaitMs);
        QVERIFY2(startPageShown(), "no help centre");
        comesBackThreeWays(points::kHelpTab, QStringLiteral("/help/help-center"), QStringLiteral("/help/search/"),
                           QStringLiteral("desktop-help-root"));
    }

    void assetPageComesBackAfterItsQuery() {
        QVERIFY(m_session.signInFromAccountTab(kPhone, kPassword));
        QTRY_VERIFY_WITH_TIMEOUT(requests(QStringLiteral("/login/dologin")) == 1, kWaitMs);
        QVERIFY2(startPageShown(), "no asset page after signing in");
        comesBackThreeWays(points::kAccountTab, QStringLiteral("/cfconsumeraccount/showzichan"),
                           QStringLiteral("/cfconsumeraccount/detail/"), QStringLiteral("desktop-account-root"));
    }
};

VEXLO_TEST_MAIN(TestWebTabRoots)
#include "tst_web_tab_roots.moc"
