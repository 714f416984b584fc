/*
 * Builds the JSON reply the sandbox serves for the home page, shaped by the five switches below.
 * json() assembles the data object and calls product() once for each numbered product and once
 * more for the newbie product. Every call builds a fresh object, so a test can change a switch and
 * call json() again.
 */
#pragma once

#include <QJsonArray>
#include <QJsonObject>

namespace vexlo::test {

// Home page replies for the sandbox's setHomeData ("@WEB@" stands for the sandbox's web origin).
struct HomeData {
    bool news = true;
    bool newbie = true;
    // Zero or less leaves productList an empty array; 3 gives products with keys 1001, 1002 and
    // 1003, named with the numbers 1 to 3.
    int products = 3;
    bool piaoju = true;
    bool banners = true;

    // The key fills accessUrl: 1000 gives "/product/detail/1000". Only the name and the remaining
    // rate vary between calls.
    static QJsonObject product(int pk, const QString& name, const QString& remainingRate = QStringLiteral("0.4")) {
        return QJsonObject{{"accessUrl", QStringLiteral("/product/detail/%1").arg(pk)},
                           {"productName", name},
                           {"yearRateShow", QStringLiteral("8.5")},
                           {"dueTime", QStringLiteral("90")},
                           {"interestWayShow", QStringLiteral("天")},
                           {"orderCount", 12},
                           {"remainingInvestmentRate", remainingRate}};
    }

    QJsonObject json() const {
        QJsonArray productList;
        for (int i = 0; i < products; ++i)
            productList.append(product(1001 + i, QStringLiteral("稳盈宝%1号").arg(i + 1)));
        // With banners off, the key still goes out as an empty array; news behaves the same way.
        QJsonArray bannerList;
        if (banners) {
            // A full address, and a path that the app puts the web base before.
            bannerList.append(QJsonObject{{"imageSrc", "@WEB@/img/banner1.png"}, {"pageUrl", "@WEB@/activity/spring"}});
            bannerList.append(QJsonObject{{"imageSrc", "/img/banner2.png"}, {"pageUrl", "/help/security-mode"}});
        }
        QJsonArray newsList;
        if (news)
            newsList.append(QJsonObject{{"newsTitle", QStringLiteral("端午节放假通知")},
                                        {"newsContent", QStringLiteral("端午节期间平台正常运营。")}});
        QJsonObject data{{"banners", bannerList},
                         {"newsList", newsList},
                         {"productList", productList},
                         {"cfloanmoneyCount", QStringLiteral("12")},
                         {"cfloanmoneyAccessUrl", QStringLiteral("/loanmoney/list")},
                         {"cfCreditorCount", 3},
                         {"cfCreditorAccessUrl", QStringLiteral("/creditor/list")}};
        // newbieProduct and piaojuLoanMoney are left out of the object entirely when switched off,
        // rather than sent empty.
        if (newbie)
            data.insert("newbieProduct", product(1000, QStringLiteral("新手专享"), QStringLiteral("0.96")));
        if (piaoju)
            data.insert("piaojuLoanMoney", QJsonObject{{"url", "@WEB@/piaoju/detail/128"},
                                                       {"listUrl", "@WEB@/piaoju/list"},
                                                       {"loan_money_name", QStringLiteral("银票宝第128期")},
                                                       {"loan_rate", QStringLiteral("8.8")},
                                                       {"ret_peroid", QStringLiteral("62天")},
                                                       {"remainState", 60},
                                                       {"investCount", 87}});
        return data;
    }
};

} // namespace vexlo::test
