// The running instance's socket against peers that write straight to it: a message counts only once
// its last byte is in. A peer that stalls part-way and one killed mid-write leave nothing handled;
// the channel keeps serving the next peer.
#include "platform/core/SingleInstance.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vexlo;
using platform::SingleInstance;

namespace {

constexpr int kCutOffWaitMs = 15000;

const QString kLink = QStringLiteral("vexlo://vexlo.app/open?type=native&url=help");

// A child process connects, writes `bytes` and is killed before it writes the rest.
bool writeAndDie(const QString& path, const QByteArray& bytes) {
    const QByteArray address = path.toLocal8Bit();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un to{};
        to.sun_family = AF_UNIX;
        std::memcpy(to.sun_path, address.constData(), std::min<size_t>(address.size(), sizeof to.sun_path - 1));
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            ::_exit(1);
        if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
            ::_exit(1);
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Made before the lock is taken, so it goes after the lock is let go at exit.
QTemporaryDir& runtimeFolder() {
    static QTemporaryDir folder;
    return folder;
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<QSignalSpy> m_received;

    // Sends a whole frame of its own and waits until the channel has handled it, so that whatever
    // an earlier peer left has been dealt with too.
    void verifyStillServing() {
        const int before = int(m_received->size());
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::socketPath());
        socket.write(SingleInstance::frame(SingleInstance::Kind::Page, QStringLiteral("after")));
        socket.flush();
        QTRY_COMPARE(int(m_received->size()), before + 1);
        QCOMPARE(m_received->last().at(1).toString(), QStringLiteral("after"));
    }

private slots:
    void initTestCase() {
        QVERIFY(runtimeFolder().isValid());
        qputenv("XDG_RUNTIME_DIR", runtimeFolder().path().toLocal8Bit());
        QCOMPARE(SingleInstance::claim(), SingleInstance::Claim::Running);
        m_instance = std::make_unique<SingleInstance>();
        QVERIFY(m_instance->listen());
        m_received = std::make_unique<QSignalSpy>(m_instance.get(), &SingleInstance::messageReceived);
    }
    void init() { m_received->clear(); }

    void frames_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("complete");
        const QByteArray whole = SingleInstance::frame(SingleInstance::Kind::Url, kLink);
        QTest::newRow("whole") << whole << true;
        QTest::newRow("cut short") << whole.left(whole.size() - 5) << false;
        QTest::newRow("kind line only") << QByteArray("url\n") << false;
        QTest::newRow("no length line") << "url\n" + kLink.toUtf8() << false;
        QTest::newRow("bytes beyond the length") << whole + "&more" << false;
        QTest::newRow("length not a number") << "url\n1x\n" + kLink.toUtf8() << false;
        QTest::newRow("length over the limit") << QByteArray("url\n99999999\nx") << false;
    }
    void frames() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, complete);
        SingleInstance::Kind kind = SingleInstance::Kind::Activate;
        QString text;
        QCOMPARE(SingleInstance::parse(bytes, &kind, &text), complete);
        if (complete) {
            QCOMPARE(kind, SingleInstance::Kind::Url);
            QCOMPARE(text, kLink);
        }
    }

    // A whole message is handled at once, even while its peer keeps the connection open.
    void wholeMessageFromAPeerThatStaysOpen() {
        QLocalSocket socket;
        socket.connectToServer(SingleInstance::socketPath());
        socket.write(SingleInstance::frame(SingleInstance::Kind::Url, kLink));
        socket.flush();
        QTRY_COMPARE(int(m_received->size()), 1);
        QCOMPARE(m_received->first().at(0).value<SingleInstance::Kind>(), SingleInstance::Kind::Url);
        QCOMPARE(m_received->first().at(1).toString(), kLink);
    }

    void peerThatStallsPartWay() {
        const QByteArray whole = SingleInstance::frame(SingleInstance::Kind::Url, kLink);
        QLocalSocket socket;
        QSignalSpy cutOff(&socket, &QLocalSocket::disconnected);
        socket.connectToServer(SingleInstance::socketPath());
        socket.write(whole.left(whole.size() - 5));
        socket.flush();
        // The running instance cuts the peer off; what it had sent is no message.
        QVERIFY(cutOff.wait(kCutOffWaitMs));
        QVERIFY(test::drainPostedEvents());
        QCOMPARE(int(m_received->size()), 0);
        verifyStillServing();
        QCOMPARE(int(m_received->size()), 1);
    }

    void peerKilledMidWrite_data() {
        QTest::addColumn<QByteArray>("written");
        const QByteArray whole = SingleInstance::frame(SingleInstance::Kind::Url, kLink);
        QTest::newRow("inside the text") << whole.left(whole.size() - 5);
        QTest::newRow("after the kind line") << QByteArray("url\n");
        QTest::newRow("the old form, no length") << "url\n" + kLink.toUtf8();
    }
    void peerKilledMidWrite() {
        QFETCH(QByteArray, written);
        QVERIFY(writeAndDie(SingleInstance::socketPath(), written));
        verifyStillServing();
        QVERIFY(test::drainPostedEvents());
        QCOMPARE(int(m_received->size()), 1);
    }
};

VEXLO_TEST_CORE_MAIN(SingleInstanceTest)
#include "tst_single_instance.moc"
