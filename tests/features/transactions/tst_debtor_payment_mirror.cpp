// The terminal's record of a posted payment on account and the refresh after it, against erp-sim
// and the real engine: the mirror rows and balances the record writes, once per payment; the ERP's
// rows taking them over in the invoice history, also for a receipt that came without a payment
// number; and the shift totals counting the payment once before and after.

#include "debtor_payment_flow.h"

#include "erp-sim/payments/erp_sim_debtor_payments.h"
#include "features/shift/data/sqlite_local_shift_repository.h"
#include "features/transactions/data/sqlite_debtor_payment_store.h"
#include "features/transactions/domain/debtor_payment_failures.h"
#include "support/await.h"
#include "support/decimal.h"

#include <QLoggingCategory>
#include <QtTest>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;

namespace {

// After the cached rows were last changed or synchronised, whenever the test runs.
const QDateTime postedAt = QDateTime::currentDateTimeUtc().addDays(1);

// The ERP's receipt of 115.00 in cash paid off the sale, as a test writes it.
DebtorPaymentReceipt receiptOf(const DebtorPaymentFlow& flow)
{
    DebtorPaymentReceipt receipt;
    // The number comes back in the guid of the mirror row, so the first test's expected values
    // depend on it.
    receipt.paymentNumber = QStringLiteral("DP-77");
    receipt.postedAt = postedAt;
    receipt.createdBy = QStringLiteral("pos");
    receipt.terminalNo = int(SyncStoreFixture::terminalNo);
    receipt.shiftNo = DebtorPaymentFlow::shiftNo;
    receipt.customerId = DebtorPaymentFlow::debtorId;
    receipt.customerNo = QStringLiteral("D000301");
    receipt.totalPaid = dec("115");
    receipt.remainingBalance = dec("0");
    DebtorPaymentReceiptLine line;
    line.payTypeId = 1;
    line.payType = QStringLiteral("CA");
    line.amount = dec("115");
    line.currCodeId = 1;
    line.rate = dec("1");
    DebtorPaymentReceiptAllocation allocation;
    // The allocation has to name the header the command selected. One of the refusal cases below
    // breaks just this link.
    allocation.invoiceHeaderId = flow.saleHeaderId;
    allocation.invoiceNo = QString::fromStdString(DebtorPaymentFlow::saleNo);
    // Line, allocation and total are all 115, so nothing of the payment is left unallocated and
    // the sale's remaining balance is 0.
    allocation.allocatedAmount = dec("115");
    allocation.remainingBalance = dec("0");
    allocation.currencyQuantity = dec("115");
    line.allocations = {allocation};
    receipt.payments = {line};
    return receipt;
}

// Turns each way an action can end into one string to compare: a refused receipt is known by its
// exception type, another standard exception by its message, and success by a marker of its own.
// Anything not derived from std::exception passes through and fails the test.
QString outcomeOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const InvalidDebtorPaymentException&) {
        return QStringLiteral("invalid");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no failure>");
}

// Counts the sale's rows whatever their state, deleted ones included, so 0 means that no row at
// all was written.
int paymentRows(DebtorPaymentFlow& flow)
{
    return int(
        flow.f.db.query("SELECT 1 FROM invoice_payment WHERE invoice_no = ?", {DebtorPaymentFlow::saleNo}).size());
}

// A balance that gives no number reads as -1, so it cannot be mistaken for the settled 0.
double saleBalance(DebtorPaymentFlow& flow)
{
    return flow.f.db.one("SELECT balance FROM invoice_header WHERE invoice_no = ?", {DebtorPaymentFlow::saleNo})
        .at(0)
        .toDouble()
        .value_or(-1);
}

} // namespace

