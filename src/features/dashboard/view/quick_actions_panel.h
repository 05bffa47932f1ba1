#pragma once

#include "features/dashboard/view/dashboard_section.h"
#include "till/terminal_registration.h"
#include "ui/widgets/company_glass_card.h"

#include <QList>

namespace valtora {

class DashboardTile;
class ResponsiveGrid;

// "Quick actions" ("quick_actions_panel"): tiles for the usual jobs, two per row when the panel's
// content is at least 640 px wide. A tile ("quick_action_" + the page identifier) chooses its
// section as the navigation does, so gates and the Shift management redirect apply alike. Debtor
// returns is offered only to a terminal with useDebtor.
class QuickActionsPanel : public CompanyGlassCard {
    Q_OBJECT

public:
    static constexpr int twoColumnWidth = 640;

    explicit QuickActionsPanel(const TerminalRegistration& terminal, QWidget* parent = nullptr);

    // The sections of the tiles, in order.
    static QList<DashboardSection> actionsFor(const TerminalRegistration& terminal);
    QList<DashboardTile*> tiles() const { return tiles_; }
    ResponsiveGrid* grid() const { return grid_; }

signals:
    void sectionChosen(valtora::DashboardSection section);

private:
    QList<DashboardTile*> tiles_;
    ResponsiveGrid* grid_;
};

} // namespace valtora
