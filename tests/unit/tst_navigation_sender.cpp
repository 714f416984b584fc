// Who started a web navigation, from what the engine says of it: the application, a document it
// names (a page, one of its frames, the document that opened a window), or nobody it names, which
// no decision may take for the page on show.
#include "platform/web/NavigationSender.h"

#include <QtTest>

using vexlo::platform::NavigationSender;
using vexlo::platform::WebNavigation;
using Type = vexlo::platform::WebNavigationType;

// Registering the enum lets it be a column type for addColumn<Type> and QFETCH.
Q_DECLARE_METATYPE(Type)

namespace {

// kOwn is the page on show in most rows, kOwnOrigin its origin, kOther another host, and kHop the
// second hop of the redirect chain the rows build.
const QString kOwn = QStringLiteral("https://www.vexlo.localhost/page");
const QString kOwnOrigin = QStringLiteral("https://www.vexlo.localhost");
const QString kOther = QStringLiteral("https://other.localhost");
const QString kHop = QStringLiteral("https://other.localhost/redirect");
// Not asked yet: the engine has not been asked who sent it.
const QString kNotAsked = QStringLiteral("-");

// Keeps order and turns an empty text into an empty QUrl, which is how rows spell a sender named
// as nobody: {"", kOwn} gives [QUrl(), QUrl(kOwn)].
QList<QUrl> urls(const QStringList& texts) {
    QList<QUrl> list;
    for (const QString& text : texts)
        list.append(QUrl(text));
    return list;
}

} // namespace

