// Posting: the checks that decide whether a cart may become a document, and the order in which the
// document is numbered and written. Everything runs inside one BEGIN IMMEDIATE transaction that
// never yields, so the duplicate check, the counters and the rows cannot interleave with another
// writer, and a failure anywhere leaves nothing behind. The rows themselves are written by
// sqlite_local_sales_repository_posting_rows.cpp.

#include "features/sales/data/sales_posting_document.h"
#include "features/sales/data/sales_posting_rows.h"
#include "features/sales/data/sales_row_values.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "features/sales/domain/codes/weighted_barcode.h"
#include "features/sales/domain/local_sales_exception.h"
#include "features/sales/domain/sale_line_rules.h"
#include "till/terminal_document_number.h"

#include <QSet>
#include <QStringList>

namespace valtora {

namespace {

using namespace sales_row;

// Serves both the duplicate check of a posting and findRecorded(). A deleted header does not count
// as posted, and the lowest id wins if several share the UUID.
const std::string postedInvoiceSql = R"sql(
SELECT invoice_no, total_at, balance, "change", type
  FROM invoice_header
 WHERE transaction_uuid = ? AND deleted_at IS NULL
 ORDER BY id
 LIMIT 1
)sql";

// What posting the invoice header `row` answered: only a lay-by reports a balance still owed (the
// header of a debtor sale stores the amount charged to the account as its balance).
LocalPostedTransaction postedInvoiceOf(const sqlite::Row& row, LocalTransactionKind kind)
{
    // The stored type decides here, not `kind`, so the balance describes the document that was
    // really written.
    const bool layby = text(row["type"]).toUpper() == QLatin1String("LBY");
    return LocalPostedTransaction{.number = text(row["invoice_no"]),
                                  .kind = kind,
                                  .total = decimal(row["total_at"]),
                                  .balance = layby ? decimal(row["balance"]) : Decimal(),
                                  .change = decimal(row["change"])};
}

// A quotation header has no change column: a quotation never takes tenders, so its change is 0.
const std::string postedQuotationSql = R"sql(
SELECT quotation_no, total_at
  FROM quotation_header
 WHERE guid_quotation_header = ? AND deleted_at IS NULL
 ORDER BY id
 LIMIT 1
)sql";

// A shift without an end date is still open. Id, number, branch and terminal must all match, so a
// shift of another terminal cannot carry the sale.
const std::string openShiftSql = R"sql(
SELECT 1
  FROM shift
 WHERE id = ? AND shift_no = ? AND branch_id = ? AND terminal_no = ? AND en_date IS NULL AND deleted_at IS NULL
 LIMIT 1
)sql";

// The same conditions as when the salesperson was looked up, now tied to the id as well: an
// employee who was disabled, renamed or moved to another branch in the meantime no longer matches.
const std::string salespersonStillValidSql = R"sql(
SELECT 1
  FROM employee
 WHERE id = ?1 AND TRIM(login_name) = ?2 COLLATE NOCASE AND enabled = 1 AND deleted_at IS NULL
   AND (branch_id = ?3 OR branch_id IS NULL OR branch_id = 0)
 LIMIT 1
)sql";

// The conditions for a tag that can still be sold: in this branch, enabled, not disabled, not
// deleted and without a sold date.
const std::string freeTagOfLineSql = R"sql(
SELECT id, tag_id, product_id, ean, boe_ref, boe_line
  FROM rfid_tag
 WHERE id = ? AND branch_id = ? AND enabled = 1 AND disabled = 0 AND sold_date IS NULL AND deleted_at IS NULL
 LIMIT 1
)sql";

// Uses the same conditions as freeTagOfLineSql but asks by product; one row is enough, since only
// its existence counts.
const std::string anyFreeTagSql = R"sql(
SELECT 1
  FROM rfid_tag
 WHERE product_id = ? AND branch_id = ? AND enabled = 1 AND disabled = 0 AND sold_date IS NULL
   AND deleted_at IS NULL
 LIMIT 1
)sql";

// The counters of the terminal that the `config` row names, as the configuration read requires.
const std::string countersSql = R"sql(
SELECT bt.next_invoice, bt.next_payment, bt.next_quotation
  FROM branch_terminal bt
  JOIN config cfg ON cfg.id = 1 AND cfg.branch_id = bt.branch_id AND cfg.terminal_no = bt.terminal_no
 WHERE bt.id = ? AND bt.branch_id = ? AND bt.terminal_no = ? AND bt.activated = 1 AND bt.deleted_at IS NULL
 LIMIT 1
)sql";

