// The payment on account through the workflow, from real parts against erp-sim: a payment goes to
// the ERP at most once per transaction UUID whatever fails and however often the page retries, an
// unknown outcome is never sent again, and the local work left over after the ERP accepted the
// payment is repeated without posting again.

#include "debtor_payment_flow.h"

#include "erp-sim/payments/erp_sim_debtor_payments.h"
#include "features/transactions/domain/debtor_payment_failures.h"
#include "features/transactions/domain/debtor_payment_readiness.h"
#include "support/await.h"

#include <QLoggingCategory>
#include <QtTest>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;

namespace {

// "complete", "saved" (recorded, not refreshed), "posted" (not recorded), or the failure's kind.
QString answerOf(QCoro::Task<DebtorPaymentOutcome> task)
{
    // A normal return is read from the best result down: complete first, then localSaved decides
    // between "saved" and "posted". Exceptions become short words, except that a readiness failure
    // keeps its toText() form. Anything unforeseen shows its own message, which then fails the
    // comparison.
    try {
        const DebtorPaymentOutcome outcome = await(std::move(task));
        if (outcome.isComplete()) return QStringLiteral("complete");
        return outcome.localSaved ? QStringLiteral("saved") : QStringLiteral("posted");
    } catch (const InvalidDebtorPaymentException&) {
        return QStringLiteral("invalid");
    } catch (const DebtorPaymentRequiresOnlineException&) {
        return QStringLiteral("online needed");
    } catch (const DebtorPaymentOutcomeUnknownException&) {
        return QStringLiteral("unknown");
    } catch (const DebtorPaymentRejectedException&) {
        return QStringLiteral("rejected");
    } catch (const DebtorPaymentNotReadyException& e) {
        return toText(e.failure());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// Asks the simulated ERP itself, not the terminal, whether it holds the payment. The lookup is by
// transaction UUID and gives 1 or 0; how many requests went out is checked apart from this, with
// payRequests().
int postedTimes(DebtorPaymentFlow& flow)
{
    const auto posted = flow.f.wire.erp.debtorPayments().posted(DebtorPaymentFlow::transactionUuid);
    return posted ? 1 : 0;
}

} // namespace

class TestDebtorPaymentWorkflow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The tests provoke failures on purpose, and the warnings and critical messages logged for
        // them would bury the test output.
        QLoggingCategory::setFilterRules(QStringLiteral("valtora_pos.*.warning=false\nvaltora_pos.*.critical=false"));
    }

    void aPaymentIsPostedRecordedRefreshedAndAnsweredAgain()
    {
        // Each test builds its own flow, so the call counters and the ERP's bookings start afresh.
        DebtorPaymentFlow flow;
        const DebtorPaymentOutcome outcome = await(flow.workflow->postPayment(flow.command()));
        QVERIFY(outcome.isComplete());
        QCOMPARE(flow.payRequests(), 1);
        QCOMPARE(flow.customerRefreshes, 1);
        // Read only once isComplete() has held, as QVERIFY leaves the function otherwise.
        const QString number = *outcome.receipt.paymentNumber;
        // The ERP's rows took the mirror rows over: one row per tender, none left as a mirror.
        QCOMPARE(flow.localPayments(), (QStringList{number + " 100 erp", number + " 15 erp"}));

        // From here the same command is sent a second time. The ERP's state is asked for once
        // more, but the request, recording and refresh counters must all stay at 1, and the
        // outcome must equal the first one.
        const int asked = flow.status.asked;
        QCOMPARE(await(flow.workflow->postPayment(flow.command())), outcome);
        QCOMPARE(flow.status.asked, asked + 1);
        QCOMPARE(flow.payRequests(), 1);
        QCOMPARE(flow.store->calls, 1);
        QCOMPARE(flow.refresh->calls, 1);
        QCOMPARE(flow.customerRefreshes, 1);
    }

    void aBlankTransactionUuidIsRefusedBeforeAnythingIsAsked()
    {
        DebtorPaymentFlow flow;
        DebtorPaymentCommand command = flow.command();
        // Not empty but blanks only, which must be refused just the same. With no usable UUID
        // there would be nothing to recognise a repeat by.
        command.transactionUuid = QStringLiteral("  ");
        QCOMPARE(answerOf(flow.workflow->postPayment(command)), QStringLiteral("invalid"));
        // Zero here shows that the refusal comes even before the question whether the ERP is
        // online.
        QCOMPARE(flow.status.asked, 0);
        QCOMPARE(flow.payRequests(), 0);
    }

    void twoCallsAtOnceSendOnePayment()
    {
        DebtorPaymentFlow flow;
        DebtorPaymentCommand padded = flow.command();
        // A blank in front and a tab behind: the UUID has to be trimmed before it is used as the
        // key, or the two calls would count as two payments.
        padded.transactionUuid = QStringLiteral(" ") + padded.transactionUuid + QStringLiteral("\t");
        // Both tasks are created before either is awaited. A QCoro task starts running when it is
        // called, so the second call arrives while the first is still under way and has to join
        // it.
        auto first = flow.workflow->postPayment(flow.command());
        auto second = flow.workflow->postPayment(padded);
        const DebtorPaymentOutcome a = await(std::move(first));
        const DebtorPaymentOutcome b = await(std::move(second));
        QVERIFY(a.isComplete());
        // Both callers get the same outcome, though just one request, one recording and one
        // refresh took place.
        QCOMPARE(b, a);
        QCOMPARE(flow.payRequests(), 1);
        QCOMPARE(flow.store->calls, 1);
        QCOMPARE(flow.refresh->calls, 1);
    }

