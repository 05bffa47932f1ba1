/*
 * Builds a till and a simulated ERP that hold the same debtor invoice, then lets tests run returns
 * between them and inspect both ends. The constructor seeds the local database and erp-sim and
 * hooks counters into the scripted sync. After that, invoice() and command() supply a return's
 * inputs, and controllerParts() wires a controller to the same status double. The remaining
 * methods read outcomes: requests that reached erp-sim, the balance it holds and the rows the till
 * recorded.
 */
#include "debtor_return_wire.h"

#include "features/sales/domain/local_sales_repository.h"
#include "support/await.h"
#include "transaction_database.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/store/erp_sim_invoices.h"
#include "erp-sim/store/erp_sim_store.h"
#include "erp-sim/transactions/returns_state.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutexLocker>

#include <stdexcept>

namespace valtora::test::debtorreturns {

namespace {

QJsonObject erpLine(qint64 id, const char* detNo, qint64 productId, double quantity, double at, double bt, double vat,
                    qint64 rfid = 0)
{
    return {{"id", id},
            {"invoiceDetNo", detNo},
            {"productId", productId},
            {"ean", "6009014800"},
            {"description", "Blanket"},
            {"quantity", quantity},
            {"lineTotalAfterTax", at},
            {"lineTotalBeforeTax", bt},
            {"vatAmount", vat},
            {"cost", 20},
            {"vatId", 1},
            {"rfidTagId", rfid},
            {"inventory", true},
            {"creditNoteRefUsed", false}};
}

} // namespace

// Records the command before deciding whether to fail, so refused attempts are counted in commands
// too. With failuresLeft at 2, the first two calls throw and the third completes, leaving three
// commands. The throw happens inside a coroutine, so the caller meets it on awaiting the task.
QCoro::Task<> CountingRefresh::refreshAfterReturn(ReturnCommand command, ReturnInvoice, ReturnResult)
{
    commands.append(command);
    if (failuresLeft > 0) {
        --failuresLeft;
        throw std::runtime_error("The original debtor invoice is missing from history.");
    }
    co_return;
}

// Members are initialised in the header's declaration order, not in the order of this list. The
// workflow is built from the repository, status, gateway, refresh and sync, so it must stay
// declared after all of them.
DebtorReturnWire::DebtorReturnWire(HttpTimeouts timeouts)
    : ErpSimConnection(timeouts), repository(terminal.database(), clock), gateway(client),
      workflow(repository, status, gateway, refresh, sync)
{
    // The outer lambda is no coroutine: it counts at the call itself, then hands back a finished
    // task. The inner lambda captures nothing, so its coroutine depends on no closure that may be
    // gone.
    sync.onRefreshCustomer = [this](SyncTerminal, qint64) -> QCoro::Task<> {
        ++customerRefreshes;
        return []() -> QCoro::Task<> { co_return; }();
    };
    // Counts the run before the action starts and passes the action's own result on unchanged.
    sync.onAfterUpload = [this](SyncTerminal, ScriptedTillSync::Action action) {
        ++guardRuns;
        return action();
    };
    terminal.exec(returns::seedSql());
    // The till's copy shares only the invoice number with erp-sim's: no row id is set here, while
    // erp-sim holds the invoice under 6100. The 170 must match the lines added below, 100 + 50 +
    // 20.
    terminal.exec(R"sql(
INSERT INTO customer (id, customer_no, first_name, guid_customer, sync_status) VALUES (301, 'D301', 'Thabo', 'guid-c301', 'SYNCED');
INSERT INTO invoice_header (invoice_no, type, branch_id, terminal, customer_id, total_at, balance, guid_invoice_header, sync_status)
VALUES ('INVJHB2Z000061', 'DRS', 10, 2, 301, 170, 170, 'guid-drs-61', 'SYNCED');
)sql");
    erp.returns().addSupervisor(QStringLiteral("4826"),
                                erpsim::ErpSimSupervisor{7, QStringLiteral("Pieter Botha"), {5}});
    const QJsonObject header{{"customerId", customerId}, {"employeeId", 12},   {"branchId", 10},
                             {"firstName", "Thabo"},     {"surname", "Nkosi"}, {"phone", "0115550100"}};
    // Each line's amount before tax and its VAT add up to the amount after tax, as in 86.96 +
    // 13.04 = 100. Only the third line passes an RFID tag; the others keep the default 0.
    erp.returns().addInvoice(
        {invoiceId, QString::fromLatin1(invoiceNo), QStringLiteral("DRS"), header,
         QJsonArray{erpLine(61, "R1", 501, 3, 100, 86.96, 13.04), erpLine(62, "R2", 502, 2, 50, 43.48, 6.52),
                    erpLine(63, "R3", 502, 1, 20, 17.39, 2.61, 9001)}});
}

ReturnInvoice DebtorReturnWire::invoice()
{
    const std::optional<ReturnInvoice> found = await(workflow.findReturnInvoice(QString::fromLatin1(invoiceNo)));
    if (!found) throw std::runtime_error("erp-sim does not hold the debtor invoice");
    return *found;
}

DebtorReturnsControllerParts DebtorReturnWire::controllerParts(ReturnWorkflow& returns, MoneyJournal& journal,
                                                              LocalSalesRepository& sales, NativeReceiptPrinter& printer,
                                                              std::function<QString()> newUuid, const Clock& clock)
{
    // Built only to read its terminal, employee and shift, so the controller and the commands of
    // command() cannot drift apart; no lines or quantity are needed.
    const ReturnCommand model = command({}, std::nullopt);
    return DebtorReturnsControllerParts{
        {
            .workflow = returns,
            .journal = journal,
            .settings = sales,
            .supervisors = sales,
            .receiptPrinter = printer,
            .terminal = model.terminal,
            .employee = model.employee,
            .shift = model.shift,
            .newUuid = std::move(newUuid),
            .clock = clock,
        },
        status,
    };
}

// Starts from the shared refund command and overrides what makes it a debtor return, dropping the
// refund payment. Calls that leave out the UUID all name the same transaction, so a test wanting
// two separate returns must pass its own.
ReturnCommand DebtorReturnWire::command(std::set<qint64> lines, std::optional<Decimal> quantity, const QString& uuid)
{
    ReturnCommand command = returns::refundCommand();
    command.refundPayment.reset();
    command.originalInvoiceId = invoiceId;
    command.disposition = ReturnDisposition::debtorReturn;
    command.selectedLineIds = std::move(lines);
    command.returnQuantity = std::move(quantity);
    command.transactionUuid = uuid;
    return command;
}

int DebtorReturnWire::completeSales()
{
    return count(erpsim::Method::Post, QString(erpsim::routes::invoiceCompleteSale));
}

int DebtorReturnWire::postedLookups()
{
    return count(erpsim::Method::Get, QString(erpsim::routes::invoicePostedByNumber));
}

double DebtorReturnWire::erpBalance()
{
    // Held until the method returns, because the balance is read from the found invoice after the
    // lookup.
    QMutexLocker lock(&erp.store().mutex);
    const auto held = erpsim::findInvoice(erp.store().tables, QString::fromLatin1(invoiceNo));
    if (!held) throw std::runtime_error("erp-sim lost the debtor invoice");
    return erpsim::rowAmount(held->header.payload.value(QStringLiteral("balance")));
}

// Counts headers in the till's own database, so a return stored twice under one UUID would show as
// 2. The seeded invoice is inserted without a transaction UUID.
qint64 DebtorReturnWire::recordedReturns(const QString& uuid)
{
    return terminal.value("SELECT count(*) FROM invoice_header WHERE transaction_uuid = ?", {uuid.toStdString()})
        .integer();
}

} // namespace valtora::test::debtorreturns
