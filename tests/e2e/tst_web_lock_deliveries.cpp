// What is delivered to the app while its verify lock or the relogin card is up (a link at launch, a
// push) opens once the app is unlocked, or, after the relogin, once the user has signed in again and
// set the new pattern: never under the lock, where its page would load and act unseen. Launches in
// this process with the real keyring, the sandbox and the web engine.
#include "LockFixture.h"

#include "account/ReLoginView.h"
#include "web/WebViewController.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace vexlo;
using test::LockFixture;

namespace {

const QString kPhone = QStringLiteral("13912340093");
const QString kPassword = QStringLiteral("right123");
const QString kPattern = QStringLiteral("01258");
constexpr int kWaitMs = LockFixture::kWaitMs;

} // namespace

class TestLockDeliveries : public QObject {
    Q_OBJECT
    test::SandboxProcess m_sandbox;
    std::unique_ptr<AppDelegate> m_app;
    QString m_ticket;

    QString site(const QString& path) const { return m_sandbox.url(QStringLiteral("www.vexlo.localhost"), path); }

    // A launch as a new process makes it; `delivered` runs as a link on the command line is handed
    // over, before the launch has gone on.
    void launch(const std::function<void()>& delivered = {}) {
        platform::SecureStore::forgetLoaded();
        m_app = std::make_unique<AppDelegate>();
        QSignalSpy continued(m_app.get(), &AppDelegate::launchContinued);
        QVERIFY(m_app->didFinishLaunchingWithOptions({}));
        if (delivered)
            delivered();
        QVERIFY(continued.count() > 0 || continued.wait(kWaitMs));
    }

private slots:
    void initTestCase() {
        if (!LockFixture::inKeyring())
            QSKIP("needs the Secret Service: run under scripts/with-keyring");
        qRegisterMetaType<WebViewController*>();
        LockFixture::prepareProcess(kPhone);
        // After the fixture: the endpoints are the sandbox's.
        QVERIFY(m_sandbox.start());
        m_ticket = m_sandbox.makeTicket(kPhone, kPassword);
        QVERIFY(!m_ticket.isEmpty());
    }

    void cleanup() {
        if (VXLockViewController* lock = LockFixture::lock(); lock && lock->isShown())
            lock->dismissViewController();
        m_app.reset();
        test::drainPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A link to an own page that asks for the login as it loads, given at a launch that shows the
    // pattern lock: the page is not even asked for while the lock is up; the pattern unlocks, the
    // page opens and its login comes up on top.
    void linkAtLaunchWaitsForThePattern() {
        const QString path = QStringLiteral("/trust/at/script/asklogin");
        QVERIFY(LockFixture::store(m_ticket, kPattern, -1));
        std::unique_ptr<QSignalSpy> opened;
        launch([&] {
            opened = std::make_unique<QSignalSpy>(m_app.get(), &AppDelegate::incomingPageOpened);
            m_app->openPageUrl(site(path));
        });
        QTRY_VERIFY_WITH_TIMEOUT(LockFixture::verifyReady(), kWaitMs);
        QVERIFY(test::drainPostedEvents());
        QVERIFY(opened->isEmpty());
        QVERIFY(m_sandbox.requestsTo(path).isEmpty());

        LockFixture::draw(kPattern);
        QTRY_VERIFY_WITH_TIMEOUT(opened->count() == 1 && LockFixture::loginOnTop(), kWaitMs);
        QVERIFY(!m_sandbox.requestsTo(path).isEmpty());
        QVERIFY(!LockFixture::lock()->isShown());
    }

    // A push that arrives while the lock is up, then the fifth wrong drawing: it waits under the
    // relogin card and under the login the card leads to; the user signs in again and sets the new
    // pattern the sign-in asks for, and only then the page opens.
    void pushWaitsForTheSignInAfterTheRelogin() {
        const QString path = QStringLiteral("/help/faq/");
        QVERIFY(LockFixture::store(m_ticket, kPattern, LockRecords::kMaxAttempts - 1));
        launch();
        QTRY_VERIFY_WITH_TIMEOUT(LockFixture::verifyReady(), kWaitMs);
        QSignalSpy opened(m_app.get(), &AppDelegate::incomingPageOpened);
        m_app->didReceiveRemoteNotification(QJsonObject{{QStringLiteral("url"), site(path)}});

        LockFixture::draw(QStringLiteral("8765"));
        QTRY_VERIFY_WITH_TIMEOUT(LockFixture::reloginCard(), kWaitMs);
        QVERIFY(LockFixture::writesAnswered());
        QVERIFY(test::drainPostedEvents());
        QVERIFY(opened.isEmpty());

        QTest::mouseClick(LockFixture::reloginCard()->reloginButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(LockFixture::loginOnTop(), kWaitMs);
        QVERIFY(test::drainPostedEvents());
        QVERIFY(opened.isEmpty());

        auto* navigation = qobject_cast<platform::NavigationController*>(LockFixture::topPresented());
        auto* login = qobject_cast<LoginViewController*>(navigation->topViewController());
        for (auto [field, text] :
             {std::pair{login->userNameLabel.data(), kPhone}, {login->passwordLabel.data(), kPassword}}) {
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClicks(field, text);
        }
        QTest::mouseClick(login->loginButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(LockFixture::lockOnTop(true) && LockFixture::lock()->lockView->acceptsTouches(),
                                 kWaitMs);
        QVERIFY(test::drainPostedEvents());
        QVERIFY(opened.isEmpty());
        QVERIFY(m_sandbox.requestsTo(path).isEmpty());

        LockFixture::draw(kPattern);
        QTRY_COMPARE_WITH_TIMEOUT(LockFixture::prompt(), VXLockView::kDrawAgainNotice, kWaitMs);
        LockFixture::draw(kPattern);
        QTRY_VERIFY_WITH_TIMEOUT(opened.count() == 1, kWaitMs);
        QVERIFY(!LockFixture::lock()->isShown());
        QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo(path).isEmpty(), kWaitMs);
    }
};

VEXLO_WEB_TEST_MAIN(TestLockDeliveries)
#include "tst_web_lock_deliveries.moc"
