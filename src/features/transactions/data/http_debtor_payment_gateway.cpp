/*
 * Turns debtor payment requests into ERP calls and the ERP's answers into domain values. Reads go
 * through one helper, which sorts a failed call into "needs the ERP online" or "refused"; small
 * field readers then pick the values and throw on a malformed one. Posting takes its own path: the
 * command is checked, the body built and sent, and the receipt compared with what was sent. The
 * two paths differ because a failed read changes nothing, while a doubtful answer to a post may
 * hide a payment the ERP has already booked. Between calls the gateway keeps only its client.
 */
#include "features/transactions/data/http_debtor_payment_gateway.h"

#include "core/api/erp_answer.h"
#include "features/transactions/domain/debtor_payment_failures.h"
#include "till/data/erp_supervisor_authoriser.h"
#include "till/pos_functions.h"

#include <QSet>
#include <QStringList>
#include <QUrl>

#include <string>

namespace valtora {

const QString HttpDebtorPaymentGateway::defaultCurrencyPath =
    QStringLiteral("/api/office/debtor-payments/default-currency");
const QString HttpDebtorPaymentGateway::customerSearchPath =
    QStringLiteral("/api/office/debtor-payments/customers/search");
const QString HttpDebtorPaymentGateway::payPath = QStringLiteral("/api/office/debtor-payments/pay");
const QString HttpDebtorPaymentGateway::invoiceByNumberPath = QStringLiteral("/api/native-pos/invoice/by-number");

namespace {

using Json = nlohmann::ordered_json;

// Ends in a slash because customerPath() appends the customer's number directly to it.
const QString customersPath = QStringLiteral("/api/office/debtor-payments/customers/");
// Serves both as the page size of the debtor search and as the limit of the payment history, so a
// change here moves both.
const QString pageSize = QStringLiteral("100");

// The reading rules shared by the answers below. A change here reaches the debtor search, the
// invoices, the history and the receipts together.
ErpAnswerReading reading()
{
    return ErpAnswerReading::debtorPaymentReceipt();
}

// The invoice balance snapshot spells its keys as the invoice endpoints do (invoice_no, InvoiceNo).
ErpAnswerReading looseReading()
{
    ErpAnswerReading loose = reading();
    loose.keys = ErpKeyMatch::withoutCaseAndUnderscores;
    return loose;
}

// Being noreturn, it lets a caller use the checked value on the next line without another branch,
// as amountOf() does with its optional.
[[noreturn]] void fail(const char* message)
{
    throw DebtorPaymentFormatError(message);
}

QString textOf(const ErpAnswer& value)
{
    return value.text();
}

// Accepts whole numbers above zero only: "42" gives 42, while "0", "-3", "4a" and an empty text
// all throw. Callers can therefore use the result as a key without testing it again.
qint64 identifierOf(const ErpAnswer& value)
{
    bool ok = false;
    const qlonglong parsed = value.text().toLongLong(&ok);
    if (!ok || parsed <= 0) fail("Invalid identifier.");
    return parsed;
}

// Unreadable text throws instead of counting as zero. A caller that accepts an absent amount has
// to test for it first, as debtorOf() does.
Decimal amountOf(const ErpAnswer& value)
{
    const auto parsed = Decimal::parseLenient(value.text().toStdString());
    if (!parsed) fail("Invalid amount.");
    return *parsed;
}

// Takes a bare date or a date with a time. "2024-03-05" becomes midnight of that day, and
// "2024-03-05 14:30:00" is read as if it had a "T" in the middle.
QDateTime dateTimeOf(const ErpAnswer& value)
{
    QString text = value.text();
    QDateTime parsed;
    if (text.size() == 10) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid()) parsed = QDateTime(date, QTime(0, 0));
    } else if (text.size() > 10) {
        // Position 10 is the character just after a yyyy-MM-dd date. The size test above makes the
        // index valid.
        if (text.at(10) == QLatin1Char(' ')) text[10] = QLatin1Char('T');
        parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    }
    // A default QDateTime is invalid, so text shorter than ten characters and an impossible date
    // such as 2024-02-30 end here as well.
    if (!parsed.isValid()) fail("Invalid date-time.");
    return parsed;
}

