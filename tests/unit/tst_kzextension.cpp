/*
 * Checks the colour, time, scheduling and image helpers of KZExtension and TimeInterval, mostly
 * through data-driven Qt Test slots. The timing slots install a ManualClock so that advancing it,
 * not real time, decides when delayed work is due. Each timing slot uninstalls the clock before
 * returning, because the clock lives on that slot's stack. Image slots paint coloured regions into
 * a source image; which colours survive in the result shows what the helper kept, scaled or cut.
 */
#include "base/uikit/KZExtension.h"
#include "base/uikit/TimeInterval.h"
#include "platform/core/Clock.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <limits>

using namespace vexlo;

class KZExtensionTest : public QObject {
    Q_OBJECT

private slots:
    void colorWithInt_data() {
        QTest::addColumn<quint32>("argb");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        // Each row splits the 32-bit value into bytes from the top. For example, 0x80FF0000 gives
        // alpha 0x80 = 128, red 0xFF = 255, and zero green and blue. The row with four distinct
        // bytes catches any swapped channel.
        QTest::newRow("theme orange") << 0xFFFF6622u << 255 << 255 << 102 << 34;
        QTest::newRow("hairline grey") << 0xFFCCCCCCu << 255 << 204 << 204 << 204;
        QTest::newRow("half transparent red") << 0x80FF0000u << 128 << 255 << 0 << 0;
        QTest::newRow("transparent black") << 0x00000000u << 0 << 0 << 0 << 0;
        QTest::newRow("separate fields") << 0x01020304u << 1 << 2 << 3 << 4;
    }

    void colorWithInt() {
        QFETCH(quint32, argb);
        QFETCH(int, alpha);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        const QColor color = KZExtension::colorWithInt(argb);
        QCOMPARE(color.alpha(), alpha);
        QCOMPARE(color.red(), red);
        QCOMPARE(color.green(), green);
        QCOMPARE(color.blue(), blue);
    }

    void colorWithSignedInt() {
        // Callers holding the value as a signed number get the same colour from its bit pattern.
        const qint32 negative = qint32(0xFFFF6622u);
        // Converting back to quint32 keeps the bit pattern, so the result must equal the orange of
        // the first row.
        QCOMPARE(KZExtension::colorWithInt(quint32(negative)), QColor(255, 102, 34, 255));
    }

