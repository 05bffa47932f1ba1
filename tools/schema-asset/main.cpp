// Build step: turns the schema SQL into the shipped database asset, derives the older schema
// files that the in-place upgrade recognises, and writes the fingerprints and the statements that
// the upgrade carries into a generated header. Nothing here is copied by hand, so the constants
// can never drift from the asset.

#include "core/database/schema_fingerprint.h"
#include "core/database/sqlite.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using valtora::sqlite::Connection;
using valtora::sqlite::OpenFlag;

namespace {

struct SchemaObject {
    std::string type;
    std::string name;
    std::string table;
    std::string sql;
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

Connection createFresh(const fs::path& path)
{
    fs::remove(path);
    fs::remove(path.string() + "-journal");
    return Connection::open(path.string(), OpenFlag::readWrite | OpenFlag::create);
}

std::vector<SchemaObject> objectsOf(Connection& db)
{
    std::vector<SchemaObject> out;
    for (const auto& row : db.query("SELECT type, name, tbl_name, sql FROM sqlite_master "
                                    "WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' ORDER BY rowid")) {
        out.push_back({row["type"].text(), row["name"].text(), row["tbl_name"].text(), row["sql"].text()});
    }
    return out;
}

SchemaObject& find(std::vector<SchemaObject>& objects, const std::string& name)
{
    for (auto& o : objects) {
        if (o.name == name) return o;
    }
    throw std::runtime_error("schema has no object " + name);
}

// Replaces exactly one occurrence; anything else means the schema moved and the variant is stale.
void replaceOnce(std::string& text, const std::string& from, const std::string& to, const std::string& where)
{
    const auto at = text.find(from);
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) {
        throw std::runtime_error("variant edit of " + where + " does not match exactly once: " + from);
    }
    text.replace(at, from.size(), to);
}

struct ReferenceColumn {
    const char* table;
    const char* column;
    const char* type;
};

constexpr ReferenceColumn referenceColumns[] = {
    {"invoice_header", "external_order_id", "TEXT"},   {"invoice_header", "oms_order_id", "INTEGER"},
    {"invoice_header", "oms_shipping_reference_id", "INTEGER"}, {"invoice_header", "oms_pricelist_id", "TEXT"},
    {"invoice_header", "oms_company_id", "INTEGER"},   {"invoice_detail", "supplier_detail_id", "INTEGER"},
    {"invoice_payment", "oms_order_id", "INTEGER"},    {"invoice_payment", "external_order_id", "TEXT"},
};

std::string definition(const ReferenceColumn& c)
{
    return std::string("\"") + c.column + "\"\t" + c.type;
}

void makeNotNull(std::vector<SchemaObject>& objects, const std::string& table)
{
    for (const auto& c : referenceColumns) {
        if (table != c.table) continue;
        replaceOnce(find(objects, table).sql, definition(c) + " DEFAULT 1", definition(c) + " NOT NULL DEFAULT 1",
                    table);
    }
}

void dropColumn(std::vector<SchemaObject>& objects, const std::string& table, const std::string& column)
{
    auto& sql = find(objects, table).sql;
    const std::string start = "\n\t\"" + column + "\"\t";
    const auto at = sql.find(start);
    if (at == std::string::npos) throw std::runtime_error("no column " + table + "." + column);
    const auto end = sql.find(",\n", at + 1);
    if (end == std::string::npos) throw std::runtime_error("column " + column + " is last in " + table);
    // Remove "\n\t"col"\tdef," so the following line keeps its own separator.
    sql.erase(at, end + 1 - at);
}

// The older releases named indexes without quotes; the rebuild writes them anew.
void unquoteIndexesOf(std::vector<SchemaObject>& objects, const std::string& table)
{
    for (auto& o : objects) {
        if (o.type != "index" || o.table != table) continue;
        std::string plain;
        for (char ch : o.sql) {
            if (ch != '"') plain.push_back(ch);
        }
        o.sql = plain;
    }
}

void olderAccessTables(std::vector<SchemaObject>& objects)
{
    for (const char* c : {"branch_quotation_message", "split_branch", "sub_branches", "is_child"})
        dropColumn(objects, "branch", c);
    for (const char* c : {"rfid_printer", "next_quotation", "next_sales_order"})
        dropColumn(objects, "branch_terminal", c);
    for (const char* c : {"question_id", "response"}) dropColumn(objects, "employee", c);
    for (const char* c : {"verified_by", "payment_for_voucher"}) dropColumn(objects, "invoice_payment", c);
}

std::vector<SchemaObject> variant(const std::vector<SchemaObject>& current, const std::string& name)
{
    auto objects = current;
    // No older schema recorded the money journals.
    std::erase_if(objects, [](const SchemaObject& o) { return o.table == "money_journal"; });
    if (name == "kind_d1") {
        // The schema shipped before the money journals were recorded: nothing else differs.
    } else if (name == "kind_a1") {
        for (const char* t : {"invoice_header", "invoice_detail", "invoice_payment"}) makeNotNull(objects, t);
    } else if (name == "kind_a2") {
        makeNotNull(objects, "invoice_header");
    } else if (name == "kind_a3") {
        makeNotNull(objects, "invoice_detail");
        makeNotNull(objects, "invoice_payment");
    } else if (name == "kind_b1" || name == "kind_c1") {
        for (const char* t : {"invoice_header", "invoice_detail", "invoice_payment"}) makeNotNull(objects, t);
        olderAccessTables(objects);
        if (name == "kind_c1") {
            std::erase_if(objects, [](const SchemaObject& o) { return o.table == "config"; });
        }
    } else if (name == "kind_b2") {
        for (const char* t : {"invoice_header", "invoice_detail", "invoice_payment"}) makeNotNull(objects, t);
        for (const char* t : {"branch", "branch_terminal", "employee", "invoice_payment"}) unquoteIndexesOf(objects, t);
    } else {
        throw std::runtime_error("unknown variant " + name);
    }
    return objects;
}

std::string build(const std::vector<SchemaObject>& objects, const fs::path& path)
{
    auto db = createFresh(path);
    db.exec("BEGIN");
    for (const auto& o : objects) {
        if (o.type == "table") db.exec(o.sql);
    }
    for (const auto& o : objects) {
        if (o.type != "table") db.exec(o.sql);
    }
    db.exec("COMMIT");
    db.exec("VACUUM");
    return valtora::schemaFingerprint(db);
}

std::string rawString(const std::string& text)
{
    if (text.find(")sql\"") != std::string::npos) throw std::runtime_error("statement holds the raw delimiter");
    return "R\"sql(" + text + ")sql\"";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: schema_asset_tool SCHEMA.sql OUT_DIR HEADER\n";
        return 2;
    }
    try {
        const fs::path sqlPath = argv[1];
        const fs::path outDir = argv[2];
        const fs::path headerPath = argv[3];
        fs::create_directories(outDir / "legacy");

        const fs::path assetPath = outDir / "valtora_pos.sqlite3";
        std::string current;
        std::vector<SchemaObject> objects;
        {
            auto db = createFresh(assetPath);
            db.exec(readFile(sqlPath));
            db.exec("VACUUM");
            current = valtora::schemaFingerprint(db);
            objects = objectsOf(db);
            const auto tables = valtora::readInt(
                db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
            const auto indexes = valtora::readInt(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                                      "AND sql IS NOT NULL AND name NOT LIKE 'sqlite_%'");
            if (tables != 56 || indexes != 248) {
                throw std::runtime_error("schema holds " + std::to_string(tables) + " tables and " +
                                         std::to_string(indexes) + " indexes; 56 and 248 are required");
            }
        }

        struct Legacy {
            std::string name;
            char kind;
            std::string fingerprint;
        };
        std::vector<Legacy> legacy = {{"kind_a1", 'a', {}}, {"kind_a2", 'a', {}}, {"kind_a3", 'a', {}},
                                      {"kind_b1", 'b', {}}, {"kind_b2", 'b', {}}, {"kind_c1", 'c', {}},
                                      {"kind_d1", 'd', {}}};
        for (auto& l : legacy) {
            l.fingerprint = build(variant(objects, l.name), outDir / "legacy" / (l.name + ".sqlite3"));
            if (l.fingerprint == current) throw std::runtime_error(l.name + " has the current fingerprint");
        }

        std::ostringstream h;
        h << "#pragma once\n// Generated from the schema SQL at build time. Do not edit.\n\n"
             "#include <array>\n#include <string_view>\n\nnamespace valtora::schema {\n\n";
        h << "inline constexpr std::string_view currentFingerprint = \"" << current << "\";\n\n";
        h << "enum class LegacySchemaKind { a, b, c, d };\n\n"
             "struct LegacySchema {\n    std::string_view name;\n    LegacySchemaKind kind;\n"
             "    std::string_view fingerprint;\n};\n\n";
        h << "inline constexpr std::array<LegacySchema, " << legacy.size() << "> legacySchemas{{\n";
        for (const auto& l : legacy) {
            h << "    {\"" << l.name << "\", LegacySchemaKind::" << l.kind << ", \"" << l.fingerprint << "\"},\n";
        }
        h << "}};\n\n";

        // The statements the upgrade carries: the four rebuilt tables with their indexes, config and the
        // record of the money journals.
        h << "struct CarriedTable {\n    std::string_view name;\n    std::string_view createTable;\n"
             "    std::array<std::string_view, 9> indexes;\n    int indexCount;\n};\n\n";
        h << "inline constexpr std::array<CarriedTable, 4> carriedTables{{\n";
        for (const char* table : {"branch", "branch_terminal", "employee", "invoice_payment"}) {
            std::string create = find(objects, table).sql;
            if (std::string(table) == "invoice_payment") {
                // The rebuilt table still holds the two order references NOT NULL; the nullable step
                // that follows the rebuild relaxes them to the current definition.
                std::vector<SchemaObject> one = {{"table", table, table, create}};
                makeNotNull(one, table);
                create = one.front().sql;
            }
            std::vector<std::string> indexes;
            for (const auto& row : Connection::open(assetPath.string(), OpenFlag::readOnly)
                                       .query("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                              "AND sql IS NOT NULL ORDER BY name",
                                              {std::string(table)})) {
                indexes.push_back(row["sql"].text());
            }
            if (indexes.size() > 9) throw std::runtime_error(std::string(table) + " carries more than 9 indexes");
            h << "    {\"" << table << "\",\n     " << rawString(create) << ",\n     {";
            for (std::size_t i = 0; i < indexes.size(); ++i) h << (i ? ",\n      " : "") << rawString(indexes[i]);
            h << "},\n     " << indexes.size() << "},\n";
        }
        h << "}};\n\n";
        h << "inline constexpr std::string_view configCreateTable = " << rawString(find(objects, "config").sql)
          << ";\n\n";
        h << "inline constexpr std::string_view moneyJournalCreateTable = "
          << rawString(find(objects, "money_journal").sql) << ";\n\n} // namespace valtora::schema\n";

        const std::string text = h.str();
        // Rewrite only on change so dependants do not rebuild for nothing.
        if (!fs::exists(headerPath) || readFile(headerPath) != text) {
            std::ofstream out(headerPath, std::ios::binary | std::ios::trunc);
            out << text;
        }
        std::cout << current << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "schema_asset_tool: " << e.what() << "\n";
        return 1;
    }
}
