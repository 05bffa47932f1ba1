// The debtor payments screen's state holder over the real payment on account against erp-sim and
// the real card terminal client against card-terminal-sim: what the tender dialog is offered, what
// capture refuses, a payment posted, printed and refreshed, and the states that keep the customer
// from paying twice: a refusal that keeps the command, a lost answer, an accepted payment whose
// local steps failed, a receipt that did not print, and card charges of a refused payment that a
// supervisor releases only once the card terminal has given them back.

#include "debtor_payments_bench.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/payments/erp_sim_debtor_payments.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/transactions/domain/debtor_payment_failures.h"
#include "features/transactions/domain/debtor_payment_readiness.h"
#include "money/domain/money_hold.h"
#include "support/await.h"
#include "support/decimal.h"

#include <QLoggingCategory>
#include <QtTest>

#include <functional>

using namespace valtora;
using namespace valtora::erpsim;
using namespace valtora::test;

using Kind = DebtorPaymentsMessage::Kind;
using ErrorFactory = std::function<std::exception_ptr()>;

Q_DECLARE_METATYPE(ErrorFactory)
Q_DECLARE_METATYPE(DebtorPaymentsMessage::Kind)
Q_DECLARE_METATYPE(std::optional<DebtorPaymentsMessage::Kind>)

namespace {

template <typename E, typename... Args> ErrorFactory error(Args... args)
{
    return [=] { return std::make_exception_ptr(E(args...)); };
}

// The message of the failure `error` holds, read as the controller reads it: inside the catch
// handler that caught it.
DebtorPaymentsMessage debtorPaymentFailureMessage(const std::exception_ptr& error, Kind fallback, bool submitted)
{
    try {
        std::rethrow_exception(error);
    } catch (...) {
        return caughtDebtorPaymentFailure(fallback, submitted).message;
    }
}

QList<ScriptedTender> cashOf(const char* amount)
{
    return {ScriptedTender{DebtorPaymentsBench::cash(), amount, false}};
}

QList<ScriptedTender> cardOf(const char* amount)
{
    return {ScriptedTender{DebtorPaymentsBench::card(), amount, true}};
}

} // namespace

class TestDebtorPaymentsController : public QObject {
    Q_OBJECT

    std::unique_ptr<DebtorPaymentsBench> bench_;
    std::unique_ptr<DebtorPaymentsController> controller_;
    QList<bool> reported_;

    DebtorPaymentsController& controller() { return *controller_; }
    const DebtorPaymentsPageState& state() { return controller_->state(); }

    void makeController()
    {
        controller_ = std::make_unique<DebtorPaymentsController>(bench_->parts());
        connect(controller_.get(), &DebtorPaymentsController::recoveryChanged, this,
                [this](bool pending) { reported_.append(pending); });
        await(controller_->start());
    }

    // The till stops and starts again over the same money journal, with a workflow of its own.
    void restartTill()
    {
        controller_.reset();
        bench_->evidence.reopen();
        bench_->flow.makeWorkflow();
        reported_.clear();
        makeController();
    }

    void chooseNkosi()
    {
        controller().setSearchText(QStringLiteral("  Nkosi "));
        await(controller().search());
        QCOMPARE(state().results.size(), 1);
        await(controller().selectDebtor(state().results.front()));
        QVERIFY2(!state().failure, "selecting the debtor failed");
        QCOMPARE(state().rateText, QStringLiteral("1"));
    }

    void capture(std::optional<QList<ScriptedTender>> tenders, const QString& code = QStringLiteral("4826"))
    {
        controller().setAuthorisationCode(code);
        bench_->tenders.push_back(std::move(tenders));
        await(controller().capture(bench_->collect()));
    }

    // The sale ticked and captured with `tenders`.
    void captureSale(QList<ScriptedTender> tenders)
    {
        chooseNkosi();
        controller().toggleInvoice(bench_->flow.saleHeaderId);
        capture(std::move(tenders));
        QVERIFY2(state().pendingCommand, "nothing was captured");
    }

