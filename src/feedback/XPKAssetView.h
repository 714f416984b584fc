#pragma once

#include "XPKTapAssetView.h"
#include "platform/ui/PhotoLibrary.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace vexlo {

class XPKAssetViewDelegate {
public:
    virtual ~XPKAssetViewDelegate() = default;
    virtual bool shouldSelectAsset(const platform::PhotoAsset& asset) = 0;
    virtual void tapSelectHandle(bool selected, const platform::PhotoAsset& asset) = 0;
};

using XPKSelectionFilter = std::function<bool(const platform::PhotoAsset&)>;

// One 78 x 78 tile of the grid: the photo's thumbnail under its tap layer.
class XPKAssetView : public QWidget, public XPKTapAssetViewDelegate {
    Q_OBJECT
public:
    static constexpr int kSide = 78;

    explicit XPKAssetView(const QRect& frame, QWidget* parent = nullptr);

    void bind(const platform::PhotoAsset& asset, const XPKSelectionFilter& filter, bool isSeleced);
    // Out of view: a thumbnail still on its way is no longer wanted. A tile that has its thumbnail
    // keeps it, so that scrolling back shows it at once; any other binds its photo anew.
    void dropPendingThumbnail();
    const platform::PhotoAsset& asset() const { return m_asset; }
    void setDelegate(XPKAssetViewDelegate* delegate) { m_delegate = delegate; }
    XPKTapAssetView* tapAssetView() const { return m_tapAssetView; }
    // The thumbnail's answer for the bound photo has arrived (with an image or none).
    bool thumbnailLoaded() const { return m_loaded; }
    const QImage& image() const { return m_image; }

    bool shouldTap() override;
    void touchSelect(bool selected) override;

signals:
    void thumbnailArrived();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    platform::PhotoAsset m_asset;
    XPKAssetViewDelegate* m_delegate = nullptr;
    XPKTapAssetView* m_tapAssetView;
    QImage m_image;
    bool m_loaded = false;
    quint64 m_binding = 0;
    platform::PhotoLibrary::Ticket m_ticket = 0;
};

} // namespace vexlo
