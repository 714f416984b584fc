#pragma once

#include "account/LoginBaseViewController.h"
#include "platform/ui/StateButton.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QPointer>

class QLineEdit;

namespace vexlo {

// The password login: phone number and password, "登录", and the entries to registration ("注册"),
// the password reset ("忘记密码?") and the SMS-code login ("手机动态码登录"). Always the root of a
// presented navigation stack. Showing it logs the user out; a successful login closes it.
class LoginViewController : public LoginBaseViewController {
    Q_OBJECT
public:
    static inline const QString kBadPhoneTip = QStringLiteral("手机格式不对，请重新输入手机号");

    explicit LoginViewController(QObject* parent = nullptr);

    QPointer<QLineEdit> userNameLabel;
    QPointer<QLineEdit> passwordLabel;
    QPointer<QPushButton> loginButton;
    QPointer<platform::StateButton> forgetPasswdBtn;
    QPointer<platform::StateButton> bindingButton;

    void getConfirmodeFirst() override;
    void getConfirmCodeSecond(const QString& validcode) override;

    void registerButtonPressed();
    void forgetPasswordButtonPressed();
    void bingButtonPress();
    void barTouch();

    void userNameTextFieldDidChange();
    void passwordTextFieldDidChange();

    // The input screens' shared styling.
    static void setTextField(QLineEdit* field, const QString& placeHodler);
    static void setLabel(QLabel* label);
    // The submit button's two looks; `enabled` also turns its interaction on.
    static void paintSubmitButton(QPushButton* button, bool enabled);
    static void setSubmitInteraction(QPushButton* button, bool on);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void confirgureSubView();
    void configurationInputTextField();
    void layoutPage();

    QWidget* m_header = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_userLabel = nullptr;
    QLabel* m_passwordTitle = nullptr;
    QWidget* m_line = nullptr;
};

} // namespace vexlo
