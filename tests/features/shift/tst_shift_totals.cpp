// Shift totals, the closed-shift list and the reconciliation against the real schema.

#include "features/shift/shift_database.h"

#include "core/database/schema_fingerprint.h"
#include "features/shift/data/sqlite_local_shift_repository.h"
#include "features/shift/domain/local_shift_exceptions.h"
#include "support/await.h"

#include <QtTest>

using namespace valtora;
using valtora::test::await;
using valtora::test::ShiftDatabase;

namespace {

// Turns a literal into a Decimal. The result of parse is dereferenced without a check, so pass
// only text that is a valid decimal number.
Decimal money(const char* text)
{
    return *Decimal::parse(text);
}

// The number documents, tenders and payouts are booked under in the tests of a running shift.
// addShift called with this number alone leaves the shift open; a second argument gives it an end
// time and closes it.
const QString open = QStringLiteral("SFTJHB2Z-000041");

} // namespace

// Each test builds its own ShiftDatabase, writes rows through its helpers or plain SQL, and then
// asks a repository on the same database for the result. The rows have to be in place before the
// load, and await turns the repository's asynchronous answer into a value or a thrown exception.
// Amounts are compared as Decimal, so an expected sum has to match exactly, without a tolerance.
class TestShiftTotals : public QObject {
    Q_OBJECT

private slots:
    void anOpenShiftWithoutDocumentsHasNoTotals()
    {
        ShiftDatabase db;
        SqliteLocalShiftRepository repository(db.database());
        const qint64 id = db.addShift(open);

        const ShiftTotals totals = await(repository.loadShiftTotals(db.shift(id)));
        QCOMPARE(totals, ShiftTotals{});
    }

    // Mixes rows that count with rows that must be left out: another shift's, void, not issued,
    // deleted, or with an unlisted tender code. The excluded rows carry amounts of their own, so
    // letting one in shifts a sum checked below.
    void sumsTheLiveDocumentsTendersAndPayoutsExactly()
    {
        ShiftDatabase db;
        SqliteLocalShiftRepository repository(db.database());
        const qint64 id = db.addShift(open);
        db.addShift(QStringLiteral("SFTJHB2Z-000040"), "2024-02-29T18:00:00.000");
        db.addInvoice(QStringLiteral("SFTJHB2Z-000040"), "INV", "999"); // another shift
        db.addInvoice(open, "INV", "0.1", "0.01", "0.5");
        db.addInvoice(open, "INV", "0.2", "0.02");
        db.addInvoice(open, "RFD", "-30", "-3");
        db.addInvoice(open, "DRS", "500");
        db.addInvoice(open, "CNT", "20");
        // The deposit is the total less the last amount, 1000 - 700 = 300. VAT and discount go in
        // whole, 130 and 10, and are not scaled down to the deposit.
        db.addInvoice(open, "LBY", "1000", "130", "10", "700"); // adds 300 to layBy, vat and discount
        db.addInvoice(open, "INV", "7", "1", "1", "0", 1);              // void
        db.addInvoice(open, "INV", "7", "1", "1", "0", 0, "P");         // not issued
        db.addInvoice(open, "INV", "7", "1", "1", "0", 0, "I", "2024"); // deleted
        db.addTender(open, "CA", "0.1");
        db.addTender(open, "CA", "0.2");
        db.addTender(open, "CC", "40");
        db.addTender(open, "CQ", "5");
        db.addTender(open, "VCR", "6");
        db.addTender(open, "CN", "7");
        db.addTender(open, "EFT", "8");
        db.addTender(open, "ZZ", "1000"); // not one of the six codes
        // The final argument marks the tender as deleted, so cash stays at 0.1 + 0.2 and does not
        // gain 50.
        db.addTender(open, "CA", "50", "2024");
        db.addPayoutRow(open, "12.5");
        db.addPayoutRow(open, "99", "2024");

        const ShiftTotals totals = await(repository.loadShiftTotals(db.shift(id)));
        // 0.1 + 0.2 - 30 + 500 + 20 = 490.3. Refunds are stored negative and simply added, debtor
        // sales are part of sales, and the lay-by is not.
        QCOMPARE(totals.sales, money("490.3"));
        // 0.01 + 0.02 - 3 + 130 = 127.03: unlike sales, VAT includes the lay-by.
        QCOMPARE(totals.vat, money("127.03"));
        QCOMPARE(totals.discount, money("10.5"));
        QCOMPARE(totals.returns, money("-30"));
        QCOMPARE(totals.debtor, money("500"));
        QCOMPARE(totals.layBy, money("300"));
        // Two INV, one RFD, one DRS and one CNT. The lay-by is not counted as an invoice.
        QCOMPARE(totals.invoiceCount, 5);
        QCOMPARE(totals.cash, money("0.3")); // exactly, not 0.30000000000000004
        QCOMPARE(totals.card, money("40"));
        QCOMPARE(totals.cheque, money("5"));
        QCOMPARE(totals.voucher, money("6"));
        QCOMPARE(totals.creditNote, money("7"));
        QCOMPARE(totals.eft, money("8"));
        QCOMPARE(totals.payouts, money("12.5"));
    }

