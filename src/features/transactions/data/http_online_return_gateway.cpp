/*
 * Looks up, posts and checks a return against a sale invoice of type INV, settled by a refund or
 * by a credit note. The command's disposition decides which rules, body fields and stored records
 * apply. Selected lines go back whole, and their total fixes what a refund must pay. Once the post
 * has been answered, an answer that does not confirm the reserved number ends in
 * OnlineReturnOutcomeUnknownException, since the ERP may already hold the return. The constructor
 * passes the three steps to HttpReturnCore, and the invoice, command and result carry the data
 * between them.
 */
#include "features/transactions/data/http_online_return_gateway.h"

#include "features/transactions/domain/return_failures.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

namespace valtora {

using namespace returnanswers;

// A typed reference wins over everything; without card evidence the pay type's description stands
// in; otherwise the filled card parts are joined, such as "RRN:123 AUTH:456". The answer is empty
// when the evidence has no filled part, a case postReturn refuses for a terminal refund.
QString HttpOnlineReturnGateway::paymentReference(const LocalSalePayment& payment)
{
    const QString reference = payment.reference.trimmed();
    if (!reference.isEmpty()) return reference;
    if (!payment.cardEvidence) return payment.payType.description;
    const CardPaymentEvidence& evidence = *payment.cardEvidence;
    QStringList parts;
    const auto add = [&parts](const char* label, const QString& value) {
        // A blank part is left out together with its label, so no bare "UTI:" reaches the
        // reference.
        if (!value.trimmed().isEmpty()) parts.append(QString::fromLatin1(label) + value.trimmed());
    };
    add("RRN:", evidence.rrn);
    add("AUTH:", evidence.authorizationCode);
    add("UTI:", evidence.uti);
    add("TXN:", evidence.transactionId);
    return parts.join(QLatin1Char(' '));
}

namespace {

// Answers nullopt when nothing is found. An invoice whose lines are all filtered out is still
// answered, with an empty list; no selection can then pass the checks in postReturn.
QCoro::Task<std::optional<ReturnInvoice>> invoiceToReturn(HttpReturnCalls& erp, QString typed)
{
    const auto found = co_await erp.findInvoice(typed, QStringLiteral("INV"), {{QStringLiteral("q"), typed}});
    if (!found) co_return std::nullopt;
    ReturnInvoice invoice = returnInvoiceOf(*found, QStringLiteral("INV"), true);
    for (const json& line : objects(exact(found->answer, "lines"))) {
        // The used flag is read under two spellings of its key, and a line that has it set is not
        // offered for return again.
        if (!flag(read(line, {"inventory"})) || flag(read(line, {"creditNoteRefUsed", "credit_note_ref_used"})))
            continue;
        invoice.lines.append(returnInvoiceLineOf(line, true));
    }
    co_return invoice;
}

// Checks the selection, the customer details and the tender before the supervisor code is
// confirmed, then posts once. Arguments are held by value because they are needed after the
// coroutine resumes.
QCoro::Task<ReturnResult> postReturn(HttpReturnCalls& erp, ReturnCommand command, ReturnInvoice invoice)
{
    QList<ReturnInvoiceLine> lines;
    for (const ReturnInvoiceLine& line : invoice.lines) {
        if (command.selectedLineIds.count(line.lineId) != 0) lines.append(line);
    }
    // Fails when a selected id is not on the invoice, for example because its line was filtered
    // out at lookup, or when two lines share an id.
    if (static_cast<std::size_t>(lines.size()) != command.selectedLineIds.size()) {
        refuse(QStringLiteral("selected_lines.count"), QString::number(command.selectedLineIds.size()),
               QString::number(lines.size()));
    }
    // Reached with no lines only when the command selected none, as 0 against 0 passes the count
    // above.
    if (lines.isEmpty()) refuse(QStringLiteral("selected_lines.count"), QStringLiteral("> 0"), QStringLiteral("0"));
    const QString returnNo = command.returnInvoiceNo.value_or(QString());
    if (returnNo.trimmed().isEmpty()) {
        refuse(QStringLiteral("invoiceNo.length"), QStringLiteral("> 0"), QString::number(returnNo.size()));
    }
    if (invoice.employeeId <= 0)
        refuse(QStringLiteral("employeeId"), QStringLiteral("> 0"), QString::number(invoice.employeeId));
    for (const ReturnInvoiceLine& line : lines) {
        // The quantity divides the line total below, so zero must not get through.
        if (line.quantity <= Decimal()) {
            refuse(QStringLiteral("line.%1.quantity").arg(line.originalInvoiceDetNo), QStringLiteral("> 0"),
                   decimalText(line.quantity));
        }
    }
    const bool refund = command.disposition == ReturnDisposition::refund;
    // Only a credit note demands complete customer details; a refund may come without them.
    if (command.disposition == ReturnDisposition::creditNote &&
        (!command.customerDetails || !command.customerDetails->isComplete())) {
        refuse(QStringLiteral("credit_note.customer_details.complete"), QStringLiteral("true"),
               QStringLiteral("false"));
    }
    QList<ReturnedLine> returned;
    for (const ReturnInvoiceLine& line : lines) {
        const Decimal q = line.quantity.abs();
        // Amounts may arrive with either sign, as only the quantity has been checked, so they are
        // made positive here. A total of -115.00 for 2 pieces becomes 115.00 with a unit price of
        // 57.5.
        returned.append(ReturnedLine{line, q, line.lineTotalAt.abs().divideExactOrCut(q, 12), line.lineTotalAt.abs(),
                                     line.lineTotalBt.abs(), line.vatAmount.abs(), line.cost * q});
    }
    const ReturnedTotals totals = totalsOf(returned);
    const Decimal total = totals.totalAt;
    QString reference;
    if (refund) {
        if (!command.refundPayment)
            refuse(QStringLiteral("refund.payment"), QStringLiteral("object"), QStringLiteral("null"));
        const LocalSalePayment& payment = *command.refundPayment;
        // The trimmed upper-case form serves this check alone; the body carries the code as the
        // command holds it.
        const QString code = payment.payType.code.trimmed().toUpper();
        if (code != QLatin1String("CA") && code != QLatin1String("CC")) {
            refuse(QStringLiteral("refund.pay_type"), QStringLiteral("CA / CC"), code);
        }
        // The one tender must cover the total exactly, so neither a part refund nor a rounded
        // amount passes.
        if (payment.amount != total)
            refuse(QStringLiteral("refund.amount"), decimalText(total), decimalText(payment.amount));
        // Worked out before the card checks because the terminal branch tests it; the body later
        // uses the same text twice.
        reference = HttpOnlineReturnGateway::paymentReference(payment);
        if (payment.payType.isCard()) {
            if (!payment.cardCaptureMode) {
                refuse(QStringLiteral("refund.card_capture_mode"), QStringLiteral("manual / terminal"),
                       QStringLiteral("null"));
            }
            // A manually captured card has no terminal evidence, so its reference must be exactly
            // four digits once trimmed: " 1234 " passes, "12345" does not. Anything else is
            // treated as a terminal refund.
            if (*payment.cardCaptureMode == CardCaptureMode::manual) {
                static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
                if (payment.cardEvidence || !fourDigits.match(payment.reference.trimmed()).hasMatch()) {
                    refuse(QStringLiteral("refund.manual_card_reference.valid"), QStringLiteral("true"),
                           QStringLiteral("false"));
                }
            } else {
                // The terminal's approval must already be in the command; nothing here asks the
                // terminal for it.
                if (!payment.cardEvidence || !payment.cardEvidence->approved()) {
                    refuse(QStringLiteral("refund.card_terminal.approved"), QStringLiteral("true"),
                           QStringLiteral("false"));
                }
                // Approved evidence may still have every part blank, and the refund would then go
                // out with nothing to trace it by.
                if (reference.isEmpty()) {
                    refuse(QStringLiteral("refund.card_terminal.reference.length"), QStringLiteral("> 0"),
                           QStringLiteral("0"));
                }
            }
        }
    }
    const ConfirmedAuthoriser authoriser = co_await erp.authorise(command.authorisationCode);

    const auto& details = command.customerDetails;
    ReturnBodyParts parts;
    // A number that comes along with a refund is not sent.
    if (command.disposition == ReturnDisposition::creditNote && command.creditNoteNumber)
        parts.creditNoteNumber = *command.creditNoteNumber;
    // An id below 1 means no customer and goes out as null; the payment entry reuses this value.
    parts.customerId = invoice.customerId < 1 ? json(nullptr) : json(invoice.customerId);
    // Details in the command replace the invoice's customer as a set, for refunds too: a blank
    // field stays blank and is not filled from the invoice.
    parts.customerFirstName = details ? details->firstName.trimmed() : invoice.customerFirstName;
    parts.customerSurname = details ? details->surname.trimmed() : invoice.customerSurname;
    parts.phone = details ? details->phone.trimmed() : invoice.customerPhone;
    parts.customerName = details ? details->fullName() : invoice.customerName;
    // postedReturn expects the stored header to carry this same type, so the two choices have to
    // change together.
    parts.type = refund ? QStringLiteral("RFD") : QStringLiteral("CNT");
    parts.paymentMethod = refund ? command.refundPayment->payType.code : QStringLiteral("CREDIT_NOTE");
    parts.reference = refund ? json(reference.toStdString()) : json(nullptr);
    parts.remarks = (refund ? QStringLiteral("Refund for invoice ") : QStringLiteral("Credit note for invoice ")) +
                    invoice.originalInvoiceNo;
    json payments = json::array();
    if (refund) {
        const LocalSalePayment& payment = *command.refundPayment;
        json entry = json::object();
        entry["paymentMethod"] = payment.payType.code.toStdString();
        // Money leaving the till is negative: a refund of 115.00 is sent as -115.00. With a rate
        // of 1, currQty holds the same figure.
        entry["amount"] = number(-total);
        entry["customerId"] = parts.customerId;
        entry["reference"] = reference.toStdString();
        entry["isCreditNote"] = false;
        entry["creditNoteNumber"] = nullptr;
        entry["payTypeId"] = payment.payType.id;
        entry["payType"] = payment.payType.code.toStdString();
        entry["authoriser"] = authoriser.name.toStdString();
        entry["currCodeId"] = 1;
        entry["currQty"] = number(-total);
        entry["rate"] = 1;
        entry["lbPayment"] = false;
        entry["debtorPayment"] = false;
        entry["cardCaptureMode"] =
            payment.cardCaptureMode ? json(toText(*payment.cardCaptureMode).toStdString()) : json(nullptr);
        parts.payments.push_back(std::move(entry));
    }

    const ReturnPostAnswer posted = co_await erp.post(
        returnBody(command, invoice, parts, authoriser, returned, totals), returnNo,
        ReturnPostReading{.timeoutLeavesOutcomeOpen = true,
                          .strictSuccess = false,
                          .outcomeUnknown = [](ReturnFailureCause cause, QString number) {
                              throw OnlineReturnOutcomeUnknownException(std::move(cause), std::move(number));
                          }});
    const QString& answeredNo = posted.answeredNo;
    if (posted.success && !answeredNo.isEmpty() && answeredNo.compare(returnNo, Qt::CaseInsensitive) != 0) {
        // The ERP holds this transaction UUID already, under the number an earlier start of the till
        // reserved for it and could not keep: the return is read back under the ERP's number.
        throw OnlineReturnOutcomeUnknownException(
            returnFailureCause(InvalidReturnException(QStringLiteral("response"),
                                                      QStringLiteral("the reserved return number"), answeredNo)),
            answeredNo);
    }
    // Only an exact match passes. What arrives here otherwise is a failed answer, an empty number
    // or one that differs in case alone, such as r-7 for R-7; each is reported under the reserved
    // number.
    if (!posted.success || answeredNo != returnNo) {
        throw OnlineReturnOutcomeUnknownException(
            returnFailureCause(InvalidReturnException(
                QStringLiteral("response"), QStringLiteral("accepted return acknowledgement with reserved number"),
                QString())),
            returnNo);
    }
    ReturnResult result = acceptedResult(posted.answer, answeredNo, total, authoriser);
    // This number comes from the acknowledgement; postedReturn reads it again from the stored
    // credit note.
    result.creditNoteNo = optionalText(read(posted.answer, {"creditNoteNo", "credit_note_no"}));
    co_return result;
}

// Holds the stored return against the command, then answers a copy of the result with the snapshot
// and any credit note. The return number is compared in upper case on every record, so records of
// another invoice are refused.
ReturnResult postedReturn(const ReturnCommand& command, ReturnResult result, const json& answer)
{
    const json* header = exact(answer, "header");
    const QList<json> details = objects(exact(answer, "details"));
    const QList<json> payments = objects(exact(answer, "payments"));
    const json* creditNoteValue = exact(answer, "creditNote");
    // Anything but an object counts as no credit note, which is refused below only when the
    // command asked for one.
    const json* creditNote = creditNoteValue && creditNoteValue->is_object() ? creditNoteValue : nullptr;
    const QString n = result.invoiceNo.trimmed().toUpper();
    const QString type =
        command.disposition == ReturnDisposition::refund ? QStringLiteral("RFD") : QStringLiteral("CNT");

    // Has to run first, as the header is dereferenced at the end without a further test.
    checkPostedHeader(header, command, result, command.returnInvoiceNo, type);
    if (details.isEmpty()) refuse(QStringLiteral("snapshot.details.count"), QStringLiteral("> 0"), QStringLiteral("0"));
    for (const json& detail : details) {
        const QString no = text(exact(detail, "invoice_no"));
        if (no.toUpper() != n) refuse(QStringLiteral("snapshot.details.invoice_no"), n, no);
    }
    for (const json& payment : payments) {
        const QString no = text(exact(payment, "invoice_no"));
        if (no.toUpper() != n) refuse(QStringLiteral("snapshot.payments.invoice_no"), n, no);
    }
    // A refund must have left a payment behind; for a credit note the list may be empty.
    if (command.disposition == ReturnDisposition::refund && payments.isEmpty()) {
        refuse(QStringLiteral("snapshot.payments.count"), QStringLiteral("> 0"), QStringLiteral("0"));
    }
    std::optional<ValidatedCreditNote> issued;
    std::optional<QString> creditNoteNo;
    if (command.disposition == ReturnDisposition::creditNote) {
        // The next lines dereference the note, so a missing one has to stop here.
        if (!creditNote)
            refuse(QStringLiteral("snapshot.creditNote"), QStringLiteral("object"), QStringLiteral("null"));
        const QString no = text(exact(*creditNote, "invoice_no"));
        if (no.toUpper() != n) refuse(QStringLiteral("snapshot.creditNote.invoice_no"), n, no);
        if (text(exact(*creditNote, "cred_note_number")).isEmpty()) {
            refuse(QStringLiteral("snapshot.creditNote.cred_note_number.length"), QStringLiteral("> 0"),
                   QStringLiteral("0"));
        }
    }
    // Runs for a refund as well if the answer carries a note; the checks on its number above apply
    // to a credit note return only.
    if (creditNote) {
        ValidatedCreditNote note;
        note.number = text(exact(*creditNote, "cred_note_number"));
        note.amount = decimal(exact(*creditNote, "amount"));
        note.balance = decimal(exact(*creditNote, "balance"));
        note.used = flag(exact(*creditNote, "used"));
        note.invoiceNo = text(exact(*creditNote, "invoice_no"));
        issued = note;
        creditNoteNo = optionalText(exact(*creditNote, "cred_note_number"));
    }
    json snapshot = postedSnapshot(*header, details, payments, creditNote ? *creditNote : json(nullptr));
    return result.copyWith(std::move(snapshot), creditNoteNo, issued);
}

} // namespace

// The pointers go over in the order of use: lookup, post, check of the stored return.
HttpOnlineReturnGateway::HttpOnlineReturnGateway(std::shared_ptr<HttpClient> client)
    : HttpReturnCore(std::move(client), {QStringLiteral("authorisation.employee.name.length"), &invoiceToReturn,
                                         &postReturn, &postedReturn})
{
}

} // namespace valtora
