/*
 * Builds the JSON a fresh sandbox serves for the home page and for the version check. Helper
 * functions fill product, banner and news records with the service's fields, all stamped with
 * kCreated and user 1. homeData assembles four products, a newbie product, a bill product, three
 * banners and three news items. It can replace the product and banner lists with repeated copies
 * of any requested length. Web addresses start with the kWebBase placeholder.
 */
#include "HomeSeed.h"

#include <QJsonArray>

namespace vexlo::sandbox {
namespace {

constexpr qint64 kCreated = 1431648000000; // 2015-05-15, in milliseconds as the service sends times
// Kept as a QString so it can be joined to QStringLiteral paths with +.
const QString kWeb = QString::fromLatin1(HomeSeed::kWebBase);

// Counts, amounts, keys and times travel as numbers, rates and display texts as text.
QJsonObject product(int pk, const QString& name, const QString& rate, int days, qint64 sold, qint64 total,
                    const QString& remainingRate, int orderCount) {
    // Most fields are fixed. remainingInvestmentAmount is total minus sold, and yearRate is the
    // percent text divided by 100, so "7.2" gives "0.072". saleTime and updateTime are one and two
    // hours after kCreated.
    return QJsonObject{
        {"accessUrl", QStringLiteral("/product/detail/%1").arg(pk)},
        {"createTime", kCreated},
        {"createUser", 1},
        {"dueTime", QString::number(days)},
        {"incrementAmount", 100},
        {"interestWay", 1},
        {"interestWayShow", QStringLiteral("天")},
        {"investLimit", 0},
        {"maxInvestAmount", 500000},
        {"maxSaleAmount", total},
        {"minInvestAmount", 100},
        {"onSale", 1},
        {"orderCount", orderCount},
        {"pkRegularInvestProduct", pk},
        {"productCode", QStringLiteral("RIP%1").arg(pk)},
        {"productName", name},
        {"reinvestAmountThreshold", 0},
        {"reinvestTimeThreshold", 0},
        {"remainingInvestmentAmount", total - sold},
        {"remainingInvestmentRate", remainingRate},
        {"repaymentType", QStringLiteral("到期还本付息")},
        {"saleTime", kCreated + 3600000},
        {"state", 1},
        {"unitInterest", QStringLiteral("0.0002")},
        {"updateTime", kCreated + 7200000},
        {"updateUser", 1},
        {"valid", 1},
        {"yearRate", QString::number(rate.toDouble() / 100.0)},
        {"yearRateShow", rate},
    };
}

// pk is stored twice, as a number in pkBanner and as text in pkBannerShow.
QJsonObject banner(int pk, const QString& imageSrc, const QString& pageUrl, const QString& text) {
    return QJsonObject{
        {"createTime", kCreated},
        {"createTimeShow", QStringLiteral("2015-05-15 08:00:00")},
        {"createUser", 1},
        {"imageSrc", imageSrc},
        {"pageUrl", pageUrl},
        {"pkBanner", pk},
        {"pkBannerShow", QString::number(pk)},
        {"state", 1},
        {"text", text},
        {"type", 1},
        {"updateTime", kCreated},
        {"updateTimeShow", QStringLiteral("2015-05-15 08:00:00")},
        {"updateUser", 1},
        {"valid", 1},
    };
}

// Every news item gets the NOTICE type and the same fixed creation and update times.
QJsonObject news(int pk, const QString& title, const QString& content) {
    return QJsonObject{
        {"createTime", kCreated},
        {"createTimeShow", QStringLiteral("2015-05-15 08:00:00")},
        {"createUser", 1},
        {"fkNewsTypeCode", QStringLiteral("NOTICE")},
        {"newsContent", content},
        {"newsSeat", 1},
        {"newsStatus", 1},
        {"newsTitle", title},
        {"pkCfNews", pk},
        {"pkCfNewsShow", QString::number(pk)},
        {"remark", QString()},
        {"updateTime", kCreated},
        {"updateTimeShow", QStringLiteral("2015-05-15 08:00:00")},
        {"updateUser", 1},
        {"valide", 1},
    };
}

} // namespace

QJsonObject HomeSeed::homeData(int productCount, int bannerCount) {
    // The last product is sold out: 3000000 − 3000000 leaves a remainingInvestmentAmount of 0,
    // matching its rate "0".
    QJsonArray products{
        product(1001, QStringLiteral("稳盈宝30天"), QStringLiteral("7.2"), 30, 150000, 1000000, QStringLiteral("0.85"),
                1268),
        product(1002, QStringLiteral("稳盈宝90天"), QStringLiteral("8.5"), 90, 580000, 1000000, QStringLiteral("0.42"),
                356),
        product(1003, QStringLiteral("季季盈180天"), QStringLiteral("9.6"), 180, 1880000, 2000000,
                QStringLiteral("0.06"), 2045),
        product(1004, QStringLiteral("年年盈365天"), QStringLiteral("11"), 365, 3000000, 3000000, QStringLiteral("0"),
                4870),
    };
    // The newbie item starts from the common record, then overwrites the helper's investLimit 0
    // with 1 and its maxInvestAmount 500000 with 10000.
    QJsonObject newbie =
        product(1000, QStringLiteral("新手专享"), QStringLiteral("12"), 15, 20000, 500000, QStringLiteral("0.96"), 12);
    newbie.insert("investLimit", 1);
    newbie.insert("maxInvestAmount", 10000);

    // The bill product has its own key set, unlike the product helper; lastTime is one day,
    // 86400000 ms, after kCreated.
    const QJsonObject piaoju{
        {"consumer_level", QStringLiteral("A")},
        {"desc", QStringLiteral("银行承兑 到期兑付")},
        {"due_time", QStringLiteral("62")},
        {"investCount", 87},
        {"lastTime", kCreated + 86400000},
        {"listUrl", kWeb + QStringLiteral("/piaoju/list")},
        {"loan_channel_name", QStringLiteral("票据理财")},
        {"loan_money", 1000000},
        {"loan_money_code", QStringLiteral("PJ20150515001")},
        {"loan_money_name", QStringLiteral("银票宝第128期")},
        {"loan_money_zheng", 1000000},
        {"loan_rate", QStringLiteral("8.8")},
        {"maxPayMoney", 200000},
        {"re_pay_type", QStringLiteral("到期还本付息")},
        {"remainState", 60},
        {"remain_money", 400000},
        {"ret_peroid", QStringLiteral("62天")},
        {"state", 1},
        {"tagList",
         QJsonArray{
             QJsonObject{{"img", kWeb + QStringLiteral("/img/tag_bank.png")}, {"text", QStringLiteral("银行承兑")}},
             QJsonObject{{"img", kWeb + QStringLiteral("/img/tag_insure.png")}, {"text", QStringLiteral("保险保障")}}}},
        {"url", kWeb + QStringLiteral("/piaoju/detail/128")},
        {"unit", QStringLiteral("天")},
    };

    QJsonArray banners{
        // A full address, and a path that the app puts the web base before.
        banner(1, kWeb + QStringLiteral("/img/banner1.png"), kWeb + QStringLiteral("/activity/spring"),
               QStringLiteral("春季加息活动")),
        banner(2, QStringLiteral("/img/banner2.png"), QStringLiteral("/help/security-mode"),
               QStringLiteral("安全保障")),
        banner(3, kWeb + QStringLiteral("/img/banner3.png"), QStringLiteral("/activity/invite"),
               QStringLiteral("邀请好友")),
    };

    // -1 keeps the seed list and 0 empties it. Any other count cycles through the four seeds: with
    // 6, the fifth item copies 1001 but gets key 2005 and the name "稳盈宝30天 5号".
    if (productCount >= 0) {
        QJsonArray grown;
        for (int i = 0; i < productCount; ++i) {
            // Reads from the seed list, which is replaced only after the loop ends.
            QJsonObject item = products.at(i % products.size()).toObject();
            const int pk = 2001 + i;
            item.insert("pkRegularInvestProduct", pk);
            item.insert("accessUrl", QStringLiteral("/product/detail/%1").arg(pk));
            // arg is applied twice: the first call fills %1 with the seed's name, the second fills
            // %2 with the 1-based index.
            item.insert("productName", QStringLiteral("%1 %2号").arg(item.value("productName").toString()).arg(i + 1));
            grown.append(item);
        }
        products = grown;
    }
    // Copies keep their seed's text and page but get keys from 101 on and their own image address:
    // i = 4 gives banner2.png?n=4 under the web base.
    if (bannerCount >= 0) {
        QJsonArray grown;
        for (int i = 0; i < bannerCount; ++i) {
            QJsonObject item = banners.at(i % banners.size()).toObject();
            item.insert("pkBanner", 101 + i);
            item.insert("pkBannerShow", QString::number(101 + i));
            item.insert("imageSrc", kWeb + QStringLiteral("/img/banner%1.png?n=%2").arg(i % 3 + 1).arg(i));
            grown.append(item);
        }
        banners = grown;
    }

    // A fixed list; the second notice has a long body and the third a long title.
    const QJsonArray newsList{
        news(301, QStringLiteral("端午节放假通知"), QStringLiteral("端午节期间平台正常运营。")),
        news(302, QStringLiteral("关于系统升级维护的公告"),
             QStringLiteral("为了给您提供更好的服务，平台将于本周六凌晨0:00至6:00进行系统升级维护，"
                            "维护期间充值、提现和购买功能将暂停使用，给您带来的不便敬请谅解。升级完成后，"
                            "所有功能将恢复正常，您的资金和收益不受任何影响。")),
        news(303, QStringLiteral("新版客户端上线啦，快来体验全新的理财首页和手势密码功能"),
             QStringLiteral("新版客户端已上线。")),
    };

    return QJsonObject{
        {"banners", banners},
        {"cfCreditorCount", 3},
        {"cfCreditorAccessUrl", QStringLiteral("/creditor/list")},
        {"cfloanmoneyCount", QStringLiteral("12")},
        {"cfloanmoneyAccessUrl", QStringLiteral("/loanmoney/list")},
        {"newbieProduct", newbie},
        {"newsList", newsList},
        {"productList", products},
        {"piaojuLoanMoney", piaoju},
    };
}

// Both times are stored as doubles holding the same millisecond value as kCreated.
QJsonObject HomeSeed::versionRecord() {
    return QJsonObject{
        {"appType", 1},
        {"appVersionCode", QStringLiteral("1.0.0")},
        {"createTime", double(kCreated)},
        {"createUser", 1},
        {"downloadUrl", kWeb + QStringLiteral("/download")},
        {"gradeUrl", kWeb + QStringLiteral("/grade")},
        {"minAppVersionCode", QStringLiteral("1.0.0")},
        {"pkAppVersion", 12},
        {"updateTime", double(kCreated)},
        {"updateUser", 1},
    };
}

} // namespace vexlo::sandbox
