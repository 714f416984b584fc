#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

namespace vexlo::platform {

// A button drawn the phone's way: an image followed by its title, centred, with a title colour and an
// image per state (normal, highlighted while pressed, selected while checked, disabled).
class StateButton : public QAbstractButton {
    Q_OBJECT
public:
    enum State { Normal, Highlighted, Selected, Disabled };

    explicit StateButton(QWidget* parent = nullptr);

    void setTitleColor(const QColor& color, State state);
    // An unset state falls back to the normal one.
    QColor titleColor(State state) const;
    void setImage(const QPixmap& image, State state);
    QPixmap image(State state) const;
    // Drawn stretched over the whole button, under the image and the title.
    void setBackgroundImage(const QPixmap& image, State state);
    QPixmap backgroundImage(State state) const;
    // The state the button shows now.
    State currentState() const;
    QColor currentTitleColor() const { return titleColor(currentState()); }
    QPixmap currentImage() const { return image(currentState()); }

    QSize sizeHint() const override;

    // Where the image and title stand across the button (the phone's content alignment): centred
    // unless set to Qt::AlignLeft or Qt::AlignRight.
    void setContentHorizontalAlignment(Qt::Alignment alignment);
    Qt::Alignment contentHorizontalAlignment() const { return m_contentAlignment; }
    // The part of the button the image and title take, in its own coordinates.
    QRectF contentRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Alignment m_contentAlignment = Qt::AlignHCenter;
    QColor m_titleColors[4];
    QPixmap m_images[4];
    QPixmap m_backgrounds[4];
};

} // namespace vexlo::platform
