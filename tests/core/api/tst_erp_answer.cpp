// The ERP answer reader: every reading rule on the values the ERP is known to send, the duplicates
// each key rule can see, and reading down through nested objects.

#include "core/api/erp_answer.h"

#include <QtTest>

#include <cmath>

using namespace valtora;
using Json = nlohmann::ordered_json;

// These rule types and the whole reading travel through QTest columns, which store values by meta
// type. The declarations stand outside any namespace and before the first addColumn that uses
// them.
Q_DECLARE_METATYPE(valtora::ErpKeyMatch)
Q_DECLARE_METATYPE(valtora::ErpDuplicateKeys)
Q_DECLARE_METATYPE(valtora::ErpBooleans)
Q_DECLARE_METATYPE(valtora::ErpNumbers)
Q_DECLARE_METATYPE(valtora::ErpTexts)
Q_DECLARE_METATYPE(valtora::ErpAnswerReading)

namespace {

// The answer {"v": value}; an empty value text leaves "v" out, so reading it finds nothing.
Json holding(const QString& value)
{
    if (value.isEmpty()) return Json::object();
    // The value is pasted in unquoted, so it must be valid JSON itself: 1.0 gives {"v": 1.0}, and
    // a text has to bring its own quotes.
    return Json::parse("{\"v\": " + value.toStdString() + "}");
}

// Marks an expected absence in text columns. The parentheses make it invalid JSON, so it cannot be
// mistaken for a dumped entry, not even for "null".
const QString missing = QStringLiteral("(missing)");

} // namespace

// A slot ending in _data fills the table for the slot of the same name. The nested-object test has
// no table, since its checks share one answer.
class TestErpAnswer : public QObject {
    Q_OBJECT

private slots:
    void findsKeys_data();
    void findsKeys();
    void readsBooleans_data();
    void readsBooleans();
    void readsNumbers_data();
    void readsNumbers();
    void readsTexts_data();
    void readsTexts();
    void readsDownNestedObjectsAndAlternativeKeys();
    void eachClientReadsByItsNamedRules_data();
    void eachClientReadsByItsNamedRules();
};

