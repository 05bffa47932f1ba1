#pragma once

namespace valtora::erpsim {

class ErpSimReturns;

// The demo's returns: the supervisors who may authorise them and two invoices to return at
// Rosebank, a cash sale (INVJHB1Z000101) and a debtor sale to Nkosi (INVJHB1Z000102).
void seedDemoReturns(ErpSimReturns& returns);

} // namespace valtora::erpsim
