// A running request bound to a screen lets go of itself when the screen goes, even when the
// application is on its way out and the exchange's cancel report never runs: at exit the posted
// events are dropped, not delivered.
#include "base/net/BaseApi.h"
#include "platform/core/AppConfig.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QtTest>

using namespace vexlo;

namespace {

class HangingApi : public BaseApi {
public:
    QString HostString() const override { return platform::AppConfig::appApiBaseUrl(); }
    QString APIName() const override { return QStringLiteral("/t/hang"); }
};

} // namespace

class BaseApiExitTest : public QObject {
    Q_OBJECT
    test::SandboxProcess m_sandbox;

private slots:
    void initTestCase() {
        QVERIFY(m_sandbox.start());
        QVERIFY(m_sandbox.setFault("/t/hang", {{"hang", true}}));
    }

    void screenGoneWithoutEventsReleasesRequest() {
        std::weak_ptr<HangingApi> weak;
        int calls = 0;
        {
            auto screen = std::make_unique<QObject>();
            auto api = BaseApi::create<HangingApi>();
            weak = api;
            api->finishBlock([&] { ++calls; }, [&](const QVariant&) { ++calls; }, [&](const QString&) { ++calls; },
                             [&](const QString&) { ++calls; });
            api->bindTo(screen.get());
            api->startRequest();
            QTRY_COMPARE(m_sandbox.requestsTo("/t/hang").size(), 1);
        }
        QVERIFY(!weak.expired());
        // As when the application object goes: what was posted is deleted unrun.
        QCoreApplication::removePostedEvents(QCoreApplication::instance());
        QVERIFY(weak.expired());
        QCOMPARE(calls, 0);
    }
};

VEXLO_TEST_CORE_MAIN(BaseApiExitTest)
#include "tst_baseapi_exit.moc"
