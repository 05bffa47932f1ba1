#pragma once

#include "features/dashboard/view/dashboard_section.h"
#include "till/terminal_registration.h"

#include <optional>

namespace valtora {

// What the dashboard remembers while it lives: the selected section, which of the four kept pages
// have been opened, and which of them report unfinished money work. A value; the dashboard replaces
// it whole on every change.
struct DashboardPageState {
    DashboardSection selectedSection = DashboardSection::dashboard;
    bool laybyPaymentsOpened = false;
    bool debtorPaymentsOpened = false;
    bool debtorReturnsOpened = false;
    bool returnsOpened = false;
    bool laybyRecoveryPending = false;
    bool debtorRecoveryPending = false;
    bool debtorReturnRecoveryPending = false;
    // A return whose card refund the terminal approved has not been recorded yet.
    bool returnRecoveryPending = false;
    // The till's money journal was lost and no supervisor has acknowledged it yet.
    bool lostJournalHeld = false;

    // Signing out would abandon the unfinished work of a kept page.
    bool anyRecoveryPending() const
    {
        return laybyRecoveryPending || debtorRecoveryPending || debtorReturnRecoveryPending || returnRecoveryPending;
    }
    bool canSignOut() const { return !anyRecoveryPending() && !lostJournalHeld; }
    // The kept page whose unfinished work holds the dashboard, in the order Shift management is
    // sent on (lay-by payments, debtor payments, debtor returns, returns); none while nothing does.
    std::optional<DashboardSection> heldSection() const;

    // The section a choice of `section` really opens: none when the terminal does not offer it;
    // Shift management while a kept page holds unfinished work opens that page instead (lay-by
    // payments first, then debtor payments, then debtor returns, then returns). While a lost money
    // journal holds the till, Shift management and every section that takes or gives money (the
    // sale, returns, debtor returns, lay-by and debtor payments) open the overview, where its notice
    // stands. No other section is redirected.
    std::optional<DashboardSection> resolve(DashboardSection section, const TerminalRegistration& terminal) const;

    // The state after choosing `section` (unchanged when the choice is ignored); opening a kept page
    // marks it opened for the rest of the dashboard's life.
    DashboardPageState selecting(DashboardSection section, const TerminalRegistration& terminal) const;

    // Whether the kept page of `section` has been opened.
    bool isOpened(DashboardSection section) const;

    // Whether a lost money journal keeps `section` closed.
    static bool heldByLostJournal(DashboardSection section);

    friend bool operator==(const DashboardPageState&, const DashboardPageState&) = default;
};

} // namespace valtora
