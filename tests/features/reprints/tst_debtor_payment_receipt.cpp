/*
 * Checks that a debtor payment receipt is read from the ERP's JSON, refused with a fixed message
 * when it breaks a rule, and written back so that reading it again gives an equal record. The
 * tests start from one sample receipt and change it by merge patch or by direct assignment, so a
 * case differs from a valid record in a known place. Tests with a `_data` function run once per
 * row. Refusals are mostly compared by their exact message, which also pins down the order in
 * which the checks run.
 */
#include "features/reprints/domain/debtor_payment_receipt.h"
#include "support/decimal.h"

#include <QtTest>

using valtora::DebtorPaymentReceipt;
using valtora::DebtorPaymentReceiptAllocation;
using valtora::DebtorPaymentReceiptFormatError;
using valtora::DebtorPaymentReceiptLine;
using valtora::Decimal;
using valtora::test::dec;
using Json = nlohmann::ordered_json;

namespace {

// A receipt of two tenders, one allocated to two invoices, as the ERP sends it.
Json sampleReceipt()
{
    // Identifiers, amounts and rates come both as numbers and as texts, and absent values both as
    // null and as empty text. The two lines add up to 100.004 against a total of 100.00, so a test
    // that changes an amount must keep the rounded sum equal to the total or expect a refusal.
    return Json::parse(R"({
      "paymentNumber": " DP000042 ", "postedAt": "2024-03-05T10:15:00Z", "authoriser": "Pieter", "createdBy": "thandi",
      "terminalNo": 1, "shiftNo": "7", "companyName": "Karoo Retail", "companyAddress": "1 Main Rd",
      "companyPhone": "011 555 0100", "companyEmail": "accounts@karoo.example", "companyCrn": "2001/000001/07",
      "companyVatNo": "4000000001", "paymentBranchName": "Rosebank", "customerId": 12, "customerNo": "C0002",
      "customerName": "Karoo Outfitters", "customerAddress": null, "customerPhone": "", "customerEmail": "a@b.example",
      "currencyCode": "ZAR", "balanceBeforePayment": 150.5, "totalPaid": "100.00", "remainingBalance": null,
      "payments": [
        {"payTypeId": 1, "payType": "Cash", "amount": 60, "reference": "", "currCodeId": 1, "currencyCode": "ZAR",
         "currencyQuantity": 60, "rate": "1.0000", "settlementDiscount": true, "vatAmount": null,
         "allocations": [
           {"invoiceHeaderId": 9, "invoiceNo": "INV1", "invoiceDate": "2024-03-05", "invoiceTotal": 80,
            "balanceBefore": 80, "allocatedAmount": 40, "remainingBalance": 40, "currencyQuantity": 40,
            "vatAmount": 5.22},
           {"invoiceHeaderId": "10", "invoiceNo": "INV2", "invoiceDate": "2024-03-01T23:30:00-05:00",
            "invoiceTotal": 20, "balanceBefore": null, "allocatedAmount": "20", "remainingBalance": null,
            "currencyQuantity": 20, "vatAmount": null}]},
        {"payTypeId": 0, "payType": "Card", "amount": 40.004, "reference": "AUTH1", "currCodeId": 1,
         "currencyCode": "ZAR", "currencyQuantity": 40, "rate": 1, "settlementDiscount": "true", "vatAmount": null,
         "allocations": []}]
    })");
}

} // namespace

class TestDebtorPaymentReceipt : public QObject {
    Q_OBJECT

private slots:
    void readsTheErpRecord()
    {
        const DebtorPaymentReceipt receipt = DebtorPaymentReceipt::fromJson(sampleReceipt());
        QCOMPARE(receipt.paymentNumber, std::optional<QString>(QStringLiteral("DP000042")));
        QCOMPARE(receipt.postedAt, QDateTime(QDate(2024, 3, 5), QTime(10, 15), QTimeZone::utc()));
        QCOMPARE(receipt.customerId, std::int64_t(12));
        // A null address reads as empty text. QString treats null and empty as equal, so this line
        // accepts either form.
        QCOMPARE(receipt.customerAddress, QString());
        QVERIFY(receipt.balanceBeforePayment == dec("150.5"));
        QVERIFY(!receipt.remainingBalance.has_value());
        QCOMPARE(receipt.payments.size(), 2);
        QVERIFY(receipt.payments[0].settlementDiscount);
        QVERIFY2(!receipt.payments[1].settlementDiscount, "only the JSON boolean true is a settlement discount");
        QVERIFY(receipt.payments[1].amount == dec("40.004"));
        QVERIFY(receipt.payments[0].rate == dec("1"));
        // Has its id as text and a date with an offset: 23:30 at -05:00 on 1 March is 04:30 UTC on
        // 2 March, so a conversion to UTC would shift the day checked below.
        const auto& second = receipt.payments[0].allocations[1];
        QCOMPARE(second.invoiceHeaderId, std::int64_t(10));
        // The invoice's own calendar date, whatever the terminal's zone.
        QCOMPARE(second.invoiceDate.date(), QDate(2024, 3, 1));
        QCOMPARE(receipt.payments[0].allocations[0].invoiceDate.date(), QDate(2024, 3, 5));
    }

