#pragma once

#include "account/PassportBaseApi.h"

class QWidget;

namespace vexlo {

class LoginBaseViewController;
namespace platform {
class ViewController;
}

// "mobile/login": the SMS-code login with the encrypted phone number, the typed SMS code and the
// token of the code's reply.
class PassConformLoginApi : public PassportBaseApi {
public:
    PassConformLoginApi();
    QString APIName() const override;

    void setUserName(const QString& mobile, const QString& mobileConfirmCode, const QString& tokencode);

    // A whole SMS-code login, as PassportLoginApi::getLoginWithUserName without a second attempt.
    static void getLoginWithUserName(const QString& mobile, const QString& mobileConfirmCode, const QString& tokencode,
                                     LoginBaseViewController* controller, QWidget* view,
                                     platform::ViewController* pushController);

protected:
    bool isLoginVariant() const override { return true; }
};

} // namespace vexlo
