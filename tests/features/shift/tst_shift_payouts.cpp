// Payouts against the real schema, in Africa/Johannesburg (two hours ahead of UTC).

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

const QString shiftNo = QStringLiteral("SFTJHB2Z-000041");

// Member order matters: the repository's initialiser uses db and clock, and shiftId needs db, so
// both must be declared first. Destruction runs in reverse, so the repository goes before the
// database it was given.
struct PayoutFixture {
    ShiftDatabase db;
    // 08:15:30.123 UTC is stored as 10:15:30.123 local time. The odd milliseconds show that they
    // are kept.
    FixedClock clock{QDateTime(QDate(2024, 3, 1), QTime(8, 15, 30, 123), Qt::UTC)};
    // A fixed generator makes the stored GUID predictable; payouts made by the same fixture all
    // share it.
    SqliteLocalShiftRepository repository{db.database(), clock,
                                          [] { return QUuid(QStringLiteral("{3f2504e0-4f89-41d3-9a0c-0305e82c3301}")); }};
    qint64 shiftId = db.addShift(shiftNo);

    // The defaults form a complete, authorised payout, so a test overrides only what it examines.
    // The shift is read afresh on each call and so reflects any SQL run beforehand. Note the
    // order: code comes before reference and supplier here, but last in createPayout.
    LocalPayout pay(const char* amount, const QString& code = QStringLiteral("4321"),
                    const QString& reference = QStringLiteral("INV-77"),
                    const QString& supplier = QStringLiteral("Corner Cafe"), PayoutType type = PayoutType::expense)
    {
        return await(repository.createPayout(ShiftDatabase::registration(), ShiftDatabase::cashier(),
                                             db.shift(shiftId), type, *Decimal::parse(amount), reference, supplier,
                                             code));
    }
    // Counts every row, whatever its shift and deleted or not, so zero means nothing at all was
    // written.
    qint64 payouts() { return db.value("SELECT count(*) FROM pay_out").integer(); }
    // Returns the raw value rather than an integer, so a before and after comparison also tells
    // NULL from 0.
    sqlite::Value counter() { return db.value("SELECT next_pay_out FROM branch_terminal WHERE id = 20"); }
};

} // namespace

// Every test starts from its own PayoutFixture, so counters and rows never carry over. The refusal
// tests expect a different exception for each kind of cause and then check that no payout row was
// left behind.
class TestShiftPayouts : public QObject {
    Q_OBJECT

private slots:
    void recordsAPurchaseAndAdvancesTheCounter()
    {
        PayoutFixture f;
        // Starting from 7 and SYNCED makes both effects on the terminal row visible: the counter
        // moves to 8 and the status turns to PENDING.
        f.db.exec("UPDATE branch_terminal SET next_pay_out = 7, sync_status = 'SYNCED'");

        // The padding shows that code, reference and supplier are trimmed: the code still finds
        // its authoriser, and the other two are stored without the spaces.
        const LocalPayout payout = f.pay("150.25", QStringLiteral(" 4321 "), QStringLiteral("  INV-77 "),
                                         QStringLiteral(" Corner Cafe "), PayoutType::purchase);

        // The number ends in the counter's value before it advances, padded to six digits: 7 gives
        // 000007.
        QCOMPARE(payout, (LocalPayout{QStringLiteral("POTJHB2Z-000007"), *Decimal::parse("150.25"),
                                      PayoutType::purchase}));
        const auto row = f.db.connection().query("SELECT * FROM pay_out").front();
        QCOMPARE(row["pay_out_no"].text(), std::string("POTJHB2Z-000007"));
        QCOMPARE(row["type"].text(), std::string("PURCHASE"));
        QCOMPARE(row["amount"].real(), 150.25);
        QCOMPARE(row["shift_no"].text(), shiftNo.toStdString());
        QCOMPARE(row["branch_id"].integer(), 10);
        // The terminal's own number, not the id 20 of its branch_terminal row.
        QCOMPARE(row["terminal"].integer(), 2);
        QCOMPARE(row["date"].text(), std::string("2024-03-01T10:15:30.123"));
        QCOMPARE(row["supplier"].text(), std::string("Corner Cafe"));
        QCOMPARE(row["reference"].text(), std::string("INV-77"));
        // Stored without the braces that the generator's text has.
        QCOMPARE(row["guid_pay_out"].text(), std::string("3f2504e0-4f89-41d3-9a0c-0305e82c3301"));
        QCOMPARE(row["verified"].integer(), 1);
        // The authoriser found through the code is recorded here, while created_by and updated_by
        // name the cashier.
        QCOMPARE(row["verified_by"].text(), std::string("sipho"));
        QCOMPARE(row["created_by"].text(), std::string("thandi.n"));
        QCOMPARE(row["updated_by"].text(), std::string("thandi.n"));
        // Unlike a close with the ERP's figures, a payout starts on the terminal, so it is stored
        // as PENDING with TERMINAL as its source.
        QCOMPARE(row["sync_status"].text(), std::string("PENDING"));
        QCOMPARE(row["sync_version"].integer(), 1);
        QCOMPARE(row["last_modified_source"].text(), std::string("TERMINAL"));
        QCOMPARE(f.counter().integer(), 8);
        QCOMPARE(f.db.value("SELECT sync_status FROM branch_terminal WHERE id = 20").text(), std::string("PENDING"));
    }

