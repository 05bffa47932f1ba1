/*
 * Drives the return page by copying state_, changing the copy and handing it to publish, which
 * tells the listeners. A new return goes from search to process, which has it authorised, writes
 * the command to the journal, refunds a card on the terminal if the tender asks for it, and leaves
 * the post, the journal's closing state and the printing to postReturn. At start, initialize loads
 * the configuration and then takes up what the journal still holds open. The controller may be
 * destroyed while a coroutine is suspended, so the coroutines hold a QPointer and check it before
 * they publish.
 */
#include "features/transactions/application/returns_controller.h"

#include "features/transactions/application/return_documents.h"

#include "core/support/logging.h"
#include "features/sales/domain/receipts/credit_note_printer.h"
#include "features/sales/domain/receipts/native_receipt_printer.h"
#include "features/sales/domain/receipts/receipt_document.h"
#include "features/transactions/application/paid_out_card_refund.h"
#include "features/transactions/application/return_command_journal.h"
#include "features/transactions/application/return_page_steps.h"
#include "features/transactions/domain/return_failure_value.h"
#include "features/transactions/domain/return_workflow.h"
#include "money/application/card_operation_runner.h"
#include "money/application/held_card_charge.h"
#include "money/domain/money_journal.h"
#include "money/domain/terminal_money_settings.h"
#include "till/pos_functions.h"
#include "till/supervisor_authoriser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace valtora {

namespace {

using Kind = ReturnsPageFailure::Kind;

// Bound to this page's failure type, so that callers pass just the kind.
const auto plainFailure = &returnpage::plainFailure<ReturnsPageFailure>;

// The return number the workflow had reached when it failed, when the failure tells it.
std::optional<QString> returnNumberOf(const ReturnFailure& failure)
{
    switch (failure.kind) {
    case ReturnFailure::Kind::outcomeUnknown:
    case ReturnFailure::Kind::persistence:
        if (failure.returnInvoiceNo && !failure.returnInvoiceNo->isEmpty()) return failure.returnInvoiceNo;
        return std::nullopt;
    case ReturnFailure::Kind::operation:
        // Passed on even when it is empty; postReturn tests for that before it uses the number.
        return failure.returnInvoiceNo;
    case ReturnFailure::Kind::plain:
    case ReturnFailure::Kind::requiresOnline:
        return std::nullopt;
    }
    return std::nullopt;
}

// Whether the command must be kept and sent again unchanged, and the stage the failure is told at.
struct PostFailure {
    bool keepsCommand = false;
    ReturnFailureStage stage = ReturnFailureStage::onlinePost;
};

// The two kinds that keep the command are those after which the ERP may already have booked the
// return. A fresh command would carry a new UUID and could book it twice, so the same one has to
// go out again.
PostFailure classify(const ReturnFailure& failure)
{
    switch (failure.kind) {
    case ReturnFailure::Kind::outcomeUnknown:
        return PostFailure{true, ReturnFailureStage::onlinePost};
    case ReturnFailure::Kind::persistence:
        return PostFailure{true, ReturnFailureStage::localSave};
    case ReturnFailure::Kind::operation:
    case ReturnFailure::Kind::plain:
    case ReturnFailure::Kind::requiresOnline:
        break;
    }
    return PostFailure{};
}

const ReturnJournalling journalling{MoneyCommandKind::normalReturn, logging::returns, "return command",
                                    "Return command"};

// The journal state a failed post leaves its command in: an unknown answer or a return the ERP
// accepted but the till did not record may be booked; anything else is a refusal, or (offline)
// the command never left.
MoneyCommandState journalStateAfter(const ReturnFailure& failure)
{
    switch (failure.kind) {
    case ReturnFailure::Kind::outcomeUnknown:
        return MoneyCommandState::outcomeUnknown;
    case ReturnFailure::Kind::persistence:
        return MoneyCommandState::accepted;
    case ReturnFailure::Kind::requiresOnline:
        return MoneyCommandState::prepared;
    case ReturnFailure::Kind::operation:
    case ReturnFailure::Kind::plain:
        break;
    }
    // The ERP could not be reached before the return was sent (a post without an answer is an
    // unknown outcome, above): it never left the till, and nothing refused it.
    if (failure.cause.as<ReturnFailureCause::Unavailable>()) return MoneyCommandState::prepared;
    // This is the state for the journal alone. Where no card refund was approved, postReturn turns
    // refused and prepared into done, because nothing is left to follow up.
    return MoneyCommandState::refused;
}

// Brings the journal's command to `state`; a failure is logged, never passed on: the page keeps
// its command in memory and the journal's own row still holds the section.
QCoro::Task<> noteInJournal(MoneyJournal& journal, QString uuid, MoneyCommandState state)
{
    try {
        co_await journal.setState(uuid, state);
    } catch (...) {
        qCCritical(logging::returns) << "Bringing return command" << uuid << "to" << toText(state)
                                     << "in the money journal failed:" << describeCurrentFailure();
    }
}

// The code is compared trimmed and in upper case, so " ca " passes. A credit note type is turned
// away first, whatever its code.
bool isOfferedForRefund(const LocalPayType& payType)
{
    if (payType.isCreditNote()) return false;
    const QString code = payType.code.trimmed().toUpper();
    return code == QLatin1String("CA") || code == QLatin1String("CC");
}

} // namespace

ReturnsController::ReturnsController(ReturnsControllerParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts))
{
}

ReturnsController::~ReturnsController() = default;

// The one place where state_ is replaced. Whether the section was held is read before the
// replacement, as it could not be compared afterwards. A state equal to the current one emits
// nothing, so typing the same text again is silent. Listeners get stateChanged first, and
// recoveryChanged only when the holding has flipped.
void ReturnsController::publish(ReturnsPageState next)
{
    const bool heldBefore = state_.holdsSection();
    if (next == state_) return;
    state_ = std::move(next);
    emit stateChanged(state_);
    if (heldBefore != state_.holdsSection()) emit recoveryChanged(state_.holdsSection());
}

