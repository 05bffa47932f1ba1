// Posting lay-bys, debtor sales and quotations, and what customers, salespeople, discounts,
// passengers and tax details put on the document.

#include "posting_checks.h"
#include "posting_fixture.h"

#include "features/sales/domain/local_sales_exception.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test::posting;

namespace {

// Builds checkout commands, posts them through a PostingRig into a SQLite database and compares
// both the returned transaction and the stored rows with expected text. A test starts from sale(),
// adds a customer, tenders or other details, calls rig->post and then queries the tables. The rig
// is the state the tests share by name, but it is rebuilt around each run, so the expected
// document numbers rely on its starting counters: invoice 41, payment 7 and quotation 3. Tests
// that need other branch, employee or counter settings change them by SQL before posting.
LocalCheckoutCommand sale(LocalTransactionKind kind, QList<LocalSaleLine> lines)
{
    // The qualified name is needed: inside its own initialiser, the local variable command already
    // hides the helper function of the same name. The uuid given here is the key by which the
    // header is read back later.
    LocalCheckoutCommand command = test::posting::command(kind, QStringLiteral("sale-1"));
    command.lines = std::move(lines);
    return command;
}

// An empty result means the row matches. Callers run it twice, once for the verdict and once for
// the failure text, so a failed check prints the differing columns.
QString check(const QMap<QString, QString>& actual, const QMap<QString, QString>& expected)
{
    return differences(actual, expected);
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests. A slot ending in
// _data supplies the rows for the slot of the same name without that suffix.
class TestSqliteSalesPostingKinds : public QObject {
    Q_OBJECT

    std::unique_ptr<PostingRig> rig;

    // Looks only for the uuid that sale() assigns. A test that changes transactionUuid has to
    // query its header itself, as the salesperson test does for its second document.
    QMap<QString, QString> invoiceHeader()
    {
        return onlyRow(rig->db(), "SELECT * FROM invoice_header WHERE transaction_uuid = 'sale-1'");
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so counters,
    // balances and tags changed by one run don't leak into the next.
    void init() { rig = std::make_unique<PostingRig>(); }
    // Runs after a failed check too, so the rig is released whatever the result.
    void cleanup() { rig.reset(); }

    // ---- debtor sales ----

    void debtorSaleIsChargedToTheAccount_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("charged");
        // The account has 1000.00 of credit and owes 850.10: 149.90 is left, to the cent.
        QTest::newRow("exactly the credit left") << "149.90" << true;
        // 850.10 + 149.91 = 1000.01, one cent over the limit, so the sale has to be refused.
        QTest::newRow("a cent more") << "149.91" << false;
        QTest::newRow("well within") << "10" << true;
    }

    // Covers both outcomes. A refused sale must leave the database as it was. An accepted one must
    // write the header, raise the customer's balance and move the invoice counter, without writing
    // a tender.
    void debtorSaleIsChargedToTheAccount()
    {
        QFETCH(QString, price);
        QFETCH(bool, charged);
        // line() receives a bare character pointer, so the bytes need an owner that lives at least
        // until that call has finished.
        const QByteArray typedPrice = price.toLatin1();
        LocalCheckoutCommand debtorSale =
            sale(LocalTransactionKind::debtor, {line(giftCard, "1", typedPrice.constData())});
        debtorSale.customer = debtor();
        debtorSale.payments = {cash("500")}; // a debtor sale takes no tenders, whatever it is given
        if (!charged) {
            // Taken before the attempt, so that the comparison after the exception shows that the
            // refusal left no trace in the snapshot: no header, no charge and no used number.
            const QString before = snapshot(rig->db());
            QVERIFY_THROWS_EXCEPTION(InsufficientDebtorCreditException, rig->post(debtorSale));
            QCOMPARE(snapshot(rig->db()), before);
            return;
        }
        // The parse result is dereferenced without a check, so the price text in every data row
        // must be a valid decimal.
        const Decimal total = *Decimal::parse(price.toStdString());
        // Invoice counter 41 becomes the six-digit tail 000041. The returned balance is zero
        // although the stored header, checked next, carries the full total as its balance: the
        // caller is told nothing is left to collect at the till.
        QCOMPARE(rig->post(debtorSale), (LocalPostedTransaction{.number = QStringLiteral("INVMAIN2Z000041"),
                                                                .kind = LocalTransactionKind::debtor,
                                                                .total = total,
                                                                .balance = Decimal(),
                                                                .change = Decimal()}));
        const QMap<QString, QString> header = invoiceHeader();
        // Paid stays 0 in spite of the 500 in cash on the command. The customer's names are stored
        // masked, while the email address and cell number are stored in full.
        const QMap<QString, QString> expected{{"type", "DRS"},
                                              {"status", "I"},
                                              {"paid", "0"},
                                              {"balance", QString::fromStdString(total.toString())},
                                              {"change", "0"},
                                              {"customer_id", "500"},
                                              {"first_name", "M***"},
                                              {"surname", "L***"},
                                              {"email", "maria@example.com"},
                                              {"cell", "0821234567"}};
        QVERIFY2(check(header, expected).isEmpty(), qPrintable(check(header, expected)));
        QCOMPARE(rowsText(rig->db(), "SELECT count(*) FROM invoice_payment"), QStringLiteral("0"));
        // For the boundary row this is 850.10 + 149.90 = 1000.00, which uses up the whole limit.
        const Decimal newBalance = dec("850.10") + total;
        // Charging the account must also mark the customer row as PENDING with its new version,
        // user and time, as the changed balance still has to be synchronised.
        QCOMPARE(rowsText(rig->db(), R"sql(
SELECT balance, updated_at, updated_by, sync_status, sync_version, last_modified_source, sync_error
  FROM customer WHERE id = 500)sql"),
                 QStringLiteral("%1|%2|cara|PENDING|4|TERMINAL|NULL")
                     .arg(QString::fromStdString(newBalance.toString()), QLatin1String(PostingRig::timestamp)));
        // The invoice counter moves; no tender row took a payment number.
        QCOMPARE(rowsText(rig->db(), "SELECT next_invoice, next_payment, next_quotation FROM branch_terminal"),
                 QStringLiteral("42|7|3"));
    }

    // Uses two invalid counters to show the difference: the payment counter goes from 0 to 1 even
    // though no payment is written, while the quotation counter stays at -4.
    void debtorSaleStoresAnUnsetPaymentCounterAsOne()
    {
        rig->database().exec("UPDATE branch_terminal SET next_payment = 0, next_quotation = -4");
        LocalCheckoutCommand debtorSale = sale(LocalTransactionKind::debtor, {line(apples)});
        debtorSale.customer = debtor();
        rig->post(debtorSale);
        // A counter the document does not use keeps what is stored.
        QCOMPARE(rowsText(rig->db(), "SELECT next_invoice, next_payment, next_quotation FROM branch_terminal"),
                 QStringLiteral("42|1|-4"));
    }

    void debtorSaleSellsTheTagsToTheCustomer()
    {
        LocalCheckoutCommand debtorSale = sale(LocalTransactionKind::debtor, {taggedJacket(3)});
        debtorSale.customer = debtor();
        rig->post(debtorSale);
        // Filtering on sold_date instead of on the tag's id also proves that no other tag was
        // marked as sold.
        QCOMPARE(rowsText(rig->db(), "SELECT id, disabled_reason, client_id FROM rfid_tag WHERE sold_date IS NOT NULL"),
                 QStringLiteral("3|SOLD|500"));
    }

    // ---- lay-bys ----

    void laybyKeepsItsDepositsAndBalance()
    {
        // The apples at 12.50 and the jacket at 100.00 make 112.50. The tenders of 20 and 30 cover
        // 50 of that.
        LocalCheckoutCommand layby = sale(LocalTransactionKind::layby, {line(apples), taggedJacket(2)});
        layby.customer = debtor();
        layby.payments = {cash("20"), manualCard("30", QStringLiteral(" 1234 "))};
        // 112.50 - 50.00 leaves 62.50. Unlike a debtor sale, a lay-by returns its open balance to
        // the caller, and it draws its number from the same invoice counter.
        QCOMPARE(rig->post(layby), (LocalPostedTransaction{.number = QStringLiteral("INVMAIN2Z000041"),
                                                           .kind = LocalTransactionKind::layby,
                                                           .total = dec("112.50"),
                                                           .balance = dec("62.50"),
                                                           .change = Decimal()}));
        const QMap<QString, QString> header = invoiceHeader();
        // The document isn't marked as paid although deposits were taken; what they covered shows
        // only in the reduced balance.
        const QMap<QString, QString> expected{{"type", "LBY"},     {"status", "E"}, {"paid", "0"},
                                              {"balance", "62.5"}, {"change", "0"}, {"customer_id", "500"}};
        QVERIFY2(check(header, expected).isEmpty(), qPrintable(check(header, expected)));
        // Each deposit gets its own payment number, 7 and then 8, and is flagged as a lay-by
        // payment. The card digits lose their surrounding spaces and appear both as the reference
        // and in cc_digits. A manually captured card is stored as unverified, with its capture
        // mode in jparams.
        QCOMPARE(rowsText(rig->db(), R"sql(
SELECT invoice_payment_no, referrence, amount, pay_type, cc_digits, verified, verified_by, jparams, lbpayment, customer_id
  FROM invoice_payment ORDER BY id)sql"),
                 QStringLiteral("PAYMAIN2Z-000007|Cash|20|CA|NULL|0|NULL|NULL|1|500\n"
                                "PAYMAIN2Z-000008|1234|30|CC|1234|0|NULL|{\"captureMode\":\"manual\"}|1|500"));
        // The jacket's tag is tied to the customer when the lay-by is posted, before the balance
        // is settled.
        QCOMPARE(rowsText(rig->db(), "SELECT client_id FROM rfid_tag WHERE id = 2"), QStringLiteral("500"));
        // One invoice number and two payment numbers were used: 41 becomes 42 and 7 becomes 9.
        QCOMPARE(rowsText(rig->db(), "SELECT next_invoice, next_payment FROM branch_terminal"), QStringLiteral("42|9"));
        // The customer's account is not charged by a lay-by.
        QCOMPARE(rowsText(rig->db(), "SELECT balance, sync_status FROM customer WHERE id = 500"),
                 QStringLiteral("850.1|SYNCED"));
    }

    void creditNoteTenderIsWrittenAsCN()
    {
        LocalCheckoutCommand invoice = sale(LocalTransactionKind::invoice, {line(apples)});
        invoice.payments = {creditNote("12.50", QStringLiteral(" cn-77 "), "40")};
        // The note's number now differs from the tender's reference in letter case and spaces, and
        // posting must still accept the pair. The stored reference is the tender's own text,
        // trimmed but with its case kept.
        invoice.payments[0].creditNote->number = QStringLiteral("CN-77");
        invoice.payments[0].payType.code = QStringLiteral("cn"); // as another reader may have left it
        rig->post(invoice);
        QCOMPARE(rowsText(rig->db(), "SELECT referrence, pay_type, pay_type_id, amount, jparams FROM invoice_payment"),
                 QStringLiteral("cn-77|CN|3|12.5|NULL"));
    }

    // ---- quotations ----

    void quotationIsAPricedOfferOnly()
    {
        // Gives the quotation a cash tender and a tagged item on purpose, so that the checks at
        // the end can show that neither has an effect.
        LocalCheckoutCommand quotation = sale(LocalTransactionKind::quotation, {line(apples), taggedJacket(2)});
        // The spaces around the code must not stop it from being matched; the header ends up with
        // sam as authoriser.
        quotation.quotationAuthorisationCode = QStringLiteral(" S100 ");
        quotation.customer = cashCustomer();
        quotation.payments = {cash("500")};
        // The passport number is stored trimmed as P9, and an address holding only a space is
        // stored as NULL.
        quotation.taxDetails =
            ReceiptTaxDetails{.passportNumber = QStringLiteral(" P9 "), .address = QStringLiteral(" ")};
        // The cash customer's 10 % comes off every line: 11.25 + 90.00.
        QCOMPARE(rig->post(quotation), (LocalPostedTransaction{.number = QStringLiteral("QTEMAIN2Z-000003"),
                                                               .kind = LocalTransactionKind::quotation,
                                                               .total = dec("101.25"),
                                                               .balance = Decimal(),
                                                               .change = Decimal()}));
        // A quotation keeps the command's uuid in guid_quotation_header and leaves
        // transaction_uuid NULL, so invoiceHeader() can't be used here.
        const QMap<QString, QString> header =
            onlyRow(rig->db(), "SELECT * FROM quotation_header WHERE guid_quotation_header = 'sale-1'");
        const QString ts = QString::fromLatin1(PostingRig::timestamp);
        // The amounts must agree with each other: 88.04 before tax plus 13.21 tax gives 101.25,
        // and the discount is 1.25 on the apples plus 10.00 on the jacket. The stored balance is
        // the full total, while the returned transaction reports zero.
        const QMap<QString, QString> expected{{"quotation_no", "QTEMAIN2Z-000003"},
                                              {"shift_no", "SFTMAIN2Z-000001"},
                                              {"date", ts},
                                              {"total_at", "101.25"},
                                              {"total_bt", "88.04"},
                                              {"vat", "13.21"},
                                              {"discount", "11.25"},
                                              {"lines", "2"},
                                              {"paid", "0"},
                                              {"balance", "101.25"},
                                              {"authoriser", "sam"},
                                              {"type", "QTE"},
                                              {"status", "E"},
                                              {"void", "0"},
                                              {"customer_id", "501"},
                                              {"first_name", "J***"},
                                              {"surname", "S***"},
                                              {"email", "john@example.com"},
                                              {"passport", "P9"},
                                              {"quotation_address", "NULL"},
                                              {"transaction_uuid", "NULL"},
                                              {"employee_id", "1"},
                                              {"created_by", "cara"},
                                              {"sync_status", "PENDING"},
                                              {"sync_version", "1"},
                                              {"last_modified_source", "TERMINAL"}};
        QVERIFY2(check(header, expected).isEmpty(), qPrintable(check(header, expected)));
        // The join goes by quotation number, so the comparison of header ids in the select list is
        // a separate check that must give 1. Detail numbers are the quotation number plus the line
        // number, and a line without a tag stores 0 as its tag id but NULL as its serial number.
        QCOMPARE(rowsText(rig->db(), R"sql(
SELECT d.line, d.quotation_no, d.quotation_det_no, d.quotation_header_id = h.id, d.price, d.total_at, d.discount,
       d.serial_no, d.rfidtag_id, d.guid_quotation_detail, d.sync_status
  FROM quotation_detail d JOIN quotation_header h ON h.quotation_no = d.quotation_no ORDER BY d.id)sql"),
                 QStringLiteral("1|QTEMAIN2Z-000003|QTEMAIN2Z-000003-1|1|11.25|11.25|1.25|NULL|0|uuid-1|PENDING\n"
                                "2|QTEMAIN2Z-000003|QTEMAIN2Z-000003-2|1|90|90|10|E28011700000020A00000002|2|uuid-2|"
                                "PENDING"));
        // No tender, no stock or tag effect; only the quotation counter moves.
        QCOMPARE(rowsText(rig->db(), "SELECT count(*) FROM invoice_payment"), QStringLiteral("0"));
        QCOMPARE(rowsText(rig->db(), "SELECT count(*) FROM invoice_header"), QStringLiteral("0"));
        QCOMPARE(rowsText(rig->db(), "SELECT count(*) FROM rfid_tag WHERE sold_date IS NOT NULL"), QStringLiteral("0"));
        QCOMPARE(rowsText(rig->db(), "SELECT next_invoice, next_payment, next_quotation FROM branch_terminal"),
                 QStringLiteral("41|7|4"));
    }

    // A stored 0 is raised to 1 before use, so the document takes number 1 and the counter is
    // saved as 2. Merely adding one to the stored value would hand out number 1 again.
    void quotationCounterBelowOneCountsAsOne()
    {
        rig->database().exec("UPDATE branch_terminal SET next_quotation = 0");
        LocalCheckoutCommand quotation = sale(LocalTransactionKind::quotation, {line(apples)});
        quotation.quotationAuthorisationCode = QString::fromLatin1(supervisorCode);
        QCOMPARE(rig->post(quotation).number, QStringLiteral("QTEMAIN2Z-000001"));
        QCOMPARE(rowsText(rig->db(), "SELECT next_quotation FROM branch_terminal"), QStringLiteral("2"));
    }

    // ---- who and what is on the document ----

    void salespersonIsCreditedWhereTheBranchUsesThem()
    {
        // Posts the same sale twice, first with salespeople switched off for the branch and then
        // on, so the change in employee_id comes from that setting and the employee being enabled.
        LocalCheckoutCommand invoice = sale(LocalTransactionKind::invoice, {line(apples)});
        invoice.payments = {cash("12.50")};
        invoice.salesperson = LocalSalesperson{.id = salespersonId,
                                               .loginName = QStringLiteral("ANNA"), // letter case differs
                                               .displayName = QStringLiteral("Anna Seller"),
                                               .discountLimit = dec("5")};
        // Ignored where the branch does not use salespeople, even when it would not pass.
        rig->database().exec("UPDATE employee SET enabled = 0 WHERE id = 3");
        rig->post(invoice);
        QCOMPARE(invoiceHeader().value("employee_id"), QStringLiteral("1"));

        // The employee must be enabled again before the branch setting takes effect, because from
        // here on the salesperson is really used. The new uuid keeps the two headers apart.
        rig->database().exec("UPDATE employee SET enabled = 1 WHERE id = 3; UPDATE branch SET use_salesperson = 1");
        invoice.transactionUuid = QStringLiteral("sale-2");
        rig->post(invoice);
        QCOMPARE(rowsText(rig->db(), "SELECT employee_id FROM invoice_header WHERE transaction_uuid = 'sale-2'"),
                 QStringLiteral("3"));
    }

    void discountAuthorisersAreListedOnceInLineOrder()
    {
        // Sam authorises lines one and three and Tom line two, so a plain join of the line
        // authorisers would name Sam twice. The fourth line has no discount and therefore no
        // authoriser.
        LocalCheckoutCommand invoice =
            sale(LocalTransactionKind::invoice, {line(apples), taggedJacket(2), line(apples), line(apples, "2")});
        invoice.lines[0].discountPercentage = dec("10");
        invoice.lines[0].authorisationCode = QStringLiteral("S100");
        invoice.lines[1].discountPercentage = dec("5");
        invoice.lines[1].authorisationCode = QStringLiteral(" T100 ");
        invoice.lines[2].discountPercentage = dec("20");
        invoice.lines[2].authorisationCode = QStringLiteral("S100");
        // 11.25 + 95.00 + 10.00 + 25.00
        invoice.payments = {cash("141.25")};
        rig->post(invoice);
        QCOMPARE(invoiceHeader().value("authoriser"), QStringLiteral("Sam Super, Tom Two"));
        // 1.25 + 5.00 + 2.50 = 8.75, the sum of the line discounts.
        QCOMPARE(invoiceHeader().value("discount"), QStringLiteral("8.75"));
        // The detail price is the unit price after discount: the last line shows 12.5 although its
        // quantity of 2 brings it to 25.00. Its authoriser is NULL, not an empty string.
        QCOMPARE(rowsText(rig->db(), "SELECT authoriser, price, discount FROM invoice_detail ORDER BY line"),
                 QStringLiteral("Sam Super|11.25|1.25\nTom Two|95|5\nSam Super|10|2.5\nNULL|12.5|0"));
    }

    void customerWithoutVatIsSoldAtTheZeroRate()
    {
        LocalCheckoutCommand invoice = sale(LocalTransactionKind::invoice, {line(apples, "2")});
        invoice.customer = cashCustomer();
        // Clears the 10 % this customer normally gets; otherwise the total would be 22.50 and the
        // tax effect couldn't be read on its own.
        invoice.customer->discountPercentage = Decimal();
        invoice.customer->withoutVat = true;
        invoice.payments = {cash("25")};
        rig->post(invoice);
        // The price isn't lowered by the tax left out: 2 x 12.50 stays 25, and the amounts before
        // and after tax are equal.
        QCOMPARE(rowsText(rig->db(), "SELECT vat_id, vat, total_bt, total_at FROM invoice_detail"),
                 QStringLiteral("%1|0|25|25").arg(zeroVatId));
    }

    void manualPriceIsKeptAsTyped()
    {
        // The typed 49.999 is stored as 50 to the cent, and two of them make 100. Had the
        // customer's 10 % been applied, the line would have come to 90.
        LocalCheckoutCommand invoice = sale(LocalTransactionKind::invoice, {line(giftCard, "2", "49.999")});
        invoice.customer = cashCustomer(); // its discount does not touch a typed price
        invoice.payments = {cash("100")};
        rig->post(invoice);
        QCOMPARE(rowsText(rig->db(), "SELECT price, total_at FROM invoice_detail"), QStringLiteral("50|100"));
    }

    void measuredSaleOfTheProductIsAccepted()
    {
        // The 1 passed as the price must not be charged: the stored row shows the product's own
        // 89.99.
        LocalSaleLine measured = line(cheese, "0.25", "1");
        measured.temporaryBarcode = QStringLiteral("TMP-2-0.25-250");
        LocalCheckoutCommand invoice = sale(LocalTransactionKind::invoice, {measured});
        invoice.payments = {cash("22.50")}; // 89.99 x 0.25 = 22.4975
        rig->post(invoice);
        // The quantity keeps its fraction, the line total is rounded to the cent, and the
        // temporary barcode is stored as the serial number.
        QCOMPARE(rowsText(rig->db(), "SELECT quantity, price, total_at, serial_no FROM invoice_detail"),
                 QStringLiteral("0.25|89.99|22.5|TMP-2-0.25-250"));
    }

    // The stored column holds both database fields as rowsText prints them, joined by a bar and
    // with NULL spelled out. Spaces only and an empty string must both end up as NULL.
    void taxDetailsAreWrittenTrimmed_data()
    {
        QTest::addColumn<QString>("passport");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("stored");
        QTest::newRow("both") << " P123 "
                              << " 1 Main Rd "
                              << "P123|1 Main Rd";
        QTest::newRow("blank passport") << "  "
                                        << "1 Main Rd"
                                        << "NULL|1 Main Rd";
        QTest::newRow("blank address") << "P123"
                                       << ""
                                       << "P123|NULL";
    }

    void taxDetailsAreWrittenTrimmed()
    {
        QFETCH(QString, passport);
        QFETCH(QString, address);
        LocalCheckoutCommand invoice = sale(LocalTransactionKind::invoice, {line(apples)});
        invoice.payments = {cash("12.50")};
        invoice.taxDetails = ReceiptTaxDetails{.passportNumber = passport, .address = address};
        rig->post(invoice);
        // QTEST fetches the expected value from the data column named stored, which is why that
        // column has no QFETCH.
        QTEST(rowsText(rig->db(), "SELECT passport, invoice_address FROM invoice_header"), "stored");
    }

    // Supplies competing sources for the same fields to pin down which one wins: passenger against
    // customer, passenger against tax details, and tag against line.
    void dutyFreeSaleCarriesThePassengerAndBillsOfEntry()
    {
        rig->database().exec("UPDATE branch SET vat_branch = 0");
        LocalSaleLine apple = line(apples);
        apple.boeRef = QStringLiteral(" B-9 ");
        apple.boeLine = 4;
        LocalSaleLine jacketLine = taggedJacket(1); // the tag carries BOE77 line 3
        // These values compete with the tag's own bill of entry and must lose, so the second
        // detail row shows BOE77 and 3. The untagged apples have no other source and keep theirs,
        // trimmed.
        jacketLine.boeRef = QStringLiteral("IGNORED");
        jacketLine.boeLine = 99;
        LocalCheckoutCommand invoice = sale(LocalTransactionKind::invoice, {apple, jacketLine});
        invoice.payments = {cash("112.50")};
        invoice.customer = debtor();
        invoice.dutyFree = ReceiptDutyFreeDetails{.firstName = QStringLiteral(" Ana "),
                                                  .surname = QStringLiteral(" Silva "),
                                                  .passportNumber = QStringLiteral(" P123 "),
                                                  .passengerClass = QStringLiteral("Y"),
                                                  .gender = QStringLiteral("F"),
                                                  .seat = QStringLiteral("12A"),
                                                  .destination = QStringLiteral("LIS"),
                                                  .flightNumber = QStringLiteral("TP123"),
                                                  .carrier = QStringLiteral("TP")};
        // Set only to show that it is dropped on a duty-free sale: the passport comes from the
        // passenger and the address is stored as NULL.
        invoice.taxDetails = ReceiptTaxDetails{.passportNumber = QStringLiteral("X"), .address = QStringLiteral("Y")};
        rig->post(invoice);
        const QMap<QString, QString> header = invoiceHeader();
        // The passenger's names replace the customer's and are trimmed, while the passport number
        // keeps its spaces. The email address still comes from the customer. With no tax charged,
        // the amount before tax equals the full 112.50.
        const QMap<QString, QString> expected{{"first_name", "Ana"},
                                              {"surname", "Silva"},
                                              {"passport", " P123 "},
                                              {"air_class", "Y"},
                                              {"gender", "F"},
                                              {"seat", "12A"},
                                              {"destination", "LIS"},
                                              {"flight_no", "TP123"},
                                              {"carrier", "TP"},
                                              {"invoice_address", "NULL"},
                                              {"vat", "0"},
                                              {"total_bt", "112.5"},
                                              {"email", "maria@example.com"}};
        QVERIFY2(check(header, expected).isEmpty(), qPrintable(check(header, expected)));
        QCOMPARE(rowsText(rig->db(), "SELECT boeref, boe_line, vat, total_bt FROM invoice_detail ORDER BY line"),
                 QStringLiteral("B-9|4|0|12.5\nBOE77|3|0|100"));
    }

    void billOfEntryLineOutOfRangeIsRefused()
    {
        rig->database().exec("UPDATE branch SET vat_branch = 0");
        LocalSaleLine apple = line(apples);
        apple.boeRef = QStringLiteral("B-9");
        // One more than the largest signed 32-bit integer, 2147483647. The LL suffix makes the
        // literal 64-bit, so the value reaches the range check unchanged.
        apple.boeLine = 2147483648LL;
        LocalCheckoutCommand invoice = sale(LocalTransactionKind::invoice, {apple});
        invoice.payments = {cash("12.50")};
        invoice.dutyFree = ReceiptDutyFreeDetails{.firstName = QStringLiteral("A"),
                                                  .surname = QStringLiteral("S"),
                                                  .passportNumber = QStringLiteral("P"),
                                                  .passengerClass = QStringLiteral("Y"),
                                                  .gender = QStringLiteral("F"),
                                                  .seat = QStringLiteral("1"),
                                                  .destination = QStringLiteral("D"),
                                                  .flightNumber = QStringLiteral("F1"),
                                                  .carrier = QStringLiteral("C")};
        QVERIFY_THROWS_EXCEPTION(InvalidCheckoutException, rig->post(invoice));
        // The command holds its own copy of the line, so the correction has to be made there and
        // not on apple.
        invoice.lines[0].boeLine = 2147483647LL;
        // The largest allowed value passes, and the number is still 41, so the refused attempt
        // didn't use one up.
        QCOMPARE(rig->post(invoice).number, QStringLiteral("INVMAIN2Z000041"));
    }
};

// Supplies a main() that needs no GUI or display. The moc output has to be included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSqliteSalesPostingKinds)
#include "tst_sqlite_sales_posting_kinds.moc"
