#pragma once

#include <QObject>

#include <functional>

namespace vexlo::platform {

// The application's background/foreground changes. On the desktop the app is in the background
// while its window is minimised or hidden, the session is locked or inactive, or the machine sleeps
// (see SessionWatch); it comes back when none of these holds any more. Tests drive the window's
// part with enterBackground/enterForeground.
class Lifecycle : public QObject {
    Q_OBJECT
public:
    enum class Event { WillResignActive, DidEnterBackground, WillEnterForeground, DidBecomeActive };

    static Lifecycle* instance();

    bool isInBackground() const { return m_background; }

    // Runs the callback for every such event while the context lives.
    static QMetaObject::Connection observe(Event event, const QObject* context, std::function<void()> callback);

    // The window is minimised or hidden: will resign active, then did enter background (once, while
    // in the foreground).
    static void enterBackground();
    // The window is back: will enter foreground, then did become active (once, while in the
    // background, and only when the session is not away).
    static void enterForeground();
    // The session is locked, inactive or asleep (true), or back (false).
    static void setSessionAway(bool away);
    // Follows the session from now on (SessionWatch on the system and session buses).
    static void watchSession();
    // Makes the bus connections watchSession() needs, beside the caller's work.
    static void prepareSessionWatch();

signals:
    void willResignActive();
    void didEnterBackground();
    void willEnterForeground();
    void didBecomeActive();

private:
    explicit Lifecycle(QObject* parent);
    void update();
    bool m_background = false;
    bool m_windowAway = false;
    bool m_sessionAway = false;
};

} // namespace vexlo::platform
