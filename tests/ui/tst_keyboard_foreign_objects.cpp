// The keyboard watches every object's focus and clicks, including objects of libraries built without
// type information (the web engine's items). It must recognise its widgets without calling through
// such an object: this file is built without type information so that its object is one of those.
#include "platform/ui/Keyboard.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QtTest>

using namespace vexlo;
using platform::Keyboard;

namespace {

// Stands for an item inside a web view: a QObject whose class has no type information.
class ForeignItem : public QObject {
    Q_OBJECT
};

} // namespace

class TestKeyboardForeignObjects : public QObject {
    Q_OBJECT

private slots:
    void focusAndClicksOfForeignObjectsAreIgnored_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("focus in") << int(QEvent::FocusIn);
        QTest::newRow("focus out") << int(QEvent::FocusOut);
        QTest::newRow("mouse press") << int(QEvent::MouseButtonPress);
    }
    void focusAndClicksOfForeignObjectsAreIgnored() {
        QFETCH(int, type);
        Keyboard::followFocus();
        ForeignItem item;
        if (type == QEvent::MouseButtonPress) {
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(&item, &press);
        } else {
            QFocusEvent focus(QEvent::Type(type), Qt::MouseFocusReason);
            QCoreApplication::sendEvent(&item, &focus);
        }
        QVERIFY(!Keyboard::instance()->isVisible());
    }
};

VEXLO_TEST_MAIN(TestKeyboardForeignObjects)
#include "tst_keyboard_foreign_objects.moc"
