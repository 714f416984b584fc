/*
 * Builds the newcomer product row's labels and buy button at fixed positions and fills them from a
 * product model through ProductTexts. Buy clicks go to the selectedBuyButtonBlock callback when
 * one is set.
 */
#include "HotProductCell.h"

#include "ProductTexts.h"
#include "base/models/ProductModel.h"

#include <QLabel>
#include <QPushButton>

namespace vexlo {

HotProductCell::HotProductCell(QWidget* parent) : HomeTableCell(kRowHeight, parent) {
    hotTitleLabel = makeAttributedLabel("hotTitleLabel", 13, 0xFFA6A6A6);
    hotPercentLabel = makeAttributedLabel("hotPercentLabel", 40, 0xFFFF6622, Qt::AlignHCenter);
    m_percentCaption = makeLabel("percentCaption", 12, 0xFFA6A6A6, Qt::AlignHCenter);
    m_percentCaption->setText(QStringLiteral("预期年化收益"));
    hotDueTimeLabel = makeAttributedLabel("hotDueTimeLabel", 16, 0xFF323232, Qt::AlignHCenter);
    buyProductButton = makeBuyButton("buyProductButton", QStringLiteral("立即抢购"));
    connect(buyProductButton, &QPushButton::clicked, this, [this] { buyButtonPressed(); });
    // The base constructor gave the cell its width but could not reach this override, so the first
    // layout happens here.
    layoutCell();
}

void HotProductCell::layoutCell() {
    const int w = width();
    hotTitleLabel->setGeometry(15, 10, w - 30, 24);
    hotPercentLabel->setGeometry(15, 42, w - 30, 52);
    m_percentCaption->setGeometry(15, 94, w - 30, 18);
    hotDueTimeLabel->setGeometry(15, 114, w - 30, 26);
    // In the 200-high row the button spans 150 to 188, leaving 12 below it. At a width of 375 the
    // button is 315 wide.
    buyProductButton->setGeometry(30, 150, w - 60, 38);
}

void HotProductCell::willMoveToSuperview() {
    roundBuyButton(buyProductButton);
}

void HotProductCell::setProductModel(std::shared_ptr<ProductModel> model) {
    m_productModel = std::move(model);
    const ProductModel empty;
    // A null model shows the texts of a default-constructed model instead of the previous
    // product's values.
    const ProductModel& m = m_productModel ? *m_productModel : empty;
    ProductTexts::show(hotTitleLabel, ProductTexts::newcomerBuyersText(m.orderCount));
    ProductTexts::show(hotPercentLabel, ProductTexts::yieldText(m.yearRateShow));
    ProductTexts::show(hotDueTimeLabel, ProductTexts::termText(m.dueTime, m.interestWayShow));
    buyProductButton->show();
}

void HotProductCell::buyButtonPressed() {
    if (selectedBuyButtonBlock)
        selectedBuyButtonBlock();
}

} // namespace vexlo
