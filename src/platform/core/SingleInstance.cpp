/*
 * Keeps one vexlo per user session. claim() takes a lock file in the runtime folder, the process
 * that holds it listens on a local socket there, and a later process frames its message and writes
 * it to that socket. frame() builds messages, frameState() judges the bytes each time more arrive,
 * and parse() decodes a complete frame. Each accepted connection is read into its own shared
 * buffer until its frame is complete, bad, timed out or closed, and gives at most one message. On
 * the sending side handOver ends in at most one handOverFinished, guarded by m_handOverDone.
 */
#include "SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcInstance)
Q_LOGGING_CATEGORY(lcInstance, "vexlo.platform.instance")

namespace vexlo::platform {
namespace {

// How long a connection may stay open: the receiver aborts a peer after this long, and the sender
// reports the hand-over as not delivered.
constexpr int kPeerTimeoutMs = 5000;

QString runtimeFolder() {
    // $XDG_RUNTIME_DIR, or Qt's private fallback folder when the session has none.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// Held for the whole life of the running process.
std::unique_ptr<QLockFile>& heldLock() {
    // A function-local static, so the lock stays held until static objects are destroyed at
    // process exit.
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

const char* kindName(SingleInstance::Kind kind) {
    switch (kind) {
    case SingleInstance::Kind::Activate:
        return "activate";
    case SingleInstance::Kind::Url:
        return "url";
    case SingleInstance::Kind::Push:
        return "push";
    case SingleInstance::Kind::Page:
        return "page";
    }
    return "";
}

// How far a peer's bytes are from one message: more to come, exactly one, or never one.
enum class FrameState { Partial, Complete, Bad };

// The kind line, the length line and `*body` (the text's bytes) of a buffer.
FrameState frameState(const QByteArray& buffer, QByteArray* name = nullptr, QByteArray* body = nullptr) {
    // Checked first, so a buffer whose newlines never come still ends as Bad once it passes the
    // limit.
    if (buffer.size() > SingleInstance::kMaxMessageBytes)
        return FrameState::Bad;
    const qsizetype kindEnd = buffer.indexOf('\n');
    if (kindEnd < 0)
        return FrameState::Partial;
    const qsizetype lengthEnd = buffer.indexOf('\n', kindEnd + 1);
    if (lengthEnd < 0)
        return buffer.size() - kindEnd > 12 ? FrameState::Bad : FrameState::Partial;
    const QByteArray digits = buffer.mid(kindEnd + 1, lengthEnd - kindEnd - 1);
    // At most 10 digits keeps toLongLong well inside qint64, and with the digit check below the
    // length is always a plain non-negative decimal.
    if (digits.isEmpty() || digits.size() > 10)
        return FrameState::Bad;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return FrameState::Bad;
    }
    const qint64 length = digits.toLongLong();
    const qint64 have = buffer.size() - (lengthEnd + 1);
    // Bytes past the stated body mean the connection carried more than one message; e.g.
    // "url\n3\nabcd" has 4 against 3 and is Bad.
    if (length > SingleInstance::kMaxMessageBytes || have > length)
        return FrameState::Bad;
    if (have < length)
        return FrameState::Partial;
    // The outputs are written only for a complete frame.
    if (name)
        *name = buffer.left(kindEnd);
    if (body)
        *body = buffer.mid(lengthEnd + 1);
    return FrameState::Complete;
}

// Asks the kernel for the connecting process's credentials on the Unix socket; a failed query
// counts as another user.
bool samePeerUser(const QLocalSocket* socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

SingleInstance::Claim SingleInstance::claim() {
    const QString folder = runtimeFolder();
    if (folder.isEmpty() || !QDir(folder).exists())
        return Claim::Unavailable;
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("/vexlo.lock"));
    // Only a dead holder makes a lock stale, never its age.
    lock->setStaleLockTime(0);
    // tryLock(0) does not wait; on success the lock moves into heldLock() so it outlasts this
    // call.
    if (lock->tryLock(0)) {
        heldLock() = std::move(lock);
        return Claim::Running;
    }
    // LockFailedError means a live process holds the lock; any other error is treated like having
    // no usable folder.
    return lock->error() == QLockFile::LockFailedError ? Claim::Another : Claim::Unavailable;
}

QString SingleInstance::socketPath() {
    return runtimeFolder() + QStringLiteral("/vexlo.sock");
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
}

// The length line counts UTF-8 bytes, not characters: a text of one "é" gives "url\n2\n" followed
// by its two bytes.
QByteArray SingleInstance::frame(Kind kind, const QString& text) {
    const QByteArray body = text.toUtf8();
    return QByteArray(kindName(kind)) + '\n' + QByteArray::number(body.size()) + '\n' + body;
}

bool SingleInstance::parse(const QByteArray& frame, Kind* kind, QString* text) {
    QByteArray name;
    QByteArray body;
    if (frameState(frame, &name, &body) != FrameState::Complete)
        return false;
    // The kind line must equal one of the four names exactly, so a complete frame of unknown kind
    // is still rejected.
    for (Kind candidate : {Kind::Activate, Kind::Url, Kind::Push, Kind::Page}) {
        if (name == kindName(candidate)) {
            *kind = candidate;
            *text = QString::fromUtf8(body);
            return true;
        }
    }
    return false;
}

bool SingleInstance::listen() {
    const QString path = socketPath();
    // Lets listen() succeed over a socket file left by a process that died, which would otherwise
    // block the path.
    QLocalServer::removeServer(path);
    m_server = std::make_unique<QLocalServer>();
    // The socket file is limited to this user; samePeerUser checks each connection again.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        qCWarning(lcInstance) << "cannot listen for other vexlo processes:" << m_server->errorString();
        // On failure the server is dropped, so accept() is never connected to it.
        m_server.reset();
        return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    // Drains every pending connection, as one newConnection may stand for several.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        if (!samePeerUser(socket)) {
            qCWarning(lcInstance) << "dropped a connection of another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        // The buffer and this flag are shared by the two lambdas below, which outlive this loop
        // pass; the flag makes take judge a connection once although it runs from both readyRead
        // and disconnected.
        auto handled = std::make_shared<bool>(false);
        // A peer that neither finishes nor closes is cut off; what it sent so far is not a message.
        QTimer::singleShot(kPeerTimeoutMs, socket, [socket] { socket->abort(); });
        // Handled as soon as its last byte is in, whatever the peer does afterwards.
        auto take = [this, socket, buffer, handled] {
            if (*handled)
                return;
            if (socket->isOpen())
                buffer->append(socket->readAll());
            switch (frameState(*buffer)) {
            case FrameState::Partial:
                return;
            case FrameState::Bad:
                qCWarning(lcInstance) << "dropped a message over" << kMaxMessageBytes << "bytes or of unknown form";
                break;
            case FrameState::Complete: {
                Kind kind = Kind::Activate;
                QString text;
                if (parse(*buffer, &kind, &text))
                    emit messageReceived(kind, text);
                else
                    qCWarning(lcInstance) << "dropped a message of unknown kind";
                break;
            }
            }
            *handled = true;
            buffer->clear();
            // After one verdict the connection is closed at once and any later bytes are never
            // read.
            socket->abort();
        };
        connect(socket, &QLocalSocket::readyRead, socket, take);
        connect(socket, &QLocalSocket::disconnected, this, [socket, buffer, handled, take] {
            // Judges what arrived before the close, so a peer that writes and disconnects at once
            // is still handled; bytes left unjudged after that were a frame cut short.
            take();
            if (!*handled && !buffer->isEmpty())
                qCWarning(lcInstance) << "dropped a message cut short";
            *handled = true;
            socket->deleteLater();
        });
    }
}

void SingleInstance::handOver(Kind kind, const QString& text) {
    const QByteArray message = frame(kind, text);
    // Checked before connecting, so an oversized message is never sent.
    if (message.size() > kMaxMessageBytes) {
        qCWarning(lcInstance) << "message too large to hand over";
        // A zero delay puts handOverFinished after handOver returns, as in every other outcome.
        QTimer::singleShot(0, this, [this] { finishHandOver(false); });
        return;
    }
    auto* socket = new QLocalSocket(this);
    m_client = socket;
    connect(socket, &QLocalSocket::connected, this, [socket, message] {
        socket->write(message);
        socket->disconnectFromServer(); // closes once everything is written
    });
    connect(socket, &QLocalSocket::disconnected, this, [this] { finishHandOver(true); });
    connect(socket, &QLocalSocket::errorOccurred, this, [this, socket](QLocalSocket::LocalSocketError error) {
        // The receiver closing after it read the message is the normal end; the disconnected
        // signal reports it as delivered.
        if (error == QLocalSocket::PeerClosedError)
            return;
        qCWarning(lcInstance) << "cannot reach the running vexlo:" << socket->errorString();
        finishHandOver(false);
    });
    // Fallback if no other signal ends the hand-over; a timeout after delivery changes nothing
    // because of the guard in finishHandOver.
    QTimer::singleShot(kPeerTimeoutMs, this, [this] { finishHandOver(false); });
    socket->connectToServer(socketPath());
}

void SingleInstance::finishHandOver(bool delivered) {
    // Whichever of disconnect, error, oversize or timeout comes first decides the single
    // handOverFinished.
    if (m_handOverDone)
        return;
    m_handOverDone = true;
    emit handOverFinished(delivered);
}

} // namespace vexlo::platform
