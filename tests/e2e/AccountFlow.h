#pragma once
// What the registration, reset and SMS-code login tests share: the app's window with its tab bar
// against a private sandbox, the login screen presented as the app presents it, typing, tips, the
// picture-code card and the ticket as the keyring holds it.

#include "account/CallActivityView.h"
#include "account/LoginSequence.h"
#include "account/LoginViewController.h"
#include "account/VerificationcodeView.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/ShowTipManager.h"
#include "base/uikit/TipHud.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ViewTags.h"
#include "platform/web/WebCookieSink.h"
#include "platform/web/WebUserAgent.h"
#include "security/VXLockViewController.h"
#include "shell/TKTabBarController.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"
#include "support/WebPage.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

namespace vexlo::test {

class AccountFlow {
public:
    static constexpr int kWaitMs = kPageLoadMs;

    SandboxProcess sandbox;
    std::unique_ptr<platform::PhoneWindow> window;
    QPointer<TKTabBarController> tabs;

    bool startOnce() {
        platform::SecureStore::useKeychainBackend();
        ShowTipManager::installRequestHooks();
        platform::WebCookieSink::install();
        platform::WebUserAgent::install();
        return sandbox.start();
    }

    void openWindow() {
        sandbox.clearFaults();
        sandbox.clearLog();
        UserInfoModel::clearUserLoginInfoPPUAndCookie();
        UserInfoModel::defaultUser()->setIsModifyPassword(QStringLiteral("NO"));
        window = std::make_unique<platform::PhoneWindow>();
        tabs = new TKTabBarController;
        TKTabBarController::setCurrent(tabs);
        window->setRootViewController(tabs);
        window->show();
    }

    void closeWindow() {
        CallActivityView::defaultCallActivityView()->removeFromSuperview();
        // The gesture screen is one for the process: it must not stay "shown" into the next test.
        if (VXLockViewController* lock = VXLockViewController::existing(); lock && lock->isShown())
            lock->dismissViewController(false, {});
        window->setRootViewController(nullptr);
        window.reset();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    platform::NavigationController* presentedStack() const {
        return qobject_cast<platform::NavigationController*>(tabs->presentedViewController());
    }
    platform::NavigationController* tabStack(int tab) const {
        return qobject_cast<platform::NavigationController*>(tabs->viewControllers().at(tab));
    }
    template <class Screen> Screen* topScreen() const {
        platform::NavigationController* stack = presentedStack();
        return stack ? qobject_cast<Screen*>(stack->topViewController()) : nullptr;
    }

    // The login screen as the app presents it, with `Screen` pushed by its entry.
    LoginViewController* presentLogin() {
        TKTabBarController::presentLoginViewController();
        return topScreen<LoginViewController>();
    }

    // An inert button lets taps fall through, as an inert view does.
    static bool takesTouches(const QWidget* button) { return !button->testAttribute(Qt::WA_TransparentForMouseEvents); }

    static void typeInto(QLineEdit* field, const QString& text) {
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    QStringList tips() const {
        QStringList texts;
        for (TipHud* hud : TipHud::hudsInView(window.get()))
            texts << hud->detailsText();
        return texts;
    }
    void clearTips() {
        for (TipHud* hud : TipHud::hudsInView(window.get()))
            hud->hideAndRemove();
    }

    int requests(const QString& path) { return int(sandbox.requestsTo(path).size()); }
    QJsonObject lastForm(const QString& path) {
        const QJsonArray sent = sandbox.requestsTo(path);
        return sent.isEmpty() ? QJsonObject() : sent.last().toObject().value("form").toObject();
    }
    // Clicks `button` and waits until the service has answered a request to `path`.
    bool clickAndAwait(QAbstractButton* button, const QString& path) {
        const int before = requests(path);
        QTest::mouseClick(button, Qt::LeftButton);
        return waitUntil(
            [&] {
                return requests(path) > before && !platform::viewWithTag(window.get(), ShowTipManager::kLoadingViewTag);
            },
            kWaitMs);
    }

    CallActivityView* shownPictureCard() const {
        CallActivityView* layer = CallActivityView::defaultCallActivityView();
        return layer->parentWidget() == window.get() && layer->isVisible() ? layer : nullptr;
    }
    // Types the right code of the card's picture and confirms it.
    void answerPictureCard() {
        VerificationcodeView* card = VerificationcodeView::defaultVerificationCode();
        card->verificationcodeText->clear();
        QTest::keyClicks(card->verificationcodeText, sandbox.pictureCode(LoginSequence::vcodekey()));
        QTest::mouseClick(card->confirmButton, Qt::LeftButton);
    }

    static QString keyringTicket() {
        platform::SecureStore::forgetLoaded();
        bool loaded = false;
        platform::SecureStore::preload({QStringLiteral("ppu")}, [&loaded] { loaded = true; });
        waitUntil([&loaded] { return loaded; }, kWaitMs);
        return platform::SecureStore::value(QStringLiteral("ppu"));
    }

    // The gesture-setting screen a sign-in without a pattern ends in, in this window.
    bool settingScreenShown() const {
        VXLockViewController* lock = VXLockViewController::existing();
        return lock && lock->isShown() && lock->isSettingPassword() && lock->view()->window() == window.get();
    }
    // A login-family screen is presented (the login stack has not closed).
    bool loginScreensShown() const {
        platform::NavigationController* stack = presentedStack();
        return stack && !stack->viewControllers().isEmpty() &&
               qobject_cast<LoginBaseViewController*>(stack->viewControllers().first());
    }
};

} // namespace vexlo::test
