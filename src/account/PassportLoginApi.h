#pragma once

#include "account/PassportBaseApi.h"

class QWidget;

namespace vexlo {

class LoginBaseViewController;
namespace platform {
class ViewController;
}

// "login/dologin": the password login. "username" goes as typed, "password" encrypted; a second
// attempt after a picture-code demand adds "codetype" "0", "validcode" and "vcodekey".
class PassportLoginApi : public PassportBaseApi {
public:
    QString APIName() const override;

    void setUserName(const QString& userName, const QString& password);
    void setVaildcode(const QString& validcode, const QString& vcodeKey);

    // A whole password login from `controller` (which records the request and is the one it reports
    // to): the phone number is kept as the user name, and on success the post-login sequence runs
    // (LoginSequence). `view` is closed on success; `pushController` presents the gesture setting.
    // The second attempt sends the picture code the user confirmed for the last picture.
    static void getLoginWithUserName(const QString& userName, const QString& password,
                                     LoginBaseViewController* controller, QWidget* view,
                                     platform::ViewController* pushController, bool firstOrSecond,
                                     const QString& validcode = {});

protected:
    bool isLoginVariant() const override { return true; }
};

} // namespace vexlo
