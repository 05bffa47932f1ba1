// The terminal's side of the shift close: the readiness test and the local close.

#include "features/shift/shift_database.h"

#include "features/shift/data/sqlite_local_shift_repository.h"
#include "features/shift/domain/local_shift_exceptions.h"
#include "support/await.h"
#include "support/doubles/fixed_clock.h"

#include <QtTest>

using namespace valtora;
using valtora::test::await;
using valtora::test::ShiftDatabase;

namespace {

// The transfer line case spells this number out again inside its SQL, so both places must change
// together.
const QString shiftNo = QStringLiteral("SFTJHB2Z-000041");

// The parse result is dereferenced unchecked, so the text must be a valid decimal.
Decimal money(const char* text)
{
    return *Decimal::parse(text);
}

// Builds the same closure on every call, so a test can pass one copy and compare with another. The
// difference of -0.1 is the actual cash of 100 less the cash total of 100.1. Actuals other than
// cash and payout keep their defaults.
ServerShiftClosure erpClosure()
{
    ServerShiftClosure closure;
    closure.closedAt = QDateTime(QDate(2024, 3, 1), QTime(16, 0), Qt::UTC);
    closure.totals.cash = money("100.1");
    closure.totals.card = money("40");
    closure.totals.payouts = money("12.5");
    closure.totals.debtor = money("500");
    closure.totals.difference = money("-0.1");
    closure.totals.actuals.cash = money("100");
    closure.totals.actuals.payout = money("12.5");
    return closure;
}

} // namespace

