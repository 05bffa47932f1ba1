#include "features/transactions/application/returns_page_state.h"

#include <algorithm>

namespace valtora {

Decimal ReturnsPageState::selectedTotal() const
{
    Decimal total;
    if (!invoice) return total;
    for (const ReturnInvoiceLine& line : invoice->lines)
        if (selection.count(line.lineId) != 0) total = total + line.lineTotalAt;
    return total.roundedHalfAwayFromZero(2);
}

Decimal ReturnsPageState::invoiceAmount() const
{
    Decimal total;
    if (!invoice) return total;
    for (const ReturnInvoiceLine& line : invoice->lines)
        total = total + line.lineTotalAt;
    return total.roundedHalfAwayFromZero(2);
}

bool ReturnsPageState::allLinesSelected() const
{
    if (!invoice || invoice->lines.isEmpty()) return false;
    return std::all_of(invoice->lines.begin(), invoice->lines.end(),
                       [this](const ReturnInvoiceLine& line) { return selection.count(line.lineId) != 0; });
}

bool ReturnsPageState::mayProcess() const
{
    if (busy) return false;
    if (pendingCommand) return true;
    if (heldRefund) return false;
    return configuration.has_value() && selectedTotal().signum() > 0;
}

bool ReturnsPageState::mayReleaseHeld() const
{
    if (busy || !heldRefund || heldRefund->unreadable) return false;
    if (!heldState) return false;
    switch (*heldState) {
    case MoneyCommandState::prepared:
    case MoneyCommandState::cardOperations:
    case MoneyCommandState::refused:
        return true;
    case MoneyCommandState::sent:
    case MoneyCommandState::outcomeUnknown:
    case MoneyCommandState::accepted:
    case MoneyCommandState::recorded:
    case MoneyCommandState::refreshed:
    case MoneyCommandState::done:
    case MoneyCommandState::released:
        break;
    }
    return false;
}

QString returnsScreenMoney(const Decimal& amount)
{
    QString text = QString::fromStdString(amount.roundedHalfAwayFromZero(2).toString());
    if (!text.contains(u'.')) text += QStringLiteral(".00");
    return QStringLiteral("R ") + text;
}

} // namespace valtora