// Hands back a reference, not a copy, so callers keep the parsed body in a local for as long as
// they use the result.
const Json& objectOf(const ErpAnswer& value)
{
    if (!value.isObject()) fail("Expected an object.");
    return *value.get();
}

// One element that is not an object fails the whole list; nothing is skipped silently. The items
// keep the reading of the list they came from, and an empty array gives an empty list.
QList<ErpAnswer> listOf(const ErpAnswer& value)
{
    if (value.isMissing() || !value.get()->is_array()) fail("Expected a list.");
    QList<ErpAnswer> items;
    for (const Json& element : *value.get()) {
        if (!element.is_object()) fail("Expected an object.");
        items.append(ErpAnswer(element, value.reading()));
    }
    return items;
}

// What the ERP said: "message", "detail" or "title" of an object, else the body's own text.
QString messageOf(const Json& body)
{
    const ErpAnswer answer(body, reading());
    if (answer.isObject()) {
        // The order is the priority: a body with both "detail" and "title" gives its "detail".
        for (const char* key : {"message", "detail", "title"}) {
            const ErpAnswer value = answer[key];
            if (!value.isNull()) return value.text();
        }
    }
    return answer.text();
}

QString responseMessage(const HttpFailure& failure)
{
    return failure.response() ? messageOf(failure.response()->data) : QString();
}

// A read that failed in the client: no answer or a time-out needs the ERP online; any other
// status is the ERP's refusal.
[[noreturn]] void throwReadFailure(const HttpFailure& failure)
{
    const std::optional<int> status = failure.statusCode();
    // 408 counts as no answer even though a response exists, because it reports a time-out and not
    // a decision about the request.
    if (!failure.response() || !status || *status == 408) throw DebtorPaymentRequiresOnlineException();
    throw DebtorPaymentRejectedException(responseMessage(failure), status);
}

// Catches a refusal that arrives with a successful HTTP status. Only the JSON boolean false
// counts; a missing "success" or the text "false" passes, and the caller's field checks then
// decide.
void refuseUnsuccessful(const Json& body)
{
    if (!body.is_object()) return;
    const Json* success = ErpAnswer::find(body, "success", reading());
    if (success != nullptr && success->is_boolean() && !success->get<bool>()) {
        throw DebtorPaymentRejectedException(messageOf(body), std::nullopt);
    }
}

// The client and the request are taken by value because a coroutine's frame keeps its value
// parameters alive while it waits for the answer. The result has passed the refusal check but may
// still be something other than an object.
QCoro::Task<Json> read(std::shared_ptr<HttpClient> client, HttpRequest request)
{
    std::optional<HttpResponse> response;
    try {
        response = co_await client->send(std::move(request));
    } catch (const HttpFailure& failure) {
        // Does not return, so the response is set whenever the code after the try block runs.
        throwReadFailure(failure);
    }
    refuseUnsuccessful(response->data);
    co_return std::move(response->data);
}

QString firstLetterUpper(const QString& text)
{
    // A character outside the basic plane takes two UTF-16 units. Cutting after the first would
    // leave half a character in front of the mask.
    const qsizetype length = text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate() ? 2 : 1;
    return text.left(length).toUpper();
}

// A name as the ERP lists a debtor: a hint only. "H1|name|..." of exactly three parts is masked
// from its middle part; any other "H1|" text reveals nothing at all.
QString maskedName(const QString& name)
{
    if (name.isEmpty()) return QString();
    QString source = name;
    // "H1|anna|x" gives "A***". "H1|anna" has two parts and "H1| |x" a blank middle, so both give
    // "***".
    if (name.startsWith(QLatin1String("H1|"))) {
        const QStringList parts = name.split(QLatin1Char('|'));
        if (parts.size() != 3 || parts.at(1).trimmed().isEmpty()) return QStringLiteral("***");
        source = parts.at(1).trimmed();
    }
    return firstLetterUpper(source) + QStringLiteral("***");
}

