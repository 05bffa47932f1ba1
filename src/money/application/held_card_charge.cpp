/*
 * Turns the money journal's contents into a list of card operations still holding money, and
 * settles such entries through the card operation runner. A caller reads the list, asks for an
 * entry to be given back or settled on a supervisor's word, and then moves the command on to done
 * or released. No state is kept here between calls: the journal is read afresh before a decision,
 * because an entry in the caller's hands may be out of date. A terminal that cannot settle an
 * entry surfaces as HeldChargeRefundRefused, while some journal failures are logged and swallowed
 * so that the journal's row goes on holding the money.
 */
#include "money/application/held_card_charge.h"

#include "core/support/logging.h"
#include "money/application/card_operation_runner.h"

#include <algorithm>

namespace valtora {

namespace {

// Joins an operation with its command into one entry. The approval time is the operation's last
// update, so for an unsettled operation it is merely when the journal last changed it. An approved
// charge starts out as not unsettled; heldCardMoney corrects that when a reversal of it is still
// open.
PendingCardEvidence heldOf(const CardOperation& operation, const MoneyCommand& command, PendingCardCommandKind kind)
{
    PendingCardEvidence held;
    held.kind = kind;
    held.commandUuid = command.key;
    held.terminalTransactionId = operation.terminalTransactionId;
    held.amount = operation.amount;
    held.reference = command.reference;
    held.shiftNo = operation.shiftNo;
    held.terminalId = operation.terminalId;
    held.approvedAt = operation.updatedAt;
    held.terminalAnswer = operation.terminalAnswer;
    held.unsettled = !isSettled(operation.state);
    held.commandState = command.state;
    return held;
}

// A reversal of the charge whose answer the terminal has not given yet; none when there is none.
std::optional<CardOperation> unsettledReversalOf(const MoneyJournalContents& contents, const CardOperation& charge)
{
    // The first match wins. A declined reversal is settled and is passed over, so a charge whose
    // reversal was declined counts as plainly approved and can be reversed again.
    for (const CardOperation& o : contents.cardOperations)
        if (o.kind == CardOperationKind::reversal && o.reverses == charge.terminalTransactionId && !isSettled(o.state))
            return o;
    return std::nullopt;
}

// Needs an approved reversal that names the charge's id: a pending, unknown or declined one leaves
// the charge held.
bool givenBack(const MoneyJournalContents& contents, const CardOperation& charge)
{
    return std::any_of(contents.cardOperations.begin(), contents.cardOperations.end(), [&charge](const CardOperation& o) {
        return o.kind == CardOperationKind::reversal && o.reverses == charge.terminalTransactionId &&
               o.state == CardOperationState::approved;
    });
}

} // namespace

// A kind missing from this list is filtered out by heldCardMoney, and releaseWhenNothingIsHeld
// would then see its money as not held. A new kind of command with card money has to be added here
// too. The list is built on the first call and lives until the program ends, so the reference may
// be kept.
const QList<PendingCardCommandKind>& everyCardMoneyKind()
{
    static const QList<PendingCardCommandKind> every{
        PendingCardCommandKind::normalReturn, PendingCardCommandKind::debtorPayment,
        PendingCardCommandKind::laybyInstalment, PendingCardCommandKind::laybyRefund};
    return every;
}

// Walks the commands in journal order and keeps the operations that still stand for money. Take an
// approved purchase of 50: with no reversal it is listed as settled; with an unknown reversal it
// is listed as unsettled with the reversal's id; with an approved reversal it drops out; with a
// declined reversal it is listed as settled again.
QList<PendingCardEvidence> heldCardMoney(const MoneyJournalContents& contents, const QList<PendingCardCommandKind>& kinds,
                                         const QString& commandUuid)
{
    QList<PendingCardEvidence> held;
    for (const MoneyCommand& command : contents.commands) {
        const std::optional<PendingCardCommandKind> kind = pendingCardCommandKindOf(command.kind);
        if (!kind || !kinds.contains(*kind)) continue;
        // An empty id means no filter, so every command of the wanted kinds is looked at. The
        // filter does not reach the unreadable rows appended at the end.
        if (!commandUuid.isEmpty() && command.key != commandUuid) continue;
        for (const CardOperation& operation : contents.operationsOf(command.key)) {
            if (operation.kind == CardOperationKind::reversal) {
                // A reversal whose answer was lost keeps its charge held; the charge stands for it.
                continue;
            }
            // A declined operation took nothing, and one marked paid out needs no more settling.
            // Pending, unknown and supervisor-held operations pass this test and the next, and are
            // listed as unsettled.
            if (operation.state == CardOperationState::declined || operation.paidOut) continue;
            if (operation.state == CardOperationState::approved && givenBack(contents, operation)) continue;
            PendingCardEvidence evidence = heldOf(operation, command, *kind);
            if (operation.state == CardOperationState::approved) {
                if (const std::optional<CardOperation> reversal = unsettledReversalOf(contents, operation)) {
                    // The charge itself is approved, but its outcome hangs on the reversal.
                    // Marking it unsettled makes awaitingSupervisorWord pick it, and the id tells
                    // settleHeldOperationBySupervisor which operation the word is about.
                    evidence.unsettled = true;
                    evidence.unsettledReversalId = reversal->terminalTransactionId;
                }
            }
            held.append(evidence);
        }
    }
    // After the readable ones: a page that shows one held operation at a time shows (and may
    // release) those first, and the unreadable rows, which can never be released, stay held behind
    // them rather than in front.
    for (const UnreadableJournalRow& row : contents.unreadable) {
        PendingCardEvidence unreadable;
        unreadable.commandUuid = row.commandKey;
        unreadable.terminalTransactionId = row.terminalTransactionId;
        unreadable.unreadable = true;
        held.append(unreadable);
    }
    return held;
}

bool tendersCarry(const QList<LocalSalePayment>& tenders, const QString& terminalTransactionId)
{
    // The approval test comes first, so the card evidence is read only on tenders that pass it.
    return std::any_of(tenders.begin(), tenders.end(), [&terminalTransactionId](const LocalSalePayment& tender) {
        return tender.isApprovedTerminalCard() && tender.cardEvidence->transactionId == terminalTransactionId;
    });
}

QList<PendingCardEvidence> heldUncarriedCardMoney(const MoneyJournalContents& contents,
                                                  const QList<PendingCardCommandKind>& kinds,
                                                  const QString& commandUuid, const CarriedByRecorded& carries)
{
    QList<PendingCardEvidence> held = heldCardMoney(contents, kinds, commandUuid);
    held.removeIf([&contents, &carries](const PendingCardEvidence& evidence) {
        // Only a recorded command can carry its charge away from the list. Unreadable entries stay
        // in it, since nothing shows which tender they match, and so do entries of commands in any
        // other state.
        if (evidence.unreadable || evidence.commandState != MoneyCommandState::recorded) return false;
        const auto command = std::find_if(contents.commands.begin(), contents.commands.end(),
                                          [&evidence](const MoneyCommand& c) { return c.key == evidence.commandUuid; });
        return command != contents.commands.end() && carries(*command, evidence.terminalTransactionId);
    });
    return held;
}

QCoro::Task<std::optional<QList<PendingCardEvidence>>> endRecordedCommand(MoneyJournal& journal, qint64 terminalId,
                                                                          QString commandUuid, bool justRecorded,
                                                                          QList<PendingCardCommandKind> kinds,
                                                                          CarriedByRecorded carries)
{
    // The parameters other than the journal are taken by value because the coroutine may be
    // suspended past the life of the caller's arguments.
    if (justRecorded) co_await noteMoneyCommand(journal, commandUuid, MoneyCommandState::recorded);
    QList<PendingCardEvidence> held;
    try {
        const MoneyJournalContents contents = co_await journal.open(terminalId);
        const auto command = std::find_if(contents.commands.begin(), contents.commands.end(),
                                          [&commandUuid](const MoneyCommand& c) { return c.key == commandUuid; });
        // noteMoneyCommand swallows its failures, so the state read back here is the proof that
        // the command was recorded. Without this check a command whose write failed could be ended
        // below.
        if (command == contents.commands.end() || command->state != MoneyCommandState::recorded) co_return std::nullopt;
        held = heldUncarriedCardMoney(contents, kinds, commandUuid, carries);
    } catch (...) {
        qCCritical(logging::returns) << "Reading the money journal's card money of recorded command" << commandUuid
                                     << "failed.";
        co_return QList<PendingCardEvidence>{unreadableJournal()};
    }
    // An unreadable row also keeps the list from being empty, and so keeps the command from being
    // marked done, even when the row belongs to another command.
    if (held.isEmpty()) co_await noteMoneyCommand(journal, commandUuid, MoneyCommandState::done);
    co_return held;
}

QCoro::Task<bool> giveBackUncarriedCharge(CardOperationRunner& runner, MoneyJournal& journal,
                                          std::optional<QString> host, PendingCardEvidence held, CardOperation said,
                                          bool uncarried)
{
    // When the supervisor's word was about a reversal, the operation said is that reversal and not
    // a purchase, so nothing more is sent. A declined purchase took no money and ends here as
    // well.
    if (!uncarried || said.kind != CardOperationKind::purchase || said.state != CardOperationState::approved)
        co_return false;
    co_await settleHeldCharge(runner, journal, std::move(host), std::move(held));
    qCInfo(logging::returns) << "The card charge" << said.terminalTransactionId << "that command" << said.commandKey
                             << "does not carry was given back.";
    co_return true;
}

PendingCardEvidence unreadableJournal()
{
    // The entry has no command or transaction id. The unreadable flag makes both settling
    // functions refuse it before they look anything up.
    PendingCardEvidence held;
    held.unreadable = true;
    return held;
}

QCoro::Task<HeldChargeSettlement> settleHeldCharge(CardOperationRunner& runner, MoneyJournal& journal,
                                                   std::optional<QString> host, PendingCardEvidence held)
{
    if (held.unreadable) throw HeldChargeRefundRefused();
    // Works from the journal's current operation and not from the copied entry, which may have
    // been settled since the list was made.
    std::optional<CardOperation> operation = co_await journal.cardOperation(held.terminalTransactionId);
    if (!operation) throw HeldChargeRefundRefused();
    // For a charge with an open reversal the charge itself is already approved, so this step is
    // skipped and the runner's reverse deals with the lost answer.
    if (!isSettled(operation->state)) {
        const CardOperationResult asked = co_await runner.settle(*operation, host);
        operation = asked.operation;
    }
    switch (operation->state) {
    case CardOperationState::declined:
        co_return HeldChargeSettlement::neverTaken;
    case CardOperationState::approved:
        break;
    case CardOperationState::pending:
    case CardOperationState::unknown:
    case CardOperationState::heldForSupervisor:
        throw HeldChargeRefundRefused();
    }
    // By now the operation is approved. Anything but a purchase has no charge to reverse, so
    // nothing is sent.
    if (operation->kind != CardOperationKind::purchase) co_return HeldChargeSettlement::paidOut;
    try {
        const CardOperationResult reversed = co_await runner.reverse(*operation, host);
        if (!reversed.approved()) throw HeldChargeRefundRefused();
    } catch (const HeldChargeRefundRefused&) {
        // Passes the refusal from the try block on as it is; the handler below turns other
        // failures, such as CardOperationNotSentException, into the same refusal, so callers have
        // one type to handle.
        throw;
    } catch (...) {
        throw HeldChargeRefundRefused();
    }
    co_return HeldChargeSettlement::givenBack;
}

QCoro::Task<CardOperation> settleHeldOperationBySupervisor(CardOperationRunner& runner, MoneyJournal& journal,
                                                           std::optional<QString> host, PendingCardEvidence held,
                                                           bool approved)
{
    if (held.unreadable) throw HeldChargeRefundRefused();
    // A charge whose reversal went unanswered: the word is on the reversal.
    const QString id = held.unsettledReversalId.isEmpty() ? held.terminalTransactionId : held.unsettledReversalId;
    std::optional<CardOperation> operation = co_await journal.cardOperation(id);
    if (!operation) throw HeldChargeRefundRefused();
    // Settled meanwhile, or the terminal answers now: its own answer stands.
    const CardOperationResult asked = co_await runner.settle(*operation, host);
    // The supervisor's word is written only while the operation is still unsettled after the
    // terminal was asked, so it cannot override an answer already in the journal.
    if (isSettled(asked.operation.state)) co_return asked.operation;
    co_return co_await runner.settleBySupervisor(asked.operation, approved);
}

void ReleasedCommands::add(const PendingCardEvidence& settled)
{
    // Two charges of one command give one entry in its list, in the order first added.
    QStringList& into = settled.notCarriedByRecordedCommand() ? recorded : released;
    if (!into.contains(settled.commandUuid)) into.append(settled.commandUuid);
}

std::optional<PendingCardEvidence> awaitingSupervisorWord(const QList<PendingCardEvidence>& held)
{
    // A charge with an open reversal counts here, because heldCardMoney marks it unsettled.
    for (const PendingCardEvidence& evidence : held)
        if (evidence.unsettled && !evidence.unreadable) return evidence;
    return std::nullopt;
}

QCoro::Task<> releaseWhenNothingIsHeld(MoneyJournal& journal, qint64 terminalId, QString commandUuid,
                                       QString supervisor, QDateTime at)
{
    try {
        const MoneyJournalContents contents = co_await journal.open(terminalId);
        const auto command = std::find_if(contents.commands.begin(), contents.commands.end(),
                                          [&commandUuid](const MoneyCommand& c) { return c.key == commandUuid; });
        if (command == contents.commands.end()) co_return;
        // In any other state the ERP may hold the command, so releasing it here could free money
        // that belongs to a command the ERP knows.
        const bool erpNeverHadIt = command->state == MoneyCommandState::prepared ||
                                   command->state == MoneyCommandState::cardOperations ||
                                   command->state == MoneyCommandState::refused;
        QList<PendingCardEvidence> held = heldCardMoney(contents, everyCardMoneyKind(), commandUuid);
        held.removeIf([](const PendingCardEvidence& e) { return e.unreadable; });
        if (!erpNeverHadIt || !held.isEmpty()) co_return;
        co_await journal.release(commandUuid,
                                 MoneyCommandRelease{supervisor, at,
                                                     QStringLiteral("The card terminal's own journal shows its card "
                                                                    "operation declined; no money moved."),
                                                     QStringLiteral("nothing")});
    } catch (...) {
        qCCritical(logging::returns) << "Releasing money command" << commandUuid
                                     << "after its card operation was declined failed.";
    }
}

QCoro::Task<> noteMoneyCommand(MoneyJournal& journal, QString commandUuid, MoneyCommandState state)
{
    // The order of the handlers matters: a refusal is expected and passes silently, while any
    // other failure reaches the log.
    try {
        co_await journal.setState(commandUuid, state);
    } catch (const MoneyJournalRefusedException&) {
        // A command that never reached the journal (no card), or one already final.
    } catch (...) {
        qCCritical(logging::returns) << "Bringing money command" << commandUuid << "to" << toText(state)
                                     << "in the money journal failed.";
    }
}

QCoro::Task<> noteSending(MoneyJournal& journal, QString commandUuid, MoneyCommandState state)
{
    // No catch-all here, unlike noteMoneyCommand: a failed write must reach the caller before
    // anything is sent.
    try {
        co_await journal.setState(commandUuid, state);
    } catch (const MoneyJournalRefusedException&) {
        // A command that never reached the journal (no card), or one already final.
    }
}

bool lastChargeOfCommand(const QList<PendingCardEvidence>& remaining, const QString& commandUuid)
{
    // Expects a list from which the charge just settled has been taken out; left in, it would make
    // the answer false. An empty list gives true.
    return std::none_of(remaining.begin(), remaining.end(),
                        [&commandUuid](const PendingCardEvidence& other) { return other.commandUuid == commandUuid; });
}

} // namespace valtora
