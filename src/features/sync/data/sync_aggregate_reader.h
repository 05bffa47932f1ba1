#pragma once

// Reads the aggregates behind procedure commands: a root row with its linked child rows, whether
// the aggregate is complete enough to send, whether its changes wait for a pending return, the
// source rows (members) a command carries, and whether a queued command still matches its rows.

#include "core/database/sqlite.h"
#include "features/sync/data/sync_table_catalog.h"
#include "features/sync/domain/sync_procedure_config.h"
#include "features/sync/domain/sync_queue_item.h"
#include "features/sync/domain/sync_source_member.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace valtora {

// A stock or tag row that a return affects; carried by the return's command without upload.
struct SyncInventoryRow {
    std::string tableName;
    sqlite::Row row;
};

class SyncAggregateReader {
public:
    SyncAggregateReader(sqlite::Connection& connection, SyncTableCatalog& catalog)
        : connection_(connection), catalog_(catalog)
    {
    }

    // Every row of the child table linked to the root (deleted ones too), ordered by id; none
    // when the table does not exist or the root's link value is null. A child table without a
    // configured link throws SyncStateError. Shared, not copied, with the other readers of the
    // aggregate while a scope is open.
    using Rows = std::shared_ptr<const std::vector<sqlite::Row>>;
    Rows childRows(std::string_view childTable, const sqlite::Row& root);
    // The linked rows whose GUID is neither null nor blank.
    Rows linkedRowsWithGuid(std::string_view childTable, const sqlite::Row& root);

    // The first validation failure text of the aggregate, or none when it may be sent.
    std::optional<std::string> validationFailure(const SyncProcedureConfig& procedure, const sqlite::Row& root);
    // Marks the root and its PENDING or FAILED linked rows FAILED with the text.
    void markAggregateFailed(const SyncProcedureConfig& procedure, const sqlite::Row& root, const std::string& text);

    // True when the aggregate's changes wait for a pending return whose command carries them.
    bool isHeldBackForReturn(const SyncProcedureConfig& procedure, const sqlite::Row& root);

    // The source rows the command carries, in member order.
    std::vector<SyncSourceMember> members(const SyncProcedureConfig& procedure, const sqlite::Row& root);
    // The stock rows of the return's products and the tag rows of its lines, in the return's branch.
    std::vector<SyncInventoryRow> returnInventoryRows(const sqlite::Row& root);

    bool memberIsCurrent(const SyncSourceMember& member);
    bool itemIsCurrent(const SyncQueueItem& item);

    // Rows of a synchronised table with the GUID, in rowid order.
    std::vector<sqlite::Row> rowsWithGuid(std::string_view table, const std::string& guid);

    // Lookups by a text column that no index of its table leads with (invoice_payment's
    // invoice_no and GUID) scan the whole table. While a scope is open, the second and later
    // lookups of such a column go through a hash table of its values built by one scan instead.
    // Only for steps that neither insert nor delete rows nor change the looked-up columns: the
    // hash table holds rowids, the rows themselves are always read afresh.
    class LookupScope {
    public:
        explicit LookupScope(SyncAggregateReader& reader) : reader_(reader) { ++reader_.lookupScopes_; }
        ~LookupScope() { --reader_.lookupScopes_; }
        LookupScope(const LookupScope&) = delete;
        LookupScope& operator=(const LookupScope&) = delete;

    private:
        SyncAggregateReader& reader_;
    };
    // The hash tables outlive the scope for the store's next step; the store forgets them as soon
    // as anything else may have changed the tables.
    void forgetTextIndexes() { textIndexes_.clear(); }
    // A superset of the rowids whose column holds the value, in ascending order; none when the
    // lookup should go through plain SQL (no scope open, an indexed column, a value that is not a
    // text, the first lookup of the column in the scope). Callers still compare the column.
    std::optional<std::vector<std::int64_t>> candidateRowids(std::string_view table, std::string_view column,
                                                             const sqlite::Value& value);
    // While a scope is open, the child rows of a root are read once and answered again from
    // memory: validating an aggregate, holding it back, listing its members and building its payload
    // read the same rows. Only around steps that write none of the rows in between.
    class AggregateScope {
    public:
        explicit AggregateScope(SyncAggregateReader& reader) : reader_(reader) { ++reader_.aggregateScopes_; }
        ~AggregateScope()
        {
            if (--reader_.aggregateScopes_ == 0) reader_.childRowMemo_.clear();
        }
        AggregateScope(const AggregateScope&) = delete;
        AggregateScope& operator=(const AggregateScope&) = delete;