class TestNavigationSender : public QObject {
    Q_OBJECT
private slots:
    void sender_data() {
        QTest::addColumn<Type>("type");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("byApplication");
        QTest::addColumn<QString>("initiator"); // as the engine named it; "-" when not asked
        QTest::addColumn<QStringList>("tops");
        QTest::addColumn<QString>("chain"); // none, "application" or "page" (started by kOwnOrigin)
        QTest::addColumn<QString>("expectedInitiator");
        QTest::addColumn<QStringList>("expectedInitiators");
        QTest::addColumn<bool>("expectedChainByApplication");

        // Engine not asked and byApplication set: no initiator and an empty list, the only case
        // the check at the end of sender() lets through.
        QTest::newRow("application's own load") << Type::Typed << true << true << kNotAsked << QStringList{kOwn} << ""
                                                << "" << QStringList{} << false;
        QTest::newRow("own page's link") << Type::LinkClicked << true << false << kOwnOrigin << QStringList{kOwn} << ""
                                         << kOwnOrigin << QStringList{kOwnOrigin, kOwn} << false;
        QTest::newRow("outside frame moving the own page")
            << Type::LinkClicked << true << false << kOther << QStringList{kOwn} << "" << kOther
            << QStringList{kOther, kOwn} << false;
        QTest::newRow("window opened by an outside frame of an own page")
            << Type::Other << true << false << kOther << QStringList{kOwn} << "" << kOther << QStringList{kOther, kOwn}
            << false;
        QTest::newRow("window opened by the own page")
            << Type::Other << true << false << kOwnOrigin << QStringList{kOwn} << "" << kOwnOrigin
            << QStringList{kOwnOrigin, kOwn} << false;
        // Asked, but named nobody: the empty QUrl stays in the list ahead of the top document,
        // unlike the next row where nothing was asked.
        QTest::newRow("sender the engine named none") << Type::Other << true << false << "" << QStringList{kOwn} << ""
                                                      << "" << QStringList{"", kOwn} << false;
        QTest::newRow("top frame not asked yet") << Type::Other << true << false << kNotAsked << QStringList{kOwn} << ""
                                                 << "" << QStringList{kOwn} << false;
        // With no top document and no sender, the expected list still holds one empty entry, so it
        // is not empty for a navigation the application did not start.
        QTest::newRow("nothing on show and nobody named")
            << Type::Other << true << false << kNotAsked << QStringList{} << ""
            << "" << QStringList{""} << false;
        // Reload and history moves that were not asked both expect the page on show, kOwn, as
        // their initiator.
        QTest::newRow("page's own reload") << Type::Reload << true << false << kNotAsked << QStringList{kOwn} << ""
                                           << kOwn << QStringList{kOwn} << false;
        QTest::newRow("page's own history move") << Type::BackForward << true << false << kNotAsked << QStringList{kOwn}
                                                 << "" << kOwn << QStringList{kOwn} << false;
        // A subframe that was not asked gets no initiator, unlike the reload rows, though the top
        // document is still listed.
        QTest::newRow("frame's own navigation")
            << Type::LinkClicked << false << false << kNotAsked << QStringList{kOwn} << ""
            << "" << QStringList{kOwn} << false;
        QTest::newRow("frame's bridge message, sender named")
            << Type::LinkClicked << false << false << kOther << QStringList{kOwn} << "" << kOther
            << QStringList{kOther, kOwn} << false;
        // chainByApplication comes from the chain (true) while facts.byApplication stays false;
        // kOwn is both a top document and a hop yet is listed once.
        QTest::newRow("redirect of the application's load")
            << Type::Redirect << true << false << kNotAsked << QStringList{kOwn} << "application"
            << "" << QStringList{kOwn, kHop} << true;
        // Not asked, so the initiator comes from the chain's own initiator.
        QTest::newRow("redirect of a page's navigation")
            << Type::Redirect << true << false << kNotAsked << QStringList{kOwn} << "page" << kOwnOrigin
            << QStringList{kOwnOrigin, kOwn, kHop} << false;
        // The sender the engine named wins over the chain's; each URL appears once in the list.
        QTest::newRow("bridge message a redirect led to")
            << Type::Redirect << true << false << kOther << QStringList{kOwn} << "page" << kOther
            << QStringList{kOther, kOwn, kOwnOrigin, kHop} << false;
        // Every top document stays in the list, including one that is not the own page.
        QTest::newRow("document before the application's load still sends")
            << Type::LinkClicked << true << false << kOwnOrigin << QStringList{kOwn, kOther} << "" << kOwnOrigin
            << QStringList{kOwnOrigin, kOwn, kOther} << false;
    }
    void sender() {
        QFETCH(Type, type);
        QFETCH(bool, mainFrame);
        QFETCH(bool, byApplication);
        QFETCH(QString, initiator);
        QFETCH(QStringList, tops);
        QFETCH(QString, chain);
        QFETCH(QString, expectedInitiator);
        QFETCH(QStringList, expectedInitiators);
        QFETCH(bool, expectedChainByApplication);

        // Built every row but linked into facts only when the chain column is set; initiator
        // fields are filled only for "page".
        NavigationSender::Chain redirected;
        redirected.byApplication = chain == "application";
        redirected.topDocument = QUrl(kOwn);
        redirected.hops = {QUrl(kOwn), QUrl(kHop)};
        if (chain == "page") {
            redirected.initiator = QUrl(kOwnOrigin);
            redirected.initiators = {QUrl(kOwnOrigin), QUrl(kOwn)};
        }
        NavigationSender::Facts facts;
        facts.type = type;
        facts.isMainFrame = mainFrame;
        facts.byApplication = byApplication;
        // "-" leaves facts.initiator unset, which differs from "" that sets an empty QUrl.
        if (initiator != kNotAsked)
            facts.initiator = QUrl(initiator);
        facts.topDocuments = urls(tops);
        // facts.chain points at a local, which has to outlive the of() call below.
        if (!chain.isEmpty())
            facts.chain = &redirected;

        const QUrl to(QStringLiteral("https://www.vexlo.localhost/next"));
        const WebNavigation navigation = NavigationSender::of(to, facts);
        QCOMPARE(navigation.url, to);
        QCOMPARE(navigation.type, type);
        QCOMPARE(navigation.isMainFrame, mainFrame);
        QCOMPARE(navigation.byApplication, byApplication);
        QCOMPARE(navigation.chainByApplication, expectedChainByApplication);
        QCOMPARE(navigation.initiator, QUrl(expectedInitiator));
        QCOMPARE(navigation.initiators, urls(expectedInitiators));
        // Any navigation the application did not start must name at least one entry, even an empty
        // one.
        if (!byApplication)
            QVERIFY(!navigation.initiators.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNavigationSender)

#include "tst_navigation_sender.moc"