    int payRequests() { return bench_->flow.payRequests(); }
    QStringList purchaseAmounts() const
    {
        QStringList amounts;
        for (const CardTerminalSimRequest& request : bench_->terminalSim.requests())
            if (request.transactionType == QLatin1String("PURCHASE")) amounts.append(request.amount);
        return amounts;
    }

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral(
            "valtora_pos.api.warning=false\nvaltora_pos.returns.warning=false\nvaltora_pos.returns.critical=false\n"
            "valtora_pos.debtor_payments.warning=false\nvaltora_pos.debtor_payments.critical=false"));
    }

    void init()
    {
        bench_ = std::make_unique<DebtorPaymentsBench>();
        reported_.clear();
        makeController();
    }

    void cleanup()
    {
        controller_.reset();
        bench_.reset();
    }

    // The till stopped while the tender dialog charged a payment's card: its command was written and
    // nothing was charged yet (or the charge was declined). The next start ends it: nothing left the
    // till, nothing is held, and the section is free.
    void aPaymentStoppedBeforeAnyChargeEndsAtTheNextStart_data()
    {
        QTest::addColumn<bool>("declined");
        QTest::newRow("nothing charged yet") << false;
        QTest::newRow("the charge declined") << true;
    }

    void aPaymentStoppedBeforeAnyChargeEndsAtTheNextStart()
    {
        QFETCH(bool, declined);
        const DebtorPaymentCommand sample = bench_->flow.command();
        MoneyCommand left;
        left.kind = MoneyCommandKind::debtorPayment;
        left.key = QStringLiteral("5d1c2b3a-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
        left.terminalId = sample.terminal.id;
        left.shiftNo = sample.shift.shiftNo;
        left.reference = QStringLiteral("Thabo Nkosi");
        left.state = MoneyCommandState::cardOperations;
        MoneyJournal& journal = bench_->evidence.journal();
        await(journal.prepare(left));
        if (declined) {
            CardOperation charge;
            charge.terminalTransactionId = QStringLiteral("charge-left");
            charge.commandKey = left.key;
            charge.kind = CardOperationKind::purchase;
            charge.amount = dec("115");
            await(journal.writeCardOperation(charge));
            await(journal.setCardOperationState(charge.terminalTransactionId, CardOperationState::declined, QString()));
        }
        makeController();
        QVERIFY(!state().pendingCommand);
        QVERIFY(state().heldEvidence.isEmpty());
        const std::optional<MoneyCommand> ended = await(journal.command(left.key));
        QVERIFY(ended);
        QCOMPARE(ended->state, MoneyCommandState::done);
        QVERIFY(!await(journal.open(sample.terminal.id)).holdsMoney());
    }

    void failureTexts_data()
    {
        QTest::addColumn<ErrorFactory>("error");
        QTest::addColumn<bool>("submitted");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("erpResponse");

        const auto rejected = [](int status, const char* said) {
            return error<DebtorPaymentRejectedException>(QString::fromLatin1(said), std::optional<int>(status));
        };
        QTest::newRow("401") << rejected(401, "") << true << Kind::erpAuthentication << QString();
        QTest::newRow("403 with words") << rejected(403, " No grant ") << false << Kind::erpDenied
                                        << QStringLiteral("No grant");
        QTest::newRow("404") << rejected(404, "") << true << Kind::erpNotFound << QString();
        QTest::newRow("503") << rejected(503, "down") << true << Kind::erpError << QStringLiteral("down");
        QTest::newRow("422 submitted") << rejected(422, "Invoice paid.") << true << Kind::erpRejected
                                       << QStringLiteral("Invoice paid.");
        QTest::newRow("422 before submission")
            << rejected(422, "Invoice paid.") << false << Kind::captureFailed << QStringLiteral("Invoice paid.");
        QTest::newRow("shift closed") << error<DebtorPaymentNotReadyException>(
                                             DebtorPaymentReadinessFailure::shiftClosed)
                                      << true << Kind::shiftClosed << QString();
        QTest::newRow("terminal disabled")
            << error<DebtorPaymentNotReadyException>(DebtorPaymentReadinessFailure::terminalDisabled) << true
            << Kind::terminalDisabled << QString();
        QTest::newRow("unsynced work") << error<DebtorPaymentNotReadyException>(
                                              DebtorPaymentReadinessFailure::unsyncedWork)
                                       << true << Kind::unsyncedWork << QString();
        QTest::newRow("invalid payment") << error<InvalidDebtorPaymentException>() << true << Kind::invalidPayment
                                         << QString();
        QTest::newRow("offline") << error<DebtorPaymentRequiresOnlineException>() << true << Kind::requiresOnline
                                 << QString();
        QTest::newRow("supervisor refused")
            << error<InvalidSalesAuthoriserException>() << true << Kind::authorisationFailed << QString();
        QTest::newRow("anything else") << ErrorFactory([] { return std::make_exception_ptr(std::runtime_error("x")); })
                                       << true << Kind::captureFailed << QString();
    }

    void failureTexts()
    {
        QFETCH(ErrorFactory, error);
        QFETCH(bool, submitted);
        QFETCH(Kind, kind);
        QFETCH(QString, erpResponse);
        QCOMPARE(debtorPaymentFailureMessage(error(), Kind::captureFailed, submitted),
                 (DebtorPaymentsMessage{kind, erpResponse, {}}));
    }

    void payTypesOfferedByInvoicesTicked_data()
    {
        QTest::addColumn<int>("ticked");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("one invoice") << 1 << QStringList{"CA", "CC", "WAR", "pch"};
        QTest::newRow("two invoices") << 2 << QStringList{"CA", "CC"};
    }

    // A cancelled dialog leaves nothing behind.
    void payTypesOfferedByInvoicesTicked()
    {
        QFETCH(int, ticked);
        QFETCH(QStringList, offered);
        bench_->addErpInvoice(9002, QStringLiteral("INV0302-000018"), 20);
        chooseNkosi();
        QCOMPARE(state().invoices.size(), 2);
        for (int i = 0; i < ticked; ++i)
            controller().toggleInvoice(state().invoices[i].invoiceHeaderId);
        capture(std::nullopt);

        QCOMPARE(bench_->tenderRequests.size(), 1);
        QStringList codes;
        for (const LocalPayType& payType : bench_->tenderRequests.front().payTypes)
            codes.append(payType.code);
        QCOMPARE(codes, offered);
        QCOMPARE(bench_->tenderRequests.front().due, state().selectedTotal());
        QVERIFY(!state().pendingCommand);
        QVERIFY(!state().failure);
        QVERIFY(!state().busy);
        QCOMPARE(reported_.last(), false);
    }

    void captureRefusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<std::optional<Kind>>("refusal");
        QTest::addColumn<QString>("usedRate");
        QTest::newRow("blank code") << QStringLiteral("   ") << QStringLiteral("1") << std::optional(Kind::emptyCode)
                                    << QString();
        QTest::newRow("rate 0") << QStringLiteral("4826") << QStringLiteral("0") << std::optional(Kind::invalidRate)
                                << QString();
        QTest::newRow("negative rate") << QStringLiteral("4826") << QStringLiteral("-1.5")
                                       << std::optional(Kind::invalidRate) << QString();
        QTest::newRow("no number") << QStringLiteral("4826") << QStringLiteral("one")
                                   << std::optional(Kind::invalidRate) << QString();
        QTest::newRow("six places") << QStringLiteral("4826") << QStringLiteral(" 1.23456789 ") << std::optional<Kind>()
                                    << QStringLiteral("1.234568");
        // The ERP answers a code without the grant with 403.
        QTest::newRow("code not granted")
            << QStringLiteral("0000") << QStringLiteral("1") << std::optional(Kind::erpDenied) << QString();
    }

    void captureRefusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, rate);
        QFETCH(std::optional<Kind>, refusal);
        QFETCH(QString, usedRate);
        chooseNkosi();
        controller().toggleInvoice(bench_->flow.saleHeaderId);
        controller().setRateText(rate);
        capture(cashOf("115"), code);

        if (refusal) {
            QVERIFY(state().failure);
            QCOMPARE(state().failure->kind, *refusal);
            QVERIFY2(!state().pendingCommand, "a refused capture kept a command");
            QVERIFY2(bench_->tenderRequests.isEmpty(), "the tender dialog opened after a refusal");
        } else {
            QVERIFY(!state().failure);
            QVERIFY(state().pendingCommand);
            QCOMPARE(state().pendingCommand->rate, dec(usedRate.toLatin1().constData()));
            QCOMPARE(state().pendingCommand->authorisationCode, code.trimmed());
        }
    }

    void selectAllTicksEveryInvoiceOrNone()
    {
        bench_->addErpInvoice(9002, QStringLiteral("INV0302-000018"), 20.5);
        chooseNkosi();
        const QSet<qint64> all{state().invoices[0].invoiceHeaderId, state().invoices[1].invoiceHeaderId};
        controller().toggleInvoice(state().invoices[0].invoiceHeaderId);
        controller().selectAll();
        QCOMPARE(state().selection, all);
        QCOMPARE(state().selectedTotal(), dec("135.5"));
        controller().selectAll();
        QVERIFY(state().selection.isEmpty());
    }

    // A card and cash: allocated, the card's approval forgotten, the A4 original printed, the debtor's
    // balance the ERP's new one; a reprint is a copy of the ERP's receipt.
    void postedPaymentIsAllocatedPrintedAndRefreshed()
    {
        captureSale({ScriptedTender{DebtorPaymentsBench::cash(), "100", false},
                     ScriptedTender{DebtorPaymentsBench::card(), "15", true}});
        QCOMPARE(bench_->kept().size(), 1);
        QCOMPARE(reported_.last(), true);

        await(controller().post(ReprintLabels{}));
        QVERIFY2(!state().failure, "the post failed");
        QVERIFY(state().outcomeComplete());
        QCOMPARE(state().notice, (DebtorPaymentsMessage{Kind::allocated, {}, {}}));
        QVERIFY(!state().pendingCommand);
        QVERIFY(state().authorisationCode.isEmpty());
        QVERIFY2(bench_->kept().isEmpty(), "the recorded payment's card approval is still pending");
        QCOMPARE(bench_->printer.printed.size(), 1);
        const ReprintJob original = bench_->printer.printed.front();
        QCOMPARE(original.kind, ReprintKind::debtorPayment);
        QCOMPARE(original.format, ReprintFormat::a4);
        QVERIFY(!original.isCopy);
        QCOMPARE(original.payload, state().outcome->receipt.toJson());
        QVERIFY2(state().invoices.isEmpty(), "the paid sale is still listed");
        QCOMPARE(state().selected->balance, dec("0"));
        QCOMPARE(state().results.front().balance, dec("0"));
        QCOMPARE(state().history.size(), 1);
        QCOMPARE(reported_.last(), false);
        QCOMPARE(payRequests(), 1);

        await(controller().reprint(ReprintLabels{}));
        QCOMPARE(bench_->printer.printed.size(), 2);
        QVERIFY(bench_->printer.printed.last().isCopy);
        QCOMPARE(bench_->printer.printed.last().payload, original.payload);
        QCOMPARE(payRequests(), 1);
    }

    // The ERP refused once: the command stays with its key, the button resends it, and the ERP's
    // ledger holds the payment once.
    void refusedPostIsResentUnderTheSameKey()
    {
        captureSale(cashOf("115"));
        const QString key = state().pendingCommand->transactionUuid;
        bench_->flow.f.wire.erp.faults().push(
            Method::Post, HttpDebtorPaymentGateway::payPath,
            ErpSimFault::respond(ErpSimResponse::error(422, QString(), QStringLiteral("Invoice balance changed."))));

        await(controller().post(ReprintLabels{}));
        QCOMPARE(state().failure,
                 (DebtorPaymentsMessage{Kind::erpRejected, QStringLiteral("Invoice balance changed."), {}}));
        QVERIFY(state().pendingCommand);
        QVERIFY(state().retriesSubmission());
        QVERIFY(state().mayPost());
        QCOMPARE(reported_.last(), true);

        await(controller().post(ReprintLabels{}));
        QVERIFY2(!state().failure, "the retry failed");
        QVERIFY(state().outcomeComplete());
        QCOMPARE(payRequests(), 2);
        const auto posted = bench_->flow.f.wire.erp.debtorPayments().posted(key);
        QVERIFY2(posted, "the retry did not carry the captured command's key");
        QCOMPARE(bench_->flow.f.wire.erp.debtorPayments().postedCount(), 1);
        QCOMPARE(reported_.last(), false);
    }

    // Had the resend left while the journal still said refused, a restart would offer to release the
    // card charge of a payment the ERP may hold.
    void aPaymentTheJournalCannotMarkAsSentIsNotSent()
    {
        captureSale(cardOf("115"));
        const QString key = state().pendingCommand->transactionUuid;
        bench_->flow.f.wire.erp.faults().push(
            Method::Post, HttpDebtorPaymentGateway::payPath,
            ErpSimFault::respond(ErpSimResponse::error(422, QString(), QStringLiteral("Invoice balance changed."))));
        await(controller().post(ReprintLabels{}));
        QCOMPARE(bench_->evidence.stored(key)->state, MoneyCommandState::refused);

        bench_->evidence.failStateWrites = true;
        await(controller().post(ReprintLabels{}));
        QCOMPARE(payRequests(), 1);
        QCOMPARE(state().failure->kind, Kind::submissionFailed);
        QCOMPARE(bench_->evidence.stored(key)->state, MoneyCommandState::refused);
        QVERIFY(state().pendingCommand);
        QCOMPARE(reported_.last(), true);

        bench_->evidence.failStateWrites = false;
        await(controller().post(ReprintLabels{}));
        QVERIFY2(!state().failure, "the resend failed");
        QCOMPARE(payRequests(), 2);
        QCOMPARE(bench_->flow.f.wire.erp.debtorPayments().postedCount(), 1);
        QCOMPARE(bench_->evidence.stored(key)->state, MoneyCommandState::done);
        QVERIFY(bench_->cardRefunds().isEmpty());
    }

    void aPageClosedWhileTheErpAnswersLeavesTheAnswerInTheJournal_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }

    // The cashier leaves the page while a card payment is with the ERP. The ERP's answer still
    // reaches the journal, and the next start goes on from it: an accepted payment is posted again
    // under its key and kept once, a refused one is its card charge for a supervisor to give back.
    void aPageClosedWhileTheErpAnswersLeavesTheAnswerInTheJournal()
    {
        QFETCH(bool, accepted);
        captureSale(cardOf("115"));
        const QString uuid = state().pendingCommand->transactionUuid;
        const auto slowly = std::chrono::milliseconds(500);
        bench_->flow.f.wire.erp.faults().push(Method::Post, HttpDebtorPaymentGateway::payPath,
                                              accepted ? ErpSimFault::delayBy(slowly)
                                                       : ErpSimFault::delayThenRespond(slowly, 422));
        QCoro::Task<> posting = controller().post(ReprintLabels{});
        QTRY_COMPARE(payRequests(), 1);
        controller_.reset();
        await(std::move(posting));
        QTRY_COMPARE(bench_->evidence.stored(uuid)->state,
                     accepted ? MoneyCommandState::accepted : MoneyCommandState::refused);

        restartTill();
        QCOMPARE(reported_, QList<bool>{true});
        if (accepted) {
            QVERIFY(state().pendingCommand);
            QCOMPARE(state().notice->kind, Kind::recoveredUnknown);
            QVERIFY(!state().mayRelease());
            controller().setAuthorisationCode(QStringLiteral("4826"));
            await(controller().post(ReprintLabels{}));
            QVERIFY2(state().outcome, "the accepted payment was not recorded");
            QCOMPARE(bench_->flow.f.wire.erp.debtorPayments().postedCount(), 1);
            QVERIFY(bench_->cardRefunds().isEmpty());
        } else {
            QCOMPARE(state().heldEvidence.size(), 1);
            QCOMPARE(state().heldEvidence.first().commandUuid, uuid);
            QVERIFY(state().mayRelease());
            QCOMPARE(await(controller().releaseHeld(QStringLiteral("4826"))), true);
            QCOMPARE(bench_->cardRefunds(), purchaseAmounts());
            QCOMPARE(bench_->flow.f.wire.erp.debtorPayments().postedCount(), 0);
        }
        QCOMPARE(payRequests(), accepted ? 2 : 1);
        QVERIFY(!state().recoveryPending());
        QCOMPARE(reported_.last(), false);
        QVERIFY(!await(bench_->evidence.open(bench_->flow.command().terminal.id)).holdsMoney());
    }

    // The answer was lost: nothing new can be captured, the card charge is not offered for release
    // (the ERP may hold the payment), and the journal holds the till with it. The page's way out is
    // the same payment asked about again under its key: the ERP keeps it once, and no card is
    // charged or refunded.
    void aLostAnswerLocksCaptureUntilThePaymentIsAskedAboutAgain()
    {
        captureSale(cardOf("115"));
        const QString uuid = state().pendingCommand->transactionUuid;
        const QStringList charged = purchaseAmounts();
        bench_->flow.f.wire.erp.faults().push(Method::Post, HttpDebtorPaymentGateway::payPath,
                                              ErpSimFault::commitThenDrop());
        await(controller().post(ReprintLabels{}));
        QVERIFY(state().outcomeUnknown);
        QCOMPARE(state().failure->kind, Kind::outcomeUnknown);
        QVERIFY(!state().mayRelease());
        QVERIFY(state().retriesSubmission());
        const MoneyHold hold = moneyHoldOf(await(bench_->evidence.open(bench_->flow.command().terminal.id)));
        QCOMPARE(hold.kinds, QList<MoneyCommandKind>{MoneyCommandKind::debtorPayment});
        QCOMPARE(await(controller().releaseHeld(QStringLiteral("4826"))), false);
        QCOMPARE(bench_->kept().size(), 1);

        // The debtor may still be looked at; capture stays refused.
        await(controller().refreshInvoices());
        QVERIFY(state().selected);
        QVERIFY(!state().mayCapture());
        capture(cashOf("1"));
        QVERIFY(bench_->tenderRequests.size() == 1);

        QVERIFY(state().mayPost());
        await(controller().post(ReprintLabels{}));
        QVERIFY2(state().outcomeComplete(), "the payment asked about again was not recorded");
        QCOMPARE(payRequests(), 2);
        QCOMPARE(bench_->flow.f.wire.erp.debtorPayments().postedCount(), 1);
        QCOMPARE(purchaseAmounts(), charged);
        QVERIFY2(bench_->cardRefunds().isEmpty(), "a card charge was refunded after a lost answer");
        QCOMPARE(bench_->evidence.stored(uuid)->state, MoneyCommandState::done);
        QVERIFY(!state().outcomeUnknown);
        QCOMPARE(reported_.last(), false);
    }

    void localSaveFailureIsRetriedWithoutSendingAgain()
    {
        captureSale(cashOf("115"));
        const QString uuid = state().pendingCommand->transactionUuid;
        bench_->flow.store->failures = 1;
        await(controller().post(ReprintLabels{}));
        QVERIFY(state().outcomeUnfinished());
        QCOMPARE(state().notice, (DebtorPaymentsMessage{Kind::notSavedLocally, {}, {}}));
        QVERIFY(!state().mayPost());
        QVERIFY(!state().mayCapture());
        QCOMPARE(reported_.last(), true);

        await(controller().retryLocalUpdates());
        QVERIFY(state().outcomeComplete());
        QCOMPARE(state().notice, (DebtorPaymentsMessage{Kind::allocated, {}, {}}));
        QCOMPARE(payRequests(), 1);
        QCOMPARE(bench_->flow.localPayments().size(), 1);
        QCOMPARE(bench_->evidence.stored(uuid)->state, MoneyCommandState::done);
        QCOMPARE(reported_.last(), false);
    }

    // The ERP took the payment but the till could not record it, and the till stops before the
    // record is retried. The command stays open: the next start holds the section on it, and
    // handed in again under the same UUID the payment is recorded once, never paid twice.
    void aPaymentTheTillDidNotRecordIsRecordedAfterARestart()
    {
        captureSale(cashOf("115"));
        const QString uuid = state().pendingCommand->transactionUuid;
        bench_->flow.store->failures = 1;
        await(controller().post(ReprintLabels{}));
        QCOMPARE(state().notice, (DebtorPaymentsMessage{Kind::notSavedLocally, {}, {}}));
        QCOMPARE(bench_->evidence.stored(uuid)->state, MoneyCommandState::accepted);

        restartTill();
        QVERIFY2(state().pendingCommand && state().pendingCommand->transactionUuid == uuid,
                 "the payment the till never recorded did not come back after the restart");
        QVERIFY(state().recoveryPending());
        QCOMPARE(reported_, QList<bool>{true});

        controller().setAuthorisationCode(QStringLiteral("4826"));
        await(controller().post(ReprintLabels{}));
        QVERIFY(state().outcomeComplete());
        QCOMPARE(bench_->flow.f.wire.erp.debtorPayments().postedCount(), 1);
        QCOMPARE(bench_->flow.localPayments().size(), 1);
        QCOMPARE(bench_->evidence.stored(uuid)->state, MoneyCommandState::done);
        QVERIFY(!state().recoveryPending());
        QCOMPARE(reported_.last(), false);
    }

    void receiptThatDidNotPrintLeavesThePaymentPosted()
    {
        captureSale(cashOf("115"));
        bench_->printer.fails = true;
        await(controller().post(ReprintLabels{}));
        QCOMPARE(state().failure, (DebtorPaymentsMessage{Kind::printFailed, {}, {}}));
        QVERIFY(state().outcomeComplete());
        QVERIFY(state().mayReprint());
        QCOMPARE(reported_.last(), false);

        bench_->printer.fails = false;
        await(controller().reprint(ReprintLabels{}));
        QVERIFY(!state().failure);
        QCOMPARE(bench_->printer.printed.size(), 1);
        QVERIFY(bench_->printer.printed.front().isCopy);
        QCOMPARE(payRequests(), 1);
    }

    // The card was charged, the ERP refuses the payment for good: a supervisor releases it, the
    // charge is refunded once on the card terminal first, and only then is the approval forgotten.
    void refusedCardPaymentIsReleasedAfterItsRefund_data()
    {
        QTest::addColumn<bool>("byTheErp");
        QTest::addColumn<Kind>("refusal");
        QTest::newRow("the ERP refuses for good") << true << Kind::erpRejected;
        // Refused before anything was sent: the terminal may no longer take payments on account.
        QTest::newRow("the terminal is not ready") << false << Kind::terminalDisabled;
    }

    void refusedCardPaymentIsReleasedAfterItsRefund()
    {
        QFETCH(bool, byTheErp);
        QFETCH(Kind, refusal);
        captureSale(cardOf("115"));
        QCOMPARE(bench_->kept().size(), 1);
        if (byTheErp)
            bench_->settleSaleElsewhere();
        else
            bench_->flow.f.db.exec("UPDATE branch_terminal SET use_debtor = 0 WHERE id = 7");
        await(controller().post(ReprintLabels{}));
        QCOMPARE(state().failure->kind, refusal);
        QCOMPARE(payRequests(), byTheErp ? 1 : 0);
        QVERIFY(state().mayRelease());
        QCOMPARE(state().heldEvidence.size(), 1);
        QCOMPARE(reported_.last(), true);

        QCOMPARE(await(controller().releaseHeld(QStringLiteral("0000"))), false);
        QCOMPARE(state().failure->kind, Kind::releaseCodeRefused);
        QVERIFY(bench_->cardRefunds().isEmpty());

        QCOMPARE(await(controller().releaseHeld(QStringLiteral("4826"))), true);
        QCOMPARE(bench_->cardRefunds(), purchaseAmounts());
        QCOMPARE(bench_->cardRefunds().size(), 1);
        QVERIFY2(bench_->kept().isEmpty(), "the released approval is still pending");
        QVERIFY(!state().pendingCommand);
        QCOMPARE(state().notice->kind, Kind::released);
        QCOMPARE(reported_.last(), false);
        QCOMPARE(bench_->flow.f.wire.erp.debtorPayments().postedCount(), 0);
    }

    // Refused cash needs no card terminal: the supervisor's release alone ends it, so that the
    // dashboard is not held for good.
    void refusedCashPaymentIsReleasedWithoutTheCardTerminal()
    {
        captureSale(cashOf("115"));
        bench_->settleSaleElsewhere();
        await(controller().post(ReprintLabels{}));
        QVERIFY(state().mayRelease());
        QVERIFY(state().heldEvidence.isEmpty());
        QCOMPARE(reported_.last(), true);
        QCOMPARE(await(controller().releaseHeld(QStringLiteral("4826"))), true);
        QVERIFY(!state().pendingCommand);
        QVERIFY(bench_->terminalSim.requests().isEmpty());
        QCOMPARE(reported_.last(), false);
    }

    void declinedRefundReleasesNothing()
    {
        captureSale(cardOf("115"));
        bench_->settleSaleElsewhere();
        await(controller().post(ReprintLabels{}));
        bench_->terminalSim.enqueue(CardTerminalSimAnswer::declined());
        QCOMPARE(await(controller().releaseHeld(QStringLiteral("4826"))), false);
        QCOMPARE(state().failure->kind, Kind::chargeRefundRefused);
        QVERIFY(state().pendingCommand);
        QCOMPARE(bench_->kept().size(), 1);
        QCOMPARE(reported_.last(), true);
    }

    // Two charges, the first given back, the second's refund declined: the command no longer holds
    // the first one's tender, is never submitted again, and the next release gives back only the
    // second.
    void aPartlyReleasedPaymentKeepsNoTenderAlreadyGivenBack()
    {
        captureSale({ScriptedTender{DebtorPaymentsBench::card(), "50", true},
                     ScriptedTender{DebtorPaymentsBench::card(), "65", true}});
        QCOMPARE(state().pendingCommand->payments.size(), 2);
        const QString first = state().pendingCommand->payments[0].cardEvidence->transactionId;
        const QString second = state().pendingCommand->payments[1].cardEvidence->transactionId;
        bench_->settleSaleElsewhere();
        await(controller().post(ReprintLabels{}));
        QVERIFY(state().mayRelease());

        bench_->terminalSim.enqueue(CardTerminalSimAnswer::approved());
        bench_->terminalSim.enqueue(CardTerminalSimAnswer::declined());
        QCOMPARE(await(controller().releaseHeld(QStringLiteral("4826"))), false);
        QCOMPARE(state().failure->kind, Kind::chargeRefundRefused);
        QVERIFY(state().pendingCommand);
        QCOMPARE(state().pendingCommand->payments.size(), 1);
        QCOMPARE(state().pendingCommand->payments[0].cardEvidence->transactionId, second);
        QVERIFY2(!state().mayPost(), "a payment whose charge was given back can be submitted again");
        QCOMPARE(bench_->kept().size(), 1);
        QCOMPARE(bench_->kept()[0].terminalTransactionId, second);

        QCOMPARE(await(controller().releaseHeld(QStringLiteral("4826"))), true);
        QCOMPARE(bench_->cardRefunds(), (QStringList{QStringLiteral("50.00"), QStringLiteral("65.00"),
                                                    QStringLiteral("65.00")}));
        QVERIFY(bench_->kept().isEmpty());
        QCOMPARE(bench_->evidence.stored(state().lastPostedCommand->transactionUuid)->state,
                 MoneyCommandState::released);
        QCOMPARE(bench_->flow.f.wire.erp.debtorPayments().postedCount(), 0);
        Q_UNUSED(first);
    }

    // The refund of a held charge is approved but its answer is lost, and the terminal cannot be
    // asked: nothing is released, and the release stays under way in the journal. After a restart
    // the release is carried on by itself: it asks the terminal about that same refund instead of
    // refunding the charge again, and the payment is never handed in again.
    void aLostRefundAnswerIsNeverRefundedAgain()
    {
        captureSale(cardOf("115"));
        bench_->settleSaleElsewhere();
        await(controller().post(ReprintLabels{}));
        bench_->terminalSim.enqueue(CardTerminalSimAnswer::approvedButLost());
        bench_->terminalSim.enqueue(CardTerminalSimAnswer::hangUp());
        QCOMPARE(await(controller().releaseHeld(QStringLiteral("4826"))), false);
        QCOMPARE(state().failure->kind, Kind::chargeRefundRefused);
        QCOMPARE(bench_->kept().size(), 1);
        const QString uuid = state().lastPostedCommand->transactionUuid;
        QCOMPARE(bench_->evidence.stored(uuid)->state, MoneyCommandState::releasing);

        controller_.reset();
        bench_->evidence.reopen();
        makeController();
        QVERIFY(!state().pendingCommand);
        QVERIFY(!state().recovered());
        QCOMPARE(bench_->evidence.stored(uuid)->state, MoneyCommandState::released);
        QCOMPARE(bench_->cardRefunds(), QStringList{QStringLiteral("115.00")});
        int refunded = 0;
        for (const auto& entry : bench_->terminalSim.ledger()) refunded += entry.transactionType == u"REFUND" && entry.approved;
        QCOMPARE(refunded, 1);
        QVERIFY(bench_->kept().isEmpty());
    }

    // The release gives the refused payment's charge back, then its own last write fails (as it
    // would were the till killed there). After a restart the payment is never handed in again with
    // the charge already given back: the release is carried on to its end, and the ERP never sees it.
    void aReleaseStoppedAfterItsReversalIsNeverPostedAgain()
    {
        captureSale(cardOf("115"));
        bench_->settleSaleElsewhere();
        await(controller().post(ReprintLabels{}));
        const QString uuid = state().lastPostedCommand->transactionUuid;
        bench_->evidence.failReleaseEnds = true;
        QCOMPARE(await(controller().releaseHeld(QStringLiteral("4826"))), false);
        QCOMPARE(bench_->cardRefunds(), QStringList{QStringLiteral("115.00")});

        controller_.reset();
        bench_->evidence.failReleaseEnds = false;
        bench_->evidence.reopen();
        makeController();
        QVERIFY2(!state().pendingCommand, "a payment whose charge was given back is taken up to be posted again");
        QVERIFY(!state().mayPost());
        QVERIFY(bench_->kept().isEmpty());
        QCOMPARE(bench_->evidence.stored(uuid)->state, MoneyCommandState::released);
        QCOMPARE(bench_->cardRefunds(), QStringList{QStringLiteral("115.00")});
        QCOMPARE(bench_->flow.f.wire.erp.debtorPayments().postedCount(), 0);
    }

    void aReversalTheTerminalCannotAnswerIsSettledBySupervisorsWord_data()
    {
        QTest::addColumn<bool>("refunded");
        QTest::newRow("the terminal refunded the card") << true;
        QTest::newRow("the terminal never refunded it") << false;
    }

    // The reversal that gives a refused payment's charge back loses its answer, and the status
    // query too. The charge stays held, awaiting a supervisor's word on the reversal; once given,
    // the release gives the charge back exactly once: a card already refunded is not refunded again.
    void aReversalTheTerminalCannotAnswerIsSettledBySupervisorsWord()
    {
        QFETCH(bool, refunded);
        captureSale(cardOf("115"));
        bench_->settleSaleElsewhere();
        await(controller().post(ReprintLabels{}));
        QVERIFY(state().pendingRefused);
        CardTerminalSimAnswer lost = CardTerminalSimAnswer::hangUp();
        lost.processedWhenLost = refunded;
        bench_->terminalSim.enqueue(lost);
        bench_->terminalSim.enqueue(CardTerminalSimAnswer::hangUp());
        QCOMPARE(await(controller().releaseHeld(QStringLiteral("4826"))), false);
        QCOMPARE(state().failure->kind, Kind::chargeRefundRefused);
        const std::optional<PendingCardEvidence> awaiting = awaitingSupervisorWord(state().heldEvidence);
        QVERIFY2(awaiting, "the unanswered reversal left the supervisor nothing to settle");
        QVERIFY(!awaiting->unsettledReversalId.isEmpty());

        bench_->terminalSim.enqueue(CardTerminalSimAnswer::hangUp());
        QVERIFY(await(controller().settleHeldBySupervisor(QStringLiteral("4826"), refunded)));
        QVERIFY(!awaitingSupervisorWord(state().heldEvidence));
        QCOMPARE(await(controller().releaseHeld(QStringLiteral("4826"))), true);
        int approvedRefunds = 0;
        for (const auto& entry : bench_->terminalSim.ledger())
            approvedRefunds += entry.transactionType == u"REFUND" && entry.approved;
        QCOMPARE(approvedRefunds, 1);
        QCOMPARE(bench_->cardRefunds().size(), refunded ? 1 : 2);
        QVERIFY(bench_->kept().isEmpty());
        QVERIFY(!state().recoveryPending());
    }

    void aPaymentWhoseAnswerWasLostIsPostedAgainAfterARestart_data()
    {
        QTest::addColumn<bool>("card");
        QTest::newRow("cash") << false;
        QTest::newRow("card") << true;
    }

    // The till stops after the ERP's answer to a payment was lost (it was committed). The next
    // start holds the section on that payment; with the code typed again it is posted under the
    // same UUID, the ERP keeps it once and no card is charged again.
    void aPaymentWhoseAnswerWasLostIsPostedAgainAfterARestart()
    {
        QFETCH(bool, card);
        captureSale(card ? cardOf("115") : cashOf("115"));
        const QString uuid = state().pendingCommand->transactionUuid;
        const QStringList charged = purchaseAmounts();
        bench_->flow.f.wire.erp.faults().push(Method::Post, HttpDebtorPaymentGateway::payPath,
                                              ErpSimFault::commitThenDrop());
        await(controller().post(ReprintLabels{}));
        QVERIFY(state().outcomeUnknown);
        QCOMPARE(bench_->flow.f.wire.erp.debtorPayments().postedCount(), 1);

        restartTill();
        QVERIFY2(state().pendingCommand && state().pendingCommand->transactionUuid == uuid,
                 "the payment did not come back after the restart");
        QVERIFY(state().recoveryPending());
        QCOMPARE(reported_, QList<bool>{true});
        QVERIFY(state().notice);
        QCOMPARE(state().notice->kind, Kind::recoveredUnknown);
        QVERIFY(!state().mayCapture());
        QVERIFY(!state().mayRelease());

        // Without the code nothing leaves; with it the same payment goes out again.
        const int requests = payRequests();
        await(controller().post(ReprintLabels{}));
        QCOMPARE(state().failure->kind, Kind::emptyCode);
        QCOMPARE(payRequests(), requests);
        controller().setAuthorisationCode(QStringLiteral("4826"));
        await(controller().post(ReprintLabels{}));
        QVERIFY2(state().outcome, "the payment taken up again was not posted");
        QCOMPARE(payRequests(), requests + 1);
        QCOMPARE(bench_->flow.f.wire.erp.debtorPayments().postedCount(), 1);
        QCOMPARE(bench_->flow.f.wire.erp.debtorPayments().posted(uuid)->customerId, DebtorPaymentFlow::debtorId);
        QCOMPARE(purchaseAmounts(), charged);
        QCOMPARE(bench_->evidence.stored(uuid)->state, MoneyCommandState::done);
        QVERIFY(!state().pendingCommand);
        QVERIFY(!state().recoveryPending());
        QCOMPARE(reported_.last(), false);
    }

    // The ERP booked a card payment, its answer was lost and the till stopped. Sent again while
    // the terminal may not take payments, it is refused before it leaves the till: that says
    // nothing of what the ERP holds, so its card charge is never offered for release, not even
    // after another restart; once the terminal is ready it is asked about again and kept once.
    void aPaymentTheErpMayHoldIsNotReleasedAfterARefusalBeforeSending()
    {
        captureSale(cardOf("115"));
        const QString uuid = state().pendingCommand->transactionUuid;
        bench_->flow.f.wire.erp.faults().push(Method::Post, HttpDebtorPaymentGateway::payPath,
                                              ErpSimFault::commitThenDrop());
        await(controller().post(ReprintLabels{}));
        QVERIFY(state().outcomeUnknown);

        restartTill();
        bench_->flow.f.db.exec("UPDATE branch_terminal SET use_debtor = 0 WHERE id = 7");
        controller().setAuthorisationCode(QStringLiteral("4826"));
        await(controller().post(ReprintLabels{}));
        QCOMPARE(state().failure->kind, Kind::terminalDisabled);
        QCOMPARE(payRequests(), 1);
        QVERIFY(!state().mayRelease());
        QCOMPARE(await(controller().releaseHeld(QStringLiteral("4826"))), false);
        QCOMPARE(bench_->evidence.stored(uuid)->state, MoneyCommandState::outcomeUnknown);

        restartTill();
        QVERIFY(!state().mayRelease());
        QCOMPARE(state().notice->kind, Kind::recoveredUnknown);
        bench_->flow.f.db.exec("UPDATE branch_terminal SET use_debtor = 1 WHERE id = 7");
        controller().setAuthorisationCode(QStringLiteral("4826"));
        await(controller().post(ReprintLabels{}));
        QVERIFY2(state().outcome, "the payment was not asked about again");
        QCOMPARE(payRequests(), 2);
        QCOMPARE(bench_->flow.f.wire.erp.debtorPayments().postedCount(), 1);
        QVERIFY(bench_->cardRefunds().isEmpty());
        QCOMPARE(bench_->evidence.stored(uuid)->state, MoneyCommandState::done);
        QCOMPARE(reported_.last(), false);
    }

    void aChargeThePaymentDoesNotCarryIsGivenBack_data()
    {
        QTest::addColumn<bool>("takenByTerminal");
        QTest::addColumn<bool>("wordBeforePosting");
        QTest::addColumn<bool>("restart");
        QTest::newRow("approved, said before posting") << true << true << false;
        QTest::newRow("approved, said after the ERP recorded the payment") << true << false << false;
        QTest::newRow("approved, said after a restart") << true << false << true;
        QTest::newRow("never taken, said after the ERP recorded the payment") << false << false << false;
    }

    // The card terminal's answer to a charge and its status query are both lost, and the cashier
    // takes the whole payment in cash instead. The ERP records the payment without the charge, so
    // a charge the terminal did take is the customer's money: once a supervisor says so it is given
    // back, once, and the payment ends; until then it holds the section, across a restart too.
    void aChargeThePaymentDoesNotCarryIsGivenBack()
    {
        QFETCH(bool, takenByTerminal);
        QFETCH(bool, wordBeforePosting);
        QFETCH(bool, restart);
        CardTerminalSimAnswer lost = CardTerminalSimAnswer::hangUp();
        lost.processedWhenLost = takenByTerminal;
        bench_->terminalSim.enqueue(lost);
        bench_->terminalSim.enqueue(CardTerminalSimAnswer::hangUp());
        // The terminal cannot be asked when the supervisor's word is taken either.
        bench_->terminalSim.enqueue(CardTerminalSimAnswer::hangUp());
        captureSale({ScriptedTender{DebtorPaymentsBench::card(), "115", true},
                     ScriptedTender{DebtorPaymentsBench::cash(), "115", false}});
        const QString uuid = state().pendingCommand->transactionUuid;
        QVERIFY(awaitingSupervisorWord(state().heldEvidence));
        if (wordBeforePosting) {
            QVERIFY(await(controller().settleHeldBySupervisor(QStringLiteral("4826"), takenByTerminal)));
            QVERIFY(!awaitingSupervisorWord(state().heldEvidence));
        }
        await(controller().post(ReprintLabels{}));
        QVERIFY2(state().outcome, "the cash payment was not posted");
        QCOMPARE(bench_->flow.f.wire.erp.debtorPayments().postedCount(), 1);
        if (!wordBeforePosting) {
            // Recorded, the payment still holds the section on the charge nobody can account for.
            QCOMPARE(bench_->evidence.stored(uuid)->state, MoneyCommandState::recorded);
            QVERIFY(state().recoveryPending());
            QVERIFY(!state().mayCapture());
            QVERIFY(!state().mayRelease());
            if (restart) {
                controller_.reset();
                bench_->evidence.reopen();
                bench_->flow.makeWorkflow();
                makeController();
                QVERIFY2(!state().pendingCommand, "the recorded payment came back to be posted again");
                QVERIFY(state().recoveryPending());
            }
            QVERIFY(awaitingSupervisorWord(state().heldEvidence));
            QVERIFY(await(controller().settleHeldBySupervisor(QStringLiteral("4826"), takenByTerminal)));
        }
        QCOMPARE(bench_->cardRefunds(), takenByTerminal ? QStringList{QStringLiteral("115.00")} : QStringList{});
        QCOMPARE(bench_->evidence.stored(uuid)->state, MoneyCommandState::done);
        QVERIFY(bench_->kept().isEmpty());
        QVERIFY(!state().recoveryPending());
        QCOMPARE(bench_->flow.f.wire.erp.debtorPayments().postedCount(), 1);
    }

    // A restart after the refusal: the approval kept in the store opens the page pending; released,
    // its charge is refunded once.
    void cardApprovalLeftBehindOpensPendingAfterARestart()
    {
        captureSale(cardOf("115"));
        bench_->settleSaleElsewhere();
        await(controller().post(ReprintLabels{}));
        reported_.clear();
        controller_.reset();

        makeController();
        QVERIFY(state().recovered());
        QCOMPARE(reported_, QList<bool>{true});
        QCOMPARE(state().heldEvidence.size(), 1);
        QVERIFY(state().mayRelease());
        chooseNkosi();
        QVERIFY(!state().mayCapture());

        QCOMPARE(await(controller().releaseHeld(QStringLiteral("4826"))), true);
        QCOMPARE(bench_->cardRefunds(), purchaseAmounts());
        QVERIFY(bench_->kept().isEmpty());
        QVERIFY(!state().recovered());
        QCOMPARE(reported_.last(), false);
    }
};

QTEST_GUILESS_MAIN(TestDebtorPaymentsController)
#include "tst_debtor_payments_controller.moc"
