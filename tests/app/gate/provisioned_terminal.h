#pragma once

// A freshly installed terminal in front of the ERP stand-in: an operational database whose only
// data is the config row of a device the stand-in provisioned (no branch, no terminal yet), and a
// gate environment that opens it and talks to the stand-in over TLS, trusting its CA.

#include "app/gate/gate_fixture.h"
#include "app/operational_database_gate_environment.h"

#include <QString>

namespace valtora::erpsim {
class ErpSimulator;
}

namespace valtora::test {

// Puts the database at `databasePath` (inside the fixture's folder) and provisions the device.
OperationalDatabaseGateEnvironment provisionedTerminal(const GateFixture& fixture, const QString& databasePath,
                                                       erpsim::ErpSimulator& erp);

} // namespace valtora::test
