#pragma once

// How the back-office screens and the printed documents write money, quantities and dates. They
// follow English (United States) conventions whatever language the screens are in: "." before the
// decimals, "," between thousands, ASCII digits, dates year-month-day.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace valtora {

// "R 1,234.50": the symbol "R " and the amount grouped in thousands with exactly two decimals; a
// negative amount reads "-R 20.00". Rounded to cents half away from zero.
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
