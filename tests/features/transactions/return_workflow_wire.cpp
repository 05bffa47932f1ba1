/*
 * Runs the return workflow against erp-sim and a seeded terminal database, and gives tests
 * readings from both sides. The constructor seeds the database and registers the supervisor and
 * the original invoice, so a test can look up and refund at once. Customer refreshes come back
 * into the fixture through the till sync double, where they are recorded or made to fail. The
 * remaining methods read the terminal's tables or count the requests by route.
 */
#include "return_workflow_wire.h"

#include "transaction_database.h"

#include "support/await.h"

#include "erp-sim/erp_sim_routes.h"

#include <QJsonArray>
#include <QJsonObject>

#include <stdexcept>

namespace valtora::test::returns {

namespace {

QJsonObject erpLine(qint64 id, const char* detNo, qint64 productId, double quantity, double at, double bt, double vat)
{
    return {{"id", id},
            {"invoiceDetNo", detNo},
            {"productId", productId},
            {"ean", QStringLiteral("60090148%1").arg(productId)},
            {"description", QStringLiteral("Product %1").arg(productId)},
            {"quantity", quantity},
            {"lineTotalAfterTax", at},
            {"lineTotalBeforeTax", bt},
            {"vatAmount", vat},
            {"cost", 20},
            {"vatId", 1},
            {"rfidTagId", 0},
            {"inventory", true},
            {"creditNoteRefUsed", false}};
}

} // namespace

// The lines take firstLineId and the id after it, so invoices registered side by side need first
// ids at least two apart.
erpsim::ErpSimReturnableInvoice erpOriginal(qint64 customerId, qint64 id, const QString& number, qint64 firstLineId,
                                            qint64 firstProduct, qint64 secondProduct)
{
    return erpsim::ErpSimReturnableInvoice{
        id, number, QStringLiteral("INV"),
        QJsonObject{{"status", "paid"},
                    {"customerId", customerId},
                    {"employeeId", 12},
                    {"branchId", 10},
                    {"firstName", "Sipho"},
                    {"surname", "Khumalo"},
                    {"phone", "0825550199"}},
        QJsonArray{erpLine(firstLineId, "J1", firstProduct, 2, 100, 86.96, 13.04),
                   erpLine(firstLineId + 1, "J2", secondProduct, 1, 50, 43.48, 6.52)}};
}

// The base class is built first, so client exists for the gateway; the members follow in
// declaration order, which puts the repository, gateway and sync before the workflow that takes
// them.
WorkflowWire::WorkflowWire(qint64 customerId, HttpTimeouts timeouts)
    : ErpSimConnection(timeouts), repository(terminal.database(), clock), gateway(client),
      workflow(repository, gateway, sync)
{
    // The callback captures this, so the fixture has to stay at one address while the workflow may
    // refresh a customer.
    sync.onRefreshCustomer = [this](SyncTerminal at, qint64 customer) { return refreshCustomer(at, customer); };
    terminal.exec(seedSql());
    erp.returns().addSupervisor(QStringLiteral("4826"),
                                erpsim::ErpSimSupervisor{7, QStringLiteral("Pieter Botha"), {5}});
    erp.returns().addInvoice(erpOriginal(customerId));
}

QCoro::Task<> WorkflowWire::refreshCustomer(SyncTerminal at, qint64 customerId)
{
    if (at.terminalId != 20) throw std::logic_error("the customer was refreshed for another terminal");
    // Recorded before the failure check, so a failed refresh is listed too and the size is its
    // ordinal counted from 1. With failingRefreshes holding 2, the first call passes and the
    // second is listed and then throws.
    refreshed.append(customerId);
    if (failingRefreshes.contains(static_cast<int>(refreshed.size())))
        throw std::runtime_error("The customer could not be refreshed.");
    // Nothing is awaited here, so this statement is what makes the function a coroutine and lets
    // the throws above reach whoever awaits the task.
    co_return;
}

// Throws when the lookup finds nothing, so a test with a wrong number stops here and not on an
// empty invoice.
ReturnInvoice WorkflowWire::invoice(const QString& number)
{
    const std::optional<ReturnInvoice> found = await(workflow.findReturnInvoice(number));
    if (!found) throw std::runtime_error("erp-sim does not hold the original invoice");
    return *found;
}

ReturnCommand WorkflowWire::refund()
{
    return refundCommand();
}

qint64 WorkflowWire::nextInvoiceCounter()
{
    return terminal.value("SELECT next_invoice FROM branch_terminal WHERE id = 20").integer();
}

// A count and not a yes or no, so a return recorded twice under one UUID shows as 2.
qint64 WorkflowWire::recordedReturns(const QString& transactionUuid)
{
    return terminal
        .value("SELECT count(*) FROM invoice_header WHERE transaction_uuid = ?", {transactionUuid.toStdString()})
        .integer();
}

// Reads branch 10 only; a value that gives no integer becomes -1, which keeps it apart from a
// stock of 0.
qint64 WorkflowWire::onHand(qint64 productId)
{
    return terminal
        .value("SELECT on_hand FROM stock WHERE branch_id = 10 AND product_id = ?", {static_cast<long long>(productId)})
        .toInt64()
        .value_or(-1);
}

int WorkflowWire::completeSales()
{
    return count(erpsim::Method::Post, QString(erpsim::routes::invoiceCompleteSale));
}

int WorkflowWire::postedLookups()
{
    return count(erpsim::Method::Get, QString(erpsim::routes::invoicePostedByNumber));
}

} // namespace valtora::test::returns
