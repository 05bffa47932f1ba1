// The demo's reprints at Rosebank: slip payloads in the shapes the terminal's reprint printer checks
// (a "header" with the kind's number key, "lines", "payments", "allocations", "reconciliation",
// "paymentBreakdown", the "sales" object), numbers as JSON numbers, dates as ISO-8601 text, and a
// debtor receipt record whose payment amounts add up to its total.

#include "erp_sim_reprints.h"

#include "../shift/shift_state.h"

#include <QJsonArray>
#include <QTimeZone>

#include <initializer_list>
#include <utility>

namespace valtora::erpsim {

namespace {

using Entries = std::initializer_list<std::pair<const char*, QJsonValue>>;

// Builds a JSON object from a brace list of key and value pairs, which lets the slip payloads
// below be written as nested literals. `insert` replaces, so if a key stands twice in the list the
// later value wins.
QJsonObject object(Entries entries)
{
    QJsonObject result;
    for (const auto& [key, value] : entries)
        result.insert(QLatin1String(key), value);
    return result;
}

// `base` with `more` added (a key of `more` replaces the same key of `base`).
QJsonObject merged(QJsonObject base, Entries more)
{
    // `base` is a copy, so the caller's object stays as it was and only the returned one carries
    // the added keys.
    for (const auto& [key, value] : more)
        base.insert(QLatin1String(key), value);
    return base;
}

// Rounded to cents, as the ERP keeps money.
double cents(double value)
{
    // `qRound64` gives whole cents, with halves going away from zero: 259.98 * 15 / 115 =
    // 33.9104... becomes 3391 and then 33.91. Sums and differences of such amounts go through here
    // again, since binary doubles pick up tiny remainders.
    return double(qRound64(value * 100)) / 100;
}

// Turns a literal into the QString that the JSON values hold.
QString text(const char* latin1)
{
    // Reads one byte as one character, so the literals passed in must stay plain ASCII or Latin-1.
    // A UTF-8 accent would come out as two wrong characters.
    return QString::fromLatin1(latin1);
}

// Rosebank (branch 1 of the demo catalogue) as the ERP's slip headers name it.
QJsonObject rosebankHeader()
{
    // Holds just the branch, company, cashier and terminal particulars. Each slip adds its own
    // number, date and shift with `merged`, and a sale also adds whether there is a customer. The
    // object is built anew on each call, so one slip's additions don't reach another.
    return object({{"branchId", 1},
                   {"branchCode", text("JHB01")},
                   {"branchName", text("Rosebank")},
                   {"vatBranch", true},
                   {"branchAddress", text("Shop 12, The Zone, Oxford Road")},
                   {"branchCity", text("Johannesburg")},
                   {"branchState", text("Gauteng")},
                   {"branchCountry", text("South Africa")},
                   {"branchPostalCode", text("2196")},
                   {"branchPhone", text("+27 11 555 0112")},
                   {"branchEmail", text("rosebank@valtora-demo.example")},
                   {"branchInternetSite", text("www.valtora-demo.example")},
                   {"branchMessage", text("Rosebank, open daily 09:00 to 18:00.")},
                   {"branchCondition", text("Lay-bys expire after 90 days.")},
                   {"companyVatNo", text("4010203040")},
                   {"companyCrn", text("2019/123456/07")},
                   {"employeeFirstName", text("Thandi")},
                   {"employeeSurname", text("Mokoena")},
                   {"terminalNo", 1}});
}

// Andile Nkosi, the debtor D000001 (customer 2 of the demo catalogue).
QJsonObject nkosiHeader()
{
    // `hasCustomer` travels with the particulars, so a header that gets the customer gets the flag
    // too. The id 2 and the number D000001 also appear in `debtorReceipt` and in the `putCustomer`
    // call of the seeding, and have to stay the same there.
    return object({{"hasCustomer", true},
                   {"customerId", 2},
                   {"customerNo", text("D000001")},
                   {"customerFirstName", text("Andile")},
                   {"customerSurname", text("Nkosi")},
                   {"customerCompany", text("Karoo Outfitters (Pty) Ltd")},
                   {"customerPhone", text("+27 11 555 0302")},
                   {"customerCell", text("+27 83 555 0202")},
                   {"customerAddress", text("24 Main Road")},
                   {"customerVatNo", text("4123456789")},
                   {"customerType", text("DEBTOR")}});
}

// `header` with Nkosi's particulars.
QJsonObject withCustomer(QJsonObject header)
{
    // The customer is held in a local so that `begin` and `end` belong to the same object; calling
    // `nkosiHeader()` for each would give iterators of two different temporaries.
    const QJsonObject customer = nkosiHeader();
    // A key that `header` already has is overwritten, so the customer's values win.
    for (auto it = customer.begin(); it != customer.end(); ++it)
        header.insert(it.key(), it.value());
    return header;
}

// One article on a demo invoice, as the input of `invoiceLine`. The struct holds pointers without
// owning the text, so it has to be filled with string literals or other text that outlives it.
struct DemoLine {
    const char* ean;
    const char* description;
    double quantity;
    // Must not exceed `basePrice`, or the line's discount turns negative.
    double price;     // after discount, VAT included
    double basePrice; // before discount
};

// One invoice line as the ERP prints it (15% VAT included in the price).
QJsonObject invoiceLine(const DemoLine& line, int productId)
{
    // The price includes VAT, so the tax is 15/115 of the total rather than 15% of it. For 1 at
    // 79.92, down from 99.90, the total is 79.92, the VAT 10.42, the amount before tax 69.50 and
    // the discount 19.98. The amount before tax is the total less the rounded VAT, so the two
    // printed parts add up to the total to the cent.
    const double total = cents(line.quantity * line.price);
    const double vat = cents(total * 15.0 / 115.0);
    return object({{"productId", productId},
                   {"ean", text(line.ean)},
                   {"description", text(line.description)},
                   {"quantity", line.quantity},
                   {"price", line.price},
                   {"basePrice", line.basePrice},
                   {"lineDiscount", cents((line.basePrice - line.price) * line.quantity)},
                   {"lineTotalAt", total},
                   {"lineTotalBt", cents(total - vat)},
                   {"lineVat", vat},
                   {"vatPercentage", 15}});
}

// Copies only what may be seen by the receiver of a gift: no price, discount or VAT leaves the
// invoice line. The debtor slip in `invoiceOf` prints these same reduced lines.
QJsonObject giftLine(const QJsonObject& line)
{
    return object({{"ean", line.value(QLatin1String("ean"))},
                   {"description", line.value(QLatin1String("description"))},
                   {"quantity", line.value(QLatin1String("quantity"))}});
}

// One tender in the shape used by the invoice, debtor receipt and lay-by slips. An empty
// `reference` stays in the object as an empty string, so the key is present for cash too.
QJsonObject payment(int payTypeId, const char* code, const char* description, double amount, const char* reference)
{
    return object({{"payTypeId", payTypeId},
                   {"code", text(code)},
                   {"description", text(description)},
                   {"amount", amount},
                   {"reference", text(reference)}});
}

// The input of `invoiceOf`, from which the totals, payments and slips are worked out.
struct DemoInvoice {
    const char* number;
    // Read by `seedDemoReprints` to make the date; `invoiceOf` gets the finished date text
    // instead.
    int daysAgo;
    // Any value other than "DRS" is treated as a sale without a customer.
    const char* saleMode; // "INV" or "DRS"
    QList<DemoLine> lines;
};

// Builds one invoice record with the print jobs that reprint it: the invoice and the gift note,
// and for a debtor sale also the account slip. The lines are made first, because the header, the
// payments and the account slip all need the total added up from them.
ErpSimReprintInvoice invoiceOf(const DemoInvoice& demo, const QString& date)
{
    const QString number = text(demo.number);
    const bool debtor = QLatin1String(demo.saleMode) == QLatin1String("DRS");
    QJsonArray lines, giftLines;
    double total = 0, vat = 0, discount = 0;
    // Raised before use, so the first line gets 31 and the second 32. It starts again for each
    // invoice, so the id follows the line's place and not its ean.
    int productId = 30;
    for (const DemoLine& demoLine : demo.lines) {
        const QJsonObject line = invoiceLine(demoLine, ++productId);
        lines.append(line);
        giftLines.append(giftLine(line));
        // The sums are taken from the rounded figures of the lines, so the header agrees with what
        // is printed above it. INVRB0000201 gives 259.98 + 79.92 = 339.90 with VAT of 33.91 +
        // 10.42 = 44.33.
        total += line.value(QLatin1String("lineTotalAt")).toDouble();
        vat += line.value(QLatin1String("lineVat")).toDouble();
        discount += line.value(QLatin1String("lineDiscount")).toDouble();
    }
    // Rounded before use, because the payments, `totalBt` and the opening balance are all derived
    // from these sums.
    total = cents(total);
    vat = cents(vat);

    QJsonObject header = debtor ? withCustomer(rosebankHeader()) : rosebankHeader();
    header = merged(header, {{"invoiceNo", number},
                             {"date", date},
                             {"shiftNo", text("7")},
                             {"saleModeAtPost", text(demo.saleMode)},
                             {"totalAt", total},
                             {"totalBt", cents(total - vat)},
                             {"vat", vat},
                             {"discount", cents(discount)},
                             {"change", 0.0}});
    // The plain branch header has no such key, so the flag is set here; for a debtor it already
    // came in as true with the particulars.
    if (!debtor) header.insert(QStringLiteral("hasCustomer"), false);

    QJsonArray payments;
    if (debtor) {
        // The whole total goes to the account as one tender, with the customer number as its
        // reference.
        payments.append(payment(6, "DRS", "Debtor account", total, "D000001"));
    } else {
        // The card part is fixed and cash takes the rest, so the two always add up to the total:
        // 339.90 splits into 200.00 and 139.90, and 259.98 into 200.00 and 59.98. An invoice of
        // this kind therefore has to total at least 200, or the cash amount would be negative.
        const double card = 200;
        payments.append(payment(2, "CC", "Card", card, "Approved 004211"));
        payments.append(payment(1, "CA", "Cash", cents(total - card), ""));
    }

    // The third value is left empty for a sale without a debtor. The jobs start empty and are
    // appended below, each as the print path and the payload for it.
    ErpSimReprintInvoice invoice{number, date, debtor ? QStringLiteral("Andile Nkosi") : QString(), total, {}};
    invoice.jobs.append(
        {QStringLiteral("/api/print-invoice"), object({{"header", header}, {"lines", lines}, {"payments", payments}})});
    // Starts again from the branch header instead of the invoice's, so that no totals and no
    // customer particulars reach the gift note. The invoice number serves as the gift note number
    // as well.
    QJsonObject giftHeader = merged(rosebankHeader(), {{"invoiceNo", number},
                                                       {"giftNoteNo", number},
                                                       {"date", date},
                                                       {"shiftNo", text("7")},
                                                       {"saleModeAtPost", text(demo.saleMode)}});
    invoice.jobs.append(
        {QStringLiteral("/api/print-gift-note"), object({{"header", giftHeader}, {"lines", giftLines}})});
    if (debtor) {
        // The account slip the ERP prints with a debtor sale when asked to (the terminal never asks):
        // the sale charged to Nkosi's account of 3180.45, and 100.00 paid on it at the counter.
        const double opening = cents(3180.45 + total);
        // This one constant feeds the amount paid, the cash tender and the allocation, so the
        // three agree. For INVRB0000202, with a total of 149.85, the opening balance is 3330.30
        // and the new balance 3230.30.
        const double paid = 100.00;
        const QJsonObject slipHeader = merged(withCustomer(rosebankHeader()), {{"receiptNo", number},
                                                                               {"invoiceNo", number},
                                                                               {"date", date},
                                                                               {"shiftNo", text("7")},
                                                                               {"openingBalance", opening},
                                                                               {"amountPaid", paid},
                                                                               {"newBalance", cents(opening - paid)}});
        // The invoice number stands in as the receipt number, and the payment is allocated to the
        // very sale the slip belongs to.
        invoice.jobs.append(
            {QStringLiteral("/api/print-debtor-receipt"),
             object({{"header", slipHeader},
                     {"payments", QJsonArray{payment(1, "CA", "Cash", paid, "")}},
                     {"allocations", QJsonArray{object({{"invoiceNo", number}, {"amountAllocated", paid}})}},
                     {"lines", giftLines}})});
    }
    return invoice;
}

// The record of receipt DPRB000009: two tenders paying 1500.00 off Nkosi's account of 3180.45,
// allocated to two of his invoices.
QJsonObject debtorReceipt(const QString& postedAt, const QDate& today)
{
    // Written in UTC, so the text ends in Z. At 11:30 UTC the calendar date is the same in every
    // zone from UTC-11 to UTC+12, so a reader that converts to local time there still shows the
    // intended day.
    const auto invoiceDate = [&today](int daysAgo) {
        return QDateTime(today.addDays(-daysAgo), QTime(11, 30), Qt::UTC).toString(Qt::ISODate);
    };
    // Makes one part of a tender set against one invoice. The caller gives the balance before this
    // part and the rest is derived: 1000.00 off 1200.00 leaves 200.00, and the VAT share of
    // 1000.00 is 130.43.
    const auto allocation = [](qint64 headerId, const char* invoiceNo, const QString& date, double total, double before,
                               double allocated) {
        return object({{"invoiceHeaderId", headerId},
                       {"invoiceNo", text(invoiceNo)},
                       {"invoiceDate", date},
                       {"invoiceTotal", total},
                       {"balanceBefore", before},
                       {"allocatedAmount", allocated},
                       {"remainingBalance", cents(before - allocated)},
                       {"currencyQuantity", allocated},
                       {"vatAmount", cents(allocated * 15.0 / 115.0)}});
    };
    // Makes one tender with its allocations. Nothing here compares the sums, so the caller has to
    // pass an `amount` equal to the total allocated. The rate is 1, hence the currency quantity is
    // the amount itself.
    const auto line = [](int payTypeId, const char* payType, double amount, const char* reference,
                         QJsonArray allocations) {
        return object({{"payTypeId", payTypeId},
                       {"payType", text(payType)},
                       {"amount", amount},
                       {"reference", text(reference)},
                       {"currCodeId", 1},
                       {"currencyCode", text("ZAR")},
                       {"currencyQuantity", amount},
                       {"rate", 1},
                       {"settlementDiscount", false},
                       {"vatAmount", cents(amount * 15.0 / 115.0)},
                       {"allocations", allocations}});
    };
    // The tenders apply in this order, each balance going on from the one before. Cash takes
    // INVRB0000150 from 1200.00 to 200.00; the card clears those 200.00 and puts its other 300.00
    // on INVRB0000166, leaving 1680.45. The two invoices together made up the 3180.45 owed. The
    // totals in the record below are typed in, not summed, so a changed tender or allocation means
    // changing them as well.
    const QJsonArray payments{
        line(1, "Cash", 1000.00, "",
             QJsonArray{allocation(150, "INVRB0000150", invoiceDate(40), 1200.00, 1200.00, 1000.00)}),
        line(2, "Card", 500.00, "Approved 007731",
             QJsonArray{allocation(150, "INVRB0000150", invoiceDate(40), 1200.00, 200.00, 200.00),
                        allocation(166, "INVRB0000166", invoiceDate(25), 1980.45, 1980.45, 300.00)})};
    // The keys and their order are those of the terminal's receipt record.
    return object({{"paymentNumber", text("DPRB000009")},
                   {"postedAt", postedAt},
                   {"authoriser", text("Pieter van Wyk")},
                   {"createdBy", text("thandi")},
                   {"terminalNo", 1},
                   {"shiftNo", text("7")},
                   {"companyName", text("Valtora Demo Retail (Pty) Ltd")},
                   {"companyAddress", text("44 Jan Smuts Avenue, Johannesburg, 2193")},
                   {"companyPhone", text("+27 11 555 0100")},
                   {"companyEmail", text("hello@valtora-demo.example")},
                   {"companyCrn", text("2019/123456/07")},
                   {"companyVatNo", text("4010203040")},
                   {"paymentBranchName", text("Rosebank")},
                   {"customerId", 2},
                   {"customerNo", text("D000001")},
                   {"customerName", text("Andile Nkosi")},
                   {"customerAddress", text("24 Main Road, Johannesburg, 2001")},
                   {"customerPhone", text("+27 11 555 0302")},
                   {"customerEmail", text("andile.nkosi@example.com")},
                   {"currencyCode", text("ZAR")},
                   {"balanceBeforePayment", 3180.45},
                   {"totalPaid", 1500.00},
                   {"remainingBalance", 1680.45},
                   {"payments", payments}});
}

// A close as the ERP keeps it (the figures ErpSimShifts::close computes).
QJsonObject closeSummary(double cash, double card, double payOut, int invoiceCount)
{
    // Cash and card are the only tenders given, so they make up the sales and the other tenders
    // stay zero. The counted cash is what was taken, less the pay-out and a fixed shortage of
    // 2.50: 900.00 - 85.50 - 2.50 = 812.00. The shortage lies in the cash alone, so the counted
    // card equals the card taken.
    const double sales = cash + card;
    return object({{"sales", sales},       {"vat", cents(sales * 15.0 / 115.0)},
                   {"discount", 45.00},    {"cash", cash},
                   {"card", card},         {"cheque", 0.0},
                   {"voucher", 0.0},       {"creditNote", 0.0},
                   {"eft", 0.0},           {"payOut", payOut},
                   {"debtor", 0.0},        {"layBuy", 0.0},
                   {"returns", 0.0},       {"invoiceCount", invoiceCount},
                   {"difference", -2.50},  {"actualCash", cents(cash - payOut - 2.50)},
                   {"actualCard", card},   {"actualCheque", 0.0},
                   {"actualVoucher", 0.0}, {"actualCreditNote", 0.0},
                   {"actualEft", 0.0},     {"actualPayOut", payOut}});
}

} // namespace

// Fills both stores with a small history counted back from `now`, so the demo looks recent
// whenever it is started. The records refer to each other by shift number, customer id and amount,
// so a figure changed in one place may need the same change in another.
void seedDemoReprints(ErpSimReprints& reprints, ErpSimShifts& shifts, const QDateTime& now)
{
    // Days are counted on the local calendar: 23:30 UTC is already the next day in Johannesburg.
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    // Dates as the ERP writes them: local time without a zone, read by their calendar date.
    const auto at = [&today](int daysAgo, int hour) {
        // Every time made here is at a quarter past the hour, so `at(2, 14)` is 14:15 two days
        // before today.
        return QDateTime(today.addDays(-daysAgo), QTime(hour, 15)).toString(Qt::ISODate);
    };

    // Three articles cover the cases of a line: several at full price, a single one at 20% off
    // (99.90 to 79.92), and a quantity of three.
    const DemoLine plain{"6009014800563", "Demo catalogue product 1", 2, 129.99, 129.99};
    const DemoLine promoted{"6009015909227", "Demo catalogue product 4", 1, 79.92, 99.90};
    const DemoLine other{"6009014879750", "Demo catalogue product 3", 3, 49.95, 49.95};
    // Two sales paid by card and cash and one on account, so both branches of `invoiceOf` are
    // used. Their totals are 339.90, 149.85 and 259.98.
    for (const auto& [demo, hour] : {std::pair{DemoInvoice{"INVRB0000201", 1, "INV", {plain, promoted}}, 11},
                                     std::pair{DemoInvoice{"INVRB0000202", 3, "DRS", {other}}, 15},
                                     std::pair{DemoInvoice{"INVRB0000203", 12, "INV", {plain}}, 10}}) {
        reprints.putInvoice(invoiceOf(demo, at(demo.daysAgo, hour)));
    }

    // Kept in one variable so that the record and its slip carry the same text. The pay-out falls
    // on the day shift 7 closes, a few hours before the close, and its 85.50 is the pay-out figure
    // of that close.
    const QString payoutDate = at(2, 14);
    reprints.putPayout(ErpSimReprintPayout{
        QStringLiteral("PORB000031"), QStringLiteral("7"), payoutDate, QStringLiteral("Cleaning materials"), 85.5,
        object({{"header", merged(rosebankHeader(), {{"payOutNo", text("PORB000031")},
                                                     {"date", payoutDate},
                                                     {"shiftNo", text("7")},
                                                     {"amount", 85.5},
                                                     {"type", text("EXPENSE")},
                                                     {"supplier", text("Sparkle Cleaning Supplies")},
                                                     {"reference", text("Cleaning materials")}})}})});

    // `lineCount` is typed in and has to match the number of lines. The first line has a null RFID
    // tag and the second a number, so a reprint meets both forms.
    reprints.putIbt(QStringLiteral("IBTRB000012"),
                    object({{"header", merged(rosebankHeader(), {{"ibtNo", text("IBTRB000012")},
                                                                 {"date", at(40, 9)},
                                                                 {"shiftNo", text("5")},
                                                                 {"lineCount", 2},
                                                                 {"branchToName", text("O.R. Tambo Duty Free")},
                                                                 {"reference", text("Stock rebalance")}})},
                            {"lines", QJsonArray{object({{"line", 1},
                                                         {"ean", text("6009014879750")},
                                                         {"description", text("Demo catalogue product 3")},
                                                         {"quantity", 3},
                                                         {"rfidTagId", QJsonValue::Null}}),
                                                 object({{"line", 2},
                                                         {"ean", text("6009012424860")},
                                                         {"description", text("Demo catalogue product 6")},
                                                         {"quantity", 1},
                                                         {"rfidTagId", 4}})}}}));

    // Dated today and in shift 8, the one after the last close kept below. The cash tender has to
    // equal `amountPaid`, as both are written out by hand.
    reprints.putLaybyPayment(QStringLiteral("LBPRB000005"),
                             object({{"header", merged(rosebankHeader(), {{"paymentNo", text("LBPRB000005")},
                                                                          {"invoiceNo", text("LBYRB000004")},
                                                                          {"date", at(0, 9)},
                                                                          {"shiftNo", text("8")},
                                                                          {"customerFirstName", text("Emma")},
                                                                          {"customerSurname", text("van der Merwe")},
                                                                          {"customerNo", text("C000003")},
                                                                          {"amountPaid", 200.0},
                                                                          {"totalPaid", 500.0},
                                                                          {"remainingBalance", 299.99}})},
                                     {"payments", QJsonArray{payment(1, "CA", "Cash", 200.0, "")}}}));

    // The id given here, the one given to `putReceipt` and the `customerId` inside the receipt
    // must be the same.
    reprints.putCustomer(2, QStringLiteral("D000001"), QStringLiteral("Andile Nkosi"));
    // Unlike the slip dates this is a moment in UTC, with a Z at the end: 10:15 local time in a
    // zone two hours ahead becomes 08:15Z.
    const QString postedAt = QDateTime(today.addDays(-5), QTime(10, 15)).toUTC().toString(Qt::ISODate);
    reprints.putReceipt(2, debtorReceipt(postedAt, today));

    // The closing time is passed as a local QDateTime and not as text. Sales come to 1840.50 +
    // 2210.00 = 4050.50, with 1718.00 counted in cash.
    shifts.keepClose(QStringLiteral("6"), closeSummary(1840.50, 2210.00, 120.00, 9),
                     QDateTime(today.addDays(-3), QTime(18, 5)));
    // Shift 7 is the one named on the invoices, the pay-out and the debtor receipt above. Its
    // sales come to 900.00 + 619.94 = 1519.94, with VAT of 198.25.
    shifts.keepClose(QStringLiteral("7"), closeSummary(900.00, 619.94, 85.50, 6),
                     QDateTime(today.addDays(-2), QTime(18, 10)));
}

} // namespace valtora::erpsim
