#pragma once

#include <QObject>

class QSocketNotifier;

namespace vexlo::platform {

// SIGINT (Ctrl+C in the terminal) and SIGTERM (`kill`, a session ending) reach the main thread as a
// Qt signal, so the app ends by its own quit path rather than on the spot. The handler itself only
// writes the signal's number to a socket (the one async-signal-safe thing it needs); the main
// thread's event loop reads the other end. One instance per process, made on the main thread once
// the application object exists; the handlers it replaced come back when it goes.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    // False when the socket or the handlers could not be set up: the signals then keep their
    // default action.
    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    // Once per signal delivered, in order.
    void received(int signalNumber);

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace vexlo::platform
