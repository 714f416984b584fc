/*
 * Shows one album's assets as a grid of 78-pixel tiles in a scroll area. Row widgets are made only
 * for rows in view, and rows that scroll out are recycled through a spare list. Columns and
 * spacing come from the width and orientation; after the first appearance a viewport resize
 * recomputes them and rebuilds the rows. Tiles ask this controller whether they may be selected.
 * The selection list kept here is copied to the picker and reported to its delegate on each
 * change, and both finish buttons hand it to the delegate. visibleThumbnailsReady fires once all
 * visible tiles have their thumbnail answer.
 */
#include "XPKAssetViewController.h"

#include "XPKAssetPickerController.h"
#include "base/uikit/KZExtension.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/FilterEvents.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vexlo {
namespace {

constexpr quint32 kBarColor = 0xFFF1F2F3;
constexpr quint32 kButtonColor = 0xFFFF6622;
// This limit applies when there is no picker. It is also the count at which the button drops its
// number and the limit tip shows.
constexpr int kFixedLimit = 3;

} // namespace

XPKAssetViewController::XPKAssetViewController(QObject* parent) : platform::ViewController(parent) {
    setEdgesForExtendedLayout({});
}

XPKAssetPickerController* XPKAssetViewController::picker() const {
    return qobject_cast<XPKAssetPickerController*>(navigationController());
}

QWidget* XPKAssetViewController::loadView() {
    auto* root = new QWidget;
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_table = new QScrollArea(root);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid fills the whole width (four 78-point tiles leave 2 points on a 320-point screen): a
    // desktop scroll bar would take its width or cover the marks. A thin indicator stands in the last
    // 3 points instead, right of every mark (2 points in from its tile's edge).
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is not resizable because reloadData sizes the content widget itself from the row
    // count.
    m_table->setWidgetResizable(false);
    m_indicator = new QScrollBar(Qt::Vertical, m_table);
    m_indicator->setObjectName(QStringLiteral("scrollIndicator"));
    m_indicator->setStyleSheet(
        QStringLiteral("QScrollBar:vertical{width:%1px;background:transparent;margin:0;border:none}"
                       "QScrollBar::handle:vertical{background:rgba(0,0,0,100);min-height:24px;border-radius:1px}"
                       "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;border:none}"
                       "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent}")
            .arg(kIndicatorWidth));
    QScrollBar* own = m_table->verticalScrollBar();
    // The indicator mirrors the hidden scroll bar's range and page step, and shows only when there
    // is something to scroll.
    connect(own, &QScrollBar::rangeChanged, m_indicator, [this](int min, int max) {
        m_indicator->setRange(min, max);
        m_indicator->setPageStep(m_table->verticalScrollBar()->pageStep());
        m_indicator->setVisible(max > min);
    });
    // Values are linked both ways, so dragging the indicator scrolls the table. QScrollBar emits
    // valueChanged only on a real change, so the pair does not loop.
    connect(own, &QScrollBar::valueChanged, m_indicator, &QScrollBar::setValue);
    connect(m_indicator, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    m_indicator->hide();
    // The filter lets the indicator move to the table's right edge on each resize.
    m_table->installEventFilter(this);
    m_table->setAutoFillBackground(true);
    QPalette white = m_table->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    m_table->setPalette(white);
    m_content = new QWidget;
    m_content->setPalette(white);
    m_content->setAutoFillBackground(true);
    m_table->setWidget(m_content);
    m_footer = new QLabel(m_content);
    m_footer->setAlignment(Qt::AlignCenter);
    QFont footerFont = m_footer->font();
    footerFont.setPixelSize(18);
    m_footer->setFont(footerFont);
    m_footer->setStyleSheet(QStringLiteral("color:black;background:transparent;"));
    layout->addWidget(m_table, 1);

    auto* bar = new QWidget(root);
    bar->setFixedHeight(kBottomBarHeight);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, KZExtension::colorWithInt(kBarColor));
    bar->setPalette(barPalette);
    m_countButton = new QPushButton(QStringLiteral("完成(0)"), bar);
    m_countButton->setObjectName(QStringLiteral("selectCountButton"));
    m_countButton->setFocusPolicy(Qt::NoFocus);
    m_countButton->setStyleSheet(
        QStringLiteral("QPushButton{background:#FF6622;border:none;border-radius:4px;color:white;font-size:17px;}"));
    Q_UNUSED(kButtonColor)
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(15, 3, 15, 3);
    m_countButton->setFixedHeight(44);
    barLayout->addWidget(m_countButton);
    layout->addWidget(bar);

    QPointer<XPKAssetViewController> self(this);
    connect(m_countButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->finishPickingAssets();
    });
    // Every scroll re-runs layoutRows to bring rows into view and spare the ones that left.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [self] {
        if (self)
            self->layoutRows();
    });
    // A viewport resize after the first appearance triggers a full relayout, in eventFilter.
    m_table->viewport()->installEventFilter(this);
    return root;
}

void XPKAssetViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    QPointer<XPKAssetViewController> self(this);
    rightBarButtomItemWithTitle(kNextTitle, KZExtension::colorWithInt(kButtonColor), [self] {
        if (self)
            self->finishPickingAssets();
    });
}

void XPKAssetViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    // Later appearances reuse the existing rows. Rebinding them restarts the thumbnail requests
    // dropped in viewDidDisappear, because dropped tiles cleared their asset.
    if (unFirst) {
        // Shown again: rows whose thumbnails were dropped on the way out ask for them anew.
        for (auto it = m_cells.begin(); it != m_cells.end(); ++it)
            bindRow(it.key(), it.value());
        // Clearing this lets the ready signal fire again once the rebound tiles load.
        m_readyReported = false;
        checkThumbnails();
        return;
    }
    updateSpacingAndColumns();
    setupAssets();
    unFirst = true;
}

void XPKAssetViewController::updateSpacingAndColumns() {
    const QSize screen = platform::AppWindow::screenSize();
    const bool landscape = screen.width() > screen.height();
    // For example, a 480×320 screen is landscape and gets spacing 3.
    minimumInteritemSpacing = landscape ? 3.0f : 2.0f;
    minimumLineSpacing = minimumInteritemSpacing;
    // Before its first appearance the grid's own view has no size yet; its stack's has.
    int width =
        view()->isVisible() || !navigationController() ? view()->width() : navigationController()->view()->width();
    if (width <= 0)
        width = screen.width();
    // Columns and each row's x come from this one width (the table's, which nothing narrows).
    m_gridWidth = width;
    // A window narrower than one tile still shows one column rather than dividing by zero.
    columns = std::max(1, int(std::floor(width / (minimumInteritemSpacing + XPKAssetView::kSide))));
}

void XPKAssetViewController::setupAssets() {
    numberOfPhotos = 0;
    numberOfVideos = 0;
    m_assets = m_group.assets;
    numberOfPhotos = m_assets.size();
    if (m_assets.isEmpty()) {
        reloadData();
        return;
    }
    reloadData();
    // The newest photos (the end of the grid) come into view once the grid has its size.
    m_scrollToEnd = true;
}

void XPKAssetViewController::viewDidAppear(bool animated) {
    platform::ViewController::viewDidAppear(animated);
    // This runs only after a first appearance that had assets. Sizes are recomputed now that the
    // view is visible, and the grid scrolls to the bottom.
    if (!m_scrollToEnd)
        return;
    m_scrollToEnd = false;
    updateSpacingAndColumns();
    reloadData();
    // The scroll bar's maximum is current only after reloadData has resized the content, hence
    // this order.
    m_table->verticalScrollBar()->setValue(m_table->verticalScrollBar()->maximum());
    // layoutRows is called directly because setValue emits nothing when the value is already at
    // the maximum, for example when the grid is shorter than the view.
    layoutRows();
}

void XPKAssetViewController::viewDidDisappear(bool animated) {
    platform::ViewController::viewDidDisappear(animated);
    // Nobody sees the grid now (the picker closed, or covered): its thumbnails still to come wait
    // no longer ahead of other work.
    for (XPKAssetViewCell* cell : std::as_const(m_cells))
        cell->dropPendingThumbnails();
}

int XPKAssetViewController::numberOfRows() const {
    const int cols = std::max(1, columns);
    // The count rounds up: 10 assets in 4 columns make 3 rows.
    return int((m_assets.size() + cols - 1) / cols);
}

