#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace vexlo {

// The loading spinner: small balls turning in a ring and fading. It turns only while shown; its
// animation is decoration and follows wall time, not the program's clock.
class SpinnerView : public QWidget {
    Q_OBJECT
public:
    explicit SpinnerView(const QColor& color, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    QTimer* m_timer;
    int m_phase = 0;
};

} // namespace vexlo
