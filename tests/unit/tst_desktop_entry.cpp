// The desktop entry that makes vexlo the handler of "vexlo://" links, installed with private XDG
// folders: it validates, and xdg-mime names it as the default for the scheme.
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestDesktopEntry : public QObject {
    Q_OBJECT
private:
    // A temporary home for every child process, so installing and querying never touch the real
    // user's folders. QTemporaryDir removes it when the test object goes.
    QTemporaryDir m_home;

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("XDG_DATA_HOME", m_home.path() + "/data");
        env.insert("XDG_CONFIG_HOME", m_home.path() + "/config");
        // The desktop variables are removed so xdg-mime takes its generic path rather than a
        // desktop's own tool.
        env.remove("XDG_CURRENT_DESKTOP");
        env.remove("DESKTOP_SESSION");
        return env;
    }

    // The program's standard output; its exit code in `code`.
    QString run(const QString& program, const QStringList& arguments, int* code) {
        QProcess process;
        process.setProcessEnvironment(environment());
        QSignalSpy finished(&process, &QProcess::finished);
        process.start(program, arguments);
        // On a timeout the exit code is -1 and the output empty.
        if (!finished.wait(30000)) {
            *code = -1;
            return {};
        }
        *code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        const QString err = QString::fromUtf8(process.readAllStandardError());
        // Standard error is logged only for diagnosing a failing step.
        if (!err.isEmpty())
            qInfo().noquote() << program << err;
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

private slots:
    void installedEntryHandlesTheScheme() {
        QVERIFY(m_home.isValid());
        // The test's own executable is given to the install script, and the Exec line must name it
        // followed by %u.
        const QString binary = QCoreApplication::applicationFilePath();
        int code = -1;
        run(VEXLO_SOURCE_DIR "/scripts/install-desktop-entry", {binary}, &code);
        QCOMPARE(code, 0);

        const QString entry = m_home.path() + "/data/applications/vexlo.desktop";
        QVERIFY(QFile::exists(entry));
        run("desktop-file-validate", {entry}, &code);
        QCOMPARE(code, 0);
        // xdg-mime prints the entry file that is default for the scheme, with trailing space
        // trimmed by run().
        QCOMPARE(run("xdg-mime", {"query", "default", "x-scheme-handler/vexlo"}, &code), QString("vexlo.desktop"));
        QCOMPARE(code, 0);

        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Matching between newlines checks whole lines, so a longer Exec line would not pass.
        QVERIFY2(text.contains("\nExec=" + binary + " %u\n"), qPrintable(text));
        QVERIFY(text.contains("\nMimeType=x-scheme-handler/vexlo;\n"));
    }

    // The entry in the repository is valid as it stands (Exec=vexlo %u).
    void repositoryEntryIsValid() {
        int code = -1;
        run("desktop-file-validate", {VEXLO_SOURCE_DIR "/app/vexlo.desktop"}, &code);
        QCOMPARE(code, 0);
    }
};

VEXLO_TEST_CORE_MAIN(TestDesktopEntry)
#include "tst_desktop_entry.moc"