void XPKAssetViewController::reloadData() {
    // For example, spacing 2 gives rows 80 high, so 3 rows take 240 pixels above the footer.
    const int rowHeight = int(minimumLineSpacing) + XPKAssetView::kSide;
    // The width recorded by updateSpacingAndColumns is preferred, with the viewport as fallback,
    // and it is never below 1.
    const int width = std::max(1, m_gridWidth > 0 ? m_gridWidth : m_table->viewport()->width());
    const int rows = numberOfRows();
    m_content->resize(width, rows * rowHeight + kFooterHeight);
    QString footer;
    if (numberOfVideos > 0 && numberOfPhotos > 0)
        footer = QStringLiteral("%1 张照片, %2 部视频").arg(numberOfPhotos).arg(numberOfVideos);
    else if (numberOfVideos > 0)
        footer = QStringLiteral("%1 部视频").arg(numberOfVideos);
    else
        footer = QStringLiteral("%1 张照片").arg(numberOfPhotos);
    m_footer->setText(footer);
    m_footer->setGeometry(0, rows * rowHeight, width, kFooterHeight);
    // Every live row goes to the spare list and is rebound by layoutRows, since the column count
    // or width may have changed.
    for (auto it = m_cells.begin(); it != m_cells.end(); ++it)
        toSpare(it.value());
    m_cells.clear();
    layoutRows();
}

void XPKAssetViewController::layoutRows() {
    if (!m_table)
        return;
    const int rowHeight = int(minimumLineSpacing) + XPKAssetView::kSide;
    const int top = m_table->verticalScrollBar()->value();
    const int bottom = top + m_table->viewport()->height();
    const int rows = numberOfRows();
    // For example, with rows 80 high, scrolled to 200 and a 480-high viewport: first = 2 and last
    // = min(rows − 1, 680 / 80 = 8).
    const int first = std::clamp(top / rowHeight, 0, std::max(0, rows - 1));
    // With no rows, last is −1 and no row is created; first is clamped so it is never negative.
    const int last = std::min(rows - 1, bottom / rowHeight);
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (it.key() < first || it.key() > last) {
            toSpare(it.value());
            it = m_cells.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = first; row <= last && rows > 0; ++row) {
        if (m_cells.contains(row))
            continue;
        // The most recently spared row is reused before a new one is made. A new row is wired once
        // to this controller as delegate and to checkThumbnails.
        XPKAssetViewCell* cell = m_spare.isEmpty() ? nullptr : m_spare.takeLast();
        if (!cell) {
            cell = new XPKAssetViewCell(m_content);
            cell->setDelegate(this);
            connect(cell, &XPKAssetViewCell::thumbnailArrived, this, &XPKAssetViewController::checkThumbnails);
        }
        bindRow(row, cell);
        cell->show();
        m_cells.insert(row, cell);
    }
    // Each layout may bring in tiles that are still loading, so readiness is judged again from
    // scratch.
    m_readyReported = false;
    checkThumbnails();
}

void XPKAssetViewController::bindRow(int row, XPKAssetViewCell* cell) {
    const int rowHeight = int(minimumLineSpacing) + XPKAssetView::kSide;
    const int width = m_content->width();
    const int cols = std::max(1, columns);
    // For example, row 2 with 4 columns takes assets 8 to 11; the last row may have fewer.
    const QList<platform::PhotoAsset> slice = m_assets.mid(qsizetype(row) * cols, cols);
    const int k = int(slice.size());
    // This centres the tiles: width 320, 4 tiles and spacing 2 give (320 − 312 − 6) / 2 = 1.
    const double x = (width - XPKAssetView::kSide * k - minimumInteritemSpacing * (k - 1)) / 2.0;
    cell->setGeometry(0, row * rowHeight, width, rowHeight);
    // Without a picker an empty filter is passed, so every tile stays enabled.
    cell->bind(slice, picker() ? picker()->selectionFilter : XPKSelectionFilter(), minimumInteritemSpacing,
               minimumLineSpacing, cols, x);
}

void XPKAssetViewController::toSpare(XPKAssetViewCell* cell) {
    // Rows gone out of view wait to be reused; what they still waited for is not wanted now.
    cell->hide();
    cell->dropPendingThumbnails();
    m_spare << cell;
}

