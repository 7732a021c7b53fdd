/*
 * Checks the JSON reading rules, the amount format, the choice of error message from a service
 * answer, and paged list reading against table-driven rows. Each rule reads member "v" of an
 * object built by holder, so one row drives every rule, with the expected text, integer, flag,
 * list size and object size set side by side. A -1 size marks a row where that rule must throw
 * JsonTypeError instead of returning. The later tests feed parsed answers to
 * ApiClient::errorMessageOf and ListPage::read, then compare the chosen text, the row count, the
 * next page and whether the page answers the one asked for.
 */
#include "service/ApiClient.h"
#include "service/JsonRules.h"
#include "service/JsonTypeError.h"
#include "service/MoneyFormat.h"
#include "service/ListPage.h"

#include <QTest>

using namespace talvo;

// Registers std::optional<QString> with Qt's meta-type system so it can serve as a QTest data
// column and be read back with QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Parses inline JSON text for the tests that need a holder other than an object; parse throws on
// malformed text.
ordered_json parsed(const char* text)
{
    return ordered_json::parse(text);
}

// The input of every rule: one member "v" holding the JSON text, or an object without it when the text is empty.
ordered_json holder(const QByteArray& valueText)
{
    // Starts from an empty object, so a rule reading "v" from it sees the member as absent.
    ordered_json object = ordered_json::object();
    // Only an empty text leaves "v" out; the text "null" stores a JSON null, and both rows must
    // read the same.
    if (!valueText.isEmpty()) {
        // parse throws on malformed text, so every non-empty row value must be valid JSON.
        object["v"] = ordered_json::parse(valueText.constData());
    }
    return object;
}

} // namespace

