// The operations store on a real operational database: the invoice lookup and details, and RFID tag
// control with a scripted online rehabilitation and refresh.

#include "features/sales/engine/sales_database.h"
#include "support/await.h"

#include "features/operations/data/operations_row_values.h"
#include "features/operations/data/sqlite_local_operations_repository.h"
#include "features/operations/domain/operations_exceptions.h"
#include "support/doubles/fixed_clock.h"
#include "support/doubles/scripted_till_sync.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace valtora;
using namespace valtora::test;

namespace {

// This is the employee at the terminal, whose id is expected in updated_by. The supervisor who
// authorises a change is a different employee.
constexpr qint64 employeeId = 7;
// The code belongs to employee 41, whom init() seeds with a grant of function 33.
const QString supervisorCode = QStringLiteral("4455");

// The ERP's side of a rehabilitation, scripted per test; it notes whether the operational
// connection held a transaction while it was asked.
class ScriptedOnlineRehab final : public OnlineRfidRehab {
public:
    explicit ScriptedOnlineRehab(sqlite::Connection& connection) : connection_(connection) {}

    // The strings are taken by value, so they live in the coroutine's own frame and do not depend
    // on the caller's arguments.
    QCoro::Task<RfidMutationResult> rehab(QString authCode, QString tagId) override
    {
        // The call is counted before the scripted failure runs, so an attempt that throws counts
        // as well.
        ++calls;
        // Once a transaction has been seen the flag stays set, so a later call without one cannot
        // hide it.
        transactionSeen = transactionSeen || connection_.inTransaction();
        lastCode = authCode;
        lastTagId = tagId;
        // The function throws from inside the coroutine, so the exception is carried by the task
        // and reaches whoever awaits it.
        if (failure) failure();
        // The explicit copy keeps answer whole for the next call and for the tests that compare a
        // result with it afterwards.
        co_return RfidMutationResult(answer); // QCoro moves from what co_return names
    }

    int calls = 0;
    bool transactionSeen = false;
    QString lastCode;
    QString lastTagId;
    std::function<void()> failure;
    // No test seeds this tag id through addTag, so a request for it misses the local table first
    // and then depends on the ERP.
    RfidMutationResult answer{RfidMutationOutcome::rehabbed,
                              RfidTagSnapshot{QStringLiteral("ERP-ONLY-1"), QStringLiteral("6001"), true, false,
                                              std::nullopt, 99, std::nullopt},
                              OperationsAuthoriser{QStringLiteral("Erp Supervisor")}};

private:
    // The connection is borrowed from the test's database, which therefore has to outlive this
    // object.
    sqlite::Connection& connection_;
};

LocalEmployee employee()
{
    return LocalEmployee{employeeId, QStringLiteral("cashier"), QStringLiteral("Casey Cashier")};
}

// Only the named exception type gives true. Silence gives false, and an exception of another type
// passes through and fails the calling test, so a wrong kind of failure is not mistaken for the
// expected one.
template <typename Failure> bool raises(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Failure&) {
        return true;
    }
    return false;
}

} // namespace

class TestSqliteLocalOperationsRepository : public QObject {
    Q_OBJECT

private:
    // The store uses the database, the clock and the online double, so it is built last in init()
    // and released first in cleanup().
    std::unique_ptr<SalesDatabase> db_;
    std::unique_ptr<FixedClock> clock_;
    std::shared_ptr<ScriptedOnlineRehab> online_;
    std::unique_ptr<SqliteLocalOperationsRepository> store_;

    // Returns the first column of the first row as text. A missing row reads "<no row>" and an SQL
    // null reads "NULL", so neither can be mistaken for an empty string.
    QString scalar(const std::string& sql)
    {
        const auto rows = db_->connection().query(sql);
        if (rows.empty()) return QStringLiteral("<no row>");
        const auto& value = rows.front().at(0);
        return value.isNull() ? QStringLiteral("NULL") : QString::fromStdString(value.toText().value_or(""));
    }

    // The store was built on this same clock, so moving it also moves the lookup window of the
    // existing store.
    void setToday(const QDate& day) { clock_->set(QDateTime(day, QTime(10, 30))); }

