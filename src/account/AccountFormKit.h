#pragma once

#include "platform/core/HttpClient.h"

#include <QColor>
#include <QString>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vexlo {

class LoginBaseViewController;
class PassportGetCodeApi;
namespace platform {
class StateButton;
}

// What the registration, reset and SMS-code login screens share beyond the login screen's styling:
// the "获取验证码" button with its phone rule, hairlines, and the SMS-code request with its
// picture-code step.
class AccountFormKit {
public:
    static inline const QString kGetCodeTitle = QStringLiteral("获取验证码");
    static inline const QString kNetworkErrorTip = QStringLiteral("网络错误，请检查网络");
    static constexpr quint32 kCodeTitleColor = 0xFFA6A6A6;
    static constexpr quint32 kLineColor = 0xFFF6F6F6;
    // The code button's title while the phone is incomplete or wrong, and while it is ready.
    static QColor inertCodeColor() { return QColor::fromRgbF(0.7, 0.7, 0.7); }
    static QColor readyCodeColor() { return QColor(255, 127, 0); }
    // The rows of the three screens' panels.
    static constexpr int kRowHeight = 44;
    static constexpr int kLabelWidth = 78;
    static constexpr int kCodeButtonWidth = 85;
    static constexpr int kFieldLeft = 15 + kLabelWidth; // where each row's field starts

    // "获取验证码" in grey, system font 14, taking no touches.
    static platform::StateButton* codeButton(QWidget* parent);
    // A plain view in the hairline colour.
    static QWidget* hairline(QWidget* parent);
    // The white panel that holds the fields.
    static QWidget* whitePanel(QWidget* parent);
    // A field's title, styled as the login screen's.
    static QLabel* fieldTitle(const QString& text, QWidget* parent);
    // A field styled as the login screen's, named `name`; digits only when `digits`.
    static QLineEdit* textField(const QString& name, const QString& placeholder, bool digits, QWidget* parent);
    // The phone field's change rule for the code button: grey and off unless the phone has exactly 11
    // characters that pass the phone check; 11 that fail show `badPhoneTip`.
    static void phoneChanged(const QString& phone, platform::StateButton* codeButton, const QString& badPhoneTip);
    // The panel's first row, `width` wide: the phone title, the phone field, the code button behind
    // its divider, and the hairline under the row.
    static void layoutPhoneRow(int width, QWidget* title, QWidget* phone, QWidget* codeButton, QWidget* divider,
                               QWidget* line);
    // Touches on or off; an inert button lets taps fall through as an inert view does.
    static void setInteraction(QAbstractButton* button, bool on);
    static bool takesTouches(const QAbstractButton* button);

    // The submit button just tapped, while the request it started runs (the loading overlay on the key
    // window is up): grey, untitled and deaf to taps, so the "请稍后..." box over it reads clearly and a
    // second tap sends nothing. It comes back as it was when no wait is left on the key window (a
    // sign-in's check of its ticket is part of the same wait).
    static void waitOnButton(QPushButton* button);

    // "mobile/getcode" for `screen` (recorded as its running request): the phone, then what `describe`
    // sets on the request. While the screen exists: a reply with code 0 hands its token to `keepToken`;
    // 785 fetches the picture whose card calls the screen back; a failed connection shows
    // kNetworkErrorTip.
    static void requestSmsCode(LoginBaseViewController* screen, const QString& phone,
                               const std::function<void(PassportGetCodeApi&)>& describe,
                               std::function<void(const QString&)> keepToken);
};

} // namespace vexlo
