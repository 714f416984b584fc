// Two real vexlo processes sharing a private runtime folder: the second hands its link or payload
// to the first and exits 0; a cold start opens its link once the tab bar is root; a socket left by
// a killed process does not stop the next one.
#include "support/SandboxProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vexlo;

namespace {

constexpr int kStartMs = 60000;

QString encoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// A vexlo process whose output is collected as it comes.
struct App {
    QProcess process;
    QString out;
    QString err;

    explicit App(const QProcessEnvironment& env) {
        process.setProcessEnvironment(env);
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
                         [this] { out += QString::fromUtf8(process.readAllStandardOutput()); });
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { err += QString::fromUtf8(process.readAllStandardError()); });
    }
    ~App() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    void start(const QStringList& arguments) { process.start(VEXLO_APP_BIN, arguments); }
    int marks(const QString& name) const { return int(out.count("mark " + name + " ")); }
    bool finished() const { return process.state() == QProcess::NotRunning; }
};

} // namespace

class TestInstance : public QObject {
    Q_OBJECT
private:
    test::SandboxProcess m_sandbox;
    QTemporaryDir m_runtime;
    QTemporaryDir m_home;
    QProcessEnvironment m_env;
    std::unique_ptr<App> m_first;

    QString site(const QString& path) const { return m_sandbox.url("www.vexlo.localhost", path); }
    QString link(const QString& type, const QString& url) const {
        return "vexlo://vexlo.app/open?type=" + type + "&url=" + url;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_sandbox.start());
        QVERIFY(m_runtime.isValid() && m_home.isValid());
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        m_env.insert("HOME", m_home.path());
        m_env.insert("XDG_CONFIG_HOME", m_home.path() + "/config");
        m_env.insert("XDG_DATA_HOME", m_home.path() + "/data");
        m_env.insert("XDG_CACHE_HOME", m_home.path() + "/cache");
        m_env.insert("VEXLO_PORT", QString::number(m_sandbox.port()));
        m_env.insert("VEXLO_EXTRA_CA", m_sandbox.caFile());
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
        m_env.insert("QT_LOGGING_RULES", "vexlo.shell.links.info=true");
        m_env.remove("DBUS_SESSION_BUS_ADDRESS");

        m_first = std::make_unique<App>(m_env);
        m_first->start({"--marks"});
        QTRY_VERIFY_WITH_TIMEOUT(m_first->marks("tabbar") == 1, kStartMs);
    }

    void cleanupTestCase() { m_first.reset(); }

    void secondProcessHandsOver_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("page");    // requested from the sandbox by the first process
        QTest::addColumn<QString>("logLine"); // said by the first process
        const QString faq = site("/help/faq/");
        QTest::newRow("own page to the container") << QStringList{link("html5", encoded(faq))} << "/help/faq/"
                                                   << "";
        QTest::newRow("outside page to the desktop browser")
            << QStringList{link("html5", encoded(m_sandbox.url("other.localhost", "/page2.html")))} << ""
            << "an outside page goes to the desktop browser";
        QTest::newRow("native account tab") << QStringList{link("native", "account")} << ""
                                            << R"(a native link for "account")";
        QTest::newRow("push payload in the foreground")
            << QStringList{"--push-payload", QString(R"({"url": "%1"})").arg(site("/help/faq2/"))} << "/help/faq2/"
            << "";
    }
    void secondProcessHandsOver() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, page);
        QFETCH(QString, logLine);
        m_sandbox.clearLog();
        const int handed = m_first->marks("handed_over");

        App second(m_env);
        second.start(arguments);
        QTRY_VERIFY_WITH_TIMEOUT(second.finished(), kStartMs);
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY2(!second.out.contains("mark tabbar"), "the second process must not start an app of its own");

        QTRY_COMPARE_WITH_TIMEOUT(m_first->marks("handed_over"), handed + 1, kStartMs);
        if (!page.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo(page).isEmpty(), kStartMs);
        if (!logLine.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(m_first->err.contains(logLine), kStartMs);
    }

    void oversizedLinkIsNotHandedOver() {
        const int handed = m_first->marks("handed_over");
        App second(m_env);
        second.start({link("html5", encoded(site("/help/faq/?q=" + QString(70 * 1024, 'a'))))});
        QTRY_VERIFY_WITH_TIMEOUT(second.finished(), kStartMs);
        QCOMPARE(second.process.exitCode(), 1);
        QCOMPARE(m_first->marks("handed_over"), handed);

        // Whatever a peer writes straight to the socket: too much, of an unknown kind, or without
        // its length line, is dropped; the channel keeps serving.
        const QString socketPath = m_runtime.path() + "/vexlo.sock";
        const QByteArray help = link("native", "help").toUtf8();
        for (const QByteArray& message : {"url\n" + QByteArray::number(70 * 1024) + "\n" + QByteArray(70 * 1024, 'a'),
                                          QByteArray("exec\n8\nrm -rf /"), QByteArray("no kind"), "url\n" + help,
                                          "url\n" + QByteArray::number(help.size()) + "\n" + help}) {
            QLocalSocket socket;
            QSignalSpy gone(&socket, &QLocalSocket::disconnected);
            socket.connectToServer(socketPath);
            QVERIFY(socket.state() == QLocalSocket::ConnectedState || socket.state() == QLocalSocket::ConnectingState);
            socket.write(message);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                QVERIFY(gone.wait(kStartMs));
        }
        // The log line and the mark come on different pipes: either may be read first.
        QTRY_VERIFY_WITH_TIMEOUT(m_first->err.contains(R"(a native link for "help")"), kStartMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_first->marks("handed_over"), handed + 1, kStartMs);
        QCOMPARE(m_first->err.count(R"(a native link for "help")"), 1);
    }

    // The first process dies without cleaning up; a cold start with a link takes over the channel
    // and opens the page once its tab bar is root.
    void coldStartAfterAKilledInstance() {
        m_first->process.kill();
        QTRY_VERIFY(m_first->finished());
        QVERIFY(QFile::exists(m_runtime.path() + "/vexlo.sock"));
        m_sandbox.clearLog();

        m_first = std::make_unique<App>(m_env);
        m_first->start({"--marks", link("html5", encoded(site("/help/search/")))});
        QTRY_VERIFY_WITH_TIMEOUT(m_first->marks("page_opened") == 1, kStartMs);
        QVERIFY(m_first->out.indexOf("mark tabbar ") < m_first->out.indexOf("mark page_opened "));
        QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.requestsTo("/help/search/").isEmpty(), kStartMs);

        // And it serves the next process.
        App second(m_env);
        second.start({link("native", "help")});
        QTRY_VERIFY_WITH_TIMEOUT(second.finished(), kStartMs);
        QCOMPARE(second.process.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_first->err.count(R"(a native link for "help")") == 1, kStartMs);
    }
};

VEXLO_TEST_MAIN(TestInstance)
#include "tst_web_instance.moc"
