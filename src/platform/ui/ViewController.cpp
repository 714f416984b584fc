/*
 * Base of every screen: it creates its view on first use, tracks its container and presentation
 * links, and forwards appearance callbacks through a will/did state machine. Containers call
 * adoptChild and releaseChild. Controllers they owned but drop, and owned controllers that are
 * dismissed, are parked in a release pool and deleted on a later turn of the main queue unless
 * they have been taken up again by then. Presentation links live on the root ancestor, so any
 * controller inside a container answers for the whole screen. It also builds navigation bar
 * buttons, and it lifts its view over the keyboard and ends editing on a tap outside the fields.
 */
#include "ViewController.h"

#include "BarButtonItem.h"
#include "Images.h"
#include "Keyboard.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "StateButton.h"
#include "TabBarController.h"
#include "TabBarItem.h"

#include "platform/core/MainQueue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace vexlo::platform {
namespace {

constexpr QRgb kThemeOrange = 0xFFFF6622;
constexpr int kBarButtonHeight = 30;
constexpr int kBarButtonFontSize = 16;
constexpr int kImageTitleGap = 2;
const char kBackImage[] = "mm_icon_navigation_back";
// The animation that lifts the view over a keyboard.
const char kLiftName[] = "keyboardLift";

// A field a click focuses and types into (a line edit or a text view, read-only ones excluded).
bool isTextInput(const QWidget* widget) {
    return widget->testAttribute(Qt::WA_InputMethodEnabled) && (widget->focusPolicy() & Qt::ClickFocus);
}

// The keyboard handling's tap recogniser: while attached to a view, a tap on it is taken from the view
// and calls the target's hideKeyBroad. Buttons keep their own taps, and a tap on a field goes to the
// field, which takes the focus and the keys that follow: only a tap outside the fields ends editing.
class TapRecogniser : public QObject {
public:
    // Parented to its target, so it is deleted with it, and its destructor removes the
    // application-wide filter.
    explicit TapRecogniser(ViewController* target) : QObject(target), m_target(target) {}
    ~TapRecogniser() override { detach(); }

    QWidget* view() const { return m_view; }

    void attach(QWidget* view) {
        if (view == m_view)
            return;
        detach();
        m_view = view;
        m_pressed = false;
        // Filtering the whole application lets it see a press at the window before the widget
        // under it.
        if (view)
            qApp->installEventFilter(this);
    }

    void detach() {
        if (m_view)
            qApp->removeEventFilter(this);
        m_view = nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        if (!m_view)
            return false;
        // The window sees a press before the widget under it takes focus from it: decide there.
        QWidget* widget = nullptr;
        if (auto* window = qobject_cast<QWindow*>(watched)) {
            QWidget* top = m_view->window();
            if (top->windowHandle() != window)
                return false;
            // A window event's position is in window coordinates, and childAt gives the deepest
            // widget at that point.
            widget = top->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        } else {
            widget = qobject_cast<QWidget*>(watched);
        }
        // Events outside the attached view pass on untouched.
        if (!widget || !(widget == m_view || m_view->isAncestorOf(widget)))
            return false;
        // Walks from the hit widget up to and including the view; a button or field on the way
        // keeps the event. Example: a label inside a button finds the button, so the click passes.
        for (QWidget* w = widget; w && w != m_view->parentWidget(); w = w->parentWidget()) {
            if (qobject_cast<QAbstractButton*>(w) || isTextInput(w))
                return false;
        }
        // A tap is a press and a release both seen while attached (the release of the tap that raised
        // the keyboard is not one); one tap may pass here twice (window, then widget).
        if (type != QEvent::MouseButtonRelease) {
            // Presses and double-clicks are swallowed so the view never reacts to them, and each
            // arms the following release.
            m_pressed = true;
            return true;
        }
        const quint64 stamp = static_cast<QMouseEvent*>(event)->timestamp();
        if (!m_pressed && stamp != m_lastRelease)
            return false;
        m_pressed = false;
        // The timestamp tells the window pass from the widget pass of the same release, so
        // hideKeyBroad runs once per tap while both passes are swallowed.
        if (m_target && stamp != m_lastRelease) {
            m_lastRelease = stamp;
            m_target->hideKeyBroad();
        }
        return true;
    }

private:
    QPointer<ViewController> m_target;
    QPointer<QWidget> m_view;
    quint64 m_lastRelease = 0;
    bool m_pressed = false;
};

// Controllers let go of wait here until control returns to the event loop; whatever is still here
// when the application ends goes with it.
QObject* releasePool() {
    // Recreated if it has been deleted; its parent is the application, so it goes away with the
    // application.
    static QPointer<QObject> pool;
    if (!pool)
        pool = new QObject(QCoreApplication::instance());
    return pool;
}

} // namespace

