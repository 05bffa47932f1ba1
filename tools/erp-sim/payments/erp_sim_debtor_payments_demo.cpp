// The demo's payments on account: Nkosi's invoices as the ERP holds them, so that the debtor
// payments page, the invoice history and the reprints tell one story.

#include "erp_sim_debtor_payments.h"

#include "../reprints/erp_sim_reprints.h"
#include "../store/erp_sim_invoices.h"
#include "../store/erp_sim_store.h"

#include <QMutexLocker>

#include <cmath>

namespace valtora::erpsim {

namespace {

// Ties the demo's rows together: the invoices, the payments, the customer row whose balance is
// rewritten and the receipt lookup in the reprints all use this id, so it must match the id the
// customer was seeded with.
constexpr qint64 nkosi = 2;

// One invoice header. The balance is entered by hand, not worked out from the payments, so the two
// must be kept in step: 1980.45 less the card payment of 300.00 is the 1680.45 given below.
struct DemoInvoice {
    qint64 id;
    const char* number;
    QString date;
    double total;
    double balance;
};

// One tender applied to one invoice. A receipt that covers several tenders or invoices becomes
// several of these under one payment number: DPRB000009 is split into 1000.00, 200.00 and 300.00.
struct DemoPayment {
    const char* invoiceNo;
    const char* paymentNo;
    const char* payType;
    int payTypeId;
    double amount;
    const char* reference;
    QString date;
};

// Status and paid flag both follow the balance, so a part-paid invoice stays UNPAID. The total
// includes 15% VAT, which is divided out and rounded to cents: 149.85 gives total_bt 130.30 and
// vat 19.55.
void book(ErpSimSyncTables& tables, const DemoInvoice& invoice)
{
    const QString number = QString::fromLatin1(invoice.number);
    const QString guid = QStringLiteral("erp-inv-h-%1").arg(invoice.id);
    tables.put(invoicetables::header, guid,
               {{QStringLiteral("id"), invoice.id},
                {QStringLiteral("invoice_no"), number},
                {QStringLiteral("type"), QStringLiteral("DRS")},
                {QStringLiteral("status"), invoice.balance > 0 ? QStringLiteral("UNPAID") : QStringLiteral("PAID")},
                {QStringLiteral("date"), invoice.date},
                {QStringLiteral("shift_no"), QStringLiteral("7")},
                {QStringLiteral("branch_id"), 1},
                {QStringLiteral("terminal"), 1},
                {QStringLiteral("customer_id"), nkosi},
                {QStringLiteral("first_name"), QStringLiteral("Andile")},
                {QStringLiteral("surname"), QStringLiteral("Nkosi")},
                {QStringLiteral("total_at"), invoice.total},
                {QStringLiteral("total_bt"), std::round(invoice.total / 1.15 * 100) / 100},
                {QStringLiteral("vat"), std::round((invoice.total - invoice.total / 1.15) * 100) / 100},
                {QStringLiteral("balance"), invoice.balance},
                {QStringLiteral("paid"), invoice.balance <= 0},
                {QStringLiteral("guid_invoice_header"), guid}});
}

// The running number n keeps the guids apart when one invoice has several tenders, as INVRB0000150
// has. Only payment numbers starting with DP are marked as debtor payments, so the counter payment
// INVRB0000202-P1 is not.
void book(ErpSimSyncTables& tables, const DemoPayment& payment, int n)
{
    const QString guid = QStringLiteral("erp-inv-p-%1-%2").arg(QLatin1String(payment.invoiceNo)).arg(n);
    tables.put(invoicetables::payment, guid,
               {{QStringLiteral("invoice_no"), QLatin1String(payment.invoiceNo)},
                {QStringLiteral("invoice_payment_no"), QLatin1String(payment.paymentNo)},
                {QStringLiteral("referrence"), QLatin1String(payment.reference)},
                {QStringLiteral("amount"), payment.amount},
                {QStringLiteral("pay_type"), QLatin1String(payment.payType)},
                {QStringLiteral("pay_type_id"), payment.payTypeId},
                {QStringLiteral("branch_id"), 1},
                {QStringLiteral("customer_id"), nkosi},
                {QStringLiteral("shift_no"), QStringLiteral("7")},
                {QStringLiteral("terminal"), 1},
                {QStringLiteral("date"), payment.date},
                {QStringLiteral("curr_code_id"), 1},
                {QStringLiteral("curr_qty"), payment.amount},
                {QStringLiteral("rate"), 1},
                {QStringLiteral("lbpayment"), false},
                {QStringLiteral("debtor_payment"), QLatin1String(payment.paymentNo).startsWith(QLatin1String("DP"))},
                {QStringLiteral("guid_invoice_payment"), guid}});
}

} // namespace

void seedDemoDebtorPayments(ErpSimDebtorPayments& payments, ErpSimStore& store, ErpSimReprints& reprints,
                            const QDateTime& now)
{
    // Held for the whole seeding, so no other thread that takes this lock sees invoices without
    // their payments or an outdated balance. The mutex is recursive, so calls below may lock it
    // again on this thread.
    QMutexLocker lock(&store.mutex);
    const QDate today = now.toLocalTime().date();
    // Counts days back from the local date but stamps 11:30 UTC, so the text ends in Z, unlike the
    // local times below.
    const auto utcDate = [&today](int daysAgo) {
        return QDateTime(today.addDays(-daysAgo), QTime(11, 30), Qt::UTC).toString(Qt::ISODate);
    };
    const QString localSale = QDateTime(today.addDays(-3), QTime(15, 15)).toString(Qt::ISODate);
    const QString receiptDay =
        QDateTime(today.addDays(-5), QTime(10, 15)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    // The two invoices receipt DPRB000009 paid 1500.00 off, and the debtor sale of the reprint demo
    // (149.85, of which 100.00 was paid at the counter).
    book(store.tables, DemoInvoice{150, "INVRB0000150", utcDate(40), 1200.00, 0.00});
    book(store.tables, DemoInvoice{166, "INVRB0000166", utcDate(25), 1980.45, 1680.45});
    book(store.tables, DemoInvoice{202, "INVRB0000202", localSale, 149.85, 49.85});
    // Counts on across all the invoices, not per invoice.
    int n = 0;
    for (const DemoPayment& payment :
         {DemoPayment{"INVRB0000150", "DPRB000009", "Cash", 1, 1000.00, "", receiptDay},
          DemoPayment{"INVRB0000150", "DPRB000009", "Card", 2, 200.00, "Approved 007731", receiptDay},
          DemoPayment{"INVRB0000166", "DPRB000009", "Card", 2, 300.00, "Approved 007731", receiptDay},
          DemoPayment{"INVRB0000202", "INVRB0000202-P1", "CA", 1, 100.00, "", localSale}}) {
        book(store.tables, payment, ++n);
    }

    // Nkosi owes what his invoices still owe: these and the debtor sale of the returns demo.
    double owed = 0;
    // Runs after the invoices above are booked, since it reads them back from the store. They add
    // 0.00, 1680.45 and 49.85, together 1730.30, and any other undeleted header of this customer
    // comes on top.
    for (const ErpSimSyncRow& row : store.tables.rows(invoicetables::header)) {
        if (!row.deleted && row.payload.value(QStringLiteral("customer_id")).toInteger() == nkosi)
            owed += rowAmount(row.payload.value(QStringLiteral("balance")));
    }
    for (const ErpSimSyncRow& row : store.tables.rows(QStringLiteral("customer"))) {
        if (row.deleted || row.payload.value(QStringLiteral("id")).toInteger() != nkosi) continue;
        // Starts from the stored payload so that the customer's other fields survive; only the
        // balance is replaced, rounded to cents to drop floating-point residue from the sum.
        QJsonObject debtor = row.payload;
        debtor.insert(QStringLiteral("balance"), std::round(owed * 100) / 100);
        store.tables.put(QStringLiteral("customer"), row.guid, debtor);
    }

    // The receipt is taken from the reprints rather than built again here, so both sides show the
    // same one. If the reprints do not hold it, the answer is 404 and no receipt joins the payment
    // history.
    const auto held = reprints.receipt(nkosi, QStringLiteral("DPRB000009"));
    if (held.first == 200) payments.keepReceipt(held.second.value(QStringLiteral("receipt")).toObject());
}

} // namespace valtora::erpsim
