/*
 * Drives the debtor returns page: it looks up an invoice, has a supervisor approve the return,
 * hands the command to the workflow and prints the receipt. Each change to the page copies state_,
 * alters the copy and publishes it. A new command is written to the money journal before it is
 * sent, and postReturn notes there how it ended, so takeUpOpenCommand can bring an unfinished one
 * back at the next start. While a command is pending, process sends that same command again
 * instead of building a new one. The page can go away during a co_await, hence the QPointer each
 * longer coroutine holds on the controller and tests when it resumes.
 */
#include "features/transactions/application/debtor_returns_controller.h"

#include "features/sales/domain/receipts/native_receipt_printer.h"
#include "features/sync/domain/external_sync_status.h"
#include "features/transactions/application/return_command_journal.h"
#include "features/transactions/application/return_page_steps.h"
#include "features/transactions/domain/return_failures.h"
#include "features/transactions/domain/return_workflow.h"
#include "money/application/held_card_charge.h"
#include "money/domain/money_journal.h"
#include "money/domain/terminal_money_settings.h"
#include "till/pos_functions.h"
#include "till/supervisor_authoriser.h"

#include <QLoggingCategory>
#include <QPointer>

namespace valtora {

Q_LOGGING_CATEGORY(debtorReturnsLog, "valtora_pos.debtor_returns")

namespace {

using Kind = DebtorReturnsFailure::Kind;

// Fixes the shared helper to this page's failure type, so the code below passes nothing but the
// kind.
const auto plainFailure = &returnpage::plainFailure<DebtorReturnsFailure>;

// The ERP is not reported online, or could not be reached.
bool isOffline(const ReturnFailure& failure)
{
    // An Unavailable cause counts as offline only on a plain failure. Any other kind keeps its own
    // meaning, so a return that the ERP may already hold is not shown as a mere lack of
    // connection.
    return failure.kind == ReturnFailure::Kind::requiresOnline ||
           (failure.kind == ReturnFailure::Kind::plain && failure.cause.as<ReturnFailureCause::Unavailable>());
}

// Writing a command, marking it as sending, keeping its number and taking it up again all go
// through this one value, so what is written under it is also what is looked for at the next
// start.
const ReturnJournalling journalling{MoneyCommandKind::debtorReturn, debtorReturnsLog, "debtor return",
                                    "Debtor return command"};

} // namespace

DebtorReturnsController::DebtorReturnsController(DebtorReturnsControllerParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts))
{
}

DebtorReturnsController::~DebtorReturnsController() = default;

void DebtorReturnsController::publish(DebtorReturnsPageState next)
{
    // Stored before the signal, so a directly connected slot that asks the controller sees the new
    // state. Such a slot may also change it, which is why callers read state_ afresh after
    // publishing.
    state_ = std::move(next);
    emit stateChanged(state_);
}

void DebtorReturnsController::setRecoveryPending(bool pending)
{
    // Signals changes only; postReturn can set the flag on each retry without repeating the
    // signal.
    if (recoveryPending_ == pending) return;
    recoveryPending_ = pending;
    emit recoveryChanged(pending);
}

DebtorReturnsFailure DebtorReturnsController::failureOf(ReturnFailure error, ReturnFailureStage stage,
                                                        const QString& originalNo, const QString& uuid) const
{
    // Tested ahead of the shared mapping and whatever the stage, so a lost connection reads the
    // same during lookup, authorisation and posting.
    if (isOffline(error)) return plainFailure(Kind::offline);
    return returnpage::workflowFailure<DebtorReturnsFailure>(std::move(error), stage, originalNo, uuid);
}

QCoro::Task<bool> DebtorReturnsController::online()
{
    co_return co_await parts_.status.currentState() == ExternalSyncState::online;
}

// ---- Start and typing ---------------------------------------------------------------------------

