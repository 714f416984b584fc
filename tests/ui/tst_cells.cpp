// The home list's product cells filled from reply models, looked at as a user sees them (texts,
// colours, small fonts, what is shown or hidden) and clicked.
#include "base/models/PiaojuLoanMoneyModel.h"
#include "base/models/ProductModel.h"
#include "home/AttributedLabel.h"
#include "home/HotProductCell.h"
#include "home/OtherProductCell.h"
#include "home/PiaoJuCell.h"
#include "home/PlanCell.h"
#include "home/ProductCell.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

using namespace vexlo;

namespace {

// What a rich-text or attributed label shows: its characters, and per character the colour and pixel size that
// its own runs set (invalid / -1 where the label's own style holds).
struct Shown {
    // The label's visible characters, joined run by run or fragment by fragment; colors and pixels
    // hold one entry per UTF-16 unit of text, so index i in all three lists refers to the same
    // character.
    QString text;
    // Per-character colour set by the label's own run or fragment, or an invalid QColor where none
    // is set, so colored(QColor()) picks the characters drawn in the label's style colour.
    QList<QColor> colors;
    // Per-character pixel size from the run or fragment, or -1 where the label's font size holds.
    QList<int> pixels;

    // Returns, in order, the characters whose colour equals the given one; for the buyers row,
    // colored(kGrey) yields only the count with its unit. Relies on colors being as long as text.
    QString colored(const QColor& color) const {
        QString out;
        for (int i = 0; i < text.size(); ++i)
            if (colors[i] == color)
                out += text[i];
        return out;
    }
    // The same filter by pixel size: small(9) returns just the characters drawn at 9 px, such as
    // the percent sign after the yield.
    QString small(int px) const {
        QString out;
        for (int i = 0; i < text.size(); ++i)
            if (pixels[i] == px)
                out += text[i];
        return out;
    }
};

// Reads a label one of three ways, tried in this order: an AttributedLabel through its runs, a
// plain-text label as one unstyled stretch, and anything else as HTML parsed into a QTextDocument.
// The cast comes first because an attributed label also reports plain text, and the plain branch
// would drop its run colours.
Shown shown(const QLabel* label) {
    Shown s;
    if (const auto* runs = qobject_cast<const AttributedLabel*>(label)) {
        for (const AttributedText::Run& run : runs->attributedText().runs()) {
            s.text += run.text;
            // Each run's colour and size are repeated once per unit of its text, which keeps the
            // three lists aligned.
            for (qsizetype i = 0; i < run.text.size(); ++i) {
                // A run without a colour maps to an invalid QColor, as in the plain and HTML
                // branches, so all three label kinds compare alike.
                s.colors << run.color.value_or(QColor());
                s.pixels << run.pixels.value_or(-1);
            }
        }
        // What it shows as text is exactly that, never markup.
        if (label->text() != s.text || label->textFormat() != Qt::PlainText)
            qFatal("an attributed label's own text differs from its runs");
        return s;
    }
    // A plain-text label carries no per-character styling, so every character gets an invalid
    // colour and size -1.
    if (label->textFormat() == Qt::PlainText) {
        s.text = label->text();
        s.colors.fill(QColor(), s.text.size());
        s.pixels.fill(-1, s.text.size());
        return s;
    }
    // The rich text is walked block by block and fragment by fragment, where each fragment has one
    // char format. Block boundaries add no character, so two paragraphs read as one string.
    QTextDocument doc;
    doc.setHtml(label->text());
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // Only an explicitly set foreground counts; a colour inherited from the label stays
            // invalid, so it compares equal to QColor().
            const QColor color =
                format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color() : QColor();
            // The same holds for size: a fragment without FontPixelSize reports -1.
            const int px =
                format.hasProperty(QTextFormat::FontPixelSize) ? format.intProperty(QTextFormat::FontPixelSize) : -1;
            for (int i = 0; i < fragment.text().size(); ++i) {
                s.text += fragment.text()[i];
                s.colors << color;
                s.pixels << px;
            }
        }
    }
    return s;
}

// The colours expected on the buyers rows: kDark on the leading words, and kGrey on the count with
// its unit.
const QColor kDark(0x32, 0x32, 0x32);
const QColor kGrey(0x75, 0x7C, 0x85);

// Builds a product in which only the remaining share and the buyer count vary. The other fields
// fix the texts the tests compare; for example, yield 8.5 is shown with a percent sign, and due
// time 30 is followed by its unit.
std::shared_ptr<ProductModel> product(const QString& remaining, const QString& count = QStringLiteral("12")) {
    auto m = std::make_shared<ProductModel>();
    m->productName = QStringLiteral("月月盈 A");
    m->orderCount = count;
    m->yearRateShow = QStringLiteral("8.5");
    m->dueTime = QStringLiteral("30");
    m->interestWayShow = QStringLiteral("天");
    m->remainingInvestmentRate = remaining;
    return m;
}

