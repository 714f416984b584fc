// home_map_1000_us: mapping a parsed home reply of 1,000 products into models (median of many runs).
#include "base/models/ManageHomePageModel.h"
#include "base/models/ReplyModel.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// One product with a full set of fields; i changes the URL, code, name, order count and key, so no
// two entries are equal.
QJsonObject product(int i) {
    return QJsonObject{
        {"accessUrl", QStringLiteral("/product/detail?id=%1").arg(i)},
        {"createTime", 1460000000000.0 + i},
        {"createUser", 3},
        {"dueTime", 90},
        {"incrementAmount", 100},
        {"interestWay", 1},
        {"interestWayShow", QStringLiteral("天")},
        {"investLimit", 0},
        {"maxInvestAmount", 1000000},
        {"maxSaleAmount", 10000000001.0},
        {"minInvestAmount", 100},
        {"onSale", 1},
        {"orderCount", i},
        {"pkRegularInvestProduct", i},
        {"productCode", QStringLiteral("P%1").arg(i)},
        {"productName", QStringLiteral("稳盈%1号").arg(i)},
        {"reinvestAmountThreshold", 0},
        {"reinvestTimeThreshold", 0},
        {"remainingInvestmentAmount", 52000.5},
        {"remainingInvestmentRate", 0.35},
        {"repaymentType", 1},
        {"saleTime", QStringLiteral("2016-04-07 10:00:00")},
        {"state", 2},
        {"unitInterest", 0.0005},
        {"updateTime", 1460000000000.0},
        {"updateUser", 3},
        {"valid", 1},
        {"yearRate", 8.8},
        {"yearRateShow", QStringLiteral("8.80")},
    };
}

// A home reply holding the given number of products, five banners, five news items, a newbie
// product, a loan-money object and two counts.
QJsonObject homeReply(int products) {
    QJsonArray list;
    for (int i = 0; i < products; ++i)
        list.append(product(i));
    QJsonArray banners;
    QJsonArray news;
    for (int i = 0; i < 5; ++i) {
        banners.append(QJsonObject{{"imageSrc", QStringLiteral("/img/banner%1.png").arg(i)}, {"pkBanner", i}});
        news.append(QJsonObject{{"newsTitle", QStringLiteral("公告%1").arg(i)}, {"pkCfNews", i}});
    }
    return QJsonObject{{"productList", list},
                       {"banners", banners},
                       {"newsList", news},
                       {"newbieProduct", product(0)},
                       {"piaojuLoanMoney", QJsonObject{{"loan_money_name", "票据贷"}, {"ret_peroid", 2}}},
                       {"cfCreditorCount", 42},
                       {"cfloanmoneyCount", 17}};
}

} // namespace

int main() {
    // Built once, outside the timed loop, so each run measures only the mapping; held as a
    // QJsonValue.
    const QJsonValue data = homeReply(1000);
    std::vector<double> runs;
    // 61 runs, so the median is element 30 after nth_element.
    for (int run = 0; run < 61; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // The model is chosen by its type name; the cast below checks that the result really is
        // that type.
        const auto model = vexlo::ModelMapper::make(QStringLiteral("ManageHomePageModel"), data);
        const auto end = std::chrono::steady_clock::now();
        // The cast and size check fall outside the timed span; a null or wrong-type result, or a
        // list that is not 1,000 long, ends the run with 1.
        const auto home = std::dynamic_pointer_cast<vexlo::ManageHomePageModel>(model);
        if (!home || home->productList.size() != 1000) {
            std::fprintf(stderr, "bench_models: the home reply did not map\n");
            return 1;
        }
        runs.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    // Printed in whole microseconds.
    std::printf("home_map_1000_us %.0f us\n", runs[runs.size() / 2]);
    return 0;
}
