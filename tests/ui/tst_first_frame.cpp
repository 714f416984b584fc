// Work held until the window's first frame: it runs once the window has been drawn, never before,
// whether it was asked for before or after the window's show, and never once the window is gone.
#include "platform/ui/FirstFrame.h"
#include "support/TestSupport.h"

#include <QPointer>
#include <QWidget>
#include <QtTest>

using namespace vexlo;

namespace {

class CountedPaints : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

class TestFirstFrame : public QObject {
    Q_OBJECT
private slots:
    void runsOnceTheWindowIsDrawn_data() {
        QTest::addColumn<bool>("askedBeforeShow");
        QTest::newRow("asked after the show") << false;
        QTest::newRow("asked before the show") << true;
    }

    void runsOnceTheWindowIsDrawn() {
        QFETCH(bool, askedBeforeShow);
        CountedPaints window;
        window.resize(120, 80);
        int runs = 0;
        int paintsWhenRun = -1;
        auto work = [&] {
            ++runs;
            paintsWhenRun = window.paints;
        };
        if (askedBeforeShow) {
            platform::FirstFrame::after(&window, work);
            QVERIFY(test::drainPostedEvents());
            QCOMPARE(runs, 0);
        }
        window.show();
        if (!askedBeforeShow)
            platform::FirstFrame::after(&window, work);
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        QVERIFY2(paintsWhenRun > 0, "the work ran before the window's first frame");

        // Later frames do not run it again; asked once drawn, it runs through the queue.
        window.update();
        QVERIFY(test::drainPostedEvents());
        QCOMPARE(runs, 1);
        platform::FirstFrame::after(&window, work);
        QCOMPARE(runs, 1);
        QTRY_COMPARE(runs, 2);
    }

    void droppedWhenTheWindowGoesFirst() {
        auto* window = new CountedPaints;
        int runs = 0;
        platform::FirstFrame::after(window, [&] { ++runs; });
        window->show();
        delete window;
        QVERIFY(test::drainPostedEvents());
        QCOMPARE(runs, 0);
    }
};

VEXLO_TEST_MAIN(TestFirstFrame)
#include "tst_first_frame.moc"