// Combines how a key is matched with which entry is taken when several match. The bodies give
// twins different values, so the found value tells which entry was chosen.
void TestErpAnswer::findsKeys_data()
{
    QTest::addColumn<ErpKeyMatch>("keys");
    QTest::addColumn<ErpDuplicateKeys>("duplicates");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("found"); // the entry's JSON text, or (missing)

    // Short local names keep a row's rule, body and expectation readable together.
    const auto exact = ErpKeyMatch::exact;
    const auto noCase = ErpKeyMatch::withoutCase;
    const auto loose = ErpKeyMatch::withoutCaseAndUnderscores;
    const auto first = ErpDuplicateKeys::firstWins;
    const auto last = ErpDuplicateKeys::lastWins;
    // Prefers the spelling asked for and falls back to the first match if that spelling is not
    // there.
    const auto spelt = ErpDuplicateKeys::exactThenFirst;

    // clang-format off
    QTest::newRow("exact: same spelling") << exact << first << R"({"invoiceNo":1})" << "invoiceNo" << "1";
    QTest::newRow("exact: other case is not the key") << exact << first << R"({"InvoiceNo":1})" << "invoiceNo"
                                                       << missing;
    QTest::newRow("without case: capitals") << noCase << first << R"({"INVOICENO":1})" << "invoiceNo" << "1";
    // Ignoring case alone keeps underscores significant: "invoice_no" and "invoiceno" stay
    // different keys.
    QTest::newRow("without case: underscores still count")
        << noCase << first << R"({"invoice_no":1})" << "invoiceNo" << missing;
    // In UTF-8, É and é are two bytes each and outside ASCII, so lowering only A to Z would miss
    // this match.
    QTest::newRow("without case: accented capitals") << noCase << first << R"({"ÉTAT":1})" << "état" << "1";
    QTest::newRow("without underscores: snake case") << loose << first << R"({"invoice_no":1})" << "invoiceNo"
                                                     << "1";
    // Underscores are ignored on both sides: "IBTNO" and the wanted "ibt_no" both come down to
    // "ibtno".
    QTest::newRow("without underscores: wanted key has them")
        << loose << first << R"({"IBTNO":1})" << "ibt_no" << "1";
    // Leading, doubled and trailing underscores vanish alike, leaving "invoiceno".
    QTest::newRow("without underscores: around the word") << loose << first << R"({"_Invoice__No_":1})" << "invoiceNo" << "1";
    // The whole key has to match, not its beginning: "invoicenos" is longer than "invoiceno".
    QTest::newRow("without underscores: longer key") << loose << first << R"({"invoice_nos":1})" << "invoiceNo" << missing;
    QTest::newRow("without underscores: accented capitals") << loose << first << R"({"ÉTAT_NO":1})" << "étatNo" << "1";
    QTest::newRow("without underscores: other word") << loose << first << R"({"invoice_nr":1})" << "invoiceNo"
                                                     << missing;

    // Keys spelt differently that match the same wanted key.
    const QString caseTwins = R"({"invoiceNo":1,"INVOICENO":2})";
    // The wanted spelling stands second with value 2, yet position decides and gives 1.
    QTest::newRow("first wins over a later exact spelling") << noCase << first << caseTwins << "INVOICENO" << "1";
    // The mirror case: the exact spelling comes first with 1, but the later twin gives 2.
    QTest::newRow("last wins over an earlier exact spelling") << noCase << last << caseTwins << "invoiceNo" << "2";
    // With the entries swapped, the last one holds 1. Together with the row above, this rules out
    // a preference for either spelling.
    QTest::newRow("last wins: order, not spelling") << noCase << last << R"({"INVOICENO":2,"invoiceNo":1})"
                                                    << "INVOICENO" << "1";
    // The exact spelling is found although a case twin comes before it, so a search under this
    // rule cannot stop at the first loose match.
    QTest::newRow("exact spelling wins though later")
        << noCase << spelt << R"({"INVOICENO":1,"invoiceNo":2})" << "invoiceNo" << "2";
    QTest::newRow("no exact spelling: the first") << noCase << spelt << R"({"INVOICENO":1,"InvoiceNo":2})"
                                                  << "invoiceNo" << "1";
    const QString snakeTwins = R"({"invoice_no":1,"invoiceNo":2})";
    QTest::newRow("underscore twins: first") << loose << first << snakeTwins << "invoiceNo" << "1";
    // Same body and wanted key as the row below; only the duplicate rule changes the result from 1
    // to 2.
    QTest::newRow("underscore twins: last") << loose << last << snakeTwins << "invoice_no" << "2";
    QTest::newRow("underscore twins: exact spelling") << loose << spelt << snakeTwins << "invoice_no" << "1";
    // The same spelling twice is the parser's: first place, last value.
    QTest::newRow("same spelling twice: last value") << exact << first << R"({"a":1,"a":2})" << "a" << "2";
    // The parser has already merged the two "a" entries into {"a":2,"A":3} before the search
    // starts. The first match for "A" is therefore "a" with its later value 2.
    QTest::newRow("same spelling twice, then a case twin: first place")
        << noCase << first << R"({"a":1,"A":3,"a":2})" << "A" << "2";
    // In the merged object "A" stands last, so 3 is found although "a":2 comes later in the text.
    QTest::newRow("same spelling twice, then a case twin: last")
        << noCase << last << R"({"a":1,"A":3,"a":2})" << "a" << "3";

    // A key holding null is found, so the result is the entry null and not an absence.
    QTest::newRow("null is an entry") << noCase << first << R"({"A":null})" << "a" << "null";
    // dump() writes compact JSON, so an expected object must be written without blanks.
    QTest::newRow("nested object as the entry") << noCase << first << R"({"Header":{"no":1}})" << "header"
                                                << R"({"no":1})";
    QTest::newRow("empty object") << noCase << first << "{}" << "a" << missing;
    // Elements of an array are not searched, even when one of them is an object with the key.
    QTest::newRow("array is no object") << noCase << first << R"([{"a":1}])" << "a" << missing;
    // The text equals the wanted key, but a value that is no object has no entries to find.
    QTest::newRow("text is no object") << loose << first << R"("a")" << "a" << missing;
    QTest::newRow("null is no object") << exact << first << "null" << "a" << missing;
    // clang-format on
}

