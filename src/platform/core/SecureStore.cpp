#include "SecureStore.h"

#include <qt6keychain/keychain.h>

#include <vexlo/Settings.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QHash>
#include <QLibrary>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vexlo::platform {
namespace {

Q_LOGGING_CATEGORY(lcSecure, "vexlo.store")

using State = SecureStore::State;
using Status = SecureStore::Status;
using Result = SecureStore::Result;

enum class Op { Read, Write, Remove };

// One key as this run knows it. `generation` tells a load's answer whether a write came after it.
struct Entry {
    State state = State::NotLoaded;
    QString value;
    quint64 generation = 0;
    bool setAside = false; // Unknown on purpose: not read again until this run writes it
};

struct Waiter {
    QSet<QString> keys;
    std::function<void()> done;
    QPointer<const QObject> context;
    bool hasContext = false;
};

struct WriteWaiter {
    std::function<void()> done;
    QPointer<const QObject> context;
    bool hasContext = false;
};

struct Loaded {
    QMutex mutex;
    QHash<QString, Entry> entries;
    std::vector<std::shared_ptr<Waiter>> waiters;
    quint64 counter = 0;
    int pendingWrites = 0;
    std::vector<WriteWaiter> writeWaiters;
};

struct Fault {
    Status status = Status::Failed;
    int times = 0;
    QString error;
};

struct Faults {
    QMutex mutex;
    QHash<QString, Fault> reads;
    QHash<QString, Fault> writes;
    QHash<QString, Fault> removals;
    std::function<void(const QString&, const Result&)> writeAnswered;
};

Faults& faults() {
    static Faults f;
    return f;
}

Loaded& loaded() {
    static Loaded l;
    return l;
}

struct MemoryBackend {
    QMutex mutex;
    QHash<QString, QString> values;
    bool available = true;
    bool late = false;
    std::deque<std::function<void()>> held;
};

MemoryBackend& memory() {
    static MemoryBackend m;
    return m;
}

std::atomic<bool> g_useMemory{false};
std::atomic<int> g_timeoutMs{20000};
std::atomic<int> g_retryPauseMs{300};

// A failed read is asked again before the key is left unknown: a keyring that did not answer in
// time is asked once more, anything else up to three times in all.
constexpr int kReadAttempts = 3;
constexpr int kTimedOutReadAttempts = 2;
const QString kTimedOut = QStringLiteral("timed out");

// Keys may carry a phone number ("passwordGlock" + number): logs show them without their digits.
QString printableKey(const QString& key) {
    QString out = key;
    for (QChar& c : out) {
        if (c.isDigit())
            c = QLatin1Char('*');
    }
    return out;
}

Status statusFor(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError:
        return Status::Ok;
    case QKeychain::EntryNotFound:
        return Status::NotFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return Status::AccessDenied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return Status::Unavailable;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        break;
    }
    return Status::Failed;
}

