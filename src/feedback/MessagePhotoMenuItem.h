#pragma once

#include <QImage>
#include <QWidget>

namespace vexlo {

// One photo tile of the strip; a tap on it reopens the sheet.
class MessagePhotoMenuItem : public QWidget {
    Q_OBJECT
public:
    explicit MessagePhotoMenuItem(const QRect& frame, QWidget* parent = nullptr);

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
