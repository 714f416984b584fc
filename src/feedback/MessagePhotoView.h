#pragma once

#include "XPKAssetPickerController.h"
#include "platform/ui/PhotoLibrary.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QScrollArea;

namespace vexlo {

class MessagePhotoMenuItem;
class MessagePhotoViewDelegate;

namespace platform {
class ActionSheet;
}

// The strip under the feedback text: up to three photo tiles and an add button while fewer are
// chosen. Tiles and button open one sheet whose choice opens the picker.
class MessagePhotoView : public QWidget, public XPKAssetPickerControllerDelegate {
    Q_OBJECT
public:
    static inline const QString kLocalPhotoTitle = QStringLiteral("从手机相册获取");
    static inline const QString kCancelTitle = QStringLiteral("取消");
    static constexpr int kMaxPhotos = 3;

    explicit MessagePhotoView(QWidget* parent = nullptr);
    ~MessagePhotoView() override;

    QList<platform::PhotoAsset> photoMenuItems;
    MessagePhotoViewDelegate* delegate = nullptr; // not retained

    QScrollArea* photoScrollView() const { return m_photoScrollView; }
    QWidget* photoContentView() const { return m_content; }
    // The scroll view's content size as the strip sets it.
    QSize contentSize() const { return m_contentSize; }
    XPKAssetPickerController* imagePickerController();
    QList<MessagePhotoMenuItem*> items() const;
    QAbstractButton* addButton() const;

    void initlizerScrollView(const QList<platform::PhotoAsset>& assets);
    void openMenu();
    void actionSheetClickedButtonAtIndex(int buttonIndex);
    void localPhoto();
    void hideKeyBroad();

    void assetPickerController(XPKAssetPickerController* picker,
                               const QList<platform::PhotoAsset>& didFinishPickingAssets) override;

private:
    void setup();

    QScrollArea* m_photoScrollView = nullptr;
    QWidget* m_content = nullptr;
    QSize m_contentSize;
    QPointer<XPKAssetPickerController> m_picker;
    QPointer<platform::ActionSheet> m_actionSheet;
};

} // namespace vexlo
