#pragma once

#include "account/PopupCard.h"
#include "platform/ui/StateButton.h"
#include <QLabel>

#include <QPointer>

namespace vexlo {

// The card after five wrong gesture patterns: two lines of text and "重新登录". Making it removes
// the stored login ticket, whether or not the button is ever tapped.
class ReLoginView : public PopupCard {
    Q_OBJECT
public:
    static constexpr int kTop = 124;
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 140;

    ReLoginView();

    QPointer<platform::StateButton> reloginButton;

protected:
    void willMoveToSuperview() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_firstLine = nullptr;
    QLabel* m_secondLine = nullptr;
    QWidget* m_line = nullptr;
};

} // namespace vexlo
