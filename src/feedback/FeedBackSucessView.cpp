/*
 * Builds a full-screen confirmation card over a controller's view. The factory creates it at the
 * host's rect, build adds an orange header with an icon, three centred label lines and the confirm
 * button, and the button is then connected to the action with the controller as context. event()
 * keeps the card at its parent's size and, once built, re-places the header, lines and button on
 * each resize. The lines are found again by the object name "line", so build and event must agree
 * on that name and on the 200 px line width.
 */
#include "FeedBackSucessView.h"

#include "XPKPickerResources.h"
#include "base/uikit/KZExtension.h"
#include "platform/ui/FocusTrap.h"
#include "platform/ui/ViewController.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace vexlo {
namespace {

constexpr quint32 kSuccessBackground = 0xFFF1F2F3;
constexpr int kHeaderHeight = 189;

} // namespace

FeedBackSucessView::FeedBackSucessView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    platform::FocusTrap::install(this);
    setGeometry(frame);
    // Filling the background from the palette's Window colour makes the card opaque over the host
    // view.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, KZExtension::colorWithInt(kSuccessBackground));
    setPalette(palette);
    m_sucessButton = new QPushButton(this);
    m_sucessButton->setFocusPolicy(Qt::NoFocus);
}

FeedBackSucessView* FeedBackSucessView::feedBackViewWithController(platform::ViewController* controller,
                                                                   std::function<void()> confrimAction) {
    QWidget* host = controller->view();
    auto* card = new FeedBackSucessView(host->rect(), host);
    card->build();
    // With the controller as context, the connection ends when the controller is destroyed; an
    // empty action makes the click do nothing.
    QObject::connect(card->m_sucessButton, &QPushButton::clicked, controller, [action = std::move(confrimAction)] {
        if (action)
            action();
    });
    // Showing sends a Show event, which refits the card to the parent's rect before it is raised.
    card->show();
    card->raise();
    return card;
}

void FeedBackSucessView::setLabel(QLabel* label, const QString& title, int font) {
    // Plain text, so the title is never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(title);
    label->setStyleSheet(QStringLiteral("color:white;background:transparent;"));
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPixelSize(font);
    label->setFont(f);
}

bool FeedBackSucessView::event(QEvent* event) {
    // Follows its screen's size.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        if (parentWidget())
            setGeometry(parentWidget()->rect());
    }
    // Before build there are no header, lines or button geometry to place.
    if (event->type() == QEvent::Resize && m_built) {
        const int w = width();
        if (auto* header = findChild<QWidget*>(QStringLiteral("header")))
            header->setGeometry(0, 0, w, kHeaderHeight);
        for (auto* label : findChildren<QLabel*>()) {
            if (label->objectName() == QLatin1String("line"))
                label->move((w - 200) / 2, label->y());
        }
        // Same formula as build: 15 px side margins and 45 px below the header, so at width 375
        // the button is at (15, 234), 345 x 45.
        m_sucessButton->setGeometry(15, kHeaderHeight + 45, w - 30, 45);
    }
    return QWidget::event(event);
}

void FeedBackSucessView::build() {
    if (m_built)
        return;
    m_built = true;
    const int w = width();
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    header->setGeometry(0, 0, w, kHeaderHeight);
    header->setStyleSheet(QStringLiteral("background:#FF6622;"));
    auto* icon = new QLabel(header);
    XPKPickerResources::ensureLoaded();
    const QImage image = KZExtension::imageNamed(QStringLiteral("feed_back_icon.png"));
    icon->setPixmap(QPixmap::fromImage(image));
    icon->setScaledContents(true);
    icon->setStyleSheet(QStringLiteral("background:transparent;"));
    // Icon 62 px square, centred, 34 px from the top; the title then starts at 34 + 62 + 18 = 114.
    icon->setGeometry((w - 62) / 2, 34, 62, 62);
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("line"));
    setLabel(title, kTitle, 18);
    title->setGeometry((w - 200) / 2, 34 + 62 + 18, 200, 18);
    auto* first = new QLabel(this);
    first->setObjectName(QStringLiteral("line"));
    setLabel(first, kFirstLine, 12);
    // geometry().bottom() is the last row, so the title at 114 with height 18 has bottom 131, and
    // this line starts at 131 + 1 + 13 = 145.
    first->setGeometry((w - 200) / 2, title->geometry().bottom() + 1 + 13, 200, 12);
    auto* second = new QLabel(this);
    second->setObjectName(QStringLiteral("line"));
    setLabel(second, kSecondLine, 12);
    // The first line ends at 156, so this one starts at 156 + 1 + 2 = 159.
    second->setGeometry((w - 200) / 2, first->geometry().bottom() + 1 + 2, 200, 12);
    m_sucessButton->setText(kButtonTitle);
    m_sucessButton->setStyleSheet(
        QStringLiteral("QPushButton{background:#FF6622;color:white;border:none;border-radius:4px;font-size:15px;}"));
    m_sucessButton->setGeometry(15, kHeaderHeight + 45, w - 30, 45);
    // Kept above the labels so nothing laid out later covers the button.
    m_sucessButton->raise();
}

} // namespace vexlo
