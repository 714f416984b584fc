#pragma once

// What a test does to a page in the web engine as a user would. Header only: the support library
// does not link the web engine, the web tests do.

#include "platform/web/WebView.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QJsonObject>
#include <QtTest>

#include <memory>
#include <optional>

namespace vexlo::test {

inline constexpr int kPageLoadMs = 20000;

// A header of a sandbox log entry, whatever case the client sent it in.
inline QString logHeader(const QJsonObject& entry, const QString& name) {
    const QJsonObject headers = entry.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    }
    return {};
}

// The script's result as text, waiting for it.
inline QString evaluate(platform::WebView* view, const QString& script) {
    // Shared: a result that comes after a timed-out wait still has somewhere to go.
    auto value = std::make_shared<std::optional<QString>>();
    view->evaluateJavaScript(script, [value](const QVariant& result) { *value = result.toString(); });
    waitUntil([&] { return value->has_value(); }, kPageLoadMs);
    return value->value_or(QString());
}

// A user's click on an element of the page (script clicks carry no user gesture, and the engine
// then skips their history entries on the way back).
inline bool clickElement(platform::WebView* view, const QString& id) {
    // A page that has just loaded may not take input yet (its first frame still to come, and with a
    // new renderer the view's input widget still to be replaced): a click then goes nowhere. Two
    // animation frames of the page itself come after both.
    const QString frames = QStringLiteral("String(window.__vexloFrames === 2)");
    evaluate(view, QStringLiteral("window.__vexloFrames = 0; requestAnimationFrame(function() {"
                                  " requestAnimationFrame(function() { window.__vexloFrames = 2; }); }); 0"));
    if (!waitUntil([&] { return evaluate(view, frames) == QLatin1String("true"); }, kPageLoadMs))
        return false;
    auto center = std::make_shared<std::optional<QVariantList>>();
    view->evaluateJavaScript(
        QStringLiteral("(function() { var r = document.getElementById('%1').getBoundingClientRect();"
                       " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
            .arg(id),
        [center](const QVariant& result) { *center = result.toList(); });
    if (!waitUntil([&] { return center->has_value(); }, kPageLoadMs) || (*center)->size() != 2)
        return false;
    QWidget* engineView = view->focusProxy();
    QWidget* render = engineView && engineView->focusProxy() ? engineView->focusProxy() : engineView;
    if (!render)
        return false;
    const QPoint at((*center)->at(0).toInt(), (*center)->at(1).toInt());
    QTest::mouseMove(render, at);
    QTest::mouseClick(render, Qt::LeftButton, {}, at);
    return true;
}

} // namespace vexlo::test

// VEXLO_TEST_MAIN for tests that start the web engine: the context sharing it needs is set first.
#define VEXLO_WEB_TEST_MAIN(TestObject)                                                                                \
    int main(int argc, char** argv) {                                                                                  \
        vexlo::test::isolateEnvironment();                                                                             \
        vexlo::platform::WebView::prepareBeforeApplication();                                                          \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
