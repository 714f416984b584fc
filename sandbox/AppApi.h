/*
 * Declares the site for the app host: a handle override plus four private request handlers that
 * share one Store and one UploadGate.
 */
#pragma once

#include "Site.h"

namespace vexlo::sandbox {

class Store;
class UploadGate;

// app.vexlo.localhost: the login check, the home page data and feedback.
class AppApi : public Site {
public:
    // Only references are kept, so the store and the upload gate must outlive this object.
    AppApi(Store& store, UploadGate& uploads, int port) : Site(port), m_store(store), m_uploads(uploads) {}
    bool handle(const httplib::Request& req, httplib::Response& res) override;

private:
    void checkLogin(const httplib::Request& req, httplib::Response& res);
    void homePage(httplib::Response& res);
    void addFeedback(const httplib::Request& req, httplib::Response& res);
    void uploadPicture(const httplib::Request& req, httplib::Response& res);

    Store& m_store;
    UploadGate& m_uploads;
};

} // namespace vexlo::sandbox
