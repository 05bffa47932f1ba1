/*
 * Checks that a local sales draft survives being written to JSON text and read back, and that
 * damaged text is refused with a typed exception. Many cases start from the same full sample,
 * encode it, change members of the resulting document and decode it again, so a result can be
 * traced to the change. Required and optional members are told apart by how the decoder takes a
 * missing or null value. The last case leaves JSON aside and checks when a draft counts as empty.
 */
#include "draft_samples.h"

#include "features/sales/data/draft/local_sales_draft_codec.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::draft_codec;
using test::dec;
using Json = nlohmann::ordered_json;

namespace {

// What a restore gives back: the draft without what it never keeps.
LocalSalesDraft withoutUnkept(LocalSalesDraft draft)
{
    for (auto& payment : draft.payments)
        payment.creditNote.reset();
    // The customer is optional, so it has to be tested before its passport number is cleared.
    if (draft.customer) draft.customer->receiptPassportNumber.clear();
    return draft;
}

// Encodes afresh on each call, so a test can edit the result without affecting another test.
Json fullDocument()
{
    return encodeDraft(test::fullDraft());
}

} // namespace

class TestLocalSalesDraftCodec : public QObject {
    Q_OBJECT

private slots:
    void roundTripKeepsEverythingButCreditNotesAndPassport()
    {
        const LocalSalesDraft draft = test::fullDraft();
        const LocalSalesDraft back = decodeDraftText(encodeDraftText(draft));
        QCOMPARE(back, withoutUnkept(draft));
        // The sample must keep a second payment and a customer, because these checks index and
        // dereference them directly.
        QVERIFY(!back.payments[1].creditNote);
        QVERIFY(back.customer->receiptPassportNumber.isEmpty());
    }

    // Json("0.3") is a JSON string, so a numeric 0.3 in the document would fail the comparison.
    // Text avoids binary doubles, in which 0.1 + 0.2 gives 0.30000000000000004.
    void decimalsAreExactStringsInPlainNotation()
    {
        const Json document = fullDocument();
        // 0.1 + 0.2 computed exactly is 0.3, written as such and read back as exactly 0.3.
        QCOMPARE(document["lines"][1]["unitPrice"], Json("0.3"));
        QCOMPARE(decodeDraft(document).lines[1].unitPrice, dec("0.3"));
        QCOMPARE(document["lines"][1]["quantity"], Json("2"));
        QCOMPARE(document["lines"][0]["quantity"], Json("0.35"));
        QCOMPARE(document["customer"]["balance"], Json("-1250.4"));
        QCOMPARE(document["lines"][0]["product"]["lastCost"], Json("31.0725"));
    }

    void textIsCompactWithMembersInOrder()
    {
        LocalSalesDraft draft;
        draft.transactionUuid = QStringLiteral("u-1");
        // Lists without entries are written as [] and absent parts as null, not left out. The two
        // raw literals join into one string with no space between them.
        QCOMPARE(QString::fromStdString(encodeDraftText(draft)),
                 QStringLiteral(R"({"version":1,"transactionUuid":"u-1","lines":[],"payments":[],)"
                                R"("customer":null,"salesperson":null,"dutyFree":null,"taxDetails":null})"));
        const Json document = fullDocument();
        std::vector<std::string> keys;
        // ordered_json iterates in insertion order. The default nlohmann json type sorts its keys,
        // which would put cardCaptureMode before payType.
        for (const auto& item : document["payments"][0].items())
            keys.push_back(item.key());
        QCOMPARE(keys, (std::vector<std::string>{"payType", "amount", "reference", "cardEvidence", "cardCaptureMode"}));
        QCOMPARE(document["payments"][0]["cardCaptureMode"], Json("terminal"));
        // Unlike the decimals, this whole number is stored as a JSON number.
        QCOMPARE(document["lines"][0]["boeLine"], Json(3));
    }

    // Missing and null must give the same result: text members decode to empty strings and
    // optional ones stay unset.
    void optionalMembersMayBeMissingOrNull()
    {
        Json document = fullDocument();
        document["customer"].erase("address");
        document["customer"]["vatNo"] = nullptr;
        document["payments"][0]["cardEvidence"] = nullptr;
        document["payments"][0]["cardCaptureMode"] = nullptr;
        document["lines"][0].erase("rfidTag");
        document["lines"][0]["boeLine"] = nullptr;
        document["dutyFree"].erase("firstName");
        document.erase("taxDetails");
        // Members the decoder does not know are skipped, both at the top level and inside a nested
        // product.
        document["unknownMember"] = "ignored";
        document["lines"][1]["product"]["futureFlag"] = true;

        const LocalSalesDraft back = decodeDraft(document);
        QCOMPARE(back.customer->address, QString());
        QCOMPARE(back.customer->vatNo, QString());
        QCOMPARE(back.customer->city, QStringLiteral("Cape Town"));
        QVERIFY(!back.payments[0].cardEvidence);
        QVERIFY(!back.payments[0].cardCaptureMode);
        QVERIFY(!back.lines[0].rfidTag);
        QVERIFY(!back.lines[0].boeLine);
        QCOMPARE(back.dutyFree->firstName, QString());
        QVERIFY(!back.taxDetails);
    }

