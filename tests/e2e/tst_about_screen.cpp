// The About screen against the sandbox's version record: a newer version (badge, download page to
// the opener), the same version (tip), a failing request; copy rows, the hotline card, and server
// addresses that are no web pages.
#include "about/AboutCell.h"
#include "about/AboutViewController.h"
#include "about/CheckNewTableViewCell.h"
#include "about/TitleTableViewCell.h"
#include "account/CallActivityView.h"
#include "account/PhoneCallView.h"
#include "base/uikit/ShowTipManager.h"
#include "base/uikit/TipHud.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Clock.h"
#include "platform/core/Defaults.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/UrlOpener.h"
#include "support/SandboxProcess.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

using namespace vexlo;

namespace {

// Path of the version check request in the sandbox; versionCheck sets a status-500 fault on it to
// make the screen's request fail.
const QString kVersionPath = QStringLiteral("/api/lastVersion");

// Gathers the label and the detail text of every TipHud in the key window, so a test can look for
// a tip by content without knowing which hud, or which of its two lines, holds it.
QStringList tipTexts() {
    QStringList texts;
    for (TipHud* hud : TipHud::hudsInView(platform::AppWindow::keyWindow()))
        texts << hud->labelText() << hud->detailsText();
    return texts;
}

// The app's own version with its first part raised by `major`.
QString versionPlus(int major) {
    // Only the first part changes, so the result is newer whatever the later parts are: for an app
    // version "2.3.1", versionPlus(1) gives "3.3.1". A first part that is not a number reads as 0
    // through toInt.
    QStringList parts = platform::AppConfig::appVersion().split(QLatin1Char('.'));
    parts[0] = QString::number(parts[0].toInt() + major);
    return parts.join(QLatin1Char('.'));
}

} // namespace

// Tests the About screen end to end against the sandbox. The sandbox, the manual clock and the
// opener handler last for the whole case. init builds a fresh window and navigation for each test,
// and cleanup tears them down. Each test pushes the screen with openAbout and then taps rows of
// section 1. Those rows are 0 hotline, 1 public account, 2 QQ group, 3 rating and 4 version check.
class TestAboutScreen : public QObject {
    Q_OBJECT
private:
    test::SandboxProcess m_sandbox;
    // Installed as the app clock, so timed tips expire only when a test calls advance.
    platform::ManualClock m_clock;
    std::unique_ptr<platform::PhoneWindow> m_window;
    // QPointer fields become null once the window that owns the widgets is deleted in cleanup.
    QPointer<platform::NavigationController> m_navigation;
    QPointer<AboutViewController> m_about;
    // Every URL handed to the opener, in order.
    QList<QUrl> m_opened;
    // The opener handler's answer, which decides whether the screen treats the address as opened.
    bool m_desktopOpens = true;

    // The spy is made before the push, so a versionChecked emitted during the push still counts.
    // The size check skips the wait when the signal has already fired; otherwise the helper waits
    // up to 10 s.
    void openAbout() {
        m_about = new AboutViewController;
        QSignalSpy checked(m_about.data(), &AboutViewController::versionChecked);
        m_navigation->pushViewController(m_about, true);
        QVERIFY(checked.size() == 1 || checked.wait(10000));
    }

    void tapRow(int row) { QTest::mouseClick(m_about->cellForRow(1, row), Qt::LeftButton); }

    // True only when row 4 is a CheckNewTableViewCell whose badge label exists and reads "NEW"; a
    // missing label counts as no badge.
    bool badgeShown() const {
        auto* cell = qobject_cast<CheckNewTableViewCell*>(m_about->cellForRow(1, 4));
        return cell && cell->badgeLabel() && cell->badgeLabel()->text() == QLatin1String("NEW");
    }