// Each test builds its own flow, and so does each data row, so the rows and faults one case
// changes do not reach the next. Some tests call the store or the refresh directly with a
// handwritten receipt; others post to erp-sim first, because they need the ERP's own rows to
// download.
class TestDebtorPaymentMirror : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Many cases provoke refusals on purpose. Their warnings and critical messages are
        // silenced, and the outcome is judged by the exceptions and the stored rows.
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*.warning=false\nvaltora_pos.*.critical=false"));
    }

    void theRecordWritesOneMirrorRowPerAllocationAndTheBalancesOnce()
    {
        DebtorPaymentFlow flow;
        // The store works on the flow's own database, so the queries below read what it wrote.
        SqliteDebtorPaymentStore store(flow.f.db.db());
        const DebtorPaymentReceipt receipt = receiptOf(flow);
        const QDateTime now = postedAt.addSecs(2);
        store.recordNow(flow.command(), receipt, now);
        const auto row = flow.f.db.one("SELECT invoice_payment_no, amount, sync_status, guid_invoice_payment, "
                                       "debtor_payment, json_extract(jparams, '$.debtorReceiptMirror') "
                                       "FROM invoice_payment WHERE invoice_no = ?",
                                       {DebtorPaymentFlow::saleNo});
        QCOMPARE(q(row.at(0).toText().value_or("")), QStringLiteral("DP-77"));
        QCOMPARE(row.at(1).toInt64(), std::optional<std::int64_t>(115));
        // The row must not count as local work waiting for upload, since the payment is already
        // posted.
        QCOMPARE(q(row.at(2).toText().value_or("")), QStringLiteral("SYNCED"));
        // The guid contains the receipt's payment number, so its value is known in advance and can
        // be written out here.
        QCOMPARE(q(row.at(3).toText().value_or("")), QStringLiteral("debtor-receipt:DP-77:0:0"));
        QCOMPARE(row.at(4).toInt64(), std::optional<std::int64_t>(1));
        // This flag marks the row as the terminal's own mirror. The refresh tests below clear it
        // to stand for a row the ERP has taken over. SQLite returns a JSON true as the integer 1.
        QCOMPARE(row.at(5).toInt64(), std::optional<std::int64_t>(1));
        QCOMPARE(saleBalance(flow), 0.0);

        // Recorded again: nothing more is written, the balances included.
        flow.f.db.exec("UPDATE invoice_header SET balance = 5 WHERE invoice_no = ?", {DebtorPaymentFlow::saleNo});
        // The 5 set above is neither the opening 115 nor the recorded 0, so a balance written a
        // second time would show. The time handed in is now 62 seconds after the posting instead
        // of 2, which must not make the same receipt a new payment.
        store.recordNow(flow.command(), receipt, now.addSecs(60));
        QCOMPARE(paymentRows(flow), 1);
        QCOMPARE(saleBalance(flow), 5.0);
    }

    void aReceiptThatCannotBeRecordedWritesNothing_data()
    {
        // The numbers select the cases of the switch in the test below, so both have to be
        // extended together. A number without a case would leave the receipt valid, and it would
        // be recorded.
        QTest::addColumn<int>("fault");
        QTest::newRow("allocated to an invoice not selected") << 0;
        QTest::newRow("a line without allocations") << 1;
        QTest::newRow("the debtor has local work") << 2;
        QTest::newRow("another customer's receipt") << 3;
        QTest::newRow("the invoice has local work") << 4;
    }

    // Each case spoils one thing, either in the receipt or in the cached rows, and leaves the rest
    // valid, so the refusal can only come from that one fault.
    void aReceiptThatCannotBeRecordedWritesNothing()
    {
        QFETCH(int, fault);
        DebtorPaymentFlow flow;
        DebtorPaymentReceipt receipt = receiptOf(flow);
        switch (fault) {
        case 0:
            receipt.payments[0].allocations[0].invoiceHeaderId = 999;
            break;
        case 1:
            receipt.payments[0].allocations.clear();
            break;
        case 2:
            // The id is written out and has to match the flow's debtor. Otherwise the update
            // touches no row and the case has no fault to find.
            flow.f.db.exec("UPDATE customer SET sync_status = 'PENDING' WHERE id = 301");
            break;
        case 3:
            receipt.customerId = 302;
            break;
        case 4:
            // There is no WHERE clause, so every cached header is marked, the paid sale among
            // them.
            flow.f.db.exec("UPDATE invoice_header SET sync_status = 'PENDING'");
            break;
        }
        SqliteDebtorPaymentStore store(flow.f.db.db());
        // All five faults have to end in the same exception type. The two checks after it show
        // that the refusal left neither a payment row nor a changed balance behind.
        QCOMPARE(outcomeOf([&] { store.recordNow(flow.command(), receipt, postedAt); }), QStringLiteral("invalid"));
        QCOMPARE(paymentRows(flow), 0);
        QCOMPARE(saleBalance(flow), 115.0);
    }

    // The header is dated 60 seconds after the posting, while the record is made only 5 seconds
    // after it. The mirror row is still written, but the balance stays at 115 instead of dropping
    // to 0, because the cached header is newer than the payment.
    void aHeaderChangedAfterThePostingKeepsItsBalance()
    {
        DebtorPaymentFlow flow;
        flow.f.db.exec("UPDATE invoice_header SET updated_at = ?",
                       {postedAt.addSecs(60).toString(Qt::ISODateWithMs).toStdString()});
        SqliteDebtorPaymentStore store(flow.f.db.db());
        store.recordNow(flow.command(), receiptOf(flow), postedAt.addSecs(5));
        QCOMPARE(paymentRows(flow), 1);
        QCOMPARE(saleBalance(flow), 115.0);
    }

    // Takes one recorded receipt through successive states of the cached rows and checks the
    // verdict in each: still a mirror, taken over but too small, taken over in full, and without a
    // header. Each step builds on the rows the one before left, so their order matters.
    void theRefreshWaitsForTheErpsRowsToTakeTheMirrorOver()
    {
        DebtorPaymentFlow flow;
        SqliteDebtorPaymentStore store(flow.f.db.db());
        const DebtorPaymentReceipt receipt = receiptOf(flow);
        store.recordNow(flow.command(), receipt, postedAt);
        // This stands for the ERP's answer about the sale, written by hand because this test runs
        // no download.
        const QList<DebtorInvoiceBalance> balances{
            DebtorInvoiceBalance{QString::fromStdString(DebtorPaymentFlow::saleNo), SyncStoreFixture::branchId,
                                 DebtorPaymentFlow::debtorId, dec("0"), true}};
        // The record has just written the row with its mirror flag set, so the ERP's rows have not
        // arrived yet.
        QCOMPARE(outcomeOf([&] { flow.realRefresh->verifyPayments(flow.command(), receipt, balances); }),
                 QStringLiteral("The posted receipt has not finished refreshing."));
        // Taken over by a row of the ERP's under the payment number that falls short of the allocation.
        flow.f.db.exec(
            "UPDATE invoice_payment SET jparams = json_set(jparams, '$.debtorReceiptMirror', json('false')), "
            "amount = 100");
        // The flag is cleared now, so the check moves on to the amounts: 100 on the sale against
        // 115 allocated leaves 15 missing.
        QCOMPARE(outcomeOf([&] { flow.realRefresh->verifyPayments(flow.command(), receipt, balances); }),
                 QStringLiteral("The refreshed receipt is missing payment allocations."));
        // The row is 0.004 over the allocation of 115, less than half a cent, and has to count as
        // a match.
        flow.f.db.exec("UPDATE invoice_payment SET amount = 115.004");
        QCOMPARE(outcomeOf([&] { flow.realRefresh->verifyPayments(flow.command(), receipt, balances); }),
                 QStringLiteral("<no failure>"));
        // This comes last because nothing restores the header for a further step.
        flow.f.db.exec("DELETE FROM invoice_header");
        QCOMPARE(outcomeOf([&] { flow.realRefresh->verifyPayments(flow.command(), receipt, balances); }),
                 QStringLiteral("A selected invoice is missing from the refreshed history."));
    }

    void aMirrorRowTheErpRoundedTheOtherWayIsTakenOver()
    {
        DebtorPaymentFlow flow;
        // The payment is really posted, so erp-sim holds rows of 100 and 15 for the refresh to
        // download. Only the local copy of the receipt is changed afterwards.
        DebtorPaymentReceipt receipt = await(flow.gateway->postPayment(flow.command()));
        // The receipt allocates fractions of a cent the ERP's rows round away.
        receipt.payments[0].allocations[0].allocatedAmount = dec("99.996");
        // The two amounts miss the cent on opposite sides: 99.996 rounds up to 100.00 and 15.004
        // rounds down to 15.00. Their sum is still 115, so only the comparison of single rows is
        // put to the test.
        receipt.payments[1].allocations[0].allocatedAmount = dec("15.004");
        // The mirror rows are written from the altered receipt, and the refresh gets that same
        // receipt, so both work with the fractions.
        await(flow.repository->recordPostedPayment(flow.command(), receipt));
        await(flow.realRefresh->refreshAfterPayment(flow.command(), receipt));
        const QString number = *receipt.paymentNumber;
        // Exactly two rows may remain, both the ERP's. A mirror row that found no match would show
        // up here as an extra entry.
        QCOMPARE(flow.localPayments(), (QStringList{number + " 100 erp", number + " 15 erp"}));
    }

    // Each way the refresh after a payment refuses the ERP's word, run through the whole refresh
    // against erp-sim and the real engine: the failure names what did not hold, and the sale's
    // cached balance keeps the value the record wrote.
    void theRefreshRefusesWhatItCannotTrust_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("expected");
        QTest::newRow("an allocation without its number")
            << 0 << QStringLiteral("The selected invoice is missing its business number.");
        QTest::newRow("the ERP's balance of another branch")
            << 1 << QStringLiteral("The refreshed invoice has a different identity.");
        QTest::newRow("the ERP's balance of a sale the terminal holds for another branch")
            << 2 << QStringLiteral("The cached invoice cannot accept the server balance.");
        QTest::newRow("another paid invoice not yet synchronised")
            << 3 << QStringLiteral("The paid invoice has not finished refreshing.");
    }

    void theRefreshRefusesWhatItCannotTrust()
    {
        QFETCH(int, fault);
        QFETCH(QString, expected);
        DebtorPaymentFlow flow;
        // The payment is posted and recorded with the untouched command and receipt. The faults go
        // into the copies made below, so the failure comes from the refresh and not from the
        // record.
        const DebtorPaymentReceipt posted = await(flow.gateway->postPayment(flow.command()));
        await(flow.repository->recordPostedPayment(flow.command(), posted));
        DebtorPaymentCommand command = flow.command();
        DebtorPaymentReceipt receipt = posted;
        switch (fault) {
        case 0:
            // The number is blank, not empty: two spaces have to count as missing too.
            command.allocations[0].invoiceNo = QStringLiteral("  ");
            break;
        case 1:
            // Only the command names the wrong branch here. The ERP answers with the sale's real
            // one, and the two do not match.
            command.allocations[0].branchId = SyncStoreFixture::branchId + 1;
            break;
        case 2:
            // The allocation names no branch, and the ERP's balance comes for a sale of another
            // branch than the one the terminal holds under that number.
            command.allocations[0].branchId.reset();
            // The scripted answer agrees with the sale in id, number and customer and reports it
            // settled. Only the branch, one above the terminal's, is wrong, so that alone must
            // keep the balance from being stored.
            flow.f.wire.erp.faults().push(
                Method::Get, HttpDebtorPaymentGateway::invoiceByNumberPath,
                ErpSimFault::respond(ErpSimResponse::json(
                    200, QJsonObject{{QStringLiteral("success"), true},
                                     {QStringLiteral("header"),
                                      QJsonObject{{QStringLiteral("id"), flow.saleHeaderId},
                                                  {QStringLiteral("invoiceNo"),
                                                   QString::fromStdString(DebtorPaymentFlow::saleNo)},
                                                  {QStringLiteral("branchId"), qint64{SyncStoreFixture::branchId + 1}},
                                                  {QStringLiteral("customerId"), qint64{DebtorPaymentFlow::debtorId}},
                                                  {QStringLiteral("balance"), 0},
                                                  {QStringLiteral("paid"), true}}}})));
            break;
        case 3: {
            // The receipt also paid an invoice of this branch whose cached header has local work.
            flow.f.db.invoice(
                "INV0302-000044", "d2-h",
                {{"type", "DRS"}, {"customer_id", DebtorPaymentFlow::debtorId}, {"sync_status", "CONFLICT"}});
            // Copied from the real allocation so that its other fields stay valid. It is added to
            // the receipt only; the command still names just the original sale.
            DebtorPaymentReceiptAllocation other = receipt.payments[0].allocations[0];
            other.invoiceHeaderId = 9044;
            other.invoiceNo = QStringLiteral("INV0302-000044");
            other.allocatedAmount = dec("1");
            receipt.payments[0].allocations.append(other);
            break;
        }
        }
        // Read after the record and before the refresh, so the last check compares with the
        // balance the record left, whatever the refresh did before it failed.
        const double before = saleBalance(flow);
        QCOMPARE(outcomeOf([&] { await(flow.realRefresh->refreshAfterPayment(command, receipt)); }), expected);
        QCOMPARE(saleBalance(flow), before);
    }

    // A receipt without a payment number is recorded under the terminal's number; the ERP's rows
    // take its mirror rows over all the same, so the refresh completes and the shift counts the
    // payment once, before the ERP's rows arrive and after.
    void theShiftCountsAPaymentOnce_data()
    {
        QTest::addColumn<bool>("numbered");
        QTest::newRow("numbered receipt") << true;
        QTest::newRow("receipt without a payment number") << false;
    }

    void theShiftCountsAPaymentOnce()
    {
        QFETCH(bool, numbered);
        DebtorPaymentFlow flow;
        // The quirk applies to the next receipt, so it has to be set before the workflow posts for
        // the first time.
        if (!numbered) flow.f.wire.erp.debtorPayments().scriptNextReceipt(ErpSimReceiptQuirk::withoutPaymentNumber);
        SqliteLocalShiftRepository shifts(flow.f.db.database());
        LocalShift shift;
        shift.id = DebtorPaymentFlow::shiftId;
        shift.shiftNo = DebtorPaymentFlow::shiftNo;

        // The first refresh is made to fail once. The workflow then stops with the payment posted
        // and recorded but not refreshed, which is the state where only the mirror rows can be
        // counted.
        flow.refresh->failures = 1;
        const DebtorPaymentOutcome saved = await(flow.workflow->postPayment(flow.command()));
        QVERIFY(saved.localSaved && !saved.refreshed);
        // The totals already hold the 100 in cash and the 15 by card, taken from the mirror rows
        // alone.
        ShiftTotals totals = await(shifts.loadShiftTotals(shift));
        QCOMPARE(totals.cash, dec("100"));
        QCOMPARE(totals.card, dec("15"));

        // The same payment is handed in again, and this time the refresh goes through. It must not
        // become a second payment, which would bring the totals to 200 and 30.
        const DebtorPaymentOutcome outcome = await(flow.workflow->postPayment(flow.command()));
        QVERIFY(outcome.isComplete());
        // Completing the refresh does not fill in the number: a receipt that came without one
        // stays without one.
        QCOMPARE(outcome.receipt.paymentNumber.has_value(), numbered);
        // The number is read from erp-sim's ledger by transaction UUID, because the receipt may
        // not carry it. The cached rows have to end up under this number in both cases.
        const QString erpNumber =
            flow.f.wire.erp.debtorPayments().posted(DebtorPaymentFlow::transactionUuid)->paymentNumber;
        QCOMPARE(flow.localPayments(), (QStringList{erpNumber + " 100 erp", erpNumber + " 15 erp"}));
        totals = await(shifts.loadShiftTotals(shift));
        QCOMPARE(totals.cash, dec("100"));
        QCOMPARE(totals.card, dec("15"));
        if (numbered) {
            QVERIFY(!outcome.warning);
        } else {
            // Without a number from the ERP, the receipt goes by one the terminal makes up, which
            // starts with DP- and the customer number. The warning has to quote it, and is checked
            // to exist before it is dereferenced.
            QVERIFY(outcome.warning);
            QVERIFY2(outcome.warning->contains(outcome.receipt.number()), qPrintable(*outcome.warning));
            QVERIFY(outcome.receipt.number().startsWith(QLatin1String("DP-D000301-")));
        }
    }
};

// A QCoreApplication is enough here, since the tests use an event loop for their requests but no
// windows.
QTEST_GUILESS_MAIN(TestDebtorPaymentMirror)
#include "tst_debtor_payment_mirror.moc"
