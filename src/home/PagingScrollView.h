#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>

namespace vexlo::platform {
class Timer;
}

namespace vexlo {

// A horizontal paging scroll view after the phone's: content children stand at frames in content
// coordinates, the content offset moves them, the content inset lets the offset go below zero and
// beyond the content size. A mouse or touch drag scrolls it and, once released, it settles on the
// nearest page. Animations follow the injectable clock, so tests drive them with a ManualClock.
class PagingScrollView : public QWidget {
    Q_OBJECT
public:
    explicit PagingScrollView(QWidget* parent = nullptr);
    ~PagingScrollView() override;

    struct Inset {
        qreal top = 0, left = 0, bottom = 0, right = 0;
    };

    void setContentSize(const QSizeF& size);
    QSizeF contentSize() const { return m_contentSize; }
    void setContentInset(const Inset& inset);
    Inset contentInset() const { return m_inset; }
    void setPagingEnabled(bool on) { m_paging = on; }
    bool isPagingEnabled() const { return m_paging; }

    QPointF contentOffset() const { return m_offset; }
    // Without animation any running animation stops first (its completion does not run).
    void setContentOffset(const QPointF& offset);
    // Animated over durationMs; the completion runs once it lands, or at once when a drag begins.
    void animateContentOffset(const QPointF& offset, qint64 durationMs, std::function<void()> completion = {});
    bool isAnimating() const;

    // Places a child at a frame in content coordinates.
    void addContentView(QWidget* view, const QRectF& frame);
    static QRectF contentFrame(const QWidget* view);

    bool isDragging() const { return m_dragging; }

    // The scroll view's delegate operations.
    std::function<void()> didScroll;
    std::function<void()> willBeginDragging;
    std::function<void()> didEndDecelerating;
    // A press and release without a drag, with the content child under it (or none).
    std::function<void(QWidget* view)> tapped;

    static constexpr qint64 kSettleMs = 250;
    static constexpr int kDragThreshold = 6;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void press(const QPointF& pos);
    void move(const QPointF& pos);
    void release(const QPointF& pos);
    void applyOffset(const QPointF& offset);
    void placeChildren();
    QPointF clamped(const QPointF& offset) const;
    void finishAnimationNow();
    void stepAnimation();

    QSizeF m_contentSize;
    Inset m_inset;
    QPointF m_offset;
    bool m_paging = false;

    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPos;
    QPointF m_lastPos;

    platform::Timer* m_animTimer = nullptr;
    bool m_animating = false;
    QPointF m_animFrom;
    QPointF m_animTo;
    qint64 m_animStart = 0;
    qint64 m_animDuration = 0;
    std::function<void()> m_animCompletion;
};

} // namespace vexlo
