#pragma once

#include "account/ConfirmView.h"
#include "account/PopupCard.h"
#include "account/VerificationcodeView.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace vexlo {

namespace platform {
class ViewController;
}

// The popup presenter: a dimmed layer (black at alpha 0.5) over a whole view, holding one white card
// in a fixed place. It takes every touch on the view; touching the dimmed area does nothing.
// The verify-login, hotline and relogin popups each get a new layer and card; the picture-code
// popup reuses one shared layer and the one shared card.
class CallActivityView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kDimAlpha = 0.5;
    static constexpr int kSmallScreenHeight = 480;
    static constexpr int kPictureTopSmall = 50;
    static constexpr int kPictureTop = 150;
    static inline const QString kWrongPasswordTip = QStringLiteral("您输入的密码错误");
    static inline const QString kWrongCodeLengthTip = QStringLiteral("验证码长度错误");

    CallActivityView();

    // Verify the login password over the controller's view (before a new gesture pattern is set).
    static CallActivityView* showConfrimLoginActivityInViewController(platform::ViewController* controller);
    // Call the customer-service hotline.
    static CallActivityView* showCallPhoneActivityInView(QWidget* view);
    // Log in again after five wrong patterns; the button runs `action` while `target` exists. The
    // popup has no cancel.
    static CallActivityView* showReloginActivituInView(QWidget* view, std::function<void()> action,
                                                       const QObject* target);
    // Type the picture code shown in `image`; the shared layer and card.
    static CallActivityView* showVerificationcodeInView(QWidget* view, const QPixmap& image);
    static CallActivityView* defaultCallActivityView();

    QPointer<VerificationcodeView> verificationCodeView;
    QPointer<ConfirmView> confirmView;

    // The verify-login confirm, the picture-code confirm and every popup's cancel.
    void loginAction();
    void confirmAction();
    void cancelAction();

    // The card this layer holds.
    PopupCard* card() const { return m_card; }
    // Off the view it covers: the shared layer is kept for the next showing, others are freed.
    void removeFromSuperview();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void coverView(QWidget* view);
    void placeCard(PopupCard* card, const QRect& frame);
    void layoutCard();

    QPointer<PopupCard> m_card;
    QRect m_cardFrame;
    bool m_shared = false;
    QMetaObject::Connection m_pictureTap;
};

} // namespace vexlo
