#pragma once

#include "account/LoginBaseViewController.h"
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace vexlo {

class BaseApi;
class PassportBaseApi;
namespace platform {
class ViewController;
}

// What happens around a login whatever screen asks for it: the ticket of a successful login is
// stored and set as the "PPU" cookie, the app API confirms it, the login UI closes, then a gesture
// pattern is asked for or the home tab's top page reloads. A picture-code demand (785) fetches the
// picture, whose popup sends the login again with the typed code.
//
// Every request of a login is recorded on the screen that asked and bound to it: a new login from
// the same screen replaces the running one (a double tap runs one sequence), a new picture the
// running picture, and nothing reaches a screen that has gone. An SMS-code request of the screen
// is never cut short by them.
class LoginSequence : public QObject {
    Q_OBJECT
public:
    static inline const QString kNetworkErrorText = QStringLiteral("网络错误,请检查网络");

    static LoginSequence* instance();

    // Installs the sequence's callbacks on a login request and starts it for `controller`.
    static void start(const std::shared_ptr<PassportBaseApi>& api, LoginBaseViewController* controller, QWidget* view,
                      platform::ViewController* pushController);

    static void loginSuccessBlock(BaseApi* api, const QPointer<LoginBaseViewController>& controller,
                                  const QPointer<QWidget>& view, const QPointer<platform::ViewController>& push);
    static void checkLoginSuccessBlock(const QPointer<LoginBaseViewController>& controller,
                                       const QPointer<QWidget>& view, const QPointer<platform::ViewController>& push);
    // On a 785 reply: keeps the picture's key and fetches the picture for the screen.
    static void verificationcodeFailBlock(BaseApi* api, const QPointer<LoginBaseViewController>& controller);

    // The key of the last picture; kept in memory only.
    static QString vcodekey();
    static void setVcodekey(const QString& key);

    // Whether a gesture pattern is stored for the phone number (the session's, records loaded).
    static bool gesturePatternStored(const QString& phone);

signals:
    // The sequence reached its end after a confirmed login.
    void loginFinished();

private:
    LoginSequence() = default;
    // Replaces the screen's running request of the same kind with `api` and ties `api` to the screen.
    static void record(const std::shared_ptr<BaseApi>& api, LoginBaseViewController* controller,
                       LoginBaseViewController::RequestKind kind);
    // The end of a confirmed login: a new pattern, the one to change, or the home tab's page.
    static void askForPattern(const QPointer<platform::ViewController>& push);
};

} // namespace vexlo
