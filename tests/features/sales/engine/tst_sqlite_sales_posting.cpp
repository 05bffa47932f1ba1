// Posting an invoice: the rows it writes, its numbers, its idempotency and that every failure
// leaves the database as it was.

#include "posting_checks.h"
#include "posting_fixture.h"

#include "features/sales/domain/local_sales_exception.h"

#include <QUuid>
#include <QtTest>

#include <functional>

using namespace valtora;
using namespace valtora::test::posting;

namespace {

// Apples, a tagged jacket and weighed cheese, paid by card and cash with change: 170.00.
LocalCheckoutCommand mixedInvoice(const QString& uuid)
{
    LocalCheckoutCommand sale = command(LocalTransactionKind::invoice, uuid);
    // For the weighed cheese 45 is the price of the whole portion and is not multiplied by 0.5.
    // The lines therefore add up to 25 + 100 + 45 = 170.
    LocalSaleLine cheeseLine = line(cheese, "0.5", "45");
    // A weighed line needs the code of its label, and the weight in it must agree with the
    // quantity of 0.5; posting refuses the line otherwise.
    cheeseLine.temporaryBarcode = QStringLiteral("W700-0.5");
    sale.lines = {line(apples, "2", "12.50"), taggedJacket(2), cheeseLine};
    // The tenders come to 200.00 for a sale of 170.00, so 30.00 is given back and posting writes a
    // third payment row for the change.
    sale.payments = {terminalCard("100.00", QStringLiteral("R-1")), cash("100.00")};
    return sale;
}

// Apples and the jacket with tag 2, paid exactly in cash: 112.50.
LocalCheckoutCommand simpleInvoice(const QString& uuid)
{
    LocalCheckoutCommand sale = command(LocalTransactionKind::invoice, uuid);
    // The order matters to failuresLeaveNothingBehind: its changes reach the apples as lines[0]
    // and the tagged jacket as lines[1].
    sale.lines = {line(apples), taggedJacket(2)};
    // Exactly 12.50 + 100.00, so there is no change and the sale writes a single payment row.
    sale.payments = {cash("112.50")};
    return sale;
}

// Amounts are given as text and parsed to decimals, so the expected values carry no rounding error
// of a floating-point literal.
LocalPostedTransaction posted(const QString& number, LocalTransactionKind kind, const char* total, const char* balance,
                              const char* change)
{
    return LocalPostedTransaction{
        .number = number, .kind = kind, .total = dec(total), .balance = dec(balance), .change = dec(change)};
}

// A complete set of passenger details, with blanks around two of the values. Tests take it as it
// is or blank one field to make it incomplete.
ReceiptDutyFreeDetails passenger()
{
    return ReceiptDutyFreeDetails{.firstName = QStringLiteral(" Ana "),
                                  .surname = QStringLiteral("Silva"),
                                  .passportNumber = QStringLiteral(" P123 "),
                                  .passengerClass = QStringLiteral("Y"),
                                  .gender = QStringLiteral("F"),
                                  .seat = QStringLiteral("12A"),
                                  .destination = QStringLiteral("LIS"),
                                  .flightNumber = QStringLiteral("TP123"),
                                  .carrier = QStringLiteral("TP")};
}

} // namespace

// The rig holds the database and the fixed values that posting writes: one constant timestamp and
// guids counted up as uuid-1, uuid-2 and so on. Its counters start at 41 for invoices, 7 for
// payments and 3 for quotations, and the expected document numbers follow from them.
class TestSqliteSalesPosting : public QObject {
    Q_OBJECT

    std::unique_ptr<PostingRig> rig;

private slots:
    // A new rig for each test function and data row resets the counters and the guids, so the
    // expected numbers do not depend on the order in which tests run.
    void init() { rig = std::make_unique<PostingRig>(); }
    void cleanup() { rig.reset(); }