    void badDocumentsFail_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");

        // Applies one edit to a valid document and returns its text, so the edit is the only
        // reason for that row to fail.
        auto edited = [](auto edit) {
            Json document = fullDocument();
            edit(document);
            return QString::fromStdString(document.dump());
        };
        // An empty expected message means that only the exception type is checked for that row.
        const QString anyMessage;

        QTest::newRow("not JSON") << QStringLiteral("{\"version\":1,")
                                  << QStringLiteral("The local sales draft is not JSON.");
        QTest::newRow("an array") << QStringLiteral("[1]")
                                  << QStringLiteral("The local sales draft is not a JSON object.");
        QTest::newRow("version 2") << edited([](Json& d) { d["version"] = 2; })
                                   << QStringLiteral("Unsupported local sales draft version.");
        QTest::newRow("version as text") << edited([](Json& d) { d["version"] = "1"; })
                                         << QStringLiteral("Unsupported local sales draft version.");
        // The value 7 for lines would be an error too, so getting the version message shows that
        // the version is checked first.
        QTest::newRow("version missing, nothing else read")
            << QStringLiteral("{\"lines\":7}") << QStringLiteral("Unsupported local sales draft version.");
        QTest::newRow("customer without customerNo")
            << edited([](Json& d) { d["customer"].erase("customerNo"); }) << anyMessage;
        QTest::newRow("uuid null") << edited([](Json& d) { d["transactionUuid"] = nullptr; }) << anyMessage;
        QTest::newRow("lines not an array") << edited([](Json& d) { d["lines"] = Json::object(); }) << anyMessage;
        QTest::newRow("line not an object") << edited([](Json& d) { d["lines"][1] = 5; }) << anyMessage;
        // The same quantity is accepted as the string "0.35"; as a JSON number it must be refused.
        QTest::newRow("quantity as a number")
            << edited([](Json& d) { d["lines"][0]["quantity"] = 0.35; }) << anyMessage;
        // 1e2 equals 100, but only plain notation is accepted.
        QTest::newRow("price with an exponent")
            << edited([](Json& d) { d["lines"][0]["unitPrice"] = "1e2"; }) << anyMessage;
        QTest::newRow("amount with a comma")
            << edited([](Json& d) { d["payments"][0]["amount"] = "12,50"; }) << anyMessage;
        QTest::newRow("id with a fraction")
            << edited([](Json& d) { d["lines"][0]["product"]["id"] = 1.5; }) << anyMessage;
        QTest::newRow("flag as text") << edited([](Json& d) { d["lines"][0]["product"]["weighted"] = "true"; })
                                      << anyMessage;
        QTest::newRow("unknown capture mode")
            << edited([](Json& d) { d["payments"][0]["cardCaptureMode"] = "contactless"; }) << anyMessage;
        // Card evidence may be null as a whole, but once present it must have this member.
        QTest::newRow("evidence member missing")
            << edited([](Json& d) { d["payments"][0]["cardEvidence"].erase("rrn"); }) << anyMessage;
        QTest::newRow("passport of duty-free null")
            << edited([](Json& d) { d["dutyFree"]["passportNumber"] = nullptr; }) << anyMessage;
    }

    // Runs once for each row of the data function. QFAIL is reached only if decoding returns
    // normally, and an exception of another type is not caught here, so it fails the test as well.
    void badDocumentsFail()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            decodeDraftText(text.toStdString());
            QFAIL("the draft decoded");
        } catch (const LocalSalesDraftFormatException& e) {
            if (!message.isEmpty()) QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }

    // The message must give the dotted path of the bad member, here customer.balance, while
    // leaving out the text found there, since a draft carries customer and payment details.
    void failureNamesTheMemberNotItsValue()
    {
        Json document = fullDocument();
        document["customer"]["balance"] = "secret-ish";
        try {
            decodeDraft(document);
            QFAIL("the draft decoded");
        } catch (const LocalSalesDraftFormatException& e) {
            const QString text = QString::fromUtf8(e.what());
            QVERIFY2(text.contains(QStringLiteral("customer.balance")), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("secret-ish")), qPrintable(text));
        }
    }

    void emptinessFollowsTheSale()
    {
        LocalSalesDraft draft;
        QVERIFY(draft.isEmpty());
        // Tax details holding only blanks and an empty string leave the draft empty; a real
        // address then makes it non-empty.
        draft.taxDetails = ReceiptTaxDetails{QStringLiteral("  "), QString()};
        QVERIFY(draft.isEmpty());
        draft.taxDetails->address = QStringLiteral("1 Long St");
        QVERIFY(!draft.isEmpty());
        LocalSalesDraft withSalesperson;
        // A salesperson counts by being set at all, even when default constructed.
        withSalesperson.salesperson = LocalSalesperson{};
        QVERIFY(!withSalesperson.isEmpty());
    }
};

// Supplies main() with a core application and no GUI. The .moc include below is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestLocalSalesDraftCodec)
#include "tst_local_sales_draft_codec.moc"
