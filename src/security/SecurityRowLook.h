/*
 * Shared styling for security rows. paintWith fills a widget's background with a colour through
 * its palette. rowTitle makes a plain-text, 15-px, dark title label as a child of the row.
 */
#pragma once

#include "base/uikit/KZExtension.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace vexlo::SecurityRowLook {

// The security screen's rows: white, with a dark 15-px title.
inline void paintWith(QWidget* widget, const QColor& colour) {
    // Without autoFillBackground the palette's Window colour would not be painted.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

inline QLabel* rowTitle(QWidget* row) {
    auto* title = new QLabel(row);
    title->setTextFormat(Qt::PlainText);
    QFont font = title->font();
    font.setPixelSize(15);
    title->setFont(font);
    QPalette dark = title->palette();
    dark.setColor(QPalette::WindowText, KZExtension::colorWithInt(0xFF323232));
    title->setPalette(dark);
    return title;
}

} // namespace vexlo::SecurityRowLook
