/*
 * Checks ModelMapper::make, which builds a reply model chosen by class name from a JSON value, and
 * the field conversions of the models it builds. Helpers wrap a test value under one key, parse
 * it, and downcast the made model. A null pointer therefore signals either a refused build or a
 * wrong class. One slot maps a stored home reply end to end. The data-driven slots feed single
 * fields, nested models and lists every kind of JSON value and compare what the model holds.
 */
#include "base/models/JsonRead.h"
#include "base/models/ManageHomePageModel.h"
#include "base/models/ReplyModel.h"
#include "base/models/VersionInfoModel.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QtTest>

using namespace vexlo;

namespace {

// Test inputs are fixed, so a parse error means the test text itself is wrong. It aborts the run
// with qFatal instead of letting a slot compare against an empty object.
QJsonObject parseObject(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", qPrintable(error.errorString()));
    return doc.object();
}

// {"key": <json value text>}, or {} when the value text is empty (the key is absent).
QJsonObject withKey(const char* key, const QByteArray& valueJson) {
    if (valueJson.isEmpty())
        return {};
    return parseObject("{\"" + QByteArray(key) + "\":" + valueJson + "}");
}

// Builds by the class's own name. dynamic_pointer_cast gives null when nothing was made or the
// result is of another class, which each caller checks with QVERIFY.
template <class T> std::shared_ptr<T> makeAs(const QJsonValue& value) {
    return std::dynamic_pointer_cast<T>(ModelMapper::make(T::staticClassName(), value));
}

} // namespace

class TestModels : public QObject {
    Q_OBJECT
private slots:
    void homeReplyMapsIntoTypedModels();
    void textField_data();
    void textField();
    void numberFields_data();
    void numberFields();
    void nestedModels_data();
    void nestedModels();
    void makeRefusesUnknownClassAndNonObjects_data();
    void makeRefusesUnknownClassAndNonObjects();
};

