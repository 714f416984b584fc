#pragma once

#include "platform/ui/ViewController.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QScrollArea;

namespace vexlo {

class AboutCell;
class VersionInfoApi;
class VersionInfoModel;

// The About screen: icon and version, the hotline, the public account and QQ group (a tap copies
// them), the rating page and the version check, asked for every time the screen loads.
class AboutViewController : public platform::ViewController {
    Q_OBJECT
public:
    static inline const QString kIsNewVersionKey = QStringLiteral("isNewVersion");
    static inline const QString kTitle = QStringLiteral("关于HalvicVexlo");
    static inline const QString kUpToDateTip = QStringLiteral("已是最新版本");
    // Nothing on the desktop opened the rating or download page.
    static inline const QString kCannotOpenTip = QStringLiteral("本机无法打开网页");
    static constexpr int kHeaderHeight = 202;
    static constexpr int kRowHeight = 60;

    explicit AboutViewController(QObject* parent = nullptr);
    ~AboutViewController() override;

    // Entry 0 and 4 one text each, entries 1 to 3 a pair.
    QList<QStringList> dataArray;
    std::shared_ptr<VersionInfoModel> versionData;
    bool isNew = false;

    static qint64 versionStrToInteger(const QString& version);

    QScrollArea* tableView() const { return m_table; }
    int numberOfSectionsInTableView() const { return 2; }
    int numberOfRowsInSection(int section) const;
    int heightForRow(int section) const { return section == 0 ? kHeaderHeight : kRowHeight; }
    // The row's cell as the table shows it now.
    AboutCell* cellForRow(int section, int row) const;
    void didSelectRow(int section, int row);

signals:
    // The version request has ended and the list shows its outcome.
    void versionChecked();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkNewVersion();
    void configurationSubViews();
    void layoutTable();
    static void openServerAddress(const QString& address);

    std::shared_ptr<VersionInfoApi> m_api;
    QScrollArea* m_table = nullptr;
    QList<AboutCell*> m_cells; // header first, then section 1
};

} // namespace vexlo