    // Reads, writes and reads again: the keys must stay in the order of the ERP's record, and the
    // second reading and second writing must equal the first.
    void writesTheSameKeysAndReadsBackUnchanged()
    {
        const Json source = sampleReceipt();
        const DebtorPaymentReceipt receipt = DebtorPaymentReceipt::fromJson(source);
        const Json written = receipt.toJson();
        QStringList sourceKeys;
        QStringList writtenKeys;
        // ordered_json iterates in insertion order, so comparing the two lists checks the order of
        // the top-level keys as well as their names.
        for (auto it = source.begin(); it != source.end(); ++it)
            sourceKeys << QString::fromStdString(it.key());
        for (auto it = written.begin(); it != written.end(); ++it)
            writtenKeys << QString::fromStdString(it.key());
        QCOMPARE(writtenKeys, sourceKeys);
        // Amounts are written as text without trailing zeros, so 100.00 becomes 100.
        QCOMPARE(written.at("totalPaid"), Json("100"));
        // An absent optional amount keeps its key with a null value; at() would throw if the key
        // were left out.
        QCOMPARE(written.at("remainingBalance"), Json());
        QCOMPARE(written.at("payments").at(1).at("amount"), Json("40.004"));
        QCOMPARE(written.at("payments").at(0).at("allocations").at(1).at("invoiceDate"),
                 Json("2024-03-01T23:30:00.000-05:00"));
        const DebtorPaymentReceipt again = DebtorPaymentReceipt::fromJson(written);
        QVERIFY2(again == receipt, written.dump().c_str());
        QCOMPARE(again.payments[0].allocations[1].invoiceDate.date(), QDate(2024, 3, 1));
        QCOMPARE(again.toJson(), written);
    }

    // The number is the trimmed payment number, or else DP, the customer number and the posting
    // instant in milliseconds since 1970 UTC, joined by hyphens.
    void numbersTheReceipt_data()
    {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<QString>("number");
        QTest::newRow("payment number, trimmed") << R"({"paymentNumber": "  DP000042 "})"
                                                 << "DP000042";
        // 2024-03-05T10:15:00Z is 1709633700 seconds after the epoch, hence 1709633700000. The
        // null in the patch removes the key, so this row tests the missing key and the next one
        // the blank text.
        QTest::newRow("no payment number") << R"({"paymentNumber": null})"
                                           << "DP-C0002-1709633700000";
        QTest::newRow("blank payment number") << R"({"paymentNumber": "  "})"
                                              << "DP-C0002-1709633700000";
        QTest::newRow("no customer number") << R"({"paymentNumber": null, "customerNo": ""})"
                                            << "DP--1709633700000";
        // The fraction .2345 is 234.5 milliseconds and gives 234.
        QTest::newRow("milliseconds cut, never rounded up")
            << R"({"paymentNumber": null, "customerNo": "C123", "postedAt": "1970-01-01T00:00:00.2345Z"})"
            << "DP-C123-234";
        // Passes only where local time is five hours behind UTC on that date: 05:15 local is then
        // 10:15 UTC, the instant of the sample.
        QTest::newRow("a local time by its instant") << R"({"paymentNumber": null, "postedAt": "2024-03-05T05:15:00"})"
                                                     << "DP-C0002-1709633700000";
        QTest::newRow("milliseconds of an offset time")
            << R"({"paymentNumber": null, "postedAt": "2024-03-05T12:15:00.999+02:00"})"
            << "DP-C0002-1709633700999";
    }

    void numbersTheReceipt()
    {
        QFETCH(QString, patch);
        QFETCH(QString, number);
        Json json = sampleReceipt();
        json.merge_patch(Json::parse(patch.toStdString()));
        QCOMPARE(DebtorPaymentReceipt::fromJson(json).number(), number);
    }