    // minAppVersionCode is fixed at "0.1", so each row varies only the version and the two
    // addresses the screen may open.
    QJsonObject record(const QString& version, const QString& download, const QString& grade) const {
        return QJsonObject{{"appVersionCode", version},
                           {"minAppVersionCode", QStringLiteral("0.1")},
                           {"downloadUrl", download},
                           {"gradeUrl", grade}};
    }

private slots:
    // The clock is installed first, so every later timer reads it. The handler replaces real URL
    // opening for every test and returns m_desktopOpens.
    void initTestCase() {
        platform::Clock::install(&m_clock);
        QVERIFY(m_sandbox.start());
        ShowTipManager::installRequestHooks();
        platform::UrlOpener::setHandlerForTests([this](const QUrl& url) {
            m_opened << url;
            return m_desktopOpens;
        });
    }

    // The handler captures this, so it is removed before the object goes away.
    void cleanupTestCase() {
        platform::UrlOpener::setHandlerForTests(nullptr);
        platform::Clock::install(nullptr);
    }

    // Faults are cleared and the port override is set before the screen exists, so its version
    // request reaches this sandbox with a clean reply.
    void init() {
        m_sandbox.clearFaults();
        platform::AppConfig::setPortOverride(m_sandbox.port());
        m_opened.clear();
        m_desktopOpens = true;
        m_window = std::make_unique<platform::PhoneWindow>();
        m_navigation = new platform::NavigationController(new platform::ViewController);
        m_window->setRootViewController(m_navigation);
        m_window->show();
    }

    // The screen-size variable is unset so later tests get the default size. The clock moves 2000
    // ms after the window is gone so pending timed tips expire, and posted events are drained
    // before the next test.
    void cleanup() {
        qunsetenv("VEXLO_SCREEN_SIZE");
        m_window.reset();
        m_clock.advance(2000);
        test::drainPostedEvents();
    }

    // "stored" is the expected value of kIsNewVersionKey after the check. It is "0" for a newer
    // record or a failing request, and "1" when the record is the same or older.
    void versionCheck_data() {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("badge");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<QUrl>>("openedByVersionRow");
        QTest::addColumn<QList<QUrl>>("openedByRatingRow");
        QTest::addColumn<QString>("tip");
        const QString web = QStringLiteral("https://www.vexlo.localhost/");
        QTest::newRow("newer version: badge, download page")
            << record(versionPlus(1), web + "download", web + "grade") << false << true << "0"
            << QList<QUrl>{QUrl(web + "download")} << QList<QUrl>{QUrl(web + "grade")} << QString();
        QTest::newRow("same version: no badge, tip")
            << record(platform::AppConfig::appVersion(), web + "download", web + "grade") << false << false << "1"
            << QList<QUrl>{} << QList<QUrl>{QUrl(web + "grade")} << AboutViewController::kUpToDateTip;
        QTest::newRow("older record: up to date")
            << record(QStringLiteral("0.0.1"), web + "download", web + "grade") << false << false << "1"
            << QList<QUrl>{} << QList<QUrl>{QUrl(web + "grade")} << AboutViewController::kUpToDateTip;
        QTest::newRow("failing request: badge stays, nothing to open")
            << QJsonObject() << true << true << "0" << QList<QUrl>{} << QList<QUrl>{} << QString();
        // The record is newer, so the badge shows, but download and grade addresses with non-web
        // schemes reach the opener in neither row.
        QTest::newRow("addresses that are no web pages open nothing")
            << record(versionPlus(2), QStringLiteral("javascript:alert(1)"), QStringLiteral("file:///etc/passwd"))
            << false << true << "0" << QList<QUrl>{} << QList<QUrl>{} << QString();
        QTest::newRow("tel address from the server opens nothing")
            << record(versionPlus(1), QStringLiteral("tel:123"), QStringLiteral("tel:456")) << false << true << "0"
            << QList<QUrl>{} << QList<QUrl>{} << QString();
    }