// Drops the notice, so that the success of an earlier return does not stand beside the new
// failure. Busy, the selection and a pending command stay as they are.
void ReturnsController::fail(ReturnsPageFailure failure)
{
    ReturnsPageState next = state_;
    next.failure = std::move(failure);
    next.notice.reset();
    publish(std::move(next));
}

ReturnsPageFailure ReturnsController::workflowFailure(ReturnFailure error, ReturnFailureStage stage,
                                                      const QString& originalInvoiceNo, const QString& uuid) const
{
    return returnpage::workflowFailure<ReturnsPageFailure>(std::move(error), stage, originalInvoiceNo, uuid);
}

// ---- Start --------------------------------------------------------------------------------------

QCoro::Task<> ReturnsController::initialize()
{
    QPointer<ReturnsController> self(this);
    // The configuration comes first because a recovered card refund needs its terminal host. A
    // failed load is caught in there, so the journal is still read and held money still shows.
    co_await reloadConfiguration();
    if (!self) co_return;
    co_await loadHeldRefund();
}

QCoro::Task<> ReturnsController::reloadConfiguration()
{
    QPointer<ReturnsController> self(this);
    std::optional<TerminalSalesConfiguration> configuration;
    QList<LocalPayType> payTypes;
    bool loaded = false;
    try {
        configuration = co_await parts_.settings.loadConfiguration(parts_.terminal);
        if (!self) co_return;
        payTypes = co_await parts_.settings.loadPaymentTypes(parts_.terminal);
        // Set once both loads have come through. If the pay types fail after the configuration
        // arrived, neither is taken over, and the page keeps the matching pair it had.
        loaded = true;
    } catch (...) {
        qCCritical(logging::returns) << "Loading the returns configuration failed:" << describeCurrentFailure();
    }
    if (!self) co_return;
    ReturnsPageState next = state_;
    if (loaded) {
        next.configuration = std::move(configuration);
        next.payTypes = std::move(payTypes);
        // A pending command keeps the disposition it was made with.
        if (!next.refundsAllowed() && !next.pendingCommand) next.disposition = ReturnDisposition::creditNote;
        // Clears just the failure an earlier load left here; one from a lookup or a post still has
        // something to tell the cashier.
        if (next.failure && next.failure->kind == Kind::configuration) next.failure.reset();
    } else if (!next.configuration) {
        // A reload that fails keeps what an earlier load brought.
        next.failure = plainFailure(Kind::configuration);
    }
    publish(std::move(next));
}

QCoro::Task<> ReturnsController::loadHeldRefund()
{
    // Runs at start and again after each successful settlement or release, to bring up whatever
    // the journal holds next.
    QPointer<ReturnsController> self(this);
    const qint64 terminalId = parts_.terminal.id;
    MoneyJournalContents contents;
    bool readable = true;
    try {
        contents = co_await parts_.journal.open(terminalId);
    } catch (...) {
        qCCritical(logging::returns) << "Reading the money journal failed:" << describeCurrentFailure();
        readable = false;
    }
    if (!self) co_return;
    // A refund already on the page stays there. Callers that want the journal's view instead have
    // to clear it first, as the settlement and the release do.
    if (!state_.heldRefund) {
        const QList<PendingCardEvidence> held = readable
                                                    ? heldCardMoney(contents, {PendingCardCommandKind::normalReturn})
                                                    : QList<PendingCardEvidence>{unreadableJournal()};
        if (!held.isEmpty()) {
            ReturnsPageState next = state_;
            // One refund is shown at a time, even if the journal holds several; the next comes up
            // after this one is released.
            next.heldRefund = held.first();
            // Stays empty when no command in the journal has the refund's UUID, as with an
            // unreadable journal, whose contents are empty.
            next.heldState.reset();
            for (const MoneyCommand& command : contents.commands)
                if (command.key == held.first().commandUuid) next.heldState = command.state;
            publish(std::move(next));
        }
    }
    // Has to follow the publishing above, because the held refund decides which open command may
    // be taken up.
    if (readable) takeUpOpenCommand(contents);
}

void ReturnsController::takeUpOpenCommand(const MoneyJournalContents& contents)
{
    // A command already pending in this session goes before the journal's, and a running step is
    // not disturbed. Repeated loading therefore does not overwrite work in hand.
    if (state_.pendingCommand || state_.busy) return;
    const std::optional<PendingCardEvidence> held = state_.heldRefund;
    const auto choose = [&held](const MoneyCommand& open) {
        // A held refund belongs to its own command: only that one is taken up beside it.
        if (held && held->commandUuid != open.key) return OpenReturnChoice::passOver;
        // A refund the terminal has not accounted for, or one the ERP refused, waits for a
        // supervisor on the held refund; nothing is handed in for it.
        if (held && (held->unsettled || held->unreadable)) return OpenReturnChoice::stop;
        // Reached with no held refund, or with a settled one that belongs to this command. A
        // refusal is not sent again by itself; the search goes on to the next open command.
        if (open.state == MoneyCommandState::refused) return OpenReturnChoice::passOver;
        return OpenReturnChoice::takeUp;
    };
    const std::optional<OpenReturn> taken =
        openReturnToTakeUp(contents, journalling, parts_.terminal, parts_.employee, parts_.shift, choose);
    if (!taken) return;
    const ReturnCommand& command = taken->record.command;
    ReturnsPageState next = state_;
    returnpage::takeUp(next, taken->record);
    // The disposition and the recipient are this page's own, so the shared takeUp does not set
    // them. A refund command made here carries no customer details, and then the name fields stay
    // as they were.
    next.disposition = command.disposition;
    if (command.customerDetails) {
        next.firstName = command.customerDetails->firstName;
        next.surname = command.customerDetails->surname;
        next.phone = command.customerDetails->phone;
    }
    // Nothing has failed just now. The failure slot is used to tell the cashier that a command
    // from before the restart waits, how far it had come and for which invoice.
    ReturnsPageFailure recovered = plainFailure(Kind::recovered);
    recovered.recoveredState = taken->open.state;
    recovered.originalInvoiceNo = taken->record.invoice.originalInvoiceNo;
    recovered.transactionUuid = taken->open.key;
    next.failure = recovered;
    next.notice.reset();
    publish(std::move(next));
}

