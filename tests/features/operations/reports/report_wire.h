#pragma once

// The report and stock clients' wire for tests: erp-sim on loopback TLS and the real shared ERP
// client of a device whose session never changes (ErpSimConnection).

#include "support/erp_sim_connection.h"

#include "erp-sim/erp_sim_routes.h"
#include "erp-sim/operations/erp_sim_reports.h"

namespace valtora::test {

using ReportWire = ErpSimConnection;

} // namespace valtora::test
