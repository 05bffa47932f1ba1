// The debtor return workflow against erp-sim: which requests it refuses before anything is sent,
// the amounts it expects in proportion of the quantity, one post per transaction UUID (joined
// calls, retries after an unknown outcome or a failed refresh), and the ERP's own refusal of a
// quantity a return already took back.

#include "debtor_return_wire.h"

#include "features/transactions/domain/return_failures.h"
#include "support/await.h"
#include "support/decimal.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/transactions/returns_state.h"

#include <QtTest>

using namespace valtora;
using namespace valtora::test::debtorreturns;
using valtora::test::await;
using valtora::test::dec;

namespace {

ReturnInvoiceLine line(qint64 id, const char* quantity, const char* total)
{
    ReturnInvoiceLine line;
    line.lineId = id;
    line.originalInvoiceDetNo = QStringLiteral("D%1").arg(id);
    line.quantity = dec(quantity);
    line.lineTotalAt = dec(total);
    return line;
}

// A debtor invoice of three lines: 1 (2 for 100.00), 2 (1 for 50.00), 3 (3 for 100.00).
ReturnInvoice memoryInvoice()
{
    ReturnInvoice invoice;
    invoice.invoiceId = invoiceId;
    invoice.originalInvoiceNo = QString::fromLatin1(invoiceNo);
    // Lower case with a trailing blank, so the tests built on this invoice also run with a type
    // that is not in the plain form DRS.
    invoice.invoiceType = QStringLiteral("drs ");
    invoice.customerId = customerId;
    invoice.branchId = 10;
    invoice.lines = {line(1, "2", "100"), line(2, "1", "50"), line(3, "3", "100")};
    return invoice;
}

// A null text gives no quantity, which means whole lines. An empty text is not the same: the
// callers that read an empty column turn it into nullopt themselves before they get here.
std::optional<Decimal> quantityOf(const char* text)
{
    return text ? std::optional<Decimal>(dec(text)) : std::nullopt;
}

// Turns refusal and acceptance into one string, so a data row can compare either with a single
// QCOMPARE. Only InvalidReturnException is caught; an exception of another type leaves the helper
// and fails the test instead of passing for a refusal.
QString failedField(const std::function<void()>& action)
{
    try {
        action();
    } catch (const InvalidReturnException& e) {
        return e.failedField();
    }
    return QStringLiteral("<accepted>");
}

// Runs the task to its end and hands back the expected failure as a copy, so that its number,
// cause or result can be read after the catch. An empty optional means the task succeeded; a
// failure of another type is not swallowed but goes on to the test.
template <typename Failure> std::optional<Failure> failureOf(QCoro::Task<ReturnResult> task)
{
    try {
        await(std::move(task));
    } catch (const Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

} // namespace

class TestDebtorReturnWorkflow : public QObject {
    Q_OBJECT

private slots:
    void selectionRule_data()
    {
        QTest::addColumn<QList<qint64>>("lines");
        QTest::addColumn<QString>("quantity"); // empty: none
        QTest::addColumn<bool>("zeroLine");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one on two lines") << QList<qint64>{1, 2} << "1" << false << true;
        QTest::newRow("three places") << QList<qint64>{1} << "1.005" << false << false;
        QTest::newRow("1.5 exceeds the smaller line") << QList<qint64>{1, 2} << "1.5" << false << false;
        QTest::newRow("1.5 fits the larger line") << QList<qint64>{1} << "1.5" << false << true;
        QTest::newRow("zero") << QList<qint64>{1} << "0" << false << false;
        QTest::newRow("negative") << QList<qint64>{1} << "-1" << false << false;
        QTest::newRow("whole lines without quantity") << QList<qint64>{1, 2, 3} << "" << false << true;
        QTest::newRow("a line of quantity 0 spoils all") << QList<qint64>{1, 4} << "" << true << false;
        QTest::newRow("a foreign id spoils all") << QList<qint64>{1, 99} << "1" << false << false;
        QTest::newRow("nothing selected") << QList<qint64>{} << "1" << false << false;
    }

    void selectionRule()
    {
        QFETCH(QList<qint64>, lines);
        QFETCH(QString, quantity);
        QFETCH(bool, zeroLine);
        QFETCH(bool, accepted);
        ReturnInvoice invoice = memoryInvoice();
        if (zeroLine) invoice.lines.append(line(4, "0", "10"));
        const ReturnCommand command =
            DebtorReturnWire::command(std::set<qint64>(lines.begin(), lines.end()),
                                      quantity.isEmpty() ? std::nullopt : quantityOf(quantity.toLatin1().constData()));
        // All refusals here name the same field, whether the quantity or a line id is at fault, so
        // the rows tell apart accepted and refused but not the reason.
        QCOMPARE(failedField([&] { OnlineDebtorReturnWorkflow::validateCommand(command, invoice); }),
                 accepted ? QStringLiteral("<accepted>") : QStringLiteral("debtor_return.selection"));
    }

    void invoiceRule_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("customer");
        QTest::addColumn<bool>("accepted");
        // The type is matched without regard to case and surrounding blanks: " drs" counts as DRS.
        QTest::newRow("DRS with customer") << " drs" << customerId << true;
        // Customer 0 stands for no debtor, so there is no account to credit and the invoice is
        // refused even with the right type.
        QTest::newRow("walk-in") << "DRS" << qint64(0) << false;
        QTest::newRow("normal invoice") << "INV" << customerId << false;
    }

    void invoiceRule()
    {
        QFETCH(QString, type);
        QFETCH(qint64, customer);
        QFETCH(bool, accepted);
        ReturnInvoice invoice = memoryInvoice();
        invoice.invoiceType = type;
        invoice.customerId = customer;
        QCOMPARE(failedField([&] { OnlineDebtorReturnWorkflow::validateInvoice(invoice); }),
                 accepted ? QStringLiteral("<accepted>") : QStringLiteral("debtor_invoice"));
    }

    void provisionalTotalIsInProportion_data()
    {
        QTest::addColumn<QList<qint64>>("lines");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("total");
        QTest::newRow("1 of 3 for 100.00") << QList<qint64>{3} << "1"
                                           << "33.33";
        QTest::newRow("2 of 3 for 100.00") << QList<qint64>{3} << "2"
                                           << "66.67";
        QTest::newRow("1 of each") << QList<qint64>{1, 2, 3} << "1"
                                   << "133.33";
        QTest::newRow("whole lines") << QList<qint64>{1, 3} << ""
                                     << "200";
    }

    void provisionalTotalIsInProportion()
    {
        QFETCH(QList<qint64>, lines);
        QFETCH(QString, quantity);
        QFETCH(QString, total);
        ReturnCommand command =
            DebtorReturnWire::command(std::set<qint64>(lines.begin(), lines.end()),
                                      quantity.isEmpty() ? std::nullopt : quantityOf(quantity.toLatin1().constData()));
        // The provisional result repeats the return number held by the command, so the number must
        // be set before the call.
        command.returnInvoiceNo = QStringLiteral("INVJHB2Z-000001");
        const ReturnResult provisional = OnlineDebtorReturnWorkflow::provisionalResult(memoryInvoice(), command);
        QCOMPARE(provisional.totalAt, dec(total.toLatin1().constData()));
        QCOMPARE(provisional.invoiceNo, QStringLiteral("INVJHB2Z-000001"));
        // No ERP id exists before the post, so the provisional result carries 0; a posted return
        // has an id above 0.
        QCOMPARE(provisional.invoiceId, 0);
    }

    // The posted return must name the invoice's customer, read as a whole number from its text as
    // the gateway's check reads it: the ERP that posted "301" holds the return of customer 301.
    void snapshotCustomer_data()
    {
        QTest::addColumn<QString>("header"); // the snapshot's header as JSON; empty: no snapshot
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the same integer") << R"({"customer_id": 301})" << true;
        QTest::newRow("another customer") << R"({"customer_id": 302})" << false;
        QTest::newRow("the number as text") << R"({"customer_id": "301"})" << true;
        QTest::newRow("the number as text with blanks") << R"({"customer_id": " 301 "})" << true;
        QTest::newRow("another customer as text") << R"({"customer_id": "302"})" << false;
        QTest::newRow("a text that is no number") << R"({"customer_id": "301a"})" << false;
        // The JSON parser keeps 301.0 as a floating-point number, and that is refused although its
        // value equals 301. Only an integer or a text holding one will do.
        QTest::newRow("a fraction") << R"({"customer_id": 301.0})" << false;
        QTest::newRow("no customer") << R"({"invoice_no": "INVJHB2Z-000001"})" << false;
        QTest::newRow("no header") << "" << false;
    }

    void snapshotCustomer()
    {
        QFETCH(QString, header);
        QFETCH(bool, accepted);
        ReturnResult result;
        // For an empty column postedSnapshot stays unset, which is a different case from a
        // snapshot whose header lacks the customer. Both are refused.
        if (!header.isEmpty()) {
            result.postedSnapshot = nlohmann::ordered_json::object();
            (*result.postedSnapshot)["header"] = nlohmann::ordered_json::parse(header.toStdString());
        }
        try {
            OnlineDebtorReturnWorkflow::validateSnapshotCustomer(memoryInvoice(), result);
            QVERIFY(accepted);
        } catch (const InvalidReturnException& e) {
            QVERIFY2(!accepted, qPrintable(e.text()));
            // The text is the same for a wrong, missing or unreadable customer, and it does not
            // repeat the number that was found.
            QCOMPARE(e.text(), QStringLiteral("snapshot.customer_id: expected=original debtor customer; "
                                              "actual=different customer"));
        }
    }

    // Equal requests must give equal text, or a plain retry would look like a changed one. The
    // quantity loses its trailing zero, 1.50 becoming 1.5, and the line ids come out in ascending
    // order, {3, 1} becoming 1,3. A missing quantity is written as null, so whole lines differ
    // from any number.
    void signatureNamesWhatARetryMustRepeat()
    {
        ReturnCommand command = DebtorReturnWire::command({3, 1}, dec("1.50"));
        QCOMPARE(OnlineDebtorReturnWorkflow::signature(memoryInvoice(), command),
                 QStringLiteral("INVJHB2Z000061|301|10|20|10|12|SHIFT-JHB-2-0007|1.5|1,3"));
        command.returnQuantity.reset();
        QVERIFY(OnlineDebtorReturnWorkflow::signature(memoryInvoice(), command).contains(QLatin1String("|null|1,3")));
    }

    void postsOnceRecordsAndRefreshes()
    {
        DebtorReturnWire wire;
        const ReturnInvoice invoice = wire.invoice();
        const ReturnCommand command = DebtorReturnWire::command({61}, dec("1"));
        const ReturnResult result = await(wire.workflow.processReturn(command, invoice));

        QCOMPARE(result.totalAt, dec("33.33"));
        QVERIFY(result.invoiceId > 0);
        QCOMPARE(wire.completeSales(), 1);
        QCOMPARE(wire.recordedReturns(command.transactionUuid), 1);
        // 170 less 33.33 is 136.67. QCOMPARE compares doubles with a small tolerance, so the two
        // need not agree to the last bit.
        QCOMPARE(wire.erpBalance(), 170 - 33.33);
        QCOMPARE(wire.customerRefreshes, 1);
        QCOMPARE(wire.guardRuns, 1);
        QCOMPARE(wire.refresh.commands.size(), 1);
        QCOMPARE(wire.refresh.commands.front().returnInvoiceNo, std::optional<QString>(result.invoiceNo));

        // Handed in again: answered at once, nothing posted or refreshed again.
        const ReturnResult again = await(wire.workflow.processReturn(command, invoice));
        QCOMPARE(again, result);
        QCOMPARE(wire.completeSales(), 1);
        QCOMPARE(wire.refresh.commands.size(), 1);
        QCOMPARE(wire.guardRuns, 1);

        // Still online only.
        wire.status.state = ExternalSyncState::offline;
        // The command is already recorded and was answered from that a moment ago, yet offline it
        // is refused as well: the connection is checked before a finished return is answered.
        QVERIFY(failureOf<DebtorReturnRequiresOnlineException>(wire.workflow.processReturn(command, invoice)));

        // The ERP now offers what is left of the line, its total in proportion.
        wire.status.state = ExternalSyncState::online;
        const ReturnInvoice after = wire.invoice();
        // Of the 3 pieces 2 are left, and of the 100.00 what the return did not take: 100.00 -
        // 33.33 = 66.67.
        QCOMPARE(after.lines.front().quantity, dec("2"));
        QCOMPARE(after.lines.front().lineTotalAt, dec("66.67"));
    }

    void theErpRefusesMoreThanIsLeft()
    {
        DebtorReturnWire wire;
        const ReturnInvoice invoice = wire.invoice();
        await(wire.workflow.processReturn(DebtorReturnWire::command({62}, dec("2")), invoice));
        QCOMPARE(wire.erpBalance(), 120.0);

        // The stale lookup still offers line R2; the ERP knows nothing of it is left.
        const ReturnCommand second =
            DebtorReturnWire::command({62}, dec("1"), QStringLiteral("0b9a8c7d-6e5f-4a3b-9c2d-1e0f9a8b7c6d"));
        // The old invoice still shows 2 pieces, so the workflow's own selection rule lets the
        // command through and the refusal comes from the ERP, at the stage onlinePost. The second
        // command needs another UUID; under the first one it would count as a changed request.
        const auto refused = failureOf<ReturnOperationException>(wire.workflow.processReturn(second, invoice));
        QVERIFY(refused);
        QCOMPARE(refused->stage(), ReturnFailureStage::onlinePost);
        QCOMPARE(wire.erpBalance(), 120.0);
        QCOMPARE(wire.erp.returns().postedCount(), 1);
        // A fresh lookup no longer offers the line.
        const ReturnInvoice after = wire.invoice();
        for (const ReturnInvoiceLine& line : after.lines)
            QVERIFY(line.lineId != 62);
    }

    void changedRequestUnderTheSameUuidIsRefusedFirst()
    {
        DebtorReturnWire wire;
        const ReturnInvoice invoice = wire.invoice();
        // Even an attempt refused for being offline ties the UUID to its request. The second
        // command, with 2 instead of 1, therefore fails on transaction_uuid.request and not on the
        // connection, which shows that the request is compared before the online check.
        wire.status.state = ExternalSyncState::offline;
        QVERIFY(failureOf<DebtorReturnRequiresOnlineException>(
            wire.workflow.processReturn(DebtorReturnWire::command({61}, dec("1")), invoice)));
        const auto refused = failureOf<InvalidReturnException>(
            wire.workflow.processReturn(DebtorReturnWire::command({61}, dec("2")), invoice));
        QVERIFY(refused);
        QCOMPARE(refused->failedField(), QStringLiteral("transaction_uuid.request"));
        QCOMPARE(wire.customerRefreshes, 0);
        QCOMPARE(wire.completeSales(), 0);
    }

    void aSecondCallJoinsTheOneInFlight()
    {
        DebtorReturnWire wire;
        const ReturnInvoice invoice = wire.invoice();
        const ReturnCommand command = DebtorReturnWire::command({61, 62}, dec("1"));
        QCoro::Task<ReturnResult> first = wire.workflow.processReturn(command, invoice);
        // A QCoro task starts running when it is called, so the first call is already under way
        // here. Awaiting it before making the second call would test the answer for a finished
        // return, not the joining of one in flight.
        QCoro::Task<ReturnResult> second = wire.workflow.processReturn(command, invoice);
        const ReturnResult a = await(std::move(first));
        const ReturnResult b = await(std::move(second));
        QCOMPARE(a, b);
        // One piece of each line: 100.00 / 3 = 33.33 and 50.00 / 2 = 25.00.
        QCOMPARE(a.totalAt, dec("58.33"));
        QCOMPARE(wire.completeSales(), 1);
        QCOMPARE(wire.customerRefreshes, 1);
        QCOMPARE(wire.refresh.commands.size(), 1);
    }

    void anUnknownOutcomeIsSettledWithoutPostingAgain()
    {
        HttpTimeouts timeouts;
        DebtorReturnWire wire(timeouts);
        const ReturnInvoice invoice = wire.invoice();
        const ReturnCommand command = DebtorReturnWire::command({61}, dec("2"));
        // The ERP posts it only once its posted return was asked for twice.
        wire.erp.returns().postNextLater(2);
        const auto first =
            failureOf<DebtorReturnOutcomeUnknownException>(wire.workflow.processReturn(command, invoice));
        QVERIFY(first);
        // The number reserved for the return travels in the exception. It has to stay the same
        // through every retry, since the posted return is looked up and finally recorded under it.
        QVERIFY(!first->returnInvoiceNo().isEmpty());

        const auto still =
            failureOf<DebtorReturnOutcomeUnknownException>(wire.workflow.processReturn(command, invoice));
        QVERIFY(still);
        QCOMPARE(still->returnInvoiceNo(), first->returnInvoiceNo());
        QCOMPARE(wire.recordedReturns(command.transactionUuid), 0);
        // The post left no answer to keep; the failed look for the posted return keeps what failed,
        // for the log and the cashier's text.
        QVERIFY(first->cause().isNone());
        QVERIFY(!still->cause().isNone());
        QVERIFY2(QString::fromUtf8(still->what()).contains(still->cause().text), still->what());
        // The conversion to a plain value must keep both the number and the cause.
        const ReturnFailure value = returnFailure(*still);
        QCOMPARE(value.kind, ReturnFailure::Kind::outcomeUnknown);
        QCOMPARE(value.returnInvoiceNo, std::optional<QString>(first->returnInvoiceNo()));
        QCOMPARE(value.cause, still->cause());

        const ReturnResult result = await(wire.workflow.processReturn(command, invoice));
        QCOMPARE(result.invoiceNo, first->returnInvoiceNo());
        QCOMPARE(result.totalAt, dec("66.67"));
        // Three calls made one post: the later two only asked the ERP for the posted return. A
        // post on each retry could have taken the goods back more than once.
        QCOMPARE(wire.completeSales(), 1);
        QCOMPARE(wire.erp.returns().postedCount(), 1);
        QCOMPARE(wire.recordedReturns(command.transactionUuid), 1);
        // The customer was refreshed before the first post only.
        QCOMPARE(wire.customerRefreshes, 1);
    }

    // The till was killed after the ERP took the return and before the number reserved for it was
    // kept with the command. The next start hands the command in without a number, so the workflow
    // reserves another; the ERP answers that it holds the return (by its UUID) under the first. The
    // return is then read back under the ERP's number and recorded once.
    void aReturnTheErpHoldsUnderAnEarlierNumberIsRecordedUnderIt()
    {
        DebtorReturnWire wire;
        const ReturnInvoice invoice = wire.invoice();
        const ReturnCommand command = DebtorReturnWire::command({61}, dec("2"));
        // The ERP commits the return and then drops the connection, so the terminal cannot tell
        // this from a post that never arrived.
        wire.erp.faults().push(erpsim::Method::Post, QString(erpsim::routes::invoiceCompleteSale),
                               erpsim::ErpSimFault::commitThenDrop());
        const auto lost = failureOf<DebtorReturnOutcomeUnknownException>(wire.workflow.processReturn(command, invoice));
        QVERIFY(lost);

        // What the till keeps in memory ends with it: the number it reserved too.
        SqliteLocalTransactionRepository repository(wire.terminal.database(), wire.clock);
        ScriptedTillSync sync;
        // Shares the terminal's database, the gateway and the ERP with the first workflow but none
        // of its memory, which is what a restart leaves. The command is const and still has no
        // return number.
        OnlineDebtorReturnWorkflow restarted(repository, wire.status, wire.gateway, wire.refresh, sync);
        const auto unknown = failureOf<DebtorReturnOutcomeUnknownException>(restarted.processReturn(command, invoice));
        QVERIFY(unknown);
        // The outcome is still unknown after this call, but the exception already names the number
        // the ERP holds, not the one newly reserved.
        QCOMPARE(unknown->returnInvoiceNo(), lost->returnInvoiceNo());
        const ReturnResult result = await(restarted.processReturn(command, invoice));
        QCOMPARE(result.invoiceNo, lost->returnInvoiceNo());
        // The ERP's returns are counted here, not the posts: the restarted workflow does post
        // again, and the ERP must not take the return a second time.
        QCOMPARE(wire.erp.returns().postedCount(), 1);
        QCOMPARE(wire.recordedReturns(command.transactionUuid), 1);
    }

    void aFailedRefreshIsRetriedAlone()
    {
        DebtorReturnWire wire;
        const ReturnInvoice invoice = wire.invoice();
        const ReturnCommand command = DebtorReturnWire::command({63}, dec("1"));
        // Only the first refresh fails. By then the return is posted and recorded, so the
        // exception carries the finished result and the retry has nothing left to do but refresh.
        wire.refresh.failuresLeft = 1;
        const auto failed = failureOf<OnlineReturnPersistenceException>(wire.workflow.processReturn(command, invoice));
        QVERIFY(failed);
        QCOMPARE(failed->stage(), ReturnFailureStage::refresh);
        QCOMPARE(failed->result().totalAt, dec("20"));

        const ReturnResult result = await(wire.workflow.processReturn(command, invoice));
        QCOMPARE(result, failed->result());
        // The failed refresh counts too: one failed and one successful attempt make two, while
        // post, guard and customer refresh stay at one.
        QCOMPARE(wire.refresh.commands.size(), 2);
        QCOMPARE(wire.completeSales(), 1);
        QCOMPARE(wire.guardRuns, 1);
        QCOMPARE(wire.customerRefreshes, 1);
        QCOMPARE(wire.recordedReturns(command.transactionUuid), 1);
    }

    void lookupAndAuthorisationAreOnlineOnly()
    {
        DebtorReturnWire wire;
        const ReturnInvoice invoice = wire.invoice();
        await(wire.workflow.authoriseReturn(invoice, QStringLiteral("4826")));
        bool refused = false;
        try {
            await(wire.workflow.authoriseReturn(invoice, QStringLiteral("1111")));
        } catch (const std::exception&) {
            // Any exception counts as a refusal, as the test does not pin down its type.
            refused = true;
        }
        QVERIFY(refused);
        wire.status.state = ExternalSyncState::offline;
        QVERIFY_THROWS_EXCEPTION(DebtorReturnRequiresOnlineException,
                                 await(wire.workflow.findReturnInvoice(QString::fromLatin1(invoiceNo))));
        // The code is the one accepted above, so this refusal comes from the connection and not
        // from the code.
        QVERIFY_THROWS_EXCEPTION(DebtorReturnRequiresOnlineException,
                                 await(wire.workflow.authoriseReturn(invoice, QStringLiteral("4826"))));
    }
};

// Runs the tests under a QCoreApplication, which gives the awaited tasks an event loop without
// needing a display. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestDebtorReturnWorkflow)
#include "tst_debtor_return_workflow.moc"
