/*
 * Builds a transparent layer the size of its parent view, with a centred panel holding the image,
 * main line and details; updateVisibility hides the parts that are empty. An event filter on the
 * view keeps the layer the view's size. A filter on each other direct child of the view makes any
 * added child or sibling z-order change queue one deferred raise, after which all visible tips are
 * raised in their own order. showFor raises, shows and schedules hideAndRemove. Every text goes
 * through boundedText first.
 */
#include "TipHud.h"

#include "platform/core/MainQueue.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>

namespace vexlo {
namespace {
constexpr int kMargin = 20;
constexpr int kImageSide = 46;
} // namespace

TipHud::TipHud(QWidget* view)
    : QWidget(view), m_panel(new QFrame(this)), m_image(new QLabel(m_panel)), m_label(new QLabel(m_panel)),
      m_details(new QLabel(m_panel)) {
    setObjectName(QStringLiteral("TipHud"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_panel->setObjectName(QStringLiteral("TipHudPanel"));
    // The ID selector limits the dark rounded background to the panel; the QLabel rule makes every
    // label in the panel white.
    m_panel->setStyleSheet(
        QStringLiteral("#TipHudPanel { background: rgb(51, 51, 51); border-radius: 10px; } QLabel { color: white; }"));

    for (QLabel* label : {m_label, m_details}) {
        // Plain text, so markup in a server message is shown literally instead of being rendered.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    QFont labelFont = font();
    labelFont.setPixelSize(16);
    labelFont.setBold(true);
    m_label->setFont(labelFont);
    QFont detailsFont = font();
    detailsFont.setPixelSize(12);
    detailsFont.setBold(true);
    m_details->setFont(detailsFont);
    // Fixed square; setCustomImage scales pictures to fit inside it.
    m_image->setFixedSize(kImageSide, kImageSide);
    m_image->setAlignment(Qt::AlignCenter);

    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    panelLayout->setSpacing(4);
    panelLayout->addWidget(m_image, 0, Qt::AlignHCenter);
    panelLayout->addWidget(m_label);
    panelLayout->addWidget(m_details);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addWidget(m_panel, 0, Qt::AlignCenter);

    if (view) {
        // Covers the whole view from the start; eventFilter keeps it covering on each resize.
        setGeometry(view->rect());
        view->installEventFilter(this);
        // Only the siblings present now; later ones are picked up through ChildAdded, raiseLater
        // and watchSiblings again.
        watchSiblings();
    }
    // All three parts start empty, so all are hidden until a setter fills one.
    updateVisibility();
}

void TipHud::watchSiblings() {
    QWidget* view = parentWidget();
    if (!view)
        return;
    for (QWidget* sibling : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Tips do not fight each other: the newest is raised last.
        if (!qobject_cast<TipHud*>(sibling))
            sibling->installEventFilter(this);
    }
}

void TipHud::raiseLater() {
    // Folds many order changes in one pass of the event loop into a single posted raise.
    if (m_raiseQueued)
        return;
    m_raiseQueued = true;
    // After the code that added or raised the sibling has finished with it (it raises after adding).
    platform::MainQueue::post(
        [this] {
            m_raiseQueued = false;
            // Filters the siblings added since the last scan; Qt does not install the same filter
            // twice on one object.
            watchSiblings();
            // All the view's tips, in the order they have among themselves: the newest stays on top.
            for (TipHud* tip : hudsInView(parentWidget())) {
                // Hidden tips, such as ones not shown yet, are left where they are.
                if (tip->isVisible())
                    tip->raise();
            }
        },
        this);
}

QString TipHud::boundedText(const QString& text) {
    if (text.size() <= kMaxTextLength)
        return text;
    // Room for the ellipsis; never between the halves of a surrogate pair or a base and its marks.
    // Only the head is examined: the finder's work grows with the length of its text.
    const QString head = text.left(kMaxTextLength + 32);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head);
    // For a 500-character text, a boundary at 299 keeps 299 characters plus "…", 300 in all; if
    // 299 falls inside a surrogate pair, the cut moves back to 298.
    finder.setPosition(kMaxTextLength - 1);
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    // Clamped to 0 so a text with no earlier boundary still gives just "…".
    const qsizetype cut = std::max<qsizetype>(finder.position(), 0);
    return head.left(cut) + QChar(0x2026);
}

void TipHud::setLabelText(const QString& text) {
    m_label->setText(boundedText(text));
    updateVisibility();
}

void TipHud::setDetailsText(const QString& text) {
    m_details->setText(boundedText(text));
    updateVisibility();
}

void TipHud::setCustomImage(const QImage& image) {
    if (image.isNull()) {
        m_image->clear();
    } else {
        // The target side is 46 times the image's pixel ratio (92 x 92 for ratio 2), with the
        // aspect ratio kept.
        m_image->setPixmap(QPixmap::fromImage(image).scaled(QSize(kImageSide, kImageSide) * image.devicePixelRatio(),
                                                            Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    updateVisibility();
}

void TipHud::setLabelFont(const QFont& font) {
    // A font change does not alter which parts are empty, so there is no updateVisibility here.
    m_label->setFont(font);
}

void TipHud::setDetailsFont(const QFont& font) {
    m_details->setFont(font);
}

QString TipHud::labelText() const {
    return m_label->text();
}

QString TipHud::detailsText() const {
    return m_details->text();
}

bool TipHud::hasCustomImage() const {
    return !m_image->pixmap().isNull();
}

void TipHud::updateVisibility() {
    m_image->setVisible(hasCustomImage());
    m_label->setVisible(!m_label->text().isEmpty());
    m_details->setVisible(!m_details->text().isEmpty());
}

void TipHud::showFor(qint64 ms) {
    // Raised before showing, so it appears above its siblings from the first frame.
    raise();
    show();
    // The HUD is the context object of the delayed removal, so the delay belongs to this HUD.
    platform::MainQueue::after(
        ms, [this] { hideAndRemove(); }, this);
}

void TipHud::hideAndRemove() {
    hide();
    // Off the view at once, so a search of the view no longer finds it.
    setParent(nullptr);
    deleteLater();
}

QList<TipHud*> TipHud::hudsInView(const QWidget* view) {
    if (!view)
        return {};
    // Direct children only; a tip nested deeper in the view is not returned.
    return view->findChildren<TipHud*>(QString(), Qt::FindDirectChildrenOnly);
}

bool TipHud::eventFilter(QObject* watched, QEvent* event) {
    QWidget* view = parentWidget();
    // From the view itself, a resize refits the layer and a new widget child queues a raise;
    // non-widget children such as timers are ignored.
    if (view && watched == view) {
        if (event->type() == QEvent::Resize)
            setGeometry(view->rect());
        else if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child()->isWidgetType())
            raiseLater();
    } else if (view && event->type() == QEvent::ZOrderChange && watched->parent() == view) {
        raiseLater();
    }
    // Events are only observed, never consumed.
    return QWidget::eventFilter(watched, event);
}

} // namespace vexlo
