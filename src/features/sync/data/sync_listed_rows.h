#pragma once

// Source rows moved many at a time: the claims and acknowledgements of a batch change the status
// of hundreds of rows of a few tables, each only while it still has the version the command
// carries. One statement per table and a fixed number of rows, instead of one per row.

#include "core/database/sqlite.h"
#include "features/sync/data/sync_aggregate_reader.h"
#include "features/sync/domain/sync_source_member.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace valtora {

class SyncListedRows {
public:
    // A source row to move: its rowid (none to find it by its GUID alone), GUID and version, and
    // the values the assignments read as "listed"."column4" onwards.
    struct Row {
        std::optional<std::int64_t> rowid;
        std::string guid;
        std::int64_t version = 0;
        sqlite::Params extra;
    };
    // A statement over listed rows (at least one) takes the VALUES list `values` as "listed" and
    // matches a row of the table to a listed one with `match`.
    struct Sql {
        std::string values;
        std::string match;
    };
    static constexpr std::size_t rowsPerStatement = 64;

    SyncListedRows(sqlite::Connection& connection, SyncAggregateReader& aggregates)
        : connection_(connection), aggregates_(aggregates)
    {
    }

    // The listed rows of a member's table and GUID at its version.
    std::vector<Row> rowsOf(const SyncSourceMember& member, sqlite::Params extra);
    static Sql sql(const std::string& table, const std::vector<Row>& rows, const std::string& guard);
    // Runs a statement made with sql() over the rows, a statement's worth at a time, with `shared`
    // as ?1 onwards; answers the rows of every run.
    std::vector<sqlite::Row> query(const std::string& sql, const std::vector<Row>& rows, const sqlite::Params& shared);
    // Moves listed rows of one table: a row moves only while it still has the listed rowid (when
    // listed by rowid), GUID and version and its status meets `guard`. The assignments read
    // `shared` as ?1 onwards. Statements take a fixed number of rows (padded with rows that match
    // nothing), well within SQLite's limit on parameters. Answers the GUID of every row moved.
    std::vector<std::string> update(const std::string& table, const std::string& assignments, const std::string& guard,
                                    const std::vector<Row>& rows, const sqlite::Params& shared = {});

private:
    sqlite::Connection& connection_;
    SyncAggregateReader& aggregates_;
    // A few large statements per table, prepared once for the queue's life instead of once per
    // step (SQLite prepares them again itself should the schema change).
    std::map<std::string, sqlite::Statement, std::less<>> statements_;
};

} // namespace valtora