// Compares the value with itself cut to no decimals: 2.5 becomes 2 and differs, so it is not
// whole.
bool isWhole(const Decimal& value)
{
    return value == value.truncated(0);
}

// A weighted line must carry the code its weight came from: a measured sale of this product, or the
// scale label of this product with exactly this quantity.
bool hasMatchingMeasurement(const LocalSaleLine& line, const LocalSaleProduct& product)
{
    // A line without a code is checked as an empty string, which cannot pass the prefix test
    // below.
    const QString code = line.temporaryBarcode.value_or(QString());
    // The closing hyphen is part of the test: for product 4 the prefix is "TMP-4-", which a code
    // starting with "TMP-42-" does not match.
    if (code.startsWith(QStringLiteral("TMP-%1-").arg(product.id))) return true;
    const auto label = WeightedBarcode::parse(code);
    // Both parts must agree: a label of this product for 0.750 does not support a line of 0.500.
    return label && label->barcode == product.ean && label->quantity == line.quantity;
}

Decimal roundedSum(const QList<SqliteLocalSalesRepository::PricedLine>& lines,
                   Decimal (*part)(const SqliteLocalSalesRepository::PricedLine&))
{
    Decimal sum;
    for (const auto& line : lines)
        sum = sum + part(line);
    return sum.roundedHalfAwayFromZero(2);
}

} // namespace

// The command is held by value in the coroutine's frame. There is no co_await between start and
// answer, which keeps the transaction from being suspended halfway.
QCoro::Task<LocalPostedTransaction> SqliteLocalSalesRepository::post(LocalCheckoutCommand command)
{
    co_return postCheckout(command);
}

// Looks only among invoice headers, so the UUID of a quotation gives no result here. The UUID is
// trimmed as postCheckout() trims it before storing, otherwise the two would not meet.
QCoro::Task<std::optional<LocalPostedTransaction>> SqliteLocalSalesRepository::findRecorded(QString transactionUuid)
{
    const auto rows = sql_.statement(postedInvoiceSql).query({transactionUuid.trimmed().toStdString()});
    if (rows.empty()) co_return std::nullopt;
    // The caller gives no kind, so it is read back from the header: "LBY" is a lay-by, "DRS" a
    // debtor sale, and every other type is reported as an invoice.
    const QString type = text(rows.front()["type"]).toUpper();
    const LocalTransactionKind kind = type == QLatin1String("LBY")   ? LocalTransactionKind::layby
                                      : type == QLatin1String("DRS") ? LocalTransactionKind::debtor
                                                                     : LocalTransactionKind::invoice;
    co_return postedInvoiceOf(rows.front(), kind);
}

// Refuses a command without a UUID or without lines before the transaction starts, so such a
// command never takes the write lock.
LocalPostedTransaction SqliteLocalSalesRepository::postCheckout(const LocalCheckoutCommand& command)
{
    const QString transactionUuid = command.transactionUuid.trimmed();
    if (transactionUuid.isEmpty() || command.lines.isEmpty()) throw InvalidCheckoutException();
    // BEGIN IMMEDIATE takes the write lock before the first read. The duplicate check and the
    // counters are therefore read under the same lock that protects the writes.
    return sql_.connection().immediateTransaction([&] { return postInTransaction(command, transactionUuid); });
}

// The kind chooses the table: quotations are looked up by their guid in quotation_header, the
// other kinds by transaction_uuid in invoice_header. An empty result means that the posting may go
// on.
std::optional<LocalPostedTransaction> SqliteLocalSalesRepository::findPosted(LocalTransactionKind kind,
                                                                             const QString& transactionUuid)
{
    const std::string uuid = transactionUuid.toStdString();
    if (kind == LocalTransactionKind::quotation) {
        const auto rows = sql_.statement(postedQuotationSql).query({uuid});
        if (rows.empty()) return std::nullopt;
        return LocalPostedTransaction{.number = text(rows.front()["quotation_no"]),
                                      .kind = kind,
                                      .total = decimal(rows.front()["total_at"]),
                                      .balance = Decimal(),
                                      .change = Decimal()};
    }
    const auto rows = sql_.statement(postedInvoiceSql).query({uuid});
    if (rows.empty()) return std::nullopt;
    return postedInvoiceOf(rows.front(), kind);
}

