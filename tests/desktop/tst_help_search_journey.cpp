// The help centre on a real display, as a person uses it: a search for "手势" typed into the centre's
// field finds the question about the gesture password, a tap opens its answer, and the back item brings
// the centre again. Judged by the pictures of the window (the centre's orange
// search button, the results' pale orange summary row, the answer's white panel, all at the top right
// under the bar) and by the requests the sandbox saw.
#include "DesktopPoints.h"
#include "DesktopSession.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace vexlo;
namespace points = test::points;

namespace {

constexpr int kWaitMs = 30000;

// The centre's form is the first 44 points under the bar: the field, then a 100-point button at the
// right. The search's answer puts its summary row in the same place, and the list of questions found
// right under it, 44 points a row.
constexpr QPoint kSearchField{120, points::kBar + 22};
constexpr QPoint kSearchButton{points::kWidth - 12, points::kBar + 8};
constexpr QPoint kFirstResult{points::kWidth / 2, points::kBar + 44 + 22};
const QColor kOrange{0xFF, 0x66, 0x22};
const QColor kPaleOrange{0xFF, 0xF3, 0xEC};
const QColor kWhite{0xFF, 0xFF, 0xFF};

const QString kCentre = QStringLiteral("/help/help-center");
const QString kSearch = QStringLiteral("/help/search/");
const QString kAnswer = QStringLiteral("/help/faq/gesture/");

} // namespace

class TestHelpSearchJourney : public QObject {
    Q_OBJECT
private:
    test::DesktopSession m_session;

    qsizetype requests(const QString& path) { return m_session.sandbox().requestsTo(path).size(); }
    bool shows(const QColor& colour) { return m_session.waitForColor(kSearchButton, colour, 8, kWaitMs); }

private slots:
    void initTestCase() {
        QVERIFY2(m_session.start(), "the desktop session did not start");
        QVERIFY2(m_session.mapCharacters(QStringLiteral("手势")), "no free keys for the word");
        QVERIFY2(m_session.waitForMark(QStringLiteral("home_ready")), qPrintable(m_session.appOutput()));
    }
    void cleanupTestCase() { m_session.stop(); }

    void searchesOpensTheAnswerAndComesBack() {
        QVERIFY(m_session.click(points::kHelpTab));
        QTRY_VERIFY_WITH_TIMEOUT(requests(kCentre) > 0, kWaitMs);
        QVERIFY2(shows(kOrange), "no help centre");

        // The field holds "利率": all of it is replaced by the word typed.
        QVERIFY(m_session.click(kSearchField));
        QVERIFY(m_session.key(QStringLiteral("ctrl+a")));
        QVERIFY(m_session.type(QStringLiteral("手势")));
        QVERIFY(m_session.click(kSearchButton));
        QTRY_VERIFY_WITH_TIMEOUT(requests(kSearch) == 1, kWaitMs);
        const QJsonObject search = m_session.sandbox().requestsTo(kSearch).first().toObject();
        QCOMPARE(search.value("form").toObject().value("q").toString(), QStringLiteral("手势"));
        QVERIFY2(shows(kPaleOrange), "no search results");
        m_session.screenshot(QStringLiteral("desktop-help-search.png"));

        QVERIFY(m_session.click(kFirstResult));
        QTRY_VERIFY_WITH_TIMEOUT(requests(kAnswer) == 1, kWaitMs);
        QVERIFY2(shows(kWhite), "the answer did not show");
        m_session.screenshot(QStringLiteral("desktop-help-answer.png"));

        // Back from the answer: the help tab's root, shown again, is the centre once more (its search's
        // answer had only taken the start page's place).
        const qsizetype starts = requests(kCentre);
        QVERIFY(m_session.click(points::kBarLeftItem));
        QTRY_VERIFY_WITH_TIMEOUT(requests(kCentre) > starts, kWaitMs);
        QVERIFY2(shows(kOrange), "the back item did not bring the help centre");
        m_session.screenshot(QStringLiteral("desktop-help-back.png"));
        QCOMPARE(requests(kAnswer), 1);
    }
};

VEXLO_TEST_MAIN(TestHelpSearchJourney)
#include "tst_help_search_journey.moc"
