#pragma once

// A payment on account as the money journal keeps it: everything needed to post the same payment
// again under its own UUID after a restart (the debtor, the allocations, the tenders with the card
// terminal's evidence and the confirmed credit notes, the date, currency and rate), never the
// supervisor's code, which is asked again.

#include "features/transactions/domain/debtor_payment_command.h"

#include <QString>

#include <optional>

namespace valtora {

// The journal's payload of the command, a JSON object; the supervisor code is left out.
QString debtorPaymentPayload(const DebtorPaymentCommand& command);
// The command a payload holds, without its code, terminal and shift (the session that posts it
// again gives them); none when it is not one this till wrote.
std::optional<DebtorPaymentCommand> debtorPaymentCommandOf(const QString& payloadJson);

} // namespace valtora
