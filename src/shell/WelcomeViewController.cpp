/*
 * Shows the launch picture and, from viewDidLoad, asks the version service whether this build may
 * go on. The reply turns the app's version and the reply's latest and minimum codes into numbers
 * with versionStrToInteger. An up-to-date app hands the window to the tab bar through AppDelegate.
 * A version between the minimum and the latest gets an optional prompt whose answer also hands
 * over, and one below the minimum gets a forced prompt whose cancel ends the process.
 * m_canDisappear turns false when a prompt is shown and goes back to true only when the optional
 * prompt is answered.
 */
#include "WelcomeViewController.h"

#include "AppDelegate.h"
#include "base/models/JsonRead.h"
#include "base/models/VersionInfoModel.h"
#include "base/net/VersionInfoApi.h"
#include "base/uikit/KZAlertView.h"
#include "platform/core/Analytics.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Defaults.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/Images.h"
#include "platform/ui/UrlOpener.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrl>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcWelcome, "vexlo.shell")

namespace vexlo {
namespace {

// A function-local static, so setTerminateHandler and the forced prompt share one handler, and the
// default exists before any test replaces it. _exit skips destructors and exit handlers, which is
// why analytics and defaults are written first.
std::function<void()>& terminateHandler() {
    static std::function<void()> handler = [] {
        // The phone ends the app at once; write what is pending first.
        platform::Analytics::flush();
        platform::Defaults::sync();
        ::_exit(0);
    };
    return handler;
}

// The launch picture drawn for the screen's height.
QString launchImageName() {
    // For example, a screen 812 high gives "default_812"; prepareLaunchImage and viewDidLoad build
    // the same name, so the view takes the picture that was prepared.
    return QStringLiteral("default_%1").arg(platform::AppWindow::screenSize().height());
}

} // namespace

WelcomeViewController::WelcomeViewController(QObject* parent) : platform::ViewController(parent) {}

WelcomeViewController::~WelcomeViewController() = default;

void WelcomeViewController::prepareLaunchImage() {
    platform::Images::prepareBeside(launchImageName());
}

void WelcomeViewController::setTerminateHandler(std::function<void()> terminate) {
    terminateHandler() = std::move(terminate);
}

QWidget* WelcomeViewController::loadView() {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("WelcomeViewController"));
    view->setAutoFillBackground(true);
    m_imageView = new QLabel(view);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setScaledContents(true);
    return view;
}

void WelcomeViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    m_canDisappear = true;
    const QSize screen = platform::AppWindow::screenSize();
    m_imageView->setGeometry(QRect(QPoint(0, 0), screen));
    m_imageView->setPixmap(platform::Images::named(launchImageName()));
    requestVersionInfo();
}

void WelcomeViewController::requestVersionInfo() {
    // Each call replaces m_api, so isCheckingVersion and the data read in versionReceived belong
    // to the latest request.
    m_api = BaseApi::create<VersionInfoApi>();
    QPointer<WelcomeViewController> self(this);
    // The reply is dropped if the screen is gone. The two message callbacks only log, so after a
    // failed request nothing here moves the launch on.
    m_api->finishBlock([] {},
                       [self](const QVariant& result) {
                           if (self)
                               self->versionReceived(BaseApi::modelOf<VersionInfoModel>(result));
                       },
                       [](const QString& message) { qCDebug(lcWelcome) << message; },
                       [](const QString& message) { qCDebug(lcWelcome) << message; });
    m_api->bindTo(this);
    m_api->startRequest();
}

bool WelcomeViewController::isCheckingVersion() const {
    return m_api && m_api->isRequesting();
}

// "2.3.1" gives 2,000,000 + 3,000 + 1 = 2,003,001. "1.2b.x" gives 1,002,000, because the part "x"
// has no leading digits and counts as 0. The empty text gives 0. Parts after the second are simply
// added, so "1.0.1500" and "1.1.500" both give 1,001,500.
qint64 WelcomeViewController::versionStrToInteger(const QString& version) {
    static const QRegularExpression leadingDigits(QStringLiteral("^\\d+"));
    qint64 total = 0;
    const QStringList parts = version.split(QLatin1Char('.'));
    for (int i = 0; i < parts.size(); ++i) {
        const auto match = leadingDigits.match(parts[i]);
        // Capped so that a run of digits cannot overflow the sum.
        const qint64 value = match.hasMatch() ? match.captured(0).left(9).toLongLong() : 0;
        total += i == 0 ? value * 1000000 : i == 1 ? value * 1000 : value;
    }
    return total;
}

void WelcomeViewController::versionReceived(const std::shared_ptr<VersionInfoModel>& model) {
    // A missing "data" object or a missing code becomes empty text, which converts to 0; a latest
    // code of 0 lets every installed version pass the first test.
    const QJsonObject data = JsonRead::object(m_api->resultDict(), QStringLiteral("data")).value_or(QJsonObject());
    const qint64 current = versionStrToInteger(platform::AppConfig::appVersion());
    const qint64 lowest =
        versionStrToInteger(JsonRead::text(data, QStringLiteral("minAppVersionCode")).value_or(QString()));
    const qint64 latest =
        versionStrToInteger(JsonRead::text(data, QStringLiteral("appVersionCode")).value_or(QString()));
    const QString downloadUrl = model ? model->downloadUrl : QString();

    // The latest code is checked first, so the minimum matters only when a newer version exists.
    // With current 2,003,001 and latest 2,004,000, a minimum of 2,000,000 brings the optional
    // prompt and a minimum of 2,004,000 brings the forced one.
    if (current >= latest) {
        AppDelegate::instance()->setTabBarToRoot();
        m_canDisappear = true;
        return;
    }
    m_canDisappear = false;
    // A reply that arrives after the tab bar took over is still shown, over the window.
    QWidget* target = isAppearing() ? view() : platform::AppWindow::keyWindow();
    QPointer<WelcomeViewController> self(this);
    if (current >= lowest) {
        KZAlertView::showAlertWithTarget(
            target, kPromptTitle, kOptionalUpgradeText,
            [self, downloadUrl](int index) {
                // The optional prompt hands over to the tab bar whatever the answer; an answer of
                // index 1 also opens the download page.
                if (!self)
                    return;
                AppDelegate::instance()->setTabBarToRoot();
                if (index == 1)
                    self->openDownloadPage(downloadUrl);
                self->m_canDisappear = true;
                if (self->m_disappearViewBlock)
                    self->m_disappearViewBlock(true);
            },
            kCancelButton, kUpgradeButton);
        return;
    }
    KZAlertView::showAlertWithTarget(
        target, kPromptTitle, kForcedUpgradeText,
        [self, downloadUrl](int index) {
            // Any answer other than index 1 ends the process, even if the screen is gone. Index 1
            // opens the download page but does not hand over, and m_canDisappear stays false.
            if (index != 1) {
                terminateHandler()();
                return;
            }
            if (self)
                self->openDownloadPage(downloadUrl);
        },
        kCancelButton, kUpgradeButton);
}

void WelcomeViewController::openDownloadPage(const QString& url) {
    // A failure to open the page is only logged; the prompt's outcome does not depend on it.
    platform::UrlOpener::open(QUrl(url), [](bool opened) {
        if (!opened)
            qCDebug(lcWelcome) << "the download page could not be opened";
    });
}

} // namespace vexlo
