/*
 * Lets a debtor pay off unpaid invoices in the simulated ERP and answers the look-ups that lead up
 * to it: default currency, debtor search, open invoices and payment history. A payment runs from
 * the route handler through pay, which recognises a repeated key, into post, which checks
 * everything before it writes payment rows, credit notes, invoice headers, the debtor's balance
 * and the receipt. The ledger maps each key to its posted payment, while the receipt list feeds
 * the history and is kept in step with the reprints. All of this sits under the store's mutex;
 * post, terminalOf and answerFor take no lock of their own and count on pay holding it. A ledger
 * exported by keptLedger comes back through readKeptLedger, which checks it, and then
 * restoreLedger.
 */
#include "erp_sim_debtor_payments.h"

#include "../erp_sim_routes.h"
#include "../erp_simulator.h"
#include "../reprints/erp_sim_reprints.h"
#include "../sales/sales_state.h"
#include "../store/erp_sim_invoices.h"
#include "../store/erp_sim_store.h"
#include "../transactions/returns_state.h"

#include <QJsonArray>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace valtora::erpsim {

namespace {

const QString customerTable = QStringLiteral("customer");

QJsonObject refusal(const QString& message)
{
    return {{QStringLiteral("success"), false}, {QStringLiteral("message"), message}};
}

// Amounts are doubles, so sums and differences pick up binary noise; rounding after each step
// keeps comparisons such as "left <= 0" exact. For example 0.1 + 0.2 becomes 0.3 again instead of
// 0.30000000000000004.
double cents(double amount)
{
    return std::round(amount * 100) / 100;
}

// Ids arrive as JSON numbers or as text, so both forms must compare equal: "12" and 12 both give
// 12. A fraction in a number is cut off, and text that is no whole number, null or a missing value
// gives 0.
qint64 wholeNumber(const QJsonValue& value)
{
    return value.isString() ? value.toString().trimmed().toLongLong() : qint64(value.toDouble());
}

// Takes a JSON boolean as it is and otherwise counts a non-zero amount as true, so a column may
// hold true or 1.
bool flag(const QJsonValue& value)
{
    return value.isBool() ? value.toBool() : rowAmount(value) != 0;
}

// Lets a column hold text or a number and still compare as text, so a customer_no of 27 matches
// "27". A missing or null column gives an empty string, which the callers treat as nothing to
// show.
QString textOf(const QJsonObject& row, const char* column)
{
    const QJsonValue value = row.value(QLatin1String(column));
    return value.isDouble() ? QString::number(value.toDouble()) : value.toString().trimmed();
}

// The pointer returned points into holder, so the caller must keep holder alive and unchanged for
// as long as it uses the row. Deleted rows are passed over, and nullptr means there is no live
// customer with that id.
const ErpSimSyncRow* customerRow(const ErpSimSyncTables& tables, qint64 customerId, QList<ErpSimSyncRow>& holder)
{
    holder = tables.rows(customerTable);
    for (const ErpSimSyncRow& row : holder) {
        if (!row.deleted && wholeNumber(row.payload.value(QStringLiteral("id"))) == customerId) return &row;
    }
    return nullptr;
}

QString fullName(const QJsonObject& customer)
{
    QStringList names;
    for (const char* column : {"first_name", "surname"}) {
        // Empty parts are left out before joining, so a customer with only a surname gets no
        // leading space.
        const QString name = textOf(customer, column);
        if (!name.isEmpty()) names.append(name);
    }
    return names.join(QLatin1Char(' '));
}

QString customerAddress(const QJsonObject& customer)
{
    QStringList parts;
    for (const char* column : {"address", "city", "zip_code"}) {
        // As with the name, an empty part leaves no stray comma: an address without a city reads
        // "address, zip_code".
        const QString part = textOf(customer, column);
        if (!part.isEmpty()) parts.append(part);
    }
    return parts.join(QStringLiteral(", "));
}

// One invoice being paid: its row and what it still owes while the tenders are spread.
struct OpenInvoice {
    // A copy of the header row as it was read. Its payload keeps the old balance until post writes
    // the header back, so during the spreading only the balance field below is current.
    ErpSimSyncRow row;
    double balance = 0;
};

// The before argument is what the invoice owed when this tender reached it, not what it owed when
// the payment began. With 100 owed and tenders of 60 and 40, the second allocation shows 40
// before, 40 allocated and 0 remaining. The VAT is the part already contained in the amount, 15 of
// every 115, so 230 allocated holds 30.
QJsonObject allocationOf(const OpenInvoice& invoice, double before, double allocated)
{
    const QJsonObject& header = invoice.row.payload;
    return {{QStringLiteral("invoiceHeaderId"), wholeNumber(header.value(QStringLiteral("id")))},
            {QStringLiteral("invoiceNo"), textOf(header, "invoice_no")},
            {QStringLiteral("invoiceDate"), textOf(header, "date")},
            {QStringLiteral("invoiceTotal"), rowAmount(header.value(QStringLiteral("total_at")))},
            {QStringLiteral("balanceBefore"), cents(before)},
            {QStringLiteral("allocatedAmount"), cents(allocated)},
            {QStringLiteral("remainingBalance"), cents(before - allocated)},
            {QStringLiteral("currencyQuantity"), cents(allocated)},
            {QStringLiteral("vatAmount"), cents(allocated * 15.0 / 115.0)}};
}

} // namespace

