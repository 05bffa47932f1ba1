/*
 * Awaits a page's configuration load and turns its outcome into a yes or no: exceptions end here,
 * logged if the page still exists.
 */
#include "features/transactions/application/money_page_steps.h"

#include "core/support/logging.h"

namespace valtora {

QCoro::Task<bool> moneyPageConfigurationTakenAgain(QPointer<QObject> page, QCoro::Task<> take,
                                                   const char* failureLog)
{
    try {
        co_await std::move(take);
    } catch (...) {
        if (page) qCWarning(logging::returns) << failureLog;
        co_return false;
    }
    co_return !page.isNull();
}

} // namespace valtora
