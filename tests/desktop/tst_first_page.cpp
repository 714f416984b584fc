// The first web page of a run, seen on a real display: a click on the help tab starts the web engine
// in the running app. The window stays the same native window all along (same id, never black) and
// the tap changes the picture on its own, before the page is there.
#include "DesktopPoints.h"
#include "DesktopSession.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QProcess>
#include <QtTest>

using namespace vexlo;

namespace {

// vexlo-frame-watch's `name value` lines.
QMap<QString, int> watchFigures(const QString& output) {
    QMap<QString, int> figures;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() == 2)
            figures.insert(parts[0], parts[1].toInt());
    }
    return figures;
}

} // namespace

class TestFirstPage : public QObject {
    Q_OBJECT
private:
    test::DesktopSession m_session;

private slots:
    void initTestCase() { QVERIFY2(m_session.start(), "the desktop session did not start"); }
    void cleanupTestCase() { m_session.stop(); }

    void helpTabKeepsTheWindowAndNeverShowsBlack() {
        QVERIFY2(m_session.waitForMark(QStringLiteral("home_ready")), qPrintable(m_session.appOutput()));
        const quint64 window = m_session.windowId();
        QVERIFY(window != 0);
        QVERIFY(m_session.sandbox().requestsTo(QStringLiteral("/help/help-center")).isEmpty());

        // The tap, and every picture of the window while the engine starts and the page loads.
        QProcess watch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_session.display());
        watch.setProcessEnvironment(env);
        const QPoint tab = test::points::kHelpTab;
        const int tabBarTop = test::points::kHeight - 49;
        watch.start(QStringLiteral(VEXLO_FRAME_WATCH_BIN),
                    {QStringLiteral("--window"), QString::number(window), QStringLiteral("--tap"),
                     QStringLiteral("%1,%2").arg(tab.x()).arg(tab.y()), QStringLiteral("--region"),
                     QStringLiteral("0,%1,%2,49").arg(tabBarTop).arg(test::points::kWidth), QStringLiteral("--watch"),
                     QStringLiteral("8000")});
        QVERIFY(watch.waitForFinished(60000));
        const QString output = QString::fromUtf8(watch.readAllStandardOutput());
        QVERIFY2(watch.exitCode() == 0, watch.readAllStandardError().constData());
        const QMap<QString, int> figures = watchFigures(output);

        QTRY_VERIFY_WITH_TIMEOUT(!m_session.sandbox().requestsTo(QStringLiteral("/help/help-center")).isEmpty(), 30000);
        QVERIFY2(figures.value(QStringLiteral("window_lost"), 1) == 0, qPrintable(output));
        QCOMPARE(m_session.windowId(), window);
        QVERIFY2(figures.value(QStringLiteral("frames")) > 0, qPrintable(output));
        QVERIFY2(figures.value(QStringLiteral("black_frames"), 1) == 0, qPrintable(output));
        // The selected tab showed in the tab bar.
        QVERIFY2(figures.value(QStringLiteral("feedback_ms"), -1) >= 0, qPrintable(output));
        m_session.screenshot(QStringLiteral("desktop-first-page.png"));
    }
};

VEXLO_TEST_MAIN(TestFirstPage)
#include "tst_first_page.moc"
