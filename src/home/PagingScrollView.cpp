/*
 * Implements a horizontal scroller. Each content view keeps its frame in content coordinates as a
 * property, and every offset change moves those views by the offset and calls didScroll. Mouse and
 * touch input feed press, move and release. A horizontal move past kDragThreshold starts a drag. A
 * release either reports a tap on a direct child or settles the offset through an eased animation,
 * snapping to the nearest page when paging is on. A frame timer drives the animation, which ends
 * in finishAnimationNow; a new drag also calls finishAnimationNow.
 */
#include "PagingScrollView.h"

#include "platform/core/Clock.h"
#include "platform/core/Timer.h"

#include <QMouseEvent>
#include <QTouchEvent>

#include <cmath>

namespace vexlo {
namespace {
// Dynamic property that holds a view's content frame; placeChildren moves only the children that
// have it.
constexpr char kFrameProperty[] = "vexloContentFrame";
constexpr qint64 kFrameMs = 16;
} // namespace

PagingScrollView::PagingScrollView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_AcceptTouchEvents);
    m_animTimer = new platform::Timer(this);
}

PagingScrollView::~PagingScrollView() = default;

void PagingScrollView::setContentSize(const QSizeF& size) {
    m_contentSize = size;
}

void PagingScrollView::setContentInset(const Inset& inset) {
    m_inset = inset;
}

bool PagingScrollView::isAnimating() const {
    return m_animating;
}

void PagingScrollView::setContentOffset(const QPointF& offset) {
    m_animTimer->stop();
    m_animating = false;
    // Setting the offset directly cancels a running animation and drops its completion without
    // calling it.
    m_animCompletion = nullptr;
    applyOffset(offset);
}

void PagingScrollView::applyOffset(const QPointF& offset) {
    m_offset = offset;
    placeChildren();
    // Runs on every offset change, each animation frame included.
    if (didScroll)
        didScroll();
}

void PagingScrollView::animateContentOffset(const QPointF& offset, qint64 durationMs,
                                            std::function<void()> completion) {
    m_animTimer->stop();
    m_animFrom = m_offset;
    m_animTo = offset;
    m_animStart = platform::Clock::current().nowMs();
    // At least 1 ms, so stepAnimation never divides by zero.
    m_animDuration = std::max<qint64>(1, durationMs);
    // Replaces a running animation; the old completion is dropped without being called.
    m_animCompletion = std::move(completion);
    m_animating = true;
    m_animTimer->start(std::min(kFrameMs, m_animDuration), false, [this] { stepAnimation(); });
}

void PagingScrollView::stepAnimation() {
    const qint64 elapsed = platform::Clock::current().nowMs() - m_animStart;
    if (elapsed < m_animDuration) {
        const qreal t = qreal(elapsed) / qreal(m_animDuration);
        // Ease-out: at half time, t = 0.5 gives 0.75, so a move from 0 to 320 stands at 240.
        const qreal eased = 1 - (1 - t) * (1 - t);
        // The last frame falls exactly on the end, so the animation lands when its time is up.
        m_animTimer->start(std::min(kFrameMs, m_animDuration - elapsed), false, [this] { stepAnimation(); });
        applyOffset(m_animFrom + (m_animTo - m_animFrom) * eased);
        return;
    }
    finishAnimationNow();
}

void PagingScrollView::finishAnimationNow() {
    if (!m_animating)
        return;
    m_animating = false;
    m_animTimer->stop();
    // The completion is taken out and the state cleared before the final offset is set. So the
    // completion runs at most once, and if it starts a new animation, that animation keeps its own
    // completion.
    auto completion = std::move(m_animCompletion);
    m_animCompletion = nullptr;
    applyOffset(m_animTo);
    if (completion)
        completion();
}

void PagingScrollView::addContentView(QWidget* view, const QRectF& frame) {
    view->setParent(this);
    view->setProperty(kFrameProperty, frame);
    // Placed at once for the current offset, before any scroll moves it.
    view->setGeometry(frame.translated(-m_offset).toRect());
    view->show();
}

