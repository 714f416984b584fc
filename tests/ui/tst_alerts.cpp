/*
 * Tests KZAlertView::showAlertWithTarget through real clicks and keys on a shown window. It checks
 * which titled buttons appear, which index a tap reports (0 for the cancel title, 1 for the
 * other), that each alert keeps its own callback, that a callback may open the next alert, and
 * that Escape reports 0. Before each test, init makes a fresh key window holding a child screen
 * widget. cleanup destroys the window and clears the key window.
 */
#include "base/uikit/KZAlertView.h"
#include "platform/ui/AppWindow.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace vexlo;

namespace {
// Matches the exact title among visible buttons only. Returns nullptr when none matches.
QPushButton* buttonTitled(QMessageBox* alert, const QString& title) {
    for (QPushButton* button : alert->findChildren<QPushButton*>()) {
        if (button->text() == title && button->isVisible())
            return button;
    }
    return nullptr;
}

QStringList visibleButtonTitles(QMessageBox* alert) {
    QStringList titles;
    for (QPushButton* button : alert->findChildren<QPushButton*>()) {
        if (button->isVisible())
            titles << button->text();
    }
    // Sorted, so the comparison does not depend on the order in which the box lays out its
    // buttons.
    titles.sort();
    return titles;
}
} // namespace

class AlertsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_window = std::make_unique<QWidget>();
        m_window->resize(platform::AppWindow::screenSize());
        platform::AppWindow::setKeyWindow(m_window.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Owned by m_window and deleted with it. The alert is still expected to be parented to the
        // window, not to this screen.
        m_screen = new QWidget(m_window.get());
    }

    void cleanup() {
        m_window.reset();
        platform::AppWindow::setKeyWindow(nullptr);
    }

    void tappedButtonComesBackAsIndex_data() {
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("tap");
        QTest::addColumn<int>("index");
        QTest::newRow("both, cancel tapped") << "取消"
                                             << "立即更新"
                                             << "取消" << 0;
        QTest::newRow("both, other tapped") << "取消"
                                            << "立即更新"
                                            << "立即更新" << 1;
        // An empty title gives no button. The other button still reports 1 when it is the only
        // one, so the index follows the role, not the button count.
        QTest::newRow("only other") << ""
                                    << "确定"
                                    << "确定" << 1;
        QTest::newRow("only cancel") << "知道了"
                                     << ""
                                     << "知道了" << 0;
    }

    void tappedButtonComesBackAsIndex() {
        QFETCH(QString, cancel);
        QFETCH(QString, other);
        QFETCH(QString, tap);
        QFETCH(int, index);
        // Captured by reference, so every report must arrive before this function returns.
        QList<int> reported;
        QPointer<QMessageBox> alert = KZAlertView::showAlertWithTarget(
            m_screen, QStringLiteral("发现新版本"), QStringLiteral("<b>修复若干问题</b>"),
            [&](int i) { reported << i; }, cancel, other);
        QVERIFY(alert);
        QTRY_VERIFY(alert->isVisible());
        QCOMPARE(alert->parentWidget(), m_window.get());
        QCOMPARE(alert->text(), QStringLiteral("发现新版本"));
        QCOMPARE(alert->informativeText(), QStringLiteral("<b>修复若干问题</b>"));
        // The box must be plain text, and informativeText is read back with its tags unchanged.
        QCOMPARE(alert->textFormat(), Qt::PlainText);
        QStringList expected;
        for (const QString& title : {cancel, other})
            if (!title.isEmpty())
                expected << title;
        expected.sort();
        QCOMPARE(visibleButtonTitles(alert), expected);

        QTest::mouseClick(buttonTitled(alert, tap), Qt::LeftButton);
        QTRY_COMPARE(reported, QList<int>{index});
        // The QPointer goes null once the box is deleted after the tap. Draining posted events
        // afterwards shows that no second report arrives later.
        QTRY_VERIFY(!alert);
        QVERIFY(test::drainPostedEvents());
        QCOMPARE(reported.size(), 1);
    }

    void eachAlertReportsToItsOwnCallback() {
        QList<int> first;
        QList<int> second;
        QPointer<QMessageBox> a = KZAlertView::showAlertWithTarget(
            m_screen, QStringLiteral("一"), QString(), [&](int i) { first << i; }, QStringLiteral("取消"),
            QStringLiteral("确定"));
        QPointer<QMessageBox> b = KZAlertView::showAlertWithTarget(
            m_screen, QStringLiteral("二"), QString(), [&](int i) { second << i; }, QStringLiteral("取消"),
            QStringLiteral("确定"));
        // Tapped in the reverse of the order shown, so a report reaching the wrong callback would
        // show up in the lists.
        QTest::mouseClick(buttonTitled(b, QStringLiteral("确定")), Qt::LeftButton);
        QTest::mouseClick(buttonTitled(a, QStringLiteral("取消")), Qt::LeftButton);
        QTRY_COMPARE(first, QList<int>{0});
        QTRY_COMPARE(second, QList<int>{1});
    }

    void callbackMayShowTheNextAlert() {
        QList<int> reported;
        QPointer<QMessageBox> next;
        KZAlertView::showAlertWithTarget(
            m_screen, QStringLiteral("一"), QString(),
            [&](int) {
                next = KZAlertView::showAlertWithTarget(
                    m_screen, QStringLiteral("二"), QString(), [&](int i) { reported << i; }, QString(),
                    QStringLiteral("好"));
            },
            QStringLiteral("取消"), QStringLiteral("确定"));
        // Found with findChild, since this is the only box under the window at this point.
        auto* first = m_window->findChild<QMessageBox*>();
        QTest::mouseClick(buttonTitled(first, QStringLiteral("确定")), Qt::LeftButton);
        QTRY_VERIFY(next);
        QTRY_VERIFY(next->isVisible());
        QTest::mouseClick(buttonTitled(next, QStringLiteral("好")), Qt::LeftButton);
        QTRY_COMPARE(reported, QList<int>{1});
    }

    void escapeCountsAsCancelAndNoCallbackIsFine() {
        QList<int> reported;
        QPointer<QMessageBox> alert = KZAlertView::showAlertWithTarget(
            m_screen, QStringLiteral("退出"), QString(), [&](int i) { reported << i; }, QStringLiteral("取消"),
            QStringLiteral("确定"));
        QTRY_VERIFY(alert->isVisible());
        QTest::keyClick(alert, Qt::Key_Escape);
        QTRY_COMPARE(reported, QList<int>{0});

        // A null screen and a null callback are both accepted. The box is still parented to the
        // key window, and tapping it with no callback closes it.
        QPointer<QMessageBox> silent = KZAlertView::showAlertWithTarget(
            nullptr, QStringLiteral("无回调"), QString(), nullptr, QStringLiteral("取消"), QStringLiteral("确定"));
        QCOMPARE(silent->parentWidget(), m_window.get());
        QTest::mouseClick(buttonTitled(silent, QStringLiteral("确定")), Qt::LeftButton);
        QTRY_VERIFY(!silent);
    }

private:
    std::unique_ptr<QWidget> m_window;
    QWidget* m_screen = nullptr;
};

VEXLO_TEST_MAIN(AlertsTest)
#include "tst_alerts.moc"
