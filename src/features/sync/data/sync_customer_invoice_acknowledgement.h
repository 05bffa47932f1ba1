#pragma once

// A sale to a customer that the ERP acknowledged: what the outbound journal entry of its
// POST_INVOICE command says about it. The customer refresh decides from these whether a customer
// must be snapshotted again and whether a debtor reservation on the local row has been settled.

#include "core/database/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>

namespace valtora {

struct SyncCustomerInvoiceAcknowledgement {
    // sync_log.id of the outbound entry; later entries have higher ids.
    std::int64_t logId = 0;
    // The invoice header's GUID (the entry's record_guid).
    std::string recordGuid;
    // ISO-8601 UTC text of the acknowledgement, as journalled.
    std::optional<std::string> completedAt;
    std::int64_t customerId = 0;
    // From the uploaded document: invoice type ("DRS" for debtor sales), number, total and the
    // header's local version when it was queued. As sent: any JSON scalar, null when absent.
    sqlite::Value invoiceType;
    sqlite::Value invoiceNo;
    sqlite::Value totalAt;
    sqlite::Value localVersion;

    friend bool operator==(const SyncCustomerInvoiceAcknowledgement&,
                           const SyncCustomerInvoiceAcknowledgement&) = default;
};

} // namespace valtora