// Shows a top-level cell and waits until it is exposed, so isVisible() and mouse clicks act on a
// mapped widget. A failed wait aborts the whole run.
template <class Cell> std::unique_ptr<Cell> shownCell() {
    auto cell = std::make_unique<Cell>();
    cell->show();
    if (!QTest::qWaitForWindowExposed(cell.get()))
        qFatal("cell not exposed");
    return cell;
}

} // namespace

class TestCells : public QObject {
    Q_OBJECT

private slots:
    // Maps the remaining-share text to whether the cell can be bought and which status text
    // appears. In these rows, 0.5 and 0.3 read as tight, 0.2 as nearly sold out, and 0 or below as
    // sold out with no status. Empty or non-numeric text counts as 0, and a leading number
    // followed by other text is read.
    void productStateByRemainingShare_data() {
        QTest::addColumn<QString>("remaining");
        QTest::addColumn<bool>("canBuy");
        QTest::addColumn<QString>("status");
        QTest::newRow("0.8 plenty") << "0.8" << true << "剩余份额充足";
        QTest::newRow("exactly 0.5 is tight") << "0.5" << true << "剩余份额紧张";
        QTest::newRow("exactly 0.3 reads a little above and is tight") << "0.3" << true << "剩余份额紧张";
        QTest::newRow("0.2 nearly sold out") << "0.2" << true << "即将售罄";
        QTest::newRow("0 sold out") << "0" << false << "";
        QTest::newRow("negative sold out") << "-0.1" << false << "";
        QTest::newRow("absent reads as 0") << "" << false << "";
        QTest::newRow("not a number reads as 0") << "abc" << false << "";
        QTest::newRow("leading number is read") << " 0.6 left" << true << "剩余份额充足";
    }
    void productStateByRemainingShare() {
        QFETCH(QString, remaining);
        QFETCH(bool, canBuy);
        QFETCH(QString, status);
        auto cell = shownCell<ProductCell>();
        // A reused cell first showed the opposite state.
        cell->setProductModel(product(canBuy ? QStringLiteral("0") : QStringLiteral("0.9")));
        // This second model must undo every state the first one set, so a stale button, label or
        // status text fails the comparisons below.
        cell->setProductModel(product(remaining));
        // canBuy decides between the buy button and the empty label; exactly one of them is
        // expected to be visible.
        QCOMPARE(cell->productBuyButton->isVisible(), canBuy);
        QCOMPARE(cell->productEmptyLabel->isVisible(), !canBuy);
        QCOMPARE(cell->productStatusLabel->text(), status);
        QCOMPARE(cell->productTitleLabel->text(), QStringLiteral("月月盈 A"));
    }

    void buyersYieldAndTermTexts() {
        auto cell = shownCell<ProductCell>();
        cell->setProductModel(product(QStringLiteral("0.8")));
        // The buyers row splits into three colours: a kDark prefix, a kGrey count with its unit,
        // and the rest in the label's own colour.
        const Shown buyers = shown(cell->productDetailTitleLabel);
        QCOMPARE(buyers.text, QStringLiteral("已有 12人 购买"));
        QCOMPARE(buyers.colored(kDark), QStringLiteral("已有 "));
        QCOMPARE(buyers.colored(kGrey), QStringLiteral("12人"));
        QCOMPARE(buyers.colored(QColor()), QStringLiteral(" 购买"));
        const Shown yield = shown(cell->productPercentLabel);
        QCOMPARE(yield.text, QStringLiteral("8.5%"));
        QCOMPARE(yield.small(9), QStringLiteral("%"));
        const Shown term = shown(cell->productDueTimeLabel);
        QCOMPARE(term.text, QStringLiteral("30天"));
        QCOMPARE(term.small(9), QStringLiteral("天"));
        // small(9) already showed that only the unit shrinks; this also checks that the number's
        // first digit is drawn at some other size.
        QVERIFY(term.pixels.first() != 9);
    }

