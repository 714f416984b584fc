#pragma once

#include <QPixmap>
#include <QString>

namespace vexlo {

// The picker's pictures, read by path from the application's resources.
class XPKPickerResources {
public:
    // Registers the feedback screens' resources (pictures under ":/images" too).
    static void ensureLoaded();
    static QPixmap checkedImage();
    static QPixmap uncheckedImage();
    static QPixmap lockedImage();
    // "XPKAssetPicker.Bundle/Images/<name>@2x.png", at scale 2.
    static QPixmap named(const QString& name);
};

} // namespace vexlo