QCoro::Task<> DebtorReturnsController::initialize()
{
    QPointer<DebtorReturnsController> self(this);
    std::optional<TerminalSalesConfiguration> configuration;
    bool reachable = false;
    try {
        configuration = co_await parts_.settings.loadConfiguration(parts_.terminal);
        if (!self) co_return;
        reachable = co_await online();
    } catch (...) {
        // Two cases end here. If the settings failed there is no configuration; if only the status
        // could not be read, the configuration is kept and the page counts as offline.
        qCCritical(debtorReturnsLog) << "Loading the debtor returns configuration failed:" << describeCurrentFailure();
    }
    if (!self) co_return;
    DebtorReturnsPageState next = state_;
    // A missing configuration outranks being offline, because process refuses a new return without
    // one even when the ERP is reachable.
    if (!configuration) {
        next.failure = plainFailure(Kind::configuration);
    } else {
        next.configuration = std::move(configuration);
        if (!reachable) next.failure = plainFailure(Kind::offline);
    }
    publish(std::move(next));
    // Comes after the publish, since the take-up builds on the state it finds, and runs even
    // without configuration or connection: an open return has to show up in either case.
    co_await takeUpOpenCommand();
}

QCoro::Task<> DebtorReturnsController::takeUpOpenCommand()
{
    // A page that already holds a command or is in the middle of a step is left alone, as the
    // take-up would overwrite it.
    if (state_.pendingCommand || state_.busy) co_return;
    QPointer<DebtorReturnsController> self(this);
    MoneyJournalContents contents;
    try {
        contents = co_await parts_.journal.open(parts_.terminal.id);
    } catch (...) {
        // An unreadable journal is only logged; the page stays as it was and a later call can try
        // again.
        qCCritical(debtorReturnsLog) << "Reading the money journal's debtor returns failed:"
                                     << describeCurrentFailure();
        co_return;
    }
    // Asked a second time because the user may have started a step while the journal was being
    // read.
    if (!self || state_.pendingCommand || state_.busy) co_return;
    // The chooser agrees to every command it is asked about; the page adds no condition of its
    // own.
    const std::optional<OpenReturn> taken =
        openReturnToTakeUp(contents, journalling, parts_.terminal, parts_.employee, parts_.shift,
                           [](const MoneyCommand&) { return OpenReturnChoice::takeUp; });
    if (!taken) co_return;
    const MoneyCommand& open = taken->open;
    const ReturnCommand& command = taken->record.command;
    DebtorReturnsPageState next = state_;
    returnpage::takeUp(next, taken->record);
    // A command for whole lines has no quantity, and the text then stays as it was.
    if (command.returnQuantity) next.quantityText = QString::fromStdString(command.returnQuantity->toString());
    // In these three states the ERP has taken the return and only work on the till's side is left.
    // Any other open state is shown as an unknown outcome, since a request may have gone out
    // before the restart.
    const bool accepted = open.state == MoneyCommandState::accepted || open.state == MoneyCommandState::recorded ||
                          open.state == MoneyCommandState::refreshed;
    next.pending = DebtorReturnsPending{accepted ? DebtorReturnsPending::Kind::localUpdates
                                                 : DebtorReturnsPending::Kind::outcomeUnknown,
                                        command.returnInvoiceNo.value_or(QString()),
                                        taken->record.invoice.originalInvoiceNo, open.key, ReturnFailureCause{}};
    next.notice.reset();
    publish(std::move(next));
    setRecoveryPending(true);
}

void DebtorReturnsController::followSyncStatus(ExternalSyncState state)
{
    // A running step publishes its own ending, including an offline failure, so the status does
    // not interfere with it.
    if (state_.busy) return;
    // Only the offline message follows the status. With a blank-code failure on the page, going
    // offline does not replace it and coming online does not clear it.
    const bool offlineShown = state_.failure && state_.failure->kind == Kind::offline;
    DebtorReturnsPageState next = state_;
    if (state == ExternalSyncState::online && offlineShown) {
        next.failure.reset();
    } else if (state != ExternalSyncState::online && !state_.failure) {
        next.failure = plainFailure(Kind::offline);
    } else {
        return;
    }
    publish(std::move(next));
}

