/*
 * Tests the KZExtension string helpers: the field checks, a pattern matcher, URL percent-decoding
 * and encoding, query parsing into a map, a display length, 32-bit binary text, stripping special
 * characters at the ends and JSON reading and writing. Each name_data slot builds rows, and Qt
 * Test runs the matching slot once per row, which reads the columns back by name with QFETCH. The
 * checks slot reaches the six validators through a name-to-function table, so a single table of
 * rows covers all of them.
 */
#include "base/models/KZExtensionString.h"

#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <limits>

using namespace vexlo;

class TestStrings : public QObject {
    Q_OBJECT
private slots:
    void checks_data();
    void checks();
    void invalidPatternMatchesNothing();
    void urlDecoded_data();
    void urlDecoded();
    void urlEncoded_data();
    void urlEncoded();
    void parseURL_data();
    void parseURL();
    void unicodeLength_data();
    void unicodeLength();
    void binaryStringFromInt_data();
    void binaryStringFromInt();
    void removingSpecialcharacter_data();
    void removingSpecialcharacter();
    void jsonString_data();
    void jsonString();
    void dictionaryToJsonReadsBack();
};

void TestStrings::checks_data() {
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // Phone rows are eleven digits: a two-digit prefix plus "800138000", e.g. "13" gives
    // "13800138000". Only the listed prefixes decide the result.
    const char* tel = "checkTelNumber";
    for (const char* prefix : {"13", "14", "15", "17", "18"})
        QTest::addRow("tel %s", prefix) << tel << QString(prefix) + "800138000" << true;
    for (const char* prefix : {"16", "19", "12"})
        QTest::addRow("tel %s rejected", prefix) << tel << QString(prefix) + "800138000" << false;
    QTest::newRow("tel 12 digits with two 1s") << tel << "113800138000" << true;
    QTest::newRow("tel 10 digits") << tel << "1380013800" << false;
    QTest::newRow("tel 12 digits after 13") << tel << "138001380001" << false;
    // The whole text must match. The trailing-newline row matters because in many regex engines $
    // also matches just before a final newline.
    QTest::newRow("tel prefix before") << tel << "a13800138000" << false;
    QTest::newRow("tel trailing newline") << tel << "13800138000\n" << false;
    QTest::newRow("tel trailing blank") << tel << "13800138000 " << false;
    // Full-width digits are rejected, so only ASCII 0 to 9 count as digits.
    QTest::newRow("tel full-width digits") << tel << "１３８００１３８０００" << false;
    QTest::newRow("tel empty") << tel << "" << false;

    const char* pwd = "checkPassword";
    // Passwords need 6 to 16 characters mixing letters and digits: "ab123" (5) and the
    // 17-character row fail, while "a1b2c3" (6) and "abcdefgh12345678" (16) pass. Letters alone,
    // digits alone and any other character fail.
    QTest::newRow("password eight digits") << pwd << "12345678" << false;
    QTest::newRow("password eight letters") << pwd << "abcdefgh" << false;
    QTest::newRow("password mixed eight") << pwd << "abcd1234" << true;
    QTest::newRow("password mixed six") << pwd << "a1b2c3" << true;
    QTest::newRow("password mixed sixteen") << pwd << "abcdefgh12345678" << true;
    QTest::newRow("password five") << pwd << "ab123" << false;
    QTest::newRow("password seventeen") << pwd << "abcdefgh123456789" << false;
    QTest::newRow("password symbol after a valid part") << pwd << "abcd1234!" << false;
    QTest::newRow("password Chinese") << pwd << "abcd1234密" << false;

    const char* name = "checkUserName";
    QTest::newRow("name Chinese") << name << "张三" << true;
    QTest::newRow("name Latin") << name << "Tom" << true;
    QTest::newRow("name mixed scripts") << name << "Tom张" << true;
    // Names take Chinese or Latin letters up to 20 characters: 20 'a' pass and 21 fail.
    QTest::newRow("name twenty") << name << QString(20, 'a') << true;
    QTest::newRow("name twenty-one") << name << QString(21, 'a') << false;
    QTest::newRow("name with digit") << name << "张三1" << false;
    // U+9FA6 is rejected, so the accepted Chinese range stops below it.
    QTest::newRow("name outside the CJK range") << name << "张\u9fa6" << false;
    QTest::newRow("name empty") << name << "" << false;

    const char* id = "checkUserIdCard";
    // ID numbers are 15 digits, 18 digits, or 17 digits followed by an upper-case X; 16 and 19
    // digits fail.
    QTest::newRow("id 15 digits") << id << "110105491231002" << true;
    QTest::newRow("id 18 digits") << id << "110105194912310021" << true;
    QTest::newRow("id 17 digits and X") << id << "11010519491231002X" << true;
    QTest::newRow("id lower-case x") << id << "11010519491231002x" << false;
    QTest::newRow("id 16 digits") << id << "1101054912310021" << false;
    QTest::newRow("id 19 digits") << id << "1101051949123100211" << false;

    const char* url = "checkURL";
    QTest::newRow("url letters and digits") << url << "abc123" << true;
    // Only letters and digits are allowed, up to 50 characters. The scheme row fails on ':' and
    // '/'.
    QTest::newRow("url fifty") << url << QString(50, 'z') << true;
    QTest::newRow("url fifty-one") << url << QString(51, 'z') << false;
    QTest::newRow("url with scheme") << url << "http://a" << false;

    const char* mail = "checkEmail";
    QTest::newRow("email plain") << mail << "a.b@example.com" << true;
    QTest::newRow("email upper case") << mail << "A_B+C@EXAMPLE.CN" << true;
    // The part after the last dot must be 2 to 4 letters: "c" (1) and "abcde" (5) fail, while
    // "com" and "CN" pass. Text before or after the address fails.
    QTest::newRow("email one-letter domain end") << mail << "a@b.c" << false;
    QTest::newRow("email five-letter domain end") << mail << "a@b.abcde" << false;
    QTest::newRow("email with text after") << mail << "a@b.com and more" << false;
    QTest::newRow("email with text before") << mail << "mail: a@b.com" << false;
    QTest::newRow("email no at") << mail << "ab.com" << false;
}

