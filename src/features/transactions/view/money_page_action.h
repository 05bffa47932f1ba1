#pragma once

// The actions a money page (returns, debtor returns, lay-by and debtor payments) starts without
// awaiting run under the kit's guard: a failure the action did not turn into the page's state is
// logged under the returns category and shown in the page's failure area.

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

namespace valtora {

class StatusNotice;

// Starts `action` on behalf of `page`; an unexpected failure is shown in `failureArea`, one of the
// page's own notices, while the page and the notice live.
void runMoneyPageAction(QWidget* page, QCoro::Task<> action, StatusNotice* failureArea);
// The same, and once the action has ended (however it ended) `then` runs while the page lives: the
// page moves the focus on to the next step there.
void runMoneyPageAction(QWidget* page, QCoro::Task<> action, StatusNotice* failureArea, std::function<void()> then);

} // namespace valtora
