/*
 * Rebuilds a sales receipt from an invoice or gift invoice payload and hands it to
 * ReceiptPdfBuilder. receiptDocument folds the payload and header, then fills one ReceiptDocument
 * through helpers for the configuration, customer, lines and payments; build renders that
 * document. The gift flag steers these steps: a gift invoice has its prices, totals, payments, VAT
 * and customer contact details left unread. Stored VAT, discount and line totals go in as
 * overrides beside the lines. Amounts that cannot be read fail the job, while ids and flags fall
 * back to defaults.
 */
#include "features/reprints/data/receipt_reprint_pdf_builder.h"

#include "features/reprints/data/reprint_payload_keys.h"
#include "features/sales/data/receipts/receipt_pdf_builder.h"

#include <QHash>
#include <QStringList>

namespace valtora {

namespace receipt_reprint_pdf_builder {

// The strict reader for money and quantities: text that cannot be parsed fails the whole job, so
// no damaged amount is quietly replaced by a default.
Decimal decimal(const ReprintPayload* value)
{
    const std::optional<Decimal> read = Decimal::parseLenient(reprint_payload::text(value).toStdString());
    if (!read) reprint_payload::invalid();
    return *read;
}

// Only an absent or null value counts as missing. One that is present but unreadable still fails
// in decimal, so a caller's value_or cannot hide it.
std::optional<Decimal> optionalDecimal(const ReprintPayload* value)
{
    if (reprint_payload::absentOrNull(value)) return std::nullopt;
    return decimal(value);
}

// The lenient reader for ids and numbers of record: text that is not a whole number in the 64-bit
// range, such as "12.5" or "A7", gives 0 instead of failing the job.
qint64 integer(const ReprintPayload* value)
{
    bool ok = false;
    const qint64 read = reprint_payload::text(value).toLongLong(&ok);
    return ok ? read : 0;
}

// Three answers: true, false or not stated. Texts other than true, false, 1 and 0, such as "yes",
// count as not stated, and the caller then derives the answer or takes its default.
std::optional<bool> boolean(const ReprintPayload* value)
{
    const QString read = reprint_payload::text(value).toLower();
    if (read == QLatin1String("true") || read == QLatin1String("1")) return true;
    if (read == QLatin1String("false") || read == QLatin1String("0")) return false;
    return std::nullopt;
}

// A name that starts with "H1|" is never printed as it stands. With exactly three parts it is cut
// to the first letter of the second and three stars: "H1|anna|x" gives "A***". With another number
// of parts, or an empty second part, the name is left blank. Other names pass unchanged.
QString customerName(const ReprintPayload* value)
{
    const QString read = reprint_payload::text(value);
    if (!read.startsWith(QLatin1String("H1|"))) return read;
    const QStringList parts = read.split(QLatin1Char('|'));
    if (parts.size() != 3 || parts[1].isEmpty()) return {};
    return parts[1].left(1).toUpper() + QStringLiteral("***");
}

// Unlike customerName, a value that starts with "H1|" is left blank here, not shortened to an
// initial.
QString passengerName(const ReprintPayload* value)
{
    const QString read = reprint_payload::text(value);
    return read.startsWith(QLatin1String("H1|")) ? QString() : read;
}

// Takes the logo as raw bytes or as Base64 text. A logo that is empty or cannot be decoded is left
// out; it does not stop the receipt.
std::optional<QByteArray> logo(const ReprintPayload* value)
{
    if (reprint_payload::absentOrNull(value)) return std::nullopt;
    if (value->is_binary()) {
        const auto& bytes = value->get_binary();
        if (bytes.empty()) return std::nullopt;
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
    const QString read = reprint_payload::text(value);
    if (read.isEmpty()) return std::nullopt;
    // A data URI carries its Base64 after the last comma; plain Base64 has none.
    const QString encoded = read.mid(read.lastIndexOf(QLatin1Char(',')) + 1).trimmed();
    // Decoding stops at the first wrong character, so damaged text gives no logo instead of broken
    // image bytes.
    const auto decoded = QByteArray::fromBase64Encoding(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
    return decoded.decoded;
}

ReprintPayload map(const ReprintPayload* value)
{
    return reprint_payload::map(value);
}

QList<ReprintPayload> rows(const ReprintPayload* value)
{
    return reprint_payload::rows(value);
}

// The sum counts only when every line states its discount: 5.00 and 2.50 give 7.50, but if the
// second line has none the answer is no value, not 5.00. A partial sum would pass for the discount
// of the whole sale.
std::optional<Decimal> storedDiscount(const QList<ReprintPayload>& lines)
{
    Decimal sum;
    for (const ReprintPayload& line : lines) {
        const ReprintPayload* discount = reprint_payload::entry(line, "linediscount");
        if (reprint_payload::absentOrNull(discount)) return std::nullopt;
        sum = sum + decimal(discount);
    }
    return sum;
}

} // namespace receipt_reprint_pdf_builder

namespace {

using namespace receipt_reprint_pdf_builder;
using reprint_payload::entry;
using reprint_payload::textAt;

// The whole text must match, in any letter case. An empty or unknown mode counts as an invoice.
LocalTransactionKind documentKind(const QString& saleMode)
{
    const QString mode = saleMode.toUpper();
    for (const char* layby : {"LAYBY", "LAY-BY", "LB", "LAY", "LBY"})
        if (mode == QLatin1String(layby)) return LocalTransactionKind::layby;
    for (const char* debtor : {"DEBTOR", "DRS"})
        if (mode == QLatin1String(debtor)) return LocalTransactionKind::debtor;
    for (const char* quotation : {"QUOTATION", "QUOTE", "QUO", "QOT"})
        if (mode == QLatin1String(quotation)) return LocalTransactionKind::quotation;
    return LocalTransactionKind::invoice;
}

QString joinedNonEmpty(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty()) kept.append(part);
    return kept.join(QLatin1Char(' '));
}

TerminalSalesConfiguration configurationOf(const ReprintPayload& payload, const ReprintPayload& header, bool gift)
{
    TerminalSalesConfiguration c;
    c.branchId = integer(entry(header, "branchid"));
    c.branchCode = textAt(header, "branchcode");
    c.branchName = textAt(header, "branchname");
    const std::optional<bool> vatBranch = boolean(entry(header, "vatbranch"));
    // A stated flag wins. Otherwise the branch counts as a VAT branch when the header's VAT is not
    // zero. The gift test stands first so that the VAT of a gift invoice is not even read, and an
    // unreadable one cannot fail it.
    c.vatBranch = vatBranch ? *vatBranch : !gift && !decimal(entry(header, "vat")).isZero();
    c.terminalNo = integer(entry(header, "terminalno"));
    // From here to useSalesperson only the printer name comes from the payload; the other values
    // are fixed.
    c.priceList = 1;
    c.useRfid = false;
    const QString printer = textAt(payload, "printernamecontains");
    // Set only when a name was given, so that an absent name does not become an empty one.
    if (!printer.isEmpty()) c.slipPrinter = printer;
    c.currencyId = 0;
    c.useLayby = false;
    c.useDebtor = false;
    c.useRefund = true;
    c.useSalesperson = false;
    c.branchAddress = textAt(header, "branchaddress");
    c.branchCity = textAt(header, "branchcity");
    c.branchState = textAt(header, "branchstate");
    c.branchCountry = textAt(header, "branchcountry");
    c.branchPostalCode = textAt(header, "branchpostalcode");
    c.branchPhone = textAt(header, "branchphone");
    c.branchEmail = textAt(header, "branchemail");
    c.branchInternetSite = textAt(header, "branchinternetsite");
    c.companyVatNo = textAt(header, "companyvatno");
    c.companyCrn = textAt(header, "companycrn");
    c.branchMessage = textAt(header, "branchmessage");
    c.branchCondition = textAt(header, "branchcondition");
    c.branchLogo = logo(entry(header, "branchlogo"));
    c.invoiceCopies = 1;
    return c;
}

// The names come in already passed through customerName, so this function never sees the header's
// first name and surname as sent.
LocalCustomer customerOf(const ReprintPayload& header, bool gift, const QString& firstName, const QString& surname)
{
    LocalCustomer customer;
    customer.id = integer(entry(header, "customerid"));
    customer.displayName = textAt(header, "customername");
    // Trimming removes the blank left over when only one of the two names is there.
    if (customer.displayName.isEmpty()) customer.displayName = (firstName + QLatin1Char(' ') + surname).trimmed();
    customer.firstName = firstName;
    customer.surname = surname;
    // The customer's number, contact details, tax numbers and passport stay empty on a gift
    // invoice, so they cannot reach its paper.
    if (!gift) {
        customer.customerNo = textAt(header, "customerno");
        customer.company = textAt(header, "customercompany");
        customer.email = textAt(header, "customeremail");
        customer.cell = textAt(header, "customercell");
        customer.phone = textAt(header, "customerphone");
        customer.address = textAt(header, "customeraddress");
        customer.city = textAt(header, "customercity");
        customer.state = textAt(header, "customerstate");
        customer.country = textAt(header, "customercountry");
        customer.postalCode = textAt(header, "customerpostalcode");
        customer.vatNo = textAt(header, "customervatno");
        customer.crn = textAt(header, "customercrn");
        customer.receiptPassportNumber = textAt(header, "customerpassport");
    }
    customer.type = textAt(header, "customertype");
    customer.cashOnly = boolean(entry(header, "customercashonly")).value_or(false);
    customer.withoutVat = boolean(entry(header, "customerwithoutvat")).value_or(false);
    // Set to zero, not read from the payload; the discount that was given arrives through the line
    // prices and the document's discount.
    customer.discountPercentage = Decimal();
    customer.balance = Decimal();
    customer.creditLimit = Decimal();
    return customer;
}

LocalSaleLine lineOf(const ReprintPayload& row, bool gift)
{
    LocalSaleLine line;
    line.quantity = decimal(entry(row, "quantity"));
    LocalSaleProduct& product = line.product;
    // For a gift invoice no price field is read, so a payload without prices is accepted and the
    // line keeps its default price.
    if (!gift) {
        line.unitPrice = decimal(entry(row, "price"));
        const Decimal discount = optionalDecimal(entry(row, "linediscount")).value_or(Decimal());
        const std::optional<Decimal> basePrice = optionalDecimal(entry(row, "baseprice"));
        if (basePrice) {
            product.basePrice = *basePrice;
        } else if (line.quantity.isZero()) {
            // Without a quantity the discount cannot be shared out per unit, and dividing by zero
            // must be avoided, so the price charged serves as the base price.
            product.basePrice = line.unitPrice;
        } else {
            // Rebuilds the price before discount by adding each unit's share of the line discount:
            // a price of 90 with a discount of 20 on 2 units gives 90 + 10 = 100.
            product.basePrice = line.unitPrice + discount.divideExactOrCut(line.quantity, 12);
        }
        product.vatPercentage = optionalDecimal(entry(row, "vatpercentage")).value_or(Decimal());
    }
    product.price = line.unitPrice;
    product.id = integer(entry(row, "productid"));
    product.ean = textAt(row, "ean");
    product.description = textAt(row, "description");
    // These four flags are the same for every line, whatever the row says.
    product.weighted = false;
    product.decimalQuantity = true;
    product.manualPricing = false;
    product.inventory = true;
    line.discountPercentage = Decimal();
    const QString boeRef = textAt(row, "boeref");
    if (!boeRef.isEmpty()) line.boeRef = boeRef;
    if (!reprint_payload::absentOrNull(entry(row, "boeline"))) line.boeLine = integer(entry(row, "boeline"));
    return line;
}

LocalSalePayment paymentOf(const ReprintPayload& row)
{
    LocalSalePayment payment;
    payment.payType.id = integer(entry(row, "paytypeid"));
    payment.payType.code = textAt(row, "code");
    payment.payType.description = textAt(row, "description");
    const QString code = payment.payType.code.toUpper();
    // Cash is told by the code alone, CA or CASH in any letter case; the description has no say.
    payment.payType.isCash = code == QLatin1String("CA") || code == QLatin1String("CASH");
    payment.amount = decimal(entry(row, "amount"));
    payment.reference = textAt(row, "reference");
    return payment;
}

// The receipt's captions by their field names; a key the map lacks prints as the key.
ReceiptLabels receiptLabelsOf(const ReprintLabels& labels)
{
    QHash<QString, QString> texts;
    // The field names come from a default ReceiptLabels, so a caption added to that map is looked
    // up here without a change to this function.
    const QHash<QString, QString> fields = ReceiptLabels().toMap();
    for (auto it = fields.begin(); it != fields.end(); ++it)
        texts.insert(it.key(), labels.text(it.key()));
    return ReceiptLabels::fromMap(texts, ReceiptLabels());
}

} // namespace

// Reads the whole payload into the document without rendering anything. Other kinds are turned
// away first, since the choices below know only invoice and gift invoice.
ReceiptDocument ReceiptReprintPdfBuilder::receiptDocument(const ReprintJob& job, const ReprintLabels& labels)
{
    if (job.kind != ReprintKind::invoice && job.kind != ReprintKind::giftInvoice)
        failReprint(ReprintFailure::invalidPayload);
    const bool gift = job.kind == ReprintKind::giftInvoice;
    const ReprintPayload payload = map(&job.payload);
    const ReprintPayload header = map(entry(payload, "header"));

    QString number;
    // The gift note number is used unless it is absent or null. One that is present but empty does
    // not fall back to the invoice number, and the job fails on the next check.
    if (gift && !reprint_payload::absentOrNull(entry(header, "giftnoteno")))
        number = textAt(header, "giftnoteno");
    else
        number = textAt(header, "invoiceno");
    const std::optional<QDateTime> date = reprintrules::readDate(textAt(header, "date"));
    if (number.isEmpty() || !date) failReprint(ReprintFailure::invalidPayload);

    const QString firstName = customerName(entry(header, "customerfirstname"));
    const QString surname = customerName(entry(header, "customersurname"));
    const QString name = textAt(header, "customername");
    const std::optional<bool> declared = boolean(entry(header, "hascustomer"));
    // Without a stated flag, any name or a customer number is enough to count as a customer. A
    // stated false leaves the customer off even when the header holds names.
    const bool hasCustomer = declared ? *declared
                                      : !firstName.isEmpty() || !surname.isEmpty() || !name.isEmpty() ||
                                            !textAt(header, "customerno").isEmpty();
    bool dutyFree = false;
    if (!gift) {
        // One filled travel field is enough to make the receipt duty-free. A gift invoice never
        // becomes one, as the fields are not looked at.
        for (const char* key : {"flightnumber", "carrier", "gender", "seat", "destination", "passengerclass"})
            dutyFree = dutyFree || !textAt(header, key).isEmpty();
    }

    ReceiptDocument document;
    document.transaction.number = number;
    document.transaction.kind = documentKind(textAt(header, "salemodeatpost"));
    if (!gift) {
        // The total is required. A missing balance stays missing, while missing change becomes
        // zero.
        document.transaction.total = decimal(entry(header, "totalat"));
        document.transaction.balance = optionalDecimal(entry(header, "balance"));
        document.transaction.change = optionalDecimal(entry(header, "change")).value_or(Decimal());
    }
    document.configuration = configurationOf(payload, header, gift);
    document.loginName = textAt(header, "cashier");
    if (document.loginName.isEmpty()) {
        document.loginName = joinedNonEmpty({textAt(header, "employeefirstname"), textAt(header, "employeemiddlename"),
                                             textAt(header, "employeesurname")});
    }
    // Left unset when there is no customer, so the receipt can tell that from a customer with
    // empty fields.
    if (hasCustomer) document.customer = customerOf(header, gift, firstName, surname);

    const QList<ReprintPayload> lineRows = rows(entry(payload, "lines"));
    for (const ReprintPayload& row : lineRows)
        document.lines.append(lineOf(row, gift));
    if (!gift) {
        for (const ReprintPayload& row : rows(entry(payload, "payments")))
            document.payments.append(paymentOf(row));
    }
    document.date = *date;
    document.labels = receiptLabelsOf(labels);
    // The paper itself says it is not the original.
    if (job.isCopy) document.copyMark = labels.text(QStringLiteral("copy"));

    if (dutyFree) {
        ReceiptDutyFreeDetails details;
        const ReprintPayload* passengerFirst = entry(header, "passengerfirstname");
        const ReprintPayload* passengerSurname = entry(header, "passengersurname");
        // The passenger's field is chosen as soon as the key exists, even if its value is null or
        // empty; the customer's name is used only when the key is absent. The raw header value
        // goes to passengerName, not the name already shortened for the customer.
        details.firstName = passengerName(passengerFirst ? passengerFirst : entry(header, "customerfirstname"));
        details.surname = passengerName(passengerSurname ? passengerSurname : entry(header, "customersurname"));
        details.passportNumber = textAt(header, "customerpassport");
        details.passengerClass = textAt(header, "passengerclass");
        details.gender = textAt(header, "gender");
        details.seat = textAt(header, "seat");
        details.destination = textAt(header, "destination");
        details.flightNumber = textAt(header, "flightnumber");
        details.carrier = textAt(header, "carrier");
        document.dutyFree = details;
    } else if (!gift) {
        // Passport and invoice address go here only on an ordinary invoice; a duty-free one
        // carries the passport in its own details.
        document.taxDetails = ReceiptTaxDetails{textAt(header, "customerpassport"), textAt(header, "invoiceaddress")};
    }

    if (!gift) {
        document.vatOverride = decimal(entry(header, "vat"));
        const std::optional<Decimal> headerDiscount = optionalDecimal(entry(header, "discount"));
        // The header's discount wins. Without it the lines are added up, and if one of them lacks
        // a discount no override is set.
        document.discountOverride = headerDiscount ? headerDiscount : storedDiscount(lineRows);
        QList<Decimal> totals;
        // Taken from the same rows in the same order as the lines, so total i belongs to line i.
        // Every row must have a readable total.
        for (const ReprintPayload& row : lineRows)
            totals.append(decimal(entry(row, "linetotalat")));
        document.lineTotals = totals;
    }
    // A receipt without lines is refused, whether the list was absent, null or empty.
    if (document.lines.isEmpty()) failReprint(ReprintFailure::invalidPayload);
    return document;
}

QCoro::Task<ReprintPdf> ReceiptReprintPdfBuilder::build(ReprintJob job, ReprintLabels labels)
{
    const ReceiptDocument document = receiptDocument(job, labels);
    const bool gift = job.kind == ReprintKind::giftInvoice;
    // Both calls get the same document and gift flag, so the page format belongs to the receipt
    // that was rendered. Passing different values to one of them would part the two.
    co_return ReprintPdf{ReceiptPdfBuilder::build(document, gift), ReceiptPdfBuilder::pageFormat(document, gift)};
}

} // namespace valtora
