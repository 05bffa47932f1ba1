#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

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
};

// One page of a table's rows after a cursor.
struct ErpSimSyncPage {
    QList<ErpSimSyncRow> rows;
    qint64 nextCursor = 0;
    bool hasMore = false;
};

// The ERP's tables, each with its own change counter, so a cursor is the counter value a client
// has seen. Rows are never removed: a delete is a write that marks the row. Not thread-safe;
// ErpSimSync guards it.
class ErpSimSyncTables {
public:
    using Filter = std::function<bool(const ErpSimSyncRow&)>;

    // Writes the row (insert or replace) and answers its new version. A deleted row written
    // again comes back to life.
    qint64 put(const QString& table, const QString& guid, const QJsonObject& payload);
    // Marks the row deleted, setting the payload's deleted_at when it has none; false when the
    // row is not there or already deleted.
    bool remove(const QString& table, const QString& guid, const QDateTime& deletedAt);

    const ErpSimSyncRow* find(const QString& table, const QString& guid) const;
    // Ordered by sequence.
    QList<ErpSimSyncRow> rows(const QString& table) const;
    // The rows after the cursor that pass the filter, at most `limit`, in sequence order.
    ErpSimSyncPage page(const QString& table, qint64 after, int limit, const Filter& filter = {}) const;
    // The table's change counter (0 for a table never written).
    qint64 head(const QString& table) const;
    // Tables with at least one row, sorted.
    QStringList tables() const;

private:
    struct Table {
        qint64 head = 0;
        std::map<QString, ErpSimSyncRow> rows;
    };

    std::map<QString, Table> tables_;
};

} // namespace valtora::erpsim
