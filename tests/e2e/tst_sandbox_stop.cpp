// The sandbox service stops cleanly whatever its clients are doing: idle keep-alive connections, requests
// it is still answering, requests half sent, handshakes never begun, more connections than workers, and
// pictures it has drawn. Clean means it ends by itself with status 0 after its "stopped" line: every
// connection closed and every worker ended, with nothing racing the process's own exit.
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QSslCertificate>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

using vexlo::test::SandboxProcess;

namespace {

// Each kind of connection a row holds open when the stop comes.
enum Open : unsigned {
    Idle = 1 << 0,        // keep-alive, its request answered
    Delayed = 1 << 1,     // a request the sandbox holds before answering
    Hanging = 1 << 2,     // a request the sandbox never answers
    HalfUpload = 1 << 3,  // a picture upload whose body stops half way
    HalfHead = 1 << 4,    // a request whose header lines stop half way
    NoHandshake = 1 << 5, // connected, not a byte of TLS sent
    Crowd = 1 << 6,       // more idle connections than the listener has workers
    Pictures = 1 << 7,    // pictures drawn and served, over keep-alive connections
};

// Enough that a fault at a few percent of stops shows; each round is a new sandbox.
constexpr int kRounds = 4;
constexpr int kWorkers = 32; // of a listener
constexpr int kCrowd = kWorkers + 8;

const QByteArray kWeb = "www.vexlo.localhost";
const QByteArray kApp = "app.vexlo.localhost";

} // namespace

class TestSandboxStop : public QObject {
    Q_OBJECT

private slots:
    void stopsCleanlyWithConnectionsOpen_data();
    void stopsCleanlyWithConnectionsOpen();
    void drawnPicturesLeaveNoMemoryFault();

private:
    bool openAll(unsigned kinds);
    QSslSocket* encrypted();
    bool answered(QSslSocket* socket, const QByteArray& method, const QByteArray& host, const QByteArray& path);

    SandboxProcess m_sandbox;
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
};

QSslSocket* TestSandboxStop::encrypted() {
    auto socket = std::make_unique<QSslSocket>();
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(QSslCertificate::fromPath(m_sandbox.caFile(), QSsl::Pem));
    socket->setSslConfiguration(ssl);
    socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(m_sandbox.port()), QString(kWeb));
    if (!socket->waitForEncrypted(20000))
        return nullptr;
    m_sockets.push_back(std::move(socket));
    return static_cast<QSslSocket*>(m_sockets.back().get());
}

// Sends a request on a kept-alive connection and reads its whole answer.
bool TestSandboxStop::answered(QSslSocket* socket, const QByteArray& method, const QByteArray& host,
                               const QByteArray& path) {
    socket->write(method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 0\r\n\r\n");
    QByteArray all;
    while (!all.contains("\r\n\r\n") && socket->waitForReadyRead(20000))
        all += socket->readAll();
    const qsizetype bodyAt = all.indexOf("\r\n\r\n") + 4;
    const QByteArray head = all.left(bodyAt).toLower();
    const qsizetype lengthAt = head.indexOf("content-length:");
    if (bodyAt < 4 || lengthAt < 0)
        return false;
    const qsizetype length =
        head.mid(lengthAt + 15, head.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toLongLong();
    while (all.size() - bodyAt < length && socket->waitForReadyRead(20000))
        all += socket->readAll();
    return all.startsWith("HTTP/1.1 200") && all.size() - bodyAt == length;
}

bool TestSandboxStop::openAll(unsigned kinds) {
    if (kinds & Idle) {
        QSslSocket* s = encrypted();
        if (!s || !answered(s, "GET", kApp, "/api/cfloanmoney/show"))
            return false;
    }
    if (kinds & Delayed) {
        m_sandbox.setFault(QStringLiteral("/api/login/checkLogin"), {{"delayMs", 600000}, {"status", 200}});
        QSslSocket* s = encrypted();
        if (!s)
            return false;
        s->write("GET /api/login/checkLogin HTTP/1.1\r\nHost: " + kApp + "\r\n\r\n");
        s->waitForBytesWritten(20000);
        if (!vexlo::test::waitUntil([&] { return m_sandbox.requestsTo("/api/login/checkLogin").size() == 1; }, 20000))
            return false;
    }
    if (kinds & Hanging) {
        m_sandbox.setFault(QStringLiteral("/api/feedback/add"), {{"hang", true}});
        QSslSocket* s = encrypted();
        if (!s)
            return false;
        s->write("POST /api/feedback/add HTTP/1.1\r\nHost: " + kApp + "\r\nContent-Length: 0\r\n\r\n");
        s->waitForBytesWritten(20000);
        if (!vexlo::test::waitUntil([&] { return m_sandbox.requestsTo("/api/feedback/add").size() == 1; }, 20000))
            return false;
    }
    if (kinds & HalfUpload) {
        QSslSocket* s = encrypted();
        if (!s)
            return false;
        s->write("POST /api/feedback/uploadpic HTTP/1.1\r\nHost: " + kApp +
                 "\r\nContent-Type: multipart/form-data; boundary=XX\r\nContent-Length: 100000\r\n\r\n"
                 "--XX\r\nContent-Disposition: form-data; name=\"pic\"; filename=\"a.png\"\r\n\r\n" +
                 QByteArray(1000, 'x'));
        s->waitForBytesWritten(20000);
    }
    if (kinds & HalfHead) {
        QSslSocket* s = encrypted();
        if (!s)
            return false;
        s->write("GET / HTTP/1.1\r\nHost: " + kWeb + "\r\nAccept: ");
        s->waitForBytesWritten(20000);
    }
    if (kinds & NoHandshake) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QStringLiteral("127.0.0.1"), quint16(m_sandbox.port()));
        if (!s->waitForConnected(20000))
            return false;
        m_sockets.push_back(std::move(s));
    }
    if (kinds & Crowd) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(QSslCertificate::fromPath(m_sandbox.caFile(), QSsl::Pem));
        std::vector<QSslSocket*> crowd;
        for (int i = 0; i < kCrowd; ++i) {
            auto socket = std::make_unique<QSslSocket>();
            socket->setSslConfiguration(ssl);
            socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(m_sandbox.port()), QString(kWeb));
            crowd.push_back(socket.get());
            m_sockets.push_back(std::move(socket));
        }
        // Past the workers, connections wait in the listener's queue with their handshake unanswered.
        const auto busy = [&] {
            return std::count_if(crowd.begin(), crowd.end(), [](QSslSocket* s) { return s->isEncrypted(); }) >=
                   kWorkers;
        };
        if (!vexlo::test::waitUntil(busy, 20000))
            return false;
    }
    if (kinds & Pictures) {
        for (const char* name : {"banner1", "banner2", "banner3", "logo", "tag_bank"}) {
            QSslSocket* s = encrypted();
            if (!s || !answered(s, "GET", kWeb, QByteArray("/img/") + name + ".png"))
                return false;
        }
    }
    return true;
}

