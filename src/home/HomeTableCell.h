#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vexlo {

// A row of the home list: a white cell of fixed height that reports a click outside its own
// buttons as a row tap. The cells below derive from it.
class HomeTableCell : public QWidget {
    Q_OBJECT
public:
    explicit HomeTableCell(int rowHeight, QWidget* parent = nullptr);

    int rowHeight() const { return m_rowHeight; }
    QSize sizeHint() const override;
    virtual void setSelected(bool selected, bool animated);
    bool isSelected() const { return m_selected; }

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Called whenever the cell moves to a new parent, as the phone calls willMoveToSuperview:.
    virtual void willMoveToSuperview() {}
    virtual void layoutCell() {}

    QLabel* makeLabel(const char* outlet, int pixelSize, quint32 argb, Qt::Alignment align = Qt::AlignLeft);
    // The same look, for a text with its own colours and sizes on parts (ProductTexts).
    QLabel* makeAttributedLabel(const char* outlet, int pixelSize, quint32 argb, Qt::Alignment align = Qt::AlignLeft);
    QPushButton* makeBuyButton(const char* outlet, const QString& title);
    // A buy button's corner radius, set again each time the cell moves to a superview.
    static void roundBuyButton(QPushButton* button);

private:
    static QLabel* styled(QLabel* label, const char* outlet, int pixelSize, quint32 argb, Qt::Alignment align);

    int m_rowHeight;
    bool m_selected = false;
    bool m_pressed = false;
};

} // namespace vexlo
