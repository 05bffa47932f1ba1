/*
 * Decides where a choice of section leads and what the dashboard remembers of it. A choice passes
 * through resolve(), which may refuse it or send it elsewhere, and selecting() then builds the
 * next state from the answer. Nothing here changes the state it is called on; the caller compares
 * or stores the returned copy.
 */
#include "features/dashboard/view/dashboard_page_state.h"

namespace valtora {

std::optional<DashboardSection> DashboardPageState::resolve(DashboardSection section,
                                                            const TerminalRegistration& terminal) const
{
    // The order of the checks matters: a section switched off is refused before any redirect, and
    // a lost journal comes before an open command, so with both present Shift management opens the
    // overview.
    if (!dashboardSectionEnabledFor(section, terminal)) return std::nullopt;
    if (lostJournalHeld && heldByLostJournal(section)) return DashboardSection::dashboard;
    if (section == DashboardSection::shiftManagement) {
        if (const std::optional<DashboardSection> held = heldSection()) return held;
    }
    return section;
}

std::optional<DashboardSection> DashboardPageState::heldSection() const
{
    // The order of the tests decides, not the order of the list: with a sale and a debtor return
    // both open, the answer is debtor returns. An unreadable journal row wins even when the list
    // is empty.
    const QList<MoneyCommandKind>& open = moneyHold.kinds;
    if (moneyHold.unreadable || open.contains(MoneyCommandKind::laybyInstalment) ||
        open.contains(MoneyCommandKind::laybyRefund))
        return DashboardSection::laybyPayments;
    if (open.contains(MoneyCommandKind::debtorPayment)) return DashboardSection::debtorPayments;
    if (open.contains(MoneyCommandKind::debtorReturn)) return DashboardSection::debtorReturns;
    if (open.contains(MoneyCommandKind::normalReturn)) return DashboardSection::returns;
    if (open.contains(MoneyCommandKind::sale)) return DashboardSection::pointOfSale;
    return std::nullopt;
}

DashboardPageState DashboardPageState::selecting(DashboardSection section, const TerminalRegistration& terminal) const
{
    const std::optional<DashboardSection> resolved = resolve(section, terminal);
    if (!resolved) return *this;
    DashboardPageState next = *this;
    // Both the selection and the opened flag follow the resolved section. Choosing Shift
    // management while a debtor payment is open selects debtor payments and marks that page
    // opened, as if it had been chosen directly. Flags are only ever set here, not cleared.
    next.selectedSection = *resolved;
    switch (*resolved) {
    case DashboardSection::laybyPayments:
        next.laybyPaymentsOpened = true;
        break;
    case DashboardSection::debtorPayments:
        next.debtorPaymentsOpened = true;
        break;
    case DashboardSection::debtorReturns:
        next.debtorReturnsOpened = true;
        break;
    case DashboardSection::returns:
        next.returnsOpened = true;
        break;
    default:
        break;
    }
    return next;
}

bool DashboardPageState::heldByLostJournal(DashboardSection section)
{
    // A new section that moves money has to be listed here, since the default leaves it open.
    switch (section) {
    case DashboardSection::pointOfSale:
    case DashboardSection::returns:
    case DashboardSection::debtorReturns:
    case DashboardSection::laybyPayments:
    case DashboardSection::debtorPayments:
    case DashboardSection::shiftManagement:
        return true;
    default:
        return false;
    }
}

bool DashboardPageState::isOpened(DashboardSection section) const
{
    switch (section) {
    case DashboardSection::laybyPayments:
        return laybyPaymentsOpened;
    case DashboardSection::debtorPayments:
        return debtorPaymentsOpened;
    case DashboardSection::debtorReturns:
        return debtorReturnsOpened;
    case DashboardSection::returns:
        return returnsOpened;
    // Ordinary sections have no opened flag, so the answer is false even while one is selected.
    default:
        return false;
    }
}

} // namespace valtora