void TestStrings::checks() {
    QFETCH(QString, check);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // Built once. A check name missing from the table fails at QVERIFY, before QMap::value could
    // hand back a null function pointer to call.
    static const QMap<QString, bool (*)(const QString&)> checks{
        {"checkTelNumber", &KZExtension::checkTelNumber},
        {"checkPassword", &KZExtension::checkPassword},
        {"checkUserName", &KZExtension::checkUserName},
        {"checkUserIdCard", &KZExtension::checkUserIdCard},
        {"checkURL", &KZExtension::checkURL},
        {"checkEmail", &KZExtension::checkEmail},
    };
    QVERIFY(checks.contains(check));
    QCOMPARE(checks.value(check)(text), accepted);
}

// The arguments are text then pattern. A pattern that does not compile gives false even for
// identical text ("(" against "("). A valid pattern must cover the whole text, so "abc" does not
// match inside "xabcx".
void TestStrings::invalidPatternMatchesNothing() {
    QVERIFY(!KZExtension::checkPredicateStr("(", "("));
    QVERIFY(!KZExtension::checkPredicateStr("abc", "[a-"));
    QVERIFY(KZExtension::checkPredicateStr("abc", "a.c"));
    QVERIFY(!KZExtension::checkPredicateStr("xabcx", "abc"));
}

