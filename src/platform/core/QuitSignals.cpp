/*
 * Carries SIGINT and SIGTERM into the Qt event loop through a non-blocking socket pair. The
 * constructor makes the pair, installs one handler for both signals while saving the replaced
 * actions, and watches the read end with a socket notifier. The handler writes one byte per
 * delivered signal; readPending drains every byte and emits received for each. The state lives in
 * file-scope globals, so only one instance can be installed; the destructor restores the saved
 * actions and closes both ends.
 */
#include "QuitSignals.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(lcQuitSignals, "vexlo.platform.signals")

namespace vexlo::platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

// Written by the handler, read by the main thread. -1 while no instance is installed.
volatile sig_atomic_t g_writeEnd = -1;
// Used only on the main thread, so unlike the write end it needs no sig_atomic_t.
int g_readEnd = -1;
struct sigaction g_previous[std::size(kSignals)];

extern "C" void onQuitSignal(int number) {
    // Saved and restored because write may change errno under code the signal interrupted.
    const int savedErrno = errno;
    const int fd = g_writeEnd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        // Non-blocking: with the socket full, signals already waiting to be read say the same.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void closeEnds() {
    // Cleared before closing, so a handler running now sees -1 rather than a closed or reused
    // descriptor.
    const int writeEnd = g_writeEnd;
    g_writeEnd = -1;
    if (writeEnd >= 0)
        ::close(writeEnd);
    if (g_readEnd >= 0)
        ::close(g_readEnd);
    g_readEnd = -1;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    // This instance then keeps a null notifier: isInstalled() is false and its destructor does
    // nothing.
    if (g_readEnd >= 0) {
        qCWarning(lcQuitSignals) << "quit signals are already watched";
        return;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) {
        qCWarning(lcQuitSignals) << "no socket for quit signals:" << std::strerror(errno);
        return;
    }
    g_readEnd = ends[0];
    g_writeEnd = ends[1];

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls elsewhere in the process carry on as if nothing had happened.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (::sigaction(kSignals[i], &action, &g_previous[i]) != 0) {
            qCWarning(lcQuitSignals) << "could not watch signal" << kSignals[i] << std::strerror(errno);
            // On failure at index i, only the first i signals were changed, so only those get
            // their saved actions back.
            for (std::size_t j = 0; j < i; ++j)
                ::sigaction(kSignals[j], &g_previous[j], nullptr);
            closeEnds();
            return;
        }
    }
    m_notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPending);
}

QuitSignals::~QuitSignals() {
    if (!m_notifier)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    // The notifier goes before the descriptor it watches is closed.
    delete m_notifier;
    m_notifier = nullptr;
    closeEnds();
}

void QuitSignals::readPending() {
    QByteArray numbers;
    char bytes[16];
    for (;;) {
        // Reads until the socket is empty (EAGAIN on the non-blocking end), so the notifier is not
        // triggered again by leftovers.
        const ssize_t count = ::read(g_readEnd, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        numbers.append(bytes, count);
    }
    // A receiver may end this object.
    const QPointer<QuitSignals> self(this);
    for (const char number : std::as_const(numbers)) {
        // Once this object is gone, the bytes still unreported are dropped.
        if (!self)
            return;
        emit received(static_cast<unsigned char>(number));
    }
}

} // namespace vexlo::platform