ViewController::ViewController(QObject* parent) : QObject(parent) {}

bool ViewController::hasOwner(const ViewController* controller) {
    // Being parked in the pool does not count as having an owner.
    return controller->parent() && controller->parent() != releasePool();
}

void ViewController::releaseLater(ViewController* controller) {
    controller->setParent(releasePool());
    MainQueue::post([guard = QPointer<ViewController>(controller)] {
        // The controller survives if, by then, it has been given another owner, put in a container
        // or presented.
        if (guard && !hasOwner(guard) && !guard->parentViewController() && !guard->presentingViewController())
            delete guard.data();
    });
}

ViewController::~ViewController() {
    // Connections to the keyboard end with this object; asking for the keyboard here could revive it
    // while the application is being torn down.
    if (m_presenting && m_presenting->m_view)
        m_presenting->m_view->show();
    // The view may sit in any widget tree, so it is deleted here; a view already deleted reads
    // null.
    delete m_view.data();
}

QWidget* ViewController::view() {
    if (!m_view) {
        QWidget* view = loadView();
        // A null result from loadView is replaced by a plain widget, so view() never returns null.
        m_view = view ? view : new QWidget;
        // A frame set before loading applies now, translation included.
        if (m_viewFrame.isValid())
            m_view->setGeometry(m_viewFrame.translated(m_translation));
        // m_view is already set here, so calls to view() from viewDidLoad return the same widget.
        viewDidLoad();
    }
    return m_view;
}

QWidget* ViewController::loadView() {
    return new QWidget;
}

void ViewController::viewDidLoad() {
    m_adjustsInsets = false;
    // With no navigation controller the check is false, so a back button is still added; popBack
    // then does nothing.
    if (!isFirstInNavigationStack())
        backBarButtomItemWithSelector([this] { popBack(); });
}

void ViewController::viewWillAppear(bool) {}
void ViewController::viewDidAppear(bool) {}
void ViewController::viewWillDisappear(bool) {}
void ViewController::viewDidDisappear(bool) {}

void ViewController::setTitle(const QString& title) {
    m_title = title;
    // Both items are created here if needed.
    navigationItem()->setTitle(title);
    tabBarItem()->setTitle(title);
    emit titleChanged(title);
}

NavigationItem* ViewController::navigationItem() {
    if (!m_navigationItem)
        m_navigationItem = new NavigationItem(this);
    return m_navigationItem;
}

TabBarItem* ViewController::tabBarItem() {
    if (!m_tabBarItem)
        m_tabBarItem = new TabBarItem(this);
    return m_tabBarItem;
}

NavigationController* ViewController::navigationController() const {
    // The nearest navigation ancestor wins.
    for (ViewController* c = m_parentController; c; c = c->m_parentController) {
        if (auto* nav = qobject_cast<NavigationController*>(c))
            return nav;
    }
    return nullptr;
}

TabBarController* ViewController::tabBarController() const {
    for (ViewController* c = m_parentController; c; c = c->m_parentController) {
        if (auto* tabs = qobject_cast<TabBarController*>(c))
            return tabs;
    }
    return nullptr;
}

bool ViewController::isFirstInNavigationStack() const {
    NavigationController* nav = navigationController();
    return nav && !nav->viewControllers().isEmpty() && nav->viewControllers().constFirst() == this;
}

ViewController* ViewController::rootAncestor() const {
    auto* c = const_cast<ViewController*>(this);
    // Presentation links are stored on the topmost container.
    while (c->m_parentController)
        c = c->m_parentController;
    return c;
}

void ViewController::adoptChild(ViewController* child) {
    child->m_parentController = this;
    // Ownership is taken only from no owner, or from the release pool, which rescues a parked
    // controller; the flag tells releaseChild to let go.
    if (!hasOwner(child)) {
        child->setParent(this);
        child->m_ownedByContainer = true;
    }
}

