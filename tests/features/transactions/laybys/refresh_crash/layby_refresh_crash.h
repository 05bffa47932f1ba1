/*
 * Builds the lay-bys of the crash test as a pure function of two numbers: the lay-by k and its
 * accepted instalments m. The child process writes erpHistory(k, m) to its database file, and the
 * test seeds that file with erpHistory(1, 0) and checks it after a kill with number() and
 * balanceAfter(). The test spells the "lay-" and "erp-" GUIDs out in its own code, so a change to
 * those formats here must be made there too.
 */
#pragma once

// The lay-bys of the refresh crash test: lay-by k ("LB3-<k>", header GUID "lay-<k>") of 1 000.00
// with a deposit of 100.00 ("erp-<k>-p0"); the ERP's copy after m accepted instalments of 10.00 each
// ("erp-<k>-p1" to "erp-<k>-p<m>") owes 900.00 less 10.00 a time. An accepted instalment's refresh
// brings that copy to the terminal in one transaction.

#include "../../../sync/inbound_changes.h"
#include "../../../sync/sync_store_fixture.h"
#include "features/sync/domain/sync_history_store.h"

#include <string>

namespace valtora::test::refresh_crash {

// The child derives its next step from this: with 13 instalments held it takes lay-by 13 / 5 + 1 =
// 3 and brings it to 13 % 5 + 1 = 4 instalments. The test takes it as the upper bound of m.
inline constexpr int instalmentsPerLayby = 5;

inline std::string number(int k)
{
    return "LB3-" + std::to_string(k);
}

// Whole amounts are exact in a double, so the test may compare the stored balance with ==; three
// instalments give 870.
inline double balanceAfter(int instalments)
{
    return 900.0 - 10.0 * instalments;
}

// The ERP's invoice history of lay-by k after m instalments.
inline SyncInvoiceHistory erpHistory(int k, int m)
{
    const std::string no = number(k);
    const std::string id = std::to_string(k);
    SyncInvoiceHistory history{{"invoice_header", {}}, {"invoice_detail", {}}, {"invoice_payment", {}}};
    // The last argument grows with m, from 1 for the deposit alone to 6 after five instalments,
    // while the line and the payments keep 1: of the rows two copies share, only the header
    // changes.
    history["invoice_header"].push_back(inboundChange("invoice_header", "lay-" + id,
                                                      {{"invoice_no", no},
                                                       {"transaction_uuid", "tx-" + id},
                                                       {"type", "LBY"},
                                                       {"status", "E"},
                                                       {"branch_id", SyncStoreFixture::branchId},
                                                       {"customer_id", 0},
                                                       {"total_at", 1000},
                                                       {"balance", balanceAfter(m)},
                                                       {"paid", 0}},
                                                      m + 1));
    history["invoice_detail"].push_back(inboundChange("invoice_detail", "erp-" + id + "-l1",
                                                      {{"invoice_no", no},
                                                       {"invoice_det_no", no + "-1"},
                                                       {"line", 1},
                                                       {"branch_id", SyncStoreFixture::branchId},
                                                       {"product_id", 501},
                                                       {"quantity", 1},
                                                       {"total_at", 1000}},
                                                      1));
    // The bound is inclusive because row 0 is the deposit. With m = 2 the rows are 100, 10 and 10,
    // and 1000 - 120 = 880 agrees with balanceAfter(2).
    for (int i = 0; i <= m; ++i) {
        history["invoice_payment"].push_back(inboundChange("invoice_payment", "erp-" + id + "-p" + std::to_string(i),
                                                           {{"invoice_no", no},
                                                            {"invoice_payment_no", no + "-P" + std::to_string(i)},
                                                            {"referrence", ""},
                                                            {"amount", i == 0 ? 100 : 10},
                                                            {"pay_type", "CA"},
                                                            {"pay_type_id", 1},
                                                            {"branch_id", SyncStoreFixture::branchId},
                                                            {"shift_no", "S3-2-0001"},
                                                            {"date", "2026-12-16 10:00:00"},
                                                            {"curr_code_id", 1},
                                                            {"lbpayment", 1}},
                                                           1));
    }
    return history;
}

} // namespace valtora::test::refresh_crash
