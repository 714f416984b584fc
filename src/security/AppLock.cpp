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

#include <utility>
#include <vector>

namespace vexlo {

using platform::Biometrics;
using platform::Defaults;

namespace {

// The one unlock attempt that asks the reader, and what waits for its end.
bool g_asking = false;
std::vector<std::function<void()>>& afterAttemptWork() {
    static std::vector<std::function<void()>> work;
    return work;
}

void endAttempt() {
    g_asking = false;
    const auto waiting = std::exchange(afterAttemptWork(), {});
    for (const auto& work : waiting)
        work();
}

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

bool AppLock::isAsking() {
    return g_asking;
}

void AppLock::afterAttempt(std::function<void()> work) {
    if (!g_asking) {
        work();
        return;
    }
    afterAttemptWork().push_back(std::move(work));
}

void AppLock::fingerPrintMethod() {
    // One attempt at a time: a second one (a return after ten minutes with the prompt still up)
    // leaves the first its cover, its reader and the flags, and only puts the cover back on top.
    if (g_asking) {
        if (FingerprintPromptView* prompt = FingerprintPromptView::current())
            prompt->raise();
        return;
    }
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
    // A lock already up stays where it is, under the cover: should it be left meanwhile (a login
    // put on top of everything), the attempt's fallback brings no second lock.
    const bool lockWasUp = VXLockViewController::existing() && VXLockViewController::existing()->isShown();
    // Covered before the reader is asked: finding it, its fingers and claiming it are round trips to
    // a service that may take its time, and the signed-in window must not show meanwhile. "取消"
    // works from the start.
    FingerprintPromptView::showOn(platform::AppWindow::keyWindow(), QString::fromUtf16(kFingerprintReason));
    g_asking = true;
    Biometrics::instance()->evaluate([lockWasUp](Biometrics::Result result) {
        FingerprintPromptView::hide();
        switch (result) {
        case Biometrics::Result::Success:
            Defaults::setFlag(QLatin1String(LockRecords::kSystemGesKey), true);
            // Five wrong drawings stored beside the ticket: the session ended, only the process died
            // before the ticket went. A finger does not bring it back; the lock finishes ending it
            // (the relogin card), as it does for the pattern.
            if (LockRecords::attemptsLeft() <= 0) {
                presentVerify();
                endAttempt();
                return;
            }
            Defaults::setFlag(QLatin1String(LockRecords::kFingerPrintKey), true);
            // A lock still up from before the finger is unlocked by it too.
            if (VXLockViewController* lock = VXLockViewController::existing(); lock && lock->isShown())
                lock->dismissViewController();
            endAttempt();
            return;
        case Biometrics::Result::UserCancel:
            break;
        default:
            Defaults::setFlag(QLatin1String(LockRecords::kSystemGesKey), false);
            break;
        }
        if (!lockWasUp || VXLockViewController::existing()->isShown())
            gesturePassword();
        endAttempt();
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
