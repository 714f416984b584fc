/*
 * Drives the feedback screen: it builds the widgets, keeps the text to 300 UTF-16 units with a
 * live counter, decodes the photos the strip reports at the upload size, and on submit uploads
 * each photo in parallel before sending one record. Photo preparation and submitting each carry a
 * generation number (m_prepareId, m_submitId) that every asynchronous callback checks, so replies
 * from an earlier choice or submit do nothing. The submit button stays disabled while either one
 * is under way. Callbacks hold a QPointer to the controller and return if it is gone, and the
 * destructor cancels requests still outstanding.
 */
#include "FeedbackViewController.h"

#include "FeedBackSucessView.h"
#include "FeedbackUploadpicApi.h"
#include "MessagePhotoView.h"
#include "base/models/KZExtensionString.h"
#include "base/net/FeedbackAddApi.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/KZExtension.h"
#include "base/uikit/ShowTipManager.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"

#include <QEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cmath>
#include <utility>

Q_LOGGING_CATEGORY(lcFeedback, "vexlo.feedback")

namespace vexlo {
namespace {

constexpr quint32 kFeedbackBackground = 0xFFF1F2F3;
constexpr quint32 kCounterColor = 0xFFA6A6A6;
const QString kContentKey = QStringLiteral("feedContent");

// Only a screen exactly 480 high counts as short; layoutSubviews then gives it a smaller container
// and text box.
bool isShortScreen() {
    return platform::AppWindow::screenSize().height() == 480;
}

// At most `limit` UTF-16 units, never ending inside a surrogate pair.
QString cutAt(const QString& text, int limit) {
    if (text.size() <= limit)
        return text;
    int end = limit;
    // Example: with limit 300 and a high surrogate as the 300th unit (index 299), 299 units are
    // kept, so the pair is dropped whole.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

} // namespace

FeedbackViewController::FeedbackViewController(QObject* parent) : platform::ViewController(parent) {}

FeedbackViewController::~FeedbackViewController() {
    // Outstanding requests end here and never call back into this screen.
    for (const auto& upload : m_uploads)
        upload->cancel();
    // m_addApi is set only once a record has been sent, so it may still be null here.
    if (m_addApi)
        m_addApi->cancel();
}

QWidget* FeedbackViewController::loadView() {
    auto* root = new QWidget;
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, KZExtension::colorWithInt(kFeedbackBackground));
    root->setPalette(palette);
    // Lets resizes of this root widget re-run layoutSubviews through eventFilter.
    root->installEventFilter(this);
    return root;
}

void FeedbackViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    addKeyBroadDetection();
    setTitle(kTitle);
    // Needs the root from loadView, so it runs after the base class has loaded the view.
    confirueSubview();
}

void FeedbackViewController::viewWillAppear(bool animated) {
    platform::ViewController::viewWillAppear(animated);
    // The tab bar is hidden each time the screen is about to show.
    if (platform::TabBarController* tabs = tabBarController())
        tabs->setTabBarHidden(true);
}

void FeedbackViewController::confirueSubview() {
    QWidget* root = view();
    // Every widget is a child of the root or of the white container, so Qt deletes it with the
    // view, and the QPointer members then read null.
    m_container = new QWidget(root);
    m_container->setAutoFillBackground(true);
    QPalette white = m_container->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_container->setPalette(white);

    m_contentTextView = new QPlainTextEdit(m_container);
    m_contentTextView->setPlaceholderText(kPlaceholder);
    m_contentTextView->setFrameShape(QFrame::NoFrame);
    QFont font = m_contentTextView->font();
    font.setPixelSize(15);
    m_contentTextView->setFont(font);
    QPointer<FeedbackViewController> self(this);
    connect(m_contentTextView, &QPlainTextEdit::textChanged, this, [self] {
        if (self)
            self->textViewDidChange();
    });

    // The strip is created only once, and the controller becomes its delegate so picks come back
    // through addPicker and finishSelectedImage.
    if (!m_photoView) {
        m_photoView = new MessagePhotoView(m_container);
        m_photoView->delegate = this;
    }

    // Starts at 0/300; textViewDidChange rewrites it on every edit.
    m_limitLabel = new QLabel(QStringLiteral("0/300"), root);
    m_limitLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_limitLabel->setStyleSheet(QStringLiteral("color:%1;").arg(KZExtension::colorWithInt(kCounterColor).name()));

    m_submitButton = new QPushButton(kSubmitTitle, root);
    m_submitButton->setFocusPolicy(Qt::NoFocus);
    m_submitButton->setStyleSheet(
        QStringLiteral("QPushButton{background:#FF6622;color:#FFFFFF;border:none;border-radius:4px;font-size:18px;}"
                       "QPushButton:disabled{background:#FFA880;}"));
    connect(m_submitButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->submitClick();
    });
    layoutSubviews();
}

