#pragma once

// A card charge the terminal approved for a money command the ERP never recorded, given back on
// the card terminal before a supervisor may release the command. The lay-by and debtor payments
// screens give their held charges back one at a time through this, so that a charge whose refund
// was approved is never refunded again.

#include "money/domain/card_payment_evidence.h"
#include "features/transactions/domain/pending_card_evidence_store.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace valtora {

class CardPaymentTerminal;

// The card terminal did not give an approved card charge back: the terminal has no host, did not
// answer or did not approve.
struct HeldChargeRefundRefused {};

// Refunds the charge's amount on the terminal at `host`, under a new transaction id; answers the
// approved refund or throws HeldChargeRefundRefused. The terminal must outlive the call.
QCoro::Task<CardPaymentEvidence> refundHeldCharge(const CardPaymentTerminal& terminal, std::optional<QString> host,
                                                  PendingCardEvidence charge,
                                                  std::function<QString()> newTransactionId);

// Whether no other held charge belongs to the command: its evidence may then be released.
bool lastChargeOfCommand(const QList<PendingCardEvidence>& remaining, const QString& commandUuid);

} // namespace valtora
