/*
 * Builds the shared pieces of the phone-based account forms and runs their SMS-code request. The
 * code button starts inert, and phoneChanged turns it on or off as the phone field changes; inert
 * means transparent to mouse events, so a tap reaches whatever lies beneath. waitOnButton blanks
 * and greys a submit button while a loading overlay is on the key window. It restores the button
 * through a chain of destroyed-signal handlers that follows each overlay replacing the last.
 * requestSmsCode records the request on the screen and guards every reply callback with a QPointer
 * to that screen.
 */
#include "account/AccountFormKit.h"

#include "account/LoginBaseViewController.h"
#include "account/LoginSequence.h"
#include "account/LoginViewController.h"
#include "account/PassportGetCodeApi.h"
#include "base/models/JsonRead.h"
#include "base/models/KZExtensionString.h"
#include "base/uikit/KZExtension.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/StateButton.h"
#include "platform/ui/ViewTags.h"

#include <algorithm>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace vexlo {

platform::StateButton* AccountFormKit::codeButton(QWidget* parent) {
    auto* button = new platform::StateButton(parent);
    button->setText(kGetCodeTitle);
    button->setTitleColor(KZExtension::colorWithInt(kCodeTitleColor), platform::StateButton::Normal);
    QFont font = button->font();
    font.setPixelSize(14);
    button->setFont(font);
    button->setFocusPolicy(Qt::NoFocus);
    // Starts inert; phoneChanged is what turns it on.
    setInteraction(button, false);
    return button;
}

QWidget* AccountFormKit::hairline(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, KZExtension::colorWithInt(kLineColor));
    line->setPalette(palette);
    return line;
}

QWidget* AccountFormKit::whitePanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    return panel;
}

QLabel* AccountFormKit::fieldTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    LoginViewController::setLabel(label);
    return label;
}

QLineEdit* AccountFormKit::textField(const QString& name, const QString& placeholder, bool digits, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    LoginViewController::setTextField(field, placeholder);
    if (digits)
        field->setInputMethodHints(Qt::ImhDigitsOnly);
    return field;
}

void AccountFormKit::phoneChanged(const QString& phone, platform::StateButton* codeButton, const QString& badPhoneTip) {
    // Every change first resets the title to grey, so a phone that stops being valid loses the
    // ready colour.
    codeButton->setTitleColor(inertCodeColor(), platform::StateButton::Normal);
    codeButton->update();
    // A 10-character phone, as while typing, turns the button off silently; only an 11-character
    // phone can bring the tip.
    if (phone.size() != 11) {
        setInteraction(codeButton, false);
        return;
    }
    if (KZExtension::checkTelNumber(phone)) {
        setInteraction(codeButton, true);
        codeButton->setTitleColor(readyCodeColor(), platform::StateButton::Normal);
        return;
    }
    ShowTipManager::showTip(badPhoneTip);
    setInteraction(codeButton, false);
}

void AccountFormKit::layoutPhoneRow(int width, QWidget* title, QWidget* phone, QWidget* codeButton, QWidget* divider,
                                    QWidget* line) {
    title->setGeometry(15, 0, kLabelWidth, kRowHeight);
    codeButton->setGeometry(width - kCodeButtonWidth, 0, kCodeButtonWidth, kRowHeight);
    divider->setGeometry(width - kCodeButtonWidth - 1, 0, 1, kRowHeight);
    // At width 375 the code button sits at x 290, the divider at 289, and the field starts at x
    // 93, 196 wide; std::max keeps a narrow width from giving a negative size.
    phone->setGeometry(kFieldLeft, 0, std::max(0, width - kCodeButtonWidth - 1 - kFieldLeft), kRowHeight);
    line->setGeometry(15, kRowHeight, std::max(0, width - 15), 1);
}

void AccountFormKit::setInteraction(QAbstractButton* button, bool on) {
    // The button is made transparent to mouse events, not disabled: it keeps its enabled look
    // while clicks reach what lies beneath.
    button->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
}

bool AccountFormKit::takesTouches(const QAbstractButton* button) {
    return !button->testAttribute(Qt::WA_TransparentForMouseEvents);
}

namespace {

QWidget* keyWindowWait() {
    // The key window's wait is the loading view found by its tag; no key window means no wait.
    QWidget* window = platform::AppWindow::keyWindow();
    return window ? platform::viewWithTag(window, ShowTipManager::kLoadingViewTag) : nullptr;
}

void restoreWhenWaitEnds(QPushButton* button, QWidget* overlay, const QString& title) {
    // The connection's context is the button, so a button destroyed first drops it; the title is
    // copied into the lambda because the button's text stays blank meanwhile.
    QObject::connect(overlay, &QObject::destroyed, button, [button, title] {
        // A sign-in's check of its ticket follows the login under a box of its own: still one wait.
        if (QWidget* next = keyWindowWait()) {
            restoreWhenWaitEnds(button, next, title);
            return;
        }
        button->setText(title);
        LoginViewController::paintSubmitButton(button, true);
    });
}

} // namespace

void AccountFormKit::waitOnButton(QPushButton* button) {
    QWidget* overlay = keyWindowWait();
    // Without an overlay already up nothing changes, so this must run after the request has shown
    // its loading view.
    if (!button || !overlay)
        return;
    const QString title = button->text();
    button->setText(QString());
    LoginViewController::paintSubmitButton(button, false);
    LoginViewController::setSubmitInteraction(button, false);
    restoreWhenWaitEnds(button, overlay, title);
}

void AccountFormKit::requestSmsCode(LoginBaseViewController* screen, const QString& phone,
                                    const std::function<void(PassportGetCodeApi&)>& describe,
                                    std::function<void(const QString&)> keepToken) {
    auto api = BaseApi::create<PassportGetCodeApi>();
    screen->setRequestApi(api, LoginBaseViewController::RequestKind::SmsCode);
    // Nothing reaches a screen that has gone; earlier requests of the screen run on.
    api->bindTo(screen);
    api->setMobile(phone);
    // describe runs after the phone is set, so anything it sets on the request comes last.
    describe(*api);
    const QPointer<LoginBaseViewController> guard(screen);
    BaseApi* raw = api.get();
    api->finishBlock(
        nullptr,
        [raw, guard, keepToken = std::move(keepToken)](const QVariant&) {
            const std::optional<qint64> code = BaseApi::readCode(raw->resultDict());
            // Only a reply whose code reads 0, for a screen that still exists, reaches keepToken.
            if (!guard || !code || *code != 0)
                return;
            const QJsonObject data =
                JsonRead::object(raw->resultDict(), QStringLiteral("data")).value_or(QJsonObject());
            keepToken(JsonRead::text(data, QStringLiteral("tokencode")).value_or(QString()));
        },
        [raw, guard](const QString&) {
            // The second callback hands the request and the screen to LoginSequence, which handles
            // the failure.
            if (guard)
                LoginSequence::verificationcodeFailBlock(raw, guard);
        },
        [guard](const QString&) {
            if (guard)
                ShowTipManager::showTip(kNetworkErrorTip);
        });
    api->startRequest();
}

} // namespace vexlo
