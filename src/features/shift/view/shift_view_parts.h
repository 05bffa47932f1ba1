#pragma once

// What the shift management page and its sections share: how money, dates and payout counts are
// written, how a typed amount is read, and the small controls every section builds.

#include "core/support/decimal.h"
#include "features/shift/domain/local_payout.h"
#include "features/shift/domain/shift_totals.h"

#include <QDateTime>
#include <QMargins>
#include <QString>

#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace valtora::shift_view {

QString moneyText(const Decimal& amount);

// The date with its abbreviated month in the screen's language ("Dec 16, 2026 14:05",
// "16 dic 2026 14:05"), in local time.
QString dateText(const QDateTime& moment);

// "2 payout(s) · R 34.50"; no summary counts as none.
QString payoutSummaryText(const std::optional<PayoutSummary>& summary);

// "1 refund(s) · R 409.97": the card refunds paid out by releases.
QString paidOutCardRefundsText(const PaidOutCardRefundTotals& paidOut);

// An amount as typed, read as every typed number is (readTypedNumber): "," is the decimal point; a
// text that is not one number, a negative one included, gives 0.
Decimal parseAmount(const QString& text);

// The space inside the page's glass cards.
QMargins cardPadding();

// A caption at the left and its value at the right; the value label carries `key` as its name.
QLabel* addPair(QGridLayout* grid, const QString& caption, const QString& value, const QString& key = {});

QLineEdit* amountField(const QString& key, const QString& placeholder);
QLineEdit* codeField(const QString& key, const QString& placeholder);

} // namespace valtora::shift_view