// ---- Input --------------------------------------------------------------------------------------

void ReturnsController::followSyncStatus(ExternalSyncState state)
{
    // Being online again removes a failure that was only about being offline; it does not retry
    // anything. With a command pending the failure stays, because it explains why that command
    // still has to be handed in.
    if (state != ExternalSyncState::online || state_.busy || state_.pendingCommand || !state_.failure) return;
    const ReturnsPageFailure& failure = *state_.failure;
    const bool offline = failure.kind == ReturnsPageFailure::Kind::workflow &&
                         (failure.error.kind == ReturnFailure::Kind::requiresOnline ||
                          (failure.error.kind == ReturnFailure::Kind::plain &&
                           failure.error.cause.as<ReturnFailureCause::Unavailable>()));
    if (!offline) return;
    ReturnsPageState next = state_;
    next.failure.reset();
    publish(std::move(next));
}

void ReturnsController::setInvoiceNumberText(const QString& text)
{
    if (state_.locked()) return;
    ReturnsPageState next = state_;
    next.invoiceNumberText = text;
    publish(std::move(next));
}

void ReturnsController::setAuthorisationCode(const QString& code)
{
    // The code has a gate of its own, apart from locked(). A recovered command arrives with the
    // code cleared, and handInRecovered goes no further until one is typed.
    if (!state_.mayTypeCode()) return;
    ReturnsPageState next = state_;
    next.authorisationCode = code;
    publish(std::move(next));
}

void ReturnsController::setFirstName(const QString& text)
{
    // The typed recipient goes into the command for a credit note only. A refund's receipt takes
    // the customer from the invoice, whatever stands in these fields.
    if (state_.locked()) return;
    ReturnsPageState next = state_;
    next.firstName = text;
    publish(std::move(next));
}

void ReturnsController::setSurname(const QString& text)
{
    if (state_.locked()) return;
    ReturnsPageState next = state_;
    next.surname = text;
    publish(std::move(next));
}

void ReturnsController::setPhone(const QString& text)
{
    if (state_.locked()) return;
    ReturnsPageState next = state_;
    next.phone = text;
    publish(std::move(next));
}

void ReturnsController::toggleLine(qint64 lineId)
{
    if (std::optional<ReturnsPageState> next = returnpage::lineToggled(state_, lineId)) publish(std::move(*next));
}

void ReturnsController::toggleAllLines()
{
    if (state_.locked() || !state_.invoice) return;
    ReturnsPageState next = state_;
    // Unless all lines are ticked, the press completes the selection. With two of three ticked,
    // the first press adds the third and the second press clears them all; inserting an id that is
    // already there changes nothing.
    if (state_.allLinesSelected()) {
        next.selection.clear();
    } else {
        for (const ReturnInvoiceLine& line : state_.invoice->lines)
            next.selection.insert(line.lineId);
    }
    publish(std::move(next));
}

void ReturnsController::setDisposition(ReturnDisposition disposition)
{
    if (state_.locked()) return;
    if (disposition == ReturnDisposition::refund && !state_.refundsAllowed()) return;
    // process builds anything that is not a refund as a credit note, with a recipient and a note
    // number, so a debtor return must not get in as this page's disposition.
    if (disposition == ReturnDisposition::debtorReturn) return;
    ReturnsPageState next = state_;
    next.disposition = disposition;
    publish(std::move(next));
}

// ---- Search -------------------------------------------------------------------------------------

QCoro::Task<> ReturnsController::search()
{
    if (state_.locked() || state_.invoiceNumberText.trimmed().isEmpty()) co_return;
    QPointer<ReturnsController> self(this);
    // Kept apart from the page's state, so that the lookup and its failure speak of the same text.
    // The workflow gets it as typed; the failure shows it trimmed.
    const QString typed = state_.invoiceNumberText;
    publish(returnpage::lookingUp(state_));
    std::optional<ReturnInvoice> found;
    std::optional<ReturnsPageFailure> failure;
    try {
        found = co_await parts_.workflow.findReturnInvoice(typed);
    } catch (...) {
        failure = workflowFailure(currentReturnFailure(), ReturnFailureStage::lookup, typed.trimmed());
    }
    if (!self) co_return;
    // Built on state_ as it is now, not on a copy from before the wait, so that something
    // published meanwhile, such as a reloaded configuration, is not undone.
    ReturnsPageState next = returnpage::stepEnded(state_, failure);
    if (!failure) {
        next.invoice = found;
        next.selection.clear();
        // Each lookup that ends without an error proposes the disposition and recipient anew. What
        // was typed for the previous invoice is overwritten, and the names are emptied when no
        // invoice was found.
        next.disposition = next.refundsAllowed() ? ReturnDisposition::refund : ReturnDisposition::creditNote;
        next.firstName = found ? found->customerFirstName : QString();
        next.surname = found ? found->customerSurname : QString();
        next.phone = found ? found->customerPhone : QString();
        if (!found) next.failure = plainFailure(Kind::invoiceNotFound);
    }
    publish(std::move(next));
}

