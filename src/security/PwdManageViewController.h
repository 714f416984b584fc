#pragma once

#include "account/LoginBaseViewController.h"
#include "security/GestrueDelegate.h"

#include <QPointer>
#include <QStringList>

namespace vexlo {

class GesTureTableViewCell;
class PwdTableViewCell;

// "账户安全": changing the login and the trade password (site pages), setting or changing the
// gesture pattern, and on devices with a fingerprint sensor the fingerprint-unlock switch. A stored
// pattern is changed only after the login password has been proved again (the verify-login card and
// a password login from this screen; the post-login sequence then asks for the new pattern).
class PwdManageViewController : public LoginBaseViewController, public GestrueDelegate {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("账户安全");
    static inline const QString kLoginPasswordTitle = QStringLiteral("登录密码");
    static inline const QString kTradePasswordTitle = QStringLiteral("交易密码");
    static inline const QString kGestureTitle = QStringLiteral("手势密码");
    static inline const QString kFingerprintTitle = QStringLiteral("指纹解锁");
    static inline const QString kSetHint = QStringLiteral("设置");
    static inline const QString kModifyHint = QStringLiteral("修改");
    static inline const QString kAlertTitle = QStringLiteral("温馨提示");
    // Where a desktop user enrols a finger: the system settings' fingerprint page, or fprintd's tool.
    static inline const QString kAlertMessage =
        QStringLiteral("请在系统设置的[指纹]页面或用 fprintd-enroll 命令录入指纹,并重新启动应用后生效!");
    static inline const QString kAlertOpen = QStringLiteral("现在去打开");
    static inline const QString kAlertCancel = QStringLiteral("取消");
    static inline const QString kAlertKnown = QStringLiteral("知道啦");
    static inline const QString kSettingsAddress = QStringLiteral("prefs:root=SETTING");
    static constexpr int kRowHeight = 61;
    static constexpr int kTableTop = 20;

    explicit PwdManageViewController(QObject* parent = nullptr);

    QStringList dataArray;

    QWidget* tableView() const { return m_table; }
    int numberOfRows() const { return int(dataArray.size()); }
    // Rows 0 to 2 are PwdTableViewCell, row 3 the GesTureTableViewCell.
    QWidget* cellForRow(int row) const { return m_cells.value(row); }
    GesTureTableViewCell* gestureCell() const;
    void didSelectRow(int row);

    void alertMessage() override;

    // The verify-login login was answered with a picture-code demand: the card's picture tap sends
    // that login once more, its confirmed code sends it with the code.
    void getConfirmodeFirst() override;
    void getConfirmCodeSecond(const QString& validcode) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void configurationTableView();
    void layoutTable();
    void updateGestureHint();
    void askForLoginPassword();
    void repeatLogin(bool firstOrSecond, const QString& validcode);
    void forgetLogin();

    QPointer<QWidget> m_table;
    QList<QWidget*> m_cells;
    // The phone and password of the verify-login login while it may still need a picture code;
    // memory only, dropped when the login ends or the screen goes.
    QString m_loginPhone;
    QString m_loginPassword;
};

} // namespace vexlo
