#pragma once

// The paths erp-sim serves, named once for its endpoints and for the tests that script faults on
// them, answer them or count the requests to them. The terminal's own client keeps its own paths:
// it is what the stand-in checks, so it never takes them from here.

#include <QLatin1StringView>

namespace valtora::erpsim::routes {

// The device session (anonymous).
inline constexpr QLatin1StringView sessionRefresh{"/api/native-apps/refresh"};

// The stand-in's own endpoints for testing clients (device session).
inline constexpr QLatin1StringView ping{"/api/ping"};
inline constexpr QLatin1StringView echo{"/api/echo"};

// The synchronisation API (device session).
inline constexpr QLatin1StringView registerDevice{"/api/v1/devices/register"};
inline constexpr QLatin1StringView syncReadiness{"/api/v1/sync/readiness"};
inline constexpr QLatin1StringView syncUpload{"/api/v1/sync/upload"};
inline constexpr QLatin1StringView syncSummary{"/api/v1/sync/summary"};
inline constexpr QLatin1StringView syncChanges{"/api/v1/sync/changes"};
inline constexpr QLatin1StringView syncBranchHistory{"/api/v1/sync/branch-history"};
inline constexpr QLatin1StringView syncInvoiceHistory{"/api/v1/sync/invoice-history"};
inline constexpr QLatin1StringView syncCustomers{"/api/v1/sync/customers"};
inline constexpr QLatin1StringView syncTerminalBootstrap{"/api/v1/sync/terminal-bootstrap"};

// Transfers between branches and the supervisor check (device session).
inline constexpr QLatin1StringView ibtBranchCapabilities{"/api/ibt/branch-capabilities"};
inline constexpr QLatin1StringView ibtOwnerBranches{"/api/ibt/owner-branches/{id}"};
inline constexpr QLatin1StringView ibtScanTag{"/api/ibt/scan/tag"};
inline constexpr QLatin1StringView ibtScanProduct{"/api/ibt/scan/product"};
inline constexpr QLatin1StringView ibtHistory{"/api/ibt/history"};
inline constexpr QLatin1StringView ibtTransfer{"/api/ibt/{id}"};
inline constexpr QLatin1StringView ibtSend{"/api/ibt/send"};
inline constexpr QLatin1StringView ibtConfirm{"/api/ibt/confirm"};
inline constexpr QLatin1StringView validateAuthorizer{"/api/sales/validate-authorizer"};
// What a sale asks the ERP directly (device session).
inline constexpr QLatin1StringView creditNote{"/api/invoice/credit-note"};
inline constexpr QLatin1StringView nativePosCustomers{"/api/native-pos/customers"};
// The shift close and its slip data (device session).
inline constexpr QLatin1StringView shiftClose{"/api/shift/close"};
inline constexpr QLatin1StringView shiftCloseSlip{"/api/slip-print/print-shift-close"};
// Returns (device session): finding the original invoice, posting the return and reading back what
// was posted (the supervisor check is validateAuthorizer above).
inline constexpr QLatin1StringView invoiceSearch{"/api/native-pos/invoice/search"};
inline constexpr QLatin1StringView invoiceByNumber{"/api/native-pos/invoice/by-number"};
inline constexpr QLatin1StringView invoiceCompleteSale{"/api/native-pos/invoice/complete-sale"};
inline constexpr QLatin1StringView invoicePostedByNumber{"/api/native-pos/invoice/posted-by-number"};
// Reprints (device session): the ERP's slip payloads, the recent lists and the debtor receipts (the
// shift-close payload is shiftCloseSlip above, the supervisor check validateAuthorizer).
inline constexpr QLatin1StringView reprintInvoiceByNo{"/api/reprints/invoices/by-no"};
inline constexpr QLatin1StringView reprintInvoiceJobs{"/api/slip-print/build-invoice-jobs-no-cn"};
inline constexpr QLatin1StringView reprintPayoutPayload{"/api/slip-print/print-pay-out"};
inline constexpr QLatin1StringView reprintIbtPayload{"/api/slip-print/ibt-payload"};
inline constexpr QLatin1StringView reprintLaybyPaymentPayload{"/api/reprints/layby-payment/payload"};
inline constexpr QLatin1StringView reprintCustomerSearch{"/api/office/debtor-payments/customers/search"};
inline constexpr QLatin1StringView reprintDebtorReceipt{
    "/api/office/debtor-payments/customers/{id}/payments/{receiptNo}/receipt"};
inline constexpr QLatin1StringView reprintRecentInvoices{"/api/reprints/invoices/day"};
inline constexpr QLatin1StringView reprintRecentShifts{"/api/reprints/shifts/recent"};
inline constexpr QLatin1StringView reprintShiftPayouts{"/api/reprints/payouts/shift"};

// Payments on account (device session): the default currency, a debtor's unpaid invoices and
// payment history, and the payment (the debtor search and the receipt are the reprints' paths
// above, the supervisor check validateAuthorizer, the invoice balance invoiceByNumber).
inline constexpr QLatin1StringView debtorDefaultCurrency{"/api/office/debtor-payments/default-currency"};
inline constexpr QLatin1StringView debtorUnpaidInvoices{"/api/office/debtor-payments/customers/{id}/unpaid-invoices"};
inline constexpr QLatin1StringView debtorPaymentHistory{"/api/office/debtor-payments/customers/{id}/payments"};
inline constexpr QLatin1StringView debtorPay{"/api/office/debtor-payments/pay"};

// Reports and the stock lookup (device session): the filter lists, the sales reports, the customer
// sales report and the inventory search over every branch.
inline constexpr QLatin1StringView reportCategories{"/api/reports/icategories"};
inline constexpr QLatin1StringView reportGroups{"/api/reports/igroups"};
inline constexpr QLatin1StringView salesReport{"/api/pos/reports/sales"};
inline constexpr QLatin1StringView salespersonReport{"/api/pos/reports/sales/salespersons"};
inline constexpr QLatin1StringView customerSalesReport{"/api/pos/reports/customer-sales"};
inline constexpr QLatin1StringView inventorySearch{"/api/inventory-lookup/search"};

// Lay-bys after their deposit (device session): search, the lay-by and its payments, an
// instalment, expiry and refund, and the instalment's receipt (the final invoice's jobs are
// reprintInvoiceJobs above, the supervisor check validateAuthorizer).
inline constexpr QLatin1StringView laybySearch{"/api/layby-payment/search"};
inline constexpr QLatin1StringView laybyInvoice{"/api/layby-payment/invoice/{id}"};
inline constexpr QLatin1StringView laybyHistory{"/api/layby-payment/history/{id}"};
inline constexpr QLatin1StringView laybyPayment{"/api/layby-payment"};
inline constexpr QLatin1StringView laybyExpire{"/api/layby-expire"};
inline constexpr QLatin1StringView laybyRefund{"/api/layby-refund"};
inline constexpr QLatin1StringView laybyPaymentReceipt{"/api/slip-print/print-layby-payment"};

// RFID tag rehabilitation of a tag the terminal does not know (device session).
inline constexpr QLatin1StringView rfidRehab{"/api/rfid-rehab/rehab"};

} // namespace valtora::erpsim::routes
