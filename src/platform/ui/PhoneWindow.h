#pragma once

#include "ViewController.h"

#include <QPointer>
#include <QWidget>

namespace vexlo::platform {

// The one phone-shaped application window, AppWindow::screenSize() points in size. It is the key
// window from its creation, shows its root controller over its whole area, turns focus on a text
// input into keyboard notifications and minimising or hiding into background/foreground.
class PhoneWindow : public QWidget {
    Q_OBJECT
public:
    explicit PhoneWindow(QWidget* parent = nullptr);
    ~PhoneWindow() override;

    ViewController* rootViewController() const { return m_root; }
    // Takes ownership when the controller has no parent; the previous root disappears and is let go.
    void setRootViewController(ViewController* controller);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<ViewController> m_root;
    bool m_ownsRoot = false;
};

} // namespace vexlo::platform
