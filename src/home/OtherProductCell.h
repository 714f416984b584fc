#pragma once

#include "HomeTableCell.h"

#include <QVariantMap>

class QLabel;

namespace vexlo {

// One of the two fixed other-product rows: icon, title, detail line and a count badge. Its
// dictionary has the keys "image" (an image resource name), "title", "detailTitle" and "count".
class OtherProductCell : public HomeTableCell {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 60;
    explicit OtherProductCell(QWidget* parent = nullptr);

    void setInfoDict(const QVariantMap& infoDict);
    const QVariantMap& infoDict() const { return m_infoDict; }

    QLabel* otherImageView = nullptr;
    QLabel* otherTitleLabel = nullptr;
    QLabel* otherDetailTitleLabel = nullptr;
    QLabel* otherCountLabel = nullptr;
    QWidget* otherCountBgView = nullptr;

protected:
    void layoutCell() override;

private:
    QVariantMap m_infoDict;
};

} // namespace vexlo
