#pragma once

#include "platform/ui/ViewController.h"

#include <QHash>
#include <QPair>
#include <QPointer>
#include <QRect>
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
    // Asks for the page while the app launches, before any home screen exists (the tab bar waits for
    // the keyring's answer; the page does not need it). The first home screen that asks for its page
    // then takes this exchange, or its outcome, instead of sending its own. A later call drops the
    // earlier one that no screen took.
    static void requestPageAtLaunch();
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

    // The cell shown at a row, for taps and inspection: nothing for a row that is not near the visible
    // part of the list (only those rows have cells) or outside the plan.
    QWidget* cellAt(int section, int row) const;
    // A row's frame in the list's content; an empty rectangle outside the plan.
    QRect rectForRow(int section, int row) const;
    // Scrolls the list so the row stands at the top (as far as the list allows) and lays it out.
    void scrollToRow(int section, int row);
    // Every cell made so far: those on show and those waiting for reuse.
    QList<QWidget*> allCells() const;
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
    QWidget* makeCell(const QString& cellName);
    // Lays out the rows near the visible part of the list, taking cells from the reuse pool, and puts
    // the cells of rows that left it back there.
    void layoutVisibleRows();
    void enqueueCell(QWidget* cell);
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
    // The list offset scrollViewDidScroll saw last.
    double m_lastOffset = 0;
    QWidget* m_productSectionHeaderView = nullptr;
    ImageScrollView* m_imageScrollView = nullptr;
    std::shared_ptr<ManageHomePageApi> m_pageApi;

    // One entry per row of the plan, in order: where it stands in the content.
    struct RowFrame {
        int section = 0;
        int row = 0;
        int y = 0;
        int height = 0;
    };
    QList<RowFrame> m_rowFrames;
    QList<int> m_sectionStarts; // index in m_rowFrames of each section's first row
    QHash<QPair<int, int>, QWidget*> m_visibleCells;
    QHash<QString, QList<QWidget*>> m_reusePool;
};

} // namespace vexlo
