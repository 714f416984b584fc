/*
 * Creates the picker with a new album list as its navigation stack's root screen.
 */
#include "XPKAssetPickerController.h"

#include "XPKAssetGroupViewController.h"

namespace vexlo {

XPKAssetPickerController::XPKAssetPickerController(QObject* parent)
    : platform::NavigationController(new XPKAssetGroupViewController, parent) {}

} // namespace vexlo
