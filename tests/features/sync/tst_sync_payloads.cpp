// The business documents that procedure commands carry, key by key and number kind by number
// kind, and the idempotency keys that name them at the ERP.

#include "sync_store_fixture.h"

#include "features/sync/domain/sync_errors.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test;
using nlohmann::ordered_json;

namespace {

// Dereferences the lookup result at once, so callers must pass a command that has a configuration
// entry. The returned reference points at that entry itself; nothing is copied.
const SyncProcedureConfig& procedure(SyncProcedureCommand command)
{
    return *findSyncProcedure(command);
}

// Goes straight to the queue's payload builder: the command's configuration names the root table,
// the GUID picks the row in it, and the builder collects the child rows itself. No reconcile runs
// and no terminal is prepared, so these tests see the bare document without the envelope that a
// queue row wraps around it.
ordered_json payloadOf(SyncStoreFixture& fx, SyncProcedureCommand command, const std::string& guid)
{
    const auto& p = procedure(command);
    return fx.store().uploadQueue().procedurePayload(p, fx.row(std::string(p.rootTable), guid));
}

// ordered_json keeps insertion order, so the list shows the order in which the keys go on the wire
// and a test can compare positions, not just presence.
QStringList keysOf(const ordered_json& object)
{
    QStringList keys;
    // Iterators are needed because a range-for over a JSON object yields the values without their
    // keys.
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << q(it.key());
    return keys;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the slot
// of the same name, which then runs once per row. Fixtures are created inside the test bodies, so
// no database state passes from one test or row to the next.
class TestSyncPayloads : public QObject {
    Q_OBJECT

private slots:
    // Compares the whole document as one string, so key order, null against empty text, and
    // integer against real all count. The amounts agree with each other: 100 before tax plus 15
    // VAT gives 115, and 100 less the cost of 60 gives the profit of 40.
    void cashSaleDocument()
    {
        SyncStoreFixture fx;
        // The prefix s1 becomes the GUIDs of the seeded rows; the header is s1-h, which is why
        // that name is asked for next.
        fx.sale("INV1", "s1");
        const auto payload = payloadOf(fx, SyncProcedureCommand::postInvoice, "s1-h");
        // The adjacent literals join without any whitespace, as dump() without an indent prints.
        // Note the number kinds: discount_amount is the integer 0, while the computed
        // discount_value and discount_perc are the real 0.0. The customer's names go out twice,
        // under the plain and the customer_ keys.
        const QString expected = QStringLiteral(
            R"({"transaction_uuid":"s1-h-uuid","invoice_no":"INV1","branch_id":3,"terminal_no":2,"shift_no":"S0302-0001",)"
            R"("type":"INV","status":"PAID","void":false,"e_commerce":false,"customer_id":0,"first_name":"Thandi",)"
            R"("surname":"Mokoena","customer_first_name":"Thandi","customer_surname":"Mokoena","customer_vat_no":"",)"
            R"("name":"Thandi Mokoena","phone":"0820000001","employee_id":12,"authoriser":"cashier1","discount_amount":0,)"
            R"("discount_percentage":0,"discount_authoriser_id":null,"total_at":115,"total_bt":100,"total_vat":15,)"
            R"("total_profit":40,"total_cost":60,"gender":null,"seat":null,"destination":null,"air_class":null,)"
            R"("passport":null,"flight_no":null,"carrier":null,"reference":null,"remarks":null,"module_id":0,)"
            R"("lines":[{"invoice_no":"INV1","invoice_det_no":"INV1-1","product_id":501,"qty":1,"price":115,"line_at":115,)"
            R"("line_bt":100,"line_vat":15,"line_profit":40,"cost":60,"line_total_cost":60,"vat_id":1,"vat_perc":0.15,)"
            R"("discount_value":0.0,"discount_perc":0.0,"rfidtag_id":0,"boeref":null,"boe_line":0,)"
            R"("original_invoice_detail_no":null,"kit_items":[]}],)"
            R"("payments":[{"invoice_no":"INV1","invoice_payment_no":"INV1-P1","pay_type_id":1,"pay_type":"CASH",)"
            R"("amount":115,"customer_id":0,"referrence":"","credit_note_no":"","authoriser":null,"curr_code_id":1,)"
            R"("curr_qty":115,"rate":1,"lbpayment":false,"debtor_payment":false}]})");
        QCOMPARE(q(payload.dump()), expected);
    }

    // Checks that amounts are neither rounded nor changed in kind on their way out. The dumped
    // text is compared because a comparison of doubles would not tell 0 from 0.0.
    void amountsGoOutAsStored()
    {
        SyncStoreFixture fx;
        // The three overrides cover a real, a null and a number given as text. The column discount
        // leaves the builder under the key discount_amount.
        fx.invoice("INV2", "h2", {{"total_at", 114.99}, {"discount", sqlite::Value()}, {"total_bt", "99.99"}});
        fx.invoiceLine("INV2", "INV2-1", "l2", {{"quantity", 1.25}, {"price", 91.992}});
        const auto payload = payloadOf(fx, SyncProcedureCommand::postInvoice, "h2");
        // The payload is const, and nlohmann's const operator[] requires the key to exist, so
        // these lookups rely on the builder sending the key even where the column is null.
        QCOMPARE(q(payload["total_at"].dump()), QStringLiteral("114.99"));
        // NUMERIC affinity stored the text as a real; a null discount is the integer 0.
        QCOMPARE(q(payload["total_bt"].dump()), QStringLiteral("99.99"));
        QCOMPARE(q(payload["discount_amount"].dump()), QStringLiteral("0"));
        QCOMPARE(q(payload["lines"][0]["qty"].dump()), QStringLiteral("1.25"));
        QCOMPARE(q(payload["lines"][0]["price"].dump()), QStringLiteral("91.992"));
        // No payment was seeded, and the document is still built: a missing payment is no error at
        // this level.
        QVERIFY(payload["payments"].empty());
    }

    // The sent name is made of the trimmed parts that are not blank, joined by one space: "  Ann "
    // with a null surname gives "Ann", and a blank first name with "Lee" gives "Lee" without a
    // leading space. Without any part it is the empty string.
    void invoiceTypeAndNames_data()
    {
        // The inputs are QVariant so that a default-constructed one can stand for SQL NULL, which
        // a QString column could not tell apart from empty text so plainly.
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QVariant>("firstName");
        QTest::addColumn<QVariant>("surname");
        QTest::addColumn<QString>("sentType");
        QTest::addColumn<QString>("name");
        QTest::newRow("null type is INV") << QVariant() << QVariant("Ann") << QVariant("Lee") << "INV"
                                          << "Ann Lee";
        QTest::newRow("lay-by") << QVariant("LBY") << QVariant("  Ann ") << QVariant() << "LBY"
                                << "Ann";
        QTest::newRow("blank first name") << QVariant("DRS") << QVariant("  ") << QVariant("Lee") << "DRS"
                                          << "Lee";
        QTest::newRow("no names") << QVariant("INV") << QVariant() << QVariant() << "INV"
                                  << "";
    }

    void invoiceTypeAndNames()
    {
        QFETCH(QVariant, type);
        QFETCH(QVariant, firstName);
        QFETCH(QVariant, surname);
        QFETCH(QString, sentType);
        QFETCH(QString, name);
        // Keeps null and blank apart: a null variant becomes SQL NULL, while "  " is stored as
        // text, so both ways of having no name reach the builder.
        const auto value = [](const QVariant& v) {
            return v.isNull() ? sqlite::Value() : sqlite::Value(v.toString().toStdString());
        };
        SyncStoreFixture fx;
        fx.invoice("INV3", "h3",
                   {{"type", value(type)}, {"first_name", value(firstName)}, {"surname", value(surname)}});
        const auto payload = payloadOf(fx, SyncProcedureCommand::postInvoice, "h3");
        QCOMPARE(q(payload["type"].get<std::string>()), sentType);
        QCOMPARE(q(payload["name"].get<std::string>()), name);
        // The separate name parts must stay JSON strings even in the row where both columns are
        // null; other empty header columns, such as gender, go out as null instead.
        QVERIFY(payload["first_name"].is_string() && payload["customer_surname"].is_string());
    }

    // A quotation shares the line and header keys of an invoice but differs at the edges: it has
    // no invoice number, its type is QTE, and its payments are an empty array.
    void quotationDocument()
    {
        SyncStoreFixture fx;
        // The null transaction_uuid forces the fallback to the row's own GUID, q1. The returned
        // row id is what links the line to its header, where invoice lines are linked by number.
        const auto id = fx.quotation("QTE0302Z000005", "q1", {{"transaction_uuid", sqlite::Value()}});
        fx.quotationLine(id, "q1-l1");
        const auto payload = payloadOf(fx, SyncProcedureCommand::postQuotation, "q1");
        QVERIFY(!payload.contains("invoice_no"));
        QCOMPARE(q(payload["transaction_uuid"].get<std::string>()), QStringLiteral("q1"));
        QCOMPARE(q(payload["type"].get<std::string>()), QStringLiteral("QTE"));
        QCOMPARE(q(payload["remarks"].get<std::string>()), QStringLiteral("QUOTATION"));
        // The text is compared because empty() would also accept a null, and the array itself has
        // to be there.
        QCOMPARE(q(payload["payments"].dump()), QStringLiteral("[]"));
        QCOMPARE(payload["lines"].size(), std::size_t(1));
        QCOMPARE(q(payload["lines"][0]["price"].dump()), QStringLiteral("57.5"));
        // The quotation line table has the invoice number columns, so their keys go out (null).
        QVERIFY(payload["lines"][0].contains("invoice_no") && payload["lines"][0]["invoice_det_no"].is_null());
        // Unlike the integer 0 for a stored amount, a discount computed per unit is a real even
        // when it is zero.
        QCOMPARE(q(payload["lines"][0]["discount_value"].dump()), QStringLiteral("0.0"));
    }

    // A credit note is named only if the return is a CNT and has exactly one live note. With two
    // notes the choice would be ambiguous, so neither number is sent, and a refund (RFD) ignores a
    // note that points at it.
    void creditNoteReturn_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("notes");
        QTest::addColumn<bool>("named");
        QTest::newRow("credit note return with one note") << "CNT" << 1 << true;
        QTest::newRow("credit note return with two notes") << "CNT" << 2 << false;
        QTest::newRow("credit note return without a note") << "CNT" << 0 << false;
        QTest::newRow("refund never has a note") << "RFD" << 1 << false;
    }

    void creditNoteReturn()
    {
        QFETCH(QString, type);
        QFETCH(int, notes);
        QFETCH(bool, named);
        SyncStoreFixture fx;
        fx.invoice("INV0302Z000130", "r1", {{"type", type.toStdString()}});
        // The loop index is the last digit of the number, so the first note is CN0302Z000090, the
        // one expected below, and a second would be CN0302Z000091.
        for (int i = 0; i < notes; ++i) {
            fx.creditNote("CN0302Z00009" + std::to_string(i), "INV0302Z000130", "cn" + std::to_string(i),
                          {{"original_invoice_no", "INV0302Z000100"}, {"name", "J Dube"}, {"phone", "0831112222"}});
        }
        // This deleted note points at the same invoice in every row. Were it counted, the row with
        // one note would look ambiguous and the row without a note would suddenly name one.
        fx.creditNote("CN-deleted", "INV0302Z000130", "cn-x", {{"deleted_at", "2024-05-01"}});
        const auto payload = payloadOf(fx, SyncProcedureCommand::postInvoice, "r1");
        QCOMPARE(payload.contains("credit_note_number"), named);
        QCOMPARE(payload.contains("original_invoice_no"), named);
        if (named) {
            // Skips transaction_uuid at index 0 and takes the next four keys, which fixes the
            // place of the two extra ones: between invoice_no and branch_id.
            QCOMPARE(keysOf(payload).mid(1, 4),
                     QStringList({"invoice_no", "credit_note_number", "original_invoice_no", "branch_id"}));
            QCOMPARE(q(payload["credit_note_number"].get<std::string>()), QStringLiteral("CN0302Z000090"));
            QCOMPARE(q(payload["original_invoice_no"].get<std::string>()), QStringLiteral("INV0302Z000100"));
            // With a named note, name and phone come from the note and replace what the invoice
            // header holds.
            QCOMPARE(q(payload["name"].get<std::string>()), QStringLiteral("J Dube"));
            QCOMPARE(q(payload["phone"].get<std::string>()), QStringLiteral("0831112222"));
        } else {
            // Without a named note the header's own customer stays, even where notes with another
            // name and phone exist.
            QCOMPARE(q(payload["name"].get<std::string>()), QStringLiteral("Thandi Mokoena"));
            QCOMPARE(q(payload["phone"].get<std::string>()), QStringLiteral("0820000001"));
        }
    }

    // A discount is divided by the quantity: 10 over 4 gives 2.5. A percentage of magnitude above
    // 1 is taken as a whole number and divided by 100, so 12.5 becomes 0.125, while 0.5 is already
    // a ratio and passes unchanged. A null vat_perc still yields 0.15, which is the fixture line's
    // VAT of 15 over its base of 100.
    void lineRatios_data()
    {
        QTest::addColumn<QVariant>("discount");
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<QVariant>("discountPercentage");
        QTest::addColumn<QVariant>("vatPerc");
        QTest::addColumn<QString>("discountValue");
        QTest::addColumn<QString>("discountPerc");
        QTest::addColumn<QString>("vatPercSent");
        QTest::newRow("discount per unit") << QVariant(10) << QVariant(4) << QVariant(0) << QVariant() << "2.5"
                                           << "0.0"
                                           << "0.15";
        // There is no quotient to compute here, so the result is the plain integer 0, not the real
        // 0.0 that a division of zero gives in the rows below.
        QTest::newRow("zero quantity gives the integer 0")
            << QVariant(10) << QVariant(0) << QVariant(12.5) << QVariant(15) << "0"
            << "0.125"
            << "0.15";
        // The text cannot be read as a number, so the divisor is 1 and the discount of 3 comes
        // back whole, as the real 3.0.
        QTest::newRow("unreadable quantity counts as one")
            << QVariant(3) << QVariant("n/a") << QVariant(0.5) << QVariant(0.15) << "3.0"
            << "0.5"
            << "0.15";
        // The boundary belongs to the ratios: 1 stays 1.0 and does not become 0.01, while 100 is
        // divided and gives 1.0 as well.
        QTest::newRow("a ratio of exactly 1 stays 1")
            << QVariant(0) << QVariant(1) << QVariant(1) << QVariant(100) << "0.0"
            << "1.0"
            << "1.0";
        // The magnitude decides, not the sign, so -20 becomes -0.2. The VAT percentage given as
        // the text 15 is read like the number.
        QTest::newRow("negative percentage") << QVariant(0) << QVariant(1) << QVariant(-20) << QVariant("15") << "0.0"
                                             << "-0.2"
                                             << "0.15";
        // A stored VAT percentage of 0 is kept as 0.0; unlike null, it is not replaced by a ratio
        // computed from the line.
        QTest::newRow("null percentage") << QVariant(0) << QVariant(1) << QVariant() << QVariant(0) << "0.0"
                                         << "0.0"
                                         << "0.0";
    }

    void lineRatios()
    {
        QFETCH(QVariant, discount);
        QFETCH(QVariant, quantity);
        QFETCH(QVariant, discountPercentage);
        QFETCH(QVariant, vatPerc);
        QFETCH(QString, discountValue);
        QFETCH(QString, discountPerc);
        QFETCH(QString, vatPercSent);
        // Stores each variant under its own SQLite kind (null, text, real or integer), because the
        // kind of the input is part of what the rows test. Turning everything into text would hide
        // the difference.
        const auto value = [](const QVariant& v) -> sqlite::Value {
            if (v.isNull()) return {};
            if (v.typeId() == QMetaType::QString) return v.toString().toStdString();
            if (v.typeId() == QMetaType::Double) return v.toDouble();
            return v.toLongLong();
        };
        SyncStoreFixture fx;
        fx.invoice("INV4", "h4");
        fx.invoiceLine("INV4", "INV4-1", "l4",
                       {{"discount", value(discount)},
                        {"quantity", value(quantity)},
                        {"discount_percentage", value(discountPercentage)},
                        {"vat_perc", value(vatPerc)}});
        // The indexing yields a reference into the temporary document; plain auto copies the line
        // before that temporary dies. A reference variable here would dangle.
        const auto line = payloadOf(fx, SyncProcedureCommand::postInvoice, "h4")["lines"][0];
        QCOMPARE(q(line["discount_value"].dump()), discountValue);
        QCOMPARE(q(line["discount_perc"].dump()), discountPerc);
        QCOMPARE(q(line["vat_perc"].dump()), vatPercSent);
    }

    // Without a stored percentage the ratio is VAT over the amount before tax: 15 over 100 gives
    // 0.15. A base of 0 allows no division and gives the integer 0.
    void vatPercentageWithoutTheColumn_data()
    {
        QTest::addColumn<int>("vat");
        QTest::addColumn<int>("totalBt");
        QTest::addColumn<QString>("sent");
        QTest::newRow("computed from the line") << 15 << 100 << "0.15";
        QTest::newRow("no base gives the integer 0") << 15 << 0 << "0";
    }

    void vatPercentageWithoutTheColumn()
    {
        QFETCH(int, vat);
        QFETCH(int, totalBt);
        QFETCH(QString, sent);
        SyncStoreFixture fx;
        // The column is dropped before the line is written, so the builder meets a table that
        // lacks it, which is a different case from a column that holds null.
        fx.exec("ALTER TABLE invoice_detail DROP COLUMN vat_perc");
        fx.invoice("INV5", "h5");
        fx.invoiceLine("INV5", "INV5-1", "l5", {{"vat", vat}, {"total_bt", totalBt}});
        QCOMPARE(q(payloadOf(fx, SyncProcedureCommand::postInvoice, "h5")["lines"][0]["vat_perc"].dump()), sent);
    }

    // The original invoice is found through the number of the returned line. It is named only when
    // exactly one line carries that number; with two or none the key is left out, not sent as
    // null.
    void returnedLineNamesItsOriginalInvoice_data()
    {
        QTest::addColumn<int>("originals");
        QTest::addColumn<QString>("originalInvoice");
        QTest::newRow("one live original") << 1 << "INV0302Z000100";
        QTest::newRow("two lines with that number") << 2 << "";
        QTest::newRow("none") << 0 << "";
    }

    void returnedLineNamesItsOriginalInvoice()
    {
        QFETCH(int, originals);
        QFETCH(QString, originalInvoice);
        SyncStoreFixture fx;
        for (int i = 0; i < originals; ++i) {
            // With two originals the same detail number DET-77 sits under INV0302Z000100 and
            // INV0302Z000101. No headers are seeded for them, so the lookup has to manage with the
            // line rows alone.
            fx.invoiceLine("INV0302Z00010" + std::to_string(i), "DET-77", "orig" + std::to_string(i),
                           {{"sync_status", "SYNCED"}});
        }
        fx.invoice("INV0302Z000131", "r2", {{"type", "RFD"}});
        fx.invoiceLine("INV0302Z000131", "INV0302Z000131-1", "r2-l1", {{"original_invoice_detail_no", "DET-77"}});
        const auto line = payloadOf(fx, SyncProcedureCommand::postInvoice, "r2")["lines"][0];
        QCOMPARE(q(line["original_invoice_detail_no"].get<std::string>()), QStringLiteral("DET-77"));
        QCOMPARE(line.contains("original_invoice_no"), !originalInvoice.isEmpty());
        if (!originalInvoice.isEmpty()) QCOMPARE(q(line["original_invoice_no"].get<std::string>()), originalInvoice);
        // The optional key must go in before kit_items, which stays last whether or not an
        // original was found.
        QCOMPARE(keysOf(line).last(), QStringLiteral("kit_items"));
    }

    // An invoice line made from a quotation has only the quotation's detail number, and that goes
    // out under the invoice key. No invoice line is numbered QD-4, so no original invoice can be
    // named.
    void quotationOriginalStandsInForTheInvoiceOriginal()
    {
        SyncStoreFixture fx;
        fx.invoice("INV6", "h6");
        fx.invoiceLine("INV6", "INV6-1", "l6", {{"original_quotation_detail_no", "QD-4"}});
        const auto line = payloadOf(fx, SyncProcedureCommand::postInvoice, "h6")["lines"][0];
        QCOMPARE(q(line["original_invoice_detail_no"].get<std::string>()), QStringLiteral("QD-4"));
        QVERIFY(!line.contains("original_invoice_no"));
    }

    void paymentWithoutCurrencyColumns()
    {
        SyncStoreFixture fx;
        // Rebuilds the table without the columns for currency, rate, payment type id, customer and
        // debtor, so the builder has to supply defaults: currency 1, rate 1, payment type id 0, a
        // null customer, and a curr_qty equal to the amount, here 80.5.
        fx.exec("DROP TABLE invoice_payment");
        fx.exec("CREATE TABLE invoice_payment (id INTEGER PRIMARY KEY, invoice_no TEXT, invoice_payment_no TEXT, "
                "pay_type TEXT, amount NUMERIC, referrence TEXT, verified_by TEXT, lbpayment TEXT, "
                "guid_invoice_payment TEXT, sync_status TEXT, sync_version INTEGER)");
        fx.invoice("INV7", "h7");
        fx.invoiceLine("INV7", "INV7-1", "l7");
        // Three conversions meet in this row: the reference of a CN payment is repeated as
        // credit_note_no, verified_by is sent as authoriser, and the text " Yes " is read as true
        // despite its blanks and capital letter.
        fx.insert("invoice_payment", {{"invoice_no", "INV7"},
                                      {"invoice_payment_no", "P1"},
                                      {"pay_type", "CN"},
                                      {"amount", 80.5},
                                      {"referrence", "CN0302Z000001"},
                                      {"verified_by", "sup1"},
                                      {"lbpayment", " Yes "},
                                      {"guid_invoice_payment", "p7"},
                                      {"sync_status", "PENDING"},
                                      {"sync_version", 1}});
        // A payment whose GUID is blank is left out of the document, so the expected array has one
        // element.
        fx.insert("invoice_payment",
                  {{"invoice_no", "INV7"}, {"invoice_payment_no", "P2"}, {"guid_invoice_payment", " "}});
        const auto payments = payloadOf(fx, SyncProcedureCommand::postInvoice, "h7")["payments"];
        QCOMPARE(
            q(payments.dump()),
            QStringLiteral(R"([{"invoice_no":"INV7","invoice_payment_no":"P1","pay_type_id":0,"pay_type":"CN",)"
                           R"("amount":80.5,"customer_id":null,"referrence":"CN0302Z000001",)"
                           R"("credit_note_no":"CN0302Z000001","authoriser":"sup1","curr_code_id":1,"curr_qty":80.5,)"
                           R"("rate":1,"lbpayment":true,"debtor_payment":false}])"));
    }

    // Row commands have no hand-written key list; they send the table's own columns less the
    // bookkeeping ones. A column added to the table therefore goes out unless it falls under the
    // exclusions below.
    void rowPayloadSendsBusinessColumnsInTableOrder()
    {
        SyncStoreFixture fx;
        fx.shift("S0302-0001", "sh1", {{"jparams", R"({"z":1,"a":[2,"x"]})"}, {"deleted_at", "2024-05-01 12:00:00"}});
        const auto payload = payloadOf(fx, SyncProcedureCommand::upsertShift, "sh1");
        QStringList expected;
        // The expectation is read from the live schema in column order, so the test follows the
        // table and does not repeat its columns.
        for (const auto& row : fx.query("SELECT name FROM pragma_table_info('shift') ORDER BY cid")) {
            const auto name = row["name"].text();
            // rfind with position 0 is a prefix test: it can match at the very start of the name
            // only, so the first condition on it drops the sync_ columns.
            if (name == "id" || name.rfind("sync_", 0) == 0 || name == "server_version" ||
                name == "last_modified_source" || name == "last_synced_at" || name == "last_sync_attempt_at") {
                continue;
            }
            expected << q(name);
        }
        QCOMPARE(keysOf(payload), expected);
        // Names two columns outright, so the test cannot pass merely because both lists lost them.
        // Ownership and creation columns are business data here.
        QVERIFY(keysOf(payload).contains("guid_shift") && keysOf(payload).contains("created_by"));
        // The stored JSON goes out as a nested object, not as quoted text, and keeps its key order
        // with z ahead of a.
        QCOMPARE(q(payload["jparams"].dump()), QStringLiteral(R"({"z":1,"a":[2,"x"]})"));
        QCOMPARE(q(payload["deleted_at"].get<std::string>()), QStringLiteral("2024-05-01 12:00:00"));
        QCOMPARE(payload["terminal_no"], ordered_json(2));
    }

    // JSON has no binary type, so bytes become the prefix \x and two lower-case hex digits each.
    // Three bytes give 2 + 6 = 8 characters, and the final zero byte must not be cut off as a
    // terminator.
    void blobsGoOutAsHexText()
    {
        SyncStoreFixture fx;
        fx.exec("ALTER TABLE pay_out ADD COLUMN slip_image BLOB");
        fx.payout("PO1", "po1", {{"slip_image", sqlite::Blob{{10, 255, 0}}}});
        const auto image = payloadOf(fx, SyncProcedureCommand::postPayout, "po1")["slip_image"].get<std::string>();
        QCOMPARE(image.size(), std::size_t(8));
        QCOMPARE(q(image), QStringLiteral("\\x0aff00"));
    }

    // Blank text is passed on as a JSON string of the same blanks, valid JSON is embedded as the
    // value it denotes, and other text is an error. That is why a quoted note comes back with one
    // pair of quotes and not with escaped ones.
    void jsonColumns_data()
    {
        QTest::addColumn<QString>("jparams");
        QTest::addColumn<QString>("sent"); // empty: the text is not JSON
        QTest::newRow("blank text goes out unchanged") << "   "
                                                       << R"("   ")";
        QTest::newRow("a JSON text value") << R"("note")"
                                           << R"("note")";
        QTest::newRow("not JSON") << "{broken"
                                  << "";
    }

    void jsonColumns()
    {
        QFETCH(QString, jparams);
        QFETCH(QString, sent);
        SyncStoreFixture fx;
        // Rows written before the column was checked may hold anything.
        fx.exec("PRAGMA ignore_check_constraints = ON");
        fx.payout("PO2", "po2", {{"jparams", jparams.toStdString()}});
        fx.exec("PRAGMA ignore_check_constraints = OFF");
        // Both outcomes share one body. A dump is never empty text, so the row with an empty
        // expectation can pass only through the catch, and the other rows fail there if the
        // builder throws.
        try {
            const auto payload = payloadOf(fx, SyncProcedureCommand::postPayout, "po2");
            QCOMPARE(q(payload["jparams"].dump()), sent);
        } catch (const SyncFormatError& e) {
            QVERIFY2(sent.isEmpty(), e.what());
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("The jparams column of a pay_out row does not hold JSON."));
        }
    }

