#pragma once

// A card operation waiting for the card terminal's answer, as the payment dialog shows it: what
// was asked, and when the till stops waiting and holds the operation, to be settled by asking the
// terminal about its id again or by a supervisor.

#include "core/support/decimal.h"
#include "money/domain/card_operation.h"

#include <QDeadlineTimer>

namespace valtora {

struct CardTerminalWait {
    CardOperationKind kind = CardOperationKind::purchase;
    Decimal amount;
    // When the till gives up on the answer.
    QDeadlineTimer deadline;

    friend bool operator==(const CardTerminalWait&, const CardTerminalWait&) = default;
};

} // namespace valtora
