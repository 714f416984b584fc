#pragma once

#include <QJsonObject>

#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace vexlo::sandbox {

class Site;
class Store;

// The web host's pages of what the home data offers, made from the home record as it stands: each
// product's detail page, the bill loan's list and detail, the creditor and loan-money lists. Every
// "立即购买" asks a signed-out user to log in (the bridge's "login") and takes a signed-in one to the
// recharge page; no order is ever made.
class ProductPages {
public:
    ProductPages(Store& store, const Site& site) : m_store(store), m_site(site) {}
    // True when the path is one of the home data's addresses and the page was sent.
    bool handle(const httplib::Request& req, httplib::Response& res);

private:
    void productDetail(const QJsonObject& product, const std::string& buy, httplib::Response& res);
    void billLoanList(const QJsonObject& loan, const std::string& base, httplib::Response& res);
    void billLoanDetail(const QJsonObject& loan, const std::string& buy, httplib::Response& res);
    void generatedList(const char* title, const char* itemName, int count, double rate, const std::string& buy,
                       httplib::Response& res);

    Store& m_store;
    const Site& m_site;
};

} // namespace vexlo::sandbox
