/*
 * Shows one page for the controller's current stage and swaps it when the stage changes. Control
 * runs in a circle: a page emits a request, a lambda from makePage() starts the matching
 * controller action, and the resulting stateChanged signal comes back to show(). There the state
 * either updates the present page or replaces it. page_ and stage_ must change together, as show()
 * compares the new state with them.
 */
#include "features/access/view/local_access_flow.h"

#include "core/support/logging.h"
#include "features/access/application/local_access_controller.h"
#include "features/access/view/access_status_pages.h"
#include "features/access/view/local_employee_login_page.h"
#include "features/access/view/terminal_registration_page.h"
#include "ui/tasks/guarded_action.h"

#include <QStackedLayout>

namespace valtora {

LocalAccessFlow::LocalAccessFlow(LocalAccessController& controller, AccessDashboardFactory dashboard, QWidget* parent)
    : QWidget(parent), controller_(controller), dashboard_(std::move(dashboard)), stack_(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("local_access_flow"));
    stack_->setContentsMargins(0, 0, 0, 0);
    connect(&controller_, &LocalAccessController::stateChanged, this, &LocalAccessFlow::show);
    // The first page is built from the state as it stands, since the signal only reports later
    // changes.
    page_ = makePage(controller_.state());
    stage_ = controller_.state().stage;
    stack_->addWidget(page_);
}

void LocalAccessFlow::show(const LocalAccessState& state)
{
    // Within the same stage the page is kept and only given the new state, so its widgets and the
    // focus are not rebuilt.
    if (page_ && state.stage == stage_) {
        if (auto* registration = qobject_cast<TerminalRegistrationPage*>(page_.data())) {
            registration->setState(state);
            return;
        }
        if (auto* login = qobject_cast<LocalEmployeeLoginPage*>(page_.data())) {
            login->setState(state);
            return;
        }
        if (auto* loading = qobject_cast<AccessLoadingPage*>(page_.data())) {
            loading->setSessionInvalid(state.failure == LocalAccessFailure::sessionInvalid);
            return;
        }
        // This page takes nothing from the state, so there is nothing to update.
        if (state.stage == LocalAccessStage::unavailable) return;
        // The dashboard is made anew only for a different signed-in session.
    }
    QWidget* previous = page_;
    page_ = makePage(state);
    stage_ = state.stage;
    // The new page is made current before the old one leaves, so the stack has a page to show
    // throughout.
    stack_->addWidget(page_);
    stack_->setCurrentWidget(page_);
    if (previous) {
        // Removing a widget from a layout neither hides it nor changes its parent, so without
        // hide() the old page would stay on screen until it is deleted.
        stack_->removeWidget(previous);
        // Later: the old page may be the one whose signal brought this state.
        previous->hide();
        previous->deleteLater();
    }
}

QWidget* LocalAccessFlow::makePage(const LocalAccessState& state)
{
    switch (state.stage) {
    case LocalAccessStage::checking: {
        auto* page = new AccessLoadingPage;
        // The very first state may already carry the refusal, and show() is not called for it.
        page->setSessionInvalid(state.failure == LocalAccessFailure::sessionInvalid);
        return page;
    }
    case LocalAccessStage::terminalRegistration: {
        auto* page = new TerminalRegistrationPage(state);
        connect(page, &TerminalRegistrationPage::registerRequested, this, [this](qint64 branchId, qint64 terminalNo) {
            // The action is tied to the flow and not to the page, because the page may be replaced
            // while the action is still running.
            runGuardedAction(this, controller_.registerTerminal(branchId, terminalNo), logging::localAccess);
        });
        connect(page, &TerminalRegistrationPage::retrySetupRequested, this,
                [this] { runGuardedAction(this, controller_.retryTerminalSetupBootstrap(), logging::localAccess); });
        return page;
    }
    case LocalAccessStage::login: {
        auto* page = new LocalEmployeeLoginPage(state);
        connect(page, &LocalEmployeeLoginPage::signInRequested, this,
                [this](const QString& loginName, const QString& password) {
                    runGuardedAction(this, controller_.login(loginName, password), logging::localAccess);
                });
        return page;
    }
    case LocalAccessStage::dashboard: {
        QWidget* page = dashboard_ ? dashboard_(state, controller_) : nullptr;
        // The factory may be empty or return null, but show() and the constructor need a real
        // widget to add to the stack.
        if (!page) {
            page = new QWidget;
            page->setObjectName(QStringLiteral("access_dashboard_placeholder"));
        }
        return page;
    }
    case LocalAccessStage::unavailable:
        break;
    }
    return new AccessUnavailablePage(
        [this] { runGuardedAction(this, controller_.initialize(), logging::localAccess); });
}

} // namespace valtora
