/*
 * Drives the page for payments on account: it holds one page state, changes it step by step and
 * emits it after the changes. The usual path is search, selectDebtor, then capture, which has the
 * code checked, collects the tenders and builds pendingCommand, then post, which writes that
 * command to the money journal, sends it through the workflow and prints the receipt. start takes
 * up a payment an earlier session left open in the journal, and releaseHeld gives one up after its
 * card charges are settled. The steps are coroutines that may outlive the controller, so they
 * check a QPointer after an await before touching members again.
 */
#include "features/transactions/application/debtor_payments_controller.h"

#include "core/support/logging.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/sync/domain/external_sync_status.h"
#include "features/transactions/application/debtor_payment_command_record.h"
#include "features/transactions/application/money_page_configuration.h"
#include "features/transactions/application/money_page_steps.h"
#include "features/transactions/domain/debtor_payment_failures.h"
#include "features/transactions/domain/debtor_payment_readiness.h"
#include "features/transactions/domain/debtor_payment_workflow.h"
#include "money/application/held_card_charge.h"
#include "money/application/money_command_release.h"
#include "money/domain/money_journal.h"
#include "till/pos_functions.h"
#include "till/supervisor_authoriser.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace valtora {

namespace {

using Kind = DebtorPaymentsMessage::Kind;

DebtorPaymentsMessage message(Kind kind, QString erpResponse = {})
{
    return DebtorPaymentsMessage{kind, std::move(erpResponse), {}};
}

// Pay types that settle exactly one invoice: offered only when one invoice is ticked.
bool settlesOneInvoice(const LocalPayType& payType)
{
    // Trimmed and put in upper case first, so " war" counts as WAR.
    const QString code = payType.code.trimmed().toUpper();
    return code == QLatin1String("WAR") || code == QLatin1String("PCH");
}

// Whether the payment the ERP recorded carries the card operation as one of its tenders.
bool recordedPaymentCarries(const MoneyCommand& recorded, const QString& terminalTransactionId)
{
    // A payload that cannot be read counts as not carrying the operation.
    const std::optional<DebtorPaymentCommand> command = debtorPaymentCommandOf(recorded.payloadJson);
    return command && tendersCarry(command->payments, terminalTransactionId);
}

// How the ERP answered a payment, read inside the handler that caught what posting it threw: one
// refused before it was sent (not ready, not valid) or that never left the till stands as it stood;
// anything but the ERP's refusal may be booked.
HandInAnswer debtorPaymentAnswer()
{
    // C++ takes the first handler that matches, so a type that might derive from
    // LocalTransactionException has to be named before it to keep its own answer.
    try {
        throw;
    } catch (const DebtorPaymentRequiresOnlineException&) {
        return HandInAnswer::notSent;
    } catch (const InvalidSalesAuthoriserException&) {
        return HandInAnswer::refused;
    } catch (const DebtorPaymentRejectedException&) {
        return HandInAnswer::refused;
    } catch (const LocalTransactionException&) {
        return HandInAnswer::notSent;
    } catch (...) {
        return HandInAnswer::unknown;
    }
}

// Whether the payment was refused, by the ERP or before it was sent, read inside the handler that
// caught what posting it threw.
bool refusedPayment()
{
    // A refusal by the ERP and one before sending count alike here; post then asks releasableNow
    // whether the command may really be given up.
    try {
        throw;
    } catch (const DebtorPaymentRejectedException&) {
        return true;
    } catch (const LocalTransactionException&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// Call it from inside a catch block: it rethrows the exception being handled to sort it by type.
// The fallback names the step that failed and stands whenever the exception says nothing more
// exact. The message is for the page and the reason for the log; fail() takes both.
DebtorPaymentFailure caughtDebtorPaymentFailure(Kind fallback, bool submissionAttempted)
{
    DebtorPaymentFailure failure;
    failure.message = message(fallback);
    try {
        throw;
    } catch (const DebtorPaymentNotReadyException& notReady) {
        failure.reason = QString::fromLocal8Bit(notReady.what());
        // A readiness failure outside these cases keeps the fallback message.
        switch (notReady.failure()) {
        case DebtorPaymentReadinessFailure::shiftClosed:
            failure.message = message(Kind::shiftClosed);
            break;
        case DebtorPaymentReadinessFailure::terminalDisabled:
            failure.message = message(Kind::terminalDisabled);
            break;
        case DebtorPaymentReadinessFailure::unsyncedWork:
            failure.message = message(Kind::unsyncedWork);
            break;
        }
    } catch (const InvalidDebtorPaymentException& invalid) {
        failure.message = message(Kind::invalidPayment);
        failure.reason = QString::fromLocal8Bit(invalid.what());
    } catch (const DebtorPaymentRequiresOnlineException&) {
        failure.message = message(Kind::requiresOnline);
        // fail() turns this flag into an offline state, so the page follows the failed call
        // without waiting for the next status change.
        failure.offline = true;
    } catch (const InvalidSalesAuthoriserException& refused) {
        failure.message = message(Kind::authorisationFailed);
        failure.reason = QString::fromLocal8Bit(refused.what());
    } catch (const DebtorPaymentRejectedException& rejected) {
        const QString said = rejected.message().trimmed();
        // A missing status code reads as 0 and ends in the last branch, as does a code such as
        // 422. There erpRejected is used once a payment was submitted; before that, for instance
        // during a search, the caller's fallback stands, with the ERP's words beside it.
        const int status = rejected.statusCode().value_or(0);
        if (status == 401)
            failure.message = message(Kind::erpAuthentication, said);
        else if (status == 403)
            failure.message = message(Kind::erpDenied, said);
        else if (status == 404)
            failure.message = message(Kind::erpNotFound, said);
        else if (status >= 500)
            failure.message = message(Kind::erpError, said);
        else
            failure.message = message(submissionAttempted ? Kind::erpRejected : fallback, said);
        failure.reason = QString::fromLocal8Bit(rejected.what());
    } catch (const std::exception& other) {
        // An exception that is not a std::exception leaves the reason empty, and fail() then logs
        // nothing.
        failure.reason = QString::fromLocal8Bit(other.what());
    } catch (...) {
    }
    return failure;
}

DebtorPaymentsMessage debtorLocalUpdateMessage(const std::optional<DebtorPaymentOutcome>& outcome)
{
    // Without an outcome nothing shows that the save was done, so the earlier of the two local
    // steps is named.
    return message(!outcome || !outcome->localSaved ? Kind::notSavedLocally : Kind::notRefreshed);
}

DebtorPaymentsMessage debtorOutcomeNotice(const DebtorPaymentOutcome& outcome)
{
    // A complete outcome reads as allocated, any other as the local step still open. The warning
    // is handled apart from that: the workflow sets it when the ERP gave no payment number, and
    // keptAs then shows the number the receipt is kept under.
    DebtorPaymentsMessage notice = outcome.isComplete() ? message(Kind::allocated) : debtorLocalUpdateMessage(outcome);
    if (outcome.warning) notice.keptAs = outcome.receipt.number();
    return notice;
}

QString debtorContactName(const LocalCustomer& customer)
{
    // A customer without a company gets no contact name. Otherwise the filled parts are joined, so
    // a missing surname leaves no trailing space.
    if (customer.company.trimmed().isEmpty()) return {};
    QStringList parts;
    for (const QString& part : {customer.firstName.trimmed(), customer.surname.trimmed()})
        if (!part.isEmpty()) parts.append(part);
    return parts.join(QLatin1Char(' '));
}

Decimal DebtorPaymentsPageState::selectedTotal() const
{
    // Rounding comes once, after the sum: 10.004 and 10.004 give 20.008 and so 20.01, where
    // rounding them one by one would give 20.00. capture hands this total to the tender dialog as
    // the amount due.
    Decimal total;
    // A captured command pays the invoices it names, also when the page no longer lists them (after
    // a restart).
    if (pendingCommand) {
        for (const DebtorAllocation& allocation : pendingCommand->allocations)
            total = total + allocation.balance;
        return total.roundedHalfAwayFromZero(2);
    }
    // A ticked id that is no longer in the list adds nothing.
    for (const DebtorInvoiceSummary& invoice : invoices)
        if (selection.contains(invoice.invoiceHeaderId)) total = total + invoice.balance;
    return total.roundedHalfAwayFromZero(2);
}

DebtorPaymentsController::DebtorPaymentsController(DebtorPaymentsControllerParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts))
{
    // The clock of the till is optional; without it the system clock gives the date the page opens
    // with.
    state_.paymentDate = parts_.till.now ? parts_.till.now() : QDateTime::currentDateTime();
}

DebtorPaymentsController::~DebtorPaymentsController() = default;

void DebtorPaymentsController::publish()
{
    emit stateChanged(state_);
}

// publish() does not send this signal, so a step that opens, settles or drops a payment has to
// call both.
void DebtorPaymentsController::reportRecoveryPending()
{
    emit recoveryChanged(state_.recoveryPending());
}

// Changes the state without publishing it: the caller publishes once it has also cleared its own
// flags, so the page never sees the failure half applied.
void DebtorPaymentsController::fail(const DebtorPaymentFailure& failure)
{
    if (failure.offline) state_.onlineState = ExternalSyncState::offline;
    if (failure.reason)
        qCWarning(logging::returns) << "A debtor payment step failed:" << qUtf8Printable(*failure.reason);
    state_.failure = failure.message;
}

// ---- Start and the fields ---------------------------------------------------------------------------

QCoro::Task<> DebtorPaymentsController::start()
{
    // Becomes null when the controller is destroyed. The coroutine frame can live longer than the
    // object, so the pointer is tested after an await before a member is used.
    QPointer<DebtorPaymentsController> self(this);
    // Each part is read on its own, so that what did load is kept: the synchronisation status and
    // the held card approvals matter on a terminal whose configuration is missing too.
    std::optional<DebtorPaymentFailure> failure;
    try {
        co_await takeMoneyPageConfiguration(this, state_, parts_, MoneyPagePayTypes::debtorPayment);
    } catch (...) {
        if (!self) co_return;
        // Kept aside for now: the steps below publish on their way, and which text to show is
        // decided once the online state is known.
        failure = caughtDebtorPaymentFailure(Kind::configurationMissing, false);
    }
    if (!self) co_return;
    // Payments on account are card charges only: a release carried on gives them back, and pays
    // nothing out.
    if (!co_await carryOnReleases(this, heldMoneyDesk(), {MoneyCommandKind::debtorPayment},
                                  [](MoneyCommand, CardOperation) -> QCoro::Task<> { co_return; }))
        co_return;
    // Has to come before takeUpOpenCommand, which looks in heldEvidence for the card charges of a
    // refused payment.
    co_await loadHeldEvidence(QString());
    if (!self) co_return;
    co_await takeUpOpenCommand();
    if (!self) co_return;
    // Read into a local: the page may have gone while the state was asked for.
    ExternalSyncState online = ExternalSyncState::offline;
    // A status that cannot be read counts as offline, the value set above.
    try {
        online = co_await parts_.till.syncStatus.currentState();
    } catch (...) {
    }
    if (!self) co_return;
    std::optional<DebtorPaymentCurrency> currency;
    // Offline the workflow would throw for want of a connection, so the currency is not asked for
    // and the requiresOnline text below speaks instead.
    if (online == ExternalSyncState::online) {
        try {
            currency = co_await parts_.workflow.loadDefaultCurrency();
        } catch (...) {
            if (!self) co_return;
            // A configuration failure found earlier is kept ahead of this one.
            if (!failure) failure = caughtDebtorPaymentFailure(Kind::configurationMissing, false);
        }
        if (!self) co_return;
    }
    state_.onlineState = online;
    if (currency) {
        // The ERP's rate fills the rate field; setRateText may change it, and capture parses
        // whatever text stands there.
        state_.rateText = QString::fromStdString(currency->exchangeRate.toString());
        state_.currency = std::move(currency);
    }
    if (failure)
        fail(*failure);
    else if (online != ExternalSyncState::online)
        state_.failure = message(Kind::requiresOnline);
    // A payment taken up again says so before anything else.
    if (state_.pendingRecovered && state_.notice) state_.failure.reset();
    publish();
    // Card approvals an earlier session left unrecorded, or its payment taken up again, hold the
    // dashboard until they are settled or released.
    if (state_.recoveryPending()) reportRecoveryPending();
}

QCoro::Task<> DebtorPaymentsController::reloadConfiguration()
{
    const bool taken = co_await moneyPageConfigurationTakenAgain(
        this, takeMoneyPageConfiguration(this, state_, parts_, MoneyPagePayTypes::debtorPayment),
        "Loading the debtor payment configuration failed.");
    if (!taken) co_return;
    // A synchronisation brought what the start missed: its text no longer holds.
    if (state_.failure && state_.failure->kind == Kind::configurationMissing) {
        // Failures of other kinds are left alone. Offline, the missing connection takes the place
        // of the old text, as it does in start.
        if (state_.online())
            state_.failure.reset();
        else
            state_.failure = message(Kind::requiresOnline);
    }
    publish();
}

void DebtorPaymentsController::followSyncStatus(ExternalSyncState state)
{
    if (followMoneyPageSyncStatus(state_, state)) publish();
}

// Lends the shared money page steps the state, the two signals and the reload of held charges. The
// lambdas capture this, so the result must not be used once the controller is gone.
MoneyPageHooks<DebtorPaymentsPageState> DebtorPaymentsController::hooks()
{
    return {this, state_, [this] { publish(); }, [this] { reportRecoveryPending(); },
            [this] {
                // The pending command is looked up when the hook runs, not when it is made, so one
                // captured or dropped in between is taken into account.
                return loadHeldEvidence(state_.pendingCommand ? state_.pendingCommand->transactionUuid : QString());
            }};
}

// Made anew for each use from the current configuration, which reloadConfiguration may have
// replaced.
HeldMoneyDesk DebtorPaymentsController::heldMoneyDesk() const
{
    return heldMoneyDeskOf(parts_, state_.configuration, PosFunction::debtorPayment, "debtor payment",
                           [] { return QDateTime::currentDateTimeUtc(); });
}

// This setter and the two after it store the text without publishing; search, capture and post
// read it when they run.
void DebtorPaymentsController::setSearchText(const QString& text)
{
    state_.searchText = text;
}

void DebtorPaymentsController::setAuthorisationCode(const QString& code)
{
    state_.authorisationCode = code;
}

void DebtorPaymentsController::setRateText(const QString& text)
{
    state_.rateText = text;
}

void DebtorPaymentsController::toggleInvoice(qint64 invoiceHeaderId)
{
    if (!state_.editable() || !state_.online()) return;
    // remove() tells whether the id was there: true means the invoice is now unticked, false means
    // it was not ticked and has to be added.
    if (!state_.selection.remove(invoiceHeaderId)) state_.selection.insert(invoiceHeaderId);
    publish();
}

void DebtorPaymentsController::selectAll()
{
    if (!state_.editable() || state_.invoices.isEmpty()) return;
    // Works as a switch: with two of three invoices ticked the call ticks all three, and a second
    // call clears them. The test for an empty list above is needed because all_of is true for an
    // empty range.
    const bool all = std::all_of(state_.invoices.begin(), state_.invoices.end(), [this](const auto& invoice) {
        return state_.selection.contains(invoice.invoiceHeaderId);
    });
    state_.selection.clear();
    if (!all)
        for (const DebtorInvoiceSummary& invoice : state_.invoices)
            state_.selection.insert(invoice.invoiceHeaderId);
    publish();
}

void DebtorPaymentsController::setPaymentDate(const QDate& day)
{
    // A captured command already holds its own date, so a change now would show a date that is not
    // the one being sent.
    if (state_.busy || state_.pendingCommand || !day.isValid()) return;
    // The chosen day is taken from its first moment; the time of day the page opened with is lost.
    state_.paymentDate = day.startOfDay();
    publish();
}

// ---- Search and selection -----------------------------------------------------------------------

QCoro::Task<> DebtorPaymentsController::search()
{
    const QString text = state_.searchText.trimmed();
    if (!state_.maySearch() || text.isEmpty()) co_return;
    QPointer<DebtorPaymentsController> self(this);
    state_.busy = true;
    state_.notice.reset();
    // An offline page keeps its text until the ERP has answered, since this very search may show
    // that the connection is back.
    if (state_.online()) state_.failure.reset();
    publish();
    try {
        // Awaited into a local: the controller may be gone when the call returns, so state_ is
        // touched after the check alone.
        QList<LocalCustomer> results = co_await parts_.workflow.searchDebtors(text);
        if (!self) co_return;
        state_.results = std::move(results);
        // New results drop the former debtor together with the invoices, ticks and history, so
        // that ticks made for one debtor cannot end up in a payment for another.
        state_.selected.reset();
        state_.invoices.clear();
        state_.selection.clear();
        state_.history.clear();
        state_.onlineState = ExternalSyncState::online;
        // The ERP answered: the page is no longer disabled for want of synchronisation.
        if (state_.failure && state_.failure->kind == Kind::requiresOnline) state_.failure.reset();
    } catch (...) {
        if (!self) co_return;
        fail(caughtDebtorPaymentFailure(Kind::loadFailed, state_.submissionAttempted));
    }
    state_.busy = false;
    publish();
}

// The debtor is taken by value: the coroutine needs it across its awaits, and refreshInvoices
// passes in the very object that this step writes to.
QCoro::Task<> DebtorPaymentsController::selectDebtor(LocalCustomer debtor)
{
    if (!state_.maySelect()) co_return;
    QPointer<DebtorPaymentsController> self(this);
    state_.busy = true;
    state_.selected = debtor;
    state_.selection.clear();
    state_.invoices.clear();
    state_.history.clear();
    state_.failure.reset();
    publish();
    try {
        // The three reads are gathered in locals and shown together after the last one. If the
        // history fails, the page shows the debtor with empty lists and no invoices that could be
        // ticked beside a failed load.
        DebtorPaymentCurrency currency = co_await parts_.workflow.loadDefaultCurrency();
        if (!self) co_return;
        QList<DebtorInvoiceSummary> invoices = co_await parts_.workflow.loadDebtorInvoices(debtor.id);
        if (!self) co_return;
        QList<DebtorPaymentHistoryItem> history = co_await parts_.workflow.loadPaymentHistory(debtor.id);
        if (!self) co_return;
        state_.invoices = std::move(invoices);
        state_.history = std::move(history);
        state_.onlineState = ExternalSyncState::online;
        state_.rateText = QString::fromStdString(currency.exchangeRate.toString());
        state_.currency = std::move(currency);
    } catch (...) {
        if (!self) co_return;
        fail(caughtDebtorPaymentFailure(Kind::loadFailed, state_.submissionAttempted));
    }
    state_.busy = false;
    publish();
}

QCoro::Task<> DebtorPaymentsController::refreshInvoices()
{
    if (!state_.selected) co_return;
    co_await selectDebtor(*state_.selected);
}

// Brings the debtor up to date once a payment went through. It sets no busy flag, because post and
// retryLocalUpdates hold it while they wait, and it logs a failure without showing it, because the
// payment itself stands.
QCoro::Task<> DebtorPaymentsController::refreshDebtor()
{
    if (!state_.selected) co_return;
    QPointer<DebtorPaymentsController> self(this);
    const LocalCustomer debtor = *state_.selected;
    try {
        QList<DebtorInvoiceSummary> invoices = co_await parts_.workflow.loadDebtorInvoices(debtor.id);
        if (!self) co_return;
        QList<DebtorPaymentHistoryItem> history = co_await parts_.workflow.loadPaymentHistory(debtor.id);
        if (!self) co_return;
        // The debtor's own record is read again by searching for the customer number; as a search
        // may return others too, the match is made by id below.
        const QList<LocalCustomer> found = co_await parts_.workflow.searchDebtors(debtor.customerNo.trimmed());
        if (!self) co_return;
        // Another debtor may have been chosen during the awaits, and these lists would then appear
        // under the wrong name.
        if (!state_.selected || state_.selected->id != debtor.id) co_return;
        state_.invoices = std::move(invoices);
        state_.history = std::move(history);
        state_.selection.clear();
        const auto same = std::find_if(found.begin(), found.end(),
                                       [&debtor](const LocalCustomer& customer) { return customer.id == debtor.id; });
        // The ERP's new balance replaces the one shown before the payment.
        if (same != found.end()) {
            state_.selected = *same;
            for (LocalCustomer& result : state_.results)
                if (result.id == debtor.id) result = *same;
        }
        publish();
    } catch (...) {
        if (!self) co_return;
        qCWarning(logging::returns) << "Refreshing the debtor after a payment failed.";
    }
}

// ---- Capture --------------------------------------------------------------------------------------

QCoro::Task<> DebtorPaymentsController::capture(DebtorTenderCapture collect)
{
    // With one of these set, an earlier payment is under way, waiting or without a clear end; a
    // second capture would overwrite its command.
    if (state_.busy || state_.pendingCommand || state_.outcomeUnfinished() || state_.outcomeUnknown ||
        state_.recovered())
        co_return;
    if (state_.authorisationCode.trimmed().isEmpty()) {
        state_.failure = message(Kind::emptyCode);
        publish();
        co_return;
    }
    if (!state_.selected || !state_.configuration || state_.selection.isEmpty()) co_return;
    // The rate is rounded to six places before it is tested, so 0.0000004 becomes 0 and is
    // refused, while 0.0000005 becomes 0.000001 and passes. Text that is no number and a missing
    // currency end in the same message.
    const std::optional<Decimal> parsed = Decimal::parse(state_.rateText.trimmed().toStdString());
    const std::optional<Decimal> rate =
        parsed ? std::optional<Decimal>(parsed->roundedHalfAwayFromZero(6)) : std::nullopt;
    if (!state_.currency || !rate || *rate <= Decimal()) {
        state_.failure = message(Kind::invalidRate);
        publish();
        co_return;
    }

    QPointer<DebtorPaymentsController> self(this);
    beginMoneyPageStep(state_);
    publish();
    reportRecoveryPending();
    try {
        QList<LocalPayType> offered;
        // With one invoice ticked the whole list is offered; with two, the WAR and PCH types drop
        // out. Nothing left to offer is told to the page before the supervisor's code is checked.
        for (const LocalPayType& payType : state_.payTypes)
            if (state_.selection.size() == 1 || !settlesOneInvoice(payType)) offered.append(payType);
        if (offered.isEmpty()) {
            state_.failure = message(Kind::noPayTypes);
        } else {
            // Thrown inside the try on purpose: the handler below shows it as an invalid payment,
            // and the flags set for this step are cleared as after any other failure.
            if (!parts_.till.employee || !parts_.till.shift) throw InvalidDebtorPaymentException();
            // Also tells the handler below which fallback fits: authorisationFailed while the code
            // is being checked, captureFailed afterwards.
            state_.authorising = true;
            publish();
            co_await parts_.workflow.authorise(state_.authorisationCode);
            if (!self) co_return;
            state_.authorising = false;

            const LocalCustomer debtor = *state_.selected;
            const Decimal due = state_.selectedTotal();
            // The command's key is made before any card is charged: the tender dialog keeps each
            // approval under it until the ERP records the payment.
            const QString uuid = parts_.till.transactionIdGenerator();
            DebtorTenderRequest request;
            request.configuration = *state_.configuration;
            request.payTypes = offered;
            request.due = due;
            request.commandUuid = uuid;
            request.reference = debtor.displayName;
            request.shiftNo = parts_.till.shift->shiftNo;
            request.terminalId = parts_.till.terminal.id;
            state_.dialogOpen = true;
            publish();
            const std::optional<QList<LocalSalePayment>> tenders = co_await collect(std::move(request));
            if (!self) co_return;
            state_.dialogOpen = false;
            if (tenders && !tenders->isEmpty()) {
                DebtorPaymentCommand command;
                command.customerId = debtor.id;
                // Goes through the listed invoices and not through the set of ticks, because the
                // balance, number and branch are found there; the allocations keep the order of
                // the list.
                for (const DebtorInvoiceSummary& invoice : state_.invoices) {
                    if (!state_.selection.contains(invoice.invoiceHeaderId)) continue;
                    command.allocations.append(DebtorAllocation{invoice.invoiceHeaderId, invoice.balance,
                                                                invoice.invoiceNo, invoice.branchId});
                }
                command.payments = *tenders;
                command.terminal = parts_.till.terminal;
                command.shift = *parts_.till.shift;
                command.transactionUuid = uuid;
                command.authorisationCode = state_.authorisationCode.trimmed();
                command.paymentDate = state_.paymentDate;
                command.currencyId = state_.currency->id;
                command.rate = *rate;
                // Capture ends with the command waiting here and nothing sent to the ERP; post
                // picks it up from pendingCommand.
                state_.pendingCommand = std::move(command);
                state_.pendingCustomer = debtor.displayName;
                state_.outcome.reset();
                state_.submissionAttempted = false;
                state_.pendingRefused = false;
                state_.releaseStarted = false;
                // A charge whose answer the terminal could not give shows at once, for a
                // supervisor's word before or after the payment goes out.
                co_await loadHeldEvidence(uuid);
                if (!self) co_return;
            } else {
                // A charge whose answer the terminal could not give stays held in the journal; a
                // command that took no money ends there.
                co_await loadHeldEvidence(uuid);
                if (!self) co_return;
                if (state_.heldEvidence.isEmpty()) co_await forgetEvidence(uuid);
                if (!self) co_return;
            }
        }
    } catch (...) {
        if (!self) co_return;
        fail(caughtDebtorPaymentFailure(state_.authorising ? Kind::authorisationFailed : Kind::captureFailed,
                                        state_.submissionAttempted));
    }
    // Reached after success, a closed dialog and an exception alike; the way past it is a
    // controller that no longer exists. The page therefore cannot stay busy after a failed
    // capture.
    state_.busy = false;
    state_.dialogOpen = false;
    state_.authorising = false;
    publish();
    reportRecoveryPending();
}

// ---- Post, retry and printing ---------------------------------------------------------------------

QCoro::Task<> DebtorPaymentsController::post(ReprintLabels labels)
{
    if (!state_.mayPost()) co_return;
    QPointer<DebtorPaymentsController> self(this);
    // A copy, so that what is written to the journal and what is sent are the same command,
    // whatever happens to state_ during the awaits.
    DebtorPaymentCommand command = *state_.pendingCommand;
    if (state_.pendingRecovered && state_.authorisationCode.trimmed().isEmpty()) {
        state_.failure = message(Kind::emptyCode);
        publish();
        co_return;
    }
    const bool recovered = state_.pendingRecovered;
    beginMoneyPageStep(state_);
    publish();
    reportRecoveryPending();
    if (recovered) {
        // The supervisor's code was never kept: it is checked again before the payment goes out,
        // so that a wrong code never passes for the ERP's refusal of a payment it may hold.
        const QString code = state_.authorisationCode.trimmed();
        try {
            co_await parts_.workflow.authorise(code);
        } catch (...) {
            if (!self) co_return;
            fail(caughtDebtorPaymentFailure(Kind::authorisationFailed, false));
            state_.busy = false;
            publish();
            reportRecoveryPending();
            co_return;
        }
        if (!self) co_return;
        command.authorisationCode = code;
        state_.pendingCommand = command;
        // Cleared after the check has passed and not before: a refused code leaves the payment
        // marked as recovered, and the next attempt asks for the code again.
        state_.pendingRecovered = false;
    }
    // The journal outlives the page: the whole command is kept there before it leaves the till,
    // and where it stands whatever the page does.
    MoneyJournal& journal = parts_.till.journal;
    // A failure to write the journal is carried as text into the try below and thrown there as
    // MoneyCommandUnsentException, so that it shares one handler with a write that fails inside
    // sendMoneyCommand.
    std::optional<QString> unwritten;
    try {
        MoneyCommand journalled;
        journalled.kind = MoneyCommandKind::debtorPayment;
        journalled.key = command.transactionUuid;
        journalled.terminalId = parts_.till.terminal.id;
        journalled.shiftNo = command.shift.shiftNo;
        journalled.reference = state_.pendingCustomer;
        journalled.payloadJson = debtorPaymentPayload(command);
        co_await keepMoneyCommand(journal, journalled);
    } catch (const std::exception& error) {
        unwritten = QString::fromUtf8(error.what());
    } catch (...) {
        unwritten = QStringLiteral("unknown failure");
    }
    if (!self) co_return;
    // A payment whose answer was lost this session is asked about again under its key.
    const bool askAgain = state_.outcomeUnknown;
    // The flags below are set as if the payment had gone out. If it turns out that nothing left
    // the till, the handler for MoneyCommandUnsentException puts them back from this copy,
    // lastPostedCommand included, so the attempt leaves no false trace.
    const DebtorPaymentsPageState before = state_;
    state_.submissionAttempted = true;
    state_.pendingRefused = false;
    state_.outcomeUnknown = false;
    state_.lastPostedCommand = command;
    std::optional<DebtorPaymentOutcome> outcome;
    bool refused = false;
    try {
        if (unwritten) throw MoneyCommandUnsentException(unwritten->toStdString());
        // debtorPaymentAnswer is handed over as a function and not as a value, because it can read
        // the failure only while the exception of the call is being handled.
        outcome = co_await sendMoneyCommand<DebtorPaymentOutcome>(
            journal, command.transactionUuid, MoneyCommandState::sent,
            // The workflow, never the page, is borrowed: the page may go while the journal is written.
            [&workflow = parts_.workflow, command, askAgain] {
                // After a lost answer postPayment would raise the unknown outcome it kept for this
                // key; askAgain settles that first, so the same payment can go to the gateway
                // again under the same UUID.
                return askAgain ? workflow.askAgain(command) : workflow.postPayment(command);
            },
            debtorPaymentAnswer);
        if (!self) co_return;
    } catch (const MoneyCommandUnsentException& error) {
        // Nothing left the till: the same command is sent by the next attempt.
        if (!self) co_return;
        qCCritical(logging::returns) << "Writing debtor payment" << command.transactionUuid
                                     << "to the money journal failed:" << error.what();
        state_.submissionAttempted = before.submissionAttempted;
        state_.pendingRefused = before.pendingRefused;
        state_.outcomeUnknown = before.outcomeUnknown;
        state_.lastPostedCommand = before.lastPostedCommand;
        state_.failure = message(Kind::submissionFailed);
        state_.busy = false;
        publish();
        reportRecoveryPending();
        co_return;
    } catch (const InvalidSalesAuthoriserException&) {
        // The code was refused: the same payment goes with another one.
        if (!self) co_return;
        state_.failure = message(Kind::invalidCode);
    } catch (const DebtorPaymentOutcomeUnknownException&) {
        if (!self) co_return;
        qCCritical(logging::returns) << "The ERP's answer to debtor payment" << command.transactionUuid << "was lost.";
        // The next post reads this flag and goes through askAgain.
        state_.outcomeUnknown = true;
        state_.failure = message(Kind::outcomeUnknown);
    } catch (...) {
        if (!self) co_return;
        // Both helpers rethrow the exception in hand, so they have to run before this handler
        // ends. The follow-up to a refusal needs co_await, which C++ does not allow inside a
        // handler; that is why it waits for the refused flag further down.
        refused = refusedPayment();
        fail(caughtDebtorPaymentFailure(Kind::submissionFailed, state_.submissionAttempted));
    }
    if (refused) {
        co_await loadHeldEvidence(command.transactionUuid);
        if (!self) co_return;
        // A payment refused before it left the till says nothing of an earlier attempt the ERP may
        // hold: only one the ERP cannot hold is released; any other is asked about again.
        const bool releasable = co_await releasableNow(journal, command.transactionUuid);
        if (!self) co_return;
        // After a refusal exactly one of the two flags holds: the command may be released, or its
        // outcome is still open and has to be asked about again.
        state_.pendingRefused = releasable;
        state_.outcomeUnknown = !releasable;
    }
    if (outcome) {
        state_.outcome = outcome;
        // The payment is no longer pending, but lastPostedCommand still holds it, which
        // retryLocalUpdates needs to call the workflow under the same UUID.
        state_.pendingCommand.reset();
        state_.pendingRecovered = false;
        state_.invoices.clear();
        state_.selection.clear();
        state_.authorisationCode.clear();
        state_.heldEvidence.clear();
        state_.onlineState = ExternalSyncState::online;
        state_.notice = debtorOutcomeNotice(*outcome);
        // The result is shown before the journal, printer and refresh are waited for; busy stays
        // set until they are through.
        publish();
        // The ERP holds the payment now: the card charges it carries are its own. One it does not
        // carry keeps the payment open until it is settled and given back.
        if (outcome->localSaved) {
            // When the local save failed, the journal entry stays open and retryLocalUpdates ends
            // it after a later save succeeds.
            co_await endRecordedPayment(command.transactionUuid);
            if (!self) co_return;
        }
        // Catches its own failures, so trouble with the printer neither touches the posted payment
        // nor keeps the debtor from being refreshed.
        co_await printReceipt(outcome->receipt, false, labels);
        if (!self) co_return;
        co_await refreshDebtor();
        if (!self) co_return;
    }
    state_.busy = false;
    state_.dialogOpen = false;
    publish();
    reportRecoveryPending();
}

QCoro::Task<> DebtorPaymentsController::retryLocalUpdates()
{
    if (!state_.mayRetryLocal()) co_return;
    QPointer<DebtorPaymentsController> self(this);
    state_.busy = true;
    publish();
    reportRecoveryPending();
    try {
        // The workflow answers from the receipt it holds for this key and repeats only the local steps.
        const DebtorPaymentOutcome outcome = co_await parts_.workflow.postPayment(*state_.lastPostedCommand);
        if (!self) co_return;
        state_.outcome = outcome;
        state_.failure.reset();
        state_.notice = debtorOutcomeNotice(outcome);
        publish();
        if (outcome.localSaved) {
            co_await endRecordedPayment(state_.lastPostedCommand->transactionUuid);
            if (!self) co_return;
        }
        // The receipt is not printed here: post has already sent it to the printer, whether or not
        // the local updates worked.
        co_await refreshDebtor();
        if (!self) co_return;
    } catch (...) {
        if (!self) co_return;
        qCWarning(logging::returns) << "Retrying the local updates of a debtor payment failed.";
        // No new outcome came back, so the text is built from the one held before and names the
        // step that is still open.
        state_.failure = debtorLocalUpdateMessage(state_.outcome);
    }
    state_.busy = false;
    publish();
    reportRecoveryPending();
}

// Receipt and labels are taken by value, so the coroutine owns them for as long as the printer
// takes. A failure ends in a message on the page and is not thrown, which lets post and reprint go
// on after it.
QCoro::Task<> DebtorPaymentsController::printReceipt(DebtorPaymentReceipt receipt, bool copy, ReprintLabels labels)
{
    QPointer<DebtorPaymentsController> self(this);
    ReprintJob job;
    job.kind = ReprintKind::debtorPayment;
    job.payload = receipt.toJson();
    job.copies = 1;
    job.format = ReprintFormat::a4;
    job.isCopy = copy;
    try {
        // An A4 receipt goes to the system's page printer, never the slip printer.
        co_await parts_.till.printer.printJobs({job}, std::move(labels), std::nullopt);
    } catch (...) {
        if (!self) co_return;
        qCWarning(logging::returns) << "Printing a debtor payment receipt failed.";
        state_.failure = message(Kind::printFailed);
        publish();
    }
}

QCoro::Task<> DebtorPaymentsController::reprint(ReprintLabels labels)
{
    // The lines below dereference the outcome and its payment number without a test of their own
    // and rely on this check for both.
    if (!state_.mayReprint()) co_return;
    QPointer<DebtorPaymentsController> self(this);
    state_.busy = true;
    state_.failure.reset();
    publish();
    const DebtorPaymentReceipt shown = state_.outcome->receipt;
    std::optional<DebtorPaymentReceipt> loaded;
    try {
        // The receipt is read again from the ERP by its number. If that fails nothing is printed:
        // the receipt shown on the page does not stand in for it.
        loaded = co_await parts_.workflow.loadReceipt(shown.customerId, *shown.paymentNumber);
    } catch (...) {
        if (!self) co_return;
        qCWarning(logging::returns) << "Loading a debtor payment receipt to print again failed.";
        state_.failure = message(Kind::reprintUnavailable);
    }
    if (!self) co_return;
    if (loaded) {
        co_await printReceipt(*loaded, true, std::move(labels));
        if (!self) co_return;
    }
    state_.busy = false;
    publish();
}

// ---- Held card approvals --------------------------------------------------------------------------

QCoro::Task<> DebtorPaymentsController::takeUpOpenCommand()
{
    // takeUpPayment puts the open shift into the command and dereferences it, so without a shift
    // nothing is taken up.
    if (state_.pendingCommand || !parts_.till.shift) co_return;
    QPointer<DebtorPaymentsController> self(this);
    const std::optional<MoneyJournalContents> contents = co_await readMoneyPageJournal(
        this, parts_.till.journal, parts_.till.terminal.id, "Reading the money journal's debtor payments failed.");
    // Asked a second time because a command may have become pending while the journal was being
    // read.
    if (!contents || state_.pendingCommand) co_return;
    OpenCommandPage page;
    page.kinds = {MoneyCommandKind::debtorPayment};
    // takeUpPayment dereferences the parsed payload without a test, so a command this check turns
    // down must never reach it.
    page.readsPayload = [](const MoneyCommand& open) { return debtorPaymentCommandOf(open.payloadJson).has_value(); };
    // The false says that the payment was not recorded just now: its entry is ended without
    // changing what the page shows.
    page.endRecorded = [this](QString key) { return endRecordedPayment(std::move(key), false); };
    // Gives true for a command it passes over and false once one has become the page's single
    // pending command. The reference to contents holds because this coroutine waits for
    // takeUpOpenCommands to finish before the local goes out of scope.
    page.takeUp = [this, &contents](MoneyCommand open, OpenCommandCourse course) -> QCoro::Task<bool> {
        // A refused payment with card charges comes back as those charges, for a supervisor to
        // release once each is refunded.
        if (course == OpenCommandCourse::refused &&
            std::any_of(state_.heldEvidence.begin(), state_.heldEvidence.end(),
                        [&open](const PendingCardEvidence& held) { return held.commandUuid == open.key; }))
            co_return true;
        takeUpPayment(open, course, *contents);
        co_return false;
    };
    co_await takeUpOpenCommands(this, parts_.till.journal, parts_.till.terminal.id, *contents, std::move(page));
}

void DebtorPaymentsController::takeUpPayment(const MoneyCommand& open, OpenCommandCourse course,
                                             const MoneyJournalContents& contents)
{
    DebtorPaymentCommand command = *debtorPaymentCommandOf(open.payloadJson);
    command.payments = standingTenders(contents, std::move(command.payments));
    // The payload has no key, terminal or shift: the key comes from the journal entry and the
    // other two from the present session. A payment captured in an earlier shift therefore goes
    // out under the shift that is open now.
    command.transactionUuid = open.key;
    command.terminal = parts_.till.terminal;
    command.shift = *parts_.till.shift;
    state_.pendingCommand = command;
    state_.pendingCustomer = open.reference;
    state_.pendingRecovered = true;
    state_.authorisationCode.clear();
    // A command still in the prepared state was never sent; any other state counts as an attempt.
    state_.submissionAttempted = open.state != MoneyCommandState::prepared;
    state_.pendingRefused = course == OpenCommandCourse::refused;
    state_.releaseStarted = false;
    // This flag is for an answer lost in the running session. It stays false even when the course
    // is unknown, so post calls postPayment and not askAgain; the workflow keeps its unknown
    // outcomes in memory and has none to settle after a restart.
    state_.outcomeUnknown = false;
    // Charges of other commands leave the list, so that what is shown and settled from here on
    // belongs to the pending payment.
    state_.heldEvidence.removeIf([&open](const PendingCardEvidence& held) { return held.commandUuid != open.key; });
    switch (course) {
    case OpenCommandCourse::unsent:
        state_.notice = message(Kind::recoveredUnsent);
        break;
    case OpenCommandCourse::refused:
        state_.notice = message(Kind::recoveredRefused);
        break;
    case OpenCommandCourse::unknown:
        state_.notice = message(Kind::recoveredUnknown);
        break;
    }
}

QCoro::Task<> DebtorPaymentsController::loadHeldEvidence(QString commandUuid)
{
    QPointer<DebtorPaymentsController> self(this);
    QList<PendingCardEvidence> held = co_await readHeldCardMoney(
        parts_.till.journal, parts_.till.terminal.id, {PendingCardCommandKind::debtorPayment}, commandUuid,
        recordedPaymentCarries, "Reading the money journal's debtor payment card charges failed.");
    if (!self) co_return;
    // The command's own approved card tenders count too, so that a journal that could not be read
    // never lets a charge be released without its refund.
    if (!commandUuid.isEmpty() && state_.pendingCommand && state_.pendingCommand->transactionUuid == commandUuid) {
        for (const LocalSalePayment& tender : state_.pendingCommand->payments) {
            // Other tenders hold no card charge to give back. The next line dereferences
            // cardEvidence and relies on this test.
            if (!tender.isApprovedTerminalCard()) continue;
            const QString id = tender.cardEvidence->transactionId;
            // A charge the journal already reported is passed over, or the same money would be
            // listed, and refunded, twice.
            if (std::any_of(held.begin(), held.end(),
                            [&id](const PendingCardEvidence& e) { return e.terminalTransactionId == id; }))
                continue;
            PendingCardEvidence evidence;
            evidence.kind = PendingCardCommandKind::debtorPayment;
            evidence.commandUuid = commandUuid;
            evidence.terminalTransactionId = id;
            evidence.amount = tender.amount;
            evidence.reference = state_.pendingCustomer;
            evidence.shiftNo = state_.pendingCommand->shift.shiftNo;
            evidence.terminalId = parts_.till.terminal.id;
            held.append(evidence);
        }
    }
    // Replaces the whole list, so a charge that is no longer held drops out. The change is
    // published here, and callers need not do it.
    state_.heldEvidence = held;
    publish();
}

QCoro::Task<> DebtorPaymentsController::forgetEvidence(QString commandUuid)
{
    // No failure leaves this method: the payment is over for the page, and a journal that cannot
    // be written is logged and not shown. No member is used after the await, so no QPointer is
    // needed.
    try {
        co_await parts_.till.journal.setState(commandUuid, MoneyCommandState::done);
    } catch (const MoneyJournalRefusedException&) {
        // A payment without a card charge never reached the journal.
    } catch (...) {
        qCWarning(logging::returns) << "Bringing a recorded debtor payment to an end in the money journal failed.";
    }
}

// Ends the journal entry of a payment the ERP holds. With justRecorded true, as after post or a
// retry, charges the recorded payment does not carry come back into heldEvidence; with false, as
// when taking up, settling or releasing, the page's state is left alone.
QCoro::Task<> DebtorPaymentsController::endRecordedPayment(QString commandUuid, bool justRecorded)
{
    QPointer<DebtorPaymentsController> self(this);
    const std::optional<QList<PendingCardEvidence>> held =
        co_await endRecordedCommand(parts_.till.journal, parts_.till.terminal.id, commandUuid, justRecorded,
                                    {PendingCardCommandKind::debtorPayment}, recordedPaymentCarries);
    if (!self || !held || !justRecorded) co_return;
    // An empty answer changes nothing here, since post has already emptied the list before it
    // calls this.
    if (!held->isEmpty()) state_.heldEvidence = *held;
    publish();
}

QCoro::Task<bool> DebtorPaymentsController::settleHeldBySupervisor(QString supervisorCode, bool approved)
{
    const std::optional<PendingCardEvidence> held = awaitingSupervisorWord(state_.heldEvidence);
    if (state_.busy || !held) co_return false;
    // Both facts are worked out before the await, while the state still matches the charge.
    // carriedOn says that the charge belongs to the pending payment, uncarried that this payment
    // does not have it among its tenders, as when the terminal gave no answer during capture and
    // the tender was therefore never added.
    const bool carriedOn = state_.pendingCommand && state_.pendingCommand->transactionUuid == held->commandUuid;
    const bool uncarried = carriedOn && !tendersCarry(state_.pendingCommand->payments, held->terminalTransactionId);
    co_return co_await settleHeldByWordStep(
        hooks(), [this] { return heldMoneyDesk(); }, *held, supervisorCode, approved, carriedOn, uncarried,
        [this](QString uuid) { return endRecordedPayment(uuid, false); }, Kind::captureFailed);
}

QCoro::Task<bool> DebtorPaymentsController::releaseHeld(QString supervisorCode)
{
    // The code is captured by value, so releaseSteps still has it if it is started after this call
    // has waited for something else.
    co_return co_await releaseHeldStep(
        hooks(), [this, supervisorCode] { return releaseSteps(supervisorCode); }, Kind::captureFailed);
}

QCoro::Task<bool> DebtorPaymentsController::releaseSteps(QString supervisorCode)
{
    QPointer<DebtorPaymentsController> self(this);
    // The customer paid these charges for a payment the ERP never recorded: they are given back
    // before anything is released. A charge given back leaves the command at once: the command is
    // never submitted with it again.
    HeldMoneyReleasePage page;
    page.reason = QStringLiteral("The ERP refused the debtor payment or never received it.");
    page.at = QDateTime::currentDateTimeUtc();
    page.settled = [this](PendingCardEvidence evidence, HeldChargeSettlement, QString) -> QCoro::Task<bool> {
        qCInfo(logging::returns) << "The card charge" << evidence.terminalTransactionId
                                 << "of an unrecorded debtor payment was settled for a release.";
        if (state_.pendingCommand && state_.pendingCommand->transactionUuid == evidence.commandUuid) {
            // From the first charge given back the command no longer holds enough to pay its
            // invoices: of 60.00 by card and 40.00 in cash, 40.00 is left. Tenders without card
            // evidence stay, as they match no terminal transaction.
            state_.releaseStarted = true;
            state_.pendingCommand->payments.removeIf([&evidence](const LocalSalePayment& tender) {
                return tender.cardEvidence && tender.cardEvidence->transactionId == evidence.terminalTransactionId;
            });
        }
        co_return true;
    };
    page.shown = [this] { publish(); };
    page.endRecorded = [this](QString uuid) { return endRecordedPayment(std::move(uuid), false); };
    // Named on its own because heldEvidence lists card charges alone: a pending payment made
    // wholly in cash would otherwise not be among the commands to release.
    if (state_.pendingCommand) page.alsoReleased.append(state_.pendingCommand->transactionUuid);
    const std::optional<HeldMoneyRelease> released =
        co_await releaseHeldMoney(this, heldMoneyDesk(), supervisorCode, state_.heldEvidence, std::move(page));
    // Without a complete release the pending command stays. The charges given back so far have
    // already left it, so another try goes on with the rest.
    if (!self || !released) co_return false;
    qCInfo(logging::returns) << "A supervisor released an unrecorded debtor payment.";
    state_.pendingCommand.reset();
    state_.pendingRecovered = false;
    state_.pendingRefused = false;
    state_.releaseStarted = false;
    state_.submissionAttempted = false;
    state_.authorisationCode.clear();
    state_.notice = message(released->commands.onlyGivenBack() ? Kind::chargeGivenBack : Kind::released);
    co_return true;
}

} // namespace valtora
