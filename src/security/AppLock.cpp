#include "security/AppLock.h"

#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "platform/core/Biometrics.h"
#include "platform/core/Defaults.h"
#include "platform/core/DeviceInfo.h"
#include "platform/ui/AppWindow.h"
#include "security/FingerprintPromptView.h"
#include "security/VXLockViewController.h"
#include "shell/TKTabBarController.h"

#include <QPointer>

#include <memory>

namespace vexlo {

using platform::Biometrics;
using platform::Defaults;

namespace {

bool fingerprintSwitchOn() {
    if (!Defaults::contains(QLatin1String(LockRecords::kGesTureSwitchKey)))
        return true;
    bool ok = false;
    const double value = Defaults::number(QLatin1String(LockRecords::kGesTureSwitchKey), 0, &ok);
    return ok && value == 1;
}

} // namespace

void AppLock::presentLogin() {
    // Above whatever is shown, so that no presented page stays usable in place of the login.
    VXLockViewController::presentLogin();
}

void AppLock::presentVerify() {
    TKTabBarController* root = TKTabBarController::current();
    // A lock that could not be shown is never taken for unlocked.
    if (!root || !VXLockViewController::presentAbove(root, false, false))
        presentLogin();
}

void AppLock::lockDecision() {
    UserInfoModel* user = UserInfoModel::defaultUser();
    if (!user->ticketKnown()) {
        presentLogin();
        return;
    }
    if (user->userPPU().isEmpty())
        return;
    if (user->isFirstRegister() == QLatin1String(Defaults::kYes)) {
        user->setIsFirstRegister(QString());
        if (TKTabBarController* root = TKTabBarController::current())
            VXLockViewController::presentAbove(root, true, true);
        return;
    }
    switch (LockRecords::record()) {
    case LockRecords::Record::Present:
        fingerPrintMethod();
        break;
    case LockRecords::Record::Absent:
        TKTabBarController::presentSettingGestureController();
        break;
    case LockRecords::Record::Unknown:
        presentLogin();
        break;
    }
}

void AppLock::fingerPrintMethod() {
    UserInfoModel* user = UserInfoModel::defaultUser();
    if (!user->ticketKnown() || user->userPPU().isEmpty()) {
        presentLogin();
        return;
    }
    Defaults::setFlag(QLatin1String(LockRecords::kFingerPrintKey), false);
    if (!platform::DeviceInfo::hasFingerprintSensor(platform::DeviceInfo::modelIdentifier()) ||
        !fingerprintSwitchOn()) {
        gesturePassword();
        return;
    }
    Defaults::setFlag(QLatin1String(LockRecords::kSystemGesKey), true);
    // A lock already up stays usable while the reader is asked: should the user leave it meanwhile
    // (the pattern, or the password login), the attempt's fallback brings no second lock.
    const bool lockWasUp = VXLockViewController::existing() && VXLockViewController::existing()->isShown();
    // The prompt covers the window only once the reader waits for a finger.
    Biometrics* biometrics = Biometrics::instance();
    auto shown = std::make_shared<QMetaObject::Connection>();
    *shown = QObject::connect(biometrics, &Biometrics::verifying, biometrics, [shown] {
        QObject::disconnect(*shown);
        FingerprintPromptView::showOn(platform::AppWindow::keyWindow(), QString::fromUtf16(kFingerprintReason));
    });
    biometrics->evaluate([shown, lockWasUp](Biometrics::Result result) {
        QObject::disconnect(*shown);
        FingerprintPromptView::hide();
        switch (result) {
        case Biometrics::Result::Success:
            Defaults::setFlag(QLatin1String(LockRecords::kSystemGesKey), true);
            Defaults::setFlag(QLatin1String(LockRecords::kFingerPrintKey), true);
            // A lock still up from before the finger is unlocked by it too.
            if (VXLockViewController* lock = VXLockViewController::existing(); lock && lock->isShown())
                lock->dismissViewController();
            return;
        case Biometrics::Result::UserCancel:
            break;
        default:
            Defaults::setFlag(QLatin1String(LockRecords::kSystemGesKey), false);
            break;
        }
        if (lockWasUp && !VXLockViewController::existing()->isShown())
            return;
        gesturePassword();
    });
}

void AppLock::gesturePassword() {
    switch (LockRecords::record()) {
    case LockRecords::Record::Present:
        break;
    default:
        presentLogin();
        return;
    }
    if (Defaults::string(QLatin1String(LockRecords::kFingerPrintKey)) == QLatin1String(Defaults::kNo))
        presentVerify();
    else
        presentLogin();
}

void AppLock::applicationWillEnterForeground(qint64 backgroundMs) {
    if (!UserInfoModel::defaultUser()->isFirstRegister().isEmpty())
        return;
    if (backgroundMs < kRelockAfterMs)
        return;
    const LockRecords::Record record = LockRecords::record();
    if (record == LockRecords::Record::Absent)
        return;
    if (record == LockRecords::Record::Unknown) {
        presentLogin();
        return;
    }
    // A lock still up is not closed and shown again: it stays on top, and is shown afresh in verify
    // mode if the fingerprint does not unlock.
    VXLockViewController::defaultvxLockViewisSettingPassword(false);
    fingerPrintMethod();
}

} // namespace vexlo
