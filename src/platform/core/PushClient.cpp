/*
 * Turns push payloads into freedesktop notifications on the session bus and routes the user's
 * response back to the caller's callbacks. The static functions only keep process-wide settings in
 * one PushState, while the singleton instance does the bus work. present() checks that the payload
 * carries alert text, subscribes once to the server's signals, asks GetCapabilities, and only then
 * calls notify(). notify() sends Notify and stores the callbacks under the returned id. The slots
 * look those callbacks up by id and accept signals only from the bus name that answered Notify.
 */
#include "PushClient.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QJsonValue>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPush)
Q_LOGGING_CATEGORY(lcPush, "vexlo.platform.push")

namespace vexlo::platform {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
const QString kAppName = QStringLiteral("vexlo");

struct PushState {
    bool started = false;
    bool autoAlert = false;
    bool log = false;
    // Default-constructed, with no actions, until registerForRemoteNotifications sets it; notify
    // then offers only the default action.
    PushClient::Category category;
};

PushState& state() {
    static PushState s;
    return s;
}

// A payload without "aps" or "alert" gives an undefined value: it is neither a string nor an
// object with fields, so alertTitle and alertBody both return empty.
QJsonValue alert(const QJsonObject& payload) {
    return payload.value(QStringLiteral("aps")).toObject().value(QStringLiteral("alert"));
}

// Keeps the first kMaxAlertChars UTF-16 units: a 1500-unit title is cut to its first 1000.
QString bounded(const QString& text) {
    return text.left(PushClient::kMaxAlertChars);
}

} // namespace

PushClient::PushClient(QObject* parent) : QObject(parent) {}

PushClient* PushClient::instance() {
    // Made on the first call and parented to the application object that exists then, so it goes
    // when that object does.
    static PushClient* client = new PushClient(QCoreApplication::instance());
    return client;
}

void PushClient::startWithAppkey(const QString& appKey, const QVariantMap& launchOptions) {
    // Only the started flag is kept; the key and launch options are not read.
    Q_UNUSED(appKey)
    Q_UNUSED(launchOptions)
    state().started = true;
}

bool PushClient::isStarted() {
    return state().started;
}

void PushClient::setAutoAlert(bool on) {
    state().autoAlert = on;
}

void PushClient::setLogEnabled(bool on) {
    state().log = on;
}

void PushClient::registerForRemoteNotifications(const Category& category) {
    state().category = category;
}

void PushClient::didReceiveRemoteNotification(const QJsonObject& payload) {
    if (state().log)
        qCInfo(lcPush) << "payload received with keys" << payload.keys();
}

QString PushClient::alertTitle(const QJsonObject& payload) {
    const QJsonValue value = alert(payload);
    if (value.isString())
        return bounded(value.toString());
    // An object alert gives its "title" field; any other shape gives empty.
    const QJsonValue title = value.toObject().value(QStringLiteral("title"));
    return title.isString() ? bounded(title.toString()) : QString();
}

QString PushClient::alertBody(const QJsonObject& payload) {
    const QJsonValue body = alert(payload).toObject().value(QStringLiteral("body"));
    return body.isString() ? bounded(body.toString()) : QString();
}

void PushClient::subscribe() {
    if (m_subscribed)
        return;
    // m_subscribed stays false if either connect fails, so the next present() tries both again.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // No service name here: naming one makes Qt look its owner up with a blocking call. The sender is
    // checked in the slots instead.
    m_subscribed = bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                               SLOT(onActionInvoked(uint, QString, QDBusMessage))) &&
                   bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                               SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
}