void DebtorReturnsController::setInvoiceNumberText(const QString& text)
{
    // Stops the echo when a view writes back the text it has just received. There is no locked()
    // test here, unlike for the quantity; search itself refuses while a command is pending.
    if (state_.invoiceNumberText == text) return;
    DebtorReturnsPageState next = state_;
    next.invoiceNumberText = text;
    publish(std::move(next));
}

void DebtorReturnsController::setQuantityText(const QString& text)
{
    // While the page is locked the quantity must stay what the pending command was built with,
    // since the workflow's signature includes it.
    if (state_.quantityText == text || state_.locked()) return;
    DebtorReturnsPageState next = state_;
    next.quantityText = text;
    publish(std::move(next));
}

void DebtorReturnsController::setAuthorisationCode(const QString& code)
{
    // Has its own rule instead of locked(), because process also wants a code typed for a command
    // taken up from the journal.
    if (state_.authorisationCode == code || !state_.mayTypeCode()) return;
    DebtorReturnsPageState next = state_;
    next.authorisationCode = code;
    publish(std::move(next));
}

void DebtorReturnsController::toggleLine(qint64 lineId)
{
    // The helper returns nothing when the line may not be toggled, and then no state is published.
    if (std::optional<DebtorReturnsPageState> next = returnpage::lineToggled(state_, lineId)) publish(std::move(*next));
}

// ---- Search -------------------------------------------------------------------------------------

QCoro::Task<> DebtorReturnsController::search()
{
    // A pending command has to be finished or released first; a new invoice would take its place
    // on the page.
    if (state_.busy || state_.pendingCommand || state_.invoiceNumberText.trimmed().isEmpty()) co_return;
    QPointer<DebtorReturnsController> self(this);
    // Copied because the number can still be edited while the lookup runs; the search goes on with
    // the text it started from.
    const QString number = state_.invoiceNumberText;
    publish(returnpage::lookingUp(state_));
    std::optional<ReturnInvoice> found;
    std::optional<DebtorReturnsFailure> failure;
    try {
        if (!co_await online()) throw DebtorReturnRequiresOnlineException();
        if (!self) co_return;
        found = co_await parts_.workflow.findReturnInvoice(number);
    } catch (...) {
        failure = failureOf(currentReturnFailure(), ReturnFailureStage::lookup, number.trimmed());
    }
    if (!self) co_return;
    // Built on the state as it is now, not on a copy from before the lookup, so what was typed in
    // the meantime survives.
    DebtorReturnsPageState next = returnpage::stepEnded(state_, failure);
    // No exception and no invoice means that the ERP answered and does not know the number.
    if (!failure && !found) next.failure = plainFailure(Kind::invoiceNotFound);
    if (!failure && found) {
        next.invoice = std::move(found);
        // Each invoice starts with quantity 1 and a blank code, so a code typed for the previous
        // invoice does not carry over to this one.
        next.quantityText = QStringLiteral("1");
        next.authorisationCode.clear();
    }
    publish(std::move(next));
}

// ---- Processing ---------------------------------------------------------------------------------

