// Connections opened at launch: a TLS handshake with the app API ahead of the first request, which
// then reuses that connection rather than making its own.
#include "platform/core/AppConfig.h"
#include "platform/core/NetworkAccess.h"
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

using namespace vexlo;
using platform::NetworkAccess;

class TestPreconnect : public QObject {
    Q_OBJECT
private:
    test::SandboxProcess m_sandbox;

private slots:
    void initTestCase() { QVERIFY(m_sandbox.start()); }

    void firstRequestReusesThePreconnectedHandshake() {
        QSignalSpy handshakes(NetworkAccess::manager(), &QNetworkAccessManager::encrypted);
        const QUrl api(platform::AppConfig::appApiBaseUrl());
        NetworkAccess::preconnect({api, QUrl(QStringLiteral("http://plain.localhost")), QUrl()});
        QTRY_COMPARE(handshakes.size(), 1);

        QNetworkReply* reply = NetworkAccess::manager()->get(
            NetworkAccess::newRequest(QUrl(platform::AppConfig::appApiBaseUrl() + "/api/cfloanmoney/show")));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(handshakes.size(), 1); // no second handshake
        reply->deleteLater();
    }
};

VEXLO_TEST_MAIN(TestPreconnect)
#include "tst_preconnect.moc"