    void versionCheck() {
        QFETCH(QJsonObject, record);
        QFETCH(bool, fails);
        QFETCH(bool, badge);
        QFETCH(QString, stored);
        QFETCH(QList<QUrl>, openedByVersionRow);
        QFETCH(QList<QUrl>, openedByRatingRow);
        QFETCH(QString, tip);
        if (fails)
            QVERIFY(m_sandbox.setFault(kVersionPath, QJsonObject{{"status", 500}}));
        else
            QVERIFY(m_sandbox.setVersion(record));
        // A stale answer of an earlier screen never decides this one: it starts from "0".
        platform::Defaults::setString(AboutViewController::kIsNewVersionKey, QStringLiteral("1"));
        openAbout();
        QCOMPARE(m_about->title(), AboutViewController::kTitle);
        QCOMPARE(badgeShown(), badge);
        QCOMPARE(platform::Defaults::string(AboutViewController::kIsNewVersionKey), stored);

        // Row 4 opens the download page only in the newer-with-web-address case, and the
        // up-to-date tip is checked only where the row expects one. m_opened is cleared before row
        // 3 so the rating comparison sees only that tap.
        tapRow(4);
        QCOMPARE(m_opened, openedByVersionRow);
        if (!tip.isEmpty())
            QVERIFY(tipTexts().contains(tip));
        m_opened.clear();
        tapRow(3);
        QCOMPARE(m_opened, openedByRatingRow);
    }