QCoro::Task<> DebtorReturnsController::process(ReceiptLabels labels)
{
    // There are three ways through: a command taken up after a restart is authorised again and
    // then posted, a command still pending from this run is posted as it is, and otherwise a new
    // one is checked, authorised, journalled and posted.
    if (state_.busy) co_return;
    if (state_.pendingCommand && state_.pendingInvoice && state_.pendingRecovered) {
        // Taken up after a restart: the supervisor's code was never kept and is checked again.
        if (state_.authorisationCode.trimmed().isEmpty()) {
            DebtorReturnsPageState next = state_;
            next.failure = plainFailure(Kind::codeBlank);
            publish(std::move(next));
            co_return;
        }
        QPointer<DebtorReturnsController> self(this);
        ReturnCommand command = *state_.pendingCommand;
        const ReturnInvoice invoice = *state_.pendingInvoice;
        const QString code = state_.authorisationCode;
        publish(returnpage::stepStarted(state_));
        std::optional<DebtorReturnsFailure> refused;
        try {
            if (!co_await online()) throw DebtorReturnRequiresOnlineException();
            if (!self) co_return;
            co_await parts_.workflow.authoriseReturn(invoice, code);
        } catch (...) {
            refused = failureOf(currentReturnFailure(), ReturnFailureStage::authorisation, invoice.originalInvoiceNo,
                                command.transactionUuid);
        }
        if (!self) co_return;
        DebtorReturnsPageState next = state_;
        next.busy = false;
        // pendingRecovered stays set after a refusal, so the next attempt passes through the
        // authorisation again.
        if (refused) {
            next.failure = refused;
            publish(std::move(next));
            co_return;
        }
        // The code now belongs to the command, and clearing the flag sends later retries down the
        // shorter path below without asking the supervisor again. The UUID is unchanged, so it
        // remains the same return for the journal and the workflow.
        command.authorisationCode = code;
        next.pendingCommand = command;
        next.pendingRecovered = false;
        publish(std::move(next));
        co_await postReturn(std::move(command), invoice, std::move(labels));
        co_return;
    }
    // The same command with the same UUID goes back to the workflow, which resumes at the stage
    // that failed rather than posting anew.
    if (state_.pendingCommand && state_.pendingInvoice) {
        co_await postReturn(*state_.pendingCommand, *state_.pendingInvoice, std::move(labels));
        co_return;
    }
    const auto refuse = [this](Kind kind) {
        DebtorReturnsPageState next = state_;
        next.failure = plainFailure(kind);
        publish(std::move(next));
    };
    // The first test that fails decides the message: lines, then quantity, then code, then
    // configuration. None of them reaches the ERP or writes to the journal.
    if (!state_.invoice || state_.selection.empty()) co_return refuse(Kind::noLinesSelected);
    if (!state_.validQuantity()) co_return refuse(Kind::invalidQuantity);
    if (state_.authorisationCode.trimmed().isEmpty()) co_return refuse(Kind::codeBlank);
    if (!state_.configuration) co_return refuse(Kind::configuration);

    QPointer<DebtorReturnsController> self(this);
    // Invoice and code are copied because state_ is replaced by the publish and may change while
    // the supervisor's approval is awaited.
    const ReturnInvoice invoice = *state_.invoice;
    const QString code = state_.authorisationCode;
    publish(returnpage::stepStarted(state_));
    std::optional<DebtorReturnsFailure> refused;
    try {
        if (!co_await online()) throw DebtorReturnRequiresOnlineException();
        if (!self) co_return;
        co_await parts_.workflow.authoriseReturn(invoice, code);
    } catch (...) {
        refused = failureOf(currentReturnFailure(), ReturnFailureStage::authorisation, invoice.originalInvoiceNo);
    }
    if (!self) co_return;
    publish(returnpage::stepEnded(state_, refused));
    if (refused) co_return;

    ReturnCommand command;
    command.originalInvoiceId = invoice.invoiceId;
    command.selectedLineIds = state_.selection;
    command.disposition = ReturnDisposition::debtorReturn;
    command.terminal = parts_.terminal;
    command.employee = parts_.employee;
    command.shift = parts_.shift;
    command.authorisationCode = code;
    // Drawn once for a new return. Retries reuse the command kept on the page or in the journal,
    // and the workflow recognises the return by this value.
    command.transactionUuid = parts_.newUuid();
    command.returnQuantity = state_.parsedQuantity();
    // Must be written before anything is sent, or a restart in the middle of the post would leave
    // no record to recover from. An empty optional means it was written; a failure ends the
    // attempt with nothing posted.
    if (std::optional<ReturnFailure> unwritten =
            co_await journalReturnCommand(parts_.journal, journalling, command, invoice)) {
        if (!self) co_return;
        DebtorReturnsPageState next = state_;
        next.failure = failureOf(std::move(*unwritten), ReturnFailureStage::localSave, invoice.originalInvoiceNo,
                                 command.transactionUuid);
        publish(std::move(next));
        co_return;
    }
    if (!self) co_return;
    co_await postReturn(std::move(command), invoice, std::move(labels));
}

