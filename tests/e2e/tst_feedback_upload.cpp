// Feedback with photos against the sandbox: photos made here in a private Pictures folder (one
// stored sideways with an EXIF orientation, one corrupt) are picked through the strip, the sheet and
// the picker, uploaded side by side and named in the record in the photos' order, whatever order the
// uploads answer in. Also the faults of a submit: a failed or address-less upload, a record the
// service refuses, a second submit after a failed one, and replies that come after the screen went.
#include "base/net/CheckLoginApi.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/ShowTipManager.h"
#include "base/uikit/TipHud.h"
#include "feedback/FeedBackSucessView.h"
#include "feedback/FeedbackViewController.h"
#include "feedback/MessagePhotoMenuItem.h"
#include "feedback/MessagePhotoView.h"
#include "feedback/XPKAssetGroupViewCell.h"
#include "feedback/XPKAssetGroupViewController.h"
#include "feedback/XPKAssetPickerController.h"
#include "feedback/XPKAssetViewController.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Clock.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/ViewTags.h"
#include "support/PhotoFolder.h"
#include "support/SandboxProcess.h"
#include "support/Screenshot.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace vexlo;

namespace {

// The two endpoints whose sandbox logs the tests count: one photo upload each, and the final
// record.
const QString kUploadPath = QStringLiteral("/api/feedback/uploadpic");
const QString kAddPath = QStringLiteral("/api/feedback/add");

// Label and detail text of every TipHud in the key window, so a test can check a tip by text or
// count how often it appears.
QStringList tipTexts() {
    QStringList texts;
    for (TipHud* hud : TipHud::hudsInView(platform::AppWindow::keyWindow()))
        texts << hud->labelText() << hud->detailsText();
    return texts;
}

// Which of the test's colours a picture mostly is, at a point.
QString colourAt(const QImage& image, double fx, double fy) {
    // Samples one pixel at a fractional position, for example x = 213 for fx 0.5 on a 427-wide
    // image. Colours outside the four bands come back as a hex name, so a failure shows what was
    // there.
    const QColor c = image.pixelColor(int(image.width() * fx), int(image.height() * fy));
    if (c.red() > 180 && c.green() < 80 && c.blue() < 80)
        return QStringLiteral("red");
    if (c.green() > 180 && c.red() < 80 && c.blue() < 80)
        return QStringLiteral("green");
    if (c.blue() > 180 && c.red() < 80 && c.green() < 80)
        return QStringLiteral("blue");
    if (c.red() < 60 && c.green() < 60 && c.blue() < 60)
        return QStringLiteral("black");
    return c.name();
}

} // namespace

class TestFeedbackUpload : public QObject {
    Q_OBJECT
private:
    test::SandboxProcess m_sandbox;
    platform::ManualClock m_clock;
    // A fresh folder of photos for each test, dropped in cleanup.
    std::unique_ptr<test::PhotoFolder> m_folder;
    std::unique_ptr<platform::PhoneWindow> m_window;
    QPointer<platform::NavigationController> m_navigation;
    // The screen under the feedback screen; the success card's button must return to it.
    QPointer<platform::ViewController> m_below;
    // A QPointer, so it becomes null once the screen is deleted;
    // repliesAfterTheScreenWentAreDropped waits for that.
    QPointer<FeedbackViewController> m_screen;
    // Login ticket set as the user's PPU in each init; every upload must carry it in its PPU
    // header.
    QString m_ticket;

    void openScreen() {
        m_screen = new FeedbackViewController;
        m_navigation->pushViewController(m_screen, true);
    }

    // The loading overlay, found by tag in the screen's view; null when none is shown.
    QWidget* overlay() const { return platform::viewWithTag(m_screen->view(), ShowTipManager::kLoadingViewTag); }