    void invoiceIsWrittenWholeAndMarkedForUpload()
    {
        const LocalPostedTransaction result = rig->post(mixedInvoice(QStringLiteral("sale-1")));
        // The number ends in the invoice counter, 41, padded to six digits. The change is 200 -
        // 170 = 30, and the balance is zero because the sale is fully paid.
        QCOMPARE(result, posted(QStringLiteral("INVMAIN2Z000041"), LocalTransactionKind::invoice, "170", "0", "30"));

        const QMap<QString, QString> header =
            onlyRow(rig->db(), "SELECT * FROM invoice_header WHERE transaction_uuid = 'sale-1'");
        const QString ts = QString::fromLatin1(PostingRig::timestamp);
        // The totals are the sums of the line amounts below: 21.74 + 86.96 + 39.13 = 147.83 before
        // tax, 3.26 + 13.04 + 5.87 = 22.17 VAT, 14.5 + 40 + 25 = 79.5 cost. Profit is taken before
        // tax, 147.83 - 79.5 = 68.33. A sale without a customer stores customer 0 and empty names,
        // while the passenger columns stay NULL. The guids run from the header over the lines to
        // the tenders, so a different order of drawing them changes the values expected here.
        const QMap<QString, QString> expectedHeader{{"shift_no", "SFTMAIN2Z-000001"},
                                                    {"invoice_no", "INVMAIN2Z000041"},
                                                    {"date", ts},
                                                    {"total_bt", "147.83"},
                                                    {"customer_id", "0"},
                                                    {"vat", "22.17"},
                                                    {"total_at", "170"},
                                                    {"terminal", "2"},
                                                    {"paid", "1"},
                                                    {"balance", "0"},
                                                    {"discount", "0"},
                                                    {"profit", "68.33"},
                                                    {"lines", "3"},
                                                    {"total_cost", "79.5"},
                                                    {"first_name", ""},
                                                    {"surname", ""},
                                                    {"email", ""},
                                                    {"cell", ""},
                                                    {"branch_id", "10"},
                                                    {"type", "INV"},
                                                    {"status", "I"},
                                                    {"void", "0"},
                                                    {"employee_id", "1"},
                                                    {"change", "30"},
                                                    {"guid_invoice_header", "uuid-1"},
                                                    {"gender", "NULL"},
                                                    {"seat", "NULL"},
                                                    {"destination", "NULL"},
                                                    {"air_class", "NULL"},
                                                    {"flight_no", "NULL"},
                                                    {"carrier", "NULL"},
                                                    {"passport", "NULL"},
                                                    {"invoice_address", "NULL"},
                                                    {"created_at", ts},
                                                    {"created_by", "cara"},
                                                    {"updated_at", ts},
                                                    {"updated_by", "cara"},
                                                    {"authoriser", ""},
                                                    {"sync_status", "PENDING"},
                                                    {"sync_version", "1"},
                                                    {"last_modified_source", "TERMINAL"},
                                                    {"sync_error", "NULL"}};
        // An empty text means that nothing differs; otherwise the text names the differences and
        // becomes the message of the failed check.
        QVERIFY2(differences(header, expectedHeader).isEmpty(), qPrintable(differences(header, expectedHeader)));

        // Lines in cart order; a line belongs to its header by number.
        QCOMPARE(
            rowsText(rig->db(), R"sql(
SELECT line, invoice_det_no, invoice_no, shift_no, date, product_id, description, quantity, price, cost, total_at,
       total_bt, vat, discount, profit, total_cost, serial_no, rfidtag_id, vat_id, authoriser, boeref, boe_line,
       void, branch_id, terminal, guid_invoice_detail, invoice_header_id, created_by, updated_by, sync_status,
       sync_version, last_modified_source
  FROM invoice_detail ORDER BY id)sql"),
            QStringLiteral(
                "1|INVMAIN2Z000041-1|INVMAIN2Z000041|SFTMAIN2Z-000001|%1|1|Apples 1kg|2|12.5|7.25|25|21.74|3.26|0|"
                "7.24|14.5|NULL|0|1|NULL|NULL|0|0|10|2|uuid-2|NULL|cara|cara|PENDING|1|TERMINAL\n"
                "2|INVMAIN2Z000041-2|INVMAIN2Z000041|SFTMAIN2Z-000001|%1|3|Jacket|1|100|40|100|86.96|13.04|0|"
                "46.96|40|E28011700000020A00000002|2|1|NULL|NULL|0|0|10|2|uuid-3|NULL|cara|cara|PENDING|1|TERMINAL\n"
                "3|INVMAIN2Z000041-3|INVMAIN2Z000041|SFTMAIN2Z-000001|%1|2|Cheese by weight|0.5|89.99|50|45|39.13|"
                "5.87|0|14.13|25|W700-0.5|0|1|NULL|NULL|0|0|10|2|uuid-4|NULL|cara|cara|PENDING|1|TERMINAL")
                .arg(ts));

        // Tender rows numbered on from next_payment, the change row last.
        QCOMPARE(
            rowsText(rig->db(), R"sql(
SELECT invoice_payment_no, referrence, amount, curr_qty, pay_type, pay_type_id, curr_code_id, rate, device_no,
       authorisation_code, cc_auth_code, cc_slip_no, cc_digits, cc_sequence, verified, verified_by, lbpayment,
       debtor_payment, customer_id, invoice_no, shift_no, branch_id, terminal, date, guid_invoice_payment,
       created_by, sync_status, sync_version, last_modified_source
  FROM invoice_payment ORDER BY id)sql"),
            QStringLiteral(
                "PAYMAIN2Z-000007|TX-1|100|100|CC|2|7|1|T-88|AUTH42|AUTH42|R-1|**** **** **** 4242|RRN9|1|cara|0|0|"
                "0|INVMAIN2Z000041|SFTMAIN2Z-000001|10|2|%1|uuid-5|cara|PENDING|1|TERMINAL\n"
                "PAYMAIN2Z-000008|Cash|100|100|CA|1|7|1|NULL|NULL|NULL|NULL|NULL|NULL|0|NULL|0|0|"
                "0|INVMAIN2Z000041|SFTMAIN2Z-000001|10|2|%1|uuid-6|cara|PENDING|1|TERMINAL\n"
                "PAYMAIN2Z-000009|Cash|-30|-30|CA|1|7|1|NULL|NULL|NULL|NULL|NULL|NULL|0|NULL|0|0|"
                "0|INVMAIN2Z000041|SFTMAIN2Z-000001|10|2|%1|uuid-7|cara|PENDING|1|TERMINAL")
                .arg(ts));
        // Only the tender taken by the card terminal keeps the details of its reply. The cash
        // tender and the change row have none and store NULL, not an empty object.
        QCOMPARE(rowsText(rig->db(), "SELECT jparams FROM invoice_payment ORDER BY id"),
                 QStringLiteral("{\"captureMode\":\"terminal\",\"transactionId\":\"TX-1\",\"result\":\"A\","
                                "\"isoResponseCode\":\"00\",\"responseCode\":\"000\",\"displayText\":\"APPROVED\","
                                "\"rrn\":\"RRN9\",\"uti\":\"UTI7\",\"entryMode\":\"C\",\"rawResponse\":\"<reply/>\"}\n"
                                "NULL\nNULL"));

        // The sold tag, and only it, leaves the free tags.
        QCOMPARE(rowsText(rig->db(), R"sql(
SELECT id, enabled, disabled, disabled_reason, date_disabled, sold_date, client_id, updated_at, updated_by,
       sync_status, sync_version, last_modified_source
  FROM rfid_tag ORDER BY id)sql"),
                 QStringLiteral("1|1|0|NULL|NULL|NULL|0|%2|NULL|SYNCED|2|SERVER\n"
                                "2|0|1|SOLD|%1|%1|0|%1|cara|PENDING|3|TERMINAL\n"
                                "3|1|0|NULL|NULL|NULL|0|%2|NULL|SYNCED|2|SERVER")
                     .arg(ts, onlyRow(rig->db(), "SELECT updated_at FROM rfid_tag WHERE id = 1").value("updated_at")));

        // The invoice took one number, 41 to 42. The payment counter went from 7 to 10, because
        // card, cash and change each took one. The quotation counter is listed to show that an
        // invoice leaves it at 3. The row is marked PENDING, as the new counters have to be
        // uploaded too.
        const QMap<QString, QString> counters = onlyRow(rig->db(), "SELECT * FROM branch_terminal WHERE id = 20");
        const QMap<QString, QString> expectedCounters{{"next_invoice", "42"},  {"next_payment", "10"},
                                                      {"next_quotation", "3"}, {"updated_at", ts},
                                                      {"updated_by", "cara"},  {"sync_status", "PENDING"},
                                                      {"sync_version", "5"},   {"last_modified_source", "TERMINAL"},
                                                      {"sync_error", "NULL"}};
        QVERIFY2(differences(counters, expectedCounters).isEmpty(),
                 qPrintable(differences(counters, expectedCounters)));
    }

