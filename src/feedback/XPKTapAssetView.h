/*
 * Declares the tile overlay and the delegate it talks to. The overlay asks shouldTap before adding
 * a mark, and after any tap that changed the mark it calls touchSelect with the new state.
 */
#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

namespace vexlo {

// Implemented by whoever owns the tile. The overlay keeps it as a plain pointer set through
// setDelegate and does not delete it.
class XPKTapAssetViewDelegate {
public:
    virtual ~XPKTapAssetViewDelegate() = default;
    virtual void touchSelect(bool selected) = 0;
    // Consulted only when a tap would add a mark; returning false leaves the tile unmarked.
    virtual bool shouldTap() = 0;
};

// The layer over a tile that takes its taps and shows its mark (or the veil of a refused photo).
class XPKTapAssetView : public QWidget {
    Q_OBJECT
public:
    explicit XPKTapAssetView(const QRect& frame, QWidget* parent = nullptr);

    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    bool disabled() const { return m_disabled; }
    void setDisabled(bool disabled);
    void setDelegate(XPKTapAssetViewDelegate* delegate) { m_delegate = delegate; }
    QLabel* selectView() const { return m_selectView; }
    QColor backgroundColor() const { return m_background; }

    static QColor selectedColor();
    static QColor disabledColor();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void show(bool marked);

    bool m_selected = false;
    bool m_disabled = false;
    XPKTapAssetViewDelegate* m_delegate = nullptr;
    // Created in the constructor as a child of the overlay, so Qt deletes it with the overlay.
    QLabel* m_selectView;
    QColor m_background = Qt::transparent;
};

} // namespace vexlo
