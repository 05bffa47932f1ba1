#pragma once

// The card refunds that supervisors' releases paid out, read from the money journal for the two
// features that count and reprint them without knowing the journal: the shift's totals, its
// reconciliation and its close slip, and the reprints of their slips.

#include "features/reprints/domain/paid_out_card_refund_slip.h"
#include "features/shift/domain/paid_out_card_refunds.h"
#include "till/terminal_registration.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace valtora {

class MoneyJournal;

class JournalPaidOutCardRefunds final : public PaidOutCardRefunds, public PaidOutCardRefundSource {
public:
    using RegistrationLoader = std::function<QCoro::Task<std::optional<TerminalRegistration>>()>;

    // `journal` is borrowed and must outlive this; `loadTerminalRegistration` names the terminal
    // whose refunds the reprints list.
    JournalPaidOutCardRefunds(MoneyJournal& journal, RegistrationLoader loadTerminalRegistration);

    // The registered terminal's refunds, as their slips name them; unavailable (ReprintException)
    // while no terminal is registered.
    QCoro::Task<QList<PaidOutCardRefundSlip>> paidOutCardRefunds() override;
    // Count and amount of the refunds whose money moved in the shift.
    QCoro::Task<PaidOutCardRefundTotals> paidOutCardRefunds(qint64 terminalId, QString shiftNo) override;

private:
    MoneyJournal& journal_;
    RegistrationLoader loadTerminalRegistration_;
};

} // namespace valtora