ErpSimDebtorPayments::ErpSimDebtorPayments(ErpSimStore& store, ErpSimReturns& returns, ErpSimReprints& reprints,
                                           ErpSimSales& sales)
    : store_(store), returns_(returns), reprints_(reprints), sales_(sales), mutex_(store.mutex)
{
    // Gives every payment a currency code to print even when setDefaultCurrency is not called from
    // outside.
    setDefaultCurrency(1, QStringLiteral("ZAR"), 1);
}

void ErpSimDebtorPayments::setDefaultCurrency(qint64 id, const QString& code, double rate)
{
    QMutexLocker lock(&mutex_);
    currency_ = {{QStringLiteral("id"), id},
                 {QStringLiteral("code"), code},
                 {QStringLiteral("description"), code},
                 {QStringLiteral("forexRate"), rate}};
}

void ErpSimDebtorPayments::setTerminalNo(int terminalNo)
{
    QMutexLocker lock(&mutex_);
    terminalNo_ = terminalNo;
}

// Finds the terminal through the live shift row with this number. A matching row without a
// positive terminal_no does not end the search; when no row gives one, the number set by
// setTerminalNo is used.
int ErpSimDebtorPayments::terminalOf(const QString& shiftNo) const
{
    for (const ErpSimSyncRow& row : store_.tables.rows(QStringLiteral("shift"))) {
        if (!row.deleted && textOf(row.payload, "shift_no") == shiftNo.trimmed()) {
            const qint64 terminal = wholeNumber(row.payload.value(QStringLiteral("terminal_no")));
            if (terminal > 0) return int(terminal);
        }
    }
    return terminalNo_;
}

// The quirk waits for the next payment that is really posted: a refused payment or a repeated key
// does not use it up. A second call before then replaces the first.
void ErpSimDebtorPayments::scriptNextReceipt(ErpSimReceiptQuirk quirk)
{
    QMutexLocker lock(&mutex_);
    quirk_ = quirk;
}

// Adds a receipt to the history and the reprints without posting anything: no balance changes, and
// the ledger does not learn of it, so postedCount stays the same.
void ErpSimDebtorPayments::keepReceipt(const QJsonObject& receipt)
{
    QMutexLocker lock(&mutex_);
    receipts_.append(receipt);
    reprints_.putReceipt(wholeNumber(receipt.value(QStringLiteral("customerId"))), receipt);
}

ErpSimPaymentAnswer ErpSimDebtorPayments::defaultCurrency() const
{
    QMutexLocker lock(&mutex_);
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("currency"), currency_}}};
}