void ViewController::releaseChild(ViewController* child) {
    // The link is cleared only if it still points here.
    if (child->m_parentController == this)
        child->m_parentController = nullptr;
    if (child->m_view) {
        child->m_view->hide();
        // The view leaves the container's widget tree, so it is neither shown there nor deleted
        // with it.
        child->m_view->setParent(nullptr);
    }
    if (child->m_ownedByContainer) {
        child->m_ownedByContainer = false;
        releaseLater(child);
    }
}

// --- Appearance ---------------------------------------------------------------------------------

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    const Appearance next = appearing ? Appearance::Appearing : Appearance::Disappearing;
    // A begin in the direction already taken, as isAppearing reports, does nothing, so willAppear
    // is never sent twice in a row.
    if (appearing == isAppearing())
        return;
    // The view is loaded before the will-callback, so the callback can use it.
    view();
    m_appearance = next;
    m_transitionAnimated = animated;
    if (appearing)
        viewWillAppear(animated);
    else
        viewWillDisappear(animated);
    // The callback may have started another transition of this controller.
    if (m_appearance != next)
        return;
    // Children begin after the parent's callback: the parent's willAppear comes first, then the
    // child's.
    for (ViewController* child : appearanceChildren())
        child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
    // An end with no begin before it does nothing.
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_transitionAnimated);
        if (m_appearance != Appearance::Appeared)
            return;
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_transitionAnimated);
        if (m_appearance != Appearance::Disappeared)
            return;
    } else {
        return;
    }
    // Children end after the parent's did-callback.
    for (ViewController* child : appearanceChildren())
        child->endAppearanceTransition();
}

void ViewController::setViewFrame(const QRect& frame) {
    m_viewFrame = frame;
    if (m_view)
        m_view->setGeometry(frame.translated(m_translation));
}

void ViewController::setViewTranslation(const QPoint& translation) {
    if (m_view) {
        // The origin is the stored frame, or else the current position less the old lift: frame
        // top-left (0, 64) with translation (0, -120) puts the view at (0, -56).
        const QPoint origin = m_viewFrame.isValid() ? m_viewFrame.topLeft() : m_view->pos() - m_translation;
        m_view->move(origin + translation);
    }
    // Stored after the move, because the origin above needs the old translation.
    m_translation = translation;
}

// --- Presentation -------------------------------------------------------------------------------

ViewController* ViewController::presentingViewController() const {
    return rootAncestor()->m_presenting;
}

ViewController* ViewController::presentedViewController() const {
    return rootAncestor()->m_presented;
}

void ViewController::presentViewController(ViewController* controller, bool animated, Action completion) {
    ViewController* host = rootAncestor();
    // One presented controller per root: a second present while one is up is ignored, and its
    // completion never runs.
    if (!controller || controller == host || host->m_presented)
        return;
    if (controller->m_parentController || controller->m_presenting || controller->m_presented)
        return;
    host->m_presented = controller;
    controller->m_presenting = host;
    if (!hasOwner(controller)) {
        // The same ownership rule as adoptChild, so dismissal knows whether to let it go.
        controller->setParent(host);
        controller->m_ownedByContainer = true;
    }

    QWidget* hostView = host->view();
    // Over the whole window; a host shown on its own takes the presented view inside it.
    QWidget* surface = hostView->parentWidget() ? hostView->window() : hostView;
    QWidget* view = controller->view();
    view->setParent(surface);
    controller->setViewFrame(surface->rect());

    const bool onScreen = host->isAppearing();
    if (onScreen) {
        // Order: host willDisappear, presented willAppear, presented didAppear, host didDisappear;
        // `animated` only reaches these callbacks, and nothing is animated here.
        host->beginAppearanceTransition(false, animated);
        controller->beginAppearanceTransition(true, animated);
    }
    view->show();
    view->raise();
    if (onScreen) {
        controller->endAppearanceTransition();
        host->endAppearanceTransition();
    }
    // The host's view is hidden only when the presented view covers the window, and only if no
    // callback has dismissed the presented controller meanwhile.
    if (surface != hostView && host->m_presented == controller)
        hostView->hide();
    // The screen takes the keyboard from everything it hides. Hiding moves the focus on only where a
    // shown widget can take it, and a window away from the desktop keeps its focus widget to give it
    // back later: either way the keys typed at this screen would still reach a field under it.
    if (host->m_presented == controller) {
        QWidget* focused = view->window()->focusWidget();
        if (focused && focused != view && !view->isAncestorOf(focused))
            focused->clearFocus();
    }
    if (completion)
        completion();
}

