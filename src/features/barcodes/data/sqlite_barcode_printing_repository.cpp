/*
 * Answers the label printing requests by querying the operational connection and turning rows into
 * domain values. The coroutines only wrap synchronous steps, so a query runs on the thread that
 * executes the coroutine body. Lookups by EAN and by id share one product query, which works out
 * the label price in SQL from the price mode and today's local date. Preparing a job checks the
 * terminal, the supervisor code, the settings and the queue before it reads a product, then
 * rebuilds the entries from stored data.
 */
#include "features/barcodes/data/sqlite_barcode_printing_repository.h"

#include "till/data/sqlite_supervisor_authoriser.h"

#include <stdexcept>

namespace valtora {

namespace {

// A stored value's text: nothing for null, otherwise its text form without the blanks around it.
QString text(const sqlite::Value& value)
{
    if (value.isNull()) return QString();
    // A value without a text form becomes an empty string, so callers can't tell it from a null or
    // a blank column.
    return QString::fromStdString(value.toText().value_or(std::string())).trimmed();
}

sqlite::Value textValue(const QString& value)
{
    return sqlite::Value(value.toStdString());
}

// Id, branch and number have to match together, so a registration that disagrees with the stored
// row on one of them finds nothing.
const char* const terminalQuery = "SELECT bar_code_printer FROM branch_terminal "
                                  "WHERE id = ? AND branch_id = ? AND terminal_no = ? "
                                  "AND deleted_at IS NULL";

// The product read with the mode's column and the condition; both come from fixed sets of texts.
std::string productQuery(const char* column, const char* condition)
{
    // The placeholders are, in order, the promotion flag, the day twice and the product key. The
    // promotion price wins only when the flag is 1, the price is above 0 and the day lies within
    // the start and end dates, both included; a null date leaves its side open. Otherwise the
    // mode's column counts, then p.price, then 0: a null price_l1 with a price of 4.50 gives 4.50,
    // but a price_l1 of 0 stays 0. The left joins keep products without a live style, colour or
    // size, and LIMIT 2 is enough to notice a duplicate.
    return std::string("SELECT p.id, p.ean, p.description, p.supp_ref, "
                       "st.code AS style, co.code AS colour, sz.code AS size, "
                       "CASE WHEN ? = 1 AND p.promo_price > 0 "
                       "AND (p.promo_st_date IS NULL OR date(p.promo_st_date) <= ?) "
                       "AND (p.promo_en_date IS NULL OR date(p.promo_en_date) >= ?) "
                       "THEN p.promo_price "
                       "ELSE COALESCE(p.") +
           column +
           ", p.price, 0) END AS label_price "
           "FROM product p "
           "LEFT JOIN style st ON st.id = p.style_id AND st.deleted_at IS NULL "
           "LEFT JOIN colour co ON co.id = p.colour_id AND co.deleted_at IS NULL "
           "LEFT JOIN size sz ON sz.id = p.size_id AND sz.deleted_at IS NULL "
           "WHERE p.deleted_at IS NULL AND " +
           condition + " LIMIT 2";
}

} // namespace

SqliteBarcodePrintingRepository::SqliteBarcodePrintingRepository(OperationalDatabase& database, const Clock& clock)
    : database_(database), clock_(clock)
{
}

QCoro::Task<BarcodeLabelSettings> SqliteBarcodePrintingRepository::loadSettings(TerminalRegistration terminal)
{
    co_return readSettings(terminal);
}

QCoro::Task<BarcodeProduct> SqliteBarcodePrintingRepository::findByEan(QString ean)
{
    co_return readByEan(ean);
}

QCoro::Task<BarcodePrintJob> SqliteBarcodePrintingRepository::prepare(QString supervisorCode,
                                                                      QList<BarcodeQueueEntry> queue,
                                                                      BarcodePriceMode mode,
                                                                      BarcodeLabelSettings settings,
                                                                      TerminalRegistration terminal)
{
    co_return readJob(supervisorCode, queue, mode, settings, terminal);
}

QString SqliteBarcodePrintingRepository::terminalPrinter(const TerminalRegistration& terminal)
{
    const auto rows = database_.connection().query(
        terminalQuery, {static_cast<long long>(terminal.id), static_cast<long long>(terminal.branchId),
                        static_cast<long long>(terminal.terminalNo)});
    // A blank printer column on a found row is no failure: it gives an empty name, which leads to
    // the system print dialog.
    if (rows.size() != 1) throw BarcodeException::of(BarcodeFailure::unavailable);
    return text(rows.front()["bar_code_printer"]);
}

BarcodeLabelSettings SqliteBarcodePrintingRepository::readSettings(const TerminalRegistration& terminal)
{
    BarcodeLabelSettings settings; // the geometry is always the default one
    settings.printerName = terminalPrinter(terminal);
    return settings;
}

BarcodeProduct SqliteBarcodePrintingRepository::readByEan(const QString& ean)
{
    const QString trimmed = ean.trimmed();
    if (trimmed.isEmpty()) throw BarcodeException::of(BarcodeFailure::invalidBarcode);
    // The lookup shows the regular price whatever mode the job will use; readJob reads the product
    // again with the chosen mode.
    return readProduct(ProductKey::ean, textValue(trimmed), BarcodePriceMode::price);
}

void SqliteBarcodePrintingRepository::authorise(const QString& supervisorCode)
{
    const QString code = supervisorCode.trimmed();
    if (code.isEmpty() || code.contains(QLatin1Char(','))) throw BarcodeException::of(BarcodeFailure::unauthorised);
    try {
        SqliteSupervisorAuthoriser(database_.connection()).authorise(code, barcodePrintingFunction);
    } catch (const SupervisorRefusedException&) {
        // Only a refusal is translated; other exceptions from the authoriser pass through
        // unchanged.
        throw BarcodeException::of(BarcodeFailure::unauthorised);
    }
}

QString SqliteBarcodePrintingRepository::today() const
{
    // The ISO form matches the text of SQLite's date(), so the query's string comparisons follow
    // calendar order. The local day can differ from the UTC one: 23:30 UTC is already the next day
    // at UTC+2.
    return clock_.nowUtc().toLocalTime().date().toString(Qt::ISODate);
}

BarcodeProduct SqliteBarcodePrintingRepository::readProduct(ProductKey key, const sqlite::Value& value,
                                                            BarcodePriceMode mode)
{
    const std::string sql =
        productQuery(barcodePriceColumn(mode), key == ProductKey::ean ? "p.ean = ?" : "p.id = ?");
    const sqlite::Value day = textValue(today());
    // The flag is 1 for promoOrPrice alone. The promoPrice mode reads promo_price as its column,
    // so the promotion dates don't limit it.
    const auto rows =
        database_.connection().query(sql, {mode == BarcodePriceMode::promoOrPrice ? 1 : 0, day, day, value});
    // Two matches are refused like none, so a duplicated EAN never prints an arbitrary product.
    if (rows.size() != 1) throw BarcodeException::of(BarcodeFailure::notFound);
    const sqlite::Row& row = rows.front();

    BarcodeProduct product;
    product.id = row["id"].integer(); // a non-integer id is a fault of the data, not a refusal
    product.ean = text(row["ean"]);
    product.description = text(row["description"]);
    product.suppRef = text(row["supp_ref"]);
    product.style = text(row["style"]);
    product.colour = text(row["colour"]);
    product.size = text(row["size"]);
    const QString price = text(row["label_price"]);
    const auto parsed = Decimal::parseLenient(price.toStdString());
    if (!parsed) throw std::runtime_error("A product's label price is not a number.");
    product.labelPrice = *parsed;
    // A product found by id may still have a blank EAN or a negative price, and is refused here.
    product.validate();
    return product;
}

BarcodePrintJob SqliteBarcodePrintingRepository::readJob(const QString& supervisorCode,
                                                         const QList<BarcodeQueueEntry>& queue, BarcodePriceMode mode,
                                                         const BarcodeLabelSettings& settings,
                                                         const TerminalRegistration& terminal)
{
    // Called for its exception only: an unknown terminal stops the job before the supervisor code
    // is checked. The printer name used is the one in the settings passed in.
    terminalPrinter(terminal);
    authorise(supervisorCode);
    settings.validate();
    validateBarcodeQueue(queue);

    BarcodePrintJob job;
    job.settings = settings;
    job.entries.reserve(queue.size());
    for (const BarcodeQueueEntry& entry : queue) {
        // Only the id and the copies are taken from the queue; texts and price are read afresh, so
        // a change made since queueing reaches the label. A product deleted in the meantime raises
        // notFound and ends the whole job.
        job.entries.append(
            BarcodeQueueEntry{readProduct(ProductKey::id, static_cast<long long>(entry.product.id), mode), entry.copies});
    }
    job.validate();
    return job;
}

} // namespace valtora
