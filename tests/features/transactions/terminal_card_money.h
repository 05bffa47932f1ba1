#pragma once

// The money ledger tests' tally of card-terminal-sim's card money against the money journal: every
// operation the terminal carried out checked to be in the journal in the state the terminal left
// it, and its approved money summed by the command it belongs to.

#include "money/domain/card_operation.h"
#include "money/domain/money_journal.h"
#include "support/await.h"

#include "card_terminal_sim.h"

#include <QStringList>

#include <map>
#include <optional>

namespace valtora::test {

// By the money journal's command key.
struct TerminalCardMoney {
    std::map<QString, Decimal> netOf; // approved operations of the adding type, less the others approved
    std::map<QString, Decimal> paidOutOf; // what a release recorded as paid out
    std::map<QString, QStringList> paidOutIdsOf;
};

enum class UnwrittenCardOperation {
    fault, // every operation at the terminal is this journal's
    skip,  // the terminal also carried out another journal's operations
};

// Tallies the terminal's ledger from entry `from` on into `tally`; empty, or the first fault found.
// Where `onlyKey` is given, every operation must belong to that command.
inline QString tallyTerminalCardMoney(const QList<CardTerminalSimLedgerEntry>& ledger, qsizetype from,
                                      MoneyJournal& journal, QLatin1String addingType,
                                      UnwrittenCardOperation unwritten, TerminalCardMoney& tally,
                                      const std::optional<QString>& onlyKey = std::nullopt)
{
    for (qsizetype i = from; i < ledger.size(); ++i) {
        const CardTerminalSimLedgerEntry& entry = ledger.at(i);
        const std::optional<CardOperation> operation = await(journal.cardOperation(entry.transactionId));
        if (!operation) {
            if (unwritten == UnwrittenCardOperation::skip) continue;
            return QStringLiteral("card-terminal-sim holds %1 %2, which the money journal never wrote")
                .arg(entry.transactionType, entry.transactionId);
        }
        if (onlyKey && operation->commandKey != *onlyKey)
            return QStringLiteral("card operation %1 belongs to %2, not to %3")
                .arg(entry.transactionId, operation->commandKey, *onlyKey);
        if (entry.approved != (operation->state == CardOperationState::approved))
            return QStringLiteral("card operation %1 is %2 at the terminal and %3 in the money journal")
                .arg(entry.transactionId, entry.approved ? "approved" : "declined", toText(operation->state));
        if (!entry.approved) continue;
        Decimal& net = tally.netOf[operation->commandKey];
        net = entry.transactionType == addingType ? net + operation->amount : net - operation->amount;
        if (operation->paidOut) {
            tally.paidOutOf[operation->commandKey] = tally.paidOutOf[operation->commandKey] + operation->amount;
            tally.paidOutIdsOf[operation->commandKey].append(operation->terminalTransactionId);
        }
    }
    return {};
}

} // namespace valtora::test
