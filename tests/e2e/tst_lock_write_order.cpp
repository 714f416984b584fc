// The fifth wrong drawing ends the session through the real keyring in an order that holds when the
// process dies between any two writes: a child process of this test draws it and is killed as the
// keyring answers write N. Whatever the keyring holds then, no launch afterwards shows signed-in
// content without a pattern in front of it. A wrong drawing's count is in the keyring before the run
// goes on, even when the window is closed at once; and a window shown again meanwhile keeps the run.
#include "LockFixture.h"

#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace vexlo;
using platform::SecureStore;
using test::kUnreadable;
using test::LockFixture;

namespace {

const QString kPhone = QStringLiteral("13912340077");
const QString kPattern = QStringLiteral("01258");
const QString kWrong = QStringLiteral("8765");
const QString kTicket = QStringLiteral("ticket-write-order");

struct QuitSeen : QObject {
    bool seen = false;
    bool eventFilter(QObject*, QEvent* event) override {
        seen = seen || event->type() == QEvent::Quit;
        return false;
    }
};

// The child side, a launch of its own against the keyring the test prepared:
//   --child-fifth N [refuse-ticket]: the fifth wrong drawing, killed as the keyring answers the
//     N-th write after it (0: never; exits 0 once the relogin card shows)
//   --child-close: one wrong drawing, then the window closes at once; the run ends by itself
//   --child-reopen: the same with the count's answer held, and the window shown again before it
//     comes (exits 7 when the run goes on)
int childMain(int argc, char** argv) {
    test::isolateEnvironment();
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    LockFixture::prepareProcess(kPhone);
    AppDelegate::quitWhenLastWindowClosed();
    LockFixture fixture;
    if (args.value(0) == u"--child-reopen") {
        // A store whose answers the test holds, so that the wait for the keyring lasts.
        SecureStore::useMemoryBackend();
        if (!LockFixture::store(kTicket, kPattern, 0))
            return 3;
    }
    if (!fixture.launch() || !test::waitUntil(&LockFixture::verifyReady, LockFixture::kWaitMs)) {
        std::fprintf(stderr, "child: no verify lock\n");
        return 3;
    }
    if (args.value(0) == u"--child-close") {
        LockFixture::draw(kWrong);
        // Closed as a user closes it, from the running event loop, before the keyring has answered.
        QTimer::singleShot(0, &app, [&fixture] {
            if (SecureStore::pendingWrites() == 0)
                QCoreApplication::exit(6);
            fixture.app()->window()->close();
        });
        return app.exec();
    }
    if (args.value(0) == u"--child-reopen") {
        SecureStore::setMemoryBackendLate(true);
        LockFixture::draw(kWrong);
        // Whether the run was asked to end: the exit code of a later step would hide it.
        QuitSeen quit;
        app.installEventFilter(&quit);
        QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [&fixture, &quit] {
            // The app started again meanwhile: the running one shows its window, then the keyring
            // answers the count and the quit asked for at the close comes due.
            QTimer::singleShot(0, fixture.app(), [&fixture, &quit] {
                fixture.app()->activate();
                if (!fixture.app()->window()->isVisible())
                    QCoreApplication::exit(8);
                SecureStore::answerMemoryBackend();
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [&quit] { QCoreApplication::exit(quit.seen ? 0 : 7); },
                    Qt::QueuedConnection);
            });
        });
        QTimer::singleShot(0, &app, [&fixture] {
            if (SecureStore::pendingWrites() == 0)
                QCoreApplication::exit(6);
            fixture.app()->window()->close();
        });
        return app.exec();
    }
    const int killAfter = args.value(1).toInt();
    if (args.value(2) == u"refuse-ticket")
        SecureStore::failRemovals(QString::fromLatin1(UserInfoModel::kPPUKey), SecureStore::Status::Failed, 1);
    int answered = 0;
    SecureStore::setWriteAnsweredHook([killAfter, &answered](const QString&, const SecureStore::Result&) {
        if (++answered == killAfter)
            ::kill(::getpid(), SIGKILL);
    });
    LockFixture::draw(kWrong);
    if (!test::waitUntil([] { return LockFixture::reloginCard() != nullptr; }, LockFixture::kWaitMs)) {
        std::fprintf(stderr, "child: no relogin card after %d answers\n", answered);
        return 4;
    }
    return LockFixture::writesAnswered() ? 0 : 5;
}

// Runs this test's executable as a child; its exit status, or -1 for a kill.
int runChild(const QStringList& args) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(60000))
        return -2;
    return child.exitStatus() == QProcess::CrashExit ? -1 : child.exitCode();
}

} // namespace

