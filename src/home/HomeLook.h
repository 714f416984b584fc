#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace vexlo::HomeLook {

// "#rrggbb" for a style sheet.
QString css(const QColor& color);
QString css(quint32 argb);
// An image resource by name ("default_img"), the home views' own images included; null when missing.
QPixmap imageNamed(const QString& name);

} // namespace vexlo::HomeLook