void ViewController::dismissViewController(bool animated, Action completion) {
    ViewController* host = rootAncestor();
    ViewController* presenter = nullptr;
    ViewController* target = nullptr;
    // Called on a presenter, this dismisses what it presents; called on a presented controller, it
    // dismisses that controller.
    if (host->m_presented) {
        presenter = host;
        target = host->m_presented;
    } else if (host->m_presenting) {
        presenter = host->m_presenting;
        target = host;
    } else {
        // With nothing presented, the completion still runs.
        if (completion)
            completion();
        return;
    }
    // Everything presented above the target goes with it; only the topmost one is on screen.
    QList<QPointer<ViewController>> chain{target};
    // Example: target B presenting C, presenting D, gives [B, C, D] with D on top.
    while (chain.constLast()->m_presented)
        chain.append(chain.constLast()->m_presented);
    QPointer<ViewController> top = chain.constLast();
    // Guarded because the callbacks below may delete controllers.
    QPointer<ViewController> guard = presenter;

    const bool onScreen = top->isAppearing();
    // The presenter is shown before its willAppear.
    if (presenter->m_view)
        presenter->m_view->show();
    if (onScreen) {
        // Only the top controller and the presenter get callbacks; controllers in the middle of
        // the chain are hidden without any.
        top->beginAppearanceTransition(false, animated);
        presenter->beginAppearanceTransition(true, animated);
    }
    for (auto& c : chain) {
        if (c && c->m_view)
            c->m_view->hide();
    }
    if (onScreen) {
        if (guard)
            presenter->endAppearanceTransition();
        if (top)
            top->endAppearanceTransition();
    }
    // Cleared only if no callback has presented something else meanwhile.
    if (guard && guard->m_presented == target)
        guard->m_presented = nullptr;
    for (auto& c : chain) {
        if (!c)
            continue;
        // Every link in the chain is cleared and every view detached; owned controllers are
        // deleted later.
        c->m_presenting = nullptr;
        c->m_presented = nullptr;
        if (c->m_view)
            c->m_view->setParent(nullptr);
        if (c->m_ownedByContainer) {
            c->m_ownedByContainer = false;
            releaseLater(c);
        }
    }
    if (completion)
        completion();
}

// --- Bar buttons --------------------------------------------------------------------------------

