/*
 * Runs one fingerprint verification at a time against the fprint D-Bus service as a chain of
 * asynchronous calls: evaluate asks for the default device, onDevice lists its enrolled fingers,
 * onFingers claims it, and onClaimed subscribes to VerifyStatus and starts verifying. After that,
 * onStatus decides from each status whether to succeed, rescan or give up. Every call of the chain
 * goes through step, which drops replies that arrive after the attempt's generation has moved on.
 * finish is the single exit: it sends VerifyStop then Release for a claimed reader and posts the
 * result to the main queue.
 */
#include "Biometrics.h"

#include "MainQueue.h"

#include <vexlo/Settings.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>

namespace vexlo::platform {

namespace {

Q_LOGGING_CATEGORY(lcBio, "vexlo.biometrics")

const QString kAnyFinger = QStringLiteral("any");
// Statuses after which the reader simply wants the finger again.
const QStringList kRetryStatuses = {QStringLiteral("verify-retry-scan"), QStringLiteral("verify-swipe-too-short"),
                                    QStringLiteral("verify-finger-not-centered"),
                                    QStringLiteral("verify-remove-and-retry")};

} // namespace

Biometrics::Biometrics(QObject* parent) : QObject(parent) {}

Biometrics* Biometrics::instance() {
    // Created once on first use and parented to the application object, so every caller shares one
    // set of attempt state.
    static Biometrics* biometrics = new Biometrics(QCoreApplication::instance());
    return biometrics;
}

QDBusConnection Biometrics::bus() {
    // The override exists only in builds where the settings flag is set; otherwise this always
    // answers the system bus.
    if constexpr (settings::kAllowSandboxOverrides) {
        const QString address = qEnvironmentVariable(kBusOverrideVariable);
        if (!address.isEmpty())
            return QDBusConnection::connectToBus(address, QStringLiteral("vexlo-biometrics-bus"));
    }
    return QDBusConnection::systemBus();
}

void Biometrics::evaluate(Done done, const QObject* context) {
    // A second request while one runs gets Failed, posted so that done never runs inside the
    // caller's own evaluate call. The guard drops the answer only when a non-null context has
    // since been destroyed; a null context always gets it.
    if (m_running) {
        QPointer<const QObject> guard(context);
        const bool hasContext = context != nullptr;
        MainQueue::post([done = std::move(done), guard, hasContext] {
            if (done && (!hasContext || guard))
                done(Result::Failed);
        });
        return;
    }
    // Resets all per-attempt state; the generation bump makes any reply still pending from an
    // earlier attempt fail the check in step.
    m_running = true;
    m_claimed = false;
    m_verifying = false;
    m_noMatches = 0;
    m_device.clear();
    ++m_generation;
    m_done = std::move(done);
    m_context = context;
    m_hasContext = context != nullptr;
    emit evaluationStarted();

    QDBusConnection connection = bus();
    // Even this immediate failure goes through finish, so the result is still posted rather than
    // delivered inside evaluate.
    if (!connection.isConnected()) {
        qCInfo(lcBio) << "no bus for the fingerprint service";
        finish(Result::NotAvailable);
        return;
    }
    // A service that goes away mid-verify ends the attempt; there is nothing left to release.
    delete m_watcher;
    // Replacing the previous attempt's watcher keeps a single unregistration handler connected.
    m_watcher = new QDBusServiceWatcher(QString::fromLatin1(kService), connection,
                                        QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        if (!m_running)
            return;
        qCInfo(lcBio) << "fingerprint service went away";
        // Clearing m_claimed first stops finish from sending VerifyStop and Release to a service
        // that has already gone.
        m_claimed = false;
        m_verifying = false;
        finish(Result::NotAvailable);
    });
    step(QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kManagerPath),
                                        QString::fromLatin1(kManagerInterface), QStringLiteral("GetDefaultDevice")),
         [this](const QDBusMessage& reply) { onDevice(reply); });
}

