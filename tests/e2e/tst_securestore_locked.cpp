// A keyring whose collection is locked is not an empty one. With a gnome-keyring of our own (on a
// private session bus) holding the ticket and the pattern record, and its collection locked through
// org.freedesktop.Secret.Service.Lock, a launch knows neither: it ends at the login screen as with no
// Secret Service, never at a signed-out home tab, and removes nothing. Once the collection is
// unlocked again, the next launch finds the user signed in, behind the lock.
#include "account/LoginViewController.h"
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "platform/core/Defaults.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "security/VXLockViewController.h"
#include "shell/AppDelegate.h"
#include "shell/TKTabBarController.h"
#include "support/PrivateKeyring.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"
#include "support/WebPage.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vexlo;
using platform::SecureStore;

namespace {

const QString kPhone = QStringLiteral("13912340088");
const QString kPassword = QStringLiteral("right123");
const QString kPattern = QStringLiteral("01258");
constexpr int kWaitMs = test::kPageLoadMs;

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");

// org.freedesktop.Secret.Secret: (oayays)
struct Secret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

QDBusArgument& operator<<(QDBusArgument& arg, const Secret& secret) {
    arg.beginStructure();
    arg << secret.session << secret.parameters << secret.value << secret.contentType;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, Secret& secret) {
    arg.beginStructure();
    arg >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    arg.endStructure();
    return arg;
}

} // namespace

Q_DECLARE_METATYPE(Secret)

