// Signing in as a user does it: from the account tab, typing into the login screen, through the
// picture-code card, and from the web pages' bridge; with the real keyring. Pictures of the login
// screen and of the card go to VEXLO_SCREENSHOT_DIR when it is set.
#include "account/CallActivityView.h"
#include "account/LoginSequence.h"
#include "account/LoginViewController.h"
#include "account/VerificationcodeView.h"
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/ShowTipManager.h"
#include "base/uikit/TipHud.h"
#include "platform/core/CookieStore.h"
#include "platform/core/Defaults.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ViewTags.h"
#include "platform/web/WebCookieSink.h"
#include "platform/web/WebUserAgent.h"
#include "platform/web/WebView.h"
#include "security/VXLockView.h"
#include "security/VXLockViewController.h"
#include "shell/TKTabBarController.h"
#include "support/SandboxProcess.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/WebPage.h"
#include "web/AccountViewController.h"
#include "web/WebViewController.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

using namespace vexlo;

namespace {

const QString kPhone = QStringLiteral("13912340001");
const QString kPassword = QStringLiteral("right123");
// Most waits here span a round trip to the sandbox plus a page load, so they share the page-load
// bound.
constexpr int kWaitMs = test::kPageLoadMs;

} // namespace

// The sandbox process lives across all tests; init resets its faults, log and login-failure count
// and builds a fresh window with a tab bar as its root, and cleanup tears that window down, so no
// test sees another's screens or requests.
class WebLoginTest : public QObject {
    Q_OBJECT
    test::SandboxProcess m_sandbox;
    std::unique_ptr<platform::PhoneWindow> m_window;
    // A QPointer reads null once the tab controller is destroyed, instead of dangling.
    QPointer<TKTabBarController> m_tabs;

    // Collects the detail text of every tip in the window; callers compare against a one-item
    // list, so a tip left over from an earlier step fails them unless clearTips ran first.
    QStringList tips() const {
        QStringList texts;
        for (TipHud* hud : TipHud::hudsInView(m_window.get()))
            texts << hud->detailsText();
        return texts;
    }
    void clearTips() {
        for (TipHud* hud : TipHud::hudsInView(m_window.get()))
            hud->hideAndRemove();
    }

    // The login screen counts only as the root of a navigation controller presented over the tabs;
    // anything else presented, an empty stack or a different root gives null.
    LoginViewController* presentedLogin() const {
        auto* navigation = qobject_cast<platform::NavigationController*>(m_tabs->presentedViewController());
        return navigation && !navigation->viewControllers().isEmpty()
                   ? qobject_cast<LoginViewController*>(navigation->viewControllers().first())
                   : nullptr;
    }

    // Null when the tab's controller is not a navigation controller; the index must exist.
    platform::NavigationController* stack(int tab) const {
        return qobject_cast<platform::NavigationController*>(m_tabs->viewControllers().at(tab));
    }

    // The account tab without a ticket: the login screen comes up by itself.
    LoginViewController* openLoginFromAccountTab() {
        // Tab 1 is the account tab; with no ticket stored, selecting it brings the login screen
        // up.
        m_tabs->setSelectedIndex(1);
        // Null on timeout, so callers fail through QVERIFY rather than dereferencing.
        if (!test::waitUntil([this] { return presentedLogin() != nullptr; }, kWaitMs))
            return nullptr;
        return presentedLogin();
    }