// ---- Processing ---------------------------------------------------------------------------------

QCoro::Task<> ReturnsController::process(RefundCapture capture, ReceiptLabels labels)
{
    if (state_.busy) co_return;
    // A pending command goes out again as it stands, under its own UUID, and nothing is rebuilt
    // from the fields. One taken up from the journal lacks the supervisor's code and may lack card
    // evidence, so it goes through handInRecovered first. Both calls get copies, because
    // publishing replaces the state these values live in.
    if (state_.pendingCommand && state_.pendingInvoice) {
        if (state_.pendingRecovered) {
            co_await handInRecovered(*state_.pendingCommand, *state_.pendingInvoice, std::move(labels));
        } else {
            co_await postReturn(*state_.pendingCommand, *state_.pendingInvoice, std::move(labels));
        }
        co_return;
    }
    // This stands after the pending branch on purpose: the held refund's own command can still be
    // handed in, while a new return cannot start beside it.
    if (state_.heldRefund) co_return; // kept across a restart: only a supervisor releases it
    // The checks run before anything is sent or written, so a refusal changes no more than the
    // failure and the notice.
    if (!state_.invoice || state_.selection.empty()) co_return fail(plainFailure(Kind::noLinesSelected));
    if (state_.authorisationCode.trimmed().isEmpty()) co_return fail(plainFailure(Kind::codeBlank));
    if (state_.disposition == ReturnDisposition::refund && !state_.refundsAllowed())
        co_return fail(plainFailure(Kind::refundsDisabled));
    if (state_.disposition == ReturnDisposition::creditNote && !state_.recipient().isComplete())
        co_return fail(plainFailure(Kind::recipientIncomplete));

    QPointer<ReturnsController> self(this);
    // The invoice and the code are copied before the first wait, so the command carries the same
    // ones the supervisor check was given.
    const ReturnInvoice invoice = *state_.invoice;
    const QString code = state_.authorisationCode;
    {
        ReturnsPageState next = returnpage::stepStarted(state_);
        next.notice.reset();
        publish(std::move(next));
    }
    std::optional<ReturnsPageFailure> refused;
    try {
        co_await parts_.workflow.authoriseReturn(invoice, code);
    } catch (...) {
        refused =
            workflowFailure(currentReturnFailure(), ReturnFailureStage::authorisation, invoice.originalInvoiceNo);
    }
    if (!self) co_return;
    publish(returnpage::stepEnded(state_, refused));
    if (refused) co_return;

    const Decimal total = state_.selectedTotal();
    const ReturnDisposition disposition = state_.disposition;
    ReturnCommand command;
    command.originalInvoiceId = invoice.invoiceId;
    command.selectedLineIds = state_.selection;
    command.disposition = disposition;
    command.terminal = parts_.terminal;
    command.employee = parts_.employee;
    command.shift = parts_.shift;
    command.authorisationCode = code;
    // The command's key exists before any money moves, so that an approved card refund is kept
    // under the key the retry will send.
    command.transactionUuid = parts_.newUuid();
    if (disposition == ReturnDisposition::refund) {
        command.refundPayment = co_await chooseRefund(std::move(capture), total);
        // Nothing is in the journal yet and no money has moved, so a cancelled refund choice can
        // simply end here.
        if (!self || !command.refundPayment) co_return;
    } else {
        command.customerDetails = state_.recipient();
        // The note's number is made once and stays in the command, so sending the command again
        // names the same note instead of asking for a second one.
        command.creditNoteNumber = parts_.newUuid();
    }
    const QString uuid = command.transactionUuid;
    {
        // The write comes before the card terminal and the ERP are asked. If it fails, the return
        // stops here, because a refund or a post without a journal row could not be traced after a
        // restart.
        std::optional<ReturnFailure> unwritten =
            co_await journalReturnCommand(parts_.journal, journalling, command, invoice);
        if (!self) co_return;
        if (unwritten)
            co_return fail(
                workflowFailure(std::move(*unwritten), ReturnFailureStage::localSave, invoice.originalInvoiceNo, uuid));
    }
    // Just a card tender captured on the terminal moves money at this point; the other tenders and
    // credit notes go straight to the post.
    if (command.refundPayment && command.refundPayment->payType.isCard() &&
        command.refundPayment->cardCaptureMode == CardCaptureMode::terminal) {
        command.refundPayment = co_await refundOnTerminal(*command.refundPayment, uuid);
        // An empty tender means that refundOnTerminal has already shown the failure and, where
        // needed, holds the section.
        if (!self || !command.refundPayment) co_return;
    }
    co_await postReturn(std::move(command), invoice, std::move(labels));
}

QCoro::Task<std::optional<LocalSalePayment>> ReturnsController::chooseRefund(RefundCapture capture, Decimal total)
{
    QPointer<ReturnsController> self(this);
    RefundCaptureRequest request;
    for (const LocalPayType& payType : state_.payTypes)
        if (isOfferedForRefund(payType)) request.payTypes.append(payType);
    request.due = total;
    const std::optional<QString> host = state_.configuration ? state_.configuration->paymentTerminalHost : std::nullopt;
    // A missing host and a blank one both mean that the capture cannot offer the terminal.
    request.terminalAvailable = host && !host->trimmed().isEmpty();
    // Copied before the request is moved into the capture, so that the answer can be checked
    // against what was really offered.
    const QList<LocalPayType> offered = request.payTypes;

    std::optional<RefundCaptureAnswer> answer;
    if (capture) answer = co_await capture(std::move(request));
    // The tender has to cover the whole total. With 12.50 due, an answer of 12.00 gives no tender,
    // the same as a cancelled capture or no capture function at all.
    if (!self || !answer || answer->amount != total) co_return std::nullopt;
    const auto payType = std::find_if(offered.begin(), offered.end(),
                                      [&](const LocalPayType& offer) { return offer.id == answer->payTypeId; });
    if (payType == offered.end()) co_return std::nullopt;

    LocalSalePayment tender;
    tender.payType = *payType;
    // Positive here; the sign is turned round when the receipt is built.
    tender.amount = total;
    tender.reference = answer->reference;
    if (payType->isCard()) tender.cardCaptureMode = answer->captureMode;
    co_return tender;
}

