/*
 * Answers what the rest of the dashboard asks about a section: whether a terminal offers it, its
 * label, page id and glyph, and whether its page is kept. The functions hold no state and work
 * from the enum value alone, or with the terminal's switches. The list for a terminal is the full
 * list filtered by those switches, so both share one order. A new section needs an entry in the
 * label, id and glyph switches, and in the others when it is not an ordinary, always offered one.
 */
#include "features/dashboard/view/dashboard_section.h"

#include <QCoreApplication>

namespace valtora {

namespace {

// Gives the free functions below a tr() with a translation context of its own. The context name is
// part of the lookup, so changing it loses the existing translations until their files follow.
struct DashboardSections {
    Q_DECLARE_TR_FUNCTIONS(valtora::DashboardSections)
};

} // namespace

QList<DashboardSection> allDashboardSections()
{
    QList<DashboardSection> sections;
    // Counts through the enum by number, which requires values without gaps from 0 and
    // synchronization as the last one. A section placed after it would be left out of this list
    // and of every terminal's list.
    for (int value = 0; value <= static_cast<int>(DashboardSection::synchronization); ++value)
        sections.append(static_cast<DashboardSection>(value));
    return sections;
}

bool dashboardSectionEnabledFor(DashboardSection section, const TerminalRegistration& terminal)
{
    switch (section) {
    case DashboardSection::debtorPayments:
    case DashboardSection::debtorReturns:
        // One switch governs both debtor sections, so they appear and disappear together.
        return terminal.useDebtor;
    case DashboardSection::laybyPayments:
        return terminal.useLayBuy;
    case DashboardSection::returns:
        return terminal.useRefund;
    // Sections without a switch of their own are offered on every terminal.
    default:
        return true;
    }
}

QList<DashboardSection> dashboardSectionsFor(const TerminalRegistration& terminal)
{
    QList<DashboardSection> sections;
    // With only useDebtor off, the result is the full list without its two debtor sections, the
    // others keeping their order.
    for (const DashboardSection section : allDashboardSections())
        if (dashboardSectionEnabledFor(section, terminal)) sections.append(section);
    return sections;
}

QString dashboardSectionLabel(DashboardSection section)
{
    // The texts are looked up at each call, so a label fetched before a change of language has to
    // be fetched again. Each one stays a literal inside tr(), because the translation tools
    // collect them from the source.
    switch (section) {
    case DashboardSection::dashboard:
        //: Navigation section: the overview.
        return DashboardSections::tr("Dashboard");
    case DashboardSection::pointOfSale:
        return DashboardSections::tr("Point of sale");
    case DashboardSection::ibt:
        //: Navigation section: inter-branch transfers; the same in both languages.
        return DashboardSections::tr("IBT");
    case DashboardSection::returns:
        return DashboardSections::tr("Returns");
    case DashboardSection::debtorReturns:
        return DashboardSections::tr("Debtor returns");
    case DashboardSection::laybyPayments:
        return DashboardSections::tr("Lay-by payments");
    case DashboardSection::debtorPayments:
        return DashboardSections::tr("Debtor payments");
    case DashboardSection::shiftManagement:
        return DashboardSections::tr("Shift management");
    case DashboardSection::invoiceLookup:
        return DashboardSections::tr("Invoice lookup");
    case DashboardSection::rfidRehab:
        return DashboardSections::tr("RFID rehab");
    case DashboardSection::customerSales:
        return DashboardSections::tr("Customer sales");
    case DashboardSection::reports:
        return DashboardSections::tr("Reports");
    case DashboardSection::stockLookup:
        return DashboardSections::tr("Stock lookup");
    case DashboardSection::reprints:
        return DashboardSections::tr("Reprints");
    case DashboardSection::printBarcodes:
        return DashboardSections::tr("Print barcodes");
    case DashboardSection::synchronization:
        return DashboardSections::tr("Synchronization");
    }
    // Reached only by a value outside the enum. Without a default case, compilers can warn when a
    // new section has no label.
    return {};
}

QString dashboardSectionPageId(DashboardSection section)
{
    // These ids are fixed and untranslated, unlike the labels. They can't be derived from the enum
    // names: pointOfSale gives local_sales, ibt gives local_ibt and reports gives sales_reports.
    switch (section) {
    case DashboardSection::dashboard:
        return QStringLiteral("dashboard");
    case DashboardSection::pointOfSale:
        return QStringLiteral("local_sales");
    case DashboardSection::ibt:
        return QStringLiteral("local_ibt");
    case DashboardSection::returns:
        return QStringLiteral("returns");
    case DashboardSection::debtorReturns:
        return QStringLiteral("debtor_returns");
    case DashboardSection::laybyPayments:
        return QStringLiteral("layby_payments");
    case DashboardSection::debtorPayments:
        return QStringLiteral("debtor_payments");
    case DashboardSection::shiftManagement:
        return QStringLiteral("shift_management");
    case DashboardSection::invoiceLookup:
        return QStringLiteral("invoice_lookup");
    case DashboardSection::rfidRehab:
        return QStringLiteral("rfid_rehab");
    case DashboardSection::customerSales:
        return QStringLiteral("customer_sales");
    case DashboardSection::reports:
        return QStringLiteral("sales_reports");
    case DashboardSection::stockLookup:
        return QStringLiteral("stock_lookup");
    case DashboardSection::reprints:
        return QStringLiteral("reprints");
    case DashboardSection::printBarcodes:
        return QStringLiteral("print_barcodes");
    case DashboardSection::synchronization:
        return QStringLiteral("synchronization");
    }
    return {};
}

Glyph dashboardSectionGlyph(DashboardSection section)
{
    switch (section) {
    case DashboardSection::dashboard:
        return Glyph::dashboardRounded;
    case DashboardSection::pointOfSale:
        return Glyph::pointOfSaleOutlined;
    case DashboardSection::ibt:
        return Glyph::altRouteRounded;
    case DashboardSection::returns:
        return Glyph::assignmentReturnOutlined;
    case DashboardSection::debtorReturns:
        return Glyph::assignmentReturnRounded;
    case DashboardSection::laybyPayments:
        return Glyph::eventRepeatOutlined;
    case DashboardSection::debtorPayments:
        return Glyph::accountBalanceWalletOutlined;
    case DashboardSection::shiftManagement:
        return Glyph::workHistoryOutlined;
    case DashboardSection::invoiceLookup:
        return Glyph::manageSearchRounded;
    case DashboardSection::rfidRehab:
        return Glyph::sensorsRounded;
    case DashboardSection::customerSales:
        return Glyph::personSearchRounded;
    case DashboardSection::reports:
        return Glyph::queryStatsRounded;
    case DashboardSection::stockLookup:
        return Glyph::warehouseOutlined;
    case DashboardSection::reprints:
        return Glyph::printOutlined;
    case DashboardSection::printBarcodes:
        return Glyph::qrCode2Rounded;
    case DashboardSection::synchronization:
        return Glyph::syncRounded;
    }
    // A glyph has no empty form to return here, so an unknown value falls back to the overview's.
    return Glyph::dashboardRounded;
}

bool isKeptDashboardSection(DashboardSection section)
{
    // These four must match keptOrder in the page area and the opened flags in the page state. A
    // section added here alone would be accepted as a kept page, yet it would not be raised into
    // the layer order, clear() would not delete it, and its opening would not be remembered.
    return section == DashboardSection::laybyPayments || section == DashboardSection::debtorPayments ||
           section == DashboardSection::debtorReturns || section == DashboardSection::returns;
}

} // namespace valtora
