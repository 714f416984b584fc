#pragma once

#include <QPushButton>

namespace vexlo {

// A home-list button drawn by itself: a rounded fill (none when transparent), an optional icon left of
// its title, the title in the palette's button-text colour and the widget's font. No style sheet, so
// a cell costs no style polish per button.
class RoundedButton : public QPushButton {
    Q_OBJECT
public:
    RoundedButton(const QString& title, const QColor& fill, const QColor& pressedFill, QWidget* parent = nullptr);

    void setCornerRadius(int radius);
    int cornerRadius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QColor m_pressedFill;
    int m_radius = 0;
};

} // namespace vexlo
