#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace vexlo {

namespace platform {
class StateButton;
}

// What the popup cards share: a rounded card (radius 7) whose background the presenter sets, the
// label style, hairlines, the two-button footer, and a touch on the card's background that hides the
// keyboard. A card completes its content once, when it is first placed into a layer.
class PopupCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCornerRadius = 7;
    static constexpr quint32 kTextColor = 0xFF323232;
    static constexpr quint32 kHairlineColor = 0xFFF1F2F3;
    static constexpr quint32 kRightTitleColor = 0xFFFF6622;
    static inline const QColor kLeftTitleColor = QColor(87, 91, 96);

    explicit PopupCard(QWidget* parent = nullptr);

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }

    // 15-point system font, dark text, centred, plain text.
    static void setLabel(QLabel* label);
    // Puts the card into the layer, completing it first when this is its first time.
    void moveIntoLayer(QWidget* layer);

    // The images of the app's account screens ("activity_icon_close", "login_img" ...).
    static QPixmap imageNamed(const QString& name);

protected:
    // Builds what the card shows besides the parts its constructor made; runs once, before the card
    // first gets a parent.
    virtual void willMoveToSuperview() = 0;

    QWidget* addHairline();
    platform::StateButton* addButton();
    // The two-button footer below `lineTop`: the hairline across, the vertical one from it to the
    // bottom, and the two buttons beside it.
    void layoutFooter(int lineTop, QWidget* horizontal, QWidget* vertical, QWidget* left, QWidget* right);
    static void styleFooterButtons(platform::StateButton* left, const QString& leftTitle, platform::StateButton* right,
                                   const QString& rightTitle);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_background = Qt::transparent;
    bool m_completed = false;
};

} // namespace vexlo
