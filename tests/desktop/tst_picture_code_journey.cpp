// The picture-code card over the SMS-code login screen, through the X server only: the card takes
// the keyboard, Tab keeps the focus inside it, and what is typed after a Tab still goes into the card,
// not into the phone field underneath. Judged by what the card's confirm sends to the sandbox.
#include "DesktopPoints.h"
#include "DesktopSession.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>
#include <QtTest>

using namespace vexlo;
namespace points = test::points;

namespace {

const QString kPhone = QStringLiteral("13912345671");
constexpr int kWaitMs = 20000;
// The sandbox sends three SMS codes to a phone, then wants a picture code.
constexpr int kCodesBeforePicture = 3;

} // namespace

class TestPictureCodeJourney : public QObject {
    Q_OBJECT
private:
    test::DesktopSession m_session;

    int codeRequests() { return int(m_session.sandbox().requestsTo(QStringLiteral("/mobile/getcode")).size()); }

    QString pictureKey() {
        const QJsonArray pictures = m_session.sandbox().requestsTo(QStringLiteral("/validcode/get"));
        if (pictures.isEmpty())
            return {};
        const QJsonObject last = pictures.last().toObject();
        const QString key = last.value("form").toObject().value("vcodekey").toString();
        return key.isEmpty() ? QUrlQuery(last.value("query").toString()).queryItemValue(QStringLiteral("vcodekey"))
                             : key;
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_session.start(), "the desktop session did not start");
        QVERIFY(!m_session.sandbox().makeTicket(kPhone, QStringLiteral("right99")).isEmpty());
        QVERIFY2(m_session.waitForMark(QStringLiteral("home_ready")), qPrintable(m_session.appOutput()));
    }
    void cleanupTestCase() { m_session.stop(); }

    void tabStaysInsideThePictureCodeCard() {
        QVERIFY(m_session.openSmsLoginFromAccountTab(kPhone));
        for (int asked = 1; asked <= kCodesBeforePicture + 1; ++asked) {
            QVERIFY(m_session.click(points::kSmsCodeButton));
            QTRY_COMPARE_WITH_TIMEOUT(codeRequests(), asked, kWaitMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!pictureKey().isEmpty(), kWaitMs);
        const QColor dimmed(122, 123, 122);
        QVERIFY2(m_session.waitForColor(points::kDimmedPage, dimmed, 10), "no picture-code card");
        m_session.screenshot(QStringLiteral("desktop-picture-code-card.png"));
        const QString code = m_session.sandbox().pictureCode(pictureKey());
        QCOMPARE(code.size(), 4);

        // The card's field has the keyboard; a Tab (and a Shift+Tab) keeps it there.
        QVERIFY(m_session.type(code.left(2)));
        QVERIFY(m_session.key(QStringLiteral("Tab")));
        QVERIFY(m_session.type(code.mid(2, 1)));
        QVERIFY(m_session.key(QStringLiteral("shift+Tab")));
        QVERIFY(m_session.type(code.mid(3)));
        m_session.screenshot(QStringLiteral("desktop-picture-code-typed.png"));
        QVERIFY(m_session.click(points::kCardConfirm));

        // The card's confirm asks for the SMS code again, with the whole picture code and the phone as
        // it was typed.
        QTRY_VERIFY2_WITH_TIMEOUT(codeRequests() == kCodesBeforePicture + 2,
                                  "the card sent nothing: what was typed after the Tab left it", kWaitMs);
        const QJsonObject sent = m_session.sandbox()
                                     .requestsTo(QStringLiteral("/mobile/getcode"))
                                     .last()
                                     .toObject()
                                     .value("form")
                                     .toObject();
        QCOMPARE(sent.value("validcode").toString(), code);
        QCOMPARE(m_session.sandbox().decrypt(sent.value("mobile").toString()), kPhone);
    }
};

VEXLO_TEST_MAIN(TestPictureCodeJourney)
#include "tst_picture_code_journey.moc"