QCoro::Task<std::optional<LocalSalePayment>> ReturnsController::refundOnTerminal(LocalSalePayment tender, QString uuid)
{
    QPointer<ReturnsController> self(this);
    const std::optional<QString> host = state_.configuration ? state_.configuration->paymentTerminalHost : std::nullopt;
    const Decimal total = tender.amount;
    {
        ReturnsPageState next = state_;
        next.busy = true;
        publish(std::move(next));
    }
    // The journal outlives the controller: the refund is written under its own id before it is
    // sent, and what the terminal answered is kept even when the page went meanwhile (a sign-out),
    // so that the next session holds it.
    MoneyJournal& journal = parts_.journal;
    std::optional<CardOperationResult> result;
    bool nothingSent = false;
    try {
        // The command is marked before the terminal is asked. Should the till stop in between, the
        // journal shows a command whose card refund may have begun. If the mark itself fails, the
        // terminal is not asked at all.
        co_await journal.setState(uuid, MoneyCommandState::cardOperations);
        result = co_await parts_.cardOperations.run(uuid, CardOperationKind::refund, total, std::nullopt, host);
    } catch (const CardOperationNotSentException&) {
        // This exception alone says that the terminal got nothing. After any other one the outcome
        // is open, and the command must not be ended.
        nothingSent = true;
    } catch (...) {
        // The journal's command stays open: whatever the terminal did shows after a restart.
        qCWarning(logging::returns) << "The card refund failed:" << describeCurrentFailure();
    }
    // Filled for an approval only. Whether a missing approval means declined or unsettled is read
    // from the operation's state further down.
    std::optional<CardPaymentEvidence> evidence;
    if (result && result->approved()) evidence = result->evidence;
    if (nothingSent || (result && result->operation.state == CardOperationState::declined)) {
        // Nothing left the till: the command ends here.
        co_await noteInJournal(journal, uuid, MoneyCommandState::done);
    }
    // The journal was brought up to date above, before this check, so a declined refund is closed
    // there even if the page has gone.
    if (!self) co_return std::nullopt;

    // The customer may hold the money from here on (approved, or an answer the terminal could not
    // account for): the section is held until the return is recorded or a supervisor releases it.
    const auto heldOf = [&](const CardOperation& operation) {
        PendingCardEvidence held;
        held.kind = PendingCardCommandKind::normalReturn;
        held.commandUuid = uuid;
        held.terminalTransactionId = operation.terminalTransactionId;
        held.amount = total;
        held.shiftNo = parts_.shift.shiftNo;
        held.terminalId = parts_.terminal.id;
        held.approvedAt = parts_.clock.nowUtc();
        held.terminalAnswer = operation.terminalAnswer;
        // This flag chooses the way out. settleHeldBySupervisor accepts a held refund only while
        // it is set, because someone must first say what the terminal really did.
        held.unsettled = !isSettled(operation.state);
        return held;
    };
    // An unsettled answer holds the section, and a declined or unsent refund drops the pending
    // command. An exception without a result shows the failure alone; its command stays open in
    // the journal.
    if (!evidence) {
        ReturnsPageState next = state_;
        next.busy = false;
        next.failure = plainFailure(Kind::cardTerminal);
        if (result && !isSettled(result->operation.state)) {
            next.heldRefund = heldOf(result->operation);
            next.heldState = MoneyCommandState::cardOperations;
        }
        if (nothingSent || (result && result->operation.state == CardOperationState::declined)) {
            // A command taken up after a restart that ended here leaves nothing pending.
            next.pendingCommand.reset();
            next.pendingInvoice.reset();
            next.pendingRecovered = false;
        }
        publish(std::move(next));
        co_return std::nullopt;
    }
    {
        ReturnsPageState next = state_;
        next.busy = false;
        // Held even though it was approved, because the return is not recorded yet. postReturn
        // takes the hold away on success and updates its state on failure.
        next.heldRefund = heldOf(result->operation);
        next.heldState = MoneyCommandState::cardOperations;
        publish(std::move(next));
    }
    // The terminal's transaction id replaces any reference given at capture, so the command names
    // the refund that was really made.
    tender.reference = evidence->transactionId;
    tender.cardEvidence = evidence;
    co_return tender;
}

