/*
 * Keeps rows by GUID and, beside them, an index from sequence to GUID that lists the rows in the
 * order of their latest write. put() and remove() raise a row's version, move it to the end of the
 * index and rebuild its stored JSON; page() and pageJson() walk the index from a cursor. Removed
 * rows stay in place marked deleted, so a reader of changes learns of the deletion. toJson() and
 * restore() carry versions and sequences over, so a cursor handed out earlier still fits. Nothing
 * here takes a lock.
 */
#include "erp_sim_tables.h"

#include <QJsonDocument>

#include <algorithm>
#include <stdexcept>

namespace valtora::erpsim {

// Deletion is tested first because a deleted row also has a version. A row put again after its
// removal has a version above 1 and so reads as UPDATE.
QString ErpSimSyncRow::operation() const
{
    if (deleted) return QStringLiteral("DELETE");
    return version <= 1 ? QStringLiteral("INSERT") : QStringLiteral("UPDATE");
}

QJsonObject ErpSimSyncRow::toChange() const
{
    // The sequence goes out as text, the same form in which pageJson() writes nextCursor.
    return {{QStringLiteral("cursor"), QString::number(sequence)},
            {QStringLiteral("tableName"), table},
            {QStringLiteral("recordGuid"), guid},
            {QStringLiteral("operation"), operation()},
            {QStringLiteral("payload"), payload},
            {QStringLiteral("serverVersion"), version}};
}

qint64 ErpSimSyncTables::put(const QString& table, const QString& guid, const QJsonObject& payload)
{
    // 0 never exceeds the row's next version, so this form simply counts up by one.
    return put(table, guid, payload, 0);
}

qint64 ErpSimSyncTables::put(const QString& table, const QString& guid, const QJsonObject& payload, qint64 version)
{
    Table& target = tables_[table];
    ErpSimSyncRow& row = target.rows[guid];
    row.table = table;
    row.guid = guid;
    row.payload = payload;
    // Versions always rise. A row at 3 goes to 4 when version is 0 or 2, and to 7 when version is
    // 7.
    row.version = std::max(row.version + 1, version);
    // Writing to a removed row brings it back.
    row.deleted = false;
    resequence(target, row);
    // Must come last, since the text holds the version, the sequence and the deleted state set
    // above.
    row.changeJson = QJsonDocument(row.toChange()).toJson(QJsonDocument::Compact);
    return row.version;
}

// Gives the row the table's next sequence and drops its old place, so a row is listed once, at its
// latest change. With A at 1, B at 2 and C at 3, a change to A gives B 2, C 3, A 4, and a reader
// at cursor 3 gets A alone. The hint at the end fits because head is never behind a listed
// sequence.
void ErpSimSyncTables::resequence(Table& table, ErpSimSyncRow& row)
{
    if (row.sequence != 0) table.bySequence.erase(row.sequence);
    row.sequence = ++table.head;
    table.bySequence.emplace_hint(table.bySequence.end(), row.sequence, row.guid);
}

bool ErpSimSyncTables::remove(const QString& table, const QString& guid, const QDateTime& deletedAt)
{
    const auto found = tables_.find(table);
    if (found == tables_.end()) return false;
    const auto row = found->second.rows.find(guid);
    // A second removal returns false and makes no new version or sequence, so readers are not sent
    // the deletion twice.
    if (row == found->second.rows.end() || row->second.deleted) return false;
    row->second.deleted = true;
    row->second.version += 1;
    resequence(found->second, row->second);
    // A deletion time already in the payload is kept; a missing or null one is filled in. The JSON
    // is rebuilt after this so that it carries the mark.
    const QJsonValue mark = row->second.payload.value(QStringLiteral("deleted_at"));
    if (mark.isUndefined() || mark.isNull()) {
        row->second.payload.insert(QStringLiteral("deleted_at"), deletedAt.toUTC().toString(Qt::ISODateWithMs));
    }
    row->second.changeJson = QJsonDocument(row->second.toChange()).toJson(QJsonDocument::Compact);
    return true;
}

// Returns deleted rows too. The pointer is to the stored row itself, so a later put() or remove()
// for that GUID shows through it, and restore() ends its use.
const ErpSimSyncRow* ErpSimSyncTables::find(const QString& table, const QString& guid) const
{
    const auto found = tables_.find(table);
    if (found == tables_.end()) return nullptr;
    const auto row = found->second.rows.find(guid);
    return row == found->second.rows.end() ? nullptr : &row->second;
}

// Copies of the rows, deleted ones included, in the order of their latest write; callers check
// deleted themselves.
QList<ErpSimSyncRow> ErpSimSyncTables::rows(const QString& table) const
{
    QList<ErpSimSyncRow> result;
    const auto found = tables_.find(table);
    if (found == tables_.end()) return result;
    result.reserve(static_cast<qsizetype>(found->second.rows.size()));
    for (const auto& [sequence, guid] : found->second.bySequence)
        result.append(found->second.rows.at(guid));
    return result;
}

// Reads the rows after the cursor, not the one at it. With sequences 4, 5 and 6, after 3 and limit
// 2, it returns 4 and 5, nextCursor 5 and hasMore true. With nothing to return, nextCursor stays
// at after.
ErpSimSyncPage ErpSimSyncTables::page(const QString& table, qint64 after, int limit, const Filter& filter) const
{
    ErpSimSyncPage page;
    page.nextCursor = after;
    const auto found = tables_.find(table);
    if (found == tables_.end()) return page;
    const Table& source = found->second;
    for (auto at = source.bySequence.upper_bound(after); at != source.bySequence.end(); ++at) {
        const ErpSimSyncRow& row = source.rows.at(at->second);
        // Filtered before the limit is checked, so hasMore means that another matching row exists,
        // not just another row.
        if (filter && !filter(row)) continue;
        if (page.rows.size() >= limit) {
            page.hasMore = true;
            break;
        }
        page.rows.append(row);
        page.nextCursor = row.sequence;
    }
    return page;
}

// The unfiltered page as text. It joins the JSON stored with the rows and does not serialise them
// again, so whatever changes a row has to refresh its changeJson.
QByteArray ErpSimSyncTables::pageJson(const QString& table, qint64 after, int limit) const
{
    QByteArray json = "{\"changes\":[";
    qint64 nextCursor = after;
    bool hasMore = false;
    const auto found = tables_.find(table);
    if (found != tables_.end()) {
        const Table& source = found->second;
        int count = 0;
        for (auto at = source.bySequence.upper_bound(after); at != source.bySequence.end(); ++at) {
            if (count == limit) {
                hasMore = true;
                break;
            }
            const ErpSimSyncRow& row = source.rows.at(at->second);
            if (count++ > 0) json += ',';
            json += row.changeJson;
            nextCursor = row.sequence;
        }
    }
    json += "],\"hasMore\":";
    json += hasMore ? "true" : "false";
    json += ",\"nextCursor\":\"";
    json += QByteArray::number(nextCursor);
    json += "\"}";
    return json;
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
        // A table restored with an empty row list is skipped; one whose rows are all deleted is
        // still named.
        if (!table.rows.empty()) names.append(name);
    }
    return names;
}

