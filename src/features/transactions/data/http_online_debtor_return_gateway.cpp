#include "features/transactions/data/http_online_debtor_return_gateway.h"

#include "features/transactions/data/return_answer_reading.h"
#include "features/transactions/domain/return_failures.h"

#include <QStringList>
#include <QUrlQuery>

namespace valtora {

using namespace returnanswers;

namespace {

// What is returned of one selected line.
struct DebtorReturnLine {
    ReturnInvoiceLine line;
    Decimal quantity;
    Decimal lineTotalAt;
    Decimal lineTotalBt;
    Decimal vatAmount;
    Decimal lineCost;
};

Decimal share(const Decimal& amount, const Decimal& part, const Decimal& whole)
{
    return (amount * part).divideExactOrCut(whole, 12).roundedHalfAwayFromZero(2);
}

} // namespace

HttpOnlineDebtorReturnGateway::HttpOnlineDebtorReturnGateway(std::shared_ptr<HttpClient> client)
    : client_(std::move(client))
{
}

QCoro::Task<std::optional<ReturnInvoice>> HttpOnlineDebtorReturnGateway::findReturnInvoice(QString invoiceNo)
{
    const QString typed = invoiceNo.trimmed();
    if (typed.isEmpty()) co_return std::nullopt;

    const auto found =
        co_await findReturnableInvoice(*client_, typed, QStringLiteral("DRS"),
                                       {{QStringLiteral("q"), typed}, {QStringLiteral("type"), QStringLiteral("DRS")}});
    if (!found) co_return std::nullopt;
    const json& item = found->item;
    const json& answer = found->answer;
    const json* header = exact(answer, "header");
    const qint64 invoiceId = integer(read(item, {"id"}));
    const QString headerNo = text(read(*header, {"invoiceNo", "invoice_no"}));
    const QString headerType = text(read(*header, {"type"}));
    if (headerType.compare(QLatin1String("DRS"), Qt::CaseInsensitive) != 0) {
        refuse(QStringLiteral("lookup.type"), QStringLiteral("DRS"), headerType);
    }
    const qint64 customerId = integer(read(*header, {"customerId", "customer_id"}));
    if (customerId <= 0)
        refuse(QStringLiteral("lookup.customerId"), QStringLiteral("> 0"), QString::number(customerId));

    ReturnInvoice invoice;
    invoice.invoiceId = invoiceId;
    invoice.originalInvoiceNo = headerNo;
    invoice.invoiceType = QStringLiteral("DRS");
    invoice.invoiceStatus = text(read(*header, {"status"})).toUpper();
    invoice.invoiceDate = date(read(*header, {"date", "createdAt", "created_at"}));
    invoice.customerId = customerId;
    invoice.customerFirstName = text(read(*header, {"firstName", "first_name"}));
    invoice.customerSurname = text(read(*header, {"surname", "lastName", "last_name"}));
    QStringList names;
    for (const QString& name : {invoice.customerFirstName, invoice.customerSurname}) {
        if (!name.isEmpty()) names.append(name);
    }
    invoice.customerName = names.join(QLatin1Char(' '));
    invoice.customerPhone = text(read(*header, {"phone", "cell"}));
    invoice.employeeId = integer(read(*header, {"employeeId", "employee_id"}));
    invoice.branchId = integer(read(*header, {"branchId", "branch_id"}));
    for (const json& object : objects(exact(answer, "lines"))) {
        ReturnInvoiceLine line;
        line.quantity = decimal(read(object, {"quantity"}));
        line.lineTotalAt = decimal(read(object, {"lineTotalAfterTax", "lineTotalAt", "total_at"}));
        if (!flag(read(object, {"inventory"})) || line.quantity <= Decimal() || line.lineTotalAt <= Decimal()) continue;
        line.lineId = integer(read(object, {"id"}));
        line.originalInvoiceDetNo = text(read(object, {"invoiceDetNo", "InvoiceDetNo", "invoice_det_no"}));
        line.productId = integer(read(object, {"productId", "product_id"}));
        line.ean = text(read(object, {"ean"}));
        line.description = text(read(object, {"description"}));
        line.unitPrice = line.lineTotalAt.divideExactOrCut(line.quantity, 12);
        line.lineTotalBt = decimal(read(object, {"lineTotalBeforeTax", "lineTotalBt", "total_bt"}));
        line.vatAmount = decimal(read(object, {"vatAmount", "lineVat", "vat"}));
        line.cost = decimal(read(object, {"cost"})).abs();
        line.vatId = integer(read(object, {"vatId", "vat_id"}));
        line.rfidTagId = integer(read(object, {"rfidTagId", "rfidtag_id"}));
        invoice.lines.append(line);
    }
    if (invoice.lines.isEmpty())
        refuse(QStringLiteral("lookup.lines.count"), QStringLiteral("> 0"), QStringLiteral("0"));
    co_return invoice;
}

QCoro::Task<HttpOnlineDebtorReturnGateway::Authoriser> HttpOnlineDebtorReturnGateway::authorise(QString supervisorCode)
{
    const ConfirmedAuthoriser confirmed = co_await confirmReturnAuthoriser(
        *client_, std::move(supervisorCode), QStringLiteral("authorisation.employee.name"));
    co_return Authoriser{confirmed.employeeId, confirmed.name};
}

QCoro::Task<void> HttpOnlineDebtorReturnGateway::authoriseReturn(QString supervisorCode)
{
    co_await authorise(std::move(supervisorCode));
}

QCoro::Task<ReturnResult> HttpOnlineDebtorReturnGateway::processReturn(ReturnCommand command, ReturnInvoice invoice)
{
    if (invoice.invoiceType != QLatin1String("DRS"))
        refuse(QStringLiteral("invoice.type"), QStringLiteral("DRS"), invoice.invoiceType);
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
    if (command.refundPayment || command.creditNoteNumber) {
        refuse(QStringLiteral("debtor_return.payments"), QStringLiteral("none"),
               command.refundPayment ? command.refundPayment->payType.code : *command.creditNoteNumber);
    }
    QList<ReturnInvoiceLine> selected;
    for (const ReturnInvoiceLine& line : invoice.lines) {
        if (command.selectedLineIds.count(line.lineId) != 0) selected.append(line);
    }
    if (selected.isEmpty() || static_cast<std::size_t>(selected.size()) != command.selectedLineIds.size()) {
        refuse(QStringLiteral("selected_lines.count"), QString::number(command.selectedLineIds.size()),
               QString::number(selected.size()));
    }
    QList<DebtorReturnLine> lines;
    for (const ReturnInvoiceLine& line : selected) {
        const Decimal q = command.returnQuantity.value_or(line.quantity);
        const QString detNo = line.originalInvoiceDetNo;
        if (line.quantity <= Decimal() || q <= Decimal() || q.roundedHalfAwayFromZero(2) != q || q > line.quantity) {
            refuse(QStringLiteral("line.%1.quantity").arg(detNo),
                   QStringLiteral("> 0, <= %1, with at most two decimal places").arg(decimalText(line.quantity)),
                   decimalText(q));
        }
        if (detNo.isEmpty())
            refuse(QStringLiteral("line.originalInvoiceDetNo.length"), QStringLiteral("> 0"), QStringLiteral("0"));
        if (line.rfidTagId > 0 && q != Decimal::fromInt(1)) {
            refuse(QStringLiteral("line.%1.rfid_quantity").arg(detNo), QStringLiteral("1"), decimalText(q));
        }
        if (line.lineTotalAt <= Decimal() || line.lineTotalBt < Decimal() || line.vatAmount < Decimal()) {
            refuse(QStringLiteral("line.%1.amount").arg(detNo), QStringLiteral("positive sale line"),
                   decimalText(line.lineTotalAt));
        }
        DebtorReturnLine returned;
        returned.line = line;
        returned.quantity = q;
        returned.lineTotalAt = share(line.lineTotalAt, q, line.quantity);
        returned.lineTotalBt = share(line.lineTotalBt, q, line.quantity);
        returned.vatAmount = returned.lineTotalAt - returned.lineTotalBt;
        returned.lineCost = (line.cost * q).roundedHalfAwayFromZero(2);
        lines.append(returned);
    }
    Decimal total;
    Decimal sumBt;
    Decimal sumVat;
    Decimal sumCost;
    for (const DebtorReturnLine& line : lines) {
        total = total + line.lineTotalAt;
        sumBt = sumBt + line.lineTotalBt;
        sumVat = sumVat + line.vatAmount;
        sumCost = sumCost + line.lineCost;
    }
    total = total.roundedHalfAwayFromZero(2);
    if (total <= Decimal()) refuse(QStringLiteral("totalAt"), QStringLiteral("> 0"), decimalText(total));
    const Authoriser authoriser = co_await authorise(command.authorisationCode);
    const Decimal totalBt = -sumBt.roundedHalfAwayFromZero(2);
    const Decimal totalVat = -sumVat.roundedHalfAwayFromZero(2);
    const Decimal totalCost = -sumCost.roundedHalfAwayFromZero(2);
    const Decimal totalProfit = totalBt - totalCost;

    json body = json::object();
    // The supervisor code alone, as the ERP's debtor return expects it; it is never logged.
    body["authCode"] = command.authorisationCode.trimmed().section(QLatin1Char(','), 0, 0).trimmed().toStdString();
    body["transactionUuid"] = command.transactionUuid.toStdString();
    body["invoiceNo"] = returnNo.toStdString();
    body["pos"] = true;
    body["originalInvoiceNo"] = invoice.originalInvoiceNo.toStdString();
    body["branchId"] = command.terminal.branchId;
    body["employeeId"] = invoice.employeeId;
    body["customerId"] = invoice.customerId;
    body["customerFirstName"] = invoice.customerFirstName.toStdString();
    body["customerSurname"] = invoice.customerSurname.toStdString();
    body["customerVatNo"] = "";
    body["phone"] = invoice.customerPhone.toStdString();
    body["customerName"] = invoice.customerName.toStdString();
    body["type"] = "DRS";
    body["shiftNo"] = command.shift.shiftNo.toStdString();
    body["void"] = false;
    body["eCommerce"] = false;
    body["paymentMethod"] = "DEBTOR";
    body["reference"] = nullptr;
    body["remarks"] = (QStringLiteral("Debtor return for invoice ") + invoice.originalInvoiceNo).toStdString();
    body["discountAmount"] = 0;
    body["discountPercentage"] = nullptr;
    body["discountAuthoriserId"] = authoriser.employeeId;
    body["authoriser"] = authoriser.name.toStdString();
    body["totalAt"] = number(-total);
    body["totalBt"] = number(totalBt);
    body["totalVat"] = number(totalVat);
    body["totalProfit"] = number(totalProfit);
    body["totalCost"] = number(totalCost);
    json items = json::array();
    for (const DebtorReturnLine& returned : lines) {
        const ReturnInvoiceLine& line = returned.line;
        json item = json::object();
        item["productId"] = line.productId;
        item["ean"] = line.ean.toStdString();
        item["description"] = line.description.toStdString();
        item["quantity"] = number(-returned.quantity);
        item["unitPrice"] = number(line.lineTotalAt.divideExactOrCut(line.quantity, 12));
        item["cost"] = number(line.cost);
        item["lineCost"] = number(-returned.lineCost);
        item["vatPercentage"] = number(line.vatPercentage());
        item["vatId"] = line.vatId;
        item["rfidTagId"] = line.rfidTagId < 1 ? json(nullptr) : json(line.rfidTagId);
        item["lineAt"] = number(-returned.lineTotalAt);
        item["lineBt"] = number(-returned.lineTotalBt);
        item["lineVat"] = number(-returned.vatAmount);
        item["lineProfit"] = number(-returned.lineTotalBt + returned.lineCost);
        item["discountValue"] = 0;
        item["discountPercentage"] = 0;
        item["originalInvoiceDetNo"] = line.originalInvoiceDetNo.toStdString();
        item["kitItems"] = json::array();
        items.push_back(std::move(item));
    }
    body["lineItems"] = std::move(items);
    body["payments"] = json::array();

    std::optional<HttpResponse> response;
    bool unknown = false;
    try {
        response = co_await client_->send(HttpRequest::post(completeSalePath, std::move(body)));
    } catch (const HttpFailure& failure) {
        // For a debtor return only a server fault or no answer at all leaves the outcome open.
        if (withoutResponse(failure) || *failure.statusCode() >= 500) {
            unknown = true;
        } else {
            throwTranslated(failure);
        }
    } catch (const std::exception&) {
        unknown = true;
    }
    if (unknown) throw DebtorReturnOutcomeUnknownException(returnNo);

    const json answer = response->data.is_object() ? response->data : json();
    const json* success = exact(answer, "success");
    if (success && ((success->is_string() &&
                     QString::fromStdString(success->get<std::string>()).toLower() == QLatin1String("false")) ||
                    (success->is_number() && success->get<double>() == 0))) {
        throw OnlineReturnRejectedException(std::nullopt, errorMessage(answer), response->statusCode, completeSalePath);
    }
    if (success && success->is_boolean() && !success->get<bool>()) {
        throw OnlineReturnRejectedException(std::nullopt, errorMessage(answer), response->statusCode, completeSalePath);
    }
    const QString answeredNo = text(read(answer, {"invoiceNo", "invoice_no"}));
    if (!answer.is_object() || !flag(success) || answeredNo != returnNo ||
        !text(read(answer, {"creditNoteNo", "credit_note_no"})).isEmpty()) {
        throw DebtorReturnOutcomeUnknownException(returnNo);
    }
    ReturnResult result;
    result.invoiceId = integer(read(answer, {"invoiceId", "invoice_id"}));
    result.invoiceNo = answeredNo;
    result.totalAt = total;
    result.source = ReturnSource::online;
    result.authoriserName = authoriser.name;
    result.authoriserId = authoriser.employeeId;
    co_return result;
}

QCoro::Task<ReturnResult> HttpOnlineDebtorReturnGateway::loadPostedReturn(ReturnCommand command, ReturnResult result)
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
    const json* detailsValue = exact(answer, "details");
    const json* paymentsValue = exact(answer, "payments");
    const json* creditNote = exact(answer, "creditNote");
    const QString n = result.invoiceNo.trimmed().toUpper();
    const QString returnNo = command.returnInvoiceNo.value_or(QString());