    // Drawn run by run, an attributed text looks as the rich-text label it replaced drew it: each
    // row's three texts in their cell's font, colours and alignment.
    void attributedLabelDrawsAsRichText_data() {
        QTest::addColumn<QString>("which");
        QTest::newRow("buyers, two colours") << "buyers";
        QTest::newRow("yield, small percent sign, centred") << "yield";
        QTest::newRow("term, small unit") << "term";
    }
    // Renders the attributed label next to a plain QLabel that shows the same runs as HTML, with
    // the same font, palette and alignment copied over, and compares the two images pixel by
    // pixel.
    void attributedLabelDrawsAsRichText() {
        QFETCH(QString, which);
        auto cell = shownCell<HotProductCell>();
        cell->setProductModel(product(QStringLiteral("0.8")));
        // The row name picks one of the three HotProductCell labels.
        QLabel* drawn = which == u"buyers"  ? cell->hotTitleLabel
                        : which == u"yield" ? cell->hotPercentLabel
                                            : cell->hotDueTimeLabel;
        auto* runs = qobject_cast<AttributedLabel*>(drawn);
        QVERIFY(runs);
        // The comparison label is a child of the cell, moved down by the cell's height so that it
        // lies outside the drawn label; grab() renders each widget on its own.
        QLabel rich(cell.get());
        rich.setGeometry(drawn->geometry().translated(0, cell->height()));
        rich.setFont(drawn->font());
        rich.setPalette(drawn->palette());
        rich.setAlignment(drawn->alignment());
        rich.setTextFormat(Qt::RichText);
        rich.setText(runs->attributedText().toHtml());
        const QImage expected = rich.grab().toImage();
        const QImage actual = drawn->grab().toImage();
        // Equal sizes let the loop compare the two images pixel for pixel.
        QCOMPARE(actual.size(), expected.size());
        // Ink in the same places (one row lower put most of it apart): at most a few edge pixels
        // differ.
        int differing = 0;
        // inked counts the expected image's pixels that are not in the window colour; it is the
        // base of the tolerance.
        int inked = 0;
        for (int y = 0; y < actual.height(); ++y) {
            for (int x = 0; x < actual.width(); ++x) {
                const QColor a = actual.pixelColor(x, y);
                const QColor e = expected.pixelColor(x, y);
                if (e != rich.palette().color(QPalette::Window))
                    ++inked;
                // A pixel counts as different only when its red, green and blue differences add up
                // to more than 96, so slight antialiasing shifts are ignored.
                if (std::abs(a.red() - e.red()) + std::abs(a.green() - e.green()) + std::abs(a.blue() - e.blue()) > 96)
                    ++differing;
            }
        }
        // A blank render would make the ratio pass trivially, so some ink is required.
        QVERIFY(inked > 0);
        // differing * 50 <= inked allows at most 2% of the inked pixels to differ; 400 inked
        // pixels tolerate 8.
        QVERIFY2(differing * 50 <= inked,
                 qPrintable(QStringLiteral("%1 of %2 inked pixels differ").arg(differing).arg(inked)));
    }

    // Markup and entities in server fields must show up literally, character for character.
    void serverTextStaysText() {
        auto cell = shownCell<ProductCell>();
        auto m = product(QStringLiteral("0.8"), QStringLiteral("<b>1</b>&amp;"));
        m->productName = QStringLiteral("<img src=x>名称");
        m->yearRateShow = QStringLiteral("<i>9</i>");
        cell->setProductModel(m);
        // The title stays PlainText, so its tag is never rendered as an image.
        QCOMPARE(cell->productTitleLabel->textFormat(), Qt::PlainText);
        QCOMPARE(cell->productTitleLabel->text(), QStringLiteral("<img src=x>名称"));
        const Shown buyers = shown(cell->productDetailTitleLabel);
        // Because shown() reads an attributed label from its runs, the &amp; entity stays five
        // characters here instead of being decoded.
        QCOMPARE(buyers.text, QStringLiteral("已有 <b>1</b>&amp;人 购买"));
        QCOMPARE(buyers.colored(kGrey), QStringLiteral("<b>1</b>&amp;人"));
        QCOMPARE(shown(cell->productPercentLabel).text, QStringLiteral("<i>9</i>%"));
    }

    // With a remaining share of 0, which sells out a ProductCell, HotProductCell still offers
    // buying, and its buyers row begins with a prefix.
    void newcomerRow() {
        auto cell = shownCell<HotProductCell>();
        auto m = product(QStringLiteral("0"));
        cell->setProductModel(m);
        const Shown buyers = shown(cell->hotTitleLabel);
        QCOMPARE(buyers.text, QStringLiteral("新手专享 已有 12人 购买"));
        // The dark-coloured characters cover more than the prefix, so only the start of that
        // string is checked.
        QVERIFY(buyers.colored(kDark).startsWith(QStringLiteral("新手专享")));
        QCOMPARE(buyers.colored(kGrey), QStringLiteral("12人"));
        QCOMPARE(shown(cell->hotPercentLabel).small(9), QStringLiteral("%"));
        QCOMPARE(shown(cell->hotDueTimeLabel).text, QStringLiteral("30天"));
        // No sold-out state: the buy button stays, and it reaches the callback.
        QVERIFY(cell->buyProductButton->isVisible());
        int buys = 0;
        cell->selectedBuyButtonBlock = [&] { ++buys; };
        QTest::mouseClick(cell->buyProductButton, Qt::LeftButton);
        QCOMPARE(buys, 1);
    }

