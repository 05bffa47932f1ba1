#pragma once

// The sections of the dashboard, in the order of the navigation list, with the switch of the
// registered terminal that gates each one, the identifier of its page and its glyph.

#include "till/terminal_registration.h"
#include "ui/glyphs/glyph.h"

#include <QList>
#include <QString>

namespace valtora {

enum class DashboardSection {
    dashboard,
    pointOfSale,
    ibt,
    returns,
    debtorReturns,
    laybyPayments,
    debtorPayments,
    shiftManagement,
    invoiceLookup,
    rfidRehab,
    customerSales,
    reports,
    stockLookup,
    reprints,
    printBarcodes,
    synchronization,
};

// Every section, in navigation order.
QList<DashboardSection> allDashboardSections();

// Whether the registered terminal offers the section: debtor payments and debtor returns need
// useDebtor, lay-by payments useLayBuy, returns useRefund; every other section is always offered.
bool dashboardSectionEnabledFor(DashboardSection section, const TerminalRegistration& terminal);

// The offered sections of a terminal, in navigation order.
QList<DashboardSection> dashboardSectionsFor(const TerminalRegistration& terminal);

// The label in the active language.
QString dashboardSectionLabel(DashboardSection section);

// The identifier of the section's page ("dashboard", "local_sales", ...): the page's objectName, so
// that a change of section is a change of page.
QString dashboardSectionPageId(DashboardSection section);

Glyph dashboardSectionGlyph(DashboardSection section);

// The four pages that may hold an unfinished money operation (lay-by payments, debtor payments,
// debtor returns and returns, whose card refund the terminal may have approved): kept alive once
// opened.
bool isKeptDashboardSection(DashboardSection section);

} // namespace valtora
