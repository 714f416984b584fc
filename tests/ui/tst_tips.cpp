/*
 * Tests the tip HUDs, loading overlays, network error view and view helpers inside a screen-sized
 * window with an F1F2F3 background. init makes that window the key window and installs a manual
 * clock, so each tip's one-second life passes only when the test calls advance(). cleanup resets
 * the window, clears the key window and uninstalls the clock, so every test starts with no huds or
 * overlays left over. ShowTipManager's request hooks are installed once, before the test that
 * shows a tip through RequestUi. Pixel checks compare grabbed images; the overlay test saves both
 * pictures when they differ.
 */
#include "base/net/RequestUi.h"
#include "base/uikit/KZExtension.h"
#include "base/uikit/LoadingOverlayView.h"
#include "base/uikit/NetworkErrorView.h"
#include "base/uikit/ShowTipManager.h"
#include "base/uikit/SpinnerView.h"
#include "base/uikit/TipHud.h"
#include "platform/core/Clock.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/ViewTags.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace vexlo;

namespace {
// The text each loading overlay form should show: the full form gets the first, the passport form
// the second.
const QString kLoading = QStringLiteral("拼命加载中...");
const QString kPassportLoading = QStringLiteral("请稍后...");

// Only direct children are listed, so the hide test can tell the window's own overlays from the
// one on its child.
QList<LoadingOverlayView*> overlaysIn(const QWidget* view) {
    return view->findChildren<LoadingOverlayView*>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

class TipsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ShowTipManager::installRequestHooks(); }