class TestLockWriteOrder : public QObject {
    Q_OBJECT
    LockFixture m_fixture;

    static QString recordKey() { return LockRecords::recordKey(); }
    static QString countKey() { return LockRecords::failuresKey(); }

private slots:
    void initTestCase() {
        if (!LockFixture::inKeyring())
            QSKIP("needs the Secret Service: run under scripts/with-keyring");
        LockFixture::prepareProcess(kPhone);
    }

    void cleanup() {
        m_fixture.quit();
        SecureStore::clearFaults();
    }

    void fifthDrawingKilledAfterEachWrite_data() {
        QTest::addColumn<int>("killAfter"); // 0: not killed
        QTest::addColumn<bool>("refuseTicket");
        // What the keyring holds after the child: ticket, record, count ("" for none).
        QTest::addColumn<bool>("ticketKept");
        QTest::addColumn<bool>("recordKept");
        QTest::addColumn<QString>("count");
        QTest::newRow("killed after the count") << 1 << false << true << true << "5";
        QTest::newRow("killed after the ticket") << 2 << false << false << true << "5";
        QTest::newRow("killed after the record") << 3 << false << false << false << "5";
        QTest::newRow("killed after the count's removal") << 4 << false << false << false << "";
        QTest::newRow("not killed") << 0 << false << false << false << "";
        // The relogin card removes the ticket once more as it shows; the record stays all the same.
        QTest::newRow("the ticket's removal refused") << 0 << true << false << true << "5";
    }
    void fifthDrawingKilledAfterEachWrite() {
        QFETCH(int, killAfter);
        QFETCH(bool, refuseTicket);
        QFETCH(bool, ticketKept);
        QFETCH(bool, recordKept);
        QFETCH(QString, count);
        QVERIFY(LockFixture::store(kTicket, kPattern, LockRecords::kMaxAttempts - 1));

        QStringList args{QStringLiteral("--child-fifth"), QString::number(killAfter)};
        if (refuseTicket)
            args << QStringLiteral("refuse-ticket");
        QCOMPARE(runChild(args), killAfter > 0 ? -1 : 0);

        const std::optional<QString> ticket = LockFixture::keyringValue(QStringLiteral("ppu"));
        const std::optional<QString> record = LockFixture::keyringValue(recordKey());
        const std::optional<QString> stored = LockFixture::keyringValue(countKey());

        // Two launches after it: the first finishes an ended session that the keyring still holds.
        for (int launch = 0; launch < 2; ++launch) {
            QVERIFY(m_fixture.launch());
            QVERIFY(test::drainPostedEvents());
            QVERIFY2(!LockFixture::signedInWithoutPattern(), qPrintable(QString::number(launch)));
            QVERIFY(LockFixture::writesAnswered());
            QVERIFY(test::drainPostedEvents());
            QVERIFY2(!LockFixture::signedInWithoutPattern(), qPrintable(QString::number(launch)));
            QVERIFY(!LockFixture::lockOnTop(true));
            m_fixture.quit();
        }
        QCOMPARE(ticket.value_or(kUnreadable), ticketKept ? kTicket : QString());
        QVERIFY(record);
        QCOMPARE(!record->isEmpty(), recordKept);
        QCOMPARE(stored.value_or(kUnreadable), count);
        // An ended session is ended in the keyring too.
        QCOMPARE(LockFixture::keyringValue(QStringLiteral("ppu")).value_or(kUnreadable), QString());
    }

    // A wrong drawing's count is stored before the run goes on: the window closed at once ends the
    // process only once the keyring holds it.
    void countSurvivesClosingTheWindow() {
        QVERIFY(LockFixture::store(kTicket, kPattern, 1));
        QCOMPARE(runChild({QStringLiteral("--child-close")}), 0);
        QCOMPARE(LockFixture::keyringValue(countKey()).value_or(kUnreadable), QStringLiteral("2"));
        QCOMPARE(LockFixture::keyringValue(QStringLiteral("ppu")).value_or(kUnreadable), kTicket);
    }

    // The window shown again while the closed one waits for the keyring (the app started again hands
    // over to the running one) is the user's: the quit asked for at the close does not come.
    void windowShownAgainKeepsTheRun() { QCOMPARE(runChild({QStringLiteral("--child-reopen")}), 7); }
};

VEXLO_TEST_MAIN_WITH_CHILD(TestLockWriteOrder, childMain)

#include "tst_lock_write_order.moc"
