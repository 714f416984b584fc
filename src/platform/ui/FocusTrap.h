#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace vexlo::platform {

// Keeps the keyboard focus inside a layer (a card, a sheet, a popup) while the layer is shown, as a
// phone's popup owns every touch and key while it is up. When the layer appears, a field of its window
// outside it loses the focus; Tab and Shift+Tab go round the layer's own inputs only; and focus that
// would land outside it in the same window (given by the program, say) is taken back. Of layers shown
// over one another in a window, the one shown last holds the focus. A layer holds it only while it is
// the topmost thing there: under a screen or popup shown above it (a login presented over a card, the
// lock over a sheet) it takes nothing back, and keys never reach it.
class FocusTrap : public QObject {
    Q_OBJECT
public:
    // Once per layer; the trap goes with the layer.
    static void install(QWidget* layer);

private:
    explicit FocusTrap(QWidget* layer);
    ~FocusTrap() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    bool holds(const QWidget* window) const;
    bool covered() const;
    bool inside(const QWidget* widget) const;
    void cycle(bool forward);
    void takeFocusBack(QWidget* outside);

    QPointer<QWidget> m_layer;
    QPointer<QWidget> m_lastInside;
};

} // namespace vexlo::platform
