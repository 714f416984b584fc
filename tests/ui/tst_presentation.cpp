/*
 * Exercises view controller presentation, the keyboard's effect on form screens, and background
 * and foreground events, in a PhoneWindow. init builds tabs of two navigation stacks rooted at
 * Recorder screens "A" and "C", shows the window and clears the shared log, so each test sees only
 * its own entries. Recorder writes "<name> <event>" for each appearance callback, which lets tests
 * compare lifecycle order as a string list; FormScreen counts hideKeyBroad calls and button
 * clicks. Keyboard tests drive the Keyboard singleton with simulateShow and simulateHide, and
 * cleanup hides it before the window goes.
 */
#include "support/TestSupport.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/Lifecycle.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/TabBarController.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVariantAnimation>
#include <QtTest>

#include <memory>

using namespace vexlo::platform;

namespace {

class Recorder : public ViewController {
public:
    // The log is not owned: it must outlive the recorder, and several recorders may share one.
    Recorder(QString name, QStringList* log) : m_name(std::move(name)), m_log(log) {}

protected:
    void viewDidLoad() override {
        // The base viewDidLoad runs first, then the load is recorded.
        ViewController::viewDidLoad();
        m_log->append(m_name + " viewDidLoad");
    }
    // The animated flag is ignored; only the order of events is recorded.
    void viewWillAppear(bool) override { m_log->append(m_name + " willAppear"); }
    void viewDidAppear(bool) override { m_log->append(m_name + " didAppear"); }
    void viewWillDisappear(bool) override { m_log->append(m_name + " willDisappear"); }
    void viewDidDisappear(bool) override { m_log->append(m_name + " didDisappear"); }

private:
    QString m_name;
    QStringList* m_log;
};

// A form screen as the login screens build it: a field at a chosen height, a text view and a button.
class FormScreen : public ViewController {
public:
    // Children of view(), made in viewDidLoad and null until the view loads.
    QLineEdit* field = nullptr;
    QLineEdit* otherField = nullptr;
    QTextEdit* notes = nullptr;
    QPushButton* button = nullptr;
    int buttonClicks = 0;
    // hideCalls counts every hideKeyBroad call, including those triggered by a tap on the view.
    int hideCalls = 0;

    void hideKeyBroad() override {
        ++hideCalls;
        // The base is still called so the keyboard actually goes down.
        ViewController::hideKeyBroad();
    }

protected:
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        // Not full screen: the view starts below the navigation bar, which
        // fieldUnderTheKeyboardLiftsTheView checks by mapping the view's origin to (0,
        // NavigationBar::kHeight).
        setNavigationbBarNOFullScreen();
        // Turns on the keyboard handling that the lift and tap-to-hide tests exercise.
        addKeyBroadDetection();
        // field's geometry is left for each test to set.
        field = new QLineEdit(view());
        otherField = new QLineEdit(view());
        otherField->setGeometry(20, 20, 200, 30);
        notes = new QTextEdit(view());
        notes->setGeometry(20, 500, 200, 60);
        button = new QPushButton(QStringLiteral("提交"), view());
        button->setGeometry(20, 60, 100, 40);
        QObject::connect(button, &QPushButton::clicked, [this] { ++buttonClicks; });
    }
};

} // namespace

class TestPresentation : public QObject {
    Q_OBJECT

    QStringList log;
    std::unique_ptr<PhoneWindow> window;
    TabBarController* tabs = nullptr;
    Recorder* a = nullptr;

    // Every Recorder made here writes into the fixture's log; whatever shows it takes it over.
    Recorder* make(const QString& name) { return new Recorder(name, &log); }
    ViewController::Action note() {
        // Logs "completion", so its place after the appearance events is part of the compared
        // list.
        return [this] { log.append(QStringLiteral("completion")); };
    }

private slots:
    void init() {
        log.clear();
        window = std::make_unique<PhoneWindow>();
        a = make("A");
        tabs = new TabBarController;
        tabs->setViewControllers({new NavigationController(a), new NavigationController(make("C"))});
        window->setRootViewController(tabs);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Cleared again because building and showing the tabs logged A's and C's own events.
        log.clear();
    }

    void cleanup() {
        // Hidden first so that no keyboard state carries over into the next test.
        Keyboard::simulateHide();
        window.reset();
    }