void FeedbackViewController::layoutSubviews() {
    // Returns early until confirueSubview has made the widgets; the width falls back to the
    // screen's while the root has none yet.
    if (!m_container)
        return;
    const int width = view()->width() > 0 ? view()->width() : platform::AppWindow::screenSize().width();
    const bool shortScreen = isShortScreen();
    const int containerHeight = shortScreen ? 240 : 290;
    const int inputHeight = shortScreen ? 100 : 150;
    m_container->setGeometry(0, 10, width, containerHeight);
    m_contentTextView->setGeometry(15, 10, width - 30, inputHeight);
    m_photoView->setGeometry(0, 10 + inputHeight + 10, width, 116);
    const QRect container = m_container->geometry();
    // Example on a 375-wide tall screen: the container spans y 10 to 300, the photo strip starts
    // at y 170, the counter sits at x 260, y 270 inside the container's lower right, and the
    // button starts at y 364.
    m_limitLabel->setGeometry(15 + (width - 30) - 100, container.bottom() + 1 - 30, 100, 30);
    // The counter is a sibling that overlaps the container, so it is kept above it.
    m_limitLabel->raise();
    m_submitButton->setGeometry(15, container.bottom() + 1 + 64, width - 30, 44);
}

bool FeedbackViewController::eventFilter(QObject* watched, QEvent* event) {
    // Only resize events of the root view trigger a relayout; every event still goes on to the
    // base class.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize)
        layoutSubviews();
    return platform::ViewController::eventFilter(watched, event);
}

void FeedbackViewController::hideKeyBroad() {
    platform::Keyboard::resignFirstResponder();
}

void FeedbackViewController::textViewDidChange() {
    // Guards against re-entry, since setPlainText below emits textChanged again.
    if (m_editingText)
        return;
    const QString text = m_contentTextView->toPlainText();
    // Reaching 300 units, even exactly, ends editing and hides the keyboard; longer text (a paste,
    // say) is first cut to 300 units, or to 299 if that would split a surrogate pair, with the
    // cursor moved to the end.
    if (text.size() >= kMaxLength) {
        const QString cut = cutAt(text, kMaxLength);
        if (cut != text) {
            m_editingText = true;
            m_contentTextView->setPlainText(cut);
            m_contentTextView->moveCursor(QTextCursor::End);
            m_editingText = false;
        }
        m_contentTextView->clearFocus();
        platform::Keyboard::resignFirstResponder();
    }
    // Shows the length after any cut.
    m_limitLabel->setText(QStringLiteral("%1/300").arg(m_contentTextView->toPlainText().size()));
}

void FeedbackViewController::addPicker(platform::ViewController* picker) {
    presentViewController(picker, true);
}

