/*
 * Runs one customer-creation attempt at a time against the sale's shared state: read the sync
 * state and publish it, stop unless online, run the held or the given action, then publish the
 * result. The pending retry links the attempts, and retry() goes through the same path.
 */
#include "features/sales/application/sale_customer_creation.h"

#include "features/sales/application/local_sales_failure.h"
#include "features/sales/application/sale_state_keeper.h"
#include "features/sync/domain/external_sync_status.h"

namespace valtora {

SaleCustomerCreation::SaleCustomerCreation(SaleStateKeeper& sale, ExternalSyncStatusPort& syncStatus)
    : sale_(sale), syncStatus_(syncStatus)
{
}

QCoro::Task<std::optional<LocalCustomer>> SaleCustomerCreation::run(Action action)
{
    ExternalSyncState syncState = ExternalSyncState::offline;
    try {
        syncState = co_await syncStatus_.currentState();
    } catch (...) {
        // A sync state that cannot be read counts as offline, so the attempt stops below.
        syncState = ExternalSyncState::offline;
    }
    {
        // Copied after the wait, so changes published meanwhile are kept.
        LocalSalesState next = sale_.state();
        next.syncState = syncState;
        sale_.publish(std::move(next));
    }
    if (syncState != ExternalSyncState::online) {
        sale_.publishFailure(LocalSalesFailure::customerRequiresOnline);
        co_return std::nullopt;
    }
    // A held retry finishes the customer the ERP already created, whatever was asked now.
    const Action attempt = pending_ ? *pending_ : action;
    std::optional<LocalCustomer> created;
    std::optional<Action> held;
    std::optional<LocalSalesFailure> failure;
    try {
        created = co_await attempt();
    } catch (const CustomerCreationRefreshException& e) {
        held = e.retry();
    } catch (...) {
        failure = failureOf(std::current_exception());
    }
    if (held) {
        pending_ = held;
        sale_.publishFailure(LocalSalesFailure::customerSyncPending);
        co_return std::nullopt;
    }
    // Any other failure leaves pending_ as it was, so a retry already held survives it.
    if (failure) {
        sale_.publishFailure(*failure);
        co_return std::nullopt;
    }
    // Only a completed attempt drops the held retry.
    pending_.reset();
    LocalSalesState next = sale_.state();
    next.failure.reset();
    sale_.publish(std::move(next));
    co_return created;
}

QCoro::Task<std::optional<LocalCustomer>> SaleCustomerCreation::retry()
{
    if (!pending_) co_return std::nullopt;
    co_return co_await run(*pending_);
}

} // namespace valtora