    private:
        SyncAggregateReader& reader_;
    };

    // The rowids of the table's rows whose column holds the text, ascending: from the lookup table
    // where there is one, else by query.
    std::vector<std::int64_t> rowidsWithText(std::string_view table, std::string_view column, const std::string& text);
    // Whether an index of the table (not a partial one) leads with the column.
    bool hasLeadingIndex(std::string_view table, std::string_view column);
    // A restriction to candidate rowids ("... AND ") and the one parameter it takes. One rowid (the
    // usual case) is matched directly; more go in as a JSON list, so the statement stays the same
    // for any number of candidates. Matching one directly spares SQLite a table-valued function
    // and, in an update, the statement journal of a change that might touch several rows.
    struct RowidRestriction {
        std::string sql;
        sqlite::Value parameter;
    };
    static RowidRestriction rowidRestriction(const std::vector<std::int64_t>& rowids,
                                             std::string_view placeholder = "?");
    // The rowids as a JSON list, for "IN (SELECT "value" FROM json_each(?))".
    static std::string rowidList(const std::vector<std::int64_t>& rowids);

    // Run the SQL through a statement prepared once and kept with the reader: the lookups and updates
    // of the upload steps run a few times per document, thousands of times for a backlog, and every
    // step runs the same ones again. Each use resets the statement and binds every parameter
    // afresh. The kept statements (and what is known of indexes) go as soon as the catalog sees the
    // schema change, and all of them once there are more than `keptStatements`. For SQL made of
    // fixed names and, at most, the device identity's numbers: literal values of rows would only
    // fill the cache.
    std::vector<sqlite::Row> query(const std::string& sql, const sqlite::Params& params = {});
    std::int64_t execute(const std::string& sql, const sqlite::Params& params = {});

    static bool isReturn(const sqlite::Row& invoiceHeader);
    static bool needsUpload(const sqlite::Row& row);
    static SyncSourceMember memberOf(std::string_view table, const sqlite::Row& row, bool carriedOnly = false);

private:
    bool rfidTagHeldBack(const sqlite::Row& tag);
    bool saleHeldBack(const sqlite::Row& header);

    struct TextIndex {
        bool usable = false;
        int lookups = 0;
        bool built = false;
        // (hash of the text, rowid), sorted.
        std::vector<std::pair<std::uint64_t, std::int64_t>> entries;
    };
    bool textIndexUsable(std::string_view table, std::string_view column);
    bool textIndexAllowed(std::string_view table, std::string_view column);
    sqlite::Statement& statement(const std::string& sql);
    // Forgets the statements and index facts when the schema changed since they were made.
    void followSchema();
    static constexpr std::size_t keptStatements = 256;

    sqlite::Connection& connection_;
    SyncTableCatalog& catalog_;
    int lookupScopes_ = 0;
    std::map<std::string, TextIndex, std::less<>> textIndexes_;
    // Facts of the schema, valid for the catalog's generation `schemaGeneration_`.
    std::uint64_t schemaGeneration_ = 0;
    std::map<std::string, bool, std::less<>> leadingIndexes_;
    std::map<std::string, bool, std::less<>> usableTextIndexes_;
    std::map<std::string, sqlite::Statement, std::less<>> statements_;
    struct ChildRowsRead {
        std::string table;
        sqlite::Value link;
        Rows rows;
    };
    int aggregateScopes_ = 0;
    std::vector<ChildRowsRead> childRowMemo_;
};

} // namespace valtora
