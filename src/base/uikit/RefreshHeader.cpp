#include "RefreshHeader.h"

#include "base/uikit/KZExtension.h"
#include "base/uikit/SpinnerView.h"
#include "platform/core/MainQueue.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTouchEvent>
#include <QTransform>
#include <QWheelEvent>

#include <cmath>

namespace vexlo {
namespace {
constexpr int kDragSlop = 4;
// The content follows the pointer at half its speed: the rubber band.
constexpr qreal kRubberBand = 0.5;
constexpr int kHeaderSpinnerSide = 20;
constexpr quint32 kHeaderTextGrey = 0xFF666666;
// A wheel gesture is over when no step came for this long (a mouse wheel has no end of its own).
constexpr int kWheelStopMs = 250;
// A wheel notch pulls by this many points per scrolled line, whatever the list's own step.
constexpr int kWheelLine = 20;
} // namespace

RefreshHeader::RefreshHeader(QWidget* parent)
    : QWidget(parent), m_stateLabel(new QLabel(this)), m_lastUpdatedTimeLabel(new QLabel(this)),
      m_arrow(new QLabel(this)),
      m_loadingView(new SpinnerView(KZExtension::colorWithInt(KZExtension::kThemeOrange), this)),
      m_wheelStop(new QTimer(this)) {
    setObjectName(QStringLiteral("RefreshHeader"));
    resize(width(), kHeight);
    hide();
    m_wheelStop->setSingleShot(true);
    m_wheelStop->setInterval(kWheelStopMs);
    connect(m_wheelStop, &QTimer::timeout, this, [this] { wheelStopped(); });
}

RefreshHeader::~RefreshHeader() {
    // A list may outlive the application object (freed after it, at exit).
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    if (m_offset > 0 && m_viewport)
        m_viewport->move(m_viewport->x(), m_baseY);
}

void RefreshHeader::prepare() {
    QFont stateFont = font();
    stateFont.setPixelSize(14);
    stateFont.setBold(true);
    m_stateLabel->setFont(stateFont);
    QFont timeFont = font();
    timeFont.setPixelSize(12);
    m_lastUpdatedTimeLabel->setFont(timeFont);
    for (QLabel* label : {m_stateLabel, m_lastUpdatedTimeLabel}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, KZExtension::colorWithInt(kHeaderTextGrey));
        label->setPalette(palette);
    }
    m_arrow->setPixmap(QPixmap::fromImage(
        KZExtension::imageNamed(QStringLiteral("refresh_arrow.png")).scaledToHeight(40, Qt::SmoothTransformation)));
    m_arrow->adjustSize();
    m_loadingView->resize(kHeaderSpinnerSide, kHeaderSpinnerSide);
    m_titles = {{State::Idle, QStringLiteral("下拉即可刷新")},
                {State::Pulling, QStringLiteral("释放即可刷新")},
                {State::Refreshing, QStringLiteral("正在刷新...")}};
    m_lastUpdatedTimeLabel->setText(QStringLiteral("最后更新：无记录"));
    applyState();
}

QWidget* RefreshHeader::arrowView() const {
    return m_arrow;
}

void RefreshHeader::setTitle(const QString& title, State state) {
    m_titles[state] = title;
    applyState();
}

void RefreshHeader::setState(State state) {
    const State old = m_state;
    m_state = state;
    if (old == State::Refreshing && state == State::Idle) {
        m_lastUpdated = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm"));
        m_lastUpdatedTimeLabel->setText(QStringLiteral("最后更新：今天 %1").arg(m_lastUpdated));
    }
    applyState();
    // Last, so that an action which ends refreshing at once finds the header consistent.
    if (state == State::Refreshing && old != State::Refreshing && m_action)
        m_action();
}

void RefreshHeader::applyState() {
    m_stateLabel->setText(m_titles.value(m_state));
    const bool refreshing = m_state == State::Refreshing;
    m_loadingView->setVisible(refreshing);
    m_arrow->setVisible(arrowView() == m_arrow && !refreshing);
    placeSubviews();
}