// Looks the key up in two ways, through the static find and through operator[], and expects both
// to reach the same entry.
void TestErpAnswer::findsKeys()
{
    QFETCH(ErpKeyMatch, keys);
    QFETCH(ErpDuplicateKeys, duplicates);
    QFETCH(QString, body);
    QFETCH(QString, key);
    QFETCH(QString, found);

    ErpAnswerReading reading;
    reading.keys = keys;
    reading.duplicates = duplicates;
    const Json answer = Json::parse(body.toStdString());
    const std::string wanted = key.toStdString();

    // The result points into answer, or is null when nothing matches, so answer has to outlive it.
    const Json* entry = ErpAnswer::find(answer, wanted, reading);
    QCOMPARE(entry ? QString::fromStdString(entry->dump()) : missing, found);
    const ErpAnswer read = ErpAnswer(answer, reading)[wanted];
    // Compares addresses, not values: operator[] must lead to the entry itself and not to a copy,
    // and to a null pointer when the key is absent.
    QCOMPARE(read.get(), entry);
}

// Pairs 19 values with the three boolean rules, which makes 57 rows. A value is written once with
// its three expected results, so the rules can be compared side by side.
void TestErpAnswer::readsBooleans_data()
{
    QTest::addColumn<ErpBooleans>("rule");
    QTest::addColumn<QString>("value"); // JSON text; empty: no such key
    QTest::addColumn<bool>("expected");

    // The three flags are the expected results in the order in which the loop below adds the
    // rules.
    struct Case {
        const char* name;
        const char* value;
        bool trueOnly;
        bool oneOrText;
        bool wholeOne;
    };
    // The middle rule takes a number equal to 1 and exactly the text "true", so 1.5 and "TRUE"
    // fail. The last one looks at the whole part, so 1.5 counts as 1, and it trims texts: " 1 "
    // passes, but "1.0" and "true" do not.
    const Case cases[] = {
        {"true", "true", true, true, true},
        {"false", "false", false, false, false},
        {"number 1", "1", false, true, true},
        {"number 1.0", "1.0", false, true, true},
        {"number 1.5", "1.5", false, false, true},
        {"number 0", "0", false, false, false},
        {"number 2", "2", false, false, false},
        {"number -1", "-1", false, false, false},
        {"text true", "\"true\"", false, true, false},
        {"text TRUE", "\"TRUE\"", false, false, false},
        {"text True", "\"True\"", false, false, false},
        {"text 1", "\"1\"", false, false, true},
        {"text 1 in blanks", "\" 1 \"", false, false, true},
        {"text 1.0", "\"1.0\"", false, false, false},
        {"text yes", "\"yes\"", false, false, false},
        {"null", "null", false, false, false},
        {"missing", "", false, false, false},
        {"object", "{\"v\":true}", false, false, false},
        {"array", "[true]", false, false, false},
    };
    for (const Case& c : cases) {
        // The rule is part of the row name, so the three rows of one value stay distinct in the
        // test output.
        QTest::addRow("JSON true only: %s", c.name) << ErpBooleans::jsonTrueOnly << c.value << c.trueOnly;
        QTest::addRow("true, 1 or \"true\": %s", c.name) << ErpBooleans::trueOneOrTrueText << c.value << c.oneOrText;
        QTest::addRow("true or whole 1: %s", c.name) << ErpBooleans::trueOrWholeOne << c.value << c.wholeOne;
    }
}

void TestErpAnswer::readsBooleans()
{
    QFETCH(ErpBooleans, rule);
    QFETCH(QString, value);
    QFETCH(bool, expected);

    ErpAnswerReading reading;
    reading.booleans = rule;
    const Json answer = holding(value);
    // Reading a boolean gives false for null, objects, arrays and a missing key. For the object
    // row the inner "v" is true, but it is not looked into.
    QCOMPARE(ErpAnswer(answer, reading)["v"].boolean(), expected);
}

