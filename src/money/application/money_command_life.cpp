/*
 * Carries the journal side of a money command's life: keeping it, taking it up after a start,
 * marking it before it is sent, reading it back, and settling or releasing its card money. The
 * functions keep no state of their own; they share the journal, and callbacks do what differs
 * between pages. markSending and beginRelease write to the journal before the command is sent or
 * its charge is settled. Functions given a QPointer to the page test it after their awaits,
 * because the page may be destroyed while they are suspended.
 */
#include "money/application/money_command_life.h"

#include "core/support/logging.h"
#include "money/application/money_command_release.h"
#include "till/supervisor_authoriser.h"

#include <algorithm>
#include <utility>

namespace valtora {

// A failed read and a vanished page both come back as none, so a caller has to test its own page
// pointer before it touches the page.
QCoro::Task<std::optional<MoneyJournalContents>> readMoneyPageJournal(QPointer<QObject> page, MoneyJournal& journal,
                                                                      qint64 terminalId, const char* failureLog)
{
    std::optional<MoneyJournalContents> contents;
    try {
        contents = co_await journal.open(terminalId);
    } catch (...) {
        qCCritical(logging::returns) << failureLog;
        co_return std::nullopt;
    }
    if (!page) co_return std::nullopt;
    co_return contents;
}

QCoro::Task<> keepMoneyCommand(MoneyJournal& journal, MoneyCommand command)
{
    // Key and payload are copied first because the command is moved into prepare, after which its
    // members can no longer be relied on.
    const QString key = command.key;
    const QString payload = command.payloadJson;
    co_await journal.prepare(std::move(command));
    co_await journal.setPayload(key, payload);
}

QCoro::Task<QList<PendingCardEvidence>> readHeldCardMoney(MoneyJournal& journal, qint64 terminalId,
                                                          QList<PendingCardCommandKind> kinds, QString commandUuid,
                                                          CarriedByRecorded carries, const char* failureLog)
{
    try {
        const MoneyJournalContents contents = co_await journal.open(terminalId);
        co_return heldUncarriedCardMoney(contents, kinds, commandUuid, carries);
    } catch (...) {
        qCCritical(logging::returns) << failureLog;
    }
    co_return QList<PendingCardEvidence>{unreadableJournal()};
}

// An empty list counts as nothing held, since all_of is true for it: a prepared command without
// operations passes. One declined and one approved operation fail, and so does a command in a
// state other than these two, even if every attempt was declined.
bool stoppedWithoutCardMoney(const MoneyCommand& open, const QList<CardOperation>& operations)
{
    const bool nothingHeld = std::all_of(operations.begin(), operations.end(), [](const CardOperation& operation) {
        return operation.state == CardOperationState::declined;
    });
    return nothingHeld &&
           (open.state == MoneyCommandState::prepared || open.state == MoneyCommandState::cardOperations);
}

// Drops only approved terminal card tenders, from its own copy of the list. Of cash and two
// approved cards, one of them given back, cash and one card remain. An approved terminal card
// tender must carry cardEvidence, as the lambda dereferences it.
QList<LocalSalePayment> standingTenders(const MoneyJournalContents& contents, QList<LocalSalePayment> tenders)
{
    tenders.removeIf([&contents](const LocalSalePayment& tender) {
        return tender.isApprovedTerminalCard() && !cardChargeStands(contents, tender.cardEvidence->transactionId);
    });
    return tenders;
}

// contents and how are taken by value, so the loop's references stay valid across the awaits. The
// order of the tests counts: releasing and recorded commands are sorted out before the payload is
// looked at, so takeUp is not called for either.
QCoro::Task<bool> takeUpOpenCommands(QPointer<QObject> page, MoneyJournal& journal, qint64 terminalId,
                                     MoneyJournalContents contents, OpenCommandPage how)
{
    for (const MoneyCommand& open : contents.commands) {
        if (!how.kinds.contains(open.kind) || open.terminalId != terminalId) continue;
        // A release under way is never handed in again: its money is shown for the release to end.
        if (open.state == MoneyCommandState::releasing) continue;
        // The ERP holds a recorded command: only card money it does not carry keeps it open, for a
        // supervisor to settle (and it ends once none is left).
        if (open.state == MoneyCommandState::recorded) {
            co_await how.endRecorded(open.key);
            if (!page) co_return false;
            continue;
        }
        if (!how.readsPayload(open)) {
            // A till stopped before the command was kept whole: with no card money moved it ends,
            // otherwise its card money waits for a supervisor as held money.
            if (stoppedWithoutCardMoney(open, contents.operationsOf(open.key))) {
                co_await noteMoneyCommand(journal, open.key, MoneyCommandState::done);
                if (!page) co_return false;
            }
            continue;
        }
        const OpenCommandCourse course = neverSent(open.state)                      ? OpenCommandCourse::unsent
                                         : open.state == MoneyCommandState::refused ? OpenCommandCourse::refused
                                                                                    : OpenCommandCourse::unknown;
        const bool goOn = co_await how.takeUp(open, course);
        if (!page) co_return false;
        // Stops the loop but still answers true: false is kept for a page that went.
        if (!goOn) break;
    }
    co_return true;
}

QCoro::Task<std::optional<MoneyCommandState>> markSending(MoneyJournal& journal, QString commandKey,
                                                          MoneyCommandState sentState)
{
    std::optional<MoneyCommandState> before;
    bool releasing = false;
    try {
        const std::optional<MoneyCommand> kept = co_await journal.command(commandKey);
        if (kept && kept->state == MoneyCommandState::releasing) releasing = true;
        // Taken before noteSending overwrites the state, since stateAfter may have to put it back.
        // A command that is closed or not in the journal leaves it empty.
        if (kept && isOpen(kept->state)) before = kept->state;
        // Skipped for a releasing command: writing the sent state over it would lose the mark that
        // a release is under way.
        if (!releasing) co_await noteSending(journal, commandKey, sentState);
    } catch (const std::exception& failure) {
        // Whatever fails here becomes one exception type, so a caller can tell a journal failure,
        // with nothing sent, from an error thrown by the sending itself.
        throw MoneyCommandUnsentException(failure.what());
    } catch (...) {
        throw MoneyCommandUnsentException("The money journal could not show the command as sent.");
    }
    // A supervisor's release under way gives its card money back: the command never goes again.
    if (releasing) throw MoneyCommandUnsentException("The command is being released.");
    co_return before;
}

// Example: a command that stood at outcomeUnknown and could not be sent this time goes back to
// outcomeUnknown, because an earlier attempt may have reached the ERP. Where before is none,
// notSent answers none and sendMoneyCommand writes nothing.
std::optional<MoneyCommandState> stateAfter(HandInAnswer answer, std::optional<MoneyCommandState> before)
{
    switch (answer) {
    case HandInAnswer::refused:
        return MoneyCommandState::refused;
    case HandInAnswer::notSent:
        return before;
    case HandInAnswer::unknown:
        break;
    }
    return MoneyCommandState::outcomeUnknown;
}

QCoro::Task<bool> releasableNow(MoneyJournal& journal, QString commandKey)
{
    try {
        const std::optional<MoneyCommand> kept = co_await journal.command(commandKey);
        co_return kept&& releasableIn(kept->state);
    } catch (...) {
        qCCritical(logging::returns) << "Reading money command" << commandKey << "failed; it is not released.";
    }
    co_return false;
}

QCoro::Task<ReadBackEnd> endReadBack(MoneyJournal& journal, qint64 terminalId, QString commandKey, bool booked,
                                     bool handInAgain, std::function<QCoro::Task<>(QString)> endRecorded)
{
    if (booked) {
        co_await endRecorded(commandKey);
        co_return ReadBackEnd::recorded;
    }
    if (handInAgain) co_return ReadBackEnd::handInAgain;
    // Written before the held money is looked up: if the read below fails, the command already
    // stands as refused, and held is the answer because nothing shows that its card money is
    // settled.
    co_await noteMoneyCommand(journal, commandKey, MoneyCommandState::refused);
    QList<PendingCardEvidence> held;
    try {
        held = heldCardMoney(co_await journal.open(terminalId), everyCardMoneyKind(), commandKey);
    } catch (...) {
        qCCritical(logging::returns) << "Reading the card money of money command" << commandKey
                                     << "read back from the ERP failed; it stays open.";
        co_return ReadBackEnd::held;
    }
    if (!held.isEmpty()) co_return ReadBackEnd::held;
    co_await noteMoneyCommand(journal, commandKey, MoneyCommandState::done);
    co_return ReadBackEnd::ended;
}

// The bare throw rethrows the exception being handled, so that its type picks the answer. Outside
// a catch handler there is none to rethrow and the program terminates.
HeldMoneyFailure caughtHeldMoneyFailure()
{
    try {
        throw;
    } catch (const HeldMoneyCodeRefused&) {
        return HeldMoneyFailure::codeRefused;
    } catch (const HeldChargeRefundRefused&) {
        return HeldMoneyFailure::chargeRefundRefused;
    } catch (...) {
        return HeldMoneyFailure::other;
    }
}

QCoro::Task<QString> authoriseHeldMoneyStep(HeldMoneyDesk desk, QString supervisorCode)
{
    QString supervisor;
    try {
        supervisor = co_await desk.supervisors.authorise(desk.posFunction, supervisorCode.trimmed());
    } catch (...) {
        // Whatever authorise throws comes out as this one type, so caughtHeldMoneyFailure answers
        // codeRefused for it.
        throw HeldMoneyCodeRefused();
    }
    co_return supervisor;
}

QCoro::Task<std::optional<bool>> settleHeldByWord(QPointer<QObject> page, HeldMoneyDesk desk, PendingCardEvidence held,
                                                  QString supervisorCode, bool approved, bool carriedOn, bool uncarried,
                                                  std::function<QCoro::Task<>(QString)> endRecorded)
{
    const QString supervisor = co_await authoriseHeldMoneyStep(desk, supervisorCode);
    if (!page) co_return std::nullopt;
    const CardOperation operation =
        co_await settleHeldOperationBySupervisor(desk.cardOperations, desk.journal, desk.host, held, approved);
    if (!page) co_return std::nullopt;
    qCInfo(logging::returns) << "Supervisor" << supervisor << "settled" << desk.section << "card operation"
                             << held.terminalTransactionId << "as" << toText(operation.state);
    // A charge the command does not carry (the cashier took another tender in its place, and the
    // ERP may hold the command without it) is the customer's money: given back at once.
    const bool recorded = held.commandState == MoneyCommandState::recorded;
    // recorded comes from held as it was passed in and steers the steps from here on: it lets the
    // charge go back, bars the release and calls for endRecorded.
    const bool givenBack = co_await giveBackUncarriedCharge(desk.cardOperations, desk.journal, desk.host, held,
                                                            operation, recorded || uncarried);
    if (!page) co_return std::nullopt;
    // Needs the operation declined, the page not carrying the command on, and the ERP not having
    // recorded it. It cannot run together with endRecorded below, which needs recorded to be true.
    if (operation.state == CardOperationState::declined && !carriedOn && !recorded)
        co_await releaseWhenNothingIsHeld(desk.journal, held.terminalId, held.commandUuid, supervisor, desk.utcNow());
    if (recorded) co_await endRecorded(held.commandUuid);
    if (!page) co_return std::nullopt;
    co_return givenBack;
}

// held is the page's own list, taken by reference, so after an await it may be touched only once
// page has been tested. None also comes back when how.settled answers false with the page still
// there. An exception part-way leaves the unsettled operations in held.
QCoro::Task<std::optional<HeldMoneyRelease>> releaseHeldMoney(QPointer<QObject> page, HeldMoneyDesk desk,
                                                              QString supervisorCode, QList<PendingCardEvidence>& held,
                                                              HeldMoneyReleasePage how)
{
    HeldMoneyRelease came;
    came.supervisor = co_await authoriseHeldMoneyStep(desk, supervisorCode);
    if (!page) co_return std::nullopt;
    const MoneyCommandRelease began{came.supervisor, how.at, how.reason, QString()};
    while (!held.isEmpty()) {
        // A copy, because removeFirst below destroys the element while commands.add still needs
        // its contents.
        const PendingCardEvidence evidence = held.first();
        if (!evidence.unreadable && !evidence.notCarriedByRecordedCommand()) {
            co_await desk.journal.beginRelease(evidence.commandUuid, began);
            if (!page) co_return std::nullopt;
        }
        const HeldChargeSettlement settled =
            co_await settleHeldCharge(desk.cardOperations, desk.journal, desk.host, evidence);
        if (!page) co_return std::nullopt;
        if (settled == HeldChargeSettlement::givenBack) came.reversed.append(evidence.terminalTransactionId);
        if (!co_await how.settled(evidence, settled, came.supervisor) || !page) co_return std::nullopt;
        // Removed only once how.settled has accepted it: an operation it turns down stays first in
        // the list for the next attempt.
        held.removeFirst();
        how.shown();
        came.commands.add(evidence);
    }
    for (const QString& uuid : std::as_const(came.commands.recorded)) {
        co_await how.endRecorded(uuid);
        if (!page) co_return std::nullopt;
    }
    // The contains test keeps a command that also had held money from being listed, and so
    // released, twice.
    for (const QString& uuid : std::as_const(how.alsoReleased))
        if (!came.commands.released.contains(uuid)) came.commands.released.append(uuid);
    // The last field, empty in began, now gets the outcome: with T1 and T2 given back it reads
    // "card charges given back: T1, T2", with none "nothing given back".
    const MoneyCommandRelease release{came.supervisor, how.at, how.reason,
                                      came.reversed.isEmpty() ? QStringLiteral("nothing given back")
                                                              : QStringLiteral("card charges given back: ") +
                                                                    came.reversed.join(QStringLiteral(", "))};
    if (!co_await releaseInJournal(page, desk.journal, came.commands.released, release)) co_return std::nullopt;
    co_return came;
}

// A journal that cannot be read is logged and leaves nothing to carry on, and the answer is still
// true: true says that the page is there, not that the releases were finished.
QCoro::Task<bool> carryOnReleases(QPointer<QObject> page, HeldMoneyDesk desk, QList<MoneyCommandKind> kinds,
                                  std::function<QCoro::Task<>(MoneyCommand, CardOperation)> paidOut)
{
    const qint64 terminalId = desk.terminalId;
    QList<MoneyCommand> releasing;
    try {
        for (const MoneyCommand& command : releasingCommands(co_await desk.journal.open(terminalId)))
            if (kinds.contains(command.kind) && command.terminalId == terminalId) releasing.append(command);
    } catch (...) {
        qCCritical(logging::returns) << "Reading the money journal's releases under way failed.";
    }
    if (!page) co_return false;
    for (const MoneyCommand& command : releasing) {
        // The try sits inside the loop so that one failed release does not keep the next from
        // being carried on. What paidOut throws is caught here too.
        try {
            const ReleaseCarriedOn came = co_await carryOnRelease(desk.journal, desk.cardOperations, desk.host,
                                                                  terminalId, command.key, desk.cashier);
            if (!page) co_return false;
            for (const CardOperation& refund : came.paidOut) {
                co_await paidOut(command, refund);
                if (!page) co_return false;
            }
        } catch (...) {
            if (!page) co_return false;
            qCCritical(logging::returns) << "Carrying on the" << desk.section << "release of money command"
                                         << command.key << "failed; it stays releasing.";
        }
    }
    co_return true;
}

// Only MoneyJournalRefusedException is passed over. Another exception leaves the loop: with three
// commands and a failed write on the second, the first is released and the third is not tried.
QCoro::Task<bool> releaseInJournal(QPointer<QObject> page, MoneyJournal& journal, QStringList commandUuids,
                                   MoneyCommandRelease release)
{
    for (const QString& uuid : commandUuids) {
        try {
            co_await journal.release(uuid, release);
        } catch (const MoneyJournalRefusedException&) {
            // Already final, or never in the journal (a command without a card charge).
        }
        if (!page) co_return false;
    }
    co_return true;
}

} // namespace valtora
