#pragma once

#include "ui/widgets/company_glass_card.h"

#include <QString>

namespace valtora {

class CompanyElidedLabel;
class ResponsiveGrid;

// "Terminal ready" ("terminal_status_card"): the signed-in employee, the branch, the terminal
// number and the open shift's number, two per row when the card's content is at least 420 px wide.
// Each value is one line cut with an ellipsis ("status_value_employee", "status_value_branch",
// "status_value_terminal", "status_value_shift").
class TerminalStatusCard : public CompanyGlassCard {
    Q_OBJECT

public:
    static constexpr int twoColumnWidth = 420;

    TerminalStatusCard(const QString& employee, const QString& branch, const QString& terminalNo,
                       const QString& shiftNo, QWidget* parent = nullptr);

    ResponsiveGrid* grid() const { return grid_; }

private:
    ResponsiveGrid* grid_;
};

} // namespace valtora
