#pragma once

#include "features/transactions/domain/debtor_payment_failures.h"
#include "features/transactions/domain/debtor_payment_local_store.h"
#include "features/transactions/domain/debtor_payment_workflow.h"

#include "core/support/shared_calls.h"
#include "core/support/unknown_outcomes.h"
#include "features/sync/domain/till_sync.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <functional>

namespace valtora {

class ExternalSyncStatusPort;

// Payments on account through the ERP, posted at most once per transaction UUID however often the
// page retries: a second call for a UUID whose call is still running joins it, the outcome of each
// UUID is remembered, and an unknown outcome is latched for good, so nothing is ever sent again for
// it. After the ERP accepted a payment the receipt is recorded locally and the balances refreshed;
// a failure of either only leaves the outcome's flag false, and the next call repeats just that
// step. Everything lives in memory for the life of the workflow; nothing survives a restart.
//
// Everything runs on the one UI thread.
class OnlineDebtorPaymentWorkflow final : public DebtorPaymentWorkflow {
public:
    // Throws when the terminal may not take the payment now (reads only).
    using Readiness = std::function<void(const TerminalRegistration&, const LocalShift&, qint64 customerId)>;

    // The status port, the store, the gateway, the refresh and synchronisation are borrowed and
    // must outlive the workflow; the readiness check is kept for its life. Before the first post
    // the customer is refreshed through synchronisation, and the post with its readiness check runs
    // after the terminal's pending work went up, while no synchronisation run can start.
    OnlineDebtorPaymentWorkflow(Readiness readiness, ExternalSyncStatusPort& status, DebtorPaymentLocalStore& store,
                                DebtorPaymentGateway& gateway, DebtorPaymentRefreshPort& refresh, TillSync& sync);
    ~OnlineDebtorPaymentWorkflow() override;

    QCoro::Task<void> authorise(QString supervisorCode) override;
    QCoro::Task<QList<LocalCustomer>> searchDebtors(QString query) override;
    QCoro::Task<DebtorPaymentCurrency> loadDefaultCurrency() override;
    QCoro::Task<QList<DebtorInvoiceSummary>> loadDebtorInvoices(qint64 customerId) override;
    QCoro::Task<QList<DebtorPaymentHistoryItem>> loadPaymentHistory(qint64 customerId) override;
    QCoro::Task<DebtorPaymentReceipt> loadReceipt(qint64 customerId, QString paymentNumber) override;
    QCoro::Task<DebtorPaymentOutcome> postPayment(DebtorPaymentCommand command) override;
    QCoro::Task<DebtorPaymentOutcome> askAgain(DebtorPaymentCommand command) override;

private:
    QCoro::Task<void> requireOnline();
    QCoro::Task<DebtorPaymentOutcome> complete(QString key, DebtorPaymentCommand command);
    QCoro::Task<DebtorPaymentOutcome> postAndSave(QString key, DebtorPaymentCommand command);

    Readiness readiness_;
    ExternalSyncStatusPort& status_;
    DebtorPaymentLocalStore& store_;
    DebtorPaymentGateway& gateway_;
    DebtorPaymentRefreshPort& refresh_;
    TillSync& sync_;

    // Per trimmed transaction UUID; never cleared.
    QHash<QString, DebtorPaymentOutcome> outcomes_;
    UnknownOutcomes<QString> unknown_;
    SharedCalls<DebtorPaymentOutcome> inFlight_;
};

} // namespace valtora
