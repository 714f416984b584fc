#include "HomeLook.h"

#include "base/uikit/KZExtension.h"

#include <QWidget>

// The images live in a static library: make sure its resource object is linked and registered.
// (At global scope: the macro declares the resource's global init function.)
static void registerHomeImages() {
    static const bool done = [] {
        Q_INIT_RESOURCE(home);
        return true;
    }();
    Q_UNUSED(done);
}

namespace vexlo::HomeLook {

QString css(const QColor& color) {
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QString css(quint32 argb) {
    return css(KZExtension::colorWithInt(argb));
}

void setTextLook(QWidget* widget, int pixelSize, quint32 argb) {
    if (!widget)
        return;
    const QColor color = KZExtension::colorWithInt(argb);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    widget->setFont(font);
}

QPixmap imageNamed(const QString& name) {
    registerHomeImages();
    return QPixmap::fromImage(KZExtension::imageNamed(name));
}

} // namespace vexlo::HomeLook
