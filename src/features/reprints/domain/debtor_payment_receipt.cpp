/*
 * Converts debtor payment receipts between JSON and a three-level structure of receipt, payment
 * lines and invoice allocations. Reading goes through small helpers that look up a key and turn
 * its value into a number, amount, time or text; required identifiers, amounts, lists and times
 * that do not fit throw, while descriptive texts are taken as they come. A receipt is read in two
 * passes: first the lines with their amounts, which are checked against the total, then the dates.
 * Writing mirrors the structure, with amounts as text and missing optional values as null, and a
 * receipt without a payment number can still derive one.
 */
#include "features/reprints/domain/debtor_payment_receipt.h"

#include "core/api/erp_answer.h"

#include <QRegularExpression>

#include <limits>
#include <string>

namespace valtora {

namespace {

using Json = nlohmann::ordered_json;

// Being noreturn, it lets callers use a value straight after their check, without a return on the
// failing branch.
[[noreturn]] void fail(const char* message)
{
    throw DebtorPaymentReceiptFormatError(message);
}

// The entry of exactly this key, or null.
const Json* entry(const Json& object, const char* key)
{
    return ErpAnswer::find(object, key, ErpAnswerReading::debtorPaymentReceipt());
}

// An absent entry becomes an answer built from the reading alone, so callers convert present and
// absent values along one path.
ErpAnswer answer(const Json* value)
{
    const ErpAnswerReading reading = ErpAnswerReading::debtorPaymentReceipt();
    return value ? ErpAnswer(*value, reading) : ErpAnswer(reading);
}

// An absent key and an explicit JSON null count as the same thing.
bool isMissing(const Json* value)
{
    return value == nullptr || value->is_null();
}

QString text(const Json* value)
{
    return answer(value).text();
}

// The value's text read as a decimal integer: a JSON integer or a text holding one. A real number
// such as 42.0 is not an integer, whatever its value.
std::optional<std::int64_t> readInteger(const Json* value)
{
    // Checked before the text is parsed, so that "not given" is settled without relying on what
    // text a null yields.
    if (isMissing(value)) return std::nullopt;
    bool ok = false;
    // A number beyond 64 bits clears ok as well, so it ends as none and not as a wrapped value.
    const qlonglong parsed = text(value).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return parsed;
}

// A decimal from a JSON number or a numeric text. Doubles are read through their shortest text, so
// 2.675 is the exact decimal 2.675 (and rounds to 2.68), not the binary fraction nearest to it.
std::optional<Decimal> readDecimal(const Json* value)
{
    return answer(value).decimal();
}

// Sets no limit on the sign: a zero or negative invoiceTotal passes here. Callers that need more
// check it themselves, as positiveAmount does.
Decimal requiredDecimal(const Json& object, const char* key)
{
    const auto value = readDecimal(entry(object, key));
    if (!value) fail("Expected a decimal.");
    return *value;
}

// Zero is refused too, so a line amount, a rate or an allocated amount is above zero once read.
Decimal positiveAmount(const Json& object, const char* key)
{
    const Decimal value = requiredDecimal(object, key);
    if (value.signum() <= 0) fail("Expected a positive amount.");
    return value;
}

// Absent or null is none; anything else must read as a decimal.
std::optional<Decimal> optionalDecimal(const Json& object, const char* key)
{
    const Json* value = entry(object, key);
    if (isMissing(value)) return std::nullopt;
    const auto parsed = readDecimal(value);
    // A value that is present but unreadable must fail; returning none would make a damaged
    // balance look like one that was not given.
    if (!parsed) fail("Expected a decimal.");
    return parsed;
}

// Zero is accepted, unlike in positiveIdentifier: 0 passes and -1 fails. An absent or unreadable
// value fails as well.
std::int64_t nonnegativeIdentifier(const Json& object, const char* key)
{
    const auto value = readInteger(entry(object, key));
    if (!value || *value < 0) fail("Expected nonnegative identifier.");
    return *value;
}

std::int64_t positiveIdentifier(const Json& object, const char* key)
{
    const auto value = readInteger(entry(object, key));
    if (!value || *value <= 0) fail("Expected positive identifier.");
    return *value;
}

// Returns a reference into the given object, which must outlive its use. An empty list passes, so
// a line may have no allocations; the receipt itself refuses empty payments. Checking the elements
// here lets readLine and readAllocation look up keys without testing for an object again.
const Json& objectsList(const Json& object, const char* key)
{
    const Json* value = entry(object, key);
    if (value == nullptr || !value->is_array()) fail("Expected a list.");
    for (const Json& element : *value) {
        if (!element.is_object()) fail("Expected an object.");
    }
    return *value;
}

// A time of the record: the instant to the millisecond, and the microseconds beyond it.
struct RecordTime {
    QDateTime time;
    // From 0 to 999. A fraction of .123456 leaves 123 milliseconds in the time and 456 here.
    int microseconds = 0;
};

// An ISO-8601 date or date-time (a date alone, or a date and a time separated by T or a blank, with
// optional seconds, fraction and zone). A time with a zone or offset keeps it as written; a time
// without one is the till's local time and stays one, so it is written back without a zone. The
// fraction is kept to the microsecond: whole milliseconds in the time (cut, never rounded up into
// the next one, so the receipt's number keeps the millisecond it was posted in) and the rest apart.
RecordTime dateTime(const Json& object, const char* key)
{
    QString value = text(entry(object, key));
    RecordTime parsed;
    // Ten characters can only be a date alone, which becomes midnight local time. An invalid date,
    // or a text shorter than this, leaves the time invalid for the check at the end.
    if (value.size() == 10) {
        const QDate date = QDate::fromString(value, Qt::ISODate);
        if (date.isValid()) parsed.time = QDateTime(date, QTime(0, 0));
    } else if (value.size() > 10) {
        // The pattern below expects a T at this position, so a blank has to be replaced before
        // matching.
        if (value.at(10) == QLatin1Char(' ')) value[10] = QLatin1Char('T');
        // Matches only when more than three fraction digits follow the seconds. The first group
        // ends at the milliseconds, the second takes up to three further digits, and the rest are
        // matched so that they get dropped. A zone lies outside the match and stays in the text.
        static const QRegularExpression finerThanMilliseconds(
            QStringLiteral("^(.{10}T\\d\\d:\\d\\d:\\d\\d[.,]\\d{3})(\\d{1,3})\\d*"));
        const QRegularExpressionMatch finer = finerThanMilliseconds.match(value);
        if (finer.hasMatch()) {
            // The digits are padded on the right because they are decimal places: .1234 captures
            // "4", which means 400 microseconds, not 4.
            parsed.microseconds = finer.captured(2).leftJustified(3, QLatin1Char('0')).toInt();
            // Cuts the text to milliseconds before Qt parses it: 10:15:30.1239999+02:00 becomes
            // 10:15:30.123+02:00, with 999 microseconds kept apart.
            value.replace(finer.capturedStart(0), finer.capturedLength(0), finer.captured(1));
        }
        parsed.time = QDateTime::fromString(value, Qt::ISODateWithMs);
    }
    if (!parsed.time.isValid()) fail("Expected a date-time.");
    return parsed;
}

// Written as text and not as a JSON number, so the digits do not pass through a double;
// readDecimal accepts numeric text on the way back.
Json decimalJson(const Decimal& value)
{
    return value.toString();
}

// None becomes null, so the key stays in the output and optionalDecimal reads it as none again.
Json optionalDecimalJson(const std::optional<Decimal>& value)
{
    return value ? decimalJson(*value) : Json();
}

// Milliseconds always, microseconds only when there are any.
Json dateTimeJson(const QDateTime& value, int microseconds)
{
    QString written = value.toString(Qt::ISODateWithMs);
    if (microseconds != 0) {
        // The format writes exactly three digits after the point, so four places on from it is the
        // end of the milliseconds and the start of any zone. With 7 microseconds,
        // 10:15:30.123+02:00 becomes 10:15:30.123007+02:00; without the zero padding the 7 would
        // read as 700.
        const qsizetype fraction = written.indexOf(QLatin1Char('.'), written.indexOf(QLatin1Char('T')));
        written.insert(fraction + 4, QStringLiteral("%1").arg(microseconds, 3, 10, QLatin1Char('0')));
    }
    return written.toStdString();
}

Json textJson(const QString& value)
{
    return value.toStdString();
}

// The allocation without its invoice date, which a receipt reads after its totals are checked.
DebtorPaymentReceiptAllocation readAllocation(const Json& object)
{
    DebtorPaymentReceiptAllocation allocation;
    allocation.invoiceHeaderId = nonnegativeIdentifier(object, "invoiceHeaderId");
    allocation.invoiceNo = text(entry(object, "invoiceNo"));
    allocation.invoiceTotal = requiredDecimal(object, "invoiceTotal");
    // The optional amounts stay none when not given, which keeps an unknown balance apart from a
    // balance of zero.
    allocation.balanceBefore = optionalDecimal(object, "balanceBefore");
    allocation.allocatedAmount = positiveAmount(object, "allocatedAmount");
    allocation.remainingBalance = optionalDecimal(object, "remainingBalance");
    allocation.currencyQuantity = requiredDecimal(object, "currencyQuantity");
    allocation.vatAmount = optionalDecimal(object, "vatAmount");
    return allocation;
}

// The line without its allocations' dates.
DebtorPaymentReceiptLine readLine(const Json& object)
{
    DebtorPaymentReceiptLine line;
    line.payTypeId = nonnegativeIdentifier(object, "payTypeId");
    line.payType = text(entry(object, "payType"));
    line.amount = positiveAmount(object, "amount");
    line.reference = text(entry(object, "reference"));
    line.currCodeId = positiveIdentifier(object, "currCodeId");
    line.currencyCode = text(entry(object, "currencyCode"));
    line.currencyQuantity = requiredDecimal(object, "currencyQuantity");
    line.rate = positiveAmount(object, "rate");
    line.settlementDiscount = answer(entry(object, "settlementDiscount")).boolean();
    line.vatAmount = optionalDecimal(object, "vatAmount");
    // Keeps the order and number of the JSON elements; readInvoiceDates later pairs the two lists
    // by index.
    for (const Json& element : objectsList(object, "allocations"))
        line.allocations.append(readAllocation(element));
    return line;
}

void readInvoiceDate(DebtorPaymentReceiptAllocation& allocation, const Json& object)
{
    const RecordTime date = dateTime(object, "invoiceDate");
    allocation.invoiceDate = date.time;
    allocation.invoiceDateMicroseconds = date.microseconds;
}

// Reads the invoice dates of a line read by readLine from the same object.
void readInvoiceDates(DebtorPaymentReceiptLine& line, const Json& object)
{
    // readLine has already found this list and checked its elements, so the lookups by key and
    // index hold as long as the same object is passed.
    const Json& allocations = object.at("allocations");
    for (qsizetype j = 0; j < line.allocations.size(); ++j)
        readInvoiceDate(line.allocations[j], allocations.at(std::size_t(j)));
}

} // namespace

DebtorPaymentReceiptAllocation DebtorPaymentReceiptAllocation::fromJson(const nlohmann::ordered_json& json)
{
    if (!json.is_object()) fail("Expected an object.");
    DebtorPaymentReceiptAllocation allocation = readAllocation(json);
    readInvoiceDate(allocation, json);
    return allocation;
}

// The JSON type keeps insertion order, so the order of these assignments is the order of the keys
// in the output.
nlohmann::ordered_json DebtorPaymentReceiptAllocation::toJson() const
{
    Json item = Json::object();
    item["invoiceHeaderId"] = invoiceHeaderId;
    item["invoiceNo"] = textJson(invoiceNo);
    item["invoiceDate"] = dateTimeJson(invoiceDate, invoiceDateMicroseconds);
    item["invoiceTotal"] = decimalJson(invoiceTotal);
    item["balanceBefore"] = optionalDecimalJson(balanceBefore);
    item["allocatedAmount"] = decimalJson(allocatedAmount);
    item["remainingBalance"] = optionalDecimalJson(remainingBalance);
    item["currencyQuantity"] = decimalJson(currencyQuantity);
    item["vatAmount"] = optionalDecimalJson(vatAmount);
    return item;
}

DebtorPaymentReceiptLine DebtorPaymentReceiptLine::fromJson(const nlohmann::ordered_json& json)
{
    if (!json.is_object()) fail("Expected an object.");
    // The dates need the line's allocations to exist already, so readLine has to run first.
    DebtorPaymentReceiptLine line = readLine(json);
    readInvoiceDates(line, json);
    return line;
}

nlohmann::ordered_json DebtorPaymentReceiptLine::toJson() const
{
    Json list = Json::array();
    for (const DebtorPaymentReceiptAllocation& allocation : allocations)
        list.push_back(allocation.toJson());
    Json item = Json::object();
    item["payTypeId"] = payTypeId;
    item["payType"] = textJson(payType);
    item["amount"] = decimalJson(amount);
    item["reference"] = textJson(reference);
    item["currCodeId"] = currCodeId;
    item["currencyCode"] = textJson(currencyCode);
    item["currencyQuantity"] = decimalJson(currencyQuantity);
    item["rate"] = decimalJson(rate);
    item["settlementDiscount"] = settlementDiscount;
    item["vatAmount"] = optionalDecimalJson(vatAmount);
    item["allocations"] = std::move(list);
    return item;
}

// The order of the steps decides which error is reported: a receipt with both a wrong total and a
// bad date fails on the total.
DebtorPaymentReceipt DebtorPaymentReceipt::fromJson(const nlohmann::ordered_json& json)
{
    if (!json.is_object()) fail("Expected an object.");
    DebtorPaymentReceipt receipt;

    // Refers into the given JSON and is used again below to fetch the dates.
    const Json& lines = objectsList(json, "payments");
    for (const Json& line : lines)
        receipt.payments.append(readLine(line));
    receipt.customerId = positiveIdentifier(json, "customerId");
    receipt.totalPaid = requiredDecimal(json, "totalPaid");
    // Needed besides the sum check, because an empty list with a total of zero would match.
    if (receipt.payments.isEmpty() || receipt.totalPaid.signum() <= 0) {
        fail("Payment receipt has no positive payment.");
    }
    Decimal sum;
    for (const DebtorPaymentReceiptLine& line : receipt.payments)
        sum = sum + line.amount;
    // Only the finished sum is rounded, not the single amounts. Three lines of 3.335 add up to
    // 10.005 and round to 10.01; rounding each line first would give 10.02. Amounts are added as
    // they stand, without applying the line's rate.
    if (sum.roundedHalfAwayFromZero(2) != receipt.totalPaid.roundedHalfAwayFromZero(2)) {
        fail("Payment receipt total does not match.");
    }

    const RecordTime posted = dateTime(json, "postedAt");
    receipt.postedAt = posted.time;
    receipt.postedAtMicroseconds = posted.microseconds;
    for (qsizetype i = 0; i < receipt.payments.size(); ++i)
        readInvoiceDates(receipt.payments[i], lines.at(std::size_t(i)));
    // The terminal number does not decide whether a receipt is accepted: an absent, unreadable or
    // too large value becomes 0. The range is tested before the cast, so 3000000000 gives 0 and
    // not a truncated number.
    const auto terminal = readInteger(entry(json, "terminalNo"));
    receipt.terminalNo =
        terminal && *terminal >= std::numeric_limits<int>::min() && *terminal <= std::numeric_limits<int>::max()
            ? int(*terminal)
            : 0;
    receipt.balanceBeforePayment = optionalDecimal(json, "balanceBeforePayment");
    receipt.remainingBalance = optionalDecimal(json, "remainingBalance");

    const QString number = text(entry(json, "paymentNumber"));
    // An empty text leaves the number unset, which is what makes number() fall back to a derived
    // one.
    if (!number.isEmpty()) receipt.paymentNumber = number;
    receipt.authoriser = text(entry(json, "authoriser"));
    receipt.createdBy = text(entry(json, "createdBy"));
    receipt.shiftNo = text(entry(json, "shiftNo"));
    receipt.companyName = text(entry(json, "companyName"));
    receipt.companyAddress = text(entry(json, "companyAddress"));
    receipt.companyPhone = text(entry(json, "companyPhone"));
    receipt.companyEmail = text(entry(json, "companyEmail"));
    receipt.companyCrn = text(entry(json, "companyCrn"));
    receipt.companyVatNo = text(entry(json, "companyVatNo"));
    receipt.paymentBranchName = text(entry(json, "paymentBranchName"));
    receipt.customerNo = text(entry(json, "customerNo"));
    receipt.customerName = text(entry(json, "customerName"));
    receipt.customerAddress = text(entry(json, "customerAddress"));
    receipt.customerPhone = text(entry(json, "customerPhone"));
    receipt.customerEmail = text(entry(json, "customerEmail"));
    receipt.currencyCode = text(entry(json, "currencyCode"));
    return receipt;
}

nlohmann::ordered_json DebtorPaymentReceipt::toJson() const
{
    // This local list hides the member of the same name, hence the explicit this-> in the loop.
    Json payments = Json::array();
    for (const DebtorPaymentReceiptLine& line : this->payments)
        payments.push_back(line.toJson());

    Json json = Json::object();
    // Writes null when no number was given, not the derived one, so that reading the output back
    // still shows it as missing.
    json["paymentNumber"] = paymentNumber ? textJson(*paymentNumber) : Json();
    json["postedAt"] = dateTimeJson(postedAt, postedAtMicroseconds);
    json["authoriser"] = textJson(authoriser);
    json["createdBy"] = textJson(createdBy);
    json["terminalNo"] = terminalNo;
    json["shiftNo"] = textJson(shiftNo);
    json["companyName"] = textJson(companyName);
    json["companyAddress"] = textJson(companyAddress);
    json["companyPhone"] = textJson(companyPhone);
    json["companyEmail"] = textJson(companyEmail);
    json["companyCrn"] = textJson(companyCrn);
    json["companyVatNo"] = textJson(companyVatNo);
    json["paymentBranchName"] = textJson(paymentBranchName);
    json["customerId"] = customerId;
    json["customerNo"] = textJson(customerNo);
    json["customerName"] = textJson(customerName);
    json["customerAddress"] = textJson(customerAddress);
    json["customerPhone"] = textJson(customerPhone);
    json["customerEmail"] = textJson(customerEmail);
    json["currencyCode"] = textJson(currencyCode);
    json["balanceBeforePayment"] = optionalDecimalJson(balanceBeforePayment);
    // Written with its full decimals; the rounding to two places serves only the comparison in
    // fromJson.
    json["totalPaid"] = decimalJson(totalPaid);
    json["remainingBalance"] = optionalDecimalJson(remainingBalance);
    json["payments"] = std::move(payments);
    return json;
}

QString DebtorPaymentReceipt::number() const
{
    if (paymentNumber) return *paymentNumber;
    // Customer C17 posted 1500 milliseconds after the epoch gives DP-C17-1500. The separate
    // microseconds do not enter, and a posted time without a zone is counted in the machine's
    // local zone.
    return QStringLiteral("DP-") + customerNo + QLatin1Char('-') + QString::number(postedAt.toMSecsSinceEpoch());
}

} // namespace valtora
