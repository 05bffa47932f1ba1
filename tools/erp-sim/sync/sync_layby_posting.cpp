/*
 * Turns one uploaded lay-by into rows of invoice_header, invoice_detail and invoice_payment. The
 * number is worked out first from the headers already held, then written into the header, the
 * lines and the payments, which ties them together. It takes no lock, while ErpSimSync reaches the
 * same tables under the store's mutex, so that must be held around the call. It must run once per
 * upload: a second run would count its own header, take another number and add the lines and
 * payments again.
 */
#include "sync_layby_posting.h"

#include <QJsonArray>
#include <QUuid>

namespace valtora::erpsim {

namespace {

QString newGuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

QString postLaybyInvoice(const QJsonObject& operation, qint64 branchId, const QDateTime& postedAt, qint64 id,
                         ErpSimSyncTables& tables)
{
    const QJsonObject payload = operation.value(QStringLiteral("payload")).toObject();
    // The closing dash keeps branches apart: "LB1-" does not match "LB12-00001".
    const QString prefix = QStringLiteral("LB%1-").arg(branchId);
    int posted = 0;
    for (const ErpSimSyncRow& row : tables.rows(QStringLiteral("invoice_header"))) {
        if (row.payload.value(QStringLiteral("invoice_no")).toString().startsWith(prefix)) ++posted;
    }
    // The sequence is the count of matching headers plus one, so two headers held for branch 3
    // give LB3-00003. Five digits is a minimum width; 100000 is written in full.
    const QString number = prefix + QStringLiteral("%1").arg(posted + 1, 5, 10, QLatin1Char('0'));
    // The default applies when the payload's date is missing or not a string; an empty string
    // counts as a date and is kept.
    const QString date = payload.value(QStringLiteral("date"))
                             .toString(postedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

    QJsonObject header;
    header.insert(QStringLiteral("id"), id);
    header.insert(QStringLiteral("invoice_no"), number);
    // Inserting an undefined value into a QJsonObject leaves the key out, so a field missing from
    // the payload is missing from the row too, not null. The same holds for the lines and payments
    // below.
    header.insert(QStringLiteral("transaction_uuid"), payload.value(QStringLiteral("transaction_uuid")));
    header.insert(QStringLiteral("type"), QStringLiteral("LBY"));
    header.insert(QStringLiteral("status"), payload.value(QStringLiteral("status")));
    header.insert(QStringLiteral("date"), date);
    header.insert(QStringLiteral("shift_no"), payload.value(QStringLiteral("shift_no")));
    header.insert(QStringLiteral("branch_id"), branchId);
    // Some names change on the way from payload to row: terminal_no becomes terminal here, and
    // total_vat becomes vat below.
    header.insert(QStringLiteral("terminal"), payload.value(QStringLiteral("terminal_no")));
    header.insert(QStringLiteral("employee_id"), payload.value(QStringLiteral("employee_id")));
    header.insert(QStringLiteral("customer_id"), payload.value(QStringLiteral("customer_id")));
    header.insert(QStringLiteral("first_name"), payload.value(QStringLiteral("first_name")));
    header.insert(QStringLiteral("surname"), payload.value(QStringLiteral("surname")));
    header.insert(QStringLiteral("total_at"), payload.value(QStringLiteral("total_at")));
    header.insert(QStringLiteral("total_bt"), payload.value(QStringLiteral("total_bt")));
    header.insert(QStringLiteral("vat"), payload.value(QStringLiteral("total_vat")));
    // The terminal's own number survives only here, since invoice_no now holds the ERP's.
    header.insert(QStringLiteral("original_invoice_no"), payload.value(QStringLiteral("invoice_no")));
    tables.put(QStringLiteral("invoice_header"), operation.value(QStringLiteral("recordGuid")).toString(), header);

    int lineNo = 0;
    for (const QJsonValue& value : payload.value(QStringLiteral("lines")).toArray()) {
        const QJsonObject sent = value.toObject();
        // Lines are numbered by their position in the array, from 1, and no number sent with them
        // is read. The first line of LB3-00003 gets "LB3-00003-1".
        ++lineNo;
        // The sent names are mapped to the table's: qty to quantity, and line_at, line_bt and
        // line_vat to total_at, total_bt and vat.
        const QJsonObject line{{QStringLiteral("invoice_no"), number},
                               {QStringLiteral("invoice_det_no"), QStringLiteral("%1-%2").arg(number).arg(lineNo)},
                               {QStringLiteral("line"), lineNo},
                               {QStringLiteral("date"), date},
                               {QStringLiteral("branch_id"), branchId},
                               {QStringLiteral("product_id"), sent.value(QStringLiteral("product_id"))},
                               {QStringLiteral("quantity"), sent.value(QStringLiteral("qty"))},
                               {QStringLiteral("price"), sent.value(QStringLiteral("price"))},
                               {QStringLiteral("cost"), sent.value(QStringLiteral("cost"))},
                               {QStringLiteral("vat_id"), sent.value(QStringLiteral("vat_id"))},
                               {QStringLiteral("total_at"), sent.value(QStringLiteral("line_at"))},
                               {QStringLiteral("total_bt"), sent.value(QStringLiteral("line_bt"))},
                               {QStringLiteral("vat"), sent.value(QStringLiteral("line_vat"))}};
        tables.put(QStringLiteral("invoice_detail"), newGuid(), line);
    }
    int paymentNo = 0;
    for (const QJsonValue& value : payload.value(QStringLiteral("payments")).toArray()) {
        const QJsonObject sent = value.toObject();
        ++paymentNo;
        // The P keeps payment numbers apart from line numbers: "LB3-00003-P1" against
        // "LB3-00003-1". Customer, shift and terminal come from the lay-by, not from the single
        // payment. The reference goes through toString, so its key is present even when nothing
        // was sent, as empty text.
        const QJsonObject payment{
            {QStringLiteral("invoice_no"), number},
            {QStringLiteral("invoice_payment_no"), QStringLiteral("%1-P%2").arg(number).arg(paymentNo)},
            {QStringLiteral("referrence"), sent.value(QStringLiteral("referrence")).toString()},
            {QStringLiteral("amount"), sent.value(QStringLiteral("amount"))},
            {QStringLiteral("pay_type"), sent.value(QStringLiteral("pay_type"))},
            {QStringLiteral("pay_type_id"), sent.value(QStringLiteral("pay_type_id"))},
            {QStringLiteral("branch_id"), branchId},
            {QStringLiteral("customer_id"), payload.value(QStringLiteral("customer_id"))},
            {QStringLiteral("shift_no"), payload.value(QStringLiteral("shift_no"))},
            {QStringLiteral("terminal"), payload.value(QStringLiteral("terminal_no"))},
            {QStringLiteral("date"), date},
            {QStringLiteral("curr_code_id"), sent.value(QStringLiteral("curr_code_id"))},
            {QStringLiteral("curr_qty"), sent.value(QStringLiteral("curr_qty"))},
            {QStringLiteral("rate"), sent.value(QStringLiteral("rate"))},
            {QStringLiteral("lbpayment"), true}};
        tables.put(QStringLiteral("invoice_payment"), newGuid(), payment);
    }
    return number;
}

} // namespace valtora::erpsim
