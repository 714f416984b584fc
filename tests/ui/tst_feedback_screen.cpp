// The feedback screen without a network: the 300-character limit and its counter, the empty-text
// tip, the photo strip's layout for 0 to 3 photos, and the sheet that leads to the picker.
#include "base/uikit/ShowTipManager.h"
#include "base/uikit/TipHud.h"
#include "feedback/FeedbackViewController.h"
#include "feedback/MessagePhotoMenuItem.h"
#include "feedback/MessagePhotoView.h"
#include "feedback/XPKAssetPickerController.h"
#include "platform/core/Clock.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "support/PhotoFolder.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace vexlo;

namespace {

QStringList tipTexts() {
    QStringList texts;
    for (TipHud* hud : TipHud::hudsInView(platform::AppWindow::keyWindow()))
        texts << hud->labelText() << hud->detailsText();
    return texts;
}

} // namespace

class TestFeedbackScreen : public QObject {
    Q_OBJECT
private:
    platform::ManualClock m_clock;
    std::unique_ptr<platform::PhoneWindow> m_window;
    QPointer<FeedbackViewController> m_screen;

private slots:
    void initTestCase() {
        platform::Clock::install(&m_clock);
        ShowTipManager::installRequestHooks();
    }

    void cleanupTestCase() { platform::Clock::install(nullptr); }

    void init() {
        m_window = std::make_unique<platform::PhoneWindow>();
        auto* navigation = new platform::NavigationController(new platform::ViewController);
        m_window->setRootViewController(navigation);
        m_window->show();
        m_screen = new FeedbackViewController;
        navigation->pushViewController(m_screen, true);
    }

    void cleanup() {
        qunsetenv("VEXLO_SCREEN_SIZE");
        m_window.reset();
        m_clock.advance(2000);
        test::drainPostedEvents();
    }

