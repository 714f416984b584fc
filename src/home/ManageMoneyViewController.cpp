/*
 * Builds a home screen with a custom top bar that fades in as the list scrolls, a banner carousel,
 * and a list of rows laid out by hand inside a QScrollArea. The pull-to-refresh block calls
 * requestPageData, which either starts an exchange or adopts the one requestPageAtLaunch began,
 * and hands the model to setPageData. setPageData turns the model into sections of row
 * identifiers. layoutContent derives every row's frame from those identifiers, and
 * layoutVisibleRows gives widgets only to the rows near the viewport, taking them from a
 * per-identifier pool that enqueueCell fills. Taps read the section and row stored on each cell
 * and open web pages through didSelectRow or per-cell blocks.
 */
#include "ManageMoneyViewController.h"

#include "ActivityView.h"
#include "HomeLook.h"
#include "HotProductCell.h"
#include "ImageScrollView.h"
#include "NotificationCell.h"
#include "OtherProductCell.h"
#include "PiaoJuCell.h"
#include "PlanCell.h"
#include "ProductCell.h"
#include "base/models/BannersModel.h"
#include "base/models/ManageHomePageModel.h"
#include "base/models/NewsModel.h"
#include "base/models/PiaojuLoanMoneyModel.h"
#include "base/models/ProductModel.h"
#include "base/net/ManageHomePageApi.h"
#include "base/uikit/KZExtension.h"
#include "base/uikit/NetworkErrorView.h"
#include "base/uikit/RefreshHeader.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/core/Analytics.h"
#include "platform/core/AppConfig.h"
#include "platform/core/MainQueue.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/Images.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarController.h"
#include "web/WebViewController.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

#include <algorithm>
#include <optional>
#include <utility>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is called from this global-scope
// function.
static void initHomeScreenResources() {
    Q_INIT_RESOURCE(homescreen);
}

namespace vexlo {
namespace {

constexpr int kBarHeight = 64;
constexpr char kSectionProperty[] = "vexloSection";
constexpr char kRowProperty[] = "vexloRow";
const QString kLogoImage = QStringLiteral("mm_logo_navigation_white.png");
const QString kPlanAboutEvent = QStringLiteral("licai_guanyuHalvic");
const QString kPlanSafetyEvent = QStringLiteral("licai_baozhang");
const QString kPlanAboutPath = QStringLiteral("/help/activ150507");
const QString kPlanSafetyPath = QStringLiteral("/help/security-mode");

// The opacity of a widget, kept with it so it can be read back.
void setAlpha(QWidget* view, double alpha) {
    // Reuses the widget's existing opacity effect, so repeated calls do not stack effects.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(effect);
    }
    alpha = std::clamp(alpha, 0.0, 1.0);
    effect->setOpacity(alpha);
    // The stored property holds the clamped value, as the effect does.
    view->setProperty("alpha", alpha);
}

// Builds the dictionary that an OtherProductCell row is filled from.
QVariantMap otherRow(const QString& title, const QString& detail, const QString& image, const QString& url,
                     const QString& count) {
    QVariantMap row{
        {QStringLiteral("title"), title}, {QStringLiteral("detailTitle"), detail}, {QStringLiteral("image"), image}};
    // An absent value stays out of the row, so the cell keeps its badge hidden.
    if (!url.isEmpty())
        row.insert(QStringLiteral("url"), url);
    if (!count.isEmpty())
        row.insert(QStringLiteral("count"), count);
    return row;
}

} // namespace

ManageMoneyViewController::ManageMoneyViewController(QObject* parent) : platform::ViewController(parent) {
    initHomeScreenResources();
}

ManageMoneyViewController::~ManageMoneyViewController() {
    if (m_pageApi)
        m_pageApi->cancel();
}

// Heights depend on the identifier alone, which lets layoutContent place every row without making
// cells. An unknown identifier gets 44.
int ManageMoneyViewController::cellHeightWithCellName(const QString& cellName) {
    if (cellName == kNotificationCell)
        return 40;
    if (cellName == kPlanCell)
        return 60;
    if (cellName == kHotProductCell)
        return 200;
    if (cellName == kProductCell)
        return 145;
    if (cellName == kPiaoJuCell)
        return 175;
    if (cellName == kOtherProductCell)
        return 60;
    return 44;
}

