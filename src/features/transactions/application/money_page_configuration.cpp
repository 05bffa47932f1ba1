#include "features/transactions/application/money_page_configuration.h"

#include "features/sales/domain/local_sales_repository.h"

#include <utility>

namespace valtora {

QCoro::Task<MoneyPageConfiguration>
loadMoneyPageConfiguration(LocalSalesRepository& repository, TerminalRegistration terminal, MoneyPagePayTypes payTypes)
{
    MoneyPageConfiguration loaded;
    loaded.configuration = co_await repository.loadConfiguration(terminal);
    if (payTypes == MoneyPagePayTypes::debtorPayment)
        loaded.payTypes = co_await repository.loadDebtorPaymentTypes(terminal);
    else
        loaded.payTypes = co_await repository.loadPaymentTypes(terminal);
    co_return loaded;
}

} // namespace valtora
