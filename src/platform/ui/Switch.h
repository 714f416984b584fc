#pragma once

#include <QAbstractButton>

namespace vexlo::platform {

// An on/off switch drawn the phone's way (a rounded track and a white knob, 51 x 31). A click flips
// it before `clicked` is emitted, so handlers read the new state, as after the phone's touch-up.
class Switch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 51;
    static constexpr int kHeight = 31;

    explicit Switch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vexlo::platform
