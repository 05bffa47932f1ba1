/*
 * Fills the returns state with sample data: two supervisors and two invoices whose line amounts
 * are computed from quantity and total. It only builds values and passes them to addSupervisor()
 * and addInvoice(), which do the storing.
 */
#include "returns_demo.h"

#include "returns_state.h"

#include <QJsonArray>

namespace valtora::erpsim {

namespace {

// The amount is for the whole line, not per unit. The quantity must not be zero, because the cost
// is divided by it.
QJsonObject line(qint64 id, const char* detNo, qint64 productId, const char* description, double quantity, double at)
{
    // VAT at 15 % is included in the amount after tax.
    const double bt = qRound(at / 1.15 * 100) / 100.0;
    // For quantity 2 and 259.98 after tax, the amount before tax is 226.07 and the VAT 33.91. The
    // cost is 45 % of the unit price after tax: 129.99 gives 58.50.
    return {{"id", id},
            {"invoiceDetNo", detNo},
            {"productId", productId},
            {"ean", ""},
            {"description", description},
            {"quantity", quantity},
            {"lineTotalAfterTax", at},
            {"lineTotalBeforeTax", bt},
            {"vatAmount", qRound((at - bt) * 100) / 100.0},
            {"cost", qRound(at / quantity * 45) / 100.0},
            {"vatId", 1},
            {"rfidTagId", 0},
            {"inventory", true},
            {"creditNoteRefUsed", false}};
}

} // namespace

void seedDemoReturns(ErpSimReturns& returns)
{
    // validateAuthoriser() looks the requested function up in this set, so 31 to 38 are refused
    // for both supervisors.
    QSet<int> everyFunction;
    for (int function = 1; function <= 30; ++function) everyFunction.insert(function);
    everyFunction.insert(39); // a payment on account
    returns.addSupervisor(QStringLiteral("4826"), ErpSimSupervisor{2, QStringLiteral("Pieter van Wyk"), everyFunction});
    returns.addSupervisor(QStringLiteral("7391"), ErpSimSupervisor{4, QStringLiteral("Sofia Marais"), everyFunction});

    returns.addInvoice(ErpSimReturnableInvoice{
        80101, QStringLiteral("INVJHB1Z000101"), QStringLiteral("INV"),
        QJsonObject{{"status", "PAID"}, {"date", "2026-12-14T10:12:00"}, {"customerId", 0}, {"employeeId", 1},
                    {"branchId", 1}, {"firstName", ""}, {"surname", ""}},
        QJsonArray{line(801011, "INVJHB1Z000101-1", 1, "Demo catalogue product 1", 2, 259.98),
                   line(801012, "INVJHB1Z000101-2", 2, "Demo catalogue product 2", 1, 149.99)}});
    // As an unpaid DRS invoice without a balance of its own, this one is booked as owing its line
    // total, 919.94. The INV invoice above is booked with balance 0 and as paid.
    returns.addInvoice(ErpSimReturnableInvoice{
        80102, QStringLiteral("INVJHB1Z000102"), QStringLiteral("DRS"),
        QJsonObject{{"status", "UNPAID"}, {"date", "2026-12-10T15:40:00"}, {"customerId", 2}, {"employeeId", 1},
                    {"branchId", 1}, {"firstName", "Andile"}, {"surname", "Nkosi"}, {"phone", "+27 11 555 0302"}},
        QJsonArray{line(801021, "INVJHB1Z000102-1", 1, "Demo catalogue product 1", 4, 519.96),
                   line(801022, "INVJHB1Z000102-2", 3, "Demo catalogue product 3", 2, 399.98)}});
}

} // namespace valtora::erpsim