// Builds a customer whose names are already masked, so callers do not see the full first, middle
// or last name. A bad id or an unreadable amount throws, which fails the whole search and not just
// this row.
LocalCustomer debtorOf(const ErpAnswer& item)
{
    LocalCustomer customer;
    const QString company = textOf(item["company"]);
    // A plain company name is shown in full; only one in the "H1|" form is masked.
    customer.company = company.startsWith(QLatin1String("H1|")) ? maskedName(company) : company;
    customer.firstName = maskedName(textOf(item["firstName"]));
    const QString middleName = maskedName(textOf(item["middleName"]));
    customer.surname = maskedName(textOf(item["surname"]));
    customer.customerNo = textOf(item["customerNo"]);
    // The display name is the company if there is one, else the masked names that are present,
    // else the customer number. Without a company, "anna" and "botha" with no middle name give
    // "A*** B***".
    if (!customer.company.isEmpty()) {
        customer.displayName = customer.company;
    } else {
        QStringList names;
        for (const QString& name : {customer.firstName, middleName, customer.surname}) {
            if (!name.isEmpty()) names.append(name);
        }
        customer.displayName = names.isEmpty() ? customer.customerNo : names.join(QLatin1Char(' '));
    }
    customer.id = identifierOf(item["id"]);
    customer.email = textOf(item["email"]);
    customer.cell = textOf(item["cell"]);
    customer.phone = textOf(item["phone"]);
    customer.withoutVat = item["withoutVat"].boolean();
    customer.cashOnly = item["cashOnly"].boolean();
    // Absent and unreadable are different cases: a missing balance or credit limit becomes a zero
    // Decimal, a malformed one throws.
    customer.balance = item["balance"].isMissing() ? Decimal() : amountOf(item["balance"]);
    customer.creditLimit = item["creditLimit"].isMissing() ? Decimal() : amountOf(item["creditLimit"]);
    customer.discountPercentage = Decimal();
    customer.type = QStringLiteral("DEBTOR");
    return customer;
}

QString customerPath(qint64 customerId, const QString& rest)
{
    return customersPath + QString::number(customerId) + rest;
}

// An exact decimal as a JSON number: an integer when its text has no decimal point.
Json numberJson(const Decimal& value)
{
    const std::string text = value.toString();
    // The text "250" is sent as the integer 250, and "250.5" as the double 250.5.
    if (text.find('.') == std::string::npos) return std::stoll(text);
    return std::stod(text);
}

// Shared by the check before sending and the check of the receipt, so both compare against the
// same total. No tenders give a zero Decimal.
Decimal sumOfTenders(const DebtorPaymentCommand& command)
{
    Decimal sum;
    for (const LocalSalePayment& payment : command.payments)
        sum = sum + payment.amount;
    return sum;
}

// 12.34 equals its own truncation and passes; 12.345 truncates to 12.34 and does not.
bool hasAtMostTwoDecimals(const Decimal& value)
{
    return value.truncated(2) == value;
}

} // namespace

QCoro::Task<DebtorPaymentCurrency> HttpDebtorPaymentGateway::loadDefaultCurrency()
{
    const Json body = co_await read(client_.sharedClient(), HttpRequest::get(defaultCurrencyPath));
    const ErpAnswer currency(objectOf(ErpAnswer(body, reading())["currency"]), reading());
    const Decimal rate = amountOf(currency["forexRate"]);
    const QString code = textOf(currency["code"]);
    // A rate of zero or below would make the converted quantities of a payment meaningless, so it
    // is refused while loading.
    if (rate.signum() <= 0 || code.isEmpty()) fail("Invalid default currency.");
    co_return DebtorPaymentCurrency{identifierOf(currency["id"]), code, rate};
}

