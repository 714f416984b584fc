// The photo picker over a private Pictures folder: albums and their counts, the refused and empty
// states, marking up to the limit, a window too narrow for one column, decoding (orientation, size,
// broken, huge and tall files) a grid of 500 photos that only builds the rows in view, and a hostile
// folder (links to pipes and to /dev/zero, tall strips) that must neither freeze the app nor fill its
// memory.
#include "base/uikit/ShowTipManager.h"
#include "base/uikit/TipHud.h"
#include "feedback/FeedbackViewController.h"
#include "feedback/XPKAssetGroupViewCell.h"
#include "feedback/XPKAssetGroupViewController.h"
#include "feedback/XPKAssetPickerController.h"
#include "feedback/XPKAssetViewController.h"
#include "platform/core/Clock.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/PhotoLibrary.h"
#include "support/PhotoFolder.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

using namespace vexlo;
using platform::PhotoAsset;
using platform::PhotoLibrary;

namespace {

// Records each delegate callback: every finish appends the delivered asset list in delivery order,
// and every cancel bumps a counter. init replaces it with a fresh instance so counts never carry
// over between tests.
struct PickerRecorder : XPKAssetPickerControllerDelegate {
    QList<QList<PhotoAsset>> finished;
    int cancelled = 0;
    void assetPickerController(XPKAssetPickerController*, const QList<PhotoAsset>& assets) override {
        finished << assets;
    }
    void assetPickerControllerDidCancel(XPKAssetPickerController*) override { ++cancelled; }
};

// Gathers both the label and the detail line of every tip in the key window, so a contains() check
// matches the tip's text on either line.
QStringList tipTexts() {
    QStringList texts;
    for (TipHud* hud : TipHud::hudsInView(platform::AppWindow::keyWindow()))
        texts << hud->labelText() << hud->detailsText();
    return texts;
}

// Reduces assets to bare file names in their original order, so comparisons check ordering without
// depending on the temporary folder's path.
QStringList fileNames(const QList<PhotoAsset>& assets) {
    QStringList names;
    for (const PhotoAsset& asset : assets)
        names << QFileInfo(asset.path).fileName();
    return names;
}

} // namespace

class TestPhotoPicker : public QObject {
    Q_OBJECT
private:
    // Installed as the global clock for the whole run; cleanup advances it by 2000 before draining
    // posted events.
    platform::ManualClock m_clock;
    // Recreated in each init and reset in cleanup after the window, so each test starts from an
    // empty Pictures folder.
    std::unique_ptr<test::PhotoFolder> m_folder;
    std::unique_ptr<platform::PhoneWindow> m_window;
    // QPointer reads null once its object is deleted, so a root or picker left from an earlier
    // test cannot be used as a dangling pointer.
    QPointer<platform::ViewController> m_root;
    QPointer<XPKAssetPickerController> m_picker;
    PickerRecorder m_recorder;
    // One temporary directory for the whole test object; together with m_pipeCount it gives every
    // pipe a new name (fifo0, fifo1, ...) across all tests.
    QTemporaryDir m_pipes;
    int m_pipeCount = 0;

    // The picker presented from the window's root, as the photo strip does; waits for its albums.
    XPKAssetGroupViewController* presentPicker() {
        // A new picker each call, parented to the root; the delegate and filter must be set before
        // it is presented.
        m_picker = new XPKAssetPickerController(m_root);
        m_picker->delegate = &m_recorder;
        // Accepts every asset, so only the picker's own rules decide what can be marked.
        m_picker->selectionFilter = [](const PhotoAsset&) { return true; };
        // The first controller on the picker's stack is the album list that is returned.
        auto* groups = qobject_cast<XPKAssetGroupViewController*>(m_picker->viewControllers().first());
        // The spy is created before presenting, so a groupsLoaded emitted synchronously during
        // presentation is still caught and the wait is skipped. Otherwise it waits up to 5000 ms.
        // A timeout is not checked here; the caller's later assertions fail instead.
        QSignalSpy loaded(groups, &XPKAssetGroupViewController::groupsLoaded);
        m_root->presentViewController(m_picker, true);
        if (loaded.isEmpty())
            loaded.wait(5000);
        return groups;
    }

