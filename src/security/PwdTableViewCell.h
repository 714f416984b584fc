#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace vexlo {

// A menu row of the security screen: the title, a grey hint on the right ("设置", "修改") and a
// disclosure mark; no selection highlight. A press and release inside it is a tap.
class PwdTableViewCell : public QWidget {
    Q_OBJECT
public:
    static PwdTableViewCell* pwdCellWithTableView(QWidget* tableView);

    QPointer<QLabel> titleLabel;
    QPointer<QLabel> modifyButton;
    QPointer<QWidget> baseLineView;

signals:
    void tapped();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    explicit PwdTableViewCell(QWidget* parent);
    bool m_pressed = false;
};

} // namespace vexlo
