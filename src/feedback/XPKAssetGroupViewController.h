#pragma once

#include "platform/ui/PhotoLibrary.h"
#include "platform/ui/ViewController.h"

#include <QList>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vexlo {

class XPKAssetGroupViewCell;
class XPKAssetPickerController;
class XPKAssetViewController;

// The picker's first screen: the library's albums, or the empty or refused state.
class XPKAssetGroupViewController : public platform::ViewController {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("相簿");
    static inline const QString kCancelTitle = QStringLiteral("取消");
    static inline const QString kNotAllowedTitle = QStringLiteral("此应用无法使用您的照片或视频。");
    static inline const QString kNotAllowedMessage = QStringLiteral("你可以在「文件管理器」中允许读取“图片”文件夹。");
    static inline const QString kNoAssetsTitle = QStringLiteral("没有照片或视频。");
    static inline const QString kNoAssetsMessage =
        QStringLiteral("您可以将照片放入“图片”文件夹或其子文件夹，\n它们会显示在这里。");

    explicit XPKAssetGroupViewController(QObject* parent = nullptr);

    const QList<platform::PhotoGroup>& groups() const { return m_groups; }
    QList<XPKAssetGroupViewCell*> cells() const { return m_cells; }
    // The state shown instead of the list (refused or empty), or nothing.
    QWidget* backgroundView() const { return m_backgroundView; }
    // Opens the album at that row, as a tap does; the album's screen.
    XPKAssetViewController* openGroup(int row);
    void dismiss();

signals:
    // The listing ended (albums, empty or refused).
    void groupsLoaded();

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;

private:
    XPKAssetPickerController* picker() const;
    void setupGroup();
    void reloadData();
    void showNotAllowed();
    void showNoAssets();
    void showState(QWidget* padlock, const QString& title, int titleSize, bool bold, const QString& message,
                   int messageSize, const QColor& color, const QColor& background);

    QList<platform::PhotoGroup> m_groups;
    QList<XPKAssetGroupViewCell*> m_cells;
    QScrollArea* m_table = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_backgroundView = nullptr;
};

} // namespace vexlo