void TestStrings::urlDecoded_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("Chinese") << "%E4%B8%AD%E6%96%87"
                             << "中文";
    // Percent sequences are read as UTF-8 bytes, and hex digits may be lower case.
    QTest::newRow("lower-case hex") << "caf%c3%a9"
                                    << "café";
    QTest::newRow("blank") << "a%20b"
                           << "a b";
    // '+' stays '+', so it is not read as a blank.
    QTest::newRow("plus stays") << "a+b"
                                << "a+b";
    QTest::newRow("reserved characters") << "%3A%2F%2F%3F%26%3D%23%25"
                                         << "://?&=#%";
    // Decoding is a single pass: "%25" becomes "%", and the "%25" that results is not decoded
    // again.
    QTest::newRow("decoded once only") << "%2525"
                                       << "%25";
    // A '%' without two hex digits after it passes through unchanged.
    QTest::newRow("lone percent") << "100%"
                                  << "100%";
    QTest::newRow("percent and one digit") << "a%4"
                                           << "a%4";
    QTest::newRow("not hex") << "%zz%G1"
                             << "%zz%G1";
    // A cut-off UTF-8 sequence does not swallow the letter after it; the two stray bytes each
    // become U+FFFD.
    QTest::newRow("broken UTF-8 is replaced") << "a%E4%B8b"
                                              << "a\ufffd\ufffdb";
    QTest::newRow("lone continuation byte") << "%80"
                                            << "\ufffd";
    QTest::newRow("already decoded text") << "中文 text"
                                          << "中文 text";
    QTest::newRow("empty") << ""
                           << "";
}

void TestStrings::urlDecoded() {
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QCOMPARE(KZExtension::URLDecodedString(text), decoded);
}

void TestStrings::urlEncoded_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    // Every reserved character is encoded, including '%' itself. Only the unreserved set (letters,
    // digits, "-._~") stays as written.
    QTest::newRow("reserved characters") << "!*'();:@&=+$,/?%#[]"
                                         << "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D";
    QTest::newRow("unreserved stay") << "aZ09-._~"
                                     << "aZ09-._~";
    QTest::newRow("blank and Chinese") << "a 中"
                                       << "a%20%E4%B8%AD";
}

// The second compare checks that decoding the encoded text gives back the original, so the encoder
// and decoder agree.
void TestStrings::urlEncoded() {
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(KZExtension::URLEncodedString(text), encoded);
    QCOMPARE(KZExtension::URLDecodedString(encoded), text);
}

void TestStrings::parseURL_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("entries");
    // The nested page address, with its own '?' and '&', comes back whole as the url value rather
    // than split into id and from entries.
    QTest::newRow("page address with its own query")
        << "vexlo://vexlo.app/open?type=html5&url=https://www.vexlo.localhost/p?id=3&from=push"
        << QStringList{"type=html5", "url=https://www.vexlo.localhost/p?id=3&from=push"};
    QTest::newRow("native tab") << "vexlo://vexlo.app/open?type=native&url=account"
                                << QStringList{"type=native", "url=account"};
    QTest::newRow("no question mark") << "vexlo://vexlo.app/open" << QStringList{};
    // An item without '=' is dropped. "a=" keeps an empty value, "a=1=2" keeps only "1", and a
    // repeated key keeps its last value.
    QTest::newRow("item without value skipped") << "x://y?a=1&b" << QStringList{"a=1"};
    QTest::newRow("empty value kept") << "x://y?a=" << QStringList{"a="};
    QTest::newRow("second equals dropped") << "x://y?a=1=2" << QStringList{"a=1"};
    QTest::newRow("later item replaces") << "x://y?a=1&a=2" << QStringList{"a=2"};
    QTest::newRow("every further piece appended") << "x://y?type=t&u=v?w?z" << QStringList{"type=t", "u=v?w?z"};
    QTest::newRow("empty query") << "x://y?" << QStringList{};
    // Values are returned exactly as written, with no percent-decoding.
    QTest::newRow("not decoded") << "x://y?u=a%20b" << QStringList{"u=a%20b"};
}

void TestStrings::parseURL() {
    QFETCH(QString, url);
    QFETCH(QStringList, entries);
    const QMap<QString, QString> result = KZExtension::parseURL(url);
    QStringList got;
    // QMap iterates in key order, so each expected list is written sorted by key, e.g. "type"
    // before "url".
    for (auto it = result.cbegin(); it != result.cend(); ++it)
        got << it.key() + "=" + it.value();
    QCOMPARE(got, entries);
}

void TestStrings::unicodeLength_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    // The rows fit a count where each ASCII character weighs half and every other UTF-16 unit
    // weighs one, rounded up. "abc" is 1.5 and gives 2, "a中" is 1.5 and gives 2, and an emoji,
    // being two UTF-16 units, counts 2.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("two ASCII") << "ab" << 1;
    QTest::newRow("three ASCII") << "abc" << 2;
    QTest::newRow("two Chinese") << "中文" << 2;
    QTest::newRow("ASCII and Chinese") << "a中" << 2;
    QTest::newRow("surrogate pair counts twice") << "\U0001F600" << 2;
}

