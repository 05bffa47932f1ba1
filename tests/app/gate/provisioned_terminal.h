#pragma once

// A freshly installed terminal in front of the ERP stand-in: an operational database whose only
// data is the config row of a device the stand-in provisioned (no branch, no terminal yet), and a
// gate environment that opens it and talks to the stand-in over TLS, trusting its CA; and the
// steps every test of the wired application takes to open that gate.

#include "app/gate/gate_fixture.h"
#include "app/operational_database_gate_environment.h"
#include "core/database/sqlite.h"

#include <QString>
#include <QWidget>

#include <string_view>

namespace valtora {
class DashboardPage;
class AppWiring;
class OperationalDatabaseGate;
class SyncController;
} // namespace valtora

namespace valtora::erpsim {
class ErpSimulator;
}

namespace valtora::test {

// Puts the database at `databasePath` (inside the fixture's folder) and provisions the device.
OperationalDatabaseGateEnvironment provisionedTerminal(const GateFixture& fixture, const QString& databasePath,
                                                       erpsim::ErpSimulator& erp);

// Opens the gate, waits for its first attempt, checks that it ended ready and sets `wiring` to
// the wiring it made. False when a check failed (the test has failed then).
bool openGate(OperationalDatabaseGate& gate, AppWiring*& wiring);
// openGate, then waits until the start-up decision (which downloads the terminal setup) asks for
// the terminal's registration.
bool openGateUpToRegistration(OperationalDatabaseGate& gate, AppWiring*& wiring);

// The first column of the first row `sql` reads from the open gate's operational database; null
// when it reads no row.
sqlite::Value firstValue(const OperationalDatabaseGate& gate, std::string_view sql, const sqlite::Params& params = {});

// The visible page of that type below `root`, or null.
template <typename Page> Page* shownPage(QWidget& root)
{
    for (Page* page : root.findChildren<Page*>())
        if (page->isVisible()) return page;
    return nullptr;
}

// At the shown application window, with keys alone: registers the terminal `terminal` of branch
// `branch`, signs in and waits for the dashboard, which it sets. On a failed check the test has
// failed and `dashboard` stays null.
void registerAndSignIn(QWidget& app, int branch, int terminal, const QString& loginName, const QString& password,
                       DashboardPage*& dashboard);

// Sign-in starts the terminal's first synchronisation run without waiting for it, so a scan or a
// catalogue lookup right after sign-in can run ahead of the rows it needs. This waits on the
// controller's own states until that first run has ended (at once when it already has) and checks
// that it went through. False when a check failed (the test has failed then).
[[nodiscard]] bool awaitFirstSynchronization(const SyncController& sync);

} // namespace valtora::test
