/*
 * Passes debtor lookups to the ERP gateway after an online check, and takes a payment through
 * posting, local recording and refreshing. A payment runs from postPayment through inFlight_ into
 * complete and, while it still has to be posted or recorded, through afterUpload into postAndSave.
 * outcomes_ carries the result between the two and across retries, so a later call for the same
 * UUID goes on at the first step that is not done. askAgain first settles a kept unknown outcome
 * and then takes the same path.
 */
#include "features/transactions/application/debtor_payment_workflow.h"

#include "features/sync/domain/external_sync_status.h"

#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <QObject>

#include <optional>

Q_LOGGING_CATEGORY(debtorPaymentsLog, "valtora_pos.debtor_payments")

namespace valtora {

namespace {

// The text of the failure being handled; only inside a catch block.
QString failureText()
{
    // Rethrowing lets one helper serve any handler. With no exception being handled, a bare throw
    // would end the program through std::terminate.
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace

OnlineDebtorPaymentWorkflow::OnlineDebtorPaymentWorkflow(Readiness readiness, ExternalSyncStatusPort& status,
                                                         DebtorPaymentLocalStore& store, DebtorPaymentGateway& gateway,
                                                         DebtorPaymentRefreshPort& refresh, TillSync& sync)
    : readiness_(std::move(readiness)), status_(status), store_(store), gateway_(gateway), refresh_(refresh),
      sync_(sync)
{
}

OnlineDebtorPaymentWorkflow::~OnlineDebtorPaymentWorkflow() = default;

QCoro::Task<void> OnlineDebtorPaymentWorkflow::requireOnline()
{
    if (co_await status_.currentState() != ExternalSyncState::online) throw DebtorPaymentRequiresOnlineException();
}

QCoro::Task<void> OnlineDebtorPaymentWorkflow::authorise(QString supervisorCode)
{
    co_await requireOnline();
    co_await gateway_.authorise(std::move(supervisorCode));
}

QCoro::Task<QList<LocalCustomer>> OnlineDebtorPaymentWorkflow::searchDebtors(QString query)
{
    co_await requireOnline();
    co_return co_await gateway_.searchDebtors(query.trimmed());
}

QCoro::Task<DebtorPaymentCurrency> OnlineDebtorPaymentWorkflow::loadDefaultCurrency()
{
    co_await requireOnline();
    co_return co_await gateway_.loadDefaultCurrency();
}

QCoro::Task<QList<DebtorInvoiceSummary>> OnlineDebtorPaymentWorkflow::loadDebtorInvoices(qint64 customerId)
{
    co_await requireOnline();
    co_return co_await gateway_.loadDebtorInvoices(customerId);
}

QCoro::Task<QList<DebtorPaymentHistoryItem>> OnlineDebtorPaymentWorkflow::loadPaymentHistory(qint64 customerId)
{
    co_await requireOnline();
    co_return co_await gateway_.loadPaymentHistory(customerId);
}

QCoro::Task<DebtorPaymentReceipt> OnlineDebtorPaymentWorkflow::loadReceipt(qint64 customerId, QString paymentNumber)
{
    co_await requireOnline();
    co_return co_await gateway_.loadReceipt(customerId, std::move(paymentNumber));
}

QCoro::Task<DebtorPaymentOutcome> OnlineDebtorPaymentWorkflow::postPayment(DebtorPaymentCommand command)
{
    // The trimmed UUID is the key for running calls, remembered outcomes and unknown ones alike,
    // so "abc " and "abc" are one payment.
    const QString key = command.transactionUuid.trimmed();
    if (key.isEmpty()) throw InvalidDebtorPaymentException();

    // The work starts a member coroutine that takes its values as parameters.
    co_return co_await inFlight_.run(key,
                                     [this, key, command = std::move(command)]() { return complete(key, command); });
}

QCoro::Task<DebtorPaymentOutcome> OnlineDebtorPaymentWorkflow::askAgain(DebtorPaymentCommand command)
{
    const QString key = command.transactionUuid.trimmed();
    if (key.isEmpty()) throw InvalidDebtorPaymentException();
    // A call still under way answers for this one; otherwise the lost answer is no longer kept.
    if (!inFlight_.running(key)) unknown_.settle(key);
    co_return co_await postPayment(std::move(command));
}

QCoro::Task<DebtorPaymentOutcome> OnlineDebtorPaymentWorkflow::complete(QString key, DebtorPaymentCommand command)
{
    // Stands before the online check, so that a payment whose answer was lost reports that and not
    // a missing connection.
    unknown_.raiseIfKept(key);
    co_await requireOnline();

    // Taken as a copy: the awaits below may insert into outcomes_, which would invalidate a
    // reference into the hash.
    const std::optional<DebtorPaymentOutcome> remembered =
        outcomes_.contains(key) ? std::optional(outcomes_.value(key)) : std::nullopt;
    if (remembered && remembered->refreshed) co_return *remembered;

    // On a first call nothing is remembered, so the payment is posted and recorded. After a failed
    // save localSaved is false: postAndSave runs again but skips the post. After a failed refresh
    // localSaved is true, this block is skipped and the refresh alone repeats.
    if (!remembered || !remembered->localSaved) {
        const SyncTerminal terminal{command.terminal.branchId, command.terminal.id};
        if (!remembered && command.customerId > 0) co_await sync_.refreshCustomer(terminal, command.customerId);
        // The action only hands the key and the command to a coroutine of its own: it captures
        // nothing that a coroutine frame would have to keep.
        co_await afterUpload<DebtorPaymentOutcome>(sync_, terminal,
                                                   [this, key, command]() { return postAndSave(key, command); });
    }

    // Read from outcomes_, which postAndSave fills before it returns, so a payment posted just now
    // and a remembered one go on from the same record.
    DebtorPaymentOutcome outcome = outcomes_.value(key);
    if (!outcome.localSaved) co_return outcome;

    // A failed refresh is logged and kept as a false flag, not thrown: the ERP already holds the
    // payment, and an exception here would look like a failed one.
    outcome.refreshed = true;
    try {
        co_await refresh_.refreshAfterPayment(command, outcome.receipt);
    } catch (...) {
        qCWarning(debtorPaymentsLog).noquote()
            << QStringLiteral("stage=refresh; payment=%1; transactionUuid=%2; error=%3")
                   .arg(outcome.receipt.number(), key, failureText());
        outcome.refreshed = false;
    }
    outcomes_.insert(key, outcome);
    co_return outcome;
}

QCoro::Task<DebtorPaymentOutcome> OnlineDebtorPaymentWorkflow::postAndSave(QString key, DebtorPaymentCommand command)
{
    if (!outcomes_.contains(key)) {
        // Throws before anything is sent, so a payment turned down here leaves no entry in
        // outcomes_ and can be tried again from the start.
        readiness_(command.terminal, command.shift, command.customerId);
        std::optional<DebtorPaymentReceipt> receipt;
        try {
            // The handler below keeps the key for an unknown outcome. Other exceptions pass
            // through with nothing remembered, so the next call for the key posts again.
            receipt = co_await gateway_.postPayment(command);
        } catch (const DebtorPaymentOutcomeUnknownException& unknown) {
            // The payment may have been posted: it is never sent again while the terminal runs.
            unknown_.keepCurrent(key);
            qCCritical(debtorPaymentsLog).noquote()
                << QStringLiteral("stage=post; transactionUuid=%1; outcome unknown").arg(key);
            throw;
        }
        DebtorPaymentOutcome posted{*receipt, false, false, std::nullopt};
        if (!receipt->paymentNumber) {
            posted.warning =
                QStringLiteral("The ERP gave the payment no number; it is kept as %1.").arg(receipt->number());
        }
        // Stored before the local save is tried: from here on the key is found above, so a retry
        // after a failed save cannot post the payment a second time.
        outcomes_.insert(key, posted);
    }

    DebtorPaymentOutcome outcome = outcomes_.value(key);
    outcome.localSaved = true;
    try {
        co_await store_.recordPostedPayment(command, outcome.receipt);
    } catch (...) {
        qCWarning(debtorPaymentsLog).noquote()
            << QStringLiteral("stage=record; payment=%1; transactionUuid=%2; error=%3")
                   .arg(outcome.receipt.number(), key, failureText());
        outcome.localSaved = false;
    }
    outcomes_.insert(key, outcome);
    co_return outcome;
}

} // namespace valtora
