#pragma once

#include "XPKAssetView.h"
#include "platform/ui/NavigationController.h"

#include <QList>
#include <QPointer>

namespace vexlo {

class XPKAssetPickerController;

class XPKAssetPickerControllerDelegate {
public:
    virtual ~XPKAssetPickerControllerDelegate() = default;
    virtual void assetPickerController(XPKAssetPickerController* picker,
                                       const QList<platform::PhotoAsset>& didFinishPickingAssets) = 0;
    virtual void assetPickerControllerDidCancel(XPKAssetPickerController*) {}
    virtual void assetPickerControllerDidSelectAsset(XPKAssetPickerController*, const platform::PhotoAsset&) {}
    virtual void assetPickerControllerDidDeselectAsset(XPKAssetPickerController*, const platform::PhotoAsset&) {}
};

// A modal multi-selection picker over the photo library: albums first, then an album's grid.
class XPKAssetPickerController : public platform::NavigationController {
    Q_OBJECT
public:
    static inline const QString kLimitTip = QStringLiteral("最多选择三张哦");

    explicit XPKAssetPickerController(QObject* parent = nullptr);

    QList<platform::PhotoAsset> indexPathsForSelectedItems;
    XPKAssetPickerControllerDelegate* delegate = nullptr; // not owned
    // Which photos are listed at all; every photo by default.
    XPKSelectionFilter assetsFilter;
    qint64 maximumNumberOfSelection = 3;
    qint64 minimumNumberOfSelection = 0;
    // A photo it refuses is veiled and cannot be marked; absent accepts all.
    XPKSelectionFilter selectionFilter;
    bool showCancelButton = true;
    bool showEmptyGroups = false;
    bool isFinishDismissViewController = true;
};

} // namespace vexlo