    void documentsAreNumberedFromTheCounters_data()
    {
        // The value goes into the SQL unquoted, so a row can store a number, a NULL or a quoted
        // text in the column.
        QTest::addColumn<QString>("stored"); // SQL literal stored in next_invoice and next_payment
        QTest::addColumn<QString>("invoiceNo");
        QTest::addColumn<QString>("paymentNo");
        QTest::addColumn<QString>("storedAfter");
        // clang-format off

        QTest::newRow("zero") << "0" << "INVMAIN2Z000001" << "PAYMAIN2Z-000001" << "2";
        QTest::newRow("negative") << "-3" << "INVMAIN2Z000001" << "PAYMAIN2Z-000001" << "2";
        QTest::newRow("null") << "NULL" << "INVMAIN2Z000001" << "PAYMAIN2Z-000001" << "2";
        QTest::newRow("unreadable text") << "'abc'" << "INVMAIN2Z000001" << "PAYMAIN2Z-000001" << "2";
        // The fraction is cut off, not rounded: 7.9 gives document 7, and the whole number 8 is
        // stored afterwards.
        QTest::newRow("real") << "7.9" << "INVMAIN2Z000007" << "PAYMAIN2Z-000007" << "8";
        QTest::newRow("number as text") << "'41'" << "INVMAIN2Z000041" << "PAYMAIN2Z-000041" << "42";
        // Six digits are a minimum width. A longer counter is written in full, since cutting it
        // could repeat an earlier number.
        QTest::newRow("seven digits") << "1234567" << "INVMAIN2Z1234567" << "PAYMAIN2Z-1234567" << "1234568";
        // clang-format on
    }