    // Maps a flat photo index to a row (index / columns) and a tile (index % columns). For
    // example, with 4 columns index 41 is row 10, tile 1. A row that is not built gives a null
    // cell, and the QVERIFY2 then returns from this helper with the test marked failed.
    static void tap(XPKAssetViewController* grid, int index) {
        const int cols = grid->columns;
        XPKAssetViewCell* cell = grid->visibleCells().value(index / cols);
        QVERIFY2(cell, "row not in view");
        QTest::mouseClick(cell->tiles().at(index % cols)->tapAssetView(), Qt::LeftButton);
    }

    // A named pipe in a folder of its own, outside the Pictures folder; nobody ever writes to it.
    QString makePipe() {
        // The counter increments on every call, so names never repeat. If mkfifo fails, an empty
        // string is returned instead of a path.
        const QString path = m_pipes.filePath(QStringLiteral("fifo%1").arg(m_pipeCount++));
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    }

private slots:
    // Both hooks stay in place for every test; only the clock is uninstalled at the end.
    void initTestCase() {
        platform::Clock::install(&m_clock);
        ShowTipManager::installRequestHooks();
    }

    void cleanupTestCase() { platform::Clock::install(nullptr); }

    // The folder is created before the window, and the recorder is reset before any picker can
    // call it. The library cache is cleared once the new window is showing.
    void init() {
        m_folder = std::make_unique<test::PhotoFolder>();
        m_recorder = PickerRecorder();
        m_window = std::make_unique<platform::PhoneWindow>();
        m_root = new platform::ViewController;
        m_window->setRootViewController(m_root);
        m_window->show();
        PhotoLibrary::defaultLibrary()->clearCache();
    }

    // Undoes a screen size set by a test, destroys the window before the folder it reads, then
    // advances the clock and flushes posted events so deferred work from this test runs before the
    // next init.
    void cleanup() {
        qunsetenv("VEXLO_SCREEN_SIZE");
        m_window.reset();
        m_folder.reset();
        m_clock.advance(2000);
        test::drainPostedEvents();
    }

    // The last number given to addPhoto sets the order: the root album expects a (1) before b (2),
    // and Trip expects early (3), mid (5), late (9). This holds whatever the file names or
    // extensions are.
    void albumsListTheFolderThenEachSubfolderOldestFirst() {
        m_folder->addPhoto(QStringLiteral("b.jpg"), {40, 30}, Qt::red, 2);
        m_folder->addPhoto(QStringLiteral("a.jpg"), {40, 30}, Qt::green, 1);
        m_folder->addPhoto(QStringLiteral("late.png"), {40, 30}, Qt::blue, 9, QStringLiteral("Trip"));
        m_folder->addPhoto(QStringLiteral("early.jpg"), {40, 30}, Qt::blue, 3, QStringLiteral("Trip"));
        m_folder->addPhoto(QStringLiteral("mid.jpeg"), {40, 30}, Qt::blue, 5, QStringLiteral("Trip"));
        // A subfolder holding only a text file must not become an album, which leaves exactly two
        // cells.
        QDir(m_folder->path()).mkpath(QStringLiteral("Notes"));
        QFile notes(m_folder->path() + QStringLiteral("/Notes/readme.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a photo");
        notes.close();

        XPKAssetGroupViewController* groups = presentPicker();
        QCOMPARE(groups->title(), XPKAssetGroupViewController::kTitle);
        QCOMPARE(groups->cells().size(), 2); // the folder of notes lists nothing
        // The first album is the Pictures folder itself, titled with its own directory name.
        QCOMPARE(groups->cells().at(0)->textLabel()->text(), QFileInfo(m_folder->path()).fileName());
        QCOMPARE(groups->cells().at(0)->detailTextLabel()->text(), QStringLiteral("2"));
        QCOMPARE(groups->cells().at(1)->textLabel()->text(), QStringLiteral("Trip"));
        QCOMPARE(groups->cells().at(1)->detailTextLabel()->text(), QStringLiteral("3"));
        // The accessible name is the title directly followed by the count text, with no separator.
        QCOMPARE(groups->cells().at(1)->accessibleName(), QStringLiteral("Trip3 张照片"));
        // With albums present there is no empty-state background.
        QCOMPARE(groups->backgroundView(), nullptr);
        QCOMPARE(fileNames(groups->groups().at(0).assets), (QStringList{"a.jpg", "b.jpg"}));
        QCOMPARE(fileNames(groups->groups().at(1).assets), (QStringList{"early.jpg", "mid.jpeg", "late.png"}));

        // A tap on the album opens its grid with the footer count.
        QTest::mouseClick(groups->cells().at(1), Qt::LeftButton);
        // Tapping a cell pushes that album's grid onto the picker's stack.
        auto* grid = qobject_cast<XPKAssetViewController*>(m_picker->topViewController());
        QVERIFY(grid);
        QCOMPARE(grid->footerLabel()->text(), QStringLiteral("3 张照片"));
        QCOMPARE(grid->selectCountButton()->text(), QStringLiteral("完成(0)"));
        // Waits until the thumbnails of the rows in view have arrived before the test ends.
        QTRY_VERIFY(grid->visibleThumbnailsLoaded());
    }

    // Each setup names the background view's objectName that the picker is expected to show.
    void refusedAndEmptyStates_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("state");
        QTest::newRow("the Pictures path is a file: refused") << "file"
                                                              << "notAllowed";
        QTest::newRow("no Pictures folder at all: empty") << "missing"
                                                          << "noAssets";
        QTest::newRow("only files that are no pictures: empty") << "text"
                                                                << "noAssets";
    }

