/*
 * Derives both sides of a lay-by from one number n, so that the child process which renames and
 * the test which checks the file agree on names without exchanging them. sellLayby writes the
 * terminal's rows to the database, and erpHistory builds in memory the snapshot that replaces
 * them. The header keeps GUID and transaction on both sides, which ties the two together. Lines
 * and payment change from "lay-" to "erp-" GUIDs, so a half-done rename shows in the rows left
 * behind.
 */
#pragma once

// The lay-bys of the rename crash test: lay-by n is sold locally as "LBY-<n>" (GUID "lay-<n>",
// transaction "tx-<n>") with two lines and one tender, acknowledged by the ERP, which posted it as
// "LB-<n>" with two lines and one payment of its own GUIDs.

#include "../../inbound_changes.h"
#include "../../sync_store_fixture.h"
#include "features/sync/domain/sync_history_store.h"

#include <string>
#include <vector>

namespace valtora::test::rename_crash {

// The prefix must stay four characters long: the child reads n back with substr(invoice_no, 5), so
// "LBY-12" gives 12.
inline std::string localNumber(int n)
{
    return "LBY-" + std::to_string(n);
}

// Must not begin with "LBY-", or the child would select a renamed lay-by as still waiting. Its
// count of "LB-%" in turn does not match "LBY-7".
inline std::string erpNumber(int n)
{
    return "LB-" + std::to_string(n);
}

inline const Columns& synced()
{
    // SYNCED marks the rows as acknowledged; a snapshot is refused while the invoice has local
    // work pending.
    static const Columns columns{{"sync_status", "SYNCED"}, {"sync_version", 0}, {"last_modified_source", "SYNC"}};
    return columns;
}

// Lay-by n as the terminal holds it before the rename; the caller holds the transaction.
inline void sellLayby(SyncStoreFixture& db, int n)
{
    const std::string number = localNumber(n);
    const std::string guid = "lay-" + std::to_string(n);
    // A copy, because the type and transaction appended below belong to the header only, while
    // lines and tender use the shared columns unchanged.
    Columns header = synced();
    header.emplace_back("type", "LBY");
    // erpHistory repeats this value; a lay-by whose ERP header names no transaction is not
    // renamed.
    header.emplace_back("transaction_uuid", "tx-" + std::to_string(n));
    db.invoice(number, guid, header);
    db.invoiceLine(number, number + "-1", guid + "-l1", synced());
    db.invoiceLine(number, number + "-2", guid + "-l2", synced());
    db.invoicePayment(number, number + "-P1", guid + "-p", synced());
}

// The ERP's invoice history of the lay-bys.
inline SyncInvoiceHistory erpHistory(const std::vector<int>& laybys)
{
    // The three tables are present even when no lay-by is asked for.
    SyncInvoiceHistory history{{"invoice_header", {}}, {"invoice_detail", {}}, {"invoice_payment", {}}};
    for (const int n : laybys) {
        const std::string number = erpNumber(n);
        const std::string id = std::to_string(n);
        history["invoice_header"].push_back(inboundChange("invoice_header", "lay-" + id,
                                                          {{"invoice_no", number},
                                                           {"transaction_uuid", "tx-" + id},
                                                           {"type", "LBY"},
                                                           {"branch_id", 3},
                                                           {"total_at", 230}},
                                                          2));
        // Two lines of 115 make up the header's 230, which the single payment below covers.
        for (const int line : {1, 2}) {
            history["invoice_detail"].push_back(inboundChange("invoice_detail",
                                                              "erp-" + id + "-l" + std::to_string(line),
                                                              {{"invoice_no", number},
                                                               {"invoice_det_no", number + "-" + std::to_string(line)},
                                                               {"line", line},
                                                               {"branch_id", 3},
                                                               {"product_id", 501},
                                                               {"quantity", 1},
                                                               {"total_at", 115}},
                                                              2));
        }
        history["invoice_payment"].push_back(inboundChange("invoice_payment", "erp-" + id + "-p",
                                                           {{"invoice_no", number},
                                                            {"invoice_payment_no", number + "-P1"},
                                                            {"referrence", ""},
                                                            {"amount", 230},
                                                            {"pay_type", "CASH"},
                                                            {"pay_type_id", 1},
                                                            {"branch_id", 3},
                                                            {"date", "2024-06-01"},
                                                            {"curr_code_id", 1}},
                                                           2));
    }
    return history;
}

} // namespace valtora::test::rename_crash
