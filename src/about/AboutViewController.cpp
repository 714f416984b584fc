/*
 * Builds and runs the About screen: on load it starts a version request, then builds a scroll area
 * holding a header cell and five row cells. All three request callbacks rebuild that whole list
 * when the request ends. The version outcome travels through the isNewVersion setting:
 * checkNewVersion writes it, the check cell reads it when constructed to decide its badge, and
 * didSelectRow reads it to choose between the up-to-date tip and the download page. Cell taps
 * arrive as section 1 rows, and layoutTable stacks the cells again on every resize of the view.
 */
#include "AboutViewController.h"

#include "CheckNewTableViewCell.h"
#include "CustomerTableViewCell.h"
#include "DetailTableViewCell.h"
#include "TitleTableViewCell.h"
#include "account/CallActivityView.h"
#include "base/models/JsonRead.h"
#include "base/models/VersionInfoModel.h"
#include "base/net/VersionInfoApi.h"
#include "base/uikit/KZExtension.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Defaults.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/UrlOpener.h"
#include "shell/WelcomeViewController.h"

#include <QEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>

Q_LOGGING_CATEGORY(lcAbout, "vexlo.about")

static void initAboutResources() {
    Q_INIT_RESOURCE(about);
}

namespace vexlo {
namespace {

constexpr quint32 kAboutBackground = 0xFFF1F2F3;
const QString kHotlineTitle = QStringLiteral("客服电话");
const QString kWechatTitle = QStringLiteral("微信公众号");
const QString kQQTitle = QStringLiteral("QQ用户群");
const QString kGradeTitle = QStringLiteral("去评分");
const QString kCheckTitle = QStringLiteral("检测新版本");

} // namespace

AboutViewController::AboutViewController(QObject* parent) : platform::ViewController(parent) {
    // The function-local static runs the resource registration once per process, on the first
    // construction, however many About screens are made.
    static const bool registered = (initAboutResources(), true);
    Q_UNUSED(registered)
}

// A request still running when the screen is destroyed is cancelled here; its callbacks also
// return early through their QPointer once the screen is gone.
AboutViewController::~AboutViewController() {
    if (m_api)
        m_api->cancel();
}

qint64 AboutViewController::versionStrToInteger(const QString& version) {
    return WelcomeViewController::versionStrToInteger(version);
}

void AboutViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    // The request starts before the list exists, and checkNewVersion writes the setting first, so
    // the list built just below already finds a stored value.
    checkNewVersion();
    view()->setAutoFillBackground(true);
    QPalette palette = view()->palette();
    palette.setColor(QPalette::Window, KZExtension::colorWithInt(kAboutBackground));
    view()->setPalette(palette);
    view()->installEventFilter(this);
    setHidesBottomBarWhenPushed(true);
    setTitle(kTitle);
    configurationSubViews();
}

void AboutViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    if (platform::TabBarController* tabs = tabBarController())
        tabs->setTabBarHidden(true);
}

void AboutViewController::viewDidDisappear(bool animated) {
    platform::ViewController::viewDidDisappear(animated);
    // The account tab's root shows the bar again when it comes back; nothing else does.
    if (platform::TabBarController* tabs = tabBarController())
        tabs->updateTabBarVisibility();
}

void AboutViewController::checkNewVersion() {
    // Written before the request while isNew is still false, so until a reply arrives the setting
    // reads 0 and the check cell shows its badge.
    platform::Defaults::setString(kIsNewVersionKey, QString::number(isNew ? 1 : 0));
    m_api = BaseApi::create<VersionInfoApi>();
    m_api->bindTo(this);
    QPointer<AboutViewController> self(this);
    m_api->finishBlock(
        nullptr,
        [self](const QVariant& value) {
            if (!self)
                return;
            self->versionData = BaseApi::modelOf<VersionInfoModel>(value);
            const QJsonObject data =
                JsonRead::object(self->m_api->resultDict(), QStringLiteral("data")).value_or(QJsonObject());
            const qint64 current = versionStrToInteger(platform::AppConfig::appVersion());
            const qint64 latest =
                versionStrToInteger(JsonRead::text(data, QStringLiteral("appVersionCode")).value_or(QString()));
            // Up to date when the running version's integer is at least the server's: current 5
            // and latest 6 give false and a stored 0.
            self->isNew = current >= latest;
            // The setting is stored before the rebuild because each new check cell reads it in its
            // constructor.
            platform::Defaults::setString(kIsNewVersionKey, QString::number(self->isNew ? 1 : 0));
            self->configurationSubViews();
            emit self->versionChecked();
        },
        [self](const QString& message) {
            if (!self)
                return;
            self->configurationSubViews();
            qCDebug(lcAbout) << "version check failed:" << message;
            emit self->versionChecked();
        },
        [self](const QString& message) {
            if (!self)
                return;
            self->configurationSubViews();
            qCDebug(lcAbout) << "version check failed:" << message;
            emit self->versionChecked();
        });
    m_api->startRequest();
}

