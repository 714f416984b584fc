/*
 * Loads the gesture screens' images. The resource bundle is registered once before any lookup.
 * Images then come by name or as a composite of two, and scaled redraws one into a square with a
 * 2x backing.
 */
#include "security/SecurityImages.h"

#include "base/uikit/KZExtension.h"

#include <QPainter>

// Kept outside namespace vexlo because Q_INIT_RESOURCE cannot be used inside a namespace.
static void initSecurityResources() {
    Q_INIT_RESOURCE(security);
}

namespace vexlo {

namespace {

void ensureResources() {
    // The local static's initializer runs only on the first call, so the bundle is registered
    // once.
    static const bool done = (initSecurityResources(), true);
    Q_UNUSED(done);
}

} // namespace

QPixmap SecurityImages::pixmap(const QString& name) {
    ensureResources();
    return QPixmap::fromImage(KZExtension::imageNamed(name));
}

QPixmap SecurityImages::composite(const QString& bigImage, const QString& smallImage) {
    ensureResources();
    return QPixmap::fromImage(KZExtension::createNewImageWithBigImageString(bigImage, smallImage));
}

QPixmap SecurityImages::scaled(const QPixmap& pixmap, int points) {
    // A null input gives a null pixmap rather than a blank square.
    if (pixmap.isNull())
        return {};
    // For points 18 this is 36x36 pixels at ratio 2, drawn into an 18x18 logical square.
    QPixmap out(QSize(points, points) * 2);
    out.setDevicePixelRatio(2.0);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(0, 0, points, points), pixmap, QRectF(pixmap.rect()));
    return out;
}

} // namespace vexlo