    // Pairs a patch with the message it must cause. As line errors are raised before the totals
    // are compared, a row about a line gets its own message although the patched receipt no longer
    // adds up.
    void refusesWhatItCannotRead_data()
    {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<QString>("error");
        const auto row = [](const char* name, const char* patch, const char* error) {
            QTest::newRow(name) << QString::fromUtf8(patch) << QString::fromUtf8(error);
        };
        row("payments not a list", R"({"payments": {"a": 1}})", "Expected a list.");
        row("payments missing", R"({"payments": null})", "Expected a list.");
        row("payment not an object", R"({"payments": [1]})", "Expected an object.");
        // The id is there only under a differently cased key, which is not accepted: keys are
        // matched exactly.
        row("key in another case", R"({"customerId": null, "CustomerId": 12})", "Expected positive identifier.");
        row("customer id 0", R"({"customerId": 0})", "Expected positive identifier.");
        row("customer id text", R"({"customerId": "abc"})", "Expected positive identifier.");
        // A whole value is not enough: 42.0 is a real number in JSON and is refused, while 42 as
        // text is accepted as an identifier.
        row("customer id a real number", R"({"customerId": 42.0})", "Expected positive identifier.");
        row("pay type id a real number", R"({"payments": [{"payTypeId": 1.0}]})", "Expected nonnegative identifier.");
        row("currency quantity missing", R"({"payments": [{"currencyQuantity": null}]})", "Expected a decimal.");
        row("no payment line", R"({"payments": []})", "Payment receipt has no positive payment.");
        // One line of 1 against a total of 0 is also a mismatch, yet the missing positive payment
        // is the one reported.
        row("total zero", R"({"totalPaid": "0", "payments": [{"amount": 1}]})",
            "Payment receipt has no positive payment.");
        row("total mismatch", R"({"totalPaid": "100.01"})", "Payment receipt total does not match.");
        row("total unreadable", R"({"totalPaid": "1OO"})", "Expected a decimal.");
        // Zero is accepted for a pay type but not for a customer or currency id, hence the two
        // different messages.
        row("pay type id negative", R"({"payments": [{"payTypeId": -1}]})", "Expected nonnegative identifier.");
        row("amount zero", R"({"payments": [{"amount": "0"}]})", "Expected a positive amount.");
        row("rate zero", R"({"payments": [{"rate": 0}]})", "Expected a positive amount.");
        row("currency id zero", R"({"payments": [{"currCodeId": 0}]})", "Expected positive identifier.");
        row("allocations missing", R"({"payments": [{"allocations": null}]})", "Expected a list.");
        row("posted at unreadable", R"({"postedAt": "yesterday"})", "Expected a date-time.");
        row("optional balance unreadable", R"({"balanceBeforePayment": "n/a"})", "Expected a decimal.");
    }

    void refusesWhatItCannotRead()
    {
        QFETCH(QString, patch);
        QFETCH(QString, error);
        Json json = sampleReceipt();
        // A patch of "payments" with one object changes the first line of the sample only.
        Json changes = Json::parse(patch.toStdString());
        // Merge patches replace lists whole, so a patch of one line object is merged into the
        // sample's first line here; lists that are empty or hold a non-object go through
        // untouched.
        if (changes.contains("payments") && changes["payments"].is_array() && changes["payments"].size() == 1 &&
            changes["payments"][0].is_object()) {
            Json line = json["payments"][0];
            line.merge_patch(changes["payments"][0]);
            // The second sample line is dropped: one line of 60 stands against the total of 100
            // unless the patch changes these.
            changes["payments"] = Json::array({line});
        }
        json.merge_patch(changes);
        try {
            DebtorPaymentReceipt::fromJson(json);
            QFAIL("the receipt was accepted");
        } catch (const DebtorPaymentReceiptFormatError& failure) {
            QCOMPARE(QString::fromUtf8(failure.what()), error);
        }
    }

