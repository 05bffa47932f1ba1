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
    if (busy || !heldRefund || heldRefund->unreadable || !heldState || !releasableIn(*heldState)) return false;
    // The card refund moved money for a return the ERP never saw: released, the invoice would stay
    // returnable and the customer could be refunded twice. A return the page can hand in is handed
    // in; only one whose command was lost with the till (nothing to hand in) is left for a
    // supervisor to record as paid out.
    return !neverSent(*heldState) || !pendingCommand;
}

QString returnsScreenMoney(const Decimal& amount)
{
    QString text = QString::fromStdString(amount.roundedHalfAwayFromZero(2).toString());
    if (!text.contains(u'.')) text += QStringLiteral(".00");
    return QStringLiteral("R ") + text;
}

} // namespace valtora
