#pragma once

#include "money/domain/local_pay_type.h"
#include "money/domain/terminal_sales_configuration.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace valtora {

// The terminal's own settings as a money page takes its tenders with them: the selling
// configuration and the pay types it offers. Read afresh at every call: synchronisation may change
// them at any time. Failures are the implementation's own: the pages tell none of them apart.
class TerminalMoneySettings {
public:
    virtual ~TerminalMoneySettings() = default;

    // The registered terminal's selling settings; fails when any of them is missing or incomplete.
    virtual QCoro::Task<TerminalSalesConfiguration> loadConfiguration(TerminalRegistration registration) = 0;

    // The point-of-sale pay types the terminal's switches allow, ordered by code.
    virtual QCoro::Task<QList<LocalPayType>> loadPaymentTypes(TerminalRegistration registration) = 0;

    // loadPaymentTypes, followed by the account pay types "SD", "WAR" and "PCH", which debtor
    // payments may always take.
    virtual QCoro::Task<QList<LocalPayType>> loadDebtorPaymentTypes(TerminalRegistration registration) = 0;

protected:
    TerminalMoneySettings() = default;
    TerminalMoneySettings(const TerminalMoneySettings&) = default;
    TerminalMoneySettings& operator=(const TerminalMoneySettings&) = default;
};

} // namespace valtora
