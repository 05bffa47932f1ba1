#pragma once

// The start every end-to-end test of a money section shares: erp-sim over TLS with the demo
// catalogue, whose card terminal is card-terminal-sim on a port the system assigned; the application
// over a freshly provisioned terminal, shown; Rosebank terminal 1 registered and the cashier signed
// in; the catalogue downloaded by the dashboard's first synchronisation and one more run after it.
// What a test adds to erp-sim's data it seeds between listen() and open().

#include "app/gate/gate_fixture.h"
#include "app/sqlite_pos_app.h"
#include "core/database/sqlite.h"

#include "card_terminal_sim.h"
#include "erp-sim/erp_simulator.h"

#include <QString>

#include <memory>
#include <optional>

namespace valtora {
class DashboardPage;
class AppWiring;
} // namespace valtora

namespace valtora::test {

// In initTestCase: the CUPS PDF queue is required (an end-to-end test fails, never skips, without
// one), the texts are English and card-terminal-sim listens on a port the system assigned. On a
// failed check the test has failed.
void startMoneyEndToEndServices(std::unique_ptr<CardTerminalSim>& terminalSim);
// In cleanupTestCase.
void stopMoneyEndToEndServices(std::unique_ptr<CardTerminalSim>& terminalSim);

class SignedInTill {
public:
    erpsim::ErpSimulator erp;
    GateFixture fixture;
    std::unique_ptr<SqlitePosApp> app;
    // Set by open().
    DashboardPage* dashboard = nullptr;
    AppWiring* wiring = nullptr;

    // erp-sim listening on a port the system assigned, with the demo catalogue naming the card
    // terminal's port. False when a check failed (the test has failed then).
    [[nodiscard]] bool listen(quint16 cardTerminalPort);
    // The application shown, Rosebank terminal 1 registered, the cashier signed in, the catalogue
    // downloaded and one more synchronisation run. False when a check failed (the test has failed
    // then).
    [[nodiscard]] bool open();

    // Closes the application as a stop of the till would (nothing is signed out) and starts it
    // again over the same files and keys, the cashier signing in anew. False when a check failed
    // (the test has failed then).
    [[nodiscard]] bool restart();

    // The terminal's operational database; only after open() succeeded.
    sqlite::Connection& database() const;
    // The CUPS PDF queue as Rosebank terminal 1's slip printer.
    void printSlipsToCupsPdfQueue();

private:
    std::optional<OperationalDatabaseGateEnvironment> environment_;
    // Shows the application over environment_ and waits until it is active.
    [[nodiscard]] bool show();
};

} // namespace valtora::test
