#pragma once

// What the web container's tests set up alike: the sandbox, the web engine's start-up steps, a shown
// phone window and a shell of tab stacks. A test class derives from it after QObject and calls
// startWeb, stopWeb and resetWeb from its initTestCase, cleanupTestCase and init. Header only, like
// WebPage.h: the support library does not link the web engine, the web tests do.

#include "base/session/UserInfoModel.h"
#include "platform/core/Clock.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/TabBarController.h"
#include "platform/web/WebCookieSink.h"
#include "platform/web/WebUserAgent.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"
#include "support/WebPage.h"
#include "web/WebTabBarHooks.h"
#include "web/WebViewController.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QtTest>

#include <memory>

namespace vexlo::test {

struct WebStart {
    QString ticketPhone;     // a sandbox user whose ticket goes to m_ticket; none when empty
    bool manualClock = true; // seconds counted by m_clock, which the test moves
    // The engine takes the sandbox's certificate as a browser takes a trusted site's, without the
    // certificate-error path (which also keeps its responses out of the engine's cache).
    bool engineTrustsSandbox = false;
};

class WebFixture {
protected:
    static constexpr int kLoadMs = kPageLoadMs;

    // For initTestCase: a step that fails fails the test case there.
    void startWeb(const WebStart& start = {}) {
        if (start.manualClock)
            platform::Clock::install(&m_clock);
        platform::SecureStore::useMemoryBackend();
        QVERIFY(m_sandbox.start());
        if (start.engineTrustsSandbox) {
            // Read once, when the engine comes up (the cookie sink below brings it up).
            const QList<QSslCertificate> server = QSslCertificate::fromPath(
                QFileInfo(m_sandbox.caFile()).dir().filePath(QStringLiteral("server.pem")), QSsl::Pem);
            QVERIFY(!server.isEmpty());
            const QByteArray spki =
                QCryptographicHash::hash(server.first().publicKey().toDer(), QCryptographicHash::Sha256).toBase64();
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                    qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --ignore-certificate-errors-spki-list=" + spki);
        }
        platform::WebCookieSink::install();
        platform::WebUserAgent::install();
        if (!start.ticketPhone.isEmpty()) {
            m_ticket = m_sandbox.makeTicket(start.ticketPhone, QStringLiteral("abc12345"));
            QVERIFY(!m_ticket.isEmpty());
        }
        m_window = std::make_unique<platform::PhoneWindow>();
        m_window->show();
    }

    // For cleanupTestCase.
    void stopWeb() {
        WebTabBarHooks::install({});
        m_window.reset();
        // Controllers let go of are freed from posted work: run it before the application ends.
        drainPostedEvents();
        platform::Clock::install(nullptr);
    }

    // For init: no faults, an empty request log, and the user signed in with m_ticket (signed out
    // when there is none).
    void resetWeb() {
        m_sandbox.clearFaults();
        m_sandbox.clearLog();
        if (m_ticket.isEmpty())
            UserInfoModel::defaultUser()->removeUserPPU();
        else
            UserInfoModel::defaultUser()->setUserPPU(m_ticket);
    }

    // A tab container on the window with a navigation stack around each root, in that order.
    void setTabs(const QList<platform::ViewController*>& roots) {
        m_stacks.clear();
        QList<platform::ViewController*> stacks;
        for (platform::ViewController* root : roots) {
            auto* stack = new platform::NavigationController(root);
            m_stacks << stack;
            stacks << stack;
        }
        m_tabs = new platform::TabBarController;
        m_tabs->setViewControllers(stacks);
        m_window->setRootViewController(m_tabs);
    }

    platform::NavigationController* stack(int tab) const { return m_stacks.at(tab); }
    QString site(const QString& path) const { return m_sandbox.url(QStringLiteral("www.vexlo.localhost"), path); }
    static QString ticket() { return UserInfoModel::defaultUser()->userPPU(); }

    // A page opened from the top of a tab's stack, with that tab selected; not waited for.
    QPointer<WebViewController> openOn(int tab, const QString& url) {
        m_tabs->setSelectedIndex(tab);
        return WebViewController::openWebViewWithURL(url, stack(tab)->topViewController());
    }

    static bool loaded(const WebViewController* container) { return container && !container->isFirstRequest(); }
    static bool waitLoaded(WebViewController* container) {
        const QPointer<WebViewController> guard(container);
        return waitUntil([&] { return loaded(guard); }, kPageLoadMs);
    }

    SandboxProcess m_sandbox;
    platform::ManualClock m_clock;
    std::unique_ptr<platform::PhoneWindow> m_window;
    QPointer<platform::TabBarController> m_tabs;
    QList<QPointer<platform::NavigationController>> m_stacks;
    QString m_ticket;
};

} // namespace vexlo::test