    // One completed invoice of branch 10 with one line of product 501 (EAN 6001, supplier
    // reference SR-1) dated `date`.
    void addSale(const QString& invoiceNo, const QString& date, int line = 1, qint64 branch = 10,
                 const char* status = "I", qint64 productId = 501)
    {
        // The header is inserted only if the invoice has none in that branch, so a second call
        // with the same number adds just a line. The blanks around Ann and the null surname give
        // the customer name something to tidy.
        db_->execute("INSERT INTO invoice_header (invoice_no, date, branch_id, status, total_bt, vat, total_at,"
                     " first_name, surname) SELECT ?1, ?2, ?3, ?4, 100, 15, 115, ' Ann ', NULL WHERE NOT EXISTS"
                     " (SELECT 1 FROM invoice_header WHERE invoice_no = ?1 AND branch_id = ?3)",
                     {invoiceNo.toStdString(), date.toStdString(), branch, status});
        // The line's own description stays null, so the text of the product and that of the line
        // can be told apart. Two pieces at 57.5 make the total of 115.
        db_->execute("INSERT INTO invoice_detail (invoice_no, line, date, branch_id, product_id, description,"
                     " quantity, price, discount, total_at) VALUES (?, ?, ?, ?, ?, NULL, 2, 57.5, 0, 115)",
                     {invoiceNo.toStdString(), line, date.toStdString(), branch, productId});
    }

    InvoiceLookupResult lookup(const QString& code, int page = 0, qint64 branch = 10)
    {
        // The page size is fixed at 50 for the tests, so 120 matches fill pages 0 and 1 and leave
        // 20 on page 2.
        return await(store_->lookupInvoices(branch, page, 50, code));
    }

    RfidMutationResult mutate(RfidTagAction action, const QString& tagId, const QString& reason = {},
                              const QString& code = supervisorCode)
    {
        // Two people take part: employee() is the cashier who makes the change, while the code
        // identifies the supervisor who allows it.
        return await(store_->mutateRfidTag(action, code, reason, employee(), tagId, SalesDatabase::registration()));
    }

    void addTag(qint64 id, const char* tagId, const char* extra = "")
    {
        // A tag starts active in branch 10 at version 3, so one recorded change shows as version
        // 4. sync_status is left to the column's default, which the tests read back as SYNCED.
        db_->exec("INSERT INTO rfid_tag (id, tag_id, ean, branch_id, enabled, disabled, sync_version) VALUES (" +
                  std::to_string(id) + ", '" + tagId + "', '6001', 10, 1, 0, 3)");
        // The extra text is a SET list such as "branch_id = 11"; it runs after the insert and so
        // overrides the starting values.
        if (*extra) db_->exec(std::string("UPDATE rfid_tag SET ") + extra + " WHERE id = " + std::to_string(id));
    }

private slots:
    // Dates without an offset are read as local time, so the expected values hold only in a known
    // zone. The run stops here if the environment does not set it.
    void initTestCase() { QCOMPARE(qgetenv("TZ"), QByteArray("Africa/Johannesburg")); }

    // Each test function, and each row of a data table, gets a new database and store, so changes
    // do not carry over.
    void init()
    {
        db_ = std::make_unique<SalesDatabase>();
        clock_ = std::make_unique<FixedClock>(QDateTime(QDate(2026, 6, 15), QTime(10, 30)));
        online_ = std::make_shared<ScriptedOnlineRehab>(db_->connection());
        store_ = std::make_unique<SqliteLocalOperationsRepository>(db_->database(), online_, *clock_);
        // The employees cover the authoriser cases: 41 has a full name and the right, 42 only a
        // login name, 43 and 44 share one code, and 45 holds a different function. Branch 11 is in
        // transit under a lower-case code; branch 12 has the same code in upper case but is
        // deleted.
        db_->exec(R"sql(
INSERT INTO product (id, ean, supp_ref, description) VALUES (501, '6001', 'SR-1', 'Leather belt'),
  (502, '6002', 'SR-2', 'Canvas bag');
INSERT INTO branch (id, branch_code, branch_name, company_id) VALUES (11, 'trn', 'In transit', 1),
  (12, 'TRN', 'Old transit', 1);
UPDATE branch SET deleted_at = '2025-01-01' WHERE id = 12;
INSERT INTO employee (id, first_name, middle_name, surname, login_name, auth_code, enabled)
  VALUES (41, ' Sam ', '', 'Super', 'sam', '4455', 1), (42, NULL, NULL, NULL, 'pat', '7788', 1),
         (43, 'Shared', NULL, 'One', 's1', '9900', 1), (44, 'Shared', NULL, 'Two', 's2', '9900', 1),
         (45, 'No', NULL, 'Right', 'nr', '1212', 1);
INSERT INTO pos_function (id, description) VALUES (32, 'Restore price'), (33, 'RFID tag control');
INSERT INTO user_function (employee_id, pos_function_id, permission) VALUES (41, 33, 1), (42, 33, 1),
  (43, 33, 1), (44, 33, 1), (45, 32, 1);
)sql");
    }

    void cleanup()
    {
        // The order matters: the store works on the database and on the online double, and the
        // double holds a reference to the connection, so the database goes last.
        store_.reset();
        online_.reset();
        db_.reset();
    }