// How QtKeychain and libsecret word a Secret Service that is not there to ask: no session bus (none
// named, nobody listening at its address, none to start), or nobody owning the service's name. They
// come as generic errors; asking again will not find one.
bool serviceMissingText(const QString& error) {
    static const char* const kMissing[] = {
        "org.freedesktop.DBus.Error.ServiceUnknown", // nobody owns org.freedesktop.secrets
        "org.freedesktop.DBus.Error.NameHasNoOwner",
        "was not provided by any .service files",
        "Could not connect:",            // GDBus: nothing at the bus address ("No such file or directory")
        "Failed to connect to socket",   // libdbus: the same
        "Not connected to D-Bus server", // Qt's bus connection: the same
        "autolaunch",                    // no address, and no X11 session to find one
        "bus address",                   // libdbus: no address known
        "no session bus",                // ours, from the lock query
    };
    for (const char* m : kMissing) {
        if (error.contains(QLatin1String(m), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

Status refine(Status status, const QString& error) {
    if (status == Status::Failed && serviceMissingText(error))
        return Status::Unavailable;
    return status;
}

Result runMemory(Op op, const QString& key, const QString& value) {
    MemoryBackend& m = memory();
    QMutexLocker lock(&m.mutex);
    if (!m.available)
        return {Status::Unavailable, {}, QStringLiteral("no secret service (memory backend)")};
    switch (op) {
    case Op::Read: {
        auto it = m.values.constFind(key);
        if (it == m.values.constEnd())
            return {Status::NotFound, {}, {}};
        return {Status::Ok, *it, {}};
    }
    case Op::Write:
        m.values.insert(key, value);
        return {Status::Ok, {}, {}};
    case Op::Remove:
        m.values.remove(key);
        return {Status::Ok, {}, {}};
    }
    return {};
}

// Names of the bus answers that say no Secret Service is there to ask: the answer came from another
// keychain QtKeychain uses, which has no such lock to ask about.
bool noSecretService(const QString& name) {
    return name == u"org.freedesktop.DBus.Error.UnknownMethod" ||
           name == u"org.freedesktop.DBus.Error.ServiceUnknown" || name == u"org.freedesktop.DBus.Error.NameHasNoOwner";
}

// Whether the default collection, where new entries go, is locked.
void askDefaultCollection(const Result& notFound, std::function<void(const Result&)> answer) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, g_timeoutMs.load()));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [notFound, answer = std::move(answer)](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         const QDBusPendingReply<QDBusVariant> reply = *done;
                         if (reply.isError()) {
                             const QString name = reply.error().name();
                             // No default collection: nothing was ever stored there.
                             if (name == u"org.freedesktop.Secret.Error.NoSuchObject" ||
                                 name == u"org.freedesktop.DBus.Error.UnknownObject" || noSecretService(name))
                                 answer(notFound);
                             else
                                 answer({Status::Failed, {}, QStringLiteral("could not ask the keyring: ") + name});
                             return;
                         }
                         if (reply.value().variant().toBool())
                             answer({Status::Locked, {}, QStringLiteral("the keyring is locked")});
                         else
                             answer(notFound);
                     });
}

// QtKeychain reports an entry of a locked collection as "not found". Before a load takes that for
// an empty keyring, the Secret Service is asked about the entry itself, wherever it is kept (a
// locked collection still answers a search by attributes), and then whether the default collection
// is locked: an entry found, a locked collection, or no clear answer leaves the key unknown; only
// no such entry in an unlocked or missing collection confirms that nothing is stored.
void confirmNotFound(const QString& key, const Result& notFound, std::function<void(const Result&)> answer) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        answer({Status::Unavailable, {}, QStringLiteral("no session bus to confirm a missing entry")});
        return;
    }
    static const bool registered = [] {
        qDBusRegisterMetaType<QMap<QString, QString>>();
        return true;
    }();
    Q_UNUSED(registered);
    // The attributes QtKeychain gives its entries.
    const QMap<QString, QString> attributes{{QStringLiteral("server"), SecureStore::serviceName()},
                                            {QStringLiteral("user"), key}};
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    call << QVariant::fromValue(attributes);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, g_timeoutMs.load()));
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher,
        [notFound, answer = std::move(answer)](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = *done;
            if (reply.isError()) {
                const QString name = reply.error().name();
                if (noSecretService(name))
                    answer(notFound);
                else
                    answer({Status::Failed, {}, QStringLiteral("could not ask the keyring: ") + name});
                return;
            }
            if (!reply.argumentAt<1>().isEmpty()) {
                answer({Status::Locked, {}, QStringLiteral("the entry is in a locked collection")});
                return;
            }
            if (!reply.argumentAt<0>().isEmpty()) {
                answer({Status::Failed, {}, QStringLiteral("the keyring holds the entry but did not give it")});
                return;
            }
            askDefaultCollection(notFound, answer);
        });
}

// Tests: an answer the keyring is not asked for.
[[maybe_unused]] bool answerFault(QHash<QString, Fault> Faults::*table, const QString& key,
                                  const std::function<void(const Result&)>& answer) {
    Result result;
    {
        Faults& f = faults();
        QMutexLocker lock(&f.mutex);
        auto it = (f.*table).find(key);
        if (it == (f.*table).end() || it->times <= 0)
            return false;
        --it->times;
        result = {it->status, {}, it->error.isEmpty() ? QStringLiteral("refused by the test") : it->error};
    }
    answer(result);
    return true;
}

void postToMain(std::function<void()> work);

// The keyring's conversation (QtKeychain, libsecret and the bus calls around them) runs on a thread of
// its own with its own event loop. libsecret moves one step each time its thread's loop turns: on the
// main thread every step waited for the launch's window work and first frame, and the home for them.
// Callers still hear every answer on the main thread.
struct KeyringThread {
    QMutex mutex;
    QThread* thread = nullptr;
    QObject* context = nullptr; // lives in `thread`: what work is queued to
    bool ended = false;
};