void AboutViewController::configurationSubViews() {
    // Entry 0 and entry 4 carry only a title; entries 1 to 3 pair a title with the detail shown on
    // the right, and entry 3's detail is empty.
    dataArray = {{kHotlineTitle},
                 {kWechatTitle, platform::AppConfig::wechatPublicAccount()},
                 {kQQTitle, platform::AppConfig::qqGroup()},
                 {kGradeTitle, QString()},
                 {kCheckTitle}};
    // Each call throws the whole previous list away: deleting the scroll area also deletes the
    // content widget it holds and every cell in it, so m_cells is cleared at once to drop the dead
    // pointers.
    delete m_table;
    m_cells.clear();
    m_table = new QScrollArea(view());
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setWidgetResizable(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(true);
    QPalette white = content->palette();
    white.setColor(QPalette::Window, Qt::white);
    content->setPalette(white);
    m_table->setWidget(content);

    m_cells << TitleTableViewCell::titleTableViewCellWithTableView(content);
    m_cells << CustomerTableViewCell::customerTablezViewCellWithTableView(content);
    for (int row = 1; row <= 3; ++row) {
        auto* cell = DetailTableViewCell::detailTablezViewCellWithTableView(content);
        cell->titleLabel()->setText(dataArray.at(row).value(0));
        cell->rightLabel()->setText(dataArray.at(row).value(1));
        m_cells << cell;
    }
    auto* check = CheckNewTableViewCell::checkNewTableViewCellWithTableView(content);
    check->titleLabel()->setText(dataArray.at(4).value(0));
    m_cells << check;

    QPointer<AboutViewController> self(this);
    // Index 0 is the header and gets no tap handler; cell i reports row i - 1 of section 1, so the
    // hotline cell at index 1 is row 0 and the check cell at index 5 is row 4.
    for (int i = 1; i < m_cells.size(); ++i) {
        connect(m_cells.at(i), &AboutCell::tapped, this, [self, i] {
            if (self)
                self->didSelectRow(1, i - 1);
        });
    }
    layoutTable();
    m_table->show();
}

void AboutViewController::layoutTable() {
    if (!m_table)
        return;
    // Before the view is first shown its width can be 0, so the screen width is used instead.
    const int width = view()->width() > 0 ? view()->width() : platform::AppWindow::screenSize().width();
    const int contentHeight = int(dataArray.size()) * kRowHeight + kHeaderHeight;
    // A 480-point screen cannot show the whole list: it scrolls inside 400 points.
    const bool shortScreen = platform::AppWindow::screenSize().height() == 480;
    m_table->setGeometry(0, 0, width, shortScreen ? 400 : contentHeight);
    // No scroll indicator on either: the short screen's list scrolls by wheel or drag, without a bar.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Five rows at 60 and the 202 header give 502 points of content, which the content keeps even
    // inside the 400-point scroll area, leaving 102 points to scroll.
    m_table->widget()->resize(width, contentHeight);
    int y = 0;
    for (int i = 0; i < m_cells.size(); ++i) {
        const int h = i == 0 ? kHeaderHeight : kRowHeight;
        m_cells.at(i)->setGeometry(0, y, width, h);
        y += h;
    }
}

bool AboutViewController::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of the loaded view trigger a relayout; every event still passes on to the base
    // class filter.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layoutTable();
    return platform::ViewController::eventFilter(watched, event);
}

int AboutViewController::numberOfRowsInSection(int section) const {
    if (section == 0)
        return 1;
    if (section == 1)
        return int(dataArray.size());
    return 0;
}

AboutCell* AboutViewController::cellForRow(int section, int row) const {
    // Section 0 row 0 maps to the header at index 0 and section 1 row r to index 1 + r; anything
    // else, or an index past the list, gives nullptr.
    const int index = section == 0 ? 0 : 1 + row;
    return (section == 0 && row == 0) || (section == 1 && index < m_cells.size()) ? m_cells.value(index) : nullptr;
}

void AboutViewController::openServerAddress(const QString& address) {
    // Addresses from the server open only as web pages.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An invalid or relative address, or one whose scheme is not http or https, is refused; only a
    // non-empty address is logged, and only by its scheme.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        if (!address.isEmpty())
            qCWarning(lcAbout) << "refused to open a server address of scheme" << url.scheme();
        return;
    }
    platform::UrlOpener::open(url, [](bool opened) {
        if (!opened)
            ShowTipManager::showTip(kCannotOpenTip);
    });
}

void AboutViewController::didSelectRow(int section, int row) {
    if (section != 1)
        return;
    switch (row) {
    case 0:
        CallActivityView::showCallPhoneActivityInView(view());
        break;
    case 1:
    case 2: {
        // Row 1 copies the public account and row 2 the QQ group, each the second field of its
        // dataArray entry; the tip names it and the clipboard takes it.
        const QString identifier = dataArray.at(row).value(1);
        const QString title = row == 1 ? QStringLiteral("\"%1\" Halvic Vexlo公众号").arg(identifier)
                                       : QStringLiteral("\"%1\" HalvicVexloqq群号").arg(identifier);
        const QString detail =
            row == 1 ? QStringLiteral("已复制在剪切板，请在微信添加") : QStringLiteral("已复制在剪切板，请在qq添加");
        ShowTipManager::showLoadingViewWithTitle(title, detail);
        platform::Clipboard::setText(identifier);
        break;
    }
    case 3:
        if (versionData)
            openServerAddress(versionData->gradeUrl);
        break;
    case 4:
        // Reads the stored setting rather than isNew: non-zero means up to date, and only the tip
        // shows; 0 opens the download page once a reply has arrived.
        if (platform::Defaults::number(kIsNewVersionKey) != 0)
            ShowTipManager::showTip(kUpToDateTip);
        else if (versionData)
            openServerAddress(versionData->downloadUrl);
        break;
    default:
        break;
    }
}

} // namespace vexlo