void FeedbackViewController::finishSelectedImage() {
    // The strip's current assets are read here, so photoMenuItems must already hold the new
    // choice.
    const QList<platform::PhotoAsset> assets =
        m_photoView ? m_photoView->photoMenuItems : QList<platform::PhotoAsset>();
    // A new m_prepareId makes callbacks of earlier requests return without touching any state.
    const quint64 prepareId = ++m_prepareId;
    // A choice made before this one will not be used: its decodes still waiting leave the queue.
    for (const platform::PhotoLibrary::Ticket ticket : std::exchange(m_prepareTickets, {}))
        platform::PhotoLibrary::defaultLibrary()->cancel(ticket);
    m_imageArray.clear();
    // Counts outstanding decodes; the submit button stays disabled until it is zero. With no
    // assets it is zero at once and photosPrepared is emitted straight away.
    m_preparing = int(assets.size());
    updateSubmitEnabled();
    if (assets.isEmpty()) {
        emit photosPrepared();
        return;
    }
    // Results are stored by asset position, so the order follows the strip whatever order the
    // decodes finish in.
    auto results = std::make_shared<QList<QImage>>(assets.size());
    QPointer<FeedbackViewController> self(this);
    for (int i = 0; i < assets.size(); ++i) {
        // Decoded off the main thread, upright, at the upload size, ahead of the picker's thumbnails.
        m_prepareTickets << platform::PhotoLibrary::defaultLibrary()->requestImage(
            assets.at(i), &FeedbackViewController::preparedSize, this,
            [self, prepareId, results, assets, i](const QImage& image) {
                // A stale callback returns before decrementing, so only the current choice's
                // decodes count down m_preparing.
                if (!self || self->m_prepareId != prepareId)
                    return;
                (*results)[i] = image;
                // Only the last decode of the current choice gets past this.
                if (--self->m_preparing > 0)
                    return;
                // A null image marks a failed decode. Example: if photo 2 of 3 fails, imageArray
                // holds photos 1 and 3, and the strip is rebuilt with two tiles and the add
                // button.
                QList<platform::PhotoAsset> kept;
                for (int k = 0; k < results->size(); ++k) {
                    if (results->at(k).isNull())
                        continue;
                    self->m_imageArray << results->at(k);
                    kept << assets.at(k);
                }
                if (kept.size() != assets.size()) {
                    // Unreadable, gone or too big: never sent, and no longer shown as chosen.
                    qCInfo(lcFeedback) << assets.size() - kept.size() << "chosen photo(s) could not be read";
                    ShowTipManager::showTip(kUnreadablePhotoTip);
                    self->m_photoView->photoMenuItems = kept;
                    self->m_photoView->initlizerScrollView(kept);
                }
                self->updateSubmitEnabled();
                emit self->photosPrepared();
            });
    }
}

QSize FeedbackViewController::preparedSize(QSize size) {
    // Example: 640×960 is tall and wider than 320, so it becomes 320×480; 1000×500 becomes
    // 640×320; 200×400 becomes 160×320; 300×300 keeps its size; 1×2000 would be 0×320, which is
    // empty, so an invalid QSize is returned.
    const auto scaled = [](int side, int other) { return int(std::lround(double(side) * kMaxPhotoSide / other)); };
    QSize prepared = size;
    if (size.height() > size.width() && size.width() > kMaxPhotoSide)
        prepared = QSize(kMaxPhotoSide, scaled(size.height(), size.width()));
    else if (size.height() > kMaxPhotoSide)
        prepared = QSize(scaled(size.width(), size.height()), kMaxPhotoSide);
    return prepared.isEmpty() ? QSize() : prepared;
}

void FeedbackViewController::updateSubmitEnabled() {
    // Null-checked because the button may not exist yet or may already be deleted.
    if (m_submitButton)
        m_submitButton->setEnabled(!m_submitting && m_preparing == 0);
}

void FeedbackViewController::submitClick() {
    // Ignored while a submit runs or photos are still decoding; empty text only shows a tip, even
    // when photos are chosen.
    if (m_submitting || m_preparing > 0)
        return;
    const QString text = m_contentTextView->toPlainText();
    if (text.isEmpty()) {
        ShowTipManager::showTip(kEmptyTextTip);
        return;
    }
    m_submitting = true;
    // A new id makes callbacks still arriving from any earlier submit do nothing.
    ++m_submitId;
    updateSubmitEnabled();
    // Every submit builds its record anew: nothing of an earlier one is sent again.
    m_feedbackPostDict = QJsonObject();
    m_uploaded = 0;
    m_uploads.clear();
    // One empty slot per photo, filled by finishUpLoadImage at that photo's index.
    m_addresses = QList<QString>(m_imageArray.size());
    ShowTipManager::showLoadingAsynInPassportCurrentView(view());
    // Without photos the record holds only the text and goes out at once.
    if (m_imageArray.isEmpty()) {
        m_feedbackPostDict.insert(kContentKey, text);
        sendRecord();
        return;
    }
    // All uploads start together, each one carrying its photo's index.
    for (int i = 0; i < m_imageArray.size(); ++i)
        uploadImageToServerWithImage(i, m_imageArray.at(i));
}