ErpSimPaymentAnswer ErpSimDebtorPayments::searchDebtors(const QString& text, int pageSize) const
{
    QMutexLocker lock(&mutex_);
    const QString wanted = text.trimmed();
    if (wanted.isEmpty()) return {400, refusal(QStringLiteral("Type something to search for."))};
    // A page size of zero or less, which is also what the route passes when the parameter is
    // absent or not a number, means 20. Larger requests are capped, so 250 gives 100.
    const int limit = pageSize > 0 ? std::min(pageSize, 100) : 20;
    QJsonArray items;
    for (const ErpSimSyncRow& row : store_.tables.rows(customerTable)) {
        if (items.size() >= limit) break;
        const QJsonObject& customer = row.payload;
        // Only live rows of type DEBTOR can be found here, in any letter case. debtorByNumber has
        // no such test on the type.
        if (row.deleted || textOf(customer, "type").compare(QLatin1String("DEBTOR"), Qt::CaseInsensitive) != 0)
            continue;
        bool matches = false;
        // One matching column is enough, and the wanted text may stand anywhere in it, in any
        // letter case.
        for (const char* column : {"customer_no", "first_name", "surname", "company"}) {
            matches = matches || textOf(customer, column).contains(wanted, Qt::CaseInsensitive);
        }
        if (!matches) continue;
        items.append(
            QJsonObject{{QStringLiteral("id"), wholeNumber(customer.value(QStringLiteral("id")))},
                        {QStringLiteral("customerNo"), textOf(customer, "customer_no")},
                        {QStringLiteral("firstName"), textOf(customer, "first_name")},
                        {QStringLiteral("middleName"), textOf(customer, "middle_name")},
                        {QStringLiteral("surname"), textOf(customer, "surname")},
                        {QStringLiteral("company"), textOf(customer, "company")},
                        {QStringLiteral("email"), textOf(customer, "email")},
                        {QStringLiteral("cell"), textOf(customer, "cell")},
                        {QStringLiteral("phone"), textOf(customer, "phone")},
                        {QStringLiteral("withoutVat"), flag(customer.value(QStringLiteral("without_vat")))},
                        {QStringLiteral("cashOnly"), flag(customer.value(QStringLiteral("cash_only")))},
                        {QStringLiteral("balance"), rowAmount(customer.value(QStringLiteral("balance")))},
                        {QStringLiteral("creditLimit"), rowAmount(customer.value(QStringLiteral("credit_limit")))}});
    }
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("items"), items}}};
}

// Needs the whole number to match, letter case included, apart from blanks at the ends. No match
// is not an error: the answer is 200 with an empty list.
ErpSimPaymentAnswer ErpSimDebtorPayments::debtorByNumber(const QString& customerNo) const
{
    QMutexLocker lock(&mutex_);
    QJsonArray items;
    for (const ErpSimSyncRow& row : store_.tables.rows(customerTable)) {
        const QJsonObject& customer = row.payload;
        if (row.deleted || textOf(customer, "customer_no") != customerNo.trimmed()) continue;
        items.append(QJsonObject{{QStringLiteral("id"), wholeNumber(customer.value(QStringLiteral("id")))},
                                 {QStringLiteral("customerNo"), textOf(customer, "customer_no")},
                                 {QStringLiteral("name"), fullName(customer)}});
    }
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("items"), items}}};
}

ErpSimPaymentAnswer ErpSimDebtorPayments::unpaidInvoices(qint64 customerId) const
{
    QMutexLocker lock(&mutex_);
    QJsonArray items;
    for (const ErpSimSyncRow& row : store_.tables.rows(invoicetables::header)) {
        const QJsonObject& header = row.payload;
        if (row.deleted || wholeNumber(header.value(QStringLiteral("customer_id"))) != customerId) continue;
        // Rounded before the test, so a leftover such as 0.004 counts as settled. post applies the
        // same rounding and the same limit, so an invoice listed here is one that post accepts
        // until its balance changes.
        const double balance = cents(rowAmount(header.value(QStringLiteral("balance"))));
        if (balance <= 0) continue;
        items.append(QJsonObject{{QStringLiteral("invoiceHeaderId"), wholeNumber(header.value(QStringLiteral("id")))},
                                 {QStringLiteral("invoiceNo"), textOf(header, "invoice_no")},
                                 {QStringLiteral("invoiceDate"), textOf(header, "date")},
                                 {QStringLiteral("totalAt"), rowAmount(header.value(QStringLiteral("total_at")))},
                                 {QStringLiteral("balance"), balance},
                                 {QStringLiteral("branchId"), header.value(QStringLiteral("branch_id"))}});
    }
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("items"), items}}};
}

ErpSimPaymentAnswer ErpSimDebtorPayments::paymentHistory(qint64 customerId, int limit) const
{
    QMutexLocker lock(&mutex_);
    QJsonArray items;
    // Receipts are appended as they are posted or kept, so walking backwards gives the latest
    // first. The limit counts the entries found for this customer, not the receipts looked at, and
    // zero or less means no limit.
    for (auto it = receipts_.crbegin(); it != receipts_.crend() && (limit <= 0 || items.size() < limit); ++it) {
        const QJsonObject& receipt = *it;
        if (wholeNumber(receipt.value(QStringLiteral("customerId"))) != customerId) continue;
        QStringList methods;
        for (const QJsonValue& line : receipt.value(QStringLiteral("payments")).toArray()) {
            const QString payType = line.toObject().value(QStringLiteral("payType")).toString();
            // Names each pay type once, in order of first use: tenders of Cash, Card and Cash give
            // "Cash, Card".
            if (!methods.contains(payType)) methods.append(payType);
        }
        items.append(QJsonObject{{QStringLiteral("paymentNumber"), receipt.value(QStringLiteral("paymentNumber"))},
                                 {QStringLiteral("postedAt"), receipt.value(QStringLiteral("postedAt"))},
                                 {QStringLiteral("totalPaid"), receipt.value(QStringLiteral("totalPaid"))},
                                 {QStringLiteral("paymentMethods"), methods.join(QStringLiteral(", "))}});
    }
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("items"), items}}};
}

