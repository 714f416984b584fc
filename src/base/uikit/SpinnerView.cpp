/*
 * Draws kBalls dots on a ring, with the dot at the current phase largest and most opaque and the
 * ones behind it fading. A timer advances the phase every kStepMs and repaints. showEvent starts
 * the timer and hideEvent stops it, so isAnimating follows visibility. Mouse events pass through
 * to whatever lies below.
 */
#include "SpinnerView.h"

#include <QPainter>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace vexlo {
namespace {
constexpr int kBalls = 8;
constexpr int kStepMs = 90;
} // namespace

SpinnerView::SpinnerView(const QColor& color, QWidget* parent)
    : QWidget(parent), m_color(color), m_timer(new QTimer(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(kStepMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The phase wraps over 0..7, one step per tick.
        m_phase = (m_phase + 1) % kBalls;
        update();
    });
}

bool SpinnerView::isAnimating() const {
    return m_timer->isActive();
}

void SpinnerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer->start();
}

void SpinnerView::hideEvent(QHideEvent* event) {
    m_timer->stop();
    QWidget::hideEvent(event);
}

void SpinnerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF box = rect();
    // Sized from the shorter side so every ball stays inside: a 40 x 30 widget gives side 30, ball
    // 6 and ring radius 12.
    const double side = std::min(box.width(), box.height());
    const double ball = side / 5.0;
    const double radius = (side - ball) / 2.0;
    const QPointF centre = box.center();
    for (int i = 0; i < kBalls; ++i) {
        // The ball at the phase is the newest: full size and colour; the ones behind it fade.
        const int age = (m_phase - i + kBalls) % kBalls;
        // Age 0 gives fade 1 (full alpha, full size); age 7 gives fade 0.125, which is alpha
        // factor 0.3 and size factor 0.5625.
        const double fade = 1.0 - double(age) / kBalls;
        // Subtracting pi/2 puts ball 0 at the top; with y growing downwards, rising angles go
        // clockwise on screen.
        const double angle = 2.0 * std::numbers::pi * i / kBalls - std::numbers::pi / 2.0;
        const QPointF at(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        QColor color = m_color;
        color.setAlphaF(float(color.alphaF() * (0.2 + 0.8 * fade)));
        painter.setBrush(color);
        const double size = ball * (0.5 + 0.5 * fade);
        painter.drawEllipse(at, size / 2.0, size / 2.0);
    }
}

} // namespace vexlo
