/*
 * Lists the photo library's albums as a scrolling column of rows, or shows a message view in the
 * list's place when no album remains or the library calls its second callback (the refused state).
 * loadView builds the scroll area and a row layout ending in a stretch. viewDidLoad then starts
 * setupGroup, whose callback filters each group's assets through the picker's assetsFilter, drops
 * empty groups unless showEmptyGroups is set, and rebuilds the rows. Tapping a row pushes that
 * group's asset grid onto the navigation stack, and groupsLoaded fires after either outcome.
 */
#include "XPKAssetGroupViewController.h"

#include "XPKAssetGroupViewCell.h"
#include "XPKAssetPickerController.h"
#include "XPKAssetViewController.h"
#include "XPKPickerResources.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vexlo {

XPKAssetGroupViewController::XPKAssetGroupViewController(QObject* parent) : platform::ViewController(parent) {}

XPKAssetPickerController* XPKAssetGroupViewController::picker() const {
    // Returns null when this screen is not inside an XPKAssetPickerController; callers then fall
    // back to defaults.
    return qobject_cast<XPKAssetPickerController*>(navigationController());
}

QWidget* XPKAssetGroupViewController::loadView() {
    auto* root = new QWidget;
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, Qt::white);
    root->setPalette(palette);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new QScrollArea(root);
    m_table->setFrameShape(QFrame::NoFrame);
    // Being resizable, the list widget follows the viewport's width.
    m_table->setWidgetResizable(true);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget;
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // The trailing stretch keeps rows packed at the top, because rows are inserted before it by
    // index.
    m_rows->addStretch();
    m_table->setWidget(m_list);
    layout->addWidget(m_table);
    return root;
}

void XPKAssetGroupViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    XPKAssetPickerController* owner = picker();
    // Without a picker the cancel button still appears. The QPointer turns the button's action
    // into a no-op once this controller is gone.
    if (!owner || owner->showCancelButton) {
        QPointer<XPKAssetGroupViewController> self(this);
        rightBarButtomItemWithTitle(kCancelTitle, QColor(Qt::black), [self] {
            if (self)
                self->dismiss();
        });
    }
    setTitle(kTitle);
    setupGroup();
}

void XPKAssetGroupViewController::setupGroup() {
    // Clearing first means a repeated call does not append to the old list.
    m_groups.clear();
    QPointer<XPKAssetGroupViewController> self(this);
    platform::PhotoLibrary::defaultLibrary()->enumerateGroups(
        this,
        [self](const QList<platform::PhotoGroup>& groups) {
            // The picker's view goes with its window, the controller may stay a little longer.
            if (!self || !self->isViewLoaded())
                return;
            XPKAssetPickerController* owner = self->picker();
            // The group is taken by value, so filtering changes only this copy and never the list
            // the library passed in.
            for (platform::PhotoGroup group : groups) {
                if (owner && owner->assetsFilter) {
                    QList<platform::PhotoAsset> kept;
                    for (const platform::PhotoAsset& asset : group.assets) {
                        if (owner->assetsFilter(asset))
                            kept << asset;
                    }
                    group.assets = kept;
                }
                // For example, a group of 5 assets that the filter cuts to 0 is skipped unless
                // showEmptyGroups is true; with no picker an empty group is always skipped.
                if (group.assets.isEmpty() && !(owner && owner->showEmptyGroups))
                    continue;
                self->m_groups << group;
            }
            self->reloadData();
            emit self->groupsLoaded();
        },
        [self] {
            if (!self || !self->isViewLoaded())
                return;
            self->showNotAllowed();
            emit self->groupsLoaded();
        });
}