StateButton* ViewController::createButtonWithTitle(const QString& title, const QColor& titleColor,
                                                   const QColor& highLightTitleColor, const QPixmap& image,
                                                   const QPixmap& highLightImage, Action action) {
    const QColor orange = QColor::fromRgba(kThemeOrange);
    auto* button = new StateButton;
    QFont font = button->font();
    font.setPixelSize(kBarButtonFontSize);
    button->setFont(font);
    // Measured with the 16 px font; an empty title counts as zero.
    const qreal titleWidth = title.isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(title);
    button->setText(title);
    // Invalid colours fall back to the theme orange; the disabled colour is always light grey.
    button->setTitleColor(titleColor.isValid() ? titleColor : orange, StateButton::Normal);
    button->setTitleColor(highLightTitleColor.isValid() ? highLightTitleColor : orange, StateButton::Highlighted);
    button->setTitleColor(Qt::lightGray, StateButton::Disabled);
    button->setImage(image, StateButton::Normal);
    button->setImage(highLightImage, StateButton::Highlighted);
    button->setImage(highLightImage, StateButton::Selected);
    qreal width = titleWidth;
    if (!image.isNull())
        width += image.deviceIndependentSize().width() + kImageTitleGap;
    button->resize(int(std::ceil(width)), kBarButtonHeight);
    if (action)
        QObject::connect(button, &StateButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

void ViewController::setBarItem(bool left, StateButton* button) {
    auto* item = new BarButtonItem(button);
    if (left)
        navigationItem()->setLeftBarButtonItem(item);
    else
        navigationItem()->setRightBarButtonItem(item);
}

void ViewController::backBarButtomItemWithSelector(Action action) {
    // The root of a navigation stack gets no back button.
    if (isFirstInNavigationStack())
        return;
    setBarItem(true, createButtonWithTitle(QString(), {}, {}, Images::named(QLatin1String(kBackImage)), {},
                                           std::move(action)));
}

void ViewController::popBack() {
    // Pops without animation, and does nothing outside a navigation stack.
    if (NavigationController* nav = navigationController())
        nav->popViewController(false);
}

// Each overload passes invalid colours and null images for what it leaves out, which
// createButtonWithTitle turns into theme orange or no image.
void ViewController::leftBarButtomItemWithTitle(const QString& title, Action action) {
    setBarItem(true, createButtonWithTitle(title, {}, {}, {}, {}, std::move(action)));
}

void ViewController::leftBarButtomItemWithTitle(const QString& title, const QColor& titleColor, Action action) {
    setBarItem(true, createButtonWithTitle(title, titleColor, {}, {}, {}, std::move(action)));
}

void ViewController::leftBarButtomItemWithTitle(const QString& title, const QColor& titleColor,
                                                const QColor& highLightTitleColor, Action action) {
    setBarItem(true, createButtonWithTitle(title, titleColor, highLightTitleColor, {}, {}, std::move(action)));
}

void ViewController::leftBarButtomItemWithTitle(const QString& title, const QColor& titleColor,
                                                const QColor& highLightTitleColor, const QPixmap& image,
                                                const QPixmap& highLightImage, Action action) {
    setBarItem(true,
               createButtonWithTitle(title, titleColor, highLightTitleColor, image, highLightImage, std::move(action)));
}

void ViewController::leftBarButtomItemWithImage(const QPixmap& image, Action action) {
    setBarItem(true, createButtonWithTitle(QString(), {}, {}, image, {}, std::move(action)));
}

void ViewController::leftBarButtomItemWithImage(const QPixmap& image, const QPixmap& highLightImage, Action action) {
    setBarItem(true, createButtonWithTitle(QString(), {}, {}, image, highLightImage, std::move(action)));
}

void ViewController::rightBarButtomItemWithTitle(const QString& title, Action action) {
    setBarItem(false, createButtonWithTitle(title, {}, {}, {}, {}, std::move(action)));
}

void ViewController::rightBarButtomItemWithTitle(const QString& title, const QColor& titleColor, Action action) {
    setBarItem(false, createButtonWithTitle(title, titleColor, {}, {}, {}, std::move(action)));
}

void ViewController::rightBarButtomItemWithTitle(const QString& title, const QColor& titleColor,
                                                 const QColor& highLightTitleColor, Action action) {
    setBarItem(false, createButtonWithTitle(title, titleColor, highLightTitleColor, {}, {}, std::move(action)));
}

void ViewController::rightBarButtomItemWithTitle(const QString& title, const QColor& titleColor,
                                                 const QColor& highLightTitleColor, const QPixmap& image,
                                                 const QPixmap& highLightImage, Action action) {
    setBarItem(false,
               createButtonWithTitle(title, titleColor, highLightTitleColor, image, highLightImage, std::move(action)));
}

void ViewController::rightBarButtomItemWithImage(const QPixmap& image, Action action) {
    setBarItem(false, createButtonWithTitle(QString(), {}, {}, image, {}, std::move(action)));
}

void ViewController::rightBarButtomItemWithImage(const QPixmap& image, const QPixmap& highLightImage, Action action) {
    setBarItem(false, createButtonWithTitle(QString(), {}, {}, image, highLightImage, std::move(action)));
}

// --- Keyboard -----------------------------------------------------------------------------------

void ViewController::addKeyBroadDetection() {
    // Signals are connected once per controller, so repeated calls add no duplicate slots.
    if (!m_keyboardDetection) {
        m_keyboardDetection = true;
        Keyboard* keyboard = Keyboard::instance();
        connect(keyboard, &Keyboard::willShow, this, &ViewController::keyBroadWillShow);
        connect(keyboard, &Keyboard::willHide, this, &ViewController::keyBroadWillHide);
        connect(keyboard, &Keyboard::didShow, this, &ViewController::keyBroadDidShow);
        connect(keyboard, &Keyboard::didHide, this, &ViewController::keyBroadDidHide);
    }
    // Each screen keeps its own recogniser: one shared by all would go with the screen that made it
    // last (a pushed registration screen), and the screens below would lose tap-to-dismiss.
    if (!m_tapRecogniser)
        m_tapRecogniser = new TapRecogniser(this);
}

void ViewController::keyBroadWillShow(const KeyboardInfo& info) {
    if (!m_view)
        return;
    // Only a focused line edit inside this view lifts it.
    auto* field = qobject_cast<QLineEdit*>(m_view->window()->focusWidget());
    if (!field || !m_view->isAncestorOf(field))
        return;
    // The keyboard's frame is in window coordinates: the field is measured there too, from where the
    // view lies without its lift.
    const QPoint viewOrigin = m_viewFrame.isValid() ? m_viewFrame.topLeft() : m_view->pos() - m_translation;
    QPoint viewInWindow;
    if (m_view->isWindow())
        viewInWindow = QPoint(0, 0);
    else if (QWidget* parent = m_view->parentWidget())
        viewInWindow = parent->mapTo(m_view->window(), viewOrigin);
    const int fieldBottom = viewInWindow.y() + field->mapTo(m_view, QPoint(0, 0)).y() + field->height();
    const int keyboardTop = info.endFrame.y();
    int lift = 0;
    // Example: field bottom 500 with keyboard top 420 gives a lift of -80, moving the view up 80.
    // A field already above a real panel returns here and keeps the current lift.
    if (fieldBottom > keyboardTop)
        lift = keyboardTop - fieldBottom;
    else if (info.endFrame.height() > 0)
        return;
    // A keyboard of no height is no panel (a hardware keyboard, or the panel went away): the view
    // comes down.
    if (lift == m_translation.y())
        return;
    // One animation per controller, found by name, is reused; it restarts from the current offset,
    // so a second show moves on without jumping.
    auto* animation = findChild<QVariantAnimation*>(QLatin1String(kLiftName), Qt::FindDirectChildrenOnly);
    if (animation) {
        animation->stop();
    } else {
        animation = new QVariantAnimation(this);
        animation->setObjectName(QLatin1String(kLiftName));
        connect(animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { setViewTranslation(QPoint(0, value.toInt())); });
    }
    animation->setStartValue(m_translation.y());
    animation->setEndValue(lift);
    // The duration comes in seconds: 0.25 gives 250 ms.
    animation->setDuration(int(std::lround(info.animationDuration * 1000)));
    animation->start();
}

void ViewController::keyBroadWillHide(const KeyboardInfo&) {
    if (auto* animation = findChild<QVariantAnimation*>(QLatin1String(kLiftName), Qt::FindDirectChildrenOnly))
        animation->stop();
    // Hiding snaps the view back with no animation.
    setViewTranslation(QPoint(0, 0));
}

void ViewController::keyBroadDidShow(const KeyboardInfo&) {
    // Attached once the event that raised the keyboard is over: Qt gives focus on a press before any
    // filter sees it, and that press must not count as a tap on the view.
    MainQueue::post(
        [this] {
            auto* recogniser = static_cast<TapRecogniser*>(m_tapRecogniser.data());
            // The keyboard is checked again because it may have hidden before the posted task
            // runs.
            if (recogniser && m_view && Keyboard::instance()->isVisible())
                recogniser->attach(m_view);
        },
        this);
}

void ViewController::keyBroadDidHide(const KeyboardInfo&) {
    if (auto* recogniser = static_cast<TapRecogniser*>(m_tapRecogniser.data()))
        recogniser->detach();
}

void ViewController::hideKeyBroad() {
    // Ends editing in every field, not just those in this view.
    Keyboard::resignFirstResponder();
}

void ViewController::setNavigationbBarNOFullScreen() {
    // Undoes full-screen layout: no inset adjustment, no extended edges, no status bar capture,
    // and an opaque navigation bar when in a stack.
    m_adjustsInsets = false;
    m_extendedEdges = {};
    m_capturesStatusBar = false;
    if (NavigationController* nav = navigationController())
        nav->navigationBar()->setTranslucent(false);
}

} // namespace vexlo::platform
