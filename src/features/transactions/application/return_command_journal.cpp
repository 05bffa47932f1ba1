/*
 * Keeps a return command in the money journal and turns most journal exceptions into values or log
 * lines. A command is written first and marked sent just before it leaves; both steps hand back
 * their failure, which must stop the send. The return number is put into the payload once known,
 * and a failure there is only logged. The transaction UUID is the key throughout, and after a
 * restart the search at the end rebuilds a command from its stored payload.
 */
#include "features/transactions/application/return_command_journal.h"

#include "money/application/held_card_charge.h"
#include "money/domain/money_journal.h"

namespace valtora {

QString describeCurrentFailure()
{
    // The bare throw raises the handled exception again to find its type; with none being handled
    // it would end the program through std::terminate. The inner handlers finish before the
    // return, so the caller's exception is current again and currentReturnFailure can still read
    // it.
    try {
        throw;
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

QCoro::Task<std::optional<ReturnFailure>> journalReturnCommand(MoneyJournal& journal, ReturnJournalling how,
                                                               ReturnCommand command, ReturnInvoice invoice)
{
    MoneyCommand journalled;
    journalled.kind = how.kind;
    journalled.key = command.transactionUuid;
    journalled.terminalId = command.terminal.id;
    journalled.shiftNo = command.shift.shiftNo;
    journalled.reference = invoice.originalInvoiceNo;
    journalled.payloadJson = returnCommandPayload(command, invoice);
    std::optional<ReturnFailure> unwritten;
    try {
        co_await journal.prepare(journalled);
    } catch (...) {
        qCCritical(how.log) << "Writing" << how.noun << command.transactionUuid
                            << "to the money journal failed:" << describeCurrentFailure();
        unwritten = currentReturnFailure();
    }
    co_return unwritten;
}

QCoro::Task<std::optional<ReturnFailure>> noteReturnSending(MoneyJournal& journal, ReturnJournalling how, QString uuid)
{
    std::optional<ReturnFailure> unmarked;
    try {
        co_await noteSending(journal, uuid, MoneyCommandState::sent);
    } catch (...) {
        qCCritical(how.log) << "Marking" << how.noun << uuid
                            << "as sent in the money journal failed:" << describeCurrentFailure();
        unmarked = currentReturnFailure();
    }
    co_return unmarked;
}

QCoro::Task<> keepReturnNumber(MoneyJournal& journal, ReturnJournalling how, ReturnCommand command,
                               ReturnInvoice invoice, QString returnNumber)
{
    // Changes only this coroutine's own copy; the whole payload is then built anew from it, now
    // with the number.
    command.returnInvoiceNo = returnNumber;
    try {
        co_await journal.setPayload(command.transactionUuid, returnCommandPayload(command, invoice));
    } catch (...) {
        qCCritical(how.log) << "Keeping the number of" << how.noun << command.transactionUuid
                            << "in the money journal failed:" << describeCurrentFailure();
    }
}

std::optional<OpenReturn> openReturnToTakeUp(const MoneyJournalContents& contents, const ReturnJournalling& how,
                                             const TerminalRegistration& terminal, const LocalEmployee& employee,
                                             const LocalShift& shift,
                                             const std::function<OpenReturnChoice(const MoneyCommand&)>& choose)
{
    for (const MoneyCommand& open : contents.commands) {
        if (open.kind != how.kind || open.terminalId != terminal.id) continue;
        // Commands of another kind or terminal never reach choose, so they cannot stop the search.
        // It is asked before the payload is read, so after takeUp on an unreadable command it is
        // asked again about the next one.
        const OpenReturnChoice choice = choose(open);
        if (choice == OpenReturnChoice::stop) return std::nullopt;
        if (choice == OpenReturnChoice::passOver) continue;
        std::optional<ReturnCommandRecord> record = reopenedReturnCommand(open, terminal, employee, shift);
        if (!record) {
            qCCritical(how.log) << how.nounOpening << open.key
                                << "in the money journal cannot be handed in again: its payload is unreadable.";
            continue;
        }
        return OpenReturn{open, std::move(*record)};
    }
    return std::nullopt;
}

} // namespace valtora
