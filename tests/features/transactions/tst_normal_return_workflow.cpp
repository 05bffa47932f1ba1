// The normal return workflow against erp-sim with the real repository and gateway: one post per
// transaction UUID whatever fails and however often the cashier retries; a retry resumes at the
// first stage not done; an unknown outcome is settled by fetching the posted return, never by
// posting again; and a changed request under the same UUID is refused before any request.

#include "return_workflow_wire.h"
#include "transaction_database.h"

#include "features/transactions/domain/return_failures.h"
#include "support/await.h"
#include "support/decimal.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/erp_simulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <functional>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test::returns;
using test::await;
using test::dec;

namespace {

// The single transaction UUID used throughout: erp-sim's posted returns and the terminal's
// recorded returns are both looked up by it.
const QString theUuid = QString::fromLatin1(uuid);

// Awaits the task to its end and returns the failure only if it matches the type asked for.
// Success and any other std::exception both give nullopt, so a QVERIFY on the result fails in
// either case. An exception not derived from std::exception passes through to the caller.
template <typename Failure> std::optional<Failure> failureOf(QCoro::Task<ReturnResult> task)
{
    try {
        await(std::move(task));
    } catch (const Failure& failure) {
        return failure;
    } catch (const std::exception& other) {
        // The warning tells a reader of the test output which failure came instead, since the
        // nullopt alone does not say.
        qWarning("another failure: %s", other.what());
        return std::nullopt;
    }
    qWarning("the return succeeded");
    return std::nullopt;
}

// The posted return as erp-sim answers posted-by-number, with `change` applied to it.
QByteArray postedAnswer(WorkflowWire& wire, const std::function<void(QJsonObject&)>& change)
{
    // The ERP must already hold the return when this is called, because the result is dereferenced
    // without a check. Callers therefore run the post first, with a fault that commits or with a
    // post that is accepted.
    const auto posted = wire.erp.returns().posted(theUuid);
    QJsonObject answer{{"success", true},
                       {"header", posted->header},
                       {"details", posted->details},
                       {"payments", posted->payments},
                       {"creditNote", QJsonValue()}};
    // The change runs last, on the complete answer, so it can replace a value deep inside it or
    // remove a whole part such as the header.
    change(answer);
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// QJsonObject::value returns a copy, so the edited header has to be inserted again or the change
// would be lost. If the answer has no header, toObject gives an empty object and the answer gains
// a header holding just this key.
void setHeader(QJsonObject& answer, const char* key, const QJsonValue& value)
{
    QJsonObject header = answer.value("header").toObject();
    header.insert(QString::fromLatin1(key), value);
    answer.insert("header", header);
}

// Captures the returns log.
struct ReturnsLog {
    // Installing the handler and clearing the lines on construction means the capture starts here:
    // whatever was logged while the test set itself up is not counted.
    ReturnsLog()
    {
        previous = qInstallMessageHandler(&ReturnsLog::handle);
        lines().clear();
    }
    // Puts the earlier handler back when the test leaves its scope, including the early return of
    // a failed QVERIFY or QCOMPARE.
    ~ReturnsLog() { qInstallMessageHandler(previous); }
    // Static because a Qt message handler is a plain function without an object to write to. All
    // instances share this list, so two of them alive at once would mix their lines.
    static QStringList& lines()
    {
        static QStringList all;
        return all;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Keeps only critical messages of the returns category. Everything else is dropped and
        // nothing is passed on to the previous handler, so warnings, including those of failureOf,
        // do not show in the output while a ReturnsLog is alive.
        if (type == QtCriticalMsg && context.category &&
            QLatin1String(context.category) == QLatin1String("valtora_pos.returns"))
            lines().append(message);
    }
    QtMessageHandler previous = nullptr;
};

using Change = std::function<void(ReturnCommand&)>;
using Answer = std::function<void(QJsonObject&)>;

} // namespace

// addColumn and QFETCH carry these std::function types through QVariant, which needs them known as
// metatypes. The macro specialises a Qt template, so it has to stand outside the anonymous
// namespace.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Answer)

class TestNormalReturnWorkflow : public QObject {
    Q_OBJECT

private slots:
    // Each test builds its own WorkflowWire, whose invoice counter starts at 1. One return takes
    // INVJHB2Z-000001 and moves the counter to 2, so a counter of 2 at the end of a test means
    // that exactly one number was reserved.
    void returnIsNumberedPostedRecordedAndTheCustomerRefreshedAround()
    {
        WorkflowWire wire(3301);
        const ReturnInvoice invoice = wire.invoice();
        const ReturnResult result = await(wire.workflow.processReturn(WorkflowWire::refund(), invoice));

        const auto posted = wire.erp.returns().posted(theUuid);
        QVERIFY(posted);
        QCOMPARE(result.invoiceNo, QStringLiteral("INVJHB2Z-000001"));
        QCOMPARE(posted->invoiceNo, result.invoiceNo);
        // The result states the total as a positive 150, while the header the ERP holds for the
        // same refund carries -150.
        QCOMPARE(result.totalAt, dec("150"));
        QCOMPARE(result.authoriserName, std::optional<QString>(QStringLiteral("Pieter Botha")));
        QVERIFY(result.invoiceId > 0);
        QCOMPARE(wire.recordedReturns(theUuid), 1);
        QCOMPARE(wire.nextInvoiceCounter(), 2);
        QCOMPARE(wire.onHand(firstProductId), 7);
        QCOMPARE(wire.onHand(secondProductId), 9);
        QCOMPARE(wire.refreshed, (QList<qint64>{3301, 3301}));

        // Done: any later call with the same command answers the same return without a request.
        const int requests = wire.requests();
        QCOMPARE(await(wire.workflow.processReturn(WorkflowWire::refund(), invoice)), result);
        QCOMPARE(wire.requests(), requests);
        QCOMPARE(wire.refreshed.size(), 2);
    }

