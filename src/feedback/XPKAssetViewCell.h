#pragma once

#include "XPKAssetView.h"

#include <QList>
#include <QWidget>

namespace vexlo {

class XPKAssetViewCellDelegate {
public:
    virtual ~XPKAssetViewCellDelegate() = default;
    virtual bool shouldSelectAsset(const platform::PhotoAsset& asset) = 0;
    virtual void didSelectAsset(const platform::PhotoAsset& asset) = 0;
    virtual void didDeselectAsset(const platform::PhotoAsset& asset) = 0;
    virtual bool isAssetSelected(const platform::PhotoAsset& asset) const = 0;
};

// One row of the grid. Rows are reused: their tiles are re-framed and re-bound, never rebuilt.
class XPKAssetViewCell : public QWidget, public XPKAssetViewDelegate {
    Q_OBJECT
public:
    explicit XPKAssetViewCell(QWidget* parent = nullptr);

    void bind(const QList<platform::PhotoAsset>& assets, const XPKSelectionFilter& selectionFilter,
              float minimumInteritemSpacing, float minimumLineSpacing, int columns, double assetViewX);
    void setDelegate(XPKAssetViewCellDelegate* delegate) { m_delegate = delegate; }
    QList<XPKAssetView*> tiles() const { return m_tiles; }
    // The row left the view: its tiles' thumbnails still on their way are no longer wanted.
    void dropPendingThumbnails();

    bool shouldSelectAsset(const platform::PhotoAsset& asset) override;
    void tapSelectHandle(bool selected, const platform::PhotoAsset& asset) override;

signals:
    void thumbnailArrived();

private:
    XPKAssetViewCellDelegate* m_delegate = nullptr;
    QList<XPKAssetView*> m_tiles;
};

} // namespace vexlo
