/*
 * Runs the real app on a private Xvfb display with its own temporary HOME and a sandbox server,
 * and drives it by starting one xdotool process per pointer or key action. start() brings up the
 * display, then the sandbox, then the home directories, then the app; stop() takes them down with
 * the app first, so its output is collected and saved while everything it used still exists. Each
 * pointer action finds the window afresh through windowId(), which searches by the app's pid and
 * keeps the largest visible window. Waits poll through waitUntil until a check on the app's output
 * or on a fresh screenshot holds. m_buttonDown links mouseDown, mouseUp and stopApp so that a
 * press is released before the app is taken down.
 */
#include "DesktopSession.h"

#include "DesktopPoints.h"

#include "platform/core/SecureStore.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <vector>

namespace vexlo::test {

// Both take the display name as m_display holds it, e.g. ":99"; setMinimized and mapCharacters are
// their only callers here.
bool setWmState(const std::string& display, unsigned long window, bool iconic);
bool mapKeysyms(const std::string& display, const std::vector<unsigned>& codePoints);

namespace {

// Each limit covers one wait: the display coming up, one xdotool run, the app starting and then
// its window appearing (each up to 60 s), and one screenshot.
constexpr int kDisplayTimeoutMs = 20000;
constexpr int kToolTimeoutMs = 20000;
constexpr int kWindowTimeoutMs = 60000;
constexpr int kShotTimeoutMs = 5000;
// xdotool's pause between typed keys: the app sees each key as its own event, as from a person.
constexpr int kTypeDelayMs = 20;

// Searches PATH on every call and gives an empty string when the tool is absent, which start()
// checks before spawning anything.
QString tool(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

} // namespace

DesktopSession::DesktopSession() = default;

// The destructor runs the whole teardown, so a test that fails early still leaves no Xvfb or app
// process behind.
DesktopSession::~DesktopSession() {
    stop();
}

// stop() first, so calling start() twice replaces the old display and app instead of leaking them;
// the display and sandbox must be up before startApp, which needs the display name, the sandbox
// port and its CA file.
bool DesktopSession::start(const QStringList& arguments) {
    stop();
    for (const QString& name : {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")}) {
        if (tool(name).isEmpty()) {
            qWarning("desktop: %s is not installed (scripts/setup installs it)", qPrintable(name));
            return false;
        }
    }
    if (!startDisplay())
        return false;
    if (!m_sandbox.start())
        return false;
    m_home = std::make_unique<QTemporaryDir>();
    if (!m_home->isValid())
        return false;
    for (const char* sub : {"config", "data", "cache", "run"})
        QDir(m_home->path()).mkpath(QString::fromLatin1(sub));
    // The run directory becomes XDG_RUNTIME_DIR, which is expected to be owner-only (0700).
    QFile::setPermissions(m_home->filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return startApp(arguments);
}

// Order matters: stopApp releases the pointer through xdotool and saves the log while Xvfb still
// runs; Xvfb gets 5 s after SIGTERM before SIGKILL. Resetting m_home deletes the temporary
// directory, and clearing m_display makes startApp refuse until the next start().
void DesktopSession::stop() {
    stopApp();
    m_sandbox.stop();
    if (m_xvfb && m_xvfb->state() != QProcess::NotRunning) {
        m_xvfb->terminate();
        if (!m_xvfb->waitForFinished(5000)) {
            m_xvfb->kill();
            m_xvfb->waitForFinished(2000);
        }
    }
    m_xvfb.reset();
    m_home.reset();
    m_display.clear();
}

// Keeps m_home and m_display, so the new app reads the settings the previous one wrote.
bool DesktopSession::restartApp(const QStringList& arguments) {
    stopApp();
    return startApp(arguments);
}

// A button still held by mouseDown is released first, so the server does not keep it pressed into
// the next app.
void DesktopSession::stopApp() {
    if (m_buttonDown)
        mouseUp();
    if (m_app && m_app->state() != QProcess::NotRunning) {
        m_app->terminate();
        if (!m_app->waitForFinished(10000)) {
            m_app->kill();
            m_app->waitForFinished(2000);
        }
    }
    // Only when an app was started, so a second stop() writes no empty log.
    if (m_app) {
        readAppOutput();
        // Beside the pictures, for a person to read what the app said during a journey.
        appendBesideScreenshots(m_output.toUtf8(), QCoreApplication::applicationName() + QStringLiteral("-app.log"));
    }
    m_app.reset();
}

QString DesktopSession::homePath() const {
    return m_home ? m_home->path() : QString();
}

bool DesktopSession::appRunning() const {
    return m_app && m_app->state() == QProcess::Running;
}

// Goes straight to the pid with POSIX kill(); false when the process is not running.
bool DesktopSession::signalApp(int signalNumber) {
    return appRunning() && ::kill(pid_t(m_app->processId()), signalNumber) == 0;
}

// The wait also ends at the timeout, which gives nullopt; output is read once more so the last
// lines printed before the exit are kept, and a crash or signal gives nullopt instead of a code.
std::optional<int> DesktopSession::waitForAppExit(int timeoutMs) {
    if (!m_app || !waitUntil([this] { return !appRunning(); }, timeoutMs))
        return std::nullopt;
    readAppOutput();
    if (m_app->exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return m_app->exitCode();
}

qint64 DesktopSession::appPid() const {
    return m_app ? m_app->processId() : 0;
}

// -displayfd 1 makes Xvfb pick the first free display and print its number on stdout; -nolisten
// tcp keeps it local and -noreset keeps the server alive when the last client disconnects. The
// 1024x768 screen leaves room for the 375 x 667 window.
bool DesktopSession::startDisplay() {
    m_xvfb = std::make_unique<QProcess>();
    // -displayfd: the server takes the first free display number and writes it to our stdout.
    m_xvfb->setProgram(tool(QStringLiteral("Xvfb")));
    m_xvfb->setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-noreset")});
    m_xvfb->setProcessChannelMode(QProcess::SeparateChannels);
    m_xvfb->start();
    if (!m_xvfb->waitForStarted(kDisplayTimeoutMs)) {
        qWarning("desktop: Xvfb does not start: %s", qPrintable(m_xvfb->errorString()));
        return false;
    }
    QDeadlineTimer deadline(kDisplayTimeoutMs);
    // Ends on a complete line, at the deadline, or when Xvfb exits; each wait gets only the time
    // still left.
    while (!m_xvfb->canReadLine() && !deadline.hasExpired() && m_xvfb->state() == QProcess::Running)
        m_xvfb->waitForReadyRead(int(deadline.remainingTime()));
    const QByteArray number = m_xvfb->readLine().trimmed();
    bool ok = false;
    // The number is parsed only to check it: an empty or garbled line fails, and "99\n" becomes
    // ":99".
    number.toInt(&ok);
    if (!ok) {
        qWarning("desktop: Xvfb gave no display number: %s", m_xvfb->readAllStandardError().constData());
        return false;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(number);
    return true;
}

// Refuses before start() or after stop(), because there is no display or HOME to give the app.
bool DesktopSession::startApp(const QStringList& arguments) {
    if (m_display.isEmpty() || !m_home)
        return false;
    m_output.clear();
    m_app = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // m_appEnv goes in before the fixed entries, so DISPLAY, HOME, the XDG paths and the sandbox
    // values always override a same-named variable set by a test.
    env.insert(m_appEnv);
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Without WAYLAND_DISPLAY and with QT_QPA_PLATFORM=xcb the app draws on Xvfb, where xdotool
    // and import can reach it.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const QString home = m_home->path();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    // Its own single-instance socket: apps of other tests are other people's.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("VEXLO_PORT"), QString::number(m_sandbox.port()));
    env.insert(QStringLiteral("VEXLO_EXTRA_CA"), m_sandbox.caFile());
    m_app->setProcessEnvironment(env);
    const QStringList appCommand = QStringList{QStringLiteral(VEXLO_APP_BIN), QStringLiteral("--marks")} + arguments;
    // With a launcher {"env", "A=1"} the program is "env" and the app's binary, --marks and
    // `arguments` follow as its arguments; with none, the app's binary is the program.
    const QStringList command = m_launcher + appCommand;
    m_app->setProgram(command.first());
    m_app->setArguments(command.mid(1));
    m_app->start();
    if (!m_app->waitForStarted(kWindowTimeoutMs)) {
        qWarning("desktop: the app does not start: %s", qPrintable(m_app->errorString()));
        return false;
    }
    // A window is waited for after the process starts, since input sent before it is mapped goes
    // nowhere.
    if (!waitForWindow(kWindowTimeoutMs)) {
        qWarning("desktop: no window of the app appeared; it printed:\n%s", qPrintable(appOutput()));
        return false;
    }
    // Without a window manager nobody gives the window the keyboard: do as one would.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(windowId())});
    return true;
}

// Stops polling early when the app exits, and the final appRunning() makes that exit a failure
// even if a window had been found.
bool DesktopSession::waitForWindow(int timeoutMs) {
    return waitUntil([this] { return !appRunning() || windowId() != 0; }, timeoutMs) && appRunning();
}

void DesktopSession::readAppOutput() {
    if (!m_app)
        return;
    m_output += QString::fromUtf8(m_app->readAllStandardOutput());
    m_output += QString::fromUtf8(m_app->readAllStandardError());
}

QString DesktopSession::appOutput() {
    readAppOutput();
    return m_output;
}

// The trailing space makes the name match whole: "login" matches "mark login 12" but not "mark
// login_done 12".
bool DesktopSession::hasMark(const QString& name) {
    return appOutput().contains(QStringLiteral("mark ") + name + QLatin1Char(' '));
}

// Gives up as soon as the app exits; the final hasMark still accepts a mark printed just before
// the exit.
bool DesktopSession::waitForMark(const QString& name, int timeoutMs) {
    return waitUntil([&] { return hasMark(name) || !appRunning(); }, timeoutMs) && hasMark(name);
}

// Each call is a fresh xdotool process pointed at this display. A null result means failure
// (including the 20 s timeout); callers test isNull(), not isEmpty(), since many commands print
// nothing.
QString DesktopSession::xdotool(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(env);
    process.start(tool(QStringLiteral("xdotool")), arguments);
    if (!process.waitForFinished(kToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // A search that finds nothing exits with 1: not worth a warning.
        if (arguments.value(0) != QLatin1String("search"))
            qWarning("desktop: xdotool %s failed: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                     process.readAllStandardError().constData());
        return QString();
    }
    // Never null on success, also when the tool printed nothing.
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    return out.isNull() ? QStringLiteral("") : out;
}

// Each id found gets its own geometry query, and the largest area wins: a 375 x 667 window
// (250125) beats a 1 x 1 helper. Ties keep the first listed; a failed or empty search gives 0.
quint64 DesktopSession::windowId() {
    if (!appRunning())
        return 0;
    const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                   QString::number(appPid())});
    quint64 best = 0;
    qint64 bestArea = 0;
    for (const QString& line : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const quint64 id = line.trimmed().toULongLong();
        const QString shape = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), line.trimmed()});
        int width = 0;
        int height = 0;
        for (const QString& field : shape.split(QLatin1Char('\n'))) {
            if (field.startsWith(QLatin1String("WIDTH=")))
                width = field.mid(6).toInt();
            else if (field.startsWith(QLatin1String("HEIGHT=")))
                height = field.mid(7).toInt();
        }
        if (qint64(width) * height > bestArea) {
            bestArea = qint64(width) * height;
            best = id;
        }
    }
    return best;
}

// Queries geometry a second time for the chosen id; an empty QSize when there is no window.
QSize DesktopSession::windowSize() {
    const quint64 id = windowId();
    if (!id)
        return {};
    const QString shape =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(id)});
    QSize size;
    for (const QString& field : shape.split(QLatin1Char('\n'))) {
        if (field.startsWith(QLatin1String("WIDTH=")))
            size.setWidth(field.mid(6).toInt());
        else if (field.startsWith(QLatin1String("HEIGHT=")))
            size.setHeight(field.mid(7).toInt());
    }
    return size;
}

// --window makes the coordinates relative to the window, so the layout points apply wherever Xvfb
// placed it. Every move first runs windowId(), which costs one search plus one geometry query per
// visible window.
bool DesktopSession::moveTo(const QPoint& point) {
    const quint64 id = windowId();
    return id && !xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(id),
                           QString::number(point.x()), QString::number(point.y())})
                      .isNull();
}

