// Delayed work asked for from a worker thread: it runs, once, on the main thread after the delay.
#include "base/uikit/KZExtension.h"
#include "platform/core/MainQueue.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace vexlo;

class TestMainQueueThreads : public QObject {
    Q_OBJECT
private slots:
    void delayedWorkFromAWorkerRunsOnTheMainThread_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<double>("delaySeconds");
        QTest::newRow("performAfterDelay with a delay") << "performAfterDelay" << 0.02;
        QTest::newRow("performAfterDelay with no delay") << "performAfterDelay" << 0.0;
        QTest::newRow("MainQueue::after") << "after" << 0.02;
    }
    void delayedWorkFromAWorkerRunsOnTheMainThread() {
        QFETCH(QString, entry);
        QFETCH(double, delaySeconds);
        std::atomic<int> runs{0};
        std::atomic<bool> onMain{false};
        auto work = [&] {
            onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            ++runs;
        };
        // A worker with no event loop of its own, as a global queue's thread would be.
        QThread* worker = QThread::create([&] {
            if (entry == u"after")
                platform::MainQueue::after(qint64(delaySeconds * 1000), work);
            else
                KZExtension::performAfterDelay(delaySeconds, work);
        });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_COMPARE(runs.load(), 1);
        QVERIFY(onMain.load());
    }
};

VEXLO_TEST_CORE_MAIN(TestMainQueueThreads)
#include "tst_main_queue_threads.moc"
