/*
 * Exercises the popup cards that CallActivityView shows (hotline call, relogin, password confirm
 * and picture code), plus an action sheet and a share sheet, inside one real top-level window.
 * init installs a manual clock, sizes the window to the app's screen size, makes it the key window
 * and sets the modify-password flag to "YES" so a test can see a cancel turn it to "NO"; cleanup
 * undoes each of these in turn. Tests click and type into the cards' own widgets with QTest, then
 * read results from the card members, from a captured URL handler, from the TipHud list and from
 * what RecordingScreen recorded.
 */
#include "account/CallActivityView.h"
#include "account/ConfirmView.h"
#include "account/LoginBaseViewController.h"
#include "account/PhoneCallView.h"
#include "account/ReLoginView.h"
#include "account/VerificationcodeView.h"
#include "base/session/UserInfoModel.h"
#include "base/uikit/ShowTipManager.h"
#include "base/uikit/TipHud.h"
#include "platform/core/AppConfig.h"
#include "platform/core/Clock.h"
#include "platform/core/Defaults.h"
#include "platform/core/SecureStore.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AppWindow.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ShareClient.h"
#include "platform/ui/StateButton.h"
#include "platform/ui/UrlOpener.h"
#include "support/DesktopApps.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace vexlo;

namespace {

// A login-family screen that records the card's calls.
class RecordingScreen : public LoginBaseViewController {
public:
    // firstCalls counts the card's requests for a new picture, and codes keeps each code handed
    // over, in order, so a test can tell which of two screens the card called.
    int firstCalls = 0;
    QStringList codes;
    void getConfirmodeFirst() override { ++firstCalls; }
    void getConfirmCodeSecond(const QString& validcode) override { codes << validcode; }
    // view() loads the view first, then a begin/end appearance pair runs the screen's appearance;
    // after this the shared VerificationcodeView reports this screen as its displayController.
    void appear() {
        view();
        beginAppearanceTransition(true, false);
        endAppearanceTransition();
    }
};

// Details text of every TipHud now in window, in hudsInView's order; an empty list means no tip is
// showing.
QStringList tipTexts(const QWidget* window) {
    QStringList texts;
    for (TipHud* hud : TipHud::hudsInView(window))
        texts << hud->detailsText();
    return texts;
}

// 84x34 matches the picture button's size checked in pictureCardLayout, and the single colour lets
// a test tell which picture a card holds from pixel (1, 1).
QPixmap filled(const QColor& color) {
    QPixmap pixmap(84, 34);
    pixmap.fill(color);
    return pixmap;
}

} // namespace

class PopupsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all tests: tip requests go through ShowTipManager's hooks, and SecureStore
    // keeps its data in memory for the whole run.
    void initTestCase() {
        ShowTipManager::installRequestHooks();
        platform::SecureStore::useMemoryBackend();
    }

    void init() {
        // Installed per test so that time moves only when m_clock is driven; cleanup uninstalls
        // it.
        platform::Clock::install(&m_clock);
        m_window = std::make_unique<QWidget>();
        m_window->resize(platform::AppWindow::screenSize());
        // The window is made key and waited on until exposed, so geometry and focus checks run
        // against a shown window.
        platform::AppWindow::setKeyWindow(m_window.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // "YES" is the baseline that cancels are expected to turn into "NO".
        UserInfoModel::defaultUser()->setIsModifyPassword(QStringLiteral("YES"));
    }

    void cleanup() {
        // The shared layer can outlive a test, so it is taken out of its view before the window it
        // sits in is destroyed.
        if (auto* shared = CallActivityView::defaultCallActivityView())
            shared->removeFromSuperview();
        m_window.reset();
        // The key window is cleared after the window is gone, and the URL handler is cleared
        // because a test's handler captures a local of that test by reference.
        platform::AppWindow::setKeyWindow(nullptr);
        platform::Clock::install(nullptr);
        platform::UrlOpener::setHandlerForTests(nullptr);
    }

    void hotlineCardCallsAndCancels() {
        QUrl called;
        // Captures called by reference (cleanup clears the handler); returning true reports the
        // URL as opened.
        platform::UrlOpener::setHandlerForTests([&](const QUrl& url) {
            called = url;
            return true;
        });
        QPointer<CallActivityView> layer = CallActivityView::showCallPhoneActivityInView(m_window.get());
        QVERIFY(layer);
        // The layer covers the whole window, so every click outside the card lands on the layer.
        QCOMPARE(layer->geometry(), m_window->rect());
        auto* card = qobject_cast<PhoneCallView*>(layer->card());
        QVERIFY(card);
        // The card is inset 65 on each side, so its width is the window width minus 130: a
        // 375-wide window gives QRect(65, 124, 245, 130).
        QCOMPARE(card->geometry(), QRect(65, 124, m_window->width() - 130, 130));
        QCOMPARE(card->phoneLabel->text(), platform::AppConfig::hotline());
        QCOMPARE(card->titleLabel->text(), QStringLiteral("拨打Vexlo客服电话"));
        QCOMPARE(card->callPhoneButton->text(), QStringLiteral("呼叫"));

        // The dimmed area closes nothing.
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
        // A click at (5, 5) falls on the dimmed layer outside the card and must leave it shown.
        QVERIFY(layer->isVisible());

        QTest::mouseClick(card->callPhoneButton, Qt::LeftButton);
        QCOMPARE(called, QUrl(QStringLiteral("tel:") + platform::AppConfig::hotline()));
        // Hidden at once but deleted later: QTRY_VERIFY waits until the QPointer goes null.
        QVERIFY(!layer->isVisible());
        QTRY_VERIFY(!layer);

        // Cancel resets the gesture-change flag like any cancel.
        layer = CallActivityView::showCallPhoneActivityInView(m_window.get());
        card = qobject_cast<PhoneCallView*>(layer->card());
        QTest::mouseClick(card->cancelButton, Qt::LeftButton);
        // The flag set to "YES" in init reads "NO" after this cancel.
        QCOMPARE(UserInfoModel::defaultUser()->isModifyPassword(), QStringLiteral("NO"));
        QTRY_VERIFY(!layer);
    }

    // "呼叫" with the desktop's own applications: whether one opens tel addresses is told at once,
    // from the desktop's entries, without waiting for any program; the one found gets the number.
    void hotlineCallTellsAtOnceWhetherAnythingOpensIt_data() {
        // desktop picks one desktop setup built below; tip says whether the cannot-call tip must
        // appear.
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<bool>("tip");
        QTest::newRow("the desktop's default for tel") << "default" << false;
        QTest::newRow("an entry declaring tel, no default") << "declared" << false;
        QTest::newRow("no application for tel") << "none" << true;
        QTest::newRow("the declared association removed") << "removed" << true;
        QTest::newRow("the default's program is missing") << "missing" << true;
    }
    void hotlineCallTellsAtOnceWhetherAnythingOpensIt() {
        QFETCH(QString, desktop);
        QFETCH(bool, tip);
        test::DesktopApps apps;
        const QString type = QStringLiteral("x-scheme-handler/tel");
        // addProgram gives the program's path, which goes into each entry's Exec line, with %u
        // receiving the URL.
        const QString dialer = apps.addProgram(QStringLiteral("dialer"));
        if (desktop == u"default") {
            apps.addEntry(QStringLiteral("dialer.desktop"), {QStringLiteral("Exec=") + dialer + QStringLiteral(" %u")});
            apps.associate(QStringLiteral("Default Applications"), type, QStringLiteral("dialer.desktop"));
        } else if (desktop == u"declared" || desktop == u"removed") {
            apps.addEntry(
                QStringLiteral("dialer.desktop"),
                {QStringLiteral("Exec=") + dialer + QStringLiteral(" %u"), QStringLiteral("MimeType=") + type}, true);
            if (desktop == u"removed")
                apps.associate(QStringLiteral("Removed Associations"), type, QStringLiteral("dialer.desktop"));
        } else if (desktop == u"missing") {
            apps.addEntry(QStringLiteral("dialer.desktop"),
                          {QStringLiteral("Exec=") + apps.path(QStringLiteral("bin/gone")) + QStringLiteral(" %u")});
            apps.associate(QStringLiteral("Default Applications"), type, QStringLiteral("dialer.desktop"));
        }

        QPointer<CallActivityView> layer = CallActivityView::showCallPhoneActivityInView(m_window.get());
        auto* card = qobject_cast<PhoneCallView*>(layer->card());
        QVERIFY(card);
        QTest::mouseClick(card->callPhoneButton, Qt::LeftButton);
        // The outcome needs nothing but the posted answer: no program's end is waited for.
        QVERIFY(test::drainPostedEvents());
        QVERIFY(!layer);
        // Exactly one tip, kCannotCallTip, when nothing opens tel; otherwise no tip at all.
        QCOMPARE(tipTexts(m_window.get()), tip ? QStringList{PhoneCallView::kCannotCallTip} : QStringList{});
        if (!tip)
            QTRY_COMPARE(apps.called(QStringLiteral("dialer")),
                         QStringList{QStringLiteral("tel:") + platform::AppConfig::hotline()});
        else
            QVERIFY(apps.called(QStringLiteral("dialer")).isEmpty());
        // The stand-in ends before its folder goes.
        if (!tip)
            QTRY_VERIFY(apps.ended(QStringLiteral("dialer")));
    }

    void reloginCardRemovesTicketAndCallsTarget() {
        // A ticket is seeded so the test can see that showing the relogin card clears it.
        UserInfoModel::defaultUser()->setUserPPU(QStringLiteral("ticket-1"));
        int taps = 0;
        auto target = std::make_unique<QObject>();
        // The callback counts taps into taps; target is the object whose lifetime gates the
        // callback.
        QPointer<CallActivityView> layer = CallActivityView::showReloginActivituInView(
            m_window.get(), [&] { ++taps; }, target.get());
        // Made, not yet tapped: the ticket is gone already.
        QVERIFY(UserInfoModel::defaultUser()->userPPU().isEmpty());
        auto* card = qobject_cast<ReLoginView*>(layer->card());
        // A fixed 300x140 card, centred horizontally: (width - 300) / 2, at y 124.
        QCOMPARE(card->geometry(), QRect((m_window->width() - 300) / 2, 124, 300, 140));
        QTest::mouseClick(card->reloginButton, Qt::LeftButton);
        QCOMPARE(taps, 1);
        // It has no cancel: it stays until its screen rebuilds.
        QVERIFY(layer->isVisible());
        // With the target destroyed, a second tap leaves taps at 1: the callback no longer runs
        // once its target is gone.
        target.reset();
        QTest::mouseClick(card->reloginButton, Qt::LeftButton);
        QCOMPARE(taps, 1);
        // The layer is deleted by the test; delete on a null QPointer does nothing.
        delete layer;
    }

    void verifyLoginPasswordLength_data() {
        // Boundary rows on both sides: lengths from 6 to 16 characters are accepted, 5, 17 and an
        // empty password are not.
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("5 characters") << QStringLiteral("12345") << false;
        QTest::newRow("6 characters") << QStringLiteral("123456") << true;
        QTest::newRow("16 characters") << QStringLiteral("1234567890abcdef") << true;
        QTest::newRow("17 characters") << QStringLiteral("1234567890abcdefg") << false;
    }

    void verifyLoginPasswordLength() {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        UserInfoModel::defaultUser()->setUserPhoneNumber(QStringLiteral("13800000000"));
        // Starts at "NO" so an accepted password shows up as the flag turning "YES".
        UserInfoModel::defaultUser()->setIsModifyPassword(QStringLiteral("NO"));
        RecordingScreen screen;
        // The screen's view is parented into the window and fills it, because this card is shown
        // from a view controller, not from a window.
        screen.view()->setParent(m_window.get());
        screen.view()->setGeometry(m_window->rect());
        screen.view()->show();
        QPointer<CallActivityView> layer = CallActivityView::showConfrimLoginActivityInViewController(&screen);
        auto* card = layer->confirmView.data();
        // Same 65 inset as the hotline card, but at y 60 and 194 tall.
        QCOMPARE(card->geometry(), QRect(65, 60, m_window->width() - 130, 194));
        QCOMPARE(card->phoneLabel->text(), QStringLiteral("13800000000"));
        // Plain text, so the phone number shows as typed and is never read as markup.
        QCOMPARE(card->phoneLabel->textFormat(), Qt::PlainText);
        QCOMPARE(card->loginPassword->echoMode(), QLineEdit::Password);
        card->loginPassword->setText(password);
        QTest::mouseClick(card->confirmButton, Qt::LeftButton);
        if (accepted) {
            // An accepted password either deletes the layer or hides it; both count.
            QVERIFY(!layer || !layer->isVisible());
            QCOMPARE(UserInfoModel::defaultUser()->isModifyPassword(), QStringLiteral("YES"));
            QVERIFY(tipTexts(m_window.get()).isEmpty());
        } else {
            QVERIFY(layer->isVisible());
            // A rejected password keeps the typed text, leaves the flag at "NO" and shows exactly
            // one wrong-password tip.
            QCOMPARE(card->loginPassword->text(), password);
            QCOMPARE(UserInfoModel::defaultUser()->isModifyPassword(), QStringLiteral("NO"));
            QCOMPARE(tipTexts(m_window.get()), QStringList{CallActivityView::kWrongPasswordTip});
        }
        delete layer;
    }

    void pictureCardCallsTheScreenOfThisShowing() {
        RecordingScreen first;
        first.appear();
        // Appearing makes this screen the shared picture card's displayController.
        QCOMPARE(VerificationcodeView::defaultVerificationCode()->displayController(), &first);
        CallActivityView* layer = CallActivityView::showVerificationcodeInView(m_window.get(), filled(Qt::red));
        VerificationcodeView* card = layer->verificationCodeView;
        // The layer's card is the shared VerificationcodeView, not a new one per showing.
        QCOMPARE(card, VerificationcodeView::defaultVerificationCode());
        QCOMPARE(card->picture().toImage().pixelColor(1, 1), QColor(Qt::red));
        QTest::keyClicks(card->verificationcodeText, QStringLiteral("ab"));
        // Cancelling after typing "ab" hides the layer and resets the flag to "NO".
        QTest::mouseClick(card->cancelButton, Qt::LeftButton);
        QVERIFY(!layer->isVisible());
        QCOMPARE(UserInfoModel::defaultUser()->isModifyPassword(), QStringLiteral("NO"));

        RecordingScreen second;
        second.appear();
        layer = CallActivityView::showVerificationcodeInView(m_window.get(), filled(Qt::blue));
        // The second showing hands back the shared default layer with the same card inside.
        QCOMPARE(layer, CallActivityView::defaultCallActivityView());
        QCOMPARE(layer->verificationCodeView.data(), card);
        // What was typed before the cancel is still there, beside the new picture.
        QCOMPARE(card->verificationcodeText->text(), QStringLiteral("ab"));
        QCOMPARE(card->picture().toImage().pixelColor(1, 1), QColor(Qt::blue));
        // The picture tap asks the screen shown now: second gets the call, first none.
        QTest::mouseClick(card->showVerificationcodebutton, Qt::LeftButton);
        QCOMPARE(first.firstCalls, 0);
        QCOMPARE(second.firstCalls, 1);

        // 3 characters: the tip, an emptied field, the popup stays.
        QTest::keyClicks(card->verificationcodeText, QStringLiteral("c"));
        QTest::mouseClick(card->confirmButton, Qt::LeftButton);
        QCOMPARE(tipTexts(m_window.get()), QStringList{CallActivityView::kWrongCodeLengthTip});
        // The rejected code is emptied, yet the popup stays and the screen gets nothing.
        QVERIFY(card->verificationcodeText->text().isEmpty());
        QVERIFY(layer->isVisible());
        QVERIFY(second.codes.isEmpty());

        // 4 characters go to the screen, in memory only, and the popup closes with an empty field.
        QTest::keyClicks(card->verificationcodeText, QStringLiteral("wxyz"));
        QTest::mouseClick(card->confirmButton, Qt::LeftButton);
        QCOMPARE(second.codes, QStringList{QStringLiteral("wxyz")});
        QVERIFY(first.codes.isEmpty());
        QVERIFY(!layer->isVisible());
        QVERIFY(card->verificationcodeText->text().isEmpty());
        // The accepted code is not written to Defaults under "validcode".
        QVERIFY(!platform::Defaults::contains(QStringLiteral("validcode")));
    }

    // The screen beneath keeps its field as it was: no focus handed to it, nothing selected.
    void pictureCardClosingLeavesTheFieldBeneathAlone_data() {
        // confirm chooses which button closes the card: true sends the code, false cancels.
        QTest::addColumn<bool>("confirm");
        QTest::newRow("code sent") << true;
        QTest::newRow("cancelled") << false;
    }

    void pictureCardClosingLeavesTheFieldBeneathAlone() {
        QFETCH(bool, confirm);
        RecordingScreen screen;
        screen.appear();
        auto* phone = new QLineEdit(m_window.get());
        phone->setGeometry(20, 60, 300, 40);
        phone->show();
        phone->setText(QStringLiteral("13800138000"));
        phone->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(phone->hasFocus());
        CallActivityView* layer = CallActivityView::showVerificationcodeInView(m_window.get(), filled(Qt::red));
        VerificationcodeView* card = layer->verificationCodeView;
        // Showing the card moves the focus into its code field, away from phone.
        QVERIFY(card->verificationcodeText->hasFocus());
        QTest::keyClicks(card->verificationcodeText, QStringLiteral("wxyz"));
        QTest::mouseClick(confirm ? card->confirmButton : card->cancelButton, Qt::LeftButton);
        QVERIFY(!layer->isVisible());
        // After the card closes, phone stays without focus or selection and its text is unchanged.
        QVERIFY(!phone->hasFocus());
        QVERIFY(!phone->hasSelectedText());
        QCOMPARE(phone->text(), QStringLiteral("13800138000"));
        // Deleted here; otherwise the window would free it in cleanup.
        delete phone;
    }

    void pictureCardWithItsScreenGone() {
        auto screen = std::make_unique<RecordingScreen>();
        screen->appear();
        CallActivityView* layer = CallActivityView::showVerificationcodeInView(m_window.get(), filled(Qt::red));
        VerificationcodeView* card = layer->verificationCodeView;
        screen.reset();
        // Destroying the screen clears the card's displayController, which does not keep the
        // screen alive.
        QVERIFY(!card->displayController());
        // With no screen behind it, the picture tap and confirm still run: the layer hides and the
        // field is emptied.
        QTest::mouseClick(card->showVerificationcodebutton, Qt::LeftButton);
        card->verificationcodeText->setText(QStringLiteral("abcd"));
        QTest::mouseClick(card->confirmButton, Qt::LeftButton);
        QVERIFY(!layer->isVisible());
        QVERIFY(card->verificationcodeText->text().isEmpty());
    }

    // While a card or a sheet is up, the keys stay in it: neither Tab nor the program hands the focus
    // to a field under it, and what follows is typed into the popup.
    void popupsKeepTheFocusInside() {
        // under holds text to show that it never changes; other starts empty.
        auto* under = new QLineEdit(QStringLiteral("13912345678"), m_window.get());
        auto* other = new QLineEdit(m_window.get());
        under->setGeometry(20, 20, 200, 30);
        other->setGeometry(20, 60, 200, 30);
        under->show();
        other->show();
        // The window must be active for hasFocus to report real keyboard focus.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        under->setFocus(Qt::MouseFocusReason);
        QVERIFY(under->hasFocus());

        CallActivityView* layer = CallActivityView::showVerificationcodeInView(m_window.get(), filled(Qt::red));
        QLineEdit* code = layer->verificationCodeView->verificationcodeText;
        QVERIFY(code->hasFocus());
        QTest::keyClicks(code, QStringLiteral("ab"));
        // Neither Tab nor Backtab moves the focus out of the code field.
        QTest::keyClick(code, Qt::Key_Tab);
        QTest::keyClick(code, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(code->hasFocus());
        // Focus given to a field under the card goes back to the card.
        under->setFocus(Qt::OtherFocusReason);
        QVERIFY(code->hasFocus());
        // Keys go to whatever has the focus, which must be code: "ab" plus "cd" gives "abcd".
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cd"));
        QCOMPARE(code->text(), QStringLiteral("abcd"));
        QCOMPARE(under->text(), QStringLiteral("13912345678"));
        QCOMPARE(other->text(), QString());
        // Cleared because the card is shared and later tests expect an empty field; removing the
        // layer lets under take the focus again.
        code->clear();
        layer->removeFromSuperview();
        under->setFocus(Qt::MouseFocusReason);
        QVERIFY(under->hasFocus());

        // A sheet without inputs: the field under it loses the focus, and Tab finds nothing there.
        auto* sheet = new platform::ActionSheet(QStringLiteral("取消"), {QStringLiteral("拍照")}, [](int) {});
        sheet->showInView(m_window.get());
        // Showing the sheet takes the focus from under at once.
        QVERIFY(!under->hasFocus());
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QVERIFY(!under->hasFocus());
        QVERIFY(!other->hasFocus());
        // The cancel button is found by its index; draining posted events lets the sheet close
        // before Tab is tried again.
        QTest::mouseClick(sheet->buttonAt(sheet->cancelButtonIndex()), Qt::LeftButton);
        QVERIFY(vexlo::test::drainPostedEvents());
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
        // With the sheet gone, Tab reaches one of the two fields.
        QVERIFY(under->hasFocus() || other->hasFocus());
        delete under;
        delete other;
    }

    // A popup holds the keyboard only while it is the topmost thing in its window: under a screen
    // shown above it (a login presented over a picture-code card, the lock over a share sheet) it
    // neither takes focus back nor gets keys.
    void popupsUnderAScreenLetGo() {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        CallActivityView* layer = CallActivityView::showVerificationcodeInView(m_window.get(), filled(Qt::red));
        QLineEdit* code = layer->verificationCodeView->verificationcodeText;
        QVERIFY(code->hasFocus());
        platform::UrlOpener::setHandlerForTests([](const QUrl&) { return true; });
        bool sheetAnswered = false;
        // One "sina" target; sheetAnswered turns true only when the sheet sends a response.
        platform::ShareClient::presentSheet(m_window.get(), {QStringLiteral("sina")}, {},
                                            [&](const platform::ShareClient::Response&) { sheetAnswered = true; });
        QWidget* sheet = platform::ShareClient::currentSheet();
        QVERIFY(sheet);
        auto* share = sheet->findChild<QPushButton*>(QStringLiteral("share-sina"));
        QVERIFY(share);
        // The share button gets the focus, so a Space reaching it would press it and answer the
        // sheet.
        share->setFocus(Qt::TabFocusReason);
        QVERIFY(share->hasFocus());

        // A screen comes up over both, as the relock's login does.
        auto* screen = new QWidget(m_window.get());
        screen->setGeometry(m_window->rect());
        screen->setAutoFillBackground(true);
        auto* field = new QLineEdit(screen);
        field->setGeometry(20, 100, 200, 30);
        screen->show();
        // Raised over both the card and the sheet, and filling the window with its own background.
        screen->raise();
        // Space goes to whatever has the focus; the sheet must stay up and unanswered.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(test::drainPostedEvents());
        QVERIFY2(platform::ShareClient::currentSheet() == sheet && !sheetAnswered,
                 "Space reached the share sheet under the screen");
        field->setFocus(Qt::MouseFocusReason);
        // The field on the screen keeps the focus; neither popup pulls it back.
        QVERIFY2(field->hasFocus(), "a popup under the screen took the focus back");
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1391"));
        QCOMPARE(field->text(), QStringLiteral("1391"));
        // The typed keys reach only the screen's field; the code field stays empty.
        QCOMPARE(code->text(), QString());

        // Once the screen goes, the topmost popup holds the keyboard again.
        delete screen;
        code->setFocus(Qt::MouseFocusReason);
        // The share sheet is still above the card, so the card's field cannot take the focus yet.
        QVERIFY(!code->hasFocus());
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("share-cancel")), Qt::LeftButton);
        // Cancel answers the sheet; after the drain the card is topmost again and its field can
        // take the focus.
        QVERIFY(sheetAnswered);
        QVERIFY(test::drainPostedEvents());
        code->setFocus(Qt::MouseFocusReason);
        QVERIFY(code->hasFocus());
        layer->removeFromSuperview();
    }

    void pictureCardLayout() {
        CallActivityView* layer = CallActivityView::showVerificationcodeInView(m_window.get(), filled(Qt::red));
        VerificationcodeView* card = layer->verificationCodeView;
        // The card sits at y 50 on a 480-high screen and at y 150 on any other.
        const int top = platform::AppWindow::screenSize().height() == 480 ? 50 : 150;
        // 300x180, centred horizontally like the relogin card.
        QCOMPARE(card->geometry(), QRect((m_window->width() - 300) / 2, top, 300, 180));
        QCOMPARE(card->verificationcodeText->geometry(), QRect(10, 60, 280, 40));
        // The picture fills an 84-point button inside the field's right end, 3 points from its edges.
        QCOMPARE(card->showVerificationcodebutton->geometry(), QRect(10 + 280 - 3 - 84, 63, 84, 34));
        QCOMPARE(card->cancelButton->geometry().top(), 131);
        // QRect bottom is inclusive, so 131..179 is 49 rows, ending on the card's last row (180
        // tall).
        QCOMPARE(card->cancelButton->geometry().bottom(), 179);
        QVERIFY(card->verificationcodeText->hasFocus());

        // A touch on the card's background hides the keyboard and keeps the text.
        card->verificationcodeText->setText(QStringLiteral("12"));
        // (150, 118) lies between the field's bottom at 100 and the cancel button's top at 131, so
        // it hits the card's background.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(150, 118));
        QVERIFY(!card->verificationcodeText->hasFocus());
        QCOMPARE(card->verificationcodeText->text(), QStringLiteral("12"));
        // Cleared because the card is shared by later tests.
        card->verificationcodeText->clear();
    }

private:
    // Lives as long as the fixture; init installs it and cleanup uninstalls it.
    platform::ManualClock m_clock;
    // Rebuilt in init and destroyed in cleanup, taking every widget parented to it along.
    std::unique_ptr<QWidget> m_window;
};

VEXLO_TEST_MAIN(PopupsTest)
#include "tst_popups.moc"
