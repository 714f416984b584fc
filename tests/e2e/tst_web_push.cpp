// Push payloads in the background become desktop notifications on a private session bus, served by
// python3-dbusmock's notification template; opening one brings the app up and opens its page.
#include "platform/core/PushClient.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/Lifecycle.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "shell/AppDelegate.h"
#include "shell/TKTabBarController.h"
#include "support/SandboxProcess.h"
#include "support/WebPage.h"
#include "web/WebViewController.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace vexlo;

namespace {

constexpr int kLoadMs = test::kPageLoadMs;
// Name and object path the dbusmock server registers; serverUp() looks for the name, and mock()
// addresses the same path.
const QString kService = "org.freedesktop.Notifications";
const QString kPath = "/org/freedesktop/Notifications";

// One recorded Notify call. Following the freedesktop Notify argument order, summary, body and
// actions are taken from argument positions 3, 4 and 5.
struct NotifyCall {
    QString summary;
    QString body;
    QStringList actions;
};

// The top of the first tab's stack as a WebViewController. It is null while that stack shows its
// root or any other kind of controller, so the tests read null as "no page was opened".
WebViewController* homeTop() {
    auto* home =
        qobject_cast<platform::NavigationController*>(TKTabBarController::current()->viewControllers().first());
    return qobject_cast<WebViewController*>(home->topViewController());
}

} // namespace

class TestPush : public QObject {
    Q_OBJECT
private:
    test::SandboxProcess m_sandbox;
    // A private dbus-daemon. It prints its address on stdout, and the test exports that address
    // before the session bus is first used.
    QProcess m_bus;
    // The dbusmock notification daemon. startServer() replaces it in each test, so every test gets
    // its own capabilities and an empty call log.
    QProcess m_server;
    std::unique_ptr<AppDelegate> m_delegate;

    QString site(const QString& path) const { return m_sandbox.url("www.vexlo.localhost", path); }

    // Starts the notification server; serverUp() tells when it has its name.
    bool startServer(const QString& capabilities) {
        // Stopping first gives a fresh process, so notifyCalls() sees only this test's calls, and
        // the size()==1 checks rely on that.
        stopServer();
        m_server.setProcessChannelMode(QProcess::ForwardedChannels);
        m_server.start("/usr/bin/python3", {"-m", "dbusmock", "--template", "notification_daemon", "--parameters",
                                            QString(R"({"capabilities": "%1"})").arg(capabilities)});
        // waitForStarted() only means the process runs. Taking the bus name comes later, so
        // callers poll serverUp().
        return m_server.waitForStarted();
    }
    static bool serverUp() { return QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value(); }

    void stopServer() {
        // Returning early when nothing runs makes this harmless in the first startServer() and in
        // cleanupTestCase().
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        m_server.waitForFinished();
    }

    QDBusInterface mock() { return QDBusInterface(kService, kPath, "org.freedesktop.DBus.Mock"); }

    QList<NotifyCall> notifyCalls() {
        QList<NotifyCall> calls;
        // GetMethodCalls returns an array of (timestamp, arguments) pairs. Any reply that is not a
        // normal reply, such as no server on the bus, yields an empty list.
        const QDBusMessage reply = mock().call("GetMethodCalls", "Notify");
        if (reply.type() != QDBusMessage::ReplyMessage)
            return calls;
        const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            quint64 time = 0;
            QVariantList args;
            list.beginStructure();
            // The timestamp is read only to step past it.
            list >> time >> args;
            list.endStructure();
            NotifyCall call;
            call.summary = args.value(3).toString();
            call.body = args.value(4).toString();
            const QVariant actions = args.value(5);
            // The action list may arrive as a nested QDBusArgument or as a plain string list, so
            // both forms are handled.
            call.actions = actions.canConvert<QDBusArgument>() ? qdbus_cast<QStringList>(actions.value<QDBusArgument>())
                                                               : actions.toStringList();
            calls << call;
        }
        list.endArray();
        return calls;
    }

    void invoke(uint id, const QString& action) {
        // EmitSignal makes the server itself send ActionInvoked with signature "us" (notification
        // id, action key), the same signal a click on the real daemon produces.
        const QDBusMessage reply =
            mock().call("EmitSignal", kService, "ActionInvoked", "us", QVariantList{QVariant::fromValue(id), action});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    }

    // The payload in the background; the server's notification id (0 when none was shown).
    uint deliverInBackground(const QJsonObject& payload) {
        // Entering the background first sends the payload down the notification path rather than
        // the foreground one.
        platform::Lifecycle::enterBackground();
        // The spy exists before delivery, so an emission made during didReceiveRemoteNotification
        // is still counted.
        QSignalSpy presented(platform::PushClient::instance(), &platform::PushClient::presented);
        m_delegate->didReceiveRemoteNotification(payload);
        // uint(-1) means "presented never fired in time". Any other value is the emitted id, where
        // 0 means nothing was shown, so callers can tell the two cases apart.
        if (presented.isEmpty() && !presented.wait(kLoadMs))
            return uint(-1);
        return presented.first().first().toUInt();
    }

