// SIGINT and SIGTERM reach the event loop as a Qt signal and leave the process running; a burst of
// them arrives whole and in order; once the watcher goes, the handlers it replaced are back.
#include "platform/core/QuitSignals.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

using namespace vexlo;
using platform::QuitSignals;

class QuitSignalsTest : public QObject {
    Q_OBJECT
private slots:
    void signalReachesTheEventLoop_data() {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void signalReachesTheEventLoop() {
        QFETCH(int, number);
        QuitSignals watch;
        QVERIFY(watch.isInstalled());
        QSignalSpy received(&watch, &QuitSignals::received);
        QCOMPARE(::raise(number), 0);
        // The handler only wrote a byte: nothing was emitted inside it.
        QCOMPARE(received.count(), 0);
        QVERIFY(received.wait(5000));
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toInt(), number);
    }

    void burstArrivesInOrder() {
        QuitSignals watch;
        QSignalSpy received(&watch, &QuitSignals::received);
        const QList<int> sent{SIGTERM, SIGINT, SIGINT, SIGTERM};
        for (int number : sent)
            QCOMPARE(::raise(number), 0);
        QTRY_COMPARE(received.count(), int(sent.size()));
        for (qsizetype i = 0; i < sent.size(); ++i)
            QCOMPARE(received.at(i).at(0).toInt(), sent.at(i));
    }

    void oneWatcherPerProcess() {
        QuitSignals first;
        QuitSignals second;
        QVERIFY(first.isInstalled());
        QVERIFY(!second.isInstalled());
    }

    void handlersComeBackWhenItGoes() {
        struct sigaction before {};
        QCOMPARE(::sigaction(SIGTERM, nullptr, &before), 0);
        { QuitSignals watch; }
        struct sigaction after {};
        QCOMPARE(::sigaction(SIGTERM, nullptr, &after), 0);
        QVERIFY(after.sa_handler == before.sa_handler);
        // And a new watcher takes them again.
        QuitSignals again;
        QVERIFY(again.isInstalled());
    }
};

VEXLO_TEST_CORE_MAIN(QuitSignalsTest)
#include "tst_quit_signals.moc"
