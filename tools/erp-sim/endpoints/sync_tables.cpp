/*
 * Keeps rows in memory per table and hands them out as a change feed. A write or a delete raises
 * the table's counter and stamps the row with it, so a row shows up once, at its latest change,
 * and earlier states are not kept. Paging walks the rows in stamp order from the client's cursor.
 * The lookups change nothing and treat an unknown table as an empty one.
 */
#include "sync_tables.h"

#include <algorithm>

namespace valtora::erpsim {

QString ErpSimSyncRow::operation() const
{
    // Deletion is tested first because a deleted row's version is above 1 as well. A row brought
    // back to life reads as UPDATE: written (1), deleted (2), written again (3).
    if (deleted) return QStringLiteral("DELETE");
    return version <= 1 ? QStringLiteral("INSERT") : QStringLiteral("UPDATE");
}

QJsonObject ErpSimSyncRow::toChange() const
{
    // The cursor travels as a string, which keeps every digit, while serverVersion travels as a
    // JSON number.
    return {{QStringLiteral("cursor"), QString::number(sequence)},
            {QStringLiteral("tableName"), table},
            {QStringLiteral("recordGuid"), guid},
            {QStringLiteral("operation"), operation()},
            {QStringLiteral("payload"), payload},
            {QStringLiteral("serverVersion"), version}};
}

qint64 ErpSimSyncTables::put(const QString& table, const QString& guid, const QJsonObject& payload)
{
    Table& target = tables_[table];
    // Both lookups create what is missing, so a new row starts at version 0 and leaves here at 1.
    ErpSimSyncRow& row = target.rows[guid];
    row.table = table;
    row.guid = guid;
    // The payload is replaced whole, not merged: columns missing from the new one are gone, an
    // earlier deleted_at among them.
    row.payload = payload;
    row.version += 1;
    row.sequence = ++target.head;
    row.deleted = false;
    return row.version;
}

bool ErpSimSyncTables::remove(const QString& table, const QString& guid, const QDateTime& deletedAt)
{
    const auto found = tables_.find(table);
    if (found == tables_.end()) return false;
    const auto row = found->second.rows.find(guid);
    if (row == found->second.rows.end() || row->second.deleted) return false;
    row->second.deleted = true;
    row->second.version += 1;
    // The new stamp moves the row past every cursor already handed out, so clients that have seen
    // it get the delete too.
    row->second.sequence = ++found->second.head;
    const QJsonValue mark = row->second.payload.value(QStringLiteral("deleted_at"));
    if (mark.isUndefined() || mark.isNull()) {
        row->second.payload.insert(QStringLiteral("deleted_at"), deletedAt.toUTC().toString(Qt::ISODateWithMs));
    }
    return true;
}

const ErpSimSyncRow* ErpSimSyncTables::find(const QString& table, const QString& guid) const
{
    const auto found = tables_.find(table);
    if (found == tables_.end()) return nullptr;
    const auto row = found->second.rows.find(guid);
    // The pointer leads into the map itself: later writes to the row show through it, so it is no
    // snapshot.
    return row == found->second.rows.end() ? nullptr : &row->second;
}

QList<ErpSimSyncRow> ErpSimSyncTables::rows(const QString& table) const
{
    QList<ErpSimSyncRow> result;
    const auto found = tables_.find(table);
    if (found == tables_.end()) return result;
    for (const auto& [guid, row] : found->second.rows)
        result.append(row);
    // The map is ordered by guid, so the copies are sorted here; within a table no two rows share
    // a sequence.
    std::sort(result.begin(), result.end(),
              [](const ErpSimSyncRow& a, const ErpSimSyncRow& b) { return a.sequence < b.sequence; });
    return result;
}

ErpSimSyncPage ErpSimSyncTables::page(const QString& table, qint64 after, int limit, const Filter& filter) const
{
    ErpSimSyncPage page;
    page.nextCursor = after;
    for (const ErpSimSyncRow& row : rows(table)) {
        if (row.sequence <= after || (filter && !filter(row))) continue;
        // Checked only once a further matching row is found, so hasMore is never set for an empty
        // next page. With sequences 3, 5 and 8, after 3 and limit 1, row 5 is returned, nextCursor
        // is 5, and row 8 sets hasMore.
        if (page.rows.size() >= limit) {
            page.hasMore = true;
            break;
        }
        page.rows.append(row);
        // Rows the filter drops do not move the cursor; those behind the last returned row are
        // looked at again on the next call.
        page.nextCursor = row.sequence;
    }
    return page;
}

qint64 ErpSimSyncTables::head(const QString& table) const
{
    const auto found = tables_.find(table);
    return found == tables_.end() ? 0 : found->second.head;
}

QStringList ErpSimSyncTables::tables() const
{
    QStringList names;
    for (const auto& [name, table] : tables_) {
        if (!table.rows.empty()) names.append(name);
    }
    return names;
}

} // namespace valtora::erpsim
