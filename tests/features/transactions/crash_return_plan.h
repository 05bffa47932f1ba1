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
// The original invoices are seeded a batch at a time, as the returns come near the end of those
// there are, so that the file stays as small as the run allows: every restart and every check after
// a kill reads all of it. A child never records anywhere near the margin in one life.
inline constexpr qint64 originalsPerBatch = 2000;
inline constexpr qint64 originalsMargin = 1000;

// The terminal, its open shift, the first batch of original invoices and the stock row (on hand 0).
void seed(sqlite::Connection& db);
// The original invoices in the file.
qint64 originalsIn(sqlite::Connection& db);
// Another batch of original invoices after the `from` there are.
void addOriginals(sqlite::Connection& db, qint64 from);

QString transactionUuid(qint64 index);
qint64 returnedQuantity(qint64 index);
ReturnInvoice originalInvoice(qint64 index);
ReturnCommand command(qint64 index);
// The ERP's posted return of index `index` under `number`.
ReturnResult posted(qint64 index, const QString& number);

} // namespace valtora::test::returncrash
