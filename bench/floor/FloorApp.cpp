// The least any home tab can take here: a 375 x 667 window with one label in the app's CJK font and
// one HTTPS GET to the sandbox's home page. Exits once its first frame is drawn and the reply has
// arrived, printing "mark floor_ready <ms since the epoch> rss_kb <resident kB>" for
// scripts/bench-startup. Reads VEXLO_PORT and VEXLO_EXTRA_CA as the app does.
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <cstdio>

namespace {

long long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Tells when the label has been painted once.
class PaintWatch : public QObject {
public:
    PaintWatch(QObject* target, std::function<void()> painted) : QObject(target), m_painted(std::move(painted)) {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_painted) {
            // After the label's own paint: posted, so it runs once this frame is done.
            QTimer::singleShot(0, watched, std::exchange(m_painted, nullptr));
        }
        return false;
    }

private:
    std::function<void()> m_painted;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString port = qEnvironmentVariable("VEXLO_PORT", QStringLiteral("8443"));
    const QString ca = qEnvironmentVariable("VEXLO_EXTRA_CA");

    bool drawn = false;
    bool replied = false;
    int status = 0;
    auto maybeDone = [&] {
        if (!drawn || !replied)
            return;
        std::printf("mark floor_ready %lld rss_kb %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                    residentKb());
        std::fflush(stdout);
        QCoreApplication::exit(status);
    };

    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!ca.isEmpty())
        ssl.addCaCertificates(QSslCertificate::fromPath(ca, QSsl::Pem));
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("https://app.vexlo.localhost:%1/api/cfloanmoney/show").arg(port)));
    request.setSslConfiguration(ssl);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply* reply = manager.get(request);
    QObject::connect(reply, &QNetworkReply::finished, &app, [&] {
        if (reply->error() != QNetworkReply::NoError) {
            std::fprintf(stderr, "floor: request failed: %s\n", qPrintable(reply->errorString()));
            status = 1;
        }
        reply->readAll();
        replied = true;
        maybeDone();
    });

    QWidget window;
    window.resize(375, 667);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto* label = new QLabel(QStringLiteral("理财 稳盈宝 预期年化收益"), &window);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(15);
    label->setFont(font);
    label->setGeometry(15, 80, 345, 24);
    new PaintWatch(label, [&] {
        drawn = true;
        maybeDone();
    });
    window.show();

    QTimer::singleShot(30000, &app, [] {
        std::fprintf(stderr, "floor: no frame and reply within 30 s\n");
        QCoreApplication::exit(1);
    });
    return app.exec();
}