    // ---- value readers ----

    void readers()
    {
        using namespace operations_values;
        // Text is trimmed and the fraction is cut off, not rounded: 12.9 gives 12, and -3.7 gives
        // -3, towards zero.
        QCOMPARE(asInt(sqlite::Value(" 12.9 ")), 12);
        QCOMPARE(asInt(sqlite::Value(-3.7)), -3);
        // Unreadable text and null both read as 0 here; a caller that has to know about a null
        // uses the nullable reader below.
        QCOMPARE(asInt(sqlite::Value("abc")), 0);
        QCOMPARE(asInt(sqlite::Value()), 0);
        QVERIFY(!nullableInt(sqlite::Value()).has_value());
        QCOMPARE(asDouble(sqlite::Value(" 2.5 ")), 2.5);
        QCOMPARE(asDouble(sqlite::Value("x")), 0.0);
        QCOMPARE(nullableDouble(sqlite::Value(4)), std::optional<double>(4.0));
        // A blank and an unreadable text both give no date; neither raises an error in this
        // reader.
        QVERIFY(!asUtcDate(sqlite::Value("  ")).has_value());
        QVERIFY(!asUtcDate(sqlite::Value("not a date")).has_value());
        // Without an offset the text is local time, so 08:00 in Johannesburg is 06:00 UTC. The
        // next case ends in Z and is therefore an instant two hours later.
        QCOMPARE(*asUtcDate(sqlite::Value(" 2024-06-15 08:00:00 ")), QDateTime(QDate(2024, 6, 15), QTime(8, 0)));
        QCOMPARE(*asUtcDate(sqlite::Value("2024-06-15T08:00:00Z")),
                 QDateTime(QDate(2024, 6, 15), QTime(8, 0), Qt::UTC));
    }

    void nameJoinsPresentParts()
    {
        QCOMPARE(name(QStringLiteral("  Ann "), std::nullopt), QStringLiteral("Ann"));
        // A part made only of blanks counts as missing, so no stray space is left in the result.
        QCOMPARE(name(QStringLiteral(" "), std::nullopt), QString());
        QCOMPARE(name(QStringLiteral("Ann"), QStringLiteral(" Lee ")), QStringLiteral("Ann Lee"));
    }

    // ---- invoice lookup ----

    void blankCodeAsksNothing()
    {
        // Without the table any query would fail: the blank code must not reach the database.
        db_->exec("ALTER TABLE invoice_detail RENAME TO invoice_detail_away");
        // The branch is 0 as well, which is refused for a real code. An empty result shows that
        // the blank code is settled before the branch is looked at.
        QCOMPARE(lookup(QStringLiteral("   "), 0, 0), InvoiceLookupResult::empty());
        // The table is still renamed, so getting the input exception shows that branch 0 is
        // refused before a query runs.
        QVERIFY(raises<InvalidOperationsInputException>([&] { lookup(QStringLiteral("6001"), 0, 0); }));
    }

