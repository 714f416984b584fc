#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace vexlo::platform {

// What the navigation bar and the tab bar share: a background colour or image, and a hairline
// shadow on the edge that faces the content.
class BarBackground : public QWidget {
    Q_OBJECT
public:
    void setBackgroundColor(const QColor& color);
    void setBackgroundImage(const QPixmap& image);
    void setShowsShadow(bool shows);

protected:
    BarBackground(Qt::Edge shadowEdge, const QColor& background, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Edge m_shadowEdge;
    QColor m_background;
    QPixmap m_backgroundImage;
    bool m_showsShadow = false;
};

} // namespace vexlo::platform