    void timeDescription_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // Seconds are rounded to the nearest whole second before splitting: 125.4 becomes 125,
        // shown as 2:05, while 125.5 becomes 126, shown as 2:06. 3599.5 rounds to 3600 and must
        // carry all the way to 1:00:00. The hour field only appears from one hour up. Hours are
        // not folded into days, so 90061 = 25·3600 + 61 reads 25:01:01.
        QTest::newRow("zero") << 0.0 << "0:00";
        QTest::newRow("two minutes five") << 125.4 << "2:05";
        QTest::newRow("half rounds up") << 125.5 << "2:06";
        QTest::newRow("an hour and more") << 3725.0 << "1:02:05";
        QTest::newRow("seconds carry into the minute") << 59.6 << "1:00";
        QTest::newRow("minutes carry into the hour") << 3599.5 << "1:00:00";
        QTest::newRow("carry inside an hour") << 3719.7 << "1:02:00";
        QTest::newRow("a day counts as hours") << 90061.0 << "25:01:01";
        // Negative and NaN inputs both fall back to the zero text.
        QTest::newRow("negative counts as none") << -5.0 << "0:00";
        QTest::newRow("not a number counts as none") << std::numeric_limits<double>::quiet_NaN() << "0:00";
    }

    void timeDescription() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(TimeInterval::timeDescriptionOfTimeInterval(seconds), text);
    }

    void components_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");
        QTest::newRow("zero") << 0.0 << 0 << 0 << 0;
        // Unlike the description, components truncate the fraction: 125.9 gives 0 h 2 min 5 s. A
        // negative span makes every component negative: -3725 gives -1, -2 and -5.
        QTest::newRow("fraction is cut") << 125.9 << 0 << 2 << 5;
        QTest::newRow("hours") << 3725.0 << 1 << 2 << 5;
        QTest::newRow("backwards") << -3725.0 << -1 << -2 << -5;
    }

    void components() {
        QFETCH(double, seconds);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, second);
        const auto c = TimeInterval::componetsWithTimeInterval(seconds);
        QCOMPARE(c.year, 0);
        QCOMPARE(c.day, 0);
        QCOMPARE(c.hour, hour);
        QCOMPARE(c.minute, minute);
        QCOMPARE(c.second, second);
    }

    void componentsOfAFewDays() {
        const auto c = TimeInterval::componetsWithTimeInterval(3 * 86400.0 + 7);
        // A daylight-saving change in the span may move an hour between days and hours.
        QVERIFY(c.day == 3 || c.day == 2);
        QCOMPARE(c.second, 7);
    }

    void performAfterDelayFollowsTheClock() {
        platform::ManualClock clock;
        platform::Clock::install(&clock);
        int runs = 0;
        // A delay of 1.0 seconds is 1000 clock milliseconds. Advancing 999 is not enough; the next
        // millisecond fires the work once. The further 5000 ms shows the work is one-shot.
        KZExtension::performAfterDelay(1.0, [&] { ++runs; });
        clock.advance(999);
        QCOMPARE(runs, 0);
        clock.advance(1);
        QCOMPARE(runs, 1);
        clock.advance(5000);
        QCOMPARE(runs, 1);
        platform::Clock::install(nullptr);
    }

    void performAfterDelayZeroRunsLaterNeverInside_data() {
        QTest::addColumn<double>("delay");
        // Zero, negative and NaN delays are all expected to act as an immediate hop to the main
        // thread.
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -1.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    }

    void performAfterDelayZeroRunsLaterNeverInside() {
        QFETCH(double, delay);
        platform::ManualClock clock; // no advance needed: a zero hop is a plain main-queue post
        platform::Clock::install(&clock);
        bool ran = false;
        QThread* thread = nullptr;
        KZExtension::performAfterDelay(delay, [&] {
            ran = true;
            thread = QThread::currentThread();
        });
        // The first check proves the work does not run synchronously inside the call. QTRY_VERIFY
        // then spins the event loop until it runs, and the recorded thread must be the
        // application's main thread.
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
        QCOMPARE(thread, QCoreApplication::instance()->thread());
        platform::Clock::install(nullptr);
    }

    void performAfterDelayWithoutBlockDoesNothing() {
        platform::ManualClock clock;
        platform::Clock::install(&clock);
        // A null pointer and an empty function must both be ignored. No timer is registered, and
        // after advancing the clock and draining posted events nothing runs.
        KZExtension::performAfterDelay(0.5, nullptr);
        KZExtension::performAfterDelay(0.0, {});
        QCOMPARE(clock.pendingTimers(), 0);
        clock.advance(1000);
        QVERIFY(test::drainPostedEvents());
        platform::Clock::install(nullptr);
    }

    void performAfterDelayDropsWorkOfAGoneContext() {
        platform::ManualClock clock;
        platform::Clock::install(&clock);
        bool ran = false;
        auto* context = new QObject;
        KZExtension::performAfterDelay(
            1.0, [&] { ran = true; }, context);
        // The context is deleted before the delay elapses, so work tied to it must be dropped when
        // the clock reaches 1000 ms.
        delete context;
        clock.advance(1000);
        QVERIFY(!ran);
        platform::Clock::install(nullptr);
    }

    void asyncRunsOffTheMainThread() {
        QSemaphore done;
        QThread* thread = nullptr;
        KZExtension::async([&] {
            thread = QThread::currentThread();
            done.release();
        });
        // Waits up to ten seconds for the background block, then checks that it ran off the main
        // thread. The null call afterwards must simply be accepted.
        QVERIFY(done.tryAcquire(1, 10000));
        QVERIFY(thread != QCoreApplication::instance()->thread());
        KZExtension::async(nullptr);
    }

    // For 200×100 into 100×100 the height already fits, so nothing is scaled and 50 pixels are cut
    // from each side. The red strip at x 50–54 moves to x 0–4, covering the point (2, 50).
    void scalingAndCropping_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<QRect>("kept");
        QTest::addColumn<QList<QRect>>("cut");
        QTest::addColumn<QPoint>("keptAt");
        // The source is blue; a red strip marks what must stay at the edge, green what must be cut.
        QTest::newRow("wide crops 50 from each side")
            << QSize(200, 100) << QSize(100, 100) << QRect(50, 0, 5, 100)
            << QList<QRect>{QRect(0, 0, 50, 100), QRect(150, 0, 50, 100)} << QPoint(2, 50);
        QTest::newRow("tall crops 50 top and bottom")
            << QSize(100, 200) << QSize(100, 100) << QRect(0, 50, 100, 5)
            << QList<QRect>{QRect(0, 0, 100, 50), QRect(0, 150, 100, 50)} << QPoint(50, 2);
        // With matching proportions nothing is cropped. 640×480 halves to 320×240, so the 40×40
        // red corner becomes 20×20 and still covers (10, 10).
        QTest::newRow("same proportions only shrink")
            << QSize(640, 480) << QSize(320, 240) << QRect(0, 0, 40, 40) << QList<QRect>{} << QPoint(10, 10);
        QTest::newRow("same size is copied")
            << QSize(100, 100) << QSize(100, 100) << QRect(0, 0, 10, 10) << QList<QRect>{} << QPoint(5, 5);
    }

    void scalingAndCropping() {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        QFETCH(QRect, kept);
        QFETCH(QList<QRect>, cut);
        QFETCH(QPoint, keptAt);
        QImage image(source, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QPainter painter(&image);
        painter.fillRect(kept, Qt::red);
        for (const QRect& rect : cut)
            painter.fillRect(rect, Qt::green);
        painter.end();

        const QImage scaled = KZExtension::imageByScalingAndCroppingForSize(image, QSizeF(target));
        QCOMPARE(scaled.size(), target);
        QCOMPARE(scaled.pixelColor(keptAt), QColor(Qt::red));
        // The bottom-right pixel lies outside every painted region in all rows, so it must stay
        // blue. Counting strongly green pixels proves each cut area was removed rather than
        // squeezed into the result.
        QCOMPARE(scaled.pixelColor(target.width() - 1, target.height() - 1), QColor(Qt::blue));
        int green = 0;
        for (int y = 0; y < scaled.height(); ++y)
            for (int x = 0; x < scaled.width(); ++x)
                green += scaled.pixelColor(x, y).green() > 128 ? 1 : 0;
        QCOMPARE(green, 0);
    }

    void scalingCannotBeDone_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSizeF>("target");
        QTest::newRow("no image") << QSize() << QSizeF(100, 100);
        QTest::newRow("empty target") << QSize(10, 10) << QSizeF(0, 100);
        QTest::newRow("negative target") << QSize(10, 10) << QSizeF(-5, -5);
    }

    void scalingCannotBeDone() {
        QFETCH(QSize, source);
        QFETCH(QSizeF, target);
        QImage image;
        if (source.isValid()) {
            image = QImage(source, QImage::Format_ARGB32);
            image.fill(Qt::red);
        }
        // QTest fails the slot if this exact debug message is not emitted. So for a missing
        // source, a zero width or a negative size, the helper must both log the message and return
        // a null image.
        QTest::ignoreMessage(QtDebugMsg, "could not scale image");
        QVERIFY(KZExtension::imageByScalingAndCroppingForSize(image, target).isNull());
    }

    void imagesByColourAndByName() {
        // A colour yields a 1×1 image of that colour. Names resolve with or without the .png
        // suffix, while an unknown or empty name gives a null image.
        const QImage pixel = KZExtension::createImageWithColor(KZExtension::colorWithInt(0xFFFF6622));
        QCOMPARE(pixel.size(), QSize(1, 1));
        QCOMPARE(pixel.pixelColor(0, 0), QColor(255, 102, 34));

        QVERIFY(!KZExtension::imageNamed(QStringLiteral("showTip_icon_sucess")).isNull());
        QVERIFY(!KZExtension::imageNamed(QStringLiteral("network_error.png")).isNull());
        QVERIFY(KZExtension::imageNamed(QStringLiteral("no_such_image.png")).isNull());
        QVERIFY(KZExtension::imageNamed(QString()).isNull());
    }

    void composedImage() {
        const QImage big = KZExtension::imageNamed(QStringLiteral("network_error.png"));
        const QImage composed = KZExtension::createNewImageWithBigImageString(
            QStringLiteral("network_error.png"), QStringLiteral("showTip_icon_sucess.png"));
        // The composite keeps the big image's device-independent size. An unknown big-image name
        // yields a null composite.
        QCOMPARE(composed.deviceIndependentSize(), big.deviceIndependentSize());
        // The small picture's white ring is drawn over the big one from the top-left corner.
        QCOMPARE(composed.pixelColor(46, 6).rgb(), QColor(Qt::white).rgb());
        QVERIFY(KZExtension::createNewImageWithBigImageString(QStringLiteral("missing"), QStringLiteral("x")).isNull());
    }
};

VEXLO_TEST_CORE_MAIN(KZExtensionTest)
#include "tst_kzextension.moc"
