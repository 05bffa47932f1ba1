/*
 * Updates batches of rows through statements that join the table to a VALUES list. A member first
 * becomes one or more listed rows, by GUID or by rowid; update() then builds the statement text
 * from the first row's shape and query() runs it in blocks of 64. The text depends on the table,
 * assignments, guard and row shape but not on the number of rows, so a prepared statement can be
 * reused from the map by its text.
 */
#include "features/sync/data/sync_listed_rows.h"

#include "features/sync/data/sync_values.h"
#include "features/sync/domain/sync_entity_config.h"

namespace valtora {

using syncsql::identifier;

std::vector<SyncListedRows::Row> SyncListedRows::rowsOf(const SyncSourceMember& member, sqlite::Params extra)
{
    const auto guid = syncGuidColumn(member.tableName);
    // An indexed GUID is found by the update itself; otherwise by the rowids of the lookup table.
    if (aggregates_.hasLeadingIndex(member.tableName, guid))
        return {{std::nullopt, member.recordGuid, member.localVersion, std::move(extra)}};
    // One entry per rowid found: a GUID held by two rows lists both, and one that is not found
    // gives an empty list.
    std::vector<Row> rows;
    for (const auto rowid : aggregates_.rowidsWithText(member.tableName, guid, member.recordGuid))
        rows.push_back({rowid, member.recordGuid, member.localVersion, extra});
    return rows;
}

SyncListedRows::Sql SyncListedRows::sql(const std::string& table, const std::vector<Row>& rows,
                                        const std::string& guard)
{
    // One table's rows are listed one way: all by rowid or all by GUID.
    const bool byRowid = rows.front().rowid.has_value();
    // The first row sets the tuple's width, so the rows of one call must all carry the same number
    // of extra values.
    const std::size_t extra = rows.front().extra.size();
    std::string tuple = "(?, ?, ?";
    for (std::size_t i = 0; i < extra; ++i)
        tuple += ", ?";
    tuple += ")";
    Sql out;
    for (std::size_t i = 0; i < rowsPerStatement; ++i)
        out.values += (i == 0 ? "" : ", ") + tuple;
    const auto name = identifier(table);
    // The unary plus keeps the planner on the listed rows rather than on the status index.
    out.match = (byRowid ? name + ".rowid = \"listed\".\"column1\" AND " : std::string()) + name + "." +
                identifier(syncGuidColumn(table)) + " = \"listed\".\"column2\" AND " + name +
                ".\"sync_version\" = \"listed\".\"column3\" AND +" + name + ".\"sync_status\" " + guard;
    return out;
}

std::vector<sqlite::Row> SyncListedRows::query(const std::string& text, const std::vector<Row>& rows,
                                               const sqlite::Params& shared)
{
    std::vector<sqlite::Row> answered;
    const std::size_t extra = rows.front().extra.size();
    for (std::size_t first = 0; first < rows.size(); first += rowsPerStatement) {
        // Shared values are bound first because a bare ? takes the number after the highest one
        // used so far. With one shared value and one extra per row, the first listed row binds ?2
        // to ?5.
        sqlite::Params params = shared;
        params.reserve(shared.size() + rowsPerStatement * (3 + extra));
        for (std::size_t i = first; i < first + rowsPerStatement; ++i) {
            if (i < rows.size()) {
                const auto& row = rows[i];
                params.insert(params.end(),
                              {row.rowid ? sqlite::Value(*row.rowid) : sqlite::Value(), row.guid, row.version});
                params.insert(params.end(), row.extra.begin(), row.extra.end());
            } else {
                // Null equals nothing in SQL, so a padding row matches no table row. With 70 rows,
                // the second run binds 6 real rows and 58 of these.
                params.insert(params.end(), 3 + extra, sqlite::Value());
            }
        }
        auto statement = statements_.find(text);
        if (statement == statements_.end()) statement = statements_.emplace(text, connection_.prepare(text)).first;
        for (auto& row : statement->second.query(params))
            answered.push_back(std::move(row));
    }
    return answered;
}

std::vector<std::string> SyncListedRows::update(const std::string& table, const std::string& assignments,
                                                const std::string& guard, const std::vector<Row>& rows,
                                                const sqlite::Params& shared)
{
    std::vector<std::string> moved;
    // Both sql() and query() read rows.front(), so an empty list must stop here.
    if (rows.empty()) return moved;
    const auto name = identifier(table);
    const auto listed = SyncListedRows::sql(table, rows, guard);
    const std::string statement = "UPDATE " + name + " SET " + assignments + " FROM (VALUES " + listed.values +
                                  ") AS \"listed\" WHERE " + listed.match + " RETURNING " + name + "." +
                                  identifier(syncGuidColumn(table));
    for (const auto& row : query(statement, rows, shared))
        moved.push_back(row.at(0).toText().value_or(std::string()));
    return moved;
}

} // namespace valtora
