// The local reprint source on the real schema: the supervisor check, which documents qualify, the
// payloads it rebuilds (numbers as doubles), the cash change rule, balances at reprint time,
// transfers of other branches and the recent lists under the reprint window.

#include "reprints_fixture.h"

#include "features/reprints/data/sqlite_reprints_gateway.h"
#include "support/doubles/fixed_clock.h"
#include "support/terminal_database.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test;
using json = nlohmann::ordered_json;

namespace {

// The code init() gives to employee 1, who holds function 8. Tests pass it by default, so a test
// that needs function 7 has to name the other code itself.
constexpr const char* goodCode = "5150";

// 3 March 2027 at noon, local time; February 2027 has 28 days.
QDateTime noonOfToday()
{
    // The fixed "today" from which the date limits in the tests are counted. Counting 3 March as
    // the first day, a seven-day window reaches back to 25 February and a thirty-day one to 2
    // February, so changing this date shifts the boundary rows throughout.
    return QDateTime(QDate(2027, 3, 3), QTime(12, 0), Qt::LocalTime);
}

} // namespace

// Each slot with a _data partner runs once per row of that partner, and init() runs before each of
// those runs, so rows inserted by one case are not seen by the next. Tests write rows through the
// helpers or plain SQL, then check either the rebuilt payload or the outcome word.
class SqliteReprintsGatewayTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TerminalDatabase> db;
    std::unique_ptr<FixedClock> clock;
    // Declared last of the three owners, so on destruction the gateway goes before the clock and
    // database it was built from.
    std::unique_ptr<SqliteReprintsGateway> gateway;
    // Raised by the loader passed to the gateway, which lets a test prove that a request was
    // turned down before the registration was asked for.
    int registrationLoads = 0;
    // The loader reads this member at each call instead of capturing a value, so a test can clear
    // or alter it after the gateway has been built.
    std::optional<TerminalRegistration> registration;

    // Makes an employee able to approve reprints: the account with user name "sup" plus the id,
    // then the code, then the right to one function. Passing permission 0 would store a right that
    // does not count.
    void addSupervisor(qint64 id, const char* code, int function, int permission = 1)
    {
        db->addEmployee(id, "sup" + std::to_string(id), sqlite::Value("x"));
        db->execute("UPDATE employee SET auth_code = ?, first_name = 'Sam', surname = 'Super' WHERE id = ?", {code, id});
        db->execute("INSERT INTO user_function (employee_id, pos_function_id, permission) VALUES (?, ?, ?)",
                    {id, function, permission});
    }

    // Adds a header and a single line that agree with each other. The defaults give an issued
    // invoice of this branch for 95.00 without change; tests then spoil one column at a time with
    // an UPDATE.
    void addInvoice(const char* number, const char* date, const char* type = "INV", const char* status = "I",
                    qint64 branch = TerminalDatabase::branchId, double total = 95.0, double change = 0)
    {
        // The total includes 15% tax, so the other two amounts are derived from it: 95.00 / 1.15
        // is about 82.61 before tax, leaving about 12.39 of VAT. The customer id stays NULL
        // although a name is stored, which is what a sale to an unregistered customer looks like
        // to the payload.
        db->execute("INSERT INTO invoice_header (invoice_no, branch_id, type, status, date, customer_id, employee_id, "
                    "created_by, shift_no, terminal, first_name, surname, total_at, total_bt, vat, change) "
                    "VALUES (?, ?, ?, ?, ?, NULL, NULL, 'cashier1', 41, 2, 'Ana', 'Lopez', ?, ?, ?, ?)",
                    {number, branch, type, status, date, total, total / 1.15, total - total / 1.15, change});
        db->execute("INSERT INTO invoice_detail (invoice_no, branch_id, line, description, quantity, price, discount, "
                    "total_at, total_bt, vat) VALUES (?, ?, 1, 'Mug', 1, ?, 0, ?, ?, ?)",
                    {number, branch, total, total, total / 1.15, total - total / 1.15});
    }

    // The flags text selects the kind of payment: "layby" sets lbpayment, "debtor" sets
    // debtor_payment, and other text leaves both at 0, as for a plain invoice payment. A customer
    // id of 0 is stored as NULL.
    void addPayment(const char* invoiceNo, const char* paymentNo, const char* payType, double amount, const char* date,
                    const char* flags = "", qint64 customerId = 0)
    {
        // The two flag columns are joined on as literals, so the seven bound values must stay in
        // the order of the remaining question marks.
        const std::string sql = std::string("INSERT INTO invoice_payment (invoice_no, invoice_payment_no, referrence, "
                                            "amount, pay_type, pay_type_id, branch_id, date, curr_code_id, "
                                            "customer_id, created_by, lbpayment, debtor_payment) VALUES (?, ?, '', ?, "
                                            "?, 1, ?, ?, 1, ?, 'cashier1', ") +
                                (std::string(flags) == "layby" ? "1, 0)" : std::string(flags) == "debtor" ? "0, 1)" : "0, 0)");
        db->execute(sql, {invoiceNo, paymentNo, amount, payType, TerminalDatabase::branchId, date,
                          customerId > 0 ? sqlite::Value(customerId) : sqlite::Value()});
    }

    // Runs a request that is expected to succeed and returns its only job. It asks for A4, so a
    // test can see when the gateway picks another format. Zero or several jobs throw, which fails
    // the test instead of reading a missing element.
    ReprintJob prepare(ReprintKind kind, const char* number, int copies = 1, const char* code = goodCode)
    {
        const auto jobs =
            await(gateway->prepare(reprintRequest(kind, QString::fromUtf8(number), copies, ReprintFormat::a4),
                                   QString::fromUtf8(code)));
        if (jobs.size() != 1) throw std::runtime_error("one job expected");
        return jobs.front();
    }

    // Runs a request for its result word, such as "ok" or "notFound". The task is handed over
    // without being awaited here, so that a failure becomes a word to compare and does not escape
    // into the test.
    QString outcome(ReprintKind kind, const char* number, const char* code = goodCode)
    {
        return reprintOutcome(
            gateway->prepare(reprintRequest(kind, QString::fromUtf8(number)), QString::fromUtf8(code)));
    }