    // With customer id 0 there is nobody to refresh, neither before the post nor after the
    // recording. The second call must still find the return done and answer it without another
    // post.
    void walkInReturnRefreshesNoCustomer()
    {
        WorkflowWire wire(0);
        const ReturnInvoice invoice = wire.invoice();
        const ReturnResult result = await(wire.workflow.processReturn(WorkflowWire::refund(), invoice));
        QVERIFY(wire.refreshed.isEmpty());
        QCOMPARE(await(wire.workflow.processReturn(WorkflowWire::refund(), invoice)), result);
        QCOMPARE(wire.completeSales(), 1);
    }

    void doublePressPostsOnceAndBothAnswerTheSameReturn()
    {
        WorkflowWire wire(3301);
        const ReturnInvoice invoice = wire.invoice();
        // Both calls are made before either is awaited. A QCoro task runs at once up to its first
        // suspension, so the second call arrives while the first is still under way and has to
        // join it instead of starting a return of its own.
        auto first = wire.workflow.processReturn(WorkflowWire::refund(), invoice);
        auto second = wire.workflow.processReturn(WorkflowWire::refund(), invoice);
        const ReturnResult one = await(std::move(first));
        const ReturnResult two = await(std::move(second));
        QCOMPARE(one, two);
        QCOMPARE(wire.completeSales(), 1);
        QCOMPARE(wire.erp.returns().posted(theUuid)->posts, 1);
        QCOMPARE(wire.recordedReturns(theUuid), 1);
        QCOMPARE(wire.nextInvoiceCounter(), 2);
    }

    void joinedCallSharesTheFailure()
    {
        WorkflowWire wire;
        const ReturnInvoice invoice = wire.invoice();
        // Just one 422 is queued. If the second call made its own post, it would meet no fault and
        // succeed, so its failure together with the single post shows that it shared the first
        // call's outcome.
        wire.erp.faults().push(Method::Post, QString(routes::invoiceCompleteSale), ErpSimFault::respond(422));
        auto first = wire.workflow.processReturn(WorkflowWire::refund(), invoice);
        auto second = wire.workflow.processReturn(WorkflowWire::refund(), invoice);
        QVERIFY(failureOf<ReturnOperationException>(std::move(first)));
        QVERIFY(failureOf<ReturnOperationException>(std::move(second)));
        QCOMPARE(wire.completeSales(), 1);
    }

    // In both rows the ERP has kept the return before the answer goes wrong, so the till cannot
    // tell from the answer whether the post took effect.
    void unknownOutcomeIsSettledByTheFetchedReturnWithoutPostingAgain_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("answer lost after the commit") << 0;
        QTest::newRow("server error after the commit") << 1;
    }

