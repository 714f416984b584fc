/*
 * One row of the album list: a poster from the album's newest photo, its name, its photo count and
 * a disclosure mark on white. A release inside the row emits tapped.
 */
#include "XPKAssetGroupViewCell.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace vexlo {

XPKAssetGroupViewCell::XPKAssetGroupViewCell(QWidget* parent) : QWidget(parent) {
    m_image = new QLabel(this);
    m_image->setAlignment(Qt::AlignCenter);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    QFont title = m_text->font();
    title.setPixelSize(17);
    m_text->setFont(title);
    m_detail = new QLabel(this);
    m_detail->setTextFormat(Qt::PlainText);
    QFont detail = m_detail->font();
    detail.setPixelSize(12);
    m_detail->setFont(detail);
    m_disclosure = new QLabel(QStringLiteral("›"), this);
    QFont mark = m_disclosure->font();
    mark.setPixelSize(24);
    m_disclosure->setFont(mark);
    m_disclosure->setStyleSheet(QStringLiteral("color:#c7c7cc;"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

void XPKAssetGroupViewCell::bind(const platform::PhotoGroup& assetsGroup) {
    m_group = assetsGroup;
    m_text->setText(assetsGroup.name);
    const auto count = qlonglong(assetsGroup.assets.size());
    m_detail->setText(QString::number(count));
    setAccessibleName(assetsGroup.name + QStringLiteral("%1 张照片").arg(count));
    // The same cell may be bound again, so the old poster is cleared first; an album without
    // photos keeps the poster empty.
    m_image->clear();
    if (assetsGroup.assets.isEmpty())
        return;
    // The album's newest photo stands for it.
    const qreal ratio = std::max<qreal>(1, devicePixelRatioF());
    QPointer<XPKAssetGroupViewCell> self(this);
    const QString path = assetsGroup.assets.last().path;
    platform::PhotoLibrary::defaultLibrary()->requestThumbnail(
        assetsGroup.assets.last(), int(kPosterSide * ratio), this, [self, path](const QImage& image) {
            // Dropped if the cell was rebound to an album whose newest photo has another path, or
            // if the image is null, so a late poster never lands on the wrong row.
            if (!self || self->m_group.assets.isEmpty() || self->m_group.assets.last().path != path || image.isNull())
                return;
            // Scaled to the poster height in device pixels and tagged with the ratio, so it shows
            // at kPosterSide logical points.
            QPixmap poster = QPixmap::fromImage(
                image.scaledToHeight(int(kPosterSide * self->devicePixelRatioF()), Qt::SmoothTransformation));
            poster.setDevicePixelRatio(self->devicePixelRatioF());
            self->m_image->setPixmap(poster);
        });
}

void XPKAssetGroupViewCell::resizeEvent(QResizeEvent*) {
    // The poster is centred vertically at the left; the name ends 2 points above the middle and
    // the count starts 2 below it, and both leave 40 points at the right for the disclosure mark.
    const int top = (height() - kPosterSide) / 2;
    m_image->setGeometry(0, top, kPosterSide, kPosterSide);
    const int textX = kPosterSide + 15;
    m_text->setGeometry(textX, height() / 2 - 22, width() - textX - 40, 22);
    m_detail->setGeometry(textX, height() / 2 + 2, width() - textX - 40, 18);
    m_disclosure->setGeometry(width() - 28, 0, 20, height());
}

// Draws nothing itself; the white fill comes from autoFillBackground.
void XPKAssetGroupViewCell::paintEvent(QPaintEvent*) {}

void XPKAssetGroupViewCell::mouseReleaseEvent(QMouseEvent* event) {
    // Only a release that ends inside the row emits tapped.
    if (rect().contains(event->position().toPoint()))
        emit tapped();
}

} // namespace vexlo