QWidget* ManageMoneyViewController::loadView() {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("ManageMoneyViewController"));
    // The background view holds the list and is where the error and activity views are shown.
    m_bgView = new QWidget(view);
    m_bgView->setObjectName(QStringLiteral("bgView"));
    m_bgView->setAutoFillBackground(true);
    QPalette palette = m_bgView->palette();
    palette.setColor(QPalette::Window, KZExtension::colorWithInt(0xFFF1F2F3));
    m_bgView->setPalette(palette);

    m_tableView = new QScrollArea(m_bgView);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With resizing off, the content keeps the size layoutContent gives it instead of following
    // the viewport.
    m_tableView->setWidgetResizable(false);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("tableContent"));
    m_tableView->setWidget(m_content);

    // The header lives in the content and is placed by layoutContent above the product section; it
    // stays hidden until such a section exists.
    m_productSectionHeaderView = new QWidget(m_content);
    m_productSectionHeaderView->setObjectName(QStringLiteral("productSectionHeaderView"));
    m_productSectionHeaderView->setAutoFillBackground(true);
    auto* headerTitle = new QLabel(QStringLiteral("热门理财"), m_productSectionHeaderView);
    headerTitle->setGeometry(15, 0, 200, kProductHeaderHeight);
    HomeLook::setTextLook(headerTitle, 15, 0xFF323232);
    m_productSectionHeaderView->hide();
    return view;
}

void ManageMoneyViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    configureTableView();

    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
    setPrefersNavigationBarHidden(true);

    const int width = platform::AppWindow::screenSize().width();
    m_customNavBar = new QWidget(view());
    m_customNavBar->setObjectName(QStringLiteral("customNavBar"));
    m_customNavBar->setGeometry(0, 0, width, kBarHeight);
    m_customNavBar->setAutoFillBackground(true);
    QPalette palette = m_customNavBar->palette();
    palette.setColor(QPalette::Window, KZExtension::colorWithInt(kThemeOrange));
    m_customNavBar->setPalette(palette);
    auto* logo = new QLabel(m_customNavBar);
    logo->setObjectName(QStringLiteral("titleView"));
    logo->setAlignment(Qt::AlignCenter);
    logo->setGeometry(0, 20, width, kBarHeight - 20);
    showLogo();
    // The bar starts clear, and scrollViewDidScroll fades it in as the list moves up.
    setAlpha(m_customNavBar, 0);
    m_customNavBar->raise();

    connect(m_tableView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        layoutVisibleRows();
        const auto* header = RefreshHeader::headerOf(m_tableView);
        // The pull offset is subtracted, so a pulled header reads as an offset above the top.
        scrollViewDidScroll(m_tableView->verticalScrollBar()->value() - (header ? header->pullOffset() : 0));
    });
    QPointer<ManageMoneyViewController> self(this);
    // The block checks the guarded pointer because it may run after the screen is gone.
    KZExtension::addPullDownToRefreshWithBlock(m_tableView, [self] {
        if (self)
            self->requestPageData();
    });
    // The header moves the content down while it is pulled or refreshing: an offset above the top.
    if (auto* header = RefreshHeader::headerOf(m_tableView)) {
        connect(header, &RefreshHeader::pullOffsetChanged, this,
                [this](int pulled) { scrollViewDidScroll(m_tableView->verticalScrollBar()->value() - pulled); });
    }
    // Resizes of the root view reach eventFilter, which sizes the background and the list.
    view()->installEventFilter(this);
    layoutContent();
    KZExtension::scrollToTopToRefresh(m_tableView);
}

bool ManageMoneyViewController::eventFilter(QObject* watched, QEvent* event) {
    // The view still sends events while it deletes its children, the content area among them.
    if (event->type() == QEvent::Resize && m_bgView && watched == m_bgView->parentWidget()) {
        // The background fills the root view, and the list fills the background.
        m_bgView->setGeometry(m_bgView->parentWidget()->rect());
        m_tableView->setGeometry(m_bgView->rect());
        layoutVisibleRows();
    }
    return platform::ViewController::eventFilter(watched, event);
}

void ManageMoneyViewController::showLogo() {
    if (!m_customNavBar)
        return;
    // Looks the logo up by object name each time, so a call before the bar exists does nothing.
    if (auto* logo = m_customNavBar->findChild<QLabel*>(QStringLiteral("titleView")))
        logo->setPixmap(platform::Images::named(kLogoImage));
}

void ManageMoneyViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    showLogo();
    // Shows the tab bar again on each appearance, since another screen may have hidden it.
    if (auto* tabBar = tabBarController())
        tabBar->setTabBarHidden(false);
}

void ManageMoneyViewController::viewWillDisappear(bool animated) {
    platform::ViewController::viewWillDisappear(animated);
}

void ManageMoneyViewController::configureTableView() {
    // Rows are made per identifier in makeCell(); nothing to register.
}

std::shared_ptr<ManageHomePageApi> ManageMoneyViewController::pageApi() {
    if (!m_pageApi) {
        // Made on first use and bound to this screen. requestPageData may instead install the
        // launch exchange here.
        m_pageApi = BaseApi::create<ManageHomePageApi>();
        m_pageApi->bindTo(this);
    }
    return m_pageApi;
}

namespace {

// The page asked for at launch, until a home screen takes it.
struct LaunchPage {
    enum class Outcome { Running, Success, Failed };
    std::shared_ptr<ManageHomePageApi> api;
    Outcome outcome = Outcome::Running;
    QVariant result;
    QString message;
};

std::optional<LaunchPage>& launchPage() {
    // One slot is shared by the whole process. It is filled by requestPageAtLaunch and emptied by
    // the first screen that takes it.
    static std::optional<LaunchPage> page;
    return page;
}

} // namespace

void ManageMoneyViewController::requestPageAtLaunch() {
    // The initializer runs once, so the post routine is registered only once however often this is
    // called.
    static const bool cleared = [] {
        // Nothing is kept past the application object.
        qAddPostRoutine([] { launchPage().reset(); });
        return true;
    }();
    Q_UNUSED(cleared);
    auto api = BaseApi::create<ManageHomePageApi>();
    // Replaces any launch exchange that no screen has taken yet.
    launchPage() = LaunchPage{api};
    // Kept until a screen takes the exchange; one that an earlier launch left stores nothing here.
    const std::weak_ptr<ManageHomePageApi> weakApi = api;
    auto store = [weakApi](LaunchPage::Outcome outcome, const QVariant& result, const QString& message) {
        std::optional<LaunchPage>& page = launchPage();
        const auto api = weakApi.lock();
        // Nothing is stored once a screen has taken the slot, a later launch has refilled it, or
        // the exchange has been freed.
        if (!page || !api || page->api != api)
            return;
        page->outcome = outcome;
        page->result = result;
        page->message = message;
    };
    const auto failed = [store](const QString& message) { store(LaunchPage::Outcome::Failed, {}, message); };
    // No finish callback is given. Both failure callbacks record Failed with the message.
    api->finishBlock(
        nullptr, [store](const QVariant& result) { store(LaunchPage::Outcome::Success, result, {}); }, failed, failed);
    api->startRequest();
}

void ManageMoneyViewController::requestPageData() {
    // The launch's exchange is taken once, by the first screen without one of its own.
    std::optional<LaunchPage> launched;
    // Only a screen with no exchange of its own takes the launch one; later refreshes use the
    // screen's own.
    if (!m_pageApi && launchPage())
        launched = std::exchange(launchPage(), std::nullopt);
    if (launched) {
        m_pageApi = launched->api;
        m_pageApi->bindTo(this);
    }
    auto api = pageApi();
    QPointer<ManageMoneyViewController> self(this);
    std::weak_ptr<ManageHomePageApi> weakApi = api;
    // The finish step stops the refresh header unless the exchange is running again.
    auto finish = [self, weakApi] {
        // A cancelled exchange also ends here: while the new one runs, the header keeps turning.
        auto running = weakApi.lock();
        if (self && !(running && running->isRequesting()))
            KZExtension::stopRefreshing(self->m_tableView);
    };
    auto success = [self](const QVariant& result) {
        if (!self)
            return;
        // A result that does not yield the model is reported as a server error.
        if (auto model = BaseApi::modelOf<ManageHomePageModel>(result))
            self->setPageData(model);
        else
            self->loadFailed(BaseApi::kServerErrorText);
    };
    auto failed = [self](const QString& message) {
        if (self)
            self->loadFailed(message);
    };
    // The callbacks are installed before any start, so no report can arrive without them.
    api->finishBlock(finish, success, failed, failed);
    // Starts a request when nothing came from launch, or when the launch exchange is marked
    // running but is no longer requesting.
    if (!launched || (launched->outcome == LaunchPage::Outcome::Running && !api->isRequesting())) {
        api->startRequest();
        return;
    }
    if (launched->outcome == LaunchPage::Outcome::Running)
        return; // still on its way: it reports to the callbacks just installed
    // It ended before this screen asked: reported as an exchange reports, after this call, the end
    // first and then the outcome.
    platform::MainQueue::post(
        [finish, success, failed, page = std::move(*launched)] {
            // Posting makes the stored outcome arrive after this call returns, as a live exchange
            // would. For example, a launch that failed with message M stops the header and then
            // calls loadFailed(M).
            finish();
            if (page.outcome == LaunchPage::Outcome::Success)
                success(page.result);
            else
                failed(page.message);
        },
        this);
}

