#pragma once

// A terminal's operational database in a temporary folder, made from the shipped schema asset,
// with the reference rows a registered terminal has (company, branch, currency, pay type, its
// branch_terminal row and the config row), a fixed clock and numbered UUIDs. Seeders write rows
// the way the sales engine and the other owning subsystems write them: PENDING, sync_version 1,
// last_modified_source TERMINAL.

#include "core/database/operational/operational_database.h"
#include "features/sync/data/sqlite_sync_storage.h"
#include "features/sync/data/sync_queue_rows.h"
#include "support/doubles/fixed_clock.h"

#include <QString>
#include <QTemporaryDir>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace valtora::test {

using Columns = std::vector<std::pair<std::string, sqlite::Value>>;

// Store texts are std::string; QtTest compares QStrings most readably.
inline QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The text of the exception the action ends with, or "<no failure>": store failures carry fixed
// texts, and a test compares the text.
inline QString failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no failure>");
}

class SyncStoreFixture {
public:
    static constexpr std::int64_t branchId = 3;
    static constexpr std::int64_t terminalId = 7;
    static constexpr std::int64_t terminalNo = 2;
    static constexpr const char* deviceId = "dev-1";
    static constexpr const char* terminalGuid = "bt-guid";
    static constexpr const char* runId = "run-1";

    SyncStoreFixture();
    // The store on a database file a fixture made before (copied with VACUUM INTO): nothing is
    // seeded; the clock starts where a new fixture's does.
    explicit SyncStoreFixture(const QString& existingFile);
    // A new store on a database the caller holds open (and restores between cases), which must
    // outlive the fixture: nothing is seeded; the clock starts where a new fixture's does.
    explicit SyncStoreFixture(OperationalDatabase& openDatabase);

    sqlite::Connection& db() { return database_->connection(); }
    OperationalDatabase& database() { return *database_; }
    SqliteSyncStorage& store() { return *store_; }
    FixedClock& clock() { return clock_; }
    SyncDeviceIdentity identity() const { return {deviceId, branchId, terminalId}; }
    // prepareIdentity of the registered terminal.
    SyncDeviceIdentity prepare();
    // The database clock text of the fixture's clock, shifted by the seconds.
    std::string clockText(int secondsFromNow = 0) const;

    // INSERT of the given columns; answers the row id.
    std::int64_t insert(const std::string& table, const Columns& columns);
    void exec(const std::string& sql, const sqlite::Params& params = {});
    std::vector<sqlite::Row> query(const std::string& sql, const sqlite::Params& params = {});
    // The one row the query answers; throws when there is not exactly one.
    sqlite::Row one(const std::string& sql, const sqlite::Params& params = {});
    // A second connection to the same database file, as another program of the terminal holds one:
    // what it commits is no change the store's own connection counts.
    sqlite::Connection otherConnection();

    // ---- Seeders; overrides replace defaults of the same column and add others ----

    std::int64_t invoice(const std::string& invoiceNo, const std::string& guid, const Columns& overrides = {});
    std::int64_t invoiceLine(const std::string& invoiceNo, const std::string& detailNo, const std::string& guid,
                             const Columns& overrides = {});
    std::int64_t invoicePayment(const std::string& invoiceNo, const std::string& paymentNo, const std::string& guid,
                                const Columns& overrides = {});
    // A cash sale with one line and one tender: header <prefix>-h, line <prefix>-l1, payment <prefix>-p1.
    void sale(const std::string& invoiceNo, const std::string& prefix);
    // prepare(), a sale() of each (invoice number, prefix) and one reconcile: the sales stand
    // queued PENDING, in the order given. Answers the identity prepare() gave.
    SyncDeviceIdentity queueSales(const std::vector<std::pair<std::string, std::string>>& sales);
    // A further tender of an invoice (card, 20), PENDING at version 1, written through the given
    // connection: the store's own one or otherConnection().
    static void addTender(sqlite::Connection& through, const std::string& invoiceNo, const std::string& paymentNo,
                          const std::string& guid);
    std::int64_t quotation(const std::string& quotationNo, const std::string& guid, const Columns& overrides = {});
    std::int64_t quotationLine(std::int64_t headerId, const std::string& guid, const Columns& overrides = {});
    std::int64_t shift(const std::string& shiftNo, const std::string& guid, const Columns& overrides = {});
    std::int64_t payout(const std::string& payoutNo, const std::string& guid, const Columns& overrides = {});
    std::int64_t tag(const std::string& tagId, const std::string& guid, const Columns& overrides = {});
    std::int64_t stock(std::int64_t productId, const std::string& guid, const Columns& overrides = {});
    std::int64_t creditNote(const std::string& number, const std::string& invoiceNo, const std::string& guid,
                            const Columns& overrides = {});
    std::int64_t ibt(const std::string& ibtNo, const std::string& guid, const Columns& overrides = {});
    std::int64_t ibtLine(std::int64_t headerId, const std::string& guid, const Columns& overrides = {});
    // Reference rows as a download leaves them: SYNCED, sync_version 0, source SYNC.
    std::int64_t product(std::int64_t id, const std::string& guid, const Columns& overrides = {});
    // A customer as a snapshot left it (SYNCED, source SYNC); a debtor sale reserves on it with
    // reserveForDebtorSale.
    std::int64_t customer(std::int64_t id, const std::string& guid, const Columns& overrides = {});
    // What the sales engine does to the customer's row when it posts a debtor sale.
    void reserveForDebtorSale(std::int64_t customerId, double amount);
    // A local edit of the terminal row: the columns, PENDING, sync_version + 1, source TERMINAL.
    void editTerminal(const Columns& columns);
    // A local edit of any row by GUID, as its owning subsystem does it.
    void edit(const std::string& table, const std::string& guid, const Columns& columns);

    // ---- Readers ----

    std::vector<sqlite::Row> queue();
    // The open (PENDING or FAILED) queue row of the root GUID; throws unless exactly one.
    sqlite::Row openItem(const std::string& recordGuid);
    sqlite::Row row(const std::string& table, const std::string& guid);
    std::string status(const std::string& table, const std::string& guid);

    // ---- One upload step as the engine runs it ----

    std::vector<SyncQueueItem> claimDue(int batchSize = 100);

    static SyncAcknowledgement ack(const std::string& key, SyncAcknowledgementStatus status,
                                   std::optional<std::int64_t> serverVersion = std::nullopt,
                                   std::optional<nlohmann::ordered_json> procedureResult = std::nullopt,
                                   std::optional<std::string> message = std::nullopt);

private:
    void openStore(const QString& path);
    void makeStore();

    // Only a fixture that makes its own file has a folder: a crash child opens the parent's file and
    // is killed, so a folder of its own would stay behind in the temporary folder after every kill.
    std::optional<QTemporaryDir> dir_;
    std::unique_ptr<OperationalDatabase> ownDatabase_;
    OperationalDatabase* database_ = nullptr;
    FixedClock clock_;
    int uuids_ = 0;
    std::unique_ptr<SqliteSyncStorage> store_;
};

QString text(const sqlite::Value& value);

} // namespace valtora::test
