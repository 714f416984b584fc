/*
 * Reads and writes plain text through the application clipboard. With no clipboard, a write does
 * nothing and a read returns an empty string.
 */
#include "Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vexlo::platform {

void Clipboard::setText(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QString Clipboard::text() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

} // namespace vexlo::platform
