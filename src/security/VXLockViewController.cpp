#include "security/VXLockViewController.h"

#include "account/CallActivityView.h"
#include "account/LoginViewController.h"
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/KZExtension.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/FilterEvents.h"
#include "platform/ui/NavigationController.h"
#include "security/VXGestureUnlockIndicator.h"
#include "security/VXLockView.h"
#include "shell/TKTabBarController.h"

#include <QCoreApplication>

#include <QEvent>
#include <QMouseEvent>

namespace vexlo {

using platform::NavigationController;
using platform::ViewController;

namespace {

constexpr int kSmallScreenHeight = 480;
constexpr int kLabelHeight = 15;

VXLockViewController*& instanceSlot() {
    static VXLockViewController* instance = nullptr;
    return instance;
}

ViewController* topPresented(ViewController* root) {
    ViewController* top = root;
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    return top;
}

bool smallScreen() {
    return platform::AppWindow::screenSize().height() == kSmallScreenHeight;
}

QLabel* makeLockLabel(QWidget* parent, const QString& text, const QColor& color, int pointSize) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    if (pointSize > 0) {
        QFont font = label->font();
        font.setPixelSize(pointSize);
        label->setFont(font);
    }
    label->show();
    return label;
}

} // namespace

VXLockViewController::VXLockViewController(QObject* parent) : ViewController(parent) {}

VXLockViewController* VXLockViewController::defaultvxLockViewisSettingPassword(bool isSettingPassword) {
    VXLockViewController*& instance = instanceSlot();
    if (!instance)
        instance = new VXLockViewController(QCoreApplication::instance());
    instance->m_isSettingPassword = isSettingPassword;
    return instance;
}

VXLockViewController* VXLockViewController::existing() {
    return instanceSlot();
}

bool VXLockViewController::isShown() const {
    return appearance() != Appearance::Disappeared;
}

bool VXLockViewController::presentAbove(ViewController* root, bool isSettingPassword, bool animated) {
    if (VXLockViewController* shown = existing(); shown && shown->isShown()) {
        // A lock on screen is never turned into setting a new pattern without the old one.
        if (!isSettingPassword)
            defaultvxLockViewisSettingPassword(false)->showAgain();
        return true;
    }
    VXLockViewController* lock = defaultvxLockViewisSettingPassword(isSettingPassword);
    ViewController* top = topPresented(root);
    if (!top)
        return false;
    // A stack that closed in this turn still holds the screen until it is released.
    if (NavigationController* old = lock->navigationController(); old && !old->presentingViewController())
        old->setViewControllers({}, false);
    auto* navigation = new NavigationController(lock);
    top->presentViewController(navigation, animated);
    if (lock->isShown())
        return true;
    // Nothing half-made stays up: an empty stack on top would leave a window nobody can use.
    if (navigation->presentingViewController())
        navigation->dismissViewController(false);
    navigation->setViewControllers({}, false);
    if (!ViewController::hasOwner(navigation))
        ViewController::releaseLater(navigation);
    return false;
}

void VXLockViewController::showAgain() {
    NavigationController* navigation = navigationController();
    // Whatever was presented over the lock goes; the lock is the top of the window.
    if (navigation && navigation->presentedViewController())
        navigation->dismissViewController(false);
    if (CallActivityView* card = view()->findChild<CallActivityView*>(); card && card->isVisible())
        return; // the relogin card stays: the session has already ended
    rebuild();
    if (navigation && navigation->isViewLoaded())
        navigation->view()->raise();
}

void VXLockViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setAutoFillBackground(true);
    QPalette palette = view()->palette();
    palette.setColor(QPalette::Window, Qt::white);
    view()->setPalette(palette);
    view()->installEventFilter(this);
    setHidesBottomBarWhenPushed(true);
}

void VXLockViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
    rebuild();
}

void VXLockViewController::rebuild() {
    // The whole content is rebuilt at every showing; the old grid's pending reset goes with it.
    for (QWidget* widget : view()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        widget->hide();
        widget->deleteLater();
    }
    leftBarButtomItemWithTitle(QString(), Action());
    m_showingVerify = !m_isSettingPassword;
    if (m_showingVerify) {
        confirueConfrimPassword();
        setPrompt(QString(), promptColor());
        if (lockView)
            lockView->setHeld(true);
        // A key that could not be read is read again before anything is decided on it.
        if (LockRecords::loaded())
            applyVerifyState();
        else
            LockRecords::load([this] { applyVerifyState(); }, this);
    } else {
        confirueSetingView();
        setPrompt(kSettingPrompt, promptColor());
        if (LockRecords::record() == LockRecords::Record::Unknown) {
            if (lockView)
                lockView->setHeld(true);
            LockRecords::load([this] { applySettingState(); }, this);
        } else {
            applySettingState();
        }
    }
    layoutContent();
}