bool DesktopSession::click(const QPoint& point) {
    return moveTo(point) && !xdotool({QStringLiteral("click"), QStringLiteral("1")}).isNull();
}

// m_buttonDown is set only after the press succeeded, so stopApp never releases a button that was
// not pressed.
bool DesktopSession::mouseDown(const QPoint& point) {
    if (!moveTo(point) || xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}).isNull())
        return false;
    m_buttonDown = true;
    return true;
}

// The flag is cleared even when xdotool fails, so stopApp does not try the release again.
bool DesktopSession::mouseUp() {
    m_buttonDown = false;
    return !xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}).isNull();
}

// At least one step; each point rounds (to - from) * i / steps, so (0,0) to (100,0) in 3 steps
// moves to x 33, 67 and 100, always ending exactly on `to`. A failed move still releases the
// button.
bool DesktopSession::drag(const QPoint& from, const QPoint& to, int steps) {
    if (!mouseDown(from))
        return false;
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        const QPoint at = from + (to - from) * i / steps;
        if (!moveTo(at)) {
            mouseUp();
            return false;
        }
    }
    return mouseUp();
}

// "--" ends xdotool's options, so text beginning with "-" is typed instead of parsed.
bool DesktopSession::type(const QString& text) {
    return !xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(kTypeDelayMs),
                     QStringLiteral("--"), text})
                .isNull();
}

