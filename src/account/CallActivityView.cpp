/*
 * Shows modal cards over a view. Each show function covers the given view with a dimmed layer that
 * swallows mouse presses and keys, then places one card on it at a frame kept by placeCard and
 * applied by layoutCard. The layer follows its parent's size through an event filter, and its own
 * resize lays out the card again. The confirm-login, phone-call and relogin cards each get a fresh
 * layer that is deleted on removal. The picture-code card reuses one shared layer and one shared
 * card across showings, and these are only detached.
 */
#include "account/CallActivityView.h"

#include "account/ConfirmView.h"
#include "account/LoginBaseViewController.h"
#include "account/PassportLoginApi.h"
#include "account/PhoneCallView.h"
#include "account/ReLoginView.h"
#include "account/VerificationcodeView.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/Defaults.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/FocusTrap.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/StateButton.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>

Q_LOGGING_CATEGORY(lcAccount, "vexlo.account")

namespace vexlo {
namespace {

const QString kCallNo = QString::fromLatin1(platform::Defaults::kNo);
const QString kCallYes = QString::fromLatin1(platform::Defaults::kYes);

} // namespace

CallActivityView::CallActivityView() {
    setObjectName(QStringLiteral("CallActivityView"));
    // While the card is up nothing under it takes the keys either.
    platform::FocusTrap::install(this);
}

CallActivityView* CallActivityView::defaultCallActivityView() {
    // Kept for the process; should the view it covered be destroyed with it, a new one is made.
    static QPointer<CallActivityView> shared;
    if (!shared) {
        shared = new CallActivityView;
        shared->m_shared = true;
    }
    return shared;
}

void CallActivityView::coverView(QWidget* view) {
    // Moving to a new view moves the resize filter with it; covering the same view again installs
    // nothing twice.
    if (parentWidget() != view) {
        if (parentWidget())
            parentWidget()->removeEventFilter(this);
        setParent(view);
        view->installEventFilter(this);
    }
    // setParent hides a widget, so show and raise follow every cover, putting the layer above the
    // view's other children.
    setGeometry(0, 0, view->width(), view->height());
    show();
    raise();
}

void CallActivityView::placeCard(PopupCard* card, const QRect& frame) {
    // The frame is kept rather than applied once, so each later resize can recompute it.
    m_card = card;
    m_cardFrame = frame;
    card->setBackgroundColor(Qt::white);
    card->moveIntoLayer(this);
    layoutCard();
    card->show();
}

void CallActivityView::layoutCard() {
    if (!m_card)
        return;
    QRect frame = m_cardFrame;
    // Negative widths mean "inset from both sides".
    if (frame.width() < 0)
        frame = QRect(-frame.width(), frame.y(), std::max(0, width() + 2 * frame.width()), frame.height());
    else
        frame.moveLeft((width() - frame.width()) / 2);
    m_card->setGeometry(frame);
}

CallActivityView* CallActivityView::showConfrimLoginActivityInViewController(platform::ViewController* controller) {
    if (!controller)
        return nullptr;
    QWidget* view = controller->view();
    // A fresh layer for each showing, unlike the picture-code card, so it is deleted when removed.
    auto* layer = new CallActivityView;
    layer->coverView(view);
    auto* card = new ConfirmView;
    card->showController = controller;
    // Close and cancel both cancel; confirm checks the password and logs in.
    connect(card->closeButton, &QAbstractButton::clicked, layer, &CallActivityView::cancelAction);
    connect(card->cancelButton, &QAbstractButton::clicked, layer, &CallActivityView::cancelAction);
    connect(card->confirmButton, &QAbstractButton::clicked, layer, &CallActivityView::loginAction);
    layer->confirmView = card;
    layer->placeCard(card, QRect(0, ConfirmView::kTop, -ConfirmView::kSideInset, ConfirmView::kHeight));
    return layer;
}

CallActivityView* CallActivityView::showCallPhoneActivityInView(QWidget* view) {
    if (!view)
        return nullptr;
    auto* layer = new CallActivityView;
    layer->coverView(view);
    auto* card = new PhoneCallView;
    connect(card->cancelButton, &QAbstractButton::clicked, layer, &CallActivityView::cancelAction);
    // Only the cancel button closes this card from here.
    layer->placeCard(card, QRect(0, PhoneCallView::kTop, -PhoneCallView::kSideInset, PhoneCallView::kHeight));
    return layer;
}

CallActivityView* CallActivityView::showReloginActivituInView(QWidget* view, std::function<void()> action,
                                                              const QObject* target) {
    if (!view)
        return nullptr;
    auto* layer = new CallActivityView;
    layer->coverView(view);
    auto* card = new ReLoginView;
    QPointer<const QObject> guard(target);
    // The caller's action runs only while target still exists; the relogin button does not close
    // the layer itself.
    connect(card->reloginButton, &QAbstractButton::clicked, layer, [guard, action = std::move(action)] {
        if (guard && action)
            action();
    });
    layer->placeCard(card, QRect(0, ReLoginView::kTop, ReLoginView::kWidth, ReLoginView::kHeight));
    return layer;
}

CallActivityView* CallActivityView::showVerificationcodeInView(QWidget* view, const QPixmap& image) {
    if (!view)
        return nullptr;
    // Shared layer and shared card: coverView moves the one layer to this view if it currently
    // sits on another.
    CallActivityView* layer = defaultCallActivityView();
    layer->coverView(view);
    VerificationcodeView* card = VerificationcodeView::defaultVerificationCode();
    layer->verificationCodeView = card;
    card->setPicture(image);

    // Bound afresh each time, so a tap on the picture reaches only the screen of this showing.
    for (platform::StateButton* button : {card->cancelButton.data(), card->closeButton.data(),
                                          card->confirmButton.data(), card->showVerificationcodebutton.data()})
        QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
    connect(card->cancelButton, &QAbstractButton::clicked, layer, &CallActivityView::cancelAction);
    connect(card->closeButton, &QAbstractButton::clicked, layer, &CallActivityView::cancelAction);
    connect(card->confirmButton, &QAbstractButton::clicked, layer, &CallActivityView::confirmAction);
    // Read once here, when the card is wired, and held weakly.
    QPointer<LoginBaseViewController> screen = card->displayController();
    connect(card->showVerificationcodebutton, &QAbstractButton::clicked, layer, [screen] {
        if (screen)
            screen->getConfirmodeFirst();
    });

    const int top = platform::AppWindow::screenSize().height() == kSmallScreenHeight ? kPictureTopSmall : kPictureTop;
    layer->placeCard(card, QRect(0, top, VerificationcodeView::kWidth, VerificationcodeView::kHeight));
    // The code field takes the focus so typing goes straight into it.
    card->verificationcodeText->setFocus(Qt::OtherFocusReason);
    return layer;
}

void CallActivityView::loginAction() {
    if (!confirmView)
        return;
    const QString password = confirmView->loginPassword ? confirmView->loginPassword->text() : QString();
    // Passwords of 6 to 16 characters pass; 5 or 17 characters only show the tip and leave the
    // card up.
    if (password.isEmpty() || password.size() < 6 || password.size() > 16) {
        ShowTipManager::showTip(kWrongPasswordTip);
        return;
    }
    // The flag is set to yes before the login starts; cancelAction sets it back to no.
    UserInfoModel::defaultUser()->setIsModifyPassword(kCallYes);
    auto* window = qobject_cast<platform::PhoneWindow*>(platform::AppWindow::keyWindow());
    PassportLoginApi::getLoginWithUserName(confirmView->phoneLabel->text(), password,
                                           qobject_cast<LoginBaseViewController*>(confirmView->showController), this,
                                           window ? window->rootViewController() : nullptr, true);
    // The layer is passed to the login call and then removed; since it is not shared, deleteLater
    // keeps it alive until control returns to the event loop.
    removeFromSuperview();
}

void CallActivityView::confirmAction() {
    if (!verificationCodeView || !verificationCodeView->verificationcodeText)
        return;
    QLineEdit* field = verificationCodeView->verificationcodeText;
    const QString code = field->text();
    // Exactly 4 characters hand the code over and close the card; any other length keeps the card
    // up with a tip.
    if (code.size() == 4) {
        // Kept in memory and handed over; the code is never written to the settings file.
        if (LoginBaseViewController* screen = verificationCodeView->displayController())
            screen->getConfirmCodeSecond(code);
        removeFromSuperview();
    } else {
        ShowTipManager::showTip(kWrongCodeLengthTip);
    }
    // The field is cleared either way, so the shared card opens empty next time and a wrong entry
    // must be retyped.
    field->clear();
}

void CallActivityView::cancelAction() {
    // Any close by cancel resets the flag to no, whichever card was showing.
    UserInfoModel::defaultUser()->setIsModifyPassword(kCallNo);
    removeFromSuperview();
}

void CallActivityView::removeFromSuperview() {
    if (QWidget* view = parentWidget())
        view->removeEventFilter(this);
    // Hiding the field that has the focus would hand it on as a Tab does: to the next field of the
    // screen beneath, its text selected. The card going away ends editing instead.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    hide();
    // The shared layer is only detached, so defaultCallActivityView can cover another view with
    // it; every other layer is deleted.
    if (m_shared) {
        setParent(nullptr);
        return;
    }
    setParent(nullptr);
    deleteLater();
}

void CallActivityView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, kDimAlpha));
}

void CallActivityView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Recomputes the card's frame from the kept frame at the new layer size.
    layoutCard();
}

bool CallActivityView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(0, 0, parentWidget()->width(), parentWidget()->height());
    return QWidget::eventFilter(watched, event);
}

// The layer takes every touch on the view it covers; the dimmed area closes nothing.
void CallActivityView::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void CallActivityView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

} // namespace vexlo
