#pragma once

// What the rest of the till asks of synchronisation: the two downloads of registration, the
// upload-first guard around an online action, the refreshes of a customer, of a debtor's invoices
// after a payment or return, and of the RFID tags, and the customer search. Every one of them but
// the terminal-setup download waits for a synchronisation run that is active and then runs
// exclusively with synchronisation, so no run starts in its middle; any failure reaches the caller
// as it was thrown (SyncStateError, SyncArgumentError, SyncApiException, or the action's own).
//
// A terminal is named by its branch and its branch_terminal row; the implementation turns it into
// the terminal's synchronisation identity before anything else. Other features hold this port,
// never the engine behind it.

#include "features/sync/domain/sync_change_page.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace valtora {

// The till's terminal as synchronisation knows it.
struct SyncTerminal {
    std::int64_t branchId = 0;
    // The branch_terminal row id, not the terminal number.
    std::int64_t terminalId = 0;
};

// What comes back from the ERP after a debtor payment, a debtor return or a lay-by payment.
struct SyncDebtorRefresh {
    // The invoices whose ERP history comes back (trimmed, each once, 50 at a time); at least one,
    // none blank.
    std::vector<std::string> invoiceNumbers;
    // The customers whose snapshots come back first, in this order; each at least 1.
    std::vector<std::int64_t> customerIds;
    // Run last, still exclusively, when everything above came back.
    std::function<QCoro::Task<>()> afterRefresh;
    // Whether the terminal row comes back whole (from "BOOTSTRAP", its invoice counter checked)
    // rather than from its checkpoint.
    bool refreshTerminalSnapshot = false;
};

class TillSync {
public:
    virtual ~TillSync() = default;

    // ---- Registration and sign-in ----

    // The terminal-setup catalogue (company, branches, currencies, branch terminals) for the device
    // id. Takes no turn with synchronisation: no terminal is registered yet.
    virtual QCoro::Task<> downloadTerminalSetup(std::string deviceId) = 0;
    // Makes the chosen terminal the one synchronisation speaks for and downloads its branch's
    // employees. Refused while a run is active ("A synchronization run is already active.").
    virtual QCoro::Task<> downloadSelectedTerminal(SyncTerminal terminal) = 0;

    // ---- Online work ----

    // Uploads the terminal's pending local work (downloads nothing), then awaits the action, both
    // exclusively, so that nothing the ERP has not seen slips in between. The action is awaited
    // only after the upload succeeded, and is kept alive until its task has finished.
    virtual QCoro::Task<> afterUpload(SyncTerminal terminal, std::function<QCoro::Task<>()> action) = 0;
    // Uploads first, then replaces the customer's row by the ERP's snapshot.
    virtual QCoro::Task<> refreshCustomer(SyncTerminal terminal, std::int64_t customerId) = 0;
    // The ERP's valid customers matching the text (at most 50); nothing is stored.
    virtual QCoro::Task<std::vector<ServerChange>> searchCustomers(SyncTerminal terminal, std::string query) = 0;
    // Uploads, downloads the terminal row, then the customers' snapshots and the invoices' ERP
    // history, then runs the refresh's afterRefresh.
    virtual QCoro::Task<> refreshDebtorInvoices(SyncTerminal terminal, SyncDebtorRefresh refresh) = 0;
    // Uploads, then downloads the RFID tags only.
    virtual QCoro::Task<> refreshRfidTags(SyncTerminal terminal) = 0;

protected:
    TillSync() = default;
    TillSync(const TillSync&) = default;
    TillSync& operator=(const TillSync&) = default;
};

namespace detail {
template <typename Result>
QCoro::Task<> keepActionResult(std::function<QCoro::Task<Result>()> action, std::shared_ptr<std::optional<Result>> kept)
{
    kept->emplace(co_await action());
}
} // namespace detail

// TillSync::afterUpload for an action that answers a value: answers the action's result.
template <typename Result>
QCoro::Task<Result> afterUpload(TillSync& sync, SyncTerminal terminal, std::function<QCoro::Task<Result>()> action)
{
    auto kept = std::make_shared<std::optional<Result>>();
    // The callable only hands its values to a coroutine of their own.
    co_await sync.afterUpload(terminal, [action = std::move(action), kept]() {
        return detail::keepActionResult<Result>(action, kept);
    });
    co_return std::move(**kept);
}

} // namespace valtora
