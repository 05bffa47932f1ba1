#include "features/transactions/view/money_page_action.h"

#include "core/support/logging.h"
#include "ui/tasks/guarded_action.h"
#include "ui/widgets/operations_notice.h"

#include <QPointer>
#include <QWidget>

namespace valtora {

void runMoneyPageAction(QWidget* page, QCoro::Task<> action, OperationsNotice* failureArea)
{
    QPointer<OperationsNotice> area(failureArea);
    runGuardedAction(page, std::move(action), logging::returns, [area](const QString& text) {
        if (!area) return;
        area->setMessage(text);
        area->setVisible(true);
    });
}

} // namespace valtora
