// The address opener over a private desktop: which application opens a scheme (defaults, the
// current desktop's list, declarations, removals, entries that cannot start) and the command its
// desktop entry gives; the outcome comes from that, never from how long the program runs.
#include "platform/ui/SchemeHandler.h"
#include "platform/ui/UrlOpener.h"
#include "support/DesktopApps.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTest>

#include <optional>

using namespace vexlo;
using platform::SchemeHandler;

class TestUrlOpener : public QObject {
    Q_OBJECT

private slots:
    // PROG stands for the stand-in program's path, ADDR for the address.
    void commandFromTheDesktopEntry_data() {
        QTest::addColumn<QStringList>("entry");
        QTest::addColumn<QStringList>("expected"); // empty: nothing opens it
        // %u is replaced in place by the encoded address, giving [program path, encoded address].
        QTest::newRow("%u takes the address") << QStringList{"Exec=PROG %u"} << QStringList{"PROG", "ADDR"};
        // With no %u or %U anywhere, the address is appended after the last word.
        QTest::newRow("no field code: the address last")
            << QStringList{"Exec=PROG --new-window"} << QStringList{"PROG", "--new-window", "ADDR"};
        // "100%%" collapses to "100%" and %d leaves no word. %U takes the address, so nothing is
        // appended.
        QTest::newRow("%U, %% and a deprecated code")
            << QStringList{"Exec=PROG 100%% %d %U"} << QStringList{"PROG", "100%", "ADDR"};
        // %i becomes two words, "--icon" and the Icon value. With no Name key, %c gives the
        // entry's file name, dialer.desktop.
        QTest::newRow("%i and %c") << QStringList{"Exec=PROG %i %c %u", "Icon=phone"}
                                   << QStringList{"PROG", "--icon", "phone", "dialer.desktop", "ADDR"};
        // The file holds \\" and string escaping reads it first as \", which the Exec quoting then
        // turns into a plain quote, giving say "hi". \s is a space, so %f stands alone and leaves
        // nothing. The only %u is quoted and literal, so the address goes last.
        QTest::newRow("quotes group words and keep codes and escapes")
            << QStringList{"Exec=\"PROG\" \"two words\" \"%u\" \"say \\\\\"hi\\\\\"\" \\s%f"}
            << QStringList{"PROG", "two words", "%u", "say \"hi\"", "ADDR"};
        // The bare name is looked up on PATH, which here holds only the test's bin folder. The
        // first word is therefore the full path that addProgram returned.
        QTest::newRow("the program found on the path") << QStringList{"Exec=dialer %u"} << QStringList{"PROG", "ADDR"};
        QTest::newRow("an unclosed quote: no command") << QStringList{"Exec=PROG \"%u"} << QStringList{};
        QTest::newRow("no Exec") << QStringList{} << QStringList{};
        // The program is absent from PATH, so the entry cannot start and there is no command.
        QTest::newRow("its program is missing") << QStringList{"Exec=no-such-dialer %u"} << QStringList{};
        QTest::newRow("TryExec missing") << QStringList{"Exec=PROG %u", "TryExec=no-such-dialer"} << QStringList{};
        QTest::newRow("hidden") << QStringList{"Exec=PROG %u", "Hidden=true"} << QStringList{};
        QTest::newRow("a link, not an application") << QStringList{"Exec=PROG %u", "Type=Link"} << QStringList{};
        // Terminal=true needs a terminal program on PATH. The test's bin folder holds none.
        QTest::newRow("in a terminal, and none installed")
            << QStringList{"Exec=PROG %u", "Terminal=true"} << QStringList{};
    }
    // PATH is narrowed to the test's own bin folder so that a bare "dialer", "no-such-dialer" and
    // any terminal lookup see only programs made here. It is put back before QCOMPARE, because a
    // failed compare returns from the test.
    void commandFromTheDesktopEntry() {
        QFETCH(QStringList, entry);
        QFETCH(QStringList, expected);
        test::DesktopApps apps;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", apps.path(QStringLiteral("bin")).toUtf8());
        // addProgram returns the program's full path, which takes the place of PROG in both the
        // entry lines and the expected command.
        const QString program = apps.addProgram(QStringLiteral("dialer"));
        entry.replaceInStrings(QStringLiteral("PROG"), program);
        apps.addEntry(QStringLiteral("dialer.desktop"), entry);
        // Only the default list names dialer.desktop. A row whose entry cannot start therefore has
        // no other handler to fall back on and yields an empty command.
        apps.associate(QStringLiteral("Default Applications"), QStringLiteral("x-scheme-handler/tel"),
                       QStringLiteral("dialer.desktop"));
        // The spaces make the encoded form differ from the text. With url.toEncoded(), ADDR
        // becomes "tel:+86%2010%201234".
        const QUrl url(QStringLiteral("tel:+86 10 1234"));
        expected.replaceInStrings(QStringLiteral("PROG"), program);
        expected.replaceInStrings(QStringLiteral("ADDR"), QString::fromUtf8(url.toEncoded()));
        const QStringList command = SchemeHandler::commandFor(url);
        qputenv("PATH", path);
        QCOMPARE(command, expected);
    }

