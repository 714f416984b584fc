#pragma once

#include <QWidget>

#include <functional>

namespace vexlo::platform {

// The root view of a container controller: tells its owner when it is resized, so the owner lays
// out its bars and its children's views.
class ContainerView : public QWidget {
    Q_OBJECT
public:
    explicit ContainerView(std::function<void()> onResize, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> m_onResize;
};

} // namespace vexlo::platform
