/*
 * Shows tips and loading overlays on the key window or on a given view, building a new TipHud or
 * LoadingOverlayView on every call and finding them later only as direct children of the view, by
 * type for tips and by view tag for overlays. makeTip is shared by the three tip calls; with no
 * key window they show nothing and log one debug line. showOverlay stacks each overlay just under
 * the view's tips. Removal hides, unparents and schedules deletion, so a search of the same view
 * right after no longer finds the widget. installRequestHooks routes the request layer's two hooks
 * into hideLoadingAsynInCurrentView and the text-only showTip.
 */
#include "ShowTipManager.h"

#include "base/net/RequestUi.h"
#include "base/uikit/LoadingOverlayView.h"
#include "base/uikit/TipHud.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/ViewTags.h"

#include <QDebug>
#include <QWidget>

namespace vexlo {
namespace {

// Returns null when there is no key window, and every caller then shows nothing; otherwise the
// window owns the new HUD until hideAndRemove takes it off.
TipHud* makeTip() {
    QWidget* window = platform::AppWindow::keyWindow();
    if (!window) {
        qDebug() << "no key window for a tip";
        return nullptr;
    }
    return new TipHud(window);
}

// Turns the header's null-terminated char16_t constants into QStrings; with no size given,
// fromUtf16 reads up to the terminating null.
QString fromStatic(const char16_t* text) {
    return QString::fromUtf16(text);
}

// On top of what the view shows, but under its tips: a tip is never read through a wait.
void showOverlay(QWidget* overlay, QWidget* view) {
    // raise puts the overlay above every sibling, then stackUnder moves it just below the first
    // tip: children [content, tip] become [content, tip, overlay], then [content, overlay, tip].
    overlay->raise();
    const QList<TipHud*> tips = TipHud::hudsInView(view);
    if (!tips.isEmpty())
        overlay->stackUnder(tips.first());
    overlay->show();
}

} // namespace

void ShowTipManager::installRequestHooks() {
    // Looks up the key window each time the hook runs, so a window that became key after
    // installation is the one cleared.
    RequestUi::setHideLoadingInKeyWindow([] {
        if (QWidget* window = platform::AppWindow::keyWindow())
            hideLoadingAsynInCurrentView(window);
    });
    RequestUi::setShowTip([](const QString& text) { showTip(text); });
}

void ShowTipManager::showTip(const QString& text) {
    if (TipHud* hud = makeTip()) {
        hud->setDetailsText(text);
        hud->showFor(kTipDurationMs);
    }
}

void ShowTipManager::showTip(const QString& text, const QImage& image) {
    if (TipHud* hud = makeTip()) {
        hud->setLabelText(text);
        hud->setCustomImage(image);
        hud->showFor(kTipDurationMs);
    }
}

// Both lines get the HUD's own font at 16 px, which replaces the bold 16 px and 12 px fonts set by
// TipHud's constructor; the HUD still hides itself after kTipDurationMs like the other tips.
void ShowTipManager::showLoadingViewWithTitle(const QString& title, const QString& detailTitle) {
    if (TipHud* hud = makeTip()) {
        QFont font = hud->font();
        font.setPixelSize(16);
        hud->setLabelFont(font);
        hud->setDetailsFont(font);
        hud->setLabelText(title);
        hud->setDetailsText(detailTitle);
        hud->showFor(kTipDurationMs);
    }
}

void ShowTipManager::hideLoadingViewInView(QWidget* view) {
    // hudsInView returns a list taken before the loop, so hideAndRemove unparenting each HUD does
    // not disturb the iteration.
    for (TipHud* hud : TipHud::hudsInView(view))
        hud->hideAndRemove();
}

void ShowTipManager::showLoadingAsynInCurrentView(QWidget* view) {
    if (!view)
        return;
    // Each call adds another overlay parented to the view; only showPassportLoadingInKeyWindow
    // checks for an existing one first.
    showOverlay(new LoadingOverlayView(LoadingOverlayView::Form::Full, fromStatic(kLoadingText), view), view);
}

void ShowTipManager::showLoadingAsynInPassportCurrentView(QWidget* view) {
    if (!view)
        return;
    showOverlay(new LoadingOverlayView(LoadingOverlayView::Form::Small, fromStatic(kPassportLoadingText), view), view);
}

void ShowTipManager::showPassportLoadingInKeyWindow() {
    QWidget* window = platform::AppWindow::keyWindow();
    // Skips when the window already has a view with the loading tag, so repeated calls keep a
    // single overlay there.
    if (window && !platform::viewWithTag(window, kLoadingViewTag))
        showLoadingAsynInPassportCurrentView(window);
}

void ShowTipManager::hideLoadingInKeyWindow() {
    hideLoadingAsynInCurrentView(platform::AppWindow::keyWindow());
}

void ShowTipManager::hideLoadingAsynInCurrentView(QWidget* view) {
    if (!view)
        return;
    // The child list is a snapshot, so unparenting matches inside the loop is fine; every direct
    // child with the tag is removed, not just the first.
    for (QWidget* child : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (platform::viewTag(child) != kLoadingViewTag)
            continue;
        child->hide();
        // Off the view at once: the account-service request base looks for a tag-1028 child right after.
        child->setParent(nullptr);
        child->deleteLater();
    }
}

} // namespace vexlo