class TestSecureStoreLocked : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    test::PrivateKeyring m_keyring;
    test::SandboxProcess m_sandbox;
    std::unique_ptr<AppDelegate> m_app;
    QString m_ticket;
    QString m_collection;

    static QDBusConnection bus() { return QDBusConnection::sessionBus(); }

    QDBusMessage secrets(const QString& path, const QString& interface, const QString& method,
                         const QVariantList& args = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(kSecrets, path, interface, method);
        message.setArguments(args);
        return bus().call(message, QDBus::Block, 10000);
    }

    bool collectionLocked() {
        const QDBusMessage reply =
            secrets(m_collection, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                    {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
        return reply.type() == QDBusMessage::ReplyMessage &&
               reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
    }

    // The keyring's items of a key, found by their attributes (a locked collection still answers a
    // search): {unlocked, locked}.
    std::pair<int, int> itemsOf(const QString& key) {
        const QMap<QString, QString> attributes{{QStringLiteral("server"), SecureStore::serviceName()},
                                                {QStringLiteral("user"), key}};
        const QDBusMessage reply =
            secrets(kSecretsPath, kServiceInterface, QStringLiteral("SearchItems"), {QVariant::fromValue(attributes)});
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {-1, -1};
        const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(0));
        const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().value(1));
        return {int(unlocked.size()), int(locked.size())};
    }

    QDBusObjectPath openPlainSession() {
        const QDBusMessage opened = secrets(kSecretsPath, kServiceInterface, QStringLiteral("OpenSession"),
                                            {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        return opened.arguments().value(1).value<QDBusObjectPath>();
    }

    // The keyring's own master-password call.
    void unlock(const QString& collection) {
        const Secret master{openPlainSession(), {}, test::PrivateKeyring::kPassword, QStringLiteral("text/plain")};
        const QDBusMessage unlocked =
            secrets(kSecretsPath, QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                    QStringLiteral("UnlockWithMasterPassword"),
                    {QVariant::fromValue(QDBusObjectPath(collection)), QVariant::fromValue(master)});
        QVERIFY2(unlocked.type() == QDBusMessage::ReplyMessage, qPrintable(unlocked.errorMessage()));
    }

    void launch() {
        if (VXLockViewController* lock = VXLockViewController::existing(); lock && lock->isShown())
            lock->dismissViewController();
        m_app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SecureStore::forgetLoaded();
        m_app = std::make_unique<AppDelegate>();
        QSignalSpy continued(m_app.get(), &AppDelegate::launchContinued);
        QVERIFY(m_app->didFinishLaunchingWithOptions({}));
        QVERIFY(continued.wait(kWaitMs));
    }

    platform::ViewController* topPresented() const {
        platform::ViewController* top = TKTabBarController::current();
        while (top && top->presentedViewController())
            top = top->presentedViewController();
        return top;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // A session bus of our own before anything in this process uses one.
        QVERIFY(!m_keyring.startBus().isEmpty());
        QVERIFY(bus().isConnected());
        QVERIFY(m_keyring.startKeyring(m_dir.path(), kWaitMs));
        qDBusRegisterMetaType<Secret>();
        qDBusRegisterMetaType<QMap<QString, QString>>();

        QVERIFY(m_sandbox.start());
        m_ticket = m_sandbox.makeTicket(kPhone, kPassword);
        QVERIFY(!m_ticket.isEmpty());
        SecureStore::useKeychainBackend();
        UserInfoModel::defaultUser()->setUserPhoneNumber(kPhone);
        // The pattern without asking a reader.
        platform::Defaults::setNumber(QLatin1String(LockRecords::kGesTureSwitchKey), 0);
        bool ticketStored = false;
        bool recordStored = false;
        UserInfoModel::defaultUser()->setUserPPU(m_ticket, [&](bool ok) { ticketStored = ok; });
        LockRecords::store(kPattern, [&](bool ok) { recordStored = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(ticketStored && recordStored, kWaitMs);

        const QDBusMessage alias =
            secrets(kSecretsPath, kServiceInterface, QStringLiteral("ReadAlias"), {QStringLiteral("default")});
        QCOMPARE(alias.type(), QDBusMessage::ReplyMessage);
        m_collection = alias.arguments().value(0).value<QDBusObjectPath>().path();
        QVERIFY(m_collection.startsWith(kSecretsPath));
        QCOMPARE(itemsOf(QStringLiteral("ppu")), std::make_pair(1, 0));
    }

    void cleanupTestCase() {
        if (VXLockViewController* lock = VXLockViewController::existing(); lock && lock->isShown())
            lock->dismissViewController();
        m_app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_keyring.stop();
    }

    void lockedCollectionIsNotEmpty() {
        const QDBusMessage locked =
            secrets(kSecretsPath, kServiceInterface, QStringLiteral("Lock"),
                    {QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(m_collection)})});
        QCOMPARE(locked.type(), QDBusMessage::ReplyMessage);
        QVERIFY(collectionLocked());

        launch();
        // Neither the ticket nor the record is taken for absent.
        QCOMPARE(SecureStore::state(QStringLiteral("ppu")), SecureStore::State::Unknown);
        QCOMPARE(LockRecords::record(), LockRecords::Record::Unknown);
        // The login screen, not a signed-out home tab.
        auto* navigation = qobject_cast<platform::NavigationController*>(topPresented());
        QVERIFY(navigation && qobject_cast<LoginViewController*>(navigation->topViewController()));
        QVERIFY(test::drainPostedEvents());
        // Nothing was removed from the keyring (showing the login screen logs out in memory only).
        QTRY_COMPARE_WITH_TIMEOUT(itemsOf(QStringLiteral("ppu")), std::make_pair(0, 1), kWaitMs);
        QCOMPARE(itemsOf(LockRecords::recordKey()), std::make_pair(0, 1));

        // Unlocked again (the keyring's own master-password call), the next launch reads both.
        const QDBusMessage opened = secrets(kSecretsPath, kServiceInterface, QStringLiteral("OpenSession"),
                                            {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        QCOMPARE(opened.type(), QDBusMessage::ReplyMessage);
        const Secret master{opened.arguments().value(1).value<QDBusObjectPath>(),
                            {},
                            test::PrivateKeyring::kPassword,
                            QStringLiteral("text/plain")};
        const QDBusMessage unlocked =
            secrets(kSecretsPath, QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                    QStringLiteral("UnlockWithMasterPassword"),
                    {QVariant::fromValue(QDBusObjectPath(m_collection)), QVariant::fromValue(master)});
        QVERIFY2(unlocked.type() == QDBusMessage::ReplyMessage, qPrintable(unlocked.errorMessage()));
        QVERIFY(!collectionLocked());

        launch();
        QCOMPARE(UserInfoModel::defaultUser()->userPPU(), m_ticket);
        QCOMPARE(LockRecords::record(), LockRecords::Record::Present);
        VXLockViewController* lock = VXLockViewController::existing();
        QTRY_VERIFY_WITH_TIMEOUT(lock && lock->isShown() && !lock->isSettingPassword(), kWaitMs);
    }

    // Lockedness is asked of the entry itself: the record kept in a locked collection that is not
    // the default one, the ticket readable in the default one. The launch knows no record, so it
    // neither asks for a new pattern nor removes the ticket; unlocked again, the lock comes back.
    void recordInAnotherLockedCollection() {
        QVERIFY(!collectionLocked());
        const QString first = m_collection;
        const Secret master{openPlainSession(), {}, test::PrivateKeyring::kPassword, QStringLiteral("text/plain")};
        const QDBusMessage created =
            secrets(kSecretsPath, QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                    QStringLiteral("CreateWithMasterPassword"),
                    {QVariant::fromValue(QVariantMap{
                         {QStringLiteral("org.freedesktop.Secret.Collection.Label"), QStringLiteral("second")}}),
                     QVariant::fromValue(master)});
        QVERIFY2(created.type() == QDBusMessage::ReplyMessage, qPrintable(created.errorMessage()));
        const QDBusObjectPath second = created.arguments().value(0).value<QDBusObjectPath>();
        // The ticket moves to the new default collection; the record stays in the first.
        bool removed = false;
        UserInfoModel::defaultUser()->removeUserPPU([&](bool ok) { removed = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(removed, kWaitMs);
        QCOMPARE(secrets(kSecretsPath, kServiceInterface, QStringLiteral("SetAlias"),
                         {QStringLiteral("default"), QVariant::fromValue(second)})
                     .type(),
                 QDBusMessage::ReplyMessage);
        bool written = false;
        UserInfoModel::defaultUser()->setUserPPU(m_ticket, [&](bool ok) { written = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(written, kWaitMs);
        QCOMPARE(secrets(kSecretsPath, kServiceInterface, QStringLiteral("Lock"),
                         {QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(first)})})
                     .type(),
                 QDBusMessage::ReplyMessage);
        QVERIFY(collectionLocked());
        QCOMPARE(itemsOf(LockRecords::recordKey()), std::make_pair(0, 1));
        QCOMPARE(itemsOf(QStringLiteral("ppu")), std::make_pair(1, 0));

        launch();
        QCOMPARE(UserInfoModel::defaultUser()->ticketKnown(), false); // set aside by the login screen
        QCOMPARE(LockRecords::record(), LockRecords::Record::Unknown);
        auto* navigation = qobject_cast<platform::NavigationController*>(topPresented());
        QVERIFY(navigation && qobject_cast<LoginViewController*>(navigation->topViewController()));
        VXLockViewController* lock = VXLockViewController::existing();
        QVERIFY(!lock || !lock->isShown());
        QVERIFY(test::drainPostedEvents());
        QCOMPARE(itemsOf(QStringLiteral("ppu")), std::make_pair(1, 0));
        QCOMPARE(itemsOf(LockRecords::recordKey()), std::make_pair(0, 1));

        unlock(first);
        launch();
        // Still signed in (the launch's check may already have replaced the ticket by a fresh one).
        QVERIFY(!UserInfoModel::defaultUser()->userPPU().isEmpty());
        QCOMPARE(LockRecords::record(), LockRecords::Record::Present);
        lock = VXLockViewController::existing();
        QTRY_VERIFY_WITH_TIMEOUT(lock && lock->isShown() && !lock->isSettingPassword(), kWaitMs);
    }
};

VEXLO_TEST_MAIN(TestSecureStoreLocked)

#include "tst_securestore_locked.moc"