    // Four lines are seeded, but the one with an empty GUID is skipped, so lines_count is 3 and
    // index 2 of the array holds the row with line number 4.
    void transferDocument()
    {
        SyncStoreFixture fx;
        // The remarks and the sending authoriser of a transfer live inside the jparams document;
        // the builder lifts them to top-level keys.
        const auto id = fx.ibt("IBT1", "t1", {{"jparams", R"({"remarks":"fragile","sending_authoriser":"sup1"})"}});
        fx.ibtLine(id, "t1-l1", {{"line", 1}});
        fx.ibtLine(id, "t1-l2", {{"line", 2}, {"total_bt", 0}});
        fx.ibtLine(id, "", {{"line", 3}});
        fx.ibtLine(id, "t1-l4", {{"line", 4}, {"rfidtag_id", 9}});
        const auto payload = payloadOf(fx, SyncProcedureCommand::sendIbt, "t1");
        QCOMPARE(keysOf(payload),
                 QStringList({"transaction_uuid", "source_branch_id", "destination_branch_id", "terminal_no",
                              "sending_authoriser", "created_by", "shift_no", "reference", "remarks", "lines_count",
                              "total_bt", "vat", "total_at", "lines"}));
        QCOMPARE(payload["lines_count"], ordered_json(3));
        QCOMPARE(q(payload["sending_authoriser"].get<std::string>()), QStringLiteral("sup1"));
        QCOMPARE(q(payload["remarks"].get<std::string>()), QStringLiteral("fragile"));
        QCOMPARE(
            q(payload["lines"][0].dump()),
            QStringLiteral(R"({"product_id":501,"qty":2,"cost":60,"price":115,"vat_perc":0.15,"vat_id":1,"line":1,)"
                           R"("total_bt":100,"vat":15,"total_at":115,"rfidtag_id":null})"));
        // The second line has a base of 0, so its ratio is the integer 0; the first line's 0.15 is
        // its VAT of 15 over 100.
        QCOMPARE(q(payload["lines"][1]["vat_perc"].dump()), QStringLiteral("0"));
        QCOMPARE(payload["lines"][2]["rfidtag_id"], ordered_json(9));
    }

