/*
 * Draws one grid tile's thumbnail and forwards its tap layer's questions to a delegate. The
 * thumbnail is requested from the photo library at the tile's side times the device pixel ratio.
 * bind starts a new request only when the asset changes, and a binding counter makes callbacks
 * from superseded requests do nothing.
 */
#include "XPKAssetView.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vexlo {

XPKAssetView::XPKAssetView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("photo"));
    m_tapAssetView = new XPKTapAssetView(QRect(0, 0, frame.width(), frame.height()), this);
    m_tapAssetView->setDelegate(this);
}

void XPKAssetView::bind(const platform::PhotoAsset& asset, const XPKSelectionFilter& filter, bool isSeleced) {
    // Re-binding the same asset keeps the loaded image and any pending request; only the disabled
    // and selected marks are refreshed.
    const bool same = asset == m_asset;
    m_asset = asset;
    if (!same) {
        // The photo this tile showed before is no longer wanted here.
        platform::PhotoLibrary::defaultLibrary()->cancel(std::exchange(m_ticket, 0));
        m_image = {};
        m_loaded = false;
        // Each new asset bumps the counter. The callback compares the value it captured, so a late
        // reply for an earlier asset is ignored.
        const quint64 binding = ++m_binding;
        // For example, at ratio 2 the request asks for ceil(78 × 2) = 156 pixels; a ratio below 1
        // is raised to 1.
        const qreal ratio = std::max<qreal>(1, devicePixelRatioF());
        QPointer<XPKAssetView> self(this);
        m_ticket = platform::PhotoLibrary::defaultLibrary()->requestThumbnail(
            asset, int(std::ceil(kSide * ratio)), this, [self, binding](const QImage& image) {
                // A tile re-bound meanwhile shows another photo now.
                if (!self || self->m_binding != binding)
                    return;
                self->m_ticket = 0;
                self->m_image = image;
                self->m_loaded = true;
                self->update();
                emit self->thumbnailArrived();
            });
        update();
    }
    // With no filter the tile stays enabled; a filter that rejects the asset disables the tap
    // layer.
    m_tapAssetView->setDisabled(filter && !filter(asset));
    m_tapAssetView->setSelected(isSeleced);
}

void XPKAssetView::dropPendingThumbnail() {
    // There is nothing to cancel once the image has arrived, or when no asset is bound.
    if (m_loaded || !m_asset.isValid())
        return;
    platform::PhotoLibrary::defaultLibrary()->cancel(std::exchange(m_ticket, 0));
    // Bumping the counter disowns any reply still in flight. Clearing the asset makes the next
    // bind of the same photo request it again.
    ++m_binding;
    m_asset = {};
}

bool XPKAssetView::shouldTap() {
    // With no delegate every tap is allowed.
    return !m_delegate || m_delegate->shouldSelectAsset(m_asset);
}

void XPKAssetView::touchSelect(bool selected) {
    if (m_delegate)
        m_delegate->tapSelectHandle(selected, m_asset);
}

void XPKAssetView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The widget paints opaquely, so the grey fill must cover the whole tile on every paint, with
    // or without an image.
    painter.fillRect(rect(), QColor(0xEE, 0xEE, 0xEE));
    if (m_image.isNull())
        return;
    // Aspect fill: the middle of the photo.
    const QSizeF source = m_image.size();
    // For example, a 400×200 image in a 78×78 tile gives scale max(0.195, 0.39) = 0.39, so the cut
    // is a 200×200 square from x 100, which crops the sides.
    const double scale = std::max(width() / source.width(), height() / source.height());
    const QSizeF shown(width() / scale, height() / scale);
    const QRectF cut((source.width() - shown.width()) / 2, (source.height() - shown.height()) / 2, shown.width(),
                     shown.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect()), m_image, cut);
}

} // namespace vexlo