// Expects each value twice, as an exact decimal and as a double, under both number rules.
void TestErpAnswer::readsNumbers_data()
{
    QTest::addColumn<ErpNumbers>("rule");
    QTest::addColumn<QString>("value");   // JSON text; empty: no such key
    QTest::addColumn<QString>("decimal"); // the exact decimal's text, or (missing)
    QTest::addColumn<double>("real");     // NAN: none

    // The expected results are those of the more generous rule; textual says whether they
    // disappear when only JSON numbers count.
    struct Case {
        const char* name;
        const char* value;
        const char* decimal; // nullptr: none
        double real;         // NAN: none
        bool textual;        // read only when numeric text counts
    };
    // Decimals are compared by their printed form, which drops closing zeros and exponents:
    // "12.50" gives 12.5 and 1.5e3 gives 1500. The largest unsigned value has 20 digits, more than
    // a double holds, so only the decimal keeps them. The texts "nan" and "inf" are refused
    // although common number parsers accept them.
    const Case cases[] = {
        {"integer", "12", "12", 12, false},
        {"negative integer", "-3", "-3", -3, false},
        {"largest unsigned", "18446744073709551615", "18446744073709551615", 18446744073709551615.0, false},
        {"fraction exactly as written", "2.675", "2.675", 2.675, false},
        {"a tenth", "0.1", "0.1", 0.1, false},
        {"exponent", "1.5e3", "1500", 1500, false},
        {"text", "\"12.50\"", "12.5", 12.5, true},
        {"text in blanks", "\"  12.5 \"", "12.5", 12.5, true},
        {"negative text", "\"-0.25\"", "-0.25", -0.25, true},
        {"text with exponent", "\"2E+2\"", "200", 200, true},
        {"empty text", "\"\"", nullptr, NAN, true},
        {"blank text", "\"   \"", nullptr, NAN, true},
        {"words", "\"twelve\"", nullptr, NAN, true},
        {"decimal comma", "\"12,5\"", nullptr, NAN, true},
        {"not a number as text", "\"nan\"", nullptr, NAN, true},
        {"infinity as text", "\"inf\"", nullptr, NAN, true},
        {"true", "true", nullptr, NAN, false},
        {"null", "null", nullptr, NAN, false},
        {"missing", "", nullptr, NAN, false},
        {"object", "{\"v\":1}", nullptr, NAN, false},
        {"array", "[1]", nullptr, NAN, false},
    };
    for (const Case& c : cases) {
        // A null pointer in the table becomes the marker for a missing value.
        const QString decimal = c.decimal ? QString::fromLatin1(c.decimal) : missing;
        QTest::addRow("numbers or numeric text: %s", c.name)
            << ErpNumbers::jsonOrNumericText << c.value << decimal << c.real;
        // Under this rule a numeric text such as "12.50" turns into no value, while 12 reads as
        // before.
        QTest::addRow("JSON numbers only: %s", c.name)
            << ErpNumbers::jsonOnly << c.value << (c.textual ? missing : decimal) << (c.textual ? double(NAN) : c.real);
    }
}

void TestErpAnswer::readsNumbers()
{
    QFETCH(ErpNumbers, rule);
    QFETCH(QString, value);
    QFETCH(QString, decimal);
    QFETCH(double, real);

    ErpAnswerReading reading;
    reading.numbers = rule;
    const Json answer = holding(value);
    const ErpAnswer entry = ErpAnswer(answer, reading)["v"];

    // An empty optional means that no number could be read; it is mapped to the same marker as in
    // the table.
    const std::optional<Decimal> readDecimal = entry.decimal();
    QCOMPARE(readDecimal ? QString::fromStdString(readDecimal->toString()) : missing, decimal);
    const std::optional<double> readReal = entry.real();
    // NaN stands for "no value expected", so the optional is tested for being empty instead of
    // being compared with NaN.
    if (std::isnan(real)) {
        // value_or lets the message be built even when the optional is empty, as it should be
        // here.
        QVERIFY2(!readReal, qPrintable(QStringLiteral("read as %1").arg(readReal.value_or(0))));
    } else {
        // QVERIFY leaves the function on failure, so the dereference below is not reached without
        // a value.
        QVERIFY(readReal.has_value());
        // QCOMPARE allows a tiny relative difference between doubles; the exact digits are checked
        // through the decimal above.
        QCOMPARE(*readReal, real);
    }
}