    // An unreadable invoice date is refused on a receipt that adds up, but once the total is wrong
    // too, the mismatch is reported: the date is parsed only after the totals.
    void refusesAnInvoiceDateAfterTheTotalsAreChecked()
    {
        Json json = sampleReceipt();
        json["payments"][0]["allocations"][0]["invoiceDate"] = "05/03/2024";
        QVERIFY_THROWS_EXCEPTION(DebtorPaymentReceiptFormatError, DebtorPaymentReceipt::fromJson(json));
        json["totalPaid"] = "99";
        try {
            DebtorPaymentReceipt::fromJson(json);
            QFAIL("the receipt was accepted");
        } catch (const DebtorPaymentReceiptFormatError& failure) {
            QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("Payment receipt total does not match."));
        }
    }

    void readsNumbersFromNumericTexts()
    {
        Json json = sampleReceipt();
        json["terminalNo"] = "3";
        json["customerId"] = " 12 ";
        json["payments"][0]["payTypeId"] = "1";
        json["payments"][0]["amount"] = " 60.00 ";
        json["payments"][1]["amount"] = 40.004;
        const DebtorPaymentReceipt receipt = DebtorPaymentReceipt::fromJson(json);
        QCOMPARE(receipt.terminalNo, 3);
        QCOMPARE(receipt.customerId, std::int64_t(12));
        QVERIFY(receipt.payments[0].amount == dec("60"));
        // An unreadable terminal number becomes 0 and the receipt is still accepted, unlike an
        // unreadable customer id, which is refused.
        json["terminalNo"] = "T3";
        QCOMPARE(DebtorPaymentReceipt::fromJson(json).terminalNo, 0);
    }

    // What the record accepts, and how it writes it back.
    void writesBackWhatItAccepts_data()
    {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<QString>("pointer");
        // Holds the value as JSON text, so a written string carries its quotes.
        QTest::addColumn<QString>("written");
        const auto row = [](const char* name, const char* patch, const char* pointer, const char* written) {
            QTest::newRow(name) << QString::fromUtf8(patch) << QString::fromUtf8(pointer) << QString::fromUtf8(written);
        };
        row("customer id as text", R"({"customerId": "42"})", "/customerId", "42");
        row("pay type id 0", R"({"payments": [{"payTypeId": 0}]})", "/payments/0/payTypeId", "0");
        row("vat amount missing", R"({"payments": [{"vatAmount": null}]})", "/payments/0/vatAmount", "null");
        row("settlement discount 1", R"({"payments": [{"settlementDiscount": 1}]})", "/payments/0/settlementDiscount",
            "false");
        row("settlement discount as text", R"({"payments": [{"settlementDiscount": "true"}]})",
            "/payments/0/settlementDiscount", "false");
        row("empty payment number", R"({"paymentNumber": ""})", "/paymentNumber", "null");
        // No Z or offset is added on writing, so the time stays a local one when read again.
        row("posting time without a zone stays local", R"({"postedAt": "2024-03-05T10:15:00"})", "/postedAt",
            R"("2024-03-05T10:15:00.000")");
        row("posting time with a blank", R"({"postedAt": "2024-03-05 10:15:30.5"})", "/postedAt",
            R"("2024-03-05T10:15:30.500")");
        row("date alone is local midnight", R"({"postedAt": "2024-03-05"})", "/postedAt",
            R"("2024-03-05T00:00:00.000")");
        // The fraction gets six digits only when it does not end on a whole millisecond; otherwise
        // it gets three, as in the rows above.
        row("microseconds kept", R"({"postedAt": "2024-03-05T10:15:00.2349Z"})", "/postedAt",
            R"("2024-03-05T10:15:00.234900Z")");
        // The seventh digit is cut, not rounded: .1234567 becomes .123456, where rounding would
        // give .123457.
        row("finer than microseconds cut", R"({"postedAt": "2024-03-05T10:15:00.1234567Z"})", "/postedAt",
            R"("2024-03-05T10:15:00.123456Z")");
        row("whole milliseconds written without microseconds", R"({"postedAt": "2024-03-05T10:15:00.123000"})",
            "/postedAt", R"("2024-03-05T10:15:00.123")");
        // This allocation replaces both of the sample's, because a merge patch does not merge list
        // elements; it therefore has to bring the fields it needs, and its balances are missing.
        row("invoice date to the microsecond", R"({"payments": [{"allocations": [{"invoiceHeaderId": 9,
            "invoiceNo": "INV1", "invoiceDate": "2024-03-05 08:00:00.000001+02:00", "invoiceTotal": 80,
            "allocatedAmount": 60, "currencyQuantity": 60}]}]})",
            "/payments/0/allocations/0/invoiceDate", R"("2024-03-05T08:00:00.000001+02:00")");
        row("offset kept", R"({"postedAt": "2024-03-05T12:15:00+02:00"})", "/postedAt",
            R"("2024-03-05T12:15:00.000+02:00")");
    }

    void writesBackWhatItAccepts()
    {
        QFETCH(QString, patch);
        QFETCH(QString, pointer);
        QFETCH(QString, written);
        Json json = sampleReceipt();
        Json changes = Json::parse(patch.toStdString());
        // The line patch is applied to the first line and then taken out of the changes; left in,
        // it would replace the whole list and the second line's 40.004 would be missing from the
        // total.
        if (changes.contains("payments")) {
            // A null in a line's patch takes the key away: the key is then missing, not null.
            json["payments"][0].merge_patch(changes["payments"][0]);
            changes.erase("payments");
        }
        json.merge_patch(changes);
        const DebtorPaymentReceipt receipt = DebtorPaymentReceipt::fromJson(json);
        const Json out = receipt.toJson();
        // at() throws when the pointer leads nowhere, so a key that should be null but was left
        // out fails here too.
        QCOMPARE(QString::fromStdString(out.at(Json::json_pointer(pointer.toStdString())).dump()), written);
        QVERIFY2(DebtorPaymentReceipt::fromJson(out) == receipt, out.dump().c_str());
        // QDateTime equality compares instants, so a local time turned into UTC could pass as
        // equal; the time spec is therefore checked on its own.
        QCOMPARE(DebtorPaymentReceipt::fromJson(out).postedAt.timeSpec(), receipt.postedAt.timeSpec());
    }

    // The sum is rounded, not the lines: 10.004 + 5.001 = 15.005 gives 15.01, while rounding each
    // line first would give 10.00 + 5.00 = 15.00, the total refused in the second row.
    void checksTheTotalAtCents_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("15.005 rounds to the total") << "10.004"
                                                    << "5.001"
                                                    << "15.01" << true;
        QTest::newRow("15.005 is not 15.00") << "10.004"
                                             << "5.001"
                                             << "15.00" << false;
        QTest::newRow("exact") << "10"
                               << "5"
                               << "15" << true;
    }

    void checksTheTotalAtCents()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, total);
        QFETCH(bool, accepted);
        Json json = sampleReceipt();
        json["payments"][0]["amount"] = first.toStdString();
        json["payments"][1]["amount"] = second.toStdString();
        json["totalPaid"] = total.toStdString();
        try {
            QCOMPARE(DebtorPaymentReceipt::fromJson(json).totalPaid, dec(total));
            QVERIFY2(accepted, "the receipt was accepted");
        } catch (const DebtorPaymentReceiptFormatError& failure) {
            QVERIFY2(!accepted, failure.what());
            QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("Payment receipt total does not match."));
        }
    }

    // A line and an allocation can be read without their receipt and must give the same result as
    // inside it. No total is involved then.
    void readsAndWritesALineOnItsOwn()
    {
        const DebtorPaymentReceipt receipt = DebtorPaymentReceipt::fromJson(sampleReceipt());
        const Json source = sampleReceipt()["payments"][0];
        const DebtorPaymentReceiptLine line = DebtorPaymentReceiptLine::fromJson(source);
        QVERIFY(line == receipt.payments[0]);
        QCOMPARE(line.toJson(), receipt.toJson()["payments"][0]);
        QVERIFY(DebtorPaymentReceiptLine::fromJson(line.toJson()) == line);
        QCOMPARE(DebtorPaymentReceiptAllocation::fromJson(source["allocations"][1]).toJson(),
                 line.toJson()["allocations"][1]);

        const auto refusal = [](const auto& read) {
            try {
                read();
                return QStringLiteral("accepted");
            } catch (const DebtorPaymentReceiptFormatError& failure) {
                return QString::fromUtf8(failure.what());
            }
        };
        Json noAllocations = source;
        noAllocations.erase("allocations");
        QCOMPARE(refusal([&] { DebtorPaymentReceiptLine::fromJson(noAllocations); }),
                 QStringLiteral("Expected a list."));
        // The list must be present but may be empty.
        noAllocations["allocations"] = Json::array();
        QCOMPARE(refusal([&] { DebtorPaymentReceiptLine::fromJson(noAllocations); }), QStringLiteral("accepted"));
        Json allocation = source["allocations"][0];
        allocation["invoiceDate"] = "05/03/2024";
        QCOMPARE(refusal([&] { DebtorPaymentReceiptAllocation::fromJson(allocation); }),
                 QStringLiteral("Expected a date-time."));
        // The date is still unreadable, but the id is checked first, so its message is the one
        // reported.
        allocation["invoiceHeaderId"] = -1;
        QCOMPARE(refusal([&] { DebtorPaymentReceiptAllocation::fromJson(allocation); }),
                 QStringLiteral("Expected nonnegative identifier."));
    }

    void sumsTheLinesRoundedToCents()
    {
        // 60 + 40.004 = 100.004, which rounds to the total of 100.00.
        Json json = sampleReceipt();
        QCOMPARE(DebtorPaymentReceipt::fromJson(json).totalPaid, dec("100"));
        // 60 + 40.005 = 100.005 rounds up to 100.01, one cent above the total.
        json["payments"][1]["amount"] = "40.005";
        QVERIFY_THROWS_EXCEPTION(DebtorPaymentReceiptFormatError, DebtorPaymentReceipt::fromJson(json));
    }
};

QTEST_GUILESS_MAIN(TestDebtorPaymentReceipt)
#include "tst_debtor_payment_receipt.moc"
