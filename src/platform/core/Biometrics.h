#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QDBusConnection;
class QDBusMessage;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace vexlo::platform {

// Fingerprint unlock through fprintd on the system bus, the phone's biometric prompt in its place.
// Every call is asynchronous; the answer reaches `done` once, on the main thread. No reader, no
// enrolled finger, no service, or any error of the service is NotAvailable or Failed, never a
// prompt that cannot succeed. A verify that claimed the device always ends with VerifyStop and
// Release, whatever ends it.
class Biometrics : public QObject {
    Q_OBJECT
public:
    // The phone's error codes where it has them: -2 user cancel, -1 authentication failed,
    // -6 biometry not available.
    enum class Result { Success = 0, Failed = -1, UserCancel = -2, NotAvailable = -6 };
    using Done = std::function<void(Result)>;

    static constexpr const char* kService = "net.reactivated.Fprint";
    static constexpr const char* kManagerPath = "/net/reactivated/Fprint/Manager";
    static constexpr const char* kManagerInterface = "net.reactivated.Fprint.Manager";
    static constexpr const char* kDeviceInterface = "net.reactivated.Fprint.Device";
    // Wrong fingers before the attempt fails, as on the phone.
    static constexpr int kMaxNoMatches = 3;
    // Where the build allows test overrides: the bus address used in place of the system bus.
    static constexpr const char* kBusOverrideVariable = "VEXLO_SYSTEM_BUS";

    static Biometrics* instance();

    // Starts one verification; with one already running, `done` gets Failed at once (later, on the
    // main thread) and the running one goes on. Dropped when `context` is gone by then.
    void evaluate(Done done, const QObject* context = nullptr);
    // Whether the reader could verify now (a default device with an enrolled finger), asked afresh
    // without claiming it; answered once, later, on the main thread. Dropped when `context` is gone.
    void checkAvailable(std::function<void(bool)> done, const QObject* context = nullptr);
    // Our own "取消": the running verification ends as UserCancel.
    void cancel();
    bool isEvaluating() const { return m_running; }

    // The bus the service is looked for on (the system bus unless overridden).
    static QDBusConnection bus();

signals:
    // The reader wants the finger again ("verify-retry-scan" and the like).
    void retryScan(const QString& status);
    void evaluationStarted();
    // The reader waits for a finger: the moment to show the prompt.
    void verifying();

private slots:
    void statusSignal(const QString& result, bool done);

private:
    explicit Biometrics(QObject* parent = nullptr);
    void step(const QDBusMessage& call, std::function<void(const QDBusMessage&)> next);
    void onDevice(const QDBusMessage& reply);
    void onFingers(const QDBusMessage& reply);
    void onClaimed(const QDBusMessage& reply);
    void startVerify();
    void onStatus(const QString& result, bool done);
    void finish(Result result);
    void connectStatus(bool on);

    bool m_running = false;
    bool m_claimed = false;
    bool m_verifying = false;
    int m_noMatches = 0;
    quint64 m_generation = 0;
    QString m_device;
    Done m_done;
    QPointer<const QObject> m_context;
    bool m_hasContext = false;
    QDBusServiceWatcher* m_watcher = nullptr;
};

} // namespace vexlo::platform