    // A click on the buy button runs the callback without emitting the row's tapped signal; a
    // click elsewhere on the row emits tapped without running the callback.
    void productButtonsAndRowTap() {
        auto cell = shownCell<ProductCell>();
        cell->setProductModel(product(QStringLiteral("0.8")));
        // Without a callback a click does nothing.
        QTest::mouseClick(cell->productBuyButton, Qt::LeftButton);
        int buys = 0;
        cell->selectedBuyButtonBlock = [&] { ++buys; };
        // tapped is declared on HomeTableCell, so the spy watches the row-level signal that the
        // cell inherits.
        QSignalSpy rowTaps(cell.get(), &HomeTableCell::tapped);
        QTest::mouseClick(cell->productBuyButton, Qt::LeftButton);
        QCOMPARE(buys, 1);
        QCOMPARE(rowTaps.size(), 0);
        QTest::mouseClick(cell.get(), Qt::LeftButton, {}, cell->productTitleLabel->geometry().center());
        QCOMPARE(rowTaps.size(), 1);
        QCOMPARE(buys, 1);
    }

    // remainState is read as a number: "100" and "100.0" both mean sold out, "99" does not, and
    // non-numeric text counts as not sold out. The first tag's text is what bankLabel shows.
    void billLoanStateAndTag_data() {
        QTest::addColumn<QString>("remainState");
        QTest::addColumn<QJsonArray>("tags");
        QTest::addColumn<bool>("soldOut");
        QTest::addColumn<QString>("tagText");
        // Two tags, of which only the first one's text is expected on bankLabel.
        const QJsonArray two{QJsonObject{{"img", "dun-1"}, {"text", "银行承兑"}},
                             QJsonObject{{"img", "dun-2"}, {"text", "第二个"}}};
        QTest::newRow("100 is sold out and clears desc") << "100" << two << true << "银行承兑";
        QTest::newRow("100.0 is sold out too") << "100.0" << two << true << "银行承兑";
        QTest::newRow("99 keeps buying and desc") << "99" << two << false << "银行承兑";
        QTest::newRow("not a number counts as not sold out") << "full" << QJsonArray() << false << "";
        QTest::newRow("a tag that is no object shows empty") << "0" << QJsonArray{42} << false << "";
    }
    void billLoanStateAndTag() {
        QFETCH(QString, remainState);
        QFETCH(QJsonArray, tags);
        QFETCH(bool, soldOut);
        QFETCH(QString, tagText);
        auto cell = shownCell<PiaoJuCell>();
        auto m = std::make_shared<PiaojuLoanMoneyModel>();
        m->loan_money_name = QStringLiteral("票据贷 1 号");
        m->investCount = QStringLiteral("7");
        m->loan_rate = QStringLiteral("10.2");
        m->due_time = QStringLiteral("3");
        m->unit = QStringLiteral("个月");
        m->desc = QStringLiteral("还剩 5 万");
        m->remainState = remainState;
        m->tagList = tags;
        // A reused cell first showed the opposite state and a tag.
        auto before = std::make_shared<PiaojuLoanMoneyModel>(*m);
        before->remainState = soldOut ? QStringLiteral("0") : QStringLiteral("100");
        before->tagList = QJsonArray{QJsonObject{{"text", "旧"}}};
        cell->setPiaojuModel(before);
        cell->setPiaojuModel(m);

        QCOMPARE(cell->piaoJuTitleLabel->text(), QStringLiteral("票据贷 1 号"));
        const Shown buyers = shown(cell->piaoJuBuyCountLabel);
        QCOMPARE(buyers.text, QStringLiteral("已有 7人 购买"));
        QCOMPARE(buyers.colored(kGrey), QStringLiteral("7人"));
        QCOMPARE(shown(cell->piaoJuPercentLabel).text, QStringLiteral("10.2%"));
        const Shown term = shown(cell->piaoJuDueTimeLabel);
        QCOMPARE(term.text, QStringLiteral("3个月"));
        QCOMPARE(term.small(9), QStringLiteral("个月"));
        QCOMPARE(cell->piaoJuBuyButton->isVisible(), !soldOut);
        QCOMPARE(cell->piaoJuEmptyLabel->isVisible(), soldOut);
        // When sold out, the status text is cleared to an empty QString rather than showing desc.
        QCOMPARE(cell->piaoJuStatusLabel->text(), soldOut ? QString() : QStringLiteral("还剩 5 万"));
        // The tag icon and label show whenever tagList has any entry, even one that is not an
        // object, which then leaves the label empty.
        QCOMPARE(cell->dunImageView->isVisible(), !tags.isEmpty());
        QCOMPARE(cell->bankLabel->isVisible(), !tags.isEmpty());
        QCOMPARE(cell->bankLabel->text(), tagText);
        if (!tags.isEmpty())
            QVERIFY2(!cell->dunImageView->pixmap().isNull(), "the tag icon's placeholder shows");
    }