// toUcs4 gives one code point per character, also for characters outside the BMP that QString
// holds as two UTF-16 units.
bool DesktopSession::mapCharacters(const QString& text) {
    std::vector<unsigned> points;
    for (const char32_t point : text.toUcs4())
        points.push_back(unsigned(point));
    return mapKeysyms(m_display.toStdString(), points);
}

// Space-separated names become separate arguments: "ctrl+a BackSpace" presses ctrl+a, then
// BackSpace, 20 ms apart.
bool DesktopSession::key(const QString& names) {
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(kTypeDelayMs),
                          QStringLiteral("--")};
    arguments += names.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return !xdotool(arguments).isNull();
}

bool DesktopSession::wheel(const QPoint& point, int clicks) {
    if (!moveTo(point))
        return false;
    // Buttons 4 and 5 are the wheel's up and down notches.
    const QString button = clicks < 0 ? QStringLiteral("4") : QStringLiteral("5");
    return !xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(std::abs(clicks)),
                     QStringLiteral("--delay"), QStringLiteral("30"), button})
                .isNull();
}

bool DesktopSession::setMinimized(bool minimized) {
    const quint64 id = windowId();
    return id && setWmState(m_display.toStdString(), static_cast<unsigned long>(id), minimized);
}

// import writes the window as PNG to stdout ("png:-"), read here without a temporary file.
QImage DesktopSession::screenshot() {
    const quint64 id = windowId();
    if (!id)
        return {};
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    process.setProcessEnvironment(env);
    process.start(tool(QStringLiteral("import")),
                  {QStringLiteral("-silent"), QStringLiteral("-window"), QString::number(id), QStringLiteral("png:-")});
    // A window taken down while it is read (made again by the app) can leave import waiting: the
    // next look is a new try.
    if (!process.waitForFinished(kShotTimeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QImage::fromData(process.readAllStandardOutput(), "PNG");
}

// Nothing is saved for a failed picture; the null image is still returned.
QImage DesktopSession::screenshot(const QString& fileName) {
    const QImage image = screenshot();
    if (!image.isNull())
        saveScreenshot(image, fileName);
    return image;
}

// Each poll takes a new screenshot; a failed picture counts as not yet matching instead of ending
// the wait.
bool DesktopSession::waitForScreen(const std::function<bool(const QImage&)>& predicate, int timeoutMs) {
    return waitUntil(
        [&] {
            const QImage image = screenshot();
            return !image.isNull() && predicate(image);
        },
        timeoutMs);
}

// Checked per channel, alpha ignored: (245,246,245) against (240,250,245) with tolerance 8 differs
// by 5, 4 and 0, so they are near.
bool DesktopSession::near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Presses on the first tag, then moves to each next point in four moves that end exactly on it.
// With kGap 48, tag 4 on the setting grid (top 333 + 60 - 187 = 206) is at (48 + 108 + 30, 206 +
// 186) = (186, 392).
bool DesktopSession::drawPattern(const QList<int>& tags, int gridTop) {
    if (tags.isEmpty() || !mouseDown(points::gridPoint(tags.first(), gridTop)))
        return false;
    for (int i = 1; i < tags.size(); ++i) {
        const QPoint from = points::gridPoint(tags.at(i - 1), gridTop);
        const QPoint to = points::gridPoint(tags.at(i), gridTop);
        for (int step = 1; step <= 4; ++step) {
            if (!moveTo(from + (to - from) * step / 4)) {
                mouseUp();
                return false;
            }
        }
    }
    return mouseUp();
}

// Scans rows 612 to 626 and x 100 to 274; a single pixel within 24 of the blue in every channel is
// enough.
bool DesktopSession::showsAccountLoginLink(const QImage& image) {
    for (int y = points::kAccountLoginTop; y < points::kAccountLoginTop + 15; ++y) {
        for (int x = 100; x < 275; ++x) {
            if (near(image.pixelColor(x, y), points::kAccountLoginBlue, 24))
                return true;
        }
    }
    return false;
}

bool DesktopSession::waitForColor(const QPoint& point, const QColor& color, int tolerance, int timeoutMs) {
    return waitForScreen(
        [&](const QImage& image) {
            // A point outside a smaller picture counts as not matching, instead of reading a pixel
            // that is not there.
            return image.rect().contains(point) && near(image.pixelColor(point), color, tolerance);
        },
        timeoutMs);
}

// Returns the first key that matches ignoring case, in the object's key order; empty when the
// entry has no headers object or no such key.
QString DesktopSession::header(const QJsonObject& entry, const QString& name) {
    const QJsonObject headers = entry.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    }
    return {};
}

QString DesktopSession::keyringValue(const QString& key) {
    using platform::SecureStore;
    // forgetLoaded drops values loaded earlier, so preload reads the keyring again. The callback
    // holds its own reference to the flag, which keeps it alive even when the callback runs after
    // this function has returned.
    SecureStore::forgetLoaded();
    auto loaded = std::make_shared<bool>(false);
    SecureStore::preload({key}, [loaded] { *loaded = true; });
    waitUntil([loaded] { return *loaded; }, kToolTimeoutMs);
    // Read also when the 20 s wait ran out.
    return SecureStore::value(key);
}

// The page colour just above the panel is waited for before any field is clicked, since taps made
// before the login screen shows would land on the previous screen; after that the chain stops at
// the first failed step, with no warning of its own.
bool DesktopSession::signInFromAccountTab(const QString& phone, const QString& password) {
    if (!click(points::kAccountTab) || !waitForColor(points::kLoginPageBackground, points::kLoginBackground)) {
        qWarning("desktop: no login screen after a click on the account tab");
        return false;
    }
    // The focus goes where the click is: the phone field, then the password field.
    return click(points::kLoginPhoneField) && type(phone) && click(points::kLoginPasswordField) && type(password) &&
           click(points::kLoginButton);
}

// Two screens are waited for in turn: the login page by its background, then the SMS screen by the
// hairline beside its code button, compared with tolerance 3.
bool DesktopSession::openSmsLoginFromAccountTab(const QString& phone) {
    if (!click(points::kAccountTab) || !waitForColor(points::kLoginPageBackground, points::kLoginBackground)) {
        qWarning("desktop: no login screen after a click on the account tab");
        return false;
    }
    if (!click(points::kLoginSmsLink) || !waitForColor(points::kSmsButtonHairline, points::kHairline, 3)) {
        qWarning("desktop: no SMS-code login screen");
        return false;
    }
    return click(points::kSmsPhoneField) && type(phone);
}

} // namespace vexlo::test
