/*
 * Answers the read requests of a terminal from the store's tables without changing them. The paged
 * requests hand a cursor and a limit to the tables' page functions, and the two history requests
 * add a row filter and accept only their own tables. Customer look-up and bootstrap go through
 * whole tables instead and have no cursor. Each method holds the store's mutex until its answer is
 * built, so one answer never mixes two states of the tables.
 */
#include "sync_downloads.h"

#include "sync_json.h"

#include <QMutexLocker>
#include <QSet>

namespace valtora::erpsim {

namespace {

using syncjson::changeList;
using syncjson::pageAnswer;
using syncjson::text;
using syncjson::wholeNumber;

const QStringList branchHistoryTables{QStringLiteral("pay_out"), QStringLiteral("ibt_header"),
                                      QStringLiteral("ibt_detail")};
const QStringList invoiceHistoryTables{QStringLiteral("invoice_header"), QStringLiteral("invoice_detail"),
                                       QStringLiteral("invoice_payment")};
const QStringList bootstrapTables{QStringLiteral("company"), QStringLiteral("branch"), QStringLiteral("curr_code"),
                                  QStringLiteral("branch_terminal")};
const QStringList customerSearchColumns{
    QStringLiteral("customer_no"), QStringLiteral("first_name"), QStringLiteral("surname"), QStringLiteral("name"),
    QStringLiteral("cell"),        QStringLiteral("phone"),      QStringLiteral("email"),   QStringLiteral("vat_no")};
// Caps a text search only; a look-up by customer id is not limited.
constexpr int customerLimit = 50;

} // namespace

QJsonObject ErpSimSyncDownloads::summary(const ErpSimSyncIdentity&) const
{
    QMutexLocker lock(&shared_.mutex);
    QJsonObject cursors;
    // A table without rows is absent from the answer rather than listed with 0. Counters are
    // written as text, which spares large values the rounding of readers that hold JSON numbers as
    // doubles.
    for (const QString& table : shared_.tables.tables())
        cursors.insert(table, QString::number(shared_.tables.head(table)));
    return {{QStringLiteral("cursors"), cursors}};
}

QJsonObject ErpSimSyncDownloads::changes(const QString& table, qint64 after, int limit) const
{
    QMutexLocker lock(&shared_.mutex);
    return pageAnswer(shared_.tables.page(table, after, limit));
}

QByteArray ErpSimSyncDownloads::changesJson(const QString& table, qint64 after, int limit) const
{
    QMutexLocker lock(&shared_.mutex);
    return shared_.tables.pageJson(table, after, limit);
}

QJsonObject ErpSimSyncDownloads::branchHistory(const ErpSimSyncIdentity& identity, const QString& table, qint64 after,
                                               int limit) const
{
    QMutexLocker lock(&shared_.mutex);
    if (!branchHistoryTables.contains(table)) {
        throw ErpSimSyncRefusal(400, QStringLiteral("Branch history is not kept for %1.").arg(table));
    }
    const qint64 branch = identity.branchId;
    // A branch sees its own payouts and transfers, and the transfers sent to it.
    return pageAnswer(shared_.tables.page(table, after, limit, [branch](const ErpSimSyncRow& row) {
        // A missing column gives an empty optional, which equals no branch number. For branch 3, a
        // transfer with branch_id 1 and branch_to 3 passes, while a row naming neither is left
        // out.
        return wholeNumber(row.payload.value(QStringLiteral("branch_id")), true) == branch ||
               wholeNumber(row.payload.value(QStringLiteral("branch_to")), true) == branch;
    }));
}

QJsonObject ErpSimSyncDownloads::invoiceHistory(const QString& table, qint64 after, int limit,
                                                const QStringList& invoiceNumbers) const
{
    QMutexLocker lock(&shared_.mutex);
    if (!invoiceHistoryTables.contains(table)) {
        throw ErpSimSyncRefusal(400, QStringLiteral("Invoice history is not kept for %1.").arg(table));
    }
    if (invoiceNumbers.isEmpty()) throw ErpSimSyncRefusal(400, QStringLiteral("Select at least one invoice number."));
    QSet<QString> wanted;
    QJsonArray echo;
    for (const QString& number : invoiceNumbers) {
        // Repeats are dropped and first-seen order is kept: A, B, A is echoed as A, B.
        if (wanted.contains(number)) continue;
        wanted.insert(number);
        echo.append(number);
    }
    QJsonObject answer = pageAnswer(shared_.tables.page(table, after, limit, [&wanted](const ErpSimSyncRow& row) {
        // Only the row's number is trimmed; the requested numbers are compared as given, so they
        // must arrive without surrounding spaces.
        return wanted.contains(text(row.payload.value(QStringLiteral("invoice_no"))).trimmed());
    }));
    answer.insert(QStringLiteral("invoiceNumbers"), echo);
    return answer;
}

QJsonObject ErpSimSyncDownloads::customers(std::optional<qint64> customerId, const std::optional<QString>& query) const
{
    QMutexLocker lock(&shared_.mutex);
    // Equal has_value() results mean both or neither were given, and both cases are refused. A
    // blank search text is refused too, since an empty text is contained in every column.
    if (customerId.has_value() == query.has_value() || (query && query->trimmed().isEmpty())) {
        throw ErpSimSyncRefusal(400, QStringLiteral("Name one customer or one search text."));
    }
    QList<ErpSimSyncRow> found;
    for (const ErpSimSyncRow& row : shared_.tables.rows(QStringLiteral("customer"))) {
        if (customerId) {
            // A look-up by id also returns a deleted row, so the caller can learn of the deletion,
            // whereas the text search below skips such rows.
            if (wholeNumber(row.payload.value(QStringLiteral("id")), true) == customerId) found.append(row);
            continue;
        }
        // Rows come in sequence order, so with 60 matches the 50 whose last write lies furthest
        // back are returned.
        if (row.deleted || found.size() >= customerLimit) continue;
        for (const QString& column : customerSearchColumns) {
            if (text(row.payload.value(column)).contains(*query, Qt::CaseInsensitive)) {
                found.append(row);
                // One matching column is enough; going on would add the same row again for each
                // further match.
                break;
            }
        }
    }
    // Both keys are present in every answer, with null for the one that was not asked for.
    return {{QStringLiteral("customerId"), customerId ? QJsonValue(*customerId) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("query"), query ? QJsonValue(*query) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("changes"), changeList(found)}};
}

QJsonObject ErpSimSyncDownloads::terminalBootstrap() const
{
    QMutexLocker lock(&shared_.mutex);
    QList<ErpSimSyncRow> catalogue;
    // Rows are grouped by table in the order of bootstrapTables, and by sequence within each
    // table.
    for (const QString& table : bootstrapTables) {
        for (const ErpSimSyncRow& row : shared_.tables.rows(table)) {
            // Unlike changes(), which lists deletions as well, this leaves deleted rows out.
            if (!row.deleted) catalogue.append(row);
        }
    }
    return {{QStringLiteral("changes"), changeList(catalogue)}};
}

} // namespace valtora::erpsim
