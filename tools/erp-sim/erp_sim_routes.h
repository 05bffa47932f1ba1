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
// RFID tag rehabilitation of a tag the terminal does not know (device session).
inline constexpr QLatin1StringView rfidRehab{"/api/rfid-rehab/rehab"};

} // namespace valtora::erpsim::routes
