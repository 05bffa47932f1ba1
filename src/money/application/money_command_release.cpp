/*
 * Finishes a money command's release by walking its card operations in the journal and undoing or
 * recording the money each one moved. carryOnRelease settles an operation that has no final answer
 * before acting on it, reverses approved charges, marks approved refunds as paid out, and writes
 * the released state last. Progress is kept in the journal and not in memory, so a call that stops
 * early can be repeated from the top.
 */
#include "money/application/money_command_release.h"

#include "money/application/card_operation_runner.h"

#include <QLoggingCategory>

#include <algorithm>

namespace valtora {

namespace {

Q_LOGGING_CATEGORY(releases, "valtora_pos.money.releases")

bool givenBack(const QList<CardOperation>& operations, const CardOperation& charge)
{
    // Only an approved reversal counts, so a charge whose reversal was declined or is still
    // unanswered goes on standing.
    return std::any_of(operations.begin(), operations.end(), [&charge](const CardOperation& o) {
        return o.kind == CardOperationKind::reversal && o.reverses == charge.terminalTransactionId &&
               o.state == CardOperationState::approved;
    });
}

} // namespace

QList<MoneyCommand> releasingCommands(const MoneyJournalContents& contents)
{
    QList<MoneyCommand> answer;
    for (const MoneyCommand& command : contents.commands)
        if (command.state == MoneyCommandState::releasing) answer.append(command);
    return answer;
}

bool cardChargeStands(const MoneyJournalContents& contents, const QString& terminalTransactionId)
{
    const auto charge = std::find_if(contents.cardOperations.begin(), contents.cardOperations.end(),
                                     [&terminalTransactionId](const CardOperation& o) {
                                         return o.terminalTransactionId == terminalTransactionId;
                                     });
    if (charge == contents.cardOperations.end() || charge->state != CardOperationState::approved) return false;
    return !givenBack(contents.cardOperations, *charge);
}

// The journal and the runner are held by reference across every suspension, so both must outlive
// the returned task.
QCoro::Task<ReleaseCarriedOn> carryOnRelease(MoneyJournal& journal, CardOperationRunner& runner,
                                             std::optional<QString> host, qint64 terminalId, QString commandKey, QString cashier)
{
    ReleaseCarriedOn came;
    const std::optional<MoneyCommand> command = co_await journal.command(commandKey);
    if (!command) co_return came;
    if (command->state == MoneyCommandState::released) {
        came.released = true;
        co_return came;
    }
    if (command->state != MoneyCommandState::releasing || !command->release) co_return came;
    const MoneyCommandRelease began = *command->release;

    QList<CardOperation> operations = (co_await journal.open(terminalId)).operationsOf(commandKey);
    for (CardOperation operation : operations) {
        if (operation.kind == CardOperationKind::reversal) continue; // settled with its charge
        if (!isSettled(operation.state)) {
            operation = (co_await runner.settle(operation, host)).operation;
            if (!isSettled(operation.state)) {
                // Only the first operation that has to wait is reported, but the loop goes on so
                // that the others are still reversed or recorded in this call.
                if (!came.waiting) came.waiting = operation;
                continue;
            }
        }
        if (operation.state != CardOperationState::approved) continue;
        if (operation.kind == CardOperationKind::refund) {
            // The customer holds the money and it cannot be taken back: recorded for the cash-up.
            if (!operation.paidOut) {
                const CardMoneyPaidOut paidOut{began.supervisor, began.at, cashier};
                co_await journal.recordPaidOut(operation.terminalTransactionId, paidOut);
                operation.paidOut = paidOut;
                came.paidOut.append(operation);
            }
            continue;
        }
        const CardOperationResult reversed = co_await runner.reverse(operation, host);
        if (reversed.approved()) {
            came.givenBack.append(operation.terminalTransactionId);
        } else if (!came.waiting) {
            // A reversal that ended without approval leaves the charge itself open, so the charge
            // is named; a reversal still without an answer is named itself. If B reverses charge A
            // and B is declined, A waits; if B's answer is lost, B waits.
            came.waiting = isSettled(reversed.operation.state) ? operation : reversed.operation;
        }
    }
    // Returning here skips the final write and leaves the command releasing, which lets the next
    // call pass the state check above and try again.
    if (came.waiting) {
        qCWarning(releases) << "The release of money command" << commandKey << "waits for card operation"
                            << came.waiting->terminalTransactionId;
        co_return came;
    }
    MoneyCommandRelease ended = began;
    // Charges A1 and A2 give "card charges given back: A1, A2"; a command with only refunds gives
    // "nothing".
    ended.reversed = came.givenBack.isEmpty() ? QStringLiteral("nothing")
                                              : QStringLiteral("card charges given back: ") +
                                                    came.givenBack.join(QStringLiteral(", "));
    co_await journal.release(commandKey, ended);
    came.released = true;
    qCInfo(releases) << "The release of money command" << commandKey << "was carried to its end.";
    co_return came;
}

} // namespace valtora
