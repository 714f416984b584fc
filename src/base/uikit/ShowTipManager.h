#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace vexlo {

// Tips over the key window and the loading overlay (view tag 1028). Class members only; every call
// builds its views afresh and nothing is kept.
class ShowTipManager {
public:
    static constexpr int kLoadingViewTag = 1028;
    static constexpr qint64 kTipDurationMs = 1000;
    static constexpr char16_t kLoadingText[] = u"拼命加载中...";
    static constexpr char16_t kPassportLoadingText[] = u"请稍后...";

    ShowTipManager() = delete;

    // Hands the request layer, which cannot link widgets, its two screen hooks: removing the key
    // window's loading overlay and showing a tip. The application and tests call it at start.
    static void installRequestHooks();

    // One-second tips on the key window. Tips do not replace each other: two calls show two.
    static void showTip(const QString& text);
    static void showTip(const QString& text, const QImage& image);
    static void showLoadingViewWithTitle(const QString& title, const QString& detailTitle);
    // Hides every tip that is a direct child of the view.
    static void hideLoadingViewInView(QWidget* view);

    // Adds a new overlay every call, under the view's tips: white over the whole view with
    // "拼命加载中...", or a white 100 x 100 box in the middle with "请稍后...".
    static void showLoadingAsynInCurrentView(QWidget* view);
    static void showLoadingAsynInPassportCurrentView(QWidget* view);
    // Removes every direct child of the view with tag 1028 (deeper ones stay).
    static void hideLoadingAsynInCurrentView(QWidget* view);

    // The account-service wait on the key window, unless a loading overlay is up there already; and
    // its removal.
    static void showPassportLoadingInKeyWindow();
    static void hideLoadingInKeyWindow();
};

} // namespace vexlo
