/*
 * Looks up, posts and checks a return against a debtor invoice of type DRS. The constructor at the
 * end hands three functions to HttpReturnCore: one turns a typed invoice number into its
 * returnable lines, one turns the selected lines into a single post, and one holds the stored
 * return against the command. They keep no state between them; invoice, command and result carry
 * everything. The return is worked out in positive amounts, while the stored one must hold them
 * negative. Code after a refuse call relies on it not coming back.
 */
#include "features/transactions/data/http_online_debtor_return_gateway.h"

#include "features/transactions/domain/return_failures.h"
#include "till/data/erp_supervisor_authoriser.h"

#include <QStringList>
#include <QUrlQuery>

namespace valtora {

using namespace returnanswers;

namespace {

// Multiplies before dividing, so precision is lost only in the cut at 12 decimals and the rounding
// to two. One of 3 pieces from a line of 100.00 gives 33.333333333333, then 33.33. Each part is
// rounded on its own, so three separate returns of one piece add up to 99.99. The whole must not
// be zero; postReturn refuses such a line first.
Decimal share(const Decimal& amount, const Decimal& part, const Decimal& whole)
{
    return (amount * part).divideExactOrCut(whole, 12).roundedHalfAwayFromZero(2);
}

QCoro::Task<std::optional<ReturnInvoice>> invoiceToReturn(HttpReturnCalls& erp, QString typed)
{
    const auto found = co_await erp.findInvoice(
        typed, QStringLiteral("DRS"), {{QStringLiteral("q"), typed}, {QStringLiteral("type"), QStringLiteral("DRS")}});
    if (!found) co_return std::nullopt;
    const json* header = exact(found->answer, "header");
    const QString headerType = text(read(*header, {"type"}));
    // The query asks for DRS, yet the answered type is checked as well; case is ignored, so "drs"
    // passes.
    if (headerType.compare(QLatin1String("DRS"), Qt::CaseInsensitive) != 0) {
        refuse(QStringLiteral("lookup.type"), QStringLiteral("DRS"), headerType);
    }
    const qint64 customerId = integer(read(*header, {"customerId", "customer_id"}));
    if (customerId <= 0)
        refuse(QStringLiteral("lookup.customerId"), QStringLiteral("> 0"), QString::number(customerId));

    ReturnInvoice invoice = returnInvoiceOf(*found, QStringLiteral("DRS"), false);
    for (const json& object : objects(exact(found->answer, "lines"))) {
        const ReturnInvoiceLine line = returnInvoiceLineOf(object, false);
        // Lines without stock, or with a zero or negative quantity or total, are dropped without
        // refusing the invoice. The quantity later serves as a divisor.
        if (!flag(read(object, {"inventory"})) || line.quantity <= Decimal() || line.lineTotalAt <= Decimal()) continue;
        invoice.lines.append(line);
    }
    if (invoice.lines.isEmpty())
        refuse(QStringLiteral("lookup.lines.count"), QStringLiteral("> 0"), QStringLiteral("0"));
    co_return invoice;
}

// Makes all its own checks before the supervisor code is confirmed and the body is sent, so a
// command that breaks a rule posts nothing. The command and invoice are taken by value because the
// coroutine still uses them after it has been suspended.
QCoro::Task<ReturnResult> postReturn(HttpReturnCalls& erp, ReturnCommand command, ReturnInvoice invoice)
{
    if (invoice.invoiceType != QLatin1String("DRS"))
        refuse(QStringLiteral("invoice.type"), QStringLiteral("DRS"), invoice.invoiceType);
    // Line ids are matched against this invoice below, so it has to be the one the command was
    // made for.
    if (invoice.invoiceId != command.originalInvoiceId) {
        refuse(QStringLiteral("invoice.id"), QString::number(invoice.invoiceId),
               QString::number(command.originalInvoiceId));
    }
    if (command.disposition != ReturnDisposition::debtorReturn) {
        refuse(QStringLiteral("return.disposition"), toText(ReturnDisposition::debtorReturn),
               toText(command.disposition));
    }
    if (invoice.customerId <= 0)
        refuse(QStringLiteral("customerId"), QStringLiteral("> 0"), QString::number(invoice.customerId));
    if (invoice.employeeId <= 0)
        refuse(QStringLiteral("employeeId"), QStringLiteral("> 0"), QString::number(invoice.employeeId));
    const QString returnNo = command.returnInvoiceNo.value_or(QString());
    if (returnNo.trimmed().isEmpty()) {
        refuse(QStringLiteral("invoiceNo.length"), QStringLiteral("> 0"), QString::number(returnNo.size()));
    }
    // A debtor return pays nothing out, so a tender or a credit note number contradicts it. Past
    // this condition at least one of the two is set, which is why the second can be dereferenced
    // when the first is missing.
    if (command.refundPayment || command.creditNoteNumber) {
        refuse(QStringLiteral("debtor_return.payments"), QStringLiteral("none"),
               command.refundPayment ? command.refundPayment->payType.code : *command.creditNoteNumber);
    }
    QList<ReturnInvoiceLine> selected;
    for (const ReturnInvoiceLine& line : invoice.lines) {
        if (command.selectedLineIds.count(line.lineId) != 0) selected.append(line);
    }
    // The count catches an id that is not on the invoice: ids 4 and 9 with only 4 found give 1
    // against 2. It also catches two lines that share an id.
    if (selected.isEmpty() || static_cast<std::size_t>(selected.size()) != command.selectedLineIds.size()) {
        refuse(QStringLiteral("selected_lines.count"), QString::number(command.selectedLineIds.size()),
               QString::number(selected.size()));
    }
    QList<ReturnedLine> lines;
    for (const ReturnInvoiceLine& line : selected) {
        // A single returnQuantity applies to every selected line; without it each line goes back
        // whole.
        const Decimal q = command.returnQuantity.value_or(line.quantity);
        const QString detNo = line.originalInvoiceDetNo;
        // Comparing with the rounded value limits the quantity to two decimals: 1.25 passes, while
        // 1.255 would round to 1.26 and is refused. The rule holds for a whole line's own quantity
        // too.
        if (line.quantity <= Decimal() || q <= Decimal() || q.roundedHalfAwayFromZero(2) != q || q > line.quantity) {
            refuse(QStringLiteral("line.%1.quantity").arg(detNo),
                   QStringLiteral("> 0, <= %1, with at most two decimal places").arg(decimalText(line.quantity)),
                   decimalText(q));
        }
        if (detNo.isEmpty())
            refuse(QStringLiteral("line.originalInvoiceDetNo.length"), QStringLiteral("> 0"), QStringLiteral("0"));
        // A line with a tag goes back as exactly one piece; a tag id of zero or less counts as no
        // tag.
        if (line.rfidTagId > 0 && q != Decimal::fromInt(1)) {
            refuse(QStringLiteral("line.%1.rfid_quantity").arg(detNo), QStringLiteral("1"), decimalText(q));
        }
        if (line.lineTotalAt <= Decimal() || line.lineTotalBt < Decimal() || line.vatAmount < Decimal()) {
            refuse(QStringLiteral("line.%1.amount").arg(detNo), QStringLiteral("positive sale line"),
                   decimalText(line.lineTotalAt));
        }
        ReturnedLine returned;
        returned.line = line;
        returned.quantity = q;
        returned.unitPrice = line.lineTotalAt.divideExactOrCut(line.quantity, 12);
        returned.lineTotalAt = share(line.lineTotalAt, q, line.quantity);
        returned.lineTotalBt = share(line.lineTotalBt, q, line.quantity);
        // VAT is the difference of the two rounded totals, not a share of its own, so the three
        // always agree. One of 3 pieces from 100.00 with 86.96 before VAT gives 33.33 and 28.99,
        // hence 4.34; sharing the VAT of 13.04 would give 4.35 and be a cent out.
        returned.vatAmount = returned.lineTotalAt - returned.lineTotalBt;
        // The cost is per piece, so it is multiplied by the quantity rather than shared out.
        returned.lineCost = (line.cost * q).roundedHalfAwayFromZero(2);
        lines.append(returned);
    }
    const ReturnedTotals totals = totalsOf(lines);
    const Decimal total = totals.totalAt;
    // Positive lines can still round away: one of 3 pieces from a line of 0.01 gives 0.00.
    if (total <= Decimal()) refuse(QStringLiteral("totalAt"), QStringLiteral("> 0"), decimalText(total));
    const ConfirmedAuthoriser authoriser = co_await erp.authorise(command.authorisationCode);

    ReturnBodyParts parts;
    // The supervisor code alone, as the ERP's debtor return expects it; it is never logged.
    parts.authCode = ErpSupervisorAuthoriser::codeOf(command.authorisationCode);
    parts.customerId = invoice.customerId;
    parts.customerFirstName = invoice.customerFirstName;
    parts.customerSurname = invoice.customerSurname;
    parts.phone = invoice.customerPhone;
    parts.customerName = invoice.customerName;
    parts.type = QStringLiteral("DRS");
    parts.paymentMethod = QStringLiteral("DEBTOR");
    parts.reference = nullptr;
    parts.remarks = QStringLiteral("Debtor return for invoice ") + invoice.originalInvoiceNo;

    // For a debtor return only a server fault or no answer at all leaves the outcome open.
    const ReturnPostAnswer posted =
        co_await erp.post(returnBody(command, invoice, parts, authoriser, lines, totals), returnNo,
                          ReturnPostReading{.timeoutLeavesOutcomeOpen = false,
                                            .strictSuccess = true,
                                            .outcomeUnknown = [](ReturnFailureCause, QString number) {
                                                // The cause is dropped; only the return number
                                                // travels on.
                                                throw DebtorReturnOutcomeUnknownException(std::move(number));
                                            }});
    const json& answer = posted.answer;
    const QString& answeredNo = posted.answeredNo;
    // A number that differs only in case does not count as another number here; it falls through
    // to the exact comparison below and is reported under the reserved number.
    if (answer.is_object() && posted.success && !answeredNo.isEmpty() &&
        answeredNo.compare(returnNo, Qt::CaseInsensitive) != 0) {
        // The ERP holds this transaction UUID already, under the number an earlier start of the till
        // reserved for it and could not keep: the return is read back under the ERP's number.
        throw DebtorReturnOutcomeUnknownException(answeredNo);
    }
    // An answered credit note number also leaves the outcome unknown. The ERP has already answered
    // the post by now, so a plain refusal could hide a return it has booked.
    if (!answer.is_object() || !posted.success || answeredNo != returnNo ||
        !text(read(answer, {"creditNoteNo", "credit_note_no"})).isEmpty()) {
        throw DebtorReturnOutcomeUnknownException(returnNo);
    }
    co_return acceptedResult(answer, answeredNo, total, authoriser);
}

// Holds the stored return against the command and the result of the post, and answers a copy of
// that result with the snapshot added.
ReturnResult postedReturn(const ReturnCommand& command, ReturnResult result, const json& answer)
{
    const json* header = exact(answer, "header");
    const json* detailsValue = exact(answer, "details");
    const json* paymentsValue = exact(answer, "payments");
    const json* creditNote = exact(answer, "creditNote");
    const QString n = result.invoiceNo.trimmed().toUpper();
    const QString returnNo = command.returnInvoiceNo.value_or(QString());

    if (command.disposition != ReturnDisposition::debtorReturn) {
        refuse(QStringLiteral("snapshot.disposition"), toText(ReturnDisposition::debtorReturn),
               toText(command.disposition));
    }
    // Must stay ahead of the lines below, which dereference the header without a test of their
    // own.
    checkPostedHeader(header, command, result, returnNo, QStringLiteral("DRS"));
    const qint64 customerId = integer(exact(*header, "customer_id"));
    if (customerId <= 0)
        refuse(QStringLiteral("snapshot.header.customer_id"), QStringLiteral("> 0"), QString::number(customerId));
    const QList<json> details = objects(detailsValue);
    const std::size_t detailCount = detailsValue && detailsValue->is_array() ? detailsValue->size() : 0;
    // One stored detail is expected for each selected line. The raw array size is compared too, so
    // an entry that is not among the objects read from it cannot go unnoticed.
    if (details.isEmpty() || static_cast<std::size_t>(details.size()) != command.selectedLineIds.size() ||
        detailCount != static_cast<std::size_t>(details.size())) {
        refuse(QStringLiteral("snapshot.details.count"), QString::number(command.selectedLineIds.size()),
               QString::number(detailCount));
    }
    // Payments must be present as an empty array; a missing or null value is refused, whereas the
    // credit note may be either.
    if (!paymentsValue || !paymentsValue->is_array() || !paymentsValue->empty()) {
        refuse(QStringLiteral("snapshot.payments.count"), QStringLiteral("0"),
               QString::number(paymentsValue && paymentsValue->is_array() ? paymentsValue->size() : 0));
    }
    if ((creditNote && !creditNote->is_null()) || result.creditNoteNo || result.issuedCreditNote) {
        refuse(QStringLiteral("snapshot.creditNote"), QStringLiteral("null"),
               creditNote ? text(creditNote) : text(nullptr));
    }
    const Decimal headerTotal = decimal(exact(*header, "total_at"));
    // The result is positive and the stored header negative: a return of 33.33 must read -33.33.
    if (result.totalAt <= Decimal() || headerTotal != -result.totalAt) {
        refuse(QStringLiteral("snapshot.header.total_at"), decimalText(-result.totalAt),
               text(exact(*header, "total_at")));
    }
    Decimal sum;
    for (const json& detail : details) {
        const QString no = text(exact(detail, "invoice_no"));
        if (no.toUpper() != n) refuse(QStringLiteral("snapshot.details.invoice_no"), n, no);
        const Decimal quantity = decimal(exact(detail, "quantity"));
        // With a returnQuantity of 1 each detail must read -1. Without one only the sign can be
        // checked, as the command does not hold the lines' own quantities.
        if (quantity >= Decimal() || (command.returnQuantity && quantity != -*command.returnQuantity)) {
            refuse(QStringLiteral("snapshot.details.quantity"),
                   command.returnQuantity ? decimalText(-*command.returnQuantity) : QStringLiteral("< 0"),
                   decimalText(quantity));
        }
        const Decimal detailTotal = decimal(exact(detail, "total_at"));
        if (detailTotal >= Decimal())
            refuse(QStringLiteral("snapshot.details.total_at"), QStringLiteral("< 0"), decimalText(detailTotal));
        if (text(exact(detail, "original_invoice_detail_no")).isEmpty()) {
            refuse(QStringLiteral("snapshot.details.original_invoice_detail_no"),
                   QStringLiteral("original invoice detail number"), QString());
        }
        sum = sum + detailTotal;
    }
    // Ties the details to the same total as the header, so the two cannot disagree.
    if (sum.roundedHalfAwayFromZero(2) != -result.totalAt) {
        refuse(QStringLiteral("snapshot.details.total_at.sum"), decimalText(-result.totalAt),
               decimalText(sum.roundedHalfAwayFromZero(2)));
    }
    // No payments and a null credit note can be written as constants because the checks above
    // admit nothing else.
    json snapshot = postedSnapshot(*header, details, {}, json(nullptr));
    return result.copyWith(std::move(snapshot));
}

} // namespace

// The core reaches the three functions only through these pointers, so their parameter lists have
// to stay as it expects them.
HttpOnlineDebtorReturnGateway::HttpOnlineDebtorReturnGateway(std::shared_ptr<HttpClient> client)
    : HttpReturnCore(std::move(client),
                     {QStringLiteral("authorisation.employee.name"), &invoiceToReturn, &postReturn, &postedReturn})
{
}

} // namespace valtora
