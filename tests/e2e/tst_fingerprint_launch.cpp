// A launch with the fingerprint on, a pattern and a ticket stored, and a reader service that is slow
// to answer (a fake fprintd on a private bus, holding its replies): the window is covered from the
// first paint of the tab bar until the reader has answered, and a link delivered meanwhile opens
// its page only once the finger has unlocked the app. In process, with the real window and the
// sandbox.
#include "base/session/LockRecords.h"
#include "base/session/UserInfoModel.h"
#include "platform/core/Biometrics.h"
#include "platform/core/Defaults.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/PhoneWindow.h"
#include "security/FingerprintPromptView.h"
#include "security/VXLockViewController.h"
#include "shell/AppDelegate.h"
#include "shell/TKTabBarController.h"
#include "support/FakeFprintd.h"
#include "support/SandboxProcess.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"
#include "support/WebPage.h"
#include "web/WebViewController.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace vexlo;

namespace {

const QString kPhone = QStringLiteral("13912340091");
const QString kPassword = QStringLiteral("right123");
constexpr int kWaitMs = test::kPageLoadMs;

// Whether the window shows the fingerprint cover over everything: every pixel outside the prompt's
// own reason and button is the cover's colour, so nothing of the page under it can be made out.
bool coveredPicture(const QImage& picture) {
    const FingerprintPromptView* prompt = FingerprintPromptView::current();
    if (!prompt || !prompt->isVisible())
        return false;
    const QRect own(prompt->mapTo(prompt->window(), prompt->childrenRect().topLeft()), prompt->childrenRect().size());
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb cover = QColor::fromRgba(FingerprintPromptView::kCoverColor).rgb();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!own.contains(x, y) && image.pixel(x, y) != cover)
                return false;
        }
    }
    return true;
}

} // namespace

class TestFingerprintLaunch : public QObject {
    Q_OBJECT
    test::SandboxProcess m_sandbox;
    std::unique_ptr<test::PrivateBus> m_bus;
    std::unique_ptr<test::FakeFprintd> m_fprintd;
    std::unique_ptr<AppDelegate> m_app;
    // Paints of the tab bar's widgets while nothing covered them, until the reader answers.
    int m_uncoveredPaints = 0;
    bool m_watchPaints = true;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !m_watchPaints || !m_app || !m_app->window())
            return false;
        TKTabBarController* tabs = TKTabBarController::current();
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!tabs || !widget || !tabs->isViewLoaded() ||
            (widget != tabs->view() && !tabs->view()->isAncestorOf(widget)))
            return false;
        const bool covered = FingerprintPromptView::current() && FingerprintPromptView::current()->isVisible();
        auto* lock = VXLockViewController::existing();
        if (!covered && !(lock && lock->isShown()))
            ++m_uncoveredPaints;
        return false;
    }

private slots:
    void initTestCase() {
        qRegisterMetaType<WebViewController*>();
        m_bus = std::make_unique<test::PrivateBus>();
        QVERIFY(!m_bus->address().isEmpty());
        qputenv(platform::Biometrics::kBusOverrideVariable, m_bus->address().toUtf8());
        m_fprintd = std::make_unique<test::FakeFprintd>(m_bus->address());
        QVERIFY(m_fprintd->start());
        QVERIFY(m_sandbox.start());
        const QString ticket = m_sandbox.makeTicket(kPhone, kPassword);
        QVERIFY(!ticket.isEmpty());

        platform::SecureStore::useMemoryBackend();
        UserInfoModel::defaultUser()->setUserPhoneNumber(kPhone);
        bool ticketStored = false;
        bool recordStored = false;
        UserInfoModel::defaultUser()->setUserPPU(ticket, [&](bool ok) { ticketStored = ok; });
        LockRecords::store(QStringLiteral("01258"), [&](bool ok) { recordStored = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(ticketStored && recordStored, kWaitMs);
        platform::SecureStore::forgetLoaded();
        // The fingerprint is on (the switch absent counts as on).
        platform::Defaults::remove(QLatin1String(LockRecords::kGesTureSwitchKey));
        qApp->installEventFilter(this);
    }

    void cleanupTestCase() {
        qApp->removeEventFilter(this);
        if (FingerprintPromptView::current())
            platform::Biometrics::instance()->cancel();
        m_fprintd->releaseHeld();
        test::waitUntil([] { return !platform::Biometrics::instance()->isEvaluating(); }, kWaitMs);
        if (auto* lock = VXLockViewController::existing(); lock && lock->isShown())
            lock->dismissViewController();
        m_app.reset();
        test::drainPostedEvents();
        m_fprintd.reset();
    }

    void coveredUntilTheFingerAnswers() {
        // The reader's service takes its time over the first question.
        m_fprintd->holdReplies = QStringList{QStringLiteral("GetDefaultDevice")};
        m_fprintd->script = QStringList{QStringLiteral("verify-match")};
        m_app = std::make_unique<AppDelegate>();
        QSignalSpy continued(m_app.get(), &AppDelegate::launchContinued);
        QSignalSpy opened(m_app.get(), &AppDelegate::incomingPageOpened);
        QVERIFY(m_app->didFinishLaunchingWithOptions({}));
        QVERIFY(continued.wait(kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(m_fprintd->heldCount() == 1, kWaitMs);

        // A link arrives while the reader is being asked.
        const QString page = m_sandbox.url("www.vexlo.localhost", "/help/faq/");
        QVERIFY(m_app->openURL(QStringLiteral("vexlo://vexlo.app/open?type=html5&url=") +
                               QString::fromLatin1(QUrl::toPercentEncoding(page))));
        QVERIFY(test::drainPostedEvents());
        QVERIFY(QTest::qWaitForWindowExposed(m_app->window()));
        // Paints the window as it stands.
        m_app->window()->repaint();
        const QImage meanwhile = m_app->window()->grab().toImage();
        test::saveScreenshot(meanwhile, QStringLiteral("fingerprint-launch-waiting.png"));
        QVERIFY2(coveredPicture(meanwhile), "the signed-in window shows while the reader is asked");
        QCOMPARE(m_uncoveredPaints, 0);
        QVERIFY(opened.isEmpty());
        QVERIFY(m_sandbox.requestsTo(QStringLiteral("/help/faq/")).isEmpty());

        // The reader answers and the finger matches: unlocked, and only now the page opens.
        m_watchPaints = false;
        m_fprintd->releaseHeld();
        QVERIFY(opened.wait(kWaitMs));
        QVERIFY(!FingerprintPromptView::current());
        QVERIFY(!platform::Biometrics::instance()->isEvaluating());
        QVERIFY(!VXLockViewController::existing() || !VXLockViewController::existing()->isShown());
        QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo(QStringLiteral("/help/faq/")).isEmpty(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_fprintd->releases, m_fprintd->claims, kWaitMs);
    }
};

VEXLO_TEST_MAIN(TestFingerprintLaunch)
#include "tst_fingerprint_launch.moc"
