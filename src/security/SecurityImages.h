#pragma once

#include <QPixmap>
#include <QString>

namespace vexlo {

// The gesture screens' images, from the resources of this folder.
class SecurityImages {
public:
    static QPixmap pixmap(const QString& name);
    static QPixmap composite(const QString& bigImage, const QString& smallImage);
    // The image drawn into a square of `points`, sharp at 2x.
    static QPixmap scaled(const QPixmap& pixmap, int points);
};

} // namespace vexlo
