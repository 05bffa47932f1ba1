// Whether the terminal may take a payment on account now: the readiness check of the local
// transaction repository on a real operational database (the schema asset with the seeded JHB
// terminal), through the order of its steps and the failures each step gives.

#include "support/terminal_database.h"

#include "core/database/sqlite.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/transactions/data/sqlite_local_transaction_repository.h"
#include "features/transactions/domain/debtor_payment_readiness.h"
#include "support/doubles/fixed_clock.h"

#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::test;

namespace {

// The seeded customer that most rows ask about. It is a qint64 because the customerId column is
// one, and QtTest wants the streamed type to match the column type exactly.
constexpr qint64 debtorId = 88;

// Stands for a check that returned without throwing; the check itself gives no value back.
const QString ready = QStringLiteral("ready");
const QString salesConfiguration = QStringLiteral("SalesConfigurationException");
// This text and the two below must equal what toText() gives for the failure, since outcomeFor()
// hands that text on. failureTexts() pins the same three.
const QString shiftClosed = QStringLiteral("DebtorPaymentReadinessFailure.shiftClosed");
const QString terminalDisabled = QStringLiteral("DebtorPaymentReadinessFailure.terminalDisabled");
const QString unsyncedWork = QStringLiteral("DebtorPaymentReadinessFailure.unsyncedWork");
const QString storageError = QStringLiteral("SQLite error");

// The terminal's open shift, a currency, and the debtor's synchronised history: the customer row,
// an invoice with one line and a payment towards it. Another customer has work in hand.
constexpr const char* seedSql = R"sql(
INSERT INTO curr_code (id, code, description) VALUES (3, 'ZAR', 'Rand');
INSERT INTO shift (id, shift_no, branch_id, terminal_no, st_date) VALUES (31, 'SHIFT-JHB-2-0041', 10, 2, '2026-12-15T08:00:00');
INSERT INTO customer (id, guid_customer) VALUES (88, 'c88');
INSERT INTO invoice_header (invoice_no, type, customer_id, branch_id, terminal, total_at, guid_invoice_header)
VALUES ('INVJHB2Z000041', 'DRS', 88, 10, 2, 150, 'h41');
INSERT INTO invoice_detail (invoice_no, invoice_det_no, branch_id, product_id, quantity, total_at, guid_invoice_detail)
VALUES ('INVJHB2Z000041', 'J1', 10, 501, 1, 150, 'd41');
INSERT INTO invoice_payment (referrence, invoice_no, customer_id, pay_type, branch_id, date, curr_code_id)
VALUES ('R1', 'INVJHB2Z000041', 88, 'CA', 10, '2026-12-01', 3);
INSERT INTO customer (id, guid_customer, sync_status) VALUES (89, 'c89', 'PENDING');
INSERT INTO invoice_header (invoice_no, type, customer_id, branch_id, terminal, guid_invoice_header, sync_status)
VALUES ('INVJHB2Z000042', 'DRS', 89, 10, 2, 'h42', 'PENDING');
INSERT INTO invoice_detail (invoice_no, invoice_det_no, branch_id, product_id, quantity, guid_invoice_detail, sync_status)
VALUES ('INVJHB2Z000042', 'K1', 10, 501, 1, 'd42', 'PENDING');
)sql";

// The shift as the caller holds it. It is built here and not read from the table, so it still
// looks open after a row's SQL has closed, moved or deleted the stored shift. A shiftClosed answer
// therefore shows that the check looked at the database and did not believe its argument.
LocalShift openShift()
{
    LocalShift shift;
    shift.id = 31;
    shift.shiftNo = QStringLiteral("SHIFT-JHB-2-0041");
    shift.branchId = TerminalDatabase::branchId;
    shift.terminalNo = TerminalDatabase::terminalNo;
    return shift;
}

} // namespace

// Lets the enum travel in a test data column, as failureTexts_data() needs. The macro has to stand
// at global scope, so it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(DebtorPaymentReadinessFailure)

