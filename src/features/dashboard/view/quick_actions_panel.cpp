/*
 * Builds the card of shortcut tiles and forwards their clicks. actionsFor() decides which sections
 * get a tile and in what order, and the constructor turns each into a DashboardTile in the
 * responsive grid, with a task-like label from actionLabel(). A click only emits sectionChosen
 * with the tile's section; no page is opened here. The choice of tiles is made once, from the
 * terminal registration given at construction.
 */
#include "features/dashboard/view/quick_actions_panel.h"

#include "features/dashboard/view/dashboard_tile.h"
#include "features/dashboard/view/responsive_grid.h"
#include "ui/glyphs/glyph_view.h"
#include "ui/theme/company_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace valtora {

namespace {

// Gives a tile the wording of the job rather than of the page. A section without a case falls back
// to its ordinary label, so one newly added to actionsFor() still shows a text.
QString actionLabel(DashboardSection section)
{
    switch (section) {
    case DashboardSection::pointOfSale:
        return QuickActionsPanel::tr("New sale");
    case DashboardSection::invoiceLookup:
        return QuickActionsPanel::tr("Invoice lookup");
    case DashboardSection::shiftManagement:
        return QuickActionsPanel::tr("Manage shift");
    case DashboardSection::stockLookup:
        return QuickActionsPanel::tr("Stock lookup");
    case DashboardSection::customerSales:
        return QuickActionsPanel::tr("Customer sales");
    case DashboardSection::debtorReturns:
        return QuickActionsPanel::tr("Debtor returns");
    default:
        return dashboardSectionLabel(section);
    }
}

} // namespace

QList<DashboardSection> QuickActionsPanel::actionsFor(const TerminalRegistration& terminal)
{
    QList<DashboardSection> actions{DashboardSection::pointOfSale, DashboardSection::invoiceLookup,
                                    DashboardSection::shiftManagement, DashboardSection::stockLookup,
                                    DashboardSection::customerSales};
    // Appended last, so the other five tiles keep their places. Five tiles in two columns take
    // three rows with the last cell empty; the sixth fills it.
    if (terminal.useDebtor) actions.append(DashboardSection::debtorReturns);
    return actions;
}

QuickActionsPanel::QuickActionsPanel(const TerminalRegistration& terminal, QWidget* parent)
    : CompanyGlassCard(nullptr, QMargins(24, 24, 24, 24), parent), grid_(new ResponsiveGrid(twoColumnWidth, 12))
{
    const CompanyThemeTokens& tokens = currentCompanyTheme().tokens;
    setObjectName(QStringLiteral("quick_actions_panel"));

    auto* body = new QWidget;
    auto* title = new QLabel(tr("Quick actions"));
    title->setObjectName(QStringLiteral("quick_actions_title"));
    applyTextStyle(title, CompanyTextStyle::titleLarge);
    auto* underline = new QWidget;
    underline->setFixedSize(40, 3);
    // QColor::name() gives the colour without its alpha, so the underline is drawn solid.
    underline->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 1px;").arg(tokens.gold.name()));
    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(6);
    titles->addWidget(title, 0, Qt::AlignLeft);
    titles->addWidget(underline, 0, Qt::AlignLeft);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addLayout(titles);
    header->addStretch(1);
    header->addWidget(new GlyphView(Glyph::boltRounded, 24, tokens.bronze), 0, Qt::AlignTop | Qt::AlignRight);

    for (const DashboardSection section : actionsFor(terminal)) {
        auto* tile = new DashboardTile(dashboardSectionGlyph(section), actionLabel(section));
        tile->setObjectName(QStringLiteral("quick_action_") + dashboardSectionPageId(section));
        // The section is captured by value, because the loop variable is gone by the time a tile
        // is clicked.
        connect(tile, &QAbstractButton::clicked, this, [this, section] { emit sectionChosen(section); });
        grid_->addCell(tile);
        tiles_.append(tile);
    }

    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addLayout(header);
    column->addWidget(grid_);
    // The stretch takes spare height, keeping the header and tiles at the top when the card is
    // taller than its content.
    column->addStretch(1);
    setChild(body);
}

} // namespace valtora
