#pragma once

#include <QList>
#include <QWidget>

namespace vexlo {

namespace platform {
class StateButton;
}

// The small 3x3 preview above the grid while a pattern is set: point d stands for the grid's tag d.
class VXGestureUnlockIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 42;
    static constexpr int kPitch = 12;
    static constexpr int kPointSize = 18;

    explicit VXGestureUnlockIndicator(QWidget* parent = nullptr);

    // With `sucess` false nothing happens. The empty text deselects every point; digits light their
    // points, keeping those lit before.
    void setGesturesPassword(const QString& password, bool sucess);

    const QList<platform::StateButton*>& buttons() const { return m_buttons; }
    QList<int> selectedIndexes() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setup();
    void layoutPoints();

    QList<platform::StateButton*> m_buttons;
    QList<platform::StateButton*> m_selectedButtons;
};

} // namespace vexlo