QRectF PagingScrollView::contentFrame(const QWidget* view) {
    // A null view or a view without the property gives an empty rectangle.
    return view ? view->property(kFrameProperty).toRectF() : QRectF();
}

void PagingScrollView::placeChildren() {
    for (QObject* child : children()) {
        auto* view = qobject_cast<QWidget*>(child);
        if (!view || !view->property(kFrameProperty).isValid())
            continue;
        const QRectF frame = contentFrame(view).translated(-m_offset);
        view->setGeometry(QRect(QPoint(qRound(frame.x()), qRound(frame.y())), frame.size().toSize()));
    }
}

void PagingScrollView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

QPointF PagingScrollView::clamped(const QPointF& offset) const {
    const qreal minX = -m_inset.left;
    // Only x is clamped, from -inset.left up to the position that shows the content's right edge.
    // Content narrower than the view pins x at the minimum. With content 1125 wide, a view 375
    // wide and no inset, x stays within 0..750.
    const qreal maxX = std::max(minX, m_contentSize.width() + m_inset.right - width());
    return {std::clamp(offset.x(), minX, maxX), offset.y()};
}

void PagingScrollView::press(const QPointF& pos) {
    m_pressed = true;
    m_dragging = false;
    m_pressPos = pos;
    m_lastPos = pos;
}

void PagingScrollView::move(const QPointF& pos) {
    if (!m_pressed)
        return;
    if (!m_dragging) {
        // Only horizontal travel counts toward the threshold; vertical motion alone never starts a
        // drag.
        if (std::abs(pos.x() - m_pressPos.x()) < kDragThreshold)
            return;
        // A running animation lands at once, so its completion sees a settled page.
        finishAnimationNow();
        m_dragging = true;
        if (willBeginDragging)
            willBeginDragging();
    }
    // A finger moving right lowers the offset, so the content follows the finger.
    const qreal dx = pos.x() - m_lastPos.x();
    m_lastPos = pos;
    // Relative steps: an offset moved under the finger (a wrap jump) stays moved.
    applyOffset(clamped(m_offset - QPointF(dx, 0)));
}

void PagingScrollView::release(const QPointF& pos) {
    if (!m_pressed)
        return;
    m_pressed = false;
    if (!m_dragging) {
        if (tapped) {
            // childAt gives the deepest widget; climbing up reports the direct content view that
            // was hit, or nullptr when none lies under the point.
            QWidget* hit = childAt(pos.toPoint());
            while (hit && hit->parentWidget() != this)
                hit = hit->parentWidget();
            tapped(hit);
        }
        return;
    }
    qreal targetX = m_offset.x();
    if (m_paging && width() > 0) {
        const qreal w = width();
        // Rounds to the nearest page: with a width of 375, offset 200 gives floor(387.5 / 375) =
        // 1, so 375, and offset 180 gives 0.
        targetX = std::floor((m_offset.x() + w / 2) / w) * w;
    }
    // Without paging, the target is the current offset after clamping.
    const QPointF target = clamped(QPointF(targetX, m_offset.y()));
    // Deceleration always ends with its delegate call, even with nothing left to move, so whoever
    // paused on the drag's start always resumes.
    animateContentOffset(target, kSettleMs, [this] {
        // m_dragging stays true through the settle and clears only when it ends.
        m_dragging = false;
        if (didEndDecelerating)
            didEndDecelerating();
    });
}

void PagingScrollView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    press(event->position());
    event->accept();
}

void PagingScrollView::mouseMoveEvent(QMouseEvent* event) {
    // Moves also arrive without a press; move ignores those.
    move(event->position());
    event->accept();
}

void PagingScrollView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    release(event->position());
    event->accept();
}

bool PagingScrollView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        // A touch event without points goes to the base class.
        if (touch->points().isEmpty())
            break;
        // Only the first touch point is followed.
        const QPointF pos = touch->points().first().position();
        if (event->type() == QEvent::TouchBegin)
            press(pos);
        else if (event->type() == QEvent::TouchUpdate)
            move(pos);
        else
            release(pos);
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        // Settles like a release, so a paused carousel resumes.
        release(m_lastPos);
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}

} // namespace vexlo
