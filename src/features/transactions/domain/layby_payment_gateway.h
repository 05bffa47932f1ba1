#pragma once

#include "features/reprints/domain/reprints.h"
#include "features/transactions/domain/layby_types.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace valtora {

// The ERP's side of lay-bys. It keeps no state and writes nothing locally: the ERP is the only
// ledger of lay-by payments. Failures: LaybyRejectedException, LaybyRequiresOnlineException,
// LaybyFormatException (reads), and LaybyOutcomeUnknownException once a money request was sent.
class LaybyPaymentGateway {
public:
    virtual ~LaybyPaymentGateway() = default;

    virtual QCoro::Task<QList<LaybySummary>> searchLaybys(QString query) = 0;
    virtual QCoro::Task<LaybySummary> loadInvoice(qint64 invoiceHeaderId) = 0;
    virtual QCoro::Task<QList<PaymentHistoryEntry>> loadHistory(qint64 invoiceHeaderId) = 0;
    virtual QCoro::Task<LaybyPaymentResult> postPayment(LaybyPaymentCommand command) = 0;
    // The amount a refund would give back; changes no money.
    virtual QCoro::Task<Decimal> prepareRefund(LaybyActionCommand command) = 0;
    virtual QCoro::Task<LaybyActionResult> refund(LaybyActionCommand command) = 0;
    virtual QCoro::Task<LaybyActionResult> expire(LaybyActionCommand command) = 0;
    // One job: the instalment's receipt.
    virtual QCoro::Task<QList<ReprintJob>> prepareReceipt(LaybyPaymentCommand command, LaybyPaymentResult result) = 0;
    // The ERP's jobs of the paid-off lay-by's invoice.
    virtual QCoro::Task<QList<ReprintJob>> prepareFinalInvoice(QString invoiceNo) = 0;
};

} // namespace valtora