// changeJson is not written out, since restore() can rebuild it from the other fields.
QJsonArray ErpSimSyncTables::toJson() const
{
    QJsonArray result;
    for (const auto& [name, table] : tables_) {
        QJsonArray rows;
        for (const auto& [sequence, guid] : table.bySequence) {
            const ErpSimSyncRow& row = table.rows.at(guid);
            rows.append(QJsonObject{{QStringLiteral("guid"), row.guid},
                                    {QStringLiteral("version"), row.version},
                                    {QStringLiteral("sequence"), row.sequence},
                                    {QStringLiteral("deleted"), row.deleted},
                                    {QStringLiteral("payload"), row.payload}});
        }
        result.append(QJsonObject{
            {QStringLiteral("name"), name}, {QStringLiteral("head"), table.head}, {QStringLiteral("rows"), rows}});
    }
    return result;
}

namespace {

[[noreturn]] void unreadable(const QString& what)
{
    throw std::runtime_error(("the kept tables cannot be read: " + what).toStdString());
}

// Text such as "3" is refused, and so is 2.5, because the cast to qint64 cuts it to 2 and the two
// no longer match.
qint64 positiveNumber(const QJsonObject& object, const QString& key, const QString& where)
{
    const QJsonValue value = object.value(key);
    const double number = value.toDouble(-1);
    if (!value.isDouble() || number < 1 || number != static_cast<double>(static_cast<qint64>(number)))
        unreadable(where + QStringLiteral(" has no whole ") + key + QStringLiteral(" of at least 1"));
    return static_cast<qint64>(number);
}

} // namespace

