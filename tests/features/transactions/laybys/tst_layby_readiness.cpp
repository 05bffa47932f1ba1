// Whether the terminal may take lay-by operations now, on a real operational database: its open
// shift, its terminal row, and its lay-by switch.

#include "../transaction_database.h"

#include "features/sales/engine/sales_database.h"

#include "features/sales/domain/local_sales_exception.h"
#include "features/transactions/data/sqlite_local_transaction_repository.h"
#include "features/transactions/domain/layby_failures.h"
#include "support/doubles/fixed_clock.h"

#include <QtTest>

#include <memory>

using namespace valtora;
using namespace valtora::test;
using namespace valtora::test::returns;

// Runs one readiness check against a freshly seeded database for each data row and compares the
// outcome as a word. init() builds the database, clock and repository before each row, so a row's
// SQL cannot leak into the next. readiness() applies that SQL, then check() calls the repository
// and turns a normal return or one of three exception types into the text the row expects. An
// exception of another type is not caught here, so it can't pass as an expected answer.
class TestLaybyReadiness : public QObject {
    Q_OBJECT

    std::unique_ptr<SalesDatabase> db_;
    std::unique_ptr<FixedClock> clock_;
    std::unique_ptr<SqliteLocalTransactionRepository> repository_;

    // What the check says: "ready", or the failure's type.
    QString check()
    {
        const ReturnCommand command = refundCommand();
        try {
            repository_->requireLaybyPaymentReady(command.terminal, command.shift);
            return QStringLiteral("ready");
        } catch (const InvalidCheckoutException&) {
            return QStringLiteral("shift");
        } catch (const SalesConfigurationException&) {
            return QStringLiteral("configuration");
        } catch (const InvalidLaybyException&) {
            return QStringLiteral("lay-bys off");
        }
    }

private slots:
    void init()
    {
        db_ = std::make_unique<SalesDatabase>();
        db_->exec(seedSql());
        // Switches lay-bys on in each terminal row, so a data row has to state only what it
        // changes from a ready till.
        db_->exec("UPDATE branch_terminal SET use_lay_buy = 1");
        clock_ = std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 15), QTime(10, 30), Qt::UTC));
        repository_ = std::make_unique<SqliteLocalTransactionRepository>(db_->database(), *clock_);
    }

    void cleanup()
    {
        // The repository was built on the database's connection, so it goes first.
        repository_.reset();
        db_.reset();
    }

    void readiness_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ready") << ""
                               << "ready";
        // The switch may be stored as text: '1' must count as on, just like the number 1.
        QTest::newRow("switch as text 1") << "UPDATE branch_terminal SET use_lay_buy = '1'"
                                          << "ready";
        QTest::newRow("switch off") << "UPDATE branch_terminal SET use_lay_buy = 0"
                                    << "lay-bys off";
        QTest::newRow("switch null") << "UPDATE branch_terminal SET use_lay_buy = NULL"
                                     << "lay-bys off";
        // The end time is later than the fixed clock's 10:30, yet the shift counts as closed: a
        // set en_date is enough.
        QTest::newRow("closed shift") << "UPDATE shift SET en_date = '2026-12-15T17:00:00' WHERE id = 31"
                                      << "shift";
        // With both faults present the answer is the shift's, which pins the order in which
        // failures are reported.
        QTest::newRow("closed shift, lay-bys off")
            << "UPDATE shift SET en_date = '2026-12-15T17:00:00'; UPDATE branch_terminal SET use_lay_buy = 0"
            << "shift";
        QTest::newRow("config names another terminal") << "UPDATE config SET terminal_no = 3"
                                                       << "configuration";
        QTest::newRow("deactivated terminal") << "UPDATE branch_terminal SET activated = 0"
                                              << "configuration";
        // Two spaces, not an empty string: a blank code must be refused as well.
        QTest::newRow("empty branch code") << "UPDATE branch SET branch_code = '  '"
                                           << "configuration";
        // Unsynchronised work does not hold a lay-by back: the ERP is its only ledger.
        QTest::newRow("pending customer") << "UPDATE customer SET sync_status = 'PENDING'"
                                          << "ready";
    }

    void readiness()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        if (!sql.isEmpty()) db_->exec(sql.toStdString());
        QCOMPARE(check(), expected);
    }
};

QTEST_GUILESS_MAIN(TestLaybyReadiness)
#include "tst_layby_readiness.moc"
