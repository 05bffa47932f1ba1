#pragma once

#include "money/domain/local_pay_type.h"
#include "money/domain/terminal_money_settings.h"
#include "money/domain/terminal_sales_configuration.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace valtora {

// What a money page (lay-by payments, debtor payments) takes its tenders with: the terminal's
// configuration and the pay types it offers.
struct MoneyPageConfiguration {
    TerminalSalesConfiguration configuration;
    QList<LocalPayType> payTypes;
};

// Which pay types a money page offers: those of a sale, or those and the account pay types a
// payment on account may also settle with.
enum class MoneyPagePayTypes { sale, debtorPayment };

// Reads the terminal's configuration, then its pay types; throws what the settings threw.
QCoro::Task<MoneyPageConfiguration>
loadMoneyPageConfiguration(TerminalMoneySettings& settings, TerminalRegistration terminal, MoneyPagePayTypes payTypes);

} // namespace valtora
