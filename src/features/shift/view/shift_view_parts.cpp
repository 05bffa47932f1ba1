/*
 * Turns amounts, dates and counts into screen text, reads typed amounts back and builds small form
 * controls. The functions keep no state of their own. Missing or unreadable input gives a
 * displayable default instead of an error: an empty date, a count of none or an amount of 0.
 */
#include "features/shift/view/shift_view_parts.h"

#include "l10n/app_localizations.h"
#include "ui/dialogs/supervisor_code_dialog.h"
#include "ui/format/pos_formatters.h"
#include "ui/format/typed_number.h"
#include "ui/widgets/plain_label.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

// The texts belong to the shift management page's translations.

namespace valtora::shift_view {

QString moneyText(const Decimal& amount)
{
    return formatPosMoney(amount);
}

// The locale follows the app's language, not the system's, so month names match the rest of the
// screen. Every language other than Spanish gets the English form.
QString dateText(const QDateTime& moment)
{
    if (!moment.isValid()) return {};
    if (AppLocalizations::of(nullptr).isSpanish()) {
        return QLocale(QLocale::Spanish, QLocale::Spain)
            .toString(moment.toLocalTime(), QStringLiteral("d MMM yyyy HH:mm"));
    }
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(moment.toLocalTime(), QStringLiteral("MMM d, yyyy HH:mm"));
}

QString payoutSummaryText(const std::optional<PayoutSummary>& summary)
{
    const PayoutSummary shown = summary.value_or(PayoutSummary{});
    return QString::number(shown.payoutCount) +
           QCoreApplication::translate("valtora::LocalShiftManagementPage", " payout(s) · ") + moneyText(shown.total);
}

QString paidOutCardRefundsText(const PaidOutCardRefundTotals& paidOut)
{
    return QString::number(paidOut.count) +
           QCoreApplication::translate("valtora::LocalShiftManagementPage", " refund(s) · ") +
           moneyText(paidOut.amount);
}

// A typed 0 and an unreadable text both come back as 0, so callers cannot tell them apart: "12,50"
// gives 12.50, while "-5" gives 0.
Decimal parseAmount(const QString& text)
{
    return readTypedNumber(text).value_or(Decimal());
}

QMargins cardPadding()
{
    return QMargins(16, 16, 16, 16);
}

QLabel* addPair(QGridLayout* grid, const QString& caption, const QString& value, const QString& key)
{
    // An empty QGridLayout already reports one row, so the first pair lands in row 1 and row 0
    // stays free.
    const int row = grid->rowCount();
    grid->addWidget(plainLabel(caption, CompanyTextStyle::bodyMedium, LabelWrap::words), row, 0);
    auto* label = plainLabel(value, CompanyTextStyle::titleMedium, LabelWrap::words);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (!key.isEmpty()) label->setObjectName(key);
    grid->addWidget(label, row, 1);
    return label;
}

QLineEdit* amountField(const QString& key, const QString& placeholder)
{
    auto* field = new QLineEdit;
    field->setObjectName(key);
    field->setPlaceholderText(placeholder);
    // The hint only steers on-screen keyboards and rejects nothing; what counts as an amount is
    // settled in parseAmount().
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

QLineEdit* codeField(const QString& key, const QString& placeholder)
{
    QLineEdit* field = supervisorCodeField(key);
    field->setPlaceholderText(placeholder);
    return field;
}

} // namespace valtora::shift_view
