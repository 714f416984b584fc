// A page's alert(), confirm(), prompt() and file input never open a dialog of the engine's own: those
// are modal and would run an event loop inside ours. The page goes on at once.
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"
#include "support/WebPage.h"

#include "platform/core/AppConfig.h"
#include "platform/core/SecureStore.h"
#include "platform/web/WebView.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace vexlo;

class WebDialogsTest : public QObject {
    Q_OBJECT
    test::SandboxProcess m_sandbox;

private slots:
    void initTestCase() {
        platform::SecureStore::useMemoryBackend();
        // The sandbox serves the test pages under the web base.
        QVERIFY(m_sandbox.start());
    }

    void pageGoesOnWithoutADialog_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("title");
        QTest::newRow("alert") << "alert('hi'); document.title = 'after alert';"
                               << "after alert";
        // With no dialog shown, confirm answers false.
        QTest::newRow("confirm") << "document.title = 'confirm ' + confirm('sure?');"
                                 << "confirm false";
        // prompt answers null, not its default 'x'.
        QTest::newRow("prompt") << "document.title = 'prompt ' + prompt('name?', 'x');"
                                << "prompt null";
    }

    void pageGoesOnWithoutADialog() {
        QFETCH(QString, script);
        QFETCH(QString, title);
        // One path per row from the data tag, spaces turned to dashes: "/dialogs-alert",
        // "/dialogs-confirm", "/dialogs-prompt".
        const QString path = QStringLiteral("/dialogs-%1").arg(QTest::currentDataTag()).replace(' ', '-');
        const QString html = QStringLiteral("<html><body><script>%1</script></body></html>").arg(script);
        // setFault makes the sandbox answer that path with this page as a 200 response.
        QVERIFY(
            m_sandbox.setFault(path, {{"status", 200}, {"contentType", "text/html; charset=utf-8"}, {"body", html}}));

        platform::WebView view;
        view.resize(375, 667);
        view.show();
        view.load(QUrl(platform::AppConfig::webBaseUrl() + path));
        // The title changes only after the call returned, so reaching it shows the script went on.
        QTRY_COMPARE_WITH_TIMEOUT(view.title(), title, test::kPageLoadMs);
        // Checked after the title changed, so a dialog opened by the call would still be up here.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
};

VEXLO_WEB_TEST_MAIN(WebDialogsTest)
#include "tst_web_dialogs.moc"
