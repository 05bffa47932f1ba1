/*
 * Gives one held card charge back on the card terminal and tells whether a command has further
 * charges held.
 */
#include "features/transactions/application/held_card_charge.h"

#include "money/domain/card_payment_terminal.h"

#include <algorithm>

namespace valtora {

QCoro::Task<CardPaymentEvidence> refundHeldCharge(const CardPaymentTerminal& terminal, std::optional<QString> host,
                                                  PendingCardEvidence charge,
                                                  std::function<QString()> newTransactionId)
{
    if (!host || host->trimmed().isEmpty()) throw HeldChargeRefundRefused();
    CardPaymentEvidence answer;
    try {
        // The id is made inside the try, so a failure to make one also ends as the refusal callers
        // expect.
        answer = co_await terminal.refund(charge.amount, *host, newTransactionId());
    } catch (...) {
        throw HeldChargeRefundRefused();
    }
    if (!answer.approved()) throw HeldChargeRefundRefused();
    co_return answer;
}

// The charge just refunded must already be out of the list, or it would match itself. An empty
// list gives true.
bool lastChargeOfCommand(const QList<PendingCardEvidence>& remaining, const QString& commandUuid)
{
    return std::none_of(remaining.begin(), remaining.end(),
                        [&commandUuid](const PendingCardEvidence& other) { return other.commandUuid == commandUuid; });
}

} // namespace valtora
