#pragma once

#include "platform/ui/ViewController.h"

#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QLabel;
class QScrollArea;

namespace vexlo {

class ImageScrollView;
class ManageHomePageApi;
class ManageHomePageModel;

// The home tab: the home page of the app API as one list — banner carousel, news ticker, plan
// buttons, newcomer product, products, the bill-backed loan product and two other-product rows —
// under its own orange bar that fades in as the list scrolls up.
class ManageMoneyViewController : public platform::ViewController {
    Q_OBJECT
public:
    static inline const QString kNotificationCell = QStringLiteral("NotificationCell");
    static inline const QString kPlanCell = QStringLiteral("PlanCell");
    static inline const QString kHotProductCell = QStringLiteral("HotProductCell");
    static inline const QString kProductCell = QStringLiteral("ProductCell");
    static inline const QString kPiaoJuCell = QStringLiteral("PiaoJuCell");
    static inline const QString kOtherProductCell = QStringLiteral("OtherProductCell");
    static constexpr quint32 kThemeOrange = 0xFFFF6622;
    // The carousel's height over the screen width (164 / 375).
    static constexpr double kBannerRatio = 164.0 / 375.0;
    static constexpr int kProductHeaderHeight = 40;
    static constexpr int kSectionFooterHeight = 10;

    explicit ManageMoneyViewController(QObject* parent = nullptr);
    ~ManageMoneyViewController() override;

    static int cellHeightWithCellName(const QString& cellName);

    void configureTableView();
    void requestPageData();
    void setPageData(const std::shared_ptr<ManageHomePageModel>& model);
    // The list's vertical content offset changed (negative while pulled down).
    void scrollViewDidScroll(double y);

    const QList<QStringList>& cellNameArray() const { return m_cellNameArray; }
    const QList<QVariantMap>& otherCellInfoArray() const { return m_otherCellInfoArray; }
    std::shared_ptr<ManageHomePageModel> pageDataModel() const { return m_pageDataModel; }
    QWidget* bgView() const { return m_bgView; }
    QScrollArea* tableView() const { return m_tableView; }
    QWidget* customNavBar() const { return m_customNavBar; }
    QWidget* productSectionHeaderView() const { return m_productSectionHeaderView; }
    ImageScrollView* imageScrollView();
    std::shared_ptr<ManageHomePageApi> pageApi();

    // The cell shown at a row, for taps and inspection; nothing outside the plan.
    QWidget* cellAt(int section, int row) const;
    void didSelectRow(int section, int row);

signals:
    // The list was rebuilt from a page model.
    void pageShown();

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadFailed(const QString& message);
    void reloadData();
    QWidget* makeCell(const QString& cellName, int section, int row);
    void fillCell(QWidget* cell, const QString& cellName, int row);
    int productSection() const;
    void showLogo();
    void layoutContent();

    QList<QStringList> m_cellNameArray;
    QList<QVariantMap> m_otherCellInfoArray;
    std::shared_ptr<ManageHomePageModel> m_pageDataModel;
    QPointer<QWidget> m_bgView;
    QScrollArea* m_tableView = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_customNavBar = nullptr;
    QWidget* m_productSectionHeaderView = nullptr;
    ImageScrollView* m_imageScrollView = nullptr;
    std::shared_ptr<ManageHomePageApi> m_pageApi;
    QList<QList<QWidget*>> m_cells;
};

} // namespace vexlo