    void init() {
        platform::Clock::install(&m_clock);
        m_window = std::make_unique<QWidget>();
        m_window->resize(platform::AppWindow::screenSize());
        QPalette palette = m_window->palette();
        palette.setColor(QPalette::Window, QColor(0xF1, 0xF2, 0xF3));
        m_window->setPalette(palette);
        m_window->setAutoFillBackground(true);
        platform::AppWindow::setKeyWindow(m_window.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() {
        m_window.reset();
        platform::AppWindow::setKeyWindow(nullptr);
        platform::Clock::install(nullptr);
    }

    void tipShowsOnKeyWindowForOneSecond() {
        // The screen that asked, on top of the window and holding the focus, goes away during the
        // second; the tip stays on the window.
        auto* screen = new QWidget(m_window.get());
        screen->setGeometry(m_window->rect());
        auto* field = new QLineEdit(screen);
        screen->show();
        field->setFocus();
        // No parent is passed, yet the checks below expect the hud on the key window, even though
        // the focused field belongs to the screen.
        ShowTipManager::showTip(QStringLiteral("网络错误,请检查网络"));

        auto huds = TipHud::hudsInView(m_window.get());
        QCOMPARE(huds.size(), 1);
        QPointer<TipHud> hud = huds.first();
        QVERIFY(hud->isVisible());
        QCOMPARE(hud->detailsText(), QStringLiteral("网络错误,请检查网络"));
        QVERIFY(hud->labelText().isEmpty());
        QVERIFY(!hud->hasCustomImage());

        // Timeline: 500 + 499 = 999 ms keeps the tip, and the 1 ms step to 1000 removes it from
        // hudsInView.
        m_clock.advance(500);
        delete screen;
        QVERIFY(hud && hud->isVisible());
        m_clock.advance(499);
        QVERIFY(hud && hud->isVisible());
        m_clock.advance(1);
        QVERIFY(TipHud::hudsInView(m_window.get()).isEmpty());
        // The hud can be gone from hudsInView before its object is destroyed, so this waits until
        // the QPointer clears.
        QTRY_VERIFY(!hud);
    }

    // The first tip is shown at 0 ms and the second at 400. At 1000 only the first has used up its
    // second; at 1400 the second has too.
    void twoTipsStackAndEachGoesAfterItsSecond() {
        ShowTipManager::showTip(QStringLiteral("第一"));
        m_clock.advance(400);
        ShowTipManager::showTip(QStringLiteral("第二"));
        QCOMPARE(TipHud::hudsInView(m_window.get()).size(), 2);
        m_clock.advance(600);
        auto left = TipHud::hudsInView(m_window.get());
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first()->detailsText(), QStringLiteral("第二"));
        m_clock.advance(400);
        QVERIFY(TipHud::hudsInView(m_window.get()).isEmpty());
    }

    void tipThroughTheRequestLayer() {
        RequestUi::showTip(QStringLiteral("服务器出现错误"));
        auto huds = TipHud::hudsInView(m_window.get());
        QCOMPARE(huds.size(), 1);
        QCOMPARE(huds.first()->detailsText(), QStringLiteral("服务器出现错误"));
    }

    void tipTextIsPlainText() {
        ShowTipManager::showTip(QStringLiteral("<b>msg</b>"));
        // All labels in the hud are searched; at least one must hold the markup unchanged, and
        // that label must be plain text.
        const auto details = TipHud::hudsInView(m_window.get()).first()->findChildren<QLabel*>();
        bool found = false;
        for (QLabel* label : details) {
            if (label->text() == QStringLiteral("<b>msg</b>")) {
                QCOMPARE(label->textFormat(), Qt::PlainText);
                found = true;
            }
        }
        QVERIFY(found);
    }

    void tipWithImageAndTitledTip() {
        // With an image the text goes to labelText. A tip without one used detailsText instead.
        ShowTipManager::showTip(QStringLiteral("密码设置成功"),
                                KZExtension::imageNamed(QStringLiteral("showTip_icon_sucess")));
        ShowTipManager::showLoadingViewWithTitle(QStringLiteral("标题"), QStringLiteral("详细"));
        auto huds = TipHud::hudsInView(m_window.get());
        // The index checks expect hudsInView to list the huds in the order they were shown.
        QCOMPARE(huds.size(), 2);
        QCOMPARE(huds[0]->labelText(), QStringLiteral("密码设置成功"));
        QVERIFY(huds[0]->hasCustomImage());
        QCOMPARE(huds[1]->labelText(), QStringLiteral("标题"));
        QCOMPARE(huds[1]->detailsText(), QStringLiteral("详细"));

        ShowTipManager::hideLoadingViewInView(m_window.get());
        QVERIFY(TipHud::hudsInView(m_window.get()).isEmpty());
        m_clock.advance(1000); // the pending second finds nothing left to remove
    }

    // What comes after a tip never crosses it: a page's wait under it shows not through its panel, a
    // wait on the window goes under it, and a screen added or raised afterwards leaves it on top. The
    // tip's panel in a picture of the window is the panel of the same tip alone on a black page.
    void tipIsNeverReadThroughAnotherOverlay_data() {
        QTest::addColumn<int>("later");
        QTest::newRow("拼命加载中... in the screen under the tip") << int(Later::PageWait);
        QTest::newRow("请稍后... on the window after the tip") << int(Later::WindowWait);
        QTest::newRow("a screen presented after the tip") << int(Later::NewScreen);
        QTest::newRow("a screen raised after the tip") << int(Later::RaisedScreen);
    }
    void tipIsNeverReadThroughAnotherOverlay() {
        QFETCH(int, later);
        const QString text = QStringLiteral("密码设置成功");
        const QImage image = KZExtension::imageNamed(QStringLiteral("showTip_icon_sucess"));
        // The orange screen exists before the tip, so the tip starts above it; each row then adds
        // its later overlay.
        auto* screen = orangeScreen();
        ShowTipManager::showTip(text, image);
        QCOMPARE(TipHud::hudsInView(m_window.get()).size(), 1);
        TipHud* tip = TipHud::hudsInView(m_window.get()).first();

        switch (Later(later)) {
        case Later::PageWait:
            ShowTipManager::showLoadingAsynInCurrentView(screen);
            break;
        case Later::WindowWait:
            ShowTipManager::showPassportLoadingInKeyWindow();
            break;
        case Later::NewScreen:
            // A second full-window screen, created after the tip and raised over everything.
            orangeScreen()->raise();
            break;
        case Later::RaisedScreen:
            screen->raise();
            break;
        }
        // Events posted by the calls above are handled before any picture is taken.
        QVERIFY(test::drainPostedEvents());

        QWidget plain;
        plain.resize(m_window->size());
        QPalette palette = plain.palette();
        palette.setColor(QPalette::Window, Qt::black);
        plain.setPalette(palette);
        plain.setAutoFillBackground(true);
        // The reference tip has the same text and image on its own page, so any difference in the
        // panel comes from what lies over or under it in the window.
        auto* alone = new TipHud(&plain);
        alone->setLabelText(text);
        alone->setCustomImage(image);
        plain.show();
        const QImage expected = panelPicture(&plain, alone);
        const QImage seen = panelPicture(m_window.get(), tip);
        // Screenshots are saved only on a mismatch.
        if (seen != expected) {
            test::saveScreenshot(m_window.get(), QStringLiteral("tip-crossed-window.png"));
            test::saveScreenshot(expected, QStringLiteral("tip-alone.png"));
        }
        QVERIFY2(seen == expected, "the tip is crossed by what came after it");
    }

    void tipWithoutKeyWindowDoesNothing() {
        platform::AppWindow::setKeyWindow(nullptr);
        ShowTipManager::showTip(QStringLiteral("无窗口"));
        // Without a key window, showTip puts no hud on the window.
        QVERIFY(TipHud::hudsInView(m_window.get()).isEmpty());
    }

    void loadingOverlayForms_data() {
        QTest::addColumn<bool>("passport");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size");
        // The full form should cover the whole window, which has screen size; the passport form
        // should be a 100×100 box.
        QTest::newRow("full covers the view") << false << kLoading << platform::AppWindow::screenSize();
        QTest::newRow("account service small box") << true << kPassportLoading << QSize(100, 100);
    }

    void loadingOverlayForms() {
        QFETCH(bool, passport);
        QFETCH(QString, text);
        QFETCH(QSize, size);
        if (passport)
            ShowTipManager::showLoadingAsynInPassportCurrentView(m_window.get());
        else
            ShowTipManager::showLoadingAsynInCurrentView(m_window.get());

        // The overlay is looked up by the manager's loading tag, as the hide at the end of this
        // test needs.
        auto* overlay = platform::viewWithTag(m_window.get(), ShowTipManager::kLoadingViewTag);
        QVERIFY(overlay);
        QVERIFY(overlay->isVisible());
        QCOMPARE(overlay->size(), size);
        QCOMPARE(overlay->geometry().center(), m_window->rect().center());
        auto* label = overlay->findChild<QLabel*>();
        QCOMPARE(label->text(), text);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0xFF, 0x66, 0x22));
        QCOMPARE(label->font().pixelSize(), 12);
        auto* spinner = overlay->findChild<SpinnerView*>();
        QCOMPARE(spinner->size(), QSize(30, 30));
        // The spinner centre sits 20 px above the overlay centre. In the 100×100 box that centre
        // is (49, 49), so the spinner's centre is (49, 29), its top 15 and its bottom 44. The 30
        // px label row then runs from y 45 to 74.
        QCOMPARE(spinner->geometry().center(), overlay->rect().center() - QPoint(0, 20));
        QCOMPARE(label->geometry(), QRect(0, spinner->geometry().bottom() + 1, overlay->width(), 30));
        QVERIFY(spinner->isAnimating());