ErpSimPaymentAnswer ErpSimDebtorPayments::pay(const QJsonObject& body, const QString& transactionUuid)
{
    QMutexLocker lock(&mutex_);
    const QString key = transactionUuid.trimmed();
    // Without a key a retry could not be told from a second payment, so nothing is posted.
    if (key.isEmpty()) return {400, refusal(QStringLiteral("The payment carries no Idempotency-Key."))};
    const auto known = ledger_.find(key);
    if (known != ledger_.end()) {
        // Posted already: the same receipt again, nothing posted twice.
        ++known->second.posts;
        // This is the receipt as stored, never the one changed by a quirk, so a terminal that got
        // a damaged answer can repeat the key and read the true receipt. The body of the repeat is
        // not looked at.
        return {200, {{QStringLiteral("success"), true}, {QStringLiteral("receipt"), known->second.receipt}}};
    }
    return post(body, key);
}

// Expects the lock to be held and the key to be new. The first half only reads and may refuse; a
// refusal leaves no ledger entry, so the same key can be sent again after the cause is put right.
ErpSimPaymentAnswer ErpSimDebtorPayments::post(const QJsonObject& body, const QString& transactionUuid)
{
    ErpSimSyncTables& tables = store_.tables;
    const qint64 customerId = wholeNumber(body.value(QStringLiteral("customerId")));
    QList<ErpSimSyncRow> customers;
    const ErpSimSyncRow* customer = customerRow(tables, customerId, customers);
    if (customer == nullptr) return {404, refusal(QStringLiteral("Customer not found."))};

    // The code and the suffix go to the returns side as one string. A refusal there is passed on
    // with its own status and body, so the terminal sees the same answer as it would from that
    // check itself.
    const ErpSimReturnsAnswer authorised = returns_.validateAuthoriser(
        {{QStringLiteral("authCode"), body.value(QStringLiteral("authCode")).toString() + QStringLiteral(",39")}});
    if (authorised.status != 200) return {authorised.status, authorised.body};
    const QString authoriser =
        authorised.body.value(QStringLiteral("employee")).toObject().value(QStringLiteral("fullName")).toString();

    QList<OpenInvoice> invoices;
    double owed = 0;
    const QList<ErpSimSyncRow> headers = tables.rows(invoicetables::header);
    // The order of the ids matters: the tenders are spread over the invoices in exactly this
    // order.
    for (const QJsonValue& id : body.value(QStringLiteral("invoiceHeaderIds")).toArray()) {
        const auto found = std::find_if(headers.cbegin(), headers.cend(), [&id](const ErpSimSyncRow& row) {
            return !row.deleted && wholeNumber(row.payload.value(QStringLiteral("id"))) == wholeNumber(id);
        });
        // Worked out before the test below so that an id without a live row gives 0 instead of
        // reading past the end of the list.
        const double balance =
            found == headers.cend() ? 0 : cents(rowAmount(found->payload.value(QStringLiteral("balance"))));
        // One bad id refuses the whole payment, whether the invoice is unknown, deleted, another
        // customer's or already settled. Nothing has been written at this point.
        if (found == headers.cend() || wholeNumber(found->payload.value(QStringLiteral("customer_id"))) != customerId ||
            balance <= 0) {
            return {
                422,
                refusal(QStringLiteral("Invoice %1 is not an unpaid invoice of the customer.").arg(wholeNumber(id)))};
        }
        invoices.append(OpenInvoice{*found, balance});
        owed += balance;
    }
    const QJsonArray tenders = body.value(QStringLiteral("payments")).toArray();
    if (invoices.isEmpty() || tenders.isEmpty()) return {422, refusal(QStringLiteral("Nothing to pay."))};
    double total = 0;
    for (const QJsonValue& value : tenders) {
        const QJsonObject tender = value.toObject();
        const double amount = rowAmount(tender.value(QStringLiteral("amount")));
        if (amount <= 0) return {422, refusal(QStringLiteral("A payment amount must be positive."))};
        total += amount;
        const QString noteNo = tender.value(QStringLiteral("creditNoteNumber")).toString().trimmed();
        if (noteNo.isEmpty()) continue;
        const std::optional<QJsonObject> note = sales_.creditNote(noteNo);
        // The test for a missing note must come first, since the others read it. A partly spent
        // note is still good as long as its balance covers this tender.
        if (!note || flag(note->value(QStringLiteral("used"))) ||
            cents(rowAmount(note->value(QStringLiteral("balance")))) < cents(amount)) {
            return {422, refusal(QStringLiteral("Credit note %1 cannot pay that amount.").arg(noteNo))};
        }
    }
    total = cents(total);
    // Paying less than is owed is allowed and leaves the last invoices open; paying more is
    // refused, because the loop below would have no invoice left to put the rest on.
    if (total > cents(owed)) return {422, refusal(QStringLiteral("The payment is more than the invoices owe."))};

    // Posting: from here on nothing is refused.
    const QDateTime now = store_.clock().toUTC();
    // The number is taken only after all checks, so a refused payment leaves no gap. It is padded
    // to six digits: 7 gives DPRB000007, the form restoreLedger reads back.
    const QString paymentNumber = QStringLiteral("DPRB%1").arg(nextPaymentNo_++, 6, 10, QLatin1Char('0'));
    // The table rows carry local time to the second, while the receipt's postedAt carries the same
    // moment in UTC with milliseconds.
    const QString rowDate = now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QJsonObject& debtor = customer->payload;
    const int terminalNo = terminalOf(body.value(QStringLiteral("shiftNo")).toString());
    const double balanceBefore = cents(rowAmount(debtor.value(QStringLiteral("balance"))));
    QJsonArray lines;
    int tenderNo = 0;
    for (const QJsonValue& value : tenders) {
        const QJsonObject tender = value.toObject();
        ++tenderNo;
        // The variable left shrinks as invoices take their share; amount keeps the full tender for
        // the credit note and the receipt line.
        double left = cents(rowAmount(tender.value(QStringLiteral("amount"))));
        const double amount = left;
        const QString reference = tender.value(QStringLiteral("reference")).toString().trimmed();
        const QString noteNo = tender.value(QStringLiteral("creditNoteNumber")).toString().trimmed();
        QJsonArray allocations;
        // Each tender fills the invoices in order, and the reference keeps the lowered balances
        // for the next tender. With invoices of 100 and 50 and tenders of 120 and 30, the first
        // tender puts 100 on the first invoice and 20 on the second, and the second tender puts 30
        // on the second invoice.
        for (OpenInvoice& invoice : invoices) {
            if (left <= 0) break;
            const double take = cents(std::min(left, invoice.balance));
            // Passes over an invoice that an earlier tender has already settled, so no row or
            // allocation of zero is written.
            if (take <= 0) continue;
            // Must come before the balance is lowered below, or the allocation would show the
            // wrong balance before payment.
            allocations.append(allocationOf(invoice, invoice.balance, take));
            const QString invoiceNo = textOf(invoice.row.payload, "invoice_no");
            // The tender number keeps two tenders on the same invoice apart, and the invoice
            // number keeps apart the shares of one tender, for example DPRB000007-t2- followed by
            // the invoice number.
            const QString guid = QStringLiteral("%1-t%2-%3").arg(paymentNumber).arg(tenderNo).arg(invoiceNo);
            // One row for each share of a tender. When a credit note pays, its number takes the
            // place of the tender's reference. The currency quantity is the share times the
            // tender's rate, so 100 at a rate of 0.05 gives 5.
            tables.put(
                invoicetables::payment, guid,
                {{QStringLiteral("invoice_no"), invoiceNo},
                 {QStringLiteral("invoice_payment_no"), paymentNumber},
                 {QStringLiteral("invoice_header_id"), wholeNumber(invoice.row.payload.value(QStringLiteral("id")))},
                 {QStringLiteral("referrence"), noteNo.isEmpty() ? reference : noteNo},
                 {QStringLiteral("amount"), take},
                 {QStringLiteral("pay_type"), tender.value(QStringLiteral("payType"))},
                 {QStringLiteral("pay_type_id"), tender.value(QStringLiteral("payTypeId"))},
                 {QStringLiteral("branch_id"), invoice.row.payload.value(QStringLiteral("branch_id"))},
                 {QStringLiteral("customer_id"), customerId},
                 {QStringLiteral("shift_no"), body.value(QStringLiteral("shiftNo"))},
                 {QStringLiteral("terminal"), terminalNo},
                 {QStringLiteral("date"), rowDate},
                 {QStringLiteral("authoriser"), authoriser},
                 {QStringLiteral("curr_code_id"), tender.value(QStringLiteral("currCodeId"))},
                 {QStringLiteral("curr_qty"), cents(take * rowAmount(tender.value(QStringLiteral("rate"))))},
                 {QStringLiteral("rate"), tender.value(QStringLiteral("rate"))},
                 {QStringLiteral("lbpayment"), false},
                 {QStringLiteral("debtor_payment"), true},
                 {QStringLiteral("guid_invoice_payment"), guid}});
            invoice.balance = cents(invoice.balance - take);
            left = cents(left - take);
        }
        if (!noteNo.isEmpty()) {
            // The note is lowered by the whole tender, not share by share, and counts as used only
            // when nothing is left: a note of 80 that pays 50 stays open with 30.
            QJsonObject note = *sales_.creditNote(noteNo);
            const double noteLeft = cents(rowAmount(note.value(QStringLiteral("balance"))) - amount);
            note.insert(QStringLiteral("balance"), noteLeft);
            note.insert(QStringLiteral("used"), noteLeft <= 0);
            sales_.putCreditNote(note);
        }
        // The receipt has one line for each tender, with its shares nested under allocations. The
        // currency code is that of the default currency, while the id, quantity and rate are those
        // the terminal sent.
        lines.append(QJsonObject{{QStringLiteral("payTypeId"), tender.value(QStringLiteral("payTypeId"))},
                                 {QStringLiteral("payType"), tender.value(QStringLiteral("payType"))},
                                 {QStringLiteral("amount"), amount},
                                 {QStringLiteral("reference"), noteNo.isEmpty() ? reference : noteNo},
                                 {QStringLiteral("currCodeId"), tender.value(QStringLiteral("currCodeId"))},
                                 {QStringLiteral("currencyCode"), currency_.value(QStringLiteral("code"))},
                                 {QStringLiteral("currencyQuantity"), tender.value(QStringLiteral("currQty"))},
                                 {QStringLiteral("rate"), tender.value(QStringLiteral("rate"))},
                                 {QStringLiteral("settlementDiscount"), false},
                                 {QStringLiteral("vatAmount"), cents(amount * 15.0 / 115.0)},
                                 {QStringLiteral("allocations"), allocations}});
    }
    // Written once after all tenders, when the balances are final. The header starts as a copy of
    // the row read earlier, so its other columns stay as they were, and paid turns true only at a
    // zero balance.
    for (const OpenInvoice& invoice : invoices) {
        QJsonObject header = invoice.row.payload;
        header.insert(QStringLiteral("balance"), invoice.balance);
        header.insert(QStringLiteral("paid"), invoice.balance <= 0);
        tables.put(invoicetables::header, invoice.row.guid, header);
    }
    QJsonObject changedDebtor = debtor;
    // Falls by the whole payment whichever invoices it went to: 500 before and 150 paid leaves
    // 350, the same figure the receipt shows as remainingBalance.
    changedDebtor.insert(QStringLiteral("balance"), cents(balanceBefore - total));
    tables.put(customerTable, customer->guid, changedDebtor);

    // The keys and their order are those of the terminal's receipt record.
    const QJsonObject receipt{
        {QStringLiteral("paymentNumber"), paymentNumber},
        {QStringLiteral("postedAt"), now.toString(Qt::ISODateWithMs)},
        {QStringLiteral("authoriser"), authoriser},
        {QStringLiteral("createdBy"), QStringLiteral("pos")},
        {QStringLiteral("terminalNo"), terminalNo},
        {QStringLiteral("shiftNo"), body.value(QStringLiteral("shiftNo")).toString().trimmed()},
        {QStringLiteral("companyName"), QStringLiteral("Valtora Demo Retail (Pty) Ltd")},
        {QStringLiteral("companyAddress"), QStringLiteral("44 Jan Smuts Avenue, Johannesburg, 2193")},
        {QStringLiteral("companyPhone"), QStringLiteral("+27 11 555 0100")},
        {QStringLiteral("companyEmail"), QStringLiteral("hello@valtora-demo.example")},
        {QStringLiteral("companyCrn"), QStringLiteral("2019/123456/07")},
        {QStringLiteral("companyVatNo"), QStringLiteral("4010203040")},
        {QStringLiteral("paymentBranchName"), QStringLiteral("Rosebank")},
        {QStringLiteral("customerId"), customerId},
        {QStringLiteral("customerNo"), textOf(debtor, "customer_no")},
        {QStringLiteral("customerName"), fullName(debtor)},
        {QStringLiteral("customerAddress"), customerAddress(debtor)},
        {QStringLiteral("customerPhone"), textOf(debtor, "phone")},
        {QStringLiteral("customerEmail"), textOf(debtor, "email")},
        {QStringLiteral("currencyCode"), currency_.value(QStringLiteral("code"))},
        {QStringLiteral("balanceBeforePayment"), balanceBefore},
        {QStringLiteral("totalPaid"), total},
        {QStringLiteral("remainingBalance"), cents(balanceBefore - total)},
        {QStringLiteral("payments"), lines}};
    receipts_.append(receipt);
    reprints_.putReceipt(customerId, receipt);
    // The entry starts at one post, and pay raises the count each time the key comes again, so a
    // test can see how often the terminal sent it.
    ErpSimPostedPayment posted{transactionUuid, paymentNumber, customerId, receipt, 1};
    // Stored before answerFor runs, so that a scripted change reaches only this one answer and not
    // the ledger, the history or the reprints.
    ledger_[transactionUuid] = posted;
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("receipt"), answerFor(posted)}}};
}

