// The feedback screen without a network: the 300-character limit and its counter, the empty-text
// tip, the photo strip's layout for 0 to 3 photos, the sheet that leads to the picker, and the order
// in which a large library's decodes run.
#include "base/uikit/ShowTipManager.h"
#include "base/uikit/TipHud.h"
#include "feedback/FeedbackViewController.h"
#include "feedback/MessagePhotoMenuItem.h"
#include "feedback/MessagePhotoView.h"
#include "feedback/XPKAssetGroupViewController.h"
#include "feedback/XPKAssetPickerController.h"
#include "feedback/XPKAssetViewCell.h"
#include "feedback/XPKAssetViewController.h"
#include "platform/core/Clock.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/PhotoLibrary.h"
#include "support/PhotoFolder.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <atomic>

using namespace vexlo;

namespace {

QStringList tipTexts() {
    QStringList texts;
    for (TipHud* hud : TipHud::hudsInView(platform::AppWindow::keyWindow()))
        texts << hud->labelText() << hud->detailsText();
    return texts;
}

} // namespace

class TestFeedbackScreen : public QObject {
    Q_OBJECT
private:
    platform::ManualClock m_clock;
    std::unique_ptr<platform::PhoneWindow> m_window;
    QPointer<FeedbackViewController> m_screen;

private slots:
    void initTestCase() {
        platform::Clock::install(&m_clock);
        ShowTipManager::installRequestHooks();
    }

    void cleanupTestCase() { platform::Clock::install(nullptr); }

    void init() {
        m_window = std::make_unique<platform::PhoneWindow>();
        auto* navigation = new platform::NavigationController(new platform::ViewController);
        m_window->setRootViewController(navigation);
        m_window->show();
        m_screen = new FeedbackViewController;
        navigation->pushViewController(m_screen, true);
    }

    void cleanup() {
        qunsetenv("VEXLO_SCREEN_SIZE");
        m_window.reset();
        m_clock.advance(2000);
        test::drainPostedEvents();
    }

