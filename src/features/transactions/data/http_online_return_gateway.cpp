#include "features/transactions/data/http_online_return_gateway.h"

#include "features/transactions/data/return_answer_reading.h"
#include "features/transactions/domain/return_failures.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

namespace valtora {

using namespace returnanswers;

namespace {

ReturnInvoiceLine readLine(const json& object)
{
    ReturnInvoiceLine line;
    line.quantity = decimal(read(object, {"quantity"})).abs();
    line.lineTotalAt = decimal(read(object, {"lineTotalAfterTax", "lineTotalAt", "total_at"})).abs();
    line.lineId = integer(read(object, {"id"}));
    line.originalInvoiceDetNo = text(read(object, {"invoiceDetNo", "InvoiceDetNo", "invoice_det_no"}));
    line.productId = integer(read(object, {"productId", "product_id"}));
    line.ean = text(read(object, {"ean"}));
    line.description = text(read(object, {"description"}));
    line.unitPrice = line.quantity.isZero() ? decimal(read(object, {"unitPrice", "price"})).abs()
                                            : line.lineTotalAt.divideExactOrCut(line.quantity, 12);
    line.lineTotalBt = decimal(read(object, {"lineTotalBeforeTax", "lineTotalBt", "total_bt"})).abs();
    line.vatAmount = decimal(read(object, {"vatAmount", "lineVat", "vat"})).abs();
    line.cost = decimal(read(object, {"cost"})).abs();
    line.vatId = integer(read(object, {"vatId", "vat_id"}));
    line.rfidTagId = integer(read(object, {"rfidTagId", "rfidtag_id"}));
    return line;
}

} // namespace

HttpOnlineReturnGateway::HttpOnlineReturnGateway(std::shared_ptr<HttpClient> client) : client_(std::move(client)) {}

QCoro::Task<std::optional<ReturnInvoice>> HttpOnlineReturnGateway::findReturnInvoice(QString invoiceNo)
{
    const QString typed = invoiceNo.trimmed();
    if (typed.isEmpty()) co_return std::nullopt;

    const auto found =
        co_await findReturnableInvoice(*client_, typed, QStringLiteral("INV"), {{QStringLiteral("q"), typed}});
    if (!found) co_return std::nullopt;
    const json& item = found->item;
    const json& answer = found->answer;
    const json* header = exact(answer, "header");
    const qint64 invoiceId = integer(read(item, {"id"}));
    const QString headerNo = text(read(*header, {"invoiceNo", "invoice_no"}));

    const auto fromHeaderOrItem = [&](std::initializer_list<const char*> keys) {
        const json* value = read(*header, keys);
        return value ? value : read(item, keys);
    };
    ReturnInvoice invoice;
    invoice.invoiceId = invoiceId;
    invoice.originalInvoiceNo = headerNo;
    invoice.invoiceType = QStringLiteral("INV");
    invoice.invoiceStatus = text(read(*header, {"status"})).toUpper();
    invoice.invoiceDate = date(fromHeaderOrItem({"date", "createdAt", "created_at"}));
    invoice.customerId = integer(fromHeaderOrItem({"customerId", "customer_id"}));
    invoice.customerFirstName = text(fromHeaderOrItem({"firstName", "first_name"}));
    invoice.customerSurname = text(fromHeaderOrItem({"surname", "lastName", "last_name"}));
    QStringList names;
    for (const QString& name : {invoice.customerFirstName, invoice.customerSurname}) {
        if (!name.isEmpty()) names.append(name);
    }
    invoice.customerName = names.join(QLatin1Char(' '));
    invoice.customerPhone = text(read(*header, {"phone", "cell"}));
    invoice.employeeId = integer(read(*header, {"employeeId", "employee_id"}));
    invoice.branchId = integer(read(*header, {"branchId", "branch_id"}));
    for (const json& line : objects(exact(answer, "lines"))) {
        if (!flag(read(line, {"inventory"})) || flag(read(line, {"creditNoteRefUsed", "credit_note_ref_used"})))
            continue;
        invoice.lines.append(readLine(line));
    }
    co_return invoice;
}

QCoro::Task<HttpOnlineReturnGateway::Authoriser> HttpOnlineReturnGateway::authorise(QString supervisorCode)
{
    const ConfirmedAuthoriser confirmed = co_await confirmReturnAuthoriser(
        *client_, std::move(supervisorCode), QStringLiteral("authorisation.employee.name.length"));
    co_return Authoriser{confirmed.employeeId, confirmed.name};
}

QCoro::Task<void> HttpOnlineReturnGateway::authoriseReturn(QString supervisorCode)
{
    co_await authorise(std::move(supervisorCode));
}

QString HttpOnlineReturnGateway::paymentReference(const LocalSalePayment& payment)
{
    const QString reference = payment.reference.trimmed();
    if (!reference.isEmpty()) return reference;
    if (!payment.cardEvidence) return payment.payType.description;
    const CardPaymentEvidence& evidence = *payment.cardEvidence;
    QStringList parts;
    const auto add = [&parts](const char* label, const QString& value) {
        if (!value.trimmed().isEmpty()) parts.append(QString::fromLatin1(label) + value.trimmed());
    };
    add("RRN:", evidence.rrn);
    add("AUTH:", evidence.authorizationCode);
    add("UTI:", evidence.uti);
    add("TXN:", evidence.transactionId);
    return parts.join(QLatin1Char(' '));
}

QCoro::Task<ReturnResult> HttpOnlineReturnGateway::processReturn(ReturnCommand command, ReturnInvoice invoice)
{
    QList<ReturnInvoiceLine> lines;
    for (const ReturnInvoiceLine& line : invoice.lines) {
        if (command.selectedLineIds.count(line.lineId) != 0) lines.append(line);
    }
    if (static_cast<std::size_t>(lines.size()) != command.selectedLineIds.size()) {
        refuse(QStringLiteral("selected_lines.count"), QString::number(command.selectedLineIds.size()),
               QString::number(lines.size()));
    }
    if (lines.isEmpty()) refuse(QStringLiteral("selected_lines.count"), QStringLiteral("> 0"), QStringLiteral("0"));
    const QString returnNo = command.returnInvoiceNo.value_or(QString());
    if (returnNo.trimmed().isEmpty()) {
        refuse(QStringLiteral("invoiceNo.length"), QStringLiteral("> 0"), QString::number(returnNo.size()));
    }
    if (invoice.employeeId <= 0)
        refuse(QStringLiteral("employeeId"), QStringLiteral("> 0"), QString::number(invoice.employeeId));
    for (const ReturnInvoiceLine& line : lines) {
        if (line.quantity <= Decimal()) {
            refuse(QStringLiteral("line.%1.quantity").arg(line.originalInvoiceDetNo), QStringLiteral("> 0"),
                   decimalText(line.quantity));
        }
    }
    const bool refund = command.disposition == ReturnDisposition::refund;
    if (command.disposition == ReturnDisposition::creditNote &&
        (!command.customerDetails || !command.customerDetails->isComplete())) {
        refuse(QStringLiteral("credit_note.customer_details.complete"), QStringLiteral("true"),
               QStringLiteral("false"));
    }
    Decimal total;
    for (const ReturnInvoiceLine& line : lines)
        total = total + line.lineTotalAt;
    total = total.roundedHalfAwayFromZero(2);
    QString reference;
    if (refund) {
        if (!command.refundPayment)
            refuse(QStringLiteral("refund.payment"), QStringLiteral("object"), QStringLiteral("null"));
        const LocalSalePayment& payment = *command.refundPayment;
        const QString code = payment.payType.code.trimmed().toUpper();
        if (code != QLatin1String("CA") && code != QLatin1String("CC")) {
            refuse(QStringLiteral("refund.pay_type"), QStringLiteral("CA / CC"), code);
        }
        if (payment.amount != total)
            refuse(QStringLiteral("refund.amount"), decimalText(total), decimalText(payment.amount));
        reference = paymentReference(payment);
        if (payment.payType.isCard()) {
            if (!payment.cardCaptureMode) {
                refuse(QStringLiteral("refund.card_capture_mode"), QStringLiteral("manual / terminal"),
                       QStringLiteral("null"));
            }
            if (*payment.cardCaptureMode == CardCaptureMode::manual) {
                static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
                if (payment.cardEvidence || !fourDigits.match(payment.reference.trimmed()).hasMatch()) {
                    refuse(QStringLiteral("refund.manual_card_reference.valid"), QStringLiteral("true"),
                           QStringLiteral("false"));
                }
            } else {
                if (!payment.cardEvidence || !payment.cardEvidence->approved()) {
                    refuse(QStringLiteral("refund.card_terminal.approved"), QStringLiteral("true"),
                           QStringLiteral("false"));
                }
                if (reference.isEmpty()) {
                    refuse(QStringLiteral("refund.card_terminal.reference.length"), QStringLiteral("> 0"),
                           QStringLiteral("0"));
                }
            }
        }
    }
    const Authoriser authoriser = co_await authorise(command.authorisationCode);

    Decimal sumBt;
    Decimal sumVat;
    Decimal sumCost;
    for (const ReturnInvoiceLine& line : lines) {
        sumBt = sumBt + line.lineTotalBt;
        sumVat = sumVat + line.vatAmount;
        sumCost = sumCost + line.cost * line.quantity;
    }
    const Decimal totalBt = -sumBt.roundedHalfAwayFromZero(2);
    const Decimal totalVat = -sumVat.roundedHalfAwayFromZero(2);
    const Decimal totalCost = -sumCost.roundedHalfAwayFromZero(2);
    const Decimal totalProfit = totalBt - totalCost;

    const json customerId = invoice.customerId < 1 ? json(nullptr) : json(invoice.customerId);
    const auto& details = command.customerDetails;
    json body = json::object();
    body["transactionUuid"] = command.transactionUuid.toStdString();
    body["invoiceNo"] = returnNo.toStdString();
    body["pos"] = true;
    body["originalInvoiceNo"] = invoice.originalInvoiceNo.toStdString();
    if (command.disposition == ReturnDisposition::creditNote && command.creditNoteNumber) {
        body["creditNoteNumber"] = command.creditNoteNumber->toStdString();
    }
    body["branchId"] = command.terminal.branchId;
    body["employeeId"] = invoice.employeeId;
    body["customerId"] = customerId;
    body["customerFirstName"] = (details ? details->firstName.trimmed() : invoice.customerFirstName).toStdString();
    body["customerSurname"] = (details ? details->surname.trimmed() : invoice.customerSurname).toStdString();
    body["customerVatNo"] = "";
    body["phone"] = (details ? details->phone.trimmed() : invoice.customerPhone).toStdString();
    body["customerName"] = (details ? details->fullName() : invoice.customerName).toStdString();
    body["type"] = refund ? "RFD" : "CNT";
    body["shiftNo"] = command.shift.shiftNo.toStdString();
    body["void"] = false;
    body["eCommerce"] = false;
    body["paymentMethod"] = refund ? command.refundPayment->payType.code.toStdString() : std::string("CREDIT_NOTE");
    body["reference"] = refund ? json(reference.toStdString()) : json(nullptr);
    body["remarks"] = ((refund ? QStringLiteral("Refund for invoice ") : QStringLiteral("Credit note for invoice ")) +
                       invoice.originalInvoiceNo)
                          .toStdString();
    body["discountAmount"] = 0;
    body["discountPercentage"] = nullptr;
    body["discountAuthoriserId"] = authoriser.employeeId;
    body["authoriser"] = authoriser.name.toStdString();
    body["totalAt"] = number(-total);
    body["totalBt"] = number(totalBt);
    body["totalVat"] = number(totalVat);
    body["totalProfit"] = number(totalProfit);
    body["totalCost"] = number(totalCost);
    json lineItems = json::array();
    for (const ReturnInvoiceLine& line : lines) {
        const Decimal q = line.quantity.abs();
        const Decimal lineCost = line.cost * q;
        json item = json::object();
        item["productId"] = line.productId;
        item["ean"] = line.ean.toStdString();
        item["description"] = line.description.toStdString();
        item["quantity"] = number(-q);
        item["unitPrice"] = number(line.lineTotalAt.abs().divideExactOrCut(q, 12));
        item["cost"] = number(line.cost);
        item["lineCost"] = number(-lineCost);
        item["vatPercentage"] = number(line.vatPercentage());
        item["vatId"] = line.vatId;
        item["rfidTagId"] = line.rfidTagId < 1 ? json(nullptr) : json(line.rfidTagId);
        item["lineAt"] = number(-line.lineTotalAt.abs());
        item["lineBt"] = number(-line.lineTotalBt.abs());
        item["lineVat"] = number(-line.vatAmount.abs());
        item["lineProfit"] = number(-line.lineTotalBt.abs() + lineCost);
        item["discountValue"] = 0;
        item["discountPercentage"] = 0;
        item["originalInvoiceDetNo"] = line.originalInvoiceDetNo.toStdString();
        item["kitItems"] = json::array();
        lineItems.push_back(std::move(item));
    }
    body["lineItems"] = std::move(lineItems);
    json payments = json::array();
    if (refund) {
        const LocalSalePayment& payment = *command.refundPayment;
        json entry = json::object();
        entry["paymentMethod"] = payment.payType.code.toStdString();
        entry["amount"] = number(-total);
        entry["customerId"] = customerId;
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
        payments.push_back(std::move(entry));
    }
    body["payments"] = std::move(payments);

    // From here on the request counts as sent: what cannot be read as a refusal or an acceptance
    // leaves the outcome unknown, and nothing may be posted again for this transaction.
    std::optional<HttpResponse> response;
    try {
        response = co_await client_->send(HttpRequest::post(completeSalePath, std::move(body)));
    } catch (const HttpFailure& failure) {
        const std::optional<int> status = failure.statusCode();
        if (withoutResponse(failure) || *status == 408 || *status == 499 || *status >= 500) {
            throw OnlineReturnOutcomeUnknownException(translatedCause(failure), returnNo);
        }
        throwTranslated(failure);
    } catch (const std::exception&) {
        throw OnlineReturnOutcomeUnknownException(currentReturnFailureCause(), returnNo);
    }

    const json answer = bodyOf(*response);
    const json* success = read(answer, {"success"});
    if (success &&
        ((success->is_boolean() && !success->get<bool>()) || (success->is_number() && success->get<double>() == 0) ||
         (success->is_string() && QString::fromStdString(success->get<std::string>()) == QLatin1String("false")))) {
        throw OnlineReturnRejectedException(std::nullopt, errorMessage(answer), response->statusCode, completeSalePath);
    }
    const QString answeredNo = text(read(answer, {"invoiceNo", "invoice_no"}));
    if (flag(success) && !answeredNo.isEmpty() && answeredNo.compare(returnNo, Qt::CaseInsensitive) != 0) {
        // The ERP holds this transaction UUID already, under the number an earlier start of the till
        // reserved for it and could not keep: the return is read back under the ERP's number.
        throw OnlineReturnOutcomeUnknownException(
            returnFailureCause(InvalidReturnException(QStringLiteral("response"),
                                                      QStringLiteral("the reserved return number"), answeredNo)),
            answeredNo);
    }
    if (!flag(success) || answeredNo != returnNo) {
        throw OnlineReturnOutcomeUnknownException(
            returnFailureCause(InvalidReturnException(
                QStringLiteral("response"), QStringLiteral("accepted return acknowledgement with reserved number"),
                QString())),
            returnNo);
    }
    ReturnResult result;
    result.invoiceId = integer(read(answer, {"invoiceId", "invoice_id"}));
    result.invoiceNo = answeredNo;
    result.totalAt = total;
    result.source = ReturnSource::online;
    result.creditNoteNo = optionalText(read(answer, {"creditNoteNo", "credit_note_no"}));
    result.authoriserName = authoriser.name;
    result.authoriserId = authoriser.employeeId;
    co_return result;
}

QCoro::Task<ReturnResult> HttpOnlineReturnGateway::loadPostedReturn(ReturnCommand command, ReturnResult result)
{
    std::optional<HttpResponse> response;
    try {
        response =
            co_await client_->send(getWith(postedPath, {{QStringLiteral("invoiceNo"), result.invoiceNo},
                                                        {QStringLiteral("transactionUuid"), command.transactionUuid}}));
    } catch (const HttpFailure& failure) {
        throwTranslated(failure);
    }
    const json answer = bodyOf(*response);
    const json* header = exact(answer, "header");
    const QList<json> details = objects(exact(answer, "details"));
    const QList<json> payments = objects(exact(answer, "payments"));
    const json* creditNoteValue = exact(answer, "creditNote");
    const json* creditNote = creditNoteValue && creditNoteValue->is_object() ? creditNoteValue : nullptr;
    const QString n = result.invoiceNo.trimmed().toUpper();
    const QString type =
        command.disposition == ReturnDisposition::refund ? QStringLiteral("RFD") : QStringLiteral("CNT");

    if (!header || !header->is_object()) {
        refuse(QStringLiteral("snapshot.header"), QStringLiteral("object"),
               header ? QString::fromLatin1(header->type_name()) : QStringLiteral("null"));
    }
    if (command.returnInvoiceNo && result.invoiceNo != *command.returnInvoiceNo) {
        refuse(QStringLiteral("snapshot.invoice_no"), *command.returnInvoiceNo, result.invoiceNo);
    }
    const QString headerNo = text(exact(*header, "invoice_no"));
    if (headerNo.toUpper() != n) refuse(QStringLiteral("snapshot.header.invoice_no"), n, headerNo);
    const QString headerUuid = text(exact(*header, "transaction_uuid"));
    if (headerUuid.toLower() != command.transactionUuid.trimmed().toLower()) {
        refuse(QStringLiteral("snapshot.header.transaction_uuid"), command.transactionUuid, headerUuid);
    }
    const QString headerType = text(exact(*header, "type"));
    if (headerType.toUpper() != type) refuse(QStringLiteral("snapshot.header.type"), type, headerType);
    const qint64 branchId = integer(exact(*header, "branch_id"));
    if (branchId != command.terminal.branchId) {
        refuse(QStringLiteral("snapshot.header.branch_id"), QString::number(command.terminal.branchId),
               QString::number(branchId));
    }
    if (details.isEmpty()) refuse(QStringLiteral("snapshot.details.count"), QStringLiteral("> 0"), QStringLiteral("0"));
    for (const json& detail : details) {
        const QString no = text(exact(detail, "invoice_no"));
        if (no.toUpper() != n) refuse(QStringLiteral("snapshot.details.invoice_no"), n, no);
    }
    for (const json& payment : payments) {
        const QString no = text(exact(payment, "invoice_no"));
        if (no.toUpper() != n) refuse(QStringLiteral("snapshot.payments.invoice_no"), n, no);
    }
    if (command.disposition == ReturnDisposition::refund && payments.isEmpty()) {
        refuse(QStringLiteral("snapshot.payments.count"), QStringLiteral("> 0"), QStringLiteral("0"));
    }
    std::optional<ValidatedCreditNote> issued;
    std::optional<QString> creditNoteNo;
    if (command.disposition == ReturnDisposition::creditNote) {
        if (!creditNote)
            refuse(QStringLiteral("snapshot.creditNote"), QStringLiteral("object"), QStringLiteral("null"));
        const QString no = text(exact(*creditNote, "invoice_no"));
        if (no.toUpper() != n) refuse(QStringLiteral("snapshot.creditNote.invoice_no"), n, no);
        if (text(exact(*creditNote, "cred_note_number")).isEmpty()) {
            refuse(QStringLiteral("snapshot.creditNote.cred_note_number.length"), QStringLiteral("> 0"),
                   QStringLiteral("0"));
        }
    }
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
    json snapshot = json::object();
    snapshot["header"] = *header;
    snapshot["details"] = json::array();
    for (const json& detail : details)
        snapshot["details"].push_back(detail);
    snapshot["payments"] = json::array();
    for (const json& payment : payments)
        snapshot["payments"].push_back(payment);
    snapshot["creditNote"] = creditNote ? *creditNote : json(nullptr);
    co_return result.copyWith(std::move(snapshot), creditNoteNo, issued);
}

} // namespace valtora
