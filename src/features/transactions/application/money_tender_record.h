#pragma once

// A tender as the money journal keeps it in a command's payload: the pay type, the amount, the
// reference, how a card was taken with the card terminal's evidence, and a confirmed credit note.

#include "money/domain/local_payment.h"

#include <QJsonObject>

#include <optional>

namespace valtora {

// Amounts and ids in a payload are kept as text, so that nothing is rounded on the way back; a
// value that is not such a text reads as none.
QString decimalText(const Decimal& value);
std::optional<Decimal> decimalOf(const QJsonValue& value);
std::optional<qint64> integerOf(const QJsonValue& value);

QJsonObject tenderRecord(const LocalSalePayment& tender);
// The tender a record holds; none when it is not one this till wrote.
std::optional<LocalSalePayment> tenderFromRecord(const QJsonObject& object);

} // namespace valtora