class TestJsonRules : public QObject
{
    Q_OBJECT

private slots:
    // Every JSON type into every rule; "" stands for an absent member.
    void everyTypeIntoEveryRule_data()
    {
        // The QByteArray is parsed by holder, so rows give JSON source, and strings keep their
        // quotes, as in "\"0012\"".
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("listSize"); // -1: a type failure
        QTest::addColumn<int>("objectSize");

        // Shared by the "absent" and "null" rows, which expect identical results from every rule.
        const std::optional<QString> none;
        QTest::newRow("absent") << QByteArray() << none << qint64(0) << false << 0 << 0;
        QTest::newRow("null") << QByteArray("null") << none << qint64(0) << false << 0 << 0;
        // A JSON boolean reads as its text, but as integer 0; the flag is set only by JSON true.
        QTest::newRow("true") << QByteArray("true") << std::optional<QString>("true") << qint64(0) << true << -1 << -1;
        QTest::newRow("false") << QByteArray("false") << std::optional<QString>("false") << qint64(0) << false << -1
                               << -1;
        QTest::newRow("integer") << QByteArray("42") << std::optional<QString>("42") << qint64(42) << false << -1 << -1;
        QTest::newRow("negative integer")
            << QByteArray("-7") << std::optional<QString>("-7") << qint64(-7) << false << -1 << -1;
        // Fractions read as integer 0 even when whole, as "3.0" below, while the text keeps the
        // number as written.
        QTest::newRow("fraction") << QByteArray("12.5") << std::optional<QString>("12.5") << qint64(0) << false << -1
                                  << -1;
        QTest::newRow("whole fraction") << QByteArray("3.0") << std::optional<QString>("3.0") << qint64(0) << false
                                        << -1 << -1;
        // One past the signed range reads as integer 0 rather than wrapping, while the text keeps
        // all the digits.
        QTest::newRow("beyond 64 bits") << QByteArray("18446744073709551615")
                                        << std::optional<QString>("18446744073709551615") << qint64(0) << false << -1
                                        << -1;
        // The largest qint64 must come back exactly, so the limit itself is not treated as
        // overflow.
        QTest::newRow("largest 64-bit") << QByteArray("9223372036854775807")
                                        << std::optional<QString>("9223372036854775807")
                                        << std::numeric_limits<qint64>::max() << false << -1 << -1;
        // Digit-only text converts, leading zeros included: "0012" gives 12.
        QTest::newRow("numeric text with zeros")
            << QByteArray("\"0012\"") << std::optional<QString>("0012") << qint64(12) << false << -1 << -1;
        QTest::newRow("signed text") << QByteArray("\"-5\"") << std::optional<QString>("-5") << qint64(-5) << false
                                     << -1 << -1;
        // A leading plus or minus sign is accepted in numeric text, but a sign alone, as in the
        // next row, gives 0.
        QTest::newRow("plus text") << QByteArray("\"+5\"") << std::optional<QString>("+5") << qint64(5) << false << -1
                                   << -1;
        QTest::newRow("sign only") << QByteArray("\"-\"") << std::optional<QString>("-") << qint64(0) << false << -1
                                   << -1;
        QTest::newRow("fraction text") << QByteArray("\"12.5\"") << std::optional<QString>("12.5") << qint64(0) << false
                                       << -1 << -1;
        // Text with a leading blank is not trimmed before conversion, so " 12" reads as integer 0.
        QTest::newRow("spaced text") << QByteArray("\" 12\"") << std::optional<QString>(" 12") << qint64(0) << false
                                     << -1 << -1;
        QTest::newRow("empty text") << QByteArray("\"\"") << std::optional<QString>("") << qint64(0) << false << -1
                                    << -1;
        // Text spelling "true" does not set the flag, and "1" as text in the next row gives
        // integer 1 but still no flag.
        QTest::newRow("true as text") << QByteArray("\"true\"") << std::optional<QString>("true") << qint64(0) << false
                                      << -1 << -1;
        QTest::newRow("one as text") << QByteArray("\"1\"") << std::optional<QString>("1") << qint64(1) << false << -1
                                     << -1;
        QTest::newRow("arabic text") << QByteArray("\"مذخر\"") << std::optional<QString>(QStringLiteral("مذخر"))
                                     << qint64(0) << false << -1 << -1;
        // Lists and objects read as compact JSON text, with members kept in their written order.
        QTest::newRow("list") << QByteArray("[1,\"a\"]") << std::optional<QString>("[1,\"a\"]") << qint64(0) << false
                              << 2 << -1;
        QTest::newRow("empty list") << QByteArray("[]") << std::optional<QString>("[]") << qint64(0) << false << 0
                                    << -1;
        QTest::newRow("object") << QByteArray("{\"b\":1,\"a\":2}") << std::optional<QString>("{\"b\":1,\"a\":2}")
                                << qint64(0) << false << -1 << 2;
    }
    // Runs every rule against one row's holder, so a rule that changes one type's handling is
    // caught by the rows of all the other types.
    void everyTypeIntoEveryRule()
    {
        QFETCH(QByteArray, value);
        QFETCH(std::optional<QString>, text);
        QFETCH(qint64, integer);
        QFETCH(bool, flag);
        QFETCH(int, listSize);
        QFETCH(int, objectSize);

        const ordered_json object = holder(value);
        QCOMPARE(jsonText(object, "v"), text);
        // The default replaces only an absent or null member; an empty string is kept, so the
        // "empty text" row expects "" here.
        QCOMPARE(jsonText(object, "v", QStringLiteral("default")), text.value_or(QStringLiteral("default")));
        QCOMPARE(jsonInt(object, "v"), integer);
        QCOMPARE(jsonFlag(object, "v"), flag);
        // A negative expected size means the rule must throw JsonTypeError; absent and null both
        // give an empty list or object.
        if (listSize < 0) {
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, jsonList(object, "v"));
        } else {
            QCOMPARE(int(jsonList(object, "v").size()), listSize);
        }
        if (objectSize < 0) {
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, jsonObject(object, "v"));
        } else {
            const ordered_json read = jsonObject(object, "v");
            QVERIFY(read.is_object());
            QCOMPARE(int(read.size()), objectSize);
        }
    }

    void memberOfNonObjectIsTypeFailure()
    {
        // Reading a member of a holder that is not an object throws, whether the holder is text or
        // a list.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, jsonText(parsed("\"text\""), "v"));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, jsonInt(parsed("[1]"), "v"));
        // A null holder reads like an empty object, so chained reads of an absent parent stay absent.
        QCOMPARE(jsonText(ordered_json(), "v"), std::nullopt);
    }

    void objectKeepsMemberOrder()
    {
        // ordered_json keeps insertion order, so the dump shows z, a, m as written and not sorted.
        const ordered_json read = jsonObject(parsed(R"({"o":{"z":1,"a":2,"m":3}})"), "o");
        QCOMPARE(QByteArray::fromStdString(read.dump()), QByteArray(R"({"z":1,"a":2,"m":3})"));
    }

    void formatIqd_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("expected");
        // Groups of three digits are split by commas from the right, then the currency suffix
        // follows after a space: 1250000 gives "1,250,000".
        QTest::newRow("zero") << qint64(0) << QStringLiteral("0 د.ع");
        QTest::newRow("100") << qint64(100) << QStringLiteral("100 د.ع");
        QTest::newRow("950") << qint64(950) << QStringLiteral("950 د.ع");
        QTest::newRow("1000") << qint64(1000) << QStringLiteral("1,000 د.ع");
        QTest::newRow("100000") << qint64(100000) << QStringLiteral("100,000 د.ع");
        QTest::newRow("1250000") << qint64(1250000) << QStringLiteral("1,250,000 د.ع");
        QTest::newRow("-1500") << qint64(-1500) << QStringLiteral("-1,500 د.ع");
        // The minus sign stays in front of the grouped digits, and three digits get no comma.
        QTest::newRow("-999") << qint64(-999) << QStringLiteral("-999 د.ع");
        // The magnitude of the smallest qint64 is one past the largest, so this row checks the
        // sign is handled without overflow.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min()
                                  << QStringLiteral("-9,223,372,036,854,775,808 د.ع");
    }
    void formatIqd()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, expected);
        QCOMPARE(talvo::formatIqd(amount), expected);
    }

    void errorMessageOf_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QString fallback = QStringLiteral("احتياطي");
        // Takes the first entry of the first field's list in "errors", ahead of "message".
        QTest::newRow("first text of first field")
            << QByteArray(R"({"message":"m","errors":{"phone":["p1","p2"],"password":["w1"]}})")
            << QStringLiteral("p1");
        // Fields are taken in the order the answer lists them, which ordered_json keeps: zeta
        // comes before alpha.
        QTest::newRow("first field in answer order, not sorted")
            << QByteArray(R"({"errors":{"zeta":["z"],"alpha":["a"]}})") << QStringLiteral("z");
        // A field holding a single text instead of a list is skipped, and "message" is used.
        QTest::newRow("field mapped to a single text")
            << QByteArray(R"({"message":"m","errors":{"phone":"p"}})") << QStringLiteral("m");
        QTest::newRow("empty list for the field, no message") << QByteArray(R"({"errors":{"phone":[]}})") << fallback;
        // Only the first field is examined: an empty list there falls back to "message" even
        // though a later field has text.
        QTest::newRow("empty list for the first field only")
            << QByteArray(R"({"message":"m","errors":{"phone":[],"password":["w"]}})") << QStringLiteral("m");
        QTest::newRow("errors as empty list, message null")
            << QByteArray(R"({"errors":[],"message":null})") << fallback;
        QTest::newRow("errors as empty object") << QByteArray(R"({"errors":{},"message":"m"})") << QStringLiteral("m");
        // A number as the first entry is turned into its text: 5 gives "5", while null falls back
        // to "message".
        QTest::newRow("number as first text") << QByteArray(R"({"errors":{"qty":[5]}})") << QStringLiteral("5");
        QTest::newRow("null as first text")
            << QByteArray(R"({"message":"m","errors":{"qty":[null]}})") << QStringLiteral("m");
        // An empty "message" is returned as it is, so the fallback is used only when "message" is
        // absent or null.
        QTest::newRow("empty message kept") << QByteArray(R"({"message":""})") << QString();
        QTest::newRow("numeric message") << QByteArray(R"({"message":12})") << QStringLiteral("12");
        QTest::newRow("nothing") << QByteArray(R"({})") << fallback;
        QTest::newRow("arabic") << QByteArray(R"({"errors":{"phone":["رقم الهاتف مطلوب."]}})")
                                << QStringLiteral("رقم الهاتف مطلوب.");
    }
    void errorMessageOf()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const ordered_json decoded = ordered_json::parse(body.constData());
        // The same fallback text is passed as the rows' fallback value, so a row expecting it
        // proves nothing else was chosen.
        QCOMPARE(ApiClient::errorMessageOf(decoded, QStringLiteral("احتياطي")), expected);
    }

    // Where a page stands, and whether it answers the page that was asked for.
    void listPage_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("asked");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("nextPage"); // 0: no next page
        QTest::addColumn<bool>("answersAsked");
        // Without "current_page" the answer counts as one page: there is no next page, and it
        // answers any page asked.
        QTest::newRow("unpaged list") << QByteArray(R"({"data":[1,2]})") << 1LL << 2 << 0LL << true;
        QTest::newRow("first of two") << QByteArray(R"({"data":[1],"current_page":1,"last_page":2})") << 1LL << 1
                                      << 2LL << true;
        // Page numbers given as text are read by the same rules as jsonInt: "2" and "3" give 2 and
        // 3.
        QTest::newRow("numbers as text") << QByteArray(R"({"data":[],"current_page":"2","last_page":"3"})") << 2LL
                                         << 0 << 3LL << true;
        // The next page is current plus one only while current is below last: current 1 with last
        // 2 gives 2, while 2 of 2 gives none.
        QTest::newRow("last page") << QByteArray(R"({"data":[1],"current_page":2,"last_page":2})") << 2LL << 1 << 0LL
                                   << true;
        // A current page past the last one also gives no next page rather than looping back.
        QTest::newRow("last before current")
            << QByteArray(R"({"data":[],"current_page":4,"last_page":1})") << 4LL << 0 << 0LL << true;
        // Asked for page 2 but told current is 1, the answer does not answer the request, though
        // it still reports next page 2.
        QTest::newRow("page ignored by the service")
            << QByteArray(R"({"data":[1],"current_page":1,"last_page":3})") << 2LL << 1 << 2LL << false;
    }

    void listPage()
    {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, asked);
        QFETCH(int, rows);
        QFETCH(qint64, nextPage);
        QFETCH(bool, answersAsked);
        const auto page = ListPage<qint64>::read(ordered_json::parse(answer.constData()),
                                                 [](const ordered_json& element) { return jsonInt(element); });
        QCOMPARE(page.items.size(), rows);
        QCOMPARE(page.page.hasNext() ? page.page.nextPage() : 0, nextPage);
        QCOMPARE(page.answers(asked), answersAsked);
    }

    void pageQueryLeavesTheFirstPageUnchanged()
    {
        const QueryItems status{{QStringLiteral("status"), QStringLiteral("submitted")}};
        // Page 1 adds nothing to the query, so the first page's query equals the plain one.
        QCOMPARE(PageInfo::withPage(status, 1), status);
        // A later page is appended after the existing items, and formEncode joins them with "&".
        QCOMPARE(ApiClient::formEncode(PageInfo::withPage(status, 3)), QByteArray("status=submitted&page=3"));
        QCOMPARE(PageInfo::withPage({}, 1), QueryItems());
    }
};

QTEST_GUILESS_MAIN(TestJsonRules)
#include "tst_JsonRules.moc"
