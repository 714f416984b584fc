#pragma once

#include "XPKAssetViewCell.h"
#include "platform/ui/PhotoLibrary.h"
#include "platform/ui/ViewController.h"

#include <QList>
#include <QMap>
#include <QPointer>

class QLabel;
class QPushButton;
class QScrollArea;
class QScrollBar;

namespace vexlo {

class XPKAssetPickerController;

// An album's photos in rows of 78-point tiles, a footer with the count, and the bottom bar with the
// "完成(n)" button. Only the rows in view exist; they are reused as the grid scrolls.
class XPKAssetViewController : public platform::ViewController, public XPKAssetViewCellDelegate {
    Q_OBJECT
public:
    static inline const QString kNextTitle = QStringLiteral("下一步");
    static constexpr int kFooterHeight = 44;
    static constexpr int kBottomBarHeight = 50;

    explicit XPKAssetViewController(QObject* parent = nullptr);

    int columns = 0;
    float minimumInteritemSpacing = 2.0f;
    float minimumLineSpacing = 2.0f;
    bool unFirst = false;

    const platform::PhotoGroup& assetsGroup() const { return m_group; }
    void setAssetsGroup(const platform::PhotoGroup& group) { m_group = group; }
    QList<platform::PhotoAsset> indexPathsForSelectedItems;
    QPushButton* selectCountButton() const { return m_countButton; }
    const QList<platform::PhotoAsset>& assets() const { return m_assets; }
    qint64 numberOfPhotos = 0;
    qint64 numberOfVideos = 0;

    QScrollArea* tableView() const { return m_table; }
    // The thin scroll indicator at the grid's right edge (the table's own bar stays off).
    QScrollBar* scrollIndicator() const { return m_indicator; }
    QLabel* footerLabel() const { return m_footer; }
    // The rows that exist now, by row number.
    QMap<int, XPKAssetViewCell*> visibleCells() const { return m_cells; }
    int numberOfRows() const;
    // Whether every tile in view has its thumbnail's answer.
    bool visibleThumbnailsLoaded() const;

    bool shouldSelectAsset(const platform::PhotoAsset& asset) override;
    void didSelectAsset(const platform::PhotoAsset& asset) override;
    void didDeselectAsset(const platform::PhotoAsset& asset) override;
    bool isAssetSelected(const platform::PhotoAsset& asset) const override;
    void finishPickingAssets();

signals:
    // Every tile in view shows its thumbnail (or its answer that there is none).
    void visibleThumbnailsReady();

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    XPKAssetPickerController* picker() const;
    void setupAssets();
    void updateSpacingAndColumns();
    void reloadData();
    void layoutRows();
    void bindRow(int row, XPKAssetViewCell* cell);
    void toSpare(XPKAssetViewCell* cell);
    void checkThumbnails();
    void setTitleWithSelectedIndexPaths(const QList<platform::PhotoAsset>& selected);

    platform::PhotoGroup m_group;
    QList<platform::PhotoAsset> m_assets;
    static constexpr int kIndicatorWidth = 3;
    QScrollArea* m_table = nullptr;
    QWidget* m_content = nullptr;
    QScrollBar* m_indicator = nullptr;
    int m_gridWidth = 0;
    QLabel* m_footer = nullptr;
    QPushButton* m_countButton = nullptr;
    QMap<int, XPKAssetViewCell*> m_cells;
    QList<XPKAssetViewCell*> m_spare;
    bool m_readyReported = false;
    bool m_scrollToEnd = false;
};

} // namespace vexlo
