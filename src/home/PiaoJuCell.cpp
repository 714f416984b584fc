/*
 * Builds one product row for a loan model and refills it whenever a model is set. The constructor
 * creates the labels and the buy and "more" buttons through the HomeTableCell helpers. It then
 * calls layoutCell before awakeFromNib, so the more button's title and icon spacing is arranged
 * once the button already has its geometry. setPiaojuModel reuses the same widgets for each model
 * and switches between the tag row and the buy button or sold-out label. Clicks reach the two
 * optional callbacks and do nothing while those are unset.
 */
#include "PiaoJuCell.h"

#include "HomeLook.h"
#include "NumberText.h"
#include "ProductTexts.h"
#include "base/models/JsonRead.h"
#include "base/models/PiaojuLoanMoneyModel.h"
#include "base/uikit/KZExtension.h"
#include "platform/ui/ImageDownloadCache.h"

#include <QLabel>
#include <QPushButton>

namespace vexlo {
namespace {
// Local image handed to the download cache together with the first tag's icon address.
constexpr char kTagPlaceholder[] = "mm_icon_dun";
// Arrow icon on the "more" button, drawn at 8×12.
constexpr char kMoreArrow[] = "mm_icon_more_arrow";
} // namespace

PiaoJuCell::PiaoJuCell(QWidget* parent) : HomeTableCell(kRowHeight, parent) {
    piaoJuTitleLabel = makeLabel("piaoJuTitleLabel", 15, 0xFF323232);
    piaoJuStatusLabel = makeLabel("piaoJuStatusLabel", 12, 0xFFFF6622, Qt::AlignRight);
    dunImageView = makeLabel("dunImageView", 12, 0xFF323232);
    dunImageView->setScaledContents(true);
    bankLabel = makeLabel("bankLabel", 12, 0xFF757C85);
    piaoJuPercentLabel = makeAttributedLabel("piaoJuPercentLabel", 28, 0xFFFF6622);
    m_percentCaption = makeLabel("percentCaption", 11, 0xFFA6A6A6);
    m_percentCaption->setText(QStringLiteral("预期年化收益"));
    piaoJuDueTimeLabel = makeAttributedLabel("piaoJuDueTimeLabel", 18, 0xFF323232);
    m_termCaption = makeLabel("termCaption", 11, 0xFFA6A6A6);
    m_termCaption->setText(QStringLiteral("投资期限"));
    piaoJuBuyButton = makeBuyButton("piaoJuBuyButton", QStringLiteral("立即购买"));
    piaoJuEmptyLabel = makeLabel("piaoJuEmptyLabel", 14, 0xFFA6A6A6, Qt::AlignHCenter);
    piaoJuEmptyLabel->setText(QStringLiteral("已售罄"));
    piaoJuEmptyLabel->hide();
    piaoJuBuyCountLabel = makeAttributedLabel("piaoJuBuyCountLabel", 12, 0xFFA6A6A6);
    moreButton = new QPushButton(QStringLiteral("更多"), this);
    moreButton->setObjectName(QStringLiteral("moreButton"));
    moreButton->setFlat(true);
    moreButton->setFocusPolicy(Qt::NoFocus);
    moreButton->setCursor(Qt::PointingHandCursor);
    moreButton->setIcon(HomeLook::imageNamed(QLatin1String(kMoreArrow)));
    moreButton->setIconSize(QSize(8, 12));
    HomeLook::setTextLook(moreButton, 12, 0xFFA6A6A6);
    connect(piaoJuBuyButton, &QPushButton::clicked, this, [this] { buyButtonPressed(); });
    connect(moreButton, &QPushButton::clicked, this, [this] { moreButtonPressed(); });
    layoutCell();
    awakeFromNib();
}

void PiaoJuCell::awakeFromNib() {
    KZExtension::kzTitleImageHorizontalAlignmentWithSpace(moreButton, 10);
}

// Left-hand parts sit at fixed x positions and right-hand parts are measured from the width. For
// example, at w = 375 the status label spans 250–360 and the buy button 275–360. The sold-out
// label takes the buy button's exact rectangle, and only one of the two is ever visible at a time.
void PiaoJuCell::layoutCell() {
    const int w = width();
    piaoJuTitleLabel->setGeometry(15, 12, w - 140, 22);
    piaoJuStatusLabel->setGeometry(w - 125, 12, 110, 22);
    dunImageView->setGeometry(15, 40, 16, 16);
    bankLabel->setGeometry(36, 38, w - 51, 20);
    piaoJuPercentLabel->setGeometry(15, 64, 130, 40);
    m_percentCaption->setGeometry(15, 104, 130, 16);
    piaoJuDueTimeLabel->setGeometry(150, 68, w - 260, 32);
    m_termCaption->setGeometry(150, 104, w - 260, 16);
    piaoJuBuyButton->setGeometry(w - 100, 72, 85, 32);
    piaoJuEmptyLabel->setGeometry(w - 100, 72, 85, 32);
    piaoJuBuyCountLabel->setGeometry(15, 140, w - 130, 24);
    moreButton->setGeometry(w - 95, 140, 80, 24);
}

// Rounds the buy button from this base-class hook rather than from the constructor.
void PiaoJuCell::willMoveToSuperview() {
    roundBuyButton(piaoJuBuyButton);
}

// A null model fills every label from a default-constructed model, so a reused row drops the
// previous product's texts. The null pointer itself is still kept and returned by piaojuModel().
void PiaoJuCell::setPiaojuModel(std::shared_ptr<PiaojuLoanMoneyModel> model) {
    m_piaojuModel = std::move(model);
    const PiaojuLoanMoneyModel empty;
    const PiaojuLoanMoneyModel& m = m_piaojuModel ? *m_piaojuModel : empty;
    piaoJuTitleLabel->setText(m.loan_money_name);
    ProductTexts::show(piaoJuBuyCountLabel, ProductTexts::buyersText(m.investCount));
    ProductTexts::show(piaoJuPercentLabel, ProductTexts::yieldText(m.loan_rate));
    ProductTexts::show(piaoJuDueTimeLabel, ProductTexts::termText(m.due_time, m.unit));
    piaoJuStatusLabel->setText(m.desc);

    if (m.tagList.isEmpty()) {
        // Forgets the previous tag's address too, so its late download cannot show.
        platform::ImageDownloadCache::shared().setImage(dunImageView, QUrl());
        bankLabel->clear();
        dunImageView->hide();
        bankLabel->hide();
    } else {
        // Only the first tag shows; a tag that is not an object shows as one without icon or text.
        const QJsonObject tag = JsonRead::object(m.tagList.first()).value_or(QJsonObject());
        // A tag without "img" passes an empty address, so only the placeholder image applies.
        platform::ImageDownloadCache::shared().setImage(dunImageView,
                                                        JsonRead::text(tag, QStringLiteral("img")).value_or(QString()),
                                                        HomeLook::imageNamed(QLatin1String(kTagPlaceholder)));
        // A tag without "text" leaves the bank label empty, but the label stays visible.
        bankLabel->setText(JsonRead::text(tag, QStringLiteral("text")).value_or(QString()));
        dunImageView->show();
        bankLabel->show();
    }

    // Only a remainState that reads as exactly 100 counts as sold out. For example, "100" shows
    // the sold-out label, while "99.9" keeps the buy button.
    const bool soldOut = NumberText::readFloat(m.remainState) == kSoldOutState;
    piaoJuBuyButton->setVisible(!soldOut);
    piaoJuEmptyLabel->setVisible(soldOut);
    // The description set above stays only for products still on sale.
    if (soldOut)
        piaoJuStatusLabel->clear();
}

// The click is ignored while no callback is set.
void PiaoJuCell::buyButtonPressed() {
    if (selectedBuyButtonBlock)
        selectedBuyButtonBlock();
}

// The click is ignored while no callback is set.
void PiaoJuCell::moreButtonPressed() {
    if (selectedMoreButtonBlock)
        selectedMoreButtonBlock();
}

} // namespace vexlo
