#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QWidget;

namespace vexlo::HomeLook {

// "#rrggbb" for a style sheet.
QString css(const QColor& color);
QString css(quint32 argb);
// A widget's text colour (label text and button text) and pixel size, through its palette and font:
// no style sheet, which would cost a style polish per widget.
void setTextLook(QWidget* widget, int pixelSize, quint32 argb);
// An image resource by name ("default_img"), the home views' own images included; null when missing.
QPixmap imageNamed(const QString& name);

} // namespace vexlo::HomeLook
