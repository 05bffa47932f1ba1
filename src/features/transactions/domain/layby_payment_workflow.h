#pragma once

#include "features/reprints/domain/reprints.h"
#include "features/transactions/domain/layby_types.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace valtora {

// What the lay-by payments screen does with lay-bys. Money operations take their command by
// reference: handing in the same command object again answers its first result and never posts
// twice; a new command object is a new operation.
class LaybyPaymentWorkflow {
public:
    virtual ~LaybyPaymentWorkflow() = default;

    virtual QCoro::Task<QList<LaybySummary>> searchLaybys(QString query) = 0;
    virtual QCoro::Task<LaybySummary> loadInvoice(qint64 invoiceHeaderId) = 0;
    virtual QCoro::Task<QList<PaymentHistoryEntry>> loadHistory(qint64 invoiceHeaderId) = 0;
    // Completes when the lay-by may take an instalment now.
    virtual QCoro::Task<void> ensurePaymentReady(qint64 invoiceHeaderId) = 0;
    // Completes when the lay-by may be expired or refunded now.
    virtual QCoro::Task<void> ensureActionReady(qint64 invoiceHeaderId) = 0;
    virtual QCoro::Task<LaybyPaymentResult> postPayment(LaybyPaymentCommandRef command) = 0;
    virtual QCoro::Task<Decimal> prepareRefund(LaybyActionCommandRef command) = 0;
    virtual QCoro::Task<LaybyActionResult> refund(LaybyActionCommandRef command) = 0;
    virtual QCoro::Task<LaybyActionResult> expire(LaybyActionCommandRef command) = 0;
    virtual QCoro::Task<QList<ReprintJob>> prepareReceipt(LaybyPaymentCommandRef command,
                                                          LaybyPaymentResult result) = 0;
    virtual QCoro::Task<QList<ReprintJob>> prepareFinalInvoice(QString invoiceNo) = 0;
    // The lay-by was read back from the ERP after an operation's answer was lost: what the ERP
    // holds is known again, and the lay-by takes operations again.
    virtual void settleUnknownOutcome(qint64 invoiceHeaderId) = 0;
};

} // namespace valtora
