/*
 * Turns stored rows and posting failures into plain text that a test can compare with literals.
 * Single values are rendered by cellText(), on which onlyRow() and rowsText() build; snapshot()
 * strings rowsText() together over several tables, and differences() compares maps of the shape
 * onlyRow() returns. PostingRig supplies the database to read: its constructor seeds it and gives
 * the repository a fixed clock and counted UUIDs, so times and ids in the written rows are
 * predictable.
 */
#include "posting_checks.h"

#include "posting_fixture.h"
#include "support/await.h"

#include "core/support/decimal.h"
#include "features/sales/domain/local_sales_exception.h"

#include <QStringList>

#include <stdexcept>

namespace valtora::test::posting {

QString cellText(const sqlite::Value& value)
{
    // Blobs shrink to one marker, so two different blobs read the same in a comparison.
    switch (value.type()) {
    case sqlite::Value::Type::null:
        return QStringLiteral("NULL");
    case sqlite::Value::Type::integer:
        return QString::number(value.integer());
    case sqlite::Value::Type::real:
        // An integer 170 and a real 170.0 both come out as "170", so a comparison of texts does
        // not show which storage class a column holds.
        return QString::fromStdString(Decimal::fromDouble(value.real()).toString());
    case sqlite::Value::Type::text:
        return QString::fromStdString(value.text());
    case sqlite::Value::Type::blob:
        return QStringLiteral("<blob>");
    }
    return QString();
}

QMap<QString, QString> onlyRow(sqlite::Connection& db, std::string_view sql, const sqlite::Params& params)
{
    const auto rows = db.query(sql, params);
    // Past this check front() is valid. The message carries the count and the SQL, since the
    // caller's test name alone would not tell which query missed.
    if (rows.size() != 1) {
        throw std::runtime_error(std::to_string(rows.size()) + " rows for: " + std::string(sql));
    }
    QMap<QString, QString> result;
    for (std::size_t i = 0; i < rows.front().size(); ++i)
        result.insert(QString::fromStdString(rows.front().names().at(i)), cellText(rows.front().at(i)));
    return result;
}

QString rowsText(sqlite::Connection& db, std::string_view sql, const sqlite::Params& params)
{
    QStringList lines;
    for (const sqlite::Row& row : db.query(sql, params)) {
        QStringList cells;
        for (const sqlite::Value& value : row.values())
            cells.append(cellText(value));
        lines.append(cells.join(u'|'));
    }
    // No rows give an empty string; two rows give, for example, "1|NULL" and "2|x" on separate
    // lines.
    return lines.join(u'\n');
}

QString snapshot(sqlite::Connection& db)
{
    QString text;
    // Table names cannot be bound as parameters, hence the concatenation of these fixed literals.
    // A table that is not listed here stays invisible to a comparison of snapshots.
    for (const char* table : {"invoice_header", "invoice_detail", "invoice_payment", "quotation_header",
                              "quotation_detail", "rfid_tag", "customer", "branch_terminal"}) {
        text += QStringLiteral("== %1\n").arg(QLatin1String(table));
        // SQLite promises no row order without ORDER BY, and equal data has to give equal text.
        text += rowsText(db, std::string("SELECT * FROM ") + table + " ORDER BY id") + u'\n';
    }
    return text;
}

QString differences(const QMap<QString, QString>& actual, const QMap<QString, QString>& expected)
{
    QStringList lines;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // The loop runs over the expected columns, so extra columns in `actual` are ignored and a
        // test names just those it cares about. A misspelt name shows up through the placeholder.
        const QString got = actual.value(it.key(), QStringLiteral("<no such column>"));
        // The three-argument arg() fills its places in one pass, so a "%1" inside a stored value
        // is not expanded.
        if (got != it.value()) lines.append(QStringLiteral("%1: %2 (expected %3)").arg(it.key(), got, it.value()));
    }
    return lines.join(u'\n');
}

// Members are built in the order of their declaration, so the database, the clock and the counter
// exist before the repository that is given them. The UUID lambda captures `this`, which ties it
// to the address of this rig.
PostingRig::PostingRig()
    : clock_(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15, 123), Qt::LocalTime)),
      repository_(std::make_unique<SqliteLocalSalesRepository>(
          database_.database(), clock_, [this] { return QStringLiteral("uuid-%1").arg(++uuids_); }))
{
    seed(database_.connection());
}

LocalPostedTransaction PostingRig::post(const LocalCheckoutCommand& command)
{
    return test::await(repository_->post(command));
}

QString failureName(const std::exception_ptr& failure)
{
    // Rethrowing a null exception_ptr is undefined, so this test has to come first.
    if (!failure) return QString();
    try {
        // The type behind an exception_ptr can be told apart by rethrowing it and letting the
        // handlers match.
        std::rethrow_exception(failure);
    } catch (const SalesConfigurationException&) {
        return QStringLiteral("salesConfiguration");
    } catch (const ProductNotFoundException&) {
        return QStringLiteral("productNotFound");
    } catch (const ProductNotAllocatedException&) {
        return QStringLiteral("productNotAllocated");
    } catch (const ProductObsoleteException&) {
        return QStringLiteral("productObsolete");
    } catch (const RfidTagNotSaleableException&) {
        return QStringLiteral("rfidTagNotSaleable");
    } catch (const InvalidMeasurementException&) {
        return QStringLiteral("invalidMeasurement");
    } catch (const InvalidSalesAuthoriserException&) {
        return QStringLiteral("invalidAuthoriser");
    } catch (const SalespersonRequiredException&) {
        return QStringLiteral("salespersonRequired");
    } catch (const InvalidSalespersonException&) {
        return QStringLiteral("invalidSalesperson");
    } catch (const SalespersonDiscountExceededException&) {
        return QStringLiteral("salespersonDiscountExceeded");
    } catch (const LaybyNotAllowedException&) {
        return QStringLiteral("laybyNotAllowed");
    } catch (const DebtorSaleNotAllowedException&) {
        return QStringLiteral("debtorSaleNotAllowed");
    } catch (const InsufficientDebtorCreditException&) {
        return QStringLiteral("insufficientDebtorCredit");
    } catch (const InvalidCheckoutException&) {
        return QStringLiteral("invalidCheckout");
    } catch (const BillOfEntryRequiredException&) {
        return QStringLiteral("billOfEntryRequired");
    } catch (const InvalidCreditNoteException&) {
        return QStringLiteral("invalidCreditNote");
    } catch (const InvalidManualCardReferenceException&) {
        return QStringLiteral("invalidManualCardReference");
    } catch (const CashOverTenderLimitException&) {
        return QStringLiteral("cashOverTenderLimit");
    } catch (const sqlite::Error&) {
        return QStringLiteral("sqlite");
    } catch (const std::exception& e) {
        // Handlers are tried from top to bottom, so this general one must stay last. A new
        // exception type derived from std::exception reads "other: ..." until it gets a handler
        // above.
        return QStringLiteral("other: ") + QString::fromLocal8Bit(e.what());
    }
}

} // namespace valtora::test::posting
