#pragma once

#include "WebViewController.h"

namespace vexlo {

// The help tab's root: the help centre, a root container from the start, with no title view. Until
// one load has finished, every appearance requests the page again; after that, an appearance brings
// it back to the help centre when a form moved it in place.
class HelpViewController : public WebViewController {
    Q_OBJECT
public:
    static QString helpCenterPath(); // "/help/help-center"

    explicit HelpViewController(QObject* parent = nullptr);

    QLabel* titleLabel() override { return nullptr; }

protected:
    QString startPageUrl() const override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};

} // namespace vexlo
