#pragma once

#include <QWidget>

namespace vexlo {

// A row of the About list: reports taps and, unless it shows none, has no selection highlight.
class AboutCell : public QWidget {
    Q_OBJECT
public:
    explicit AboutCell(QWidget* parent = nullptr);

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A hairline along the bottom in the base-line colour, and the disclosure mark when asked.
    void paintBaseLine(bool disclosure);

private:
    bool m_pressed = false;
};

} // namespace vexlo