void VXLockViewController::applySettingState() {
    if (!isShown() || m_showingVerify)
        return;
    switch (LockRecords::record()) {
    case LockRecords::Record::Present:
        LockRecords::remove();
        break;
    case LockRecords::Record::Absent:
        break;
    case LockRecords::Record::Unknown:
        // A record that cannot be read is neither replaced nor removed: whoever is at the machine
        // would set a pattern of their own, signed in. The login keeps the ticket for the next launch.
        leaveToLogin();
        return;
    }
    if (lockView)
        lockView->setHeld(false);
}

void VXLockViewController::leaveToLogin() {
    platform::MainQueue::post(
        [this] {
            if (isShown())
                bottomTap();
        },
        this);
}

void VXLockViewController::applyVerifyState() {
    if (!isShown() || !m_showingVerify)
        return;
    // No readable record or count (none stored, or a keyring that cannot be read) is never an
    // unlocked state: the way on is the password login, which keeps a ticket it was not asked to end.
    if (!LockRecords::loaded() || LockRecords::record() != LockRecords::Record::Present) {
        leaveToLogin();
        return;
    }
    const int left = LockRecords::attemptsLeft();
    // Five wrong drawings stored, the session's end not finished (the process ended meanwhile).
    if (left <= 0) {
        relogin();
        return;
    }
    if (left < LockRecords::kMaxAttempts)
        setPrompt(kAttemptsLeftPrompt.arg(left), errorColor());
    if (lockView)
        lockView->setHeld(false);
}

void VXLockViewController::confirueSetingView() {
    indicatorView = new VXGestureUnlockIndicator(view());
    indicatorView->show();
    promptBoardLabel = makeLockLabel(view(), QString(), promptColor(), 0);
    lockView = new VXLockView(view());
    lockView->setDelegate(this);
    lockView->setVerifying(false);
    lockView->show();
}

void VXLockViewController::confirueConfrimPassword() {
    const QColor grey(117, 124, 133);
    m_welcomeLabel = makeLockLabel(view(), kWelcomeText, grey, 15);
    m_phoneLabel = makeLockLabel(view(), UserInfoModel::defaultUser()->userPhoneNumber(), grey, 15);
    lockView = new VXLockView(view());
    lockView->setDelegate(this);
    lockView->setVerifying(true);
    lockView->show();
    promptBoardLabel = makeLockLabel(view(), QString(), promptColor(), 0);
    m_bottomStrip = new QWidget(view());
    m_bottomStrip->show();
    accountLoginLabel = makeLockLabel(m_bottomStrip, kAccountLoginText, QColor(71, 146, 248), 15);
    accountLoginLabel->setCursor(Qt::PointingHandCursor);
    accountLoginLabel->installEventFilter(this);
}

void VXLockViewController::layoutContent() {
    if (!isViewLoaded() || !lockView)
        return;
    const int w = view()->width();
    const int h = view()->height();
    const QPoint centre(w / 2, h / 2);
    if (!m_showingVerify) {
        const int t = smallScreen() ? 60 : 73;
        if (indicatorView)
            indicatorView->setGeometry((w - VXGestureUnlockIndicator::kSize) / 2, t, VXGestureUnlockIndicator::kSize,
                                       VXGestureUnlockIndicator::kSize);
        if (promptBoardLabel)
            promptBoardLabel->setGeometry(0, t + 60, w, kLabelHeight);
        lockView->setGeometry(0, centre.y() + 60 - w / 2, w, w);
    } else {
        const int t = smallScreen() ? 60 : 90;
        if (m_welcomeLabel)
            m_welcomeLabel->setGeometry(0, t, w, kLabelHeight);
        if (m_phoneLabel)
            m_phoneLabel->setGeometry(0, t + kLabelHeight, w, kLabelHeight);
        lockView->setGeometry(0, centre.y() + 30 - w / 2, w, w);
        if (promptBoardLabel) {
            promptBoardLabel->setGeometry(0, lockView->y(), w, kLabelHeight);
            promptBoardLabel->raise();
        }
        if (m_bottomStrip) {
            m_bottomStrip->setGeometry(0, h - 40 - kLabelHeight, w, kLabelHeight);
            if (accountLoginLabel)
                accountLoginLabel->setGeometry((w - 200) / 2, 0, 200, kLabelHeight);
        }
    }
}

bool VXLockViewController::eventFilter(QObject* watched, QEvent* event) {
    if (platform::eventIsFor(event, QEvent::Resize, watched, [this] { return view(); }))
        layoutContent();
    if (platform::eventIsFor(event, QEvent::MouseButtonRelease, watched, accountLoginLabel) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        bottomTap();
        return true;
    }
    return ViewController::eventFilter(watched, event);
}

void VXLockViewController::setPrompt(const QString& text, const QColor& color) {
    if (!promptBoardLabel)
        return;
    promptBoardLabel->setText(text);
    QPalette palette = promptBoardLabel->palette();
    palette.setColor(QPalette::WindowText, color);
    promptBoardLabel->setPalette(palette);
}

void VXLockViewController::synPasswordToIndicatorView(const QString& pattern, bool isFirst) {
    if (indicatorView)
        indicatorView->setGesturesPassword(pattern, isFirst);
}