        // What the user sees in the middle of the window: white over the content.
        const QImage shot = m_window->grab().toImage();
        // The point 2 px inside the overlay's corner must be white. For the small passport box,
        // the window's own corner keeps its F1F2F3 background.
        QCOMPARE(shot.pixelColor(overlay->geometry().topLeft() + QPoint(2, 2)), QColor(Qt::white));
        if (passport)
            QCOMPARE(shot.pixelColor(2, 2), QColor(0xF1, 0xF2, 0xF3));

        // A hide through RequestUi must remove the overlay that ShowTipManager put up.
        RequestUi::hideLoadingInKeyWindow();
        QVERIFY(!platform::viewWithTag(m_window.get(), ShowTipManager::kLoadingViewTag));
    }

    void fullOverlayFollowsTheViewSize() {
        QWidget content(m_window.get());
        content.setGeometry(0, 0, 200, 300);
        content.show();
        // The overlay is put up at 200×300, and after the resize it must match the new 250×400.
        ShowTipManager::showLoadingAsynInCurrentView(&content);
        content.resize(250, 400);
        QCOMPARE(overlaysIn(&content).first()->geometry(), QRect(0, 0, 250, 400));
    }

    // The window gets two overlays, one full and one passport, and its child gets one. A single
    // hide on the window must clear both of its own and leave the child's.
    void oneHideRemovesEveryDirectOverlayButNotDeeperOnes() {
        QWidget* child = new QWidget(m_window.get());
        ShowTipManager::showLoadingAsynInCurrentView(m_window.get());
        ShowTipManager::showLoadingAsynInPassportCurrentView(m_window.get());
        ShowTipManager::showLoadingAsynInCurrentView(child);
        QCOMPARE(overlaysIn(m_window.get()).size(), 2);

        ShowTipManager::hideLoadingAsynInCurrentView(m_window.get());
        QVERIFY(overlaysIn(m_window.get()).isEmpty());
        QCOMPARE(overlaysIn(child).size(), 1);
        ShowTipManager::hideLoadingAsynInCurrentView(m_window.get()); // none left: harmless
        ShowTipManager::hideLoadingAsynInCurrentView(nullptr);
    }

    void errorViewShowsTextAndReloadCallsBack() {
        QWidget content(m_window.get());
        content.setGeometry(0, 64, 375, 500);
        content.show();
        int reloads = 0;
        NetworkErrorView::showNetworkErrorViewInView(&content, QStringLiteral("网络不给力"), [&] { ++reloads; });
        QPointer<QWidget> errorView = platform::viewWithTag(&content, NetworkErrorView::kTag, true);
        QVERIFY(errorView);
        QVERIFY(errorView->isVisible());
        // The error view must fill the content's rect, which is 375×500 at its local origin.
        QCOMPARE(errorView->geometry(), content.rect());
        auto* label = errorView->findChild<QLabel*>(QStringLiteral("errorLabel"));
        QCOMPARE(label->text(), QStringLiteral("网络不给力"));
        QCOMPARE(label->textFormat(), Qt::PlainText);

        // A second call updates the one overlay in place.
        int secondReloads = 0;
        NetworkErrorView::showNetworkErrorViewInView(&content, QStringLiteral("加载失败"), [&] { ++secondReloads; });
        QCOMPARE(content.findChildren<NetworkErrorView*>().size(), 1);
        // The label fetched before the second call still shows the new text, so the label object
        // itself is kept and updated.
        QCOMPARE(label->text(), QStringLiteral("加载失败"));

        // The overlay is gone before the callback runs, so the callback can put up a fresh one.
        bool goneInCallback = false;
        // reloads stays 0 below because the second show replaced the first callback. The block set
        // here replaces the second one too, so it alone adds to secondReloads.
        auto* view = static_cast<NetworkErrorView*>(errorView.data());
        view->setSelectBlock([&] {
            goneInCallback = !platform::viewWithTag(&content, NetworkErrorView::kTag, true);
            ++secondReloads;
            NetworkErrorView::showNetworkErrorViewInView(&content, QStringLiteral("又失败了"), nullptr);
        });
        auto* button = view->findChild<QPushButton*>(QStringLiteral("refreshButton"));
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(reloads, 0);
        QCOMPARE(secondReloads, 1);
        QVERIFY(goneInCallback);
        // The old view's object may outlive the click, so the check waits for the QPointer to
        // clear.
        QTRY_VERIFY(!errorView);
        auto* fresh = platform::viewWithTag(&content, NetworkErrorView::kTag, true);
        QVERIFY(fresh);
        QCOMPARE(fresh->findChild<QLabel*>(QStringLiteral("errorLabel"))->text(), QStringLiteral("又失败了"));

        // Without a callback the button only removes the overlay.
        QTest::mouseClick(fresh->findChild<QPushButton*>(QStringLiteral("refreshButton")), Qt::LeftButton);
        QVERIFY(!platform::viewWithTag(&content, NetworkErrorView::kTag, true));
    }

    void hideErrorViewFindsItDeeperToo() {
        QWidget content(m_window.get());
        QWidget* inner = new QWidget(&content);
        // The error view sits on a grandchild; the hide is called on the content and must still
        // reach it. A repeated hide with nothing left must do nothing.
        NetworkErrorView::showNetworkErrorViewInView(inner, QStringLiteral("x"), nullptr);
        NetworkErrorView::hideNetworkErrorViewInView(&content);
        QVERIFY(!platform::viewWithTag(&content, NetworkErrorView::kTag, true));
        NetworkErrorView::hideNetworkErrorViewInView(&content);
    }

    // The view helpers that decorate and search views.
    void hairlinesAreReused() {
        QWidget view(m_window.get());
        view.setGeometry(0, 0, 375, 40);
        // The top line spans the screen width, not the view's 375, and gets grey CCCCCC by
        // default.
        QWidget* top = KZExtension::addLineToTop(&view);
        QCOMPARE(platform::viewTag(top), KZExtension::kTopLineTag);
        QCOMPARE(top->geometry(), QRect(0, 0, platform::AppWindow::screenSize().width(), 1));
        QCOMPARE(top->palette().color(QPalette::Window), QColor(0xCC, 0xCC, 0xCC));
        // Because the line is found again by its tag, a second add returns the same widget with
        // the new colour and height.
        QCOMPARE(KZExtension::addLineToTopWithColor(&view, Qt::red, 2), top);
        QCOMPARE(top->height(), 2);
        QCOMPARE(top->palette().color(QPalette::Window), QColor(Qt::red));

        QWidget* bottom = KZExtension::addLineToBottomWithColor(&view, QColor(0xF1, 0xF2, 0xF3), 1);
        QCOMPARE(platform::viewTag(bottom), KZExtension::kBottomLineTag);
        // The bottom line's y is the view height minus the line height: 40 − 1 = 39.
        QCOMPARE(bottom->geometry(), QRect(0, 39, platform::AppWindow::screenSize().width(), 1));
        // The QPointF inset moves the line to x 15 and shortens it by 15. Its y stays at 39.
        QWidget* inset = KZExtension::addLineToBottomWithColor(&view, Qt::black, 1, QPointF(15, 40));
        QCOMPARE(inset, bottom);
        QCOMPARE(inset->geometry(), QRect(15, 39, platform::AppWindow::screenSize().width() - 15, 1));
        // Both re-adds reused their lines, so the view still has exactly two children.
        QCOMPARE(view.findChildren<QWidget*>().size(), 2);
    }

    void firstResponderIsTheEditingField() {
        QWidget view(m_window.get());
        auto* middle = new QWidget(&view);
        auto* field = new QLineEdit(middle);
        view.show();
        // Nothing has focus yet, so there is no first responder.
        QCOMPARE(KZExtension::findFirstResponder(&view), nullptr);
        field->setFocus();
        // The field is found two levels down once it has focus, and clearing the focus drops it
        // again.
        QCOMPARE(KZExtension::findFirstResponder(&view), field);
        field->clearFocus();
        QCOMPARE(KZExtension::findFirstResponder(&view), nullptr);
    }

    void buttonImageRightOfTitle() {
        QImage red(10, 10, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QPushButton button(QStringLiteral("WWWW"), m_window.get());
        button.setFlat(true);
        button.setIcon(QIcon(QPixmap::fromImage(red)));
        button.setIconSize(QSize(10, 10));
        button.setStyleSheet(QStringLiteral("QPushButton { border: none; background: white; color: black; }"));
        button.resize(120, 30);
        button.show();
        KZExtension::kzTitleImageHorizontalAlignmentWithSpace(&button, 4);
        const QImage shot = button.grab().toImage();
        int firstRed = -1;
        int lastDark = -1;
        // Columns are scanned left to right. firstRed ends as the leftmost column with pure red
        // (the icon), and lastDark as the rightmost column with a dark pixel (the black title).
        for (int x = 0; x < shot.width(); ++x) {
            for (int y = 0; y < shot.height(); ++y) {
                const QColor c = shot.pixelColor(x, y);
                if (firstRed < 0 && c == QColor(Qt::red))
                    firstRed = x;
                if (c.red() < 128 && c.green() < 128 && c.blue() < 128)
                    lastDark = x;
            }
        }
        QVERIFY(firstRed > 0);
        QVERIFY(lastDark > 0);
        QVERIFY2(lastDark < firstRed, "the image stands right of the title");
        const int titleWidth = button.fontMetrics().horizontalAdvance(button.text());
        // Example: with a 40 px title, the block is 120 − 4 − 40 − 10 = 66 px narrower than the
        // button. The title then starts at 33, and the icon at 33 + 40 + 4 = 77.
        const int titleLeft = firstRed - 4 - titleWidth;
        // The block (title, space, image) sits centred in the button less the space on the right.
        QCOMPARE(titleLeft, (120 - 4 - titleWidth - 10) / 2);
    }

private:
    // Kept as an int in the data table and cast back in the test.
    enum class Later { PageWait, WindowWait, NewScreen, RaisedScreen };

    // A screen over the whole window in the theme orange, as a presented screen is added.
    QWidget* orangeScreen() {
        auto* screen = new QWidget(m_window.get());
        screen->setGeometry(m_window->rect());
        QPalette palette = screen->palette();
        // The theme orange fills the screen so that anything drawn through the tip's panel would
        // change the panel's picture.
        palette.setColor(QPalette::Window, KZExtension::colorWithInt(KZExtension::kThemeOrange));
        screen->setPalette(palette);
        screen->setAutoFillBackground(true);
        screen->show();
        return screen;
    }

    // The inside of a tip's panel (its rounded corners left out) in a picture of `window`.
    static QImage panelPicture(QWidget* window, TipHud* tip) {
        auto* panel = tip->findChild<QWidget*>(QStringLiteral("TipHudPanel"));
        if (!panel)
            return {};
        // The panel's own rect in window coordinates, shrunk by 10 px on each side so its rounded
        // corners stay out. Converting to RGB32 drops alpha from the comparison.
        const QRect area(panel->mapTo(window, QPoint(0, 0)), panel->size());
        return window->grab(area.adjusted(10, 10, -10, -10)).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Installed in init and removed in cleanup, so tip timers run only on advance().
    platform::ManualClock m_clock;
    std::unique_ptr<QWidget> m_window;
};

VEXLO_TEST_MAIN(TipsTest)
#include "tst_tips.moc"
