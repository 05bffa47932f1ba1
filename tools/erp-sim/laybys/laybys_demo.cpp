/*
 * Seeds one part-paid layby into the store's invoice tables: a header, one product line and three
 * payments. The rows are tied together by the shared invoice number, and their amounts are fixed
 * by hand, so they have to be changed together. The store's lock is held throughout, so code that
 * takes the same lock sees either none of the layby or all of it.
 */
#include "laybys_state.h"

#include "../store/erp_sim_invoices.h"
#include "../store/erp_sim_store.h"

#include <QMutexLocker>

namespace valtora::erpsim {

void seedDemoLaybys(ErpSimStore& store)
{
    QMutexLocker lock(&store.mutex);
    // Every row repeats this number, and the line and payment numbers are derived from it, such as
    // LBRB000301-1 and LBRB000301-P1.
    const QString number = QStringLiteral("LBRB000301");
    // The balance is what the payments below leave open: 1200 less 250, 150 and 150 is 650. It is
    // stored, not computed, so a changed payment needs a new balance here. Likewise total_bt and
    // vat must add up to total_at: 1043.48 plus 156.52 is 1200.
    store.tables.put(invoicetables::header, QStringLiteral("demo-layby-rb000301"),
                     {{QStringLiteral("id"), store.takeInvoiceId()},
                      {QStringLiteral("invoice_no"), number},
                      {QStringLiteral("transaction_uuid"), QStringLiteral("5f0c9a52-3c1e-4a7e-9d0b-1d7a3f2c9001")},
                      {QStringLiteral("type"), QStringLiteral("LBY")},
                      {QStringLiteral("status"), QStringLiteral("E")},
                      {QStringLiteral("date"), QStringLiteral("2026-11-02 10:15:00")},
                      {QStringLiteral("shift_no"), QStringLiteral("RB1-000301")},
                      {QStringLiteral("branch_id"), 1},
                      {QStringLiteral("terminal"), 1},
                      {QStringLiteral("employee_id"), 1},
                      {QStringLiteral("customer_id"), 1},
                      {QStringLiteral("first_name"), QStringLiteral("Naledi")},
                      {QStringLiteral("surname"), QStringLiteral("Khumalo")},
                      {QStringLiteral("total_at"), 1200.0},
                      {QStringLiteral("total_bt"), 1043.48},
                      {QStringLiteral("vat"), 156.52},
                      {QStringLiteral("balance"), 650.0},
                      {QStringLiteral("paid"), 0},
                      {QStringLiteral("void"), 0}});
    // The single line carries the whole invoice: quantity 1 at 1200, with the same total, amount
    // before tax and VAT as the header.
    store.tables.put(invoicetables::detail, QStringLiteral("demo-layby-rb000301-l1"),
                     {{QStringLiteral("invoice_no"), number},
                      {QStringLiteral("invoice_det_no"), number + QStringLiteral("-1")},
                      {QStringLiteral("line"), 1},
                      {QStringLiteral("date"), QStringLiteral("2026-11-02 10:15:00")},
                      {QStringLiteral("branch_id"), 1},
                      {QStringLiteral("product_id"), 1},
                      {QStringLiteral("quantity"), 1},
                      {QStringLiteral("price"), 1200.0},
                      {QStringLiteral("vat_id"), 1},
                      {QStringLiteral("total_at"), 1200.0},
                      {QStringLiteral("total_bt"), 1043.48},
                      {QStringLiteral("vat"), 156.52}});
    // The text members point at string literals, which live as long as the program, so no copies
    // are needed.
    struct Payment {
        const char* suffix;
        const char* date;
        const char* payType;
        qint64 payTypeId;
        double amount;
    };
    // The first payment bears the date and time of the header, and the later ones follow in date
    // order. Each pay type goes with its own id, CA with 1 and CC with 2, so the two columns must
    // be changed as a pair.
    const Payment payments[] = {{"P1", "2026-11-02 10:15:00", "CA", 1, 250.0},
                                {"P2", "2026-11-16 12:40:00", "CA", 1, 150.0},
                                {"P3", "2026-11-30 09:05:00", "CC", 2, 150.0}};
    // The suffix makes both the row key and the payment number unique within the layby; two
    // payments with one suffix would share a key. With a rate of 1, curr_qty equals the amount.
    for (const Payment& payment : payments) {
        const QString paymentNo = number + QLatin1Char('-') + QLatin1String(payment.suffix);
        store.tables.put(invoicetables::payment, QStringLiteral("demo-layby-rb000301-") + QLatin1String(payment.suffix),
                         {{QStringLiteral("invoice_no"), number},
                          {QStringLiteral("invoice_payment_no"), paymentNo},
                          {QStringLiteral("referrence"), QString()},
                          {QStringLiteral("amount"), payment.amount},
                          {QStringLiteral("pay_type"), QLatin1String(payment.payType)},
                          {QStringLiteral("pay_type_id"), payment.payTypeId},
                          {QStringLiteral("branch_id"), 1},
                          {QStringLiteral("customer_id"), 1},
                          {QStringLiteral("shift_no"), QStringLiteral("RB1-000301")},
                          {QStringLiteral("terminal"), 1},
                          {QStringLiteral("date"), QLatin1String(payment.date)},
                          {QStringLiteral("curr_code_id"), 1},
                          {QStringLiteral("curr_qty"), payment.amount},
                          {QStringLiteral("rate"), 1},
                          {QStringLiteral("lbpayment"), 1}});
    }
}

} // namespace valtora::erpsim