// Asks the same two questions as evaluate but never claims the reader, and touches none of the
// attempt state, so it can run alongside a running evaluation.
void Biometrics::checkAvailable(std::function<void(bool)> done, const QObject* context) {
    QPointer<const QObject> guard(context);
    const bool hasContext = context != nullptr;
    // Same delivery rule as finish: dropped only when a non-null context has been destroyed.
    auto answer = [done = std::move(done), guard, hasContext](bool available) {
        if (done && (!hasContext || guard))
            done(available);
    };
    QDBusConnection connection = bus();
    if (!connection.isConnected()) {
        // Posted even here, so the answer always arrives after checkAvailable has returned.
        MainQueue::post([answer] { answer(false); });
        return;
    }
    const QString service = QString::fromLatin1(kService);
    auto* device =
        new QDBusPendingCallWatcher(connection.asyncCall(QDBusMessage::createMethodCall(
                                        service, QString::fromLatin1(kManagerPath),
                                        QString::fromLatin1(kManagerInterface), QStringLiteral("GetDefaultDevice"))),
                                    this);
    // The connection and service are captured by value because this handler issues the second call
    // long after checkAvailable has returned.
    connect(device, &QDBusPendingCallWatcher::finished, this, [this, device, connection, service, answer]() mutable {
        device->deleteLater();
        const QDBusMessage reply = device->reply();
        // An error reply, a reply without arguments and an empty object path all count as no
        // reader.
        const QString path = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                                 ? qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path()
                                 : QString();
        if (path.isEmpty()) {
            answer(false);
            return;
        }
        auto* fingers = new QDBusPendingCallWatcher(
            connection.asyncCall(QDBusMessage::createMethodCall(service, path, QString::fromLatin1(kDeviceInterface),
                                                                QStringLiteral("ListEnrolledFingers"))
                                 << QString()),
            this);
        connect(fingers, &QDBusPendingCallWatcher::finished, this, [fingers, answer] {
            fingers->deleteLater();
            const QDBusMessage r = fingers->reply();
            // True only for a successful reply whose first argument is a non-empty list of finger
            // names.
            answer(r.type() == QDBusMessage::ReplyMessage && !r.arguments().isEmpty() &&
                   !r.arguments().constFirst().toStringList().isEmpty());
        });
    });
}

// Sends one call of the chain and hands its reply to next, but only while the attempt that sent it
// is still running.
void Biometrics::step(const QDBusMessage& call, std::function<void(const QDBusMessage&)> next) {
    auto* watcher = new QDBusPendingCallWatcher(bus().asyncCall(call), this);
    // evaluate and finish both increment m_generation, so a reply from a cancelled or finished
    // attempt no longer matches this value.
    const quint64 generation = m_generation;
    // Recorded at send time because the reply alone does not tell that it answered a Claim.
    const bool claim = call.member() == QLatin1String("Claim");
    const QString device = call.path();
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, generation, claim, device, next = std::move(next)] {
                watcher->deleteLater();
                if (generation != m_generation || !m_running) {
                    // The attempt ended (cancelled) while the reader was being claimed: a claim
                    // granted now is given straight back, or the reader stays taken.
                    if (claim && watcher->reply().type() == QDBusMessage::ReplyMessage)
                        bus().asyncCall(QDBusMessage::createMethodCall(QString::fromLatin1(kService), device,
                                                                       QString::fromLatin1(kDeviceInterface),
                                                                       QStringLiteral("Release")));
                    return;
                }
                // next also receives error replies; each handler checks the reply type itself.
                next(watcher->reply());
            });
}

void Biometrics::onDevice(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcBio) << "no fingerprint reader:" << reply.errorName();
        finish(Result::NotAvailable);
        return;
    }
    // A reply whose object path is empty also ends the attempt as NotAvailable.
    m_device = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    if (m_device.isEmpty()) {
        finish(Result::NotAvailable);
        return;
    }
    step(QDBusMessage::createMethodCall(QString::fromLatin1(kService), m_device, QString::fromLatin1(kDeviceInterface),
                                        QStringLiteral("ListEnrolledFingers"))
             << QString(),
         [this](const QDBusMessage& r) { onFingers(r); });
}

void Biometrics::onFingers(const QDBusMessage& reply) {
    // Failing here ends the attempt before the reader is claimed, so nothing has to be released.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty() ||
        reply.arguments().constFirst().toStringList().isEmpty()) {
        qCInfo(lcBio) << "no enrolled finger:" << reply.errorName();
        finish(Result::NotAvailable);
        return;
    }
    // From the moment this reply is accepted, finish owes the service a VerifyStop and a Release.
    step(QDBusMessage::createMethodCall(QString::fromLatin1(kService), m_device, QString::fromLatin1(kDeviceInterface),
                                        QStringLiteral("Claim"))
             << QString(),
         [this](const QDBusMessage& r) { onClaimed(r); });
}

void Biometrics::onClaimed(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCInfo(lcBio) << "could not claim the reader:" << reply.errorName();
        finish(Result::NotAvailable);
        return;
    }
    // Set before anything else, so any later finish releases the reader.
    m_claimed = true;
    // Subscribing before VerifyStart means no status sent right after the start is missed.
    connectStatus(true);
    startVerify();
}

