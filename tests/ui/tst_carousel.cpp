// The banner carousel, driven as a user does (clicks, mouse drags) with the clock in the test's hand,
// and the image download cache against a small HTTP server on loopback.
#include "home/ImageScrollView.h"
#include "home/PageControl.h"
#include "home/PagingScrollView.h"
#include "platform/core/Clock.h"
#include "platform/ui/ImageDownloadCache.h"
#include "platform/ui/ViewTags.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vexlo;

namespace {

// Page width in pixels. Every expected offset and frame below is a multiple of it; for example,
// page 2 starts at 750.
constexpr int kW = 375;
constexpr int kH = 164;

// Serves a PNG, a 404 and a body that is no image, and keeps every request's header block.
class ImageServer : public QObject {
public:
    // Encodes one 40x20 red PNG up front, then answers each connection once its header block has
    // arrived. QTcpServer::listen picks a free loopback port by default, and url() reads it back.
    ImageServer() {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            // Loops because one newConnection signal can leave several connections pending.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                // Owned by the handler: a connection that closes before a whole request leaks nothing.
                auto data = std::make_shared<QByteArray>();
                // Bytes can arrive in pieces, so data collects them until the blank line that ends
                // the headers. Only the header block is looked at, and it is cleared after
                // answering so a further request starts afresh.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, data] {
                    data->append(socket->readAll());
                    if (!data->contains("\r\n\r\n"))
                        return;
                    answer(socket, *data);
                    data->clear();
                });
                // answer() closes each socket, so every answered socket is deleted along with its
                // lambda and the shared buffer.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        server.listen(QHostAddress::LocalHost);
    }

    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(QLatin1String(path));
    }

    QTcpServer server;
    QByteArray png;
    // Every header block answered, in order. Tests count these to tell cache hits from fetches and
    // scan them for headers.
    QList<QByteArray> requests;

private:
    void answer(QTcpSocket* socket, const QByteArray& head) {
        requests << head;
        // The path is the second space-separated token of the request line; for example, "GET
        // /banner.png HTTP/1.1" gives /banner.png. Any path starting with /banner gets the PNG.
        const QByteArray path = head.split(' ').value(1);
        QByteArray status = "200 OK";
        QByteArray body;
        QByteArray type = "image/png";
        if (path.startsWith("/banner"))
            body = png;
        else if (path == "/text")
            body = "this is no image", type = "text/plain";
        else
            status = "404 Not Found", body = "missing", type = "text/plain";
        // Content-Length together with Connection: close tells the client where the body ends
        // before the server closes its side.
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
};

QStringList addresses(int n) {
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("banner-%1").arg(i); // not web addresses: placeholders only, no traffic
    return list;
}

// Pages carry tag 1000 + position, with position -1 for the wrap page before the first image. The
// result is null when no QLabel has that tag.
QLabel* page(ImageScrollView& carousel, int position) {
    return qobject_cast<QLabel*>(platform::viewWithTag(carousel.bgScrollView(), 1000 + position));
}

} // namespace

class TestCarousel : public QObject {
    Q_OBJECT

    platform::ManualClock m_clock;
    std::unique_ptr<ImageScrollView> m_carousel;
    QTemporaryDir m_cacheDir;

    // Replaces any earlier carousel, then waits for exposure before setting the list so the pages
    // are laid out at the real size. qFatal is used because QVERIFY cannot return from a function
    // that returns a reference.
    ImageScrollView& make(int n, bool loop = false) {
        m_carousel = std::make_unique<ImageScrollView>();
        m_carousel->setGeometry(0, 0, kW, kH);
        m_carousel->show();
        if (!QTest::qWaitForWindowExposed(m_carousel.get()))
            qFatal("carousel window not exposed");
        m_carousel->setLoopShow(loop);
        m_carousel->setImageArray(addresses(n));
        return *m_carousel;
    }

    qreal offsetX() const { return m_carousel->bgScrollView()->contentOffset().x(); }