    // Select-all and Backspace clear the field first, so retyping the password after the wrong one
    // replaces it instead of appending to it.
    void typeInto(QLineEdit* field, const QString& text) {
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    // The sandbox log is cleared in init, so this counts only this test's login posts.
    int loginRequests() { return int(m_sandbox.requestsTo(QStringLiteral("/login/dologin")).size()); }

    // Clicks "登录" and waits until the service has answered the login.
    bool clickLogin(LoginViewController* login) {
        // Waiting for the count to rise past this value ties the wait to this click and not to an
        // earlier login.
        const int before = loginRequests();
        QTest::mouseClick(login->loginButton, Qt::LeftButton);
        return test::waitUntil(
            [&] {
                // Both must hold: the post reached the service and the app has removed its loading
                // view, so the reply has been handled.
                return loginRequests() > before &&
                       !platform::viewWithTag(m_window.get(), ShowTipManager::kLoadingViewTag);
            },
            kWaitMs);
    }

    CallActivityView* shownPictureCard() const {
        // The card is one shared layer; it counts as shown only while it sits in this test's
        // window and is visible, so a layer left from an earlier window does not count.
        CallActivityView* layer = CallActivityView::defaultCallActivityView();
        return layer->parentWidget() == m_window.get() && layer->isVisible() ? layer : nullptr;
    }

    static QString keyringTicket() {
        // Dropping the loaded values makes preload read the keyring again, as a new run would; if
        // the preload has not finished within the wait the value is read anyway, and the QTRY
        // callers retry.
        platform::SecureStore::forgetLoaded();
        bool loaded = false;
        platform::SecureStore::preload({QStringLiteral("ppu")}, [&loaded] { loaded = true; });
        test::waitUntil([&loaded] { return loaded; }, kWaitMs);
        return platform::SecureStore::value(QStringLiteral("ppu"));
    }

    void saveShot(const QString& name) {
        const QSize size = platform::AppWindow::screenSize();
        // With a 390×844 screen, "login-screen" becomes login-screen-390x844.png.
        const QString file = QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height());
        QVERIFY(test::saveScreenshot(m_window.get(), file));
    }

private slots:
    void initTestCase() {
        // The keychain backend is chosen before anything can store a ticket.
        platform::SecureStore::useKeychainBackend();
        QVERIFY(m_sandbox.start());
        ShowTipManager::installRequestHooks();
        platform::WebCookieSink::install();
        platform::WebUserAgent::install();
        // A non-empty ticket here shows the sandbox accepts this phone and password before any
        // test relies on them.
        QVERIFY(!m_sandbox.makeTicket(kPhone, kPassword).isEmpty());
    }

