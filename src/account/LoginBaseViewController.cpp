/*
 * Gives every login-family screen its shared lifecycle. On load and on each appearance, the screen
 * makes itself the picture-code card's display controller. On leaving, it hides the key window's
 * loading indicator and cancels the requests it recorded that still exist. The two card calls do
 * nothing here.
 */
#include "account/LoginBaseViewController.h"

#include "account/VerificationcodeView.h"
#include "base/crypto/KZExtensionEncryption.h"
#include "base/net/BaseApi.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/ui/AppWindow.h"

namespace vexlo {

LoginBaseViewController::LoginBaseViewController(QObject* parent) : platform::ViewController(parent) {}

void LoginBaseViewController::getConfirmodeFirst() {}

void LoginBaseViewController::getConfirmCodeSecond(const QString& validcode) {
    Q_UNUSED(validcode)
}

void LoginBaseViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    // Every screen of the family encrypts a password or a phone number; parse the key before the tap.
    KZExtension::warmEncryption();
    VerificationcodeView::defaultVerificationCode()->setDisplayController(this);
}

void LoginBaseViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    VerificationcodeView::defaultVerificationCode()->setDisplayController(this);
}

void LoginBaseViewController::viewWillDisappear(bool animated) {
    platform::ViewController::viewWillDisappear(animated);
    if (QWidget* window = platform::AppWindow::keyWindow())
        ShowTipManager::hideLoadingAsynInCurrentView(window);
    // Only the per-kind slots are walked: setRequestApi stores the same request in m_requestApi
    // and in a slot, so the last request is always in one of them.
    for (const std::weak_ptr<BaseApi>& request : m_byKind) {
        if (const std::shared_ptr<BaseApi> api = request.lock())
            api->cancel();
    }
}

} // namespace vexlo
