// The local transaction repository on a real operational database: the debtor return readiness
// checks, the numbering of return invoices and the recording of posted returns.

#include "transaction_database.h"

#include "features/sales/engine/sales_database.h"

#include "features/sales/domain/local_sales_exception.h"
#include "features/transactions/data/sqlite_local_transaction_repository.h"
#include "features/transactions/data/transaction_row_values.h"
#include "features/transactions/domain/return_failures.h"
#include "support/doubles/fixed_clock.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace valtora;
using namespace valtora::test;
using namespace valtora::test::returns;
using json = nlohmann::ordered_json;

namespace {

using SnapshotChange = std::function<void(json&)>;
using CommandChange = std::function<void(ReturnCommand&)>;

// The dash sets a return number apart from a sale number such as INVJHB2Z000041. This is also the
// number an untouched counter yields, since the seeded next_invoice is 1.
const QString number = QStringLiteral("INVJHB2Z-000001");

// Reads the first column of the first row as text. A missing row and an SQL NULL come back as two
// different markers, so a failed comparison tells which one it met. Queries that join columns with
// || yield NULL as a whole if one part is NULL.
QString scalar(SalesDatabase& db, const std::string& sql)
{
    const auto rows = db.connection().query(sql);
    if (rows.empty()) return QStringLiteral("<no row>");
    const auto& value = rows.front().at(0);
    return value.isNull() ? QStringLiteral("NULL") : QString::fromStdString(value.toText().value_or(""));
}

} // namespace

// QTest::addColumn and QFETCH pass values through QVariant, which needs the type registered. The
// macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(SnapshotChange)
Q_DECLARE_METATYPE(CommandChange)

class TestSqliteLocalTransactionRepository : public QObject {
    Q_OBJECT

private:
    // The repository is built from the database and the clock, so both are declared before it:
    // members are destroyed in reverse order, and the repository goes first.
    std::unique_ptr<SalesDatabase> db_;
    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<SqliteLocalTransactionRepository> repository_;

    // Starts from the refund fixture and changes the disposition. The refund payment is cleared as
    // well, so the command does not carry a payment that belongs to a refund.
    ReturnCommand debtorCommand()
    {
        ReturnCommand command = refundCommand();
        command.disposition = ReturnDisposition::debtorReturn;
        command.refundPayment.reset();
        return command;
    }

    // Customer 88 is the id that the pending-work rows insert into the customer table. Change it
    // in one place only and those rows no longer touch this invoice.
    ReturnInvoice debtorInvoice()
    {
        ReturnInvoice invoice = originalInvoice();
        invoice.invoiceType = QStringLiteral("DRS");
        invoice.customerId = 88;
        return invoice;
    }

    // Failure cannot be deduced from the arguments, so callers name it. An exception of another
    // type is not caught here and fails the test through Qt Test. QFAIL returns from this helper
    // alone: the calling test is marked failed but runs on to its next statement.
    template <typename Failure>
    void expectFailure(const std::function<void()>& action, const char* what)
    {
        try {
            action();
        } catch (const Failure&) {
            return;
        }
        QFAIL(what);
    }

