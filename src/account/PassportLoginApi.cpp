/*
 * Builds the password login. The user name goes as typed and the password encrypted. The static
 * entry point records the user name as the phone number and, on a second attempt, adds the
 * picture-code fields before handing the request to LoginSequence.
 */
#include "account/PassportLoginApi.h"

#include "account/LoginSequence.h"
#include "base/session/UserInfoModel.h"

namespace vexlo {

QString PassportLoginApi::APIName() const {
    return QStringLiteral("login/dologin");
}

void PassportLoginApi::setUserName(const QString& userName, const QString& password) {
    addField(QStringLiteral("username"), userName);
    addEncryptedField(QStringLiteral("password"), password);
}

void PassportLoginApi::setVaildcode(const QString& validcode, const QString& vcodeKey) {
    addField(kValidcodeKey, validcode);
    addField(kVcodeKeyKey, vcodeKey);
}

void PassportLoginApi::getLoginWithUserName(const QString& userName, const QString& password,
                                            LoginBaseViewController* controller, QWidget* view,
                                            platform::ViewController* pushController, bool firstOrSecond,
                                            const QString& validcode) {
    auto api = create<PassportLoginApi>();
    api->setUserName(userName, password);
    UserInfoModel::defaultUser()->setUserPhoneNumber(userName);
    // A false firstOrSecond marks the retry. The key is read from LoginSequence and not passed in,
    // so the code is paired with whatever key LoginSequence holds now. An empty code or key is
    // left out by addField.
    if (!firstOrSecond) {
        api->requestBody().insert(kCodeTypeKey, QStringLiteral("0"));
        api->setVaildcode(validcode, LoginSequence::vcodekey());
    }
    LoginSequence::start(api, controller, view, pushController);
}

} // namespace vexlo