void RefreshHeader::placeSubviews() {
    const bool timeShown = !m_lastUpdatedTimeLabel->isHidden();
    const int lineHeight = timeShown ? height() / 2 : height();
    m_stateLabel->setGeometry(0, 0, width(), lineHeight);
    if (timeShown)
        m_lastUpdatedTimeLabel->setGeometry(0, lineHeight, width(), height() - lineHeight);
    const int textWidth =
        std::max(m_stateLabel->fontMetrics().horizontalAdvance(m_stateLabel->text()),
                 m_lastUpdatedTimeLabel->fontMetrics().horizontalAdvance(m_lastUpdatedTimeLabel->text()));
    const int arrowCentreX = width() / 2 - textWidth / 2 - 30;
    m_arrow->move(arrowCentreX - m_arrow->width() / 2, height() / 2 - m_arrow->height() / 2);
    m_loadingView->move(arrowCentreX - m_loadingView->width() / 2, height() / 2 - m_loadingView->height() / 2);
}

void RefreshHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSubviews();
}

RefreshHeader* RefreshHeader::headerOf(const QAbstractScrollArea* scrollView) {
    if (!scrollView)
        return nullptr;
    return scrollView->findChild<RefreshHeader*>(QString(), Qt::FindDirectChildrenOnly);
}

void RefreshHeader::attachTo(QAbstractScrollArea* scrollView) {
    if (!scrollView)
        return;
    if (RefreshHeader* old = headerOf(scrollView); old && old != this)
        delete old;
    m_scrollView = scrollView;
    m_viewport = scrollView->viewport();
    setParent(scrollView);
    scrollView->installEventFilter(this);
    m_viewport->installEventFilter(this);
    // The content's own widgets take presses and drags before the viewport would see them.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
    placeInScrollView();
}

QAbstractScrollArea* RefreshHeader::scrollView() const {
    return qobject_cast<QAbstractScrollArea*>(m_scrollView);
}

bool RefreshHeader::contentAtTop() const {
    const QAbstractScrollArea* area = scrollView();
    const QScrollBar* bar = area ? area->verticalScrollBar() : nullptr;
    return !bar || bar->value() <= bar->minimum();
}

void RefreshHeader::beginRefreshing() {
    if (isRefreshing())
        return;
    if (QAbstractScrollArea* area = scrollView())
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->minimum());
    setPullOffset(kHeight);
    setState(State::Refreshing);
}

void RefreshHeader::endRefreshing() {
    setState(State::Idle);
    setPullOffset(0);
}

void RefreshHeader::setPullOffset(int offset) {
    offset = std::max(0, offset);
    if (offset == m_offset)
        return;
    if (m_viewport) {
        if (m_offset == 0)
            m_baseY = m_viewport->y();
        m_offset = offset;
        m_viewport->move(m_viewport->x(), m_baseY + m_offset);
    } else {
        m_offset = offset;
    }
    placeInScrollView();
    emit pullOffsetChanged(m_offset);
}

void RefreshHeader::placeInScrollView() {
    if (!m_scrollView || !m_viewport)
        return;
    // Bottom-aligned in the gap the content leaves at the top; the part above the gap is clipped.
    const int top = (m_offset > 0 ? m_baseY : m_viewport->y());
    setGeometry(m_viewport->x(), top + m_offset - kHeight, m_viewport->width(), kHeight);
    if (m_offset > 0) {
        raise();
        show();
    } else {
        hide();
    }
}

bool RefreshHeader::eventFilter(QObject* watched, QEvent* event) {
    // The release that takes a press back is for the widget alone (and its parents, as it travels).
    if (m_takingBack)
        return false;
    if (watched == m_viewport)
        return handleViewportEvent(event);
    if (watched == m_scrollView && event->type() == QEvent::Resize && m_offset > 0) {
        // The area lays its viewport out again after its own resize handling; move it back down then.
        platform::MainQueue::post(
            [this] {
                if (m_offset > 0 && m_viewport && m_viewport->y() != m_baseY + m_offset) {
                    m_baseY = m_viewport->y();
                    m_viewport->move(m_viewport->x(), m_baseY + m_offset);
                }
                placeInScrollView();
            },
            this);
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        if (watched->isWidgetType() && m_viewport && m_viewport->isAncestorOf(static_cast<QWidget*>(watched)))
            return handleContentEvent(static_cast<QWidget*>(watched), event);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool RefreshHeader::handleViewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            press(m_viewport, mouse->globalPosition());
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        return (mouse->buttons() & Qt::LeftButton) && move(mouse->globalPosition());
    }
    case QEvent::MouseButtonRelease:
        return release();
    case QEvent::Wheel:
        return wheel(static_cast<QWheelEvent*>(event));
    case QEvent::Resize:
        placeInScrollView();
        return false;
    default:
        return false;
    }
}

