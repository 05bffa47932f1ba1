#pragma once

#include "core/support/unknown_outcomes.h"
#include "features/transactions/application/return_progress.h"
#include "features/transactions/domain/debtor_return_refresh_port.h"
#include "features/transactions/domain/return_failures.h"
#include "features/transactions/domain/return_gateway.h"
#include "features/transactions/domain/return_workflow.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace valtora {

class ExternalSyncStatusPort;
class LocalTransactionRepository;
class TillSync;

// Returns against a debtor (account) invoice, online only. The ERP posts the return against the
// same customer with no money paid out; the terminal numbers it, records the posted return and then
// brings the original invoice's balance, the customer and the terminal's counters back from the
// ERP. One quantity is returned on every selected line (the command's returnQuantity, or each line
// whole when it has none).
//
// One return (one transaction UUID) is posted at most once however often it is handed in: every
// stage that succeeded is remembered per UUID for the life of the workflow and a call resumes at
// the first stage not done; a post whose outcome is unknown is never sent again but settled by
// downloading the posted return. The number, the post, the download and the recording run inside
// the guard (right after an upload-only synchronisation, with no other run in between), so nothing
// the ERP has not seen slips in between the readiness check and the recording. Nothing of this
// survives a restart.
//
// Everything runs on the one UI thread; a second call for a UUID whose call is still running joins
// it.
class OnlineDebtorReturnWorkflow final : public ReturnWorkflow {
public:
    // Everything borrowed must outlive the workflow. Through synchronisation the customer is
    // refreshed before the first post, and the guard runs the rest right after an upload-only
    // synchronisation of the command's terminal, with no other run able to start meanwhile.
    OnlineDebtorReturnWorkflow(LocalTransactionRepository& repository, ExternalSyncStatusPort& status,
                               ReturnGateway& gateway, DebtorReturnRefreshPort& refresh,
                               TillSync& sync);
    ~OnlineDebtorReturnWorkflow() override;

    QCoro::Task<std::optional<ReturnInvoice>> findReturnInvoice(QString invoiceNo) override;
    QCoro::Task<void> authoriseReturn(ReturnInvoice invoice, QString supervisorCode) override;
    QCoro::Task<ReturnResult> processReturn(ReturnCommand command, ReturnInvoice invoice) override;

    // What a retry under the same UUID must repeat: the invoice's number, customer and branch, the
    // terminal, the employee, the shift, the quantity and the selected line ids, joined by "|".
    static QString signature(const ReturnInvoice& invoice, const ReturnCommand& command);
    // The total the post is expected to come to: per selected line the line's total in proportion
    // of the quantity returned, rounded to cents, summed.
    static ReturnResult provisionalResult(const ReturnInvoice& invoice, const ReturnCommand& numbered);
    // InvalidReturnException "debtor_invoice" unless the invoice is a DRS invoice with an id and a
    // customer.
    static void validateInvoice(const ReturnInvoice& invoice);
    // InvalidReturnException "debtor_return.selection" unless the request fits the invoice.
    static void validateCommand(const ReturnCommand& command, const ReturnInvoice& invoice);
    // The posted return's header must name the invoice's customer as the same JSON integer: a
    // number written as text is not taken for it. Throws InvalidReturnException
    // ("snapshot.customer_id").
    static void validateSnapshotCustomer(const ReturnInvoice& invoice, const ReturnResult& result);

private:
    QCoro::Task<void> requireOnline();
    QCoro::Task<ReturnResult> complete(QString key, ReturnCommand command, ReturnInvoice invoice);
    QCoro::Task<ReturnResult> postAndSave(QString key, ReturnCommand command, ReturnInvoice invoice);
    QCoro::Task<ReturnResult> recoverAndSave(QString key, ReturnInvoice invoice);
    QCoro::Task<ReturnResult> savePosted(QString key, ReturnCommand numbered, ReturnInvoice invoice,
                                         ReturnResult downloaded);

    LocalTransactionRepository& repository_;
    ExternalSyncStatusPort& status_;
    ReturnGateway& gateway_;
    DebtorReturnRefreshPort& refresh_;
    TillSync& sync_;

    // Per trimmed transaction UUID: a post whose outcome is not known yet.
    UnknownOutcomes<QString> unknown_;
    ReturnProgress progress_;
};

} // namespace valtora
