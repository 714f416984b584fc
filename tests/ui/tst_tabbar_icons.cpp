// The tab bar's own icons: one drawing per tab, grey when normal and orange when selected, sharp on
// a 2x screen.
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/ViewController.h"
#include "shell/TKTabBarController.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QtTest>

using namespace vexlo;

namespace {

// Opaque pixels of the image, by colour (alpha dropped).
QMap<QRgb, int> opaqueColours(const QPixmap& pixmap) {
    // The image is converted to ARGB32 so every pixel reads the same way whatever the source
    // format. Only fully opaque pixels count, which leaves out soft edge pixels with partial
    // alpha. Masking with 0xFFFFFF clears alpha, so keys match QRgb values such as 0xA6AFB9.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QMap<QRgb, int> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 255)
                ++colours[p & 0xFFFFFF];
        }
    }
    return colours;
}

// Goes from the tab at index to its navigation controller, then that controller's first view
// controller, then its tab bar item. If any step is missing, the result is a null pixmap, which
// the isNull check catches.
QPixmap tabImage(TKTabBarController* tabs, int index, bool selected) {
    auto* navigation = qobject_cast<platform::NavigationController*>(tabs->viewControllers().value(index));
    platform::ViewController* root =
        navigation && !navigation->viewControllers().isEmpty() ? navigation->viewControllers().first() : nullptr;
    platform::TabBarItem* item = root ? root->tabBarItem() : nullptr;
    return item ? (selected ? item->selectedImage() : item->image()) : QPixmap();
}

} // namespace

class TestTabBarIcons : public QObject {
    Q_OBJECT
    std::unique_ptr<TKTabBarController> m_tabs;

private slots:
    void initTestCase() {
        m_tabs = std::make_unique<TKTabBarController>();
        QVERIFY(m_tabs->view());
        // The data rows below cover exactly three tabs, so the count is checked once here.
        QCOMPARE(m_tabs->viewControllers().size(), 3);
    }

    void iconOfEachTabAndState_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QRgb>("colour");
        // Six rows in all: each of the three tabs, in both its normal and selected state.
        for (int tab = 0; tab < 3; ++tab) {
            const QByteArray name = QByteArray("tab ") + QByteArray::number(tab);
            QTest::newRow(name + " normal, grey") << tab << false << QRgb(0xA6AFB9);
            QTest::newRow(name + " selected, orange") << tab << true << QRgb(0xFF6622);
        }
    }
    void iconOfEachTabAndState() {
        QFETCH(int, tab);
        QFETCH(bool, selected);
        QFETCH(QRgb, colour);
        const QPixmap icon = tabImage(m_tabs.get(), tab, selected);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.deviceIndependentSize(), QSizeF(25, 25));
        QVERIFY(icon.devicePixelRatio() >= 2);
        // For a 2x icon this requires 50×50 real pixels: 25 points times 2.
        QCOMPARE(icon.size(), QSize(25, 25) * icon.devicePixelRatio());
        // A drawing in the state's colour on a transparent ground; the selected ones are filled, with
        // the glyph cut out in white (their edges mix the two).
        const QMap<QRgb, int> colours = opaqueColours(icon);
        // More than 60 opaque pixels must have exactly the state colour; on failure the message
        // prints the count.
        QVERIFY2(colours.value(colour) > 60, qPrintable(QString::number(colours.value(colour))));
        for (auto it = colours.begin(); it != colours.end(); ++it) {
            // Selected icons allow any colour with red 255. Orange FF6622, white and every blend
            // between them all have red 255. Normal icons allow only the exact grey.
            const bool expected = selected ? qRed(it.key()) == 255 : it.key() == colour;
            QVERIFY2(expected, qPrintable(QString::number(it.key(), 16)));
        }
        // The top-left corner must be fully transparent.
        QVERIFY(icon.toImage().pixelColor(0, 0).alpha() == 0);
    }

    void everyTabHasItsOwnDrawing() {
        // In each state, the three tabs' images must differ pairwise.
        for (bool selected : {false, true}) {
            const QImage home = tabImage(m_tabs.get(), 0, selected).toImage();
            const QImage account = tabImage(m_tabs.get(), 1, selected).toImage();
            const QImage help = tabImage(m_tabs.get(), 2, selected).toImage();
            QVERIFY(home != account);
            QVERIFY(home != help);
            QVERIFY(account != help);
        }
    }
};

VEXLO_TEST_MAIN(TestTabBarIcons)
#include "tst_tabbar_icons.moc"