    // A model with all fields empty still wires both buttons. Two clicks on more give 2, and one
    // buy click gives 1, so neither button runs the other's callback.
    void billLoanButtons() {
        auto cell = shownCell<PiaoJuCell>();
        cell->setPiaojuModel(std::make_shared<PiaojuLoanMoneyModel>());
        int buys = 0, more = 0;
        cell->selectedBuyButtonBlock = [&] { ++buys; };
        cell->selectedMoreButtonBlock = [&] { ++more; };
        QTest::mouseClick(cell->moreButton, Qt::LeftButton);
        QTest::mouseClick(cell->piaoJuBuyButton, Qt::LeftButton);
        QTest::mouseClick(cell->moreButton, Qt::LeftButton);
        QCOMPARE(buys, 1);
        QCOMPARE(more, 2);
    }

    // count may be text or a number. Per these rows, the badge shows only for a value that reads
    // as a number other than 0; an empty, absent or non-numeric count hides it.
    void otherProductBadge_data() {
        QTest::addColumn<QVariant>("count");
        QTest::addColumn<bool>("badge");
        QTest::newRow("3 shows the badge") << QVariant(QStringLiteral("3")) << true;
        QTest::newRow("a number shows as text") << QVariant(5) << true;
        QTest::newRow("0 hides it") << QVariant(QStringLiteral("0")) << false;
        QTest::newRow("empty text hides it") << QVariant(QString()) << false;
        QTest::newRow("absent hides it") << QVariant() << false;
        QTest::newRow("not a number hides it") << QVariant(QStringLiteral("many")) << false;
    }
    void otherProductBadge() {
        QFETCH(QVariant, count);
        QFETCH(bool, badge);
        auto cell = shownCell<OtherProductCell>();
        // This first dict has count "9" and shows the badge, so the second dict must hide it when
        // its count is missing or 0.
        cell->setInfoDict({{"title", "散标理财"},
                           {"detailTitle", "期限灵活 60天可转让"},
                           {"image", "mm_icon_other_sanbiao"},
                           {"count", "9"}});
        QVariantMap dict{
            {"title", "让利专区"}, {"detailTitle", "额外利息 60天可转让"}, {"image", "mm_icon_other_rangli"}};
        // An invalid QVariant row leaves the key out of the dict rather than storing an empty
        // value.
        if (count.isValid())
            dict.insert(QStringLiteral("count"), count);
        cell->setInfoDict(dict);
        QCOMPARE(cell->otherTitleLabel->text(), QStringLiteral("让利专区"));
        QCOMPARE(cell->otherDetailTitleLabel->text(), QStringLiteral("额外利息 60天可转让"));
        QVERIFY(!cell->otherImageView->pixmap().isNull());
        QCOMPARE(cell->otherCountBgView->isVisible(), badge);
        QCOMPARE(cell->otherCountLabel->isVisible(), badge);
        if (badge)
            QCOMPARE(cell->otherCountLabel->text(), count.toString());
    }

    // Each PlanCell button reports its tag to selectedButtonBlock. The click made before the
    // callback is set records nothing.
    void planButtonsReportTheirTags() {
        auto cell = shownCell<PlanCell>();
        QList<qint64> tags;
        QTest::mouseClick(cell->button(PlanCell::kAboutTag), Qt::LeftButton); // no callback yet
        cell->selectedButtonBlock = [&](qint64 tag) { tags << tag; };
        QTest::mouseClick(cell->button(PlanCell::kSafetyTag), Qt::LeftButton);
        QTest::mouseClick(cell->button(PlanCell::kAboutTag), Qt::LeftButton);
        // In click order, the expected list fixes kSafetyTag at 2 and kAboutTag at 1.
        QCOMPARE(tags, (QList<qint64>{2, 1}));
    }
};

VEXLO_TEST_MAIN(TestCells)
#include "tst_cells.moc"
