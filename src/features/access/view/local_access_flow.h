#pragma once

#include "features/access/domain/local_access_state.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace valtora {

class LocalAccessController;

// Makes the signed-in shell for the dashboard stage. The flow takes the widget over and replaces it
// when the stage changes (sign-out, a refused session).
using AccessDashboardFactory = std::function<QWidget*(const LocalAccessState& state, LocalAccessController& controller)>;

// The access screens: one page per stage of the controller's state, redrawn on every new state, with
// the user's intents passed back to the controller. A new state of the same stage updates the page in
// place, so what was typed stays; a new stage replaces the page.
class LocalAccessFlow : public QWidget {
    Q_OBJECT

public:
    // Borrows the controller, which outlives the flow. Without a dashboard factory the dashboard
    // stage shows an empty page ("access_dashboard_placeholder").
    explicit LocalAccessFlow(LocalAccessController& controller, AccessDashboardFactory dashboard = {},
                             QWidget* parent = nullptr);

    // The page on screen.
    QWidget* currentPage() const { return page_; }
    LocalAccessStage shownStage() const { return stage_; }

private:
    void show(const LocalAccessState& state);
    QWidget* makePage(const LocalAccessState& state);

    LocalAccessController& controller_;
    AccessDashboardFactory dashboard_;
    QStackedLayout* stack_;
    QPointer<QWidget> page_;
    LocalAccessStage stage_ = LocalAccessStage::checking;
};

} // namespace valtora