void FeedbackViewController::uploadImageToServerWithImage(int index, const QImage& image) {
    // The upload is sent inside uploadToServerImage, so the callbacks are installed right after
    // it. Each callback acts only while this submit is still current and still running, so replies
    // after a failure or after a newer submit are ignored. Both failure callbacks lead to
    // uploadFailed, and the request is kept in m_uploads so it can be cancelled.
    auto api = BaseApi::create<FeedbackUploadpicApi>();
    api->bindTo(this);
    api->uploadToServerImage(image, UserInfoModel::defaultUser()->userPPU());
    QPointer<FeedbackViewController> self(this);
    const quint64 submitId = m_submitId;
    api->finishBlock(
        nullptr,
        [self, submitId, index](const QVariant& value) {
            if (self && self->m_submitId == submitId && self->m_submitting)
                self->finishUpLoadImage(index, BaseApi::jsonOf(value).toString());
        },
        [self, submitId](const QString& message) {
            if (self && self->m_submitId == submitId && self->m_submitting)
                self->uploadFailed(message);
        },
        [self, submitId](const QString& message) {
            if (self && self->m_submitId == submitId && self->m_submitting)
                self->uploadFailed(message);
        });
    m_uploads.push_back(std::move(api));
}

void FeedbackViewController::finishUpLoadImage(int index, const QString& address) {
    // Keyed by the photo's position, whatever order the replies come in.
    m_addresses[index] = address;
    // The record goes out only once every photo has an address: with three photos, whichever reply
    // comes third triggers it.
    ++m_uploaded;
    if (m_uploaded < m_addresses.size())
        return;
    ShowTipManager::hideLoadingAsynInCurrentView(view());
    // The text is read again here rather than taken from submitClick.
    const QString text = m_contentTextView->toPlainText();
    if (!text.isEmpty())
        m_feedbackPostDict.insert(kContentKey, text);
    for (int i = 0; i < m_addresses.size(); ++i)
        m_feedbackPostDict.insert(QStringLiteral("picUrl%1").arg(i + 1), m_addresses.at(i));
    sendRecord();
}

void FeedbackViewController::uploadFailed(const QString& message) {
    // A single failing upload ends the whole submit. The message is shown unless it is empty, and
    // every upload of this submit is cancelled. Because endSubmit clears m_submitting, any reply
    // that still arrives fails the check in its callback.
    ShowTipManager::hideLoadingAsynInCurrentView(view());
    if (!message.isEmpty())
        ShowTipManager::showTip(message);
    // The others can no longer complete this submit.
    for (const auto& upload : m_uploads)
        upload->cancel();
    endSubmit();
}

void FeedbackViewController::sendRecord() {
    m_addApi = BaseApi::create<FeedbackAddApi>();
    m_addApi->bindTo(this);
    // The record goes as one JSON text under the key "req".
    m_addApi->requestBody().insert(QStringLiteral("req"), KZExtension::dictionaryToJson(m_feedbackPostDict));
    QPointer<FeedbackViewController> self(this);
    const quint64 submitId = m_submitId;
    // Checks only the submit id, not m_submitting, so these callbacks still act after endSubmit.
    const auto current = [self, submitId] { return self && self->m_submitId == submitId; };
    m_addApi->finishBlock(
        [self, current] {
            // Also the end of a reply whose code calls no other callback (the request showed its "msg").
            if (!current())
                return;
            ShowTipManager::hideLoadingAsynInCurrentView(self->view());
            self->endSubmit();
        },
        [self, current](const QVariant&) {
            if (!current())
                return;
            // The success view gets this controller and a callback that leaves the screen through
            // popAction.
            self->m_successView = FeedBackSucessView::feedBackViewWithController(self, [self] {
                if (self)
                    self->popAction();
            });
        },
        [current](const QString& message) {
            // The request shows every "msg" itself; only an unreadable reply is left to say.
            if (current() && message == BaseApi::kServerErrorText)
                ShowTipManager::showTip(message);
        },
        [current](const QString& message) {
            if (current())
                ShowTipManager::showTip(message);
        });
    m_addApi->startRequest();
}

void FeedbackViewController::endSubmit() {
    // Cleared before the button is refreshed; the upload callbacks also check this flag.
    m_submitting = false;
    updateSubmitEnabled();
}

void FeedbackViewController::popAction() {
    platform::NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    const QList<platform::ViewController*> stack = navigation->viewControllers();
    // Pops to the second-to-last entry of the stack, the one below the top; it does nothing
    // without a navigation controller or with fewer than two entries.
    if (stack.size() >= 2)
        navigation->popToViewController(stack.at(stack.size() - 2), true);
}

} // namespace vexlo
