#pragma once

#include <QObject>

#include <functional>

namespace vexlo::platform {

// The application's background/foreground changes. On the desktop the phone window going to the
// background means it is minimised or hidden; tests drive it with enterBackground/enterForeground.
class Lifecycle : public QObject {
    Q_OBJECT
public:
    enum class Event { WillResignActive, DidEnterBackground, WillEnterForeground, DidBecomeActive };

    static Lifecycle* instance();

    bool isInBackground() const { return m_background; }

    // Runs the callback for every such event while the context lives.
    static QMetaObject::Connection observe(Event event, const QObject* context, std::function<void()> callback);

    // Will resign active, then did enter background (once, while in the foreground).
    static void enterBackground();
    // Will enter foreground, then did become active (once, while in the background).
    static void enterForeground();

signals:
    void willResignActive();
    void didEnterBackground();
    void willEnterForeground();
    void didBecomeActive();

private:
    explicit Lifecycle(QObject* parent);
    bool m_background = false;
};

} // namespace vexlo::platform
