/*
 * Exercises the view-controller layer: a PhoneWindow hosts a TabBarController whose two tabs are
 * NavigationControllers rooted at recorders A and C. Each Recorder appends its lifecycle callbacks
 * to the shared log, so a test performs one action and compares the exact callback order; init
 * clears the log after the first showing so only the action's callbacks are seen. Other tests
 * check the back button and its pop, hiding of the tab bar for pushed screens, the tab delegate's
 * veto, bar items and title views, and the window size read from the VEXLO_SCREEN_SIZE variable.
 */
#include "support/TestSupport.h"

#include "platform/ui/AppWindow.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/StateButton.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QtTest>

#include <memory>

using namespace vexlo::platform;

namespace {

// Writes every callback into a shared log as "<name> <callback>".
class Recorder : public ViewController {
public:
    // The log is shared and not owned; it must outlive the recorder.
    Recorder(QString name, QStringList* log) : m_name(std::move(name)), m_log(log) {}
    // Animated flag of the latest appearance callback; it starts true so reading false shows a
    // callback passed false.
    bool lastAnimated = true;

protected:
    void viewDidLoad() override {
        // The base set-up runs before logging so overriding viewDidLoad keeps it.
        ViewController::viewDidLoad();
        m_log->append(m_name + " viewDidLoad");
    }
    void viewWillAppear(bool animated) override { note("willAppear", animated); }
    void viewDidAppear(bool animated) override { note("didAppear", animated); }
    void viewWillDisappear(bool animated) override { note("willDisappear", animated); }
    void viewDidDisappear(bool animated) override { note("didDisappear", animated); }

private:
    void note(const char* what, bool animated) {
        lastAnimated = animated;
        m_log->append(m_name + ' ' + QLatin1String(what));
    }
    QString m_name;
    QStringList* m_log;
};

// Tab delegate that records the title of each tab a tap asks to select and answers with allow;
// setting allow false vetoes the switch.
class Analytics : public TabBarControllerDelegate {
public:
    QStringList taps;
    bool allow = true;
    bool shouldSelectViewController(TabBarController*, ViewController* c) override {
        taps << c->tabBarItem()->title();
        return allow;
    }
};

} // namespace

class TestNavigation : public QObject {
    Q_OBJECT

    QStringList log;
    std::unique_ptr<PhoneWindow> window;
    TabBarController* tabs = nullptr;
    NavigationController* home = nullptr;
    NavigationController* account = nullptr;
    Recorder* a = nullptr;
    Recorder* c = nullptr;

    // Recorders start without a parent; a stack that takes one becomes its parent, otherwise the
    // test deletes it.
    Recorder* make(const QString& name) { return new Recorder(name, &log); }

    // The back button is the bar's left view; it must be visible before it is clicked.
    void clickBack(NavigationController* nav) {
        QWidget* back = nav->navigationBar()->leftView();
        QVERIFY(back && back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton);
    }

private slots:
    void init() {
        log.clear();
        window = std::make_unique<PhoneWindow>();
        a = make("A");
        c = make("C");
        a->setTitle(QStringLiteral("理财"));
        c->setTitle(QStringLiteral("帐户"));
        home = new NavigationController(a);
        account = new NavigationController(c);
        tabs = new TabBarController;
        tabs->setViewControllers({home, account});
        window->setRootViewController(tabs);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Cleared after the first showing so A's load and appearance do not count; C is still
        // unloaded, as its viewDidLoad on the first tap shows.
        log.clear();
    }

    void cleanup() { window.reset(); }

