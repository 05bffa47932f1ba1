/*
 * Brings a recognised older schema to the current one in a single transaction. The schema's
 * fingerprint selects the steps, which add tables, rebuild carried ones and make invoice columns
 * nullable; a changed table is built anew, filled from the old one and given its name. The result
 * is validated before the commit, so a failure rolls the file back. A schema that is not
 * recognised is left untouched, and the caller must read the fingerprint again to learn the
 * outcome.
 */
#include "core/database/operational/operational_database_upgrade.h"

#include "core/database/operational/schema_constants.h"
#include "core/database/schema_fingerprint.h"
#include "core/support/logging.h"

#include <algorithm>
#include <optional>
#include <regex>

namespace valtora {

namespace {

// Only an exact fingerprint counts. The current schema's kind is not looked for here, so none
// means "no known older schema", not "damaged".
std::optional<schema::LegacySchemaKind> legacyKind(std::string_view fingerprint)
{
    for (const auto& legacy : schema::legacySchemas) {
        if (legacy.fingerprint == fingerprint) return legacy.kind;
    }
    return std::nullopt;
}

std::int64_t tableCount(sqlite::Connection& db)
{
    return readInt(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
}

// Indexes that SQLite makes itself for PRIMARY KEY and UNIQUE have no SQL text and are not
// counted.
std::int64_t indexCount(sqlite::Connection& db)
{
    return readInt(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                       "AND name NOT LIKE 'sqlite_%'");
}

bool versionsAreZero(sqlite::Connection& db)
{
    return readInt(db, "PRAGMA user_version") == 0 && readInt(db, "PRAGMA application_id") == 0;
}

// Puts a backslash before each special character so that the text matches literally: "a.b" becomes
// "a\.b".
std::string escapeRegex(const std::string& text)
{
    static const std::string special = R"(\^$.|?*+()[]{}/-)";
    std::string out;
    for (char c : text) {
        if (special.find(c) != std::string::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::size_t countMatches(const std::string& text, const std::regex& pattern)
{
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

// Enforcement is off during the upgrade, so the foreign key check is what finds rows left without
// a parent. It must run before the commit, while a throw can still undo the work.
void validateUpgrade(sqlite::Connection& db)
{
    const bool fingerprintOk = schemaFingerprint(db) == schema::currentFingerprint;
    const bool quickOk = firstValue(db.query("PRAGMA quick_check")).toText() == std::string("ok");
    const bool foreignKeysOk = db.query("PRAGMA foreign_key_check").empty();
    if (!fingerprintOk || !quickOk || !foreignKeysOk) {
        throw StateError("The upgraded operational database failed validation.");
    }
}

void applyKindSteps(sqlite::Connection& db, schema::LegacySchemaKind kind)
{
    // Every older schema lacks the record of the money journals: a terminal upgraded from one has
    // recorded none, which reads as a terminal that never made one.
    db.exec(schema::moneyJournalCreateTable);
    if (kind == schema::LegacySchemaKind::c) db.exec(schema::configCreateTable);
    if (kind == schema::LegacySchemaKind::b || kind == schema::LegacySchemaKind::c) {
        for (const auto& carried : schema::carriedTables) {
            // Only the first indexCount entries of the array are used.
            std::vector<std::string_view> indexes(carried.indexes.begin(),
                                                  carried.indexes.begin() + carried.indexCount);
            rebuildTable(db, std::string(carried.name), carried.createTable, indexes);
        }
    }
    makeInvoiceReferencesNullable(db);
}

} // namespace

void migrateRecognizedSchema(sqlite::Connection& db)
{
    const auto kind = legacyKind(schemaFingerprint(db));
    if (!kind) return;

    // The counts are those before the steps: 54 lacks both the config and the money journal table,
    // 55 only the latter, and either way the result is 56.
    const std::int64_t expectedTables = *kind == schema::LegacySchemaKind::c ? 54 : 55;
    if (tableCount(db) != expectedTables || indexCount(db) != 248 || !versionsAreZero(db)) return;

    qCInfo(logging::database) << "upgrading a recognised older operational schema";
    db.exec("PRAGMA foreign_keys = OFF");
    try {
        // Takes the write lock at once, so no other connection can change the schema between the
        // second reading and the steps.
        db.exec("BEGIN IMMEDIATE");
    } catch (...) {
        db.exec("PRAGMA foreign_keys = ON");
        throw;
    }
    try {
        // Read again under the write lock: another process may have upgraded the file meanwhile.
        const auto fingerprint = schemaFingerprint(db);
        // If another process has already upgraded the file, the steps are skipped, but the
        // validation still runs.
        if (fingerprint != schema::currentFingerprint) {
            // The kind is looked up again, since the steps must fit the schema found under the
            // lock.
            const auto lockedKind = legacyKind(fingerprint);
            if (!lockedKind || !versionsAreZero(db)) throw StateError("The schema changed before the upgrade lock.");
            applyKindSteps(db, *lockedKind);
        }
        validateUpgrade(db);
        db.exec("COMMIT");
    } catch (...) {
        // SQLite ends the transaction itself after some errors, and a ROLLBACK would then fail. An
        // error of the rollback is dropped so that the first failure is the one rethrown.
        if (db.inTransaction()) {
            try {
                db.exec("ROLLBACK");
            } catch (...) {
            }
        }
        db.exec("PRAGMA foreign_keys = ON");
        throw;
    }
    db.exec("PRAGMA foreign_keys = ON");
}

void makeInvoiceReferencesNullable(sqlite::Connection& db)
{
    makeColumnsNullable(db, "invoice_header",
                        {{"external_order_id", "TEXT"},
                         {"oms_order_id", "INTEGER"},
                         {"oms_shipping_reference_id", "INTEGER"},
                         {"oms_pricelist_id", "TEXT"},
                         {"oms_company_id", "INTEGER"}});
    makeColumnsNullable(db, "invoice_detail", {{"supplier_detail_id", "INTEGER"}});
    makeColumnsNullable(db, "invoice_payment", {{"oms_order_id", "INTEGER"}, {"external_order_id", "TEXT"}});
}

// Edits the stored CREATE TABLE text and rebuilds the table once for all columns. Each column must
// be found exactly once, either as NOT NULL or already nullable; anything else throws before the
// table is touched. Columns already nullable are passed over, so a second call changes nothing.
void makeColumnsNullable(sqlite::Connection& db, const std::string& table, const std::vector<ColumnType>& columns)
{
    const auto rows = db.query("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
    if (rows.size() != 1 || rows.front()["sql"].isNull()) {
        throw StateError("The " + table + " table definition could not be read.");
    }
    std::string sql = rows.front()["sql"].text();
    bool changed = false;
    for (const auto& column : columns) {
        const std::string definition = "\"" + escapeRegex(column.name) + "\"\\s+" + escapeRegex(column.typeWord);
        const std::regex notNull(definition + " NOT NULL DEFAULT 1");
        const std::regex nullable(definition + " DEFAULT 1");
        std::smatch full;
        if (countMatches(sql, notNull) == 1 && std::regex_search(sql, full, notNull)) {
            // Position, length and text are taken out before the replace, which invalidates the
            // match's iterators into sql.
            const auto start = static_cast<std::size_t>(full.position(0));
            const auto length = static_cast<std::size_t>(full.length(0));
            // Keep the matched definition as it stands and drop only " NOT NULL".
            const std::string matched = full.str(0);
            // Cuts the 19 characters of the suffix: "oms_order_id" INTEGER NOT NULL DEFAULT 1 is
            // reduced to the quoted name and INTEGER, and DEFAULT 1 is put back after them.
            const std::string kept = matched.substr(0, matched.size() - std::string(" NOT NULL DEFAULT 1").size());
            sql.replace(start, length, kept + " DEFAULT 1");
            changed = true;
        } else if (countMatches(sql, nullable) != 1) {
            throw StateError("The " + table + "." + column.name + " definition is not recognized.");
        }
    }
    if (!changed) return;

    // The statements are read before the rebuild, because dropping the table drops its indexes
    // too.
    std::vector<std::string> indexSql;
    for (const auto& row : db.query("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                    "AND sql IS NOT NULL ORDER BY name",
                                    {table})) {
        indexSql.push_back(row["sql"].text());
    }
    // These views point into indexSql, which must be complete by now and outlive the rebuild.
    std::vector<std::string_view> indexes(indexSql.begin(), indexSql.end());
    rebuildTable(db, table, sql, indexes);
}

// Builds the new table under a temporary name, copies the rows, drops the old table and takes over
// its name. The callers here run it inside the upgrade's transaction with foreign keys off; the
// drop relies on both.
void rebuildTable(sqlite::Connection& db, const std::string& table, std::string_view createTable,
                  const std::vector<std::string_view>& indexes)
{
    const std::string temporary = "__pos_upgrade_" + table;
    const std::string quotedTable = "\"" + table + "\"";
    const std::string quotedTemporary = "\"" + temporary + "\"";

    // Names come from the old table and are used on both sides of the copy, so the column order
    // may differ. Each old column must exist in the new table; a column only the new one has takes
    // its default.
    std::string columnList;
    for (const auto& row : db.query("PRAGMA table_info(" + quotedTable + ")")) {
        if (!columnList.empty()) columnList += ", ";
        columnList += "\"" + row["name"].text() + "\"";
    }

    std::string create(createTable);
    const std::string from = "CREATE TABLE " + quotedTable;
    // Only the name at the head is swapped; columns and constraints stay as written.
    if (const auto at = create.find(from); at != std::string::npos) {
        create.replace(at, from.size(), "CREATE TABLE " + quotedTemporary);
    }
    db.exec(create);
    db.exec("INSERT INTO " + quotedTemporary + " (" + columnList + ") SELECT " + columnList + " FROM " + quotedTable);
    db.exec("DROP TABLE " + quotedTable);
    db.exec("ALTER TABLE " + quotedTemporary + " RENAME TO " + quotedTable);
    // Indexes come last: their statements name the final table, and their own names are free only
    // after the drop.
    for (const auto& index : indexes) db.exec(index);
}

} // namespace valtora