void PushClient::present(const QJsonObject& payload, std::function<void()> open, std::function<void()> front) {
    // These early answers are emitted synchronously, before present() returns; the bus answers
    // below arrive later from the event loop.
    if (alertTitle(payload).isEmpty() && alertBody(payload).isEmpty()) {
        // A payload without an alert is silent on the phone too: nothing to show or to tap.
        emit presented(0);
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcPush) << "no session bus: the notification is not shown";
        emit presented(0);
        return;
    }
    subscribe();
    // Capabilities are not cached: every notification asks again and waits for the answer
    // asynchronously.
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, payload, open = std::move(open), front = std::move(front)](QDBusPendingCallWatcher* call) {
                // deleteLater rather than delete, because this runs inside the watcher's own
                // finished signal.
                call->deleteLater();
                const QDBusPendingReply<QStringList> reply = *call;
                if (reply.isError()) {
                    qCWarning(lcPush) << "no notification server:" << reply.error().name();
                    emit presented(0);
                    return;
                }
                notify(payload, reply.value(), open, front);
            });
}

void PushClient::notify(const QJsonObject& payload, const QStringList& capabilities, std::function<void()> open,
                        std::function<void()> front) {
    QString summary = alertTitle(payload);
    QString body = alertBody(payload);
    // A payload with only a body puts that text in the summary and leaves the body empty.
    if (summary.isEmpty())
        std::swap(summary, body);
    // Server text is plain text, also on servers that read markup in the body.
    if (capabilities.contains(QStringLiteral("body-markup")))
        body = body.toHtmlEscaped();

    QStringList actions;
    if (capabilities.contains(QStringLiteral("actions"))) {
        // Actions go as identifier and label pairs; "default" is the key for activating the
        // notification itself.
        actions << kDefaultAction << QStringLiteral("打开");
        for (const Action& action : state().category.actions)
            actions << action.identifier << action.title;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), kAppName);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Arguments in Notify's order: app name, replaces-id 0 (a new notification), no icon, summary,
    // body, actions, hints, and timeout -1 (the server's own default).
    call << kAppName << uint(0) << QString() << summary << body << actions << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, open = std::move(open), front = std::move(front)](QDBusPendingCallWatcher* pending) {
                pending->deleteLater();
                const QDBusPendingReply<uint> reply = *pending;
                if (reply.isError()) {
                    qCWarning(lcPush) << "the notification was refused:" << reply.error().name();
                    emit presented(0);
                    return;
                }
                const uint id = reply.value();
                // The reply's sender is the server's unique bus name, used below to filter
                // signals.
                m_server = reply.reply().service();
                m_shown.insert(id, {open, front});
                // An id the server hands out again moves to the end instead of being listed twice;
                // with kMaxShown at 64, the 65th id drops the oldest id's callbacks.
                m_shownOrder.removeAll(id);
                m_shownOrder.append(id);
                while (m_shownOrder.size() > kMaxShown)
                    m_shown.remove(m_shownOrder.takeFirst());
                emit presented(id);
            });
}

void PushClient::onActionInvoked(uint id, const QString& actionKey, const QDBusMessage& message) {
    // The subscription names no service, so signals from any sender arrive here; before any Notify
    // answer m_server is empty.
    if (message.service() != m_server)
        return;
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd())
        return;
    // A copy, because removing the entry would destroy the callbacks about to run.
    const Pending pending = *it;
    if (actionKey == kDefaultAction) {
        // Removed first, so a repeated activation signal finds nothing.
        m_shown.remove(id);
        if (pending.open)
            pending.open();
        return;
    }
    // The category's actions have no handler: a foreground one only brings the app up.
    for (const Action& action : state().category.actions) {
        // A background action, or a foreground one without `front`, leaves the entry until the
        // notification closes.
        if (action.identifier == actionKey && action.foreground && pending.front) {
            m_shown.remove(id);
            pending.front();
        }
    }
}

void PushClient::onNotificationClosed(uint id, uint reason, const QDBusMessage& message) {
    // Whatever the reason, a closed notification has its callbacks forgotten.
    Q_UNUSED(reason)
    if (message.service() != m_server)
        return;
    m_shown.remove(id);
}

} // namespace vexlo::platform