QCoro::Task<> ReturnsController::handInRecovered(ReturnCommand command, ReturnInvoice invoice, ReceiptLabels labels)
{
    // takeUp cleared the code, so the first press after a restart ends here until a supervisor's
    // code is typed.
    if (state_.authorisationCode.trimmed().isEmpty()) co_return fail(plainFailure(Kind::codeBlank));
    QPointer<ReturnsController> self(this);
    const QString code = state_.authorisationCode;
    const std::optional<QString> host = state_.configuration ? state_.configuration->paymentTerminalHost : std::nullopt;
    {
        ReturnsPageState next = returnpage::stepStarted(state_);
        next.notice.reset();
        publish(std::move(next));
    }
    // The supervisor's code is asked again: it was never kept.
    std::optional<ReturnsPageFailure> refused;
    try {
        co_await parts_.workflow.authoriseReturn(invoice, code);
    } catch (...) {
        refused = workflowFailure(currentReturnFailure(), ReturnFailureStage::authorisation, invoice.originalInvoiceNo,
                                  command.transactionUuid);
    }
    if (!self) co_return;
    // This is the coroutine's own copy. The page's pending command gets the code only if
    // postReturn keeps the command, so a refused code is not left behind in it.
    command.authorisationCode = code;

    // A card refund approved before the restart is not sent again: its evidence is asked of the
    // terminal under the same id. Without one, the refund goes on from where the command stood.
    bool sendRefund = false;
    // Cash refunds, credit notes and cards not captured on the terminal skip this part, as does a
    // refund whose evidence is already in the command.
    if (!refused && command.refundPayment && command.refundPayment->payType.isCard() &&
        command.refundPayment->cardCaptureMode == CardCaptureMode::terminal && !command.refundPayment->cardEvidence) {
        std::optional<CardOperation> approved;
        bool unsettled = false;
        try {
            const MoneyJournalContents contents = co_await parts_.journal.open(parts_.terminal.id);
            // An approved refund counts for more than an unsettled one, and operations of other
            // kinds are passed over. One declined and one approved refund lead to reading the
            // evidence; a declined one alone leads to a new refund under the same command.
            for (const CardOperation& operation : contents.operationsOf(command.transactionUuid)) {
                if (operation.kind != CardOperationKind::refund) continue;
                if (operation.state == CardOperationState::approved) approved = operation;
                if (!isSettled(operation.state)) unsettled = true;
            }
            if (approved) {
                const CardPaymentEvidence evidence = co_await parts_.cardOperations.evidenceOf(*approved, host);
                // Thrown to reach the handler below, which shows a card terminal failure. The
                // command is not posted without evidence, and no second refund is sent.
                if (!evidence.approved()) throw std::runtime_error("the terminal no longer reports the refund approved");
                command.refundPayment->reference = evidence.transactionId;
                command.refundPayment->cardEvidence = evidence;
            } else if (unsettled) {
                // Only a supervisor, on the held refund, settles a refund the terminal has not accounted for.
                refused = plainFailure(Kind::cardTerminal);
            } else {
                // No refund was started, or the ones started are settled without an approval, so
                // sending one does not pay the customer twice.
                sendRefund = true;
            }
        } catch (...) {
            qCWarning(logging::returns) << "The approved card refund of return command" << command.transactionUuid
                                        << "could not be read back from the card terminal:" << describeCurrentFailure();
            refused = plainFailure(Kind::cardTerminal);
        }
        if (!self) co_return;
    }
    publish(returnpage::stepEnded(state_, refused));
    // The pending command and its recovered mark are untouched by a refusal, so the next press
    // comes back here and asks everything again.
    if (refused) co_return;
    if (sendRefund) {
        command.refundPayment = co_await refundOnTerminal(*command.refundPayment, command.transactionUuid);
        if (!self || !command.refundPayment) co_return;
    }
    co_await postReturn(std::move(command), std::move(invoice), std::move(labels));
}

