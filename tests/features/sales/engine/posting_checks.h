#pragma once

// Reading back what posting wrote, for the posting tests.

#include "sales_database.h"

#include "core/database/sqlite.h"
#include "features/sales/data/sqlite_local_sales_repository.h"
#include "support/doubles/fixed_clock.h"

#include <QMap>
#include <QString>

#include <exception>
#include <memory>
#include <string_view>

namespace valtora::test::posting {

// A stored value as text: "NULL", an integer, a real as its shortest exact decimal ("170", "21.74"),
// or the text itself.
QString cellText(const sqlite::Value& value);

// The one row the query answers, column by column; throws when it answers none or several.
QMap<QString, QString> onlyRow(sqlite::Connection& db, std::string_view sql, const sqlite::Params& params = {});

// Every row the query answers, one line each, columns joined by "|".
QString rowsText(sqlite::Connection& db, std::string_view sql, const sqlite::Params& params = {});

// Everything posting may touch, as text: documents, lines, tenders, tags, customers, counters.
QString snapshot(sqlite::Connection& db);

// The columns of `expected` that differ in `actual`, as "column: actual (expected ...)" lines.
QString differences(const QMap<QString, QString>& actual, const QMap<QString, QString>& expected);

// The seeded posting database with a repository whose clock stands at 2024-03-05 14:30:15.123
// local time and whose UUIDs are "uuid-1", "uuid-2", ... in the order they are taken.
class PostingRig {
public:
    static constexpr const char* timestamp = "2024-03-05T14:30:15.123";

    PostingRig();

    sqlite::Connection& db() { return database_.connection(); }
    SalesDatabase& database() { return database_; }
    SqliteLocalSalesRepository& repository() { return *repository_; }
    LocalPostedTransaction post(const LocalCheckoutCommand& command);

private:
    SalesDatabase database_;
    FixedClock clock_;
    int uuids_ = 0;
    std::unique_ptr<SqliteLocalSalesRepository> repository_;
};

// The kind of a posting failure in the words of the sale ("invalidCheckout", "rfidTagNotSaleable",
// ..., "sqlite" for a database error), or "" for none.
QString failureName(const std::exception_ptr& failure);

} // namespace valtora::test::posting