// The receipt as the answer carries it, changed once when a test scripted it so.
QJsonObject ErpSimDebtorPayments::answerFor(const ErpSimPostedPayment& payment)
{
    // Works on a copy, which leaves the payment passed in as it was.
    QJsonObject receipt = payment.receipt;
    if (!quirk_) return receipt;
    switch (*quirk_) {
    case ErpSimReceiptQuirk::withoutPaymentNumber:
        // The key stays in the receipt with a null value, unlike the unreadable case, where the
        // payments key is gone altogether.
        receipt.insert(QStringLiteral("paymentNumber"), QJsonValue());
        break;
    case ErpSimReceiptQuirk::differentAmount:
        receipt.insert(QStringLiteral("totalPaid"), rowAmount(receipt.value(QStringLiteral("totalPaid"))) + 1);
        break;
    case ErpSimReceiptQuirk::unreadable:
        receipt.remove(QStringLiteral("payments"));
        break;
    }
    // Cleared after one use, so the next posted payment is answered as it is.
    quirk_.reset();
    return receipt;
}

// Trims the key as pay does, and returns a copy, so the caller can read it after the lock is
// released while pay goes on counting.
std::optional<ErpSimPostedPayment> ErpSimDebtorPayments::posted(const QString& transactionUuid) const
{
    QMutexLocker lock(&mutex_);
    const auto found = ledger_.find(transactionUuid.trimmed());
    if (found == ledger_.end()) return std::nullopt;
    return found->second;
}