QCoro::Task<> ReturnsController::postReturn(ReturnCommand command, ReturnInvoice invoice, ReceiptLabels labels)
{
    QPointer<ReturnsController> self(this);
    {
        ReturnsPageState next = returnpage::stepStarted(state_);
        next.notice.reset();
        publish(std::move(next));
    }
    std::optional<ReturnResult> result;
    // What a failed post leaves on the page, settled where it is caught.
    std::optional<ReturnsPageFailure> failure;
    bool keepsCommand = false;
    std::optional<QString> returnNumber;
    // The journal outlives the page: a return recorded while the page went is still brought to an
    // end there, and one whose answer was lost still holds the section after a restart.
    MoneyJournal& journal = parts_.journal;
    const QString uuid = command.transactionUuid;
    // Tells the later steps that the customer already has the money. A failed post may then not
    // simply drop the command.
    const bool cardApproved = command.refundPayment && command.refundPayment->isApprovedTerminalCard();
    MoneyCommandState journalState = MoneyCommandState::done;
    // Marking the command before the post means that a till stopping in between leaves a command
    // that may have been sent, not one that seems to have stayed at home.
    if (std::optional<ReturnFailure> unmarked = co_await noteReturnSending(journal, journalling, uuid)) {
        // Nothing leaves the till: the command stays on the page, and where the journal has it, to
        // be handed in again.
        if (!self) co_return;
        ReturnsPageState next = state_;
        next.busy = false;
        next.failure =
            workflowFailure(std::move(*unmarked), ReturnFailureStage::localSave, invoice.originalInvoiceNo, uuid);
        // The recovered mark is left as it is, so a command taken up after a restart goes through
        // the code check again on the next press.
        next.pendingCommand = command;
        next.pendingInvoice = invoice;
        publish(std::move(next));
        co_return;
    }
    try {
        result = co_await parts_.workflow.processReturn(command, invoice);
    } catch (...) {
        // A handler may not contain co_await, so what the failure tells is put into locals here
        // and the journal is written after the handler.
        const ReturnFailure caught = currentReturnFailure();
        qCWarning(logging::returns) << "Return" << command.transactionUuid << "of" << invoice.originalInvoiceNo
                                    << "failed:" << caught.text;
        const PostFailure kind = classify(caught);
        keepsCommand = kind.keepsCommand;
        returnNumber = returnNumberOf(caught);
        failure = workflowFailure(caught, kind.stage, invoice.originalInvoiceNo, command.transactionUuid);
        journalState = journalStateAfter(caught);
        // A refused return, or one that never left, that moved no money has nothing left to hold:
        // the page drops it and the cashier starts anew.
        if (!cardApproved && (journalState == MoneyCommandState::refused || journalState == MoneyCommandState::prepared))
            journalState = MoneyCommandState::done;
    }
    // After an approved card refund a refusal is written as refused, not done. The row stays open,
    // and the money can still be released by a supervisor after a restart.
    co_await noteInJournal(journal, uuid, journalState);
    // The ERP may already hold the return under this number, so the journal gets it for a hand-in
    // after a restart. A command that came with a number keeps its own.
    if (!result && keepsCommand && returnNumber && !returnNumber->isEmpty() && !command.returnInvoiceNo)
        co_await keepReturnNumber(journal, journalling, command, invoice, *returnNumber);
    if (!self) co_return;

    if (result) {
        // Printing starts after the return is recorded and its journal state noted. A printer
        // fault is therefore reported without the return being sent again.
        const bool printed = co_await printDocuments(command, invoice, *result, std::move(labels));
        if (!self) co_return;
        ReturnsPageState next = state_;
        next.busy = false;
        returnpage::clearForNextReturn(next);
        next.pendingRecovered = false;
        next.heldRefund.reset();
        next.heldState.reset();
        next.notice = ReturnsPageNotice{result->invoiceNo, result->creditNoteNo};
        // A printing failure can stand beside the notice: the return itself succeeded, and the
        // page is cleared for the next one either way.
        next.failure = printed ? std::nullopt : std::optional(plainFailure(Kind::printing));
        next.firstName.clear();
        next.surname.clear();
        next.phone.clear();
        publish(std::move(next));
        co_return;
    }

    // What stays depends on the failure and on the money. A lost answer keeps the command with the
    // state outcomeUnknown. A refused cash refund is dropped as done. A refusal after an approved
    // card refund keeps the command with the state refused.
    ReturnsPageState next = state_;
    next.busy = false;
    next.failure = std::move(failure);
    if (keepsCommand) {
        next.pendingCommand = command;
        next.pendingInvoice = invoice;
        // The code typed now stays with the command for the rest of the session.
        next.pendingRecovered = false;
    }
    if (!keepsCommand && !cardApproved && journalState == MoneyCommandState::done) {
        // Refused, or never sent, with no money moved: nothing is left to hand in again.
        next.pendingCommand.reset();
        next.pendingInvoice.reset();
        next.pendingRecovered = false;
    }
    // The ERP refused the return or was not reached, but the card refund is paid. Keeping the
    // command means that a retry sends the same UUID and evidence instead of refunding the card
    // again.
    if (cardApproved && !next.pendingCommand) {
        next.pendingCommand = command;
        next.pendingInvoice = invoice;
        next.failure->afterApprovedCardRefund = true;
    }
    // The UUID is compared so that a held refund of another command keeps its own state and
    // reference.
    if (next.heldRefund && next.heldRefund->commandUuid == command.transactionUuid) {
        next.heldState = journalState;
        // The supervisor who may have to release it recognises the return by its number.
        if (returnNumber && !returnNumber->isEmpty()) next.heldRefund->reference = *returnNumber;
    }
    publish(std::move(next));
}

QCoro::Task<bool> ReturnsController::printDocuments(ReturnCommand command, ReturnInvoice invoice, ReturnResult result,
                                                    ReceiptLabels labels)
{
    QPointer<ReturnsController> self(this);
    // Without a loaded configuration the receipt is still tried, with default settings.
    const TerminalSalesConfiguration configuration = state_.configuration.value_or(TerminalSalesConfiguration{});
    const QDateTime now = parts_.clock.nowUtc().toLocalTime();
    bool printed = true;

    const ReceiptDocument document =
        negativeInvoiceDocument(command, invoice, result, configuration, parts_.employee.loginName, labels, now);
    try {
        co_await parts_.receiptPrinter.printReceipt(document, ConfirmNextReceipt());
    } catch (...) {
        qCWarning(logging::returns) << "Printing return" << result.invoiceNo << "failed:" << describeCurrentFailure();
        // The failure is remembered and not passed on, so the credit note slip below still gets
        // its turn.
        printed = false;
    }
    if (!self) co_return false;

    if (command.disposition == ReturnDisposition::creditNote) {
        const std::optional<CreditNotePrintDocument> slip = creditNoteSlip(result, configuration, labels, now);
        // A credit note return whose result names no note counts as a printing failure, even if
        // the receipt came out, because the customer lacks the slip.
        if (!slip) co_return false;
        try {
            co_await parts_.creditNotePrinter.printCreditNote(*slip);
        } catch (...) {
            qCWarning(logging::returns) << "Printing the credit note of return" << result.invoiceNo
                                        << "failed:" << describeCurrentFailure();
            printed = false;
        }
    }
    co_return printed;
}

// ---- Release ------------------------------------------------------------------------------------