    // The notice quotes the identifier taken from AppConfig, so the expectations follow whatever
    // values the app is configured with.
    void rowsCopyTheirIdentifiers_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("detail");
        const QString account = platform::AppConfig::wechatPublicAccount();
        const QString group = platform::AppConfig::qqGroup();
        QTest::newRow("public account") << 1 << account << "\"" + account + "\" Halvic Vexlo公众号"
                                        << QStringLiteral("已复制在剪切板，请在微信添加");
        QTest::newRow("QQ group") << 2 << group << "\"" + group + "\" HalvicVexloqq群号"
                                  << QStringLiteral("已复制在剪切板，请在qq添加");
    }

    void rowsCopyTheirIdentifiers() {
        QFETCH(int, row);
        QFETCH(QString, copied);
        QFETCH(QString, notice);
        QFETCH(QString, detail);
        // Seeding unrelated text proves that the tap itself wrote the clipboard.
        platform::Clipboard::setText(QStringLiteral("something else"));
        openAbout();
        tapRow(row);
        QCOMPARE(platform::Clipboard::text(), copied);
        QVERIFY(tipTexts().contains(notice));
        QVERIFY(tipTexts().contains(detail));
        m_clock.advance(1100); // a one-second notice
        // QTRY gives the hide, triggered by the clock jump, time to be processed.
        QTRY_VERIFY(!tipTexts().contains(notice));
        QVERIFY(m_opened.isEmpty());
    }

    void hotlineCardCallsThroughTheOpener() {
        openAbout();
        tapRow(0);
        // Tapping row 0 adds a CallActivityView layer inside the About view; its card is checked
        // as a PhoneCallView.
        auto* layer = m_about->view()->findChild<CallActivityView*>();
        QVERIFY(layer);
        auto* card = qobject_cast<PhoneCallView*>(layer->card());
        QVERIFY(card);
        QCOMPARE(card->phoneLabel->text(), platform::AppConfig::hotline());
        QTest::mouseClick(card->callPhoneButton, Qt::LeftButton);
        // The call button hands a tel: URL built from the configured hotline to the opener, the
        // same handler web pages go through.
        QCOMPARE(m_opened, (QList<QUrl>{QUrl(QStringLiteral("tel:") + platform::AppConfig::hotline())}));
        // The layer is removed after the call, possibly later, hence the polling check.
        QTRY_VERIFY(!m_about->view()->findChild<CallActivityView*>());
    }

    // "去评分" on a desktop where nothing opens web pages says so; where the page opens, nothing is said.
    void ratingRowSaysWhenNothingOpensIt_data() {
        QTest::addColumn<bool>("desktopOpens");
        QTest::newRow("opened") << true;
        QTest::newRow("nothing opens https") << false;
    }
    void ratingRowSaysWhenNothingOpensIt() {
        QFETCH(bool, desktopOpens);
        m_desktopOpens = desktopOpens;
        // The same sandbox address serves as both download and grade page; versionPlus(1) makes
        // the record newer.
        const QString grade = m_sandbox.url("www.vexlo.localhost", "/grade");
        QVERIFY(m_sandbox.setVersion(record(versionPlus(1), grade, grade)));
        openAbout();
        tapRow(3);
        // Both rows hand the URL to the opener once; only the opener's answer differs between
        // them.
        QCOMPARE(m_opened, QList<QUrl>{QUrl(grade)});
        if (desktopOpens) {
            // Draining first gives a cannot-open tip the chance to appear before its absence is
            // checked.
            QVERIFY(test::drainPostedEvents());
            QVERIFY(!tipTexts().contains(AboutViewController::kCannotOpenTip));
        } else {
            QTRY_VERIFY(tipTexts().contains(AboutViewController::kCannotOpenTip));
        }
    }

    void headerRowDoesNothingAndShowsTheVersion() {
        // A newer record with web addresses, so any URL in m_opened after the header tap would
        // come from the header itself.
        QVERIFY(m_sandbox.setVersion(record(versionPlus(1), "https://www.vexlo.localhost/d", "https://x.localhost/")));
        openAbout();
        // The header is section 0, row 0.
        auto* header = qobject_cast<TitleTableViewCell*>(m_about->cellForRow(0, 0));
        QVERIFY(header);
        QCOMPARE(header->height(), AboutViewController::kHeaderHeight);
        QCOMPARE(header->versionLabel()->text(), "HalvicVexlo V" + platform::AppConfig::appVersion());
        QTest::mouseClick(header, Qt::LeftButton);
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!m_about->view()->findChild<CallActivityView*>());
        // The whole list shows at once on a tall screen: 202 + 5 x 60.
        QCOMPARE(m_about->tableView()->height(), 502);
        QVERIFY(test::saveScreenshot(m_window.get(), QStringLiteral("about.png")));
    }

    // Heights follow the comment in the header test: the list needs 502, fits whole at 375x667 and
    // is capped at 400 at 320x480.
    void listAtEachScreenSize_data() {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("tableHeight");
        QTest::newRow("375x667: all of it at once") << QStringLiteral("375x667") << 502;
        QTest::newRow("320x480: scrolls inside 400") << QStringLiteral("320x480") << 400;
    }

    void listAtEachScreenSize() {
        QFETCH(QString, size);
        QFETCH(int, tableHeight);
        // The size is set before init so the window built there takes it. init runs a second time
        // because the framework's own init already built a default-size window, which this call
        // replaces.
        qputenv("VEXLO_SCREEN_SIZE", size.toLatin1());
        init();
        openAbout();
        QScrollArea* table = m_about->tableView();
        QCOMPARE(table->height(), tableHeight);
        QCOMPARE(table->width(), platform::AppWindow::screenSize().width());
        // No scroll indicator, the desktop's scroll bar neither (the area shows or hides it later).
        QVERIFY(test::drainPostedEvents());
        QVERIFY(!table->verticalScrollBar()->isVisible());
        // A viewport as wide as the table shows no room kept for a scroll bar.
        QCOMPARE(table->viewport()->width(), table->width());
        if (tableHeight < 502) {
            // Yet the list scrolls, by the wheel, to its last row.
            QWidget* viewport = table->viewport();
            const QPoint at = viewport->rect().center();
            // Three downward notches of -120 each are sent straight to the viewport.
            for (int notch = 0; notch < 3; ++notch) {
                QWheelEvent down(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                 Qt::NoScrollPhase, false);
                QApplication::sendEvent(viewport, &down);
            }
            // The list ends scrolled to the bottom: 502 − 400 = 102 at 320x480.
            QCOMPARE(table->verticalScrollBar()->value(), 502 - tableHeight);
        }
        QVERIFY(test::saveScreenshot(m_window.get(), QStringLiteral("about-%1.png").arg(size)));
    }
};

VEXLO_TEST_MAIN(TestAboutScreen)
#include "tst_about_screen.moc"