class TestShiftLocalClose : public QObject {
    Q_OBJECT

private slots:
    // An empty change is the control case: the seeded rows alone must count as ready. Each other
    // row spoils one record, and together they show that PENDING, SYNCING and FAILED all block the
    // close.
    void readyOnlyWhenEverythingOfTheShiftIsSynchronised_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("ready");
        QTest::newRow("all synchronised") << "" << true;
        QTest::newRow("shift row pending") << "UPDATE shift SET sync_status = 'PENDING'" << false;
        QTest::newRow("invoice pending") << "UPDATE invoice_header SET sync_status = 'PENDING'" << false;
        // A soft-deleted tender still blocks the close until its deletion has been synchronised,
        // so the readiness check must not filter on deleted_at.
        QTest::newRow("deleted tender pending")
            << "UPDATE invoice_payment SET sync_status = 'FAILED', deleted_at = 'x'" << false;
        QTest::newRow("payout pending") << "UPDATE pay_out SET sync_status = 'SYNCING'" << false;
        // The line is inserted without a shift number, so only invoice_no can tie it to the shift.
        QTest::newRow("invoice line pending")
            << "INSERT INTO invoice_detail (invoice_no, sync_status) VALUES ('INV1', 'PENDING')" << false;
        // The header is already SYNCED, so the pending detail alone makes the shift unready. The
        // explicit id 3 links the two rows.
        QTest::newRow("transfer line pending")
            << "INSERT INTO ibt_header (id, shift_no, sync_status) VALUES (3, 'SFTJHB2Z-000041', 'SYNCED');"
               "INSERT INTO ibt_detail (ibt_header_id, sync_status) VALUES (3, 'PENDING')"
            << false;
    }

    void readyOnlyWhenEverythingOfTheShiftIsSynchronised()
    {
        QFETCH(QString, change);
        QFETCH(bool, ready);
        ShiftDatabase db;
        SqliteLocalShiftRepository repository(db.database());
        const qint64 id = db.addShift(shiftNo);
        db.addInvoice(shiftNo, "INV", "10");
        db.addTender(shiftNo, "CA", "10");
        db.addPayoutRow(shiftNo, "1");
        // Runs after the seeding because the updates have no WHERE clause and would otherwise find
        // no rows to change.
        if (!change.isEmpty()) db.exec(change.toStdString());
        QCOMPARE(repository.canCloseOnline(db.shift(id)), ready);
    }

    void recordsTheErpsFiguresOnceAsSynchronised()
    {
        ShiftDatabase db;
        // Five seconds later than the ERP's closing time, so a mix-up of the two times shows in
        // the stored columns.
        FixedClock clock(QDateTime(QDate(2024, 3, 1), QTime(16, 0, 5), Qt::UTC));
        SqliteLocalShiftRepository repository(db.database(), clock, &SqliteLocalShiftRepository::randomUuid);
        const qint64 id = db.addShift(shiftNo);
        // Read while the shift is open and used again for the second close below, where it is out
        // of date.
        const LocalShift shift = db.shift(id);
        ShiftActuals entered;
        entered.cash = money("999"); // the ERP's actuals are stored, not these

        const ShiftCloseResult result =
            await(repository.closeShift(entered, ShiftDatabase::cashier(), erpClosure(), shift));

        // The returned shift carries the ERP's closing time, not the terminal clock's.
        QCOMPARE(result.shift, shift.copyWith(erpClosure().closedAt));
        QCOMPARE(result.totals, erpClosure().totals);
        const auto row = db.connection().query("SELECT * FROM shift").front();
        // The ERP's time is in UTC and keeps its Z, while updated_at below is local time without a
        // zone: 16:00:05 UTC becomes 18:00:05.
        QCOMPARE(row["en_date"].text(), std::string("2024-03-01T16:00:00.000Z"));
        // Whole amounts are read back as integers and fractional ones as reals, hence 40 beside
        // 100.1.
        QCOMPARE(row["cash_received"].real(), 100.1);
        QCOMPARE(row["cc_received"].integer(), 40);
        QCOMPARE(row["payout_received"].real(), 12.5);
        QCOMPARE(row["debtor_sales"].integer(), 500);
        QCOMPARE(row["actual_cash"].integer(), 100);
        QCOMPARE(row["actual_pay_out"].real(), 12.5);
        QCOMPARE(row["difference"].real(), -0.1);
        QCOMPARE(row["updated_at"].text(), std::string("2024-03-01T18:00:05.000"));
        QCOMPARE(row["updated_by"].text(), std::string("thandi.n"));
        // The figures came from the ERP, so the row is stored as already synchronised, with SYNC
        // as its source, instead of waiting for upload.
        QCOMPARE(row["sync_status"].text(), std::string("SYNCED"));
        QCOMPARE(row["sync_version"].integer(), 2);
        QCOMPARE(row["last_modified_source"].text(), std::string("SYNC"));
        QCOMPARE(row["last_synced_at"].text(), std::string("2024-03-01T18:00:05.000"));

        // The snapshot passed in still dates from before the first close, so the refusal has to
        // come from the stored row. The version staying at 2 shows that the second attempt did not
        // update it.
        QVERIFY_THROWS_EXCEPTION(ShiftNotOpenException,
                                 await(repository.closeShift(entered, ShiftDatabase::cashier(), erpClosure(), shift)));
        QCOMPARE(db.value("SELECT sync_version FROM shift").integer(), 2);
    }

    void anErpTimeWithoutAZoneIsStoredWithoutOne()
    {
        ShiftDatabase db;
        SqliteLocalShiftRepository repository(db.database());
        const qint64 id = db.addShift(shiftNo);
        ServerShiftClosure closure = erpClosure();
        // Without a time specification Qt treats this as local time. The digits must be stored as
        // given, with neither a shift to UTC nor a Z.
        closure.closedAt = QDateTime(QDate(2024, 3, 1), QTime(18, 30));
        await(repository.closeShift({}, ShiftDatabase::cashier(), closure, db.shift(id)));
        QCOMPARE(db.value("SELECT en_date FROM shift").text(), std::string("2024-03-01T18:30:00.000"));
    }

    // The entered actuals are checked even though the ERP's are the ones stored: the closure here
    // is valid and only the entered eft is negative. The empty en_date shows that the shift stays
    // open.
    void negativeActualsAreRefused()
    {
        ShiftDatabase db;
        SqliteLocalShiftRepository repository(db.database());
        const qint64 id = db.addShift(shiftNo);
        ShiftActuals actuals;
        actuals.eft = money("-1");
        QVERIFY_THROWS_EXCEPTION(ShiftNotOpenException,
                                 await(repository.closeShift(actuals, ShiftDatabase::cashier(), erpClosure(),
                                                             db.shift(id))));
        QVERIFY(db.value("SELECT en_date FROM shift").isNull());
    }
};

// Runs under QCoreApplication, so no display is needed. The moc include that follows is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestShiftLocalClose)
#include "tst_shift_local_close.moc"
