#pragma once

// The returns that the recording kill test's child records, one after another, each against an
// original invoice of its own: return i refunds (i % 3) + 1 units of product 601 at 10.00 each.
// The child and the parent build them from the index alone, so the parent knows what every
// recorded return must have written.

#include "core/database/sqlite.h"
#include "features/transactions/domain/return_types.h"

#include <QString>

namespace valtora::test::returncrash {

inline constexpr qint64 productId = 601;
inline constexpr int originalInvoices = 20000;

// The terminal, its open shift, the original invoices and the stock row (on hand 0).
void seed(sqlite::Connection& db);

QString transactionUuid(qint64 index);
qint64 returnedQuantity(qint64 index);
ReturnInvoice originalInvoice(qint64 index);
ReturnCommand command(qint64 index);
// The ERP's posted return of index `index` under `number`.
ReturnResult posted(qint64 index, const QString& number);

} // namespace valtora::test::returncrash
