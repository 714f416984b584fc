#pragma once

#include "support/SandboxProcess.h"

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QPoint>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QProcess;
class QTemporaryDir;

namespace vexlo::test {

// The real vexlo executable on a private virtual X display, against a private sandbox, driven only
// through the X server as a person would: pointer moves, clicks, drags and key presses (xdotool,
// which sends them through XTest). Judged by the sandbox's request log, the keyring and pictures of
// the window. Points are in the window's own coordinates (points of the phone layout).
//
// The app inherits the test process's session bus (run under scripts/with-keyring) and its keyring
// service name, so keyringValue() reads what the app wrote. Each session has its own HOME.
class DesktopSession {
public:
    DesktopSession();
    ~DesktopSession(); // stops everything

    // The display, the sandbox, then the app with `arguments` (beside --marks); waits until the app's
    // window is mapped and its first tab has its content. False (with a qWarning) on failure.
    bool start(const QStringList& arguments = {});
    void stop();
    // Only the app: its settings (HOME) and the display stay, as a person starts it again.
    bool restartApp(const QStringList& arguments = {});
    void stopApp();
    bool appRunning() const;
    // Sends `signalNumber` to the app's process; false when there is none or kill() failed.
    bool signalApp(int signalNumber);
    // Waits until the app's process has ended: its exit status, or nothing when it still runs after
    // `timeoutMs` or ended by a signal.
    std::optional<int> waitForAppExit(int timeoutMs);

    // Set before start(): extra variables for the app (VEXLO_SCREEN_SIZE, ...).
    QProcessEnvironment& appEnvironment() { return m_appEnv; }
    // Set before start(): a command the app is started through (its program and first arguments, the
    // app's path and arguments follow), which ends by becoming the app (exec), so the process is the app's.
    QStringList& appLauncher() { return m_launcher; }

    SandboxProcess& sandbox() { return m_sandbox; }
    // The app's HOME (its settings under config/), kept from start() to stop().
    QString homePath() const;
    QString display() const { return m_display; }
    qint64 appPid() const;
    // What the app printed so far (marks on stdout, warnings on stderr).
    QString appOutput();
    // Whether the app printed "mark <name> ..." so far; waitForMark waits for it.
    bool hasMark(const QString& name);
    bool waitForMark(const QString& name, int timeoutMs = 30000);

    // The app's main window: its largest mapped window, looked up afresh each time (a window may be
    // made again); 0 when there is none.
    quint64 windowId();
    QSize windowSize();

    // Pointer and keys, all through the X server. Each returns false when xdotool failed.
    bool moveTo(const QPoint& point);
    bool click(const QPoint& point);
    bool mouseDown(const QPoint& point);
    bool mouseUp();
    // Press at `from`, move in `steps` steps to `to`, release there.
    bool drag(const QPoint& from, const QPoint& to, int steps = 12);
    // Types text into whatever has the keyboard focus (Latin text; other characters are remapped
    // by xdotool).
    bool type(const QString& text);
    // One or more key names as xdotool knows them ("Tab", "ctrl+a", "BackSpace").
    bool key(const QString& names);
    // The wheel: positive clicks scroll down, negative up, with the pointer at `point`.
    bool wheel(const QPoint& point, int clicks);

    // The window iconified (minimised) or restored, as a window manager does it: the app takes the
    // first as going to the background, the second as coming back.
    bool setMinimized(bool minimized);

    // A picture of the window as the X server has it; null on failure.
    QImage screenshot();
    // Also written to VEXLO_SCREENSHOT_DIR when that is set.
    QImage screenshot(const QString& fileName);
    // Waits until a picture of the window passes `predicate`.
    bool waitForScreen(const std::function<bool(const QImage&)>& predicate, int timeoutMs = 10000);
    // Waits until the pixel at `point` is within `tolerance` of `color` in each channel.
    bool waitForColor(const QPoint& point, const QColor& color, int tolerance = 8, int timeoutMs = 10000);

    // From a signed-out app: the account tab, then the login screen filled in and "登录" clicked, as a
    // person does it. False (with a qWarning) where a step failed.
    bool signInFromAccountTab(const QString& phone, const QString& password);
    // From a signed-out app: the account tab, "手机动态码登录", and the phone typed into its field.
    bool openSmsLoginFromAccountTab(const QString& phone);
    // Gives the characters of `text` keys of their own in the server's keymap, so that typing them later
    // needs no change of the keymap at that moment (which an app may read too late). Call it well before.
    bool mapCharacters(const QString& text);
    static bool near(const QColor& a, const QColor& b, int tolerance = 8);
    // Draws a gesture pattern (point tags 0-8) on the grid whose top is `gridTop`, in small moves as a
    // finger does; the button is released also when a move fails.
    bool drawPattern(const QList<int>& tags, int gridTop);
    // The verify lock's "使用账户登录" link is on screen.
    static bool showsAccountLoginLink(const QImage& image);

    // A header of a sandbox log entry, whatever case the client sent it in.
    static QString header(const QJsonObject& entry, const QString& name);

    // What the keyring holds for `key` under this run's service name, read afresh; empty when nothing.
    QString keyringValue(const QString& key);

    // Runs xdotool with `arguments` on this display; its stdout, or a null string on failure.
    QString xdotool(const QStringList& arguments);

private:
    bool startDisplay();
    bool startApp(const QStringList& arguments);
    bool waitForWindow(int timeoutMs);
    void readAppOutput();

    SandboxProcess m_sandbox;
    std::unique_ptr<QProcess> m_xvfb;
    std::unique_ptr<QProcess> m_app;
    std::unique_ptr<QTemporaryDir> m_home;
    QProcessEnvironment m_appEnv;
    QStringList m_launcher;
    QString m_display;
    QString m_output;
    bool m_buttonDown = false;
};

} // namespace vexlo::test
