#pragma once

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

namespace vexlo::platform {

class NavigationController;
class NavigationItem;
class StateButton;
class TabBarController;
class TabBarItem;
struct KeyboardInfo;

// A screen: a root view made on first use, the appearance callbacks, a navigation item, and modal
// presentation. Beside the phone's own behaviour it carries what every screen of ours shares:
// the automatic back button, the bar-button factories and the keyboard handling.
//
// Containers (navigation stacks, the tab container, a presenting controller) take ownership of a
// controller that has no QObject parent when it is added, and delete it once control returns to the
// event loop after it has left them, unless it was added somewhere again by then. A controller with
// a parent of its own (a singleton screen) stays its owner's.
//
// Transitions are not animated: the animated flag is passed on to the callbacks, and every
// callback and completion runs before the call that started the transition returns, in the
// phone's order (see NavigationController and presentViewController).
class ViewController : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    // Loads the view on first access: loadView(), then viewDidLoad() once.
    QWidget* view();
    bool isViewLoaded() const { return m_view != nullptr; }

    QString title() const { return m_title; }
    // Also the navigation item's and the tab item's title.
    void setTitle(const QString& title);
    NavigationItem* navigationItem();
    virtual TabBarItem* tabBarItem();

    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }
    // Asked by the navigation controller each time this controller comes on top by a push or a pop.
    bool prefersNavigationBarHidden() const { return m_prefersNavigationBarHidden; }
    void setPrefersNavigationBarHidden(bool hidden) { m_prefersNavigationBarHidden = hidden; }

    // Kept for the screens that set them. Views always lie below a shown navigation bar and above a
    // shown tab bar, and nothing adjusts scroll insets on its own.
    bool automaticallyAdjustsScrollViewInsets() const { return m_adjustsInsets; }
    void setAutomaticallyAdjustsScrollViewInsets(bool adjusts) { m_adjustsInsets = adjusts; }
    Qt::Edges edgesForExtendedLayout() const { return m_extendedEdges; }
    void setEdgesForExtendedLayout(Qt::Edges edges) { m_extendedEdges = edges; }
    bool modalPresentationCapturesStatusBarAppearance() const { return m_capturesStatusBar; }
    void setModalPresentationCapturesStatusBarAppearance(bool captures) { m_capturesStatusBar = captures; }

    ViewController* parentViewController() const { return m_parentController; }
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;
    // The first controller of its navigation stack (false outside any stack).
    bool isFirstInNavigationStack() const;

    // Presentation belongs to the outermost container: presenting from a screen in a navigation
    // stack presents from what holds that stack. While it already presents one, another present
    // does nothing (its completion does not run).
    ViewController* presentingViewController() const;
    ViewController* presentedViewController() const;
    // Order: viewDidLoad of the new one, presenter willDisappear, new willAppear, new didAppear,
    // presenter didDisappear, completion. The presented screen takes the keyboard: no widget it
    // covers keeps the focus.
    void presentViewController(ViewController* controller, bool animated, Action completion = {});
    // Closes what this controller presents, or else this controller (or its outermost container)
    // itself. Order: presented willDisappear, presenter willAppear, presenter didAppear, presented
    // didDisappear, completion. With nothing to close the completion still runs.
    void dismissViewController(bool animated, Action completion = {});

    // Whether something other than the release queue owns the controller.
    static bool hasOwner(const ViewController* controller);
    // Deletes the controller once control returns to the event loop, unless it was taken by then.
    static void releaseLater(ViewController* controller);

    Appearance appearance() const { return m_appearance; }
    bool isAppearing() const { return m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared; }

    // Driven by containers and the window; each call is acted on once per transition.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // The view's frame as its container lays it out; the keyboard's lift is applied on top of it.
    void setViewFrame(const QRect& frame);
    QRect viewFrame() const { return m_viewFrame; }
    QPoint viewTranslation() const { return m_translation; }
    void setViewTranslation(const QPoint& translation);

    // --- Shared screen behaviour -------------------------------------------------------------

    // Unless this is the first controller of its stack: the left item becomes an image button
    // ("mm_icon_navigation_back", empty title) that runs the action.
    void backBarButtomItemWithSelector(Action action);
    // Pops this controller's stack without animation.
    void popBack();

    void leftBarButtomItemWithTitle(const QString& title, Action action);
    void leftBarButtomItemWithTitle(const QString& title, const QColor& titleColor, Action action);
    void leftBarButtomItemWithTitle(const QString& title, const QColor& titleColor, const QColor& highLightTitleColor,
                                    Action action);
    void leftBarButtomItemWithTitle(const QString& title, const QColor& titleColor, const QColor& highLightTitleColor,
                                    const QPixmap& image, const QPixmap& highLightImage, Action action);
    void leftBarButtomItemWithImage(const QPixmap& image, Action action);
    void leftBarButtomItemWithImage(const QPixmap& image, const QPixmap& highLightImage, Action action);
    void rightBarButtomItemWithTitle(const QString& title, Action action);
    void rightBarButtomItemWithTitle(const QString& title, const QColor& titleColor, Action action);
    void rightBarButtomItemWithTitle(const QString& title, const QColor& titleColor, const QColor& highLightTitleColor,
                                     Action action);
    void rightBarButtomItemWithTitle(const QString& title, const QColor& titleColor, const QColor& highLightTitleColor,
                                     const QPixmap& image, const QPixmap& highLightImage, Action action);
    void rightBarButtomItemWithImage(const QPixmap& image, Action action);
    void rightBarButtomItemWithImage(const QPixmap& image, const QPixmap& highLightImage, Action action);

    // Absent (invalid) colours become the theme orange, absent images none, an absent action no
    // action. 16-point title, 30 high, as wide as the title plus the image and 2 points.
    static StateButton* createButtonWithTitle(const QString& title, const QColor& titleColor,
                                              const QColor& highLightTitleColor, const QPixmap& image,
                                              const QPixmap& highLightImage, Action action);

    // Keyboard handling for the rest of this controller's life: a focused line edit under the
    // keyboard lifts the view, and while the keyboard is up a tap on the view hides it.
    void addKeyBroadDetection();
    virtual void keyBroadWillShow(const KeyboardInfo& info);
    virtual void keyBroadWillHide(const KeyboardInfo& info);
    virtual void keyBroadDidShow(const KeyboardInfo& info);
    virtual void keyBroadDidHide(const KeyboardInfo& info);
    virtual void hideKeyBroad();

    // Lays the screen out below an opaque bar.
    void setNavigationbBarNOFullScreen();