    // An array is valid JSON but has no named fields. The extras then go out as null, and the
    // transfer is still built.
    void transferWithoutExtras()
    {
        SyncStoreFixture fx;
        const auto id = fx.ibt("IBT2", "t2", {{"jparams", "[1,2]"}});
        fx.ibtLine(id, "t2-l1");
        const auto payload = payloadOf(fx, SyncProcedureCommand::sendIbt, "t2");
        QVERIFY(payload["sending_authoriser"].is_null() && payload["remarks"].is_null());
    }

    // The configuration is made by hand for pay_out, a table whose rows do get a payload under
    // postPayout. The refusal thus hangs on the command, not on the table.
    void recoveryRowsHaveNoBuilder()
    {
        SyncStoreFixture fx;
        fx.payout("PO3", "po3");
        const SyncProcedureConfig recovery{SyncProcedureCommand::recoveryApplyRow, "pay_out", {"pay_out"}, 1000};
        try {
            fx.store().uploadQueue().procedurePayload(recovery, fx.row("pay_out", "po3"));
            // Reached only if nothing was thrown; without it a builder that returned a document
            // would pass unnoticed.
            QFAIL("a recovery row was given a payload");
        } catch (const SyncStateError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Recovery row commands are built separately."));
        }
    }

    // The key is the device, the wire name of the command and the root GUID, followed by
    // table:guid:version for each member, joined by bars in the order given. A new member or a
    // raised version therefore changes the key, and the same aggregate gives the same key again.
    void idempotencyKeyOfAnInvoice()
    {
        const std::vector<SyncSourceMember> members{
            {"invoice_header", "g1", 2, true}, {"invoice_detail", "g2", 1, true}, {"invoice_payment", "g3", 1, true}};
        QCOMPARE(q(SyncQueueReconciler::procedureKey("d1", SyncProcedureCommand::postInvoice, "g1", members)),
                 QStringLiteral("d1:POST_INVOICE:g1:invoice_header:g1:2|invoice_detail:g2:1|invoice_payment:g3:1"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSyncPayloads)
#include "tst_sync_payloads.moc"