bool XPKAssetViewController::visibleThumbnailsLoaded() const {
    // Only rows in view count.
    for (XPKAssetViewCell* cell : m_cells) {
        for (XPKAssetView* tile : cell->tiles()) {
            if (!tile->thumbnailLoaded())
                return false;
        }
    }
    return true;
}

void XPKAssetViewController::checkThumbnails() {
    // The signal fires at most once until a layout or a reappearance clears m_readyReported; it
    // never fires while no rows are shown.
    if (m_readyReported || m_cells.isEmpty() || !visibleThumbnailsLoaded())
        return;
    m_readyReported = true;
    emit visibleThumbnailsReady();
}

bool XPKAssetViewController::eventFilter(QObject* watched, QEvent* event) {
    // The indicator is kept in the table's last kIndicatorWidth pixels, at full height.
    if (watched == m_table && event->type() == QEvent::Resize && m_indicator)
        m_indicator->setGeometry(m_table->width() - kIndicatorWidth, 0, kIndicatorWidth, m_table->height());
    // Resizes before the first appearance do no work here.
    if (unFirst && platform::eventIsFor(event, QEvent::Resize, watched,
                                        [this] { return m_table ? m_table->viewport() : nullptr; })) {
        // The window's size stands in for the phone's rotation.
        updateSpacingAndColumns();
        reloadData();
    }
    return platform::ViewController::eventFilter(watched, event);
}

bool XPKAssetViewController::shouldSelectAsset(const platform::PhotoAsset& asset) {
    XPKAssetPickerController* owner = picker();
    // Without a picker the fixed limit of 3 applies; with one, its maximumNumberOfSelection
    // applies.
    const qint64 maximum = owner ? owner->maximumNumberOfSelection : kFixedLimit;
    const bool accepted = !owner || !owner->selectionFilter || owner->selectionFilter(asset);
    // For example, with maximum 3 and 3 already selected, a fourth tap is refused even for an
    // accepted asset.
    return accepted && indexPathsForSelectedItems.size() < maximum;
}

void XPKAssetViewController::didSelectAsset(const platform::PhotoAsset& asset) {
    indexPathsForSelectedItems.append(asset);
    XPKAssetPickerController* owner = picker();
    if (owner) {
        // After each change the picker's list is replaced with a copy, so readers of the picker
        // see the current selection.
        owner->indexPathsForSelectedItems = indexPathsForSelectedItems;
        if (owner->delegate)
            owner->delegate->assetPickerControllerDidSelectAsset(owner, asset);
    }
    setTitleWithSelectedIndexPaths(indexPathsForSelectedItems);
}

void XPKAssetViewController::didDeselectAsset(const platform::PhotoAsset& asset) {
    // removeAll drops every entry equal to the asset.
    indexPathsForSelectedItems.removeAll(asset);
    XPKAssetPickerController* owner = picker();
    if (owner) {
        owner->indexPathsForSelectedItems = indexPathsForSelectedItems;
        if (owner->delegate)
            owner->delegate->assetPickerControllerDidDeselectAsset(owner, asset);
    }
    setTitleWithSelectedIndexPaths(indexPathsForSelectedItems);
}

bool XPKAssetViewController::isAssetSelected(const platform::PhotoAsset& asset) const {
    return indexPathsForSelectedItems.contains(asset);
}

void XPKAssetViewController::setTitleWithSelectedIndexPaths(const QList<platform::PhotoAsset>& selected) {
    if (!m_countButton)
        return;
    // At exactly 3 selected the tip shows and the button loses its count; any other size shows the
    // count in brackets.
    if (selected.size() == kFixedLimit) {
        ShowTipManager::showTip(XPKAssetPickerController::kLimitTip);
        m_countButton->setText(QStringLiteral("完成"));
    } else {
        m_countButton->setText(QStringLiteral("完成(%1)").arg(selected.size()));
    }
}

void XPKAssetViewController::finishPickingAssets() {
    // The picker may be closed by its delegate; keep what is needed first.
    QPointer<XPKAssetPickerController> owner = picker();
    if (!owner)
        return;
    if (owner->delegate)
        owner->delegate->assetPickerController(owner, indexPathsForSelectedItems);
    // The picker is checked again because the delegate call may have closed and deleted it; the
    // QPointer then reads null.
    if (owner && owner->isFinishDismissViewController && owner->presentingViewController())
        owner->presentingViewController()->dismissViewController(true);
}

} // namespace vexlo
