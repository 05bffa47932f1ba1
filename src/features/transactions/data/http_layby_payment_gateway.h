#pragma once

#include "core/api/http_client.h"
#include "features/transactions/domain/layby_payment_gateway.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace valtora {

// The ERP's lay-by API over the shared ERP client's HTTP client, whose defaults (time-outs,
// headers, the bearer token) every request takes. Answers are read strictly: keys without case
// (the first in the answer's order wins), flags only as the JSON true, numbers as JSON numbers or
// numeric text. A money request's answer must echo what was asked for; anything else leaves its
// outcome unknown. Lay-by requests carry no idempotency key: the workflow keeps them apart.
class HttpLaybyPaymentGateway final : public LaybyPaymentGateway {
public:
    explicit HttpLaybyPaymentGateway(std::shared_ptr<HttpClient> client);

    QCoro::Task<QList<LaybySummary>> searchLaybys(QString query) override;
    QCoro::Task<LaybySummary> loadInvoice(qint64 invoiceHeaderId) override;
    QCoro::Task<QList<PaymentHistoryEntry>> loadHistory(qint64 invoiceHeaderId) override;
    QCoro::Task<LaybyPaymentResult> postPayment(LaybyPaymentCommand command) override;
    QCoro::Task<Decimal> prepareRefund(LaybyActionCommand command) override;
    QCoro::Task<LaybyActionResult> refund(LaybyActionCommand command) override;
    QCoro::Task<LaybyActionResult> expire(LaybyActionCommand command) override;
    QCoro::Task<QList<ReprintJob>> prepareReceipt(LaybyPaymentCommand command, LaybyPaymentResult result) override;
    QCoro::Task<QList<ReprintJob>> prepareFinalInvoice(QString invoiceNo) override;

    // The reference a tender is sent with: a card's RRN, AUTH, UTI and TXN parts when it carries
    // card evidence, else its typed reference, trimmed.
    static QString tenderReference(const LocalSalePayment& tender);

    static inline const QString searchPath = QStringLiteral("/api/layby-payment/search");
    static inline const QString invoicePath = QStringLiteral("/api/layby-payment/invoice/%1");
    static inline const QString historyPath = QStringLiteral("/api/layby-payment/history/%1");
    static inline const QString paymentPath = QStringLiteral("/api/layby-payment");
    static inline const QString refundPath = QStringLiteral("/api/layby-refund");
    static inline const QString expirePath = QStringLiteral("/api/layby-expire");
    static inline const QString receiptPath = QStringLiteral("/api/slip-print/print-layby-payment");
    static inline const QString finalInvoicePath = QStringLiteral("/api/slip-print/build-invoice-jobs-no-cn");

private:
    using Json = nlohmann::ordered_json;

    // A GET (no body) or a POST (a body) read by the reading rules; answers the answer object.
    QCoro::Task<Json> read(HttpRequest request);
    // A money request: answers the answer object when `success` is true.
    QCoro::Task<Json> send(QString path, Json body);
    // The name of the supervisor the ERP confirms for POS function 10.
    QCoro::Task<QString> authorise(QString code);
    QCoro::Task<Decimal> refundableAmount(qint64 invoiceHeaderId);
    QCoro::Task<LaybySummary> activeForRefund(const LaybyActionCommand& command);

    std::shared_ptr<HttpClient> client_;
};

} // namespace valtora