void ManageMoneyViewController::loadFailed(const QString& message) {
    // Once a page is shown, a failed refresh only shows a tip and keeps the page.
    if (m_pageDataModel) {
        ShowTipManager::showTip(message);
        return;
    }
    m_customNavBar->show();
    // On a first-load failure the bar is made opaque, so the logo shows above the error view.
    setAlpha(m_customNavBar, 1);
    QPointer<ManageMoneyViewController> self(this);
    // The retry scrolls to the top to refresh, which runs the pull-to-refresh block again.
    NetworkErrorView::showNetworkErrorViewInView(m_bgView, message, [self] {
        if (self)
            KZExtension::scrollToTopToRefresh(self->m_tableView);
    });
}

ImageScrollView* ManageMoneyViewController::imageScrollView() {
    if (!m_imageScrollView) {
        const int width = platform::AppWindow::screenSize().width();
        m_imageScrollView = new ImageScrollView(m_content);
        m_imageScrollView->setObjectName(QStringLiteral("imageScrollView"));
        // The banner's height is the screen width times kBannerRatio, which layoutContent and
        // scrollViewDidScroll also use.
        m_imageScrollView->setGeometry(0, 0, width, int(width * kBannerRatio));
        m_imageScrollView->setShowPageControl(true);
        m_imageScrollView->setLoopShow(true);
        // Stays hidden until setPageData has banners to show.
        m_imageScrollView->hide();
    }
    return m_imageScrollView;
}

void ManageMoneyViewController::setPageData(const std::shared_ptr<ManageHomePageModel>& model) {
    if (!model)
        return;
    m_pageDataModel = model;
    NetworkErrorView::hideNetworkErrorViewInView(m_bgView);
    const QString webBase = platform::AppConfig::webBaseUrl();

    if (model->banners.isEmpty()) {
        if (m_imageScrollView)
            m_imageScrollView->hide();
    } else {
        QStringList images;
        for (const auto& banner : model->banners) {
            const QString src = banner ? banner->imageSrc : QString();
            // A relative source gets the web base in front. A null banner still adds an entry, so
            // image indices stay in line with the banner list.
            images << (src.startsWith(QLatin1String("http")) ? src : webBase + src);
        }
        imageScrollView()->setImageArray(images);
        std::weak_ptr<ManageHomePageModel> weakModel = model;
        QPointer<ManageMoneyViewController> self(this);
        // The model is held weakly: a tap after it is freed, or with an index outside its banners,
        // does nothing.
        m_imageScrollView->setSelectImageIndexBlock([self, weakModel, webBase](qint64 index) {
            auto current = weakModel.lock();
            if (!self || !current || index < 0 || index >= current->banners.size() || !current->banners[index])
                return;
            const QString pageUrl = current->banners[index]->pageUrl;
            WebViewController::openWebViewWithURL(pageUrl.startsWith(webBase) ? pageUrl : webBase + pageUrl, self);
        });
        m_imageScrollView->show();
    }

    m_cellNameArray.clear();
    // Sections come out like this: with no news, a newbie product, three products and no piaoju,
    // they are [Plan], [Hot], [Product ×3], [Other, Other].
    QStringList top{kNotificationCell, kPlanCell};
    if (model->newsList.isEmpty())
        top.removeAll(kNotificationCell);
    m_cellNameArray << top;
    if (model->newbieProduct)
        m_cellNameArray << QStringList{kHotProductCell};
    if (!model->productList.isEmpty())
        m_cellNameArray << QStringList(QList<QString>(model->productList.size(), kProductCell));
    if (model->piaojuLoanMoney)
        m_cellNameArray << QStringList{kPiaoJuCell};
    // The two Other rows are matched by row index to the two entries of m_otherCellInfoArray.
    m_cellNameArray << QStringList{kOtherProductCell, kOtherProductCell};

    m_otherCellInfoArray = {
        otherRow(QStringLiteral("散标理财"), QStringLiteral("期限灵活 60天可转让"),
                 QStringLiteral("mm_icon_other_sanbiao"), model->cfloanmoneyAccessUrl, model->cfloanmoneyCount),
        otherRow(QStringLiteral("让利专区"), QStringLiteral("额外利息 60天可转让"),
                 QStringLiteral("mm_icon_other_rangli"), model->cfCreditorAccessUrl, model->cfCreditorCount),
    };
    reloadData();
    emit pageShown();
}

