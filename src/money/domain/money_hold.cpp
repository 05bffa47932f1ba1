/*
 * Boils the journal's open contents down to the kinds of command that hold the till, plus one flag
 * for anything unreadable.
 */
#include "money/domain/money_hold.h"

#include <algorithm>

namespace valtora {

MoneyHold moneyHoldOf(const MoneyJournalContents& contents)
{
    MoneyHold hold;
    for (const MoneyCommand& command : contents.commands) {
        if (command.kind == MoneyCommandKind::sale) {
            const QList<CardOperation> operations = contents.operationsOf(command.key);
            // any_of is false on an empty list, so a sale without card operations is skipped as
            // well.
            const bool moved = std::any_of(operations.begin(), operations.end(), [](const CardOperation& o) {
                return o.state != CardOperationState::declined;
            });
            if (!moved) continue;
        }
        // Two open lay-by refunds give one entry, placed where the older stood.
        if (!hold.kinds.contains(command.kind)) hold.kinds.append(command.kind);
    }
    hold.unreadable = !contents.unreadable.isEmpty();
    return hold;
}

MoneyHold unreadableMoneyHold()
{
    MoneyHold hold;
    hold.unreadable = true;
    return hold;
}

} // namespace valtora
