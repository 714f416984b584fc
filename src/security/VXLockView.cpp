/*
 * Runs the pattern grid. Mouse and touch input both feed touchesBegan, touchesMoved and
 * touchesEnded. hitTest matches the pointer against the frames from layoutPoints, and the selected
 * buttons, in order, form the pattern text. In verify mode the finished text is checked with
 * LockRecords. In setting mode the first drawing is kept in m_passwordOne and the second is
 * compared with it, and a match is stored asynchronously. Notices and indicator updates reach the
 * delegate only while its QObject guard lives. m_acceptsTouches, m_saving and m_held together gate
 * input.
 */
#include "security/VXLockView.h"

#include "base/session/LockRecords.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/StateButton.h"
#include "security/SecurityImages.h"
#include "security/VXlockViewDelegate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>

namespace vexlo {

using platform::StateButton;

namespace {

const QString kDefaultImage = QStringLiteral("gesture_icon_default.png");

// The composite is built on first use and then shared by every grid.
QPixmap correctImage() {
    static const QPixmap image = SecurityImages::composite(QStringLiteral("gesture_icon_correctoutlineborder.png"),
                                                           QStringLiteral("gesture_icon_correct.png"));
    return image;
}

QPixmap errorImage() {
    static const QPixmap image = SecurityImages::composite(QStringLiteral("gesture_icon_erroroutlineborder.png"),
                                                           QStringLiteral("gesture_icon_error.png"));
    return image;
}

} // namespace

VXLockView::VXLockView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAutoFillBackground(true);
}

void VXLockView::setDelegate(VXlockViewDelegate* delegate) {
    m_delegate = delegate;
    // The guard comes from casting the delegate to QObject. A delegate that is not a QObject
    // leaves it null, and then no notice is ever sent.
    m_delegateGuard = dynamic_cast<QObject*>(delegate);
}

const QList<StateButton*>& VXLockView::buttons() {
    // The buttons are made lazily on the first call. layoutPoints and hitTest both go through
    // here, so they exist before any layout. The "tag" property is what selectedTags reads back.
    if (m_buttons.isEmpty()) {
        const QPixmap normal = SecurityImages::pixmap(kDefaultImage);
        for (int tag = 0; tag < 9; ++tag) {
            auto* button = new StateButton(this);
            button->setProperty("tag", tag);
            button->setCheckable(true);
            button->setFocusPolicy(Qt::NoFocus);
            button->setAttribute(Qt::WA_TransparentForMouseEvents);
            button->setImage(normal, StateButton::Normal);
            button->setImage(correctImage(), StateButton::Selected);
            // The Disabled image gives the error look, shown when showError disables the selected
            // points.
            button->setImage(errorImage(), StateButton::Disabled);
            button->show();
            m_buttons.append(button);
        }
    }
    return m_buttons;
}

QRectF VXLockView::pointFrame(int tag) const {
    // A tag out of range, or any tag before the first layout, gives an empty rectangle.
    return m_frames.value(tag);
}

QList<int> VXLockView::selectedTags() const {
    QList<int> tags;
    for (const StateButton* button : m_selectedButtons)
        tags.append(button->property("tag").toInt());
    return tags;
}

void VXLockView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPoints();
}

void VXLockView::layoutPoints() {
    // A resize between the two drawings of a setting keeps the first one and its mirroring.
    m_isFirst = !m_passwordOne.has_value();
    // The gaps split the space left by three points into four equal parts. For width 375, gx =
    // (375 - 180) / 4 = 48.75, so column 1 starts at 48.75 + 108.75 = 157.5.
    const qreal gx = (width() - 3.0 * kPointSize) / 4.0;
    const qreal gy = (height() - 3.0 * kPointSize) / 4.0;
    const auto& points = buttons();
    m_frames.clear();
    for (int i = 0; i < points.size(); ++i) {
        const int row = i / 3;
        const int column = i % 3;
        const QRectF frame(gx + column * (gx + kPointSize), gy + row * (gy + kPointSize), kPointSize, kPointSize);
        m_frames.append(frame);
        // Geometry is rounded, but hitTest uses the unrounded frames.
        points.at(i)->setGeometry(frame.toRect());
    }
}

bool VXLockView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        // A touch event with no points is accepted and does nothing.
        if (touch->points().isEmpty())
            return true;
        // Only the first touch point is followed.
        const QPointF position = touch->points().constFirst().position();
        if (event->type() == QEvent::TouchBegin)
            touchesBegan(position);
        else if (event->type() == QEvent::TouchUpdate)
            touchesMoved(position);
        else {
            // The final position goes through touchesMoved, so a point under the lifting finger
            // still counts before the drawing ends.
            touchesMoved(position);
            touchesEnded();
        }
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        touchesCancelled();
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

// Touches arrive as touch events; the mouse events Qt makes from them are passed over.
void VXLockView::mousePressEvent(QMouseEvent* event) {
    if (event->source() == Qt::MouseEventNotSynthesized && event->button() == Qt::LeftButton)
        touchesBegan(event->position());
}

void VXLockView::mouseMoveEvent(QMouseEvent* event) {
    if (event->source() == Qt::MouseEventNotSynthesized && (event->buttons() & Qt::LeftButton))
        touchesMoved(event->position());
}

void VXLockView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->source() == Qt::MouseEventNotSynthesized && event->button() == Qt::LeftButton)
        touchesEnded();
}

void VXLockView::touchesBegan(const QPointF& position) {
    if (!acceptsTouches())
        return;
    // m_tracking is set only when input is taken. Moves and ends of a drawing begun during the
    // error display stay ignored even after input resumes.
    m_tracking = true;
    // Each drawing starts by clearing the prompt and syncing an empty pattern, sent together with
    // the current m_isFirst.
    notice(QString());
    syncIndicator(QString());
    hitTest(position);
}

