// The account and help tabs rendering the sandbox's pages, as a user sees them. The pictures go to
// VEXLO_SCREENSHOT_DIR when it is set for a person to look at.
#include "base/session/UserInfoModel.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/web/WebCookieSink.h"
#include "platform/web/WebView.h"
#include "shell/TKTabBarController.h"
#include "support/SandboxProcess.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/WebPage.h"
#include "web/WebViewController.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QtTest>

using namespace vexlo;

class WebTabScreensTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        platform::SecureStore::useMemoryBackend();
        QVERIFY(m_sandbox.start());
        ShowTipManager::installRequestHooks();
        platform::WebCookieSink::install();
    }

    void tabRendersSandboxPage_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("path");
        QTest::newRow("account tab with a ticket") << 1 << "account-tab.png"
                                                   << "/cfconsumeraccount/showzichan";
        QTest::newRow("help tab") << 2 << "help-tab.png"
                                  << "/help/help-center";
    }
    void tabRendersSandboxPage() {
        QFETCH(int, tab);
        QFETCH(QString, file);
        QFETCH(QString, path);
        const QString ticket = m_sandbox.makeTicket(QStringLiteral("13800000001"), QStringLiteral("secret01"));
        QVERIFY(!ticket.isEmpty());
        UserInfoModel::defaultUser()->setUserPPU(ticket);

        platform::PhoneWindow window;
        auto* tabBar = new TKTabBarController;
        TKTabBarController::setCurrent(tabBar);
        window.setRootViewController(tabBar);
        window.show();
        tabBar->setSelectedIndex(tab);
        auto* navigation = qobject_cast<platform::NavigationController*>(tabBar->viewControllers().at(tab));
        QVERIFY(navigation);
        auto* page = qobject_cast<WebViewController*>(navigation->viewControllers().first());
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->webView()->url().path() == path, 20000);
        // The page's own title (Chinese) once it has loaded; before that the engine gives the address.
        const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
        QTRY_VERIFY_WITH_TIMEOUT(page->webView()->title().contains(chinese), 20000);
        // Not a blank page: once the engine has painted, the content area holds more than one colour.
        QImage shot;
        const auto painted = [&] {
            shot = window.grab().toImage();
            QSet<QRgb> colours;
            for (int y = 60; y < shot.height() - 60; y += 7)
                for (int x = 0; x < shot.width(); x += 7)
                    colours.insert(shot.pixel(x, y));
            return colours.size() > 3;
        };
        QVERIFY2(test::waitUntil(painted, 20000), "the page area is blank");
        QVERIFY(test::saveScreenshot(shot, file));
        window.setRootViewController(nullptr);
        // The released tab bar goes on the next turn of the event loop, while the app still exists.
        test::drainPostedEvents();
    }

private:
    test::SandboxProcess m_sandbox;
};

VEXLO_WEB_TEST_MAIN(WebTabScreensTest)
#include "tst_web_tab_screens.moc"
