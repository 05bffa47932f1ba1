#pragma once

#include "core/database/sqlite.h"
#include "till/supervisor_authoriser.h"

#include <functional>
#include <string>

namespace valtora {

// The supervisor check on the operational database: every supervised action of the terminal asks
// this one query. It runs on the caller's connection and inside the caller's transaction, so a
// payout or a posting sees the grants as they stand when it writes.
class SqliteSupervisorAuthoriser final : public SupervisorAuthoriser {
public:
    explicit SqliteSupervisorAuthoriser(sqlite::Connection& connection) : connection_(connection) {}

    Supervisor authorise(const QString& code, int posFunction) override;

    // The query, bound to the code and the function number. It reads at most two rows: a second
    // one is enough to know that the code is shared.
    static const std::string& query();

    // The same check on the query as the caller prepared and keeps it (the sale keeps its
    // statements for reuse). `statement` hands it over and is not called for a blank code, so a
    // blank code never touches the database; the statement is reset on the way out.
    static Supervisor authoriseWith(const std::function<sqlite::Statement&()>& statement, const QString& code,
                                    int posFunction);

private:
    sqlite::Connection& connection_;
};

} // namespace valtora
