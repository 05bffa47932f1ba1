/*
 * Reads a terminal's sales configuration and then one of two pay type lists, awaiting one read
 * before starting the next, so a throw from either leaves the caller no half-filled result.
 */
#include "features/transactions/application/money_page_configuration.h"

#include <utility>

namespace valtora {

QCoro::Task<MoneyPageConfiguration>
loadMoneyPageConfiguration(TerminalMoneySettings& settings, TerminalRegistration terminal, MoneyPagePayTypes payTypes)
{
    MoneyPageConfiguration loaded;
    loaded.configuration = co_await settings.loadConfiguration(terminal);
    if (payTypes == MoneyPagePayTypes::debtorPayment)
        loaded.payTypes = co_await settings.loadDebtorPaymentTypes(terminal);
    else
        loaded.payTypes = co_await settings.loadPaymentTypes(terminal);
    co_return loaded;
}

} // namespace valtora
