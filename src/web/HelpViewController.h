#pragma once

#include "WebViewController.h"

namespace vexlo {

// The help tab's root: the help centre, a root container from the start, with no title view. Until
// one load has finished, every appearance requests the page again.
class HelpViewController : public WebViewController {
    Q_OBJECT
public:
    static QString helpCenterPath(); // "/help/help-center"

    explicit HelpViewController(QObject* parent = nullptr);

    QLabel* titleLabel() override { return nullptr; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};

} // namespace vexlo
