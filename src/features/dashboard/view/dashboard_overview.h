#pragma once

#include "features/access/domain/local_access_state.h"
#include "features/dashboard/view/dashboard_section.h"

#include <QScrollArea>

class QBoxLayout;

namespace valtora {

class DashboardHero;
class QuickActionsPanel;
class TerminalStatusCard;

// The overview of the `dashboard` section ("dashboard"): a vertically scrolling column at most
// 1180 px wide, centred, holding the welcome panel, the terminal status card beside the quick
// actions (4 to 6 when the content is at least 920 px wide, stacked otherwise) and the local-mode
// notice ("local_mode_notice").
class DashboardOverview : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int maxContentWidth = 1180;
    static constexpr int sideBySideWidth = 920;

    // The state must carry the terminal, the employee and the shift (the dashboard stage).
    explicit DashboardOverview(const LocalAccessState& state, QWidget* parent = nullptr);

    DashboardHero* hero() const { return hero_; }
    TerminalStatusCard* statusCard() const { return statusCard_; }
    QuickActionsPanel* quickActions() const { return quickActions_; }
    bool cardsSideBySide() const;

signals:
    void sectionChosen(valtora::DashboardSection section);

private:
    class ContentBox;

    void arrange(int contentWidth);

    ContentBox* content_;
    DashboardHero* hero_;
    TerminalStatusCard* statusCard_;
    QuickActionsPanel* quickActions_;
    QBoxLayout* cards_;
};

} // namespace valtora