    void aFailedPostIsLatchedOnlyWhenItsOutcomeIsUnknown_data()
    {
        // An index into the faults array of the test function; the order there and the numbers
        // here must be changed together.
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("postedAfterFirst");
        QTest::addColumn<QString>("again");
        QTest::addColumn<int>("requestsAfterAgain");
        // Offline on the second call: a latched outcome is answered without asking anything.
        QTest::newRow("answer lost after the commit") << 0 << "unknown" << 1 << "unknown" << 1;
        QTest::newRow("server error after the commit") << 1 << "unknown" << 1 << "unknown" << 1;
        // The ERP booked nothing, hence 0, but the terminal cannot tell this from the row above.
        // Any server error therefore counts as unknown.
        QTest::newRow("server error before the commit") << 2 << "unknown" << 0 << "unknown" << 1;
        QTest::newRow("connection closed before the commit") << 3 << "unknown" << 0 << "unknown" << 1;
        // A 422 is a clear refusal, so nothing is latched. The second call goes through the normal
        // steps again and stops at the online check, with the request count still 1.
        QTest::newRow("refused") << 4 << "rejected" << 0 << "online needed" << 1;
    }

    void aFailedPostIsLatchedOnlyWhenItsOutcomeIsUnknown()
    {
        QFETCH(int, fault);
        QFETCH(QString, first);
        QFETCH(int, postedAfterFirst);
        QFETCH(QString, again);
        QFETCH(int, requestsAfterAgain);
        DebtorPaymentFlow flow;
        // In the order of the fault column: 0 commits and drops the connection, 1 commits and
        // answers 500, 2 answers 503, 3 closes without an answer, 4 answers 422.
        const ErpSimFault faults[] = {ErpSimFault::commitThenDrop(), ErpSimFault::commitThenRespond(500),
                                      ErpSimFault::respond(503), ErpSimFault::closeWithoutAnswer(),
                                      ErpSimFault::respond(422)};
        flow.f.wire.erp.faults().push(Method::Post, HttpDebtorPaymentGateway::payPath, faults[fault]);

        QCOMPARE(answerOf(flow.workflow->postPayment(flow.command())), first);
        QCOMPARE(postedTimes(flow), postedAfterFirst);
        // Nothing may be recorded on the terminal while the ERP's acceptance is not certain.
        QCOMPARE(flow.store->calls, 0);

        // Offline tells a latched outcome from a new attempt: the latched one still answers
        // "unknown", while a new attempt gives "online needed".
        flow.status.state = ExternalSyncState::offline;
        QCOMPARE(answerOf(flow.workflow->postPayment(flow.command())), again);
        QCOMPARE(flow.payRequests(), requestsAfterAgain);

        // Online again: a refused payment is posted anew, an unknown one never.
        flow.status.state = ExternalSyncState::online;
        // For the refused row the queued fault is used up, so this call posts: two requests in all
        // and one booking. For the other rows the count stays at 1 and the ERP keeps what it had,
        // for example 1 after the lost answer and 0 after the 503.
        const QString third = answerOf(flow.workflow->postPayment(flow.command()));
        QCOMPARE(third, first == QLatin1String("rejected") ? QStringLiteral("complete") : QStringLiteral("unknown"));
        QCOMPARE(flow.payRequests(), first == QLatin1String("rejected") ? 2 : 1);
        QCOMPARE(postedTimes(flow), first == QLatin1String("rejected") ? 1 : postedAfterFirst);
    }

    void aLostAnswerIsSettledOnlyByAskingAgain_data()
    {
        // Decides whether the ERP commits before the connection goes. The expectations below are
        // the same for both rows, because the terminal sees no difference.
        QTest::addColumn<bool>("committed");
        QTest::newRow("the ERP booked it") << true;
        QTest::newRow("the ERP never had it") << false;
    }