    // Through the strip, its sheet and the picker, as a user: toggles the marks at these grid
    // positions (oldest photo first), then "完成". Waits until the photos are prepared.
    void pick(const QList<int>& positions) {
        // Taps the add button, or the first photo when the strip has none; sheet button 0 then
        // opens the picker. A group list, when it shows first, is skipped by tapping its first
        // cell. A position maps to row position / columns and tile position % columns; with 4
        // columns, position 5 is row 1, tile 1. Tapping toggles a mark, so picking a marked
        // position again removes it.
        MessagePhotoView* strip = m_screen->photoView();
        if (strip->addButton())
            QTest::mouseClick(strip->addButton(), Qt::LeftButton);
        else
            QTest::mouseClick(strip->items().first(), Qt::LeftButton);
        platform::ActionSheet* sheet = platform::ActionSheet::shownIn(m_window.get());
        QVERIFY(sheet);
        QTest::mouseClick(sheet->buttonAt(0), Qt::LeftButton);
        auto* picker = qobject_cast<XPKAssetPickerController*>(m_screen->presentedViewController());
        QVERIFY(picker);
        if (auto* groups = qobject_cast<XPKAssetGroupViewController*>(picker->topViewController())) {
            QTRY_VERIFY(!groups->cells().isEmpty());
            QTest::mouseClick(groups->cells().first(), Qt::LeftButton);
        }
        auto* grid = qobject_cast<XPKAssetViewController*>(picker->topViewController());
        QVERIFY(grid);
        QTRY_VERIFY(grid->visibleThumbnailsLoaded());
        for (int position : positions) {
            XPKAssetViewCell* cell = grid->visibleCells().value(position / grid->columns);
            QVERIFY(cell);
            QTest::mouseClick(cell->tiles().at(position % grid->columns)->tapAssetView(), Qt::LeftButton);
        }
        // The spy exists before the tap, so a photosPrepared emitted during the click still
        // counts.
        QSignalSpy prepared(m_screen.data(), &FeedbackViewController::photosPrepared);
        QTest::mouseClick(grid->selectCountButton(), Qt::LeftButton);
        QCOMPARE(m_screen->presentedViewController(), nullptr);
        QVERIFY(prepared.size() == 1 || prepared.wait(10000));
    }

    // Runs one CheckLoginApi request and waits only for its finish, whatever the outcome.
    void warmUp() {
        auto api = BaseApi::create<CheckLoginApi>();
        bool done = false;
        api->finishBlock([&done] { done = true; }, nullptr, nullptr, nullptr);
        api->startRequest();
        QTRY_VERIFY(done);
    }

    void type(const QString& text) { m_screen->contentTextView()->setPlainText(text); }

    // The newest feedback record, or an empty object when there is none.
    QJsonObject lastRecord() {
        const QJsonArray records = m_sandbox.feedbackRecords();
        return records.isEmpty() ? QJsonObject() : records.last().toObject();
    }

    QImage picture(const QString& address) { return QImage::fromData(m_sandbox.download(address)); }

private slots:
    // The manual clock goes in first, so tips linger until a test advances it. The request hooks
    // make requests show the overlay and tips, and the ticket belongs to a sandbox account.
    void initTestCase() {
        platform::Clock::install(&m_clock);
        QVERIFY(m_sandbox.start());
        ShowTipManager::installRequestHooks();
        m_ticket = m_sandbox.makeTicket(QStringLiteral("13800000013"), QStringLiteral("secret13"));
        QVERIFY(!m_ticket.isEmpty());
    }

    void cleanupTestCase() {
        UserInfoModel::defaultUser()->removeUserPPU();
        platform::Clock::install(nullptr);
    }

