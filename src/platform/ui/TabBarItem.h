#pragma once

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QString>

namespace vexlo::platform {

// The look every tab item takes unless it has its own.
struct TabBarItemAppearance {
    QColor titleColor = QColor(0x92, 0x92, 0x92);
    QColor selectedTitleColor = QColor(0x00, 0x7A, 0xFF);
    qreal fontSize = 10;
};

// A controller's entry in the tab bar: title, image and selected image, title colours.
class TabBarItem : public QObject {
    Q_OBJECT
public:
    static TabBarItemAppearance& appearance();

    explicit TabBarItem(QObject* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QPixmap image() const { return m_image; }
    void setImage(const QPixmap& image);
    // Drawn in its own colours; none: the image.
    QPixmap selectedImage() const { return m_selectedImage.isNull() ? m_image : m_selectedImage; }
    void setSelectedImage(const QPixmap& image);
    // Invalid: the appearance's.
    QColor titleColor(bool selected) const;
    void setTitleColor(const QColor& color, bool selected);

signals:
    void changed();

private:
    QString m_title;
    QPixmap m_image;
    QPixmap m_selectedImage;
    QColor m_titleColor;
    QColor m_selectedTitleColor;
};

} // namespace vexlo::platform