int ManageMoneyViewController::productSection() const {
    // Returns the first section that holds a product row, or -1 when there is none.
    for (int s = 0; s < m_cellNameArray.size(); ++s) {
        if (m_cellNameArray[s].contains(kProductCell))
            return s;
    }
    return -1;
}

void ManageMoneyViewController::reloadData() {
    // Every cell goes back to the pool; the rows in view take them again and are filled anew.
    for (QWidget* cell : std::as_const(m_visibleCells))
        enqueueCell(cell);
    m_visibleCells.clear();
    layoutContent();
}

void ManageMoneyViewController::layoutContent() {
    if (!m_tableView)
        return;
    const int width = platform::AppWindow::screenSize().width();
    int y = 0;
    // The banner takes space only while it is shown and the model has banners.
    if (m_imageScrollView && m_imageScrollView->isVisibleTo(m_content) && m_pageDataModel &&
        !m_pageDataModel->banners.isEmpty()) {
        m_imageScrollView->setGeometry(0, 0, width, int(width * kBannerRatio));
        y += m_imageScrollView->height();
    }
    const int products = productSection();
    m_productSectionHeaderView->setVisible(products >= 0);
    // Row heights come from the identifiers alone: no cell is made to lay out the list.
    m_rowFrames.clear();
    m_sectionStarts.clear();
    for (int s = 0; s < m_cellNameArray.size(); ++s) {
        // The index of the section's first frame, which rectForRow adds the row number to.
        m_sectionStarts.append(int(m_rowFrames.size()));
        if (s == products) {
            // For example, with [Plan] and [Product, Product] and no banner, the Plan row is at 0,
            // the header at 60 + footer, and the products follow it.
            m_productSectionHeaderView->setGeometry(0, y, width, kProductHeaderHeight);
            y += kProductHeaderHeight;
        }
        for (int r = 0; r < m_cellNameArray[s].size(); ++r) {
            const int height = cellHeightWithCellName(m_cellNameArray[s][r]);
            // Frames are appended in increasing y, which the binary search in layoutVisibleRows
            // relies on.
            m_rowFrames.append({s, r, y, height});
            y += height;
        }
        // A footer follows every section, the last one included.
        y += kSectionFooterHeight;
    }
    // The content is never given zero height, even with no rows.
    m_content->resize(width, std::max(y, 1));
    layoutVisibleRows();
}

void ManageMoneyViewController::layoutVisibleRows() {
    if (!m_tableView || !m_content)
        return;
    const int width = platform::AppWindow::screenSize().width();
    // Before the first layout pass the viewport has no real size: take the screen's.
    const int viewHeight = std::max(m_tableView->viewport()->height(), platform::AppWindow::screenSize().height());
    const int top = m_tableView->verticalScrollBar()->value();
    // Half a screen above and below, so a scroll rarely shows a row before its cell is there.
    const int from = top - viewHeight / 2;
    const int to = top + viewHeight + viewHeight / 2;

    QSet<QPair<int, int>> wanted;
    // Finds the first row whose bottom lies below `from`. With a height of 800 and an offset of
    // 1000, rows ending at or above 600 and rows starting at or below 2200 are left out.
    auto first = std::lower_bound(m_rowFrames.cbegin(), m_rowFrames.cend(), from,
                                  [](const RowFrame& frame, int y) { return frame.y + frame.height <= y; });
    for (auto it = first; it != m_rowFrames.cend() && it->y < to; ++it)
        wanted.insert({it->section, it->row});

    // Cells of rows outside the window go back to the pool.
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        enqueueCell(it.value());
        it = m_visibleCells.erase(it);
    }
    for (auto it = first; it != m_rowFrames.cend() && it->y < to; ++it) {
        const QPair<int, int> path{it->section, it->row};
        // A cell that is already in place is only moved, not refilled.
        QWidget* cell = m_visibleCells.value(path);
        const QString& name = m_cellNameArray[it->section][it->row];
        if (!cell) {
            QList<QWidget*>& pool = m_reusePool[name];
            // The pool is keyed by identifier, so a reused cell is always of the row's class.
            cell = pool.isEmpty() ? makeCell(name) : pool.takeLast();
            m_visibleCells.insert(path, cell);
            // The section and row are stored on the cell, for the tap handler made in makeCell to
            // read.
            cell->setProperty(kSectionProperty, it->section);
            cell->setProperty(kRowProperty, it->row);
            fillCell(cell, name, it->row);
        }
        cell->setGeometry(0, it->y, width, it->height);
        cell->show();
    }
}

