/*
 * Books uploaded sales into the header, detail and payment tables and applies returns to them.
 * bookUploadedInvoice() writes lines and payments before the header, because the header's balance
 * needs the sum of the payments. applyReturn() looks the original up with findInvoice(), changes
 * copies of its rows and writes them back with put(), which gives them a new version and sequence.
 * lineReturnedIn() reads the mark that applyReturn() leaves on a line. Lookups join the three
 * tables by invoice number, while GUIDs decide which stored row a repeated post overwrites.
 */
#include "erp_sim_invoices.h"

#include "erp_sim_store.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <utility>

namespace valtora::erpsim {

namespace {

using namespace invoicetables;

QString numberOf(const ErpSimSyncRow& row)
{
    return row.payload.value(QStringLiteral("invoice_no")).toString().trimmed();
}

// Deleted rows never match, so callers that filter with this see live rows alone. Both numbers are
// trimmed and case is ignored: " inv7 " matches "INV7".
bool isNumber(const ErpSimSyncRow& row, const QString& invoiceNo)
{
    return !row.deleted && numberOf(row).compare(invoiceNo.trimmed(), Qt::CaseInsensitive) == 0;
}

// Accepts the forms a flag may arrive in: a boolean, a number or a text holding a number. 1 and
// "1" are true; 0, "0", null and a missing key are false.
bool flagOf(const QJsonValue& value)
{
    return value.isBool() ? value.toBool() : rowAmount(value) != 0;
}

// Cents, so that a balance settled to the last cent reads as zero.
double cents(double amount)
{
    return std::round(amount * 100) / 100;
}

// Writes balance and paid together so that they cannot disagree. Rounding has to come before the
// comparison with 0: 0.3 less the sum of 0.1 and 0.2 leaves a tiny remainder, which would
// otherwise decide whether the invoice counts as paid. A remainder of -20 from an overpayment
// becomes 0 and paid.
void putHeaderAmounts(QJsonObject& header, double balance)
{
    balance = std::max(0.0, cents(balance));
    header.insert(QStringLiteral("balance"), balance);
    header.insert(QStringLiteral("paid"), balance == 0);
}

} // namespace

double rowAmount(const QJsonValue& value)
{
    if (value.isDouble()) return value.toDouble();
    if (value.isString()) return value.toString().trimmed().toDouble();
    return 0;
}

std::optional<ErpSimInvoice> findInvoice(const ErpSimSyncTables& tables, const QString& invoiceNo)
{
    // Without this, a blank number would match rows that carry no invoice number, as both sides
    // trim to an empty text.
    if (invoiceNo.trimmed().isEmpty()) return std::nullopt;
    std::optional<ErpSimInvoice> found;
    // Rows come in the order of their last write, so if two live headers share a number, the one
    // written longest ago is taken. What is returned is a copy; later writes to the store do not
    // show in it.
    for (const ErpSimSyncRow& row : tables.rows(header)) {
        if (!isNumber(row, invoiceNo)) continue;
        found = ErpSimInvoice{row, {}, {}};
        break;
    }
    if (!found) return std::nullopt;
    for (const ErpSimSyncRow& row : tables.rows(detail)) {
        if (isNumber(row, invoiceNo)) found->lines.append(row);
    }
    std::stable_sort(found->lines.begin(), found->lines.end(), [](const ErpSimSyncRow& a, const ErpSimSyncRow& b) {
        return rowAmount(a.payload.value(QStringLiteral("line"))) < rowAmount(b.payload.value(QStringLiteral("line")));
    });
    for (const ErpSimSyncRow& row : tables.rows(payment)) {
        if (isNumber(row, invoiceNo)) found->payments.append(row);
    }
    return found;
}

// A repeated post is recognised by recordGuid, not by the invoice number. The stored header then
// supplies the id and the date, and the other header fields come from the new post. The header row
// is written last.
void bookUploadedInvoice(ErpSimStore& store, const QJsonObject& operation, qint64 branchId, qint64 version)
{
    ErpSimSyncTables& tables = store.tables;
    const QJsonObject sent = operation.value(QStringLiteral("payload")).toObject();
    const QString guid = operation.value(QStringLiteral("recordGuid")).toString();
    const QString number = sent.value(QStringLiteral("invoice_no")).toString().trimmed();
    // find() also returns deleted rows, so a post for a deleted header keeps its id and date as
    // well.
    const ErpSimSyncRow* held = tables.find(header, guid);
    // A first post uses the date it carries if that is text, and the store's clock in local time
    // otherwise.
    const QString date =
        held ? held->payload.value(QStringLiteral("date")).toString()
             : sent.value(QStringLiteral("date"))
                   .toString(store.clock().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // The counter moves on just for a new header, so repeating a post uses up no id.
    const qint64 id = held ? held->payload.value(QStringLiteral("id")).toInteger() : store.takeInvoiceId();
    const QJsonValue shiftNo = sent.value(QStringLiteral("shift_no"));
    const QJsonValue terminal = sent.value(QStringLiteral("terminal_no"));

    // Some fields change name on the way in: total_vat becomes vat, discount_amount becomes
    // discount, total_profit becomes profit and terminal_no becomes terminal. A field the post
    // lacks is undefined, and QJsonObject leaves its key out. balance and paid are added further
    // down, once the payments are summed.
    QJsonObject row{{QStringLiteral("id"), id},
                    {QStringLiteral("invoice_no"), number},
                    {QStringLiteral("transaction_uuid"), sent.value(QStringLiteral("transaction_uuid"))},
                    {QStringLiteral("type"), sent.value(QStringLiteral("type"))},
                    {QStringLiteral("status"), sent.value(QStringLiteral("status"))},
                    {QStringLiteral("date"), date},
                    {QStringLiteral("shift_no"), shiftNo},
                    {QStringLiteral("branch_id"), branchId},
                    {QStringLiteral("terminal"), terminal},
                    {QStringLiteral("employee_id"), sent.value(QStringLiteral("employee_id"))},
                    {QStringLiteral("customer_id"), sent.value(QStringLiteral("customer_id"))},
                    {QStringLiteral("first_name"), sent.value(QStringLiteral("first_name"))},
                    {QStringLiteral("surname"), sent.value(QStringLiteral("surname"))},
                    {QStringLiteral("phone"), sent.value(QStringLiteral("phone"))},
                    {QStringLiteral("original_invoice_no"), sent.value(QStringLiteral("original_invoice_no"))},
                    {QStringLiteral("total_at"), sent.value(QStringLiteral("total_at"))},
                    {QStringLiteral("total_bt"), sent.value(QStringLiteral("total_bt"))},
                    {QStringLiteral("vat"), sent.value(QStringLiteral("total_vat"))},
                    {QStringLiteral("discount"), sent.value(QStringLiteral("discount_amount"))},
                    {QStringLiteral("profit"), sent.value(QStringLiteral("total_profit"))},
                    {QStringLiteral("total_cost"), sent.value(QStringLiteral("total_cost"))},
                    {QStringLiteral("void"), flagOf(sent.value(QStringLiteral("void")))},
                    {QStringLiteral("remarks"), sent.value(QStringLiteral("remarks"))},
                    {QStringLiteral("authoriser"), sent.value(QStringLiteral("authoriser"))},
                    {QStringLiteral("guid_invoice_header"), guid}};

    const QJsonArray lines = sent.value(QStringLiteral("lines")).toArray();
    // The header stores the number of lines, not the lines; those become rows of the detail table.
    row.insert(QStringLiteral("lines"), lines.size());
    for (qsizetype at = 0; at < lines.size(); ++at) {
        const QJsonObject line = lines.at(at).toObject();
        const int lineNo = static_cast<int>(at) + 1;
        const QString lineGuid = QStringLiteral("%1-l%2").arg(guid).arg(lineNo);
        const QJsonValue detNo = line.value(QStringLiteral("invoice_det_no"));
        // Points at the stored row, so the returned mark has to be read into detailRow before
        // put() overwrites that row. Carrying it over keeps a repeated post from making a returned
        // line returnable again.
        const ErpSimSyncRow* heldLine = tables.find(detail, lineGuid);
        const QJsonObject detailRow{
            {QStringLiteral("id"), id * 100 + lineNo},
            {QStringLiteral("invoice_no"), number},
            {QStringLiteral("invoice_det_no"), detNo.isString() && !detNo.toString().trimmed().isEmpty()
                                                   ? detNo
                                                   : QJsonValue(QStringLiteral("%1-%2").arg(number).arg(lineNo))},
            {QStringLiteral("line"), lineNo},
            {QStringLiteral("date"), date},
            {QStringLiteral("shift_no"), shiftNo},
            {QStringLiteral("branch_id"), branchId},
            {QStringLiteral("terminal"), terminal},
            {QStringLiteral("product_id"), line.value(QStringLiteral("product_id"))},
            {QStringLiteral("rfidtag_id"), line.value(QStringLiteral("rfidtag_id"))},
            {QStringLiteral("vat_id"), line.value(QStringLiteral("vat_id"))},
            {QStringLiteral("quantity"), line.value(QStringLiteral("qty"))},
            {QStringLiteral("price"), line.value(QStringLiteral("price"))},
            {QStringLiteral("cost"), line.value(QStringLiteral("cost"))},
            {QStringLiteral("total_bt"), line.value(QStringLiteral("line_bt"))},
            {QStringLiteral("vat"), line.value(QStringLiteral("line_vat"))},
            {QStringLiteral("total_at"), line.value(QStringLiteral("line_at"))},
            {QStringLiteral("profit"), line.value(QStringLiteral("line_profit"))},
            {QStringLiteral("total_cost"), line.value(QStringLiteral("line_total_cost"))},
            {QStringLiteral("inventory"), true},
            {QStringLiteral("credit_note_ref_used"),
             heldLine ? heldLine->payload.value(QStringLiteral("credit_note_ref_used")) : QJsonValue(false)},
            {QStringLiteral("original_invoice_detail_no"), line.value(QStringLiteral("original_invoice_detail_no"))},
            {QStringLiteral("guid_invoice_detail"), lineGuid}};
        tables.put(detail, lineGuid, detailRow);
    }

    double tendered = 0;
    const QJsonArray payments = sent.value(QStringLiteral("payments")).toArray();
    for (qsizetype at = 0; at < payments.size(); ++at) {
        const QJsonObject tender = payments.at(at).toObject();
        const int paymentNo = static_cast<int>(at) + 1;
        const QString paymentGuid = QStringLiteral("%1-p%2").arg(guid).arg(paymentNo);
        const QJsonValue sentNo = tender.value(QStringLiteral("invoice_payment_no"));
        // Summed for every payment sent, whatever its pay_type; the header's balance is worked out
        // from it.
        tendered += rowAmount(tender.value(QStringLiteral("amount")));
        const QJsonObject paymentRow{
            {QStringLiteral("invoice_no"), number},
            {QStringLiteral("invoice_payment_no"),
             sentNo.isString() && !sentNo.toString().trimmed().isEmpty()
                 ? sentNo
                 : QJsonValue(QStringLiteral("%1-P%2").arg(number).arg(paymentNo))},
            {QStringLiteral("referrence"), tender.value(QStringLiteral("referrence")).toString()},
            {QStringLiteral("amount"), tender.value(QStringLiteral("amount"))},
            {QStringLiteral("pay_type"), tender.value(QStringLiteral("pay_type"))},
            {QStringLiteral("pay_type_id"), tender.value(QStringLiteral("pay_type_id"))},
            {QStringLiteral("branch_id"), branchId},
            {QStringLiteral("customer_id"), sent.value(QStringLiteral("customer_id"))},
            {QStringLiteral("shift_no"), shiftNo},
            {QStringLiteral("terminal"), terminal},
            {QStringLiteral("date"), date},
            {QStringLiteral("authoriser"), tender.value(QStringLiteral("authoriser"))},
            {QStringLiteral("curr_code_id"), tender.value(QStringLiteral("curr_code_id"))},
            {QStringLiteral("curr_qty"), tender.value(QStringLiteral("curr_qty"))},
            {QStringLiteral("rate"), tender.value(QStringLiteral("rate"))},
            {QStringLiteral("lbpayment"), flagOf(tender.value(QStringLiteral("lbpayment")))},
            {QStringLiteral("debtor_payment"), flagOf(tender.value(QStringLiteral("debtor_payment")))},
            {QStringLiteral("guid_invoice_payment"), paymentGuid}};
        tables.put(payment, paymentGuid, paymentRow);
    }

    // A repeated post replaces the sale: the lines and payments it no longer carries go.
    for (const auto& [table, mark] : {std::pair{detail, QLatin1Char('l')}, std::pair{payment, QLatin1Char('p')}}) {
        // Starts at the first number this post did not write. If four lines were stored and two
        // are sent, l3 and l4 are removed and the loop ends at l5.
        for (qsizetype n = (table == detail ? lines.size() : payments.size()) + 1;; ++n) {
            const QString old = QStringLiteral("%1-%2%3").arg(guid).arg(mark).arg(n);
            // find() returns rows already marked deleted too, so the loop passes over them to the
            // end of the numbering; remove() leaves those unchanged.
            if (!tables.find(table, old)) break;
            tables.remove(table, old, store.clock());
        }
    }

    // A total of 100 with 60 tendered leaves a balance of 40 and paid false.
    putHeaderAmounts(row, rowAmount(row.value(QStringLiteral("total_at"))) - tendered);
    // The version passed is a lower bound: a header already held at that version or above goes one
    // higher instead.
    tables.put(header, guid, row, version);
}

void applyReturn(ErpSimSyncTables& tables, const QString& originalNo, const QString& type, double amountReturned,
                 const QStringList& originalDetailNos)
{
    const std::optional<ErpSimInvoice> original = findInvoice(tables, originalNo);
    if (!original) return;
    if (type == QLatin1String("DRS")) {
        // The amount may come with either sign: -30 and 30 both take a balance of 100 down to 70.
        const double returned = std::abs(amountReturned);
        QJsonObject changed = original->header.payload;
        putHeaderAmounts(changed, rowAmount(changed.value(QStringLiteral("balance"))) - returned);
        tables.put(header, original->header.guid, changed);
        // The debtor owes the ERP what was returned less.
        const qint64 customerId = changed.value(QStringLiteral("customer_id")).toInteger();
        // A missing or non-numeric customer_id reads as 0, and then just the invoice changes.
        if (customerId <= 0) return;
        // rows() returns a copy of the list, so put() inside the loop does not disturb the
        // iteration.
        for (const ErpSimSyncRow& customer : tables.rows(QStringLiteral("customer"))) {
            if (customer.deleted || customer.payload.value(QStringLiteral("id")).toInteger() != customerId) continue;
            QJsonObject debtor = customer.payload;
            // Lowered by the whole amount returned and, unlike the invoice's balance, not held at
            // zero: 20 less 50 gives -30.
            debtor.insert(QStringLiteral("balance"),
                          cents(rowAmount(debtor.value(QStringLiteral("balance"))) - returned));
            tables.put(QStringLiteral("customer"), customer.guid, debtor);
            break;
        }
        return;
    }
    for (const ErpSimSyncRow& line : original->lines) {
        const QString detNo = line.payload.value(QStringLiteral("invoice_det_no")).toString();
        // Detail numbers are compared exactly, with no trimming and with case, unlike invoice
        // numbers.
        if (!originalDetailNos.contains(detNo)) continue;
        // put() replaces the whole payload, so the mark is set on a full copy of the line.
        QJsonObject used = line.payload;
        used.insert(QStringLiteral("credit_note_ref_used"), true);
        tables.put(detail, line.guid, used);
    }
}

// Reads the detail rows directly, without needing a live header. The first live line with the
// number decides, and an unknown invoice or line answers false.
bool lineReturnedIn(const ErpSimSyncTables& tables, const QString& invoiceNo, const QString& invoiceDetNo)
{
    for (const ErpSimSyncRow& line : tables.rows(detail)) {
        if (isNumber(line, invoiceNo) &&
            line.payload.value(QStringLiteral("invoice_det_no")).toString() == invoiceDetNo)
            return flagOf(line.payload.value(QStringLiteral("credit_note_ref_used")));
    }
    return false;
}

} // namespace valtora::erpsim
