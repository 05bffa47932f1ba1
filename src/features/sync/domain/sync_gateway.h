#pragma once

// The ERP's synchronisation API as a run uses it outside the upload: device registration,
// readiness, the change summary and change pages, customer snapshots and the terminal setup
// catalogue. Failures: SyncApiException for error and missing answers, SyncFormatError for
// answers whose values have the wrong type, SyncArgumentError for arguments refused before
// anything is sent.

#include "features/sync/domain/sync_change_page.h"
#include "features/sync/domain/sync_device_identity.h"
#include "features/sync/domain/sync_readiness.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace valtora {

class SyncGateway {
public:
    virtual ~SyncGateway() = default;

    // Registers the device with the ERP.
    virtual QCoro::Task<> registerDevice(SyncDeviceIdentity identity) const = 0;
    // Whether the ERP accepts synchronisation from this terminal now.
    virtual QCoro::Task<SyncReadiness> readiness() const = 0;
    // Table name to the ERP's current cursor.
    virtual QCoro::Task<std::map<std::string, std::string>> changeSummary(SyncDeviceIdentity identity) const = 0;
    // One page of a table's changes after the cursor.
    virtual QCoro::Task<SyncChangePage> changes(SyncDeviceIdentity identity, std::string table,
                                                std::string cursor) const = 0;
    // Customer rows by id or by search text (exactly one of them).
    virtual QCoro::Task<std::vector<ServerChange>> customers(SyncDeviceIdentity identity,
                                                             std::optional<std::int64_t> customerId,
                                                             std::optional<std::string> query) const = 0;
    // One page of history rows of the table from the path after the cursor; with invoice numbers
    // the answer must echo them.
    virtual QCoro::Task<SyncChangePage> historyPage(SyncDeviceIdentity identity, QString path, std::string table,
                                                    std::string after,
                                                    std::vector<std::string> invoiceNumbers = {}) const = 0;
    // One page of the invoice history of one to fifty invoice numbers.
    virtual QCoro::Task<SyncChangePage> invoiceHistory(SyncDeviceIdentity identity, std::string table,
                                                       std::string after,
                                                       std::vector<std::string> invoiceNumbers) const = 0;
    // The catalogue a terminal registers from.
    virtual QCoro::Task<std::vector<ServerChange>> terminalBootstrap(std::string deviceId) const = 0;

protected:
    SyncGateway() = default;
    SyncGateway(const SyncGateway&) = default;
    SyncGateway& operator=(const SyncGateway&) = default;
};

} // namespace valtora
