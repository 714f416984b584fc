#include "account/LoginSequence.h"

#include "account/CallActivityView.h"
#include "account/LoginBaseViewController.h"
#include "account/PassportBaseApi.h"
#include "account/PassportBitMapApi.h"
#include "base/models/JsonRead.h"
#include "base/net/CheckLoginApi.h"
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/CookieStore.h"
#include "platform/core/Defaults.h"
#include "shell/TKTabBarController.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAccount)

namespace vexlo {
namespace {

QString g_vcodekey;

const QString kYes = QString::fromLatin1(platform::Defaults::kYes);
const QString kNo = QString::fromLatin1(platform::Defaults::kNo);

QJsonObject dataOf(const QJsonObject& reply) {
    return JsonRead::object(reply, QStringLiteral("data")).value_or(QJsonObject());
}

bool codeIs(BaseApi* api, qint64 expected) {
    const std::optional<qint64> code = BaseApi::readCode(api->resultDict());
    return code && *code == expected;
}

} // namespace

LoginSequence* LoginSequence::instance() {
    static LoginSequence sequence;
    return &sequence;
}

QString LoginSequence::vcodekey() {
    return g_vcodekey;
}

void LoginSequence::setVcodekey(const QString& key) {
    g_vcodekey = key;
}

bool LoginSequence::gesturePatternStored(const QString& phone) {
    // The records are read for the session's phone number, which the login has just set.
    return phone == UserInfoModel::defaultUser()->userPhoneNumber() &&
           LockRecords::record() == LockRecords::Record::Present;
}

void LoginSequence::record(const std::shared_ptr<BaseApi>& api, LoginBaseViewController* controller,
                           LoginBaseViewController::RequestKind kind) {
    if (!controller)
        return;
    if (const std::shared_ptr<BaseApi> running = controller->requestApi(kind); running && running != api) {
        // A second tap while the first login (or its check) runs: only the newest goes on.
        running->finishBlock(nullptr, nullptr, nullptr, nullptr);
        running->cancel();
    }
    controller->setRequestApi(api, kind);
    api->bindTo(controller);
}

void LoginSequence::start(const std::shared_ptr<PassportBaseApi>& api, LoginBaseViewController* controller,
                          QWidget* view, platform::ViewController* pushController) {
    record(api, controller, LoginBaseViewController::RequestKind::Login);
    const QPointer<LoginBaseViewController> screen(controller);
    const QPointer<QWidget> closing(view);
    const QPointer<platform::ViewController> push(pushController);
    BaseApi* raw = api.get();
    api->finishBlock(
        nullptr, [raw, screen, closing, push](const QVariant&) { loginSuccessBlock(raw, screen, closing, push); },
        [raw, screen](const QString&) { verificationcodeFailBlock(raw, screen); },
        [](const QString&) { ShowTipManager::showTip(kNetworkErrorText); });
    api->startRequest();
}

void LoginSequence::loginSuccessBlock(BaseApi* api, const QPointer<LoginBaseViewController>& controller,
                                      const QPointer<QWidget>& view, const QPointer<platform::ViewController>& push) {
    if (!codeIs(api, 0))
        return;
    const QString ticket = JsonRead::text(dataOf(api->resultDict()), QStringLiteral("ppu")).value_or(QString());
    if (ticket.isEmpty()) {
        // A success without a ticket is no login; the state stays as it is.
        qCWarning(lcAccount) << "login reply carries no ticket";
        ShowTipManager::showTip(BaseApi::kServerErrorText);
        return;
    }
    UserInfoModel::defaultUser()->setUserPPU(ticket);
    if (const std::optional<QNetworkCookie> cookie = UserInfoModel::ppuCookie(ticket))
        platform::CookieStore::setCookie(*cookie);

    auto check = BaseApi::create<CheckLoginApi>();
    check->setPPU(ticket);
    record(check, controller, LoginBaseViewController::RequestKind::Login);
    check->finishBlock([] { ShowTipManager::hideLoadingInKeyWindow(); },
                       [controller, view, push](const QVariant&) { checkLoginSuccessBlock(controller, view, push); },
                       [](const QString& message) {
                           UserInfoModel::defaultUser()->setIsModifyPassword(kNo);
                           if (!message.isEmpty())
                               ShowTipManager::showTip(message);
                       },
                       [](const QString&) {
                           UserInfoModel::defaultUser()->setIsModifyPassword(kNo);
                           ShowTipManager::showTip(kNetworkErrorText);
                       });
    // The check is part of the sign-in the user tapped for: the wait stays up until it has answered.
    ShowTipManager::showPassportLoadingInKeyWindow();
    check->startRequest();
}

void LoginSequence::checkLoginSuccessBlock(const QPointer<LoginBaseViewController>& controller,
                                           const QPointer<QWidget>& view,
                                           const QPointer<platform::ViewController>& push) {
    if (controller)
        controller->dismissViewController(false);
    if (view) {
        if (auto* layer = qobject_cast<CallActivityView*>(view.data()))
            layer->removeFromSuperview();
        else
            view->hide();
    }
    // A new sign-in gives back the gesture attempts.
    LockRecords::resetFailures();
    UserInfoModel* user = UserInfoModel::defaultUser();
    // "isRegister" stays set for the rest of the run after a registration; it only shortens the
    // registration's own login, never a sign-in made to set a new gesture pattern.
    const bool changingGesture = user->isModifyPassword() == kYes && push;
    if (user->isFirstRegister() == kYes && !changingGesture) {
        TKTabBarController::refreshManageMoneyController();
        emit instance()->loginFinished();
        return;
    }
    // The records of a user signing in on this device for the first time in this run are read first.
    if (LockRecords::loaded())
        askForPattern(push);
    else
        LockRecords::load([push] { askForPattern(push); }, instance());
}

void LoginSequence::askForPattern(const QPointer<platform::ViewController>& push) {
    UserInfoModel* user = UserInfoModel::defaultUser();
    if (LockRecords::record() == LockRecords::Record::Unknown) {
        // A keyring that cannot be read would neither show nor take a pattern: the setting screen,
        // which cannot be left without one, is not shown.
        user->setIsModifyPassword(kNo);
        TKTabBarController::refreshManageMoneyController();
    } else if (gesturePatternStored(user->userPhoneNumber())) {
        if (user->isModifyPassword() == kYes && push) {
            user->setIsModifyPassword(kNo);
            TKTabBarController::presentSettingGestureControllerFrom(push);
        } else {
            TKTabBarController::refreshManageMoneyController();
        }
    } else {
        TKTabBarController::presentSettingGestureController();
    }
    emit instance()->loginFinished();
}

void LoginSequence::verificationcodeFailBlock(BaseApi* api, const QPointer<LoginBaseViewController>& controller) {
    if (!codeIs(api, PassportBaseApi::kPictureCodeRequired))
        return;
    const QString key = JsonRead::text(dataOf(api->resultDict()), PassportBaseApi::kVcodeKeyKey).value_or(QString());
    setVcodekey(key);
    auto picture = BaseApi::create<PassportBitMapApi>();
    picture->setVcodekey(key);
    // Recorded like the other requests, so it goes when its screen goes.
    if (controller)
        record(picture, controller, LoginBaseViewController::RequestKind::Picture);
    picture->finishBlock(nullptr, nullptr, nullptr, nullptr);
    picture->startRequest();
}

} // namespace vexlo