    // The "file" case points XDG_PICTURES_DIR at a regular file, and "missing" points it at a path
    // that does not exist. The remaining case leaves the folder in place and only puts a text file
    // in it. The temporary directory is deleted when the function returns.
    void refusedAndEmptyStates() {
        QFETCH(QString, setup);
        QFETCH(QString, state);
        QTemporaryDir other;
        if (setup == QLatin1String("file")) {
            const QString file = other.filePath(QStringLiteral("Pictures"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            qputenv("XDG_PICTURES_DIR", file.toUtf8());
        } else if (setup == QLatin1String("missing")) {
            qputenv("XDG_PICTURES_DIR", other.filePath(QStringLiteral("nothing-here")).toUtf8());
        } else {
            QFile f(m_folder->path() + QStringLiteral("/list.txt"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        XPKAssetGroupViewController* groups = presentPicker();
        QVERIFY(groups->backgroundView());
        QCOMPARE(groups->backgroundView()->objectName(), state);
        QCOMPARE(groups->cells().size(), 0);
        // Collects the text of every label inside the background view, whatever its layout.
        const QStringList texts = [&] {
            QStringList t;
            for (QLabel* label : groups->backgroundView()->findChildren<QLabel*>())
                t << label->text();
            return t;
        }();
        if (state == QLatin1String("notAllowed")) {
            QVERIFY(texts.contains(XPKAssetGroupViewController::kNotAllowedTitle));
            // Only the refused state clears the title; the empty state's title is not checked.
            QVERIFY(groups->title().isEmpty());
        } else {
            QVERIFY(texts.contains(XPKAssetGroupViewController::kNoAssetsTitle));
        }
        // Cancel still closes the picker.
        groups->dismiss();
        // Dismissing from the empty or refused state counts as exactly one cancel and leaves
        // nothing presented.
        QCOMPARE(m_recorder.cancelled, 1);
        QCOMPARE(m_root->presentedViewController(), nullptr);
    }

    // Five photos ordered 0 to 4, so grid index i holds p<i>.
    void marksStopAtThreeAndFinishInMarkingOrder() {
        for (int i = 0; i < 5; ++i)
            m_folder->addPhoto(QStringLiteral("p%1.jpg").arg(i), {60, 40}, Qt::darkCyan, i);
        XPKAssetGroupViewController* groups = presentPicker();
        XPKAssetViewController* grid = groups->openGroup(0);
        QVERIFY(grid);
        QTRY_VERIFY(grid->visibleThumbnailsLoaded());

        // Marks are placed out of grid order (4, then 0) to show that the finished list follows
        // marking order.
        tap(grid, 4);
        tap(grid, 0);
        QCOMPARE(grid->selectCountButton()->text(), QStringLiteral("完成(2)"));
        QVERIFY(!tipTexts().contains(XPKAssetPickerController::kLimitTip));
        tap(grid, 2);
        // At the third mark the button text drops its count, and the limit tip appears only now.
        QCOMPARE(grid->selectCountButton()->text(), QStringLiteral("完成"));
        QVERIFY(tipTexts().contains(XPKAssetPickerController::kLimitTip));
        // A fourth mark is refused; a mark can always be taken off.
        tap(grid, 1);
        // The fourth tap leaves the selection at three marks.
        QCOMPARE(grid->indexPathsForSelectedItems.size(), 3);
        // Removing a mark at the limit is still allowed and brings the count back to 2.
        tap(grid, 0);
        QCOMPARE(grid->selectCountButton()->text(), QStringLiteral("完成(2)"));
        tap(grid, 3);
        // p0 was unmarked, so it drops out, and p3 joins at the end: p4, p2, p3.
        QCOMPARE(fileNames(m_picker->indexPathsForSelectedItems), (QStringList{"p4.jpg", "p2.jpg", "p3.jpg"}));

        QTest::mouseClick(grid->selectCountButton(), Qt::LeftButton);
        // Finishing delivers exactly one call with the same order and dismisses the picker.
        QCOMPARE(m_recorder.finished.size(), 1);
        QCOMPARE(fileNames(m_recorder.finished.first()), (QStringList{"p4.jpg", "p2.jpg", "p3.jpg"}));
        QCOMPARE(m_root->presentedViewController(), nullptr);

        // Shown again, the picker is where it was, marks included.
        m_root->presentViewController(m_picker, true);
        QCOMPARE(m_picker->topViewController(), grid);
        QCOMPARE(grid->indexPathsForSelectedItems.size(), 3);
    }

    // Columns and x come from the one width of the table; the desktop's scroll bar neither narrows
    // the grid nor covers a mark: a thin indicator stands right of the marks.
    void gridAtEachScreenSize_data() {
        // Tiles step 80 apart. At 375 the row sits 28 further right than at 320, which centres the
        // width left over by four columns.
        QTest::addColumn<QString>("size");
        QTest::addColumn<QList<int>>("firstRowX");
        // 42 photos in 4 columns make 10 full rows plus one holding g40 and g41. That last row's
        // first tile sits at the second column's x.
        QTest::addColumn<int>("lastRowX"); // 42 photos: the last row holds 2
        QTest::newRow("320x480") << QStringLiteral("320x480") << QList<int>{1, 81, 161, 241} << 81;
        QTest::newRow("375x667: centred") << QStringLiteral("375x667") << QList<int>{29, 109, 189, 269} << 109;
    }

    // cleanup and init are rerun so the window is rebuilt after VEXLO_SCREEN_SIZE is set. The
    // variable is unset again at the end and in cleanup.
    void gridAtEachScreenSize() {
        QFETCH(QString, size);
        QFETCH(QList<int>, firstRowX);
        QFETCH(int, lastRowX);
        cleanup();
        qputenv("VEXLO_SCREEN_SIZE", size.toLatin1());
        init();
        // Names are zero-padded and each photo gets a different hue, so the saved screenshot tells
        // the tiles apart.
        for (int i = 0; i < 42; ++i)
            m_folder->addPhoto(QStringLiteral("g%1.jpg").arg(i, 2, 10, QLatin1Char('0')), {40, 40},
                               QColor::fromHsv((i * 23) % 360, 180, 220), i);
        XPKAssetGroupViewController* groups = presentPicker();
        XPKAssetViewController* grid = groups->openGroup(0);
        QVERIFY(grid);
        QTRY_VERIFY(grid->visibleThumbnailsLoaded());
        QCOMPARE(grid->columns, 4);
        QScrollArea* table = grid->tableView();
        // The table spans the full screen width, and the native scroll bar neither takes width
        // from the viewport nor shows.
        QCOMPARE(table->width(), platform::AppWindow::screenSize().width());
        QCOMPARE(table->viewport()->width(), table->width());
        QVERIFY(!table->verticalScrollBar()->isVisible());

        // The newest photos are in view: the last row, then the first.
        const int rows = grid->numberOfRows();
        // 42 / 4 rounded up gives 11 rows.
        QCOMPARE(rows, 11);
        // The grid opens scrolled to the bottom, where the newest photos are.
        QVERIFY(grid->visibleCells().contains(rows - 1));
        QCOMPARE(grid->visibleCells().value(rows - 1)->tiles().first()->x(), lastRowX);
        // Indexes 41 and 40 are row 10, tiles 1 and 0, so the screenshot shows two marks.
        tap(grid, 41);
        tap(grid, 40);
        QTRY_VERIFY(grid->visibleThumbnailsLoaded());
        test::saveScreenshot(m_window.get(), QStringLiteral("picker-%1.png").arg(size));

        // The overlay indicator mirrors the table's hidden scroll bar and follows a value change
        // at once, with no event loop turn.
        QScrollBar* indicator = grid->scrollIndicator();
        QVERIFY(indicator->isVisible());
        QCOMPARE(indicator->value(), table->verticalScrollBar()->value());
        table->verticalScrollBar()->setValue(0);
        QCOMPARE(indicator->value(), 0);
        QList<int> xs;
        XPKAssetViewCell* first = grid->visibleCells().value(0);
        QVERIFY(first);
        for (XPKAssetView* tile : first->tiles())
            xs << tile->x();
        QCOMPARE(xs, firstRowX);
        // Each mark ends 2 points in from its tile's right edge; the indicator starts after the last.
        const int lastMarkEnd = first->tiles().last()->geometry().right() + 1 - 2;
        QVERIFY2(indicator->geometry().left() >= lastMarkEnd,
                 qPrintable(QStringLiteral("%1 < %2").arg(indicator->geometry().left()).arg(lastMarkEnd)));
        // The indicator ends on the table's last pixel column.
        QCOMPARE(indicator->geometry().right(), table->width() - 1);
        qunsetenv("VEXLO_SCREEN_SIZE");
    }

    // The view is resized to 40 wide, narrower than one tile. The column count floors at 1 rather
    // than 0, giving 3 rows of one photo each.
    void narrowWindowStillShowsOneColumn() {
        for (int i = 0; i < 3; ++i)
            m_folder->addPhoto(QStringLiteral("n%1.jpg").arg(i), {30, 30}, Qt::magenta, i);
        XPKAssetGroupViewController* groups = presentPicker();
        XPKAssetViewController* grid = groups->openGroup(0);
        QVERIFY(grid);
        // The window narrows below one tile.
        grid->view()->resize(40, grid->view()->height());
        QCOMPARE(grid->columns, 1);
        QCOMPARE(grid->numberOfRows(), 3);
        // With one column, index 2 is row 2, tile 0.
        tap(grid, 2);
        QCOMPARE(grid->selectCountButton()->text(), QStringLiteral("完成(1)"));
    }

    void decode_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("stored");
        // A null QImage reports size 0x0, so every unreadable case expects QSize(0, 0).
        QTest::addColumn<QSize>("expected"); // invalid: unreadable
        QTest::newRow("wide 960x640 -> 480x320") << "plain" << QSize(960, 640) << QSize(480, 320);
        QTest::newRow("tall 640x960 -> 320x480") << "plain" << QSize(640, 960) << QSize(320, 480);
        QTest::newRow("small 300x200 unchanged") << "plain" << QSize(300, 200) << QSize(300, 200);
        // Worked example: 300x1000 scaled by 0.32 gives 96x320. 960x640 is halved to 480x320.
        QTest::newRow("tall and narrow 300x1000 -> 96x320") << "plain" << QSize(300, 1000) << QSize(96, 320);
        QTest::newRow("wide and low 1000x300 unchanged") << "plain" << QSize(1000, 300) << QSize(1000, 300);
        QTest::newRow("EXIF-rotated: upright and scaled") << "rotated" << QSize(640, 960) << QSize(320, 480);
        QTest::newRow("EXIF-rotated narrow: the rule reads it upright")
            << "rotated" << QSize(300, 1000) << QSize(96, 320);
        QTest::newRow("corrupt: unreadable") << "corrupt" << QSize() << QSize(0, 0);
        QTest::newRow("40000x40000 header: over the memory limit") << "huge" << QSize() << QSize(0, 0);
        QTest::newRow("vanished after listing") << "vanished" << QSize(100, 100) << QSize(0, 0);
        QTest::newRow("tall strip 64x480000: scaled to nothing") << "strip" << QSize(64, 480000) << QSize(0, 0);
        QTest::newRow("link to a pipe: no photo, no wait") << "pipe" << QSize() << QSize(0, 0);
        QTest::newRow("link to /dev/zero: no photo") << "zero" << QSize() << QSize(0, 0);
    }

    // Each kind is built by its own helper. "vanished" creates a normal photo and deletes it
    // before the request.
    void decode() {
        QFETCH(QString, kind);
        QFETCH(QSize, stored);
        QFETCH(QSize, expected);
        QString path;
        if (kind == QLatin1String("rotated"))
            path = m_folder->addRotatedPhoto(QStringLiteral("r.jpg"), stored, Qt::red, Qt::blue, 1);
        else if (kind == QLatin1String("corrupt"))
            path = m_folder->addCorrupt(QStringLiteral("c.jpg"), 1);
        else if (kind == QLatin1String("huge"))
            path = m_folder->addHuge(QStringLiteral("h.png"), 1);
        else if (kind == QLatin1String("strip"))
            path = m_folder->addStrip(QStringLiteral("s.png"), stored, 1);
        else if (kind == QLatin1String("pipe"))
            path = m_folder->addLink(QStringLiteral("p.jpg"), makePipe());
        else if (kind == QLatin1String("zero"))
            path = m_folder->addLink(QStringLiteral("z.png"), QStringLiteral("/dev/zero"));
        else
            path = m_folder->addPhoto(QStringLiteral("p.jpg"), stored, Qt::gray, 1);
        if (kind == QLatin1String("vanished"))
            QFile::remove(path);

        QImage result;
        bool answered = false;
        QObject context;
        // The lambda captures locals by reference; QTRY_VERIFY keeps the event loop turning until
        // it has run, so it never outlives result, answered or context.
        PhotoLibrary::defaultLibrary()->requestImage({path, {}}, &FeedbackViewController::preparedSize, &context,
                                                     [&](const QImage& image) {
                                                         result = image;
                                                         answered = true;
                                                     });
        QTRY_VERIFY(answered);
        QCOMPARE(result.size(), expected);
        // Samples the middle column one eighth from the top and one eighth from the bottom to
        // check the rotated photo's orientation.
        if (kind == QLatin1String("rotated")) {
            // Upright: red on top, blue below.
            const QColor top = result.pixelColor(result.width() / 2, result.height() / 8);
            const QColor bottom = result.pixelColor(result.width() / 2, result.height() * 7 / 8);
            QVERIFY2(top.red() > 200 && top.blue() < 60, qPrintable(top.name()));
            QVERIFY2(bottom.blue() > 200 && bottom.red() < 60, qPrintable(bottom.name()));
        }
    }

    // Links to pipes (as many as there are cores, and more) and to /dev/zero are no photos; twelve
    // 64 x 480000 strips show as small thumbnails. The grid fills, the window still paints, the
    // library's threads end, and the peak memory stays far below what the strips take whole.
    void hostileFolderNeitherFreezesNorFillsMemory() {
        // More pipes than the ideal thread count, so a decode that blocked on each pipe would tie
        // up every worker thread and stall the grid.
        const int pipes = QThread::idealThreadCount() + 2;
        for (int i = 0; i < pipes; ++i)
            m_folder->addLink(QStringLiteral("pipe%1.jpg").arg(i), makePipe());
        for (int i = 0; i < 3; ++i)
            m_folder->addLink(QStringLiteral("zero%1.png").arg(i), QStringLiteral("/dev/zero"));
        for (int i = 0; i < 12; ++i)
            m_folder->addStrip(QStringLiteral("strip%1.png").arg(i, 2, 10, QLatin1Char('0')), {64, 480000}, i);
        m_folder->addPhoto(QStringLiteral("plain.jpg"), {120, 90}, Qt::green, 20);
        // Reading taken before the picker opens, for the log line below.
        const qint64 before = test::peakResidentKb(true);

        XPKAssetGroupViewController* groups = presentPicker();
        QCOMPARE(groups->groups().size(), 1);
        // 12 strips plus plain.jpg give 13. None of the links to pipes or /dev/zero may be listed.
        QCOMPARE(groups->groups().at(0).assets.size(), 13);
        QVERIFY(fileNames(groups->groups().at(0).assets).filter(QStringLiteral("pipe")).isEmpty());
        QVERIFY(fileNames(groups->groups().at(0).assets).filter(QStringLiteral("zero")).isEmpty());
        QTest::mouseClick(groups->cells().at(0), Qt::LeftButton);
        auto* grid = qobject_cast<XPKAssetViewController*>(m_picker->topViewController());
        QVERIFY(grid);
        // Decoding twelve huge strips can be slow, hence the 120 s limit.
        QTRY_VERIFY_WITH_TIMEOUT(grid->visibleThumbnailsLoaded(), 120000);
        // A non-null grab shows the window can still paint while the decodes run.
        QVERIFY(!m_window->grab().isNull());

        // A pipe reached all the same (put there after the listing) is refused at once.
        bool answered = false;
        // Starts as a non-null 1x1 image, so isNull afterwards proves the reply replaced it with a
        // null image.
        QImage pipeImage(1, 1, QImage::Format_RGB32);
        QObject context;
        PhotoLibrary::defaultLibrary()->requestThumbnail(
            {m_folder->addLink(QStringLiteral("late.jpg"), makePipe()), {}}, 156, &context, [&](const QImage& image) {
                pipeImage = image;
                answered = true;
            });
        QTRY_VERIFY(answered);
        QVERIFY(pipeImage.isNull());
        // Every pool thread must finish within 30 s; a thread stuck reading a pipe would fail
        // this.
        QVERIFY(PhotoLibrary::defaultLibrary()->pool()->waitForDone(30000));

        const qint64 peak = test::peakResidentKb();
        qInfo("peak resident %lld kB, %lld kB before the picker", peak, before);
        // Twelve strips held whole would take 1.4 GB; two decodes at a time take about 250 MB.
        if (test::kPeakMemoryChecked)
            QVERIFY2(peak < 700 * 1024, qPrintable(QStringLiteral("peak resident %1 kB").arg(peak)));
    }

    // The context is deleted while its request is still pending, so its reply must never reach the
    // lambda.
    void repliesForAGoneContextAreDropped() {
        const QString path = m_folder->addPhoto(QStringLiteral("g.jpg"), {50, 50}, Qt::gray, 1);
        int calls = 0;
        auto context = std::make_unique<QObject>();
        PhotoLibrary::defaultLibrary()->requestThumbnail({path, {}}, 78, context.get(),
                                                         [&](const QImage&) { ++calls; });
        context.reset();
        // A later request on a live context is answered; the dropped one never is.
        bool later = false;
        QObject alive;
        PhotoLibrary::defaultLibrary()->requestThumbnail({path, {}}, 78, &alive, [&](const QImage&) { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(calls, 0);
    }

    void fiveHundredPhotosBuildOnlyTheRowsInView() {
        for (int i = 0; i < 500; ++i)
            m_folder->addPhoto(QStringLiteral("img%1.jpg").arg(i, 3, 10, QLatin1Char('0')), {120, 90},
                               QColor::fromHsv((i * 7) % 360, 200, 230), i);
        XPKAssetGroupViewController* groups = presentPicker();
        // The album cell shows the bare count.
        QCOMPARE(groups->cells().at(0)->detailTextLabel()->text(), QStringLiteral("500"));
        QTest::mouseClick(groups->cells().at(0), Qt::LeftButton);
        auto* grid = qobject_cast<XPKAssetViewController*>(m_picker->topViewController());
        QVERIFY(grid);
        // 500 photos in 4 columns fill exactly 125 rows, so the last row is full.
        QCOMPARE(grid->columns, 4); // 375 points wide
        QCOMPARE(grid->numberOfRows(), 125);
        QCOMPARE(grid->footerLabel()->text(), QStringLiteral("500 张照片"));
        QTRY_VERIFY(grid->visibleThumbnailsLoaded());
        // Only the rows in view are built, not all 125.
        QVERIFY(grid->visibleCells().size() <= 10);
        // The newest photos are in view: the last row holds them.
        QVERIFY(grid->visibleCells().contains(124));
        // The last tile of row 124 is img499; section('/', -1) takes the file name from the path.
        QCOMPARE(grid->visibleCells().value(124)->tiles().last()->asset().path.section('/', -1), "img499.jpg");
        // Index 499 is row 124, tile 3, and 498 is tile 2.
        tap(grid, 499);
        tap(grid, 498);
        QTRY_VERIFY(grid->visibleThumbnailsLoaded());
        QVERIFY(test::saveScreenshot(m_window.get(), QStringLiteral("picker.png")));

        // Scrolling to the top re-binds the same few rows instead of making new ones.
        grid->tableView()->verticalScrollBar()->setValue(0);
        QVERIFY(grid->visibleCells().contains(0));
        QVERIFY(grid->visibleCells().size() <= 10);
        // Counts every built cell under the table, including rows out of view, to show cells are
        // rebound rather than piling up.
        QCOMPARE(grid->tableView()->widget()->findChildren<XPKAssetViewCell*>().size() <= 12, true);
        QTRY_VERIFY(grid->visibleThumbnailsLoaded());
    }
};

VEXLO_TEST_MAIN(TestPhotoPicker)
#include "tst_photo_picker.moc"
