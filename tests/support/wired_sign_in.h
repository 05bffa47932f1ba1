#pragma once

// The start the tests of the wired application share when they drive it through its controllers
// rather than its screens: the gate opened over a provisioned terminal, the terminal registered,
// an employee signed in and the first synchronisation run.

#include <QString>
#include <QtGlobal>

namespace valtora {
class AppWiring;
class OperationalDatabaseGate;
} // namespace valtora

namespace valtora::test {

// Opens the gate up to the terminal's registration and sets `wiring`; registers terminal
// `terminalNo` of branch `branchId` through the wiring's access controller, signs the employee in,
// waits for the dashboard with the shift open and runs the first synchronisation, which brings down
// the rest of the catalogue (the pay types and the supervisors' codes among it). False when a check
// failed (the test has failed then).
[[nodiscard]] bool openSignedIn(OperationalDatabaseGate& gate, AppWiring*& wiring, qint64 branchId, qint64 terminalNo,
                                const QString& loginName, const QString& password);

} // namespace valtora::test