    // A finger drag across the visible page, released at the end.
    void drag(int fromX, int dx, bool release = true) {
        // Moves in five equal steps so the view sees a drag and not a tap; for example, fromX 300
        // with dx -100 passes 280, 260, 240, 220 and 200. With release false the finger stays
        // down, so the mid-drag state can be checked.
        QWidget* surface = m_carousel->bgScrollView();
        const int y = kH / 2;
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(fromX, y));
        const int steps = 5;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(surface, QPoint(fromX + dx * i / steps, y));
        if (release)
            QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(fromX + dx, y));
    }

private slots:
    void initTestCase() {
        platform::Clock::install(&m_clock);
        // The cache writes to a temporary directory that is removed with the test object. It is
        // shared by all the cache tests, so each uses its own addresses where that matters.
        platform::ImageDownloadCache::shared().setDiskDirectory(m_cacheDir.path());
    }
    void cleanupTestCase() {
        m_carousel.reset();
        platform::Clock::install(nullptr);
    }
    void cleanup() { m_carousel.reset(); }

    void threeImagesStandOnFivePagesWithWrapPages() {
        ImageScrollView& c = make(3);
        // Three images give five pages at positions -1 to 3: the last image, then 0, 1, 2, and
        // then the first image again.
        QCOMPARE(c.imageViewArray().size(), 5);
        const QList<int> shownImage = {2, 0, 1, 2, 0};
        for (int p = -1; p <= 3; ++p) {
            QLabel* view = page(c, p);
            QVERIFY2(view, qPrintable(QStringLiteral("no page at %1").arg(p)));
            QCOMPARE(platform::viewTag(view), 1000 + p);
            QCOMPARE(PagingScrollView::contentFrame(view), QRectF(p * kW, 0, kW, kH));
            QCOMPARE(c.getImageViewImageIndex(view), shownImage.at(p + 1));
            QVERIFY2(view->pixmap().isNull() == false, "placeholder shown");
        }
        // Insets of one page on each side let the view scroll onto the two wrap pages, while
        // contentSize covers only the three real pages.
        QCOMPARE(c.bgScrollView()->contentInset().left, qreal(kW));
        QCOMPARE(c.bgScrollView()->contentInset().right, qreal(kW));
        QCOMPARE(c.bgScrollView()->contentSize(), QSizeF(3 * kW, kH));
        // A layout pass rebuilds the pages at the same index.
        c.setImgIndex(2);
        // Resizing twice forces layout passes. These must keep index 2 at offset 2*kW = 750 and
        // still leave exactly five pages.
        c.resize(kW, kH + 1);
        c.resize(kW, kH);
        QCOMPARE(c.imgIndex(), 2);
        QCOMPARE(offsetX(), qreal(2 * kW));
        QCOMPARE(c.imageViewArray().size(), 5);
    }

    void oneImageNeverSlidesEvenWithAStartPending() {
        ImageScrollView& c = make(3, true);
        c.setShowPageControl(true);
        c.setShowPageCount(true);
        // 2000 ms into the 5000 ms wait before the first automatic step, so the start is still
        // pending when the list shrinks.
        m_clock.advance(2000);
        // The list drops to one image while the 5-second start is still pending.
        c.setImageArray(addresses(1));
        // With one image there is a single page with no insets, and both indicators stay hidden
        // even though they were turned on.
        QCOMPARE(c.imageViewArray().size(), 1);
        QCOMPARE(PagingScrollView::contentFrame(page(c, 0)), QRectF(0, 0, kW, kH));
        QCOMPARE(c.bgScrollView()->contentInset().left, 0.0);
        QCOMPARE(c.bgScrollView()->contentSize(), QSizeF(kW, kH));
        QVERIFY(c.pageControl()->isHidden());
        QVERIFY(c.countLabel()->isHidden());
        // 30 s would cover six step intervals, yet no timer may start and the offset must stay at
        // 0.
        m_clock.advance(30'000);
        QVERIFY(!c.hasTimer());
        QCOMPARE(offsetX(), 0.0);
        QCOMPARE(c.imgIndex(), 0);
        // An empty list changes nothing.
        c.setImageArray({});
        // An empty list is ignored, and the old single image stays.
        QCOMPARE(c.imageArray().size(), 1);
        QCOMPARE(c.imageViewArray().size(), 1);
    }

    void pagesOnEveryFiveSecondsAndWraps() {
        ImageScrollView& c = make(3, true);
        QList<qint64> reported;
        c.setScrollImageIndexBlock([&](qint64 i) { reported << i; });
        // At 4999 ms nothing has started. The 5000th ms starts the step animation, and
        // kStepAnimationMs later the index reads 1.
        m_clock.advance(4999);
        QVERIFY(!c.hasTimer());
        QCOMPARE(c.imgIndex(), 0);
        m_clock.advance(1);
        QVERIFY(c.hasTimer());
        QVERIFY(c.bgScrollView()->isAnimating());
        m_clock.advance(ImageScrollView::kStepAnimationMs);
        QCOMPARE(c.imgIndex(), 1);
        QCOMPARE(offsetX(), qreal(kW));
        QCOMPARE(c.pageControl()->currentPage(), 1);
        // Steps start every 5 seconds from the first one.
        m_clock.advance(5000 - ImageScrollView::kStepAnimationMs - 1);
        // One ms before the next interval ends, the first animation is over and the index is still
        // 1.
        QVERIFY(!c.bgScrollView()->isAnimating());
        QCOMPARE(c.imgIndex(), 1);
        m_clock.advance(1 + ImageScrollView::kStepAnimationMs);
        QCOMPARE(c.imgIndex(), 2);
        // From the last image the step lands on the wrap page and jumps back to the first.
        m_clock.advance(5000 - ImageScrollView::kStepAnimationMs + 150);
        QVERIFY(offsetX() > 2 * kW);
        m_clock.advance(150);
        QCOMPARE(c.imgIndex(), 0);
        QCOMPARE(offsetX(), 0.0);
        QCOMPARE(c.pageControl()->currentPage(), 0);
        // Each landed image is reported once, in order, and the wrap position is reported as index
        // 0.
        QCOMPARE(reported, (QList<qint64>{1, 2, 0}));
        // Turning looping off stops the timer at once, so 20 s later the index has not moved.
        c.setLoopShow(false);
        QVERIFY(!c.hasTimer());
        m_clock.advance(20'000);
        QCOMPARE(c.imgIndex(), 0);
    }

    void dragPausesAndResumesFiveSecondsAfterSettling() {
        ImageScrollView& c = make(3, true);
        // The first step lands on index 1 once 5000 + kStepAnimationMs have passed.
        m_clock.advance(5000 + ImageScrollView::kStepAnimationMs);
        QCOMPARE(c.imgIndex(), 1);
        drag(300, -100, false);
        QVERIFY(c.isDraging());
        // Dragging left 100 px from index 1 gives kW + 100 = 475 while the finger stays down.
        QCOMPARE(offsetX(), qreal(kW + 100));
        m_clock.advance(20'000);
        QCOMPARE(offsetX(), qreal(kW + 100)); // no automatic step while the finger is down
        // The release point equals the last move point (300 - 100 = 200). The 100 px pull is under
        // half a page, so settling returns to kW.
        QTest::mouseRelease(c.bgScrollView(), Qt::LeftButton, {}, QPoint(200, kH / 2));
        m_clock.advance(PagingScrollView::kSettleMs);
        QVERIFY(!c.isDraging());
        QCOMPARE(offsetX(), qreal(kW));
        QCOMPARE(c.imgIndex(), 1);
        // The five-second wait restarts once the drag has settled: after 4999 ms the index is
        // still 1, and the next ms starts the step.
        m_clock.advance(4999);
        QCOMPARE(c.imgIndex(), 1);
        m_clock.advance(1 + ImageScrollView::kStepAnimationMs);
        QCOMPARE(c.imgIndex(), 2);
        m_clock.advance(5000);
        QCOMPARE(c.imgIndex(), 0);
    }

    // The offsets are read while the finger is still down. Dragging right a whole page from index
    // 0 reaches -375, the wrap page, which the view turns into 2*kW showing index 2. A 280 px drag
    // stays at -280 but is nearest the wrap page, so it also gives 2. 120 px left is under half of
    // 375, so the index stays 0, while 200 px passes the middle.
    void dragSetsTheNearestImage_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("index");
        QTest::addColumn<qreal>("offset");
        QTest::newRow("a third of a page on stays") << 0 << -120 << 0 << qreal(120);
        QTest::newRow("past the middle shows the next") << 0 << -200 << 1 << qreal(200);
        QTest::newRow("back from the first exactly one page wraps to the last") << 0 << kW << 2 << qreal(2 * kW);
        QTest::newRow("back from the first most of a page gives the last, never -1") << 0 << 280 << 2 << qreal(-280);
        QTest::newRow("on from the last exactly one page wraps to the first") << 2 << -kW << 0 << 0.0;
    }
    void dragSetsTheNearestImage() {
        QFETCH(int, start);
        QFETCH(int, dx);
        QFETCH(int, index);
        QFETCH(qreal, offset);
        ImageScrollView& c = make(3);
        c.setShowPageCount(true);
        c.setImgIndex(start);
        QList<qint64> reported;
        c.setScrollImageIndexBlock([&](qint64 i) { reported << i; });
        // Starts at the left edge for a rightward drag and at kW - 1 for a leftward one, so the
        // whole drag stays on the surface.
        drag(dx > 0 ? 0 : kW - 1, dx, false);
        QCOMPARE(c.imgIndex(), index);
        QCOMPARE(offsetX(), offset);
        QCOMPARE(c.pageControl()->currentPage(), index);
        QCOMPARE(c.countLabel()->text(), QStringLiteral("%1/3").arg(index + 1));
        QVERIFY(!reported.isEmpty());
        for (qint64 i : reported)
            QVERIFY2(i >= 0 && i < 3, "an index outside the list was reported");
        QTest::mouseRelease(c.bgScrollView(), Qt::LeftButton, {}, QPoint(kW / 2, kH / 2));
        m_clock.advance(PagingScrollView::kSettleMs);
        QVERIFY(!c.isDraging());
        QVERIFY(c.imgIndex() >= 0 && c.imgIndex() < 3);
    }

    // The offset is set directly, not scrolled: -kW is the wrap page before the first image and
    // 3*kW the one after the last. A tap must report the image that page shows.
    void tapReportsTheImageOfThePage_data() {
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<qint64>("index");
        QTest::newRow("first page") << 0.0 << qint64(0);
        QTest::newRow("third page") << qreal(2 * kW) << qint64(2);
        QTest::newRow("wrap page before the first shows the last") << qreal(-kW) << qint64(2);
        QTest::newRow("wrap page after the last shows the first") << qreal(3 * kW) << qint64(0);
    }
    void tapReportsTheImageOfThePage() {
        QFETCH(qreal, offset);
        QFETCH(qint64, index);
        struct Delegate : ImageScrollViewDelegate {
            QList<qint64> taps;
            void selectImageIndex(qint64 i) override { taps << i; }
        } delegate;
        ImageScrollView& c = make(3);
        QList<qint64> taps;
        // Installed after the pages were made, as the home screen does.
        c.setSelectImageIndexBlock([&](qint64 i) { taps << i; });
        // Both the block and the delegate must receive the one tap exactly once.
        c.setDelegate(&delegate);
        c.bgScrollView()->setContentOffset(QPointF(offset, 0));
        QTest::mouseClick(c.bgScrollView(), Qt::LeftButton, {}, QPoint(kW / 2, kH / 2));
        QCOMPARE(taps, QList<qint64>{index});
        QCOMPARE(delegate.taps, QList<qint64>{index});
        // The delegate is a local that dies when this function returns, while the carousel lives
        // until cleanup, so it is detached first.
        c.setDelegate(nullptr);
    }

    void indicatorsFollowTheirFlags() {
        ImageScrollView& c = make(5);
        // Both indicators stay hidden until their flags are set.
        QVERIFY(c.pageControl()->isHidden());
        QVERIFY(c.countLabel()->isHidden());
        c.setShowPageCount(true);
        c.setShowPageControl(true);
        c.setImgIndex(2);
        QVERIFY(c.countLabel()->isVisible());
        QVERIFY(c.pageControl()->isVisible());
        QCOMPARE(c.countLabel()->text(), QStringLiteral("3/5"));
        QCOMPARE(c.pageControl()->numberOfPages(), 5);
        QCOMPARE(c.pageControl()->currentPage(), 2);
        // The page control sits 50 px in from each side and is 20 px tall at the bottom: x 50,
        // width 275, y 144.
        QCOMPARE(c.pageControl()->geometry(), QRect(50, kH - 20, kW - 100, 20));
        c.setShowPageControl(false);
        QVERIFY(c.pageControl()->isHidden());
        // A shorter list wraps the old index onto itself.
        c.setImageArray(addresses(2));
        // Index 2 wraps to 0 on a two-image list, and the count label follows it.
        QCOMPARE(c.imgIndex(), 0);
        QCOMPARE(c.countLabel()->text(), QStringLiteral("1/2"));
    }

    void cacheShowsPlaceholderThenTheImageWithoutAcceptHeader() {
        ImageServer server;
        QVERIFY(server.server.isListening());
        auto& cache = platform::ImageDownloadCache::shared();
        QPixmap placeholder(10, 10);
        placeholder.fill(Qt::gray);
        QLabel first;
        QSignalSpy done(&cache, &platform::ImageDownloadCache::finished);
        // The placeholder is applied at once, before any network reply.
        cache.setImage(&first, server.url("/banner.png"), placeholder);
        QCOMPARE(first.pixmap().size(), QSize(10, 10));
        QVERIFY(done.wait(10'000));
        // The second argument of finished is true when the image arrived and decoded.
        QCOMPARE(done.first().at(1).toBool(), true);
        QCOMPARE(first.pixmap().size(), QSize(40, 20));
        QCOMPARE(first.pixmap().toImage().pixelColor(5, 5), QColor(Qt::red));
        QCOMPARE(server.requests.size(), 1);
        // The request must carry no Accept header line at all.
        for (const QByteArray& line : server.requests.first().split('\n'))
            QVERIFY2(!line.toLower().startsWith("accept:"), line.constData());
        // Cached by address: a second view gets it at once from memory; from disk once a worker has
        // read it, the placeholder until then. Neither asks the server again.
        QLabel second;
        cache.setImage(&second, server.url("/banner.png"), placeholder);
        QCOMPARE(second.pixmap().size(), QSize(40, 20));
        // Drops only the memory copy. The disk copy from the first download stays, so the third
        // view is served without a new request.
        cache.clearMemory();
        done.clear();
        QLabel third;
        cache.setImage(&third, server.url("/banner.png"), placeholder);
        QCOMPARE(third.pixmap().size(), QSize(10, 10));
        QVERIFY(done.wait(10'000));
        QCOMPARE(done.first().at(1).toBool(), true);
        QCOMPARE(third.pixmap().size(), QSize(40, 20));
        QCOMPARE(server.requests.size(), 1);

        // The carousel's pages load through the same cache.
        ImageScrollView& c = make(1);
        // The address is already cached, so the page shows the 40x20 image as soon as the list is
        // set.
        c.setImageArray({server.url("/banner.png")});
        QCOMPARE(page(c, 0)->pixmap().size(), QSize(40, 20));
    }

    // A cached file that is no picture any more (cut short, overwritten) is fetched again, and views
    // that went while it was read cost nothing.
    void unreadableCachedFileIsFetchedAgain() {
        ImageServer server;
        auto& cache = platform::ImageDownloadCache::shared();
        QPixmap placeholder(10, 10);
        placeholder.fill(Qt::gray);
        // A different path from /banner.png, so the first load here must reach the server even
        // though the cache directory is shared.
        const QString address = server.url("/banner-cached.png");
        QSignalSpy done(&cache, &platform::ImageDownloadCache::finished);
        {
            QLabel first;
            cache.setImage(&first, address, placeholder);
            QVERIFY(done.wait(10'000));
        }
        QCOMPARE(server.requests.size(), 1);
        // Overwrites every cached file with bytes that do not decode, so the next read from disk
        // fails.
        for (const QFileInfo& file : QDir(m_cacheDir.path()).entryInfoList(QDir::Files)) {
            QFile f(file.filePath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("not a picture");
        }
        // Without this, the memory copy would be served and the disk file never read.
        cache.clearMemory();
        {
            // Gone before its read ends.
            QLabel gone;
            // The label is destroyed right after asking, while its read may still be running.
            cache.setImage(&gone, address, placeholder);
        }
        done.clear();
        QLabel view;
        cache.setImage(&view, address, placeholder);
        QVERIFY(done.wait(10'000));
        QCOMPARE(done.last().at(1).toBool(), true);
        QCOMPARE(view.pixmap().size(), QSize(40, 20));
        // Two requests in all: the first download and one refetch after the unreadable file.
        QCOMPARE(server.requests.size(), 2);
    }

    // The 404 and the non-image body reach the server and finish as failures. The file: address
    // and the empty one are refused before any request, so nothing is pending.
    void cacheFailureKeepsThePlaceholder_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("requested");
        QTest::newRow("404") << "/missing.png" << true;
        QTest::newRow("body is no image") << "/text" << true;
        QTest::newRow("not a web address") << "file:///etc/passwd" << false;
        QTest::newRow("empty") << "" << false;
    }
    void cacheFailureKeepsThePlaceholder() {
        QFETCH(QString, address);
        QFETCH(bool, requested);
        ImageServer server;
        // Rows starting with a slash are paths on the test server; the others are used as they
        // stand.
        const QString url = address.startsWith(QLatin1Char('/')) ? server.url(address.toLatin1().constData()) : address;
        auto& cache = platform::ImageDownloadCache::shared();
        QPixmap placeholder(10, 10);
        placeholder.fill(Qt::gray);
        QLabel view;
        QSignalSpy done(&cache, &platform::ImageDownloadCache::finished);
        cache.setImage(&view, url, placeholder);
        if (requested) {
            QVERIFY(done.wait(10'000));
            QCOMPARE(done.first().at(1).toBool(), false);
        } else {
            QCOMPARE(cache.pendingDownloads(), 0);
        }
        QCOMPARE(view.pixmap().size(), QSize(10, 10));
        QCOMPARE(server.requests.size(), requested ? 1 : 0);
    }

    // Asks for two addresses on one view in a row: the first would give a picture, and the second
    // is a 404.
    void aReusedViewKeepsOnlyItsLastAddress() {
        ImageServer server;
        auto& cache = platform::ImageDownloadCache::shared();
        QPixmap placeholder(10, 10);
        placeholder.fill(Qt::gray);
        QLabel view;
        QSignalSpy done(&cache, &platform::ImageDownloadCache::finished);
        cache.setImage(&view, server.url("/banner-late.png"), placeholder);
        cache.setImage(&view, server.url("/missing-now.png"), placeholder);
        // Waits for both finished signals, so the first image has had its chance to land. The view
        // must still show the placeholder because only its last address counts.
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 10'000);
        QCOMPARE(view.pixmap().size(), QSize(10, 10));
    }
};

VEXLO_TEST_MAIN(TestCarousel)
#include "tst_carousel.moc"
