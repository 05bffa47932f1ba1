#pragma once

namespace valtora::erpsim {

class ErpSimulator;
class ErpSimIbt;

// GET /api/ibt/branch-capabilities, /api/ibt/owner-branches/{id}, /api/ibt/scan/tag,
// /api/ibt/scan/product, /api/ibt/history, /api/ibt/{id} and POST /api/sales/validate-authorizer.
// Answer variants (lenient keys, refusals, server errors) come from the fault script.
void addIbtEndpoints(ErpSimulator& simulator, ErpSimIbt& ibt);

} // namespace valtora::erpsim
