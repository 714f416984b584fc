#pragma once

#include "platform/ui/ViewController.h"

#include <QString>

#include <functional>
#include <memory>

class QLabel;

namespace vexlo {

class VersionInfoApi;
class VersionInfoModel;

// The first root screen: the launch picture for the screen height, and the version check that lets
// the tab bar take over, offers an optional upgrade, or demands one.
class WelcomeViewController : public platform::ViewController {
    Q_OBJECT
public:
    static inline const QString kPromptTitle = QStringLiteral("提示");
    static inline const QString kOptionalUpgradeText = QStringLiteral("有新的版本，是否升级？");
    static inline const QString kForcedUpgradeText = QStringLiteral("您的应用版本已经不可用，请升级新版本");
    static inline const QString kCancelButton = QStringLiteral("取消");
    static inline const QString kUpgradeButton = QStringLiteral("升级");

    explicit WelcomeViewController(QObject* parent = nullptr);
    ~WelcomeViewController() override;

    bool canDisappear() const { return m_canDisappear; }
    void setCanDisappear(bool can) { m_canDisappear = can; }
    std::function<void(bool)> disappearViewBlock() const { return m_disappearViewBlock; }
    void setDisappearViewBlock(std::function<void(bool)> block) { m_disappearViewBlock = std::move(block); }
    QLabel* imageView() const { return m_imageView; }

    void requestVersionInfo();
    // True from the version request until its reply has been handled.
    bool isCheckingVersion() const;
    // "2.3.1" -> 2003001: part 0 times 1,000,000, part 1 times 1,000, later parts as they are; each
    // part by its leading digits.
    static qint64 versionStrToInteger(const QString& version);

    // Starts decoding the launch picture for this screen on a worker, for the view to take.
    static void prepareLaunchImage();

    // How a forced upgrade that is declined ends the process; tests replace it.
    static void setTerminateHandler(std::function<void()> terminate);

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;

private:
    void versionReceived(const std::shared_ptr<VersionInfoModel>& model);
    void openDownloadPage(const QString& url);

    QLabel* m_imageView = nullptr;
    bool m_canDisappear = false;
    std::function<void(bool)> m_disappearViewBlock;
    std::shared_ptr<VersionInfoApi> m_api;
};

} // namespace vexlo