private slots:
    void init()
    {
        db = std::make_unique<TerminalDatabase>();
        clock = std::make_unique<FixedClock>(noonOfToday());
        registration = TerminalDatabase::registration();
        registrationLoads = 0;
        // The loader is a coroutine that counts the call and returns a copy of the member as it
        // stands at that moment.
        gateway = std::make_unique<SqliteReprintsGateway>(
            db->connection(),
            [this]() -> QCoro::Task<std::optional<TerminalRegistration>> {
                ++registrationLoads;
                co_return registration;
            },
            *clock);
        // Two functions are needed because invoices are approved under 8 and payouts under 7.
        // Branch 11 is put on file for the transfer test, while 12 and 99 are deliberately left
        // out.
        db->exec("INSERT INTO pos_function (id, description) VALUES (7, 'Reprint shift'), (8, 'Reprint');"
                 "INSERT INTO pay_type (id, description) VALUES (1, 'Cash');"
                 "INSERT INTO branch (id, branch_code, branch_name, company_id) VALUES (11, 'PTA', 'Pretoria', 1);");
        addSupervisor(1, goodCode, 8);
        // Employee 2 has a valid code but only function 7, which makes it the wrong code for an
        // invoice and the right one for a payout.
        addSupervisor(2, "7000", 7);
    }

    // The setup column is SQL run after init(), so each row starts from employee 1 with code 5150
    // and function 8 and changes just what it names.
    void supervisorCodes_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("the right function") << "" << goodCode << "ok";
        // Blanks around the typed code are dropped before it is compared.
        QTest::newRow("trimmed") << "" << " 5150 " << "ok";
        QTest::newRow("blank") << "" << "  " << "unauthorised";
        QTest::newRow("the other function") << "" << "7000" << "unauthorised";
        QTest::newRow("unknown") << "" << "9999" << "unauthorised";
        // An employee whose stored code holds the comma would match if the code were looked up.
        QTest::newRow("a comma, never looked up")
            << "UPDATE employee SET auth_code = '5150,8' WHERE id = 1" << "5150,8" << "unauthorised";
        // After this setup both employees have code 5150 and function 8. The code no longer
        // identifies one person, so it is refused even though either would qualify alone.
        QTest::newRow("shared by two employees") << "UPDATE employee SET auth_code = '5150' WHERE id = 2;"
                                                    "UPDATE user_function SET pos_function_id = 8 WHERE employee_id = 2"
                                                 << goodCode << "unauthorised";
        // The right's row still exists here; its permission value has to be checked as well as its
        // presence.
        QTest::newRow("permission 0") << "UPDATE user_function SET permission = 0 WHERE employee_id = 1" << goodCode
                                      << "unauthorised";
        // Deletion is marked by a date, so the row is still there to be joined. Both the function
        // and, in the next case, the employee's right must be tested for it.
        QTest::newRow("deleted pos_function") << "UPDATE pos_function SET deleted_at = '2027-01-01' WHERE id = 8"
                                              << goodCode << "unauthorised";
        QTest::newRow("deleted right") << "UPDATE user_function SET deleted_at = '2027-01-01' WHERE employee_id = 1"
                                       << goodCode << "unauthorised";
        QTest::newRow("disabled employee") << "UPDATE employee SET enabled = 0 WHERE id = 1" << goodCode
                                           << "unauthorised";
        QTest::newRow("SQL in the code") << "" << "' OR 1=1 --" << "unauthorised";
    }

    void supervisorCodes()
    {
        QFETCH(QString, setup);
        QFETCH(QString, code);
        QFETCH(QString, outcome);
        // The invoice has to exist, otherwise an accepted code would end in "notFound" and could
        // not be told from other failures.
        addInvoice("INV1", "2027-03-03T09:00:00");
        if (!setup.isEmpty()) db->exec(setup.toStdString());
        // The fetched variable hides the method of the same name, hence the explicit this.
        QCOMPARE(this->outcome(ReprintKind::invoice, "INV1", code.toUtf8().constData()), outcome);
    }

    // Each call has two things wrong, or one fewer than the next, and the word returned shows
    // which check came first: registration, then supervisor code, then document number. Asking for
    // a blank number with a bad code therefore gives "unauthorised", not "notFound".
    void orderOfChecks()
    {
        QCOMPARE(outcome(ReprintKind::invoice, "  ", goodCode), QStringLiteral("notFound"));
        QCOMPARE(outcome(ReprintKind::invoice, "  ", "bad"), QStringLiteral("unauthorised"));
        registration.reset();
        QCOMPARE(outcome(ReprintKind::invoice, "INV1", "bad"), QStringLiteral("unavailable"));
        registration = TerminalDatabase::registration();
        // A registration that is present but has branch 0 counts as no registration, for lists
        // too.
        registration->branchId = 0;
        QCOMPARE(reprintOutcome(gateway->list(ReprintKind::invoice, QString())), QStringLiteral("unavailable"));
    }

    void shiftCloseNeverReadsTheDatabase()
    {
        registrationLoads = 0;
        QCOMPARE(outcome(ReprintKind::shiftClose, "41"), QStringLiteral("unavailable"));
        // The count is compared before the list call below, so it speaks for prepare() alone: the
        // kind is refused before the registration is loaded.
        QCOMPARE(registrationLoads, 0);
        QCOMPARE(reprintOutcome(gateway->list(ReprintKind::shiftClose, QString())), QStringLiteral("unavailable"));
    }

    // Each setup alters the one invoice that the test stores, and the first row shows that it
    // qualifies unaltered. The words separate three cases: not a reprintable document, a document
    // outside the dates, and data that cannot be rebuilt faithfully.
    void invoicesThatDoNotQualify_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("qualifies") << "" << "ok";
        QTest::newRow("voided") << "UPDATE invoice_header SET void = 1" << "notFound";
        QTest::newRow("held") << "UPDATE invoice_header SET hold = 1" << "notFound";
        QTest::newRow("deleted") << "UPDATE invoice_header SET deleted_at = '2027-03-03'" << "notFound";
        QTest::newRow("other branch") << "UPDATE invoice_header SET branch_id = 11" << "notFound";
        QTest::newRow("credit note") << "UPDATE invoice_header SET type = 'CRN'" << "notFound";
        // Lay-bys can be reprinted as invoices too, and status E is accepted for them.
        QTest::newRow("lay-by of status E") << "UPDATE invoice_header SET type = 'LBY', status = 'E'" << "ok";
        // A second header with the same number in the same branch makes the choice ambiguous, so
        // the request fails instead of printing whichever row comes first.
        QTest::newRow("two headers") << "INSERT INTO invoice_header (invoice_no, branch_id, type, status, date, total_at, "
                                        "vat) VALUES ('INV1', 10, 'INV', 'I', '2027-03-03', 1, 0)"
                                     << "invalidPayload";
        // The header still qualifies, but voided lines are left out, and an invoice without lines
        // is not printed.
        QTest::newRow("every line voided") << "UPDATE invoice_detail SET void = 1" << "invalidPayload";
        // One day earlier than the date the test stores, which is the oldest day still allowed.
        QTest::newRow("eight days old") << "UPDATE invoice_header SET date = '2027-02-24T10:00:00'" << "outsideWindow";
        QTest::newRow("tomorrow") << "UPDATE invoice_header SET date = '2027-03-04T10:00:00'" << "outsideWindow";
        // Asked for by number, an invoice with an unreadable date is an error. The recent list
        // treats such a row differently and leaves it out.
        QTest::newRow("unreadable date") << "UPDATE invoice_header SET date = 'soon'" << "invalidPayload";
        QTest::newRow("total not a number") << "UPDATE invoice_header SET total_at = 'lots'" << "invalidPayload";
    }

    void invoicesThatDoNotQualify()
    {
        QFETCH(QString, setup);
        QFETCH(QString, outcome);
        // 25 February is the first day of the window, so the "qualifies" row also proves that this
        // day is included.
        addInvoice("INV1", "2027-02-25T10:00:00");
        if (!setup.isEmpty()) db->exec(setup.toStdString());
        QCOMPARE(this->outcome(ReprintKind::invoice, "INV1"), outcome);
    }

    void invoicePayloadAndCopies()
    {
        addInvoice("INV1", "2027-03-03T09:00:00");
        // The blanks around the number and the 9 copies are intentional: the number is trimmed and
        // the copies are limited to 5. A request for 0 copies, further down, is raised to 1.
        const ReprintJob job = prepare(ReprintKind::invoice, " INV1 ", 9);
        QCOMPARE(job.copies, 5);
        // A4 was requested by the helper, yet an invoice comes back as a slip.
        QCOMPARE(job.format, ReprintFormat::slip);
        QVERIFY(job.isCopy);
        const json& header = job.payload["header"];
        QCOMPARE(header["invoiceNo"], json("INV1"));
        QCOMPARE(header["branchName"], json(" Main Street "));
        // The JSON library treats 95 and 95.0 as equal, so a plain comparison would miss a whole
        // number. The type and the dumped text are checked instead.
        QVERIFY(header["totalAt"].is_number_float());
        QCOMPARE(header["totalAt"].dump(), std::string("95.0"));
        QCOMPARE(header["customerFirstName"], json("Ana"));
        // The customer's name comes from the header, while this flag stays false because no
        // customer id is stored.
        QCOMPARE(header["hasCustomer"], json(false));
        QCOMPARE(job.payload["lines"].size(), std::size_t(1));
        QCOMPARE(job.payload["lines"][0]["quantity"].dump(), std::string("1.0"));
        QVERIFY(job.payload.contains("payments"));
        QCOMPARE(prepare(ReprintKind::invoice, "INV1", 0).copies, 1);

        // The same invoice as a gift note: its number moves to giftNoteNo, and the total, the line
        // price and the payments must be absent, not merely zero.
        const ReprintJob gift = prepare(ReprintKind::giftInvoice, "INV1");
        QCOMPARE(gift.payload["header"]["giftNoteNo"], json("INV1"));
        QVERIFY(!gift.payload.contains("payments"));
        QVERIFY(!gift.payload["header"].contains("totalAt"));
        QVERIFY(!gift.payload["lines"][0].contains("price"));
    }

    // A reprint shows the original's figures: the line's EAN is the product's (the line row keeps an
    // empty one of its own), and the price before the discount shares the line's discount over its
    // quantity rather than dividing the unit price by it. A promotion or price-list price, a reduction
    // of the product's own price the stored discount does not hold, shows that price and the
    // reduction as the original did; a manually priced line its typed price.
    void invoiceLinesAsTheOriginalPrintedThem_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("productPrice");
        QTest::addColumn<int>("manualPricing");
        QTest::addColumn<double>("basePrice");
        QTest::newRow("one at full price") << 1.0 << 264.0 << 0.0 << 264.0 << 0 << 264.0;
        // Half of the 29.00 discount belongs to each item: 85.50 + 29.00 / 2 = 100.00.
        QTest::newRow("two with a discount") << 2.0 << 85.5 << 29.0 << 100.0 << 0 << 100.0;
        // With a fractional quantity, dividing the price by it would give about 1114.29; the price
        // per kilogram must remain 390.00.
        QTest::newRow("350 g weighed") << 0.35 << 390.0 << 0.0 << 390.0 << 0 << 390.0;
        QTest::newRow("three sharing a cent-odd discount") << 3.0 << 10.0 << 1.0 << 0.0 << 0 << 10.0 + 1.0 / 3;
        QTest::newRow("on promotion") << 1.0 << 988.79 << 0.0 << 1235.99 << 0 << 1235.99;
        // The discount alone explains only 72.00 + 16.00 / 2 = 80.00. The product's own price of
        // 100.00 is higher, so that is the price shown.
        QTest::newRow("on promotion, with a line discount") << 2.0 << 72.0 << 16.0 << 100.0 << 0 << 100.0;
        // The product's present price is used only when it is higher. Here 85.00 is below the
        // 90.00 charged, so 90.00 stays.
        QTest::newRow("regular price lowered since") << 1.0 << 90.0 << 0.0 << 85.0 << 0 << 90.0;
        QTest::newRow("typed above the catalogue price") << 1.0 << 150.0 << 0.0 << 80.0 << 1 << 150.0;
        // Without the manual flag this would show the catalogue's 80.00 as if the typed 50.00 were
        // a reduction.
        QTest::newRow("typed below the catalogue price") << 1.0 << 50.0 << 0.0 << 80.0 << 1 << 50.0;
    }

    void invoiceLinesAsTheOriginalPrintedThem()
    {
        QFETCH(double, quantity);
        QFETCH(double, price);
        QFETCH(double, discount);
        QFETCH(double, productPrice);
        QFETCH(int, manualPricing);
        QFETCH(double, basePrice);
        addInvoice("INV2", "2027-03-03T09:00:00");
        db->execute("INSERT INTO product (id, ean, description, price, manual_pricing) "
                    "VALUES (9001, '6009014800563', 'Mug', ?, ?)",
                    {productPrice, manualPricing});
        // Only the line is changed; the header keeps its total of 95.00, which this test does not
        // look at.
        db->execute("UPDATE invoice_detail SET product_id = 9001, quantity = ?, price = ?, discount = ? "
                    "WHERE invoice_no = 'INV2'",
                    {quantity, price, discount});
        // Copied by value, because the job returned by prepare() is gone at the end of the
        // statement.
        const json line = prepare(ReprintKind::invoice, "INV2").payload["lines"][0];
        QCOMPARE(line["ean"], json("6009014800563"));
        // A tolerance is needed since sums such as 10 + 1/3 have no exact double. The whole line
        // is printed on failure.
        QVERIFY2(qAbs(line["basePrice"].get<double>() - basePrice) < 1e-9, line.dump().c_str());
        QCOMPARE(prepare(ReprintKind::giftInvoice, "INV2").payload["lines"][0]["ean"], json("6009014800563"));
    }

    // Negative cash rows are change given back. They are dropped from the payload only when they
    // add up to the header's change: -5.00 against 5.00 leaves just the 100.00 tendered, whereas
    // against 4.00 both rows are kept.
    void cashChangeRows_data()
    {
        QTest::addColumn<double>("change");
        QTest::addColumn<QList<double>>("listed");
        QTest::newRow("change matches the change rows") << 5.0 << QList<double>{100.0};
        QTest::newRow("change does not match") << 4.0 << QList<double>{100.0, -5.0};
    }

    void cashChangeRows()
    {
        QFETCH(double, change);
        QFETCH(QList<double>, listed);
        addInvoice("INV1", "2027-03-03T09:00:00", "INV", "I", TerminalDatabase::branchId, 95.0, change);
        addPayment("INV1", "P1", "CA", 100.0, "2027-03-03T09:00:00");
        // The pay type is in lower case to show that cash is recognised whatever its case.
        addPayment("INV1", "P2", "ca", -5.0, "2027-03-03T09:00:01");
        QList<double> amounts;
        // Kept in a named variable because the loop below walks into its payload; a temporary job
        // could be destroyed before the loop starts.
        const ReprintJob job = prepare(ReprintKind::invoice, "INV1");
        for (const json& p : job.payload["payments"]) amounts.append(p["amount"].get<double>());
        QCOMPARE(amounts, listed);
    }

    void laybySlipShowsTheBalanceAtReprintTime()
    {
        addInvoice("LBY1", "2027-03-01T09:00:00", "LBY", "L", TerminalDatabase::branchId, 300.0);
        addPayment("LBY1", "LP1", "CA", 100.0, "2027-03-03T08:00:00", "layby", 5);
        // Only the first payment exists so far: 300.00 - 100.00 = 200.00.
        QCOMPARE(prepare(ReprintKind::laybyPayment, "LP1").payload["header"]["remainingBalance"].get<double>(), 200.0);
        addPayment("LBY1", "LP2", "CA", 150.0, "2027-03-03T10:00:00", "layby", 5);
        // The same slip after a later payment of 150.00: its own amount stays 100.00, but the
        // total paid becomes 250.00 and the balance 50.00.
        const json header = prepare(ReprintKind::laybyPayment, "LP1").payload["header"];
        QCOMPARE(header["amountPaid"].get<double>(), 100.0);
        QCOMPARE(header["totalPaid"].get<double>(), 250.0);
        QCOMPARE(header["remainingBalance"].get<double>(), 50.0);
        QCOMPARE(header["paymentNo"], json("LP1"));
        QCOMPARE(header["invoiceNo"], json("LBY1"));
    }

    void paymentSlipsAreForToday()
    {
        addInvoice("LBY1", "2027-03-01T09:00:00", "LBY", "L", TerminalDatabase::branchId, 300.0);
        // Little more than twelve hours before the fixed noon, yet refused: the limit is the
        // calendar day, not the last 24 hours. The lay-by itself dates from 1 March, so the
        // payment's date is the one that counts.
        addPayment("LBY1", "LP1", "CA", 100.0, "2027-03-02T23:59:00", "layby", 5);
        QCOMPARE(outcome(ReprintKind::laybyPayment, "LP1"), QStringLiteral("outsideWindow"));
        db->exec("INSERT INTO customer (id, customer_no, first_name, balance) VALUES (5, 'C5', 'Zola', 400)");
        // One debtor payment may be spread over several invoices under the same payment number.
        // The two rows are summed to 75.00, and the opening balance is worked back from the
        // customer's present one: 400.00 + 75.00 = 475.00.
        addPayment("DRS1", "DP1", "CA", 50.0, "2027-03-03T09:00:00", "debtor", 5);
        addPayment("DRS2", "DP1", "CA", 25.0, "2027-03-03T09:01:00", "debtor", 5);
        const json header = prepare(ReprintKind::debtorPayment, "DP1").payload["header"];
        QCOMPARE(header["openingBalance"].get<double>(), 475.0);
        QCOMPARE(header["newBalance"].get<double>(), 400.0);
        addPayment("DRS3", "DP2", "CA", 10.0, "2027-03-03T09:00:00", "debtor", 5);
        // Rows sharing a payment number must belong to one customer; with customers 5 and 6 no
        // single balance could be shown.
        addPayment("DRS4", "DP2", "CA", 10.0, "2027-03-03T09:00:00", "debtor", 6);
        QCOMPARE(outcome(ReprintKind::debtorPayment, "DP2"), QStringLiteral("invalidPayload"));
    }

    // Transfers have no date window, as the first two are more than a year old and still print.
    // They are found from either side, whether this branch is the sender or the receiver.
    void transfers()
    {
        // Received from Pretoria (11) at this branch, and sent from here to a branch not on file.
        db->exec("INSERT INTO ibt_header (ibt_no, branch_id, branch_to, date, created_by, lines) VALUES "
                 "('IBT1', 11, '10', '2026-01-01T10:00:00', 'clerk', 1),"
                 "('IBT2', 10, '99', '2025-06-01', 'clerk', NULL),"
                 "('IBT3', 12, '10', '2027-03-01', 'clerk', 1);"
                 "INSERT INTO ibt_detail (ibt_no, branch_id, line, description, quantity) VALUES "
                 "('IBT1', 11, 1, 'Mug', 2), ('IBT2', 10, 1, 'Cup', 1), ('IBT2', 10, 2, 'Jug', 1),"
                 "('IBT3', 12, 1, 'Pan', 1);");
        const json received = prepare(ReprintKind::ibt, "IBT1").payload["header"];
        QCOMPARE(received["branchName"], json("Pretoria"));
        QCOMPARE(received["branchToName"], json(" Main Street "));
        const json sent = prepare(ReprintKind::ibt, "IBT2").payload["header"];
        // A destination that is not on file is shown by its stored code instead of a name, unlike
        // an unknown sender, which rejects the transfer.
        QCOMPARE(sent["branchToName"], json("99"));
        // The header's line count is NULL, so it is taken from the two detail rows.
        QCOMPARE(sent["lineCount"], json(2));
        // The sending branch 12 is not on file.
        QCOMPARE(outcome(ReprintKind::ibt, "IBT3"), QStringLiteral("notFound"));
    }

    // Payouts need function 7 and have a longer window than invoices: thirty days counting today.
    // PO1 of 2 February is the oldest one allowed, and PO4 of the day before falls outside.
    void payouts()
    {
        db->exec("INSERT INTO pay_out (id, pay_out_no, branch_id, date, created_by, shift_no, terminal, amount, type, "
                 "supplier, reference) VALUES "
                 "(1, 'PO1', 10, '2027-02-02T10:00:00', 'sup2', '41', 2, 12.5, 'Expense', 'Shop', 'Milk'),"
                 "(2, 'PO2', 10, '2027-03-02T10:00:00', 'sup2', '41', 2, '7.25', 'Expense', 'Shop', 'Bread'),"
                 "(3, 'PO3', 10, '2027-03-03T08:00:00', 'sup2', '42', 2, 3, 'Expense', 'Shop', 'Tea'),"
                 "(4, 'PO4', 10, '2027-02-01T10:00:00', 'sup2', '41', 2, 1, 'Expense', 'Shop', 'Old');");
        const ReprintJob job = prepare(ReprintKind::payout, "PO2", 1, "7000");
        // The amount was written as quoted text and must still come back as a number.
        QCOMPARE(job.payload["header"]["amount"].get<double>(), 7.25);
        QCOMPARE(job.payload["header"]["employeeFirstName"], json("Sam"));
        QCOMPARE(outcome(ReprintKind::payout, "PO2", goodCode), QStringLiteral("unauthorised"));
        QCOMPARE(outcome(ReprintKind::payout, "PO4", "7000"), QStringLiteral("outsideWindow"));
        // The second argument of list() narrows payouts to a shift. PO3 belongs to shift 42 and
        // PO4 is too old, which leaves two, newest first. A blank shift, as in the last check,
        // brings PO3 back.
        const auto ofShift = await(gateway->list(ReprintKind::payout, QStringLiteral("41")));
        QCOMPARE(ofShift.size(), 2);
        QCOMPARE(ofShift[0].number, QStringLiteral("PO2"));
        QCOMPARE(ofShift[1].number, QStringLiteral("PO1"));
        QCOMPARE(ofShift[0].description, QStringLiteral("Bread"));
        QCOMPARE(await(gateway->list(ReprintKind::payout, QString())).size(), 3);
    }

    // The rows sit one minute before, and exactly on, the first midnight of the window, and on the
    // midnight that ends today. The voided one shows that the list also applies the conditions for
    // a single reprint.
    void recentInvoicesKeepTheWeek()
    {
        addInvoice("OLD", "2027-02-24T23:59:00");
        addInvoice("FIRST", "2027-02-25T00:00:00");
        // A blank between date and time is read just like the T.
        addInvoice("TODAY", "2027-03-03 11:00:00");
        addInvoice("TOMORROW", "2027-03-04T00:00:00");
        addInvoice("VOID", "2027-03-02T10:00:00");
        db->exec("UPDATE invoice_header SET void = 1 WHERE invoice_no = 'VOID'");
        const auto entries = await(gateway->list(ReprintKind::invoice, QString()));
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].number, QStringLiteral("TODAY"));
        QCOMPARE(entries[0].description, QStringLiteral("Ana Lopez"));
        QCOMPARE(entries[0].amount, std::optional<double>(95.0));
        QCOMPARE(entries[1].number, QStringLiteral("FIRST"));
        // These kinds have no rows here, and an empty list is a normal result, not an error.
        for (ReprintKind kind : {ReprintKind::ibt, ReprintKind::debtorPayment, ReprintKind::laybyPayment})
            QVERIFY(await(gateway->list(kind, QStringLiteral("41"))).isEmpty());
    }

    // The window is read from the date as written, whatever its shape; a row before the window is
    // skipped before its amount is read, however long ago and however its date is written.
    void recentInvoicesReadEveryDateShape()
    {
        addInvoice("LONG-AGO", "2025-01-10T09:00:00");
        // In UTC this is already 25 February at 04:30, so converting it first would wrongly let it
        // in.
        addInvoice("DAY-BEFORE-LATE", "2027-02-24T23:30:00-05:00");
        addInvoice("DAY-BEFORE", "2027-02-24");
        // The opposite case: 24 February at 19:30 in UTC, but kept because its written day is the
        // 25th.
        addInvoice("FIRST-DAY-OFFSET", "2027-02-25T01:00:00+05:30");
        addInvoice("FIRST-DAY-UTC", "2027-02-25T20:00:00Z");
        addInvoice("BLANK-LED", " 2027-02-26T10:00:00");
        addInvoice("DATE-ONLY", "2027-03-01");
        addInvoice("UNREADABLE", "yesterday");
        // The 2nd of March lies within the window, but without padded month and day the date is
        // not read, so the row is left out.
        addInvoice("SHORT", "2027-3-2");
        // Each row meant to be left out gets an unreadable total. If one of them had its amount
        // read, the whole list would fail, as the next test shows.
        db->exec("UPDATE invoice_header SET total_at = 'n/a' WHERE invoice_no IN ('LONG-AGO', 'DAY-BEFORE-LATE', "
                 "'DAY-BEFORE', 'UNREADABLE', 'SHORT')");
        const auto entries = await(gateway->list(ReprintKind::invoice, QString()));
        QStringList numbers;
        for (const ReprintEntry& entry : entries) numbers.append(entry.number);
        // Newest first follows the stored text, not the parsed time: the date led by a blank comes
        // last although the 26th is later than the 25th, since a blank sorts below a digit.
        QCOMPARE(numbers, QStringList({"DATE-ONLY", "FIRST-DAY-UTC", "FIRST-DAY-OFFSET", "BLANK-LED"}));
        QCOMPARE(entries[1].date, QDateTime(QDate(2027, 2, 25), QTime(20, 0), Qt::UTC));
    }

    // Within the window a bad amount is not skipped: the readable invoice is withheld too, so a
    // damaged row cannot silently go missing from the list.
    void oneBadRowFailsTheList()
    {
        addInvoice("GOOD", "2027-03-03T09:00:00");
        addInvoice("BAD", "2027-03-02T09:00:00");
        db->exec("UPDATE invoice_header SET total_at = 'n/a' WHERE invoice_no = 'BAD'");
        QCOMPARE(reprintOutcome(gateway->list(ReprintKind::invoice, QString())), QStringLiteral("invalidPayload"));
    }
};

// Starts a core application without a GUI. Because the class with Q_OBJECT is defined in a source
// file, its generated moc code has to be included after it.
QTEST_GUILESS_MAIN(SqliteReprintsGatewayTest)
#include "tst_sqlite_reprints_gateway.moc"
