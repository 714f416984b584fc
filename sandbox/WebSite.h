#pragma once

#include "ProductPages.h"
#include "Site.h"

#include <filesystem>

namespace vexlo::sandbox {

class Store;

// www.vexlo.localhost: the version record, pages, the pictures and uploaded feedback photos; other
// pages come as static files from the web folder.
class WebSite : public Site {
public:
    WebSite(Store& store, int port, std::filesystem::path webDir);
    bool handle(const httplib::Request& req, httplib::Response& res) override;

private:
    void lastVersion(const httplib::Request& req, httplib::Response& res);
    // The home page data of the app API rendered as one page, for comparing the web and native home.
    void webHome(httplib::Response& res);
    void assetPage(const httplib::Request& req, httplib::Response& res);
    bool image(const std::string& path, httplib::Response& res);
    bool uploadedPicture(const std::string& path, httplib::Response& res);
    bool staticFile(const std::string& path, httplib::Response& res);

    Store& m_store;
    std::filesystem::path m_webDir;
    ProductPages m_products;
};

} // namespace vexlo::sandbox