void TestSandboxStop::stopsCleanlyWithConnectionsOpen_data() {
    QTest::addColumn<unsigned>("kinds");
    QTest::addColumn<int>("signal");
    QTest::newRow("nothing open") << 0u << SIGTERM;
    QTest::newRow("idle keep-alive") << unsigned(Idle) << SIGTERM;
    QTest::newRow("request held before its answer") << unsigned(Delayed) << SIGTERM;
    QTest::newRow("request never answered") << unsigned(Hanging) << SIGTERM;
    QTest::newRow("upload half sent") << unsigned(HalfUpload) << SIGTERM;
    QTest::newRow("request head half sent") << unsigned(HalfHead) << SIGTERM;
    QTest::newRow("no handshake") << unsigned(NoHandshake) << SIGTERM;
    QTest::newRow("more connections than workers") << unsigned(Crowd) << SIGTERM;
    QTest::newRow("pictures drawn") << unsigned(Pictures) << SIGTERM;
    const unsigned all = Idle | Delayed | Hanging | HalfUpload | HalfHead | NoHandshake | Pictures;
    QTest::newRow("all at once, SIGTERM") << all << SIGTERM;
    QTest::newRow("all at once, Ctrl+C") << all << SIGINT;
}

void TestSandboxStop::stopsCleanlyWithConnectionsOpen() {
    QFETCH(unsigned, kinds);
    QFETCH(int, signal);
    for (int round = 0; round < kRounds; ++round) {
        QVERIFY(m_sandbox.start());
        QVERIFY2(openAll(kinds), qPrintable(QStringLiteral("round %1: connections not opened").arg(round)));
        QString why;
        const bool clean = m_sandbox.stopWith(signal, &why);
        m_sockets.clear();
        QVERIFY2(clean, qPrintable(QStringLiteral("round %1: %2").arg(round).arg(why)));
    }
}

// Drawing a picture once made QObjects on a worker thread, which Qt freed twice at the exit after a stop:
// the heap's own checks caught it only now and then, a memory checker every time.
void TestSandboxStop::drawnPicturesLeaveNoMemoryFault() {
#ifdef VEXLO_ADDRESS_SANITIZER
    QSKIP("the memory checker cannot run a sanitized program; this build checks its own memory");
#endif
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty())
        QSKIP("valgrind is not installed");
    QVERIFY(m_sandbox.start(SandboxProcess::Seed::Empty,
                            {valgrind, QStringLiteral("-q"), QStringLiteral("--error-exitcode=99")}));
    QVERIFY(openAll(Pictures | Idle));
    QString why;
    const bool clean = m_sandbox.stopWith(SIGTERM, &why);
    m_sockets.clear();
    QVERIFY2(clean, qPrintable(why));
}

VEXLO_TEST_CORE_MAIN(TestSandboxStop)
#include "tst_sandbox_stop.moc"
