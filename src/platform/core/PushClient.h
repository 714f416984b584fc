#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QDBusMessage;

namespace vexlo::platform {

// The push client. No push service reaches a desktop: payloads come through the single-instance
// channel (`vexlo --push-payload JSON`) or as a launch option. While the app is in the background a
// payload shows as a freedesktop notification (org.freedesktop.Notifications on the session bus);
// its actions are offered when the server lists "actions" among its capabilities. Badges, sounds and
// device tokens have no counterpart here and are not faked. Every D-Bus call is asynchronous.
class PushClient : public QObject {
    Q_OBJECT
public:
    struct Action {
        QString identifier;
        QString title;
        bool foreground = false; // activation brings the app to the front
    };
    struct Category {
        QString identifier;
        QList<Action> actions;
    };

    static constexpr int kMaxAlertChars = 1000;
    // Notifications still waiting for the user; older ones are forgotten beyond this.
    static constexpr int kMaxShown = 64;

    static PushClient* instance();

    static void startWithAppkey(const QString& appKey, const QVariantMap& launchOptions);
    static bool isStarted();
    static void setAutoAlert(bool on);
    static void setLogEnabled(bool on);
    // The category whose actions every notification offers.
    static void registerForRemoteNotifications(const Category& category);
    // Hands a received payload to the client (kept for diagnostics only; nothing is sent anywhere).
    static void didReceiveRemoteNotification(const QJsonObject& payload);

    // The alert text of a payload's "aps": a text, or a {"title", "body"} object. Empty when none.
    static QString alertTitle(const QJsonObject& payload);
    static QString alertBody(const QJsonObject& payload);

    // Shows the payload as a notification when it carries an alert. `open` runs when the user
    // activates the notification itself, `front` when a foreground action is chosen.
    void present(const QJsonObject& payload, std::function<void()> open, std::function<void()> front);

signals:
    // The server's id of a notification just shown, or 0 when none could be shown.
    void presented(uint id);

private slots:
    // The message comes last, so the sender's bus name can be checked.
    void onActionInvoked(uint id, const QString& actionKey, const QDBusMessage& message);
    void onNotificationClosed(uint id, uint reason, const QDBusMessage& message);

private:
    explicit PushClient(QObject* parent);
    void notify(const QJsonObject& payload, const QStringList& capabilities, std::function<void()> open,
                std::function<void()> front);
    void subscribe();

    struct Pending {
        std::function<void()> open;
        std::function<void()> front;
    };
    QHash<uint, Pending> m_shown;
    QList<uint> m_shownOrder;
    // The unique bus name of the server that answered Notify: only its signals count.
    QString m_server;
    bool m_subscribed = false;
};

} // namespace vexlo::platform
