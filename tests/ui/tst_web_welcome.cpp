// The launch screen's version check against the sandbox's version record: up to date, the optional
// and the forced upgrade prompts answered as a user would, a failed request, and the hand-over to the
// tab bar that runs once however the prompt and the zero-delay hop interleave. The app's delegate sets
// the web user agent at launch, which starts the web engine.
#include "platform/core/AppConfig.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/UrlOpener.h"
#include "shell/AppDelegate.h"
#include "shell/TKTabBarController.h"
#include "shell/WelcomeViewController.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vexlo;

namespace {

// Set in the copy of this test that a row starts to see the real end of the process.
const char* const kChildVariable = "VEXLO_WELCOME_CHILD";
const char* const kClickedMarker = "child: cancel clicked";

QMessageBox* shownAlert(QWidget* window) {
    for (QMessageBox* box : window->findChildren<QMessageBox*>(QStringLiteral("KZAlertView"))) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

bool clickAlertButton(QMessageBox* alert, const QString& title) {
    for (QPushButton* button : alert->findChildren<QPushButton*>()) {
        if (button->text() == title && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

QJsonObject versionRecord(const QString& latest, const QString& lowest) {
    return QJsonObject{
        {"appType", 1}, {"appVersionCode", latest}, {"minAppVersionCode", lowest}, {"downloadUrl", "@WEB@/download"}};
}

} // namespace

class TestWelcome : public QObject {
    Q_OBJECT
private:
    test::SandboxProcess m_sandbox;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<QSignalSpy> m_continued;
    QList<QUrl> m_opened;
    int m_terminated = 0;

    bool isChild() const { return qEnvironmentVariableIsSet(kChildVariable); }

    void launch() {
        m_delegate = std::make_unique<AppDelegate>();
        m_continued = std::make_unique<QSignalSpy>(m_delegate.get(), &AppDelegate::launchContinued);
        QVERIFY(m_delegate->didFinishLaunchingWithOptions({}));
    }

    bool tabBarIsRoot() const {
        return m_delegate && m_delegate->window()->rootViewController() == TKTabBarController::current();
    }

    bool versionRequested() { return !m_sandbox.requestsTo("/api/lastVersion").isEmpty(); }
    // The reply has reached the launch screen and been acted on; an alert it raises is open by then.
    bool versionAnswered() { return m_delegate && !m_delegate->welcome()->isCheckingVersion() && versionRequested(); }

private slots:
    void initTestCase() {
        QVERIFY(m_sandbox.start());
        if (isChild())
            return; // the real terminate handler and desktop opener stay
        platform::UrlOpener::setHandlerForTests([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
        WelcomeViewController::setTerminateHandler([this] { ++m_terminated; });
    }

    void cleanupTestCase() { platform::UrlOpener::setHandlerForTests(nullptr); }

    void init() {
        m_sandbox.clearFaults();
        m_sandbox.clearLog();
        m_opened.clear();
        m_terminated = 0;
    }

    void cleanup() {
        if (m_delegate) {
            if (QMessageBox* alert = shownAlert(m_delegate->window()))
                alert->close();
        }
        m_continued.reset();
        m_delegate.reset();
        test::drainPostedEvents();
    }

    void versionStrToInteger_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<qint64>("value");
        QTest::newRow("three parts") << "2.3.1" << qint64(2003001);
        QTest::newRow("1.10 is above 1.9") << "1.10" << qint64(1010000);
        QTest::newRow("1.9") << "1.9" << qint64(1009000);
        QTest::newRow("fourth part added as it is") << "1.2.3.4" << qint64(1002007);
        QTest::newRow("letters after digits count the digits") << "3b.2" << qint64(3002000);
        QTest::newRow("part without digits is 0") << "1.x.5" << qint64(1000005);
        QTest::newRow("empty text") << "" << qint64(0);
        QTest::newRow("own version") << platform::AppConfig::appVersion() << qint64(1000000);
        QTest::newRow("a long run of digits does not overflow") << "99999999999999999999.1" << qint64(999999999001000);
    }
    void versionStrToInteger() {
        QFETCH(QString, version);
        QFETCH(qint64, value);
        QCOMPARE(WelcomeViewController::versionStrToInteger(version), value);
    }

    // One launch per row. "before hop" keeps the launch screen as root when the reply arrives, as when
    // a reply demanding an upgrade comes before the zero-delay hop has run.
    void versionCheck_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<bool>("beforeHop");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("tabBarRoot");
        QTest::addColumn<bool>("opensDownload");
        QTest::addColumn<int>("continued");
        QTest::addColumn<int>("terminated");

        const QString optional = WelcomeViewController::kOptionalUpgradeText;
        const QString forced = WelcomeViewController::kForcedUpgradeText;
        const QString cancel = WelcomeViewController::kCancelButton;
        const QString upgrade = WelcomeViewController::kUpgradeButton;

        QTest::newRow("latest equals own: no prompt") << versionRecord("1.0.0", "1.0.0") << false << ""
                                                      << "" << true << false << 1 << 0;
        QTest::newRow("own newer than latest: no prompt") << versionRecord("0.9.12", "0.1") << false << ""
                                                          << "" << true << false << 1 << 0;
        QTest::newRow("record without versions counts as up to date") << QJsonObject{{"appType", 1}} << false << ""
                                                                      << "" << true << false << 1 << 0;
        QTest::newRow("optional after the hop, cancel: nothing opened")
            << versionRecord("1.0.1", "1.0.0") << false << optional << cancel << true << false << 1 << 0;
        QTest::newRow("optional after the hop, upgrade: download page")
            << versionRecord("1.1", "0.9") << false << optional << upgrade << true << true << 1 << 0;
        QTest::newRow("optional before the hop, cancel: tab bar once answered")
            << versionRecord("1.0.1", "1.0.0") << true << optional << cancel << true << false << 1 << 0;
        QTest::newRow("optional before the hop, upgrade")
            << versionRecord("1.10", "1.0") << true << optional << upgrade << true << true << 1 << 0;
        QTest::newRow("forced before the hop, upgrade: stays on the launch screen")
            << versionRecord("2.0.0", "1.1.0") << true << forced << upgrade << false << true << 0 << 0;
        QTest::newRow("forced before the hop, cancel: the process ends")
            << versionRecord("2.0.0", "1.1.0") << true << forced << cancel << false << false << 0 << 1;
        QTest::newRow("forced after the hop, cancel: the process ends")
            << versionRecord("1.10", "1.9") << false << forced << cancel << true << false << 1 << 1;
    }
    void versionCheck() {
        QFETCH(QJsonObject, record);
        QFETCH(bool, beforeHop);
        QFETCH(QString, prompt);
        QFETCH(QString, button);
        QFETCH(bool, tabBarRoot);
        QFETCH(bool, opensDownload);
        QFETCH(int, continued);
        QFETCH(int, terminated);

        QVERIFY(m_sandbox.setVersion(record));
        launch();
        // The launch screen is root until the hop has run.
        QCOMPARE(m_delegate->window()->rootViewController(), m_delegate->welcome());
        if (beforeHop)
            m_delegate->welcome()->setCanDisappear(false);

        QWidget* window = m_delegate->window();
        if (prompt.isEmpty()) {
            QTRY_VERIFY(versionAnswered());
            QVERIFY2(!shownAlert(window), "no prompt expected");
        } else {
            QTRY_VERIFY(shownAlert(window));
            QMessageBox* alert = shownAlert(window);
            QCOMPARE(alert->text(), WelcomeViewController::kPromptTitle);
            QCOMPARE(alert->informativeText(), prompt);
            // The prompt is up: the hop has decided by now.
            QCOMPARE(tabBarIsRoot(), !beforeHop);
            QVERIFY(clickAlertButton(alert, button));
            QTRY_VERIFY(!shownAlert(window));
            QTRY_COMPARE(m_terminated + m_opened.size() + m_continued->size(),
                         terminated + int(opensDownload) + continued);
        }

        QTRY_COMPARE(tabBarIsRoot(), tabBarRoot);
        QCOMPARE(m_continued->size(), continued);
        QCOMPARE(m_terminated, terminated);
        if (opensDownload)
            QCOMPARE(m_opened, QList<QUrl>{QUrl(m_sandbox.url("www.vexlo.localhost", "/download"))});
        else
            QVERIFY(m_opened.isEmpty());
        if (!tabBarRoot)
            QVERIFY(!m_delegate->welcome()->canDisappear());
    }

    void failedRequestStillHandsOver_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("HTTP 500") << QJsonObject{{"status", 500}, {"body", "{}"}};
        QTest::newRow("code not 0") << QJsonObject{{"body", R"({"code":3,"msg":"维护中"})"}};
        QTest::newRow("empty body") << QJsonObject{{"body", ""}};
    }
    void failedRequestStillHandsOver() {
        QFETCH(QJsonObject, fault);
        QVERIFY(m_sandbox.setFault("/api/lastVersion", fault));
        launch();
        QTRY_VERIFY(tabBarIsRoot());
        QTRY_VERIFY(versionAnswered());
        QVERIFY(!shownAlert(m_delegate->window()));
        QCOMPARE(m_continued->size(), 1);
        QVERIFY(m_delegate->welcome()->canDisappear());
    }

    // Answering a late optional prompt must not run the rest of the launch a second time.
    void continuationRunsOnceWithALatePromptAndAStoredHop() {
        QVERIFY(m_sandbox.setVersion(versionRecord("1.0.1", "1.0.0")));
        QVERIFY(m_sandbox.setFault("/api/lastVersion", QJsonObject{{"delayMs", 300}}));
        launch();
        QTRY_VERIFY(tabBarIsRoot());
        QCOMPARE(m_continued->size(), 1);
        QTRY_VERIFY(shownAlert(m_delegate->window()));
        QVERIFY(clickAlertButton(shownAlert(m_delegate->window()), WelcomeViewController::kCancelButton));
        QTRY_VERIFY(m_delegate->welcome()->canDisappear());
        QCOMPARE(m_continued->size(), 1);
        QVERIFY(tabBarIsRoot());
    }

    // The real end of the process: this executable again, running only forcedCancelInChild.
    void forcedCancelEndsTheProcessWithStatusZero() {
        if (isChild())
            QSKIP("runs in the parent only");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildVariable, "1");
        // The child ends inside the app, before its own clean-up: its temporary folders (the
        // sandbox's certificates) go with this one.
        QTemporaryDir childTemp;
        QVERIFY(childTemp.isValid());
        env.insert(QStringLiteral("TMPDIR"), childTemp.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("forcedCancelInChild")});
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
        QVERIFY2(output.contains(kClickedMarker), output.constData());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // Nothing of the test after the click ran.
        QVERIFY2(!output.contains("Totals:"), output.constData());
    }

    void forcedCancelInChild() {
        if (!isChild())
            QSKIP("started by forcedCancelEndsTheProcessWithStatusZero");
        QVERIFY(m_sandbox.setVersion(versionRecord("3.0", "2.0")));
        launch();
        QTRY_VERIFY(shownAlert(m_delegate->window()));
        QCOMPARE(shownAlert(m_delegate->window())->informativeText(), WelcomeViewController::kForcedUpgradeText);
        std::fprintf(stderr, "%s\n", kClickedMarker);
        std::fflush(stderr);
        QVERIFY(clickAlertButton(shownAlert(m_delegate->window()), WelcomeViewController::kCancelButton));
        // The click's answer goes through the main queue: once that has run, the process should be gone.
        QVERIFY(test::drainPostedEvents());
        QFAIL("the process is still running after the forced prompt was declined");
    }
};

VEXLO_TEST_MAIN(TestWelcome)
#include "tst_web_welcome.moc"
