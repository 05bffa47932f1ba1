/*
 * Works out which invoice lines are ticked, whether the typed quantity fits them all and what the
 * return is worth, reading only the page state.
 */
#include "features/transactions/application/debtor_returns_page_state.h"

#include "ui/format/typed_number.h"

namespace valtora {

// The quantity must not be zero. A total of 10.00 over 3 gives 3.333333333333.
Decimal debtorReturnUnit(const ReturnInvoiceLine& line)
{
    return line.lineTotalAt.divideExactOrCut(line.quantity, 12);
}

std::optional<Decimal> DebtorReturnsPageState::parsedQuantity() const
{
    return readTypedNumber(quantityText);
}

QList<ReturnInvoiceLine> DebtorReturnsPageState::selectedLines() const
{
    QList<ReturnInvoiceLine> lines;
    if (!invoice) return lines;
    for (const ReturnInvoiceLine& line : invoice->lines) {
        if (selection.contains(line.lineId)) lines.append(line);
    }
    return lines;
}

bool DebtorReturnsPageState::validQuantity() const
{
    const std::optional<Decimal> q = parsedQuantity();
    // More than two decimals is refused, not rounded: 1.005 differs from its rounded 1.01.
    if (!q || *q <= Decimal() || q->roundedHalfAwayFromZero(2) != *q) return false;
    for (const ReturnInvoiceLine& line : selectedLines()) {
        if (line.quantity < *q) return false;
        if (line.rfidTagId >= 1 && *q != Decimal::fromInt(1)) return false;
    }
    return true;
}

Decimal DebtorReturnsPageState::selectedTotal() const
{
    if (!validQuantity()) return Decimal();
    const Decimal q = *parsedQuantity();
    Decimal total;
    for (const ReturnInvoiceLine& line : selectedLines()) {
        if (line.quantity <= Decimal()) continue;
        // Each line is rounded before it is added: 2 of 3 units totalling 10.00 give
        // 6.666666666666, so 6.67.
        total = total + (debtorReturnUnit(line) * q).roundedHalfAwayFromZero(2);
    }
    return total.roundedHalfAwayFromZero(2);
}

} // namespace valtora
