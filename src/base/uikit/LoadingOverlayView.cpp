/*
 * Builds a loading overlay as a child of the given view: a theme-orange spinner with a plain-text
 * label under it, on a white background. The constructor tags the widget and watches the parent's
 * events, so each parent resize calls placeInParent again. placeInParent sets the overlay's own
 * geometry, which triggers resizeEvent, which then lays out the spinner and label around the
 * overlay's centre. Only the small form paints an edge.
 */
#include "LoadingOverlayView.h"

#include "base/uikit/KZExtension.h"
#include "base/uikit/SpinnerView.h"
#include "platform/ui/ViewTags.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

namespace vexlo {
namespace {
constexpr int kSmallSide = 100;
constexpr int kSpinnerSide = 30;
constexpr int kSpinnerLift = 20;
constexpr int kLabelHeight = 30;
constexpr quint32 kBoxEdge = 0xFFCCCCCC;
} // namespace

LoadingOverlayView::LoadingOverlayView(Form form, const QString& text, QWidget* view)
    : QWidget(view), m_form(form),
      m_spinner(new SpinnerView(KZExtension::colorWithInt(KZExtension::kThemeOrange), this)),
      m_label(new QLabel(this)) {
    setObjectName(QStringLiteral("LoadingOverlayView"));
    platform::setViewTag(this, kTag);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    QFont labelFont = font();
    labelFont.setPixelSize(12);
    m_label->setFont(labelFont);
    QPalette labelPalette = m_label->palette();
    labelPalette.setColor(QPalette::WindowText, KZExtension::colorWithInt(KZExtension::kThemeOrange));
    m_label->setPalette(labelPalette);
    m_label->setText(text);

    if (view)
        view->installEventFilter(this);
    // The filter only reacts to later resizes, so the first placement is done here; without a
    // parent the overlay keeps its default geometry.
    placeInParent();
}

QString LoadingOverlayView::text() const {
    return m_label->text();
}

void LoadingOverlayView::placeInParent() {
    QWidget* view = parentWidget();
    if (!view)
        return;
    const QRect bounds = view->rect();
    if (m_form == Form::Full) {
        setGeometry(bounds);
    } else {
        // A parent of 400 x 300 has the centre (199, 149), so the box runs from (150, 100) to
        // (249, 199).
        QRect box(0, 0, kSmallSide, kSmallSide);
        box.moveCenter(bounds.center());
        setGeometry(box);
    }
}

void LoadingOverlayView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (m_form != Form::Small)
        return;
    // The box lies over a page of its own colour as often as over a white one: an edge shows where it ends.
    QPainter painter(this);
    painter.setPen(KZExtension::colorWithInt(kBoxEdge));
    // With the 1-pixel pen, drawing the full rect would put the right and bottom edges one pixel
    // outside the widget, where they are clipped away.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void LoadingOverlayView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // In the 100 x 100 box the centre is (49, 49), so the spinner spans y 15 to 44 and the label y
    // 45 to 74, across the full width.
    const QPoint centre = rect().center();
    QRect spinnerBox(0, 0, kSpinnerSide, kSpinnerSide);
    spinnerBox.moveCenter(QPoint(centre.x(), centre.y() - kSpinnerLift));
    m_spinner->setGeometry(spinnerBox);
    m_label->setGeometry(0, spinnerBox.bottom() + 1, width(), kLabelHeight);
}

bool LoadingOverlayView::eventFilter(QObject* watched, QEvent* event) {
    // Only the parent's resizes matter here; the event is still passed on, never consumed.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        placeInParent();
    return QWidget::eventFilter(watched, event);
}

} // namespace vexlo
