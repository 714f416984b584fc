#include "RefreshHeader.h"

#include "base/uikit/KZExtension.h"
#include "base/uikit/SpinnerView.h"
#include "platform/core/MainQueue.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTransform>

#include <cmath>

namespace vexlo {
namespace {
constexpr int kDragSlop = 4;
// The content follows the pointer at half its speed: the rubber band.
constexpr qreal kRubberBand = 0.5;
constexpr int kSpinnerSide = 20;
constexpr quint32 kTextGrey = 0xFF666666;
} // namespace

RefreshHeader::RefreshHeader(QWidget* parent)
    : QWidget(parent), m_stateLabel(new QLabel(this)), m_lastUpdatedTimeLabel(new QLabel(this)),
      m_arrow(new QLabel(this)),
      m_loadingView(new SpinnerView(KZExtension::colorWithInt(KZExtension::kThemeOrange), this)) {
    setObjectName(QStringLiteral("RefreshHeader"));
    resize(width(), kHeight);
    hide();
}

RefreshHeader::~RefreshHeader() {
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
        palette.setColor(QPalette::WindowText, KZExtension::colorWithInt(kTextGrey));
        label->setPalette(palette);
    }
    m_arrow->setPixmap(QPixmap::fromImage(
        KZExtension::imageNamed(QStringLiteral("refresh_arrow.png")).scaledToHeight(40, Qt::SmoothTransformation)));
    m_arrow->adjustSize();
    m_loadingView->resize(kSpinnerSide, kSpinnerSide);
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
    }
    return QWidget::eventFilter(watched, event);
}

bool RefreshHeader::handleViewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_armed = mouse->button() == Qt::LeftButton && !isRefreshing() && contentAtTop();
        m_dragging = false;
        m_pressY = mouse->globalPosition().y();
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_armed || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const qreal dy = mouse->globalPosition().y() - m_pressY;
        if (!m_dragging && dy > kDragSlop)
            m_dragging = true;
        if (!m_dragging)
            return false;
        const int offset = std::max(0, int(std::lround(dy * kRubberBand)));
        setPullOffset(offset);
        setState(offset >= kHeight ? State::Pulling : State::Idle);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const bool dragged = m_armed && m_dragging;
        m_armed = false;
        m_dragging = false;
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
    case QEvent::Resize:
        placeInScrollView();
        return false;
    default:
        return false;
    }
}

} // namespace vexlo