    if (command.disposition != ReturnDisposition::debtorReturn) {
        refuse(QStringLiteral("snapshot.disposition"), toText(ReturnDisposition::debtorReturn),
               toText(command.disposition));
    }
    if (!header || !header->is_object()) {
        refuse(QStringLiteral("snapshot.header"), QStringLiteral("object"),
               header ? QString::fromLatin1(header->type_name()) : QStringLiteral("null"));
    }
    if (result.invoiceNo != returnNo) refuse(QStringLiteral("snapshot.invoice_no"), returnNo, result.invoiceNo);
    const QString headerNo = text(exact(*header, "invoice_no"));
    if (headerNo.toUpper() != n) refuse(QStringLiteral("snapshot.header.invoice_no"), n, headerNo);
    const QString headerUuid = text(exact(*header, "transaction_uuid"));
    if (headerUuid.toLower() != command.transactionUuid.trimmed().toLower()) {
        refuse(QStringLiteral("snapshot.header.transaction_uuid"), command.transactionUuid, headerUuid);
    }
    const QString headerType = text(exact(*header, "type"));
    if (headerType.toUpper() != QLatin1String("DRS"))
        refuse(QStringLiteral("snapshot.header.type"), QStringLiteral("DRS"), headerType);
    const qint64 branchId = integer(exact(*header, "branch_id"));
    if (branchId != command.terminal.branchId) {
        refuse(QStringLiteral("snapshot.header.branch_id"), QString::number(command.terminal.branchId),
               QString::number(branchId));
    }
    const qint64 customerId = integer(exact(*header, "customer_id"));
    if (customerId <= 0)
        refuse(QStringLiteral("snapshot.header.customer_id"), QStringLiteral("> 0"), QString::number(customerId));
    const QList<json> details = objects(detailsValue);
    const std::size_t detailCount = detailsValue && detailsValue->is_array() ? detailsValue->size() : 0;
    if (details.isEmpty() || static_cast<std::size_t>(details.size()) != command.selectedLineIds.size() ||
        detailCount != static_cast<std::size_t>(details.size())) {
        refuse(QStringLiteral("snapshot.details.count"), QString::number(command.selectedLineIds.size()),
               QString::number(detailCount));
    }
    if (!paymentsValue || !paymentsValue->is_array() || !paymentsValue->empty()) {
        refuse(QStringLiteral("snapshot.payments.count"), QStringLiteral("0"),
               QString::number(paymentsValue && paymentsValue->is_array() ? paymentsValue->size() : 0));
    }
    if ((creditNote && !creditNote->is_null()) || result.creditNoteNo || result.issuedCreditNote) {
        refuse(QStringLiteral("snapshot.creditNote"), QStringLiteral("null"),
               creditNote ? text(creditNote) : text(nullptr));
    }
    const Decimal headerTotal = decimal(exact(*header, "total_at"));
    if (result.totalAt <= Decimal() || headerTotal != -result.totalAt) {
        refuse(QStringLiteral("snapshot.header.total_at"), decimalText(-result.totalAt),
               text(exact(*header, "total_at")));
    }
    Decimal sum;
    for (const json& detail : details) {
        const QString no = text(exact(detail, "invoice_no"));
        if (no.toUpper() != n) refuse(QStringLiteral("snapshot.details.invoice_no"), n, no);
        const Decimal quantity = decimal(exact(detail, "quantity"));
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
    if (sum.roundedHalfAwayFromZero(2) != -result.totalAt) {
        refuse(QStringLiteral("snapshot.details.total_at.sum"), decimalText(-result.totalAt),
               decimalText(sum.roundedHalfAwayFromZero(2)));
    }
    json snapshot = json::object();
    snapshot["header"] = *header;
    snapshot["details"] = json::array();
    for (const json& detail : details)
        snapshot["details"].push_back(detail);
    snapshot["payments"] = json::array();
    snapshot["creditNote"] = nullptr;
    co_return result.copyWith(std::move(snapshot));
}

} // namespace valtora
