/*
 * Builds the news popup: a child widget that covers its host, paints a 70% black dim, centres a
 * white rounded card and swallows clicks. The card holds a bold wrapped title, a scrollable
 * plain-text body and a close button. showActivityInView creates the popup at the host's size,
 * fills the texts and raises it. Every resize lays the card out again, and the close button hides
 * the popup and schedules its deletion.
 */
#include "ActivityView.h"

#include "HomeLook.h"
#include "platform/ui/FocusTrap.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace vexlo {
namespace {
constexpr char kCloseIcon[] = "mm_icon_close";
constexpr int kCardMargin = 30;
constexpr int kCardHeight = 300;
} // namespace

ActivityView::ActivityView(QWidget* parent) : QWidget(parent) {
    platform::FocusTrap::install(this);
    view = new QWidget(this);
    notiView = new QWidget(view);
    notiView->setObjectName(QStringLiteral("notiView"));
    notiView->setAttribute(Qt::WA_StyledBackground);
    notiView->setStyleSheet(QStringLiteral("#notiView { background: white; border-radius: 6px; }"));
    notiTitle = new QLabel(notiView);
    notiTitle->setObjectName(QStringLiteral("notiTitle"));
    // Both texts are plain, so server-sent content is shown literally and never read as markup.
    notiTitle->setTextFormat(Qt::PlainText);
    notiTitle->setAlignment(Qt::AlignCenter);
    notiTitle->setWordWrap(true);
    notiTitle->setStyleSheet(
        QStringLiteral("color: %1; font-size: 16px; font-weight: bold;").arg(HomeLook::css(0xFF323232)));
    m_textScroll = new QScrollArea(notiView);
    m_textScroll->setFrameShape(QFrame::NoFrame);
    m_textScroll->setWidgetResizable(true);
    m_textScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body label starts without a parent; setWidget reparents it into the scroll area.
    // widgetResizable lets the label grow with its wrapped text, so long text scrolls vertically
    // inside the card.
    notiLabel = new QLabel;
    notiLabel->setObjectName(QStringLiteral("notiLabel"));
    notiLabel->setTextFormat(Qt::PlainText);
    notiLabel->setWordWrap(true);
    notiLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notiLabel->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px; background: white;").arg(HomeLook::css(0xFF757C85)));
    m_textScroll->setWidget(notiLabel);
    closeButton = new QPushButton(notiView);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setFlat(true);
    closeButton->setFocusPolicy(Qt::NoFocus);
    closeButton->setCursor(Qt::PointingHandCursor);
    closeButton->setIcon(HomeLook::imageNamed(QLatin1String(kCloseIcon)));
    closeButton->setIconSize(QSize(24, 24));
    closeButton->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
    connect(closeButton, &QPushButton::clicked, this, [this] { closeButtonPressed(); });
}

ActivityView* ActivityView::showActivityInView(QWidget* view, const QString& title, const QString& content) {
    if (!view)
        return nullptr;
    auto* popup = new ActivityView(view);
    // Taking the host's whole rect is what lets the dim and the click-swallowing cover every part
    // of it.
    popup->setGeometry(view->rect());
    popup->setTitle(title, content);
    popup->show();
    popup->raise();
    return popup;
}

void ActivityView::setTitle(const QString& title, const QString& content) {
    notiTitle->setText(title);
    notiLabel->setText(content);
}

void ActivityView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, kDimAlpha));
}

void ActivityView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void ActivityView::layoutSubviews() {
    view->setGeometry(rect());
    const int cardWidth = std::max(0, width() - 2 * kCardMargin);
    // The card is 30 in from each side, at most 300 tall, and centred vertically. In a 375×667
    // view it is 315×300 at y 183, since (667−300)/2 = 183. In a 375×300 view its height shrinks
    // to 240 and it sits at y 30.
    const int cardHeight = std::min(kCardHeight, std::max(0, height() - 2 * kCardMargin));
    notiView->setGeometry(kCardMargin, (height() - cardHeight) / 2, cardWidth, cardHeight);
    // The title keeps 36 clear on each side, so it never runs under the 28-wide close button at
    // cardWidth−36. The body starts at 68, below the title's 16+44, and keeps a 16 bottom margin
    // (68+16 = 84).
    notiTitle->setGeometry(36, 16, std::max(0, cardWidth - 72), 44);
    closeButton->setGeometry(cardWidth - 36, 8, 28, 28);
    m_textScroll->setGeometry(16, 68, std::max(0, cardWidth - 32), std::max(0, cardHeight - 84));
}

// The layer takes every click, so nothing under it (the ticker) can be tapped while it shows.
void ActivityView::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void ActivityView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void ActivityView::closeButtonPressed() {
    // hide takes the popup off screen at once. deleteLater waits for the event loop because the
    // clicked signal is still being delivered from the popup's own child button.
    hide();
    deleteLater();
}

} // namespace vexlo