    void documentsAreNumberedFromTheCounters()
    {
        QFETCH(QString, stored);
        rig->database().exec(
            ("UPDATE branch_terminal SET next_invoice = " + stored + ", next_payment = " + stored).toStdString());
        QTEST(rig->post(simpleInvoice(QStringLiteral("sale-1"))).number, "invoiceNo");
        // onlyRow fits because the simple invoice is paid exactly: one cash tender and no change
        // row, hence one payment number.
        QTEST(onlyRow(rig->db(), "SELECT invoice_payment_no FROM invoice_payment").value("invoice_payment_no"),
              "paymentNo");
        const auto counters = onlyRow(rig->db(), "SELECT next_invoice, next_payment FROM branch_terminal");
        QTEST(counters.value("next_invoice"), "storedAfter");
        QTEST(counters.value("next_payment"), "storedAfter");
    }

    void consecutiveSalesTakeConsecutiveNumbers()
    {
        QCOMPARE(rig->post(mixedInvoice(QStringLiteral("sale-1"))).number, QStringLiteral("INVMAIN2Z000041"));
        LocalCheckoutCommand second = command(LocalTransactionKind::invoice, QStringLiteral("sale-2"));
        second.lines = {line(apples)};
        // Two cash tenders that add up to exactly 12.50, so this sale takes payment numbers 10 and
        // 11 and writes no change row. The first sale took 7 to 9, which leaves the counter at 12.
        second.payments = {cash("10"), cash("2.50")};
        QCOMPARE(rig->post(second).number, QStringLiteral("INVMAIN2Z000042"));
        QCOMPARE(rowsText(rig->db(), "SELECT invoice_payment_no, invoice_no FROM invoice_payment ORDER BY id"),
                 QStringLiteral("PAYMAIN2Z-000007|INVMAIN2Z000041\nPAYMAIN2Z-000008|INVMAIN2Z000041\n"
                                "PAYMAIN2Z-000009|INVMAIN2Z000041\nPAYMAIN2Z-000010|INVMAIN2Z000042\n"
                                "PAYMAIN2Z-000011|INVMAIN2Z000042"));
        QCOMPARE(rowsText(rig->db(), "SELECT next_invoice, next_payment FROM branch_terminal"),
                 QStringLiteral("43|12"));
    }

    // ---- idempotency ----

    void postingTheSameSaleAgainWritesNothing_data()
    {
        // The enum is passed through the table as an int and cast back in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("change");
        // clang-format off

        QTest::newRow("invoice") << int(LocalTransactionKind::invoice) << "INVMAIN2Z000041" << "112.5" << "0" << "7.5";
        // Only 20 is paid on the lay-by, so 112.5 - 20 = 92.5 stays open.
        QTest::newRow("lay-by") << int(LocalTransactionKind::layby) << "INVMAIN2Z000041" << "112.5" << "92.5" << "0";
        // The sale goes on the account. The cash of 120 in the command is not counted as a tender
        // here, so no change comes out of it; the quotation below behaves the same way.
        QTest::newRow("debtor sale") << int(LocalTransactionKind::debtor) << "INVMAIN2Z000041" << "112.5" << "0" << "0";
        QTest::newRow("quotation") << int(LocalTransactionKind::quotation) << "QTEMAIN2Z-000003" << "112.5" << "0" << "0";
        // clang-format on
    }

    void postingTheSameSaleAgainWritesNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, number);
        QFETCH(QString, total);
        QFETCH(QString, balance);
        QFETCH(QString, change);
        LocalCheckoutCommand sale = command(LocalTransactionKind(kind), QStringLiteral("sale-1"));
        sale.lines = {line(apples), taggedJacket(2)};
        // All kinds get a customer and a quotation code, so one command can serve for each: a
        // lay-by and a debtor sale need the customer, a quotation needs the code.
        sale.customer = debtor();
        sale.quotationAuthorisationCode = QString::fromLatin1(supervisorCode);
        sale.payments = {sale.kind == LocalTransactionKind::layby ? cash("20") : cash("120")};

        const LocalPostedTransaction first = rig->post(sale);
        const LocalPostedTransaction expected{.number = number,
                                              .kind = sale.kind,
                                              .total = *Decimal::parse(total.toStdString()),
                                              .balance = *Decimal::parse(balance.toStdString()),
                                              .change = *Decimal::parse(change.toStdString())};
        QCOMPARE(first, expected);
        // Taken after the first posting. Comparing it again at the end catches any further row,
        // counter step or changed mark from the repeated calls.
        const QString afterFirst = snapshot(rig->db());

        // After a crash between the commit and the draft's deletion the controller posts the same
        // sale again; nothing else is checked, so even a changed cart answers the stored document.
        QCOMPARE(rig->post(sale), expected);
        // Neither this cart nor the missing tenders would give the same result if the sale were
        // worked out again: three apples are 37.50. The stored document must answer before lines,
        // tags and tenders are looked at; otherwise a repeated sale would also fail on its own
        // tag, which is sold by now.
        sale.lines = {line(apples, "3")};
        sale.payments.clear();
        QCOMPARE(rig->post(sale), expected);
        QCOMPARE(snapshot(rig->db()), afterFirst);
    }

    void quotationAndInvoiceNeverFindEachOther()
    {
        const LocalPostedTransaction invoice = rig->post(simpleInvoice(QStringLiteral("sale-1")));
        LocalCheckoutCommand quotation = simpleInvoice(QStringLiteral("sale-1"));
        // The same UUID is used for both documents. Quotations have a table of their own, so the
        // stored invoice must not be returned as the answer to a quotation, nor the other way
        // round.
        quotation.kind = LocalTransactionKind::quotation;
        quotation.lines.removeLast(); // the jacket's tag is sold now
        quotation.quotationAuthorisationCode = QString::fromLatin1(supervisorCode);
        QCOMPARE(rig->post(quotation).number, QStringLiteral("QTEMAIN2Z-000003"));
        // The jacket's tag was sold by the first call, so this succeeds only because the stored
        // invoice is found before the tags are checked.
        QCOMPARE(rig->post(simpleInvoice(QStringLiteral("sale-1"))), invoice);
        // A lay-by or debtor sale of the same UUID is the same family as the invoice.
        LocalCheckoutCommand layby = simpleInvoice(QStringLiteral("sale-1"));
        layby.kind = LocalTransactionKind::layby;
        // This lay-by has no customer and would be refused as a new sale. It answers with the
        // invoice's number because the lookup by UUID covers all the kinds that share the invoice
        // table.
        QCOMPARE(rig->post(layby).number, invoice.number);
        QCOMPARE(rowsText(rig->db(), "SELECT count(*) FROM invoice_header"), QStringLiteral("1"));
        QCOMPARE(rowsText(rig->db(), "SELECT count(*) FROM quotation_header"), QStringLiteral("1"));
    }

    // ---- failures ----

    void failuresLeaveNothingBehind_data()
    {
        QTest::addColumn<QString>("setup");  // SQL run before the snapshot
        QTest::addColumn<QString>("change"); // a change of the simple invoice, by name (see failuresLeaveNothingBehind)
        // An empty change posts the simple invoice as it is, so the failure then comes from the
        // setup alone.
        QTest::addColumn<QString>("failure");
        // clang-format off

        QTest::newRow("blank UUID") << "" << "blankUuid" << "invalidCheckout";
        QTest::newRow("no lines") << "" << "noLines" << "invalidCheckout";
        QTest::newRow("closed shift") << "UPDATE shift SET en_date = '2024-03-05T18:00:00'" << "" << "invalidCheckout";
        QTest::newRow("shift of another number") << "" << "otherShiftNo" << "invalidCheckout";
        QTest::newRow("config names another terminal") << "UPDATE config SET terminal_no = 9" << "" << "salesConfiguration";
        QTest::newRow("passenger details at a VAT branch") << "" << "passenger" << "invalidCheckout";
        // Passenger details are tied to the kind of branch in both directions: forbidden where
        // vat_branch is 1, as in the row above, and required where it is 0.
        QTest::newRow("duty-free sale without passenger details") << "UPDATE branch SET vat_branch = 0" << "" << "invalidCheckout";
        QTest::newRow("incomplete passenger details")
            << "UPDATE branch SET vat_branch = 0" << "incompletePassenger" << "invalidCheckout";
        QTest::newRow("no salesperson") << "UPDATE branch SET use_salesperson = 1" << "" << "salespersonRequired";
        // The command carries a salesperson who was looked up earlier. Posting has to read the
        // employee again, because the row may have changed since.
        QTest::newRow("salesperson disabled meanwhile")
            << "UPDATE branch SET use_salesperson = 1; UPDATE employee SET enabled = 0 WHERE id = 3" << "salesperson" << "invalidSalesperson";
        QTest::newRow("salesperson of another branch")
            << "UPDATE branch SET use_salesperson = 1; UPDATE employee SET branch_id = 11 WHERE id = 3" << "salesperson" << "invalidSalesperson";
        QTest::newRow("lay-bys off") << "UPDATE branch_terminal SET use_lay_buy = 0" << "layby" << "laybyNotAllowed";
        QTest::newRow("lay-by without customer") << "" << "laybyWithoutCustomer" << "laybyNotAllowed";
        QTest::newRow("debtor sales off") << "UPDATE branch_terminal SET use_debtor = 0" << "debtor" << "debtorSaleNotAllowed";
        QTest::newRow("debtor sale to a cash customer") << "" << "debtorCashCustomer" << "debtorSaleNotAllowed";
        // Only the stored balance is changed, not the customer in the command, so credit is judged
        // by the database at the moment of posting. The same holds for the cash-only mark, the
        // type and the missing row below.
        QTest::newRow("debtor sale beyond the credit limit")
            << "UPDATE customer SET balance = 900 WHERE id = 500" << "debtor" << "insufficientDebtorCredit";
        QTest::newRow("debtor account made cash only") << "UPDATE customer SET cash_only = 1 WHERE id = 500" << "debtor" << "insufficientDebtorCredit";
        QTest::newRow("debtor account no longer a debtor") << "UPDATE customer SET type = 'CASH' WHERE id = 500" << "debtor" << "insufficientDebtorCredit";
        QTest::newRow("debtor account not on the terminal") << "DELETE FROM customer WHERE id = 500" << "debtor" << "insufficientDebtorCredit";
        // Exactly one rate with the code ZERO is needed for a customer without VAT. None leaves
        // nothing to book with, and two leave it open which one is meant, so both cases are
        // refused.
        QTest::newRow("customer without VAT, no zero rate") << "DELETE FROM vat WHERE code = 'ZERO'" << "withoutVat" << "invalidCheckout";
        QTest::newRow("customer without VAT, two zero rates")
            << "INSERT INTO vat (id, code, percentage) VALUES (3, 'ZERO', 0)" << "withoutVat" << "invalidCheckout";
        QTest::newRow("zero quantity") << "" << "zeroQuantity" << "invalidCheckout";
        QTest::newRow("zero unit price") << "" << "zeroUnitPrice" << "invalidCheckout";
        QTest::newRow("discount above 100") << "" << "discount101" << "invalidCheckout";
        QTest::newRow("negative discount") << "" << "negativeDiscount" << "invalidCheckout";
        QTest::newRow("product deleted meanwhile") << "UPDATE product SET deleted_at = 'x' WHERE id = 1" << "" << "productNotAllocated";
        QTest::newRow("product obsolete meanwhile") << "UPDATE product SET obsolete = 1 WHERE id = 1" << "" << "productObsolete";
        QTest::newRow("brand not allocated")
            << "INSERT INTO brand (id, code) VALUES (5, 'ACME'); UPDATE product SET brand_id = 5 WHERE id = 1" << "" << "productNotAllocated";
        QTest::newRow("fraction of a whole product") << "" << "halfApple" << "invalidCheckout";
        QTest::newRow("weighed line without its label") << "" << "cheeseWithoutLabel" << "invalidMeasurement";
        // The label must agree with the line in both product and weight. This row has the right
        // weight with another product's code, the next one the right product with 0.6 instead of
        // 0.5.
        QTest::newRow("label of another product") << "" << "cheeseWithApplesLabel" << "invalidMeasurement";
        QTest::newRow("label of another weight") << "" << "cheeseOfOtherWeight" << "invalidMeasurement";
        // A second form of measured code, which carries the product id: 1 is the apples, while the
        // cheese is product 2.
        QTest::newRow("measured code of another product") << "" << "cheeseMeasuredAsApples" << "invalidMeasurement";
        // A discount needs an authorising code at all; the next row has a valid code, but 25
        // percent is more than that supervisor may grant. The two cases have different failures.
        QTest::newRow("discount without a code") << "" << "discountWithoutCode" << "invalidAuthoriser";
        QTest::newRow("discount beyond the supervisor's limit") << "" << "discount25" << "salespersonDiscountExceeded";
        // In this row and the three after it the tag was free when it was scanned and the database
        // changed later. Posting must read the tag again, or the same jacket could be sold twice.
        QTest::newRow("tag sold meanwhile") << "UPDATE rfid_tag SET sold_date = '2024-03-05' WHERE id = 2" << "" << "rfidTagNotSaleable";
        QTest::newRow("tag disabled meanwhile") << "UPDATE rfid_tag SET disabled = 1 WHERE id = 2" << "" << "rfidTagNotSaleable";
        QTest::newRow("tag moved to another branch") << "UPDATE rfid_tag SET branch_id = 11 WHERE id = 2" << "" << "rfidTagNotSaleable";
        QTest::newRow("tag now of another product") << "UPDATE rfid_tag SET product_id = 1 WHERE id = 2" << "" << "rfidTagNotSaleable";
        QTest::newRow("tag code differs") << "" << "otherTagCode" << "rfidTagNotSaleable";
        QTest::newRow("one tag on two lines") << "" << "tagTwice" << "rfidTagNotSaleable";
        // A tag stands for one single article, so a quantity of 2 on a tagged line is refused,
        // just like the same tag on two lines.
        QTest::newRow("tag on two jackets") << "" << "tagOnTwo" << "rfidTagNotSaleable";
        QTest::newRow("RFID branch, jacket without its tag") << "UPDATE branch SET use_rfid = 1" << "untaggedJacket" << "rfidTagNotSaleable";
        // The passenger details are complete here, so the sale passes the check that stops the
        // earlier duty-free rows and fails on its lines, which name no bill of entry.
        QTest::newRow("duty-free line without bill of entry")
            << "UPDATE branch SET vat_branch = 0" << "passenger" << "billOfEntryRequired";
        // One gift card at 0.004 rounds to 0.00. The line itself has a quantity and a price above
        // zero, so only the check of the total can refuse it.
        QTest::newRow("total rounds to nothing") << "" << "giftCardForNothing" << "invalidCheckout";
        QTest::newRow("no tenders") << "" << "noTenders" << "invalidCheckout";
        // 112.49 is one cent below the total of 112.50, so an invoice cannot be left partly paid.
        QTest::newRow("short tender") << "" << "shortTender" << "invalidCheckout";
        // 312.51 against 112.50 would give back 200.01 in cash. The failure differs from that of a
        // short tender.
        QTest::newRow("cash beyond the change limit") << "" << "cashOverLimit" << "cashOverTenderLimit";
        QTest::newRow("quotation with a wrong code") << "" << "quotationWrongCode" << "invalidAuthoriser";
        QTest::newRow("quotation without a code") << "" << "quotationWithoutCode" << "invalidAuthoriser";
        // Failures that strike after the header and lines are written.
        QTest::newRow("card slip number already used")
            << "INSERT INTO invoice_payment (referrence, pay_type, branch_id, date, curr_code_id, cc_slip_no, invoice_payment_no)"
               " VALUES ('x', 'CC', 10, '2024-01-01', 7, 'R-9', 'PAYOTHER')" << "cardSlipR9" << "sqlite";
        QTest::newRow("registration of another terminal row") << "" << "otherTerminalRow" << "salesConfiguration";
        // clang-format on
    }

    void failuresLeaveNothingBehind()
    {
        QFETCH(QString, setup);
        QFETCH(QString, change);
        QFETCH(QString, failure);

        // Each entry turns the valid simple invoice into one faulty sale. The keys are the names
        // used in the change column of the data function.
        const QHash<QString, std::function<void(LocalCheckoutCommand&)>> changes{
            {"blankUuid", [](auto& c) { c.transactionUuid = QStringLiteral("  "); }},
            {"noLines", [](auto& c) { c.lines.clear(); }},
            {"otherShiftNo", [](auto& c) { c.shift.shiftNo = QStringLiteral("SFTMAIN2Z-000002"); }},
            {"passenger", [](auto& c) { c.dutyFree = passenger(); }},
            {"incompletePassenger",
             [](auto& c) {
                 c.dutyFree = passenger();
                 c.dutyFree->seat = QStringLiteral(" ");
             }},
            {"salesperson",
             [](auto& c) {
                 // Employee 3, the one that the setup SQL disables or moves to another branch. The
                 // command itself still describes a usable salesperson.
                 c.salesperson = LocalSalesperson{.id = salespersonId,
                                                  .loginName = QStringLiteral("anna"),
                                                  .displayName = QString(),
                                                  .discountLimit = Decimal()};
             }},
            {"layby",
             [](auto& c) {
                 c.kind = LocalTransactionKind::layby;
                 c.customer = debtor();
                 c.payments = {cash("20")};
             }},
            {"laybyWithoutCustomer",
             [](auto& c) {
                 // The first payment of 20 is valid for a lay-by, so the missing customer is the
                 // only thing wrong.
                 c.kind = LocalTransactionKind::layby;
                 c.payments = {cash("20")};
             }},
            {"debtor",
             [](auto& c) {
                 c.kind = LocalTransactionKind::debtor;
                 c.customer = debtor();
             }},
            {"debtorCashCustomer",
             [](auto& c) {
                 c.kind = LocalTransactionKind::debtor;
                 c.customer = cashCustomer();
             }},
            {"withoutVat",
             [](auto& c) {
                 c.customer = cashCustomer();
                 c.customer->withoutVat = true;
             }},
            {"zeroQuantity", [](auto& c) { c.lines[0].quantity = Decimal(); }},
            {"zeroUnitPrice", [](auto& c) { c.lines[0].unitPrice = Decimal(); }},
            {"discount101", [](auto& c) { c.lines[0].discountPercentage = dec("100.01"); }},
            {"negativeDiscount", [](auto& c) { c.lines[0].discountPercentage = dec("-1"); }},
            {"halfApple", [](auto& c) { c.lines[0].quantity = dec("1.5"); }},
            {"cheeseWithoutLabel", [](auto& c) { c.lines[0] = line(cheese, "0.5", "45"); }},
            {"cheeseWithApplesLabel",
             [](auto& c) {
                 // The apples are replaced by cheese, as only a weighed product has a label to
                 // check. Apart from its code the line is the valid one of the mixed invoice.
                 c.lines[0] = line(cheese, "0.5", "45");
                 c.lines[0].temporaryBarcode = QStringLiteral("W600-0.5");
             }},
            {"cheeseOfOtherWeight",
             [](auto& c) {
                 c.lines[0] = line(cheese, "0.5", "45");
                 c.lines[0].temporaryBarcode = QStringLiteral("W700-0.6");
             }},
            {"cheeseMeasuredAsApples",
             [](auto& c) {
                 c.lines[0] = line(cheese, "0.5", "45");
                 c.lines[0].temporaryBarcode = QStringLiteral("TMP-1-0.5-500");
             }},
            {"discountWithoutCode", [](auto& c) { c.lines[0].discountPercentage = dec("10"); }},
            {"discount25",
             [](auto& c) {
                 c.lines[0].discountPercentage = dec("25");
                 // The code is accepted as such, so the failure comes from the size of the
                 // discount and not from the authoriser.
                 c.lines[0].authorisationCode = QString::fromLatin1(supervisorCode);
             }},
            {"otherTagCode", [](auto& c) { c.lines[1].rfidTag->tagId = tagCode(3); }},
            {"tagTwice", [](auto& c) { c.lines.append(taggedJacket(2)); }},
            {"tagOnTwo", [](auto& c) { c.lines[1].quantity = dec("2"); }},
            {"untaggedJacket", [](auto& c) { c.lines[1].rfidTag.reset(); }},
            {"giftCardForNothing",
             [](auto& c) {
                 c.lines = {line(giftCard, "1", "0.004")};
                 c.payments = {cash("1")};
             }},
            {"noTenders", [](auto& c) { c.payments.clear(); }},
            {"shortTender", [](auto& c) { c.payments = {cash("112.49")}; }},
            {"cashOverLimit", [](auto& c) { c.payments = {cash("312.51")}; }},
            {"quotationWrongCode",
             [](auto& c) {
                 c.kind = LocalTransactionKind::quotation;
                 // The code exists and belongs to an employee, which is a different case from a
                 // missing code, yet the failure is the same.
                 c.quotationAuthorisationCode = QStringLiteral("C100"); // the cashier's code lacks the function
             }},
            {"quotationWithoutCode", [](auto& c) { c.kind = LocalTransactionKind::quotation; }},
            {"cardSlipR9", [](auto& c) { c.payments = {terminalCard("112.50", QStringLiteral("R-9"))}; }},
            {"otherTerminalRow", [](auto& c) { c.registration.id = 21; }},
        };

        // The setup runs before the snapshot is taken, so that its own changes are not counted as
        // traces of the failed sale.
        if (!setup.isEmpty()) rig->database().exec(setup.toStdString());
        LocalCheckoutCommand sale = simpleInvoice(QStringLiteral("sale-1"));
        if (!change.isEmpty()) {
            // Catches a name in the data that has no entry. Without this check value() would
            // return an empty function, and calling it would throw an exception that looks like a
            // failure of the posting.
            QVERIFY2(changes.contains(change), qPrintable(change));
            changes.value(change)(sale);
        }
        const QString before = snapshot(rig->db());
        // Stays null if post() returns normally. Holding the exception like this keeps its exact
        // type, which failureName() needs to give it the name used in the data.
        std::exception_ptr caught;
        try {
            rig->post(sale);
        } catch (...) {
            caught = std::current_exception();
        }
        QCOMPARE(failureName(caught), failure);
        QCOMPARE(snapshot(rig->db()), before);
        // The snapshot is read through the same connection, which would also see rows of a
        // transaction still open. It is therefore checked separately that none is left; an open
        // one would also get in the way of the next sale.
        QVERIFY(!rig->db().inTransaction());
    }

    void emptyCardReceiptNumbersAreStoredAsNull()
    {
        // The slip number is unique over all tenders; an empty one must not block the next sale.
        for (const QString& receiptNo : {QString(), QStringLiteral("  "), QString()}) {
            // A new UUID for each sale, because a repeated one would return the first document and
            // write no second tender.
            LocalCheckoutCommand sale = command(LocalTransactionKind::invoice, QUuid::createUuid().toString());
            sale.lines = {line(apples)};
            // The price of one apples line, paid exactly by card. An empty slip number has to be
            // stored as NULL, since a unique column in SQLite accepts many NULLs but only one
            // empty text.
            sale.payments = {terminalCard("12.50", receiptNo)};
            rig->post(sale);
        }
        QCOMPARE(rowsText(rig->db(), "SELECT cc_slip_no FROM invoice_payment ORDER BY id"),
                 QStringLiteral("NULL\nNULL\nNULL"));
    }

    void lockedDatabaseFailsWithTheSqliteError()
    {
        const QString file = QString::fromStdString(rig->db().query("PRAGMA database_list").front()["file"].text());
        auto other = sqlite::Connection::open(file.toStdString(), sqlite::OpenFlag::readWrite);
        // Takes the write lock at once, without writing anything. Other connections can still
        // read, which the snapshot below relies on, but they cannot write.
        other.exec("BEGIN IMMEDIATE");
        // Twenty milliseconds, so that posting gives up soon instead of waiting out a longer
        // timeout while the lock is held.
        rig->db().exec("PRAGMA busy_timeout = 20");
        const QString before = snapshot(rig->db());
        QVERIFY_THROWS_EXCEPTION(sqlite::Error, rig->post(simpleInvoice(QStringLiteral("sale-1"))));
        // Releases the lock, so that the same sale can be posted below.
        other.exec("ROLLBACK");
        QCOMPARE(snapshot(rig->db()), before);
        // The same sale succeeds on the same connection and gets number 41, so the failed attempt
        // used up no number and left nothing under its UUID.
        QCOMPARE(rig->post(simpleInvoice(QStringLiteral("sale-1"))).number, QStringLiteral("INVMAIN2Z000041"));
    }
};

QTEST_GUILESS_MAIN(TestSqliteSalesPosting)
#include "tst_sqlite_sales_posting.moc"