void TestModels::homeReplyMapsIntoTypedModels() {
    QFile file(QFINDTESTDATA("data/home_reply.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Only the object under the data key is mapped, not the outer reply envelope.
    const QJsonValue data = parseObject(file.readAll()).value("data");

    // make must return the concrete home model, reporting its own class name, so the downcast
    // below succeeds.
    const ReplyModelPtr made = ModelMapper::make("ManageHomePageModel", data);
    QVERIFY(made);
    QCOMPARE(made->className(), "ManageHomePageModel");
    const auto home = std::dynamic_pointer_cast<ManageHomePageModel>(made);
    QVERIFY(home);

    QCOMPARE(home->banners.size(), 2);
    QCOMPARE(home->banners[0]->imageSrc, "https://www.vexlo.localhost:8443/img/banner1.png");
    QCOMPARE(home->banners[0]->createTime, "1460000000000");
    QCOMPARE(home->banners[1]->imageSrc, "/img/banner2.png");
    QCOMPARE(home->banners[1]->pkBanner, "102");
    QCOMPARE(home->banners[1]->createTime, QString());

    QCOMPARE(home->cfCreditorCount, "42");
    QCOMPARE(home->cfloanmoneyCount, "17");
    QCOMPARE(home->cfloanmoneyAccessUrl, "/cfloanmoney/list");

    // The string that is not an object is skipped.
    QCOMPARE(home->newsList.size(), 2);
    QCOMPARE(home->newsList[1]->newsTitle, "回款通知");
    QCOMPARE(home->newsList[0]->valide, "1");

    QVERIFY(home->newbieProduct);
    QCOMPARE(home->newbieProduct->orderCount, "12");
    QCOMPARE(home->newbieProduct->yearRate, "12.5");
    QCOMPARE(home->newbieProduct->remainingInvestmentRate, "0.35");
    QCOMPARE(home->newbieProduct->maxSaleAmount, "10000000001");
    QCOMPARE(home->newbieProduct->accessUrl, "/product/detail?id=9");

    QCOMPARE(home->productList.size(), 3);
    QCOMPARE(home->productList[0]->remainingInvestmentRate, "0");
    QCOMPARE(home->productList[1]->orderCount, "56");
    QCOMPARE(home->productList[2]->yearRate, "10");
    QCOMPARE(home->productList[2]->interestWayShow, "个月");

    QVERIFY(home->piaojuLoanMoney);
    QCOMPARE(home->piaojuLoanMoney->ret_peroid, "2");
    QCOMPARE(home->piaojuLoanMoney->remainState, "100");
    QCOMPARE(home->piaojuLoanMoney->loan_rate, "7.5");
    QCOMPARE(home->piaojuLoanMoney->tagList.size(), 2);
    // tagList keeps raw JSON values, so the tag text is read with JsonRead::text from the first
    // element's object.
    QCOMPARE(JsonRead::text(home->piaojuLoanMoney->tagList[0].toObject(), "text").value_or(QString()), "银行承兑");

    // Each list member's element class is looked up by that member's key.
    const auto classes = ManageHomePageModel::objectClassInArray();
    QCOMPARE(classes.value("productList"), "ProductModel");
    QCOMPARE(classes.value("banners"), "BannersModel");
    QCOMPARE(classes.value("newsList"), "NewsModel");
}

// A text field ("orderCount" of a product) given every kind of JSON value.
void TestModels::textField_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");
    // Numbers become their exact decimal text. 9007199254740993 is 2^53 + 1, which no double can
    // hold (the nearest is ...992), so this row shows every digit survives. 0.1 stays 0.1 rather
    // than its binary expansion. Exponents are written out: 2.5e-7 gives 0.00000025. Null, bool,
    // object and array values leave the field empty, as a missing key does.
    QTest::newRow("text") << QByteArray(R"("230")") << "230";
    QTest::newRow("number 12") << QByteArray("12") << "12";
    QTest::newRow("big integer keeps every digit") << QByteArray("10000000001") << "10000000001";
    QTest::newRow("above 2^53 keeps every digit") << QByteArray("9007199254740993") << "9007199254740993";
    QTest::newRow("fraction") << QByteArray("12.5") << "12.5";
    QTest::newRow("tenth is not 0.1000000000000000055") << QByteArray("0.1") << "0.1";
    QTest::newRow("negative") << QByteArray("-3") << "-3";
    QTest::newRow("exponent in the reply, none in the text") << QByteArray("1e20") << "100000000000000000000";
    QTest::newRow("small exponent") << QByteArray("2.5e-7") << "0.00000025";
    QTest::newRow("integral double") << QByteArray("10.0") << "10";
    QTest::newRow("empty text") << QByteArray(R"("")") << "";
    QTest::newRow("null is absent") << QByteArray("null") << "";
    QTest::newRow("bool is absent") << QByteArray("true") << "";
    QTest::newRow("object is absent") << QByteArray(R"({"a":1})") << "";
    QTest::newRow("list is absent") << QByteArray("[1,2]") << "";
    QTest::newRow("key absent") << QByteArray() << "";
}

void TestModels::textField() {
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    const auto product = makeAs<ProductModel>(withKey("orderCount", json));
    QVERIFY(product);
    QCOMPARE(product->orderCount, expected);
}

// The integer ("appType") and double ("createTime") fields of the version record.
void TestModels::numberFields_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("appType");
    QTest::addColumn<double>("createTime");
    // The same value is read as an integer and as a double. Text is trimmed and must be a whole
    // plain decimal number: " 7 " gives 7, while "12abc", hex, nan, inf and full-width digits give
    // 0. The integer cuts fractions toward zero: -2.9 gives -2. For 2^53 + 1 the integer stays
    // exact, but the double rounds to 9007199254740992. Past the 64-bit range the integer is 0,
    // while the double keeps 1e30 or 1e20.
    QTest::newRow("number") << QByteArray("1") << qint64(1) << 1.0;
    QTest::newRow("text digits") << QByteArray(R"("1")") << qint64(1) << 1.0;
    QTest::newRow("text with blanks") << QByteArray(R"(" 7 ")") << qint64(7) << 7.0;
    QTest::newRow("text fraction") << QByteArray(R"("1460000000000.5")") << qint64(1460000000000) << 1460000000000.5;
    QTest::newRow("fraction cut toward zero") << QByteArray("-2.9") << qint64(-2) << -2.9;
    QTest::newRow("text beyond 2^53 exact")
        << QByteArray(R"("9007199254740993")") << qint64(9007199254740993LL) << 9007199254740992.0;
    QTest::newRow("text not a number") << QByteArray(R"("abc")") << qint64(0) << 0.0;
    QTest::newRow("text number with tail") << QByteArray(R"("12abc")") << qint64(0) << 0.0;
    QTest::newRow("text hex") << QByteArray(R"("0x1A")") << qint64(0) << 0.0;
    QTest::newRow("text nan") << QByteArray(R"("nan")") << qint64(0) << 0.0;
    QTest::newRow("text inf") << QByteArray(R"("inf")") << qint64(0) << 0.0;
    QTest::newRow("empty text") << QByteArray(R"("")") << qint64(0) << 0.0;
    QTest::newRow("full-width digits") << QByteArray(R"("１２")") << qint64(0) << 0.0;
    QTest::newRow("too big for 64 bits") << QByteArray("1e30") << qint64(0) << 1e30;
    QTest::newRow("text too big for 64 bits") << QByteArray(R"("99999999999999999999")") << qint64(0) << 1e20;
    QTest::newRow("null") << QByteArray("null") << qint64(0) << 0.0;
    QTest::newRow("bool") << QByteArray("false") << qint64(0) << 0.0;
    QTest::newRow("object") << QByteArray("{}") << qint64(0) << 0.0;
    QTest::newRow("absent") << QByteArray() << qint64(0) << 0.0;
}