// The shift in the command may have been closed since the cart was opened, so it is looked up
// again inside the transaction.
void SqliteLocalSalesRepository::checkOpenShift(const LocalCheckoutCommand& command)
{
    const auto rows = sql_.statement(openShiftSql)
                          .query({static_cast<long long>(command.shift.id), command.shift.shiftNo.toStdString(),
                                  static_cast<long long>(command.registration.branchId),
                                  static_cast<long long>(command.registration.terminalNo)});
    if (rows.empty()) throw InvalidCheckoutException();
}

void SqliteLocalSalesRepository::checkSalesperson(const LocalCheckoutCommand& command,
                                                  const TerminalSalesConfiguration& configuration)
{
    // With the switch off, a salesperson in the command is neither checked nor used;
    // postInTransaction() then records the employee.
    if (!configuration.useSalesperson) return;
    if (!command.salesperson) throw SalespersonRequiredException();
    const auto rows = sql_.statement(salespersonStillValidSql)
                          .query({static_cast<long long>(command.salesperson->id),
                                  command.salesperson->loginName.trimmed().toStdString(),
                                  static_cast<long long>(command.registration.branchId)});
    if (rows.empty()) throw InvalidSalespersonException();
}

// Takes from the cart only what the cashier decided and reads product and tag again, so a change
// since the scan is noticed before anything is written. This method writes nothing itself; the
// rows follow once every line has passed.
QList<SqliteLocalSalesRepository::PricedLine> SqliteLocalSalesRepository::priceCheckoutLines(
    const QList<LocalSaleLine>& lines, const std::optional<LocalCustomer>& customer,
    const TerminalSalesConfiguration& configuration, const std::optional<ZeroVatRate>& zeroVatRate)
{
    static const Decimal hundred = Decimal::fromInt(100);
    QList<PricedLine> priced;
    priced.reserve(lines.size());
    // Tags are marked sold only after all lines are priced, so the database would still show a tag
    // as free on its second line. This set catches the repeat.
    QSet<qint64> tagsOnEarlierLines;
    const auto branchId = static_cast<long long>(configuration.branchId);

    for (const LocalSaleLine& line : lines) {
        // A discount of exactly 0 or 100 is within range. Quantity and unit price must be above 0,
        // so returns and free lines cannot come in this way.
        if (line.quantity.signum() <= 0 || line.unitPrice.signum() <= 0 || line.discountPercentage.signum() < 0 ||
            line.discountPercentage > hundred) {
            throw InvalidCheckoutException();
        }

        // Read by id for the terminal's price list; the product copy in the cart line supplies
        // nothing but that id here.
        const auto stored = scans_.readProduct(line.product.id, configuration.priceList);
        if (!stored) throw ProductNotAllocatedException();
        scans_.checkSaleable(*stored, configuration.branchId);
        const LocalSaleProduct& product = stored->product;
        if (product.weighted && !hasMatchingMeasurement(line, product)) throw InvalidMeasurementException();
        // A product sold in whole units refuses a quantity such as 1.5.
        if (!product.decimalQuantity && !isWhole(line.quantity)) throw InvalidCheckoutException();

        AuthorisedLinePrice price = priceLine(line, product, customer, zeroVatRate, configuration.vatBranch);

        PricedLine result{.product = product,
                          .quantity = line.quantity,
                          .price = std::move(price.price),
                          .rfidTag = std::nullopt,
                          .temporaryBarcode = line.temporaryBarcode,
                          .authoriserName = std::nullopt,
                          .boeRef = std::nullopt,
                          .boeLine = std::nullopt};
        // Only the price member was moved from above, so the authoriser is still intact and can be
        // read here.
        if (price.authoriser) result.authoriserName = price.authoriser->name;

        if (!line.rfidTag) {
            // At an RFID branch a product with free tags is sold only by one of its tags.
            if (configuration.useRfid &&
                !sql_.statement(anyFreeTagSql).query({static_cast<long long>(product.id), branchId}).empty()) {
                throw RfidTagNotSaleableException();
            }
        } else {
            const LocalRfidTag& tag = *line.rfidTag;
            if (tagsOnEarlierLines.contains(tag.id)) throw RfidTagNotSaleableException();
            tagsOnEarlierLines.insert(tag.id);
            requireTagSellsOne(product, true, line.quantity);
            // Finds nothing if the tag was sold, disabled or moved to another branch after it was
            // scanned.
            const auto rows = sql_.statement(freeTagOfLineSql).query({static_cast<long long>(tag.id), branchId});
            if (rows.empty()) throw RfidTagNotSaleableException();
            const sqlite::Row& row = rows.front();
            LocalRfidTag current{.id = integer(row["id"]),
                                 .tagId = text(row["tag_id"]),
                                 .productId = integer(row["product_id"]),
                                 .ean = text(row["ean"]),
                                 .boeRef = std::nullopt,
                                 .boeLine = std::nullopt};
            // The row found by id must still carry the scanned tag text and belong to the line's
            // product; a tag since given to another product is refused.
            if (current.tagId != tag.tagId.trimmed() || current.productId != product.id) {
                throw RfidTagNotSaleableException();
            }
            tagBillOfEntry(row, configuration.vatBranch, current.boeRef, current.boeLine);
            result.rfidTag = std::move(current);
        }

        // Only a branch without VAT records a bill of entry. A reference on the tag wins over the
        // one in the cart line, and reference and line number are taken from the same source so
        // that they stay a pair.
        if (!configuration.vatBranch) {
            if (result.rfidTag && result.rfidTag->boeRef) {
                result.boeRef = result.rfidTag->boeRef;
                result.boeLine = result.rfidTag->boeLine;
            } else {
                const QString reference = line.boeRef.value_or(QString()).trimmed();
                // A blank reference stays absent instead of being passed on as empty text, so the
                // check below sees that there is none.
                if (!reference.isEmpty()) result.boeRef = reference;
                result.boeLine = line.boeLine;
            }
            requireBillOfEntry(result.boeLine, result.boeRef);
        }
        priced.append(std::move(result));
    }
    return priced;
}