void VXLockViewController::synEveryButtonWith(const QString& digit, bool sucess) {
    if (indicatorView)
        indicatorView->setGesturesPassword(digit, sucess);
}

void VXLockViewController::setPassWordNotice(const QString& notice) {
    setPrompt(notice, promptColor());
    if (notice == VXLockView::kSetSuccessNotice) {
        LockRecords::resetFailures();
        ShowTipManager::showTip(notice, KZExtension::imageNamed(kSuccessTipImage));
        dismissViewController();
    } else if (notice == VXLockView::kUnlockSuccessNotice) {
        setPrompt(kVerifiedPrompt, promptColor());
        LockRecords::resetFailures();
        dismissViewController();
    } else if (notice == VXLockView::kMismatchNotice) {
        setPrompt(notice, errorColor());
    } else if (notice == VXLockView::kSaveFailedNotice) {
        setPrompt(notice, errorColor());
        ShowTipManager::showTip(notice);
    } else if (notice == VXLockView::kUnlockFailedNotice) {
        setPrompt(notice, errorColor());
        const int failures = LockRecords::failures() + 1;
        const int left = LockRecords::kMaxAttempts - failures;
        if (left > 0)
            setPrompt(kAttemptsLeftPrompt.arg(left), errorColor());
        // The next drawing is taken once the keyring holds the count, so that neither a closed window
        // nor an ended process gives an attempt back.
        if (lockView)
            lockView->setHeld(true);
        storeFailures(failures, 1);
    }
}

void VXLockViewController::storeFailures(int failures, int attempt) {
    const QPointer<VXLockView> grid = lockView;
    QPointer<VXLockViewController> self(this);
    LockRecords::setFailures(failures, [self, grid, failures, attempt](bool stored) {
        // A showing since then has read the count afresh.
        if (!self || !grid || grid != self->lockView || !self->m_showingVerify)
            return;
        // The fifth ends the session whatever the keyring made of its count: the ticket goes first.
        if (failures >= LockRecords::kMaxAttempts) {
            self->relogin();
            return;
        }
        if (stored) {
            grid->setHeld(false);
            return;
        }
        if (attempt < kCountWriteAttempts) {
            self->storeFailures(failures, attempt + 1);
            return;
        }
        // A drawing the keyring does not count would be given back by a relaunch: no more are
        // taken in this showing, and the way on is the password login below the grid.
        self->setPrompt(kCountNotStoredPrompt, errorColor());
    });
}

void VXLockViewController::relogin() {
    if (lockView)
        lockView->setHeld(true);
    // The session ends here: the ticket (and every cookie of both stores), the pattern record and the
    // count go, one after the other, each once the keyring has let the one before go. A process ended
    // in between, or a removal the keyring refused, never leaves a ticket without its record; a count
    // still stored ends the session again at the next showing.
    QPointer<VXLockViewController> self(this);
    const auto card = [self] {
        if (self)
            self->showReloginCard();
    };
    UserInfoModel::clearUserLoginInfoPPUAndCookie([card](bool ticketGone) {
        if (!ticketGone) {
            card();
            return;
        }
        LockRecords::remove([card](bool recordGone) {
            if (!recordGone) {
                card();
                return;
            }
            LockRecords::resetFailures([card](bool) { card(); });
        });
    });
}

void VXLockViewController::showReloginCard() {
    if (!isShown() || !m_showingVerify)
        return;
    if (CallActivityView* shown = view()->findChild<CallActivityView*>(); shown && shown->isVisible())
        return;
    if (lockView)
        lockView->setHeld(true);
    QPointer<VXLockViewController> self(this);
    CallActivityView::showReloginActivituInView(
        view(),
        [self] {
            if (self)
                self->bottomTap();
        },
        this);
}

void VXLockViewController::dismissViewController() {
    m_showingVerify = false;
    ViewController::dismissViewController(false, [] { TKTabBarController::refreshManageMoneyController(); });
}

void VXLockViewController::bottomTap() {
    // The login ends the session the lock was guarding: no page loaded with the ticket stays on a tab
    // to come back to, and the account tab's root asks for the login again. Popped while still
    // covered, so the closing lock reloads none of them.
    TKTabBarController::popToManageMoneyController();
    TKTabBarController::popToAccountMoneyController();
    if (isShown())
        dismissViewController();
    presentLoginAbove();
}

void VXLockViewController::presentLogin() {
    if (VXLockViewController* lock = existing(); lock && lock->isShown())
        lock->bottomTap();
    else
        presentLoginAbove();
}

void VXLockViewController::presentLoginAbove() {
    ViewController* top = topPresented(TKTabBarController::current());
    if (!top)
        return;
    // The login screen already shown is the one the user gets.
    if (auto* navigation = qobject_cast<NavigationController*>(top);
        navigation && qobject_cast<LoginViewController*>(navigation->topViewController()))
        return;
    auto* navigation = new NavigationController(new LoginViewController());
    top->presentViewController(navigation, false);
    if (!ViewController::hasOwner(navigation))
        ViewController::releaseLater(navigation);
}

} // namespace vexlo
