#pragma once

// The texts by which a card tender is known on the card terminal and on the sale's documents.

#include "features/sales/domain/card_payment_evidence.h"

#include <QString>

namespace valtora::card_tender {

// The terminal's id of a tender: the sale's UUID without separators, cut so that "P" and the
// tender's number fit in 30 characters.
QString paymentTransactionId(const QString& transactionUuid, int capturedTenders);

// "RRN:… AUTH:… UTI:… TXN:…", the parts with a value.
QString terminalReference(const CardPaymentEvidence& evidence);

} // namespace valtora::card_tender