    void windowStart_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("start");
        // Two years before 29 February 2028 there is no such day, and the start moves forward to 1
        // March 2026. QDate::addYears would give 28 February, a day too early for this rule.
        QTest::newRow("leap day") << QDate(2028, 2, 29) << QDate(2026, 3, 1);
        QTest::newRow("mid June") << QDate(2026, 6, 15) << QDate(2024, 6, 15);
        QTest::newRow("new year") << QDate(2027, 1, 1) << QDate(2025, 1, 1);
    }
    void windowStart()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, start);
        QCOMPARE(invoiceLookupWindowStart(today), start);
    }

    void windowBoundsTheLines()
    {
        setToday(QDate(2028, 2, 29));
        // This sale falls one minute before the window that opens at 00:00 on 1 March 2026.
        addSale(QStringLiteral("INV-OLD"), QStringLiteral("2026-02-28 23:59:00"));
        // This sale lies exactly on the start, which belongs to the window. It is also written
        // with a T between date and time, so both spellings have to compare correctly.
        addSale(QStringLiteral("INV-IN"), QStringLiteral("2026-03-01T00:00:00"));
        const InvoiceLookupResult leap = lookup(QStringLiteral("6001"));
        QCOMPARE(leap.total, 1);
        QCOMPARE(leap.rows.front().invoiceNo, QStringLiteral("INV-IN"));

        // With today moved back to 15 June 2026 the window opens on 15 June 2024, so both sales
        // from the first half now lie inside it.
        setToday(QDate(2026, 6, 15));
        addSale(QStringLiteral("INV-EDGE"), QStringLiteral("2024-06-15 08:00:00"));
        addSale(QStringLiteral("INV-BEFORE"), QStringLiteral("2024-06-14 23:00:00"));
        // INV-OLD, INV-IN and INV-EDGE are counted; INV-BEFORE misses the window by one hour.
        QCOMPARE(lookup(QStringLiteral("6001")).total, 3);
    }

    void pagesOfFifty()
    {
        // The sales are one hour apart, so no two share a date and the order is fully determined:
        // INV0119 is the newest and INV0000 the oldest.
        for (int i = 0; i < 120; ++i) {
            const QString date = QDateTime(QDate(2026, 1, 1), QTime(9, 0)).addSecs(i * 3600).toString(Qt::ISODate);
            addSale(QStringLiteral("INV%1").arg(i, 4, 10, QLatin1Char('0')), date);
        }
        // Pages count from zero, so page 2 skips 100 of the 120 lines. With the newest first, the
        // 20 left run from INV0019 down to INV0000, while total still counts all matches.
        const InvoiceLookupResult third = lookup(QStringLiteral("SR-1"), 2);
        QCOMPARE(third.total, 120);
        QCOMPARE(third.rows.size(), 20);
        QCOMPARE(third.rows.front().invoiceNo, QStringLiteral("INV0019"));
        QCOMPARE(third.rows.back().invoiceNo, QStringLiteral("INV0000"));
        // A negative page is read as page 0, and the blanks around the code are dropped, so the
        // result equals a plain request for the first page.
        const InvoiceLookupResult negative = lookup(QStringLiteral(" 6001 "), -1);
        QCOMPARE(negative.rows.size(), 50);
        QCOMPARE(negative.rows.front().invoiceNo, QStringLiteral("INV0119"));
        QCOMPARE(negative, lookup(QStringLiteral("6001"), 0));
    }

    void orderAndRowValues()
    {
        addSale(QStringLiteral("INV-A"), QStringLiteral("2026-05-01 10:00:00"), 2);
        addSale(QStringLiteral("INV-A"), QStringLiteral("2026-05-01 10:00:00"), 1);
        addSale(QStringLiteral("INV-B"), QStringLiteral("2026-05-01 10:00:00"), 1);
        addSale(QStringLiteral("INV-C"), QStringLiteral("2026-05-02 10:00:00"), 1);
        const InvoiceLookupResult result = lookup(QStringLiteral("6001"));
        QStringList order;
        for (const InvoiceLookupRow& row : result.rows)
            order.append(row.invoiceNo);
        // The newest date comes first. On the equal dates of the other two invoices, INV-B stands
        // before INV-A.
        QCOMPARE(order, QStringList({"INV-C", "INV-B", "INV-A", "INV-A"}));
        const InvoiceLookupRow& first = result.rows.front();
        // The stored ' Ann ' is trimmed, and the null surname adds nothing.
        QCOMPARE(first.customerName(), QStringLiteral("Ann"));
        QCOMPARE(first.suppRef, std::optional<QString>(QStringLiteral("SR-1")));
        QCOMPARE(first.productDescription, std::optional<QString>(QStringLiteral("Leather belt")));
        // The line has no text of its own, and the product's description is not copied into its
        // place.
        QVERIFY(!first.lineDescription.has_value());
        QCOMPARE(first.quantity, 2.0);
        QCOMPARE(first.lineTotalAt, 115.0);
    }

    // Each row makes one change to a sale that was found a moment before, so that change alone has
    // to be enough to hide it.
    void excludedLines_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("voided line") << "UPDATE invoice_detail SET void = 1";
        QTest::newRow("deleted line") << "UPDATE invoice_detail SET deleted_at = '2026-05-02'";
        QTest::newRow("deleted product") << "UPDATE product SET deleted_at = '2026-05-02' WHERE id = 501";
        QTest::newRow("deleted header") << "UPDATE invoice_header SET deleted_at = '2026-05-02'";
        QTest::newRow("status not I") << "UPDATE invoice_header SET status = 'Q'";
        // Only the line moves to branch 11; its header stays in branch 10, so a match on the
        // header's branch alone is not enough.
        QTest::newRow("other branch") << "UPDATE invoice_detail SET branch_id = 11";
        // The supplier reference is changed as well, so it cannot produce a match and only the
        // case of the EAN is tested.
        QTest::newRow("code in another case") << "UPDATE product SET ean = '6001a', supp_ref = 'x' WHERE id = 501";
    }
    void excludedLines()
    {
        QFETCH(QString, change);
        addSale(QStringLiteral("INV-X"), QStringLiteral("2026-05-01 10:00:00"));
        // The sale has to be found before the change, otherwise an empty result afterwards would
        // prove nothing.
        QCOMPARE(lookup(QStringLiteral("6001")).total, 1);
        db_->exec(change.toStdString());
        // For the case row the stored EAN is 6001a and the question is 6001A; the other rows ask
        // for 6001 again.
        QCOMPARE(lookup(change.contains(QStringLiteral("6001a")) ? QStringLiteral("6001A") : QStringLiteral("6001")),
                 InvoiceLookupResult::empty());
    }

    void unreadableDateFailsTheWholeLookup()
    {
        addSale(QStringLiteral("INV-A"), QStringLiteral("2026-05-01 10:00:00"));
        addSale(QStringLiteral("INV-B"), QStringLiteral("2026-05-01 10:00:00"));
        // A Julian day number: SQLite reads it as 1 May 2026, but it is no ISO-8601 date.
        db_->exec("UPDATE invoice_detail SET date = '2461161.5' WHERE invoice_no = 'INV-B'");
        // The bad row passes the date window in SQL and fails only when it is read. The readable
        // INV-A is then not returned either: the caller gets an exception and not a shortened
        // list.
        QVERIFY(raises<StoredOperationsRowException>([&] { lookup(QStringLiteral("6001")); }));
    }

    void invoiceDetails()
    {
        addSale(QStringLiteral("INV-D"), QStringLiteral("2026-05-01 10:00:00"), 2);
        addSale(QStringLiteral("INV-D"), QStringLiteral("2026-05-01 10:00:00"), 1, 10, "I", 502);
        // This line is voided and has no line number. The lookup leaves voided lines out, but the
        // details of an invoice still show them.
        db_->exec("INSERT INTO invoice_detail (invoice_no, line, date, branch_id, product_id, description, void)"
                  " VALUES ('INV-D', NULL, '2026-05-01', 10, 501, 'Gift wrap', 1)");
        db_->exec("UPDATE product SET deleted_at = '2026-05-03' WHERE id = 502");
        const InvoiceDetails details = await(store_->loadInvoiceDetails(10, QStringLiteral(" INV-D ")));
        QCOMPARE(details.header.invoiceNo, QStringLiteral("INV-D"));
        // The header comes from the first addSale alone, so its total is 115 and not the sum of
        // the lines.
        QCOMPARE(details.header.totalAt, 115.0);
        QCOMPARE(details.header.customerName(), QStringLiteral("Ann"));
        QCOMPARE(details.lines.size(), 3);
        // Lines are sorted by number, and the one without a number comes last.
        QCOMPARE(details.lines[0].line, std::optional<qint64>(1));
        QVERIFY(!details.lines[0].ean.has_value()); // its product is deleted
        QVERIFY(!details.lines[0].productDescription.has_value());
        QCOMPARE(details.lines[1].ean, std::optional<QString>(QStringLiteral("6001")));
        QVERIFY(!details.lines[2].line.has_value());
        QCOMPARE(details.lines[2].lineDescription, std::optional<QString>(QStringLiteral("Gift wrap")));
        // The invoice number exists, but in branch 10, so for branch 11 it is not found.
        QVERIFY(raises<InvoiceNotFoundException>([&] { await(store_->loadInvoiceDetails(11, "INV-D")); }));
        db_->exec("UPDATE invoice_header SET deleted_at = '2026-05-04'");
        QVERIFY(raises<InvoiceNotFoundException>([&] { await(store_->loadInvoiceDetails(10, "INV-D")); }));
    }

    // ---- RFID tag control ----

    void lowerCaseIdFindsTheNewestRow()
    {
        // Two rows carry the same tag id and the same disabled state, so only the choice of row
        // decides which of them changes.
        addTag(1, "TAG-A", "enabled = 0, disabled = 1");
        addTag(2, "TAG-A", "enabled = 0, disabled = 1");
        // The typed id is trimmed and put in upper case before the search; the row with the higher
        // id is the one changed.
        const RfidMutationResult result = mutate(RfidTagAction::rehab, QStringLiteral("  tag-a "));
        QCOMPARE(result.outcome, RfidMutationOutcome::rehabbed);
        QCOMPARE(result.snapshot.tagId, QStringLiteral("TAG-A"));
        QCOMPARE(result.authoriser.displayName, QStringLiteral("Sam Super"));
        // The joined text reads enabled 1, disabled 0 and status PENDING, which means that the
        // change waits for upload.
        QCOMPARE(scalar("SELECT enabled || disabled || sync_status FROM rfid_tag WHERE id = 2"),
                 QStringLiteral("10PENDING"));
        // The older row stays disabled and is not marked for upload.
        QCOMPARE(scalar("SELECT enabled || sync_status FROM rfid_tag WHERE id = 1"), QStringLiteral("0SYNCED"));
    }

    void soldTagIsRehabilitated()
    {
        addTag(3, "TAG-S", "sold_date = '2026-06-01 12:00:00', client_id = 88, branch_id = 11");
        // Branch 11 is seeded as the transit branch, from which a rehabilitation is refused, so it
        // gets an ordinary code here.
        db_->exec("UPDATE branch SET branch_code = 'CPT' WHERE id = 11");
        const RfidMutationResult result = mutate(RfidTagAction::rehab, QStringLiteral("TAG-S"));
        // The flags already read enabled and not disabled, yet a sold tag counts as rehabbed and
        // not as alreadyActive.
        QCOMPARE(result.outcome, RfidMutationOutcome::rehabbed);
        QVERIFY(!result.snapshot.soldDate.has_value());
        // The tag moves from branch 11 to branch 10 along with the rehabilitation.
        QCOMPARE(result.snapshot.branchId, std::optional<qint64>(10));
        // quote() turns a null into the text NULL; joined directly, a single null would make the
        // whole SQL expression null.
        QCOMPARE(scalar("SELECT quote(sold_date) || quote(client_id) || date_enabled FROM rfid_tag WHERE id = 3"),
                 QStringLiteral("NULLNULL2026-06-15T10:30:00.000"));
    }

    void activeOwnTagIsRewritten()
    {
        addTag(4, "TAG-O");
        const RfidMutationResult result = mutate(RfidTagAction::rehab, QStringLiteral("TAG-O"));
        // The outcome says that nothing had to change, but the row is written all the same:
        // version 3 becomes 4 and the tag is marked for upload. updated_by is 7, the cashier, and
        // not the supervisor 41.
        QCOMPARE(result.outcome, RfidMutationOutcome::alreadyActive);
        QCOMPARE(scalar("SELECT sync_status || ' ' || sync_version || ' ' || updated_by || ' ' || updated_at || ' '"
                        " || last_modified_source || ' ' || quote(sync_error) FROM rfid_tag WHERE id = 4"),
                 QStringLiteral("PENDING 4 7 2026-06-15T10:30:00.000 TERMINAL NULL"));
    }

    void disable_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("stored");
        // A disabled tag is not left without a reason: a blank one is replaced by a fixed text,
        // while a real one is stored trimmed.
        QTest::newRow("blank reason") << "   "
                                      << "Manual disable from RFID tag control";
        QTest::newRow("own reason") << " Damaged "
                                    << "Damaged";
    }
    void disable()
    {
        QFETCH(QString, reason);
        QFETCH(QString, stored);
        addTag(5, "TAG-D");
        const RfidMutationResult result = mutate(RfidTagAction::disable, QStringLiteral("TAG-D"), reason);
        QCOMPARE(result.outcome, RfidMutationOutcome::disabled);
        QVERIFY(result.snapshot.disabled);
        QCOMPARE(scalar("SELECT disabled_reason FROM rfid_tag WHERE id = 5"), stored);
        QCOMPARE(scalar("SELECT date_disabled || ' ' || branch_id FROM rfid_tag WHERE id = 5"),
                 QStringLiteral("2026-06-15T10:30:00.000 10"));

        const RfidMutationResult again = mutate(RfidTagAction::disable, QStringLiteral("TAG-D"));
        QCOMPARE(again.outcome, RfidMutationOutcome::alreadyDisabled);
        // The first disable took the version from 3 to 4, and the repeat leaves it there. This
        // differs from rehabilitating an active tag, which writes the row again.
        QCOMPARE(scalar("SELECT sync_version FROM rfid_tag WHERE id = 5"), QStringLiteral("4"));
    }

    void transitBranch()
    {
        addTag(6, "TAG-T", "branch_id = 11, enabled = 0, disabled = 1");
        // The branch code is stored as trn in lower case and is still recognised as transit.
        QVERIFY(raises<RfidTransitBranchException>([&] { mutate(RfidTagAction::rehab, QStringLiteral("TAG-T")); }));
        QCOMPARE(scalar("SELECT sync_status FROM rfid_tag WHERE id = 6"), QStringLiteral("SYNCED"));
        // The refusal has to end its transaction, or the connection would stay locked into it for
        // the next operation.
        QVERIFY(!db_->connection().inTransaction());

        addTag(7, "TAG-U", "branch_id = 11");
        // The transit rule applies to rehabilitation only; a tag in transit can still be disabled.
        QCOMPARE(mutate(RfidTagAction::disable, QStringLiteral("TAG-U")).outcome, RfidMutationOutcome::disabled);

        addTag(8, "TAG-V", "branch_id = 12"); // its TRN branch row is deleted: no branch code
        QCOMPARE(mutate(RfidTagAction::rehab, QStringLiteral("TAG-V")).outcome, RfidMutationOutcome::alreadyActive);
    }

    void authoriser_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("displayName");
        // The code is trimmed. The name drops the blanks around Sam and the empty middle name,
        // leaving a single space before Super.
        QTest::newRow("named") << " 4455 " << true << "Sam Super";
        // Employee 42 has no name parts at all, so the login name is shown instead.
        QTest::newRow("login name only") << "7788" << true << "pat";
        // Both holders of this code have the right, but the code does not say which of them is
        // present, so it is refused.
        QTest::newRow("shared by two") << "9900" << false << "";
        // The code belongs to exactly one employee, whose only grant is for function 32.
        QTest::newRow("another function") << "1212" << false << "";
        QTest::newRow("unknown") << "0000" << false << "";
    }
    void authoriser()
    {
        QFETCH(QString, code);
        QFETCH(bool, accepted);
        QFETCH(QString, displayName);
        addTag(9, "TAG-Z");
        if (accepted) {
            QCOMPARE(mutate(RfidTagAction::rehab, "TAG-Z", {}, code).authoriser.displayName, displayName);
            return;
        }
        // Neither a local tag nor one only the ERP knows goes further than the refused code.
        QVERIFY(raises<InvalidOperationsAuthoriserException>([&] { mutate(RfidTagAction::rehab, "TAG-Z", {}, code); }));
        QVERIFY(raises<InvalidOperationsAuthoriserException>(
            [&] { mutate(RfidTagAction::rehab, "ERP-ONLY-1", {}, code); }));
        // The code is checked before the ERP is asked, so a refused code causes no online request.
        QCOMPARE(online_->calls, 0);
        QCOMPARE(scalar("SELECT sync_status FROM rfid_tag WHERE id = 9"), QStringLiteral("SYNCED"));
    }

    // Tag control asks the terminal's one supervisor check: a grant of a deleted POS function
    // authorises it no more than any other supervised action.
    void deletedFunctionAuthorisesNothing()
    {
        addTag(9, "TAG-Z");
        // Only the function is marked as deleted; the employee, the code and the grant all remain,
        // so the refusal can come from nothing else.
        db_->exec("UPDATE pos_function SET deleted_at = '2026-06-01' WHERE id = 33");
        QVERIFY(raises<InvalidOperationsAuthoriserException>(
            [&] { mutate(RfidTagAction::disable, "TAG-Z", {}, QStringLiteral("4455")); }));
        // The tag is not known locally, so this would be the online path; the same check has to
        // stop it before the request.
        QVERIFY(raises<InvalidOperationsAuthoriserException>(
            [&] { mutate(RfidTagAction::rehab, "ERP-ONLY-1", {}, QStringLiteral("4455")); }));
        QCOMPARE(online_->calls, 0);
        QCOMPARE(scalar("SELECT disabled FROM rfid_tag WHERE id = 9"), QStringLiteral("0"));
        QCOMPARE(scalar("SELECT sync_status FROM rfid_tag WHERE id = 9"), QStringLiteral("SYNCED"));
    }

    void blankInputs()
    {
        QVERIFY(raises<InvalidOperationsInputException>([&] { mutate(RfidTagAction::rehab, QStringLiteral(" ")); }));
        // The tag is unknown as well, but the blank code is reported first, as bad input and not
        // as a refused authoriser.
        QVERIFY(raises<InvalidOperationsInputException>(
            [&] { mutate(RfidTagAction::rehab, QStringLiteral("TAG"), {}, QStringLiteral("  ")); }));
    }

    void notFoundLocally()
    {
        online_->failure = [] { throw OnlineRfidRehabException(OnlineRfidRehabFailure::unavailable); };
        try {
            mutate(RfidTagAction::rehab, QStringLiteral(" erp-only-1 "));
            QFAIL("an unreachable ERP was not reported");
        } catch (const OnlineRfidRehabException& failure) {
            QCOMPARE(failure.failure(), OnlineRfidRehabFailure::unavailable);
        }
        QCOMPARE(online_->calls, 1);
        // The ERP receives the normalised id and not the text as it was typed.
        QCOMPARE(online_->lastTagId, QStringLiteral("ERP-ONLY-1"));
        QCOMPARE(online_->lastCode, supervisorCode);
        // An open transaction would keep the operational database locked for as long as the ERP
        // takes to answer.
        QVERIFY(!online_->transactionSeen);

        // Disabling is a local matter only: a tag missing from the table is reported as not found,
        // and the call count below stays at one.
        QVERIFY(
            raises<RfidTagNotFoundException>([&] { mutate(RfidTagAction::disable, QStringLiteral("ERP-ONLY-1")); }));
        QCOMPARE(online_->calls, 1);
    }

    void withoutRefreshTheErpResultStands()
    {
        // This store has no refresh attached, so the ERP's answer is returned as it came and no
        // local row is required.
        QCOMPARE(mutate(RfidTagAction::rehab, QStringLiteral("ERP-ONLY-1")), online_->answer);
    }

    void refreshThenRetry()
    {
        // The refresh function writes to these locals by reference, so they are declared before it
        // and stay in place through the retry.
        bool transactionDuringRefresh = false;
        int refreshes = 0;
        sqlite::Connection* connection = &db_->connection();
        const auto sync = std::make_shared<ScriptedTillSync>();
        sync->onRefreshRfidTags = [connection, &refreshes,
                                   &transactionDuringRefresh](SyncTerminal terminal) -> QCoro::Task<> {
            // The count covers the first attempt and the retry, both of which run this same
            // function.
            ++refreshes;
            transactionDuringRefresh = transactionDuringRefresh || connection->inTransaction();
            // The download brings the tag, but its upload of a local change is still pending.
            connection->execute("INSERT OR IGNORE INTO rfid_tag (id, tag_id, branch_id, enabled, disabled,"
                                " sync_status) VALUES (90, 'ERP-ONLY-1', ?, 1, 0, 'PENDING')",
                                {static_cast<long long>(terminal.branchId)});
            co_return;
        };
        const auto refreshing = store_->withOnlineRehabRefresh(sync);
        // The exception is copied out of its handler, because the caught object ends there while
        // its retry() is needed later.
        std::optional<RfidRehabRefreshException> pending;
        try {
            await(refreshing->mutateRfidTag(RfidTagAction::rehab, supervisorCode, {}, employee(),
                                            QStringLiteral("ERP-ONLY-1"), SalesDatabase::registration()));
            QFAIL("a tag still pending locally was reported usable");
        } catch (const RfidRehabRefreshException& failure) {
            pending.emplace(failure);
        }
        // The rehabilitation itself succeeded at the ERP, so the exception carries that answer;
        // only the local copy is not ready yet.
        QCOMPARE(pending->result(), online_->answer);
        QCOMPARE(pending->cause(), std::string("The rehabilitated RFID tag is not available locally."));
        // what() opens with the name of the type, while cause() gives the bare reason.
        QVERIFY(QString::fromUtf8(pending->what()).startsWith(QStringLiteral("RfidRehabRefreshException(")));
        QCOMPARE(online_->calls, 1);
        QVERIFY(!online_->transactionSeen);
        QVERIFY(!transactionDuringRefresh);

        // The row becomes usable once its own upload is settled. The second refresh uses INSERT OR
        // IGNORE with the same id, so it leaves this state and the new EAN in place.
        db_->exec("UPDATE rfid_tag SET sync_status = 'SYNCED', ean = '6009' WHERE id = 90");
        const RfidMutationResult retried = await(pending->retry());
        // One refresh belongs to the first attempt and one to the retry: the retry repeats only
        // the download and the local check.
        QCOMPARE(refreshes, 2);
        QCOMPARE(online_->calls, 1); // the ERP is never asked twice
        // The retried result joins two sources: outcome and authoriser come from the ERP answer
        // that was kept, and the snapshot is read from the table. The EAN is therefore 6009 and
        // not the 6001 of the ERP's answer.
        QCOMPARE(retried.outcome, RfidMutationOutcome::rehabbed);
        QCOMPARE(retried.authoriser.displayName, QStringLiteral("Erp Supervisor"));
        QCOMPARE(retried.snapshot.ean, std::optional<QString>(QStringLiteral("6009"))); // the local row
    }

    void refreshFailureIsCarried()
    {
        const auto sync = std::make_shared<ScriptedTillSync>();
        sync->onRefreshRfidTags = [](SyncTerminal) -> QCoro::Task<> {
            // The co_return after the throw is not reached, but it makes the lambda a coroutine.
            // Without it the exception would leave the call directly, not through the awaited
            // task.
            throw std::runtime_error("A synchronization run is already active.");
            co_return;
        };
        const auto refreshing = store_->withOnlineRehabRefresh(sync);
        try {
            await(refreshing->mutateRfidTag(RfidTagAction::rehab, supervisorCode, {}, employee(),
                                            QStringLiteral("ERP-ONLY-1"), SalesDatabase::registration()));
            QFAIL("a failed refresh was not reported");
        } catch (const RfidRehabRefreshException& failure) {
            // The text of the refresh error is passed on unchanged as the cause, so the caller can
            // tell a busy synchronisation from a tag that is still pending.
            QCOMPARE(failure.cause(), std::string("A synchronization run is already active."));
        }
    }
};

// The tests need an event loop for the awaited tasks but no windows, so the macro without a GUI is
// enough.
QTEST_GUILESS_MAIN(TestSqliteLocalOperationsRepository)
#include "tst_sqlite_local_operations_repository.moc"