void TestStrings::unicodeLength() {
    QFETCH(QString, text);
    QFETCH(int, length);
    // unicodeLength returns std::size_t, hence the cast on the expected int.
    QCOMPARE(KZExtension::unicodeLength(text), std::size_t(length));
}

void TestStrings::binaryStringFromInt_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("bits");
    // Always 32 characters of two's complement, most significant bit first: 5 is 29 zeros then
    // "101", -1 is all ones, and the minimum is a 1 followed by 31 zeros.
    QTest::newRow("5") << 5 << QString(29, '0') + "101";
    QTest::newRow("0") << 0 << QString(32, '0');
    QTest::newRow("-1") << -1 << QString(32, '1');
    QTest::newRow("min") << std::numeric_limits<int>::min() << "1" + QString(31, '0');
    QTest::newRow("max") << std::numeric_limits<int>::max() << "0" + QString(31, '1');
}

void TestStrings::binaryStringFromInt() {
    QFETCH(int, value);
    QFETCH(QString, bits);
    QCOMPARE(KZExtension::binaryStringFromInt(value), bits);
}

void TestStrings::removingSpecialcharacter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("angle brackets") << "<abc>"
                                    << "abc";
    QTest::newRow("slash inside stays") << "a/b"
                                        << "a/b";
    QTest::newRow("all nine at the ends") << "[/\\:<>|\"]x y[/\\:<>|\"]"
                                          << "x y";
    QTest::newRow("only special") << "||::"
                                  << "";
    // Blanks are not stripped, and a blank at either end stops the stripping, so " <a> " comes
    // back unchanged.
    QTest::newRow("blanks are not special") << " <a> "
                                            << " <a> ";
    QTest::newRow("empty") << ""
                           << "";
}

void TestStrings::removingSpecialcharacter() {
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(KZExtension::removingSpecialcharacter(text), trimmed);
}

// dictionaryWithJsonString returns an empty optional when the text does not parse, trailing
// garbage included. A top-level array is accepted as well as an object.
void TestStrings::jsonString_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kind"); // "object", "array" or "" for nothing
    QTest::newRow("object") << R"({"code":0,"data":{"a":[1]}})"
                            << "object";
    QTest::newRow("list gives a list") << "[1,2]"
                                       << "array";
    QTest::newRow("unfinished object") << R"({"a":1)"
                                       << "";
    QTest::newRow("empty text") << ""
                                << "";
    // A null QString gives nothing, just as the empty string does.
    QTest::newRow("null text") << QString() << "";
    QTest::newRow("trailing garbage") << R"({"a":1}x)"
                                      << "";
}

void TestStrings::jsonString() {
    QFETCH(QString, text);
    QFETCH(QString, kind);
    const std::optional<QJsonValue> value = KZExtension::dictionaryWithJsonString(text);
    if (kind.isEmpty()) {
        QVERIFY(!value);
        return;
    }
    QVERIFY(value);
    QCOMPARE(value->isObject(), kind == "object");
    QCOMPARE(value->isArray(), kind == "array");
}

void TestStrings::dictionaryToJsonReadsBack() {
    const QJsonObject dictionary{{"content", "反馈内容 \"quoted\""}, {"phone", "13800138000"}};
    const QString json = KZExtension::dictionaryToJson(dictionary);
    // The output is multi-line and keeps Chinese as characters rather than escapes. Reading it
    // back must restore the object exactly, embedded quotes included.
    QVERIFY(json.contains('\n'));
    QVERIFY(json.contains("反馈内容"));
    // value_or turns a failed parse into an empty object, so the compare fails instead of reading
    // an empty optional.
    QCOMPARE(KZExtension::dictionaryWithJsonString(json).value_or(QJsonValue()).toObject(), dictionary);
}

VEXLO_TEST_CORE_MAIN(TestStrings)
#include "tst_strings.moc"