void TestModels::numberFields() {
    QFETCH(QByteArray, json);
    QFETCH(qint64, appType);
    QFETCH(double, createTime);
    QJsonObject object = withKey("appType", json);
    // createTime gets a copy of the same value, so one row drives both fields. With the key
    // absent, both stay missing.
    if (!json.isEmpty())
        object.insert("createTime", object.value("appType"));
    const auto version = makeAs<VersionInfoModel>(object);
    QVERIFY(version);
    QCOMPARE(version->appType, appType);
    QCOMPARE(version->createTime, createTime);
    // appVersionCode is never given, so it must stay an empty string.
    QCOMPARE(version->appVersionCode, QString());
}

// Nested models and lists given wrong types.
void TestModels::nestedModels_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("hasNewbie");
    QTest::addColumn<int>("products");
    QTest::addColumn<int>("banners");
    QTest::addColumn<bool>("hasLoan");
    QTest::addColumn<int>("tags");
    // A single model is made only from an object, even an empty one; text, numbers, lists and null
    // leave it null. Lists accept only arrays, and inside them only objects. The seven mixed
    // elements yield two products, from {"productName":"p"} and {}, and nested arrays in banners
    // yield none. tagList keeps any array as given, two values for [1, {...}], and nothing for an
    // object.
    QTest::newRow("all absent") << QByteArray("{}") << false << 0 << 0 << false << 0;
    QTest::newRow("empty object is an empty model")
        << QByteArray(R"({"newbieProduct":{}})") << true << 0 << 0 << false << 0;
    QTest::newRow("single model as text")
        << QByteArray(R"({"newbieProduct":"x","piaojuLoanMoney":7})") << false << 0 << 0 << false << 0;
    QTest::newRow("single model as list")
        << QByteArray(R"({"newbieProduct":[{"productName":"a"}]})") << false << 0 << 0 << false << 0;
    QTest::newRow("null models and lists")
        << QByteArray(R"({"newbieProduct":null,"productList":null,"banners":null,"piaojuLoanMoney":null})") << false
        << 0 << 0 << false << 0;
    QTest::newRow("list as object") << QByteArray(R"({"productList":{"productName":"a"},"banners":"b"})") << false << 0
                                    << 0 << false << 0;
    QTest::newRow("list elements of wrong types skipped")
        << QByteArray(R"({"productList":[1,"a",null,[],{"productName":"p"},true,{}],"banners":[[{}]]})") << false << 2
        << 0 << false << 0;
    QTest::newRow("tag list as object") << QByteArray(R"({"piaojuLoanMoney":{"tagList":{"img":"x"}}})") << false << 0
                                        << 0 << true << 0;
    QTest::newRow("tag list kept as given")
        << QByteArray(R"({"piaojuLoanMoney":{"tagList":[1,{"text":"t"}]}})") << false << 0 << 0 << true << 2;
    QTest::newRow("wrong field types inside a list element")
        << QByteArray(R"({"productList":[{"productName":{},"orderCount":[1],"yearRate":null}]})") << false << 1 << 0
        << false << 0;
}

