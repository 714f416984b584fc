#pragma once

#include "HomeTableCell.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace vexlo {

class ProductModel;

// The newcomer product row: the newcomer buyers text, yield, term and a buy button that is always
// there (the newcomer row has no sold-out state).
class HotProductCell : public HomeTableCell {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 200;
    explicit HotProductCell(QWidget* parent = nullptr);

    void setProductModel(std::shared_ptr<ProductModel> model);
    std::shared_ptr<ProductModel> productModel() const { return m_productModel; }

    std::function<void()> selectedBuyButtonBlock;

    QLabel* hotTitleLabel = nullptr;
    QLabel* hotPercentLabel = nullptr;
    QLabel* hotDueTimeLabel = nullptr;
    QPushButton* buyProductButton = nullptr;

protected:
    void willMoveToSuperview() override;
    void layoutCell() override;

private:
    void buyButtonPressed();

    std::shared_ptr<ProductModel> m_productModel;
    QLabel* m_percentCaption = nullptr;
};

} // namespace vexlo