    // Each row gives the callback order: a new controller loads first, then the leaving one's
    // willDisappear, the arriving one's willAppear, the leaving one's didDisappear and the
    // arriving one's didAppear.
    void appearanceOrder_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("push onto the root")
            << "push"
            << QStringList{"B viewDidLoad", "A willDisappear", "B willAppear", "A didDisappear", "B didAppear"};
        QTest::newRow("pop back to the root")
            << "pop" << QStringList{"B willDisappear", "A willAppear", "B didDisappear", "A didAppear"};
        // Popping to the root from A, B, D calls only the leaving top D and the root A; B in the
        // middle gets nothing.
        QTest::newRow("pop to root skips the middle")
            << "popToRoot" << QStringList{"D willDisappear", "A willAppear", "D didDisappear", "A didAppear"};
        QTest::newRow("tap on another tab")
            << "tab"
            << QStringList{"C viewDidLoad", "A willDisappear", "C willAppear", "A didDisappear", "C didAppear"};
        // With B pushed on the home tab, switching back from the account tab shows B, not the
        // root.
        QTest::newRow("tab switch back shows the pushed top")
            << "tabBackToStack" << QStringList{"C willDisappear", "B willAppear", "C didDisappear", "B didAppear"};
        QTest::newRow("setViewControllers with a new top")
            << "setStack"
            << QStringList{"E viewDidLoad", "A willDisappear", "E willAppear", "A didDisappear", "E didAppear"};
    }

    void appearanceOrder() {
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        // B is made for every row, even those that never use it.
        Recorder* b = make("B");
        if (action == "push") {
            home->pushViewController(b, true);
        } else if (action == "pop") {
            home->pushViewController(b, true);
            log.clear();
            QCOMPARE(home->popViewController(true), b);
        } else if (action == "popToRoot") {
            home->pushViewController(b, false);
            home->pushViewController(make("D"), false);
            log.clear();
            // Two controllers, B and D, are popped.
            QCOMPARE(home->popToRootViewController(false).size(), 2);
        } else if (action == "tab") {
            QTest::mouseClick(tabs->tabBar()->button(1), Qt::LeftButton);
            QCOMPARE(tabs->selectedIndex(), 1);
        } else if (action == "tabBackToStack") {
            home->pushViewController(b, false);
            tabs->setSelectedIndex(1);
            log.clear();
            QTest::mouseClick(tabs->tabBar()->button(0), Qt::LeftButton);
        } else if (action == "setStack") {
            home->setViewControllers({a, make("E")}, false);
        }
        // Only rows whose stack took B leave it a parent; the rest delete it here.
        if (!b->parentViewController())
            delete b;
        QCOMPARE(log, expected);
    }

    void offScreenStackChangesCallNothing() {
        // The account tab is not on screen: its stack changes silently and shows its top later.
        Recorder* d = make("D");
        account->pushViewController(d, false);
        // Pushing onto the unselected tab's stack logs nothing, not even D's load.
        QCOMPARE(log, QStringList{});
        // Selecting that tab then loads and shows D, not the root C.
        QTest::mouseClick(tabs->tabBar()->button(1), Qt::LeftButton);
        QCOMPARE(log,
                 (QStringList{"D viewDidLoad", "A willDisappear", "D willAppear", "A didDisappear", "D didAppear"}));
        QVERIFY(d->view()->isVisible());
    }

    void backButtonOnlyWhenNotFirst() {
        // The root of a stack gets no back item and the bar shows no left view.
        QCOMPARE(a->navigationItem()->leftBarButtonItem(), nullptr);
        QCOMPARE(home->navigationBar()->leftView(), nullptr);

        Recorder* b = make("B");
        home->pushViewController(b, true);
        BarButtonItem* item = b->navigationItem()->leftBarButtonItem();
        QVERIFY(item);
        auto* back = qobject_cast<StateButton*>(item->customView());
        QVERIFY(back);
        // The back button shows only the arrow image: no text, the image's width plus 2, and 30
        // tall.
        QCOMPARE(back->text(), QString());
        const QPixmap arrow = Images::named(QStringLiteral("mm_icon_navigation_back"));
        QVERIFY(!arrow.isNull());
        QCOMPARE(back->size(), QSize(int(arrow.deviceIndependentSize().width()) + 2, 30));
        QCOMPARE(home->navigationBar()->leftView(), back);

        log.clear();
        // The back button pops without animation, and the pop starts with B's willDisappear.
        clickBack(home);
        QCOMPARE(home->viewControllers(), QList<ViewController*>{a});
        QCOMPARE(log.first(), QStringLiteral("B willDisappear"));
        QCOMPARE(b->lastAnimated, false);
        QVERIFY(a->view()->isVisible());
        QCOMPARE(home->navigationBar()->leftView(), nullptr);
        // The popped controller is let go once control returns to the event loop.
        QPointer<Recorder> gone(b);
        QTRY_VERIFY(!gone);
    }

    void controllerOutsideAStackStillLoads() {
        // Outside any stack the back item is made (never shown) and the controller's own set-up runs.
        Recorder loose("L", &log);
        // Asking for the view loads it, which runs viewDidLoad once; the controller then has a
        // back item and does not adjust scroll insets automatically.
        loose.view();
        QCOMPARE(log, QStringList{"L viewDidLoad"});
        QVERIFY(loose.navigationItem()->leftBarButtonItem());
        QVERIFY(!loose.automaticallyAdjustsScrollViewInsets());
    }

    // The window is 667 tall by default; a root screen loses both bars' heights, a pushed screen
    // only the navigation bar's, since a pushed controller hides the tab bar.
    void tabBarHidesForPushedScreens() {
        TabBar* bar = tabs->tabBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(a->view()->height(), 667 - NavigationBar::kHeight - TabBar::kHeight);
        QVERIFY(!a->hidesBottomBarWhenPushed());

        Recorder* b = make("B");
        home->pushViewController(b, false);
        QVERIFY(b->hidesBottomBarWhenPushed());
        QVERIFY(!bar->isVisible());
        QCOMPARE(b->view()->height(), 667 - NavigationBar::kHeight);

        // Popping back brings the tab bar back and the root's height returns.
        clickBack(home);
        QVERIFY(bar->isVisible());
        QVERIFY(!a->hidesBottomBarWhenPushed());
        QCOMPARE(a->view()->height(), 667 - NavigationBar::kHeight - TabBar::kHeight);
    }

    // Only user taps ask the delegate: setSelectedIndex from code records nothing.
    void tabTapsReachTheDelegateCodeDoesNot() {
        Analytics analytics;
        tabs->setDelegate(&analytics);
        tabs->setSelectedIndex(1);
        QCOMPARE(analytics.taps, QStringList{});
        QTest::mouseClick(tabs->tabBar()->button(0), Qt::LeftButton);
        QCOMPARE(analytics.taps, QStringList{"理财"});
        QCOMPARE(tabs->selectedIndex(), 0);

        // A vetoed tap leaves the selection and the checked states of both buttons as they were.
        analytics.allow = false;
        QTest::mouseClick(tabs->tabBar()->button(1), Qt::LeftButton);
        QCOMPARE(tabs->selectedIndex(), 0);
        QVERIFY(tabs->tabBar()->button(0)->isChecked());
        QVERIFY(!tabs->tabBar()->button(1)->isChecked());
        // The delegate lives on the stack, so it is removed before the function returns.
        tabs->setDelegate(nullptr);
    }

    // Tapping the tab already selected pops its stack back to the root.
    void tapOnSelectedTabPopsItsStack() {
        home->pushViewController(make("B"), false);
        QTest::mouseClick(tabs->tabBar()->button(0), Qt::LeftButton);
        QCOMPARE(home->viewControllers().size(), 1);
    }

    // The title label is black at 17 pixels; a right text item uses the orange for normal and
    // highlighted states and light gray when disabled, a 16-pixel font, a width that is the text's
    // advance rounded up and a height of 30, and sits inside the bar clear of the title.
    void barShowsTitleAndItems() {
        NavigationBar* bar = home->navigationBar();
        QCOMPARE(bar->titleLabel()->text(), QStringLiteral("理财"));
        QCOMPARE(bar->titleLabel()->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(bar->titleLabel()->font().pixelSize(), 17);
        QCOMPARE(bar->tintColor(), QColor(Qt::black));
        QVERIFY(bar->titleLabel()->isVisible());

        int taps = 0;
        a->rightBarButtomItemWithTitle(QStringLiteral("注册"), [&taps] { ++taps; });
        auto* right = qobject_cast<StateButton*>(bar->rightView());
        QVERIFY(right && right->isVisible());
        QCOMPARE(right->text(), QStringLiteral("注册"));
        const QColor orange = QColor::fromRgba(0xFFFF6622);
        QCOMPARE(right->titleColor(StateButton::Normal), orange);
        QCOMPARE(right->titleColor(StateButton::Highlighted), orange);
        QCOMPARE(right->titleColor(StateButton::Disabled), QColor(Qt::lightGray));
        QFont font = right->font();
        QCOMPARE(font.pixelSize(), 16);
        QCOMPARE(right->width(), int(std::ceil(QFontMetricsF(font).horizontalAdvance(QStringLiteral("注册")))));
        QCOMPARE(right->height(), 30);
        QVERIFY(bar->geometry().contains(right->geometry()));
        QVERIFY(!right->geometry().intersects(bar->titleLabel()->geometry()));
        QTest::mouseClick(right, Qt::LeftButton);
        QCOMPARE(taps, 1);
        right->setEnabled(false);
        QCOMPARE(right->currentTitleColor(), QColor(Qt::lightGray));

        // A replacement takes the old item's place; a title view replaces the title.
        a->rightBarButtomItemWithTitle(QStringLiteral("完成"), QColor(Qt::red), {});
        // A replacement with its own colour keeps orange for the highlighted state, and the old
        // button is hidden.
        auto* replaced = qobject_cast<StateButton*>(bar->rightView());
        QVERIFY(replaced && replaced != right && replaced->isVisible());
        QVERIFY(!right->isVisible());
        QCOMPARE(replaced->titleColor(StateButton::Normal), QColor(Qt::red));
        QCOMPARE(replaced->titleColor(StateButton::Highlighted), orange);

        auto* titleView = new QLabel(QStringLiteral("logo"));
        titleView->resize(80, 30);
        a->navigationItem()->setTitleView(titleView);
        QVERIFY(titleView->isVisible());
        QVERIFY(!bar->titleLabel()->isVisible());
        // The title view is centred: with the 375-wide bar and an 80-wide view, x = (375 - 80) / 2
        // = 147 in integer division.
        QCOMPARE(titleView->x(), (bar->width() - titleView->width()) / 2);

        // Grabbing the bar checks that it paints into a non-null image.
        QVERIFY(!bar->grab().isNull());
    }

    // A 24 by 40 image at device pixel ratio 2 is 12 by 20 points; the button is its width plus 2,
    // so 14, and 30 tall.
    void imageButtonIsImagePlusTwoPoints() {
        QPixmap image(24, 40);
        image.setDevicePixelRatio(2);
        image.fill(Qt::blue);
        a->leftBarButtomItemWithImage(image, {});
        QWidget* left = home->navigationBar()->leftView();
        QVERIFY(left);
        QCOMPARE(left->size(), QSize(14, 30));
    }

    // A pushed screen that prefers no navigation bar hides it and gets the whole 375 by 667
    // window, since the tab bar is hidden for pushed screens too; popping shows the bar again.
    void hiddenBarGivesTheScreenItsHeight() {
        Recorder* b = make("B");
        b->setPrefersNavigationBarHidden(true);
        home->pushViewController(b, false);
        QVERIFY(home->isNavigationBarHidden());
        QCOMPARE(b->view()->geometry(), QRect(0, 0, 375, 667));
        home->popViewController(false);
        QVERIFY(!home->isNavigationBarHidden());
        QVERIFY(home->navigationBar()->isVisible());
    }

    // Pushing a controller that already belongs to a stack is ignored, whether it comes from
    // another stack (C) or is this one's root (A); popping the lone root returns null.
    void pushIgnoresControllersAlreadyShown() {
        home->pushViewController(c, false);
        QCOMPARE(home->viewControllers().size(), 1);
        home->pushViewController(a, false);
        QCOMPARE(home->viewControllers().size(), 1);
        QCOMPARE(home->popViewController(false), nullptr);
    }

    // An empty or malformed setting falls back to 375 by 667; a width x height setting is taken as
    // given.
    void windowSize_data() {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<QSize>("size");
        QTest::newRow("default phone") << QByteArray() << QSize(375, 667);
        QTest::newRow("small phone") << QByteArray("320x480") << QSize(320, 480);
        QTest::newRow("malformed setting falls back") << QByteArray("320 by 480") << QSize(375, 667);
    }

    void windowSize() {
        QFETCH(QByteArray, setting);
        QFETCH(QSize, size);
        // The shared window goes first so the new phone becomes the key window.
        window.reset();
        qputenv("VEXLO_SCREEN_SIZE", setting);
        PhoneWindow phone;
        // Unset at once since the size is read when the window is built; leaving it set would
        // change later tests' windows.
        qunsetenv("VEXLO_SCREEN_SIZE");
        QCOMPARE(AppWindow::keyWindow(), &phone);
        auto* stack = new NavigationController(make("R"));
        auto* tabBar = new TabBarController;
        tabBar->setViewControllers({stack});
        phone.setRootViewController(tabBar);
        phone.show();
        QVERIFY(QTest::qWaitForWindowExposed(&phone));
        QCOMPARE(phone.size(), size);
        QCOMPARE(tabBar->view()->geometry(), QRect(QPoint(0, 0), size));
        // The tab bar is 49 tall at the bottom and the navigation bar 44 at the top, so the root
        // view keeps the height minus 93.
        QCOMPARE(tabBar->tabBar()->geometry(), QRect(0, size.height() - 49, size.width(), 49));
        QCOMPARE(stack->navigationBar()->geometry(), QRect(0, 0, size.width(), 44));
        QCOMPARE(stack->topViewController()->view()->size(), QSize(size.width(), size.height() - 44 - 49));
    }
};

VEXLO_TEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
