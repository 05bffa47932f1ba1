#pragma once

// The till's synchronisation without an engine, for tests of what asks it: each operation is
// answered by the callable the test sets, and one left unset succeeds at once doing nothing, but
// for afterUpload, which then only awaits its action. The callables are kept as long as the double,
// so a lambda coroutine among them may capture what outlives the double.

#include "features/sync/domain/till_sync.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace valtora {

class ScriptedTillSync final : public TillSync {
public:
    using Action = std::function<QCoro::Task<>()>;

    std::function<QCoro::Task<>(std::string deviceId)> onDownloadTerminalSetup;
    std::function<QCoro::Task<>(SyncTerminal)> onDownloadSelectedTerminal;
    std::function<QCoro::Task<>(SyncTerminal, Action)> onAfterUpload;
    std::function<QCoro::Task<>(SyncTerminal, std::int64_t customerId)> onRefreshCustomer;
    std::function<QCoro::Task<std::vector<ServerChange>>(SyncTerminal, std::string query)> onSearchCustomers;
    std::function<QCoro::Task<>(SyncTerminal, SyncDebtorRefresh)> onRefreshDebtorInvoices;
    std::function<QCoro::Task<>(SyncTerminal)> onRefreshRfidTags;

    QCoro::Task<> downloadTerminalSetup(std::string deviceId) override
    {
        if (onDownloadTerminalSetup) co_await onDownloadTerminalSetup(std::move(deviceId));
    }

    QCoro::Task<> downloadSelectedTerminal(SyncTerminal terminal) override
    {
        if (onDownloadSelectedTerminal) co_await onDownloadSelectedTerminal(terminal);
    }

    QCoro::Task<> afterUpload(SyncTerminal terminal, Action action) override
    {
        if (onAfterUpload) {
            co_await onAfterUpload(terminal, std::move(action));
        } else {
            co_await action();
        }
    }

    QCoro::Task<> refreshCustomer(SyncTerminal terminal, std::int64_t customerId) override
    {
        if (onRefreshCustomer) co_await onRefreshCustomer(terminal, customerId);
    }

    QCoro::Task<std::vector<ServerChange>> searchCustomers(SyncTerminal terminal, std::string query) override
    {
        if (!onSearchCustomers) co_return std::vector<ServerChange>{};
        co_return co_await onSearchCustomers(terminal, std::move(query));
    }

    QCoro::Task<> refreshDebtorInvoices(SyncTerminal terminal, SyncDebtorRefresh refresh) override
    {
        if (onRefreshDebtorInvoices) co_await onRefreshDebtorInvoices(terminal, std::move(refresh));
    }

    QCoro::Task<> refreshRfidTags(SyncTerminal terminal) override
    {
        if (onRefreshRfidTags) co_await onRefreshRfidTags(terminal);
    }
};

} // namespace valtora
