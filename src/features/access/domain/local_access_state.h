#pragma once

#include "till/local_employee.h"
#include "till/local_shift.h"
#include "till/signed_in_session.h"
#include "till/terminal_registration.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace valtora {

// Where the access flow stands; the access screens pick their page from it.
enum class LocalAccessStage {
    checking,             // the start-up decision is running, or the flow stopped at its first check
    terminalRegistration, // this installation is not (usably) registered to a branch terminal
    login,                // the terminal is registered; an employee signs in
    dashboard,            // an employee is signed in and the terminal's shift is open
    unavailable,          // the local database failed at start-up; Retry starts over
};

// Why the last access operation failed; the screens turn it into text.
enum class LocalAccessFailure {
    sessionInvalid,           // the ERP refused the device session
    invalidTerminal,          // bad branch id or terminal number, or the registered terminal is gone
    branchNotAvailable,       // the branch has not been downloaded into the operational database
    terminalSetupUnavailable, // an ERP download of the access flow failed
    invalidCredentials,       // the sign-in was refused
    database,                 // any other failure
};

// The state of the access flow. Immutable in use: the controller builds a whole new value for every
// step, so a field a step does not name is empty. Every page reads the terminal, the signed-in
// employee and the open shift from it.
struct LocalAccessState {
    LocalAccessStage stage = LocalAccessStage::checking;
    bool isBusy = false; // an operation is in flight; pages disable their inputs and buttons
    std::optional<TerminalRegistration> terminal; // the registered terminal, once known
    std::optional<LocalEmployee> employee;        // set only in stage dashboard
    std::optional<LocalShift> shift;              // set only in stage dashboard
    std::optional<LocalAccessFailure> failure;    // the failure to show
    std::optional<QString> failureDetail;         // the text of the error behind a failed download

    // The session the signed-in screens are opened with; none until terminal, employee and shift
    // are all known.
    std::optional<SignedInSession> signedIn() const
    {
        if (!terminal || !employee || !shift) return std::nullopt;
        return SignedInSession{.terminal = *terminal, .employee = *employee, .shift = *shift};
    }

    friend bool operator==(const LocalAccessState&, const LocalAccessState&) = default;
};

} // namespace valtora

Q_DECLARE_METATYPE(valtora::LocalAccessState)
