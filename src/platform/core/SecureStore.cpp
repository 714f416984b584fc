#include "SecureStore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace vexlo::platform {
namespace {

Q_LOGGING_CATEGORY(lcSecure, "vexlo.store")

struct MemoryBackend {
    QMutex mutex;
    QHash<QString, QString> values;
    bool available = true;
};

MemoryBackend& memory() {
    static MemoryBackend m;
    return m;
}

std::atomic<bool> g_useMemory{false};
std::atomic<int> g_timeoutMs{20000};

enum class Op { Read, Write, Remove };

SecureStore::Status statusFor(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError:
        return SecureStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return SecureStore::Status::NotFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return SecureStore::Status::AccessDenied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return SecureStore::Status::Unavailable;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        break;
    }
    return SecureStore::Status::Failed;
}

// libsecret answers "no bus" and "no keyring" with generic errors; tell them apart from other
// failures by their text so callers see that the service itself is missing.
SecureStore::Status refine(SecureStore::Status status, const QString& error) {
    if (status != SecureStore::Status::Failed)
        return status;
    static const char* const kMissing[] = {
        "org.freedesktop.secrets", "ServiceUnknown", "D-Bus", "DBus", "dbus", "bus address", "No such file",
        "Could not connect"};
    for (const char* m : kMissing) {
        if (error.contains(QLatin1String(m)))
            return SecureStore::Status::Unavailable;
    }
    return status;
}

SecureStore::Result runMemory(Op op, const QString& key, const QString& value) {
    MemoryBackend& m = memory();
    QMutexLocker lock(&m.mutex);
    if (!m.available)
        return {SecureStore::Status::Unavailable, {}, QStringLiteral("no secret service (memory backend)")};
    switch (op) {
    case Op::Read: {
        auto it = m.values.constFind(key);
        if (it == m.values.constEnd())
            return {SecureStore::Status::NotFound, {}, {}};
        return {SecureStore::Status::Ok, *it, {}};
    }
    case Op::Write:
        m.values.insert(key, value);
        return {SecureStore::Status::Ok, {}, {}};
    case Op::Remove:
        m.values.remove(key);
        return {SecureStore::Status::Ok, {}, {}};
    }
    return {};
}

SecureStore::Result runKeychain(Op op, const QString& key, const QString& value) {
    QKeychain::Job* job = nullptr;
    const QString service = SecureStore::serviceName();
    switch (op) {
    case Op::Read:
        job = new QKeychain::ReadPasswordJob(service);
        break;
    case Op::Write: {
        auto* write = new QKeychain::WritePasswordJob(service);
        write->setTextData(value);
        job = write;
        break;
    }
    case Op::Remove:
        job = new QKeychain::DeletePasswordJob(service);
        break;
    }
    // The plaintext fallback would put the secret into a settings file: never.
    job->setInsecureFallback(false);
    job->setAutoDelete(false);
    job->setKey(key);

    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(g_timeoutMs.load());
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!finished) {
        // The job may still finish later; it cleans up after itself then.
        job->setAutoDelete(true);
        qCWarning(lcSecure) << "secure store did not answer in time, key" << key;
        return {SecureStore::Status::Failed, {}, QStringLiteral("timed out")};
    }

    SecureStore::Result result;
    result.status = refine(statusFor(job->error()), job->errorString());
    if (op == Op::Remove && result.status == SecureStore::Status::NotFound)
        result.status = SecureStore::Status::Ok;
    if (!result.ok())
        result.error = job->errorString();
    if (result.ok() && op == Op::Read)
        result.value = static_cast<QKeychain::ReadPasswordJob*>(job)->textData();
    job->deleteLater();
    if (result.status != SecureStore::Status::Ok && result.status != SecureStore::Status::NotFound)
        qCWarning(lcSecure) << "secure store failed for key" << key << SecureStore::statusName(result.status)
                            << result.error;
    return result;
}

SecureStore::Result run(Op op, const QString& key, const QString& value) {
    if (g_useMemory.load())
        return runMemory(op, key, value);
    // Keychain jobs live on the main thread's event loop; a call from another thread waits there.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return {SecureStore::Status::Unavailable, {}, QStringLiteral("no application object")};
    if (QThread::currentThread() != app->thread()) {
        SecureStore::Result result;
        QMetaObject::invokeMethod(
            app, [&] { result = runKeychain(op, key, value); }, Qt::BlockingQueuedConnection);
        return result;
    }
    return runKeychain(op, key, value);
}

} // namespace

QString SecureStore::serviceName() {
    return QStringLiteral("vexlo");
}

SecureStore::Result SecureStore::read(const QString& key) {
    return run(Op::Read, key, {});
}

SecureStore::Result SecureStore::write(const QString& key, const QString& value) {
    return run(Op::Write, key, value);
}

SecureStore::Result SecureStore::remove(const QString& key) {
    return run(Op::Remove, key, {});
}

void SecureStore::useKeychainBackend() {
    g_useMemory = false;
}

void SecureStore::useMemoryBackend() {
    g_useMemory = true;
}

bool SecureStore::usesMemoryBackend() {
    return g_useMemory.load();
}

void SecureStore::setMemoryBackendAvailable(bool available) {
    MemoryBackend& m = memory();
    QMutexLocker lock(&m.mutex);
    m.available = available;
}

void SecureStore::clearMemoryBackend() {
    MemoryBackend& m = memory();
    QMutexLocker lock(&m.mutex);
    m.values.clear();
    m.available = true;
}

void SecureStore::setTimeoutMs(int ms) {
    g_timeoutMs = ms > 0 ? ms : 1;
}

const char* SecureStore::statusName(Status status) {
    switch (status) {
    case Status::Ok:
        return "ok";
    case Status::NotFound:
        return "not found";
    case Status::Unavailable:
        return "unavailable";
    case Status::AccessDenied:
        return "access denied";
    case Status::Failed:
        return "failed";
    }
    return "failed";
}

} // namespace vexlo::platform
