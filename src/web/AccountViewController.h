#pragma once

#include "WebViewController.h"

namespace vexlo {

// The account tab's root: the user's asset page, reloaded on every appearance with a ticket, and a
// settings button. It becomes a root container (further site pages open on top) once shown with a
// ticket or after the asset page has loaded.
class AccountViewController : public WebViewController {
    Q_OBJECT
public:
    static constexpr quint32 kBackgroundColor = 0xFFF1F2F3;
    static QString assetPagePath(); // "/cfconsumeraccount/showzichan"

    explicit AccountViewController(QObject* parent = nullptr);

    // The asset page again, as on a first load.
    void resetUrl();
    // The account tab with the personal safety page pushed on it.
    void settingBarClick();

    // The bridge's "jump/…" actions: tab 1 is selected, then "jump/help" goes on to the help tab.
    static void securityCenterGotoJSAction(const QString& action);
    // Registration from a page: the home tab's stack pops to its root, a new login screen is
    // presented and the registration screen pushed on it, neither animated.
    static void interceptWebViewRegisterRequest();

protected:
    QString startPageUrl() const override;
    void updateRootBackItem() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void webViewDidFinishLoad() override;

private:
    void clearLeftItem();
};

} // namespace vexlo
