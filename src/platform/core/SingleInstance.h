#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace vexlo::platform {

// One running vexlo per user session. The first process holds a lock file and listens on a local
// socket in the runtime folder ($XDG_RUNTIME_DIR); a later process hands its message (a link, a push
// payload) to it and exits. A message is one line naming its kind, one line with the byte length of
// the text, then the text as given, at most kMaxMessageBytes in all. Only a message whose every byte
// has arrived is handled: a peer that stalls or dies part-way is dropped, as are larger messages,
// other users' connections and unknown kinds.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Kind { Activate, Url, Push, Page };
    enum class Claim { Running, Another, Unavailable };

    static constexpr qsizetype kMaxMessageBytes = 64 * 1024;

    // Tries the lock before any application object exists, so the second process can stay small.
    // Running: this process is the one; Another: a live process holds it; Unavailable: no usable
    // runtime folder (the app then runs on its own, without the channel).
    static Claim claim();
    static QString socketPath();

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // As the running process (after claim() gave Running): listens; a stale socket file is removed
    // first, which is safe because the lock proves nobody else serves it.
    bool listen();
    // As the second process: sends the message; handOverFinished tells whether it was delivered.
    void handOver(Kind kind, const QString& text);

    static QByteArray frame(Kind kind, const QString& text);
    // The kind and text of a complete frame; false for anything else, a frame cut short included.
    static bool parse(const QByteArray& frame, Kind* kind, QString* text);

signals:
    void messageReceived(vexlo::platform::SingleInstance::Kind kind, const QString& text);
    void handOverFinished(bool delivered);

private:
    void accept();
    void finishHandOver(bool delivered);

    std::unique_ptr<QLocalServer> m_server;
    QPointer<QLocalSocket> m_client;
    bool m_handOverDone = false;
};

} // namespace vexlo::platform
