#pragma once

// Launches of the app in this process against the real keyring, as the lock tests drive them: a
// launch is a new AppDelegate after the secure store has forgotten what it loaded; the ticket check
// at launch meets a closed port and keeps the ticket. What a launch shows is read off the window.
#include "account/LoginViewController.h"
#include "account/ReLoginView.h"
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Defaults.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "security/VXLockView.h"
#include "security/VXLockViewController.h"
#include "shell/AppDelegate.h"
#include "shell/TKTabBarController.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"
#include "support/WebPage.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>

#include <memory>
#include <optional>

namespace vexlo::test {

// What keyringValue() gives for an entry that cannot be read, in a comparison.
inline const QString kUnreadable = QStringLiteral("<unreadable>");

class LockFixture {
public:
    static constexpr int kWaitMs = kPageLoadMs;

    // Settings shared by the test and its child processes: the user, no fingerprint, no service.
    static void prepareProcess(const QString& phone) {
        platform::SecureStore::useKeychainBackend();
        platform::AppConfig::setPortOverride(SandboxProcess::closedPort());
        UserInfoModel::defaultUser()->setUserPhoneNumber(phone);
        platform::Defaults::setNumber(QLatin1String(LockRecords::kGesTureSwitchKey), 0);
    }

    static bool inKeyring() { return qEnvironmentVariableIsSet("VEXLO_IN_KEYRING"); }

    ~LockFixture() { quit(); }

    // Ends the running app, if any, and starts it again as a new process would; false when the
    // launch did not get past the keyring.
    bool launch() {
        quit();
        platform::SecureStore::forgetLoaded();
        m_app = std::make_unique<AppDelegate>();
        QSignalSpy continued(m_app.get(), &AppDelegate::launchContinued);
        if (!m_app->didFinishLaunchingWithOptions({}))
            return false;
        return continued.count() > 0 || continued.wait(kWaitMs);
    }

    void quit() {
        if (VXLockViewController* shown = lock(); shown && shown->isShown())
            shown->dismissViewController();
        m_app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    AppDelegate* app() const { return m_app.get(); }

    static VXLockViewController* lock() { return VXLockViewController::existing(); }

    static platform::ViewController* topPresented() {
        platform::ViewController* top = TKTabBarController::current();
        while (top && top->presentedViewController())
            top = top->presentedViewController();
        return top;
    }
    static bool loginOnTop() {
        auto* navigation = qobject_cast<platform::NavigationController*>(topPresented());
        return navigation && qobject_cast<LoginViewController*>(navigation->topViewController());
    }
    static bool lockOnTop(bool setting) {
        return lock() && lock()->isShown() && lock()->isSettingPassword() == setting &&
               topPresented() == lock()->navigationController();
    }
    // The verify lock waiting for a drawing.
    static bool verifyReady() { return lockOnTop(false) && lock()->lockView && lock()->lockView->acceptsTouches(); }
    static ReLoginView* reloginCard() {
        auto* card = lock() && lock()->isShown() ? lock()->view()->findChild<ReLoginView*>() : nullptr;
        return card && card->isVisible() ? card : nullptr;
    }
    static QString prompt() {
        return lock() && lock()->promptBoardLabel ? lock()->promptBoardLabel->text() : QString();
    }

    // Signed-in content without a pattern in front of it: a ticket in use while neither the verify
    // lock nor the login is on top (the setting screen included: whoever is there sets their own).
    static bool signedInWithoutPattern() {
        if (UserInfoModel::defaultUser()->userPPU().isEmpty())
            return false;
        return !lockOnTop(false) && !loginOnTop();
    }

    static void draw(const QString& digits) {
        VXLockView* grid = lock()->lockView;
        QList<QPointF> path;
        for (QChar c : digits)
            path.append(grid->pointFrame(c.digitValue()).center());
        send(grid, QEvent::MouseButtonPress, path.first());
        for (const QPointF& p : path)
            send(grid, QEvent::MouseMove, p);
        send(grid, QEvent::MouseButtonRelease, path.last());
    }

    // Every write and removal of this run answered by the keyring.
    static bool writesAnswered() {
        bool done = false;
        platform::SecureStore::whenWritten([&done] { done = true; });
        return waitUntil([&done] { return done; }, kWaitMs);
    }

    // What a new process reads from the keyring for `key`: the value, "" for no entry, nothing when
    // it cannot be read. Forgets this run's memory: only between launches.
    static std::optional<QString> keyringValue(const QString& key) {
        platform::SecureStore::forgetLoaded();
        bool loaded = false;
        platform::SecureStore::preload({key}, [&loaded] { loaded = true; });
        waitUntil([&loaded] { return loaded; }, kWaitMs);
        switch (platform::SecureStore::state(key)) {
        case platform::SecureStore::State::Known:
            return platform::SecureStore::value(key);
        case platform::SecureStore::State::NotFound:
            return QString();
        default:
            return std::nullopt;
        }
    }

    // Puts the session into the keyring: ticket, pattern record and count (none when negative).
    static bool store(const QString& ticket, const QString& pattern, int failures) {
        UserInfoModel::defaultUser()->setUserPPU(ticket);
        LockRecords::store(pattern);
        if (failures >= 0)
            LockRecords::setFailures(failures);
        else
            LockRecords::resetFailures();
        return writesAnswered();
    }

private:
    static void send(QWidget* w, QEvent::Type type, const QPointF& pos) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }

    std::unique_ptr<AppDelegate> m_app;
};

} // namespace vexlo::test
