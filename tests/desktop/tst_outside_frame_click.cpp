// A frame of another site on an own page, clicked as a person clicks it on a real display: the
// frame's click handler sets top.location, and the page it would put in the own page's place never
// loads; the own page stays on screen.
#include "DesktopSession.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QtTest>

#include <optional>

using namespace vexlo;

namespace {

// The sandbox's trust pages: the outside frame is yellow, the page it would load red.
const QColor kFrame(0xff, 0xcc, 0x00);
const QColor kReplaced(0xff, 0x00, 0x00);

std::optional<QPoint> findColor(const QImage& image, const QColor& color) {
    // A point well inside the area, not on its edge.
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            if (test::DesktopSession::near(image.pixelColor(x, y), color) && x + 40 < image.width() &&
                y + 40 < image.height() && test::DesktopSession::near(image.pixelColor(x + 40, y + 40), color))
                return QPoint(x + 40, y + 40);
        }
    }
    return std::nullopt;
}

} // namespace

class TestOutsideFrameClick : public QObject {
    Q_OBJECT
private:
    test::DesktopSession m_session;

private slots:
    void initTestCase() {
        m_session.appEnvironment().insert(QStringLiteral("QT_LOGGING_RULES"),
                                          QStringLiteral("vexlo.web.container.info=true"));
        QVERIFY2(m_session.start(), "the desktop session did not start");
    }
    void cleanupTestCase() { m_session.stop(); }

    void frameClickCannotReplaceTheOwnPage() {
        const QString page = m_session.sandbox().url(QStringLiteral("www.vexlo.localhost"),
                                                     QStringLiteral("/trust/framed/other/away/click"));
        QVERIFY(m_session.restartApp({QStringLiteral("--open-url"), page}));
        QVERIFY2(m_session.waitForMark(QStringLiteral("web_page_ready")), qPrintable(m_session.appOutput()));

        std::optional<QPoint> frame;
        QVERIFY2(m_session.waitForScreen(
                     [&](const QImage& image) { return (frame = findColor(image, kFrame)).has_value(); }, 30000),
                 "the outside frame did not show");
        QVERIFY(m_session.click(*frame));

        // The click reached the frame, whose handler asked to move the whole page: refused, so the
        // page it asked for is never requested.
        QTRY_VERIFY_WITH_TIMEOUT(!m_session.sandbox().requestsTo(QStringLiteral("/trust/clicked")).isEmpty(), 15000);
        const auto replaced = [&] {
            return !m_session.sandbox().requestsTo(QStringLiteral("/trust/replaced")).isEmpty();
        };
        const QLatin1String refusal("refused: an outside document would replace the page");
        QTRY_VERIFY2_WITH_TIMEOUT(replaced() || m_session.appOutput().contains(refusal),
                                  qPrintable(m_session.appOutput()), 15000);
        QVERIFY2(!replaced(), "the frame replaced the own page");
        QVERIFY(m_session.appOutput().contains(refusal));
        const QImage after = m_session.screenshot(QStringLiteral("desktop-outside-frame-click.png"));
        QVERIFY(!after.isNull());
        QVERIFY(findColor(after, kFrame).has_value());
        QVERIFY(!findColor(after, kReplaced).has_value());
        QVERIFY(m_session.appRunning());
    }
};

VEXLO_TEST_MAIN(TestOutsideFrameClick)
#include "tst_outside_frame_click.moc"