    void unknownOutcomeIsSettledByTheFetchedReturnWithoutPostingAgain()
    {
        QFETCH(int, fault);
        WorkflowWire wire(3301);
        const ReturnInvoice invoice = wire.invoice();
        wire.erp.faults().push(Method::Post, QString(routes::invoiceCompleteSale),
                               fault == 0 ? ErpSimFault::commitThenDrop() : ErpSimFault::commitThenRespond(502));
        ReturnsLog log;
        const auto unknown = failureOf<OnlineReturnOutcomeUnknownException>(
            wire.workflow.processReturn(WorkflowWire::refund(), invoice));
        QVERIFY(unknown);
        QCOMPARE(unknown->returnInvoiceNo(), QStringLiteral("INVJHB2Z-000001"));
        // One failed call writes one line, even though the failure passes through several stages
        // of handling on its way to the caller.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().startsWith(
                     QStringLiteral("stage=onlinePost; sourceInvoice=INVJHB2Z000041; returnInvoice=INVJHB2Z-000001; "
                                    "transactionUuid=%1; type=refund; branch=10; terminal=2; error=ERP return outcome "
                                    "unconfirmed: INVJHB2Z-000001")
                         .arg(theUuid)),
                 qPrintable(log.lines().first()));
        // The check above compares only the start of the line, so this one looks through the whole
        // of it, including the part after the error text.
        QVERIFY(!log.lines().first().contains(QStringLiteral("4826")));
        QCOMPARE(wire.recordedReturns(theUuid), 0);

        // The same workflow object remembers that its post has an unknown outcome, so this call
        // fetches the posted return by number and records it. The count of posts therefore stays
        // at 1.
        const ReturnResult result = await(wire.workflow.processReturn(WorkflowWire::refund(), invoice));
        QCOMPARE(wire.completeSales(), 1);
        QCOMPARE(wire.erp.returns().posted(theUuid)->posts, 1);
        QCOMPARE(result.invoiceNo, QStringLiteral("INVJHB2Z-000001"));
        QCOMPARE(wire.recordedReturns(theUuid), 1);
        QCOMPARE(wire.nextInvoiceCounter(), 2);
        // A recovered return carries no authoriser: the acknowledgement that named one was lost.
        QCOMPARE(result.authoriserName, std::nullopt);
        // Refreshed before the first post and after the recording; not again before the recovery.
        QCOMPARE(wire.refreshed, (QList<qint64>{3301, 3301}));
    }

    // The till stops after the ERP's answer to a return was lost. The next start hands the same
    // command in again to a new workflow, with the number reserved for it then: the ERP keeps the
    // return once, the terminal records it once under that number and reserves no other.
    void anUnknownOutcomeIsSettledAfterARestartUnderTheNumberKeptWithTheCommand()
    {
        WorkflowWire wire(3301);
        const ReturnInvoice invoice = wire.invoice();
        wire.erp.faults().push(Method::Post, QString(routes::invoiceCompleteSale), ErpSimFault::commitThenDrop());
        const auto unknown = failureOf<OnlineReturnOutcomeUnknownException>(
            wire.workflow.processReturn(WorkflowWire::refund(), invoice));
        QVERIFY(unknown);
        QCOMPARE(wire.recordedReturns(theUuid), 0);

        // A new repository, gateway and workflow stand for the restarted till. They share the
        // wire's terminal database and ERP client, but nothing that the first workflow held in
        // memory.
        SqliteLocalTransactionRepository repository(wire.terminal.database(), wire.clock);
        HttpOnlineReturnGateway gateway(wire.client);
        ScriptedTillSync sync;
        NormalReturnWorkflow restarted(repository, gateway, sync);
        ReturnCommand again = WorkflowWire::refund();
        // The number travels from the failure back into the command. Without it the new workflow
        // would reserve a number of its own, and the counter checked below would stand at 3
        // instead of 2.
        again.returnInvoiceNo = unknown->returnInvoiceNo();
        const ReturnResult result = await(restarted.processReturn(again, invoice));
        QCOMPARE(result.invoiceNo, QStringLiteral("INVJHB2Z-000001"));
        // This counts the returns the ERP holds, not the requests sent to it: what matters after a
        // restart is that the ERP keeps a single return for the UUID.
        QCOMPARE(wire.erp.returns().postedCount(), 1);
        QCOMPARE(wire.recordedReturns(theUuid), 1);
        QCOMPARE(wire.nextInvoiceCounter(), 2);
    }

    // The till was killed after the ERP took the return and before the number reserved for it was
    // kept with the command. The next start hands the command in without a number, so the workflow
    // reserves another; the ERP answers that it holds the return (by its UUID) under the first. The
    // return is then read back under the ERP's number and recorded once, on the next hand-in of the
    // same start.
    void aReturnTheErpHoldsUnderAnEarlierNumberIsRecordedUnderIt()
    {
        WorkflowWire wire(3301);
        const ReturnInvoice invoice = wire.invoice();
        wire.erp.faults().push(Method::Post, QString(routes::invoiceCompleteSale), ErpSimFault::commitThenDrop());
        QVERIFY(failureOf<OnlineReturnOutcomeUnknownException>(
            wire.workflow.processReturn(WorkflowWire::refund(), invoice)));

        SqliteLocalTransactionRepository repository(wire.terminal.database(), wire.clock);
        HttpOnlineReturnGateway gateway(wire.client);
        ScriptedTillSync sync;
        NormalReturnWorkflow restarted(repository, gateway, sync);
        // The first hand-in still ends as an unknown outcome, but the failure now carries the
        // number the ERP gave. The workflow keeps that number, so the next call can fetch the
        // return under it.
        const auto unknown = failureOf<OnlineReturnOutcomeUnknownException>(
            restarted.processReturn(WorkflowWire::refund(), invoice));
        QVERIFY(unknown);
        // The counter already stood at 2 when this workflow started, so the number it reserved
        // itself would end in 000002. Seeing 000001 here shows that the ERP's number has replaced
        // it.
        QCOMPARE(unknown->returnInvoiceNo(), QStringLiteral("INVJHB2Z-000001"));
        const ReturnResult result = await(restarted.processReturn(WorkflowWire::refund(), invoice));
        QCOMPARE(result.invoiceNo, QStringLiteral("INVJHB2Z-000001"));
        QCOMPARE(wire.erp.returns().postedCount(), 1);
        QCOMPARE(wire.recordedReturns(theUuid), 1);
    }

    // A fetched return is accepted only if its header names this customer and minus the refund
    // amount. For customer 3301 and a refund of 150 that means a total of -150, and both values
    // may come as numbers or as text.
    void recoveryTakesOnlyTheReturnOfThisCustomerAndAmount_data()
    {
        QTest::addColumn<Answer>("change");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("total as text -150.00")
            << Answer([](QJsonObject& a) { setHeader(a, "total_at", "-150.00"); }) << true;
        QTest::newRow("customer as text")
            << Answer([](QJsonObject& a) { setHeader(a, "customer_id", "3301"); }) << true;
        // The sign counts: a total of 150 would be a sale of the same size, not this refund.
        QTest::newRow("positive total") << Answer([](QJsonObject& a) { setHeader(a, "total_at", 150); }) << false;
        // One cent away from -150 is enough to refuse it, so the amounts are compared exactly and
        // without a tolerance.
        QTest::newRow("another amount") << Answer([](QJsonObject& a) { setHeader(a, "total_at", -149.99); }) << false;
        QTest::newRow("no total") << Answer([](QJsonObject& a) { setHeader(a, "total_at", QJsonValue()); }) << false;
        QTest::newRow("another customer") << Answer([](QJsonObject& a) { setHeader(a, "customer_id", 3302); }) << false;
        QTest::newRow("no header") << Answer([](QJsonObject& a) { a.remove("header"); }) << false;
    }

    void recoveryTakesOnlyTheReturnOfThisCustomerAndAmount()
    {
        QFETCH(Answer, change);
        QFETCH(bool, accepted);
        WorkflowWire wire(3301);
        const ReturnInvoice invoice = wire.invoice();
        wire.erp.faults().push(Method::Post, QString(routes::invoiceCompleteSale), ErpSimFault::commitThenDrop());
        QVERIFY(failureOf<OnlineReturnOutcomeUnknownException>(
            wire.workflow.processReturn(WorkflowWire::refund(), invoice)));

        // Replaces the answer to the next lookup only. It has to come after the lost post, because
        // postedAnswer starts from the return the ERP holds by then.
        wire.answerNext(Method::Get, QString(routes::invoicePostedByNumber), postedAnswer(wire, change));
        if (accepted) {
            const ReturnResult result = await(wire.workflow.processReturn(WorkflowWire::refund(), invoice));
            QCOMPARE(result.totalAt, dec("150"));
            QCOMPARE(wire.recordedReturns(theUuid), 1);
        } else {
            // An answer that does not match is treated like no answer: the outcome stays unknown
            // under the same number and nothing is recorded. It is neither taken as proof that the
            // post failed nor followed by a second post.
            const auto still = failureOf<OnlineReturnOutcomeUnknownException>(
                wire.workflow.processReturn(WorkflowWire::refund(), invoice));
            QVERIFY(still);
            QCOMPARE(still->returnInvoiceNo(), QStringLiteral("INVJHB2Z-000001"));
            QCOMPARE(wire.recordedReturns(theUuid), 0);
            // The return stays recoverable: the next fetch brings the ERP's own answer.
            await(wire.workflow.processReturn(WorkflowWire::refund(), invoice));
            QCOMPARE(wire.recordedReturns(theUuid), 1);
        }
        QCOMPARE(wire.completeSales(), 1);
        QCOMPARE(wire.erp.returns().postedCount(), 1);
    }

    void returnTheErpNeverPostedIsNeverPostedAgain()
    {
        WorkflowWire wire;
        const ReturnInvoice invoice = wire.invoice();
        // Unlike the commitThen faults, this 503 keeps nothing in the ERP. The till cannot see
        // that difference, so a server error on the post counts as an unknown outcome either way.
        wire.erp.faults().push(Method::Post, QString(routes::invoiceCompleteSale), ErpSimFault::respond(503));
        QVERIFY(failureOf<OnlineReturnOutcomeUnknownException>(
            wire.workflow.processReturn(WorkflowWire::refund(), invoice)));
        // Each retry makes one lookup and gets a 404. Even that does not permit another post,
        // since the ERP may still post the return later, as the next test shows. Hence one post
        // and three lookups after four calls.
        for (int retry = 0; retry < 3; ++retry) {
            const auto still = failureOf<OnlineReturnOutcomeUnknownException>(
                wire.workflow.processReturn(WorkflowWire::refund(), invoice));
            QVERIFY(still);
            const auto* rejected = still->cause().as<ReturnFailureCause::Rejected>();
            // If the cause is of another kind, the pointer is null. The empty optional then makes
            // the comparison fail with a readable message instead of crashing the test.
            const auto cause = rejected ? rejected->statusCode : std::optional<int>();
            QCOMPARE(cause, std::optional<int>(404));
        }
        QCOMPARE(wire.completeSales(), 1);
        QCOMPARE(wire.postedLookups(), 3);
        QCOMPARE(wire.erp.returns().postedCount(), 0);
        QCOMPARE(wire.recordedReturns(theUuid), 0);
    }

    void returnPostedLaterIsFoundByARetry()
    {
        WorkflowWire wire;
        const ReturnInvoice invoice = wire.invoice();
        // The three calls go: a post with no certain outcome, a lookup that does not find the
        // return yet, and a lookup that finds it. The failed lookup must leave the state as it
        // was, or the third call could not recover.
        wire.erp.returns().postNextLater(2);
        QVERIFY(failureOf<OnlineReturnOutcomeUnknownException>(
            wire.workflow.processReturn(WorkflowWire::refund(), invoice)));
        QVERIFY(failureOf<OnlineReturnOutcomeUnknownException>(
            wire.workflow.processReturn(WorkflowWire::refund(), invoice)));
        const ReturnResult result = await(wire.workflow.processReturn(WorkflowWire::refund(), invoice));
        QCOMPARE(result.invoiceNo, QStringLiteral("INVJHB2Z-000001"));
        QCOMPARE(wire.completeSales(), 1);
        QCOMPARE(wire.recordedReturns(theUuid), 1);
    }

    void refusedPostIsPostedAgainUnderTheSameNumber()
    {
        WorkflowWire wire(3301);
        const ReturnInvoice invoice = wire.invoice();
        // A 422 is a definite refusal: the ERP has kept nothing. The failure is therefore a
        // ReturnOperationException instead of an unknown outcome, and the next call may post
        // again.
        wire.erp.faults().push(Method::Post, QString(routes::invoiceCompleteSale), ErpSimFault::respond(422));
        const auto refused =
            failureOf<ReturnOperationException>(wire.workflow.processReturn(WorkflowWire::refund(), invoice));
        QVERIFY(refused);
        QCOMPARE(refused->stage(), ReturnFailureStage::onlinePost);
        QCOMPARE(refused->returnInvoiceNo(), std::optional<QString>(QStringLiteral("INVJHB2Z-000001")));
        // Taken from the request body, not from the failure, so the comparison is between the
        // numbers actually sent. It must be read before the second call, which replaces the last
        // body.
        const QString firstNumber = QString::fromStdString(
            wire.lastBody(Method::Post, QString(routes::invoiceCompleteSale))["invoiceNo"].get<std::string>());

        await(wire.workflow.processReturn(WorkflowWire::refund(), invoice));
        QCOMPARE(wire.completeSales(), 2);
        QCOMPARE(QString::fromStdString(
                     wire.lastBody(Method::Post, QString(routes::invoiceCompleteSale))["invoiceNo"].get<std::string>()),
                 firstNumber);
        // Two posts, yet the counter moved once, from 1 to 2: the reserved number is kept for the
        // retry, which leaves no gap in the numbering.
        QCOMPARE(wire.nextInvoiceCounter(), 2);
        // Nothing was posted the first time, so the customer is refreshed again before the second post.
        QCOMPARE(wire.refreshed, (QList<qint64>{3301, 3301, 3301}));
    }

    void unreachableErpBeforeThePostIsAnOperationFailure()
    {
        WorkflowWire wire;
        const ReturnInvoice invoice = wire.invoice();
        // The connection closes on the authoriser check, which comes before the sale is posted. As
        // no post has gone out, the outcome is known, and the call ends as an operation failure
        // that a retry can take up with a first post.
        wire.erp.faults().push(Method::Post, QString(routes::validateAuthorizer), ErpSimFault::closeWithoutAnswer());
        const auto failed =
            failureOf<ReturnOperationException>(wire.workflow.processReturn(WorkflowWire::refund(), invoice));
        QVERIFY(failed);
        QCOMPARE(failed->stage(), ReturnFailureStage::onlinePost);
        QVERIFY(failed->cause().text.startsWith(QStringLiteral("ERP unavailable")));
        QCOMPARE(wire.completeSales(), 0);
        await(wire.workflow.processReturn(WorkflowWire::refund(), invoice));
        QCOMPARE(wire.completeSales(), 1);
    }

    void failedRecordingIsRecordedAgainWithoutASecondNumberOrPost()
    {
        WorkflowWire wire;
        const ReturnInvoice invoice = wire.invoice();
        // The fetch after the accepted post fails once, then says the refund paid out a
        // positive amount, which the repository refuses to record.
        wire.erp.faults().push(Method::Get, QString(routes::invoicePostedByNumber),
                               ErpSimFault::respond(ErpSimResponse{500, "application/json", R"({"success":false})"}));
        // From the accepted post on, a failure is a persistence failure that carries the result:
        // the ERP holds the return, and what is missing is only the terminal's copy.
        const auto snapshotFailed =
            failureOf<OnlineReturnPersistenceException>(wire.workflow.processReturn(WorkflowWire::refund(), invoice));
        QVERIFY(snapshotFailed);
        QCOMPARE(snapshotFailed->stage(), ReturnFailureStage::postedSnapshot);
        QCOMPARE(snapshotFailed->result().invoiceNo, QStringLiteral("INVJHB2Z-000001"));

        wire.answerNext(Method::Get, QString(routes::invoicePostedByNumber),
                        postedAnswer(wire, [](QJsonObject& answer) {
                            // Only the first payment's amount changes, so the answer passes as the
                            // posted return and is refused later, at the local save. As value and
                            // toArray give copies, the payment goes back into the array and the
                            // array back into the answer.
                            QJsonArray payments = answer.value("payments").toArray();
                            QJsonObject payment = payments.at(0).toObject();
                            payment.insert("amount", 150);
                            payments.replace(0, payment);
                            answer.insert("payments", payments);
                        }));
        const auto saveFailed =
            failureOf<OnlineReturnPersistenceException>(wire.workflow.processReturn(WorkflowWire::refund(), invoice));
        QVERIFY(saveFailed);
        QCOMPARE(saveFailed->stage(), ReturnFailureStage::localSave);
        QVERIFY(saveFailed->cause().text.startsWith(QStringLiteral("invoice_payment.amount")));
        QCOMPARE(wire.recordedReturns(theUuid), 0);

        const ReturnResult result = await(wire.workflow.processReturn(WorkflowWire::refund(), invoice));
        QCOMPARE(result.invoiceNo, QStringLiteral("INVJHB2Z-000001"));
        QCOMPARE(wire.completeSales(), 1);
        // One lookup for each call: the 500, the altered answer and the ERP's own. The snapshot
        // that could not be saved is not reused, since the third call would then fail on the same
        // payment.
        QCOMPARE(wire.postedLookups(), 3);
        QCOMPARE(wire.nextInvoiceCounter(), 2);
        QCOMPARE(wire.recordedReturns(theUuid), 1);
        // Seven on hand is also what a return without failures leaves, so the failed save did not
        // move the stock a second time.
        QCOMPARE(wire.onHand(firstProductId), 7);
    }

    void failedRefreshBeforePostingEndsTheCallWithNothingReserved()
    {
        WorkflowWire wire(3301);
        const ReturnInvoice invoice = wire.invoice();
        const int lookups = wire.requests();
        // Refreshes are counted from 1, so this fails the one made before the post. In the next
        // test, 2 fails the closing one.
        wire.failingRefreshes = {1};
        ReturnsLog log;
        try {
            await(wire.workflow.processReturn(WorkflowWire::refund(), invoice));
            QFAIL("the return went on without the customer refresh");
        } catch (const std::runtime_error& e) {
            // The refresh error reaches the caller as it was thrown, not wrapped in a return
            // failure, and the returns log stays empty.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("The customer could not be refreshed."));
        }
        QVERIFY(log.lines().isEmpty());
        // The counter is still at 1 because the refresh comes before the number is reserved. Were
        // the order turned round, each failed refresh would hold a number for a return that had
        // not begun.
        QCOMPARE(wire.nextInvoiceCounter(), 1);
        QCOMPARE(wire.requests(), lookups);

        await(wire.workflow.processReturn(WorkflowWire::refund(), invoice));
        // Failed attempts are listed too: the one that failed, then one before the post and one
        // after the recording of the second call.
        QCOMPARE(wire.refreshed, (QList<qint64>{3301, 3301, 3301}));
        QCOMPARE(wire.nextInvoiceCounter(), 2);
    }

    void failedClosingRefreshIsRetriedAloneAndTheSavedReturnKept()
    {
        WorkflowWire wire(3301);
        const ReturnInvoice invoice = wire.invoice();
        wire.failingRefreshes = {2};
        ReturnsLog log;
        const auto failed =
            failureOf<OnlineReturnPersistenceException>(wire.workflow.processReturn(WorkflowWire::refund(), invoice));
        QVERIFY(failed);
        // The return is posted and recorded by now, so only the refresh is left to do. The failure
        // carries the complete result, and the cashier's return is not undone.
        QCOMPARE(failed->stage(), ReturnFailureStage::refresh);
        QVERIFY(failed->result().invoiceId > 0); // the recorded return, with its local row id
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(wire.recordedReturns(theUuid), 1);

        const int requests = wire.requests();
        const ReturnResult result = await(wire.workflow.processReturn(WorkflowWire::refund(), invoice));
        QCOMPARE(result, failed->result());
        // The retry runs the refresh alone and sends the ERP nothing. The refreshes are the one
        // before the post, the failed closing one and this one, three in all; the call after it
        // finds everything done and adds none.
        QCOMPARE(wire.requests(), requests);
        QCOMPARE(wire.refreshed.size(), 3);
        await(wire.workflow.processReturn(WorkflowWire::refund(), invoice));
        QCOMPARE(wire.refreshed.size(), 3);
    }

    void changedRequestUnderTheSameUuidIsRefusedBeforeAnyRequest_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("one more line") << Change([](ReturnCommand& c) {
            c.selectedLineIds = {11, 12};
            c.refundPayment->amount = dec("150");
        });
        QTest::newRow("another refund amount") << Change([](ReturnCommand& c) { c.refundPayment->amount = dec("99"); });
        QTest::newRow("another tender reference")
            << Change([](ReturnCommand& c) { c.refundPayment->reference = QStringLiteral("X"); });
        QTest::newRow("another supervisor code")
            << Change([](ReturnCommand& c) { c.authorisationCode = QStringLiteral("4827"); });
    }

    void changedRequestUnderTheSameUuidIsRefusedBeforeAnyRequest()
    {
        QFETCH(Change, change);
        WorkflowWire wire;
        const ReturnInvoice invoice = wire.invoice();
        ReturnCommand first = WorkflowWire::refund();
        first.selectedLineIds = {11};
        first.refundPayment->amount = dec("100");
        // The first return is completed before the changed one is handed in. The request must
        // therefore be compared before the stored result is answered, or the changed command would
        // receive the result of a different return.
        const ReturnResult result = await(wire.workflow.processReturn(first, invoice));

        ReturnCommand changed = first;
        change(changed);
        const int requests = wire.requests();
        const auto refused = failureOf<InvalidReturnException>(wire.workflow.processReturn(changed, invoice));
        QVERIFY(refused);
        QCOMPARE(
            refused->text(),
            QStringLiteral("transaction_uuid.request: expected=original return selection; actual=changed selection"));
        QCOMPARE(wire.requests(), requests);

        // Blanks around the UUID are the same key: the same return is answered.
        ReturnCommand padded = first;
        // The UUID is trimmed before it serves as the key, so the padded command finds the
        // finished return and is not taken for a new one.
        padded.transactionUuid = QStringLiteral("  ") + theUuid + QStringLiteral(" ");
        QCOMPARE(await(wire.workflow.processReturn(padded, invoice)), result);
        QCOMPARE(wire.requests(), requests);
    }

    void commandsTheWorkflowRefuses_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("text");
        QTest::newRow("debtor return") << Change([](ReturnCommand& c) {
            c.disposition = ReturnDisposition::debtorReturn;
        }) << QStringLiteral("return.disposition: expected=refund or credit note; actual=debtor return");
        // After trimming nothing is left, so blanks count as an empty UUID.
        QTest::newRow("blank UUID") << Change([](ReturnCommand& c) { c.transactionUuid = QStringLiteral("  "); })
                                    << QStringLiteral(
                                           "return.identity: expected=original invoice and nonempty transaction "
                                           "UUID; actual=invalid return identity");
        // The command names a different original invoice from the one passed beside it; the two
        // must agree.
        QTest::newRow("another invoice") << Change([](ReturnCommand& c) { c.originalInvoiceId = 4101; })
                                         << QStringLiteral("return.identity: expected=original invoice and nonempty "
                                                           "transaction UUID; actual=invalid return identity");
    }

    void commandsTheWorkflowRefuses()
    {
        QFETCH(Change, change);
        QFETCH(QString, text);
        // A customer is set so that a refresh, if one were made, would show in the checks below. A
        // refused command must leave all three untouched: no request, no refresh, and the counter
        // still at 1.
        WorkflowWire wire(3301);
        const ReturnInvoice invoice = wire.invoice();
        ReturnCommand command = WorkflowWire::refund();
        change(command);
        const int requests = wire.requests();
        const auto refused = failureOf<InvalidReturnException>(wire.workflow.processReturn(command, invoice));
        QVERIFY(refused);
        QCOMPARE(refused->text(), text);
        QCOMPARE(wire.requests(), requests);
        QVERIFY(wire.refreshed.isEmpty());
        QCOMPARE(wire.nextInvoiceCounter(), 1);
    }

    void creditNoteIsPostedAndRecordedWithTheErpsNumber()
    {
        WorkflowWire wire;
        const ReturnInvoice invoice = wire.invoice();
        const ReturnResult result = await(wire.workflow.processReturn(creditNoteCommand(), invoice));
        // The credit note number comes from the ERP, not from the terminal's own counter, and the
        // terminal's credit_note row has to be stored under that same number.
        QCOMPARE(result.creditNoteNo, std::optional<QString>(QStringLiteral("CN000001")));
        QVERIFY(result.issuedCreditNote);
        QCOMPARE(terminalValue(wire, "SELECT count(*) FROM credit_note WHERE cred_note_number = 'CN000001'"), 1);
    }

private:
    // Kept out of the private slots section, because Qt Test runs the slots declared there as
    // tests.
    static qint64 terminalValue(WorkflowWire& wire, const char* sql) { return wire.terminal.value(sql).integer(); }
};

// Starts the tests with a QCoreApplication and no GUI, which is enough for the event loop that the
// awaited requests rely on. The moc include below is needed because the Q_OBJECT class is defined
// in this source file.
QTEST_GUILESS_MAIN(TestNormalReturnWorkflow)
#include "tst_normal_return_workflow.moc"