    void appearanceOrder_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");
        // On present the new screen loads, A starts to disappear, P fully appears, A finishes
        // disappearing, and the completion runs last.
        const QStringList present{"P viewDidLoad", "A willDisappear", "P willAppear",
                                  "P didAppear",   "A didDisappear",  "completion"};
        const QStringList dismiss{"P willDisappear", "A willAppear", "A didAppear", "P didDisappear", "completion"};
        QTest::newRow("present from a screen of a tab") << "present" << present;
        // A navigation stack around P logs the same order as P alone.
        QTest::newRow("present a navigation stack") << "presentStack" << present;
        QTest::newRow("dismiss from the presented screen") << "dismissSelf" << dismiss;
        QTest::newRow("dismiss from the presenting screen") << "dismissPresented" << dismiss;
        QTest::newRow("dismiss from inside a presented stack") << "dismissFromStack" << dismiss;
        // A presented P and P presented Q; dismissing from A logs only Q and A, nothing for P.
        QTest::newRow("dismiss closes everything presented above")
            << "dismissChain"
            << QStringList{"Q willDisappear", "A willAppear", "A didAppear", "Q didDisappear", "completion"};
        // With nothing presented the completion still runs, and nothing else is logged.
        QTest::newRow("dismiss with nothing presented") << "dismissNothing" << QStringList{"completion"};
    }

    void appearanceOrder() {
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        Recorder* p = make("P");
        if (action == "present") {
            a->presentViewController(p, true, note());
        } else if (action == "presentStack") {
            a->presentViewController(new NavigationController(p), true, note());
            QVERIFY(p->navigationController());
            // The presented stack's root gets no left bar button item.
            QVERIFY(!p->navigationItem()->leftBarButtonItem());
        } else if (action == "dismissNothing") {
            // P is unused in this row; the dismiss goes to the tabs, which present nothing.
            delete p;
            tabs->dismissViewController(false, note());
        } else {
            ViewController* shown = p;
            if (action == "dismissFromStack")
                shown = new NavigationController(p);
            // Presented without animation, then the log is cleared so only the dismissal is
            // compared.
            a->presentViewController(shown, false);
            if (action == "dismissChain")
                p->presentViewController(make("Q"), false);
            log.clear();
            if (action == "dismissPresented" || action == "dismissChain")
                a->dismissViewController(true, note());
            else
                p->dismissViewController(true, note());
        }
        QCOMPARE(log, expected);
    }

    void presentedCoversTheWindowUntilDismissed() {
        QPointer<Recorder> p = make("P");
        a->presentViewController(p, false);
        QCOMPARE(a->presentedViewController(), p.data());
        // The presenting controller is the tabs, not A: a presentation from A goes to the root.
        QCOMPARE(p->presentingViewController(), tabs);
        QCOMPARE(p->view()->parentWidget(), window.get());
        QCOMPARE(p->view()->geometry(), window->rect());
        // The presented view is a child of the window and fills it, and the tabs' view is hidden
        // beneath it.
        QVERIFY(!tabs->view()->isVisible());

        p->dismissViewController(false);
        QVERIFY(tabs->view()->isVisible());
        QCOMPARE(a->presentedViewController(), nullptr);
        // Deleted after dismissal, but later, so QTRY waits for the QPointer to go null.
        QTRY_VERIFY(!p);
    }

    void presentWhilePresentingDoesNothing() {
        Recorder* p = make("P");
        a->presentViewController(p, false);
        log.clear();
        bool completed = false;
        // On the stack and never presented, so nothing but the scope deletes it.
        Recorder intruder("Q", &log);
        tabs->presentViewController(&intruder, true, [&] { completed = true; });
        // Neither the tabs nor A may present while P is up: no completion, no log entry, no
        // presenting controller, and the intruder's view never loads.
        a->presentViewController(&intruder, true, [&] { completed = true; });
        QVERIFY(!completed);
        QCOMPARE(log, QStringList{});
        QCOMPARE(tabs->presentedViewController(), p);
        QCOMPARE(intruder.presentingViewController(), nullptr);
        QVERIFY(!intruder.isViewLoaded());
        QVERIFY(p->view()->isVisible());
        // P stays visible and in the Appeared state throughout.
        QCOMPARE(p->appearance(), ViewController::Appearance::Appeared);
    }

    // A field under the presented screen had the keyboard: the presented screen takes it, whether the
    // window is active or gives its focus back later (away from the desktop meanwhile). Keys go through
    // the window, as the desktop hands them over.
    void presentedScreenTakesTheKeyboard_data() {
        QTest::addColumn<QString>("under");
        QTest::addColumn<bool>("activeWindow");
        QTest::newRow("line edit, window active") << "field" << true;
        QTest::newRow("text view, window active") << "notes" << true;
        QTest::newRow("line edit, window inactive meanwhile") << "field" << false;
    }
    void presentedScreenTakesTheKeyboard() {
        QFETCH(QString, under);
        QFETCH(bool, activeWindow);
        auto* form = new FormScreen;
        a->navigationController()->pushViewController(form, false);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Picks the line edit or the text view to hold the focus first.
        QWidget* field = under == u"field" ? static_cast<QWidget*>(form->field) : form->notes;
        field->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(field->hasFocus());
        int returns = 0;
        // Counts returns on the form's field to show that the Return below never reaches it.
        QObject::connect(form->field, &QLineEdit::returnPressed, form, [&returns] { ++returns; });
        if (!activeWindow)
            QApplication::setActiveWindow(nullptr);

        auto* cover = new NavigationController(make("P"));
        a->presentViewController(cover, false);
        // Presenting takes the focus off the field at once, even with the window inactive.
        QVERIFY(!field->hasFocus());
        QVERIFY(window->focusWidget() != field);
        if (!activeWindow) {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
        }
        // Keys go to the window handle, as the desktop delivers them: "2027", then Return.
        for (char key : {'2', '0', '2', '7'})
            QTest::keyClick(window->windowHandle(), key);
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        QVERIFY(QApplication::focusWidget() != field);
        // Neither input under the cover got text, and Return was not delivered to the field.
        QVERIFY(form->field->text().isEmpty());
        QVERIFY(form->notes->toPlainText().isEmpty());
        QCOMPARE(returns, 0);
    }

    void singletonScreenSurvivesDismissal() {
        // A controller with an owner of its own is shown again and again, never deleted by us.
        QObject owner;
        // The owner is the controller's parent, so only the owner deletes it.
        QPointer<Recorder> lock = new Recorder("L", &log);
        lock->setParent(&owner);
        for (int i = 0; i < 2; ++i) {
            a->presentViewController(lock, false);
            QCOMPARE(a->presentedViewController(), lock.data());
            lock->dismissViewController(false);
            // Drained so that any deferred deletion would have run before the pointer is checked.
            QVERIFY(vexlo::test::drainPostedEvents());
            QVERIFY(lock);
        }
        // Presenting and dismissing twice leaves the parent as it was.
        QCOMPARE(lock->parent(), &owner);
    }

    void fieldUnderTheKeyboardLiftsTheView_data() {
        QTest::addColumn<int>("fieldBottomBelowKeyboard");
        QTest::addColumn<bool>("textView");
        QTest::addColumn<int>("lift");
        // The lift is minus how far the field's bottom is below the keyboard's top, 0 when it is
        // not below, and always 0 for a text view.
        QTest::newRow("field 40 below the keyboard's top") << 40 << false << -40;
        QTest::newRow("field exactly at the keyboard's top") << 0 << false << 0;
        QTest::newRow("field above the keyboard") << -100 << false << 0;
        QTest::newRow("a text view never moves the view") << 40 << true << 0;
    }

    void fieldUnderTheKeyboardLiftsTheView() {
        QFETCH(int, fieldBottomBelowKeyboard);
        QFETCH(bool, textView);
        QFETCH(int, lift);
        auto* form = new FormScreen;
        window->setRootViewController(new NavigationController(form));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        const QPoint origin = form->view()->pos();
        QCOMPARE(origin, QPoint(0, 0));
        // The view's own origin is (0, 0), but in window coordinates it sits kHeight down, under
        // the bar.
        QCOMPARE(form->view()->mapTo(window.get(), QPoint(0, 0)), QPoint(0, NavigationBar::kHeight));

        // In window coordinates the keyboard's top is 667 - 216; the view starts below the bar.
        const int keyboardTop = 667 - Keyboard::kDefaultHeight;
        const int fieldHeight = 30;
        // The field's y in view coordinates subtracts the bar, so its bottom in window coordinates
        // is keyboardTop + fieldBottomBelowKeyboard: for 40, the bottom is 40 below the keyboard's
        // top and the view should lift by 40.
        form->field->setGeometry(20, keyboardTop + fieldBottomBelowKeyboard - fieldHeight - NavigationBar::kHeight, 200,
                                 fieldHeight);
        // The text view takes the same spot, so the text view row covers the same amount.
        form->notes->setGeometry(form->field->geometry());
        // A click into an input starts editing; with only a hardware keyboard nothing covers the field
        // and nothing moves.
        QTest::mouseClick(textView ? form->notes->viewport() : static_cast<QWidget*>(form->field), Qt::LeftButton);
        QTRY_VERIFY(Keyboard::instance()->isVisible());
        // The keyboard is visible with a frame of height 0, so nothing is covered.
        QCOMPARE(Keyboard::instance()->frame().height(), 0);
        QVERIFY(vexlo::test::drainPostedEvents());
        QCOMPARE(form->view()->pos(), origin);

        // The input method's panel comes up: the view rises by what it covers, over a quarter second.
        Keyboard::simulateShow(Keyboard::kDefaultHeight);
        QCOMPARE(Keyboard::instance()->frame().top(), keyboardTop);
        auto* animation = form->findChild<QVariantAnimation*>(QStringLiteral("keyboardLift"));
        if (lift != 0) {
            // When the view will move, a "keyboardLift" animation of 250 ms exists and the view
            // has not moved yet.
            QVERIFY(animation);
            QCOMPARE(animation->duration(), 250);
            QCOMPARE(form->view()->pos(), origin);
        }
        QTRY_COMPARE(form->view()->pos(), origin + QPoint(0, lift));

        // A second will-show (another panel height) recomputes from the unmoved position.
        Keyboard::simulateShow(Keyboard::kDefaultHeight + 10);
        // A panel 10 taller covers 10 more: a 40 row lifts by 50, a 0 row by 10, a -100 row still
        // by nothing, a text view never.
        const int taller = !textView && fieldBottomBelowKeyboard + 10 > 0 ? -(fieldBottomBelowKeyboard + 10) : 0;
        QTRY_COMPARE(form->view()->pos(), origin + QPoint(0, taller));
        Keyboard::simulateHide();
        // Hiding puts the view back at its origin at once, with no animation.
        QCOMPARE(form->view()->pos(), origin);
    }

    // The panel goes away while the field keeps the focus: the view comes down under it.
    void panelGoingAwayLowersTheView() {
        auto* form = new FormScreen;
        window->setRootViewController(new NavigationController(form));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // The field's bottom at 530 in view coordinates lies under a 300-high panel, so the view
        // goes up.
        form->field->setGeometry(20, 500, 200, 30);
        QTest::mouseClick(form->field, Qt::LeftButton);
        Keyboard::simulateShow(300);
        QTRY_VERIFY(form->view()->pos().y() < 0);
        // What the input method reports when its panel is gone: a keyboard of no height.
        Keyboard::instance()->simulateShow(0);
        QTRY_COMPARE(form->view()->pos(), QPoint(0, 0));
        QVERIFY(form->field->hasFocus());
        QVERIFY(Keyboard::instance()->isVisible());
    }

    void tapOnTheViewHidesTheKeyboard() {
        auto* form = new FormScreen;
        window->setRootViewController(new NavigationController(form));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // At 120 the field stays well above any panel, so nothing moves.
        form->field->setGeometry(20, 120, 200, 30);
        QTest::mouseClick(form->field, Qt::LeftButton);
        QVERIFY(Keyboard::instance()->isVisible());

        // Buttons keep their taps while the keyboard is up.
        QTest::mouseClick(form->button, Qt::LeftButton);
        QCOMPARE(form->buttonClicks, 1);
        QTest::mouseClick(form->field, Qt::LeftButton);
        QVERIFY(Keyboard::instance()->isVisible());
        // Lets the events queued by the click run before the next tap.
        QCoreApplication::processEvents();

        // A tap on another field moves the focus there, and the keys that follow reach it.
        QTest::mouseClick(form->otherField, Qt::LeftButton);
        // A tap that moves the focus to another field is not counted as a hide.
        QCOMPARE(form->hideCalls, 0);
        QTRY_VERIFY(form->otherField->hasFocus());
        QVERIFY(Keyboard::instance()->isVisible());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        QCOMPARE(form->otherField->text(), QStringLiteral("abc"));
        QCOMPARE(form->field->text(), QString());
        // So does one on a text view.
        QTest::mouseClick(form->notes->viewport(), Qt::LeftButton);
        QCOMPARE(form->hideCalls, 0);
        QTRY_VERIFY(form->notes->hasFocus());
        QCoreApplication::processEvents();

        // A tap outside the fields ends editing.
        QTest::mouseClick(form->view(), Qt::LeftButton, {}, QPoint(300, 300));
        QCOMPARE(form->hideCalls, 1);
        QVERIFY(!Keyboard::instance()->isVisible());
        QVERIFY(!form->notes->hasFocus());
        QVERIFY(!form->otherField->hasFocus());

        // Once it is down, taps reach the view's inputs as ever.
        QTest::mouseClick(form->otherField, Qt::LeftButton);
        QCOMPARE(form->hideCalls, 1);
        QTRY_VERIFY(form->otherField->hasFocus());
    }

    // Login, then registration pushed over it and popped: each screen keeps its own tap-to-dismiss.
    void tapToDismissOutlivesAPoppedScreenThatUsedIt() {
        auto* first = new FormScreen;
        auto* navigation = new NavigationController(first);
        window->setRootViewController(navigation);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        first->field->setGeometry(20, 120, 200, 30);
        // A QPointer so the test can see the screen deleted after the pop.
        QPointer<FormScreen> second = new FormScreen;
        navigation->pushViewController(second, false);
        second->field->setGeometry(20, 120, 200, 30);
        QTest::mouseClick(second->field, Qt::LeftButton);
        QVERIFY(Keyboard::instance()->isVisible());
        QCoreApplication::processEvents();
        QTest::mouseClick(second->view(), Qt::LeftButton, {}, QPoint(300, 300));
        QCOMPARE(second->hideCalls, 1);

        navigation->popViewController(false);
        QVERIFY(vexlo::test::drainPostedEvents());
        // The popped screen is deleted once posted events are drained.
        QVERIFY(!second);
        QTest::mouseClick(first->field, Qt::LeftButton);
        QVERIFY(Keyboard::instance()->isVisible());
        QCoreApplication::processEvents();
        QTest::mouseClick(first->view(), Qt::LeftButton, {}, QPoint(300, 300));
        // The first screen's tap still ends editing after the second screen, which handled the
        // same kind of tap, is gone.
        QCOMPARE(first->hideCalls, 1);
        QVERIFY(!Keyboard::instance()->isVisible());
        QVERIFY(!first->field->hasFocus());
    }

    void simulatedKeyboardIsClosedByATap() {
        auto* form = new FormScreen;
        window->setRootViewController(new NavigationController(form));
        // Only loads the view: the keyboard below is shown by simulateShow alone, with no field
        // focused.
        form->view();
        Keyboard::simulateShow(300);
        QVERIFY(Keyboard::instance()->isVisible());
        QCoreApplication::processEvents();
        QTest::mouseClick(form->view(), Qt::LeftButton, {}, QPoint(300, 300));
        // Even then a tap on the view counts one hide and takes the keyboard down.
        QCOMPARE(form->hideCalls, 1);
        QVERIFY(!Keyboard::instance()->isVisible());
    }

    void backgroundAndForeground() {
        QStringList events;
        QObject context;
        Lifecycle::observe(Lifecycle::Event::DidEnterBackground, &context, [&] { events << "background"; });
        Lifecycle::observe(Lifecycle::Event::WillEnterForeground, &context, [&] { events << "foreground"; });
        QVERIFY(!Lifecycle::instance()->isInBackground());
        // Hiding the window alone counts as entering the background.
        window->hide();
        QVERIFY(Lifecycle::instance()->isInBackground());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        Lifecycle::enterBackground();
        // Hide gives "background", show "foreground", the two enterBackground calls give one
        // "background", and enterForeground one more "foreground": a repeated enter is not
        // reported twice.
        Lifecycle::enterBackground();
        Lifecycle::enterForeground();
        QCOMPARE(events, (QStringList{"background", "foreground", "background", "foreground"}));
    }
};

VEXLO_TEST_MAIN(TestPresentation)
#include "tst_presentation.moc"
