#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace vexlo::platform {

// What a keyboard notification carries: frames in the window's coordinates (points) and the
// duration of the phone's slide.
struct KeyboardInfo {
    QRect beginFrame;
    QRect endFrame;
    double animationDuration = 0.25;
};

// The on-screen keyboard's notifications. The desktop has no on-screen keyboard: focus given to a
// text input in the key window (by a click, the tab key or the program) stands in for it (a keyboard
// of kDefaultHeight slides up), focus leaving for its hiding. Focus coming back with the window's
// activation raises nothing, as a phone screen shows no keyboard until a field is tapped. Tests
// drive it with simulateShow/simulateHide.
class Keyboard : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultHeight = 216;

    static Keyboard* instance();

    bool isVisible() const { return m_visible; }
    QRect frame() const { return m_frame; }

    // Will show then did show, with a keyboard of that height at the bottom of the key window.
    static void simulateShow(int height = kDefaultHeight);
    // Will hide then did hide, when it is shown.
    static void simulateHide();
    // The phone's resign-first-responder sent to no particular target: the focused input loses focus
    // and the keyboard goes.
    static void resignFirstResponder();

    // Follows focus in the key window (set up by the phone window).
    static void followFocus();

signals:
    void willShow(const vexlo::platform::KeyboardInfo& info);
    void didShow(const vexlo::platform::KeyboardInfo& info);
    void willHide(const vexlo::platform::KeyboardInfo& info);
    void didHide(const vexlo::platform::KeyboardInfo& info);

private:
    explicit Keyboard(QObject* parent);
    void show(int height);
    void hide();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void followCurrentFocus();

    bool m_visible = false;
    bool m_following = false;
    bool m_tabbing = false;
    QRect m_frame;
    // The widget that last took focus: the one a focus-out can belong to.
    QPointer<QWidget> m_focused;
};

} // namespace vexlo::platform