QCoro::Task<> DebtorReturnsController::postReturn(ReturnCommand command, ReturnInvoice invoice, ReceiptLabels labels)
{
    QPointer<DebtorReturnsController> self(this);
    publish(returnpage::stepStarted(state_));
    setRecoveryPending(true);
    // The journal outlives the page: where the command stands is kept there whatever the page does.
    MoneyJournal& journal = parts_.journal;
    // True when the page already holds this very command, either from a failed attempt or taken up
    // from the journal. It decides below whether a plain failure may close the journal's entry.
    const bool retried = state_.pendingCommand && state_.pendingCommand->transactionUuid == command.transactionUuid;
    // The journal has to say that the command is being sent before the request leaves. If the till
    // stops during the post, the next start then finds it.
    if (std::optional<ReturnFailure> unmarked =
            co_await noteReturnSending(journal, journalling, command.transactionUuid)) {
        // Nothing leaves the till: the command stays on the page, and where the journal has it, to
        // be handed in again.
        if (!self) co_return;
        DebtorReturnsPageState next = state_;
        next.busy = false;
        next.pendingCommand = command;
        next.pendingInvoice = invoice;
        next.failure = failureOf(std::move(*unmarked), ReturnFailureStage::localSave, invoice.originalInvoiceNo,
                                 command.transactionUuid);
        publish(std::move(next));
        co_return;
    }
    std::optional<ReturnResult> result;
    // What a failed post leaves on the page, settled where it is caught.
    bool keepsCommand = false;
    // The success value; each handler below replaces it with the state that fits its failure.
    std::optional<MoneyCommandState> journalState = MoneyCommandState::done;
    std::optional<DebtorReturnsPending> pending;
    std::optional<DebtorReturnsFailure> failure;
    try {
        if (!co_await online()) throw DebtorReturnRequiresOnlineException();
        if (!self) co_return;
        result = co_await parts_.workflow.processReturn(command, invoice);
    } catch (const OnlineReturnPersistenceException& e) {
        journalState = MoneyCommandState::accepted;
        // The ERP holds the return: only the same command may follow.
        keepsCommand = true;
        // The stage separates what is left to do: after a failed refresh the return is already
        // recorded, while a failed download or a failed save still leaves the till's own record
        // open.
        const bool refresh = e.stage() == ReturnFailureStage::refresh;
        pending = DebtorReturnsPending{refresh ? DebtorReturnsPending::Kind::refresh
                                               : DebtorReturnsPending::Kind::localUpdates,
                                       e.result().invoiceNo, invoice.originalInvoiceNo, command.transactionUuid,
                                       ReturnFailureCause{}};
        failure = failureOf(currentReturnFailure(), ReturnFailureStage::localSave, invoice.originalInvoiceNo,
                            command.transactionUuid);
    } catch (const DebtorReturnOutcomeUnknownException& e) {
        journalState = MoneyCommandState::outcomeUnknown;
        keepsCommand = true;
        qCWarning(debtorReturnsLog) << "Debtor return" << e.returnInvoiceNo() << "of transaction"
                                    << command.transactionUuid << "is still unconfirmed:" << e.what();
        // No failure is set here: the pending entry carries the cause and is what the page shows
        // for an unknown outcome.
        pending = DebtorReturnsPending{DebtorReturnsPending::Kind::outcomeUnknown, e.returnInvoiceNo(),
                                       invoice.originalInvoiceNo, command.transactionUuid, e.cause()};
    } catch (...) {
        // A retry of a pending command that failed again (offline, say) keeps it pending.
        failure = failureOf(currentReturnFailure(), ReturnFailureStage::onlinePost, invoice.originalInvoiceNo,
                            command.transactionUuid);
        // A new return refused or never sent moved nothing: it ends here. A command sent again
        // stays where the journal has it.
        journalState = retried ? std::nullopt : std::optional(MoneyCommandState::done);
    }
    // Written before the test of self on purpose: command and journal do not depend on the page,
    // so the outcome is kept even if the page was closed during the post.
    if (journalState) co_await noteMoneyCommand(journal, command.transactionUuid, *journalState);
    // The workflow reserved this number and the journalled command does not have it yet. Adding it
    // lets a later start look for the posted return under the right number.
    if (keepsCommand && pending && !pending->returnInvoiceNo.isEmpty() && !command.returnInvoiceNo)
        co_await keepReturnNumber(journal, journalling, command, invoice, pending->returnInvoiceNo);
    if (!self) co_return;

    if (result) {
        // By now the return is posted and recorded, so a printing error changes nothing about it:
        // the page is still cleared and shows the completed notice together with a printing
        // failure.
        bool printed = true;
        try {
            const TerminalSalesConfiguration configuration =
                state_.configuration.value_or(TerminalSalesConfiguration{});
            co_await parts_.receiptPrinter.printReceipt(receiptDocument(command, invoice, *result, configuration,
                                                                        parts_.employee.loginName, labels,
                                                                        parts_.clock.nowUtc().toLocalTime()));
        } catch (...) {
            printed = false;
            qCWarning(debtorReturnsLog) << "Printing debtor return" << result->invoiceNo
                                        << "failed:" << describeCurrentFailure();
        }
        if (!self) co_return;
        DebtorReturnsPageState next = state_;
        next.busy = false;
        returnpage::clearForNextReturn(next);
        next.pending.reset();
        next.notice = DebtorReturnsNotice{DebtorReturnsNotice::Kind::completed, result->invoiceNo};
        next.failure = printed ? std::nullopt : std::optional(plainFailure(Kind::printing));
        next.quantityText = QStringLiteral("1");
        publish(std::move(next));
        setRecoveryPending(false);
        co_return;
    }

    DebtorReturnsPageState next = state_;
    next.busy = false;
    // Without keepsCommand the pending fields are not touched: a retry that failed offline stays
    // pending, while a new return that was refused has none and leaves the user's selection for
    // another attempt.
    if (keepsCommand) {
        next.pendingCommand = command;
        next.pendingInvoice = invoice;
        next.pending = std::move(pending);
    }
    next.failure = std::move(failure);
    // Read before next is moved into publish.
    const bool stillPending = next.pendingCommand.has_value();
    publish(std::move(next));
    if (!stillPending) setRecoveryPending(false);
}