void XPKAssetGroupViewController::reloadData() {
    // The empty state is shown when no group survived; the old rows below are still cleared.
    if (m_groups.isEmpty())
        showNoAssets();
    // Rows are rebuilt from scratch on each call, and deleting the old cells also drops their
    // tapped connections.
    qDeleteAll(m_cells);
    m_cells.clear();
    for (int row = 0; row < m_groups.size(); ++row) {
        auto* cell = new XPKAssetGroupViewCell(m_list);
        cell->setFixedHeight(XPKAssetGroupViewCell::kRowHeight);
        cell->bind(m_groups.at(row));
        QPointer<XPKAssetGroupViewController> self(this);
        // Capturing row by value makes each cell open its own index.
        connect(cell, &XPKAssetGroupViewCell::tapped, this, [self, row] {
            if (self)
                self->openGroup(row);
        });
        // Inserting at row keeps the order and leaves the stretch last: row 0 goes before the
        // stretch, and row 1 goes after row 0.
        m_rows->insertWidget(row, cell);
        m_cells << cell;
    }
}

XPKAssetViewController* XPKAssetGroupViewController::openGroup(int row) {
    // An out-of-range row, or no navigation stack to push onto, returns null without creating a
    // screen.
    if (row < 0 || row >= m_groups.size() || !navigationController())
        return nullptr;
    auto* grid = new XPKAssetViewController;
    grid->setAssetsGroup(m_groups.at(row));
    navigationController()->pushViewController(grid, true);
    return grid;
}

void XPKAssetGroupViewController::dismiss() {
    XPKAssetPickerController* owner = picker();
    // The delegate hears of the cancel before the picker is dismissed, and only if a delegate is
    // set.
    if (owner && owner->delegate)
        owner->delegate->assetPickerControllerDidCancel(owner);
    if (owner && owner->presentingViewController())
        owner->presentingViewController()->dismissViewController(true);
}

void XPKAssetGroupViewController::showNotAllowed() {
    setTitle(QString());
    auto* padlock = new QLabel;
    padlock->setPixmap(XPKPickerResources::lockedImage());
    padlock->setAlignment(Qt::AlignCenter);
    showState(padlock, kNotAllowedTitle, 17, true, kNotAllowedMessage, 14, QColor(129, 136, 148), QColor(Qt::red));
}

void XPKAssetGroupViewController::showNoAssets() {
    const QColor grey = QColor::fromRgbF(0.6f, 0.6f, 0.6f);
    showState(nullptr, kNoAssetsTitle, 26, false, kNoAssetsMessage, 18, grey, QColor(Qt::transparent));
}

void XPKAssetGroupViewController::showState(QWidget* padlock, const QString& title, int titleSize, bool bold,
                                            const QString& message, int messageSize, const QColor& color,
                                            const QColor& background) {
    // Replacing any earlier state view keeps a second call from stacking two of them.
    delete m_backgroundView;
    m_backgroundView = new QWidget(view());
    m_backgroundView->setObjectName(padlock ? QStringLiteral("notAllowed") : QStringLiteral("noAssets"));
    // A transparent background leaves the white root showing; only an opaque colour, such as the
    // refused state's red, is painted.
    m_backgroundView->setAutoFillBackground(background.alpha() > 0);
    QPalette palette = m_backgroundView->palette();
    palette.setColor(QPalette::Window, background);
    m_backgroundView->setPalette(palette);
    auto* outer = new QVBoxLayout(m_backgroundView);
    outer->addStretch();
    // Builds one centred plain-text label capped at 304 pixels wide, so long text wraps; PlainText
    // keeps the strings from being read as rich text.
    const auto label = [&](const QString& text, int size, bool strong) {
        auto* l = new QLabel(text);
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        l->setMaximumWidth(304);
        QFont font = l->font();
        font.setPixelSize(size);
        font.setBold(strong);
        l->setFont(font);
        l->setStyleSheet(QStringLiteral("color:%1;").arg(color.name()));
        return l;
    };
    if (padlock)
        outer->addWidget(padlock, 0, Qt::AlignHCenter);
    outer->addWidget(label(title, titleSize, bold), 0, Qt::AlignHCenter);
    outer->addWidget(label(message, messageSize, false), 0, Qt::AlignHCenter);
    outer->addStretch();
    // Stands in the table's place, over the whole screen below the bar.
    m_table->hide();
    // The state view is added after the hidden table in the root's layout, so it takes the table's
    // space.
    view()->layout()->addWidget(m_backgroundView);
    m_backgroundView->show();
}

} // namespace vexlo