signals:
    void titleChanged(const QString& title);

protected:
    // Makes the view; the default is an empty widget.
    virtual QWidget* loadView();
    // Installs the back button unless first in the stack; overrides call it first.
    virtual void viewDidLoad();
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    virtual void didReceiveMemoryWarning() {}

    // The children that appear and disappear with this controller (containers).
    virtual QList<ViewController*> appearanceChildren() const { return {}; }

    // For containers: makes this controller the parent of the child (taking ownership when it has
    // none) / lets the child go.
    void adoptChild(ViewController* child);
    void releaseChild(ViewController* child);
    // The outermost container holding this controller.
    ViewController* rootAncestor() const;

private:
    void setBarItem(bool left, StateButton* button);

    QPointer<QWidget> m_view;
    QString m_title;
    NavigationItem* m_navigationItem = nullptr;
    TabBarItem* m_tabBarItem = nullptr;
    QPointer<ViewController> m_parentController;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenting;
    bool m_ownedByContainer = false;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_transitionAnimated = false;
    bool m_hidesBottomBarWhenPushed = false;
    bool m_prefersNavigationBarHidden = false;
    bool m_adjustsInsets = false;
    Qt::Edges m_extendedEdges = Qt::TopEdge | Qt::LeftEdge | Qt::BottomEdge | Qt::RightEdge;
    bool m_capturesStatusBar = false;
    bool m_keyboardDetection = false;
    // This screen's tap-to-dismiss recogniser, made by addKeyBroadDetection.
    QPointer<QObject> m_tapRecogniser;
    QRect m_viewFrame;
    QPoint m_translation;
};

} // namespace vexlo::platform
