/*
 * Table-driven checks of three pieces. BridgeUrlParser::parse splits bridge text into a "JSAction"
 * entry plus query pairs. BridgeUrlParser::params reads a JSON object out of the "params" entry of
 * that map. BridgeCallbackScript checks callback names and builds the script that calls one with
 * arguments. The rows themselves pin down the splitting, decoding and escaping rules, including
 * the inputs that must be refused.
 */
#include "support/TestSupport.h"
#include "web/BridgeCallbackScript.h"
#include "web/BridgeUrlParser.h"

#include <QtTest>

using vexlo::BridgeCallbackScript;
using vexlo::BridgeUrlParser;

using Dict = QMap<QString, QString>;
// Registers the map type so it can be a QTest column.
Q_DECLARE_METATYPE(Dict)

class TestBridgeParser : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Dict>("expected");
        // From the rows: the action is the text before the first '#' or '?', and an empty text
        // still yields an empty JSAction. After '?', items split on '&', and each item needs an
        // '='. The key is the piece before the first '=', and the value is the piece after it up
        // to any next '='. A repeated key keeps its last value.
        QTest::newRow("action only") << "financing" << Dict{{"JSAction", "financing"}};
        QTest::newRow("empty text keeps an empty action") << "" << Dict{{"JSAction", ""}};
        QTest::newRow("action with a path") << "jump/help" << Dict{{"JSAction", "jump/help"}};
        QTest::newRow("fragment cut from the action") << "goBack#top?a=1" << Dict{{"JSAction", "goBack"}, {"a", "1"}};
        QTest::newRow("two = keep the middle piece") << "x?a=1=2" << Dict{{"JSAction", "x"}, {"a", "1"}};
        QTest::newRow("item without = ignored") << "x?flag&b=2" << Dict{{"JSAction", "x"}, {"b", "2"}};
        QTest::newRow("later key wins") << "x?a=1&a=2" << Dict{{"JSAction", "x"}, {"a", "2"}};
        // Everything after a second '?', including "&c=3", is dropped, so only a=1 survives.
        QTest::newRow("text after a second ? ignored") << "x?a=1?b=2&c=3" << Dict{{"JSAction", "x"}, {"a", "1"}};
        QTest::newRow("empty value kept") << "x?a=" << Dict{{"JSAction", "x"}, {"a", ""}};
        // parse never percent-decodes; decoding is left to params().
        QTest::newRow("values stay encoded")
            << "logout?params=%7B%22callback%22%3A%22cb%22%7D"
            << Dict{{"JSAction", "logout"}, {"params", "%7B%22callback%22%3A%22cb%22%7D"}};
        QTest::newRow("site path with query") << "cfconsumeraccount/recharge?nativepage=1"
                                              << Dict{{"JSAction", "cfconsumeraccount/recharge"}, {"nativepage", "1"}};
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(Dict, expected);
        QCOMPARE(BridgeUrlParser::parse(text), expected);
    }

    void params_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("callback");
        // The params value may be percent-encoded or raw, and it must decode to a JSON object.
        // Broken JSON, an array or a bare number all give no value.
        QTest::newRow("encoded object") << "params=%7B%22callback%22%3A%22done%22%7D" << true << "done";
        QTest::newRow("raw object") << "params={\"callback\":\"done\"}" << true << "done";
        // Percent-encoded bytes are read as UTF-8, so the three escaped bytes become one Chinese
        // character.
        QTest::newRow("object with encoded utf-8")
            << "params=%7B%22callback%22%3A%22%E5%AE%8C%22%7D" << true << QStringLiteral("完");
        QTest::newRow("absent") << "other=1" << false << "";
        QTest::newRow("not json") << "params=%7Bcallback" << false << "";
        QTest::newRow("a list is not an object") << "params=%5B1%2C2%5D" << false << "";
        QTest::newRow("a number is not an object") << "params=12" << false << "";
    }
    void params() {
        QFETCH(QString, query);
        QFETCH(bool, present);
        QFETCH(QString, callback);
        // The query is put after an action so that parse builds the same map params() reads in
        // real use.
        const auto object = BridgeUrlParser::params(BridgeUrlParser::parse("logout?" + query));
        QCOMPARE(object.has_value(), present);
        if (present)
            QCOMPARE(object->value("callback").toString(), callback);
    }

    void callbackName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        // Accepted names are dot-separated parts, each starting with a letter, '$' or '_'. An
        // empty part (trailing dot), a leading digit, brackets, parentheses, spaces, ';' and a
        // trailing newline are all refused.
        QTest::newRow("plain") << "onLogout" << true;
        QTest::newRow("dotted") << "app.bridge.done" << true;
        QTest::newRow("dollar and underscore") << "$_cb1" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("leading digit") << "1cb" << false;
        QTest::newRow("call inside") << "alert(1)" << false;
        QTest::newRow("statement") << "cb;document.cookie" << false;
        QTest::newRow("trailing dot") << "cb." << false;
        QTest::newRow("space") << "cb x" << false;
        QTest::newRow("newline after name") << "cb\n" << false;
        QTest::newRow("bracket access") << "window['cb']" << false;
    }
    void callbackName() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(BridgeCallbackScript::isCallbackName(name), accepted);
        // call() must refuse exactly the names isCallbackName rejects.
        QCOMPARE(BridgeCallbackScript::call(name).has_value(), accepted);
    }

    void callArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("script");
        QTest::newRow("no arguments") << QStringList{} << "cb()";
        // An argument that parses as one JSON value is inserted in compact form. Anything else
        // becomes a quoted, escaped string, so "1);alert(...)" or "1, 2" cannot become extra code
        // or extra arguments. Several arguments are joined with ", ".
        QTest::newRow("json object re-serialised")
            << QStringList{"{ \"code\" : 0, \"msg\" : \"ok\" }"} << "cb({\"code\":0,\"msg\":\"ok\"})";
        QTest::newRow("json number") << QStringList{"12"} << "cb(12)";
        QTest::newRow("plain text quoted") << QStringList{"hello"} << "cb(\"hello\")";
        QTest::newRow("script text stays a string")
            << QStringList{"1);alert(document.cookie"} << "cb(\"1);alert(document.cookie\")";
        QTest::newRow("quotes and line breaks escaped") << QStringList{"a\"b\nc"} << "cb(\"a\\\"b\\nc\")";
        QTest::newRow("two values in one argument stay text") << QStringList{"1, 2"} << "cb(\"1, 2\")";
        QTest::newRow("two arguments") << QStringList{"1", "x"} << "cb(1, \"x\")";
    }
    void callArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, script);
        // value_or(QString()) makes a refused call compare as an empty script rather than crash on
        // dereference.
        QCOMPARE(BridgeCallbackScript::call("cb", arguments).value_or(QString()), script);
    }
};

VEXLO_TEST_CORE_MAIN(TestBridgeParser)
#include "tst_bridge_parser.moc"
