/*
 * Builds the SMS-code login request. The constructor adds "rsakeyversion" "1" beside the base's
 * "source". setUserName fills in the encrypted phone number, the typed code and the token;
 * addEncryptedField leaves the number out when it is empty or cannot be encrypted. The static
 * entry point creates the request, records the number on the default user and hands the request to
 * LoginSequence.
 */
#include "account/PassConformLoginApi.h"

#include "account/LoginSequence.h"
#include "base/session/UserInfoModel.h"

namespace vexlo {

PassConformLoginApi::PassConformLoginApi() {
    requestBody().insert(kRsaKeyVersionKey, QStringLiteral("1"));
}

QString PassConformLoginApi::APIName() const {
    return QStringLiteral("mobile/login");
}

void PassConformLoginApi::setUserName(const QString& mobile, const QString& mobileConfirmCode,
                                      const QString& tokencode) {
    addEncryptedField(QStringLiteral("mobile"), mobile);
    addField(QStringLiteral("mobilecode"), mobileConfirmCode);
    addField(QStringLiteral("tokencode"), tokencode);
}

void PassConformLoginApi::getLoginWithUserName(const QString& mobile, const QString& mobileConfirmCode,
                                               const QString& tokencode, LoginBaseViewController* controller,
                                               QWidget* view, platform::ViewController* pushController) {
    auto api = create<PassConformLoginApi>();
    api->setUserName(mobile, mobileConfirmCode, tokencode);
    // The number is stored before the request is sent, and nothing here clears it if the login
    // fails.
    UserInfoModel::defaultUser()->setUserPhoneNumber(mobile);
    LoginSequence::start(api, controller, view, pushController);
}

} // namespace vexlo
