#pragma once

// Prepared statements kept for a batch of writes (a terminal setup catalogue) or, in the inbound
// store, for the pages of a download: a page of a hundred changes prepares its lookup, journal and
// row statements once instead of once per change, and the pages after it not at all. A statement's
// text names the columns it writes, so a table whose columns change gets statements of its own, and
// SQLite prepares a kept statement again when the schema under it has changed.

#include "core/database/sqlite.h"

#include <string>
#include <unordered_map>

namespace valtora {

class SyncStatementCache {
public:
    explicit SyncStatementCache(sqlite::Connection& connection) : connection_(connection) {}

    SyncStatementCache(const SyncStatementCache&) = delete;
    SyncStatementCache& operator=(const SyncStatementCache&) = delete;

    // The statement of this text, prepared on first use. The reference stays valid for the life of
    // the cache.
    sqlite::Statement& get(const std::string& sql)
    {
        auto found = statements_.find(sql);
        if (found == statements_.end()) found = statements_.emplace(sql, connection_.prepare(sql)).first;
        return found->second;
    }

    sqlite::Connection& connection() { return connection_; }

private:
    sqlite::Connection& connection_;
    std::unordered_map<std::string, sqlite::Statement> statements_;
};

} // namespace valtora