KeyringThread& keyringThread() {
    static KeyringThread k;
    return k;
}

// GIO ends the process (SIGTERM) when the session bus goes away, as soon as the loop of the thread that
// connected sees it, and the keyring thread's loop always runs. Without its bus the store answers
// "unavailable" instead, and the app runs on.
void keepRunningWithoutTheBus() {
    QLibrary gio(QStringLiteral("gio-2.0"), 0);
    using GetBus = void* (*)(int, void*, void**);
    using SetExitOnClose = void (*)(void*, int);
    using FreeError = void (*)(void*);
    const auto getBus = reinterpret_cast<GetBus>(gio.resolve("g_bus_get_sync"));
    const auto setExitOnClose = reinterpret_cast<SetExitOnClose>(gio.resolve("g_dbus_connection_set_exit_on_close"));
    const auto freeError = reinterpret_cast<FreeError>(gio.resolve("g_error_free"));
    if (!getBus || !setExitOnClose || !freeError)
        return;
    void* error = nullptr;
    constexpr int kSessionBus = 2; // G_BUS_TYPE_SESSION
    // The reference is kept for the run: the shared connection lives only while someone holds it,
    // and libsecret must find this one, not make a new one that would end the process again.
    if (void* bus = getBus(kSessionBus, nullptr, &error))
        setExitOnClose(bus, 0);
    if (error)
        freeError(error);
}

// At the application object's end: the thread's loop stops and the thread is joined. Keyring work
// asked for after that is dropped, as the application's own queued work is.
void endKeyringThread() {
    KeyringThread& k = keyringThread();
    QThread* thread = nullptr;
    {
        QMutexLocker lock(&k.mutex);
        k.ended = true;
        thread = std::exchange(k.thread, nullptr);
        k.context = nullptr;
    }
    if (!thread)
        return;
    thread->quit();
    // Its loop answers a quit at once; a thread held in a call of a library is left to the exit.
    if (thread->wait(QDeadlineTimer(5000))) {
        delete thread;
        return;
    }
    qCWarning(lcSecure) << "the keyring's thread is held in a call; it ends with the process";
    QMutexLocker lock(&k.mutex);
    k.thread = thread;
}

