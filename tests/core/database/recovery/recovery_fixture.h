#pragma once

// Helpers for the sales-recovery database tests: raw keyed connections that bypass AppDatabase,
// the expected columns of every table, and files at each older schema version.

#include "core/database/sqlite.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace valtora::test {

inline const QString keyA = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
inline const QString keyB = QStringLiteral("f0e1d2c3b4a5968778695a4b3c2d1e0f0f1e2d3c4b5a69788796a5b4c3d2e1f0");

// Opens (creating when missing) and keys a file directly, for preparing and inspecting cases.
sqlite::Connection openKeyed(const QString& path, const QString& key);

struct Column {
    QString name;
    QString type;
    bool notNull = false;
    std::optional<QString> defaultValue; // the default's SQL text as SQLite reports it
    int primaryKey = 0;                  // position in the primary key, 0 when not part of it
    bool operator==(const Column&) const = default;
};

// PRAGMA table_info, in the table's column order.
std::vector<Column> columnsOf(sqlite::Connection& db, const QString& table);

struct TableShape {
    QString name;
    std::vector<Column> columns;
};

// Every table of the current schema with its columns in the order a new file has them.
const std::vector<TableShape>& currentSchema();

// Makes the tables a file had at the given version (1 to 6) and stores that version.
void createOldSchema(sqlite::Connection& db, int version);

std::int64_t userVersion(sqlite::Connection& db);
std::int64_t countRows(sqlite::Connection& db, const QString& table);
QStringList tableNames(sqlite::Connection& db); // in creation order

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

QString describe(const Column& c);

} // namespace valtora::test