    void countsTheDepositOfALayByAsPosted_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("layBy");
        QTest::addColumn<QString>("vat");
        QTest::newRow("open, as the till posts it") << "E" << "350" << "130";
        QTest::newRow("laid away") << "L" << "350" << "130";
        QTest::newRow("issued") << "I" << "350" << "130";
        QTest::newRow("held back") << "P" << "0" << "0";
    }

    void countsTheDepositOfALayByAsPosted()
    {
        QFETCH(QString, status);
        QFETCH(QString, layBy);
        QFETCH(QString, vat);
        ShiftDatabase db;
        SqliteLocalShiftRepository repository(db.database());
        const qint64 id = db.addShift(open);
        // Keeps the bytes alive in a named variable, because addInvoice is handed a bare pointer
        // into them.
        const QByteArray statusText = status.toLatin1();
        db.addInvoice(open, "LBY", "1000", "130", "0", "650", 0, statusText.constData());

        const ShiftTotals totals = await(repository.loadShiftTotals(db.shift(id)));
        QCOMPARE(totals.layBy, money(layBy.toLatin1().constData()));
        QCOMPARE(totals.vat, money(vat.toLatin1().constData()));
        // A lay-by stays out of sales and the invoice count whatever its status, even when its
        // deposit and VAT are counted.
        QCOMPARE(totals.sales, money("0"));
        QCOMPARE(totals.invoiceCount, 0);
    }

    // The difference is the counted amounts plus debtor sales, less sales, vouchers and the
    // counted payout. Cash: 0 - 100 = -100. Debtor: 500 - 500 = 0, since no money is expected in
    // the drawer. Voucher: 50 counted - 50 sales - 50 voucher = -50. Payout: 75 - 75 = 0.
    void difference_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("difference");
        QTest::newRow("cash sale of 100, nothing counted") << "cash" << "-100";
        QTest::newRow("debtor sale of 500 balances") << "debtor" << "0";
        QTest::newRow("voucher of 50 counted 50") << "voucher" << "-50";
        QTest::newRow("counted payout stands on both sides") << "payout" << "0";
    }

    void difference()
    {
        QFETCH(QString, setup);
        QFETCH(QString, difference);
        ShiftDatabase db;
        SqliteLocalShiftRepository repository(db.database());
        const qint64 id = db.addShift(open);
        if (setup == "cash") {
            db.addInvoice(open, "INV", "100");
            db.addTender(open, "CA", "100");
        } else if (setup == "debtor") {
            db.addInvoice(open, "DRS", "500");
        } else if (setup == "voucher") {
            db.addInvoice(open, "INV", "50");
            db.addTender(open, "VCR", "50");
            db.exec("UPDATE shift SET actual_voucher = 50");
        } else {
            // No payout row is written here, so the 75 can only cancel out if the counted payout
            // is subtracted. Subtracting the recorded payouts instead would leave 75.
            db.exec("UPDATE shift SET actual_pay_out = 75");
        }

        // The shift is read after the updates above, so the value handed over already reflects the
        // counted amounts.
        const ShiftTotals totals = await(repository.loadShiftTotals(db.shift(id)));
        QCOMPARE(totals.difference, money(difference.toLatin1().constData()));
    }

    // One unreadable amount must not stop a shift from being totalled. Text that is no number
    // counts as zero, while blanks around a valid number are ignored, so ' 12.25 ' still gives
    // 12.25.
    void storedAmountsThatDoNotParseCountAsZero()
    {
        ShiftDatabase db;
        SqliteLocalShiftRepository repository(db.database());
        const qint64 id = db.addShift(open);
        db.exec("UPDATE shift SET actual_cash = 'lots', actual_cc = ' 12.25 '");
        db.addTender(open, "CA", "abc");

        const ShiftTotals totals = await(repository.loadShiftTotals(db.shift(id)));
        QCOMPARE(totals.cash, Decimal());
        QCOMPARE(totals.actuals.cash, Decimal());
        QCOMPARE(totals.actuals.card, money("12.25"));
    }

    void aShiftWithoutALiveRowIsNotOpen()
    {
        ShiftDatabase db;
        SqliteLocalShiftRepository repository(db.database());
        const qint64 id = db.addShift(open);
        // Taken while the row is still live. The load must therefore look at the database again
        // and not rely on the shift it is given.
        const LocalShift shift = db.shift(id);
        db.exec("UPDATE shift SET deleted_at = '2024'");
        QVERIFY_THROWS_EXCEPTION(ShiftNotOpenException, await(repository.loadShiftTotals(shift)));
    }

    // The codes are refused for different reasons: nothing entered, no such code, and a code that
    // exists but lacks the function needed here.
    void closedShiftsNeedFunction17_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("blank") << "   ";
        QTest::newRow("unknown") << "0000";
        QTest::newRow("payout function only") << "5555";
    }

    void closedShiftsNeedFunction17()
    {
        QFETCH(QString, code);
        ShiftDatabase db;
        SqliteLocalShiftRepository repository(db.database());
        // A closed shift exists, so the exception comes from the authorisation and not from having
        // nothing to list.
        db.addShift(open, "2024-03-01T18:00:00.000");
        QVERIFY_THROWS_EXCEPTION(InvalidShiftAuthoriserException,
                                 await(repository.loadClosedShifts(code, ShiftDatabase::registration())));
    }

    void listsClosedShiftsNewestFirstWithTheirDifference()
    {
        ShiftDatabase db;
        SqliteLocalShiftRepository repository(db.database());
        // Inserted oldest first, so the expected newest-first order cannot come from insertion
        // order.
        db.addShift(QStringLiteral("SFTJHB2Z-000039"), "2024-02-28T18:00:00.000");
        db.addShift(QStringLiteral("SFTJHB2Z-000040"), "2024-02-29T18:00:00.000");
        db.addShift(open); // open: not listed
        db.addInvoice(QStringLiteral("SFTJHB2Z-000040"), "INV", "80");
        db.exec("UPDATE shift SET actual_cash = 75 WHERE shift_no = 'SFTJHB2Z-000040'");

        // The authoriser code is accepted with blanks around it.
        const auto shifts = await(repository.loadClosedShifts(QStringLiteral(" 4321 "), ShiftDatabase::registration()));
        QCOMPARE(shifts.size(), 2);
        QCOMPARE(shifts[0].shiftNo, QStringLiteral("SFTJHB2Z-000040"));
        QCOMPARE(shifts[0].endTime, QDateTime(QDate(2024, 2, 29), QTime(18, 0)));
        // 75 counted less 80 in sales; no vouchers or payouts are involved.
        QCOMPARE(shifts[0].difference, money("-5"));
        QCOMPARE(shifts[1].shiftNo, QStringLiteral("SFTJHB2Z-000039"));
    }

    // The list reads only what a difference is made of; it must still be the difference of the
    // shift's full totals, whatever else the shift holds.
    void listsTheSameDifferenceAsTheReconciliation()
    {
        ShiftDatabase db;
        SqliteLocalShiftRepository repository(db.database());
        const QString closed = QStringLiteral("SFTJHB2Z-000040");
        db.addShift(closed, "2024-02-29T18:00:00.000");
        db.addInvoice(closed, "INV", "0.1", "0.01", "0.5");
        db.addInvoice(closed, "INV", "0.2", "0.02");
        db.addInvoice(closed, "RFD", "-30", "-3");
        db.addInvoice(closed, "DRS", "500");
        db.addInvoice(closed, "CNT", "20");
        db.addInvoice(closed, "LBY", "1000", "130", "10", "700");
        db.addInvoice(closed, "INV", "7", "1", "1", "0", 1);              // void
        db.addInvoice(closed, "INV", "7", "1", "1", "0", 0, "P");         // not issued
        db.addInvoice(closed, "INV", "7", "1", "1", "0", 0, "I", "2024"); // deleted
        // An amount that does not parse adds zero to debtor sales and to sales alike.
        db.addInvoice(closed, "DRS", "not a number");
        db.addTender(closed, "CA", "0.1");
        db.addTender(closed, "CC", "40");
        db.addTender(closed, "VCR", "6");
        db.addTender(closed, "VCR", "4.5");
        db.addTender(closed, "VCR", "50", "2024"); // deleted
        db.addTender(closed, "ZZ", "1000");
        db.addPayoutRow(closed, "12.5");
        // The counted debtor amount of 99 does not enter the difference: the expected 155.8 is
        // reached without it.
        db.exec("UPDATE shift SET actual_cash = 100.1, actual_cc = '40', actual_cheque = 1, actual_voucher = 10.5, "
                "actual_cn = 2, actual_eft = 3, actual_pay_out = 12.5, actual_debtor = 99 "
                "WHERE shift_no = 'SFTJHB2Z-000040'");

        const auto shifts = await(repository.loadClosedShifts(QStringLiteral("4321"), ShiftDatabase::registration()));
        QCOMPARE(shifts.size(), 1);
        const ShiftReconciliation reconciliation =
            await(repository.reconcileShift(closed, ShiftDatabase::registration()));
        // Counted 100.1 + 40 + 2 + 10.5 + 3 + 1 + 12.5 and debtor sales 500, less sales 490.3,
        // vouchers 10.5 and the counted payout 12.5.
        QCOMPARE(reconciliation.totals.difference, money("155.8"));
        // Both sides come from separate repository calls, so a rule changed in one calculation and
        // not in the other shows up here. The fixed 155.8 above catches the case where both drift
        // together.
        QCOMPARE(shifts[0].difference, reconciliation.totals.difference);
    }

    // The shift number has to match exactly one closed shift. None, as for a number whose shift is
    // still open, raises ShiftNotOpenException; two raise StateError, so the repository does not
    // silently pick one.
    void reconcilesOnlyOneClosedShiftOfTheTerminal()
    {
        ShiftDatabase db;
        SqliteLocalShiftRepository repository(db.database());
        const qint64 closed = db.addShift(QStringLiteral("SFTJHB2Z-000040"), "2024-02-29T18:00:00.000");
        db.addShift(open);
        db.addTender(QStringLiteral("SFTJHB2Z-000040"), "CC", "40");

        const ShiftReconciliation result =
            await(repository.reconcileShift(QStringLiteral("SFTJHB2Z-000040"), ShiftDatabase::registration()));
        QCOMPARE(result.shift, db.shift(closed));
        QCOMPARE(result.totals.card, money("40"));

        QVERIFY_THROWS_EXCEPTION(ShiftNotOpenException,
                                 await(repository.reconcileShift(open, ShiftDatabase::registration())));

        // Has to come last: once this second closed shift shares the number, the successful
        // reconciliation above could no longer be made.
        db.addShift(QStringLiteral("SFTJHB2Z-000040"), "2024-02-29T19:00:00.000");
        QVERIFY_THROWS_EXCEPTION(StateError, await(repository.reconcileShift(QStringLiteral("SFTJHB2Z-000040"),
                                                                             ShiftDatabase::registration())));
    }
};

// Runs the tests on a QCoreApplication, without a display. The moc output is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestShiftTotals)
#include "tst_shift_totals.moc"