// Counts payments, not requests: a key sent three times counts once here and shows as three in its
// posts.
int ErpSimDebtorPayments::postedCount() const
{
    QMutexLocker lock(&mutex_);
    return int(ledger_.size());
}

// The keys written here are the ones readKeptLedger asks for, so a change to one needs the same
// change in the other.
QJsonArray ErpSimDebtorPayments::keptLedger() const
{
    QMutexLocker lock(&mutex_);
    QJsonArray entries;
    for (const auto& [key, payment] : ledger_)
        entries.append(QJsonObject{{QStringLiteral("transactionUuid"), payment.transactionUuid},
                                   {QStringLiteral("paymentNumber"), payment.paymentNumber},
                                   {QStringLiteral("customerId"), payment.customerId},
                                   {QStringLiteral("receipt"), payment.receipt},
                                   {QStringLiteral("posts"), payment.posts}});
    return entries;
}

// Changes nothing in the simulator: it either returns the full list or throws at the first bad
// entry. Checking everything here, before restoreLedger clears the ledger, prevents a
// half-restored state.
std::vector<ErpSimPostedPayment> ErpSimDebtorPayments::readKeptLedger(const QJsonArray& entries)
{
    std::vector<ErpSimPostedPayment> payments;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        ErpSimPostedPayment payment{entry.value(QStringLiteral("transactionUuid")).toString().trimmed(),
                                    entry.value(QStringLiteral("paymentNumber")).toString(),
                                    wholeNumber(entry.value(QStringLiteral("customerId"))),
                                    entry.value(QStringLiteral("receipt")).toObject(),
                                    entry.value(QStringLiteral("posts")).toInt()};
        // toObject gives an empty object for a value of another kind, and missing fields read as
        // empty or 0, so these tests catch both. A count below 1 cannot come from post, which
        // starts at 1.
        if (!value.isObject() || payment.transactionUuid.isEmpty() || payment.paymentNumber.isEmpty() ||
            payment.customerId <= 0 || payment.receipt.isEmpty() || payment.posts < 1)
            throw std::runtime_error("a kept payment on account cannot be read");
        payments.push_back(std::move(payment));
    }
    return payments;
}

