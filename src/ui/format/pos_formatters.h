#pragma once

// How the screens and the printed documents write money, quantities and dates. They follow English
// (United States) conventions whatever language the screens are in: "." before the decimals, ","
// between thousands, ASCII digits, dates year-month-day.

#include "core/support/decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace valtora {

// Where an amount is shown decides how it is written.
enum class PosMoneyStyle {
    // The back-office screens, the shift page and the documents: "R 1,234.50", grouped in
    // thousands; a negative amount reads "-R 20.00".
    grouped,
    // The sale screen and its dialogs: "R 1234.50", no grouping; a negative amount keeps its minus
    // after the symbol ("R -3.50").
    sale,
};

// Money held exactly: the amount rounded to cents half away from zero on its exact value (2.675
// gives "R 2.68") and written with exactly two decimals in the given style. An amount that rounds
// to zero is written without a sign.
QString formatPosMoney(const Decimal& amount, PosMoneyStyle style = PosMoneyStyle::grouped);

// "R 1,234.50": the symbol "R " and the amount grouped in thousands with exactly two decimals; a
// negative amount reads "-R 20.00". Rounded to cents half away from zero. For amounts that arrive
// as floating point (the ERP's reports); an exact amount goes through the Decimal overload.
QString formatPosMoney(double amount);

// The pattern "0.##": no grouping, at most two decimals, trailing zeros and a bare point left out
// ("3", "12.5", "1234.57"). Rounded as formatPosMoney.
QString formatPosNumber(double value);

// The moment in the computer's local time as "yyyy-MM-dd HH:mm" (24-hour clock); empty for an
// invalid value.
QString formatPosDate(const QDateTime& value);

// The date part of the value in the zone it carries, without conversion, as "yyyy-MM-dd"; empty for
// an invalid value.
QString formatPosDay(const QDateTime& value);
QString formatPosDay(const QDate& value);

} // namespace valtora