    // Points the app at the sandbox port, logs in with the ticket, and builds the photos: red,
    // green over black stored sideways, blue and a corrupt one. Then a new window with m_below at
    // the root and the feedback screen pushed on top.
    void init() {
        m_sandbox.clearFaults();
        m_sandbox.clearLog();
        platform::AppConfig::setPortOverride(m_sandbox.port());
        UserInfoModel::defaultUser()->setUserPPU(m_ticket);
        m_folder = std::make_unique<test::PhotoFolder>();
        m_folder->addPhoto(QStringLiteral("red.jpg"), {800, 600}, Qt::red, 1);
        m_folder->addRotatedPhoto(QStringLiteral("sideways.jpg"), {640, 960}, Qt::green, Qt::black, 2);
        m_folder->addPhoto(QStringLiteral("blue.jpg"), {300, 200}, Qt::blue, 3);
        m_folder->addCorrupt(QStringLiteral("broken.jpg"), 4);
        m_window = std::make_unique<platform::PhoneWindow>();
        m_below = new platform::ViewController;
        m_navigation = new platform::NavigationController(m_below);
        m_window->setRootViewController(m_navigation);
        m_window->show();
        openScreen();
    }

    // Advancing the clock 2000 ms lets pending tips expire, and draining keeps late events out of
    // the next test.
    void cleanup() {
        m_window.reset();
        m_folder.reset();
        m_clock.advance(2000);
        test::drainPostedEvents();
    }

    // The first pick marks broken, red and sideways; broken is dropped with its tip, and two
    // photos remain. The second pick unmarks broken and marks blue. Sizes trace the scaling:
    // 800x600 becomes 427x320 (short side 320), the upright sideways photo becomes 320x480, and
    // blue at 300x200 stays as it is. setUploadOrder reorders the sandbox's answers, yet the
    // record lists red, sideways, blue.
    void threePhotosAnsweredOutOfOrderKeepTheirOrder() {
        // The corrupt photo is dropped with its tip; the strip keeps the readable ones.
        pick({3, 0, 1});
        QVERIFY(tipTexts().contains(FeedbackViewController::kUnreadablePhotoTip));
        QCOMPARE(m_screen->imageArray().size(), 2);
        QCOMPARE(m_screen->photoView()->items().size(), 2);
        m_clock.advance(2000);

        // Back in the picker: the broken one off, the blue one on. Marking order: red, sideways, blue.
        pick({3, 2});
        QVERIFY(!tipTexts().contains(FeedbackViewController::kUnreadablePhotoTip));
        QCOMPARE(m_screen->imageArray().size(), 3);
        QCOMPARE(m_screen->imageArray().at(1).size(), QSize(320, 480)); // upright, short side 320
        type(QStringLiteral("上传三张截图"));
        QTRY_COMPARE(m_screen->photoView()->items().at(2)->contentImage().isNull(), false);
        m_clock.advance(2000); // the picker's tip goes
        QVERIFY(test::drainPostedEvents());
        QVERIFY(test::saveScreenshot(m_window.get(), QStringLiteral("feedback.png")));

        // A connection to the app host is open already, as in a running app: Qt then sends the three
        // uploads side by side instead of queueing them behind the first one's new connection.
        warmUp();
        QVERIFY(m_sandbox.setUploadOrder({3, 1, 2}));
        QTest::mouseClick(m_screen->submitButton(), Qt::LeftButton);
        // Submit shows the overlay and disables the button; the extra submitClick adds no request,
        // as the counts of 3 and 1 below confirm.
        QVERIFY(m_screen->isSubmitting());
        QVERIFY(!m_screen->submitButton()->isEnabled());
        QVERIFY(overlay());
        m_screen->submitClick(); // a second tap while running sends nothing more
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->successView(), 20000);

        QCOMPARE(m_sandbox.requestsTo(kUploadPath).size(), 3);
        QCOMPARE(m_sandbox.requestsTo(kAddPath).size(), 1);
        for (const QJsonValue& upload : m_sandbox.requestsTo(kUploadPath))
            QCOMPARE(upload.toObject().value("headers").toObject().value("PPU").toString(), m_ticket);
        const QJsonObject record = lastRecord();
        // The record's req is itself JSON text, so it is parsed a second time.
        const QJsonObject req = QJsonDocument::fromJson(record.value("req").toString().toUtf8()).object();
        QCOMPARE(req.value("feedContent").toString(), QStringLiteral("上传三张截图"));
        const QJsonArray pictures = record.value("pictures").toArray();
        QCOMPARE(pictures.size(), 3);

