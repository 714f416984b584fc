/*
 * Builds a product row and fills it from a ProductModel. The fixed layout is that of the loan row
 * without its tag line, plus a 1-pixel rule above the buyers line. setProductModel decides from
 * the remaining share alone whether the buy button or the sold-out label shows, and picks a status
 * text from the same share. A click reaches selectedBuyButtonBlock only while it is set.
 */
#include "ProductCell.h"

#include "NumberText.h"
#include "ProductTexts.h"
#include "base/models/ProductModel.h"
#include "base/uikit/KZExtension.h"

#include <QLabel>
#include <QPushButton>

namespace vexlo {
namespace {
// Status texts for shares above 0.5, from above 0.3 up to 0.5, and 0.3 or below.
const QString kPlenty = QStringLiteral("剩余份额充足");
const QString kTight = QStringLiteral("剩余份额紧张");
const QString kAlmostGone = QStringLiteral("即将售罄");
} // namespace

ProductCell::ProductCell(QWidget* parent) : HomeTableCell(kRowHeight, parent) {
    productTitleLabel = makeLabel("productTitleLabel", 15, 0xFF323232);
    productStatusLabel = makeLabel("productStatusLabel", 12, 0xFFFF6622, Qt::AlignRight);
    productPercentLabel = makeAttributedLabel("productPercentLabel", 28, 0xFFFF6622);
    productDueTimeLabel = makeAttributedLabel("productDueTimeLabel", 18, 0xFF323232);
    m_percentCaption = makeLabel("percentCaption", 11, 0xFFA6A6A6);
    m_percentCaption->setText(QStringLiteral("预期年化收益"));
    m_termCaption = makeLabel("termCaption", 11, 0xFFA6A6A6);
    m_termCaption->setText(QStringLiteral("投资期限"));
    productBuyButton = makeBuyButton("productBuyButton", QStringLiteral("立即购买"));
    productEmptyLabel = makeLabel("productEmptyLabel", 14, 0xFFA6A6A6, Qt::AlignHCenter);
    productEmptyLabel->setText(QStringLiteral("已售罄"));
    productEmptyLabel->hide();
    productDetailTitleLabel = makeAttributedLabel("productDetailTitleLabel", 12, 0xFFA6A6A6);
    m_line = new QWidget(this);
    m_line->setAutoFillBackground(true);
    QPalette pal = m_line->palette();
    pal.setColor(QPalette::Window, KZExtension::colorWithInt(0xFFF1F2F3));
    m_line->setPalette(pal);
    connect(productBuyButton, &QPushButton::clicked, this, [this] { buyButtonPressed(); });
    layoutCell();
}

// The buy button and the sold-out label share one rectangle, and setProductModel shows only one of
// them.
void ProductCell::layoutCell() {
    const int w = width();
    productTitleLabel->setGeometry(15, 12, w - 140, 22);
    productStatusLabel->setGeometry(w - 125, 12, 110, 22);
    productPercentLabel->setGeometry(15, 44, 130, 40);
    m_percentCaption->setGeometry(15, 84, 130, 16);
    productDueTimeLabel->setGeometry(150, 48, w - 260, 32);
    m_termCaption->setGeometry(150, 84, w - 260, 16);
    productBuyButton->setGeometry(w - 100, 52, 85, 32);
    productEmptyLabel->setGeometry(w - 100, 52, 85, 32);
    m_line->setGeometry(15, 110, w - 15, 1);
    productDetailTitleLabel->setGeometry(15, 114, w - 30, 24);
}

void ProductCell::willMoveToSuperview() {
    roundBuyButton(productBuyButton);
}

// For example, a share of 0.6 gives kPlenty, 0.4 gives kTight and 0.2 gives kAlmostGone.
QString ProductCell::statusForRemainingShare(float share) {
    if (share > 0.5f)
        return kPlenty;
    // Single precision against a double on purpose: a share of exactly 0.3 reads a little above.
    if (double(share) > 0.3)
        return kTight;
    // Zero and negative shares also land here, though setProductModel only calls this for shares
    // above zero.
    return kAlmostGone;
}

// A null model fills the labels from a default-constructed model. That default model's zero share
// then shows the sold-out label.
void ProductCell::setProductModel(std::shared_ptr<ProductModel> model) {
    m_productModel = std::move(model);
    const ProductModel empty;
    const ProductModel& m = m_productModel ? *m_productModel : empty;
    productTitleLabel->setText(m.productName);
    ProductTexts::show(productDetailTitleLabel, ProductTexts::buyersText(m.orderCount));
    ProductTexts::show(productPercentLabel, ProductTexts::yieldText(m.yearRateShow));
    ProductTexts::show(productDueTimeLabel, ProductTexts::termText(m.dueTime, m.interestWayShow));

    // Any share above zero keeps the product on sale. A share that reads as 0 shows the sold-out
    // label and an empty status.
    const float share = NumberText::readFloat(m.remainingInvestmentRate);
    const bool available = share > 0;
    productBuyButton->setVisible(available);
    productEmptyLabel->setVisible(!available);
    productStatusLabel->setText(available ? statusForRemainingShare(share) : QString());
}

// The click is ignored while no callback is set.
void ProductCell::buyButtonPressed() {
    if (selectedBuyButtonBlock)
        selectedBuyButtonBlock();
}

} // namespace vexlo