    void init() {
        m_sandbox.clearFaults();
        m_sandbox.clearLog();
        // pictureCodeLoop expects the card only after its own three failures, so failures from
        // earlier tests must not count.
        QVERIFY(m_sandbox.setLoginFailures(kPhone, 0));
        // With no ticket or cookie the account tab opens the login screen by itself.
        UserInfoModel::clearUserLoginInfoPPUAndCookie();
        UserInfoModel::defaultUser()->setIsModifyPassword(QStringLiteral("NO"));
        // Each test signs in for the first time: no pattern stored, so the login asks for one.
        UserInfoModel::defaultUser()->setUserPhoneNumber(kPhone);
        // No stored pattern, so every successful login leads to the pattern-setting screen.
        LockRecords::remove();
        m_window = std::make_unique<platform::PhoneWindow>();
        m_tabs = new TKTabBarController;
        // Code that looks up the current tab controller finds this test's.
        TKTabBarController::setCurrent(m_tabs);
        m_window->setRootViewController(m_tabs);
        m_window->show();
        // Clicks sent before the window is exposed could miss their widgets.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() {
        // The shared card outlives the window, so it is detached before the window goes.
        CallActivityView::defaultCallActivityView()->removeFromSuperview();
        m_window->setRootViewController(nullptr);
        m_window.reset();
        // Work posted during the test runs now, before the next init builds a new window.
        test::drainPostedEvents();
    }

private:
    // After a login with no pattern the setting screen asks for one: set it (drawn twice) so the
    // screens below appear again.
    void setPatternWhenAsked() {
        // Waits until the lock controller exists, is shown and is in its setting mode.
        QTRY_VERIFY(VXLockViewController::existing() && VXLockViewController::existing()->isShown() &&
                    VXLockViewController::existing()->isSettingPassword());
        VXLockView* grid = VXLockViewController::existing()->lockView;
        // Round one draws the pattern, round two repeats it to confirm.
        for (int round = 0; round < 2; ++round) {
            // Points 0, 1, 2 and 4: a press on the first, then moves with the left button held,
            // then the release at point 4.
            const QList<int> tags{0, 1, 2, 4};
            for (int i = 0; i < tags.size(); ++i) {
                const QPointF p = grid->pointFrame(tags[i]).center();
                const auto type = i == 0 ? QEvent::MouseButtonPress : QEvent::MouseMove;
                QMouseEvent press(type, p, grid->mapToGlobal(p), i == 0 ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(grid, &press);
            }
            const QPointF last = grid->pointFrame(4).center();
            QMouseEvent release(QEvent::MouseButtonRelease, last, grid->mapToGlobal(last), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(grid, &release);
        }
        // Once the pattern is set nothing stays presented over the tabs.
        QTRY_VERIFY_WITH_TIMEOUT(!m_tabs->presentedViewController(), kWaitMs);
    }

private slots:
    void passwordLoginThroughTheAccountTab() {
        LoginViewController* login = openLoginFromAccountTab();
        QVERIFY(login);
        saveShot(QStringLiteral("login-screen"));
        // Inert until a password edit finds both fields long enough.
        QVERIFY(login->loginButton->testAttribute(Qt::WA_TransparentForMouseEvents));
        typeInto(login->userNameLabel, kPhone);
        typeInto(login->passwordLabel, kPassword);
        // Both fields now hold text long enough, so the button takes clicks.
        QVERIFY(!login->loginButton->testAttribute(Qt::WA_TransparentForMouseEvents));

        // The spy is made before the click so a quick finish is still caught.
        QSignalSpy finished(LoginSequence::instance(), &LoginSequence::loginFinished);
        QTest::mouseClick(login->loginButton, Qt::LeftButton);
        // A second tap while the first runs: still one sequence.
        QTest::mouseClick(login->loginButton, Qt::LeftButton);
        QVERIFY(finished.wait(kWaitMs));
        // The login screen closes; with no pattern stored the setting screen asks for one.
        setPatternWhenAsked();

        // The last login post's form names the typed phone.
        const QJsonObject sent = m_sandbox.requestsTo(QStringLiteral("/login/dologin")).last().toObject();
        QCOMPARE(sent.value("form").toObject().value("username").toString(), kPhone);
        const QString ticket = UserInfoModel::defaultUser()->userPPU();
        QVERIFY(!ticket.isEmpty());
        // The keyring holds the reply's ticket (read back as a new run would, once the write is done).
        QTRY_COMPARE_WITH_TIMEOUT(keyringTicket(), ticket, kWaitMs);
        // The login check carried it.
        const QJsonArray checks = m_sandbox.requestsTo(QStringLiteral("/api/login/checkLogin"));
        QCOMPARE(test::logHeader(checks.last().toObject(), QStringLiteral("PPU")), ticket);
        bool cookieSet = false;
        // Cookie values are bytes, so the ticket is compared as UTF-8.
        for (const QNetworkCookie& cookie : platform::CookieStore::allCookies())
            cookieSet |= cookie.name() == "PPU" && cookie.value() == ticket.toUtf8();
        QVERIFY(cookieSet);

        // The account tab now shows the asset page of this login.
        auto* account = qobject_cast<AccountViewController*>(stack(1)->viewControllers().first());
        QTRY_COMPARE_WITH_TIMEOUT(account->webView()->url().path(), QStringLiteral("/cfconsumeraccount/showzichan"),
                                  kWaitMs);
        // The script yields '' while the owner element is missing, so the wait retries instead of
        // failing on a null element.
        QTRY_COMPARE_WITH_TIMEOUT(
            test::evaluate(account->webView(), QStringLiteral("document.getElementById('owner') ? "
                                                              "document.getElementById('owner').textContent"
                                                              " : ''")),
            kPhone, kWaitMs);
        // The double tap above still produced a single finished login.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(m_sandbox.requestsTo(QStringLiteral("/api/login/checkLogin")).size(), 1);
    }

    void pictureCodeLoop() {
        LoginViewController* login = openLoginFromAccountTab();
        QVERIFY(login);
        typeInto(login->userNameLabel, kPhone);
        typeInto(login->passwordLabel, QStringLiteral("wrong123"));
        // Three wrong passwords: each gives the one error tip and no card.
        for (int i = 0; i < 3; ++i) {
            clearTips();
            QVERIFY(clickLogin(login));
            QTRY_COMPARE(tips(), QStringList{QStringLiteral("用户名或密码错误")});
            QVERIFY(!shownPictureCard());
        }
        // The fourth attempt uses the right password, yet the card appears because of the earlier
        // failures.
        typeInto(login->passwordLabel, kPassword);
        QVERIFY(clickLogin(login));
        QTRY_VERIFY_WITH_TIMEOUT(shownPictureCard(), kWaitMs);
        VerificationcodeView* card = VerificationcodeView::defaultVerificationCode();
        const QImage firstPicture = card->picture().toImage();
        QVERIFY(!firstPicture.isNull());
        // Exactly one picture has been fetched so far.
        QVERIFY(m_sandbox.requestsTo(QStringLiteral("/validcode/get")).size() == 1);
        saveShot(QStringLiteral("picture-code-card"));

        // Cancel: nothing is sent, the flag is "NO", what was typed stays.
        UserInfoModel::defaultUser()->setIsModifyPassword(QStringLiteral("YES"));
        QTest::keyClicks(card->verificationcodeText, QStringLiteral("ab"));
        // Any request sent by the cancel would raise this count.
        const int sentBefore = int(m_sandbox.requestLog().size());
        QTest::mouseClick(card->cancelButton, Qt::LeftButton);
        QVERIFY(!shownPictureCard());
        QCOMPARE(UserInfoModel::defaultUser()->isModifyPassword(), QStringLiteral("NO"));
        QCOMPARE(int(m_sandbox.requestLog().size()), sentBefore);
        // A tap on "登录" again: a new picture, the typed text still there.
        QVERIFY(clickLogin(login));
        QTRY_VERIFY_WITH_TIMEOUT(shownPictureCard(), kWaitMs);
        // The "ab" typed before the cancel is still in the field.
        QCOMPARE(card->verificationcodeText->text(), QStringLiteral("ab"));

        // 3 characters: the tip, nothing sent.
        clearTips();
        // "ab" plus "c" makes three characters, one short, so the length tip shows and nothing is
        // posted.
        QTest::keyClicks(card->verificationcodeText, QStringLiteral("c"));
        QTest::mouseClick(card->confirmButton, Qt::LeftButton);
        QCOMPARE(tips(), QStringList{CallActivityView::kWrongCodeLengthTip});
        QVERIFY(shownPictureCard());

        // A wrong 4: the service answers with a new picture in the same card.
        const QString firstKey = LoginSequence::vcodekey();
        const QString right = m_sandbox.pictureCode(firstKey);
        // The wrong code must differ from the right one ignoring case; if the right one were
        // "zzzz", "yyyy" is used.
        QString wrong = QStringLiteral("zzzz");
        if (wrong.compare(right, Qt::CaseInsensitive) == 0)
            wrong = QStringLiteral("yyyy");
        QTest::keyClicks(card->verificationcodeText, wrong);
        QTest::mouseClick(card->confirmButton, Qt::LeftButton);
        // A new key means the service issued a new picture after the failed code.
        QTRY_VERIFY_WITH_TIMEOUT(LoginSequence::vcodekey() != firstKey && shownPictureCard(), kWaitMs);
        // The failed post carried the typed code, codetype "0" and the key of the first picture.
        const QJsonObject second = m_sandbox.requestsTo(QStringLiteral("/login/dologin")).last().toObject();
        QCOMPARE(second.value("form").toObject().value("validcode").toString(), wrong);
        QCOMPARE(second.value("form").toObject().value("codetype").toString(), QStringLiteral("0"));
        QCOMPARE(second.value("form").toObject().value("vcodekey").toString(), firstKey);
        QTRY_VERIFY(card->picture().toImage() != firstPicture);
        // The picture code never went to the settings file.
        QVERIFY(!platform::Defaults::contains(QStringLiteral("validcode")));

        // The right code signs in.
        QSignalSpy finished(LoginSequence::instance(), &LoginSequence::loginFinished);
        // The code for the current key, read back from the sandbox.
        QTest::keyClicks(card->verificationcodeText, m_sandbox.pictureCode(LoginSequence::vcodekey()));
        QTest::mouseClick(card->confirmButton, Qt::LeftButton);
        QVERIFY(finished.wait(kWaitMs));
        QVERIFY(!UserInfoModel::defaultUser()->userPPU().isEmpty());
        setPatternWhenAsked();
    }

    void closingTheLoginScreenSelectsHome() {
        LoginViewController* login = openLoginFromAccountTab();
        QVERIFY(login);
        // The close control is the custom view of the left bar item.
        QWidget* close = login->navigationItem()->leftBarButtonItem()->customView();
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        // Closing selects tab 0 at once.
        QCOMPARE(m_tabs->selectedIndex(), 0);
        // No login screen comes back: not now, nor from the account tab's posted gate.
        QVERIFY(test::drainPostedEvents());
        QVERIFY(!m_tabs->presentedViewController());
    }

    // A window an outside frame of an own page opens (from a timer, no click) for the login screen or
    // for an own page that signs out as it loads is refused: the keyring keeps the ticket.
    void outsideFrameWindowKeepsTheTicket_data() {
        // Three ways of opening times two targets gives six rows.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        for (const QString how : {"open", "blank", "post"}) {
            QTest::addRow("%s, signs out on load", qPrintable(how)) << how << "signout"
                                                                    << "/trust/at/script/logout";
            QTest::addRow("%s, /login", qPrintable(how)) << how << "login"
                                                         << "/login";
        }
    }
    void outsideFrameWindowKeepsTheTicket() {
        QFETCH(QString, how);
        QFETCH(QString, target);
        QFETCH(QString, path);
        // A fresh ticket, waited for in the keyring, so the final comparison shows nothing removed
        // it.
        const QString ticket = m_sandbox.makeTicket(kPhone, kPassword);
        UserInfoModel::defaultUser()->setUserPPU(ticket);
        QTRY_COMPARE_WITH_TIMEOUT(keyringTicket(), ticket, kWaitMs);

        const QString own = m_sandbox.url(QStringLiteral("www.vexlo.localhost"),
                                          QStringLiteral("/trust/framedopener/other/%1/%2").arg(how, target));
        // A QPointer so the check at 480 shows the page was not destroyed.
        QPointer<WebViewController> page = WebViewController::openWebViewWithURL(own, stack(0)->topViewController());
        QVERIFY(page);
        QSignalSpy decided(page->webView(), &platform::WebView::navigationDecided);
        // Matches a decision for the target path whose second argument is true and third false.
        const auto refused = [&] {
            for (const QList<QVariant>& call : decided) {
                if (call.at(0).toUrl().path() == path && call.at(1).toBool() && !call.at(2).toBool())
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(refused(), kWaitMs);
        // Whatever the decision posted has run before the checks below.
        QVERIFY(test::drainPostedEvents());

        QVERIFY(page);
        // The page is still on top, nothing was presented, the target was never requested and the
        // keyring still holds the ticket.
        QCOMPARE(stack(0)->topViewController(), page.data());
        QVERIFY(!m_tabs->presentedViewController());
        QVERIFY(m_sandbox.requestsTo(path).isEmpty());
        QCOMPARE(keyringTicket(), ticket);
    }

    void bridgeActions() {
        const QString ticket = m_sandbox.makeTicket(kPhone, kPassword);
        UserInfoModel::defaultUser()->setUserPPU(ticket);
        WebViewController* page = WebViewController::openWebViewWithURL(
            m_sandbox.url(QStringLiteral("www.vexlo.localhost"), QStringLiteral("/bridge/")),
            stack(0)->topViewController());
        QVERIFY(page);
        // The page's first request has gone through, so its bridge script is in place.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isFirstRequest(), kWaitMs);

        // "modifypassword" with a ticket: the raw reply reaches the page's function.
        QVERIFY(test::clickElement(page->webView(), QStringLiteral("modifypassword")));
        // The page's function puts the reply into the title behind "answered:"; code 0 and the
        // phone show the service accepted the ticket.
        QTRY_VERIFY_WITH_TIMEOUT(page->webView()->title().startsWith(QLatin1String("answered:")), kWaitMs);
        QVERIFY(page->webView()->title().contains(QLatin1String("\"code\":0")));
        QVERIFY(page->webView()->title().contains(kPhone));

        // Without a ticket the service refuses, and the refusal goes back the same way.
        UserInfoModel::clearUserLoginInfoPPUAndCookie();
        // Resetting the title keeps the next wait from matching the earlier answer.
        test::evaluate(page->webView(), QStringLiteral("document.title = 'bridge'; 'ok'"));
        QVERIFY(test::clickElement(page->webView(), QStringLiteral("modifypassword")));
        QTRY_VERIFY_WITH_TIMEOUT(page->webView()->title().contains(QLatin1String("\"code\":514")), kWaitMs);

        // "login" and the site path "login" present the login screen; the page stays.
        QVERIFY(test::clickElement(page->webView(), QStringLiteral("login")));
        QTRY_VERIFY_WITH_TIMEOUT(presentedLogin(), kWaitMs);
        // Closing the login screen leaves nothing presented over the tabs.
        presentedLogin()->barTouch();
        QVERIFY(!m_tabs->presentedViewController());

        // From an outside page nothing happens.
        WebViewController* outside = WebViewController::openWebViewWithURL(
            m_sandbox.url(QStringLiteral("other.localhost"), QStringLiteral("/")), stack(0)->topViewController());
        QTRY_VERIFY_WITH_TIMEOUT(!outside->isFirstRequest(), kWaitMs);
        test::evaluate(outside->webView(), QStringLiteral("location.href = 'hvtillwick://login'; 'ok'"));
        test::evaluate(outside->webView(), QStringLiteral("location.href = 'hvtillwick://modifypassword'; 'ok'"));
        // Once page2 has loaded, the two bridge addresses set before it have been decided, so the
        // absence of a login screen means a refusal.
        test::evaluate(outside->webView(), QStringLiteral("location.href = '/page2.html'; 'ok'"));
        QTRY_COMPARE_WITH_TIMEOUT(outside->webView()->url().path(), QStringLiteral("/page2.html"), kWaitMs);
        QVERIFY(!m_tabs->presentedViewController());
        // Two requests: the two clicks from the own page, none from the outside one.
        QCOMPARE(m_sandbox.requestsTo(QStringLiteral("/uimodifypassword/ui")).size(), 2);
    }
};

VEXLO_WEB_TEST_MAIN(WebLoginTest)
#include "tst_web_login.moc"
