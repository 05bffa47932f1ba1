#pragma once

#include "core/api/erp_api_client.h"
#include "core/support/clock.h"
#include "features/reprints/domain/reprints.h"

namespace valtora {

// Reprints from the ERP: the ERP checks the supervisor code (ErpSupervisorAuthoriser), then builds
// the slip payloads of the document; each payload must be the document asked for and lie within its
// reprint window. It keeps nothing between calls and writes nothing locally.
class HttpReprintsGateway final : public ReprintsGateway {
public:
    // `clock` must outlive the gateway.
    HttpReprintsGateway(ErpApiClient erp, const Clock& clock);

    QCoro::Task<QList<ReprintEntry>> list(ReprintKind kind, QString shiftNo) override;
    QCoro::Task<QList<ReprintJob>> prepare(ReprintRequest request, QString supervisorCode) override;

    // The ERP's reprint operations, relative to its base address.
    static const QString invoiceByNoPath;
    static const QString invoiceJobsPath;
    static const QString shiftClosePayloadPath;
    static const QString payoutPayloadPath;
    static const QString ibtPayloadPath;
    static const QString laybyPaymentPayloadPath;
    static const QString customerSearchPath;
    static const QString recentInvoicesPath;
    static const QString recentShiftsPath;
    static const QString shiftPayoutsPath;
    // "/api/office/debtor-payments/customers/<id>/payments/<receipt, percent-encoded>/receipt"
    static QString debtorReceiptPath(qint64 customerId, const QString& receiptNo);

private:
    QCoro::Task<QList<ReprintJob>> invoiceJobs(ReprintKind kind, QString number, int copies);
    QCoro::Task<QList<ReprintJob>> slipJob(ReprintKind kind, QString number, int copies);
    QCoro::Task<QList<ReprintJob>> debtorReceipt(QString number, QString customerNo, int copies, ReprintFormat format);

    ErpApiClient erp_;
    const Clock& clock_;
};

} // namespace valtora
