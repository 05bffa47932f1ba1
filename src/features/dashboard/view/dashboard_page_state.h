#pragma once

#include "features/dashboard/view/dashboard_section.h"
#include "till/terminal_registration.h"

#include "money/domain/money_hold.h"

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
    // What the money journal holds open for the till: what holds sign-out and the shift close. The
    // pages' own flags above say only what a page shows.
    MoneyHold moneyHold;

    bool canSignOut() const { return !moneyHold.holds() && !lostJournalHeld; }
    // The section of the open money command that holds the dashboard, where Shift management is sent
    // on and sign-out's refusal points: lay-by payments first (also for a journal row that cannot be
    // read, which the payment pages show with their held money), then debtor payments, debtor
    // returns, returns and the sale; none while nothing does.
    std::optional<DashboardSection> heldSection() const;

    // The section a choice of `section` really opens: none when the terminal does not offer it;
    // Shift management while the journal holds an open money command opens that command's section
    // instead (see heldSection). While a lost money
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
