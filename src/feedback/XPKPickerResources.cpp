/*
 * Turns picture names into pixmaps from the feedback resources, and registers those resources once
 * before the first lookup. Each picture is the 2x PNG, marked at scale 2 so that a 48×48-pixel
 * file lays out as 24×24.
 */
#include "XPKPickerResources.h"

static void initFeedbackResources() {
    Q_INIT_RESOURCE(feedback);
}

namespace vexlo {

void XPKPickerResources::ensureLoaded() {
    // The static's initialiser runs only once per process, so later lookups never register the
    // resources again.
    static const bool registered = [] {
        initFeedbackResources();
        return true;
    }();
    Q_UNUSED(registered)
}

QPixmap XPKPickerResources::named(const QString& name) {
    ensureLoaded();
    QPixmap pixmap(QStringLiteral(":/XPKAssetPicker.Bundle/Images/%1@2x.png").arg(name));
    pixmap.setDevicePixelRatio(2);
    return pixmap;
}

QPixmap XPKPickerResources::checkedImage() {
    return named(QStringLiteral("AssetsPickerChecked"));
}

QPixmap XPKPickerResources::uncheckedImage() {
    return named(QStringLiteral("No"));
}

QPixmap XPKPickerResources::lockedImage() {
    return named(QStringLiteral("AssetsPickerLocked"));
}

} // namespace vexlo