void ErpSimDebtorPayments::restoreLedger(const std::vector<ErpSimPostedPayment>& payments)
{
    QMutexLocker lock(&mutex_);
    ledger_.clear();
    // Balances and payment rows are not posted again; only the ledger, history and reprints are
    // filled. The order of the list becomes the order of the history, with the last entry shown
    // first.
    for (const ErpSimPostedPayment& payment : payments) {
        ledger_[payment.transactionUuid] = payment;
        receipts_.append(payment.receipt);
        reprints_.putReceipt(payment.customerId, payment.receipt);
        // "DPRB" and six digits: the next payment takes the number after the highest kept.
        bool numbered = false;
        // Skips the four letters, so DPRB000041 gives 41 and the next payment takes 42. A number
        // that cannot be read is ignored, and std::max keeps the counter from going backwards, so
        // no kept number is given out twice.
        const int number = payment.paymentNumber.mid(4).toInt(&numbered);
        if (numbered) nextPaymentNo_ = std::max(nextPaymentNo_, number + 1);
    }
}

// The handlers hold references to payments and reprints, so both must live for as long as the
// simulator can serve these routes.
void addDebtorPaymentEndpoints(ErpSimulator& simulator, ErpSimDebtorPayments& payments, ErpSimReprints& reprints)
{
    const Access guarded = Access::deviceSession;
    // The handlers capture this by copy, because they run after this function has returned.
    const auto respond = [](const ErpSimPaymentAnswer& answer) {
        return ErpSimResponse::json(answer.status, answer.body);
    };
    simulator.route(Method::Get, routes::debtorDefaultCurrency, guarded,
                    [&payments, respond](const ErpSimRequest&) { return respond(payments.defaultCurrency()); });
    simulator.route(
        Method::Get, routes::reprintCustomerSearch, guarded, [&payments, &reprints](const ErpSimRequest& request) {
            // The reprints look a debtor up by number; the debtor payments page searches by text.
            if (request.query.hasQueryItem(QStringLiteral("customerNo"))) {
                const QString customerNo = request.query.queryItemValue(QStringLiteral("customerNo"));
                const auto answer = reprints.customerSearch(customerNo);
                // The reprints answer first, and an error from them is passed on as it is. Only a
                // successful but empty result falls through to the debtor table.
                if (answer.first != 200 || !answer.second.value(QStringLiteral("items")).toArray().isEmpty())
                    return ErpSimResponse::json(answer.first, answer.second);
                const ErpSimPaymentAnswer debtor = payments.debtorByNumber(customerNo);
                return ErpSimResponse::json(debtor.status, debtor.body);
            }
            const ErpSimPaymentAnswer answer =
                payments.searchDebtors(request.query.queryItemValue(QStringLiteral("q")),
                                       request.query.queryItemValue(QStringLiteral("pageSize")).toInt());
            return ErpSimResponse::json(answer.status, answer.body);
        });
    simulator.route(
        Method::Get, routes::debtorUnpaidInvoices, guarded, [&payments, respond](const ErpSimRequest& request) {
            return respond(payments.unpaidInvoices(request.pathParameters.value(QStringLiteral("id")).toLongLong()));
        });
    simulator.route(
        Method::Get, routes::debtorPaymentHistory, guarded, [&payments, respond](const ErpSimRequest& request) {
            // An absent or unreadable limit becomes 0, which paymentHistory takes as no limit.
            return respond(payments.paymentHistory(request.pathParameters.value(QStringLiteral("id")).toLongLong(),
                                                   request.query.queryItemValue(QStringLiteral("limit")).toInt()));
        });
    simulator.route(Method::Post, routes::debtorPay, guarded, [&payments, respond](const ErpSimRequest& request) {
        const std::optional<QJsonObject> body = request.jsonObject();
        // An unreadable body is refused before pay is reached, so it neither posts nor adds to the
        // count of a known key.
        if (!body) return ErpSimResponse::error(400, QString(), QStringLiteral("The body is not a JSON object."));
        // A missing header arrives as an empty key, which pay refuses with 400.
        return respond(payments.pay(*body, QString::fromUtf8(request.header("Idempotency-Key"))));
    });
}

} // namespace valtora::erpsim
