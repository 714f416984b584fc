#pragma once

#include "HomeTableCell.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace vexlo {

class PiaojuLoanMoneyModel;

// The bill-backed loan product row: name, first tag (icon and text), yield, term, status, buyers,
// the buy button or the sold-out label, and a "more" button to the product list.
class PiaoJuCell : public HomeTableCell {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 175;
    explicit PiaoJuCell(QWidget* parent = nullptr);

    void setPiaojuModel(std::shared_ptr<PiaojuLoanMoneyModel> model);
    std::shared_ptr<PiaojuLoanMoneyModel> piaojuModel() const { return m_piaojuModel; }

    std::function<void()> selectedBuyButtonBlock;
    std::function<void()> selectedMoreButtonBlock;

    QLabel* piaoJuBuyCountLabel = nullptr;
    QLabel* piaoJuTitleLabel = nullptr;
    QLabel* piaoJuPercentLabel = nullptr;
    QLabel* piaoJuDueTimeLabel = nullptr;
    QLabel* piaoJuEmptyLabel = nullptr;
    QPushButton* piaoJuBuyButton = nullptr;
    QLabel* piaoJuStatusLabel = nullptr;
    QLabel* dunImageView = nullptr;
    QLabel* bankLabel = nullptr;
    QPushButton* moreButton = nullptr;

    static constexpr float kSoldOutState = 100.0f;

protected:
    void willMoveToSuperview() override;
    void layoutCell() override;

private:
    void awakeFromNib();
    void buyButtonPressed();
    void moreButtonPressed();

    std::shared_ptr<PiaojuLoanMoneyModel> m_piaojuModel;
    QLabel* m_percentCaption = nullptr;
    QLabel* m_termCaption = nullptr;
};

} // namespace vexlo
