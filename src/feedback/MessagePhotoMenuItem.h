#pragma once

#include <QImage>
#include <QWidget>

namespace vexlo {

// One photo tile of the strip; a tap on it reopens the sheet. Its image view stands 5 points lower
// than the tile's frame and is not cut by it: the widget reaches that far down.
class MessagePhotoMenuItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kImageDrop = 5;

    explicit MessagePhotoMenuItem(const QRect& frame, QWidget* parent = nullptr);

    // The tile's own frame in its parent; the widget is kImageDrop taller.
    QRect frame() const { return {pos(), QSize(width(), height() - kImageDrop)}; }
    // Where the image view stands, in the tile.
    QRect imageViewFrame() const { return {0, kImageDrop, width(), height() - kImageDrop}; }

    qint64 index = 0;
    const QImage& contentImage() const { return m_contentImage; }
    void setContentImage(const QImage& image);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_contentImage;
    bool m_hasImageView = false;
};

} // namespace vexlo