void TestErpAnswer::readsTexts_data()
{
    QTest::addColumn<ErpTexts>("rule");
    QTest::addColumn<QString>("value"); // JSON text; empty: no such key
    QTest::addColumn<QString>("expected");

    const auto trimmed = ErpTexts::trimmed;
    const auto asWritten = ErpTexts::asWritten;
    // clang-format off
    QTest::newRow("trimmed: blanks around") << trimmed << "\"  INV 1 \\t\"" << "INV 1";
    // The doubled backslash leaves \t for the JSON parser, which turns it into a tab. The expected
    // text holds a real tab.
    QTest::newRow("as written: blanks around") << asWritten << "\"  INV 1 \\t\"" << "  INV 1 \t";
    QTest::newRow("trimmed: integer") << trimmed << "12" << "12";
    // A number is given as its JSON text, so 12.5 comes back with its fraction.
    QTest::newRow("as written: fraction") << asWritten << "12.5" << "12.5";
    QTest::newRow("trimmed: boolean") << trimmed << "true" << "true";
    // An object is read as its compact JSON text, so the blank after the colon is gone.
    QTest::newRow("trimmed: object") << trimmed << R"({"a": 1})" << R"({"a":1})";
    QTest::newRow("trimmed: accents") << trimmed << "\" Peña \"" << "Peña";
    // Null gives an empty text and not the word null. The last row expects the same for a missing
    // key, so callers that must tell the two apart need isNull or isMissing.
    QTest::newRow("trimmed: null") << trimmed << "null" << "";
    QTest::newRow("as written: null") << asWritten << "null" << "";
    QTest::newRow("trimmed: missing") << trimmed << "" << "";
    // clang-format on
}

void TestErpAnswer::readsTexts()
{
    QFETCH(ErpTexts, rule);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    ErpAnswerReading reading;
    reading.texts = rule;
    const Json answer = holding(value);
    // Only the text rule is set above; the other rules of the reading keep their defaults.
    QCOMPARE(ErpAnswer(answer, reading)["v"].text(), expected);
}

// Follows one answer downwards under the returns rules, then reads it again under the transfer
// rules to show that the rules are carried along to nested entries.
void TestErpAnswer::readsDownNestedObjectsAndAlternativeKeys()
{
    const Json answer = Json::parse(R"({
        "Header": {"invoice_no": " INV-7 ", "Totals": {"TotalAt": "115.00"}},
        "items": [{"id": 1}],
        "empty": null
    })");
    const ErpAnswer returns(answer, ErpAnswerReading::returns());

    // "header" finds "Header", so these rules ignore case. The first alternative does not match
    // because of the underscore, the second does, and the text loses its blanks.
    QCOMPARE(returns["header"].firstOf({"invoiceNo", "invoice_no"}).text(), QStringLiteral("INV-7"));
    // Decimals are compared by value, so the text "115.00" equals 115.
    QCOMPARE(returns["header"]["totals"]["totalAt"].decimal(), Decimal::parse("115"));
    // The first alternative that is present wins, null or not.
    QVERIFY(returns.firstOf({"empty", "items"}).isNull());
    // The null entry counts as present: it ends the search, and items is not tried.
    QVERIFY(!returns.firstOf({"empty", "items"}).isMissing());
    // A key that is not there is passed over, so the array under items is returned.
    QVERIFY(returns.firstOf({"absent", "items"}).get()->is_array());

    // Reading on from nothing, or through a value that is no object, stays nothing.
    QVERIFY(returns["absent"]["deeper"]["still"].isMissing());
    // items is an array, and its first element does have an "id". A lookup by key does not step
    // into elements.
    QVERIFY(returns["items"]["id"].isMissing());
    QVERIFY(returns["header"]["invoice_no"]["x"].isMissing());
    // Reading a value from nothing yields the empty result of its type: an empty text, false or no
    // decimal.
    QCOMPARE(returns["absent"].text(), QString());
    QVERIFY(!returns["absent"].boolean());
    QVERIFY(!returns["absent"].decimal());

    // The same answer under the transfer rules finds the key without its underscore.
    const ErpAnswer transfers(answer, ErpAnswerReading::transfers());
    // Matches "invoice_no", since the transfer rules ignore underscores as well as case.
    QCOMPARE(transfers["header"]["invoiceNo"].text(), QStringLiteral("INV-7"));
    // The same lookup under the returns rules keeps the underscore significant and finds nothing.
    QVERIFY(returns["header"]["invoiceNo"].isMissing());
}

