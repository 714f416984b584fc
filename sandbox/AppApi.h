#pragma once

#include "Site.h"

namespace vexlo::sandbox {

class Store;

// app.vexlo.localhost: the login check, the home page data and feedback.
class AppApi : public Site {
public:
    AppApi(Store& store, int port) : Site(port), m_store(store) {}
    bool handle(const httplib::Request& req, httplib::Response& res) override;

private:
    void checkLogin(const httplib::Request& req, httplib::Response& res);
    void homePage(httplib::Response& res);
    void addFeedback(const httplib::Request& req, httplib::Response& res);
    void uploadPicture(const httplib::Request& req, httplib::Response& res);

    Store& m_store;
};

} // namespace vexlo::sandbox
