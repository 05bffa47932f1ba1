/*
 * Fetches customer rows from the gateway, vets the whole answer, then either writes it to the
 * store or hands it back. read is the shared path: download adds the store write, while refresh
 * and search check their argument and then do their work inside the engine's slot. download takes
 * no slot itself, so its caller must already hold it. Coroutines that use the unit again after a
 * suspension first check that the engine still lives.
 */
#include "features/sync/application/sync_customer_download.h"

#include "features/sync/application/sync_event_loop_turn.h"
#include "features/sync/application/sync_run_support.h"
#include "features/sync/domain/sync_customer_snapshots.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_gateway.h"
#include "features/sync/domain/sync_json.h"
#include "features/sync/domain/sync_readiness.h"

#include <QString>

#include <set>

namespace valtora {

namespace {

const std::string customerTable = "customer";

constexpr int customerRowLimit = 50;
constexpr int customerQueryLimit = 250;

// Either sign is enough: a row whose operation is not remove still counts as deleted when its
// payload carries a deleted_at.
bool isDeletedCustomer(const ServerChange& row)
{
    return row.operation == SyncOperation::remove || !jsonMember(row.payload, "deleted_at").is_null();
}

} // namespace

QCoro::Task<std::vector<ServerChange>> SyncCustomerDownload::read(SyncDeviceIdentity identity,
                                                                  std::optional<std::int64_t> customerId,
                                                                  std::optional<std::string> query)
{
    // Copied into the coroutine's frame because the unit may be gone after a suspension, and life_
    // with it. The gateway outlives the engine, so a reference to it stays valid.
    const SyncEngineLife life = life_;
    const SyncGateway& gateway = gateway_;
    co_await gateway.registerDevice(identity);
    life.ensure();
    const SyncReadiness readiness = co_await gateway.readiness();
    life.ensure();
    if (!readiness.ready) throw SyncNotReadyError("The synchronization API is not ready for this terminal.");
    auto rows = co_await gateway.customers(identity, customerId, query);
    life.ensure();

    // A read by id that brings no row fails here (0 != 1) before front() is evaluated, so download
    // may rely on rows.front(). An empty search answer passes.
    if (rows.size() > customerRowLimit ||
        (customerId && (rows.size() != 1 || jsonNullableInt(jsonMember(rows.front().payload, "id")) != *customerId)))
        throw SyncStateError("The ERP did not return the requested customer.");

    std::set<std::int64_t> ids;
    std::set<std::string> guids;
    for (const auto& row : rows) {
        const auto& id = jsonMember(row.payload, "id");
        const auto& guid = jsonMember(row.payload, "guid_customer");
        const auto& number = jsonMember(row.payload, "customer_no");
        // The order matters: the type checks guard the get calls, and the inserts come last. With
        // ids 4, 9, 4 the third insert reports false, and one bad row rejects the whole answer.
        const bool valid = row.tableName == customerTable && id.is_number_integer() && id.get<std::int64_t>() > 0 &&
                           !trimmedSyncText(row.recordGuid).empty() && guid.is_string() &&
                           guid.get<std::string>() == row.recordGuid && !number.is_null() &&
                           !trimmedSyncText(jsonText(number)).empty() && (customerId || !isDeletedCustomer(row)) &&
                           ids.insert(id.get<std::int64_t>()).second && guids.insert(row.recordGuid).second;
        if (!valid) throw SyncStateError("The ERP returned an invalid customer snapshot.");
    }
    co_return rows;
}

QCoro::Task<> SyncCustomerDownload::download(SyncDeviceIdentity identity, std::int64_t customerId)
{
    const SyncEngineLife life = life_;
    const auto rows = co_await read(identity, customerId, std::nullopt);
    // The snapshot is written on a turn of its own, after what the till has waiting.
    co_await nextEventLoopTurn();
    life.ensure();
    store_.applyCustomerSnapshot(rows, identity);
    // The deletion is applied first, so the local customer is gone too when this fails.
    if (isDeletedCustomer(rows.front())) throw SyncStateError("The customer is no longer available in the ERP.");
}

QCoro::Task<> SyncCustomerDownload::refresh(SyncDeviceIdentity identity, std::int64_t customerId)
{
    if (customerId < 1) throw SyncArgumentError("A positive customer identity is required.");
    co_await slot_.holdSlot([this, identity, customerId]() { return refreshInSlot(identity, customerId); });
}

QCoro::Task<> SyncCustomerDownload::refreshInSlot(SyncDeviceIdentity identity, std::int64_t customerId)
{
    const SyncEngineLife life = life_;
    // When the upload run throws, the download is not reached and the stored customer row stays as
    // it was.
    co_await slot_.run(identity, SyncRunOptions::uploadOnly());
    life.ensure();
    co_await download(identity, customerId);
}

QCoro::Task<std::vector<ServerChange>> SyncCustomerDownload::search(SyncDeviceIdentity identity, std::string query)
{
    const QString text = QString::fromStdString(query).trimmed();
    // Counts Unicode code points, not UTF-16 units, so an emoji outside the basic plane counts as
    // one. Blank text trims to 0 and is refused; 250 passes, 251 does not.
    const auto characters = text.toUcs4().size();
    if (characters < 1 || characters > customerQueryLimit)
        throw SyncArgumentError("A customer search query is required.");
    // The slot hands back no value: the rows read inside it are kept here.
    auto found = std::make_shared<std::vector<ServerChange>>();
    co_await slot_.holdSlot(
        [this, identity, text, found]() { return searchInSlot(identity, text.toStdString(), found); });
    co_return std::move(*found);
}

// When read throws, the failure travels through the slot to search, so it is not mistaken for an
// empty result. After the await only found is touched, which this frame co-owns.
QCoro::Task<> SyncCustomerDownload::searchInSlot(SyncDeviceIdentity identity, std::string query,
                                                 std::shared_ptr<std::vector<ServerChange>> found)
{
    *found = co_await read(std::move(identity), std::nullopt, std::move(query));
}

} // namespace valtora
