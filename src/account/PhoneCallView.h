#pragma once

#include "account/PopupCard.h"
#include "platform/ui/StateButton.h"
#include <QLabel>

#include <QPointer>

namespace vexlo {

// The hotline card: "拨打Vexlo客服电话", the hotline number (a build setting), "取消" and "呼叫". The
// call button closes the popup and hands "tel:" + the number to the desktop; when nothing there can
// call, a tip says so.
class PhoneCallView : public PopupCard {
    Q_OBJECT
public:
    static inline const QString kCannotCallTip = QStringLiteral("本机无法拨打电话");
    static constexpr int kTop = 124;
    static constexpr int kSideInset = 65;
    static constexpr int kHeight = 130;

    PhoneCallView();

    QPointer<QLabel> titleLabel;
    QPointer<QLabel> phoneLabel;
    QPointer<platform::StateButton> cancelButton;
    QPointer<platform::StateButton> callPhoneButton;

    void callPhoneButtonClick();

protected:
    void willMoveToSuperview() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_horizontalLine = nullptr;
    QWidget* m_verticalLine = nullptr;
};

} // namespace vexlo