    // The values are pasted into the UPDATE as SQL, so NULL here is a real null and not text.
    void aCounterOfNothingNumbersTheFirstPayout_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("NULL") << "NULL";
        QTest::newRow("0") << "0";
        QTest::newRow("negative") << "-4";
    }

    void aCounterOfNothingNumbersTheFirstPayout()
    {
        QFETCH(QString, stored);
        PayoutFixture f;
        f.db.exec(("UPDATE branch_terminal SET next_pay_out = " + stored).toStdString());
        // Anything below 1 counts as 1: a stored -4 gives number 000001 and leaves 2 as the next,
        // not -3.
        QCOMPARE(f.pay("10").payoutNo, QStringLiteral("POTJHB2Z-000001"));
        QCOMPARE(f.counter().integer(), 2);
    }

    // Each row breaks one field and keeps the rest valid, so the refusal can only come from that
    // field. Text made only of spaces counts as missing.
    void incompletePayoutsAreRefusedBeforeWriting_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("code");
        QTest::newRow("zero") << "0" << "r" << "s" << "4321";
        QTest::newRow("negative") << "-5" << "r" << "s" << "4321";
        QTest::newRow("blank reference") << "5" << "  " << "s" << "4321";
        QTest::newRow("blank supplier") << "5" << "r" << " " << "4321";
        QTest::newRow("blank code") << "5" << "r" << "s" << "  ";
    }

    void incompletePayoutsAreRefusedBeforeWriting()
    {
        QFETCH(QString, amount);
        QFETCH(QString, reference);
        QFETCH(QString, supplier);
        QFETCH(QString, code);
        PayoutFixture f;
        const sqlite::Value before = f.counter();
        QVERIFY_THROWS_EXCEPTION(InvalidPayoutException,
                                 f.pay(amount.toLatin1().constData(), code, reference, supplier));
        QCOMPARE(f.payouts(), 0);
        // A refused payout must not use up a number, or the sequence would have a gap.
        QCOMPARE(f.counter(), before);
    }

    // Code 4321 belongs to employee 7, whose right to function 16 is user_function row 1. Apart
    // from the unknown code, each case breaks one link in that chain. Any deleted_at value, even
    // 'x', counts as deleted.
    void onlyOneHolderOfFunction16Authorises_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("code");
        QTest::newRow("unknown code") << "" << "9999";
        QTest::newRow("reconciliation only") << "DELETE FROM user_function WHERE id = 1" << "4321";
        QTest::newRow("permission 0") << "UPDATE user_function SET permission = 0 WHERE id = 1" << "4321";
        QTest::newRow("function row deleted") << "UPDATE user_function SET deleted_at = 'x' WHERE id = 1" << "4321";
        QTest::newRow("pos function deleted") << "UPDATE pos_function SET deleted_at = 'x' WHERE id = 16" << "4321";
        QTest::newRow("employee disabled") << "UPDATE employee SET enabled = 0 WHERE id = 7" << "4321";
        // Employee 8 now shares the code. With two matches the payout is refused rather than
        // credited to either of them.
        QTest::newRow("two holders of the code") << "UPDATE employee SET auth_code = '4321' WHERE id = 8" << "4321";
    }

    void onlyOneHolderOfFunction16Authorises()
    {
        QFETCH(QString, change);
        QFETCH(QString, code);
        PayoutFixture f;
        if (!change.isEmpty()) f.db.exec(change.toStdString());
        const sqlite::Value before = f.counter();
        QVERIFY_THROWS_EXCEPTION(InvalidShiftAuthoriserException, f.pay("10", code));
        QCOMPARE(f.payouts(), 0);
        QCOMPARE(f.counter(), before);
    }

    // Employee 5 is the cashier. Given a code and function 16 with permission 1, they may approve
    // their own payout, so no rule demands a second person.
    void theCashierMayAuthoriseWithTheirOwnCode()
    {
        PayoutFixture f;
        f.db.exec("UPDATE employee SET auth_code = '1111' WHERE id = 5;"
                  "INSERT INTO user_function (employee_id, pos_function_id, permission) VALUES (5, 16, 1)");
        f.pay("10", QStringLiteral("1111"));
        QCOMPARE(f.db.value("SELECT verified_by FROM pay_out").text(), std::string("thandi.n"));
    }

    void aShiftClosedMeanwhileTakesNoPayout()
    {
        PayoutFixture f;
        // A filled en_date is what marks the shift as closed.
        f.db.exec("UPDATE shift SET en_date = '2024-03-01T18:00:00.000'");
        QVERIFY_THROWS_EXCEPTION(ShiftNotOpenException, f.pay("10"));
        QCOMPARE(f.payouts(), 0);
    }

    // Spaces alone count as no branch code, and the payout is refused rather than written without
    // one.
    void aMissingBranchCodeIsAConfigurationFault()
    {
        PayoutFixture f;
        f.db.exec("UPDATE branch SET branch_code = '  '");
        QVERIFY_THROWS_EXCEPTION(ShiftConfigurationException, f.pay("10"));
        QCOMPARE(f.payouts(), 0);
    }

    void summarisesTheLivePayoutsOfTheShift()
    {
        PayoutFixture f;
        // A shift without payouts gives a default summary, not an error.
        QCOMPARE(await(f.repository.loadPayoutSummary(shiftNo)), PayoutSummary{});
        f.pay("0.1");
        f.pay("0.2");
        f.db.addPayoutRow(shiftNo, "50", "2024"); // deleted
        f.db.addPayoutRow(QStringLiteral("OTHER"), "50");
        // Four rows exist but only two count. The total must be exactly 0.3, which summing 0.1 and
        // 0.2 as doubles would miss.
        QCOMPARE(await(f.repository.loadPayoutSummary(shiftNo)), (PayoutSummary{2, *Decimal::parse("0.3")}));
    }
};

QTEST_GUILESS_MAIN(TestShiftPayouts)
#include "tst_shift_payouts.moc"
