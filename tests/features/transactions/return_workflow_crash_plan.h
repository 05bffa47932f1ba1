#pragma once

// The returns the workflow kill test's child hands in, one after another, each a card refund of
// line J2 (1 of product 502 for 50.00) of an original invoice of its own that the parent's erp-sim
// holds. The child and the parent build them from the index alone, so the parent knows what every
// return it finds must be.

#include "features/transactions/domain/return_types.h"
#include "money/domain/money_journal.h"
#include "money/domain/pending_card_evidence.h"

#include <QString>

namespace valtora::test::returnworkflowcrash {

// The key of the recovery database the child keeps its approvals in.
inline const QString recoveryKey = QStringLiteral("5a1e6c0b9d8f7e6d5c4b3a2918273645f0e1d2c3b4a5968778695a4b3c2d1e0f");
inline constexpr qint64 restockedProduct = 502;
// erp-sim holds the original invoices a batch at a time, as the returns come near their end.
inline constexpr qint64 originalsPerBatch = 1000;
inline constexpr qint64 originalsMargin = 400;

QString transactionUuid(qint64 index);
// The index of a UUID made by transactionUuid; -1 for any other text.
qint64 indexOf(const QString& transactionUuid);
QString originalNumber(qint64 index);
qint64 originalId(qint64 index);
qint64 firstLineId(qint64 index);

ReturnInvoice originalInvoice(qint64 index);
// A refund of line J2 on the card terminal, approved as card terminal transaction cardTransaction().
ReturnCommand command(qint64 index);
QString cardTransaction(qint64 index);
// The approval the child keeps before it hands the return in.
PendingCardEvidence approval(qint64 index);
// Writes the return's command and its approved card refund to the money journal, as the returns
// screen does before it hands the return in.
QCoro::Task<> keepApproval(MoneyJournal& journal, qint64 index);
// Whether the journal's held refund is the approval kept for its return (or its operation written
// and not yet answered, when a kill came in between).
bool sameApproval(const PendingCardEvidence& held, const PendingCardEvidence& kept);

} // namespace valtora::test::returnworkflowcrash
