#pragma once

#include "core/support/unknown_outcomes.h"
#include "features/transactions/application/return_progress.h"
#include "features/transactions/domain/return_failures.h"
#include "features/transactions/domain/return_gateway.h"
#include "features/transactions/domain/return_workflow.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace valtora {

class LocalTransactionRepository;
class TillSync;

// Refunds and credit notes against a normal invoice. The ERP decides a return: the workflow
// reserves the return invoice number locally, posts the return once through the gateway,
// downloads what the ERP posted, has the repository record it, and refreshes the customer before
// and after. One return (one transaction UUID) is posted at most once however often the cashier
// retries: every stage that succeeded is remembered per UUID for the life of the workflow, a retry
// resumes at the first stage not done, and a post whose outcome is unknown is never sent again but
// settled by fetching the posted return. Nothing of this survives a restart: the ERP and the
// operational database then hold whatever was done.
//
// Everything runs on the one UI thread; a second call for a UUID whose call is still running joins
// it, so a double press posts once.
class NormalReturnWorkflow final : public ReturnWorkflow {
public:
    // The repository, the gateway and synchronisation (which refreshes the customer) are borrowed
    // and must outlive the workflow.
    NormalReturnWorkflow(LocalTransactionRepository& repository, ReturnGateway& gateway, TillSync& sync);
    ~NormalReturnWorkflow() override;

    QCoro::Task<std::optional<ReturnInvoice>> findReturnInvoice(QString invoiceNo) override;
    QCoro::Task<void> authoriseReturn(ReturnInvoice invoice, QString supervisorCode) override;
    QCoro::Task<ReturnResult> processReturn(ReturnCommand command, ReturnInvoice invoice) override;

    // What a retry under the same UUID must repeat: the invoice, the selection, the tender, the
    // recipient, the supervisor code and who, where and in which shift; a JSON array text.
    static QString requestSignature(const ReturnCommand& command, const ReturnInvoice& invoice);

private:
    QCoro::Task<ReturnResult> completeReturn(QString key, ReturnCommand command, ReturnInvoice invoice);
    QCoro::Task<ReturnResult> postAndSave(QString key, ReturnCommand numbered, ReturnInvoice invoice);
    void logFailure(ReturnFailureStage stage, const ReturnCommand& command, const ReturnInvoice& invoice,
                    const ReturnFailureCause& failure) const;

    LocalTransactionRepository& repository_;
    ReturnGateway& gateway_;
    TillSync& sync_;

    // Per trimmed transaction UUID: a post whose outcome is not known yet.
    UnknownOutcomes<QString> unknown_;
    ReturnProgress progress_;
};

} // namespace valtora