QCoro::Task<bool> ReturnsController::settleHeldBySupervisor(QString supervisorCode, bool approved)
{
    // This way is for a refund whose outcome the terminal has not accounted for. An unreadable
    // journal names no real operation, so there is nothing to settle.
    if (state_.busy || !state_.heldRefund || !state_.heldRefund->unsettled || state_.heldRefund->unreadable)
        co_return false;
    QPointer<ReturnsController> self(this);
    const PendingCardEvidence held = *state_.heldRefund;
    const QString originalInvoiceNo = state_.pendingInvoice ? state_.pendingInvoice->originalInvoiceNo : QString();
    const std::optional<QString> host = state_.configuration ? state_.configuration->paymentTerminalHost : std::nullopt;
    publish(returnpage::stepStarted(state_));
    MoneyJournal& journal = parts_.journal;
    std::optional<ReturnsPageFailure> failure;
    // Moves on as the steps succeed, so that the handler can tell a refused code from a failure
    // after it.
    ReturnFailureStage stage = ReturnFailureStage::authorisation;
    try {
        const QString supervisor = co_await parts_.supervisors.authorise(PosFunction::returnSale, supervisorCode);
        stage = ReturnFailureStage::localSave;
        const CardOperation settled =
            co_await settleHeldOperationBySupervisor(parts_.cardOperations, journal, host, held, approved);
        qCInfo(logging::returns) << "Supervisor" << supervisor << "settled card refund" << held.terminalTransactionId
                                 << "of return command" << held.commandUuid << "as" << toText(settled.state);
        const bool carriedOn = state_.pendingCommand && state_.pendingCommand->transactionUuid == held.commandUuid;
        // A declined refund moved no money. With no pending command on the page to carry on with,
        // the journal's command is released here; otherwise it stays open, and the cashier can
        // hand it in again.
        if (settled.state == CardOperationState::declined && !carriedOn)
            co_await releaseWhenNothingIsHeld(journal, held.terminalId, held.commandUuid, supervisor,
                                              parts_.clock.nowUtc());
    } catch (const HeldChargeRefundRefused&) {
        // Shown as a card terminal failure instead of a workflow failure; the refund stays held.
        failure = plainFailure(Kind::cardTerminal);
    } catch (...) {
        failure = workflowFailure(currentReturnFailure(), stage, originalInvoiceNo, held.commandUuid);
    }
    if (!self) co_return false;
    ReturnsPageState next = state_;
    next.busy = false;
    if (failure) {
        next.failure = std::move(failure);
        publish(std::move(next));
        co_return false;
    }
    // Has to be cleared before loadHeldRefund, which leaves a refund already on the page alone. If
    // the journal still counts it as held, it comes back with its new state.
    next.heldRefund.reset();
    next.heldState.reset();
    publish(std::move(next));
    co_await loadHeldRefund();
    co_return true;
}

QCoro::Task<bool> ReturnsController::releaseHeldRefund(QString supervisorCode, ReprintLabels labels)
{
    if (!state_.mayReleaseHeld()) co_return false;
    QPointer<ReturnsController> self(this);
    // Copied because the state is replaced while the release runs, and later steps must speak of
    // the same refund.
    const PendingCardEvidence held = *state_.heldRefund;
    const QString originalInvoiceNo = state_.pendingInvoice ? state_.pendingInvoice->originalInvoiceNo : QString();
    const std::optional<QString> host = state_.configuration ? state_.configuration->paymentTerminalHost : std::nullopt;
    const std::optional<QString> slipPrinter = state_.configuration ? state_.configuration->slipPrinter : std::nullopt;
    publish(returnpage::stepStarted(state_));
    MoneyJournal& journal = parts_.journal;
    std::optional<ReturnsPageFailure> failure;
    ReturnFailureStage stage = ReturnFailureStage::authorisation;
    bool slipPrinted = true;
    try {
        const QString supervisor = co_await parts_.supervisors.authorise(PosFunction::returnSale, supervisorCode);
        stage = ReturnFailureStage::localSave;
        const QDateTime at = parts_.clock.nowUtc();
        const QString reason = QStringLiteral("The ERP refused the return.");
        // Stays this way unless the settlement finds the refund paid out; the text goes into the
        // journal with the release.
        QString reversed = QStringLiteral("nothing");
        const HeldChargeSettlement settled = co_await settleHeldCharge(parts_.cardOperations, journal, host, held);
        if (settled == HeldChargeSettlement::paidOut) {
            // The customer holds the refund and the ERP refused the return: recorded, never forgotten.
            const PaidOutCardRefund paidOut{.refund = held,
                                            .supervisor = supervisor,
                                            .reason = reason,
                                            .shiftNo = parts_.shift.shiftNo,
                                            .terminalNo = parts_.terminal.terminalNo,
                                            .branchName = parts_.terminal.branchName,
                                            .cashier = parts_.employee.displayName,
                                            .at = at.toLocalTime()};
            // The record comes before the release. If it throws, the release is not reached and
            // the section stays held; a slip that does not print comes back as false and does not
            // stop the release.
            slipPrinted = co_await recordPaidOutCardRefund(journal, parts_.slipPrinter, paidOut, labels, slipPrinter);
            reversed = QStringLiteral("card refund %1 paid out").arg(held.terminalTransactionId);
        }
        co_await journal.release(held.commandUuid, MoneyCommandRelease{supervisor, at, reason, reversed});
    } catch (const HeldChargeRefundRefused&) {
        failure = plainFailure(Kind::cardTerminal);
    } catch (...) {
        failure = workflowFailure(currentReturnFailure(), stage, originalInvoiceNo, held.commandUuid);
    }
    if (!self) co_return false;
    ReturnsPageState next = state_;
    next.busy = false;
    if (failure) {
        next.failure = std::move(failure);
        publish(std::move(next));
        co_return false;
    }
    qCInfo(logging::returns) << "A supervisor released return command" << held.commandUuid << "and its card refund"
                             << held.terminalTransactionId;
    next.heldRefund.reset();
    next.heldState.reset();
    // The pending command goes only if the released refund was its own; another one is still to be
    // handed in.
    if (next.pendingCommand && next.pendingCommand->transactionUuid == held.commandUuid) {
        next.pendingCommand.reset();
        next.pendingInvoice.reset();
        next.pendingRecovered = false;
    }
    // The release stands without the slip. The failure carries the terminal's transaction id, so
    // that the paid-out refund can still be identified.
    if (!slipPrinted) {
        ReturnsPageFailure notPrinted = plainFailure(Kind::paidOutSlipNotPrinted);
        notPrinted.cardTransactionId = held.terminalTransactionId;
        next.failure = std::move(notPrinted);
    }
    publish(std::move(next));
    // Brings up the next held refund or open command, so releasing one does not open the section
    // while another waits.
    co_await loadHeldRefund();
    co_return true;
}

} // namespace valtora
