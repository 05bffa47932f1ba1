#pragma once

#include "core/database/sqlite.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace valtora {

// Brings a file of one of the recognised older schemas to the current schema in place, inside one
// transaction, with foreign keys off around it. Any other schema is left alone. Throws when an
// upgrade started and failed, after rolling it back.
void migrateRecognizedSchema(sqlite::Connection& connection);

// Makes the order-reference columns of the three invoice tables nullable.
void makeInvoiceReferencesNullable(sqlite::Connection& connection);

struct ColumnType {
    std::string name;
    std::string typeWord;
};

// Drops NOT NULL from "col" TYPE NOT NULL DEFAULT 1 definitions; rebuilds the table only when one
// changed. A column with neither that definition nor "col" TYPE DEFAULT 1 fails.
void makeColumnsNullable(sqlite::Connection& connection, const std::string& table,
                         const std::vector<ColumnType>& columns);

// Recreates a table from a CREATE TABLE statement, copying its rows, and runs its index statements.
void rebuildTable(sqlite::Connection& connection, const std::string& table, std::string_view createTable,
                  const std::vector<std::string_view>& indexes);

} // namespace valtora