void VXLockView::touchesMoved(const QPointF& position) {
    if (!m_tracking || !acceptsTouches())
        return;
    hitTest(position);
    // Repaints so the line follows the pointer.
    update();
}

void VXLockView::touchesEnded() {
    if (!m_tracking || !acceptsTouches())
        return;
    m_tracking = false;
    const QString pattern = patternText();
    if (m_verifying) {
        comparePassword(pattern);
        return;
    }
    if (!m_passwordOne) {
        // Fewer than kMinimumPoints fails: "012" is rejected and nothing is kept.
        if (pattern.size() < kMinimumPoints) {
            notice(kTooShortNotice);
        } else {
            m_passwordOne = pattern;
            syncIndicator(pattern);
            notice(kDrawAgainNotice);
            // From now on, hits during the second drawing are sent to the delegate with false.
            m_isFirst = false;
        }
        // The grid clears whether or not the first drawing was kept.
        clear();
        return;
    }
    m_passwordTwo = pattern;
    comparePassword(pattern);
}

// A drawing the system cancels is dropped, so the next one starts afresh.
void VXLockView::touchesCancelled() {
    if (!m_tracking)
        return;
    m_tracking = false;
    if (acceptsTouches())
        clear();
}

void VXLockView::hitTest(const QPointF& position) {
    const auto& points = buttons();
    // Both lists are bounded, since the frames are empty before the first layout.
    for (int i = 0; i < points.size() && i < m_frames.size(); ++i) {
        StateButton* button = points.at(i);
        // A point already chosen is skipped, so each tag appears at most once. Only one new point
        // is taken per event.
        if (!m_frames.at(i).contains(position) || m_selectedButtons.contains(button))
            continue;
        button->setChecked(true);
        m_selectedButtons.append(button);
        if (m_delegate && m_delegateGuard)
            m_delegate->synEveryButtonWith(QString::number(i), m_isFirst);
        return;
    }
}

void VXLockView::comparePassword(const QString& password) {
    if (m_verifying) {
        if (LockRecords::matches(password)) {
            notice(kUnlockSuccessNotice);
            clear();
        } else {
            notice(kUnlockFailedNotice);
            showError();
        }
        return;
    }
    if (m_passwordTwo && m_passwordOne && *m_passwordTwo == *m_passwordOne) {
        // The outcome waits for the keyring: a pattern it refused is never reported as set.
        m_saving = true;
        // Both drawings are dropped before storing, so any later drawing counts as a first one.
        m_passwordOne.reset();
        m_passwordTwo.reset();
        // The callback checks the QPointer, so a grid destroyed before the keyring answers is left
        // untouched.
        QPointer<VXLockView> self(this);
        LockRecords::store(
            password,
            [self](bool ok) {
                if (!self)
                    return;
                self->m_saving = false;
                if (ok) {
                    self->notice(kSetSuccessNotice);
                } else {
                    // On a refused store the setting restarts from the first drawing, with the
                    // indicator emptied.
                    self->m_isFirst = true;
                    self->notice(kSaveFailedNotice);
                    self->syncIndicator(QString());
                }
                self->clear();
            },
            this);
        return;
    }
    notice(kMismatchNotice);
    // A mismatch discards both drawings, and the next one is a first drawing again.
    m_isFirst = true;
    m_passwordOne.reset();
    m_passwordTwo.reset();
    showError();
}

void VXLockView::showError() {
    for (StateButton* button : m_selectedButtons) {
        button->setChecked(false);
        // Disabling switches the chosen points to the error image.
        button->setEnabled(false);
    }
    m_lineColor = errorLineColor();
    update();
    // Input stops until the timer below clears the grid.
    m_acceptsTouches = false;
    // Bound to this grid: a grid built afresh for the next showing is not touched by it.
    platform::MainQueue::after(
        kErrorDisplayMs,
        [this] {
            // After kErrorDisplayMs (500 ms) the grid clears and takes drawings again.
            clear();
            m_acceptsTouches = true;
        },
        this);
}

void VXLockView::clear() {
    for (StateButton* button : m_selectedButtons) {
        button->setChecked(false);
        // Re-enabling undoes showError's disabled state on every chosen point.
        button->setEnabled(true);
        button->setImage(correctImage(), StateButton::Selected);
    }
    m_lineColor = defaultLineColor();
    m_selectedButtons.clear();
    update();
}

QString VXLockView::patternText() const {
    QString text;
    // Tags are joined in drawing order: tags 0, 4, 8, 5 give "0485".
    for (const int tag : selectedTags())
        text += QString::number(tag);
    return text;
}

void VXLockView::notice(const QString& text) {
    if (m_delegate && m_delegateGuard)
        m_delegate->setPassWordNotice(text);
}

void VXLockView::syncIndicator(const QString& pattern) {
    if (m_delegate && m_delegateGuard)
        m_delegate->synPasswordToIndicatorView(pattern, m_isFirst);
}

void VXLockView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The background is filled here before the line is drawn over it.
    painter.fillRect(rect(), palette().window());
    // At least two points are needed for a line.
    if (m_selectedButtons.size() < 2)
        return;
    QPainterPath path;
    bool first = true;
    for (const int tag : selectedTags()) {
        // The path runs through the point centres in the order they were chosen.
        const QPointF centre = pointFrame(tag).center();
        if (first)
            path.moveTo(centre);
        else
            path.lineTo(centre);
        first = false;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1-px line in the current colour, which is errorLineColor between showError and clear.
    painter.setPen(QPen(m_lineColor, 1.0));
    painter.drawPath(path);
}

} // namespace vexlo
