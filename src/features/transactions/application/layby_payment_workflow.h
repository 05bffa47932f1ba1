#pragma once

#include "core/support/unknown_outcomes.h"
#include "features/sync/domain/external_sync_status.h"
#include "features/sync/domain/till_sync.h"
#include "features/transactions/domain/layby_payment_gateway.h"
#include "features/transactions/domain/layby_payment_workflow.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace valtora {

// The guards that keep lay-by money from being taken or refunded twice, around the ERP's lay-by
// API:
// - the ERP must be online (the status port) before anything is asked of it;
// - one money operation per lay-by at a time; a second is refused, not queued;
// - once a money request's outcome is unknown, its lay-by stays blocked while the application
//   runs: every later operation on it raises the same failure and nothing is sent again;
// - an accepted result is kept per command object, so the same command handed in again answers
//   it instead of posting again;
// - before a money request the customer's copy is refreshed and the terminal's readiness checked
//   (the check runs after an upload-only synchronisation, exclusively with synchronisation);
// - after the ERP accepts, the customer and the lay-by are refreshed; a failed refresh marks the
//   result as not refreshed and is retried alone when the same command comes again.
//
// A kept result holds its command alive: a command's address is its identity only while nothing
// else can be made at that address, so a new command can never be mistaken for a finished one.
// State lives in memory only and is touched between awaits on the UI thread.
class OnlineLaybyPaymentWorkflow final : public LaybyPaymentWorkflow {
public:
    // Fails when the terminal may not take lay-by operations now; the workflow runs it after an
    // upload-only run, exclusively with synchronisation.
    using Readiness = std::function<QCoro::Task<void>(TerminalRegistration terminal, LocalShift shift)>;

    // Synchronisation is borrowed and must outlive the workflow: it refreshes the customer, runs
    // the readiness check after the upload, and brings the ERP's copy of an accepted lay-by back.
    OnlineLaybyPaymentWorkflow(std::shared_ptr<LaybyPaymentGateway> gateway,
                               std::shared_ptr<ExternalSyncStatusPort> status, TillSync& sync, Readiness readiness);
    ~OnlineLaybyPaymentWorkflow() override;

    QCoro::Task<QList<LaybySummary>> searchLaybys(QString query) override;
    QCoro::Task<LaybySummary> loadInvoice(qint64 invoiceHeaderId) override;
    QCoro::Task<QList<PaymentHistoryEntry>> loadHistory(qint64 invoiceHeaderId) override;
    QCoro::Task<void> ensurePaymentReady(qint64 invoiceHeaderId) override;
    QCoro::Task<void> ensureActionReady(qint64 invoiceHeaderId) override;
    QCoro::Task<LaybyPaymentResult> postPayment(LaybyPaymentCommandRef command) override;
    QCoro::Task<Decimal> prepareRefund(LaybyActionCommandRef command) override;
    QCoro::Task<LaybyActionResult> refund(LaybyActionCommandRef command) override;
    QCoro::Task<LaybyActionResult> expire(LaybyActionCommandRef command) override;
    QCoro::Task<QList<ReprintJob>> prepareReceipt(LaybyPaymentCommandRef command, LaybyPaymentResult result) override;
    QCoro::Task<QList<ReprintJob>> prepareFinalInvoice(QString invoiceNo) override;
    void settleUnknownOutcome(qint64 invoiceHeaderId) override;

private:
    enum class Operation { payment, expire, refund };
    using Key = std::pair<Operation, const void*>;

    template <typename Result> struct SharedRefresh;
    template <typename Result> struct Kept;
    template <typename Result> using Results = std::map<Key, Kept<Result>>;

    static QCoro::Task<void> checkReadiness(Readiness readiness, TerminalRegistration terminal, LocalShift shift);
    QCoro::Task<void> requireOnline();
    QCoro::Task<LaybySummary> readyInvoice(qint64 invoiceHeaderId);

    template <typename Result>
    QCoro::Task<Result> mutate(Results<Result>& results, Key key, std::shared_ptr<const void> command,
                               qint64 invoiceHeaderId, TerminalRegistration terminal, LocalShift shift,
                               std::function<QCoro::Task<Result>()> operation);
    template <typename Result> QCoro::Task<Result> refreshStep(Results<Result>& results, Key key);

    std::shared_ptr<LaybyPaymentGateway> gateway_;
    std::shared_ptr<ExternalSyncStatusPort> status_;
    TillSync& sync_;
    Readiness readiness_;

    std::set<qint64> runningInvoiceIds_;
    // The very exception raised first for the lay-by, raised again each time.
    UnknownOutcomes<qint64> unknownOutcomes_;
    std::unique_ptr<Results<LaybyPaymentResult>> paymentResults_;
    std::unique_ptr<Results<LaybyActionResult>> actionResults_;
};

} // namespace valtora