void Biometrics::startVerify() {
    // Set before the call, so statuses that arrive ahead of VerifyStart's reply are already
    // accepted by statusSignal.
    m_verifying = true;
    step(QDBusMessage::createMethodCall(QString::fromLatin1(kService), m_device, QString::fromLatin1(kDeviceInterface),
                                        QStringLiteral("VerifyStart"))
             << kAnyFinger,
         [this](const QDBusMessage& r) {
             if (r.type() != QDBusMessage::ReplyMessage) {
                 qCInfo(lcBio) << "verify did not start:" << r.errorName();
                 m_verifying = false;
                 finish(Result::NotAvailable);
                 return;
             }
             // Emitted only once the service has accepted VerifyStart, and again on each restart
             // after a done no-match or retry status.
             emit verifying();
         });
}

// QDBusConnection takes the old string-based SLOT; disconnect must be given the same arguments to
// match the earlier connect.
void Biometrics::connectStatus(bool on) {
    QDBusConnection connection = bus();
    const QString service = QString::fromLatin1(kService);
    const QString iface = QString::fromLatin1(kDeviceInterface);
    if (on)
        connection.connect(service, m_device, iface, QStringLiteral("VerifyStatus"), this,
                           SLOT(statusSignal(QString, bool)));
    else
        connection.disconnect(service, m_device, iface, QStringLiteral("VerifyStatus"), this,
                              SLOT(statusSignal(QString, bool)));
}

void Biometrics::statusSignal(const QString& result, bool done) {
    // Statuses between attempts, or while a VerifyStop and VerifyStart pair is in flight, are
    // dropped.
    if (!m_running || !m_verifying)
        return;
    onStatus(result, done);
}

void Biometrics::onStatus(const QString& result, bool done) {
    if (result == QLatin1String("verify-match")) {
        finish(Result::Success);
        return;
    }
    const bool noMatch = result == QLatin1String("verify-no-match");
    // Any status that is not a match, a no-match or one of the retry statuses ends the attempt as
    // NotAvailable.
    if (!noMatch && !kRetryStatuses.contains(result)) {
        qCInfo(lcBio) << "verify ended:" << result;
        finish(Result::NotAvailable);
        return;
    }
    if (!noMatch)
        emit retryScan(result);
    // Until the service marks the verify done, the same scan continues and the reader waits for
    // the finger again.
    if (!done)
        return;
    // Only done no-matches are counted: with kMaxNoMatches at 3, the first and second restart the
    // scan and the third ends the attempt as Failed. Retry statuses never count.
    if (noMatch && ++m_noMatches >= kMaxNoMatches) {
        finish(Result::Failed);
        return;
    }
    // The service ended this verify: stop it and start the next scan.
    m_verifying = false;
    // VerifyStart is sent only after VerifyStop's reply arrives, whether that reply succeeded or
    // failed.
    step(QDBusMessage::createMethodCall(QString::fromLatin1(kService), m_device, QString::fromLatin1(kDeviceInterface),
                                        QStringLiteral("VerifyStop")),
         [this](const QDBusMessage&) { startVerify(); });
}

void Biometrics::finish(Result result) {
    // A second finish (service gone, a late status, cancel) after the first has no effect.
    if (!m_running)
        return;
    m_running = false;
    ++m_generation;
    // An empty device means the status signal was never subscribed.
    if (!m_device.isEmpty())
        connectStatus(false);
    if (m_claimed) {
        // Stop, then release, in that order and whatever ended the attempt.
        const QString service = QString::fromLatin1(kService);
        const QString iface = QString::fromLatin1(kDeviceInterface);
        QDBusConnection connection = bus();
        // Captured by value because the next evaluate clears m_device before these replies arrive.
        const QString device = m_device;
        auto release = [connection, service, device, iface]() mutable {
            connection.asyncCall(QDBusMessage::createMethodCall(service, device, iface, QStringLiteral("Release")));
        };
        auto* stop = new QDBusPendingCallWatcher(
            connection.asyncCall(QDBusMessage::createMethodCall(service, device, iface, QStringLiteral("VerifyStop"))),
            this);
        // Release is sent when VerifyStop's reply arrives, error or not, so the service always
        // receives the stop first.
        connect(stop, &QDBusPendingCallWatcher::finished, this, [stop, release]() mutable {
            stop->deleteLater();
            release();
        });
    }
    m_claimed = false;
    m_verifying = false;
    // Emptying m_done here means nothing from this attempt can call it a second time.
    Done done = std::move(m_done);
    m_done = nullptr;
    const QPointer<const QObject> guard = m_context;
    const bool hasContext = m_hasContext;
    // Never inside the caller's own call, and always on the main thread.
    MainQueue::post([done = std::move(done), guard, hasContext, result] {
        if (done && (!hasContext || guard))
            done(result);
    });
}

void Biometrics::cancel() {
    // Nothing happens when no verification is running.
    if (m_running)
        finish(Result::UserCancel);
}

} // namespace vexlo::platform
