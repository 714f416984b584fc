#pragma once

#include "platform/ui/Switch.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace vexlo {

class GestrueDelegate;

// The fingerprint row of the security screen: "指纹解锁" and a switch for the user's choice
// ("gesTureSwitch"). The switch shows on only while the device's fingerprint unlock is usable
// ("systemGesKey" "YES"); turning it on asks the reader again, and a reader that cannot verify
// turns it back off with the delegate's alert. A tap outside the switch does nothing.
class GesTureTableViewCell : public QWidget {
    Q_OBJECT
public:
    static GesTureTableViewCell* gestureCellWithTableView(QWidget* tableView);

    // The screen; not owned (the cell lives in the screen's view).
    GestrueDelegate* delegate = nullptr;
    QPointer<QLabel> titleLabel;
    QPointer<QWidget> baseLineView;
    QPointer<platform::Switch> gesTureSwitch;

    // The switch's handler, after a tap has flipped it.
    void gesTureClick();
    // Whether the reader is being asked about a tap that turned the switch on.
    bool isAskingReader() const { return m_asking; }

signals:
    // The reader's answer to a tap has been applied (the switch shows the outcome).
    void switchSettled(bool on);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit GesTureTableViewCell(QWidget* parent);
    void applyReaderAnswer(bool available);

    bool m_asking = false;
};

} // namespace vexlo