    void textLimit_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("keyboardCloses");
        const QString a299 = QString(299, QLatin1Char('a'));
        QTest::newRow("299 characters stay") << a299 << a299 << false;
        QTest::newRow("the 300th closes the keyboard") << a299 + "b" << a299 + "b" << true;
        QTest::newRow("350 pasted keep the first 300")
            << QString(350, QChar(0x4E2D)) << QString(300, QChar(0x4E2D)) << true;
        // A pair would straddle unit 300: it goes whole, never by half.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("surrogate pair across the limit") << a299 + emoji + "x" << a299 << true;
        QTest::newRow("surrogate pair ending at the limit")
            << QString(298, QLatin1Char('a')) + emoji + "x" << QString(298, QLatin1Char('a')) + emoji << true;
    }

    void textLimit() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(bool, keyboardCloses);
        QCOMPARE(m_screen->limitLabel()->text(), QStringLiteral("0/300"));
        QPlainTextEdit* input = m_screen->contentTextView();
        input->setFocus();
        QTRY_VERIFY(input->hasFocus());
        input->insertPlainText(typed);
        QCOMPARE(input->toPlainText(), kept);
        QCOMPARE(m_screen->limitLabel()->text(), QStringLiteral("%1/300").arg(kept.size()));
        QCOMPARE(!input->hasFocus(), keyboardCloses);
    }

    void emptyTextOnlyTips() {
        QTest::mouseClick(m_screen->submitButton(), Qt::LeftButton);
        QVERIFY(tipTexts().contains(FeedbackViewController::kEmptyTextTip));
        QVERIFY(!m_screen->isSubmitting());
        QVERIFY(m_screen->submitButton()->isEnabled());
    }

    void stripLayout_data() {
        QTest::addColumn<int>("photos");
        QTest::addColumn<QList<int>>("tileX");
        QTest::addColumn<int>("addX"); // -1: no add button
        QTest::addColumn<int>("contentWidth");
        QTest::newRow("none") << 0 << QList<int>{} << 20 << 111;
        QTest::newRow("one") << 1 << QList<int>{10} << 116 << 202;
        QTest::newRow("two") << 2 << QList<int>{10, 106} << 212 << 293;
        QTest::newRow("three") << 3 << QList<int>{10, 106, 202} << -1 << 293;
    }

    void stripLayout() {
        QFETCH(int, photos);
        QFETCH(QList<int>, tileX);
        QFETCH(int, addX);
        QFETCH(int, contentWidth);
        test::PhotoFolder folder;
        QList<platform::PhotoAsset> assets;
        for (int i = 0; i < photos; ++i)
            assets << platform::PhotoAsset{folder.addPhoto(QStringLiteral("%1.jpg").arg(i), {20, 20}, Qt::red, i), {}};
        MessagePhotoView* strip = m_screen->photoView();
        strip->initlizerScrollView(assets);
        QList<int> xs;
        for (MessagePhotoMenuItem* item : strip->items())
            xs << item->x();
        std::sort(xs.begin(), xs.end());
        QCOMPARE(xs, tileX);
        QCOMPARE(strip->addButton() ? strip->addButton()->x() : -1, addX);
        QCOMPARE(strip->contentSize().width(), contentWidth);
        // Nothing is cut: the add button whole, each tile's image view to its bottom.
        const QRect shown = strip->photoContentView()->rect();
        if (QAbstractButton* add = strip->addButton())
            QVERIFY(shown.contains(add->geometry()));
        for (MessagePhotoMenuItem* item : strip->items()) {
            QCOMPARE(item->frame(), QRect(item->x(), 0, 86, 86));
            QCOMPARE(item->imageViewFrame(), QRect(0, 5, 86, 86));
            QVERIFY(item->rect().contains(item->imageViewFrame()));
            QVERIFY(shown.contains(item->geometry()));
        }
    }

    // Two photos and the add button, whole, at each screen size.
    void stripAtEachScreenSize_data() {
        QTest::addColumn<QString>("size");
        QTest::newRow("375x667") << QStringLiteral("375x667");
        QTest::newRow("320x480") << QStringLiteral("320x480");
    }

    void stripAtEachScreenSize() {
        QFETCH(QString, size);
        cleanup();
        qputenv("VEXLO_SCREEN_SIZE", size.toLatin1());
        init();
        test::PhotoFolder folder;
        QList<platform::PhotoAsset> assets;
        for (int i = 0; i < 2; ++i)
            assets << platform::PhotoAsset{folder.addPhoto(QStringLiteral("%1.jpg").arg(i), {40, 30}, Qt::blue, i), {}};
        MessagePhotoView* strip = m_screen->photoView();
        strip->initlizerScrollView(assets);
        QWidget* content = strip->photoContentView();
        QVERIFY(strip->addButton());
        QCOMPARE(strip->addButton()->geometry(), QRect(212, 5, 86, 86));
        QVERIFY(content->rect().contains(strip->addButton()->geometry()));
        QVERIFY(content->parentWidget()->rect().contains(content->geometry()));
        for (MessagePhotoMenuItem* item : strip->items())
            QVERIFY(content->rect().contains(item->geometry().topLeft() + item->imageViewFrame().bottomRight()));
        QTRY_VERIFY(!strip->items().first()->contentImage().isNull());
        test::saveScreenshot(m_window.get(), QStringLiteral("feedback-strip-%1.png").arg(size));
    }

    void sheetOpensThePickerAndCancelLeavesTheStrip() {
        test::PhotoFolder folder;
        folder.addPhoto(QStringLiteral("x.jpg"), {20, 20}, Qt::red, 1);
        MessagePhotoView* strip = m_screen->photoView();
        // The sheet's cancel changes nothing.
        QTest::mouseClick(strip->addButton(), Qt::LeftButton);
        platform::ActionSheet* sheet = platform::ActionSheet::shownIn(m_window.get());
        QVERIFY(sheet);
        QCOMPARE(sheet->buttonAt(0)->text(), MessagePhotoView::kLocalPhotoTitle);
        QTest::mouseClick(sheet->buttonAt(sheet->cancelButtonIndex()), Qt::LeftButton);
        QCOMPARE(m_screen->presentedViewController(), nullptr);
        QCOMPARE(strip->items().size(), 0);

        QTest::mouseClick(strip->addButton(), Qt::LeftButton);
        sheet = platform::ActionSheet::shownIn(m_window.get());
        QTest::mouseClick(sheet->buttonAt(0), Qt::LeftButton);
        auto* picker = qobject_cast<XPKAssetPickerController*>(m_screen->presentedViewController());
        QVERIFY(picker);
        QCOMPARE(picker->maximumNumberOfSelection, 3);
        QCOMPARE(picker->showEmptyGroups, false);
        QCOMPARE(picker, strip->imagePickerController());
    }

    // A few hundred large photos: a fast scroll through the grid leaves queued only the thumbnails
    // of the tiles in view, each once; the chosen photos' decodes go ahead of them; the grid's
    // leftovers go when the picker closes; and a quit leaves nothing queued, so only the decodes
    // running then are waited for. The peak memory stays bounded throughout.
    void chosenPhotosGoFirstAndQuitWaitsForNoQueue() {
        test::PhotoFolder folder;
        folder.addLargePhotos(QStringLiteral("IMG_"), 300, {3000, 2250});
        platform::PhotoLibrary* library = platform::PhotoLibrary::defaultLibrary();
        library->clearCache();
        const qint64 memoryBefore = test::peakResidentKb(true);

        MessagePhotoView* strip = m_screen->photoView();
        QTest::mouseClick(strip->addButton(), Qt::LeftButton);
        QTest::mouseClick(platform::ActionSheet::shownIn(m_window.get())->buttonAt(0), Qt::LeftButton);
        auto* picker = qobject_cast<XPKAssetPickerController*>(m_screen->presentedViewController());
        QVERIFY(picker);
        auto* groups = qobject_cast<XPKAssetGroupViewController*>(picker->topViewController());
        QVERIFY(groups);
        QTRY_COMPARE(groups->cells().size(), 1);
        XPKAssetViewController* grid = groups->openGroup(0);
        QVERIFY(grid);
        QTRY_VERIFY(!grid->visibleCells().isEmpty());

        // Only the tiles in view wait, each photo once, after a scroll from the end to the top and
        // back over the same rows: nothing left behind by a row that scrolled away or was re-bound.
        const auto tilesInView = [grid] {
            QStringList paths;
            for (XPKAssetViewCell* cell : grid->visibleCells()) {
                for (XPKAssetView* tile : cell->tiles())
                    paths << tile->asset().path;
            }
            return paths;
        };
        QScrollBar* scroll = grid->tableView()->verticalScrollBar();
        const qint64 droppedBefore = library->droppedDecodes();
        for (int value = scroll->maximum(); value >= 0; value -= 40)
            scroll->setValue(value);
        for (int value = 0; value < 800; value += 40)
            scroll->setValue(value);
        scroll->setValue(0);
        QStringList queued = library->queuedPaths();
        for (const QString& path : std::as_const(queued))
            QVERIFY2(tilesInView().contains(path), qPrintable(path));
        QCOMPARE(queued.removeDuplicates(), 0);
        QVERIFY(library->droppedDecodes() > droppedBefore);

        // Two photos in view chosen, while another screen waits for forty thumbnails: the chosen
        // photos' decodes are the first to run.
        auto otherScreen = std::make_unique<QObject>();
        for (const platform::PhotoAsset& asset : groups->groups().at(0).assets.mid(100, 40))
            library->requestThumbnail(asset, 200, otherScreen.get(), [](const QImage&) {});
        XPKAssetViewCell* top = grid->visibleCells().value(0);
        QVERIFY(top);
        QTest::mouseClick(top->tiles().at(0)->tapAssetView(), Qt::LeftButton);
        QTest::mouseClick(top->tiles().at(1)->tapAssetView(), Qt::LeftButton);
        const QStringList chosen{top->tiles().at(0)->asset().path, top->tiles().at(1)->asset().path};
        QSignalSpy prepared(m_screen.data(), &FeedbackViewController::photosPrepared);
        QTest::mouseClick(grid->selectCountButton(), Qt::LeftButton);
        QVERIFY(m_screen->isPreparingPhotos());
        queued = library->queuedPaths();
        const auto firstOther = std::find_if(queued.cbegin(), queued.cend(),
                                             [&chosen](const QString& path) { return !chosen.contains(path); });
        QVERIFY2(
            std::none_of(firstOther, queued.cend(), [&chosen](const QString& path) { return chosen.contains(path); }),
            qPrintable(queued.join(u' ')));
        QVERIFY(prepared.wait());
        QVERIFY(m_screen->submitButton()->isEnabled());
        QCOMPARE(m_screen->imageArray().size(), 2);
        QCOMPARE(m_screen->imageArray().first().size(), QSize(427, 320));
        // The other screen goes, the picker has closed: nothing waits any more.
        otherScreen.reset();
        QTRY_VERIFY(library->queuedPaths().isEmpty());

        // Back in the picker, a fast scroll queues the rows in view, forty more photos wait to be
        // prepared; then the application quits.
        QTest::mouseClick(strip->items().first(), Qt::LeftButton);
        QTest::mouseClick(platform::ActionSheet::shownIn(m_window.get())->buttonAt(0), Qt::LeftButton);
        QCOMPARE(picker->topViewController(), grid);
        library->clearCache();
        for (int value = scroll->maximum(); value >= 0; value -= 80)
            scroll->setValue(value);
        QObject waiting;
        for (const platform::PhotoAsset& asset : groups->groups().at(0).assets.mid(0, 40))
            library->requestImage(asset, &FeedbackViewController::preparedSize, &waiting, [](const QImage&) {});
        QVERIFY(library->queuedPaths().size() > platform::PhotoLibrary::kThreads);
        std::atomic<bool> quitting{false};
        std::atomic<int> startedAfterQuit{0};
        const auto counter = connect(
            library, &platform::PhotoLibrary::decodeStarted, library,
            [&quitting, &startedAfterQuit](const QString&) { startedAfterQuit += quitting ? 1 : 0; },
            Qt::DirectConnection);
        const auto quit = connect(qApp, &QCoreApplication::aboutToQuit, this, [&quitting] { quitting = true; });
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        disconnect(quit);
        QVERIFY(quitting);
        QVERIFY(library->queuedPaths().isEmpty());
        QVERIFY(library->pool()->waitForDone(30000));
        disconnect(counter);
        // Only a decode a worker had taken just before the quit may still begin.
        QVERIFY2(startedAfterQuit <= platform::PhotoLibrary::kThreads, qPrintable(QString::number(startedAfterQuit)));

        const qint64 peak = test::peakResidentKb();
        qInfo("peak resident %lld kB, %lld kB before the picker", peak, memoryBefore);
        // Two decodes at a time at a fraction of each photo's size, and the bounded thumbnail cache.
        if (test::kPeakMemoryChecked)
            QVERIFY2(peak < memoryBefore + 300 * 1024, qPrintable(QStringLiteral("peak resident %1 kB").arg(peak)));
    }
};

VEXLO_TEST_MAIN(TestFeedbackScreen)
#include "tst_feedback_screen.moc"
