#include "security/FingerprintPromptView.h"

#include "platform/core/Biometrics.h"
#include "platform/ui/FocusTrap.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace vexlo {

namespace {
QPointer<FingerprintPromptView> g_currentPrompt;
}

FingerprintPromptView::FingerprintPromptView(QWidget* window, const QString& reason) : QWidget(window) {
    m_reason = new QLabel(reason, this);
    m_reason->setTextFormat(Qt::PlainText);
    m_reason->setAlignment(Qt::AlignCenter);
    m_cancel = new QPushButton(kCancelTitle, this);
    connect(m_cancel, &QPushButton::clicked, this, [] { platform::Biometrics::instance()->cancel(); });
    setAttribute(Qt::WA_OpaquePaintEvent);
    window->installEventFilter(this);
    layoutContent();
    // Like every card: nothing under the prompt takes the keys.
    platform::FocusTrap::install(this);
}

FingerprintPromptView* FingerprintPromptView::showOn(QWidget* window, const QString& reason) {
    hide();
    if (!window)
        return nullptr;
    g_currentPrompt = new FingerprintPromptView(window, reason);
    // On top before it shows, so that it takes the keyboard as it appears.
    g_currentPrompt->raise();
    g_currentPrompt->show();
    return g_currentPrompt;
}

void FingerprintPromptView::hide() {
    if (g_currentPrompt) {
        g_currentPrompt->QWidget::hide();
        g_currentPrompt->deleteLater();
    }
    g_currentPrompt = nullptr;
}

FingerprintPromptView* FingerprintPromptView::current() {
    return g_currentPrompt;
}

bool FingerprintPromptView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        layoutContent();
    return QWidget::eventFilter(watched, event);
}

void FingerprintPromptView::layoutContent() {
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    const int w = width();
    const int h = height();
    m_reason->setGeometry(20, h / 2 - 40, w - 40, 20);
    m_cancel->setGeometry((w - 120) / 2, h / 2, 120, 36);
}

void FingerprintPromptView::paintEvent(QPaintEvent*) {
    // Opaque in place of the phone's blur: a see-through white left the page under it readable
    // (phone number, balance) while the reader waits.
    QPainter painter(this);
    painter.fillRect(rect(), kCoverColor);
}

} // namespace vexlo