class DebtorPaymentReadinessTest : public QObject {
    Q_OBJECT

private:
    // Declared before the repository that is built on it: members are destroyed in reverse order,
    // so the repository goes first even when cleanup() has not run.
    std::unique_ptr<TerminalDatabase> db_;
    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<SqliteLocalTransactionRepository> repository_;

    // Turns each way the check can end into one text, so a table row can name its expected outcome
    // as a string. The readiness failures carry their own text, while the configuration and SQLite
    // errors are told apart by type alone.
    QString outcomeFor(qint64 customerId)
    {
        try {
            repository_->requireDebtorPaymentReady(TerminalDatabase::registration(), openShift(), customerId);
            return ready;
        } catch (const DebtorPaymentNotReadyException& notReady) {
            return toText(notReady.failure());
        } catch (const SalesConfigurationException&) {
            return salesConfiguration;
        } catch (const sqlite::Error&) {
            return storageError;
        } catch (const std::exception& other) {
            // The catch-all must stay last, as handlers are tried from the top. Its prefix matches
            // no expected outcome, so the comparison fails and prints what was thrown.
            return QStringLiteral("unexpected failure: %1").arg(QString::fromUtf8(other.what()));
        }
    }

private slots:
    // QtTest runs this before every data row, not just once per test function. Each row may
    // therefore drop tables or delete rows without the next one noticing.
    void init()
    {
        db_ = std::make_unique<TerminalDatabase>(SeededBranch::jhb);
        db_->exec(seedSql);
        // Mid-morning on the day the seeded shift started (08:00), the same for every run.
        clock_ = std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 15), QTime(10, 30), Qt::UTC));
        repository_ = std::make_unique<SqliteLocalTransactionRepository>(db_->database(), *clock_);
    }

    void cleanup()
    {
        // The repository was built on the database, so it is released before the database.
        repository_.reset();
        db_.reset();
    }

    // Each row damages the ready state of the seed with a piece of SQL and names the outcome. Rows
    // with two faults at once show the order of the steps: shift, terminal row, use_debtor switch,
    // unsynchronised work. The earlier step has to win.
    void readiness_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<qint64>("customerId");
        QTest::addColumn<QString>("outcome");

        // An empty SQL text means the seed is used as it stands; readiness() then runs nothing.
        QTest::newRow("synchronised debtor") << "" << debtorId << ready;
        // Customer 77 appears nowhere in the seed. Having no rows means having no unsynchronised
        // work, so an unknown customer is not refused.
        QTest::newRow("customer with no local rows") << "" << qint64(77) << ready;
        QTest::newRow("use_debtor text 1 is on") << "UPDATE branch_terminal SET use_debtor = '1'" << debtorId << ready;
        QTest::newRow("the terminal's own currency")
            << "UPDATE branch_terminal SET curr_code_id = 3" << debtorId << ready;

        // The shift.
        QTest::newRow("shift closed") << "UPDATE shift SET en_date = '2026-12-15T17:00:00'" << debtorId << shiftClosed;
        QTest::newRow("shift soft-deleted") << "UPDATE shift SET deleted_at = '2026-12-15'" << debtorId << shiftClosed;
        // The row now says terminal 3, while the caller's shift still has the terminal's own
        // number.
        QTest::newRow("shift of another terminal") << "UPDATE shift SET terminal_no = 3" << debtorId << shiftClosed;
        QTest::newRow("shift gone") << "DELETE FROM shift" << debtorId << shiftClosed;
        // Both the shift and the terminal row are wrong here. Were the terminal checked first,
        // this would give the configuration error.
        QTest::newRow("shift before the terminal row")
            << "UPDATE shift SET en_date = '2026-12-15T17:00:00'; DELETE FROM branch_terminal" << debtorId
            << shiftClosed;
        // Only a shift that is not open becomes shiftClosed; a storage failure stays what it is.
        QTest::newRow("shift table unreadable") << "DROP TABLE shift" << debtorId << storageError;

        // The terminal row.
        QTest::newRow("terminal row missing") << "DELETE FROM branch_terminal" << debtorId << salesConfiguration;
        // The registration passed in stays the same, so the config row and the registration now
        // disagree.
        QTest::newRow("config names another terminal")
            << "UPDATE config SET terminal_no = 3" << debtorId << salesConfiguration;
        QTest::newRow("config names another branch")
            << "UPDATE config SET branch_id = 11" << debtorId << salesConfiguration;
        QTest::newRow("deactivated terminal")
            << "UPDATE branch_terminal SET activated = 0" << debtorId << salesConfiguration;
        QTest::newRow("soft-deleted branch")
            << "UPDATE branch SET deleted_at = '2026-12-01'" << debtorId << salesConfiguration;
        // Blanks alone count as no code, just as the empty text does in the order row below.
        QTest::newRow("empty branch code") << "UPDATE branch SET branch_code = '  '" << debtorId << salesConfiguration;
        QTest::newRow("no live currency")
            << "UPDATE curr_code SET deleted_at = '2026-12-01'" << debtorId << salesConfiguration;
        // An empty branch code together with a switch that is off: the configuration error must
        // come before terminalDisabled.
        QTest::newRow("terminal row before the switch")
            << "UPDATE branch SET branch_code = ''; UPDATE branch_terminal SET use_debtor = 0" << debtorId
            << salesConfiguration;

        // The switch.
        QTest::newRow("use_debtor 0") << "UPDATE branch_terminal SET use_debtor = 0" << debtorId << terminalDisabled;
        // A switch that was never set counts as off, not as on.
        QTest::newRow("use_debtor null") << "UPDATE branch_terminal SET use_debtor = NULL" << debtorId
                                         << terminalDisabled;
        // Customer 88 also has pending work here, yet the switch answers first.
        QTest::newRow("switch before the work in hand")
            << "UPDATE branch_terminal SET use_debtor = 0; UPDATE customer SET sync_status = 'PENDING' WHERE id = 88"
            << debtorId << terminalDisabled;

        // Work the ERP has not seen.
        QTest::newRow("customer pending")
            << "UPDATE customer SET sync_status = 'PENDING' WHERE id = 88" << debtorId << unsyncedWork;
        // Soft deletion does not hide the row: the deletion is itself a change that can still be
        // waiting to go out.
        QTest::newRow("soft-deleted customer pending")
            << "UPDATE customer SET sync_status = 'PENDING', deleted_at = '2026-12-01' WHERE id = 88" << debtorId
            << unsyncedWork;
        // A failed upload counts like a pending one. The rows here use PENDING, FAILED, SYNCING
        // and CONFLICT, and each of them blocks the payment.
        QTest::newRow("invoice header failed")
            << "UPDATE invoice_header SET sync_status = 'FAILED' WHERE invoice_no = 'INVJHB2Z000041'" << debtorId
            << unsyncedWork;
        // The header belongs to branch 11 while the terminal is in branch 10. Headers are matched
        // by customer, whatever their branch.
        QTest::newRow("invoice header of another branch syncing")
            << "INSERT INTO invoice_header (invoice_no, customer_id, branch_id, guid_invoice_header, sync_status) "
               "VALUES ('INVCPT1Z000007', 88, 11, 'h7', 'SYNCING')"
            << debtorId << unsyncedWork;
        QTest::newRow("payment in conflict")
            << "UPDATE invoice_payment SET sync_status = 'CONFLICT' WHERE customer_id = 88" << debtorId << unsyncedWork;
        // With no invoice number there is no header to go through, so the payment has to be found
        // by its own customer_id.
        QTest::newRow("payment of the customer without an invoice")
            << "INSERT INTO invoice_payment (referrence, customer_id, pay_type, branch_id, date, curr_code_id, "
               "sync_status) VALUES ('R2', 88, 'CA', 10, '2026-12-02', 3, 'PENDING')"
            << debtorId << unsyncedWork;
        // The seeded lines name no customer. A line is tied to the debtor through the header with
        // the same invoice number, here INVJHB2Z000041.
        QTest::newRow("invoice line pending")
            << "UPDATE invoice_detail SET sync_status = 'PENDING' WHERE invoice_no = 'INVJHB2Z000041'" << debtorId
            << unsyncedWork;
        QTest::newRow("soft-deleted invoice line pending")
            << "UPDATE invoice_detail SET sync_status = 'FAILED', deleted_at = '2026-12-01' "
               "WHERE invoice_no = 'INVJHB2Z000041'"
            << debtorId << unsyncedWork;
        // Without a header nothing says whose line this is, so it holds up nobody's payment.
        QTest::newRow("pending line whose header is not here")
            << "INSERT INTO invoice_detail (invoice_no, invoice_det_no, branch_id, product_id, quantity, "
               "guid_invoice_detail, sync_status) VALUES ('INVJHB2Z000099', 'Z1', 10, 501, 1, 'd99', 'PENDING')"
            << debtorId << ready;
        // The seed already holds pending rows of customer 89: the customer, a header and its line.
        // They must not block customer 88, and the next row shows that they do block 89.
        QTest::newRow("another customer's work") << "" << debtorId << ready;
        QTest::newRow("another customer's work counts for that customer") << "" << qint64(89) << unsyncedWork;
        // The operational schema never holds a NULL status; a table that allows one shows the rule.
        QTest::newRow("null status is not work in hand")
            << "DROP TABLE customer; CREATE TABLE customer (id INTEGER PRIMARY KEY, sync_status TEXT);"
               "INSERT INTO customer (id, sync_status) VALUES (88, NULL)"
            << debtorId << ready;
    }

    void readiness()
    {
        QFETCH(QString, sql);
        QFETCH(qint64, customerId);
        // Runs after init() has seeded the database, so the SQL changes a complete, ready
        // terminal.
        if (!sql.isEmpty()) db_->exec(sql.toStdString());
        QTEST(outcomeFor(customerId), "outcome");
    }

    // Covers a refused check and one that passes every step, since a write could sit on either
    // path.
    void checkWritesNothing()
    {
        db_->exec("UPDATE customer SET sync_status = 'PENDING' WHERE id = 88");
        // SQLite's total_changes() counts the rows inserted, updated or deleted on its connection
        // since it was opened. It is read after the UPDATE above, so that change is already in the
        // starting figure and any further one comes from the checks.
        const auto changesBefore = db_->value("SELECT total_changes()").toInt64();
        QCOMPARE(outcomeFor(debtorId), unsyncedWork);
        QCOMPARE(outcomeFor(qint64(77)), ready);
        QCOMPARE(db_->value("SELECT total_changes()").toInt64(), changesBefore);
    }

    void failureTexts_data()
    {
        QTest::addColumn<DebtorPaymentReadinessFailure>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("shiftClosed") << DebtorPaymentReadinessFailure::shiftClosed << shiftClosed;
        QTest::newRow("terminalDisabled") << DebtorPaymentReadinessFailure::terminalDisabled << terminalDisabled;
        QTest::newRow("unsyncedWork") << DebtorPaymentReadinessFailure::unsyncedWork << unsyncedWork;
    }

    // The text has to be the same by both routes, through toText() and through what() of the
    // exception, so that handlers which know only the base class still see which failure it was.
    void failureTexts()
    {
        QFETCH(DebtorPaymentReadinessFailure, failure);
        QFETCH(QString, text);
        QCOMPARE(toText(failure), text);
        const DebtorPaymentNotReadyException notReady(failure);
        QCOMPARE(notReady.failure(), failure);
        // One of the local transaction failures, which the money pages handle as a group.
        const LocalTransactionException& local = notReady;
        QCOMPARE(QString::fromUtf8(local.what()), text);
    }
};

QTEST_GUILESS_MAIN(DebtorPaymentReadinessTest)
#include "tst_debtor_payment_readiness.moc"