QCoro::Task<QList<LocalCustomer>> HttpDebtorPaymentGateway::searchDebtors(QString query)
{
    const QString trimmed = query.trimmed();
    // A blank query returns an empty list without calling the ERP.
    if (trimmed.isEmpty()) co_return QList<LocalCustomer>();
    HttpRequest request = HttpRequest::get(customerSearchPath);
    request.query.addQueryItem(QStringLiteral("q"), trimmed);
    request.query.addQueryItem(QStringLiteral("pageSize"), pageSize);
    const Json body = co_await read(client_.sharedClient(), std::move(request));
    QList<LocalCustomer> debtors;
    for (const ErpAnswer& item : listOf(ErpAnswer(body, reading())["items"]))
        debtors.append(debtorOf(item));
    co_return debtors;
}

// Reads the customer's unpaid invoices. The ids and balances given here are of the kind
// checkCommand() later demands in an allocation, though a zero or negative balance is let through
// at this point.
QCoro::Task<QList<DebtorInvoiceSummary>> HttpDebtorPaymentGateway::loadDebtorInvoices(qint64 customerId)
{
    if (customerId < 1) throw InvalidDebtorPaymentException();
    const Json body = co_await read(client_.sharedClient(),
                                    HttpRequest::get(customerPath(customerId, QStringLiteral("/unpaid-invoices"))));
    QList<DebtorInvoiceSummary> invoices;
    for (const ErpAnswer& item : listOf(ErpAnswer(body, reading())["items"])) {
        DebtorInvoiceSummary invoice;
        invoice.invoiceHeaderId = identifierOf(item["invoiceHeaderId"]);
        invoice.invoiceNo = textOf(item["invoiceNo"]);
        invoice.invoiceDate = dateTimeOf(item["invoiceDate"]);
        invoice.balance = amountOf(item["balance"]);
        bool ok = false;
        // The branch is optional: if the text is not a number, the field keeps its default and the
        // invoice is still listed.
        const qlonglong branch = item["branchId"].text().toLongLong(&ok);
        if (ok) invoice.branchId = branch;
        amountOf(item["totalAt"]); // must be readable, though the page does not show it
        invoices.append(invoice);
    }
    co_return invoices;
}

QCoro::Task<QList<DebtorPaymentHistoryItem>> HttpDebtorPaymentGateway::loadPaymentHistory(qint64 customerId)
{
    if (customerId < 1) throw InvalidDebtorPaymentException();
    HttpRequest request = HttpRequest::get(customerPath(customerId, QStringLiteral("/payments")));
    request.query.addQueryItem(QStringLiteral("limit"), pageSize);
    const Json body = co_await read(client_.sharedClient(), std::move(request));
    QList<DebtorPaymentHistoryItem> history;
    for (const ErpAnswer& item : listOf(ErpAnswer(body, reading())["items"])) {
        history.append(DebtorPaymentHistoryItem{textOf(item["paymentNumber"]), dateTimeOf(item["postedAt"]),
                                                amountOf(item["totalPaid"]), textOf(item["paymentMethods"])});
    }
    co_return history;
}

// Loads one receipt and returns it only if it carries the customer and number that were asked for.
// The number is trimmed once and that form is used for both the path and the comparison.
QCoro::Task<DebtorPaymentReceipt> HttpDebtorPaymentGateway::loadReceipt(qint64 customerId, QString paymentNumber)
{
    const QString number = paymentNumber.trimmed();
    if (customerId < 1 || number.isEmpty()) throw InvalidDebtorPaymentException();
    // Percent-encoding keeps the number within one path segment: "A/12" becomes "A%2F12" and does
    // not open a new segment.
    const QString path = customerPath(customerId, QStringLiteral("/payments/")) +
                         QString::fromLatin1(QUrl::toPercentEncoding(number)) + QStringLiteral("/receipt");
    const Json body = co_await read(client_.sharedClient(), HttpRequest::get(path));
    const DebtorPaymentReceipt receipt =
        DebtorPaymentReceipt::fromJson(objectOf(ErpAnswer(body, reading())["receipt"]));
    // The number asked for is not empty here, so a receipt without a number cannot match it.
    if (receipt.customerId != customerId || receipt.paymentNumber.value_or(QString()) != number) {
        throw DebtorPaymentRejectedException(QStringLiteral("Receipt identity mismatch."), std::nullopt);
    }
    co_return receipt;
}