    InvalidReturnException invalidFrom(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const InvalidReturnException& invalid) {
            return invalid;
        }
        return InvalidReturnException(QStringLiteral("<nothing thrown>"), QString(), QString());
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so a row's SQL
    // cannot leak into the next one. The seed has to be in place before a test calls the
    // repository.
    void init()
    {
        db_ = std::make_unique<SalesDatabase>();
        db_->exec(seedSql());
        clock_ = std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 15), QTime(10, 30), Qt::UTC));
        repository_ = std::make_unique<SqliteLocalTransactionRepository>(db_->database(), *clock_);
    }

    // The repository is released before the database it was built on. The clock stays until the
    // next init() replaces it.
    void cleanup()
    {
        repository_.reset();
        db_.reset();
    }

    // ---- Readiness of a debtor return ----------------------------------------------------------

    void debtorReturnReadyWithNothingPending()
    {
        // There is no assertion because returning normally is the result: an escaping exception
        // fails the test. This is the baseline for the cases below, which disturb the same
        // invoice, command and seed.
        repository_->requireDebtorReturnReady(debtorInvoice(), debtorCommand());
    }

    void closedShiftIsAnInvalidCheckout()
    {
        // The end time reads 17:00 while the fixed clock stands at 10:30 UTC on that day, so the
        // presence of an end time is what counts as closed.
        db_->exec("UPDATE shift SET en_date = '2026-12-15T17:00:00' WHERE id = 31");
        expectFailure<InvalidCheckoutException>(
            [&] { repository_->requireDebtorReturnReady(debtorInvoice(), debtorCommand()); },
            "a closed shift was taken for open");
    }

    // The SQL in a row spoils one precondition of the terminal setup, and all rows must end in the
    // same SalesConfigurationException.
    void terminalRowFaults_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("config names another terminal") << "UPDATE config SET terminal_no = 3";
        QTest::newRow("config names another branch") << "UPDATE config SET branch_id = 11";
        QTest::newRow("deactivated terminal") << "UPDATE branch_terminal SET activated = 0";
        QTest::newRow("soft-deleted branch") << "UPDATE branch SET deleted_at = '2026-12-01'";
        // The code holds two spaces rather than an empty string, so the check has to treat blanks
        // as empty.
        QTest::newRow("empty branch code") << "UPDATE branch SET branch_code = '  '";
        // Both statements are needed. With curr_code_id at 0 alone the repository falls back to
        // another currency and accepts the terminal, as currencyFallsBackToTheFirstLiveOne shows;
        // soft-deleting the currencies removes that way out.
        QTest::newRow("no live currency")
            << "UPDATE branch_terminal SET curr_code_id = 0; UPDATE curr_code SET deleted_at = '2026-12-01'";
        QTest::newRow("terminal row missing") << "DELETE FROM branch_terminal";
    }

    void terminalRowFaults()
    {
        QFETCH(QString, sql);
        db_->exec(sql.toStdString());
        expectFailure<SalesConfigurationException>(
            [&] { repository_->requireDebtorReturnReady(debtorInvoice(), debtorCommand()); },
            "a faulty terminal row was accepted");
    }

    void currencyFallsBackToTheFirstLiveOne()
    {
        // A currency id of 0 counts as not set, not as a fault, as long as a live currency exists.
        // The call must simply not throw.
        db_->exec("UPDATE branch_terminal SET curr_code_id = 0");
        repository_->requireDebtorReturnReady(debtorInvoice(), debtorCommand());
    }

    // The value is pasted into the UPDATE as an SQL literal, so '1' with its quotes is text and 1
    // is an integer. NULL is the keyword, not a string.
    void debtorSwitch_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("'1'") << "'1'" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("NULL") << "NULL" << false;
    }

    void debtorSwitch()
    {
        QFETCH(QString, value);
        QFETCH(bool, on);
        db_->exec("UPDATE branch_terminal SET use_debtor = " + value.toStdString());
        const InvalidReturnException failure =
            invalidFrom([&] { repository_->requireDebtorReturnReady(debtorInvoice(), debtorCommand()); });
        if (on) {
            QCOMPARE(failure.failedField(), QStringLiteral("<nothing thrown>"));
        } else {
            QCOMPARE(failure.text(), QStringLiteral("branch_terminal.use_debtor: expected=true; actual=false"));
        }
    }

    // The schema's CHECK keeps 2 and "yes" out of the column; what the switch makes of them is
    // the reader's rule.
    void switchReader_data()
    {
        QTest::addColumn<sqlite::Value>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("integer 1") << sqlite::Value(1) << true;
        QTest::newRow("text 1") << sqlite::Value("1") << true;
        // The fraction is cut, not rounded: 1.9 becomes 1 and is on. Rounding would give 2, which
        // the next row shows to be off.
        QTest::newRow("real 1.9 cut to 1") << sqlite::Value(1.9) << true;
        QTest::newRow("integer 2") << sqlite::Value(2) << false;
        QTest::newRow("text yes") << sqlite::Value("yes") << false;
        QTest::newRow("null") << sqlite::Value() << false;
    }

    // Calls the reader directly with values that never pass through the table. QTEST compares the
    // result with the "on" column of the current row.
    void switchReader()
    {
        QFETCH(sqlite::Value, value);
        QTEST(transactionvalues::switchOf(value), "on");
    }

    // The field names the table and column expected to block the return; an empty field means the
    // return is ready. PENDING, FAILED, CONFLICT and SYNCING all appear here as blocking states.
    void pendingWork_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("field");
        QTest::newRow("customer pending")
            << "INSERT INTO customer (id, guid_customer, sync_status) VALUES (88, 'c88', 'PENDING')"
            << "customer.sync_status";
        // deleted_at is set, yet the pending change still blocks: a soft delete does not take a
        // row out of this check.
        QTest::newRow("soft-deleted customer still counts")
            << "INSERT INTO customer (id, guid_customer, sync_status, deleted_at) VALUES (88, 'c88', 'PENDING', '2026')"
            << "customer.sync_status";
        // No sync_status is given, so the schema's default applies, and that default has to pass
        // as synced.
        QTest::newRow("synced customer") << "INSERT INTO customer (id, guid_customer) VALUES (88, 'c88')" << "";
        // Both tables hold unsynced rows, and one field is reported. This pins the order of the
        // checks: the header comes before its details.
        QTest::newRow("header before detail")
            << "UPDATE invoice_header SET sync_status = 'FAILED'; UPDATE invoice_detail SET sync_status = 'PENDING'"
            << "invoice_header.sync_status";
        // A single unsynced line, J2, is enough to block, even though the header is clear.
        QTest::newRow("detail when headers are synced")
            << "UPDATE invoice_detail SET sync_status = 'CONFLICT' WHERE invoice_det_no = 'J2'"
            << "invoice_detail.sync_status";
        QTest::newRow("payment")
            << "INSERT INTO invoice_payment (referrence, invoice_no, pay_type, branch_id, date, curr_code_id, sync_status) "
               "VALUES ('x', 'INVJHB2Z000041', 'CA', 10, '2026', 7, 'SYNCING')"
            << "invoice_payment.sync_status";
        // Renaming the header leaves no header under the original number. The pending row now
        // belongs to OTHER and must not block, and the absent header is not counted as pending
        // work either.
        QTest::newRow("another invoice's pending rows") << "UPDATE invoice_header SET invoice_no = 'OTHER', sync_status = 'PENDING'"
                                                        << "";
    }

    void pendingWork()
    {
        QFETCH(QString, sql);
        QFETCH(QString, field);
        db_->exec(sql.toStdString());
        const InvalidReturnException failure =
            invalidFrom([&] { repository_->requireDebtorReturnReady(debtorInvoice(), debtorCommand()); });
        if (field.isEmpty()) {
            QCOMPARE(failure.failedField(), QStringLiteral("<nothing thrown>"));
        } else {
            // The field tells which table blocked. The actual value is the fixed phrase "pending
            // work", so the status found in the row does not show in the failure.
            QCOMPARE(failure.failedField(), field);
            QCOMPARE(failure.expected(), QStringLiteral("SYNCED"));
            QCOMPARE(failure.actual(), QStringLiteral("pending work"));
        }
    }

    // The operational schema never holds a NULL status; a table that allows one shows the rule.
    void nullStatusIsNotPendingWork()
    {
        // The replacement table has no columns beyond the id and the status, so the check must not
        // read anything else from customer.
        db_->exec("DROP TABLE customer; CREATE TABLE customer (id INTEGER PRIMARY KEY, sync_status TEXT);"
                  "INSERT INTO customer (id, sync_status) VALUES (88, NULL)");
        repository_->requireDebtorReturnReady(debtorInvoice(), debtorCommand());
    }

    // ---- Numbering -----------------------------------------------------------------------------

    void reservationSkipsUsedNumbersAndMarksTheCounter()
    {
        // The counter stands at 1, and 1 and 2 are taken, so the search goes on to 3 and stores 4
        // as the next number to try. The terminal row also turns PENDING, which marks the moved
        // counter as a local change still to be synced.
        db_->exec("INSERT INTO invoice_header (invoice_no, guid_invoice_header) VALUES "
                  "('INVJHB2Z-000001', 'g1'), ('INVJHB2Z-000002', 'g2')");
        QCOMPARE(repository_->reserveReturnInvoiceNumberNow(refundCommand()), QStringLiteral("INVJHB2Z-000003"));
        QCOMPARE(scalar(*db_, "SELECT next_invoice || ' ' || sync_status || ' ' || sync_version || ' ' || "
                              "last_modified_source || ' ' || updated_by FROM branch_terminal WHERE id = 20"),
                 QStringLiteral("4 PENDING 5 TERMINAL thandi"));
    }

    void saleNumbersDoNotBlockReturnNumbers()
    {
        // Counter 5 is taken by a sale as INVJHB2Z000005. The return number INVJHB2Z-000005 is a
        // different string because of its dash, so it is free and the counter is not skipped
        // ahead.
        db_->exec("UPDATE branch_terminal SET next_invoice = 5;"
                  "INSERT INTO invoice_header (invoice_no, guid_invoice_header) VALUES ('INVJHB2Z000005', 'g5')");
        QCOMPARE(repository_->reserveReturnInvoiceNumberNow(refundCommand()), QStringLiteral("INVJHB2Z-000005"));
    }

    // A counter of -3 is raised to 1 before use. The stored value then follows from the number
    // given out, 1 + 1 = 2, and not from the old counter.
    void counterBelowOneStartsAtOne()
    {
        db_->exec("UPDATE branch_terminal SET next_invoice = -3");
        QCOMPARE(repository_->reserveReturnInvoiceNumberNow(refundCommand()), QStringLiteral("INVJHB2Z-000001"));
        QCOMPARE(scalar(*db_, "SELECT next_invoice FROM branch_terminal WHERE id = 20"), QStringLiteral("2"));
    }

    void sameUuidSameNumber()
    {
        const QString first = repository_->reserveReturnInvoiceNumberNow(refundCommand());
        // Moving the counter to 40 makes a second reservation visible: a repeated call must return
        // the first number and leave 40 untouched. A retry with the same transaction therefore
        // does not use up another number.
        db_->exec("UPDATE branch_terminal SET next_invoice = 40");
        QCOMPARE(repository_->reserveReturnInvoiceNumberNow(refundCommand()), first);
        QCOMPARE(scalar(*db_, "SELECT next_invoice FROM branch_terminal WHERE id = 20"), QStringLiteral("40"));

        // A different transaction does not share the remembered number and takes the current
        // counter, 40.
        ReturnCommand other = refundCommand();
        other.transactionUuid = QStringLiteral("11111111-2222-4333-8444-555555555555");
        QCOMPARE(repository_->reserveReturnInvoiceNumberNow(other), QStringLiteral("INVJHB2Z-000040"));
    }

    void recordedUuidAnswersItsNumberAfterRestart()
    {
        db_->exec(std::string("INSERT INTO invoice_header (invoice_no, transaction_uuid, guid_invoice_header) VALUES "
                              "('INVJHB2Z-000017', '") + uuid + "', 'g17')");
        // A new repository object has made no reservation of its own, so the number 17 has to come
        // from the header row with this transaction_uuid. The counter is still 1 and SYNCED
        // afterwards: answering from the record writes nothing to the terminal.
        SqliteLocalTransactionRepository restarted(db_->database(), *clock_);
        QCOMPARE(restarted.reserveReturnInvoiceNumberNow(refundCommand()), QStringLiteral("INVJHB2Z-000017"));
        QCOMPARE(scalar(*db_, "SELECT next_invoice || sync_status FROM branch_terminal WHERE id = 20"),
                 QStringLiteral("1SYNCED"));
    }

    void reservationRefusals()
    {
        ReturnCommand blank = refundCommand();
        // Three spaces are refused as blank, but the message gives the untrimmed length, 3. The
        // credit note number check below reports the trimmed length instead, so the two texts are
        // not interchangeable.
        blank.transactionUuid = QStringLiteral("   ");
        QCOMPARE(invalidFrom([&] { repository_->reserveReturnInvoiceNumberNow(blank); }).text(),
                 QStringLiteral("transaction_uuid.length: expected=> 0; actual=3"));

        db_->exec("UPDATE shift SET en_date = '2026-12-15T17:00:00'");
        expectFailure<InvalidCheckoutException>([&] { repository_->reserveReturnInvoiceNumberNow(refundCommand()); },
                                                "a number was reserved in a closed shift");
        // A refusal must leave the terminal row as it was: neither a number spent nor a change
        // queued for sync.
        QCOMPARE(scalar(*db_, "SELECT next_invoice || sync_status FROM branch_terminal WHERE id = 20"),
                 QStringLiteral("1SYNCED"));
    }

    void storageFailureIsAReturnStorageException()
    {
        // Without the table, looking up used numbers fails inside SQLite. Code 1 is SQLITE_ERROR,
        // its general error, and the message has to keep the table's name. QFAIL returns from the
        // test rather than throwing, so the catch block does not see it.
        db_->exec("DROP TABLE invoice_header");
        try {
            repository_->reserveReturnInvoiceNumberNow(refundCommand());
            QFAIL("no failure");
        } catch (const ReturnStorageException& storage) {
            QCOMPARE(storage.code(), 1);
            QVERIFY2(storage.message().contains(QLatin1String("invoice_header")), qPrintable(storage.message()));
        }
    }

    // ---- Recording: the checks -----------------------------------------------------------------

    void snapshotChecks_data()
    {
        // The flag picks the credit note or the refund fixture, the change then alters its
        // snapshot, and the failure is the full expected text. An empty failure means the altered
        // snapshot must be accepted.
        QTest::addColumn<bool>("creditNote");
        QTest::addColumn<SnapshotChange>("change");
        QTest::addColumn<QString>("failure");

        // Returns its argument unchanged; its purpose is the conversion. Streaming a bare lambda
        // would offer its own closure type, while the column was declared as SnapshotChange.
        // Credit note rows use it too.
        const auto refund = [](SnapshotChange change) { return change; };
        QTest::newRow("header missing") << false << refund([](json& s) { s.erase("header"); })
                                        << "invoice_header: expected=object; actual=null";
        // The type names in these texts, such as object, array, number and null, are the ones the
        // JSON library uses.
        QTest::newRow("details not a list") << false << refund([](json& s) { s["details"] = json::object(); })
                                            << "invoice_detail: expected=array; actual=object";
        QTest::newRow("a detail not an object") << false << refund([](json& s) { s["details"][1] = 5; })
                                                << "invoice_detail: expected=object; actual=number";
        QTest::newRow("header of another number")
            << false << refund([](json& s) { s["header"]["invoice_no"] = "INVJHB2Z-000009"; })
            << "invoice_header.invoice_no: expected=INVJHB2Z-000001; actual=INVJHB2Z-000009";
        QTest::newRow("header of another type") << false << refund([](json& s) { s["header"]["type"] = "CNT"; })
                                                << "invoice_header.type: expected=RFD; actual=CNT";
        // A return's total is negative in the snapshot, and 0 is already refused. A missing total
        // and one that is not a number fail the same check, with null or the raw text as the
        // actual value.
        QTest::newRow("total zero") << false << refund([](json& s) { s["header"]["total_at"] = 0; })
                                    << "invoice_header.total_at: expected=< 0; actual=0";
        QTest::newRow("total missing") << false << refund([](json& s) { s["header"].erase("total_at"); })
                                       << "invoice_header.total_at: expected=< 0; actual=null";
        QTest::newRow("total not a number") << false << refund([](json& s) { s["header"]["total_at"] = "abc"; })
                                            << "invoice_header.total_at: expected=< 0; actual=abc";
        // -149.99 passes the sign check above and fails the comparison with the expected amount,
        // so a difference of one cent is enough to refuse the return.
        QTest::newRow("total of another amount") << false << refund([](json& s) { s["header"]["total_at"] = -149.99; })
                                                 << "invoice_header.total_at: expected=-150; actual=-149.99";
        // The line must refer to one of the selected original lines; the failure lists those, J1
        // and J2, and the number that did not match.
        QTest::newRow("a detail of another line")
            << false << refund([](json& s) { s["details"][1]["original_invoice_detail_no"] = "J9"; })
            << "invoice_detail.original_invoice_detail_no: expected=J1, J2; actual=J9";
        QTest::newRow("refund without payment") << false << refund([](json& s) { s["payments"] = json::array(); })
                                                << "invoice_payment.count: expected=1; actual=0";
        // Money paid out is stored as a negative amount, so 150 is refused although its size is
        // right.
        QTest::newRow("refund paid out positive") << false << refund([](json& s) { s["payments"][0]["amount"] = 150; })
                                                  << "invoice_payment.amount: expected=-150.0; actual=150";
        // Amounts are compared as numbers: the text "-150.00" equals the total of -150 and is
        // accepted.
        QTest::newRow("refund paid in text equal to the total")
            << false << refund([](json& s) { s["payments"][0]["amount"] = "-150.00"; }) << "";
        // A credit note pays no money out, so even a payment with the right number and amount is
        // refused.
        QTest::newRow("credit note with a payment")
            << true
            << refund([](json& s) {
                   s["payments"] = json::array({json{{"invoice_no", "INVJHB2Z-000001"}, {"amount", -150}}});
               })
            << "invoice_payment.count: expected=0; actual=1";
        // A single space is trimmed first, which is why the length is given as 0 and not 1.
        QTest::newRow("credit note without its number")
            << true << refund([](json& s) { s["creditNote"]["cred_note_number"] = " "; })
            << "credit_note.cred_note_number.length: expected=> 0; actual=0";
        QTest::newRow("credit note missing") << true << refund([](json& s) { s["creditNote"] = nullptr; })
                                             << "credit_note: expected=object; actual=null";
        QTest::newRow("credit note passes") << true << refund([](json&) {}) << "";
    }

    void snapshotChecks()
    {
        QFETCH(bool, creditNote);
        QFETCH(SnapshotChange, change);
        QFETCH(QString, failure);
        json snapshot = creditNote ? creditNoteSnapshot(number) : refundSnapshot(number);
        change(snapshot);
        const ReturnCommand command = (creditNote ? creditNoteCommand() : refundCommand()).copyWith(number);
        const InvalidReturnException thrown = invalidFrom(
            [&] { repository_->recordOnlineReturnNow(command, originalInvoice(), postedResult(number, snapshot)); });
        QCOMPARE(thrown.text(), failure.isEmpty() ? QStringLiteral("<nothing thrown>: expected=; actual=") : failure);
        // A refused return must leave no header behind, whichever part of the snapshot failed, so
        // that a later attempt does not find a half-recorded return.
        if (!failure.isEmpty()) {
            QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM invoice_header WHERE invoice_no = 'INVJHB2Z-000001'"),
                     QStringLiteral("0"));
        }
    }

    // The counterpart of snapshotChecks: the snapshot stays good and the command is altered, so
    // the expected value comes from the command and the actual one from the posted return.
    void commandChecks_data()
    {
        QTest::addColumn<CommandChange>("change");
        QTest::addColumn<QString>("failure");
        QTest::newRow("another reserved number")
            << CommandChange([](ReturnCommand& c) { c.returnInvoiceNo = QStringLiteral("INVJHB2Z-000002"); })
            << "invoice_no: expected=INVJHB2Z-000002; actual=INVJHB2Z-000001";
        QTest::newRow("no line selected") << CommandChange([](ReturnCommand& c) { c.selectedLineIds.clear(); })
                                          << "selected_lines.count: expected=> 0; actual=0";
        // Three ids are selected but two of them match lines of the invoice, hence expected=3 and
        // actual=2. An unknown line is refused, not dropped from the return.
        QTest::newRow("a line the invoice lacks")
            << CommandChange([](ReturnCommand& c) { c.selectedLineIds.insert(99); })
            << "selected_lines.count: expected=3; actual=2";
        QTest::newRow("another transaction")
            << CommandChange([](ReturnCommand& c) { c.transactionUuid = QStringLiteral("aaaaaaaa-1111-4111-8111-111111111111"); })
            << "invoice_header.transaction_uuid: expected=aaaaaaaa-1111-4111-8111-111111111111; actual=" + QString::fromLatin1(uuid);
    }

    void commandChecks()
    {
        QFETCH(CommandChange, change);
        ReturnCommand command = refundCommand().copyWith(number);
        // Applied after copyWith(), so a row can replace the reserved number as well.
        change(command);
        const InvalidReturnException thrown = invalidFrom([&] {
            repository_->recordOnlineReturnNow(command, originalInvoice(), postedResult(number, refundSnapshot(number)));
        });
        QTEST(thrown.text(), "failure");
    }

    // ---- Recording: the writing ----------------------------------------------------------------

    void refundIsRecordedOnceAndRestockedOnce()
    {
        const ReturnCommand command = refundCommand().copyWith(number);
        const ReturnResult posted = postedResult(number, refundSnapshot(number));
        const ReturnResult recorded = repository_->recordOnlineReturnNow(command, originalInvoice(), posted);
        QCOMPARE(recorded.invoiceNo, number);
        // The result gives the total as a positive 150, while the snapshot and the stored header
        // hold -150.
        QCOMPARE(recorded.totalAt, *Decimal::parse("150"));
        // The id in the result is that of the local row. Local and ERP ids are separate, so the
        // posted id 7001 must not find its way in.
        QCOMPARE(QString::number(recorded.invoiceId),
                 scalar(*db_, "SELECT id FROM invoice_header WHERE invoice_no = 'INVJHB2Z-000001'"));
        QVERIFY2(recorded.invoiceId != 7001, "the ERP's id was copied into the local row");
        QCOMPARE(recorded.authoriserName, posted.authoriserName);

        // Run after the first and after the second recording, so it must describe a state that
        // repeating the call does not change. A QCOMPARE failing in here leaves the lambda, not
        // the test.
        const auto check = [&] {
            QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM invoice_header WHERE transaction_uuid = '" + std::string(uuid) + "'"),
                     QStringLiteral("1"));
            QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM invoice_detail WHERE invoice_no = 'INVJHB2Z-000001'"),
                     QStringLiteral("2"));
            QCOMPARE(scalar(*db_, "SELECT COUNT(*) FROM invoice_payment WHERE invoice_no = 'INVJHB2Z-000001'"),
                     QStringLiteral("1"));
            // Line J1 returns 2 units: 5 + 2 = 7 for the first product. If the second recording
            // restocked again, this would read 9. The inner SELECT puts the rows in product order
            // for group_concat.
            QCOMPARE(scalar(*db_, "SELECT group_concat(on_hand, ',') FROM (SELECT on_hand FROM stock ORDER BY product_id)"),
                     QStringLiteral("7,9"));
            // Both lines of the original invoice are now marked as returned. That mark is what
            // keeps a line from being restocked again, as lineReturnedBeforeIsNotRestocked shows.
            QCOMPARE(scalar(*db_, "SELECT group_concat(credit_note_ref_used, ',') FROM "
                                  "(SELECT credit_note_ref_used FROM invoice_detail WHERE invoice_no = 'INVJHB2Z000041' "
                                  "ORDER BY invoice_det_no)"),
                     QStringLiteral("1,1"));
            // The row arrives as already synced: both versions are 3 and the source is SERVER, so
            // it is not taken for a local change. last_synced_at is the clock's UTC instant
            // written as local time with milliseconds, and the expected text is converted likewise
            // to hold in any time zone.
            QCOMPARE(scalar(*db_, "SELECT sync_status || ' ' || sync_version || ' ' || server_version || ' ' || "
                                  "last_modified_source || ' ' || last_synced_at FROM invoice_header "
                                  "WHERE invoice_no = 'INVJHB2Z-000001'"),
                     "SYNCED 3 3 SERVER " +
                         clock_->nowUtc().toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
        };
        check();
        // The same posted return is recorded again, as after a retry: the existing row answers
        // with its id, and the counts, stock and marks stay as they were.
        QCOMPARE(repository_->recordOnlineReturnNow(command, originalInvoice(), posted).invoiceId, recorded.invoiceId);
        check();
    }

    void pendingLocalRowIsLeftAlone()
    {
        // A local row with the guid of the snapshot's second line has changes not yet sent.
        // Recording must keep its 42 and its PENDING state, since overwriting would lose them, and
        // still write the first line with -2.
        db_->exec("INSERT INTO invoice_detail (invoice_no, invoice_det_no, quantity, guid_invoice_detail, sync_status) "
                  "VALUES ('INVJHB2Z-000001', 'D2', 42, 'guid-d2', 'PENDING')");
        repository_->recordOnlineReturnNow(refundCommand().copyWith(number), originalInvoice(),
                                           postedResult(number, refundSnapshot(number)));
        QCOMPARE(scalar(*db_, "SELECT quantity || ' ' || sync_status FROM invoice_detail WHERE guid_invoice_detail = 'guid-d2'"),
                 QStringLiteral("42 PENDING"));
        QCOMPARE(scalar(*db_, "SELECT quantity FROM invoice_detail WHERE guid_invoice_detail = 'guid-d1'"),
                 QStringLiteral("-2"));
    }

    void lineReturnedBeforeIsNotRestocked()
    {
        // J1 is already marked as returned, so its stock stays at 5 instead of rising to 7. J2 is
        // not marked and is restocked as usual, to 9.
        db_->exec("UPDATE invoice_detail SET credit_note_ref_used = 1 WHERE invoice_det_no = 'J1'");
        repository_->recordOnlineReturnNow(refundCommand().copyWith(number), originalInvoice(),
                                           postedResult(number, refundSnapshot(number)));
        QCOMPARE(scalar(*db_, "SELECT group_concat(on_hand, ',') FROM (SELECT on_hand FROM stock ORDER BY product_id)"),
                 QStringLiteral("5,9"));
    }

    void missingReferenceBecomesNull()
    {
        json snapshot = refundSnapshot(number);
        // No payment type 777 exists locally. The reference is stored as NULL instead of failing
        // the whole return, while the currency id 7, which does exist, is kept.
        snapshot["payments"][0]["pay_type_id"] = 777;
        repository_->recordOnlineReturnNow(refundCommand().copyWith(number), originalInvoice(),
                                           postedResult(number, snapshot));
        QCOMPARE(scalar(*db_, "SELECT pay_type_id FROM invoice_payment WHERE guid_invoice_payment = 'guid-p1'"),
                 QStringLiteral("NULL"));
        QCOMPARE(scalar(*db_, "SELECT curr_code_id FROM invoice_payment WHERE guid_invoice_payment = 'guid-p1'"),
                 QStringLiteral("7"));
    }

    void keysThatAreNotColumnsAreIgnored()
    {
        json snapshot = refundSnapshot(number);
        // Three keys that must not reach the SQL: an unknown name, one whose quote would end a
        // quoted identifier, and one that differs in case. SQLite ignores case in column names, so
        // Total_At would otherwise write 5 into total_at; the match has to be exact.
        snapshot["header"]["loyalty_tier"] = "gold";
        snapshot["header"]["total_at\" --"] = 1;
        snapshot["header"]["Total_At"] = 5;
        repository_->recordOnlineReturnNow(refundCommand().copyWith(number), originalInvoice(),
                                           postedResult(number, snapshot));
        QCOMPARE(scalar(*db_, "SELECT total_at FROM invoice_header WHERE invoice_no = 'INVJHB2Z-000001'"),
                 QStringLiteral("-150"));
    }

    void creditNoteIsRecorded()
    {
        const ReturnResult recorded = repository_->recordOnlineReturnNow(
            creditNoteCommand().copyWith(number), originalInvoice(), postedResult(number, creditNoteSnapshot(number)));
        QCOMPARE(recorded.creditNoteNo, std::optional<QString>(QStringLiteral("CN-0099")));
        // The credit note is stored with a positive balance of 150, the full amount and unlike the
        // negative invoice total, and as not yet used.
        QCOMPARE(scalar(*db_, "SELECT balance || ' ' || used || ' ' || sync_status FROM credit_note"),
                 QStringLiteral("150 0 SYNCED"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSqliteLocalTransactionRepository)
#include "tst_sqlite_local_transaction_repository.moc"
