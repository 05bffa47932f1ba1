#include "features/sync/application/sync_customer_download.h"

#include "features/sync/application/sync_engine.h"
#include "features/sync/application/sync_event_loop_turn.h"
#include "features/sync/application/sync_run_support.h"
#include "features/sync/domain/sync_errors.h"
#include "features/sync/domain/sync_json.h"
#include "features/sync/domain/sync_readiness.h"

#include <QPointer>
#include <QString>

#include <set>

namespace valtora {

namespace {

const std::string customerTable = "customer";

constexpr int customerRowLimit = 50;
constexpr int customerQueryLimit = 250;

bool isDeletedCustomer(const ServerChange& row)
{
    return row.operation == SyncOperation::remove || !jsonMember(row.payload, "deleted_at").is_null();
}

} // namespace

QCoro::Task<std::vector<ServerChange>> SyncCustomerDownload::read(SyncDeviceIdentity identity,
                                                                  std::optional<std::int64_t> customerId,
                                                                  std::optional<std::string> query)
{
    QPointer<SyncEngine> engine(&engine_);
    const SyncGateway& gateway = engine_.gateway();
    co_await gateway.registerDevice(identity);
    SyncEngine::ensureAlive(engine);
    const SyncReadiness readiness = co_await gateway.readiness();
    SyncEngine::ensureAlive(engine);
    if (!readiness.ready) throw SyncNotReadyError("The synchronization API is not ready for this terminal.");
    auto rows = co_await gateway.customers(identity, customerId, query);
    SyncEngine::ensureAlive(engine);

    if (rows.size() > customerRowLimit ||
        (customerId && (rows.size() != 1 || jsonNullableInt(jsonMember(rows.front().payload, "id")) != *customerId)))
        throw SyncStateError("The ERP did not return the requested customer.");

    std::set<std::int64_t> ids;
    std::set<std::string> guids;
    for (const auto& row : rows) {
        const auto& id = jsonMember(row.payload, "id");
        const auto& guid = jsonMember(row.payload, "guid_customer");
        const auto& number = jsonMember(row.payload, "customer_no");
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
    QPointer<SyncEngine> engine(&engine_);
    const auto rows = co_await read(identity, customerId, std::nullopt);
    // The snapshot is written on a turn of its own, after what the till has waiting.
    co_await nextEventLoopTurn();
    SyncEngine::ensureAlive(engine);
    engine_.stores().customers.applyCustomerSnapshot(rows, identity);
    // The deletion is applied first, so the local customer is gone too when this fails.
    if (isDeletedCustomer(rows.front())) throw SyncStateError("The customer is no longer available in the ERP.");
}

QCoro::Task<> SyncCustomerDownload::refresh(SyncDeviceIdentity identity, std::int64_t customerId)
{
    if (customerId < 1) throw SyncArgumentError("A positive customer identity is required.");
    co_await engine_.runExclusive(SyncEngine::SlotPolicy::wait,
                                  [this, identity, customerId]() { return refreshInSlot(identity, customerId); });
}

QCoro::Task<> SyncCustomerDownload::refreshInSlot(SyncDeviceIdentity identity, std::int64_t customerId)
{
    QPointer<SyncEngine> engine(&engine_);
    co_await engine_.uploadOnly(identity);
    SyncEngine::ensureAlive(engine);
    co_await download(identity, customerId);
}

QCoro::Task<std::vector<ServerChange>> SyncCustomerDownload::search(SyncDeviceIdentity identity, std::string query)
{
    const QString text = QString::fromStdString(query).trimmed();
    const auto characters = text.toUcs4().size();
    if (characters < 1 || characters > customerQueryLimit)
        throw SyncArgumentError("A customer search query is required.");
    co_return co_await engine_.runExclusive(SyncEngine::SlotPolicy::wait, [this, identity, text]() {
        return read(identity, std::nullopt, text.toStdString());
    });
}

} // namespace valtora