void ErpSimSyncTables::restore(const QJsonArray& tables)
{
    // Everything is built in a local map first, so input that throws halfway leaves the current
    // tables untouched.
    std::map<QString, Table> restored;
    for (const QJsonValue& entry : tables) {
        const QJsonObject object = entry.toObject();
        const QString name = object.value(QStringLiteral("name")).toString();
        if (!entry.isObject() || name.isEmpty()) unreadable(QStringLiteral("a table has no name"));
        if (restored.contains(name)) unreadable(QStringLiteral("the table ") + name + QStringLiteral(" comes twice"));
        const QString where = QStringLiteral("the table ") + name;
        Table& table = restored[name];
        const QJsonValue rows = object.value(QStringLiteral("rows"));
        if (!rows.isArray()) unreadable(where + QStringLiteral(" has no rows list"));
        for (const QJsonValue& value : rows.toArray()) {
            const QJsonObject kept = value.toObject();
            ErpSimSyncRow row;
            row.table = name;
            row.guid = kept.value(QStringLiteral("guid")).toString();
            if (!value.isObject() || row.guid.isEmpty())
                unreadable(where + QStringLiteral(" has a row without a GUID"));
            const QString rowWhere = where + QStringLiteral(" row ") + row.guid;
            row.version = positiveNumber(kept, QStringLiteral("version"), rowWhere);
            row.sequence = positiveNumber(kept, QStringLiteral("sequence"), rowWhere);
            row.deleted = kept.value(QStringLiteral("deleted")).toBool(false);
            if (!kept.value(QStringLiteral("payload")).isObject())
                unreadable(rowWhere + QStringLiteral(" has no payload"));
            row.payload = kept.value(QStringLiteral("payload")).toObject();
            if (table.rows.contains(row.guid)) unreadable(rowWhere + QStringLiteral(" comes twice"));
            // The sequence is the index key, so emplace() fails if another row holds it; accepting
            // both would leave one row out of pages and lists.
            if (!table.bySequence.emplace(row.sequence, row.guid).second)
                unreadable(rowWhere + QStringLiteral(" shares its sequence with another row"));
            // Built before the row is moved into the map, because the move empties it.
            row.changeJson = QJsonDocument(row.toChange()).toJson(QJsonDocument::Compact);
            table.rows.emplace(row.guid, std::move(row));
        }
        // The counter never runs behind a row, so the next write is listed after every kept one.
        const qint64 last = table.bySequence.empty() ? 0 : table.bySequence.rbegin()->first;
        const QJsonValue head = object.value(QStringLiteral("head"));
        // With the last row at 7, a kept head of 9 stays 9 and the next write gets 10; a head of 5
        // or a missing one becomes 7.
        table.head = std::max(last, head.isDouble() ? static_cast<qint64>(head.toDouble()) : 0);
    }
    // Replaces the whole set: a table that the input does not name is gone afterwards.
    tables_ = std::move(restored);
}

} // namespace valtora::erpsim