// Has to run inside the posting transaction: the numbers read here stay free until
// advanceCounters() only because no other writer can get in between.
void SqliteLocalSalesRepository::readCounters(PostingDocument& document)
{
    const TerminalRegistration& registration = document.command.registration;
    const auto rows =
        sql_.statement(countersSql)
            .query({static_cast<long long>(registration.id), static_cast<long long>(registration.branchId),
                    static_cast<long long>(registration.terminalNo)});
    if (rows.empty()) throw SalesConfigurationException();
    document.nextInvoice = positiveSequence(integer(rows.front()["next_invoice"]));
    document.nextPayment = positiveSequence(integer(rows.front()["next_payment"]));
    document.nextQuotation = positiveSequence(integer(rows.front()["next_quotation"]));
}

// Runs in a fixed order: duplicate check, conditions of the sale, prices and totals, tenders,
// number, rows, counters. Each step fills fields of `document` that later ones read, so moving a
// step up can leave it working on values not yet set.
LocalPostedTransaction SqliteLocalSalesRepository::postInTransaction(const LocalCheckoutCommand& command,
                                                                     const QString& transactionUuid)
{
    // A sale already stored under this UUID is answered as it was stored; nothing else is checked,
    // so a retry after a crash or a lost answer cannot post it twice.
    if (auto posted = findPosted(command.kind, transactionUuid)) return *posted;

    // Comes after the duplicate check, so a retry still gets its answer when the shift has been
    // closed in the meantime.
    checkOpenShift(command);
    PostingDocument document{.command = command, .transactionUuid = transactionUuid};
    // The clock is read once for the whole document. The text is local time to the millisecond and
    // carries no offset.
    document.timestamp = clock_.nowUtc().toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    document.loginName = command.employee.loginName;
    document.configuration = readConfiguration(command.registration);
    const TerminalSalesConfiguration& configuration = document.configuration;

    // Passenger details belong to duty-free sales, and every duty-free sale needs all of them.
    const bool passengerDetailsFit =
        configuration.vatBranch ? !command.dutyFree : command.dutyFree && command.dutyFree->isComplete();
    // At a VAT branch the mere presence of passenger details is refused; at a duty-free branch
    // missing or incomplete details are.
    if (!passengerDetailsFit) throw InvalidCheckoutException();
    checkSalesperson(command, configuration);
    // A lay-by needs both the terminal's switch and a customer; either one missing refuses it.
    if (command.kind == LocalTransactionKind::layby && !(configuration.useLayby && command.customer)) {
        throw LaybyNotAllowedException();
    }
    // A debtor sale also needs the customer to be a debtor, since the amount is charged to an
    // account and not tendered.
    if (command.kind == LocalTransactionKind::debtor &&
        !(configuration.useDebtor && command.customer && command.customer->isDebtor())) {
        throw DebtorSaleNotAllowedException();
    }
    // The rate is read only for a customer sold to without VAT, so a missing or doubled "ZERO" row
    // does not stop other sales.
    std::optional<ZeroVatRate> zeroVatRate;
    if (command.customer && command.customer->withoutVat) zeroVatRate = readZeroVatRate();

    document.lines = priceCheckoutLines(command.lines, command.customer, configuration, zeroVatRate);
    document.total = roundedSum(document.lines, [](const PricedLine& l) { return l.price.total; });
    // Tested after rounding: a cart discounted by 100 percent, or one whose total of 0.004 rounds
    // to 0.00, cannot be posted.
    if (document.total.signum() <= 0) throw InvalidCheckoutException();
    document.totalExclusive = roundedSum(document.lines, [](const PricedLine& l) { return l.price.totalExclusive; });
    document.vat = roundedSum(document.lines, [](const PricedLine& l) { return l.price.vat; });
    document.discount = roundedSum(document.lines, [](const PricedLine& l) { return l.price.discountAmount; });
    document.cost = roundedSum(document.lines, [](const PricedLine& l) { return l.price.cost; });
    document.profit = roundedSum(document.lines, [](const PricedLine& l) { return l.price.profit; });
    // Each authoriser is named once, in the order of the first line they approved: lines approved
    // by A, B and A give "A, B".
    QStringList authorisers;
    for (const PricedLine& line : document.lines) {
        if (line.authoriserName && !line.authoriserName->isEmpty() && !authorisers.contains(*line.authoriserName)) {
            authorisers.append(*line.authoriserName);
        }
    }
    document.discountAuthorisers = authorisers.join(QStringLiteral(", "));

    switch (command.kind) {
    case LocalTransactionKind::invoice:
        document.plan = PaymentPlan::forInvoice(command.payments, document.total);
        break;
    case LocalTransactionKind::layby:
        document.plan = PaymentPlan::forLayby(command.payments, document.total);
        break;
    case LocalTransactionKind::debtor:
    case LocalTransactionKind::quotation:
        // The plan keeps its default state, and the change in the answer is taken from that.
        break; // no tenders, whatever the command holds
    }
    // A missing code is passed on as an empty one, so the supervisor check decides about it like
    // any other code. A refusal throws before a number is formed or a row is written.
    if (document.isQuotation()) {
        document.quotationAuthoriser =
            checkAuthoriser(PosFunction::postQuotation, command.quotationAuthorisationCode.value_or(QString()));
    }
    // The document is credited to the salesperson when the terminal works with salespeople,
    // otherwise to the employee in the command.
    document.employeeId =
        configuration.useSalesperson && command.salesperson ? command.salesperson->id : command.employee.id;

    readCounters(document);
    // Quotations have a counter of their own; invoices, lay-bys and debtor sales share the invoice
    // counter and so form one series.
    document.number = document.isQuotation()
                          ? terminalDocumentNumber(TerminalDocumentKinds::quotation, configuration.branchCode,
                                                   configuration.terminalNo, document.nextQuotation)
                          : terminalDocumentNumber(TerminalDocumentKinds::invoice, configuration.branchCode,
                                                   configuration.terminalNo, document.nextInvoice);

    // The quotation header is written first, because its result is an argument of the detail
    // insert. A quotation marks no tags as sold and writes no tenders, so its goods stay free to
    // sell.
    if (document.isQuotation()) {
        rows_->insertDetails(document, rows_->insertQuotationHeader(document));
    } else {
        rows_->insertInvoiceHeader(document);
        rows_->insertDetails(document, std::nullopt);
        rows_->markTagsSold(document);
        // A debtor sale is charged to the customer's account in place of tender rows; invoices and
        // lay-bys record what was paid.
        if (command.kind == LocalTransactionKind::debtor) {
            rows_->chargeDebtor(document);
        } else {
            rows_->insertTenderRows(document);
        }
    }
    // Comes last but within the same transaction, so the number used and the advanced counter are
    // kept or dropped together.
    rows_->advanceCounters(document);

    // Only a lay-by leaves a balance: with a total of 500.00 and planned payments of 150.00 it is
    // 350.00. For the other kinds it is 0, in line with what postedInvoiceOf() answers to a retry.
    return LocalPostedTransaction{
        .number = document.number,
        .kind = command.kind,
        .total = document.total,
        .balance = command.kind == LocalTransactionKind::layby ? document.total - document.plan.sum() : Decimal(),
        .change = document.plan.change,
    };
}

} // namespace valtora
