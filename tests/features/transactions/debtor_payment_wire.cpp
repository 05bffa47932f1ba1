/*
 * Fills a simulated ERP with customers, invoices and supervisors, builds a payment command that
 * fits them, and reads back what the ERP holds. A test can send command() through the gateway,
 * then compare balances and payment rows with the seeded figures. The simulator shares the store,
 * so each access here takes its mutex, and methods that touch the store must not be called with it
 * held.
 */
#include "debtor_payment_wire.h"

#include "support/decimal.h"

#include "erp-sim/store/erp_sim_invoices.h"
#include "erp-sim/store/erp_sim_store.h"
#include "erp-sim/transactions/returns_state.h"

#include <QMutexLocker>

namespace valtora::test {

using namespace erpsim;

// Fixed, so each command() carries the same key, and posting it twice asks for the same payment
// again, not for a second one.
const QString DebtorPaymentWire::transactionUuid = QStringLiteral("0d6a4f3e-2b1c-4d5e-9f80-7a6b5c4d3e2f");

DebtorPaymentWire::DebtorPaymentWire(HttpTimeouts timeouts) : ErpSimConnection(timeouts), gateway(ErpApiClient(client))
{
    erp.returns().addSupervisor(QStringLiteral("4826"), ErpSimSupervisor{7, QStringLiteral("Pieter Botha"), {39}});
    erp.returns().addSupervisor(QStringLiteral("1111"), ErpSimSupervisor{8, QStringLiteral("Sam Cashier"), {5}});
    {
        // The block ends before the putInvoice calls because putInvoice locks the same mutex; held
        // across them, a non-recursive mutex would deadlock.
        QMutexLocker lock(&erp.store().mutex);
        // The balance of 100.0 equals what the invoices below leave open, 60 + 40 + 0. Nothing
        // computes it, so a changed invoice needs a change here too.
        erp.store().tables.put(QStringLiteral("customer"), QStringLiteral("cust-12"),
                               {{QStringLiteral("id"), customerId},
                                {QStringLiteral("customer_no"), QStringLiteral("D000012")},
                                {QStringLiteral("first_name"), QStringLiteral("Andile")},
                                {QStringLiteral("surname"), QStringLiteral("Nkosi")},
                                {QStringLiteral("company"), QString()},
                                {QStringLiteral("email"), QStringLiteral("andile@example.com")},
                                {QStringLiteral("cell"), QStringLiteral("+27 83 555 0202")},
                                {QStringLiteral("phone"), QStringLiteral("+27 11 555 0302")},
                                {QStringLiteral("type"), QStringLiteral("DEBTOR")},
                                {QStringLiteral("without_vat"), 0},
                                {QStringLiteral("cash_only"), 0},
                                {QStringLiteral("balance"), 100.0},
                                {QStringLiteral("credit_limit"), 5000.0}});
        // The surname begins with Nkosi like the debtor's but the type is CASH, which gives a
        // search by name a near match that is no debtor.
        erp.store().tables.put(QStringLiteral("customer"), QStringLiteral("cust-13"),
                               {{QStringLiteral("id"), 13},
                                {QStringLiteral("customer_no"), QStringLiteral("C000013")},
                                {QStringLiteral("first_name"), QStringLiteral("Naledi")},
                                {QStringLiteral("surname"), QStringLiteral("Nkosinathi")},
                                {QStringLiteral("type"), QStringLiteral("CASH")}});
    }
    putInvoice(501, QStringLiteral("INVRB0000501"), 100, 60);
    putInvoice(502, QStringLiteral("INVRB0000502"), 40, 40);
    putInvoice(503, QStringLiteral("INVRB0000503"), 25, 0);
}

// Writes only the invoice row; the customer's balance stays as it was. The id also forms the row's
// key and guid, so 501 is stored as inv-501.
void DebtorPaymentWire::putInvoice(qint64 id, const QString& number, double total, double balance)
{
    QMutexLocker lock(&erp.store().mutex);
    // The paid flag follows from the balance, so the two agree: 501 with 60 open gets false, 503
    // with 0 gets true.
    erp.store().tables.put(invoicetables::header, QStringLiteral("inv-%1").arg(id),
                           {{QStringLiteral("id"), id},
                            {QStringLiteral("invoice_no"), number},
                            {QStringLiteral("type"), QStringLiteral("DRS")},
                            {QStringLiteral("date"), QStringLiteral("2026-11-20 10:15:00")},
                            {QStringLiteral("branch_id"), 3},
                            {QStringLiteral("customer_id"), customerId},
                            {QStringLiteral("total_at"), total},
                            {QStringLiteral("balance"), balance},
                            {QStringLiteral("paid"), balance <= 0},
                            {QStringLiteral("guid_invoice_header"), QStringLiteral("inv-%1").arg(id)}});
}

// The number must belong to a stored invoice, since the lookup's result is used directly.
double DebtorPaymentWire::invoiceBalance(const QString& number)
{
    QMutexLocker lock(&erp.store().mutex);
    return rowAmount(findInvoice(erp.store().tables, number)->header.payload.value(QStringLiteral("balance")));
}

double DebtorPaymentWire::customerBalance()
{
    QMutexLocker lock(&erp.store().mutex);
    return rowAmount(erp.store()
                         .tables.find(QStringLiteral("customer"), QStringLiteral("cust-12"))
                         ->payload.value(QStringLiteral("balance")));
}

QStringList DebtorPaymentWire::paymentRows(const QString& number)
{
    QMutexLocker lock(&erp.store().mutex);
    QStringList rows;
    const std::optional<ErpSimInvoice> invoice = findInvoice(erp.store().tables, number);
    for (const ErpSimSyncRow& row : invoice->payments) {
        const QJsonObject& p = row.payload;
        // The two-argument arg fills %1 and %2 together, and the chained calls then take %3 and %4
        // in turn. An amount of 70.00 reads 70, and an empty reference leaves a trailing space.
        rows.append(QStringLiteral("%1 %2 %3 %4")
                        .arg(p.value(QStringLiteral("invoice_payment_no")).toString(),
                             p.value(QStringLiteral("pay_type")).toString())
                        .arg(rowAmount(p.value(QStringLiteral("amount"))))
                        .arg(p.value(QStringLiteral("referrence")).toString()));
    }
    return rows;
}

// Built from constants without touching the store. The card code, transaction id, shift number and
// authorisation code keep their surrounding blanks; nothing here trims them, so tidying them would
// change what the receiver has to cope with.
DebtorPaymentCommand DebtorPaymentWire::command()
{
    DebtorPaymentCommand command;
    command.customerId = customerId;
    // Takes the full open balance of both invoices: 60 + 40 = 100, the same as the tenders' 70 +
    // 30. If one side changes, the other must follow.
    command.allocations = {DebtorAllocation{501, dec("60"), QStringLiteral("INVRB0000501"), 3},
                           DebtorAllocation{502, dec("40"), QStringLiteral("INVRB0000502"), 3}};
    LocalSalePayment cash;
    cash.payType =
        LocalPayType{.id = 1, .code = QStringLiteral("CA"), .description = QStringLiteral("Cash"), .isCash = true};
    cash.amount = dec("70");
    cash.reference = QStringLiteral("  ");
    LocalSalePayment card;
    card.payType = LocalPayType{.id = 2, .code = QStringLiteral(" cc "), .description = QStringLiteral("Card")};
    card.amount = dec("30.00");
    CardPaymentEvidence evidence;
    evidence.transactionId = QStringLiteral(" TXN77 ");
    card.cardEvidence = evidence;
    command.payments = {cash, card};
    command.terminal = TerminalRegistration{.id = 10, .branchId = 3, .terminalNo = 1, .useDebtor = true};
    command.shift.shiftNo = QStringLiteral(" 7 ");
    command.transactionUuid = transactionUuid;
    command.authorisationCode = QStringLiteral(" 4826 , 9");
    command.paymentDate = QDateTime(QDate(2026, 12, 16), QTime(9, 30));
    command.currencyId = 1;
    command.rate = dec("1");
    return command;
}

} // namespace valtora::test
