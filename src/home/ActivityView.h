#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;

namespace vexlo {

// The news popup: a dimmed layer over the whole given view with a card holding the news title, its
// text and a close button.
class ActivityView : public QWidget {
    Q_OBJECT
public:
    explicit ActivityView(QWidget* parent = nullptr);

    static ActivityView* showActivityInView(QWidget* view, const QString& title, const QString& content);
    void setTitle(const QString& title, const QString& content);

    QWidget* notiView = nullptr;
    QLabel* notiTitle = nullptr;
    QLabel* notiLabel = nullptr;
    QWidget* view = nullptr;
    QPushButton* closeButton = nullptr;

    static constexpr qreal kDimAlpha = 0.7;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void layoutSubviews();

private:
    void closeButtonPressed();

    QScrollArea* m_textScroll = nullptr;
};

} // namespace vexlo