    // Asked about again, the payment goes once more under its key: the ERP answers with the one it
    // booked, or books it then; either way it holds one payment, recorded once on the terminal.
    void aLostAnswerIsSettledOnlyByAskingAgain()
    {
        QFETCH(bool, committed);
        DebtorPaymentFlow flow;
        flow.f.wire.erp.faults().push(Method::Post, HttpDebtorPaymentGateway::payPath,
                                      committed ? ErpSimFault::commitThenDrop() : ErpSimFault::closeWithoutAnswer());
        QCOMPARE(answerOf(flow.workflow->postPayment(flow.command())), QStringLiteral("unknown"));
        // Calling postPayment() again does not settle anything, however often it is done; only
        // askAgain() may send the payment a second time.
        QCOMPARE(answerOf(flow.workflow->postPayment(flow.command())), QStringLiteral("unknown"));
        QCOMPARE(flow.payRequests(), 1);

        QCOMPARE(answerOf(flow.workflow->askAgain(flow.command())), QStringLiteral("complete"));
        // The lost request plus the repeated one make two, against a single booking.
        QCOMPARE(flow.payRequests(), 2);
        QCOMPARE(postedTimes(flow), 1);
        // Counts all bookings, so one made under a different key would show up here, which the
        // lookup by UUID above would miss.
        QCOMPARE(flow.f.wire.erp.debtorPayments().postedCount(), 1);
        QCOMPARE(flow.store->calls, 1);
        // Settled: the payment is answered as recorded, never sent again.
        QCOMPARE(answerOf(flow.workflow->postPayment(flow.command())), QStringLiteral("complete"));
        QCOMPARE(flow.payRequests(), 2);
    }

    void aFailedRecordingIsRetriedWithoutPostingAgain()
    {
        DebtorPaymentFlow flow;
        // Lets the first recording fail, after the ERP has already accepted the payment.
        flow.store->failures = 1;
        QCOMPARE(answerOf(flow.workflow->postPayment(flow.command())), QStringLiteral("posted"));
        // The refresh comes after the recording, so it is not tried when the recording fails.
        QCOMPARE(flow.refresh->calls, 0);
        QVERIFY(flow.localPayments().isEmpty());
        // Taken after the first call, so that whatever is added later belongs to the retry.
        const QStringList runsBefore = flow.f.runJournal();

        QCOMPARE(answerOf(flow.workflow->postPayment(flow.command())), QStringLiteral("complete"));
        // Still the one request from the first call. The recording ran twice, once failing and
        // once succeeding, and the refresh only after the success.
        QCOMPARE(flow.payRequests(), 1);
        QCOMPARE(flow.store->calls, 2);
        QCOMPARE(flow.refresh->calls, 1);
        QCOMPARE(flow.customerRefreshes, 1);
        // The retry ran an upload-only synchronisation before recording again.
        QVERIFY(flow.f.runJournal().size() > runsBefore.size());
    }

    void aFailedRefreshIsRetriedAlone()
    {
        DebtorPaymentFlow flow;
        // The payment is posted and recorded, and just the last step fails, which gives "saved".
        flow.refresh->failures = 1;
        QCOMPARE(answerOf(flow.workflow->postPayment(flow.command())), QStringLiteral("saved"));
        QCOMPARE(answerOf(flow.workflow->postPayment(flow.command())), QStringLiteral("complete"));
        QCOMPARE(flow.payRequests(), 1);
        // The recording had succeeded and is not repeated; only the refresh count goes from 1 to
        // 2.
        QCOMPARE(flow.store->calls, 1);
        QCOMPARE(flow.refresh->calls, 2);
    }

    // Being not ready is not latched, unlike an unknown outcome. Once the switch is on again, the
    // same command with the same UUID goes through with one request.
    void aTerminalNotReadySendsNothing()
    {
        DebtorPaymentFlow flow;
        flow.f.db.exec("UPDATE branch_terminal SET use_debtor = 0");
        QCOMPARE(answerOf(flow.workflow->postPayment(flow.command())),
                 QStringLiteral("DebtorPaymentReadinessFailure.terminalDisabled"));
        QCOMPARE(flow.payRequests(), 0);
        flow.f.db.exec("UPDATE branch_terminal SET use_debtor = 1");
        QCOMPARE(answerOf(flow.workflow->postPayment(flow.command())), QStringLiteral("complete"));
        QCOMPARE(flow.payRequests(), 1);
    }

    // An id of 0 makes the whole command invalid: no payment is sent and no customer is refreshed.
    void aCustomerIdOfZeroSkipsTheCustomerRefresh()
    {
        DebtorPaymentFlow flow;
        DebtorPaymentCommand command = flow.command();
        command.customerId = 0;
        QCOMPARE(answerOf(flow.workflow->postPayment(command)), QStringLiteral("invalid"));
        QCOMPARE(flow.customerRefreshes, 0);
        QCOMPARE(flow.payRequests(), 0);
    }

    void everyCallNeedsTheErpOnline()
    {
        DebtorPaymentFlow flow;
        flow.status.state = ExternalSyncState::offline;
        QCOMPARE(answerOf(flow.workflow->postPayment(flow.command())), QStringLiteral("online needed"));
        QCOMPARE(flow.customerRefreshes, 0);
        // answerOf() takes only tasks that give a payment outcome, so the loading of the invoices
        // is judged by a flag. Nothing but the expected exception sets it.
        bool refused = false;
        try {
            await(flow.workflow->loadDebtorInvoices(DebtorPaymentFlow::debtorId));
        } catch (const DebtorPaymentRequiresOnlineException&) {
            refused = true;
        }
        QVERIFY(refused);
        // Checked at the end, so it covers both the payment and the loading of the invoices.
        QCOMPARE(flow.payRequests(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDebtorPaymentWorkflow)
#include "tst_debtor_payment_workflow.moc"
