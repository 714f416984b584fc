/*
 * Shows the chosen photos as a horizontal strip of tiles in a scroll area, followed by an add
 * button while fewer than three are chosen. Tapping a tile or the button hides the keyboard and
 * opens an action sheet; its one choice sets up a picker, created on first use, and hands it to
 * the delegate to present. When the picker finishes, the strip stores the new assets, rebuilds
 * itself, dismisses the picker, and only then calls the delegate's finishSelectedImage, which
 * reads photoMenuItems.
 */
#include "MessagePhotoView.h"

#include "MessagePhotoMenuItem.h"
#include "MessagePhotoViewDelegate.h"
#include "XPKPickerResources.h"
#include "base/uikit/KZExtension.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/StateButton.h"

#include <QScrollArea>

#include <algorithm>

namespace vexlo {
namespace {

constexpr int kStripHeight = 105;
constexpr int kTile = 86;
// Thumbnails are requested at twice the tile side, 172 pixels.
constexpr int kThumbnailSide = 2 * kTile;

} // namespace

MessagePhotoView::MessagePhotoView(QWidget* parent) : QWidget(parent) {
    setup();
}

MessagePhotoView::~MessagePhotoView() {
    // The picker may still be presented (its view lives in the window): it goes once nothing
    // shows it any more, never from inside this teardown.
    if (m_picker) {
        // Cleared so the picker reports nothing to a strip that is being destroyed.
        m_picker->delegate = nullptr;
        platform::ViewController::releaseLater(m_picker);
    }
}

void MessagePhotoView::setup() {
    XPKPickerResources::ensureLoaded();
    m_photoScrollView = new QScrollArea(this);
    // Full screen width and strip height, with scroll bars never shown; the content widget is
    // sized by hand in initlizerScrollView, not by the area.
    m_photoScrollView->setGeometry(0, 0, platform::AppWindow::screenSize().width(), kStripHeight);
    m_photoScrollView->setFrameShape(QFrame::NoFrame);
    m_photoScrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_photoScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_photoScrollView->setWidgetResizable(false);
    m_photoScrollView->setStyleSheet(QStringLiteral("background:transparent;"));
    m_content = new QWidget;
    m_photoScrollView->setWidget(m_content);
    // At this point photoMenuItems is empty, so only the add button is built.
    initlizerScrollView(photoMenuItems);
}

XPKAssetPickerController* MessagePhotoView::imagePickerController() {
    if (!m_picker)
        m_picker = new XPKAssetPickerController(this); // kept, with its screens, for the strip's life
    return m_picker;
}

QList<MessagePhotoMenuItem*> MessagePhotoView::items() const {
    return m_content->findChildren<MessagePhotoMenuItem*>(QString(), Qt::FindDirectChildrenOnly);
}

QAbstractButton* MessagePhotoView::addButton() const {
    return m_content->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
}

void MessagePhotoView::initlizerScrollView(const QList<platform::PhotoAsset>& assets) {
    // Each call deletes every tile and the add button and rebuilds them from assets.
    qDeleteAll(m_content->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    const int n = int(assets.size());
    QPointer<MessagePhotoView> self(this);
    for (int i = 0; i < n; ++i) {
        // Tiles stand 96 points apart from x 10. The add button sits 10 points further right and 5
        // lower: with one photo, the tile spans 10–96 and the button 116–202.
        auto* item = new MessagePhotoMenuItem(QRect(10 + 96 * i, 0, kTile, kTile), m_content);
        item->index = i;
        connect(item, &MessagePhotoMenuItem::tapped, this, [self] {
            if (self)
                self->openMenu();
        });
        QPointer<MessagePhotoMenuItem> tile(item);
        // The chosen photos: ahead of the picker's grid.
        platform::PhotoLibrary::defaultLibrary()->requestThumbnail(
            assets.at(i), kThumbnailSide, item,
            [tile](const QImage& image) {
                if (tile)
                    tile->setContentImage(image);
            },
            platform::PhotoLibrary::Priority::Chosen);
        // Marks the tile as having an image view so its orange background paints; the thumbnail
        // callback sets the photo when it arrives and skips tiles already deleted.
        item->setContentImage({});
        item->show();
    }
    if (n < kMaxPhotos) {
        auto* button = new platform::StateButton(m_content);
        button->setGeometry(20 + 96 * n, 5, kTile, kTile);
        const QPixmap add = QPixmap::fromImage(KZExtension::imageNamed(QStringLiteral("add_img.png")));
        button->setImage(add, platform::StateButton::Normal);
        button->setImage(add, platform::StateButton::Highlighted);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QAbstractButton::clicked, this, [self] {
            if (self)
                self->openMenu();
        });
        button->show();
    }
    // Content width is 111 with no photo, 202 with one, and 293 with two or three.
    m_contentSize = QSize(n < kMaxPhotos ? 20 + 91 * (n + 1) : 293, 0);
    // The add button after two photos ends 5 points beyond the content width: a scroll view shows
    // what stands outside its content, so the content view reaches as far as its children.
    m_content->resize(std::max(m_contentSize.width(), m_content->childrenRect().right() + 1), kStripHeight);
}

void MessagePhotoView::hideKeyBroad() {
    platform::Keyboard::resignFirstResponder();
}

void MessagePhotoView::openMenu() {
    hideKeyBroad();
    QPointer<MessagePhotoView> self(this);
    // The sheet has a cancel title and one button, whose index 0 means the photo library.
    m_actionSheet = new platform::ActionSheet(kCancelTitle, {kLocalPhotoTitle}, [self](int index) {
        if (self)
            self->actionSheetClickedButtonAtIndex(index);
    });
    m_actionSheet->showInView(window());
}

void MessagePhotoView::actionSheetClickedButtonAtIndex(int buttonIndex) {
    if (buttonIndex == 0)
        localPhoto();
}

void MessagePhotoView::localPhoto() {
    XPKAssetPickerController* picker = imagePickerController();
    // Each opening allows up to kMaxPhotos picks, and the result replaces the earlier choice.
    picker->maximumNumberOfSelection = kMaxPhotos;
    picker->assetsFilter = {}; // the library holds photos only
    picker->showEmptyGroups = false;
    picker->delegate = this;
    // Every photo may be marked (a video would need 5 seconds, and the library lists none).
    picker->selectionFilter = [](const platform::PhotoAsset&) { return true; };
    if (delegate)
        delegate->addPicker(picker);
}

void MessagePhotoView::assetPickerController(XPKAssetPickerController* picker,
                                             const QList<platform::PhotoAsset>& didFinishPickingAssets) {
    // Stored first because finishSelectedImage, called below, reads photoMenuItems.
    photoMenuItems = didFinishPickingAssets;
    initlizerScrollView(photoMenuItems);
    if (picker && picker->presentingViewController())
        picker->presentingViewController()->dismissViewController(true);
    if (delegate)
        delegate->finishSelectedImage();
}

} // namespace vexlo