// Completes without a value when the supervisor is confirmed and otherwise throws, translating the
// shared authoriser's failures into those of debtor payments.
QCoro::Task<void> HttpDebtorPaymentGateway::authorise(QString supervisorCode)
{
    try {
        co_await ErpSupervisorAuthoriser(client_.client())
            .confirm(std::move(supervisorCode), PosFunction::debtorPayment, ErpSupervisorRules::debtorPayments());
    } catch (const HttpFailure& failure) {
        throwReadFailure(failure);
    } catch (const ErpSupervisorRefusedException& refusal) {
        // The first two cases leave by throwing, so neither falls into the next. Other reasons go
        // on to the rejection below.
        switch (refusal.reason()) {
        case ErpSupervisorRefusal::blankCode:
            throw InvalidDebtorPaymentException();
        case ErpSupervisorRefusal::unreadableAnswer:
            fail("Expected an object.");
        default:
            break;
        }
        // As every answer of the ERP: what it said, else the answer itself.
        throw DebtorPaymentRejectedException(refusal.message().isEmpty() ? refusal.answer() : refusal.message(),
                                             refusal.statusCode());
    }
}

// Runs before anything is sent, so a failure here means for certain that no payment was made. Its
// rules cover the tenders, the allocations and how the two fit together.
void HttpDebtorPaymentGateway::checkCommand(const DebtorPaymentCommand& command)
{
    const auto require = [](bool condition) {
        if (!condition) throw InvalidDebtorPaymentException();
    };
    require(command.customerId > 0);
    require(!command.allocations.isEmpty());
    require(!command.payments.isEmpty());
    // Tests the code in the form paymentBody() sends, so a code that reduces to nothing is stopped
    // here.
    require(!ErpSupervisorAuthoriser::codeOf(command.authorisationCode).isEmpty());
    require(!command.shift.shiftNo.trimmed().isEmpty());
    require(command.currencyId > 0);
    // Tests the rate after rounding, since the rounded rate is what is sent. 0.0000004 is above
    // zero but rounds to 0.000000 and is refused.
    require(command.rate.roundedHalfAwayFromZero(6).signum() > 0);
    Decimal balances;
    QSet<qint64> invoiceIds;
    for (const DebtorAllocation& allocation : command.allocations) {
        require(allocation.invoiceHeaderId >= 1 && allocation.balance.signum() > 0);
        balances = balances + allocation.balance;
    }
    for (const LocalSalePayment& payment : command.payments) {
        require(payment.payType.id > 0 && !payment.payType.code.trimmed().isEmpty());
        // Refusing a third decimal here means that the rounding to cents in paymentBody() cannot
        // change the amount the cashier entered.
        require(payment.amount.signum() > 0 && hasAtMostTwoDecimals(payment.amount));
    }
    for (const DebtorAllocation& allocation : command.allocations) {
        // The balances were summed above with duplicates included. An invoice listed twice would
        // raise the limit tested at the end, so it is refused.
        require(!invoiceIds.contains(allocation.invoiceHeaderId));
        invoiceIds.insert(allocation.invoiceHeaderId);
    }
    if (command.allocations.size() > 1) {
        // A warrant or a purchase voucher pays one invoice only.
        for (const LocalSalePayment& payment : command.payments) {
            // Compared in the trimmed upper-case form that paymentBody() sends, so " war " is
            // caught too.
            const QString code = payment.payType.code.trimmed().toUpper();
            require(code != QLatin1String("WAR") && code != QLatin1String("PCH"));
        }
    }
    // Paying less than the selected balances is allowed, paying more is not. With balances of
    // 60.00 and 40.00, tenders of 80.00 pass and tenders of 100.01 fail.
    require(sumOfTenders(command).roundedHalfAwayFromZero(2) <= balances.roundedHalfAwayFromZero(2));
}