// Pins the named sets of rules by what they make of one shared body. "A" means that case is
// ignored and the first match wins. "B" comes from an exact match, from preferring the exact
// spelling, or from taking the last match without case. "C" would need ignored underscores
// together with the last match.
void TestErpAnswer::eachClientReadsByItsNamedRules_data()
{
    QTest::addColumn<ErpAnswerReading>("reading");
    QTest::addColumn<QString>("invoiceNo"); // of "INVOICENO": "A", "invoiceNo": "B", "invoice_no": "C"
    QTest::addColumn<bool>("trueText");     // "true"
    QTest::addColumn<bool>("oneText");      // "1"
    QTest::addColumn<bool>("oneNumber");    // 1
    QTest::addColumn<QString>("amount");    // " 12.5 "
    QTest::addColumn<QString>("name");      // "  Ana "

    // In the amount column this means that numeric text is not read as a number.
    const QString none = missing;
    // clang-format off
    QTest::newRow("transfers")              << ErpAnswerReading::transfers()            << "A" << true  << false << true  << "12.5" << "Ana";
    QTest::newRow("reports")                << ErpAnswerReading::reports()              << "B" << false << false << false << "12.5" << "  Ana ";
    // The amount is a text, so a rule that takes JSON numbers only finds none, and the blanks
    // around the name stay.
    QTest::newRow("RFID rehabilitation")    << ErpAnswerReading::rfidRehabilitation()   << "A" << false << false << false << none   << "  Ana ";
    // "true" is refused while "1" and the number 1 are accepted, which is the pattern of
    // trueOrWholeOne in the boolean table. The transfers row shows that of trueOneOrTrueText.
    QTest::newRow("returns")                << ErpAnswerReading::returns()              << "B" << false << true  << true  << "12.5" << "Ana";
    QTest::newRow("debtor payment receipt") << ErpAnswerReading::debtorPaymentReceipt() << "B" << false << false << false << "12.5" << "Ana";
    QTest::newRow("reprints")               << ErpAnswerReading::reprints()             << "A" << false << false << false << "12.5" << "Ana";
    QTest::newRow("credit note")            << ErpAnswerReading::creditNote()           << "B" << false << false << false << "12.5" << "Ana";
    // Differs from the reprints row only in the amount, where numeric text does not count.
    QTest::newRow("customer creation")      << ErpAnswerReading::customerCreation()     << "A" << false << false << false << none   << "Ana";
    QTest::newRow("shift close")            << ErpAnswerReading::shiftClose()           << "A" << false << false << false << "12.5" << "Ana";
    QTest::newRow("synchronisation")        << ErpAnswerReading::synchronisation()      << "B" << false << false << false << "12.5" << "  Ana ";
    QTest::newRow("error bodies")           << ErpAnswerReading::errorBodies()          << "B" << false << false << false << "12.5" << "  Ana ";
    // Differs from the error bodies row only in the amount.
    QTest::newRow("device session")         << ErpAnswerReading::deviceSession()        << "B" << false << false << false << none   << "  Ana ";
    // clang-format on
}

void TestErpAnswer::eachClientReadsByItsNamedRules()
{
    QFETCH(ErpAnswerReading, reading);
    QFETCH(QString, invoiceNo);
    QFETCH(bool, trueText);
    QFETCH(bool, oneText);
    QFETCH(bool, oneNumber);
    QFETCH(QString, amount);
    QFETCH(QString, name);

    // The order of the three invoice keys matters: with "INVOICENO" moved behind "invoiceNo", the
    // rows expecting "A" would read "B".
    const Json answer = Json::parse(R"({
        "INVOICENO": "A", "invoiceNo": "B", "invoice_no": "C",
        "trueText": "true", "oneText": "1", "oneNumber": 1,
        "amount": " 12.5 ", "name": "  Ana "
    })");
    const ErpAnswer read(answer, reading);
    QCOMPARE(read["invoiceNo"].text(), invoiceNo);
    QCOMPARE(read["trueText"].boolean(), trueText);
    QCOMPARE(read["oneText"].boolean(), oneText);
    QCOMPARE(read["oneNumber"].boolean(), oneNumber);
    // The amount is sent as text, so this shows whether the rules accept numeric text: 12.5 if
    // they do, the marker if not.
    const std::optional<Decimal> readAmount = read["amount"].decimal();
    QCOMPARE(readAmount ? QString::fromStdString(readAmount->toString()) : missing, amount);
    // Tells trimmed texts from those kept as written: "Ana" or "  Ana ".
    QCOMPARE(read["name"].text(), name);
}

QTEST_GUILESS_MAIN(TestErpAnswer)
#include "tst_erp_answer.moc"