void TestModels::nestedModels() {
    QFETCH(QByteArray, json);
    QFETCH(bool, hasNewbie);
    QFETCH(int, products);
    QFETCH(int, banners);
    QFETCH(bool, hasLoan);
    QFETCH(int, tags);
    const auto home = makeAs<ManageHomePageModel>(parseObject(json));
    QVERIFY(home);
    QCOMPARE(bool(home->newbieProduct), hasNewbie);
    QCOMPARE(home->productList.size(), products);
    QCOMPARE(home->banners.size(), banners);
    // No row supplies newsList, so it must stay empty.
    QCOMPARE(home->newsList.size(), 0);
    QCOMPARE(bool(home->piaojuLoanMoney), hasLoan);
    if (hasLoan)
        QCOMPARE(home->piaojuLoanMoney->tagList.size(), tags);
    // No row gives a usable orderCount, so each product made must hold empty text, including one
    // whose orderCount is a list.
    for (const auto& product : home->productList)
        QCOMPARE(product->orderCount, QString());
}

void TestModels::makeRefusesUnknownClassAndNonObjects_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("made");
    // make succeeds only for a known class name with an object value, and element classes such as
    // NewsModel can be made alone. An unknown or empty name, or a list, text, null or number
    // value, gives null.
    QTest::newRow("version record") << "VersionInfoModel" << QByteArray("{}") << true;
    QTest::newRow("element class alone") << "NewsModel" << QByteArray("{}") << true;
    QTest::newRow("unknown class") << "UserModel" << QByteArray("{}") << false;
    QTest::newRow("empty class name") << "" << QByteArray("{}") << false;
    QTest::newRow("list value") << "ManageHomePageModel" << QByteArray("[{}]") << false;
    QTest::newRow("text value") << "ManageHomePageModel" << QByteArray(R"("x")") << false;
    QTest::newRow("null value") << "ManageHomePageModel" << QByteArray("null") << false;
    QTest::newRow("number value") << "ManageHomePageModel" << QByteArray("0") << false;
}

void TestModels::makeRefusesUnknownClassAndNonObjects() {
    QFETCH(QString, className);
    QFETCH(QByteArray, json);
    QFETCH(bool, made);
    // The value is wrapped under key v because parseObject returns only objects. This lets scalars
    // such as null or 0 reach make.
    const QJsonValue value = parseObject("{\"v\":" + json + "}").value("v");
    const ReplyModelPtr model = ModelMapper::make(className, value);
    QCOMPARE(bool(model), made);
    if (model)
        QCOMPARE(model->className(), className);
}

VEXLO_TEST_CORE_MAIN(TestModels)
#include "tst_models.moc"