Json HttpDebtorPaymentGateway::paymentBody(const DebtorPaymentCommand& command)
{
    Json invoiceIds = Json::array();
    QSet<qint64> seen;
    for (const DebtorAllocation& allocation : command.allocations) {
        // checkCommand() refuses duplicates, but this method can be called without it, so each id
        // is written once here as well, in the order of first appearance.
        if (seen.contains(allocation.invoiceHeaderId)) continue;
        seen.insert(allocation.invoiceHeaderId);
        invoiceIds.push_back(allocation.invoiceHeaderId);
    }
    // Rounded once and used for both the sent rate and the quantity, so that the ERP can reproduce
    // one from the other.
    const Decimal rate = command.rate.roundedHalfAwayFromZero(6);
    Json payments = Json::array();
    for (const LocalSalePayment& payment : command.payments) {
        QString reference = payment.reference.trimmed();
        // A typed reference wins; the card transaction's id fills in only when that is blank.
        if (reference.isEmpty() && payment.cardEvidence) reference = payment.cardEvidence->transactionId.trimmed();
        const QString creditNote = payment.creditNote ? payment.creditNote->number.trimmed() : QString();
        Json tender = Json::object();
        tender["payTypeId"] = payment.payType.id;
        tender["payType"] = payment.payType.code.trimmed().toUpper().toStdString();
        tender["amount"] = numberJson(payment.amount.roundedHalfAwayFromZero(2));
        // An empty text goes out as JSON null and the key stays, so the tenders all have the same
        // set of keys.
        tender["reference"] = reference.isEmpty() ? Json() : Json(reference.toStdString());
        tender["creditNoteNumber"] = creditNote.isEmpty() ? Json() : Json(creditNote.toStdString());
        tender["currCodeId"] = command.currencyId;
        tender["rate"] = numberJson(rate);
        // Uses the rounded rate: 100.00 at 0.054321 gives 5.4321.
        tender["currQty"] = numberJson((payment.amount * rate).roundedHalfAwayFromZero(6));
        payments.push_back(std::move(tender));
    }
    Json body = Json::object();
    body["customerId"] = command.customerId;
    body["invoiceHeaderIds"] = std::move(invoiceIds);
    body["authCode"] = ErpSupervisorAuthoriser::codeOf(command.authorisationCode).toStdString();
    body["shiftNo"] = command.shift.shiftNo.trimmed().toStdString();
    body["paymentDate"] = command.paymentDate.toString(Qt::ISODateWithMs).toStdString();
    body["payments"] = std::move(payments);
    return body;
}

// Proves that the receipt belongs to this payment: first its customer, terminal, shift and total,
// then the split of each line over the invoices.
void HttpDebtorPaymentGateway::checkPostedReceipt(const DebtorPaymentReceipt& receipt,
                                                  const DebtorPaymentCommand& command)
{
    // The shift number is compared trimmed, as it was sent, and the totals to the cent.
    if (receipt.customerId != command.customerId || receipt.terminalNo != command.terminal.terminalNo ||
        receipt.shiftNo != command.shift.shiftNo.trimmed() ||
        receipt.totalPaid.roundedHalfAwayFromZero(2) != sumOfTenders(command).roundedHalfAwayFromZero(2)) {
        fail("Posted receipt does not match the payment.");
    }
    QSet<qint64> sent;
    for (const DebtorAllocation& allocation : command.allocations)
        sent.insert(allocation.invoiceHeaderId);
    for (const DebtorPaymentReceiptLine& line : receipt.payments) {
        Decimal allocated;
        for (const DebtorPaymentReceiptAllocation& allocation : line.allocations) {
            // An allocation to an invoice that was not selected fails the receipt, whatever its
            // amount.
            if (!sent.contains(allocation.invoiceHeaderId)) fail("Posted allocation does not match selected invoices.");
            allocated = allocated + allocation.allocatedAmount;
        }
        // A line of 150.00 split as 100.00 and 50.00 passes; split as 100.00 and 49.99 it fails.
        if (allocated.roundedHalfAwayFromZero(2) != line.amount.roundedHalfAwayFromZero(2)) {
            fail("Posted allocation does not match selected invoices.");
        }
    }
}

