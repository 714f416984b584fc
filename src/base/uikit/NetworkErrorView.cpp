/*
 * Builds a cover for a view whose content failed to load. The static show function finds or
 * creates the overlay by tag, reparents it to the view, sizes it to the view and raises it. The
 * overlay watches its parent's resizes to keep covering it, and its own resize stretches the white
 * content widget. That widget's column layout centres the picture, the wrapped grey text and the
 * button, using equal stretches above and below. Both hiding and the reload button detach the
 * overlay at once and delete it later.
 */
#include "NetworkErrorView.h"

#include "base/uikit/KZExtension.h"
#include "platform/ui/ViewTags.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexlo {
namespace {
constexpr quint32 kButtonBorder = 0xFFFF9600;
constexpr quint32 kTextGrey = 0xFF999999;
constexpr char16_t kReloadTitle[] = u"重新加载";
} // namespace

NetworkErrorView::NetworkErrorView(QWidget* parent) : QWidget(parent), m_view(new QWidget(this)) {
    setObjectName(QStringLiteral("NetworkErrorView"));
    // The content view: white, with the picture, the text and the reload button in a centred column.
    m_view->setObjectName(QStringLiteral("NetworkErrorContent"));
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_view->setPalette(palette);
    m_view->setAutoFillBackground(true);

    auto* picture = new QLabel(m_view);
    picture->setObjectName(QStringLiteral("errorImage"));
    const QImage image = KZExtension::imageNamed(QStringLiteral("network_error.png"));
    // If the image is missing, the picture label stays empty but keeps its place in the column.
    if (!image.isNull())
        picture->setPixmap(QPixmap::fromImage(image.scaledToWidth(120, Qt::SmoothTransformation)));
    picture->setAlignment(Qt::AlignCenter);

    m_errorLabel = new QLabel(m_view);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    QFont labelFont = m_errorLabel->font();
    labelFont.setPixelSize(14);
    m_errorLabel->setFont(labelFont);
    QPalette labelPalette = m_errorLabel->palette();
    labelPalette.setColor(QPalette::WindowText, KZExtension::colorWithInt(kTextGrey));
    m_errorLabel->setPalette(labelPalette);

    m_refreshButton = new QPushButton(QString::fromUtf16(kReloadTitle), m_view);
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_refreshButton->setFixedSize(120, 34);
    // The border and text use the same colour, inserted as a "#rrggbb" name from the ARGB number.
    m_refreshButton->setStyleSheet(QStringLiteral("QPushButton { border: 0.5px solid %1; border-radius: 3px; color: %1;"
                                                  " background: white; }")
                                       .arg(KZExtension::colorWithInt(kButtonBorder).name()));
    connect(m_refreshButton, &QPushButton::clicked, this, &NetworkErrorView::reloadRequestButtonPressed);

    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    layout->addStretch(1);
    layout->addWidget(picture);
    layout->addWidget(m_errorLabel);
    layout->addWidget(m_refreshButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

NetworkErrorView* NetworkErrorView::showNetworkErrorViewInView(QWidget* view, const QString& errorStr,
                                                               std::function<void()> SelectBlock) {
    if (!view)
        return nullptr;
    // The desktop has no network-activity indicator to switch off.
    auto* errorView = qobject_cast<NetworkErrorView*>(platform::viewWithTag(view, kTag, true));
    if (!errorView) {
        errorView = new NetworkErrorView;
        platform::setViewTag(errorView, kTag);
    }
    // Moving from another parent drops the old filter, so that parent's resizes no longer
    // reposition this overlay.
    if (errorView->parentWidget() != view) {
        if (errorView->parentWidget())
            errorView->parentWidget()->removeEventFilter(errorView);
        errorView->setParent(view);
        view->installEventFilter(errorView);
    }
    // Sized here for the current view; the filter only follows later resizes.
    errorView->setGeometry(view->rect());
    errorView->setErrorStr(errorStr);
    errorView->setSelectBlock(std::move(SelectBlock));
    errorView->raise();
    errorView->show();
    return errorView;
}

void NetworkErrorView::hideNetworkErrorViewInView(QWidget* view) {
    QWidget* errorView = platform::viewWithTag(view, kTag, true);
    if (!errorView)
        return;
    errorView->hide();
    // Detaching at once means a following show no longer finds the dying overlay and creates a
    // fresh one before the deferred deletion runs.
    errorView->setParent(nullptr);
    errorView->deleteLater();
}

void NetworkErrorView::setErrorStr(const QString& errorStr) {
    m_errorStr = errorStr;
    // The label is held by a QPointer, so the text is still stored even when the label is gone.
    if (m_errorLabel)
        m_errorLabel->setText(errorStr);
}

void NetworkErrorView::reloadRequestButtonPressed() {
    // The local copy is what runs, so the call does not depend on members of an object already
    // queued for deletion.
    auto block = m_selectBlock;
    hide();
    setParent(nullptr);
    deleteLater();
    if (block)
        block();
}

void NetworkErrorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The content widget has no layout of its own in this overlay; it follows the overlay's size
    // by hand.
    m_view->setGeometry(rect());
}

bool NetworkErrorView::eventFilter(QObject* watched, QEvent* event) {
    // Desktop windows change size; the overlay keeps covering its view.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Resizes are followed but never consumed, so the parent still handles them.
    return QWidget::eventFilter(watched, event);
}

} // namespace vexlo
