#pragma once

#include "platform/ui/ViewController.h"

#include <array>
#include <memory>

namespace vexlo {

class BaseApi;

// The base of every screen whose account-service requests may be answered with a picture-code
// demand: it keeps the requests it started last, one of each kind, without owning them and cancels
// them when the screen goes, and it is the picture-code card's display controller while it is the
// login-family screen that appeared last.
class LoginBaseViewController : public platform::ViewController {
    Q_OBJECT
public:
    // What a request is for. A request replaces only a running one of its own kind: a login tapped
    // while an SMS code is on its way must not lose the code's token, nor must a picture demanded by
    // an older code request.
    enum class RequestKind { SmsCode, Login, Picture };

    explicit LoginBaseViewController(QObject* parent = nullptr);

    // The request started last, of any kind, while it still exists.
    std::shared_ptr<BaseApi> requestApi() const { return m_requestApi.lock(); }
    // The request of that kind started last, while it still exists.
    std::shared_ptr<BaseApi> requestApi(RequestKind kind) const { return m_byKind[index(kind)].lock(); }
    void setRequestApi(const std::shared_ptr<BaseApi>& api, RequestKind kind) {
        m_requestApi = api;
        m_byKind[index(kind)] = api;
    }

    // The picture-code card's two calls: a tap on the picture sends the first request once more,
    // a confirmed code sends it again with that code. The base does nothing.
    virtual void getConfirmodeFirst();
    virtual void getConfirmCodeSecond(const QString& validcode);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    static constexpr std::size_t kKinds = 3;
    static constexpr std::size_t index(RequestKind kind) { return static_cast<std::size_t>(kind); }

    std::weak_ptr<BaseApi> m_requestApi;
    std::array<std::weak_ptr<BaseApi>, kKinds> m_byKind;
};

} // namespace vexlo