// Tells three endings apart: a matching receipt, a definite refusal, and an unknown outcome. A
// caller may treat only the refusal as proof that nothing was booked.
QCoro::Task<DebtorPaymentReceipt> HttpDebtorPaymentGateway::postPayment(DebtorPaymentCommand command)
{
    checkCommand(command);
    HttpRequest request = HttpRequest::post(payPath, paymentBody(command));
    // The key comes from the command and is not made here, so posting the same command again
    // carries the same key.
    request.headers.set("Idempotency-Key", command.transactionUuid.trimmed().toUtf8());

    std::optional<HttpResponse> response;
    bool unknown = false;
    try {
        response = co_await client_.client().send(std::move(request));
    } catch (const HttpFailure& failure) {
        const std::optional<int> status = failure.response() ? failure.statusCode() : std::nullopt;
        // A status from 400 to 499 is a definite no, except 408, after which the ERP may still
        // have handled the request. 500 and above are left as unknown for the same reason.
        if (status && *status >= 400 && *status <= 499 && *status != 408) {
            throw DebtorPaymentRejectedException(responseMessage(failure), status);
        }
        unknown = true;
    } catch (const std::exception&) {
        // Other standard exceptions also count as unknown, because they may come after the request
        // has left.
        unknown = true;
    }
    if (unknown) throw DebtorPaymentOutcomeUnknownException();

    const Json& body = response->data;
    if (!body.is_object()) throw DebtorPaymentOutcomeUnknownException();
    // Stands outside the try block below on purpose: inside it, the refusal would be caught and
    // turned into an unknown outcome.
    refuseUnsuccessful(body);
    try {
        const DebtorPaymentReceipt receipt =
            DebtorPaymentReceipt::fromJson(objectOf(ErpAnswer(body, reading())["receipt"]));
        checkPostedReceipt(receipt, command);
        co_return receipt;
    } catch (const std::exception&) {
        // The ERP answered, but not with this payment's receipt: it may hold the payment anyway.
    }
    throw DebtorPaymentOutcomeUnknownException();
}

// Reads one invoice's present balance by number. The result carries the number as the ERP spells
// it, not as it was typed.
QCoro::Task<DebtorInvoiceBalance> HttpDebtorPaymentGateway::readInvoiceBalance(QString invoiceNo)
{
    const QString asked = invoiceNo.trimmed();
    if (asked.isEmpty()) throw InvalidDebtorPaymentException();
    HttpRequest request = HttpRequest::get(invoiceByNumberPath);
    request.query.addQueryItem(QStringLiteral("invoiceNo"), asked);
    const Json body = co_await read(client_.sharedClient(), std::move(request));
    // Only the header's own fields are read with the loose key match; "header" itself is looked up
    // with the usual reading.
    const ErpAnswer header(objectOf(ErpAnswer(body, reading())["header"]), looseReading());
    const QString number = textOf(header["invoiceNo"]);
    const Decimal balance = amountOf(header["balance"]);
    const ErpAnswer paid = header["paid"];
    // The number may differ in case, and a balance of zero is fine. "paid" has to be a real JSON
    // boolean, so the text "true" is refused.
    if (number.toUpper() != asked.toUpper() || balance.signum() < 0 || paid.isMissing() || !paid.get()->is_boolean()) {
        throw DebtorPaymentRejectedException(QStringLiteral("Invalid invoice balance snapshot."), std::nullopt);
    }
    // The value is not used, but an invoice without a valid id is refused.
    identifierOf(header["id"]);
    co_return DebtorInvoiceBalance{number, identifierOf(header["branchId"]), identifierOf(header["customerId"]),
                                   balance, paid.get()->get<bool>()};
}

} // namespace valtora