void onKeyringThread(std::function<void()> work) {
    KeyringThread& k = keyringThread();
    QMutexLocker lock(&k.mutex);
    if (k.ended || !QCoreApplication::instance())
        return;
    if (!k.thread) {
        k.thread = new QThread;
        k.thread->setObjectName(QStringLiteral("vexlo-keyring"));
        k.context = new QObject;
        k.context->moveToThread(k.thread);
        QObject::connect(k.thread, &QThread::finished, k.context, &QObject::deleteLater);
        k.thread->start();
        qAddPostRoutine(endKeyringThread);
        QMetaObject::invokeMethod(k.context, keepRunningWithoutTheBus, Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(k.context, std::move(work), Qt::QueuedConnection);
}

void runKeychainHere(Op op, const QString& key, const QString& value, std::function<void(const Result&)> answer);

// Main thread; so is `answer`. Whichever comes first, the keyring's answer or the time limit,
// answers and the other is ignored: the limit is kept here, so that it holds even while the keyring
// thread is held in a call that does not return.
void runKeychain(Op op, const QString& key, const QString& value, std::function<void(const Result&)> answer) {
    auto answered = std::make_shared<bool>(false);
    auto once = [answered, answer = std::move(answer)](const Result& result) {
        if (*answered)
            return;
        *answered = true;
        answer(result);
    };
    QTimer::singleShot(g_timeoutMs.load(), QCoreApplication::instance(), [once, answered, key] {
        if (*answered)
            return;
        qCWarning(lcSecure) << "secure store did not answer in time, key" << printableKey(key);
        once({Status::Failed, {}, kTimedOut});
    });
    auto onMain = [once](const Result& result) { postToMain([once, result] { once(result); }); };
    onKeyringThread([op, key, value, onMain] { runKeychainHere(op, key, value, onMain); });
}

// On the keyring thread.
void runKeychainHere(Op op, const QString& key, const QString& value, std::function<void(const Result&)> answer) {
    if constexpr (settings::kAllowSandboxOverrides) {
        QHash<QString, Fault> Faults::*table = op == Op::Read    ? &Faults::reads
                                               : op == Op::Write ? &Faults::writes
                                                                 : &Faults::removals;
        if (answerFault(table, key, answer))
            return;
    }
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
    job->setAutoDelete(true);
    job->setKey(key);

    QObject::connect(job, &QKeychain::Job::finished, [answer, op, key](QKeychain::Job* finished) {
        Result result;
        result.status = refine(statusFor(finished->error()), finished->errorString());
        if (op == Op::Remove && result.status == Status::NotFound)
            result.status = Status::Ok;
        if (!result.ok())
            result.error = finished->errorString();
        if (result.ok() && op == Op::Read)
            result.value = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
        if (op == Op::Read && result.status == Status::NotFound) {
            confirmNotFound(key, result, answer);
            return;
        }
        answer(result);
    });
    job->start();
}

void onMainThread(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    if (app)
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void postToMain(std::function<void()> work) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

bool worthAnotherRead(const Result& result, int attempt) {
    switch (result.status) {
    case Status::Ok:
    case Status::NotFound:
    case Status::AccessDenied: // the user said no: not asked again behind their back
    case Status::Locked:       // stays so until the user unlocks it
        return false;
    default:
        break;
    }
    if (serviceMissingText(result.error))
        return false;
    return attempt < (result.error == kTimedOut ? kTimedOutReadAttempts : kReadAttempts);
}

void readKeychain(const QString& key, std::function<void(const Result&)> answer, int attempt) {
    runKeychain(Op::Read, key, {}, [key, answer = std::move(answer), attempt](const Result& result) {
        if (!worthAnotherRead(result, attempt)) {
            answer(result);
            return;
        }
        qCInfo(lcSecure) << "reading" << printableKey(key) << "failed (" << SecureStore::statusName(result.status)
                         << result.error << "), trying again";
        QTimer::singleShot(g_retryPauseMs.load(), QCoreApplication::instance(),
                           [key, answer, attempt] { readKeychain(key, answer, attempt + 1); });
    });
}

// Main thread. The answer always comes later, from the event loop.
void startJob(Op op, const QString& key, const QString& value, std::function<void(const Result&)> answer) {
    if (!g_useMemory.load()) {
        if (op == Op::Read)
            readKeychain(key, std::move(answer), 1);
        else
            runKeychain(op, key, value, std::move(answer));
        return;
    }
    auto task = [op, key, value, answer = std::move(answer)] { answer(runMemory(op, key, value)); };
    MemoryBackend& m = memory();
    QMutexLocker lock(&m.mutex);
    if (m.late) {
        m.held.push_back(std::move(task));
        return;
    }
    lock.unlock();
    postToMain(std::move(task));
}

// A key left Loading: the loads waiting for it may be done.
void settle(const QString& key) {
    std::vector<std::shared_ptr<Waiter>> finished;
    {
        Loaded& l = loaded();
        QMutexLocker lock(&l.mutex);
        for (auto it = l.waiters.begin(); it != l.waiters.end();) {
            (*it)->keys.remove(key);
            if ((*it)->keys.isEmpty()) {
                finished.push_back(*it);
                it = l.waiters.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& waiter : finished) {
        postToMain([waiter] {
            if (waiter->done && (!waiter->hasContext || waiter->context))
                waiter->done();
        });
    }
}

void loadAnswered(const QString& key, quint64 generation, const Result& result) {
    bool unknown = false;
    {
        Loaded& l = loaded();
        QMutexLocker lock(&l.mutex);
        auto it = l.entries.find(key);
        // A write, a removal or a fresh start since the load asked has the last word.
        if (it == l.entries.end() || it->generation != generation || it->state != State::Loading)
            return;
        switch (result.status) {
        case Status::Ok:
            it->state = State::Known;
            it->value = result.value;
            break;
        case Status::NotFound:
            it->state = State::NotFound;
            it->value.clear();
            break;
        default:
            it->state = State::Unknown;
            it->value.clear();
            unknown = true;
            break;
        }
    }
    if (unknown)
        qCWarning(lcSecure) << "could not load" << printableKey(key)
                            << "from the secure store:" << SecureStore::statusName(result.status) << result.error;
    settle(key);
}

// One write or removal fewer on its way: those waiting for none run once the count is zero.
void writeAnswered() {
    std::vector<WriteWaiter> ready;
    {
        Loaded& l = loaded();
        QMutexLocker lock(&l.mutex);
        if (l.pendingWrites > 0)
            --l.pendingWrites;
        if (l.pendingWrites == 0)
            ready.swap(l.writeWaiters);
    }
    for (WriteWaiter& waiter : ready) {
        postToMain([waiter] {
            if (waiter.done && (!waiter.hasContext || waiter.context))
                waiter.done();
        });
    }
}

void store(Op op, const QString& key, const QString& value, SecureStore::Completion done, const QObject* context) {
    {
        Loaded& l = loaded();
        QMutexLocker lock(&l.mutex);
        Entry& entry = l.entries[key];
        entry.state = op == Op::Write ? State::Known : State::NotFound;
        entry.value = op == Op::Write ? value : QString();
        entry.generation = ++l.counter;
        entry.setAside = false;
        ++l.pendingWrites;
    }
    settle(key);
    QPointer<const QObject> guard(context);
    const bool hasContext = context != nullptr;
    onMainThread([op, key, value, done = std::move(done), guard, hasContext] {
        startJob(op, key, value, [op, key, done, guard, hasContext](const Result& result) {
            if (!result.ok())
                qCWarning(lcSecure) << (op == Op::Write ? "could not write" : "could not remove") << printableKey(key)
                                    << "in the secure store:" << SecureStore::statusName(result.status) << result.error;
            if constexpr (settings::kAllowSandboxOverrides) {
                std::function<void(const QString&, const Result&)> hook;
                {
                    Faults& f = faults();
                    QMutexLocker lock(&f.mutex);
                    hook = f.writeAnswered;
                }
                if (hook)
                    hook(key, result);
            }
            if (done && (!hasContext || guard))
                done(result);
            writeAnswered();
        });
    });
}

} // namespace

QString SecureStore::serviceName() {
    // A second copy of the app (a test run beside a signed-in desktop) keeps its entries apart.
    static const QString name = [] {
        const QString own = qEnvironmentVariable("VEXLO_KEYRING_SERVICE");
        return own.isEmpty() ? QStringLiteral("vexlo") : own;
    }();
    return name;
}

void SecureStore::preload(const QStringList& keys, std::function<void()> done, const QObject* context) {
    auto waiter = std::make_shared<Waiter>();
    waiter->done = std::move(done);
    waiter->context = context;
    waiter->hasContext = context != nullptr;
    QList<std::pair<QString, quint64>> reads;
    {
        Loaded& l = loaded();
        QMutexLocker lock(&l.mutex);
        for (const QString& key : keys) {
            Entry& entry = l.entries[key];
            if (entry.setAside)
                continue;
            switch (entry.state) {
            case State::Known:
            case State::NotFound:
                break;
            case State::Loading:
                waiter->keys.insert(key);
                break;
            case State::NotLoaded:
            case State::Unknown:
                entry.state = State::Loading;
                entry.generation = ++l.counter;
                reads.append({key, entry.generation});
                waiter->keys.insert(key);
                break;
            }
        }
        if (!waiter->keys.isEmpty())
            l.waiters.push_back(waiter);
    }
    if (waiter->keys.isEmpty()) {
        postToMain([waiter] {
            if (waiter->done && (!waiter->hasContext || waiter->context))
                waiter->done();
        });
        return;
    }
    onMainThread([reads] {
        for (const auto& [key, generation] : reads) {
            startJob(Op::Read, key, {},
                     [key = key, generation = generation](const Result& r) { loadAnswered(key, generation, r); });
        }
    });
}

SecureStore::State SecureStore::state(const QString& key) {
    Loaded& l = loaded();
    QMutexLocker lock(&l.mutex);
    return l.entries.value(key).state;
}

bool SecureStore::isKnown(const QString& key) {
    const State s = state(key);
    return s == State::Known || s == State::NotFound;
}

QString SecureStore::value(const QString& key) {
    Loaded& l = loaded();
    QMutexLocker lock(&l.mutex);
    const Entry entry = l.entries.value(key);
    return entry.state == State::Known ? entry.value : QString();
}

void SecureStore::write(const QString& key, const QString& value, Completion done, const QObject* context) {
    store(Op::Write, key, value, std::move(done), context);
}

void SecureStore::remove(const QString& key, Completion done, const QObject* context) {
    store(Op::Remove, key, {}, std::move(done), context);
}

void SecureStore::setAside(const QString& key) {
    {
        Loaded& l = loaded();
        QMutexLocker lock(&l.mutex);
        Entry& entry = l.entries[key];
        entry.state = State::Unknown;
        entry.value.clear();
        entry.generation = ++l.counter;
        entry.setAside = true;
    }
    settle(key);
}

int SecureStore::pendingWrites() {
    Loaded& l = loaded();
    QMutexLocker lock(&l.mutex);
    return l.pendingWrites;
}

void SecureStore::whenWritten(std::function<void()> done, const QObject* context) {
    WriteWaiter waiter{std::move(done), context, context != nullptr};
    {
        Loaded& l = loaded();
        QMutexLocker lock(&l.mutex);
        if (l.pendingWrites > 0) {
            l.writeWaiters.push_back(std::move(waiter));
            return;
        }
    }
    postToMain([waiter] {
        if (waiter.done && (!waiter.hasContext || waiter.context))
            waiter.done();
    });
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

void SecureStore::setMemoryBackendLate(bool late) {
    MemoryBackend& m = memory();
    QMutexLocker lock(&m.mutex);
    m.late = late;
}

int SecureStore::pendingMemoryAnswers() {
    MemoryBackend& m = memory();
    QMutexLocker lock(&m.mutex);
    return int(m.held.size());
}

void SecureStore::answerMemoryBackend() {
    for (;;) {
        std::function<void()> task;
        {
            MemoryBackend& m = memory();
            QMutexLocker lock(&m.mutex);
            if (m.held.empty())
                return;
            task = std::move(m.held.front());
            m.held.pop_front();
        }
        task();
    }
}

std::optional<QString> SecureStore::memoryBackendValue(const QString& key) {
    MemoryBackend& m = memory();
    QMutexLocker lock(&m.mutex);
    auto it = m.values.constFind(key);
    if (it == m.values.constEnd())
        return std::nullopt;
    return *it;
}

void SecureStore::clearMemoryBackend() {
    {
        MemoryBackend& m = memory();
        QMutexLocker lock(&m.mutex);
        m.values.clear();
        m.available = true;
        m.late = false;
        m.held.clear();
    }
    forgetLoaded();
}

void SecureStore::forgetLoaded() {
    Loaded& l = loaded();
    QMutexLocker lock(&l.mutex);
    l.entries.clear();
    l.waiters.clear();
}

void SecureStore::setTimeoutMs(int ms) {
    g_timeoutMs = ms > 0 ? ms : 1;
}

void SecureStore::setRetryPauseMs(int ms) {
    g_retryPauseMs = ms > 0 ? ms : 0;
}

void SecureStore::failReads(const QString& key, Status status, int times, const QString& error) {
    Faults& f = faults();
    QMutexLocker lock(&f.mutex);
    f.reads.insert(key, {status, times, error});
}

void SecureStore::failWrites(const QString& key, Status status, int times, const QString& error) {
    Faults& f = faults();
    QMutexLocker lock(&f.mutex);
    f.writes.insert(key, {status, times, error});
}

void SecureStore::failRemovals(const QString& key, Status status, int times) {
    Faults& f = faults();
    QMutexLocker lock(&f.mutex);
    f.removals.insert(key, {status, times, {}});
}

void SecureStore::clearFaults() {
    Faults& f = faults();
    QMutexLocker lock(&f.mutex);
    f.reads.clear();
    f.writes.clear();
    f.removals.clear();
}

void SecureStore::setWriteAnsweredHook(std::function<void(const QString& key, const Result& result)> hook) {
    Faults& f = faults();
    QMutexLocker lock(&f.mutex);
    f.writeAnswered = std::move(hook);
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
    case Status::Locked:
        return "locked";
    case Status::Failed:
        return "failed";
    }
    return "failed";
}

const char* SecureStore::stateName(State state) {
    switch (state) {
    case State::NotLoaded:
        return "not loaded";
    case State::Loading:
        return "loading";
    case State::Known:
        return "known";
    case State::NotFound:
        return "not found";
    case State::Unknown:
        return "unknown";
    }
    return "unknown";
}

} // namespace vexlo::platform