// A press the content's widget does not take travels on to its parents and reaches the filter once
// for each: handling it again is harmless, and the last one to see it is the one that took it.
bool RefreshHeader::handleContentEvent(QWidget* target, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            press(target, mouse->globalPosition());
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        return (mouse->buttons() & Qt::LeftButton) && move(mouse->globalPosition());
    }
    case QEvent::MouseButtonRelease:
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && release();
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        // Widgets that take touches themselves (the banner); the others get mouse events made of them.
        auto* touch = static_cast<QTouchEvent*>(event);
        if (touch->points().isEmpty())
            return false;
        const QPointF global = touch->points().first().globalPosition();
        if (event->type() == QEvent::TouchBegin) {
            press(target, global);
            return false;
        }
        if (event->type() == QEvent::TouchUpdate)
            return move(global);
        return release();
    }
    default:
        return false;
    }
}

bool RefreshHeader::press(QWidget* target, const QPointF& global) {
    m_armed = !isRefreshing() && contentAtTop() && m_wheelPull == 0;
    m_dragging = false;
    m_pressAt = global;
    m_pressTarget = target;
    return false;
}

bool RefreshHeader::move(const QPointF& global) {
    if (!m_armed)
        return false;
    const qreal dx = global.x() - m_pressAt.x();
    const qreal dy = global.y() - m_pressAt.y();
    if (!m_dragging) {
        // A sideways drag belongs to the content (the banner pages).
        if (std::abs(dx) > kDragSlop && std::abs(dx) >= dy) {
            m_armed = false;
            return false;
        }
        if (dy <= kDragSlop)
            return false;
        m_dragging = true;
        takeBackPress();
    }
    const int offset = std::max(0, int(std::lround(dy * kRubberBand)));
    setPullOffset(offset);
    setState(offset >= kHeight ? State::Pulling : State::Idle);
    return true;
}

bool RefreshHeader::release() {
    const bool dragged = m_armed && m_dragging;
    m_armed = false;
    m_dragging = false;
    m_pressTarget = nullptr;
    if (!dragged)
        return false;
    if (m_state == State::Pulling) {
        setPullOffset(kHeight);
        setState(State::Refreshing);
    } else {
        setPullOffset(0);
        setState(State::Idle);
    }
    return true;
}

void RefreshHeader::takeBackPress() {
    QWidget* target = m_pressTarget;
    m_pressTarget = nullptr;
    if (!target || target == m_viewport)
        return;
    // A release far outside: a button comes up without a click, a cell or the banner sees no tap.
    const QPointF away(-100000, -100000);
    QMouseEvent release(QEvent::MouseButtonRelease, away, away, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    m_takingBack = true;
    QApplication::sendEvent(target, &release);
    m_takingBack = false;
}

bool RefreshHeader::wheel(QWheelEvent* event) {
    if (isRefreshing() || m_armed || (m_wheelPull == 0 && !contentAtTop()))
        return false;
    qreal step = event->pixelDelta().y();
    if (step == 0)
        step = event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * kWheelLine;
    if (step == 0 || (step < 0 && m_wheelPull == 0))
        return false;
    // Up at the top pulls the content down as a drag of the same length would; down takes it back.
    m_wheelPull = std::max<qreal>(0, m_wheelPull + step);
    const int offset = int(std::lround(m_wheelPull * kRubberBand));
    setPullOffset(offset);
    setState(offset >= kHeight ? State::Pulling : State::Idle);
    if (event->phase() == Qt::ScrollEnd || event->phase() == Qt::ScrollMomentum)
        wheelStopped();
    else
        m_wheelStop->start();
    return true;
}

void RefreshHeader::wheelStopped() {
    m_wheelStop->stop();
    if (m_wheelPull == 0)
        return;
    m_wheelPull = 0;
    if (m_state == State::Pulling) {
        setPullOffset(kHeight);
        setState(State::Refreshing);
    } else {
        setPullOffset(0);
        setState(State::Idle);
    }
}

} // namespace vexlo