// ---- Release ------------------------------------------------------------------------------------

QCoro::Task<bool> DebtorReturnsController::releaseUnrefreshed(QString supervisorCode)
{
    if (!state_.releasable()) co_return false;
    QPointer<DebtorReturnsController> self(this);
    // Copied, because the steps below replace state_ and the number and UUID are still needed for
    // the journal, the log and the notice.
    const DebtorReturnsPending pending = *state_.pending;
    publish(returnpage::stepStarted(state_));
    std::optional<DebtorReturnsFailure> refused;
    QString supervisor;
    try {
        // The answer identifies the supervisor for the journal's release entry, so the
        // authorisation has to come first.
        supervisor = co_await parts_.supervisors.authorise(PosFunction::returnSale, supervisorCode);
    } catch (...) {
        refused = failureOf(currentReturnFailure(), ReturnFailureStage::authorisation, pending.originalInvoiceNo,
                            pending.transactionUuid);
    }
    if (!self) co_return false;
    if (!refused) {
        // The ERP holds the return and the till recorded it: the release lets go of the refresh
        // only. The journal's command ends with it, or the next start would hold the section on
        // the same return again.
        try {
            co_await parts_.journal.release(
                pending.transactionUuid,
                MoneyCommandRelease{supervisor, parts_.clock.nowUtc(),
                                    QStringLiteral("The ERP holds the return; the refresh of its invoice and "
                                                   "customer was left undone."),
                                    QStringLiteral("nothing")});
        } catch (const MoneyJournalRefusedException&) {
            // Not open in the journal: nothing there holds the section.
        } catch (...) {
            qCCritical(debtorReturnsLog) << "Releasing debtor return" << pending.transactionUuid
                                         << "in the money journal failed:" << describeCurrentFailure();
            // The page then keeps its pending return and the release can be tried again. Clearing
            // it here would let the same return come back at the next start.
            refused = failureOf(currentReturnFailure(), ReturnFailureStage::localSave, pending.originalInvoiceNo,
                                pending.transactionUuid);
        }
        if (!self) co_return false;
    }
    DebtorReturnsPageState next = returnpage::stepEnded(state_, refused);
    if (refused) {
        publish(std::move(next));
        co_return false;
    }
    qCInfo(debtorReturnsLog) << "A supervisor released debtor return" << pending.returnInvoiceNo
                             << "from its refresh; transaction" << pending.transactionUuid;
    returnpage::clearForNextReturn(next);
    next.pending.reset();
    next.notice = DebtorReturnsNotice{DebtorReturnsNotice::Kind::released, pending.returnInvoiceNo};
    next.quantityText = QStringLiteral("1");
    publish(std::move(next));
    setRecoveryPending(false);
    co_return true;
}

