#pragma once

// The debtor payments screen's questions to the cashier and the supervisor, one modal dialog each.
// The screen asks through this port, so that its tests script the answers and the wiring chooses
// the real dialogs. Every question answers none when it is cancelled; the screen then does nothing.

#include "features/transactions/application/debtor_payments_controller.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace valtora {

struct TransactionPaymentServices;

class DebtorPaymentDialogs {
public:
    virtual ~DebtorPaymentDialogs() = default;

    // The tenders for the selected invoices, in the tender dialog titled "Review payments"; card
    // approvals are kept under the request's command before they are handed back.
    virtual QCoro::Task<std::optional<QList<LocalSalePayment>>> collectPayments(QWidget* parent,
                                                                                DebtorTenderRequest request) = 0;
    // A day from `first` to `last`, starting at `current`.
    virtual QCoro::Task<std::optional<QDate>> pickDate(QWidget* parent, QDate current, QDate first, QDate last) = 0;
    // A supervisor's code to release the unrecorded payment whose card approvals are `held` (may be
    // empty), asked in a confirmation that shows each approval's amount and card terminal transaction.
    virtual QCoro::Task<std::optional<QString>> releaseHeld(QWidget* parent, QList<PendingCardEvidence> held) = 0;
};

// The terminal's modal dialogs; the tender dialog works with `services`' parts, which outlive them.
std::unique_ptr<DebtorPaymentDialogs>
makeModalDebtorPaymentDialogs(std::shared_ptr<TransactionPaymentServices> services);

} // namespace valtora
