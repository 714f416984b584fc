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

// The keyboard notifications. On the desktop the keys come from a hardware keyboard, and the phone's
// on-screen keyboard is the input method's panel, when one is shown. The keyboard counts as up while a
// text input in the key window has focus (given by a click, the tab key or the program): that is when
// a tap outside the fields ends editing. Its frame is the panel's: as high as the input method says
// while its panel is shown, else of no height, so with a hardware keyboard nothing is covered and
// nothing moves. A panel that comes, goes or changes while the keyboard is up posts will show and did
// show again with the new frame. Focus coming back with the window's activation raises nothing, as a
// phone screen shows no keyboard until a field is tapped. Tests play a panel with simulateShow.
class Keyboard : public QObject {
    Q_OBJECT
public:
    // The phone's keyboard, the panel simulateShow plays unless told otherwise.
    static constexpr int kDefaultHeight = 216;

    static Keyboard* instance();

    bool isVisible() const { return m_visible; }
    QRect frame() const { return m_frame; }

    // Will show then did show, with a panel of that height at the bottom of the key window, which
    // stays until the keyboard goes down.
    static void simulateShow(int height = kDefaultHeight);
    // Will hide then did hide, when it is shown.
    static void simulateHide();
    // The height of the input method's panel while it is shown (or the simulated one), else 0.
    int panelHeight() const;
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
    void followPanel();

    bool m_visible = false;
    bool m_following = false;
    bool m_tabbing = false;
    QRect m_frame;
    // The played panel's height, -1 when the input method's own is asked.
    int m_simulatedPanel = -1;
    // The widget that last took focus: the one a focus-out can belong to.
    QPointer<QWidget> m_focused;
};

} // namespace vexlo::platform
