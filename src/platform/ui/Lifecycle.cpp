/*
 * Merges two away flags, one for the window and one for the session, into one background state.
 * The four lifecycle signals fire only when that state flips, always as a pair in order.
 * watchSession feeds SessionWatch's away changes into setSessionAway. It also passes the input
 * event that woke the session to an InputTail. That tail installs itself as an application-wide
 * event filter and swallows the remaining events of that one key press, click or touch, so they
 * reach no widget. It removes itself when the input ends or when new input begins. observe wraps a
 * plain callback in a connection to the matching signal.
 */
#include "Lifecycle.h"

#include "platform/core/SessionWatch.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vexlo::platform {
namespace {

// The rest of the input whose first event ended time away (its repeats, moves, other buttons and
// release): held back from every widget until it is over, or until the user's next input begins.
class InputTail : public QObject {
public:
    // None means no tail is being swallowed; the other three kinds say which rest to expect.
    enum class Kind { None, Key, Pointer, Touch };

    // Called with the event that ended time away; it chooses what counts as the rest of that
    // input.
    void follow(QEvent* first) {
        switch (first->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            m_kind = Kind::Key;
            m_key = static_cast<QKeyEvent*>(first)->key();
            // When the first event is only the shortcut query, the KeyPress that follows it still
            // belongs to this input and is swallowed once.
            m_pressSeen = first->type() == QEvent::KeyPress;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_kind = Kind::Pointer;
            break;
        case QEvent::TouchBegin:
            m_kind = Kind::Touch;
            break;
        default:
            m_kind = Kind::None; // a wheel turn has no rest
            break;
        }
        // The filter is installed at most once and only when an application exists; stop() removes
        // it.
        if (m_kind != Kind::None && !m_installed && QCoreApplication::instance()) {
            m_installed = true;
            QCoreApplication::instance()->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning true stops the event before any widget gets it.
        if (m_kind != Kind::None && heldBack(event))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    // Removes the filter as soon as the tail ends, so events after it skip this code.
    void stop() {
        m_kind = Kind::None;
        if (m_installed && QCoreApplication::instance()) {
            m_installed = false;
            QCoreApplication::instance()->removeEventFilter(this);
        }
    }

    bool heldBack(QEvent* event) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // A different key, or a key with no key tail running: its release passes untouched.
            // Its press or shortcut query breaks to the end of the switch, which ends the tail.
            // For example, holding A after waking and then pressing B lets B through.
            if (m_kind != Kind::Key || key->key() != m_key) {
                if (event->type() == QEvent::KeyRelease)
                    return false;
                break;
            }
            if (event->type() == QEvent::KeyRelease) {
                // Releases sent while a key repeats are swallowed and keep the tail going; the
                // real release ends it.
                if (!key->isAutoRepeat())
                    stop();
                return true;
            }
            // Only the query whether a shortcut takes the key.
            if (event->type() == QEvent::ShortcutOverride)
                return true;
            // The press that follows the first event's shortcut query, and the key held down
            // repeating; a new press of it is the user's next input.
            if (key->isAutoRepeat() || !m_pressSeen) {
                m_pressSeen = true;
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            // Only drags are swallowed; a move with no button held passes without ending the tail.
            return m_kind == Kind::Pointer && static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // Another button while one is held belongs to the same click.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A press's buttons() already includes the pressed button. Taking that button away
            // leaves the ones held before: with Left held and Right pressed, Left remains, so the
            // press is swallowed.
            if (m_kind == Kind::Pointer && (mouse->buttons() & ~mouse->button()) != Qt::NoButton)
                return true;
            break;
        }
        case QEvent::MouseButtonRelease:
            if (m_kind != Kind::Pointer)
                return false;
            // A release's buttons() no longer includes the released button; once none are left,
            // the click is over.
            if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
                stop();
            return true;
        case QEvent::TouchUpdate:
            return m_kind == Kind::Touch;
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            if (m_kind != Kind::Touch)
                return false;
            stop();
            return true;
        // A new touch or a wheel turn is fresh input, so it ends the tail and goes through.
        case QEvent::TouchBegin:
        case QEvent::Wheel:
            break;
        default:
            // Paint, focus and every other event type pass untouched and leave the tail running.
            return false;
        }
        // The user's next input: it goes where it is aimed.
        stop();
        return false;
    }

    Kind m_kind = Kind::None;
    int m_key = 0;
    bool m_pressSeen = false;
    bool m_installed = false;
};

} // namespace

Lifecycle::Lifecycle(QObject* parent) : QObject(parent) {}

Lifecycle* Lifecycle::instance() {
    // Made on the first call and parented to the application object.
    static Lifecycle* lifecycle = new Lifecycle(QCoreApplication::instance());
    return lifecycle;
}

QMetaObject::Connection Lifecycle::observe(Event event, const QObject* context, std::function<void()> callback) {
    Lifecycle* self = instance();
    // The wrapper makes an empty std::function do nothing instead of throwing when called.
    auto run = [callback = std::move(callback)] {
        if (callback)
            callback();
    };
    switch (event) {
    case Event::WillResignActive:
        // Because context is the receiver, the connection ends when context is destroyed.
        return connect(self, &Lifecycle::willResignActive, context, run);
    case Event::DidEnterBackground:
        return connect(self, &Lifecycle::didEnterBackground, context, run);
    case Event::WillEnterForeground:
        return connect(self, &Lifecycle::willEnterForeground, context, run);
    case Event::DidBecomeActive:
        return connect(self, &Lifecycle::didBecomeActive, context, run);
    }
    // Reached only for a value outside the enum; it returns an invalid connection.
    return {};
}

void Lifecycle::enterBackground() {
    instance()->m_windowAway = true;
    instance()->update();
}

void Lifecycle::enterForeground() {
    instance()->m_windowAway = false;
    instance()->update();
}

void Lifecycle::setSessionAway(bool away) {
    instance()->m_sessionAway = away;
    instance()->update();
}

void Lifecycle::watchSession() {
    SessionWatch* watch = SessionWatch::instance();
    // The connections are made only once, but start() runs on every call.
    static bool connected = false;
    if (!connected) {
        connected = true;
        connect(watch, &SessionWatch::awayChanged, instance(), [](bool away) { setSessionAway(away); });
        // One tail serves every wake; it has no parent and lives on after use.
        static InputTail* tail = new InputTail;
        connect(watch, &SessionWatch::wokenByInput, instance(), [](QEvent* event) { tail->follow(event); });
    }
    watch->start();
}

void Lifecycle::prepareSessionWatch() {
    SessionWatch::connectBeside();
}

void Lifecycle::update() {
    // Either flag keeps the app in the background. A window shown again while the session is
    // locked changes nothing and emits nothing.
    const bool background = m_windowAway || m_sessionAway;
    // Repeated calls with no change emit nothing, so calling enterBackground twice gives one pair
    // of signals.
    if (background == m_background)
        return;
    m_background = background;
    if (background) {
        emit willResignActive();
        emit didEnterBackground();
    } else {
        emit willEnterForeground();
        emit didBecomeActive();
    }
}

} // namespace vexlo::platform