private slots:
    void initTestCase() {
        // A bus of our own, before anything in this process touches the session bus.
        m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        QVERIFY(m_bus.waitForReadyRead(10000));
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        // Connecting proves the exported address works before the app starts.
        QVERIFY(QDBusConnection::sessionBus().isConnected());

        platform::SecureStore::useMemoryBackend();
        QVERIFY(m_sandbox.start());
        m_delegate = std::make_unique<AppDelegate>();
        // The spy is set up before launch so that a launchContinued emitted inside
        // didFinishLaunchingWithOptions is caught.
        QSignalSpy continued(m_delegate.get(), &AppDelegate::launchContinued);
        QVERIFY(m_delegate->didFinishLaunchingWithOptions({}));
        QVERIFY(continued.wait(kLoadMs));
    }

    void cleanupTestCase() {
        // The app goes first, then the notification server, then the bus it talks over.
        m_delegate.reset();
        test::drainPostedEvents();
        stopServer();
        m_bus.terminate();
        m_bus.waitForFinished();
    }

    void init() {
        // Each test starts with the home stack at its root and the app in the foreground, so
        // homeTop() is null and deliverInBackground() makes a real transition.
        auto* home =
            qobject_cast<platform::NavigationController*>(TKTabBarController::current()->viewControllers().first());
        home->popToRootViewController(false);
        platform::Lifecycle::enterForeground();
    }

    void withActions() {
        QVERIFY(startServer("body actions"));
        QTRY_VERIFY_WITH_TIMEOUT(serverUp(), kLoadMs);
        const QJsonObject payload{{"aps", QJsonObject{{"alert", "有新消息"}}}, {"url", site("/help/faq/")}};
        const uint first = deliverInBackground(payload);
        // Both failure values are ruled out: 0 (nothing shown) and uint(-1) (never presented).
        QVERIFY(first != 0 && first != uint(-1));
        const QList<NotifyCall> calls = notifyCalls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().summary, QString("有新消息"));
        // Keys and labels alternate. "default" is the click on the notification body itself, and
        // it is followed by two button pairs.
        QCOMPARE(calls.first().actions,
                 (QStringList{"default", "打开", "action1_identifier", "Accept", "action2_identifier", "Reject"}));
        // Presenting alone opens no page.
        QVERIFY(!homeTop());

        // Another bus client posing as the server is not listened to; "Accept" only brings the
        // app up (it has no handler).
        QDBusConnection spoof =
            QDBusConnection::connectToBus(QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")), "spoof");
        QVERIFY(spoof.isConnected());
        // The fake signal has the server's path and interface but comes from a different
        // connection, so its sender is not the server's unique name.
        QDBusMessage fake = QDBusMessage::createSignal(kPath, kService, "ActionInvoked");
        fake << first << QString("default");
        QVERIFY(spoof.send(fake));
        // This round trip on the spoof connection is answered after the signal was sent, so the
        // bus has routed the fake before the real invoke.
        QVERIFY(spoof.interface()->isServiceRegistered(kService).value()); // the bus has the fake by now
        invoke(first, "action1_identifier");
        QTRY_VERIFY_WITH_TIMEOUT(!platform::Lifecycle::instance()->isInBackground(), kLoadMs);
        // Neither the spoofed "default" nor "Accept" opened a page, even though the app came up.
        QVERIFY(!homeTop());
        QDBusConnection::disconnectFromBus("spoof");

        // Opening the notification itself: the window comes up and the page opens.
        const uint second = deliverInBackground(payload);
        QVERIFY(second != 0 && second != uint(-1));
        // The window is hidden so that the isVisible check below shows the click brought it back.
        m_delegate->window()->hide();
        invoke(second, "default");
        QTRY_VERIFY_WITH_TIMEOUT(homeTop(), kLoadMs);
        QCOMPARE(QUrl(homeTop()->URL()).path(), QString("/help/faq/"));
        QVERIFY(!platform::Lifecycle::instance()->isInBackground());
        QVERIFY(m_delegate->window()->isVisible());
        // The sandbox logged the request, so the page was actually loaded and not only pushed.
        QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo("/help/faq/").isEmpty(), kLoadMs);
    }

    void withoutActionsAndWithMarkup() {
        // "body-markup" tells the app the server parses markup, so the escaping checked below
        // becomes visible.
        QVERIFY(startServer("body body-markup"));
        QTRY_VERIFY_WITH_TIMEOUT(serverUp(), kLoadMs);
        const QJsonObject payload{
            {"aps", QJsonObject{{"alert", QJsonObject{{"title", "标题"}, {"body", "<b>粗</b>"}}}}},
            {"url", site("/help/faq2/")}};
        const uint id = deliverInBackground(payload);
        QVERIFY(id != 0 && id != uint(-1));
        const QList<NotifyCall> calls = notifyCalls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().summary, QString("标题"));
        QCOMPARE(calls.first().body, QString("&lt;b&gt;粗&lt;/b&gt;")); // server text stays text
        QVERIFY(calls.first().actions.isEmpty());
        invoke(id, "default"); // a click on the notification
        QTRY_VERIFY_WITH_TIMEOUT(homeTop(), kLoadMs);
        QCOMPARE(QUrl(homeTop()->URL()).path(), QString("/help/faq2/"));
    }

    void nothingToShow() {
        QVERIFY(startServer("body actions"));
        QTRY_VERIFY_WITH_TIMEOUT(serverUp(), kLoadMs);
        // No alert: silent, as on the phone.
        QCOMPARE(deliverInBackground({{"url", site("/help/faq/")}}), 0u);
        // The running server received no Notify call at all.
        QVERIFY(notifyCalls().isEmpty());
        // No server at all: nothing shown, nothing opened, no crash.
        stopServer();
        // The test waits until the name is gone, so the next delivery really finds no server.
        QTRY_VERIFY_WITH_TIMEOUT(!serverUp(), kLoadMs);
        // Even with no server, presented fires, and it carries 0.
        QCOMPARE(deliverInBackground({{"aps", QJsonObject{{"alert", "x"}}}, {"url", site("/help/faq/")}}), 0u);
        QVERIFY(!homeTop());
    }
};

VEXLO_WEB_TEST_MAIN(TestPush)
#include "tst_web_push.moc"