void ManageMoneyViewController::enqueueCell(QWidget* cell) {
    cell->hide();
    // makeCell sets the object name to the identifier, so it serves as the pool key.
    m_reusePool[cell->objectName()].append(cell);
}

QWidget* ManageMoneyViewController::makeCell(const QString& cellName) {
    QWidget* cell = nullptr;
    // Any identifier not matched below gets an OtherProductCell.
    if (cellName == kNotificationCell)
        cell = new NotificationCell(m_content);
    else if (cellName == kPlanCell)
        cell = new PlanCell(m_content);
    else if (cellName == kHotProductCell)
        cell = new HotProductCell(m_content);
    else if (cellName == kProductCell)
        cell = new ProductCell(m_content);
    else if (cellName == kPiaoJuCell)
        cell = new PiaoJuCell(m_content);
    else
        cell = new OtherProductCell(m_content);
    cell->setObjectName(cellName);
    if (auto* tableCell = qobject_cast<HomeTableCell*>(cell)) {
        // A reused cell stands for another row each time: the row is read when it is tapped.
        connect(tableCell, &HomeTableCell::tapped, this, [this, tableCell] {
            didSelectRow(tableCell->property(kSectionProperty).toInt(), tableCell->property(kRowProperty).toInt());
        });
    }
    return cell;
}

void ManageMoneyViewController::fillCell(QWidget* cell, const QString& cellName, int row) {
    // The model is assumed to exist here, since rows exist only after setPageData has set it.
    const auto& model = m_pageDataModel;
    QPointer<ManageMoneyViewController> self(this);
    if (auto* news = qobject_cast<NotificationCell*>(cell)) {
        news->setNotiInfoArray(model->newsList);
        // The handler reads the current model when tapped and ignores indices outside the news
        // list.
        news->NotiButtonPressedBlock = [self](qint64 index) {
            if (!self || !self->m_pageDataModel)
                return;
            const auto& list = self->m_pageDataModel->newsList;
            if (index < 0 || index >= list.size() || !list[index])
                return;
            ActivityView::showActivityInView(self->m_bgView, list[index]->newsTitle, list[index]->newsContent);
        };
    } else if (auto* plan = qobject_cast<PlanCell*>(cell)) {
        plan->selectedButtonBlock = [self](qint64 tag) {
            if (!self)
                return;
            if (tag == PlanCell::kAboutTag) {
                platform::Analytics::event(kPlanAboutEvent);
                WebViewController::openWebViewWithApi(kPlanAboutPath, self);
            } else if (tag == PlanCell::kSafetyTag) {
                platform::Analytics::event(kPlanSafetyEvent);
                WebViewController::openWebViewWithApi(kPlanSafetyPath, self);
            }
        };
    } else if (auto* hot = qobject_cast<HotProductCell*>(cell)) {
        hot->setProductModel(model->newbieProduct);
        hot->selectedBuyButtonBlock = [self] {
            if (self && self->m_pageDataModel && self->m_pageDataModel->newbieProduct)
                WebViewController::openWebViewWithApi(self->m_pageDataModel->newbieProduct->accessUrl, self);
        };
    } else if (auto* product = qobject_cast<ProductCell*>(cell)) {
        // A row beyond the product list gets a null item, and its buy button then does nothing.
        const auto item = row < model->productList.size() ? model->productList[row] : nullptr;
        product->setProductModel(item);
        product->selectedBuyButtonBlock = [self, item] {
            if (self && item)
                WebViewController::openWebViewWithApi(item->accessUrl, self);
        };
    } else if (auto* piaoju = qobject_cast<PiaoJuCell*>(cell)) {
        piaoju->setPiaojuModel(model->piaojuLoanMoney);
        piaoju->selectedBuyButtonBlock = [self] {
            if (self && self->m_pageDataModel && self->m_pageDataModel->piaojuLoanMoney)
                WebViewController::openWebViewWithURL(self->m_pageDataModel->piaojuLoanMoney->url, self);
        };
        piaoju->selectedMoreButtonBlock = [self] {
            if (self && self->m_pageDataModel && self->m_pageDataModel->piaojuLoanMoney)
                WebViewController::openWebViewWithURL(self->m_pageDataModel->piaojuLoanMoney->listUrl, self);
        };
    } else if (auto* other = qobject_cast<OtherProductCell*>(cell)) {
        // A row beyond the info list gets an empty dictionary.
        other->setInfoDict(m_otherCellInfoArray.value(row));
    }
}

