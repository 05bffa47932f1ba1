#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <unordered_map>

namespace valtora::erpsim {

// One row of the ERP's tables as the synchronisation API hands it out.
struct ErpSimSyncRow {
    QString table;
    QString guid;
    // The row's columns by name.
    QJsonObject payload;
    // The ERP's version of the row: 1 when it appears, one more at every later write.
    qint64 version = 0;
    // The table's change counter at the row's last write: the row is listed after every cursor
    // below it.
    qint64 sequence = 0;
    bool deleted = false;

    // "INSERT" for a row never written since it appeared, "DELETE" for a deleted one, else "UPDATE".
    QString operation() const;
    // The row as one change of a page: cursor, tableName, recordGuid, operation, payload, serverVersion.
    QJsonObject toChange() const;
    // toChange() as compact JSON, renewed at every write of the row: a page of a large table is
    // served by joining these instead of building and serialising every change again.
    QByteArray changeJson;
};

// One page of a table's rows after a cursor.
struct ErpSimSyncPage {
    QList<ErpSimSyncRow> rows;
    qint64 nextCursor = 0;
    bool hasMore = false;
};

// The ERP's tables, each with its own change counter, so a cursor is the counter value a client
// has seen. Rows are never removed: a delete is a write that marks the row. Not thread-safe;
// the store (ErpSimStore) guards it with its one lock.
class ErpSimSyncTables {
public:
    using Filter = std::function<bool(const ErpSimSyncRow&)>;

    // Writes the row (insert or replace) and answers its new version. A deleted row written
    // again comes back to life.
    qint64 put(const QString& table, const QString& guid, const QJsonObject& payload);
    // put() that gives the row at least `version`: a document the ERP acknowledged at a version
    // is held at that version, so the terminal's next write of it is not taken for a conflict.
    qint64 put(const QString& table, const QString& guid, const QJsonObject& payload, qint64 version);
    // Marks the row deleted, setting the payload's deleted_at when it has none; false when the
    // row is not there or already deleted.
    bool remove(const QString& table, const QString& guid, const QDateTime& deletedAt);

    const ErpSimSyncRow* find(const QString& table, const QString& guid) const;
    // Ordered by sequence.
    QList<ErpSimSyncRow> rows(const QString& table) const;
    // The rows after the cursor that pass the filter, at most `limit`, in sequence order.
    ErpSimSyncPage page(const QString& table, qint64 after, int limit, const Filter& filter = {}) const;
    // The same page as the answer of the changes endpoint: {"changes":[...],"hasMore":...,
    // "nextCursor":"..."} in compact JSON, byte for byte what serialising that object gives.
    QByteArray pageJson(const QString& table, qint64 after, int limit) const;
    // The table's change counter (0 for a table never written).
    qint64 head(const QString& table) const;
    // Tables with at least one row, sorted.
    QStringList tables() const;

    // Every table as it stands: its change counter and its rows in sequence order, each with its
    // version, sequence and deletion mark, so that restore() gives back the same change lists.
    QJsonArray toJson() const;
    // Replaces every table by those toJson() gave. Throws std::runtime_error, naming what is wrong,
    // for a list it cannot take back; the tables are then left as they were.
    void restore(const QJsonArray& tables);

private:
    struct Table {
        qint64 head = 0;
        // By GUID; node-based, so find() answers stay valid while rows are added.
        std::unordered_map<QString, ErpSimSyncRow> rows;
        // Each row's GUID under its sequence, so a page starts at its cursor instead of sorting the
        // whole table (a benchmark catalogue holds hundreds of thousands of products).
        std::map<qint64, QString> bySequence;
    };

    // Gives the row a new sequence, the table's next.
    static void resequence(Table& table, ErpSimSyncRow& row);

    std::map<QString, Table> tables_;
};

} // namespace valtora::erpsim
