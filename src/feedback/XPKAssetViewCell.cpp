/*
 * Lays out one grid row of tiles and relays each tile's selection question and change to the row's
 * delegate. bind reuses existing tiles, deletes surplus ones and creates only those missing, so a
 * reused row keeps tiles whose thumbnails may already be loaded.
 */
#include "XPKAssetViewCell.h"

#include <cmath>

namespace vexlo {

XPKAssetViewCell::XPKAssetViewCell(QWidget* parent) : QWidget(parent) {}

void XPKAssetViewCell::bind(const QList<platform::PhotoAsset>& assets, const XPKSelectionFilter& selectionFilter,
                            float minimumInteritemSpacing, float minimumLineSpacing, int columns, double assetViewX) {
    Q_UNUSED(columns)
    const int k = int(assets.size());
    // A row with fewer assets than tiles, such as a short last row, deletes the surplus tiles.
    while (m_tiles.size() > k)
        delete m_tiles.takeLast();
    for (int i = 0; i < k; ++i) {
        // For example, x 2, spacing 2 and i 2 give 2 + 80 × 2 = 162, and every tile sits at y =
        // spacing − 1 = 1.
        const QRect frame(int(std::lround(assetViewX + (minimumInteritemSpacing + XPKAssetView::kSide) * i)),
                          int(std::lround(minimumLineSpacing - 1)), XPKAssetView::kSide, XPKAssetView::kSide);
        if (i >= m_tiles.size()) {
            auto* tile = new XPKAssetView(frame, this);
            tile->setDelegate(this);
            connect(tile, &XPKAssetView::thumbnailArrived, this, &XPKAssetViewCell::thumbnailArrived);
            tile->show();
            m_tiles << tile;
        } else {
            m_tiles[i]->setGeometry(frame);
        }
        // The selected state comes from the delegate; without one every tile shows as unselected.
        m_tiles[i]->bind(assets.at(i), selectionFilter, m_delegate && m_delegate->isAssetSelected(assets.at(i)));
    }
}

void XPKAssetViewCell::dropPendingThumbnails() {
    for (XPKAssetView* tile : m_tiles)
        tile->dropPendingThumbnail();
}

bool XPKAssetViewCell::shouldSelectAsset(const platform::PhotoAsset& asset) {
    // With no delegate every selection is allowed.
    return !m_delegate || m_delegate->shouldSelectAsset(asset);
}

void XPKAssetViewCell::tapSelectHandle(bool selected, const platform::PhotoAsset& asset) {
    if (!m_delegate)
        return;
    if (selected)
        m_delegate->didSelectAsset(asset);
    else
        m_delegate->didDeselectAsset(asset);
}

} // namespace vexlo