    // Which entry answers: the default wins over declarations, the current desktop's list over the
    // common one; an unusable default gives way; a removal hides a declaration.
    void whichApplicationAnswers_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected"); // the program's name, empty for none
        QTest::newRow("the default over a declaration") << "default"
                                                        << "chosen";
        QTest::newRow("the current desktop's list first") << "desktop"
                                                          << "chosen";
        QTest::newRow("a default that cannot start gives way") << "broken default"
                                                               << "other";
        QTest::newRow("an added association") << "added"
                                              << "chosen";
        QTest::newRow("a declaration, found through the cache") << "cache"
                                                                << "chosen";
        QTest::newRow("a vendor folder's entry") << "vendor"
                                                 << "chosen";
        QTest::newRow("a removed declaration") << "removed"
                                               << "";
        QTest::newRow("nothing for the scheme") << "none"
                                                << "";
    }
    void whichApplicationAnswers() {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        test::DesktopApps apps;
        const QString type = QStringLiteral("x-scheme-handler/tel");
        // Each call makes a new program under the given name, so the first word's file name tells
        // which entry answered. With declares, the entry lists text/plain first and the tel type
        // second in its MimeType.
        const auto entry = [&apps, &type](const QString& name, bool declares = false) {
            QStringList lines{QStringLiteral("Exec=") + apps.addProgram(name) + QStringLiteral(" %u")};
            if (declares)
                lines << QStringLiteral("MimeType=text/plain;") + type + QLatin1Char(';');
            return lines;
        };
        // other declares tel but chosen declares nothing. chosen wins only because the default
        // list names it.
        if (setup == u"default") {
            apps.addEntry(QStringLiteral("other.desktop"), entry(QStringLiteral("other"), true), true);
            apps.addEntry(QStringLiteral("chosen.desktop"), entry(QStringLiteral("chosen")));
            apps.associate(QStringLiteral("Default Applications"), type, QStringLiteral("chosen.desktop"));
        } else if (setup == u"desktop") {
            apps.addEntry(QStringLiteral("other.desktop"), entry(QStringLiteral("other")));
            apps.addEntry(QStringLiteral("chosen.desktop"), entry(QStringLiteral("chosen")));
            apps.associate(QStringLiteral("Default Applications"), type, QStringLiteral("other.desktop"));
            QFile list(apps.path(QStringLiteral("config/pocket-mimeapps.list")));
            QVERIFY(list.open(QIODevice::WriteOnly));
            list.write(("[Default Applications]\n" + type + "=chosen.desktop\n").toUtf8());
            list.close();
            qputenv("XDG_CURRENT_DESKTOP", "Tablet:Pocket");
        } else if (setup == u"broken default") {
            apps.addEntry(QStringLiteral("gone.desktop"), {QStringLiteral("Exec=no-such-dialer %u")});
            apps.addEntry(QStringLiteral("other.desktop"), entry(QStringLiteral("other"), true), true);
            apps.associate(QStringLiteral("Default Applications"), type,
                           QStringLiteral("missing.desktop;gone.desktop;"));
        } else if (setup == u"added") {
            apps.addEntry(QStringLiteral("chosen.desktop"), entry(QStringLiteral("chosen")));
            apps.associate(QStringLiteral("Added Associations"), type, QStringLiteral("chosen.desktop;"));
        } else if (setup == u"cache") {
            // The cache speaks for its folder: the entry itself declares nothing.
            apps.addEntry(QStringLiteral("chosen.desktop"), entry(QStringLiteral("chosen")), true);
            QFile cache(apps.path(QStringLiteral("system/applications/mimeinfo.cache")));
            QVERIFY(cache.open(QIODevice::WriteOnly));
            cache.write(("[MIME Cache]\n" + type + "=chosen.desktop;\n").toUtf8());
        } else if (setup == u"vendor") {
            apps.addEntry(QStringLiteral("acme/chosen.desktop"), entry(QStringLiteral("chosen")));
            apps.associate(QStringLiteral("Default Applications"), type, QStringLiteral("acme-chosen.desktop"));
        } else if (setup == u"removed") {
            apps.addEntry(QStringLiteral("other.desktop"), entry(QStringLiteral("other"), true), true);
            apps.associate(QStringLiteral("Removed Associations"), type, QStringLiteral("other.desktop"));
        }
        const QStringList command = SchemeHandler::commandFor(QUrl(QStringLiteral("tel:10086")));
        // Program paths differ per DesktopApps, so only the file name is compared. An empty
        // command gives a null QString, which compares equal to the empty expected text.
        QCOMPARE(command.isEmpty() ? QString() : QFileInfo(command.first()).fileName(), expected);
    }

    // A program that stays open (a browser left open for an hour): the outcome comes while it runs.
    void theOutcomeDoesNotWaitForTheOpenedProgram() {
        test::DesktopApps apps;
        // The true argument keeps this program running until apps.release, as the ended checks
        // below show.
        const QString dialer = apps.addProgram(QStringLiteral("dialer"), true);
        apps.addEntry(QStringLiteral("dialer.desktop"), {QStringLiteral("Exec=") + dialer + QStringLiteral(" %u")});
        apps.associate(QStringLiteral("Default Applications"), QStringLiteral("x-scheme-handler/tel"),
                       QStringLiteral("dialer.desktop"));
        // std::optional separates "not called yet" from a false outcome.
        std::optional<bool> outcome;
        platform::UrlOpener::open(QUrl(QStringLiteral("tel:10086")), [&outcome](bool opened) { outcome = opened; });
        QVERIFY(!outcome); // later, never inside the call
        // QTRY_VERIFY spins the event loop, which is where the callback is delivered.
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(*outcome);
        QTRY_COMPARE(apps.called(QStringLiteral("dialer")), QStringList{QStringLiteral("tel:10086")});
        // The outcome arrived while dialer still runs, so it cannot have come from the program's
        // exit.
        QVERIFY(!apps.ended(QStringLiteral("dialer")));
        apps.release(QStringLiteral("dialer"));
        // Waiting for the end keeps the program from outliving the test.
        QTRY_VERIFY(apps.ended(QStringLiteral("dialer")));
    }

    // Only http, https and tel leave the app, whatever the desktop offers for the others.
    void otherSchemesAreRefused() {
        test::DesktopApps apps;
        apps.addEntry(QStringLiteral("files.desktop"),
                      {QStringLiteral("Exec=") + apps.addProgram(QStringLiteral("files")) + QStringLiteral(" %u")});
        apps.associate(QStringLiteral("Default Applications"), QStringLiteral("x-scheme-handler/file"),
                       QStringLiteral("files.desktop"));
        // A handler does exist for file:, so the refusal below comes from UrlOpener's own scheme
        // check.
        QVERIFY(!SchemeHandler::commandFor(QUrl(QStringLiteral("file:///etc/passwd"))).isEmpty());
        std::optional<bool> outcome;
        platform::UrlOpener::open(QUrl(QStringLiteral("file:///etc/passwd")),
                                  [&outcome](bool opened) { outcome = opened; });
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(!*outcome);
        // Posted events are drained first, so any launch queued before the refusal would have run
        // and been recorded by now.
        QVERIFY(test::drainPostedEvents());
        QVERIFY(apps.called(QStringLiteral("files")).isEmpty());
    }
};

VEXLO_TEST_MAIN(TestUrlOpener)
#include "tst_url_opener.moc"
