#pragma once

// The sales the crash-safety child posts, one per index, so that the parent and a restarted child
// agree on what sale n is: its UUID, its kind and its cart.

#include "features/sales/domain/local_checkout_command.h"

#include <QString>

#include <optional>

namespace valtora::test::posting {

QString crashSaleUuid(qint64 index);
LocalTransactionKind crashSaleKind(qint64 index);

// Sale `index`; `freeTag` is the tag row the jacket is sold with (none: no jacket on the sale).
LocalCheckoutCommand crashSale(qint64 index, std::optional<std::pair<qint64, QString>> freeTag);

// The number of tender rows an invoice of the plan writes: a card, cash and the change.
inline constexpr int crashInvoiceTenderRows = 3;

} // namespace valtora::test::posting