        const QImage first = picture(pictures.at(0).toString());
        const QImage second = picture(pictures.at(1).toString());
        const QImage third = picture(pictures.at(2).toString());
        QCOMPARE(colourAt(first, 0.5, 0.5), QStringLiteral("red"));
        QCOMPARE(first.size(), QSize(427, 320));
        QCOMPARE(second.size(), QSize(320, 480));
        QCOMPARE(colourAt(second, 0.5, 0.1), QStringLiteral("green")); // upright: green on top
        QCOMPARE(colourAt(second, 0.5, 0.9), QStringLiteral("black"));
        QCOMPARE(colourAt(third, 0.5, 0.5), QStringLiteral("blue"));
        QCOMPARE(third.size(), QSize(300, 200));

        // The card's "完成" returns to the screen below.
        QVERIFY(!overlay() || !overlay()->isVisible() || m_screen->successView()->isVisible());
        QTest::mouseClick(m_screen->successView()->sucessButton(), Qt::LeftButton);
        QCOMPARE(m_navigation->topViewController(), m_below.data());
    }

    // The record fails once with a 500, so the screen returns to editing with the network tip and
    // no overlay. The second pick unmarks sideways and blue, leaving red only, and the new record
    // holds exactly feedContent and picUrl1, with nothing carried over from the first attempt.
    void aSecondSubmitCarriesNothingOfTheFirst() {
        pick({0, 1, 2});
        type(QStringLiteral("第一次"));
        // The photos go up, the record fails: the screen is back to editing.
        QVERIFY(m_sandbox.setFault(kAddPath, QJsonObject{{"status", 500}, {"times", 1}}));
        QTest::mouseClick(m_screen->submitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->isSubmitting(), 20000);
        QVERIFY(tipTexts().contains(QStringLiteral("网络错误,请检查网络")));
        QVERIFY(m_screen->submitButton()->isEnabled());
        QVERIFY(!overlay());
        const int firstUploads = m_sandbox.requestsTo(kUploadPath).size();
        QCOMPARE(firstUploads, 3);

        // Now one photo only.
        pick({1, 2});
        QCOMPARE(m_screen->imageArray().size(), 1);
        type(QStringLiteral("第二次"));
        QTest::mouseClick(m_screen->submitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->successView(), 20000);
        const QJsonObject req = QJsonDocument::fromJson(lastRecord().value("req").toString().toUtf8()).object();
        QCOMPARE(req.keys(), (QStringList{"feedContent", "picUrl1"}));
        QCOMPARE(req.value("feedContent").toString(), QStringLiteral("第二次"));
        QCOMPARE(colourAt(picture(req.value("picUrl1").toString()), 0.5, 0.5), QStringLiteral("red"));
    }

    // An upload reply fails when code 0 lacks a string address, when its code is refused (its msg
    // becomes the tip), or when the status is 500 (the network tip).
    void failedUploads_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("tip");
        QTest::newRow("code 0 without an address")
            << QJsonObject{{"body", R"({"code":0,"msg":"ok"})"}} << QStringLiteral("服务器出现错误");
        QTest::newRow("address of the wrong type")
            << QJsonObject{{"body", R"({"code":0,"data":17})"}} << QStringLiteral("服务器出现错误");
        QTest::newRow("refused with a message")
            << QJsonObject{{"body", R"({"code":1,"msg":"图片太大"})"}} << QStringLiteral("图片太大");
        QTest::newRow("status 500") << QJsonObject{{"status", 500}} << QStringLiteral("网络错误,请检查网络");
    }

    // A failed upload ends the submit before any record is sent: no add request, no card, no
    // overlay, and the button enabled again.
    void failedUploads() {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, tip);
        pick({0, 2});
        type(QStringLiteral("有问题"));
        QVERIFY(m_sandbox.setFault(kUploadPath, fault));
        QTest::mouseClick(m_screen->submitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->isSubmitting(), 20000);
        QVERIFY(tipTexts().contains(tip));
        QVERIFY(!overlay());
        QVERIFY(m_screen->submitButton()->isEnabled());
        QVERIFY(!m_screen->successView());
        QCOMPARE(m_sandbox.requestsTo(kAddPath).size(), 0);
    }

    // An empty fault leaves the sandbox's normal reply, which shows the success card.
    void recordReplies_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("card");
        QTest::newRow("accepted: the card") << QJsonObject() << QString() << true;
        QTest::newRow("a code with no callback: overlay gone, msg shown")
            << QJsonObject{{"body", R"({"code":42,"msg":"稍后再试"})"}} << QStringLiteral("稍后再试") << false;
        QTest::newRow("code 1: msg shown")
            << QJsonObject{{"body", R"({"code":1,"msg":"内容有误"})"}} << QStringLiteral("内容有误") << false;
        // The record's reader takes JSON only: anything else fails like the connection.
        QTest::newRow("not JSON") << QJsonObject{{"body", "<html>"}, {"contentType", "text/html"}}
                                  << QStringLiteral("网络错误,请检查网络") << false;
        QTest::newRow("empty JSON object") << QJsonObject{{"body", "{}"}} << QStringLiteral("服务器出现错误") << false;
    }

    // Text only, so no upload runs; the overlay is up right after the tap, and on failure its tip
    // shows exactly once.
    void recordReplies() {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, tip);
        QFETCH(bool, card);
        type(QStringLiteral("只有文字"));
        if (!fault.isEmpty())
            QVERIFY(m_sandbox.setFault(kAddPath, fault));
        QTest::mouseClick(m_screen->submitButton(), Qt::LeftButton);
        QVERIFY(overlay());
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->isSubmitting(), 20000);
        QCOMPARE(bool(m_screen->successView()), card);
        if (card) {
            const QJsonObject req = QJsonDocument::fromJson(lastRecord().value("req").toString().toUtf8()).object();
            QCOMPARE(req, (QJsonObject{{"feedContent", QStringLiteral("只有文字")}}));
            QVERIFY(test::saveScreenshot(m_window.get(), QStringLiteral("feedback-received.png")));
        } else {
            QVERIFY(!overlay());
            QCOMPARE(tipTexts().count(tip), 1); // once, not twice
            QVERIFY(m_screen->submitButton()->isEnabled());
        }
        QCOMPARE(m_sandbox.requestsTo(kUploadPath).size(), 0);
    }

    // The first screen's upload is held 800 ms and the screen is popped before it answers; waiting
    // on the QPointer confirms deletion. The second upload is held 1200 ms, so the dropped reply
    // falls due first, and only the new screen's record with its own text is stored.
    void repliesAfterTheScreenWentAreDropped() {
        pick({0});
        type(QStringLiteral("马上离开"));
        QVERIFY(m_sandbox.setFault(kUploadPath, QJsonObject{{"delayMs", 800}, {"times", 1}}));
        QTest::mouseClick(m_screen->submitButton(), Qt::LeftButton);
        QTRY_COMPARE(m_sandbox.requestsTo(kUploadPath).size(), 1);
        m_navigation->popViewController(false);
        QTRY_VERIFY(!m_screen);
        // A new screen whose upload is answered after the dropped one was due: one record, its own.
        openScreen();
        pick({1});
        type(QStringLiteral("再来"));
        QVERIFY(m_sandbox.setFault(kUploadPath, QJsonObject{{"delayMs", 1200}, {"times", 1}}));
        QTest::mouseClick(m_screen->submitButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->successView(), 20000);
        QCOMPARE(m_sandbox.requestsTo(kAddPath).size(), 1);
        const QJsonObject req = QJsonDocument::fromJson(lastRecord().value("req").toString().toUtf8()).object();
        QCOMPARE(req.value("feedContent").toString(), QStringLiteral("再来"));
    }
};

VEXLO_TEST_MAIN(TestFeedbackUpload)
#include "tst_feedback_upload.moc"