QWidget* ManageMoneyViewController::cellAt(int section, int row) const {
    // Returns null for rows that have no cell in the current window.
    return m_visibleCells.value({section, row});
}

QRect ManageMoneyViewController::rectForRow(int section, int row) const {
    // Returns an empty rectangle for any section or row outside the current identifiers.
    if (section < 0 || section >= m_sectionStarts.size() || row < 0 || row >= m_cellNameArray[section].size())
        return {};
    const RowFrame& frame = m_rowFrames.at(m_sectionStarts.at(section) + row);
    return {0, frame.y, platform::AppWindow::screenSize().width(), frame.height};
}

void ManageMoneyViewController::scrollToRow(int section, int row) {
    const QRect frame = rectForRow(section, row);
    if (frame.isEmpty() || !m_tableView)
        return;
    m_tableView->verticalScrollBar()->setValue(frame.y());
    // Lays out again explicitly, since an unchanged value sends no valueChanged.
    layoutVisibleRows();
}

QList<QWidget*> ManageMoneyViewController::allCells() const {
    QList<QWidget*> cells = m_visibleCells.values();
    for (const auto& pool : m_reusePool)
        cells += pool;
    return cells;
}

void ManageMoneyViewController::didSelectRow(int section, int row) {
    if (!m_pageDataModel || section < 0 || section >= m_cellNameArray.size() || row < 0 ||
        row >= m_cellNameArray[section].size())
        return;
    // Clears the tapped cell's selected state before the web page opens.
    if (auto* cell = qobject_cast<HomeTableCell*>(cellAt(section, row)))
        cell->setSelected(false, true);
    const QString& name = m_cellNameArray[section][row];
    const auto& model = *m_pageDataModel;
    // Notification and plan rows do nothing here; only their buttons act.
    if (name == kHotProductCell && model.newbieProduct) {
        WebViewController::openWebViewWithApi(model.newbieProduct->accessUrl, this);
    } else if (name == kProductCell && row < model.productList.size() && model.productList[row]) {
        WebViewController::openWebViewWithApi(model.productList[row]->accessUrl, this);
    } else if (name == kPiaoJuCell && model.piaojuLoanMoney) {
        WebViewController::openWebViewWithURL(model.piaojuLoanMoney->url, this);
    } else if (name == kOtherProductCell) {
        // An Other row without a url does nothing.
        const QString url = m_otherCellInfoArray.value(row).value(QStringLiteral("url")).toString();
        if (!url.isEmpty())
            WebViewController::openWebViewWithApi(url, this);
    }
}

void ManageMoneyViewController::scrollViewDidScroll(double y) {
    if (!m_customNavBar)
        return;
    const double width = platform::AppWindow::screenSize().width();
    if (y > 0) {
        m_customNavBar->show();
        // At an offset of half the banner height the alpha is 0.5. Past the banner it is clamped
        // to 1.
        setAlpha(m_customNavBar, y / (width * kBannerRatio));
    } else if (y < 0) {
        // While the header is pulled, the bar is hidden; it shows again once the offset goes above
        // 0.
        m_customNavBar->hide();
    } else if (m_lastOffset > 0) {
        // Back at the top from below it: a touch scroll passes offsets near 0 on the way and leaves the
        // bar clear, a wheel jumps there in steps and must leave it the same.
        setAlpha(m_customNavBar, 0);
    }
    // The last offset lets a return to 0 tell whether it came from below the top or from a pull.
    m_lastOffset = y;
}

} // namespace vexlo
