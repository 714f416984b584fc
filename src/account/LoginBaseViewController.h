#pragma once

#include "platform/ui/ViewController.h"

#include <memory>

namespace vexlo {

class BaseApi;

// The base of every screen whose account-service requests may be answered with a picture-code
// demand: it keeps the request it started last without owning it and cancels it when the screen
// goes, and it is the picture-code card's display controller while it is the login-family screen
// that appeared last.
class LoginBaseViewController : public platform::ViewController {
    Q_OBJECT
public:
    explicit LoginBaseViewController(QObject* parent = nullptr);

    // The request started last, while it still exists.
    std::shared_ptr<BaseApi> requestApi() const { return m_requestApi.lock(); }
    void setRequestApi(const std::shared_ptr<BaseApi>& api) { m_requestApi = api; }

    // The picture-code card's two calls: a tap on the picture sends the first request once more,
    // a confirmed code sends it again with that code. The base does nothing.
    virtual void getConfirmodeFirst();
    virtual void getConfirmCodeSecond(const QString& validcode);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    std::weak_ptr<BaseApi> m_requestApi;
};

} // namespace vexlo
