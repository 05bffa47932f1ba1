#pragma once

// A tender as the money journal keeps it in a command's payload: the pay type, the amount, the
// reference, how a card was taken with the card terminal's evidence, and a confirmed credit note.

#include "features/sales/domain/local_sale_payment.h"

#include <QJsonObject>

#include <optional>

namespace valtora {

QJsonObject tenderRecord(const LocalSalePayment& tender);
// The tender a record holds; none when it is not one this till wrote.
std::optional<LocalSalePayment> tenderFromRecord(const QJsonObject& object);

} // namespace valtora