// ---- The receipt --------------------------------------------------------------------------------

ReceiptDocument DebtorReturnsController::receiptDocument(const ReturnCommand& command, const ReturnInvoice& invoice,
                                                         const ReturnResult& result,
                                                         const TerminalSalesConfiguration& configuration,
                                                         const QString& loginName, const ReceiptLabels& labels,
                                                         const QDateTime& date)
{
    ReceiptDocument document;
    document.transaction.number = result.invoiceNo;
    document.transaction.kind = LocalTransactionKind::debtor;
    // The total comes from the result, not from adding up the lines, and is negated: a return of
    // 30.00 prints as -30.00.
    document.transaction.total = -result.totalAt;
    document.transaction.change = Decimal();
    document.returned = true;
    document.configuration = configuration;
    document.loginName = loginName;
    LocalCustomer customer;
    customer.id = invoice.customerId;
    customer.displayName = invoice.customerName;
    customer.firstName = invoice.customerFirstName;
    customer.surname = invoice.customerSurname;
    customer.phone = invoice.customerPhone;
    customer.cell = invoice.customerPhone;
    document.customer = customer;
    for (const ReturnInvoiceLine& line : invoice.lines) {
        // Only what was returned is printed. A line without a positive quantity is passed over, as
        // a unit price cannot be formed from it.
        if (!command.selectedLineIds.contains(line.lineId) || line.quantity <= Decimal()) continue;
        const Decimal unit = debtorReturnUnit(line);
        LocalSaleProduct product;
        product.id = line.productId;
        product.ean = line.ean;
        product.description = line.description;
        product.price = unit;
        product.basePrice = unit;
        product.lastCost = line.cost;
        product.vatId = line.vatId;
        // The line gives the rate as a fraction and the product takes it in percent: 0.15 becomes
        // 15.
        product.vatPercentage = line.vatPercentage() * Decimal::fromInt(100);
        // Returned quantities may have two decimals, such as 1.25, whatever the product is
        // normally sold in.
        product.decimalQuantity = true;
        product.inventory = true;
        LocalSaleLine sale;
        sale.product = product;
        // The minus applies to the chosen quantity: returning 2 from a line of 5 prints -2, and a
        // return of the whole line prints -5. The unit price stays positive, so the line amount is
        // negative like the total.
        sale.quantity = -command.returnQuantity.value_or(line.quantity);
        sale.unitPrice = unit;
        document.lines.append(sale);
    }
    document.date = date;
    document.labels = labels;
    return document;
}

} // namespace valtora
