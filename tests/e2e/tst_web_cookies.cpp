/*
 * Checks that cookies put in the app's CookieStore, and the user's PPU ticket, reach the web
 * engine's default profile and leave it again. initTestCase starts the engine, mirrors its
 * cookieAdded and cookieRemoved signals into m_engine by name, and loads about:blank so the engine
 * reports cookies at all. QtTest runs the slots in declaration order and they share m_engine and
 * the default user; only the first installs WebCookieSink. A build without the web engine keeps
 * one slot that skips.
 */
#include "support/TestSupport.h"

#include "base/session/UserInfoModel.h"
#include "platform/core/AppConfig.h"
#include "platform/core/CookieStore.h"
#include "platform/core/SecureStore.h"

#include <QApplication>
#include <QNetworkCookie>
#include <QSignalSpy>
#include <QTest>

// The sanitizer build has no web engine; there this test has nothing to run.
#ifdef QT_WEBENGINECORE_LIB
#include "platform/web/WebCookieSink.h"
#include "platform/web/WebEngineStart.h"

#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#endif

using vexlo::UserInfoModel;
using vexlo::platform::AppConfig;
using vexlo::platform::CookieStore;
using vexlo::platform::SecureStore;

class TestWebCookies : public QObject {
    Q_OBJECT
#ifdef QT_WEBENGINECORE_LIB
    QWebEngineCookieStore* engineStore() {
        return QWebEngineProfile::defaultProfile()->cookieStore();
    }

    // The engine's cookies as its signals report them, by name.
    QMap<QByteArray, QNetworkCookie> m_engine;

private slots:
    void initTestCase() {
        SecureStore::useMemoryBackend();
        // Brought up as a first web view would: the sink below waits for it.
        vexlo::platform::WebEngineStart::start();
        connect(engineStore(), &QWebEngineCookieStore::cookieAdded, this,
                [this](const QNetworkCookie& c) { m_engine.insert(c.name(), c); });
        connect(engineStore(), &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie& c) {
            // Removes the entry only when the removed cookie has the same name, domain and path as
            // the one held.
            if (m_engine.value(c.name()).hasSameIdentifier(c))
                m_engine.remove(c.name());
        });
        // The engine reports its cookies only once a page has brought its network side up.
        auto* page = new QWebEnginePage(QWebEngineProfile::defaultProfile(), this);
        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        page->setUrl(QUrl(QStringLiteral("about:blank")));
        QTRY_VERIFY(!loaded.isEmpty());
        // Asks the engine to report the cookies it already holds through cookieAdded.
        engineStore()->loadAllCookies();
    }

    void cookiesHeldBeforeInstallReachTheEngine() {
        QNetworkCookie early("early", "1");
        early.setDomain(AppConfig::cookieDomain());
        // Set before the sink exists; install must pass it on.
        QVERIFY(CookieStore::setCookie(early));
        vexlo::platform::WebCookieSink::install();
        QTRY_VERIFY(m_engine.contains("early"));
        CookieStore::deleteCookie(early);
        QTRY_VERIFY(!m_engine.contains("early"));
        // Deleting through CookieStore leaves the store itself empty too.
        QVERIFY(CookieStore::allCookies().isEmpty());
    }

    void ticketCookieReachesTheEngine() {
        UserInfoModel* user = UserInfoModel::defaultUser();
        user->setUserPPU(QStringLiteral("T-web-1"));
        QVERIFY(user->setPPUCookie());
        QTRY_VERIFY(m_engine.contains("PPU"));
        const QNetworkCookie c = m_engine.value("PPU");
        QCOMPARE(c.value(), QByteArray("T-web-1"));
        QCOMPARE(c.domain(), AppConfig::cookieDomain());
        QCOMPARE(c.path(), QStringLiteral("/"));
        // The engine gets the ticket as a secure, HTTP-only cookie on the configured domain.
        QVERIFY(c.isSecure());
        QVERIFY(c.isHttpOnly());

        // A new ticket replaces the cookie rather than adding a second one.
        user->setUserPPU(QStringLiteral("T-web-2"));
        QVERIFY(user->setPPUCookie());
        QTRY_COMPARE(m_engine.value("PPU").value(), QByteArray("T-web-2"));
    }

    void removingTheTicketRemovesItsCookie() {
        UserInfoModel* user = UserInfoModel::defaultUser();
        user->setUserPPU(QStringLiteral("T-web-3"));
        QVERIFY(user->setPPUCookie());
        QTRY_COMPARE(m_engine.value("PPU").value(), QByteArray("T-web-3"));
        // Removing the ticket is enough to drop its engine cookie.
        user->removeUserPPU();
        QTRY_VERIFY(!m_engine.contains("PPU"));
    }

    void logOutClearsEveryCookie() {
        UserInfoModel* user = UserInfoModel::defaultUser();
        user->setUserPPU(QStringLiteral("T-web-4"));
        QVERIFY(user->setPPUCookie());
        QNetworkCookie outside("visit", "1");
        outside.setDomain(QStringLiteral("other.localhost"));
        QVERIFY(CookieStore::setCookie(outside));
        QTRY_VERIFY(m_engine.contains("PPU") && m_engine.contains("visit"));

        // One call drops the ticket and the other-domain cookie alike.
        UserInfoModel::clearUserLoginInfoPPUAndCookie();
        QTRY_VERIFY(m_engine.isEmpty());
        QVERIFY(CookieStore::allCookies().isEmpty());
    }
#else
private slots:
    void noWebEngineInThisBuild() {
        QSKIP("built without the web engine");
    }
#endif
};

VEXLO_TEST_MAIN(TestWebCookies)
#include "tst_web_cookies.moc"
