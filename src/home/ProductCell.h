#pragma once

#include "HomeTableCell.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace vexlo {

class ProductModel;

// A regular product row: name, buyers, yield, term, and the buy button or the sold-out label with
// a remaining-share status.
class ProductCell : public HomeTableCell {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 145;
    explicit ProductCell(QWidget* parent = nullptr);

    void setProductModel(std::shared_ptr<ProductModel> model);
    std::shared_ptr<ProductModel> productModel() const { return m_productModel; }

    std::function<void()> selectedBuyButtonBlock;

    QLabel* productTitleLabel = nullptr;
    QLabel* productDetailTitleLabel = nullptr;
    QLabel* productPercentLabel = nullptr;
    QLabel* productDueTimeLabel = nullptr;
    QLabel* productEmptyLabel = nullptr;
    QPushButton* productBuyButton = nullptr;
    QLabel* productStatusLabel = nullptr;

    // Status texts by remaining share.
    static QString statusForRemainingShare(float share);

protected:
    void willMoveToSuperview() override;
    void layoutCell() override;

private:
    void buyButtonPressed();

    std::shared_ptr<ProductModel> m_productModel;
    QLabel* m_percentCaption = nullptr;
    QLabel* m_termCaption = nullptr;
    QWidget* m_line = nullptr;
};

} // namespace vexlo
