#pragma once

// The texts by which a card tender is known on the card terminal and on the sale's documents.

#include "money/domain/card_payment_evidence.h"

#include <QSet>
#include <QString>

namespace valtora::card_tender {

// The terminal's id of a tender: the sale's UUID without separators, cut so that "P" and the
// tender's number fit in 30 characters.
QString paymentTransactionId(const QString& transactionUuid, int capturedTenders);

// The id of the sale's next card purchase: the one after the tenders held, passed over while it is
// among `approvedIds`. An id the terminal once approved is never sent for a new purchase (the
// terminal, or a status query, could answer it with the old approval); a declined attempt approved
// nothing, and its id is sent again.
QString nextPaymentTransactionId(const QString& transactionUuid, int heldTenders, const QSet<QString>& approvedIds);

// The refund of a purchase made under `purchaseId` ("…P3" is refunded as "…R3").
QString refundTransactionId(QString purchaseId);

// "RRN:… AUTH:… UTI:… TXN:…", the parts with a value.
QString terminalReference(const CardPaymentEvidence& evidence);

} // namespace valtora::card_tender
