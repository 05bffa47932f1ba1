/*
 * Starts a page's action under the shared guard, optionally with a follow-up step, and guards both
 * page and notice with QPointers because either may be destroyed while the action runs.
 */
#include "features/transactions/view/money_page_action.h"

#include "core/support/logging.h"
#include "ui/tasks/guarded_action.h"
#include "ui/widgets/status_notice.h"

#include <QPointer>
#include <QWidget>

#include <utility>

namespace valtora {

namespace {

QCoro::Task<> followedBy(QCoro::Task<> action, QPointer<QWidget> page, std::function<void()> then)
{
    try {
        co_await std::move(action);
    } catch (...) {
        // The follow-up runs before the rethrow, so the focus moves on after a failure too, and
        // the guard still gets the exception to log and show.
        if (page) then();
        throw;
    }
    if (page) then();
}

} // namespace

void runMoneyPageAction(QWidget* page, QCoro::Task<> action, StatusNotice* failureArea, std::function<void()> then)
{
    runMoneyPageAction(page, followedBy(std::move(action), QPointer<QWidget>(page), std::move(then)), failureArea);
}

void runMoneyPageAction(QWidget* page, QCoro::Task<> action, StatusNotice* failureArea)
{
    QPointer<StatusNotice> area(failureArea);
    runGuardedAction(page, std::move(action), logging::returns, [area](const QString& text) {
        if (!area) return;
        area->setMessage(text);
        area->setVisible(true);
    });
}

} // namespace valtora