    void textLimit_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("keyboardCloses");
        const QString a299 = QString(299, QLatin1Char('a'));
        QTest::newRow("299 characters stay") << a299 << a299 << false;
        QTest::newRow("the 300th closes the keyboard") << a299 + "b" << a299 + "b" << true;
        QTest::newRow("350 pasted keep the first 300")
            << QString(350, QChar(0x4E2D)) << QString(300, QChar(0x4E2D)) << true;
        // A pair would straddle unit 300: it goes whole, never by half.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("surrogate pair across the limit") << a299 + emoji + "x" << a299 << true;
        QTest::newRow("surrogate pair ending at the limit")
            << QString(298, QLatin1Char('a')) + emoji + "x" << QString(298, QLatin1Char('a')) + emoji << true;
    }

    void textLimit() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(bool, keyboardCloses);
        QCOMPARE(m_screen->limitLabel()->text(), QStringLiteral("0/300"));
        QPlainTextEdit* input = m_screen->contentTextView();
        input->setFocus();
        QTRY_VERIFY(input->hasFocus());
        input->insertPlainText(typed);
        QCOMPARE(input->toPlainText(), kept);
        QCOMPARE(m_screen->limitLabel()->text(), QStringLiteral("%1/300").arg(kept.size()));
        QCOMPARE(!input->hasFocus(), keyboardCloses);
    }

    void emptyTextOnlyTips() {
        QTest::mouseClick(m_screen->submitButton(), Qt::LeftButton);
        QVERIFY(tipTexts().contains(FeedbackViewController::kEmptyTextTip));
        QVERIFY(!m_screen->isSubmitting());
        QVERIFY(m_screen->submitButton()->isEnabled());
    }

    void stripLayout_data() {
        QTest::addColumn<int>("photos");
        QTest::addColumn<QList<int>>("tileX");
        QTest::addColumn<int>("addX"); // -1: no add button
        QTest::addColumn<int>("contentWidth");
        QTest::newRow("none") << 0 << QList<int>{} << 20 << 111;
        QTest::newRow("one") << 1 << QList<int>{10} << 116 << 202;
        QTest::newRow("two") << 2 << QList<int>{10, 106} << 212 << 293;
        QTest::newRow("three") << 3 << QList<int>{10, 106, 202} << -1 << 293;
    }

    void stripLayout() {
        QFETCH(int, photos);
        QFETCH(QList<int>, tileX);
        QFETCH(int, addX);
        QFETCH(int, contentWidth);
        test::PhotoFolder folder;
        QList<platform::PhotoAsset> assets;
        for (int i = 0; i < photos; ++i)
            assets << platform::PhotoAsset{folder.addPhoto(QStringLiteral("%1.jpg").arg(i), {20, 20}, Qt::red, i), {}};
        MessagePhotoView* strip = m_screen->photoView();
        strip->initlizerScrollView(assets);
        QList<int> xs;
        for (MessagePhotoMenuItem* item : strip->items())
            xs << item->x();
        std::sort(xs.begin(), xs.end());
        QCOMPARE(xs, tileX);
        QCOMPARE(strip->addButton() ? strip->addButton()->x() : -1, addX);
        QCOMPARE(strip->contentSize().width(), contentWidth);
        // Nothing is cut: the add button whole, each tile's image view to its bottom.
        const QRect shown = strip->photoContentView()->rect();
        if (QAbstractButton* add = strip->addButton())
            QVERIFY(shown.contains(add->geometry()));
        for (MessagePhotoMenuItem* item : strip->items()) {
            QCOMPARE(item->frame(), QRect(item->x(), 0, 86, 86));
            QCOMPARE(item->imageViewFrame(), QRect(0, 5, 86, 86));
            QVERIFY(item->rect().contains(item->imageViewFrame()));
            QVERIFY(shown.contains(item->geometry()));
        }
    }

    // Two photos and the add button, whole, at each screen size.
    void stripAtEachScreenSize_data() {
        QTest::addColumn<QString>("size");
        QTest::newRow("375x667") << QStringLiteral("375x667");
        QTest::newRow("320x480") << QStringLiteral("320x480");
    }

    void stripAtEachScreenSize() {
        QFETCH(QString, size);
        cleanup();
        qputenv("VEXLO_SCREEN_SIZE", size.toLatin1());
        init();
        test::PhotoFolder folder;
        QList<platform::PhotoAsset> assets;
        for (int i = 0; i < 2; ++i)
            assets << platform::PhotoAsset{folder.addPhoto(QStringLiteral("%1.jpg").arg(i), {40, 30}, Qt::blue, i), {}};
        MessagePhotoView* strip = m_screen->photoView();
        strip->initlizerScrollView(assets);
        QWidget* content = strip->photoContentView();
        QVERIFY(strip->addButton());
        QCOMPARE(strip->addButton()->geometry(), QRect(212, 5, 86, 86));
        QVERIFY(content->rect().contains(strip->addButton()->geometry()));
        QVERIFY(content->parentWidget()->rect().contains(content->geometry()));
        for (MessagePhotoMenuItem* item : strip->items())
            QVERIFY(content->rect().contains(item->geometry().topLeft() + item->imageViewFrame().bottomRight()));
        QTRY_VERIFY(!strip->items().first()->contentImage().isNull());
        test::saveScreenshot(m_window.get(), QStringLiteral("feedback-strip-%1.png").arg(size));
    }

    void sheetOpensThePickerAndCancelLeavesTheStrip() {
        test::PhotoFolder folder;
        folder.addPhoto(QStringLiteral("x.jpg"), {20, 20}, Qt::red, 1);
        MessagePhotoView* strip = m_screen->photoView();
        // The sheet's cancel changes nothing.
        QTest::mouseClick(strip->addButton(), Qt::LeftButton);
        platform::ActionSheet* sheet = platform::ActionSheet::shownIn(m_window.get());
        QVERIFY(sheet);
        QCOMPARE(sheet->buttonAt(0)->text(), MessagePhotoView::kLocalPhotoTitle);
        QTest::mouseClick(sheet->buttonAt(sheet->cancelButtonIndex()), Qt::LeftButton);
        QCOMPARE(m_screen->presentedViewController(), nullptr);
        QCOMPARE(strip->items().size(), 0);

        QTest::mouseClick(strip->addButton(), Qt::LeftButton);
        sheet = platform::ActionSheet::shownIn(m_window.get());
        QTest::mouseClick(sheet->buttonAt(0), Qt::LeftButton);
        auto* picker = qobject_cast<XPKAssetPickerController*>(m_screen->presentedViewController());
        QVERIFY(picker);
        QCOMPARE(picker->maximumNumberOfSelection, 3);
        QCOMPARE(picker->showEmptyGroups, false);
        QCOMPARE(picker, strip->imagePickerController());
    }
};

VEXLO_TEST_MAIN(TestFeedbackScreen)
#include "tst_feedback_screen.moc"
