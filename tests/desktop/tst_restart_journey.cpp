// A restart as scripts/run makes it on a machine whose desktop has no keyring: the app runs through
// `scripts/with-keyring --keep DIR`, a keyring of its own kept in DIR. Sign in, set a pattern, quit,
// start again the same way: the app asks for the pattern, and the pattern opens it.
#include "DesktopPoints.h"
#include "DesktopSession.h"

#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vexlo;
namespace points = test::points;

namespace {

const QString kPhone = QStringLiteral("13912345671");
const QString kPassword = QStringLiteral("right99");
constexpr int kWaitMs = 20000;

using points::gridPoint;
using points::kSettingGridTop;
using points::kVerifyGridTop;
// Along the top row, then down the right column.
const QList<int> kPattern{0, 1, 2, 5, 8};

} // namespace

class TestRestartJourney : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_keyringHome;
    test::DesktopSession m_session;

    bool draw(int gridTop) { return m_session.drawPattern(kPattern, gridTop); }

    // The white setting screen (white to its edges, no tab bar) with the grid's points drawn.
    bool showsSettingGrid(const QImage& image) {
        for (const QPoint& blank : {QPoint(5, 5), QPoint(5, 400), QPoint(5, points::kHeight - 5)}) {
            if (!test::DesktopSession::near(image.pixelColor(blank), Qt::white, 2))
                return false;
        }
        // Each point is a grey ring while nothing is drawn: a row through its middle crosses it.
        for (int tag : {0, 4, 8}) {
            const QPoint middle = gridPoint(tag, kSettingGridTop);
            bool ring = false;
            for (int x = middle.x() - 30; x <= middle.x() + 30 && !ring; ++x) {
                const QColor c = image.pixelColor(x, middle.y());
                ring = !test::DesktopSession::near(c, Qt::white, 16) && std::abs(c.red() - c.blue()) < 24;
            }
            if (!ring)
                return false;
        }
        return true;
    }

    // The small indicator above the grid shows the first drawing in blue.
    static bool indicatorShowsDrawing(const QImage& image) {
        for (int y = 65; y < 115; ++y) {
            for (int x = 150; x < 225; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.blue() - c.red() > 100)
                    return true;
            }
        }
        return false;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_keyringHome.isValid());
        m_session.appLauncher() = {QStringLiteral(VEXLO_SOURCE_DIR "/scripts/with-keyring"), QStringLiteral("--keep"),
                                   m_keyringHome.filePath(QStringLiteral("keyring"))};
        QVERIFY2(m_session.start(), "the desktop session did not start");
        QVERIFY(!m_session.sandbox().makeTicket(kPhone, kPassword).isEmpty());
        QVERIFY2(m_session.waitForMark(QStringLiteral("home_ready")), qPrintable(m_session.appOutput()));
    }
    void cleanupTestCase() { m_session.stop(); }

    void patternAskedAfterRestart() {
        QVERIFY(m_session.signInFromAccountTab(kPhone, kPassword));

        // A first sign-in asks for a pattern, drawn twice; the screen goes once the keyring has it.
        QVERIFY2(m_session.waitForScreen([this](const QImage& image) { return showsSettingGrid(image); }, kWaitMs),
                 "no gesture setting screen after the sign-in");
        QVERIFY(draw(kSettingGridTop));
        // The first drawing is kept while the grid resets for the second.
        QVERIFY2(m_session.waitForScreen(
                     [this](const QImage& image) { return indicatorShowsDrawing(image) && showsSettingGrid(image); },
                     kWaitMs),
                 "the first drawing was not taken");
        QVERIFY(draw(kSettingGridTop));
        QVERIFY2(m_session.waitForScreen([this](const QImage& image) { return !showsSettingGrid(image); }, kWaitMs),
                 "the setting screen stayed after the second drawing");
        m_session.screenshot(QStringLiteral("desktop-restart-pattern-set.png"));

        // Quit (the keyring's bus and daemon end with the app), then start again through the same folder.
        m_session.stopApp();
        QVERIFY2(m_session.restartApp(), "the app did not start again");
        QVERIFY2(m_session.waitForScreen(test::DesktopSession::showsAccountLoginLink, kWaitMs),
                 "no pattern asked after the restart: the sign-in was lost");
        m_session.screenshot(QStringLiteral("desktop-restart-pattern-asked.png"));

        // The pattern opens the app.
        QVERIFY(draw(kVerifyGridTop));
        QVERIFY2(m_session.waitForScreen(
                     [](const QImage& image) { return !test::DesktopSession::showsAccountLoginLink(image); }, kWaitMs),
                 "the pattern did not open the app");
    }
};

VEXLO_TEST_MAIN(TestRestartJourney)
#include "tst_restart_journey.moc"
